// Small widgets of the preferences pages and format dialogs that write one
// setting on each edit: what they store is given as a function, so a page
// lists its fields as plain calls instead of a class per field.
#ifndef EDITOR_PREFERENCES_PREFSWIDGETS_H
#define EDITOR_PREFERENCES_PREFSWIDGETS_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"

// The decimal number a typed text starts with; 0 when it starts with none.
int64_t prefs_text_int(const char *text);
double prefs_text_float(const char *text);
// Copies TEXT into a settings field of SIZE bytes, cut to fit.
void prefs_copy_text(char *field, const char *text, size_t size);

// A one-row text box; every edit calls EDITED with the text. EDITED
// returns the handler's result.
class PrefsTextBox : public GX_TextBox {
 public:
  PrefsTextBox(int x, int y, int w, const char *text, std::function<int(const char *)> edited);
  PrefsTextBox(int x, int y, int w, int64_t value, std::function<int(const char *)> edited);
  PrefsTextBox(int x, int y, int w, float value, int precision,
               std::function<int(const char *)> edited);
  int handle_event() override;

  std::function<int(const char *)> edited;
};

// A text box with arrows; every change calls EDITED with the text.
class PrefsTumbleBox : public GX_TumbleTextBox {
 public:
  PrefsTumbleBox(GX_WindowBase *parent, int64_t value, int64_t min, int64_t max, int x, int y,
                 int text_w, std::function<int(const char *)> edited);
  PrefsTumbleBox(GX_WindowBase *parent, float value, float min, float max, int x, int y, int text_w,
                 std::function<int(const char *)> edited);
  int handle_event() override;

  std::function<int(const char *)> edited;
};

// A check box bound to an int; CHANGED, when given, follows the store.
class PrefsCheckBox : public GX_CheckBox {
 public:
  PrefsCheckBox(int x, int y, int *value, const char *caption,
                std::function<void(int)> changed = nullptr);
  int handle_event() override;

  int *target;
  std::function<void(int)> changed;
};

// A radio button; a click calls CHOSEN.
class PrefsRadial : public GX_Radial {
 public:
  PrefsRadial(int x, int y, int value, const char *caption, std::function<void()> chosen);
  int handle_event() override;

  std::function<void()> chosen;
};

// An option menu of fixed entries, each with its number; choosing one shows
// its text and calls CHOSEN with the number.
class PrefsPopupMenu : public GX_PopupMenu {
 public:
  struct Entry {
    std::string text;
    int number;
  };
  PrefsPopupMenu(int x, int y, int w, const char *text, std::vector<Entry> entries,
                 std::function<void(int)> chosen);
  // Adds the entries; after add_subwindow.
  void create_objects();
  int handle_event() override;

  std::vector<Entry> entries;
  std::function<void(int)> chosen;
};

class PrefsPopupItem : public GX_MenuItem {
 public:
  PrefsPopupItem(PrefsPopupMenu *menu, const char *text, int number);
  int handle_event() override;

  PrefsPopupMenu *menu;
  int number;
};

#endif

#ifndef EDITOR_PREFERENCES_PREFSTUMBLER
#define EDITOR_PREFERENCES_PREFSTUMBLER
#include "toolkit/gxtumble.h"
// Up and down arrows that call STEP with +1 or -1.
class PrefsTumbler : public GX_Tumbler {
 public:
  PrefsTumbler(int x, int y, std::function<void(int)> step)
      : GX_Tumbler(x, y), step(std::move(step)) {}
  int handle_up_event() override {
    step(1);
    return 1;
  }
  int handle_down_event() override {
    step(-1);
    return 1;
  }
  std::function<void(int)> step;
};
#endif

#ifndef EDITOR_PREFERENCES_PREFSBUTTON
#define EDITOR_PREFERENCES_PREFSBUTTON
#include "toolkit/gxbutton.h"
// An image button with a tooltip that calls CLICKED.
class PrefsButton : public GX_Button {
 public:
  PrefsButton(int x, int y, VFrame **images, const char *tooltip, std::function<void()> clicked)
      : GX_Button(x, y, images), tooltip(tooltip), clicked(std::move(clicked)) {}
  int initialize() override {
    int result = GX_Button::initialize();
    set_tooltip(tooltip.c_str());
    return result;
  }
  int handle_event() override {
    clicked();
    return 1;
  }
  std::string tooltip;
  std::function<void()> clicked;
};
#endif

#ifndef EDITOR_PREFERENCES_PREFSTEXTBUTTON
#define EDITOR_PREFERENCES_PREFSTEXTBUTTON
// A text button that calls CLICKED.
class PrefsTextButton : public GX_GenericButton {
 public:
  PrefsTextButton(int x, int y, const char *text, std::function<void()> clicked)
      : GX_GenericButton(x, y, text), clicked(std::move(clicked)) {}
  int handle_event() override {
    clicked();
    return 1;
  }
  std::function<void()> clicked;
};
#endif
