// The dialogs the timeline's menus open and whose windows live elsewhere:
// the effect dialog and the track resize dialog. Until those windows are
// part of the program the choices are reported and change nothing.
#include <stdio.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/model/track.h"

void MWindow::start_plugin_dialog(Track *track, Plugin *plugin, const char *title) {
  fprintf(stderr, "%s: the effect dialog is not available.\n", title);
}

void MWindow::start_resize_track(Track *track, int number) {
  fprintf(stderr, "The resize dialog of track %d is not available.\n", number + 1);
}
