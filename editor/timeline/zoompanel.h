// A zoom control: a popup menu of values with a tumbler stepping through
// them. The values are a table or the powers of two from a minimum to a
// maximum; their texts are a percentage, a number or the duration the
// track canvas shows at that many samples per pixel.
#ifndef EDITOR_TIMELINE_ZOOMPANEL_H
#define EDITOR_TIMELINE_ZOOMPANEL_H

#include "base/arraylist.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxtumble.h"

class GX_WindowBase;
class MWindow;
class VFrame;
class ZoomPanel;

// Texts of values.
#define ZOOM_PERCENTAGE 0
#define ZOOM_FLOAT 1
#define ZOOM_TIME 2
#define ZOOM_LONG 3

class ZoomHash {
 public:
  ZoomHash(double value, const char *text);
  ~ZoomHash();
  double value;
  char *text;
};

class ZoomPopup : public GX_PopupMenu {
 public:
  ZoomPopup(MWindow *mwindow, ZoomPanel *panel, int x, int y);
  int handle_event() override;
  ZoomPanel *panel;
};

class ZoomTumbler : public GX_Tumbler {
 public:
  ZoomTumbler(MWindow *mwindow, ZoomPanel *panel, int x, int y);
  int handle_up_event() override;
  int handle_down_event() override;
  ZoomPanel *panel;
};

class ZoomPanel {
 public:
  ZoomPanel(MWindow *mwindow, GX_WindowBase *subwindow, double value, int x,
            int y, int w, double min, double max, int zoom_type);
  ZoomPanel(MWindow *mwindow, GX_WindowBase *subwindow, double value, int x,
            int y, int w, double *user_table, int user_size, int zoom_type);
  virtual ~ZoomPanel();
  ZoomPanel(const ZoomPanel &) = delete;
  ZoomPanel &operator=(const ZoomPanel &) = delete;

  virtual int handle_event();
  void set_menu_images(VFrame **data) { menu_images = data; }
  void set_tumbler_images(VFrame **data) { tumbler_images = data; }
  void create_objects();
  void calculate_menu();
  void update_menu();
  void update(double value);
  void update(const char *value);
  void set_text(const char *text);
  double get_value() { return value; }
  char *get_text();
  int get_w();
  void reposition_window(int x, int y);
  void set_tooltip(const char *text);
  // The value's text; with USE_TABLE the menu entry's text.
  char *value_to_text(double value, int use_table = 1);
  double text_to_zoom(const char *text, int use_table = 1);
  // The value one tumbler step up or down from the current one.
  double step(int up);

  MWindow *mwindow;
  GX_WindowBase *subwindow;
  int x, y, w;
  double value;
  ZoomPopup *zoom_text = nullptr;
  ZoomTumbler *zoom_tumbler = nullptr;
  VFrame **menu_images = nullptr;
  VFrame **tumbler_images = nullptr;
  double min = 0, max = 0;
  double *user_table = nullptr;
  int user_size = 0;
  int zoom_type;
  ArrayList<ZoomHash *> zoom_table;

 private:
  char string[1024];
};

#endif
