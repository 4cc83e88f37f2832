/*
 * Builds menus as a tree: a popup deletes its items, and an item deletes its submenu, which is a
 * popup again. Initialization hands the top level and the menu bar down this tree. Opening a popup
 * lays its items out before the window is created and painted, because drawing and hit tests rely
 * on those places. Pointer events are translated to the popup's own window and passed to the
 * items, whose highlighted flags also steer the drawing.
 */
#include "toolkit/gxmenuitem.h"

#include <string.h>

#include "base/vframe.h"
#include "toolkit/gxmenu.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

// A null TEXT becomes an empty string, so text and hotkey_text are never null and can be measured
// and compared without a check. The copy belongs to the caller, who frees it with delete[].
static char *copy_string(const char *text) {
  if (!text) text = "";
  char *copy = new char[strlen(text) + 1];
  strcpy(copy, text);
  return copy;
}

// ------------------------------------------------------------- GX_MenuItem

GX_MenuItem::GX_MenuItem(const char *text, const char *hotkey_text,
                         int hotkey) {
  top_level = 0;
  menu_bar = 0;
  menu_popup = 0;
  submenu = 0;
  highlighted = 0;
  checked = 0;
  this->text = copy_string(text);
  this->hotkey_text = copy_string(hotkey_text);
  shift = alt = 0;
  this->hotkey = hotkey;
  icon = 0;
  y = h = 0;
}

// An item can be deleted by itself, since remove_item takes it out of its popup's list. One that
// was never added, or was removed before, has a null menu_popup and no list to leave.
GX_MenuItem::~GX_MenuItem() {
  delete[] text;
  delete[] hotkey_text;
  delete submenu;
  if (menu_popup) menu_popup->remove_item(this);
}

int GX_MenuItem::handle_event() { return 0; }

int GX_MenuItem::initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar,
                            GX_MenuPopup *menu_popup) {
  this->top_level = top_level;
  this->menu_bar = menu_bar;
  this->menu_popup = menu_popup;
  if (submenu) submenu->initialize(top_level, menu_bar, 0, this, 0);
  return 0;
}

int GX_MenuItem::set_text(const char *text) {
  delete[] this->text;
  this->text = copy_string(text);
  return 0;
}

int GX_MenuItem::set_hotkey_text(const char *text) {
  delete[] hotkey_text;
  hotkey_text = copy_string(text);
  return 0;
}

// A tick widens the indent from 10 to 30 pixels, which the popup's width takes in only when
// get_dimensions next runs, as it does on opening.
int GX_MenuItem::set_checked(int value) {
  checked = value;
  return 0;
}

int GX_MenuItem::set_shift(int value) {
  shift = value;
  return 0;
}

int GX_MenuItem::set_alt(int value) {
  alt = value;
  return 0;
}

int GX_MenuItem::set_icon(GX_Pixmap *icon) {
  this->icon = icon;
  return 0;
}

GX_PopupMenu *GX_MenuItem::get_popup_menu() {
  return menu_popup ? menu_popup->popup_menu : 0;
}

// Takes ownership of SUBMENU and deletes the one set before. The item may still lack its owners
// here; its own initialize passes them on later.
int GX_MenuItem::add_submenu(GX_SubMenu *submenu) {
  delete this->submenu;
  this->submenu = submenu;
  submenu->initialize(top_level, menu_bar, 0, this, 0);
  return 0;
}

int GX_MenuItem::is_separator() { return !strcmp(text, "-"); }

// The range is half open, so stacked items never share a row: an item with y 2 and h 20 takes rows
// 2 to 21, and the next begins at 22.
int GX_MenuItem::inside(int x, int y) {
  return menu_popup && x >= 0 && x < menu_popup->get_w() && y >= this->y &&
         y < this->y + h;
}

// Only entering or leaving sets REDRAW, so moves within an item cost no repaint. The result is
// also nonzero when the pointer is over an item of the open submenu.
int GX_MenuItem::dispatch_motion_event(int x, int y, int &redraw) {
  int result = 0;
  if (submenu) result = submenu->dispatch_motion_event();
  if (!inside(x, y)) {
    // An item whose submenu is open keeps its highlight until another
    // item is entered.
    if (highlighted && !(submenu && submenu->active)) {
      highlighted = 0;
      redraw = 1;
    }
    return result;
  }
  if (!highlighted) {
    // Closes the other items' submenus and clears their highlight; passing this item's own submenu
    // spares it.
    menu_popup->deactivate_submenus(submenu);
    highlighted = 1;
    redraw = 1;
    activate_submenu();
  }
  return 1;
}

int GX_MenuItem::dispatch_cursor_leave(int &redraw) {
  if (submenu) submenu->dispatch_cursor_leave();
  // Only a leave from this popup's own window counts, and not while the submenu is open, when the
  // pointer may be on its way into it.
  if (highlighted && menu_popup->get_popup() &&
      top_level->event_win == menu_popup->get_popup()->win &&
      !(submenu && submenu->active)) {
    highlighted = 0;
    redraw = 1;
  }
  return 0;
}

// A press only highlights; the command waits for the release. Returning 1 makes the popup repaint,
// so that draw can show the pressed look.
int GX_MenuItem::dispatch_button_press(int x, int y) {
  if (inside(x, y)) {
    if (!highlighted) highlighted = 1;
    return 1;
  }
  if (highlighted && !(submenu && submenu->active)) highlighted = 0;
  return 0;
}

int GX_MenuItem::dispatch_button_release(int x, int y) {
  if (submenu && submenu->dispatch_button_release()) return 0;
  if (is_separator() || !inside(x, y)) return 0;
  GX_PopupMenu *button = get_popup_menu();
  if (menu_bar)
    menu_bar->deactivate();
  else if (button)
    button->deactivate();
  // The menus are closed before the command runs. A handler that returns nonzero may have deleted
  // this item, as no member is read after it. One that returns 0 under a popup menu button must
  // leave the item alive, because its text is then given to the button.
  if (!handle_event() && button) {
    button->set_text(text);
    button->handle_event();
  }
  return 1;
}

int GX_MenuItem::dispatch_key_press() {
  if (submenu && submenu->dispatch_key_press()) return 1;
  if (!hotkey || is_separator() || !top_level) return 0;
  // Flags and key states are reduced to 0 or 1 before they are compared, and both must match: an
  // item with alt 0 does not fire while Alt is held.
  if (top_level->get_keypress() == hotkey &&
      (shift != 0) == (top_level->shift_down() != 0) &&
      (alt != 0) == (top_level->alt_down() != 0)) {
    handle_event();
    return 1;
  }
  return 0;
}

int GX_MenuItem::dispatch_translation_event() {
  if (submenu) submenu->dispatch_translation_event();
  return 0;
}

int GX_MenuItem::deactivate_submenus(GX_MenuPopup *except) {
  if (submenu && submenu != except) {
    submenu->deactivate_menu();
    highlighted = 0;
  }
  return 0;
}

int GX_MenuItem::activate_submenu() {
  GX_Popup *window = menu_popup->get_popup();
  if (!submenu || !window || submenu->active) return 0;
  // The popup is placed in root coordinates, so the item's corner is translated first. A parent
  // 200 wide at root x 100 passes 105 and 190, and the submenu opens at 295, 5 pixels inside the
  // parent's right edge.
  int root_x, root_y;
  Window child;
  XTranslateCoordinates(top_level->display, window->win, top_level->rootwin, 0,
                        y, &root_x, &root_y, &child);
  // Overlapping the parent by 5 pixels on either side.
  submenu->activate_menu(root_x + 5, root_y, menu_popup->get_w() - 10, h, 0, 0);
  highlighted = 1;
  return 0;
}

int GX_MenuItem::draw() {
  GX_Popup *window = menu_popup ? menu_popup->get_popup() : 0;
  if (!window) return 0;
  GX_Resources *resources = GX_WindowBase::get_resources();
  int w = menu_popup->get_w();
  if (is_separator()) {
    window->set_color(0x4b4b4b);
    window->draw_line(5, y + h / 2, w - 5, y + h / 2);
    window->set_color(0xe0e0e0);
    window->draw_line(5, y + h / 2 + 1, w - 5, y + h / 2 + 1);
    return 0;
  }
  int shift_by = 0;
  int text_color = resources->menu_item_text;
  if (highlighted) {
    text_color = resources->menu_highlighted_fontcolor;
    GX_StateImages &bg = menu_popup->item_bg;
    // The pressed look is for items that run a command; one with a submenu keeps the plain
    // highlight while the button is down.
    if (top_level->button_down && !submenu) {
      shift_by = 1;
      if (bg[2])
        window->draw_9segment(2, y, w - 4, h, bg[2]);
      else
        window->draw_3d_box(2, y, w - 4, h, resources->menu_shadow, 0x000000,
                            resources->menu_down, resources->menu_down,
                            resources->menu_light);
    } else if (bg[1]) {
      window->draw_9segment(2, y, w - 4, h, bg[1]);
    } else {
      window->set_color(resources->menu_highlighted);
      window->draw_box(2, y, w - 4, h);
    }
  }
  window->set_font(MEDIUMFONT);
  window->set_color(text_color);
  int baseline = y + h - window->get_text_descent(MEDIUMFONT) - 2 + shift_by;
  int text_x = (checked ? 30 : 10) + shift_by;
  if (checked) window->draw_check(10 + shift_by, y + 2 + shift_by);
  window->draw_text(text_x, baseline, text);
  window->draw_text(menu_popup->get_key_x() + shift_by, baseline, hotkey_text);
  return 0;
}

// ------------------------------------------------------------ GX_MenuPopup

GX_MenuPopup::GX_MenuPopup() : item_bg(3) {
  top_level = 0;
  item_parent = 0;
  menu_bar = 0;
  popup_menu = 0;
  menu = 0;
  x = y = 0;
  w = 30;
  h = 4;
  key_x = 15;
  popup = 0;
  active = 0;
  type = MENUPOPUP_MENUBAR;
  window_bg = 0;
  deleting = 0;
}

GX_MenuPopup::~GX_MenuPopup() {
  deleting = 1;
  // Each item's destructor takes it out of the list.
  while (menu_items.total) delete menu_items.values[menu_items.total - 1];
  delete popup;
  delete window_bg;
}

// Without a top level only the owners are stored, and the images and items wait for a later call.
// Repeated calls are allowed, as the old background is deleted first.
int GX_MenuPopup::initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar,
                             GX_Menu *menu, GX_MenuItem *item_parent,
                             GX_PopupMenu *popup_menu) {
  this->top_level = top_level;
  this->menu_bar = menu_bar;
  this->menu = menu;
  this->item_parent = item_parent;
  this->popup_menu = popup_menu;
  // A popup menu button takes precedence over a parent item; with neither, the popup counts as a
  // menu-bar menu.
  type = popup_menu    ? MENUPOPUP_POPUPMENU
         : item_parent ? MENUPOPUP_SUBMENU
                       : MENUPOPUP_MENUBAR;
  if (!top_level) return 0;
  GX_Resources *resources = GX_WindowBase::get_resources();
  delete window_bg;
  window_bg = 0;
  if (resources->menu_popup_bg)
    window_bg = new GX_Pixmap(top_level, resources->menu_popup_bg);
  item_bg.set(top_level, resources->menu_item_bg);
  // Items added before the popup had its owners learn them now.
  for (int i = 0; i < menu_items.total; i++)
    menu_items.values[i]->initialize(top_level, menu_bar, this);
  return 0;
}

int GX_MenuPopup::add_item(GX_MenuItem *item) {
  menu_items.append(item);
  item->initialize(top_level, menu_bar, this);
  return 0;
}

// A given item is only unlinked, and the caller keeps it. Without one, the deleted item's
// destructor calls back here with itself, and that inner call shrinks the list.
int GX_MenuPopup::remove_item(GX_MenuItem *item) {
  if (!item) {
    if (menu_items.total) delete menu_items.values[menu_items.total - 1];
    return 0;
  }
  int k = 0;
  for (int i = 0; i < menu_items.total; i++)
    if (menu_items.values[i] != item)
      menu_items.values[k++] = menu_items.values[i];
  menu_items.total = k;
  item->menu_popup = 0;
  return 0;
}

// Text 80 wide without a tick and a shortcut 40 wide make columns of 90 and 50, so w is 150,
// unless the minimum is larger, and key_x is 95. Two items with text 16 high get rows of 20 at y 2
// and 22, and h is 44.
int GX_MenuPopup::get_dimensions() {
  int widest_text = 10, widest_key = 10, total_h = 2;
  for (int i = 0; i < menu_items.total; i++) {
    GX_MenuItem *item = menu_items.values[i];
    int text_w = top_level->get_text_width(MEDIUMFONT, item->text) +
                 (item->checked ? 30 : 10);
    int key_w = top_level->get_text_width(MEDIUMFONT, item->hotkey_text) + 10;
    if (text_w > widest_text) widest_text = text_w;
    if (key_w > widest_key) widest_key = key_w;
    item->y = total_h;
    item->h =
        item->is_separator() ? 5 : top_level->get_text_height(MEDIUMFONT) + 4;
    item->highlighted = 0;
    total_h += item->h;
  }
  if (!menu_items.total) {
    w = 30;
    key_x = 15;
    h = 4;
    return 0;
  }
  w = widest_key + widest_text + 10;
  int min_w = GX_WindowBase::get_resources()->menu_popup_min_w;
  if (w < min_w) w = min_w;
  key_x = widest_text + 5;
  h = total_h - 2 + 4;
  return 0;
}

int GX_MenuPopup::activate_menu(int x, int y, int w, int h,
                                int top_window_coords, int vertical_justify) {
  if (!top_level) return 0;
  // An open popup is closed first, or its window would be lost when the pointer is overwritten
  // below.
  if (popup) deactivate_menu();
  get_dimensions();
  if (top_window_coords) {
    Window child;
    XTranslateCoordinates(top_level->display, top_level->win,
                          top_level->rootwin, x, y, &x, &y, &child);
  }
  int root_w = top_level->get_root_w(1, 0);
  int root_h = top_level->get_root_h(0);
  // A popup that would cross the bottom edge opens above the rectangle: on a screen 1000 high, a
  // title at y 950 with h 30 and a popup 100 high would end at 1080, so it goes to 850. Beside a
  // rectangle, the popup changes sides at the right edge and lines up the bottoms at the lower
  // one.
  if (vertical_justify) {
    this->x = x;
    this->y = y + h;
    if (this->x + this->w > root_w) this->x = root_w - this->w;
    if (this->y + this->h > root_h) this->y = y - this->h;
  } else {
    this->x = x + w;
    this->y = y;
    if (this->x + this->w > root_w) this->x = x - this->w;
    if (this->y + this->h > root_h) this->y = y + h - this->h;
  }
  active = 1;
  GX_WindowBase *parent = menu_bar ? (GX_WindowBase *)menu_bar : top_level;
  popup = new GX_Popup(parent, this->x, this->y, this->w, this->h,
                       GX_WindowBase::get_resources()->menu_up, 1,
                       menu_bar ? parent->get_bg_pixmap() : 0);
  draw_items();
  popup->show_window();
  return 0;
}

int GX_MenuPopup::deactivate_submenus(GX_MenuPopup *except) {
  for (int i = 0; i < menu_items.total; i++)
    menu_items.values[i]->deactivate_submenus(except);
  return 0;
}

// Submenus close first, from the innermost outwards. Calling this on a closed popup does no harm,
// since deleting a null window has no effect.
int GX_MenuPopup::deactivate_menu() {
  deactivate_submenus(0);
  delete popup;
  popup = 0;
  active = 0;
  return 0;
}

int GX_MenuPopup::draw_items() {
  if (!popup) return 0;
  GX_Resources *resources = GX_WindowBase::get_resources();
  popup->draw_background(0, 0, w, h);
  if (window_bg) {
    popup->draw_9segment(0, 0, w, h, window_bg);
  } else {
    popup->draw_3d_border(0, 0, w, h, resources->menu_light, resources->menu_up,
                          resources->menu_shadow, 0x000000);
  }
  for (int i = 0; i < menu_items.total; i++) menu_items.values[i]->draw();
  popup->flash();
  return 0;
}

// The cursor position belongs to the window the event came from. Translating from there lets a
// popup and its submenu each judge the same event in their own coordinates.
int GX_MenuPopup::pointer(int &x, int &y) {
  if (!popup || !menu_items.total) return 0;
  Window from = top_level->event_win ? top_level->event_win : top_level->win;
  Window child;
  XTranslateCoordinates(top_level->display, from, popup->win,
                        top_level->cursor_x, top_level->cursor_y, &x, &y,
                        &child);
  return 1;
}

int GX_MenuPopup::dispatch_motion_event() {
  int px, py;
  if (!pointer(px, py)) return 0;
  // The loop has no early exit, because the item being left must clear its highlight even after
  // another has taken the event. One repaint then covers both.
  int result = 0, redraw = 0;
  for (int i = 0; i < menu_items.total; i++)
    result |= menu_items.values[i]->dispatch_motion_event(px, py, redraw);
  if (redraw) draw_items();
  return result;
}

int GX_MenuPopup::dispatch_cursor_leave() {
  int redraw = 0;
  for (int i = 0; i < menu_items.total; i++)
    menu_items.values[i]->dispatch_cursor_leave(redraw);
  if (redraw && popup) draw_items();
  return 0;
}

int GX_MenuPopup::dispatch_button_press() {
  int px, py;
  if (!pointer(px, py)) return 0;
  int result = 0;
  for (int i = 0; i < menu_items.total && !result; i++)
    result = menu_items.values[i]->dispatch_button_press(px, py);
  if (result) draw_items();
  return 0;
}

int GX_MenuPopup::dispatch_button_release() {
  int px, py;
  if (!pointer(px, py)) return 0;
  // An item that fires closes this popup and may delete the whole tree:
  // nothing of it is touched afterwards.
  for (int i = 0; i < menu_items.total; i++)
    if (menu_items.values[i]->dispatch_button_release(px, py)) return 1;
  return 0;
}

// Does not ask whether the popup is open, so shortcuts work from closed menus. The first match
// ends the search.
int GX_MenuPopup::dispatch_key_press() {
  for (int i = 0; i < menu_items.total; i++)
    if (menu_items.values[i]->dispatch_key_press()) return 1;
  return 0;
}

int GX_MenuPopup::dispatch_translation_event() {
  if (!popup) return 0;
  GX_Resources *resources = GX_WindowBase::get_resources();
  // x and y are root coordinates, so the top level's move, less the border, is added to them: from
  // x 100 to 154 with a left border of 4 shifts the popup by 50.
  int dx = top_level->x - top_level->prev_x - resources->get_left_border();
  int dy = top_level->y - top_level->prev_y - resources->get_top_border();
  x += dx;
  y += dy;
  popup->reposition_window(x, y, w, h);
  for (int i = 0; i < menu_items.total; i++)
    menu_items.values[i]->dispatch_translation_event();
  return 0;
}

// -------------------------------------------------------------- GX_SubMenu

GX_SubMenu::GX_SubMenu() : GX_MenuPopup() {}
GX_SubMenu::~GX_SubMenu() {}

int GX_SubMenu::add_submenuitem(GX_MenuItem *item) { return add_item(item); }
