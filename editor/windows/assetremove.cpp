/*
 * Asks on a separate thread whether a set of media files may be deleted, unlinks them on OK and
 * then takes the assets and clips out of the project. start_removal claims the busy flag and fills
 * the snapshot; run shows the window, acts on the answer and gives the snapshot back. The window
 * reads the thread's own path list by reference, so that list has to stay unchanged until the
 * window is deleted, which is why busy is cleared last.
 */
#include "editor/windows/assetremove.h"

#include <errno.h>
#include <libintl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/model/mainundo.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// Files listed by name in the question; more are counted.
#define ASSET_REMOVE_LISTED 12
#define ASSET_REMOVE_LINE_H 18

AssetRemoveThread::AssetRemoveThread(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {}

AssetRemoveThread::~AssetRemoveThread() {
  if (AssetRemoveWindow *open = window) {
    open->lock_window("AssetRemoveThread::~AssetRemoveThread");
    open->set_done(1);
    open->unlock_window();
  }
  if (running()) join();
  release();
}

void AssetRemoveThread::snapshot(ArrayList<Asset *> *new_assets, ArrayList<EDL *> *clips) {
  release();
  // A null list counts as empty. Null entries are skipped in both vectors, so assets and paths
  // stay parallel.
  for (int i = 0; new_assets && i < new_assets->total; i++) {
    Asset *asset = new_assets->values[i];
    if (!asset) continue;
    asset->add_user();
    assets.push_back(asset);
    paths.push_back(asset->path);
  }
  for (int i = 0; clips && i < clips->total; i++)
    if (clips->values[i]) clip_ids.push_back(clips->values[i]->id);
}

void AssetRemoveThread::release() {
  // Gives back the reference that snapshot took on each asset. The lists are empty afterwards, so
  // a second call has no effect.
  for (Asset *asset : assets) asset->remove_user();
  assets.clear();
  paths.clear();
  clip_ids.clear();
}

int AssetRemoveThread::start_removal(ArrayList<Asset *> *new_assets, ArrayList<EDL *> *clips) {
  // One question at a time: the open one keeps the files it shows.
  if (busy.exchange(1)) return 0;
  // The last run clears busy just before its thread ends, so that thread may still need joining
  // before start is called again.
  if (running()) join();
  snapshot(new_assets, clips);
  start();
  return 1;
}

std::vector<std::string> AssetRemoveThread::delete_files(const std::vector<std::string> &paths) {
  std::vector<std::string> failed;
  for (const std::string &path : paths) {
    // unlink returns 0 on success. A failure doesn't stop the loop, so the later files are still
    // tried.
    if (!unlink(path.c_str())) continue;
    failed.push_back(path + ": " + strerror(errno));
  }
  return failed;
}

void AssetRemoveThread::remove_from_project() {
  EDL *edl = mwindow->edl;
  if (!edl) return;
  // The clips are found again by id: the snapshot holds no reference on
  // them. Assets the project no longer has are left out by the removal.
  ArrayList<Asset *> picked_assets;
  for (Asset *asset : assets) picked_assets.append(asset);
  ArrayList<EDL *> picked_clips;
  MWindowGUI *gui = mwindow->gui;
  // The lock covers just the walk over the clip list and is let go before the controller is
  // called.
  if (gui) gui->lock_window("AssetRemoveThread::remove_from_project");
  for (int id : clip_ids)
    for (int i = 0; i < edl->clips.total; i++)
      if (edl->clips.values[i]->id == id) picked_clips.append(edl->clips.values[i]);
  if (gui) gui->unlock_window();
  mwindow->remove_assets_from_project(1, &picked_assets, &picked_clips);
}

void AssetRemoveThread::run() {
  int x = 0, y = 0;
  if (MWindowGUI *gui = mwindow->gui) {
    gui->lock_window("AssetRemoveThread::run");
    x = gui->get_abs_cursor_x(0);
    y = gui->get_abs_cursor_y(0);
    gui->unlock_window();
  }
  AssetRemoveWindow *question = new AssetRemoveWindow(mwindow, paths, x, y);
  question->create_objects();
  window = question;
  int result = question->run_window();
  window = nullptr;
  delete question;
  // 0 is the OK answer. The project is updated even when some files could not be deleted, so those
  // assets leave the project while their files stay on disk, and the error names them.
  if (!result) {
    std::vector<std::string> failed = delete_files(paths);
    remove_from_project();
    if (!failed.empty()) {
      std::string text = _("These files could not be deleted:");
      for (const std::string &line : failed) text += "\n" + line;
      mwindow->edit_show_error(text.c_str());
    }
  }
  release();
  busy = 0;
}

AssetRemoveWindow::AssetRemoveWindow(MWindow *mwindow, const std::vector<std::string> &paths, int x,
                                     int y)
    : GX_Window(_("Vizavuv: Remove assets"), x, y, 480, height_for((int)paths.size()), -1, -1, 0, 0,
                1, -1, "", 1),
      mwindow(mwindow),
      paths(paths) {}

int AssetRemoveWindow::height_for(int count) {
  // Past 12 files one more line is counted for the "and N more" text: 12 files give 120 + 12 * 18
  // = 336 pixels, 13 or more give 354.
  int lines = count > ASSET_REMOVE_LISTED ? ASSET_REMOVE_LISTED + 1 : count;
  return 120 + lines * ASSET_REMOVE_LINE_H;
}

void AssetRemoveWindow::create_objects() {
  lock_window("AssetRemoveWindow::create_objects");
  int y = 10;
  add_subwindow(new GX_Title(10, y, _("Permanently remove from disk?")));
  y += 25;
  int listed = 0;
  for (const std::string &path : paths) {
    if (listed == ASSET_REMOVE_LISTED) {
      char text[64];
      // With 15 paths, 12 are named and this line says 15 - 12 = 3 more.
      snprintf(text, sizeof(text), _("and %d more"), (int)paths.size() - listed);
      add_subwindow(new GX_Title(20, y, text));
      break;
    }
    add_subwindow(new GX_Title(20, y, path.c_str()));
    y += ASSET_REMOVE_LINE_H;
    listed++;
  }
  if (paths.empty()) add_subwindow(new GX_Title(20, y, _("No files")));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  flush();
  unlock_window();
}
