// The render graph of the video render thread. For each frame it clears
// the thread's output frame and composites the playable video tracks into
// it from the last exit node to the first, so the first track ends on top.
// Each track is rendered into a working frame of the track's size (media
// with the camera, effects, fade, mask, mute) and placed by its projector
// with the track's overlay mode.
#ifndef EDITOR_ENGINE_VIRTUALVCONSOLE_H
#define EDITOR_ENGINE_VIRTUALVCONSOLE_H

#include <stdint.h>

#include "editor/engine/virtualconsole.h"

class VFrame;
class VRender;

class VirtualVConsole : public VirtualConsole {
 public:
  VirtualVConsole(RenderEngine *renderengine, VRender *vrender);
  ~VirtualVConsole() override;

  void get_playable_tracks() override;
  VirtualNode *new_entry_node(Track *track, Module *module,
                              int track_number) override;
  // Renders the frame at INPUT_POSITION into the thread's video_out.
  int process_buffer(int64_t input_position);

  VFrame *track_frame;
  VRender *vrender;
  int use_opengl;
  // 1 when the picture can be drawn on the OpenGL path.
  int opengl_possible();
};

#endif
