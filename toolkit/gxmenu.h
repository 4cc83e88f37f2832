// The strip of pulldown menus along the top of a window. GX_MenuBar
// places the titles, opens and closes the pulldowns with the pointer, lets
// the pointer slide from one open menu to the next and hands shortcut keys
// to the items of all its menus. GX_Menu is one title with its pulldown.
#ifndef TOOLKIT_GXMENU_H
#define TOOLKIT_GXMENU_H

#include "base/arraylist.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

#define GX_MENU_TEXT 1024

class GX_Menu;

class GX_MenuBar : public GX_SubWindow {
 public:
  GX_MenuBar(int x, int y, int w);
  virtual ~GX_MenuBar();

  int resize_event(int w, int h) override;
  int focus_out_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int keypress_event() override;
  int translation_event() override;
  int activate() override;
  int deactivate() override;
  int initialize() override;

  static int calculate_height(GX_WindowBase *window);
  int add_menu(GX_Menu *menu);
  int draw_face();
  int draw_items();
  int unhighlight();

  ArrayList<GX_Menu *> menu_titles;
  int button_releases;
  int active;
  GX_Pixmap *menu_bar_bg;
  GX_StateImages menu_title_bg;
};

class GX_Menu {
 public:
  explicit GX_Menu(const char *title);
  virtual ~GX_Menu();

  int initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar, int x, int y,
                 int w, int h);
  int add_item(GX_MenuItem *item);
  int remove_item(GX_MenuItem *item = 0);
  int total_menuitems();
  int set_text(const char *text);
  int draw_title();
  int activate_menu();
  int deactivate_menu();
  int unhighlight();
  int draw_items();

  // Events the bar hands on; each returns whether it handled the event.
  int dispatch_button_press();
  int dispatch_button_release();
  int dispatch_motion_event();
  int dispatch_cursor_leave();
  int dispatch_keypress();
  int dispatch_translation_event();

  int active;
  char text[GX_MENU_TEXT];
  GX_WindowBase *top_level;
  GX_MenuBar *menu_bar;
  GX_MenuPopup *menu_popup;
  int highlighted;
  int x, y, w, h;

 private:
  // The pointer in the bar's coordinates.
  void bar_pointer(int &x, int &y);
  int over_title(int x, int y);
};

#endif
