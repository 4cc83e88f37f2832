/*
 * Ties the playback engine to the compositor: its hooks start and stop the tracking, answer
 * whether a position is background rendered, and report an audio failure. The tracking object is
 * reached through the CWindow at each call and may be null.
 */
#include "editor/windows/cplayback.h"

#include <libintl.h>

#include <string>

#include "editor/mainwindow/mainerror.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/windows/canvas.h"
#include "editor/windows/ctracking.h"
#include "editor/windows/cwindow.h"

#define _(text) gettext(text)

CPlayback::CPlayback(MWindow *mwindow, CWindow *cwindow, Canvas *output)
    : PlaybackEngine(mwindow, output), cwindow(cwindow) {}

// The stop belongs in this body: once it ends, virtual calls on the object no longer reach the
// overrides in this class.
CPlayback::~CPlayback() {
  // The render threads call this engine's hooks until playback is over.
  stop_engine();
}

void CPlayback::init_cursor() {
  MWindowGUI *gui = cwindow->mwindow->gui;
  if (gui && gui->canvas) {
    // The lock is given up before the tracking starts, because CTracking::start_playback() locks
    // the same window for itself.
    gui->lock_window("CPlayback::init_cursor");
    gui->canvas->deactivate();
    gui->unlock_window();
  }
  if (cwindow->playback_cursor) cwindow->playback_cursor->start_playback(tracking_position);
}

void CPlayback::stop_cursor() {
  if (cwindow->playback_cursor) cwindow->playback_cursor->stop_playback();
}

int CPlayback::brender_available(long position) {
  return cwindow->mwindow->brender_available(position);
}

void CPlayback::audio_unavailable(const char *text) {
  // Told once: every later play would fail the same way.
  if (audio_failure_shown) return;
  // Set before the message is shown and not cleared in this class, so an engine reports one
  // failure in its lifetime.
  audio_failure_shown = 1;
  std::string message = text && text[0] ? text : "The audio device couldn't be opened.";
  message +=
      _("\nPlayback goes on without sound; choose another audio driver "
        "in Settings > Preferences > Playback.");
  MainError::show_error(message.c_str());
}
