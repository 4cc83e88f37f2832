#include "editor/devices/device1394input.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "movcore/dv.h"

// The most sample frames one DV frame's audio can become: the decoder's
// 2048, stretched from 32 kHz.
static const long kMostFrameSamples = DV_AUDIO_BUFFER_BYTES / 2 * 3 / 2;

DVInputRing::DVInputRing(const char *class_name) {
  buffer = nullptr;
  buffer_valid = nullptr;
  frame_size = DV1394_NTSC_FRAME;
  total_buffers = 0;
  current_inbuffer = current_outbuffer = 0;
  decoder = nullptr;
  audio_buffer = nullptr;
  audio_room = 0;
  audio_samples = 0;
  channels = 2;
  samplerate = 48000;
  bits = 16;
  w = 720;
  h = 480;
  length = 0;
  is_pal = 0;
  const char *names[6] = {"read_video 1", "read_video 2", "read_video 3",
                          "read_audio 1", "read_audio 2", "read_audio 3"};
  for (int i = 0; i < 6; i++)
    snprintf(location[i], sizeof(location[i]), "%s::%s", class_name, names[i]);
  snprintf(titles[0], sizeof(titles[0]), "%s::buffer_lock", class_name);
  snprintf(titles[1], sizeof(titles[1]), "%s::video_lock", class_name);
  snprintf(titles[2], sizeof(titles[2]), "%s::audio_lock", class_name);
  buffer_lock = new Mutex(titles[0]);
  video_lock = new Condition(0, titles[1]);
  audio_lock = new Condition(0, titles[2]);
}

DVInputRing::~DVInputRing() {
  if (buffer) {
    for (int i = 0; i < total_buffers; i++) delete[] buffer[i];
    delete[] buffer;
  }
  delete[] buffer_valid;
  delete[] audio_buffer;
  if (decoder) dv_delete(decoder);
  delete video_lock;
  delete audio_lock;
  delete buffer_lock;
}

int DVInputRing::increment_counter(int counter) {
  counter++;
  if (counter >= total_buffers) counter = 0;
  return counter;
}

int DVInputRing::decrement_counter(int counter) {
  counter--;
  if (counter < 0) counter = total_buffers > 0 ? total_buffers - 1 : 0;
  return counter;
}

void DVInputRing::set_format(int length, int channels, int samplerate, int bits,
                             int w, int h) {
  this->length = length;
  this->channels = channels;
  this->samplerate = samplerate;
  this->bits = bits;
  this->w = w;
  this->h = h;
  is_pal = h == 576;
  frame_size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  // A ring needs a slot to hand frames through.
  total_buffers = length > 0 ? length : 1;
}

void DVInputRing::allocate() {
  if (buffer) return;
  buffer = new unsigned char *[total_buffers];
  buffer_valid = new int[total_buffers];
  for (int i = 0; i < total_buffers; i++) {
    buffer[i] = new unsigned char[DV1394_PAL_FRAME];
    buffer_valid[i] = 0;
  }
  // The queue holds 4 bytes a sample frame whatever the channel count. It
  // always has room for the most one frame can add (2048 samples, stretched
  // by half) on top of the limit at which decoding stops.
  audio_room = (long)(channels > 2 ? channels : 2) * DV_INPUT_AUDIO_ROOM;
  long least = (DV_INPUT_AUDIO_LIMIT + kMostFrameSamples) * 4L;
  if (audio_room < least) audio_room = least;
  audio_buffer = new unsigned char[audio_room];
  decoder = dv_new();
}

int DVInputRing::stretch_32k(uint32_t *samples, int n) {
  int m = n * 48000 / 32000;
  for (int j = m - 1; j > 0; j--) samples[j] = samples[(2 * j - 1) / 3];
  return m;
}

int DVInputRing::store_frame(unsigned char *data, long length) {
  int kept = 0;
  if (!buffer_valid[current_inbuffer] && length <= DV1394_PAL_FRAME) {
    memcpy(buffer[current_inbuffer], data, length);
    // A frame cut short (packets lost) keeps nothing of the frame the slot
    // held one round of the ring before: the rest of it is cleared.
    if (length < frame_size)
      memset(buffer[current_inbuffer] + length, 0, frame_size - length);
    buffer_valid[current_inbuffer] = 1;
    video_lock->unlock();
    kept = 1;
  }
  if (audio_samples < DV_INPUT_AUDIO_LIMIT &&
      ((long)audio_samples + kMostFrameSamples) * 4 <= audio_room) {
    int16_t *end = (int16_t *)(audio_buffer + 4 * (long)audio_samples);
    int n = dv_read_audio(decoder, end, data, (int)length, 2, bits);
    if (n > 0 && decoder->decoder->audio->frequency == 32000)
      n = stretch_32k((uint32_t *)end, n);
    audio_samples += n;
    audio_lock->unlock();
  }
  if (kept) current_inbuffer = increment_counter(current_inbuffer);
  return kept;
}

int DVInputRing::read_video(VFrame *frame) {
  int result = 0;
  buffer_lock->lock(location[0]);
  while (!buffer_valid[current_outbuffer]) {
    buffer_lock->unlock();
    result = video_lock->timed_lock(500000, location[1]);
    buffer_lock->lock(location[2]);
    if (result && !buffer_valid[current_outbuffer]) {
      buffer_lock->unlock();
      return 1;
    }
  }
  frame->allocate_compressed_data(frame_size);
  frame->set_compressed_size(frame_size);
  memcpy(frame->get_data(), buffer[current_outbuffer], frame_size);
  buffer_valid[current_outbuffer] = 0;
  current_outbuffer = increment_counter(current_outbuffer);
  buffer_lock->unlock();
  return result;
}

int DVInputRing::read_audio(char *output, int samples) {
  int result = 0;
  int64_t limit =
      samplerate > 0 ? (int64_t)2000000 * samples / samplerate : 500000;
  if (limit < 500000) limit = 500000;
  // However much is asked for, a wait ends within a minute.
  if (limit > 60000000) limit = 60000000;
  long bytes = (long)samples * channels * bits / 8;
  buffer_lock->lock(location[3]);
  while (audio_samples < samples) {
    buffer_lock->unlock();
    result = audio_lock->timed_lock((int)limit, location[4]);
    buffer_lock->lock(location[5]);
    if (result) break;
  }
  // A request larger than the queue could ever hold is never met.
  if (audio_samples >= samples && samples > 0 && bytes <= audio_room) {
    memcpy(output, audio_buffer, bytes);
    long queued = (long)audio_samples * 4;
    if (queued > bytes)
      memmove(audio_buffer, audio_buffer + bytes, queued - bytes);
    audio_samples -= samples;
  }
  buffer_lock->unlock();
  return result;
}

Device1394Input::Device1394Input()
    : DVInputRing("Device1394Input"), Thread(1, 1, 0) {
  done = 0;
  file = nullptr;
  channel = 0;
  input_buffer = nullptr;
  memset(&status, 0, sizeof(status));
}

Device1394Input::~Device1394Input() {
  // A thread still waiting for the driver is cancelled there.
  done = 1;
  if (running()) cancel();
  join();
  if (file) {
    file->unmap();
    delete file;
  }
}

int Device1394Input::open(const char *path, int port, int channel, int length,
                          int channels, int samplerate, int bits, int w,
                          int h) {
  (void)port;
  set_format(length, channels, samplerate, bits, w, h);
  this->channel = channel;
  if (file) return 0;
  file = Bus1394::current()->open_device(path);
  if (!file) {
    printf("Device1394Input::open %s: %s\n", path, strerror(errno));
  } else {
    DV1394Init init = {DV1394_API_VERSION,
                       (uint32_t)channel,
                       (uint32_t)total_buffers,
                       (uint32_t)is_pal,
                       0,
                       0,
                       0};
    if (file->request(DV1394_IOC_INIT, &init) < 0)
      printf("Device1394Input::open DV1394_IOC_INIT: %s\n", strerror(errno));
    input_buffer = file->map((long)total_buffers * frame_size);
    if (!input_buffer) perror("Device1394Input::open mmap");
    if (file->request(DV1394_IOC_START_RECEIVE, 0) < 0)
      perror("Device1394Input::open DV1394_START_RECEIVE");
  }
  allocate();
  start();
  return 0;
}

void Device1394Input::run() {
  disable_cancel();
  while (!done) {
    // Cancellation is asynchronous: it is enabled only around the driver's
    // requests and the pause, never around a report, whose stdio lock a
    // thread cancelled inside it would keep for good, hanging every later
    // report of the program.
    int waited = -1, have_status = -1;
    if (file) {
      enable_cancel();
      waited = file->request(DV1394_IOC_WAIT_FRAMES, (void *)1);
      if (waited >= 0)
        have_status = file->request(DV1394_IOC_GET_STATUS, &status);
      disable_cancel();
      if (waited < 0)
        perror("Device1394Input::run DV1394_IOC_WAIT_FRAMES");
      else if (have_status < 0)
        perror("Device1394Input::run DV1394_IOC_GET_STATUS");
    }
    if (waited < 0) {
      enable_cancel();
      sleep(1);
      disable_cancel();
    }
    int complete = waited >= 0 && have_status >= 0;
    if (!complete || !input_buffer) continue;

    buffer_lock->lock("Device1394Input::run 1");
    // A pass takes at most one ring's worth, whatever the driver reports.
    for (int handled = 0;
         handled < status.n_clear_frames && handled < total_buffers && !done;
         handled++) {
      // The driver names the frame; one outside its ring is not read.
      int index = status.first_clear_frame;
      if (index >= 0 && index < total_buffers)
        store_frame(input_buffer + (long)index * frame_size, frame_size);
      // These return at once; the thread is never cancelled while it
      // holds the lock.
      if (file->request(DV1394_IOC_RECEIVE_FRAMES, (void *)1) < 0)
        perror("Device1394Input::run DV1394_IOC_RECEIVE_FRAMES");
      if (file->request(DV1394_IOC_GET_STATUS, &status) < 0)
        perror("Device1394Input::run DV1394_IOC_GET_STATUS");
    }
    buffer_lock->unlock();
  }
}
