#include "editor/mainwindow/mainerror.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/errorreport.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

MainError *MainError::main_error = nullptr;

MainErrorGUI::MainErrorGUI(MWindow *mwindow, MainError *thread, int x, int y)
    : GX_Window(_("Vizavuv: Errors"), x, y,
                mwindow && mwindow->session ? mwindow->session->ewindow_w : 640,
                mwindow && mwindow->session ? mwindow->session->ewindow_h : 240,
                50, 50, 1, 0, 1),
      mwindow(mwindow),
      thread(thread),
      title(nullptr),
      list_x(0),
      list_y(0),
      list_w(0),
      list_h(0) {}

MainErrorGUI::~MainErrorGUI() {}

void MainErrorGUI::create_objects() {
  lock_window("MainErrorGUI::create_objects");
  GX_Button *ok = new GX_OKButton(this);
  add_subwindow(ok);
  title = new GX_Title(10, 10, _("The following errors occurred:"));
  add_subwindow(title);
  list_x = 10;
  list_y = title->get_h() + 15;
  list_w = get_w() - 20;
  list_h = ok->get_y() - title->get_h() - 20;
  update_list();
  show_window();
  unlock_window();
}

void MainErrorGUI::update_list() {
  clear_box(list_x, list_y, list_w, list_h);
  set_color(0xffffff);
  draw_box(list_x, list_y, list_w, list_h);
  set_color(0x000000);
  int line_h = get_text_height(MEDIUMFONT);
  int y = list_y + get_text_ascent(MEDIUMFONT) + 2;
  // A line wider than the list goes on in rows below it, indented like the
  // lines after a message's first, so that the whole of it can be read.
  std::vector<std::string> rows;
  int indent_w = get_text_width(MEDIUMFONT, "  ");
  for (int i = 0; i < thread->errors.total; i++) {
    std::string wrapped =
        GX_Title::wrap(this, MEDIUMFONT, thread->errors.values[i]->get_text(),
                       list_w - 8 - indent_w);
    size_t begin = 0;
    for (bool first = true;; first = false) {
      size_t end = wrapped.find('\n', begin);
      std::string row =
          wrapped.substr(begin, end == std::string::npos ? end : end - begin);
      rows.push_back(first ? row : "  " + row);
      if (end == std::string::npos) break;
      begin = end + 1;
    }
  }
  // The newest rows are the ones kept in view.
  int visible = line_h > 0 ? (list_h - 4) / line_h : 0;
  size_t first = (int)rows.size() > visible ? rows.size() - visible : 0;
  for (size_t i = first; i < rows.size(); i++, y += line_h)
    draw_text(list_x + 4, y, rows[i].c_str());
  flash();
}

int MainErrorGUI::resize_event(int w, int h) {
  int dw = w - get_w();
  int dh = h - get_h();
  list_w += dw;
  list_h += dh;
  if (mwindow && mwindow->session) {
    mwindow->session->ewindow_w = w;
    mwindow->session->ewindow_h = h;
  }
  GX_Window::resize_event(w, h);
  update_list();
  return 1;
}

MainError::MainError(MWindow *mwindow) : mwindow(mwindow) {
  main_error = this;
  // The project model's and the file layer's errors come to this window.
  set_error_report(&MainError::show_error);
}

MainError::~MainError() {
  stop_dialog();
  if (main_error == this) {
    main_error = nullptr;
    set_error_report(nullptr);
  }
  errors.remove_all_objects();
}

GX_WindowBase *MainError::new_gui() {
  GX_DisplayInfo info("", 0);
  int x = info.display ? info.get_abs_cursor_x() : 0;
  int y = info.display ? info.get_abs_cursor_y() : 0;
  MainErrorGUI *gui = new MainErrorGUI(mwindow, this, x, y);
  gui->create_objects();
  return gui;
}

void MainError::show_error(const char *text) {
  if (!text) text = "";
  // The console keeps a copy of what the window shows.
  if (main_error) main_error->show_error_local(text);
  report_error_to_console(text);
}

void MainError::append_error(const char *text) {
  // Lines of any length are kept whole; a final newline ends the last line
  // rather than starting an empty one.
  std::string rest = text;
  if (!rest.empty() && rest.back() == '\n') rest.pop_back();
  size_t begin = 0;
  for (bool first = true;; first = false) {
    size_t end = rest.find('\n', begin);
    std::string line = rest.substr(
        begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!first) line = "  " + line;
    errors.append(new GX_ListBoxItem(line.c_str()));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
}

void MainError::show_error_local(const char *text) {
  lock_window("MainError::show_error_local");
  MainErrorGUI *gui = (MainErrorGUI *)get_gui();
  if (gui) {
    gui->lock_window("MainError::show_error_local");
    append_error(text);
    gui->update_list();
    gui->unlock_window();
  } else {
    // A window that was closed starts with only the new message.
    errors.remove_all_objects();
    append_error(text);
  }
  unlock_window();
  start();
}
