// The output path of AudioDevice: conversion of double fragments into the
// ring of two driver buffers, the output thread and the audio clock.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/sema.h"
#include "base/timer.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audiolowlevel.h"
#include "editor/devices/playbackconfig.h"

namespace {

// Clips to +-LIMIT: beyond +-1.0 the limit, otherwise scaled and truncated
// toward zero. A value that is not a number plays as silence.
inline int32_t clip_sample(double value, int32_t limit) {
  if (value < -1.0) return -limit;
  if (value > 1.0) return limit;
  if (value != value) return 0;
  return (int32_t)(value * limit);
}

// Stores the low BYTES bytes of VALUE, least significant first, every
// STEP bytes.
template <int BYTES>
inline void store_sample(char *out, uint32_t value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (BYTES == 2) {
    uint16_t low = (uint16_t)value;
    memcpy(out, &low, 2);
    return;
  }
  if (BYTES == 4) {
    memcpy(out, &value, 4);
    return;
  }
#endif
  for (int b = 0; b < BYTES; b++) out[b] = (char)(value >> (8 * b));
}

template <int BYTES>
void store_channel(char *out, int step, const double *in, int samples,
                   int32_t limit) {
  for (int j = 0; j < samples; j++, out += step) {
    store_sample<BYTES>(out, (uint32_t)clip_sample(in[j], limit));
  }
}

// Dither widens the sample by 8 bits, subtracts a random 0..254 and cuts the
// 8 bits off again, so that quiet passages do not truncate to a fixed
// pattern.
template <int BYTES>
void store_channel_dither(char *out, int step, const double *in, int samples,
                          int32_t limit) {
  for (int j = 0; j < samples; j++, out += step) {
    int32_t wide = clip_sample(in[j], limit);
    store_sample<BYTES>(out, (uint32_t)((wide - rand() % 255) / 256));
  }
}

}  // namespace

int AudioDevice::arm_buffer(int buffer_num, double **output, int samples) {
  int channels = ochannels;
  int bits = obits;
  if (load_shared(interrupted)) return 1;
  arm_lock[buffer_num]->lock("AudioDevice::arm_buffer");
  if (load_shared(interrupted)) return 1;

  int sample_bytes = bits / 8;
  int64_t bytes = (int64_t)samples * channels * sample_bytes;
  if (bytes < 0 || bytes > 0x7fffffff) bytes = 0;
  if (bytes > buffer_bytes[buffer_num]) {
    free(out_buffer[buffer_num]);
    out_buffer[buffer_num] = (char *)malloc(bytes);
  }
  buffer_bytes[buffer_num] = (int)bytes;
  char *buffer = out_buffer[buffer_num];
  if (bytes) memset(buffer, 0, bytes);

  int step = channels * sample_bytes;
  int dither = play_dither && (bits == 8 || bits == 16);
  for (int c = 0; bytes && c < channels; c++) {
    char *out = buffer + c * sample_bytes;
    const double *in = output[c];
    switch (dither ? -bits : bits) {
      case 8:
        store_channel<1>(out, step, in, samples, 127);
        break;
      case -8:
        store_channel_dither<1>(out, step, in, samples, 32767);
        break;
      case 16:
        store_channel<2>(out, step, in, samples, 32767);
        break;
      case -16:
        store_channel_dither<2>(out, step, in, samples, 8388607);
        break;
      case 24:
        store_channel<3>(out, step, in, samples, 8388607);
        break;
      case 32:
        store_channel<4>(out, step, in, samples, 2147483647);
        break;
    }
  }

  play_lock[buffer_num]->unlock();
  return 0;
}

int AudioDevice::write_buffer(double **output, int samples) {
  if (load_shared(interrupted)) return 0;
  arm_buffer(arm_index, output, samples);
  arm_index = !arm_index;
  return 0;
}

int AudioDevice::set_last_buffer() {
  arm_lock[arm_index]->lock("AudioDevice::set_last_buffer");
  store_shared(is_last[arm_index], 1);
  play_lock[arm_index]->unlock();
  arm_index = !arm_index;
  return 0;
}

void AudioDevice::start_playback() {
  store_shared(playing, 1);
  store_shared(interrupted, 0);
  out_timer->update();
  highest_position = 0;
  set_realtime(orealtime);
  start();
}

int AudioDevice::wait_for_startup() {
  startup_lock->lock("AudioDevice::wait_for_startup");
  return 0;
}

int AudioDevice::wait_for_completion() {
  join();
  return 0;
}

int AudioDevice::interrupt_playback() {
  store_shared(interrupted, 1);
  if (load_shared(playing)) {
    store_shared(playing, 0);
    if (lowlevel_out) lowlevel_out->interrupt_playback();
  }
  for (int i = 0; i < 2; i++) {
    play_lock[i]->unlock();
    arm_lock[i]->unlock();
  }
  return 0;
}

void AudioDevice::run_output() {
  int frame_bytes = obits / 8 * ochannels;
  thread_index = 0;
  startup_lock->unlock();
  out_timer->update();

  while (load_shared(playing) && !load_shared(interrupted) &&
         !load_shared(is_last[thread_index])) {
    play_lock[thread_index]->lock("AudioDevice::run 1");
    if (load_shared(playing) && !load_shared(is_last[thread_index])) {
      timer_lock->lock("AudioDevice::run 3");
      int64_t samples =
          frame_bytes > 0 ? buffer_bytes[thread_index] / frame_bytes : 0;
      samples_sent += samples;
      last_sent = samples;
      out_timer->update();
      timer_lock->unlock();

      write_result =
          lowlevel_out ? lowlevel_out->write_buffer(out_buffer[thread_index],
                                                    buffer_bytes[thread_index])
                       : 0;
      arm_lock[thread_index]->unlock();
      if (write_result < 0) {
        perror("AudioDevice::write_buffer");
        sleep(1);
      }
      thread_index = !thread_index;
    }

    if (!load_shared(interrupted) && load_shared(is_last[thread_index])) {
      store_shared(playing, 0);
      if (lowlevel_out) lowlevel_out->flush_device();
    }
  }
  // The last buffer may be marked before the loop looks again: the device
  // is flushed then as well, once.
  if (load_shared(playing) && !load_shared(interrupted) &&
      load_shared(is_last[thread_index])) {
    store_shared(playing, 0);
    if (lowlevel_out) lowlevel_out->flush_device();
  }
}

int64_t AudioDevice::current_position() {
  if (!output_open) {
    if (!input_open) return 0;
    return load_shared(samples_read) + in_timer->get_scaled_difference(irate);
  }

  int64_t offset = (int64_t)(orate * (double)out_settings->audio_offset);
  if (!software_positioning && lowlevel_out) {
    int64_t position = lowlevel_out->device_position();
    if (position >= 0 && !software_positioning) return position - offset;
  }

  int frame_bytes = obits / 8 * ochannels;
  timer_lock->lock("AudioDevice::current_position");
  int64_t position =
      samples_sent - last_sent + out_timer->get_scaled_difference(orate);
  if (frame_bytes > 0) position -= device_buffer / (obits / 8) / ochannels;
  // The estimate never runs backwards, even when a buffer is handed over
  // late.
  if (position >= highest_position) {
    highest_position = position;
  } else {
    position = highest_position;
  }
  timer_lock->unlock();
  return position - offset;
}

int AudioDevice::reset_output() {
  for (int i = 0; i < 2; i++) {
    free(out_buffer[i]);
    out_buffer[i] = 0;
    buffer_bytes[i] = 0;
    is_last[i] = 0;
    play_lock[i]->reset();
    arm_lock[i]->reset();
  }
  playing = 0;
  software_positioning = 0;
  arm_index = 0;
  samples_sent = 0;
  last_sent = 0;
  highest_position = 0;
  interrupted = 0;
  return 0;
}
