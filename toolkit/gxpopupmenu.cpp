/*
 * Opens a menu either from a titled button or, without a title, at the pointer. activate_menu
 * registers the widget as the top level's active menu, and while popup_down is set the presses,
 * releases, motion and leave events are passed on to the GX_MenuPopup. button_releases counts from
 * the opening, which separates a click that leaves the menu open from the one that ends it. The
 * status value drives the button's face and is separate from popup_down.
 */
#include "toolkit/gxpopupmenu.h"

#include <string.h>

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

static VFrame **button_images(VFrame **data) {
  // The caller's images win, then the theme's own for popup menus, then the generic button's.
  if (data) return data;
  GX_Resources *resources = GX_WindowBase::get_resources();
  if (resources->popupmenu_images) return resources->popupmenu_images;
  return gx_widget_images(resources->generic_button_images,
                          GX_GENERIC_BUTTON_IMAGES);
}

GX_PopupMenu::GX_PopupMenu(int x, int y, int w, const char *text, int use_title,
                           VFrame **data, int margin)
    : GX_SubWindow(x, y, 0, 0, -1), images(3) {
  gx_copy_text(this->text, sizeof(this->text), text);
  this->margin = margin < 0 ? get_resources()->popupmenu_margin : margin;
  this->data = data;
  icon = 0;
  highlighted = 0;
  popup_down = 0;
  this->use_title = use_title;
  button_releases = 0;
  // Made here and not in initialize, so that items can be added before the widget has a window.
  menu_popup = new GX_MenuPopup;
  w_argument = w;
  status = 0;
}

GX_PopupMenu::~GX_PopupMenu() {
  // The top level must not keep a pointer to a deleted menu.
  if (top_level && top_level->active_popup_menu == this)
    top_level->active_popup_menu = 0;
  delete menu_popup;
}

int GX_PopupMenu::initialize() {
  if (use_title) {
    set_images(button_images(data));
  } else {
    // An untitled menu still needs a window, so it gets a 10x10 one just outside the parent's top
    // left corner.
    x = y = -10;
    w = h = 10;
  }
  GX_SubWindow::initialize();
  menu_popup->initialize(top_level, 0, 0, 0, this);
  if (use_title) draw_title();
  return 0;
}

int GX_PopupMenu::set_images(VFrame **data) {
  images.set(parent_window, data);
  GX_Resources *resources = get_resources();
  // A width of 1 or more is taken as the room for the text. Text of 80 with margin 5 and triangle
  // margin 15 gives 100. The width is set here only, so a longer text set later does not widen the
  // button.
  int text_w = w_argument >= 1 ? w_argument : get_text_width(MEDIUMFONT, text);
  w = text_w + margin + resources->popupmenu_triangle_margin;
  h = data[0]->get_h();
  return 0;
}

int GX_PopupMenu::calculate_h(VFrame **data) {
  return button_images(data)[0]->get_h();
}

int GX_PopupMenu::add_item(GX_MenuItem *item) {
  return menu_popup->add_item(item);
}

int GX_PopupMenu::remove_item(GX_MenuItem *item) {
  return menu_popup->remove_item(item);
}

int GX_PopupMenu::total_items() { return menu_popup->total_menuitems(); }

GX_MenuItem *GX_PopupMenu::get_item(int number) {
  // A number out of range gives 0.
  if (number < 0 || number >= total_items()) return 0;
  return menu_popup->menu_items.values[number];
}

int GX_PopupMenu::set_text(const char *text) {
  if (!use_title) return 0;
  gx_copy_text(this->text, sizeof(this->text), text);
  draw_title();
  return 0;
}

int GX_PopupMenu::set_icon(GX_Pixmap *icon) {
  if (!use_title) return 0;
  // The icon is borrowed: it is drawn in place of the text, and the destructor does not delete it.
  this->icon = icon;
  if (win) draw_title();
  return 0;
}

int GX_PopupMenu::reposition_window(int x, int y) {
  gx_place_widget(this, x, y);
  draw_title();
  return 0;
}

int GX_PopupMenu::draw_title() {
  if (!use_title || !win) return 0;
  GX_Resources *resources = get_resources();
  int triangle_margin = resources->popupmenu_triangle_margin;
  draw_top_background(parent_window, 0, 0, w, h);
  GX_Pixmap *face = images[status];
  if (face) draw_3segmenth(0, 0, w, face);
  // The pressed face moves its contents one pixel right and down.
  int shift = status == 2 ? 1 : 0;
  // The middle of the room left of the triangle: width 100, margin 5 and triangle margin 15 give 5
  // + 75 / 2 = 42.
  int center = margin + (w - 2 * margin - triangle_margin) / 2;
  if (icon) {
    draw_pixmap(icon, center - icon->get_w() / 2 + shift,
                h / 2 - icon->get_h() / 2 + shift);
  } else {
    set_font(MEDIUMFONT);
    set_color(resources->popup_title_text);
    draw_center_text(center + shift,
                     h / 2 + get_text_ascent(MEDIUMFONT) / 2 - 2 + shift, text);
  }
  set_color(resources->popup_title_text);
  draw_triangle_down_flat(w - margin - triangle_margin + shift,
                          h / 2 - 5 + shift, 10, 10);
  flash();
  return 0;
}

int GX_PopupMenu::activate_menu() {
  if (popup_down) return 0;
  top_level->deactivate();
  top_level->active_popup_menu = this;
  // Releases are counted from the opening press.
  button_releases = 0;
  if (use_title) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(top_level->display, win, top_level->rootwin, 0, 0,
                          &root_x, &root_y, &child);
    // The popup lives on the root window, so the button's corner is translated to root coordinates
    // first.
    menu_popup->activate_menu(root_x, root_y, w, h, 0, 1);
  } else {
    int px = get_abs_cursor_x(0), py = get_abs_cursor_y(0);
    // With no button to hang from, a 10x10 square ending at the pointer stands in for one.
    menu_popup->activate_menu(px - 10, py - 10, 10, 10, 0, 1);
  }
  popup_down = 1;
  draw_title();
  return 0;
}

int GX_PopupMenu::deactivate() {
  if (!popup_down) return 0;
  // Cleared before the popup is closed, so that a nested call returns at once.
  popup_down = 0;
  if (top_level->active_popup_menu == this) top_level->active_popup_menu = 0;
  menu_popup->deactivate_menu();
  draw_title();
  return 0;
}

int GX_PopupMenu::handle_event() { return 0; }

// Needs at least one item. With items A, B, C and the text B, button 5 selects C and button 4
// selects A; at either end the item stays, but its handler still runs. A text that matches no item
// selects the first.
int GX_PopupMenu::step_items(int button) {
  int total = total_items();
  int current = 0;
  for (int i = 0; i < total; i++)
    if (!strcmp(get_item(i)->get_text(), text)) {
      current = i;
      if (button == 4 && current > 0) current--;
      if (button == 5 && current < total - 1) current++;
      break;
    }
  GX_MenuItem *item = get_item(current);
  set_text(item->get_text());
  // The menu's own handler runs only when the item returns 0.
  if (!item->handle_event()) handle_event();
  return 1;
}

int GX_PopupMenu::button_press_event() {
  if (use_title && is_event_win()) {
    int button = get_buttonpress();
    if (button == 1) {
      hide_tooltip();
      status = 2;
      activate_menu();
    } else if ((button == 4 || button == 5) && total_items() >= 2) {
      return step_items(button);
    }
  }
  // Also reached right after activate_menu, so the opening press is passed on to the popup too.
  if (popup_down) {
    menu_popup->dispatch_button_press();
    return 1;
  }
  return 0;
}

// A click on the button opens the menu with its press and leaves it open at release 1; the next
// release makes the count 2 and closes it. Pressing, dragging off and letting go closes a titled
// menu at release 1.
int GX_PopupMenu::button_release_event() {
  button_releases++;
  int on_button = is_event_win() && cursor_inside();
  if (use_title && is_event_win()) {
    hide_tooltip();
    if (status == 2) {
      status = 1;
      draw_title();
    }
  }
  if (popup_down) {
    int result = menu_popup->dispatch_button_release();
    // popup_down is tested again because the dispatch may have closed the menu already.
    if (popup_down && button_releases >= 2) deactivate();
    if (result) return result;
  }
  if (use_title) {
    if (on_button) return 1;
    if (popup_down) {
      deactivate();
      return 1;
    }
    return 0;
  }
  if (!popup_down) return 0;
  if (button_releases >= 2) deactivate();
  return 1;
}

int GX_PopupMenu::cursor_motion_event() {
  if (popup_down && menu_popup->dispatch_motion_event()) return 1;
  if (use_title && is_event_win() && cursor_inside()) {
    // Only the first motion over the button is reported as handled; later ones return 0 until the
    // pointer has left.
    if (!highlighted) {
      highlighted = 1;
      return 1;
    }
  } else {
    highlighted = 0;
  }
  return 0;
}

int GX_PopupMenu::cursor_enter_event() {
  if (!use_title || !is_event_win()) return 0;
  tooltip_done = 0;
  // Arriving with a button held shows the pressed face at once.
  if (top_level->button_down)
    status = 2;
  else if (status == 0)
    status = 1;
  draw_title();
  return 0;
}

int GX_PopupMenu::cursor_leave_event() {
  // A pressed face stays pressed when the pointer leaves; the next leave or release event on the
  // button deals with status 1 or 2.
  if (status == 1) {
    status = 0;
    draw_title();
    hide_tooltip();
  }
  if (popup_down) menu_popup->dispatch_cursor_leave();
  return 0;
}

int GX_PopupMenu::repeat_event(int64_t duration) {
  return gx_tooltip_repeat(this, duration, status == 1);
}

int GX_PopupMenu::focus_out_event() {
  deactivate();
  return 0;
}

int GX_PopupMenu::translation_event() {
  // The popup is not a child of the top level and does not move with it, so it has to be told.
  if (popup_down) menu_popup->dispatch_translation_event();
  return 0;
}

// While the menu is open the three drag events are claimed, and otherwise they are left to others.
int GX_PopupMenu::drag_start_event() { return popup_down; }
int GX_PopupMenu::drag_motion_event() { return popup_down; }
int GX_PopupMenu::drag_stop_event() { return popup_down; }
