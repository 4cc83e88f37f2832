/*
 * Writes the project to its file, asking for a path when it has none, and can end the program
 * afterwards. Save writes a named project directly and hands an unnamed one to SaveAs, which runs
 * its file dialog on a thread of its own. Both routes report the result in the status line or an
 * error box and clear the change flag only after a successful write. They share SaveAs::quit_now,
 * which tells whether a successful save should also quit.
 */
#include "editor/mainwindow/save.h"

#include <libintl.h>
#include <stdio.h>
#include <strings.h>

#include "base/gxhash.h"
#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

std::string format_path(const char *format, const std::string &path) {
  // The first snprintf only measures, the second writes; size + 1 makes room for the terminator. A
  // failed measurement gives an empty text. FORMAT must contain a single %s, in translations too.
  int size = snprintf(nullptr, 0, format, path.c_str());
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) snprintf(&text[0], size + 1, format, path.c_str());
  return text;
}

// The error box at the pointer, run until closed; without a main window
// the text goes to the error report.
void show_error_box(MWindow *mwindow, const std::string &text) {
  if (!mwindow->gui) {
    MainError::show_error(text.c_str());
    return;
  }
  GX_DisplayInfo info("", 0);
  ErrorBox box(_("Vizavuv: Error"), info.get_abs_cursor_x(),
               info.get_abs_cursor_y(), 400, 120);
  box.create_objects(text.c_str());
  box.raise_window();
  box.run_window();
}

std::string written_text(const std::string &path, int chars) {
  // The arguments are passed as path, then count, so a translation has to keep that order. A path
  // /a.xml and a count of 512 give "/a.xml" 512C written, with the quotes.
  std::string format = _("\"%s\" %dC written");
  int size = snprintf(nullptr, 0, format.c_str(), path.c_str(), chars);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0)
    snprintf(&text[0], size + 1, format.c_str(), path.c_str(), chars);
  return text;
}

// After the quit question's Yes: the main window's loop and the OpenGL
// loop both end, which ends the program.
void quit_after_save(MWindow *mwindow, SaveAs *saveas) {
  if (saveas && saveas->quit_now) mwindow->quit();
}

}  // namespace

Save::Save(MWindow *mwindow)
    : GX_MenuItem(_("Save"), "s", 's'), mwindow(mwindow), saveas(nullptr) {}

void Save::create_objects(SaveAs *saveas) { this->saveas = saveas; }

int Save::handle_event() {
  std::string path = mwindow->session ? mwindow->session->filename : "";
  if (path.empty()) {
    // This only starts the dialog's thread; the save, and the quit if asked for, happen there
    // later.
    if (saveas) saveas->start_dialog();
    return 1;
  }
  std::string error;
  int chars = mwindow->save_project(path.c_str(), path.c_str(), error);
  if (chars < 0) {
    show_error_box(mwindow, format_path(_("Couldn't open %s"), path));
    return 1;
  }
  mwindow->show_status(written_text(path, chars).c_str());
  mwindow->set_changes_made(0);
  quit_after_save(mwindow, saveas);
  return 1;
}

int Save::save_before_quit() {
  // Set before saving because both the direct save and the dialog's thread test it afterwards. The
  // 1 returned comes from every path of handle_event(), so it doesn't tell whether the project was
  // written.
  if (saveas) saveas->quit_now = 1;
  return handle_event();
}

SaveAs::SaveAs(MWindow *mwindow)
    : GX_MenuItem(_("Save as...")),
      Thread(1, 0, 0),
      mwindow(mwindow),
      mainmenu(nullptr),
      quit_now(0) {}

// The dialog's thread uses this object, so destruction waits until it has ended.
SaveAs::~SaveAs() { join(); }

void SaveAs::set_mainmenu(MainMenu *mainmenu) { this->mainmenu = mainmenu; }

int SaveAs::handle_event() {
  // Choosing this item is a plain save, so an earlier request to quit is dropped.
  quit_now = 0;
  start_dialog();
  return 1;
}

// Does nothing while a dialog is already running.
void SaveAs::start_dialog() {
  // A finished dialog's thread is collected before the next one starts.
  if (!running()) {
    join();
    start();
  }
}

std::string SaveAs::with_extension(const std::string &path) {
  // The length test keeps the pointer from starting before the text. "take" becomes "take.xml",
  // while "take.XML" stays because case is ignored.
  if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".xml"))
    return path + ".xml";
  return path;
}

void SaveAs::run() {
  char start[GX_FILEBOX_TEXT] = "~";
  if (mwindow->defaults) mwindow->defaults->get("DIRECTORY", start);
  std::string directory = start;
  std::string path;
  for (;;) {
    int result = choose_path(directory, path);
    // Stored before the result is tested, so a cancelled dialog's path is remembered too. After a
    // declined overwrite the next dialog also starts from it.
    if (mwindow->defaults)
      mwindow->defaults->update("DIRECTORY", directory.c_str());
    if (result || path.empty()) return;
    path = with_extension(path);
    // Declined: choose again.
    if (!ConfirmSave::test_file(mwindow, path.c_str())) break;
  }
  save_to(path);
}

int SaveAs::choose_path(std::string &directory, std::string &path) {
  SaveFileWindow window(mwindow, directory.c_str());
  window.create_objects();
  int result = window.run_window();
  // Both strings receive the submitted path, read while the window still exists.
  directory = window.get_submitted_path();
  path = directory;
  return result;
}

// The window title changes under the main window's lock: this runs on the
// dialog's own thread.
static void set_name(MWindow *mwindow, const char *path) {
  if (mwindow->gui) mwindow->gui->lock_window("SaveAs::run");
  mwindow->set_filename(path);
  if (mwindow->gui) mwindow->gui->unlock_window();
}

int SaveAs::save_to(const std::string &path) {
  set_name(mwindow, path.c_str());
  std::string error;
  int chars = mwindow->save_project(path.c_str(), path.c_str(), error);
  if (chars < 0) {
    // The name set above is cleared before the error box, which then runs without the main
    // window's lock.
    set_name(mwindow, "");
    show_error_box(mwindow, format_path(_("Couldn't open %s."), path));
    return 1;
  }
  if (mwindow->gui) mwindow->gui->lock_window("SaveAs::run");
  mwindow->show_status(written_text(path, chars).c_str());
  mwindow->set_changes_made(0);
  mwindow->add_recent_load(path.c_str());
  if (mwindow->gui) mwindow->gui->unlock_window();
  // Called after the main window's lock has been released.
  quit_after_save(mwindow, this);
  return 0;
}

SaveFileWindow::SaveFileWindow(MWindow *mwindow, const char *init_directory)
    : GX_FileBox(0, 0, init_directory, _("Vizavuv: Save"),
                 _("Enter a filename to save as")),
      mwindow(mwindow) {
  GX_DisplayInfo info("", 0);
  int x = info.get_abs_cursor_x();
  // Half the box height is subtracted to centre it vertically on the pointer; its left edge is at
  // the pointer.
  int y = info.get_abs_cursor_y() - get_resources()->filebox_h / 2;
  reposition_window(x, y);
}

SaveBackup::SaveBackup(MWindow *mwindow)
    : GX_MenuItem(_("Save backup")), mwindow(mwindow) {}

// Unlike Save, this doesn't clear the change flag itself.
int SaveBackup::handle_event() {
  mwindow->save_backup();
  mwindow->show_status(_("Saved backup."));
  return 1;
}
