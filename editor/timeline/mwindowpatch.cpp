// The dialogs the timeline's menus open and whose windows live elsewhere:
// the effect dialog and the track resize dialog.
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/resizetrackthread.h"
#include "editor/model/track.h"
#include "editor/plugins/plugindialog.h"

void MWindow::start_plugin_dialog(Track *track, Plugin *plugin,
                                  const char *title) {
  if (!track) return;
  if (!plugin_dialog_thread)
    plugin_dialog_thread = new PluginDialogThread(this);
  plugin_dialog_thread->start_window(track, plugin, title);
}

void MWindow::start_resize_track(Track *track, int number) {
  if (!track) return;
  if (!resize_track_thread)
    resize_track_thread = new ResizeTrackThread(this, number);
  resize_track_thread->start_window(track, number);
}
