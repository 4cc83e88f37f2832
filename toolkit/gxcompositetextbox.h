// Text boxes with a companion beside them: a multi-row box with a vertical
// scroll bar, a one-row box with a popup list (a combo box) and a number
// box with a tumbler. The owners are not windows; create_objects adds the
// two children to the parent window. The owner and its text box delete
// each other: deleting either one removes the whole set exactly once.
#ifndef TOOLKIT_GXCOMPOSITETEXTBOX_H
#define TOOLKIT_GXCOMPOSITETEXTBOX_H

#include <stdint.h>

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxrelocatablewidget.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtumble.h"

// Pairs a text box with a scroll bar, a popup list or a tumbler, and lets one owner object stand
// for the pair. The child classes derive from the toolkit's own widgets, override some of their
// event methods and keep a pointer to the owner, so that an event arriving at a child can be
// passed on to it. A user of an owner class overrides its virtual handle_event to react. The popup
// and number boxes are also relocatable widgets, so layout code can move and measure them through
// that interface. The forward declarations are needed because the children name their owners
// before these are defined.
class GX_ScrollTextBox;
class GX_PopupTextBox;
class GX_TumbleTextBox;

class GX_ScrollTextBoxText : public GX_TextBox {
 public:
  GX_ScrollTextBoxText(GX_ScrollTextBox *owner, const char *text);
  virtual ~GX_ScrollTextBoxText();
  int handle_event() override;
  int motion_event() override;
  GX_ScrollTextBox *owner;
};

class GX_ScrollTextBoxYScroll : public GX_ScrollBar {
 public:
  GX_ScrollTextBoxYScroll(GX_ScrollTextBox *owner);
  virtual ~GX_ScrollTextBoxYScroll();
  int handle_event() override;
  GX_ScrollTextBox *owner;
};

class GX_ScrollTextBox {
 public:
  GX_ScrollTextBox(GX_WindowBase *parent_window, int x, int y, int w, int rows,
                   const char *default_text);
  virtual ~GX_ScrollTextBox();
  // The default does nothing but return 1; a derived class overrides it to react to the user.
  virtual int handle_event() { return 1; }

  int create_objects();
  int update(const char *text);
  int reposition_window(int x, int y, int w, int rows);
  int get_x() { return x; }
  int get_y() { return y; }
  int get_w() { return w; }
  int get_rows() { return rows; }
  const char *get_text();
  // Gives the bar the text's rows and the first one shown.
  void update_scrollbar(int64_t handlelength);

  GX_WindowBase *parent_window;
  // The height is kept as a count of text rows, in contrast to the coordinates and the width.
  int x, y, w, rows;
  const char *default_text;
  GX_ScrollTextBoxText *text;
  GX_ScrollTextBoxYScroll *yscroll;
};

class GX_PopupTextBoxText : public GX_TextBox {
 public:
  GX_PopupTextBoxText(GX_PopupTextBox *owner, int x, int y);
  virtual ~GX_PopupTextBoxText();
  int handle_event() override;
  GX_PopupTextBox *owner;
};

class GX_PopupTextBoxList : public GX_ListBox {
 public:
  GX_PopupTextBoxList(GX_PopupTextBox *owner, int x, int y);
  virtual ~GX_PopupTextBoxList();
  int handle_event() override;
  GX_PopupTextBox *owner;
};

class GX_PopupTextBox : public GX_RelocatableWidget {
 public:
  GX_PopupTextBox(GX_WindowBase *parent_window,
                  ArrayList<GX_ListBoxItem *> *list_items,
                  const char *default_text, int x, int y, int text_w,
                  int list_h);
  virtual ~GX_PopupTextBox();
  virtual int handle_event() { return 1; }
  // The interface form also carries a size, whereas reposition_window takes just a position.
  int reposition_widget(int x, int y, int w, int h) override;
  int get_w() override;
  int get_h() override;

  int create_objects();
  const char *get_text();
  int update(const char *text);
  int get_number();
  int update_list(ArrayList<GX_ListBoxItem *> *data);
  int get_x() { return x; }
  int get_y() { return y; }
  int reposition_window(int x, int y);

  int x, y, text_w, list_h;
  const char *default_text;
  ArrayList<GX_ListBoxItem *> *list_items;
  GX_PopupTextBoxText *textbox;
  GX_PopupTextBoxList *listbox;
  GX_WindowBase *parent_window;
};

class GX_TumbleTextBoxText : public GX_TextBox {
 public:
  // A plain int for value is ambiguous here, since int converts equally well to int64_t and to
  // float; the caller has to pass one of the two types.
  GX_TumbleTextBoxText(GX_TumbleTextBox *owner, int64_t value, int x, int y);
  GX_TumbleTextBoxText(GX_TumbleTextBox *owner, float value, int x, int y);
  virtual ~GX_TumbleTextBoxText();
  int button_press_event() override;
  int handle_event() override;
  GX_TumbleTextBox *owner;
};

class GX_TumbleTextBox : public GX_RelocatableWidget {
 public:
  // The type of the three values picks the constructor. Double literals such as 0.5 fit none of
  // them better than the others and do not compile; write 0.5f.
  GX_TumbleTextBox(GX_WindowBase *parent_window, float default_value, float min,
                   float max, int x, int y, int text_w);
  GX_TumbleTextBox(GX_WindowBase *parent_window, int default_value, int min,
                   int max, int x, int y, int text_w);
  GX_TumbleTextBox(GX_WindowBase *parent_window, long long default_value,
                   long long min, long long max, int x, int y, int text_w);
  virtual ~GX_TumbleTextBox();
  virtual int handle_event() { return 1; }
  int reposition_widget(int x, int y, int w, int h) override;
  int get_w() override;
  int get_h() override;

  int create_objects();
  int set_precision(int precision);
  int set_increment(float value);
  int set_log_floatincrement(int value);
  // Before create_objects the limits are stored and given to the tumbler
  // when it is made.
  int set_boundaries(long long min, long long max);
  // Two int arguments are ambiguous between this and the form above: write 0LL, 10LL or 0.0f,
  // 10.0f. The same holds for update with an int.
  int set_boundaries(float min, float max);
  int update(const char *text);
  int update(float value);
  int update(long long value);
  const char *get_text();
  int get_x() { return x; }
  int get_y() { return y; }
  int reposition_window(int x, int y);

  int x, y, text_w;
  // Whole numbers have their own 64-bit set because a float is exact just up to 2 to the power of
  // 24: 16777217 would turn into 16777216.
  int64_t default_value, min, max;
  float default_value_f, min_f, max_f;
  int use_float;
  int precision;
  float increment;
  int log_floatincrement;
  GX_TumbleTextBoxText *textbox;
  GX_Tumbler *tumbler;
  GX_WindowBase *parent_window;

 private:
  // Takes the parameters common to the three constructors and leaves out the values, whose type
  // differs.
  void reset(GX_WindowBase *parent_window, int x, int y, int text_w);
};

#endif
