/*
 * Lets the user pick files in a dialog and loads them into the project; a second menu item
 * restores the backup. Load starts a LoadFileThread, so the open dialog does not hold up the
 * menu's thread. That thread reads the last directory and load mode from the defaults, shows the
 * dialog, stores both again, filters the chosen paths and loads what is left. LoadBackup works
 * directly in its event handler, without a dialog.
 */
#include "editor/mainwindow/load.h"

#include <libintl.h>
#include <sys/stat.h>

#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/commandline.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

Load::Load(MWindow *mwindow, MainMenu *mainmenu)
    : GX_MenuItem(_("Load files..."), "o", 'o'),
      mwindow(mwindow),
      mainmenu(mainmenu),
      thread(nullptr) {}

Load::~Load() {
  if (thread) {
    // Waits for the thread to end, so a dialog still open holds up the destruction until it is
    // closed.
    thread->join();
    delete thread;
  }
}

void Load::create_objects() { thread = new LoadFileThread(mwindow, this); }

int Load::handle_event() {
  // While the dialog is open a second choice does nothing; a finished
  // dialog's thread is collected before the next one starts.
  if (thread && !thread->running()) {
    thread->join();
    thread->start();
  }
  return 1;
}

LoadFileThread::LoadFileThread(MWindow *mwindow, Load *load)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      load_item(load),
      load_mode(LOADMODE_REPLACE) {}

LoadFileThread::~LoadFileThread() {}

void LoadFileThread::run() {
  char start[GX_FILEBOX_TEXT] = "~";
  if (mwindow->defaults) {
    mwindow->defaults->get("DEFAULT_LOADPATH", start);
    load_mode = mwindow->defaults->get("LOAD_MODE", LOADMODE_REPLACE);
  }
  std::string directory = start;
  std::vector<std::string> chosen;
  int result = choose_files(directory, chosen);
  // Stored before the result is looked at, so the directory and the mode are kept even when the
  // dialog is cancelled.
  if (mwindow->defaults) {
    mwindow->defaults->update("DEFAULT_LOADPATH", directory.c_str());
    mwindow->defaults->update("LOAD_MODE", load_mode);
  }
  if (result) return;
  // Each file once, in the order chosen. A directory (OK with an empty
  // name gives the listed one) is no file to load.
  std::vector<std::string> paths;
  for (const std::string &path : chosen) {
    struct stat info;
    // A path that stat fails on is kept and left to the loading; only empty names and existing
    // directories are dropped.
    if (path.empty() || (!stat(path.c_str(), &info) && S_ISDIR(info.st_mode)))
      continue;
    bool seen = false;
    // Compares the plain text: a, b, a becomes a, b, but two spellings of the same file both stay.
    for (const std::string &known : paths) seen = seen || known == path;
    if (!seen) paths.push_back(path);
  }
  // With nothing left the project stays as it is, even in replace mode.
  if (paths.empty()) return;
  // The project's name comes only from a project file the loading reads:
  // media and what failed to load leave it alone or clear it.
  load(paths, load_mode);
}

// Returns the dialog's result, where nonzero means no choice and leaves the paths empty. The
// directory is replaced in either case. The names are copied into strings because the window is
// gone once this returns.
int LoadFileThread::choose_files(std::string &directory,
                                 std::vector<std::string> &paths) {
  LoadFileWindow window(mwindow, this, directory.c_str());
  window.create_objects();
  int result = window.run_window();
  for (int i = 0; !result; i++) {
    const char *path = window.get_path(i);
    if (!path) break;
    paths.push_back(path);
  }
  directory = window.get_submitted_path();
  return result;
}

// Loading, the recent entry and the backup happen under one hold of the main window's lock, so the
// backup shows the project just as it was loaded. Only the first path enters the recent list.
void LoadFileThread::load(const std::vector<std::string> &paths,
                          int load_mode) {
  mwindow->interrupt_indexes();
  if (mwindow->gui) mwindow->gui->lock_window("LoadFileThread::run");
  mwindow->load_filenames(paths, load_mode, load_mode == LOADMODE_REPLACE);
  if (!paths.empty()) mwindow->add_recent_load(paths[0].c_str());
  // The backup reads the whole project, which the main window's thread
  // changes under its lock meanwhile (the index builder's news among it).
  mwindow->save_backup();
  if (mwindow->gui) mwindow->gui->unlock_window();
  mwindow->restart_brender();
  // A project that was replaced, concatenated or not, starts out unchanged; the other modes add to
  // or alter the open one, which then counts as changed.
  mwindow->set_changes_made(load_mode == LOADMODE_REPLACE ||
                                    load_mode == LOADMODE_REPLACE_CONCATENATE
                                ? 0
                                : 1);
}

// Opens a display connection just for the query, because the position is needed in the arguments
// of a base constructor, before there is a window to ask.
static int pointer_x() {
  GX_DisplayInfo info("", 0);
  return info.get_abs_cursor_x();
}

static int pointer_y() {
  GX_DisplayInfo info("", 0);
  return info.get_abs_cursor_y();
}

// Half the box's height is taken off to centre it on the pointer vertically: a pointer at 500 and
// a height of 400 put the top at 300. Without a theme the pad is -1.
LoadFileWindow::LoadFileWindow(MWindow *mwindow, LoadFileThread *thread,
                               const char *init_directory)
    : GX_FileBox(pointer_x(),
                 pointer_y() - GX_WindowBase::get_resources()->filebox_h / 2,
                 init_directory, _("Vizavuv: Load"), _("Select files to load:"),
                 0, 0, 1, mwindow->theme ? mwindow->theme->loadfile_pad : -1),
      mwindow(mwindow),
      thread(thread),
      loadmode(nullptr) {}

LoadFileWindow::~LoadFileWindow() { delete loadmode; }

void LoadFileWindow::create_objects() {
  // The base comes first, as the mode selector is placed 50 above its cancel button. Its x is 200
  // left of the middle, so 100 in a window 600 wide.
  GX_FileBox::create_objects();
  lock_window("LoadFileWindow::create_objects");
  loadmode =
      new LoadMode(mwindow, this, get_w() / 2 - 200,
                   get_cancel_button()->get_y() - 50, &thread->load_mode, 0);
  loadmode->create_objects();
  unlock_window();
}

int LoadFileWindow::resize_event(int w, int h) {
  draw_background(0, 0, w, h);
  // Runs before the selector is moved, so that the cancel button's y is read after the base has
  // handled the new size. The selector is still null if a resize comes before create_objects has
  // made it.
  GX_FileBox::resize_event(w, h);
  if (loadmode)
    loadmode->reposition_window(w / 2 - 200, get_cancel_button()->get_y() - 50);
  flash();
  return 1;
}

LoadBackup::LoadBackup(MWindow *mwindow)
    : GX_MenuItem(_("Load backup")), mwindow(mwindow) {}

int LoadBackup::handle_event() {
  std::vector<std::string> paths = {MWindow::backup_path()};
  mwindow->load_filenames(paths, LOADMODE_REPLACE, 0);
  mwindow->edl->local_session->clip_title[0] = 0;
  // The backup names the project it was made from.
  mwindow->set_filename(mwindow->edl->project_path);
  if (mwindow->undo) mwindow->undo->update_undo(_("load backup"), LOAD_ALL);
  mwindow->save_backup();
  // The restored state counts as unsaved, unlike a project loaded in replace mode.
  mwindow->set_changes_made(1);
  return 1;
}

// Opens with its top at the pointer, not centred on it as LoadFileWindow is.
LocateFileWindow::LocateFileWindow(MWindow *mwindow, const char *init_path,
                                   const char *caption)
    : GX_FileBox(pointer_x(), pointer_y(), init_path, _("Vizavuv: Locate file"),
                 caption),
      mwindow(mwindow) {}
