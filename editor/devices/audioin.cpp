// The capture path of AudioDevice: the thread appends driver fragments to
// one of two large buffers while the recorder converts the other into
// doubles with peaks and over-range flags.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/timer.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audiolowlevel.h"

namespace {

// Largest magnitude of each capture sample size; 0 for sizes the drivers do
// not deliver.
int32_t capture_limit(int bits) {
  switch (bits) {
    case 8:
      return 127;
    case 16:
      return 32767;
    case 24:
      return 8388607;
    case 32:
      return 2147483647;
  }
  return 0;
}

// A signed little-endian sample of BYTES bytes.
inline int32_t load_sample(const unsigned char *in, int bytes) {
  uint32_t value = 0;
  for (int b = 0; b < bytes; b++) value |= (uint32_t)in[b] << (8 * b);
  int unused = 32 - 8 * bytes;
  return (int32_t)(value << unused) >> unused;
}

}  // namespace

void AudioDevice::start_recording() {
  store_shared(capturing, 1);
  store_shared(interrupted, 0);
  thread_index = 0;
  polling_lock->reset();
  for (int i = 0; i < 2; i++) {
    free(in_buffer[i]);
    in_buffer[i] = (char *)calloc(1, AUDIO_INPUT_BUFFER_SIZE);
    in_start[i] = 0;
    buffer_bytes[i] = 0;
  }
  in_timer->update();
  set_realtime(irealtime);
  start();
}

void AudioDevice::run_input() {
  int fragment_bytes = ichannels * ibits / 8 * ifragment;
  if (!load_shared(capturing)) return;
  if (!lowlevel_in || !in_buffer[0] || !in_buffer[1]) return;
  if (fragment_bytes <= 0 || fragment_bytes > AUDIO_INPUT_BUFFER_SIZE) {
    printf(
        "AudioDevice::run_input: a fragment of %d samples does not fit the "
        "capture buffer\n",
        ifragment);
    return;
  }

  do {
    if (load_shared(reader_waiting)) usleep(1);
    buffer_lock->lock("AudioDevice::run_input 1");
    int n = thread_index;
    // Full: the new fragment replaces the newest one, keeping the oldest
    // data for the reader.
    if (buffer_bytes[n] + fragment_bytes > AUDIO_INPUT_BUFFER_SIZE) {
      int limit = AUDIO_INPUT_BUFFER_SIZE - fragment_bytes;
      buffer_bytes[n] = limit - limit % fragment_bytes;
      printf("AudioDevice::run_input: buffer overflow\n");
    }
    int result = lowlevel_in->read_buffer(in_buffer[n] + buffer_bytes[n],
                                          fragment_bytes);
    if (result < 0) {
      perror("AudioDevice::run_input");
      sleep(1);
    } else {
      buffer_bytes[n] += fragment_bytes;
    }
    buffer_lock->unlock();
    polling_lock->unlock();
  } while (load_shared(capturing));
}

int AudioDevice::read_buffer(double **input, int samples, int *over,
                             double *max, int input_offset) {
  reader_lock->lock("AudioDevice::read_buffer 0");
  int result = read_fragments(input, samples, over, max, input_offset);
  reader_lock->unlock();
  return result;
}

int AudioDevice::read_fragments(double **input, int samples, int *over,
                                double *max, int input_offset) {
  in_timer->update();
  int frame_bytes = ibits * ichannels / 8;
  store_shared(samples_read, samples_read + samples);

  int sample_bytes = ibits / 8;
  int32_t limit = capture_limit(ibits);
  for (int c = 0; c < ichannels; c++) max[c] = 0.0;
  int64_t wanted = (int64_t)frame_bytes * samples;
  if (!limit || frame_bytes <= 0) wanted = 0;
  int over_count = 0;

  while (wanted > 0) {
    if (!load_shared(capturing)) return 0;
    polling_lock->lock("AudioDevice::read_buffer");

    // The buffer the thread is not appending to needs no lock; the thread's
    // own is taken over when it holds the whole remaining request, or half
    // a buffer, so that a request larger than a buffer is met too, in
    // pieces, before the thread runs out of room.
    int other = thread_index - 1;
    if (other < 0) other = 1;
    int taken = -1;
    if (buffer_bytes[other]) {
      taken = other;
    } else {
      store_shared(reader_waiting, 1);
      buffer_lock->lock("AudioDevice::read_buffer 1");
      store_shared(reader_waiting, 0);
      int fill = buffer_bytes[thread_index];
      if (fill >= wanted || fill >= AUDIO_INPUT_BUFFER_SIZE / 2) {
        taken = thread_index;
        thread_index = other;
      }
      buffer_lock->unlock();
    }
    if (taken < 0 || !buffer_bytes[taken]) continue;

    int fill = buffer_bytes[taken];
    int bytes = fill < wanted ? fill : (int)wanted;
    int frames = bytes / frame_bytes;
    bytes = frames * frame_bytes;
    const unsigned char *data =
        (const unsigned char *)in_buffer[taken] + in_start[taken];

    for (int c = 0; c < ichannels; c++) {
      double *out = input[c] + input_offset;
      const unsigned char *in = data + c * sample_bytes;
      for (int j = 0; j < frames; j++, in += frame_bytes) {
        int32_t sample = load_sample(in, sample_bytes);
        // Three clipped samples in a row mark the channel as over range;
        // once reached, the mark holds for the rest of the call.
        if (sample >= limit) {
          sample = limit;
          if (over_count <= 2) over_count++;
        } else if (sample <= -limit) {
          sample = -limit;
          if (over_count <= 2) over_count++;
        } else if (over_count <= 2) {
          over_count = 0;
        }
        double value = (double)sample / limit;
        out[j] = value;
        double magnitude = value < 0 ? -value : value;
        if (magnitude > max[c]) max[c] = magnitude;
      }
      over[c] = over_count >= 3;
    }

    // What is left stays where it is: moving it to the front for every
    // fragment costs a whole buffer's copy per fragment once the capture
    // thread has run ahead of the reader. The buffer goes back to the
    // thread only when empty, so the thread always appends from offset 0.
    in_start[taken] = bytes < fill ? in_start[taken] + bytes : 0;
    buffer_bytes[taken] = fill - bytes;
    wanted -= bytes;
    input_offset += frames;
    if (!frames) break;
  }
  return 0;
}
