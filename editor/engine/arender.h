// The audio render thread of a render engine. In playback it renders the
// project's audio one fragment at a time through its render graph, which
// mixes the audio tracks into up to 16 output channel buffers, records the
// output peaks for the meters, changes the speed and writes the fragment
// to the audio device; while no video plays, the device's position is the
// playback position shown. For rendering to files the same graph fills the
// caller's buffers through process_buffer, without a device.
#ifndef EDITOR_ENGINE_ARENDER_H
#define EDITOR_ENGINE_ARENDER_H

#include <stdint.h>

#include <atomic>

#include "editor/engine/commonrender.h"
#include "editor/model/panautos.h"

class ARender : public CommonRender {
 public:
  explicit ARender(RenderEngine *renderengine);
  ~ARender() override;

  void run() override;
  int arm_command() override;
  int get_total_tracks() override;
  Module *new_module(Track *track) override;
  VirtualConsole *new_vconsole_object() override;
  void init_output_buffers() override;
  void wait_device_completion() override;
  int process_buffer(int64_t input_len, int64_t input_position) override;
  int get_datatype() override;
  int64_t tounits(double position, int round) override;
  double fromunits(int64_t position) override;
  int64_t get_render_length(int64_t current_render_length) override;

  // The file renderer's entry: renders INPUT_LEN samples from
  // INPUT_POSITION into the caller's BUFFER (null channels are skipped),
  // rebuilding the graph wherever it changes inside the length.
  int process_buffer(double **buffer, int64_t input_len, int64_t input_position,
                     int last_buffer);
  // The meter ring's size, computed at the first arm and kept.
  int calculate_history_size();
  void init_meters();
  // The slot of POSITIONS (TOTAL_PEAKS of them) recorded nearest
  // POSITION; the first such slot on ties, 0 for an empty ring.
  int get_history_number(const int64_t *positions, int64_t position);
  int get_history_number(const std::atomic<int64_t> *positions,
                         int64_t position);
  int get_next_peak(int current_peak);

  double *audio_out[MAXCHANNELS];
  int64_t meter_render_fragment;
  // The meters' rings: written by this thread, read by the windows'
  // tracking while playback runs, so every slot is atomic.
  std::atomic<double> *level_history[MAXCHANNELS];
  std::atomic<int64_t> *level_samples;
  int total_peaks;
  int current_level[MAXCHANNELS];
  int first_buffer;
  int64_t session_position;
  // Samples handed to the system clock when no audio device is open.
  int64_t clock_position;
};

#endif
