/*
 * Passes the engine's cursor hooks on to the viewer's tracking thread. VWindow creates that thread
 * after the engine and deletes it after it too, so a hook must cope with a null playback_cursor.
 */
#include "editor/windows/vplayback.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/windows/canvas.h"
#include "editor/windows/vtracking.h"
#include "editor/windows/vwindow.h"

VPlayback::VPlayback(MWindow *mwindow, VWindow *vwindow, Canvas *output)
    : PlaybackEngine(mwindow, output), vwindow(vwindow) {}

VPlayback::~VPlayback() {
  // The render threads call this engine's hooks until playback is over.
  stop_engine();
}

void VPlayback::init_cursor() {
  if (vwindow->playback_cursor) vwindow->playback_cursor->start_playback(tracking_position);
}

void VPlayback::stop_cursor() {
  if (vwindow->playback_cursor) vwindow->playback_cursor->stop_playback();
}
