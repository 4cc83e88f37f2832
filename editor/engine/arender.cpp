/*
 * Renders audio along two paths that meet in the virtual console. In playback, run takes one
 * fragment per pass, fits it to the boundaries and graph changes, renders it into buffers owned
 * here and advances the position. A file render instead enters process_buffer with the caller's
 * buffers, which audio_out borrows for the length of the call. arm_command sizes the meter rings
 * before the common arming and clears them after it.
 */
#include "editor/engine/arender.h"

#include <string.h>

#include <algorithm>
#include <shared_mutex>

#include "base/condition.h"
#include "base/units.h"
#include "editor/devices/audiodevice.h"
#include "editor/engine/module.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualaconsole.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

ARender::ARender(RenderEngine *renderengine) : CommonRender(renderengine) {
  data_type = TRACK_AUDIO;
  // The null pointers let init_output_buffers and the destructor call delete[] on channels that
  // were never allocated.
  for (int i = 0; i < MAXCHANNELS; i++) {
    audio_out[i] = nullptr;
    level_history[i] = nullptr;
    current_level[i] = 0;
  }
  meter_render_fragment = 0;
  level_samples = nullptr;
  total_peaks = 0;
  first_buffer = 0;
  session_position = 0;
  clock_position = 0;
}

ARender::~ARender() {
  // The thread and the graph go first: they use the buffers below.
  join();
  delete_vconsole();
  delete_modules();
  // Caller buffers of a file render are cleared after every call, so what
  // is left is the thread's own.
  for (int i = 0; i < MAXCHANNELS; i++) {
    delete[] audio_out[i];
    delete[] level_history[i];
  }
  delete[] level_samples;
}

int ARender::arm_command() {
  // The size must be known first because AModule::create_objects makes no meter rings while
  // total_peaks is 0. init_meters comes after the common arming because it skips channels that
  // have no buffer in audio_out.
  calculate_history_size();
  CommonRender::arm_command();
  init_meters();
  session_position = 0;
  clock_position = 0;
  return 0;
}

int ARender::get_total_tracks() {
  return renderengine->edl->tracks->total_audio_tracks();
}

Module *ARender::new_module(Track *track) {
  return new AModule(renderengine, this, nullptr, track);
}

VirtualConsole *ARender::new_vconsole_object() {
  return new VirtualAConsole(renderengine, this);
}

void ARender::init_output_buffers() {
  // Only realtime commands get buffers allocated here; a file render points audio_out at the
  // caller's memory. Channels beyond the session's count stay null, which init_meters reads as
  // unused.
  if (!renderengine->command->realtime) return;
  int channels =
      std::min(renderengine->edl->session->audio_channels, (int)MAXCHANNELS);
  int64_t length = std::max<int64_t>(renderengine->adjusted_fragment_len, 1);
  for (int i = 0; i < MAXCHANNELS; i++) {
    delete[] audio_out[i];
    audio_out[i] = i < channels ? new double[length]() : nullptr;
  }
}

void ARender::wait_device_completion() {
  if (renderengine->audio)
    renderengine->audio->wait_for_completion();
  else
    renderengine->wait_sync_position(clock_position);
}

int ARender::process_buffer(int64_t input_len, int64_t input_position) {
  int result = ((VirtualAConsole *)vconsole)
                   ->process_buffer(input_len, input_position, last_playback,
                                    session_position);
  // This counts samples rendered since arming and grows in reverse play too, unlike
  // current_position, which then moves down.
  session_position += input_len;
  return result;
}

int ARender::process_buffer(double **buffer, int64_t input_len,
                            int64_t input_position, int last_buffer) {
  last_playback = last_buffer;
  current_position = input_position;
  int result = 0;
  int reverse = renderengine->command->get_direction() == PLAY_REVERSE;
  // Buffers of an earlier realtime arm give way to the caller's.
  for (int i = 0; i < MAXCHANNELS; i++) {
    delete[] audio_out[i];
    audio_out[i] = nullptr;
  }
  // Each pass renders up to the next graph change. With input_len 1000 and a change 300 samples
  // in, the passes are 300 and 700 long, and the second writes from buffer[i] + 300. In reverse
  // the position falls while the write offset still rises.
  for (int64_t done = 0; done < input_len;) {
    for (int i = 0; i < MAXCHANNELS; i++)
      audio_out[i] = buffer && buffer[i] ? buffer[i] + done : nullptr;
    int64_t length = input_len - done;
    if (test_reconfigure(current_position, length)) restart_playback();
    // A change of the graph right at the position still renders a sample.
    if (length <= 0) length = 1;
    length = std::min(length, input_len - done);
    result = process_buffer(length, current_position);
    done += length;
    current_position += reverse ? -length : length;
  }
  for (int i = 0; i < MAXCHANNELS; i++) audio_out[i] = nullptr;
  return result;
}

int ARender::get_datatype() { return TRACK_AUDIO; }

int64_t ARender::tounits(double position, int round) {
  double samples = position * renderengine->edl->session->sample_rate;
  return round ? Units::round(samples) : Units::saturate(samples);
}

double ARender::fromunits(int64_t position) {
  return (double)position / renderengine->edl->session->sample_rate;
}

int64_t ARender::get_render_length(int64_t current_render_length) {
  return current_render_length;
}

int ARender::calculate_history_size() {
  if (total_peaks > 0) return total_peaks;
  int64_t fragment = std::max<int64_t>(renderengine->fragment_len, 1);
  // Halving the fragment until it fits in 1/24 second sets how many samples one peak spans. A 4096
  // fragment at 48000 has a limit of 2000, so it goes 4096, 2048, 1024 and gives 16 * 4096 / 1024
  // = 64 slots. A fragment of 1024 is not halved and gives 16.
  int64_t limit = renderengine->edl->session->sample_rate / 24;
  meter_render_fragment = fragment;
  while (meter_render_fragment > limit && meter_render_fragment > 1)
    meter_render_fragment /= 2;
  total_peaks = (int)(16 * fragment / meter_render_fragment);
  return total_peaks;
}

void ARender::init_meters() {
  delete[] level_samples;
  // One ring of positions serves the output channels together, while each channel has its own ring
  // of levels. The -1 marks a slot as unrecorded, and the minimum of 1 keeps the allocations from
  // being empty.
  level_samples = new std::atomic<int64_t>[std::max(total_peaks, 1)];
  std::fill(level_samples, level_samples + std::max(total_peaks, 1), -1);
  for (int i = 0; i < MAXCHANNELS; i++) {
    current_level[i] = 0;
    if (!audio_out[i]) continue;
    if (!level_history[i])
      level_history[i] = new std::atomic<double>[std::max(total_peaks, 1)];
    std::fill(level_history[i], level_history[i] + std::max(total_peaks, 1),
              0.0);
  }
}

namespace {
// A template so that plain and atomic position rings share one search. Negative positions are
// skipped, and a best_distance of -1 means no slot has been accepted yet. For positions 100, -1,
// 300 and a target of 200, both distances are 100 and the strict comparison keeps slot 0.
template <class Position>
int nearest_slot(const Position *positions, int total_peaks, int64_t position) {
  if (!positions || total_peaks <= 0) return 0;
  int best = 0;
  int64_t best_distance = -1;
  for (int i = 0; i < total_peaks; i++) {
    int64_t at = positions[i];
    if (at < 0) continue;
    int64_t distance = at > position ? at - position : position - at;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}
}  // namespace

int ARender::get_history_number(const int64_t *positions, int64_t position) {
  return nearest_slot(positions, total_peaks, position);
}

int ARender::get_history_number(const std::atomic<int64_t> *positions,
                                int64_t position) {
  return nearest_slot(positions, total_peaks, position);
}

int ARender::get_next_peak(int current_peak) {
  current_peak++;
  return current_peak >= total_peaks ? 0 : current_peak;
}

void ARender::run() {
  TransportCommand *command = renderengine->command;
  // Set before start_lock is released, so a thread waiting on that lock finds it already set.
  first_buffer = 1;
  start_lock->unlock();

  while (!done && !interrupt && !last_playback) {
    renderengine->take_parameters();
    int64_t length = renderengine->fragment_len;
    {
      // The shared lock covers the boundary and graph checks and is released before
      // process_buffer, then taken again to advance the position. A writer of the EDL can
      // therefore get in between these steps.
      std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
      get_boundaries(length);
      if (length > 0 && test_reconfigure(current_position, length))
        restart_playback();
    }

    if (command->realtime && renderengine->playback_engine &&
        !renderengine->do_video) {
      // The device's clock, or the system's when no device could be opened.
      double position = (double)renderengine->sync_position() /
                        renderengine->edl->session->sample_rate *
                        command->get_speed();
      // The position is a time in seconds counted from playback_start. 96000 samples at 48000 and
      // a speed of 2 make 4 seconds, so a start at 10 shows 14 going forward and 6 in reverse.
      renderengine->playback_engine->update_tracking(
          command->get_direction() == PLAY_REVERSE
              ? command->playback_start - position
              : command->playback_start + position);
    }

    process_buffer(length, current_position);
    {
      std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
      advance_position(get_render_length(length));
    }
    if (vconsole && vconsole->interrupt) interrupt = 1;
  }

  // An interrupted run skips the last output buffer. In realtime the wait for the device comes
  // before the console and plugins are stopped, so they are not shut down while output is still
  // pending.
  if (!interrupt && vconsole) vconsole->send_last_output_buffer();
  if (command->realtime) wait_device_completion();
  if (vconsole) vconsole->stop_rendering(0);
  stop_plugins();
}
