/*
 * Takes a track export from the menu to the written file. The menu handler keeps one ExportEDL,
 * whose thread loads the saved settings into an ExportEDLAsset, shows the dialog on it and writes
 * once the dialog closes with OK. The path box writes into that asset as the user types, while the
 * track choice is read from the list after the dialog closes. The thread and the destructor share
 * the window pointer under window_lock.
 */
#include "editor/render/exportedlwindow.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/filegui/browsebutton.h"
#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/exportedl.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxrecentlist.h"
#include "toolkit/gxtitle.h"

#define WIDTH 410
#define HEIGHT 400

namespace {

// Writable arrays rather than literals, because the titles are passed as char *.
char column_no[] = "No.";
char column_name[] = "Track name";
char *track_column_titles[EXPORTEDL_COLUMNS] = {column_no, column_name};
int track_column_widths[EXPORTEDL_COLUMNS] = {40, 200};

}  // namespace

ExportEDLItem::ExportEDLItem(MWindow *mwindow)
    : GX_MenuItem("Export EDL...", "Shift+E", 'E'), mwindow(mwindow) {
  set_shift(1);
}

int ExportEDLItem::handle_event() {
  if (!mwindow->exportedl) mwindow->exportedl = new ExportEDL(mwindow);
  mwindow->exportedl->start_interactive();
  return 1;
}

ExportEDL::ExportEDL(MWindow *mwindow)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      exportasset(nullptr),
      window(nullptr),
      window_lock(new Mutex("ExportEDL::window_lock")),
      result(1) {}

ExportEDL::~ExportEDL() {
  // An open dialog is cancelled so the thread can end.
  window_lock->lock("ExportEDL::~ExportEDL");
  // The lock stays held until set_done() is through, since run() clears window under it before
  // deleting the dialog.
  if (window) {
    window->lock_window("ExportEDL::~ExportEDL");
    window->set_done(1);
    window->unlock_window();
  }
  window_lock->unlock();
  // The lock must be free by now: run() takes it to clear window, and joining while holding it
  // would deadlock.
  join();
  delete window_lock;
}

void ExportEDL::start_interactive() {
  if (running()) return;
  // A finished run leaves a thread to be collected before the next.
  join();
  Thread::start();
}

ExportEDLWindow *ExportEDL::get_window() { return window; }

int ExportEDL::test_overwrite(const char *path) {
  ArrayList<char *> paths;
  paths.array_delete = 2;
  paths.append(strdup(path));
  int answer = ConfirmSave::test_files(mwindow, &paths);
  paths.remove_all_objects();
  return answer;
}

void ExportEDL::run() {
  // The asset lives on this thread's stack, so exportasset is valid only while run() is active.
  ExportEDLAsset asset(mwindow, mwindow->edl);
  exportasset = &asset;
  if (mwindow->defaults) asset.load_defaults(mwindow->defaults);
  // Stays 1 through a cancel; only export_it() can change it to 0.
  result = 1;

  while (1) {
    ExportEDLWindow *gui = new ExportEDLWindow(mwindow, this, &asset);
    gui->create_objects();
    window_lock->lock("ExportEDL::run");
    // Published only after create_objects(), so another thread never sees a half-built dialog.
    window = gui;
    window_lock->unlock();
    int cancelled = gui->run_window();

    if (!cancelled) gui->path_recent->add_item(nullptr, asset.path);
    // Rows are added in track order, so the row number is the track index. It must be read before
    // the dialog is deleted.
    asset.track_number = gui->track_list->get_selection_number(0, 0);
    window_lock->lock("ExportEDL::run");
    window = nullptr;
    window_lock->unlock();
    delete gui;

    // Declining to overwrite brings the dialog back as it was.
    if (!cancelled && test_overwrite(asset.path)) continue;

    // A cancelled dialog gets here too, so its path and track are what the next dialog starts
    // from.
    mwindow->save_defaults();
    if (mwindow->defaults) asset.save_defaults(mwindow->defaults);
    if (!cancelled) {
      // Written from the project current now, under the main window's
      // lock so edits made meanwhile wait for the writer.
      if (mwindow->gui) mwindow->gui->lock_window("ExportEDL::run");
      // The project may have been replaced while the dialog was open; export_it() looks the track
      // index up in this one.
      asset.edl = mwindow->edl;
      result = asset.export_it();
      if (mwindow->gui) mwindow->gui->unlock_window();
    }
    break;
  }
  exportasset = nullptr;
}

ExportEDLPathText::ExportEDLPathText(int x, int y, ExportEDLWindow *window)
    : GX_TextBox(x, y, 300, 1, window->exportasset->path), window(window) {}

int ExportEDLPathText::handle_event() {
  // Keeps the asset current with the edited text; anything beyond 2047 characters is cut off.
  snprintf(window->exportasset->path, EXPORTEDL_PATH_SIZE, "%s", get_text());
  return 1;
}

ExportEDLWindowTrackList::ExportEDLWindowTrackList(
    ExportEDLWindow *window, int x, int y, int w, int h,
    ArrayList<GX_ListBoxItem *> *track_list)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, track_list, track_column_titles,
                 track_column_widths, EXPORTEDL_COLUMNS, 0, 0, LISTBOX_SINGLE,
                 ICON_LEFT, 0),
      window(window) {}

// Centres the dialog: a root width of 1920 gives 960 - 205 = 755. A width of 0 puts it at the left
// edge.
static int screen_x() {
  GX_DisplayInfo info("", 0);
  int w = info.get_root_w();
  return w ? w / 2 - WIDTH / 2 : 0;
}

static int screen_y() {
  GX_DisplayInfo info("", 0);
  int h = info.get_root_h();
  return h ? h / 2 - HEIGHT / 2 : 0;
}

ExportEDLWindow::ExportEDLWindow(MWindow *mwindow, ExportEDL *exportedl,
                                 ExportEDLAsset *exportasset)
    : GX_Window("Vizavuv: Export EDL", screen_x(), screen_y(), WIDTH, HEIGHT,
                -1, -1, 0, 0, 1),
      mwindow(mwindow),
      exportedl(exportedl),
      exportasset(exportasset),
      path_textbox(nullptr),
      path_recent(nullptr),
      path_button(nullptr),
      track_list(nullptr),
      ok_button(nullptr),
      cancel_button(nullptr) {}

ExportEDLWindow::~ExportEDLWindow() {
  // The lists own the items created in create_objects(), one list for each column.
  for (int i = 0; i < EXPORTEDL_COLUMNS; i++)
    items_tracks[i].remove_all_objects();
}

void ExportEDLWindow::create_objects() {
  lock_window("ExportEDLWindow::create_objects");
  int x = 5, y = 5;
  add_subwindow(new GX_Title(x, y, "Select a file to export to:"));
  y += 25;
  add_subwindow(path_textbox = new ExportEDLPathText(x, y, this));
  x += 300;
  path_recent = new GX_RecentList("EDLPATH", mwindow->defaults, path_textbox,
                                  10, x, y, 300, 100);
  add_subwindow(path_recent);
  path_recent->load_items(nullptr);
  x += 24;
  add_subwindow(path_button = new BrowseButton(
                    mwindow, this, path_textbox, x, y - 4, exportasset->path,
                    "Output to file", "Select a file to write to:", 0));

  x = 5;
  y += 34;
  add_subwindow(new GX_Title(x, y, "Select track to be exported:"));
  y += 25;

  // With no earlier choice the first track is preselected.
  if (exportasset->track_number == -1) exportasset->track_number = 0;
  // Shown from 1 upwards; after the loop it is also the track count that bounds the selection
  // below.
  int number = 0;
  if (exportasset->edl && exportasset->edl->tracks) {
    for (Track *track = exportasset->edl->tracks->first; track;
         track = track->next) {
      char text[32];
      snprintf(text, sizeof(text), "%d", ++number);
      items_tracks[0].append(new GX_ListBoxItem(text));
      items_tracks[1].append(new GX_ListBoxItem(track->title));
    }
  }
  // A saved index can come from a larger project: 5 in a project of three tracks selects nothing.
  // Otherwise both columns of the row are marked.
  if (exportasset->track_number >= 0 && exportasset->track_number < number) {
    for (int i = 0; i < EXPORTEDL_COLUMNS; i++)
      items_tracks[i].values[exportasset->track_number]->set_selected(1);
  }
  add_subwindow(track_list = new ExportEDLWindowTrackList(this, x, y, 400, 200,
                                                          items_tracks));
  y += track_list->get_h() + 5;
  add_subwindow(
      new GX_Title(x, y, "Currently only CMX 3600 format is supported"));

  add_subwindow(ok_button = new GX_OKButton(this));
  add_subwindow(cancel_button = new GX_CancelButton(this));
  show_window(1);
  unlock_window();
}
