// The controller's side of the audio index builder: the project's assets
// are queued for their waveform index when they enter the project (load,
// paste, undo), the builder runs on its own thread, and each index it
// writes is drawn on the timeline. The builder indexes copies of the
// assets, so the project's own asset learns from the index file that its
// index is ready; the drawing happens on the main window's thread, woken by
// a message, so the builder never waits for the main window's lock.
#include <string.h>

#include "editor/fileio/indexfile.h"
#include "editor/fileio/mainindexes.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxwindowbase.h"

namespace {

// Reads ASSET's index header when its index file is valid, which marks the
// asset ready to draw and gives it the index's zoom; 1 when it did.
int mark_ready(Preferences *preferences, Asset *asset) {
  if (!preferences || !asset || !asset->audio_data) return 0;
  if (asset->index_status == INDEX_STATUS_READY) return 1;
  IndexFile index(preferences);
  int ready = !index.open_index(asset);
  index.close_index();
  return ready;
}

}  // namespace

void MWindow::init_indexes() {
  mainindexes = new MainIndexes(this);
  mainindexes->index_done = [this](Asset *asset) { index_built(asset); };
  mainindexes->start_loop();
}

void MWindow::queue_index(File *file, Asset *asset) {
  if (mainindexes && asset) mainindexes->add_next_asset(file, asset);
}

void MWindow::start_index_build() {
  // Assets whose index file is valid already are not built again: they are
  // drawn from the file at once.
  if (edl && edl->assets)
    for (Asset *current = edl->assets->first; current; current = current->next)
      if (current->index_status != INDEX_STATUS_BUILDING)
        mark_ready(preferences, current);
  if (mainindexes) mainindexes->start_build();
}

void MWindow::interrupt_indexes() {
  if (mainindexes) mainindexes->interrupt_build();
}

void MWindow::index_built(Asset *asset) {
  {
    std::lock_guard<std::mutex> guard(index_lock);
    built_indexes.push_back(asset->path);
  }
  if (!gui || !index_atom) return;
  xatom_event event;
  memset(&event, 0, sizeof(event));
  event.message_type = (Atom)index_atom;
  event.format = 32;
  gui->send_custom_xatom(&event);
}

void MWindow::redraw_indexes() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> guard(index_lock);
    paths.swap(built_indexes);
  }
  if (!edl || !gui || !gui->canvas) return;
  for (const std::string &path : paths) {
    Asset *asset = edl->assets->get_asset(path.c_str());
    if (!asset) continue;
    // The index is read anew: the one drawn before may be stale.
    asset->index_status = INDEX_STATUS_UNTESTED;
    if (!mark_ready(preferences, asset)) continue;
    if (edl->local_session->zoom_sample >= asset->index_zoom) {
      gui->canvas->draw_indexes(asset);
    } else {
      // Closer than the index the waveform is read from the media file,
      // which the canvas did not do while the asset had no index.
      gui->canvas->draw(0, 0);
      gui->canvas->flash();
    }
  }
}
