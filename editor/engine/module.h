// Track modules: a track rendered on its own, as an effect run over a
// selection reads it. For now only the rendering interface plug-ins use;
// without media handling a module renders silence or black. The renderers
// are virtual so that modules built elsewhere can stand in.
#ifndef EDITOR_ENGINE_MODULE_H
#define EDITOR_ENGINE_MODULE_H

#include <stdint.h>

class Track;
class VFrame;

class Module {
 public:
  Module(Track *track);
  virtual ~Module();

  Track *track;
};

class AModule : public Module {
 public:
  AModule(Track *track);
  ~AModule() override;

  // INPUT_LEN samples of the track from INPUT_POSITION at SAMPLE_RATE.
  virtual int render(double *buffer, int64_t input_position, int input_len,
                     int direction, int sample_rate, int use_nudge);
};

class VModule : public Module {
 public:
  VModule(Track *track);
  ~VModule() override;

  // The track's frame at START_POSITION at FRAME_RATE.
  virtual int render(VFrame *output, int64_t start_position, int direction,
                     double frame_rate, int use_nudge, int debug_render,
                     int use_opengl);
};

#endif
