// An option-menu button: its current text (or an icon) with a small down
// triangle; a press opens a menu of items below it, and choosing one makes
// the item's text the button's text. Without a title it is an out-of-sight
// anchor for a context menu the program opens at the pointer. The wheel
// over the button steps through the items.
#ifndef TOOLKIT_GXPOPUPMENU_H
#define TOOLKIT_GXPOPUPMENU_H

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

#define GX_POPUPMENU_TEXT 2048

class GX_PopupMenu : public GX_SubWindow {
 public:
  GX_PopupMenu(int x, int y, int w, const char *text, int use_title = 1,
               VFrame **data = 0, int margin = -1);
  virtual ~GX_PopupMenu();

  int repeat_event(int64_t duration) override;
  int focus_out_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int translation_event() override;
  int drag_start_event() override;
  int drag_motion_event() override;
  int drag_stop_event() override;
  int deactivate() override;
  int initialize() override;
  // Called when an item was chosen whose own handler returned 0.
  virtual int handle_event();

  static int calculate_h(VFrame **data = 0);
  int set_images(VFrame **data);
  int add_item(GX_MenuItem *item);
  int remove_item(GX_MenuItem *item = 0);
  int total_items();
  GX_MenuItem *get_item(int number);
  char *get_text() { return text; }
  int set_text(const char *text);
  int set_icon(GX_Pixmap *icon);
  int reposition_window(int x, int y);
  int activate_menu();
  int deactivate_menu() { return deactivate(); }
  int draw_title();

  char text[GX_POPUPMENU_TEXT];
  int margin;
  VFrame **data;
  GX_StateImages images;
  GX_Pixmap *icon;
  int highlighted;
  int popup_down;
  int use_title;
  int button_releases;
  GX_MenuPopup *menu_popup;
  int w_argument;
  int status;

 private:
  // The wheel: the item before (button 4) or after (5) the current text.
  int step_items(int button);
};

#endif
