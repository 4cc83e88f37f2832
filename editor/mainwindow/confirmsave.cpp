/*
 * Finds which of the files about to be written already exist and asks whether to replace them. The
 * overloads of test_files and test_file all end in the one taking a vector, which filters the
 * paths and returns at once if nothing is left. With a main window it shows the names in a dialog
 * and passes on its result; otherwise it prints them and refuses.
 */
#include "editor/mainwindow/confirmsave.h"

#include <libintl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "editor/mainwindow/mwindow.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

std::vector<std::string> ConfirmSave::existing(
    const std::vector<std::string> &paths) {
  std::vector<std::string> result;
  for (const std::string &path : paths) {
    // lstat: a dangling link is still a name the save would replace.
    struct stat st;
    // Any failure of lstat counts as not existing, including a folder that may not be searched.
    if (!lstat(path.c_str(), &st)) result.push_back(path);
  }
  return result;
}

std::string ConfirmSave::no_gui_text(const std::vector<std::string> &existing) {
  std::string text = "The following files exist.\n";
  for (const std::string &path : existing) text += "    " + path + "\n";
  text +=
      "It's so hard to configure non-interactive rendering that\n"
      "we'll assume you didn't want to overwrite them and crash here.\n";
  return text;
}

int ConfirmSave::test_files(MWindow *mwindow,
                            const std::vector<std::string> &paths) {
  std::vector<std::string> found = existing(paths);
  if (found.empty()) return 0;
  if (!mwindow) {
    std::string text = no_gui_text(found);
    fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once so that the text is out even if the process ends abruptly.
    fflush(stdout);
    return 1;
  }
  ArrayList<GX_ListBoxItem *> list;
  for (const std::string &path : found)
    list.append(new GX_ListBoxItem(path.c_str()));
  int x, y;
  {
    // The scope ends the display query before the dialog opens. The offset of 160 is half the
    // dialog's width, so it is centred on the pointer sideways: a pointer at 800, 500 puts it at
    // 640, 380.
    GX_DisplayInfo info("", 0);
    x = info.get_abs_cursor_x() - 160;
    y = info.get_abs_cursor_y() - 120;
  }
  int result;
  {
    // The window uses the items of list without owning them, so it must be destroyed before they
    // are deleted below.
    ConfirmSaveWindow window(mwindow, &list, x, y);
    window.create_objects();
    window.raise_window();
    result = window.run_window();
  }
  list.remove_all_objects();
  return result;
}

int ConfirmSave::test_files(MWindow *mwindow, ArrayList<char *> *paths) {
  std::vector<std::string> names;
  // A null list and null entries are skipped; with no names left the answer is 0.
  for (int i = 0; paths && i < paths->total; i++)
    if (paths->values[i]) names.push_back(paths->values[i]);
  return test_files(mwindow, names);
}

int ConfirmSave::test_file(MWindow *mwindow, const char *path) {
  // std::string must not be built from a null pointer, hence the substitute.
  return test_files(mwindow, std::vector<std::string>{path ? path : ""});
}

ConfirmSaveWindow::ConfirmSaveWindow(MWindow *mwindow,
                                     ArrayList<GX_ListBoxItem *> *list, int x,
                                     int y)
    : GX_Window(_("Vizavuv: File Exists"), x, y, 320, 320, 50, 50, 1),
      list(list),
      title(nullptr),
      listbox(nullptr) {}

ConfirmSaveWindow::~ConfirmSaveWindow() {}

// Must run before the window is shown to the user: title and listbox are null until then, and
// resize_event uses both unchecked.
void ConfirmSaveWindow::create_objects() {
  lock_window("ConfirmSaveWindow::create_objects");
  GX_OKButton *ok = new GX_OKButton(this);
  add_subwindow(ok);
  add_subwindow(new GX_CancelButton(this));
  title =
      new GX_Title(10, 10, _("The following files exist.  Overwrite them?"));
  add_subwindow(title);
  listbox = new GX_ListBox(10, 40, get_w() - 20, get_h() - ok->get_h() - 50,
                           LISTBOX_TEXT, list);
  add_subwindow(listbox);
  show_window();
  unlock_window();
}

int ConfirmSaveWindow::resize_event(int w, int h) {
  title->reposition(10, 10);
  // Keeps the margins of 10 on both sides while the list takes up the change in size.
  listbox->reposition_window(10, 40, w - 20, h - 90);
  GX_Window::resize_event(w, h);
  return 1;
}
