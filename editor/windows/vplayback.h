// The viewer's playback engine: plays the viewer EDL into the viewer's
// canvas and starts and stops the viewer's tracking around each playback.
#ifndef EDITOR_WINDOWS_VPLAYBACK_H
#define EDITOR_WINDOWS_VPLAYBACK_H

#include "editor/engine/playbackengine.h"

class Canvas;
class MWindow;
class VWindow;

class VPlayback : public PlaybackEngine {
 public:
  VPlayback(MWindow *mwindow, VWindow *vwindow, Canvas *output);
  ~VPlayback() override;
  void init_cursor() override;
  void stop_cursor() override;
  VWindow *vwindow;
};

#endif
