// The hand-over of project changes to the compositor's playback engine.
// A stopped engine renders its current frame again with the change; a
// playing one takes new parameters into the copies it plays from, and for
// a change of the edits stops and plays on from where it is with a new
// copy of the project, so that a change made while playing is heard and
// seen without the user restarting playback.
#include "base/condition.h"
#include "editor/devices/audiodevice.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"

void MWindow::sync_parameters(int change_type) {
  // The compositor's engine, whichever window provides it.
  PlaybackEngine *engine = compositor_engine;
  if (!engine || !edl) return;
  if (!engine->get_playing_back()) {
    engine->que->send_command(TRANSPORT_CURRENT_FRAME, change_type, edl, 1, 0,
                              1);
    return;
  }
  if (change_type == CHANGE_PARAMS) {
    engine->sync_parameters(edl);
    return;
  }
  // The code being played, read under the queue's lock: the engine's thread
  // replaces the command in hand under it.
  engine->que->input_lock->lock("MWindow::sync_parameters");
  int command = load_shared(engine->command->command);
  engine->que->input_lock->unlock();
  engine->que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  engine->interrupt_playback(0);
  engine->que->send_command(command, change_type, edl, 1, 1, 1);
}

void MWindow::edit_send_frame(int change) { sync_parameters(change); }
