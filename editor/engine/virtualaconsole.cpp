/*
 * Renders one buffer at a time into the output channels of the ARender and, in real time, passes
 * it on to be heard. The order in process_buffer matters because the steps share those channels:
 * the nodes add into cleared buffers, the meters read them, and only then does the speed change
 * overwrite them in place. Outside real time the work ends after the nodes, leaving the mix in the
 * channels. The interrupt flag skips playback but not rendering.
 */
#include "editor/engine/virtualaconsole.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <shared_mutex>

#include "base/condition.h"
#include "editor/devices/audiodevice.h"
#include "editor/engine/arender.h"
#include "editor/engine/module.h"
#include "editor/engine/playabletracks.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualnode.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"

VirtualAConsole::VirtualAConsole(RenderEngine *renderengine, ARender *arender)
    : VirtualConsole(renderengine, arender, TRACK_AUDIO),
      mix_buffer(nullptr),
      mix_buffer_size(0),
      arender(arender) {}

VirtualAConsole::~VirtualAConsole() { delete[] mix_buffer; }

void VirtualAConsole::get_playable_tracks() {
  // Built once; later calls keep the existing list even if the position has moved.
  if (!playable_tracks)
    playable_tracks = new PlayableTracks(
        renderengine, commonrender->current_position, TRACK_AUDIO, 1);
}

VirtualNode *VirtualAConsole::new_entry_node(Track *track, Module *module,
                                             int track_number) {
  return new VirtualANode(renderengine, this, module, nullptr, track, nullptr);
}

int VirtualAConsole::init_rendering(int duplicate) { return 0; }

void VirtualAConsole::send_last_output_buffer() {
  if (renderengine->audio) renderengine->audio->set_last_buffer();
}

void VirtualAConsole::record_output_levels(int64_t len,
                                           int64_t input_position) {
  int64_t window = arender->meter_render_fragment;
  // A window of 0 would never advance the loop below.
  if (window <= 0 || arender->total_peaks <= 0 || !arender->level_samples)
    return;
  int reverse = renderengine->command->get_direction() == PLAY_REVERSE;
  for (int channel = 0; channel < MAXCHANNELS; channel++) {
    double *buffer = arender->audio_out[channel];
    std::atomic<double> *history = arender->level_history[channel];
    if (!buffer || !history) continue;
    for (int64_t start = 0; start < len; start += window) {
      // The last window may be short: 1000 samples with a window of 400 give peaks ending at 400,
      // 800 and 1000, added to the input position going forward and subtracted in reverse.
      int64_t end = std::min(start + window, len);
      double peak = 0;
      for (int64_t i = start; i < end; i++)
        peak = std::max(peak, fabs(buffer[i]));
      int slot = arender->current_level[channel];
      history[slot] = peak;
      arender->level_samples[slot] =
          reverse ? input_position - end : input_position + end;
      // The slot moves on only after its peak and position are stored.
      arender->current_level[channel] = arender->get_next_peak(slot);
    }
  }
}

int64_t VirtualAConsole::change_speed(double **buffers, int channels,
                                      int64_t len, double speed) {
  // Written as a negation so that NAN, the speed of codes that do not play, also leaves the
  // buffers alone.
  if (!(speed > 0) || speed == 1 || len <= 0) return len;
  if (speed > 1) {
    int64_t group = (int64_t)speed;
    // Rounded up, so 5 samples at speed 2 make 3 groups.
    int64_t groups = (len + group - 1) / group;
    for (int channel = 0; channel < channels; channel++) {
      double *buffer = buffers[channel];
      if (!buffer) continue;
      for (int64_t k = 0, start = 0; start < len; k++, start += group) {
        // The last group holds only the samples rendered.
        int64_t count = std::min(group, len - start);
        double sum = 0;
        for (int64_t i = 0; i < count; i++) sum += buffer[start + i];
        // At speed 2 a full pair gives sum / 2, and a lone last sample s gives s / 2 * 2 / 1 = s,
        // so the short group is not quieter. Writing in place works because k never passes the
        // start of the group just read.
        buffer[k] = sum / speed * (double)group / (double)count;
      }
    }
    return groups;
  }
  // Truncated to whole repeats: 0.5 gives 2, while 0.75 gives 1 and changes nothing.
  int64_t factor = (int64_t)(1 / speed);
  if (factor <= 1) return len;
  for (int channel = 0; channel < channels; channel++) {
    double *buffer = buffers[channel];
    if (!buffer) continue;
    // Runs backward because the output is longer than the input: going forward, sample 0 would
    // overwrite sample 1 before it was read. Each buffer needs room for len * factor samples.
    for (int64_t i = len - 1; i >= 0; i--) {
      double value = buffer[i];
      for (int64_t j = 0; j < factor; j++) buffer[i * factor + j] = value;
    }
  }
  return len * factor;
}

int VirtualAConsole::process_buffer(int64_t len, int64_t input_position,
                                    int last_buffer,
                                    int64_t absolute_position) {
  if (len < 0) len = 0;
  for (int channel = 0; channel < MAXCHANNELS; channel++)
    if (arender->audio_out[channel] && len)
      memset(arender->audio_out[channel], 0, sizeof(double) * len);

  // The buffer only grows, and its old contents are not kept.
  if (!mix_buffer || mix_buffer_size < len) {
    delete[] mix_buffer;
    mix_buffer = new double[len > 0 ? len : 1];
    mix_buffer_size = len;
  }
  reset_attachments();

  EDLSession *session = renderengine->edl->session;
  TransportCommand *command = renderengine->command;
  int result = 0;
  {
    // The nodes read the tracks' automation and effects; the device below
    // is written without the hold.
    std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
    for (current_exit_node = 0; current_exit_node < exit_nodes.total;
         current_exit_node++) {
      VirtualANode *node = (VirtualANode *)exit_nodes.values[current_exit_node];
      // Results are combined with or, so a nonzero result from one node does not keep the others
      // from rendering. Each track is read at its own nudge offset.
      result |= node->render(mix_buffer, input_position + node->track->nudge,
                             len, session->sample_rate);
    }
  }

  // Has to come before change_speed, so that window positions count rendered samples, not played
  // ones.
  if (command->realtime) record_output_levels(len, input_position);
  if (!command->realtime || interrupt) return result;

  int channels = std::min(session->audio_channels, (int)MAXCHANNELS);
  // 1000 rendered samples become 500 at double speed and 2000 at half speed; what follows has to
  // use this length.
  int64_t played =
      change_speed(arender->audio_out, channels, len, command->get_speed());

  // Only the first buffer takes this lock; clearing the flag lets later ones pass straight
  // through.
  if (arender->first_buffer) {
    renderengine->first_frame_lock->lock("VirtualAConsole::process_buffer");
    arender->first_buffer = 0;
  }

  AudioDevice *audio = renderengine->audio;
  if (!audio) {
    // No device: the system clock plays in its place. A buffer goes on
    // once the clock has played the buffers before it, as a device's
    // write returns once it has room.
    if (renderengine->wait_sync_position(arender->clock_position))
      interrupt = 1;
    // Advances by the played length, since the clock measures output time rather than project
    // time.
    arender->clock_position += played;
    return result;
  }
  if (!audio->get_interrupted())
    audio->write_buffer(arender->audio_out, (int)played);
  // Asked again because an interruption can arrive during the write.
  if (audio->get_interrupted()) interrupt = 1;
  return result;
}
