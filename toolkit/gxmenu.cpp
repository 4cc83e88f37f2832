#include "toolkit/gxmenu.h"

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

// -------------------------------------------------------------- GX_MenuBar

GX_MenuBar::GX_MenuBar(int x, int y, int w)
    : GX_SubWindow(x, y, w, 0, -1), menu_title_bg(3) {
  button_releases = 0;
  active = 0;
  menu_bar_bg = 0;
}

GX_MenuBar::~GX_MenuBar() {
  for (int i = 0; i < menu_titles.total; i++) delete menu_titles.values[i];
  menu_titles.total = 0;
  delete menu_bar_bg;
}

int GX_MenuBar::calculate_height(GX_WindowBase *window) {
  GX_Resources *resources = get_resources();
  if (resources->menu_bar_bg) return resources->menu_bar_bg->get_h();
  return window->get_text_height(MEDIUMFONT) + 8;
}

int GX_MenuBar::initialize() {
  GX_Resources *resources = get_resources();
  h = calculate_height(top_level);
  bg_color = resources->menu_up;
  if (resources->menu_bar_bg)
    menu_bar_bg = new GX_Pixmap(parent_window, resources->menu_bar_bg);
  menu_title_bg.set(parent_window, resources->menu_title_bg);
  GX_SubWindow::initialize();
  if (GX_Resources::menu_bg) set_background(GX_Resources::menu_bg);
  draw_face();
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->draw_title();
  return 0;
}

int GX_MenuBar::add_menu(GX_Menu *menu) {
  int x = 2;
  if (menu_titles.total) {
    GX_Menu *last = menu_titles.values[menu_titles.total - 1];
    x = last->x + last->w;
  }
  menu_titles.append(menu);
  menu->initialize(top_level, this, x, 2,
                   get_text_width(MEDIUMFONT, menu->text) + 20, h - 4);
  return 0;
}

int GX_MenuBar::draw_face() {
  if (!win) return 0;
  GX_Resources *resources = get_resources();
  if (menu_bar_bg) {
    draw_9segment(0, 0, w, h, menu_bar_bg);
  } else {
    draw_background(0, 0, w, h);
    set_color(resources->menu_light);
    draw_line(0, 0, 0, h - 2);
    draw_line(0, 0, w - 2, 0);
    set_color(resources->menu_shadow);
    draw_line(w - 2, 1, w - 2, h - 2);
    draw_line(1, h - 2, w - 2, h - 2);
    set_color(0x000000);
    draw_line(w - 1, 0, w - 1, h - 1);
    draw_line(0, h - 1, w - 1, h - 1);
  }
  flash();
  return 0;
}

int GX_MenuBar::draw_items() {
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->draw_items();
  flush();
  return 0;
}

int GX_MenuBar::unhighlight() {
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->unhighlight();
  return 0;
}

int GX_MenuBar::activate() {
  top_level->deactivate();
  active = 1;
  top_level->active_menubar = this;
  return 0;
}

int GX_MenuBar::deactivate() {
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->deactivate_menu();
  active = 0;
  if (top_level && top_level->active_menubar == this)
    top_level->active_menubar = 0;
  return 0;
}

int GX_MenuBar::resize_event(int w, int h) {
  gx_place_widget(this, x, y, w, this->h);
  draw_face();
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->draw_title();
  return 0;
}

int GX_MenuBar::focus_out_event() {
  deactivate();
  return 0;
}

int GX_MenuBar::cursor_enter_event() { return active; }

int GX_MenuBar::translation_event() {
  if (active)
    for (int i = 0; i < menu_titles.total; i++)
      menu_titles.values[i]->dispatch_translation_event();
  return 0;
}

int GX_MenuBar::cursor_leave_event() {
  for (int i = 0; i < menu_titles.total; i++)
    menu_titles.values[i]->dispatch_cursor_leave();
  return 0;
}

int GX_MenuBar::cursor_motion_event() {
  for (int i = 0; i < menu_titles.total; i++)
    if (menu_titles.values[i]->dispatch_motion_event()) return 1;
  return 0;
}

int GX_MenuBar::button_press_event() {
  for (int i = 0; i < menu_titles.total; i++)
    if (menu_titles.values[i]->dispatch_button_press()) return 1;
  return 0;
}

int GX_MenuBar::button_release_event() {
  button_releases++;
  top_level->button_down = 0;
  int result = 0;
  // A release that fires an item closes the bar; the rest are not asked.
  for (int i = 0; i < menu_titles.total && active; i++)
    result += menu_titles.values[i]->dispatch_button_release();
  if (!result) deactivate();
  return result;
}

int GX_MenuBar::keypress_event() {
  GX_WindowBase *current = top_level->active_subwindow;
  if (current && current->uses_text()) return 0;
  for (int i = 0; i < menu_titles.total; i++)
    if (menu_titles.values[i]->dispatch_keypress()) return 1;
  return 0;
}

// ----------------------------------------------------------------- GX_Menu

GX_Menu::GX_Menu(const char *title) {
  active = 0;
  gx_copy_text(text, sizeof(text), title);
  top_level = 0;
  menu_bar = 0;
  menu_popup = new GX_MenuPopup;
  highlighted = 0;
  x = y = w = h = 0;
}

GX_Menu::~GX_Menu() { delete menu_popup; }

int GX_Menu::initialize(GX_WindowBase *top_level, GX_MenuBar *menu_bar, int x,
                        int y, int w, int h) {
  this->top_level = top_level;
  this->menu_bar = menu_bar;
  this->x = x;
  this->y = y;
  this->w = w;
  this->h = h;
  menu_popup->initialize(top_level, menu_bar, this, 0, 0);
  draw_title();
  return 0;
}

int GX_Menu::add_item(GX_MenuItem *item) { return menu_popup->add_item(item); }

int GX_Menu::remove_item(GX_MenuItem *item) {
  return menu_popup->remove_item(item);
}

int GX_Menu::total_menuitems() { return menu_popup->total_menuitems(); }

int GX_Menu::set_text(const char *text) {
  gx_copy_text(this->text, sizeof(this->text), text);
  draw_title();
  return 0;
}

int GX_Menu::draw_title() {
  if (!menu_bar || !menu_bar->win) return 0;
  GX_Resources *resources = GX_WindowBase::get_resources();
  GX_StateImages &images = menu_bar->menu_title_bg;
  int shift = 0;
  if (active) {
    shift = 1;
    if (images[2])
      menu_bar->draw_9segment(x, 0, w, menu_bar->get_h(), images[2]);
    else
      menu_bar->draw_3d_box(x, y, w, h, resources->menu_shadow, 0x000000,
                            resources->menu_down, resources->menu_down,
                            resources->menu_light);
  } else if (highlighted) {
    if (images[1]) {
      menu_bar->draw_9segment(x, 0, w, menu_bar->get_h(), images[1]);
    } else {
      menu_bar->set_color(resources->menu_highlighted);
      menu_bar->draw_box(x, y, w, h);
    }
  } else {
    if (images[0])
      menu_bar->draw_9segment(x, 0, w, menu_bar->get_h(), images[0]);
    else
      menu_bar->draw_background(x, y, w, h);
  }
  menu_bar->set_font(MEDIUMFONT);
  menu_bar->set_color(resources->menu_title_text);
  menu_bar->draw_text(x + 10 + shift,
                      y + h - menu_bar->get_text_descent(MEDIUMFONT) + shift,
                      text);
  menu_bar->flash();
  return 0;
}

int GX_Menu::activate_menu() {
  if (!menu_bar || !menu_bar->win) return 0;
  int root_x, root_y;
  Window child;
  XTranslateCoordinates(top_level->display, menu_bar->win, top_level->rootwin,
                        x, y, &root_x, &root_y, &child);
  menu_popup->activate_menu(root_x, root_y, w, h, 0, 1);
  active = 1;
  draw_title();
  return 0;
}

int GX_Menu::deactivate_menu() {
  if (!active) return 0;
  menu_popup->deactivate_menu();
  active = 0;
  draw_title();
  return 0;
}

int GX_Menu::unhighlight() {
  if (highlighted) {
    highlighted = 0;
    draw_title();
  }
  return 0;
}

int GX_Menu::draw_items() {
  if (active) menu_popup->draw_items();
  return 0;
}

void GX_Menu::bar_pointer(int &x, int &y) {
  Window from = top_level->event_win ? top_level->event_win : top_level->win;
  Window child;
  XTranslateCoordinates(top_level->display, from, menu_bar->win,
                        top_level->cursor_x, top_level->cursor_y, &x, &y,
                        &child);
}

int GX_Menu::over_title(int px, int py) {
  return px >= x && px < x + w && py >= y && py < y + h;
}

int GX_Menu::dispatch_button_press() {
  if (!menu_bar || !menu_bar->win) return 0;
  if (active) menu_popup->dispatch_button_press();
  if (!menu_bar->is_event_win() ||
      !over_title(top_level->cursor_x, top_level->cursor_y))
    return 0;
  if (active) return 1;
  menu_bar->deactivate();
  menu_bar->unhighlight();
  menu_bar->button_releases = 0;
  menu_bar->activate();
  activate_menu();
  return 1;
}

int GX_Menu::dispatch_button_release() {
  if (!menu_bar || !menu_bar->win) return 0;
  if (menu_bar->is_event_win() &&
      over_title(top_level->cursor_x, top_level->cursor_y)) {
    if (menu_bar->button_releases >= 2) {
      highlighted = 1;
      menu_bar->deactivate();
    }
    return 1;
  }
  if (active) return menu_popup->dispatch_button_release();
  return 0;
}

int GX_Menu::dispatch_motion_event() {
  if (!menu_bar || !menu_bar->win) return 0;
  if (active && menu_popup->dispatch_motion_event()) return 1;
  int px, py;
  bar_pointer(px, py);
  int over = over_title(px, py);
  if (menu_bar->active && !active && over) {
    menu_bar->activate();
    activate_menu();
    return 1;
  }
  if (over) {
    if (!highlighted) {
      menu_bar->unhighlight();
      highlighted = 1;
      draw_title();
    }
    return 1;
  }
  if (highlighted) unhighlight();
  return 0;
}

int GX_Menu::dispatch_cursor_leave() {
  if (active) menu_popup->dispatch_cursor_leave();
  unhighlight();
  return 0;
}

int GX_Menu::dispatch_keypress() { return menu_popup->dispatch_key_press(); }

int GX_Menu::dispatch_translation_event() {
  if (active) menu_popup->dispatch_translation_event();
  return 0;
}
