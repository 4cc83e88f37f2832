// The render graph of the audio render thread. For each buffer it clears
// the thread's output channels, renders every exit node's chain into one
// mixing buffer and lets each node add it into the output channels through
// the track's pan gains; then, when playing in real time, it records the
// output peaks for the meters, changes the speed for fast and slow play
// and writes the buffer to the audio device.
#ifndef EDITOR_ENGINE_VIRTUALACONSOLE_H
#define EDITOR_ENGINE_VIRTUALACONSOLE_H

#include <stdint.h>

#include "editor/engine/virtualconsole.h"

class ARender;

class VirtualAConsole : public VirtualConsole {
 public:
  VirtualAConsole(RenderEngine *renderengine, ARender *arender);
  ~VirtualAConsole() override;

  void get_playable_tracks() override;
  VirtualNode *new_entry_node(Track *track, Module *module,
                              int track_number) override;
  int init_rendering(int duplicate) override;
  void send_last_output_buffer() override;

  // Renders and, in real time, plays LEN samples from INPUT_POSITION.
  int process_buffer(int64_t len, int64_t input_position, int last_buffer,
                     int64_t absolute_position);

  // The output meters: for each channel with a buffer, one peak per meter
  // window of the LEN samples, with the window's end as its position.
  void record_output_levels(int64_t len, int64_t input_position);
  // Speed change of the first CHANNELS buffers in place: groups of samples
  // averaged above speed 1, samples repeated below it. Gives the length
  // to play.
  static int64_t change_speed(double **buffers, int channels, int64_t len,
                              double speed);

  double *mix_buffer;
  int64_t mix_buffer_size;
  ARender *arender;
};

#endif
