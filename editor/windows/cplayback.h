// The compositor's playback engine: renders into the compositor's canvas
// and starts and stops the compositor's tracking around each playback.
#ifndef EDITOR_WINDOWS_CPLAYBACK_H
#define EDITOR_WINDOWS_CPLAYBACK_H

#include "editor/engine/playbackengine.h"

class Canvas;
class CWindow;
class MWindow;

class CPlayback : public PlaybackEngine {
 public:
  CPlayback(MWindow *mwindow, CWindow *cwindow, Canvas *output);
  ~CPlayback() override;
  void init_cursor() override;
  void stop_cursor() override;
  int brender_available(long position) override;
  // The first failure of a run reaches the user in the error window.
  void audio_unavailable(const char *text) override;
  int audio_failure_shown = 0;
  CWindow *cwindow;
};

#endif
