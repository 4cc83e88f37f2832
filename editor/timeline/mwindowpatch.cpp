// The dialogs the timeline's menus open and whose windows live elsewhere:
// the effect dialog and the track resize dialog. Until the effect dialog
// is part of the program its choices are reported and change nothing.
#include <stdio.h>

#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/resizetrackthread.h"
#include "editor/model/track.h"

void MWindow::start_plugin_dialog(Track *track, Plugin *plugin, const char *title) {
  // Waits for the effect dialog's window; until then the user is told.
  char text[1024];
  snprintf(text, sizeof(text), "%s: the effect dialog is not available.", title ? title : "");
  MainError::show_error(text);
}

void MWindow::start_resize_track(Track *track, int number) {
  if (!track) return;
  if (!resize_track_thread) resize_track_thread = new ResizeTrackThread(this, number);
  resize_track_thread->start_window(track, number);
}
