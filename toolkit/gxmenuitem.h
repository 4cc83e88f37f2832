// Entries of menus and the popups that hold them. A GX_MenuItem is one
// command: text, a shortcut shown at the right, a shortcut key with Shift
// and Alt flags, a tick and an optional submenu; an item whose text is "-"
// is a separator. A GX_MenuPopup is the list of items behind a menu-bar
// menu, a popup menu button or an item (then a GX_SubMenu): it sizes
// itself, opens a popup window where it fits on the screen, draws the
// items and hands pointer and key events to them.
#ifndef TOOLKIT_GXMENUITEM_H
#define TOOLKIT_GXMENUITEM_H

#include "base/arraylist.h"
#include "toolkit/gxwidget.h"

class GX_Menu;
class GX_MenuBar;
class GX_MenuPopup;
class GX_Pixmap;
class GX_Popup;
class GX_PopupMenu;
class GX_SubMenu;
class GX_WindowBase;

// Types of popup.
#define MENUPOPUP_MENUBAR 0
#define MENUPOPUP_SUBMENU 1
#define MENUPOPUP_POPUPMENU 2

class GX_MenuItem {
 public:
  GX_MenuItem(const char *text, const char *hotkey_text = 0, int hotkey = 0);
  virtual ~GX_MenuItem();
  // Runs when the item is chosen or its shortcut pressed.
  virtual int handle_event();

  int initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar,
                 GX_MenuPopup *menu_popup);
  int set_text(const char *text);
  int set_hotkey_text(const char *text);
  const char *get_text() { return text; }
  int set_checked(int value);
  int get_checked() { return checked; }
  int set_shift(int value);
  int set_alt(int value);
  int set_icon(GX_Pixmap *icon);
  GX_Pixmap *get_icon() { return icon; }
  GX_WindowBase *get_top_level() { return top_level; }
  GX_PopupMenu *get_popup_menu();
  int add_submenu(GX_SubMenu *submenu);
  int is_separator();

  // Events in the popup window's coordinates X, Y. REDRAW is set when the
  // item's look changed.
  int dispatch_motion_event(int x, int y, int &redraw);
  int dispatch_cursor_leave(int &redraw);
  int dispatch_button_press(int x, int y);
  int dispatch_button_release(int x, int y);
  int dispatch_key_press();
  int dispatch_translation_event();
  int deactivate_submenus(GX_MenuPopup *except);
  int activate_submenu();
  int draw();
  int inside(int x, int y);

  GX_WindowBase *top_level;
  GX_MenuBar *menu_bar;
  GX_MenuPopup *menu_popup;
  GX_SubMenu *submenu;
  int highlighted;
  int checked;
  char *text;
  char *hotkey_text;
  int shift, alt;
  int hotkey;
  GX_Pixmap *icon;
  int y, h;
};

class GX_MenuPopup {
 public:
  GX_MenuPopup();
  virtual ~GX_MenuPopup();

  int initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar, GX_Menu *menu,
                 GX_MenuItem *item_parent, GX_PopupMenu *popup_menu);
  int add_item(GX_MenuItem *item);
  // Takes ITEM out of the list; without one, deletes the last item.
  int remove_item(GX_MenuItem *item = 0);
  int total_menuitems() { return menu_items.total; }
  int get_key_x() { return key_x; }
  GX_Popup *get_popup() { return popup; }
  int get_w() { return w; }
  int get_h() { return h; }

  // Opens the popup next to X, Y, W, H: below it (VERTICAL_JUSTIFY 1) or
  // beside it (0), moved to stay on the screen. The rectangle is in root
  // coordinates, or in the top level's with TOP_WINDOW_COORDS.
  int activate_menu(int x, int y, int w, int h, int top_window_coords,
                    int vertical_justify);
  int deactivate_menu();
  int deactivate_submenus(GX_MenuPopup *except);
  // Sets w, h, key_x and the items' places.
  int get_dimensions();
  int draw_items();

  int dispatch_motion_event();
  int dispatch_cursor_leave();
  int dispatch_button_press();
  int dispatch_button_release();
  int dispatch_key_press();
  int dispatch_translation_event();

  ArrayList<GX_MenuItem *> menu_items;
  GX_WindowBase *top_level;
  GX_MenuItem *item_parent;
  GX_MenuBar *menu_bar;
  GX_PopupMenu *popup_menu;
  GX_Menu *menu;
  int x, y, w, h;
  int key_x;
  GX_Popup *popup;
  int active;
  int type;
  GX_Pixmap *window_bg;
  GX_StateImages item_bg;

 private:
  // The pointer in the popup's coordinates; 0 when nothing is open.
  int pointer(int &x, int &y);
  int deleting;
};

class GX_SubMenu : public GX_MenuPopup {
 public:
  GX_SubMenu();
  virtual ~GX_SubMenu();
  int add_submenuitem(GX_MenuItem *item);
};

#endif
