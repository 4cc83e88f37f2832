/*
 * Queues DV frames and audio from playback callers and sends them to an IEEE 1394 kernel driver on
 * a thread of its own. Writers encode a picture if needed, copy it into a ring slot and append
 * samples to one audio buffer, waiting a limited time when there is no room. The thread takes the
 * current frame, mixes queued audio into it, copies it to driver memory and submits it, repeating
 * the last frame when no new one has come. buffer_lock guards the ring and the audio queue;
 * position_lock guards what the audio clock reads. Writes before open are ignored.
 */
#include "editor/devices/device1394output.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "movcore/dv.h"

// Slots, audio buffer and encoder are not made here but in allocate, once set_format has fixed
// their sizes.
DVOutputQueue::DVOutputQueue(const char *class_name, VideoDevice *video_device,
                             AudioDevice *audio_device) {
  buffer = nullptr;
  buffer_size = nullptr;
  buffer_valid = nullptr;
  total_buffers = 0;
  current_inbuffer = current_outbuffer = 0;
  audio_buffer = nullptr;
  audio_samples = 0;
  encoder = nullptr;
  done = interrupted = have_video = 0;
  is_pal = 0;
  samples_written = 0;
  temp_frame = convert_frame = nullptr;
  blank_frame = nullptr;
  blank_size = 0;
  channels = 2;
  bits = 16;
  samplerate = 48000;
  syt = 0;
  this->video_device = video_device;
  this->audio_device = audio_device;
  open_ok = 0;
  snprintf(this->class_name, sizeof(this->class_name), "%s", class_name);
  const char *names[6] = {"write_frame 1",      "write_frame 2",
                          "write_samples 1",    "write_samples 2",
                          "get_audio_position", "run"};
  for (int i = 0; i < 6; i++)
    snprintf(location[i], sizeof(location[i]), "%s::%s", class_name, names[i]);
  const char *locks[5] = {"buffer_lock", "position_lock", "start_lock",
                          "video_lock", "audio_lock"};
  // The titles are members, so their text stays valid for as long as the locks built on them.
  for (int i = 0; i < 5; i++)
    snprintf(titles[i], sizeof(titles[i]), "%s::%s", class_name, locks[i]);
  buffer_lock = new Mutex(titles[0]);
  position_lock = new Mutex(titles[1]);
  start_lock = new Condition(0, titles[2]);
  video_lock = new Condition(0, titles[3]);
  audio_lock = new Condition(0, titles[4]);
}

// Frees what the sending thread uses, so a derived class has to stop its thread in its own
// destructor, which runs first.
DVOutputQueue::~DVOutputQueue() {
  if (buffer) {
    for (int i = 0; i < total_buffers; i++) delete[] buffer[i];
    delete[] buffer;
  }
  delete[] buffer_size;
  delete[] buffer_valid;
  delete[] audio_buffer;
  delete[] blank_frame;
  delete temp_frame;
  delete convert_frame;
  if (encoder) dv_delete(encoder);
  delete start_lock;
  delete video_lock;
  delete audio_lock;
  delete position_lock;
  delete buffer_lock;
}

int DVOutputQueue::increment_counter(int counter) {
  counter++;
  if (counter >= total_buffers) counter = 0;
  return counter;
}

// Undoes increment_counter: with 3 slots, 0 goes back to 2. It stays at 0 while there is no ring.
int DVOutputQueue::decrement_counter(int counter) {
  counter--;
  if (counter < 0) counter = total_buffers > 0 ? total_buffers - 1 : 0;
  return counter;
}

// Must run before allocate, which sizes everything from these values. Zero or negative channels,
// bits or length fall back to 2, 16 and 1.
void DVOutputQueue::set_format(int length, int channels, int bits,
                               int samplerate, int syt) {
  this->channels = channels > 0 ? channels : 2;
  this->bits = bits > 0 ? bits : 16;
  this->samplerate = samplerate;
  this->syt = syt;
  total_buffers = length > 0 ? length : 1;
  // Without a video device is_pal keeps its earlier value, 0 from the constructor.
  if (video_device) is_pal = video_device->output_h == 576;
}

void DVOutputQueue::allocate() {
  if (buffer) return;
  buffer = new unsigned char *[total_buffers];
  buffer_size = new int[total_buffers];
  buffer_valid = new int[total_buffers];
  // Slots start without memory because a compressed frame's size is known only when write_frame
  // gets it.
  for (int i = 0; i < total_buffers; i++) {
    buffer[i] = nullptr;
    buffer_size[i] = 0;
    buffer_valid[i] = 0;
  }
  audio_buffer = new unsigned char[(long)OUTPUT_SAMPLES * channels * bits / 8];
  encoder = dv_new();
  // The blank is a mid-grey still of the output's own system, so a PAL
  // deck gets PAL frames from the start.
  int rows = is_pal ? DV_PAL_HEIGHT : DV_NTSC_HEIGHT;
  VFrame grey(nullptr, DV_WIDTH, rows, GX_YUV422, -1);
  memset(grey.get_data(), 0x80, (long)DV_WIDTH * 2 * rows);
  blank_size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  blank_frame = new unsigned char[blank_size];
  memset(blank_frame, 0, blank_size);
  dv_write_video(encoder, blank_frame, grey.get_rows(), GX_YUV422, is_pal);
}

// Takes a compressed frame as it is and encodes any other to DV first. The frame is dropped when
// the ring stays full for half a second or playback is interrupted.
void DVOutputQueue::write_frame(VFrame *frame) {
  if (!open_ok || interrupted || !frame) return;
  if (frame->get_color_model() != GX_COMPRESSED) {
    int rows = is_pal ? DV_PAL_HEIGHT : DV_NTSC_HEIGHT;
    VFrame *picture = frame;
    // The encoder reads 720 by the system's rows of packed 4:2:2.
    if (frame->get_color_model() != GX_YUV422 || frame->get_w() != DV_WIDTH ||
        (frame->get_h() != 480 && frame->get_h() != 576) ||
        frame->get_h() < rows) {
      // Made once and kept for later frames, filled with grey so that a picture smaller than the
      // output has a neutral border.
      if (!convert_frame) {
        int h =
            frame->get_h() == 576 || is_pal ? DV_PAL_HEIGHT : DV_NTSC_HEIGHT;
        convert_frame = new VFrame(nullptr, DV_WIDTH, h, GX_YUV422, -1);
        memset(convert_frame->get_data(), 0x80, (long)DV_WIDTH * 2 * h);
      }
      // The picture is cropped, not scaled: source and target areas are equal and start at the top
      // left. A 640 by 480 frame fills the left 640 columns and leaves the other 80 as they were.
      int w = frame->get_w() < DV_WIDTH ? frame->get_w() : DV_WIDTH;
      int h = frame->get_h() < convert_frame->get_h() ? frame->get_h()
                                                      : convert_frame->get_h();
      cmodel_transfer(
          convert_frame->get_rows(), frame->get_rows(), convert_frame->get_y(),
          convert_frame->get_u(), convert_frame->get_v(), frame->get_y(),
          frame->get_u(), frame->get_v(), 0, 0, w, h, 0, 0, w, h,
          frame->get_color_model(), GX_YUV422, 0, frame->get_w(), DV_WIDTH);
      picture = convert_frame;
    }
    if (!temp_frame) temp_frame = new VFrame;
    int size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
    temp_frame->allocate_compressed_data(size);
    dv_write_video(encoder, temp_frame->get_data(), picture->get_rows(),
                   GX_YUV422, is_pal);
    temp_frame->set_compressed_size(size);
    frame = temp_frame;
  }
  long size = frame->get_compressed_size();
  // A size beyond the frame's own allocation would make the copy below read past its end.
  if (size <= 0 || size > frame->get_compressed_allocated()) return;

  buffer_lock->lock(location[0]);
  // From here on next_frame reads the ring instead of the blank.
  have_video = 1;
  while (buffer_valid[current_inbuffer]) {
    if (interrupted) {
      buffer_lock->unlock();
      start_lock->unlock();
      return;
    }
    // The lock is released during the wait because the sending thread needs it to free a slot.
    buffer_lock->unlock();
    int timed_out = video_lock->timed_lock(500000, location[1]);
    buffer_lock->lock(location[1]);
    if (timed_out) break;
  }
  // Tested again after a timeout, since the slot may have been freed before the lock was regained.
  if (!buffer_valid[current_inbuffer]) {
    // A slot keeps the size of its first frame; a larger one gets a larger
    // slot rather than running over the end.
    if (!buffer[current_inbuffer] || buffer_size[current_inbuffer] < size) {
      delete[] buffer[current_inbuffer];
      buffer[current_inbuffer] = new unsigned char[size];
    }
    memcpy(buffer[current_inbuffer], frame->get_data(), size);
    // This size also serves as the slot's capacity in the test above. It can be less than what was
    // allocated, after a smaller frame, but never more.
    buffer_size[current_inbuffer] = (int)size;
    buffer_valid[current_inbuffer] = 1;
    current_inbuffer = increment_counter(current_inbuffer);
  }
  buffer_lock->unlock();
  // Lets the sending thread begin if it is still waiting for the first data.
  start_lock->unlock();
}

// Adds whole sample frames to the end of the queue. A block is stored complete or not at all; one
// that finds no room within the wait is dropped.
void DVOutputQueue::write_samples(char *data, int samples) {
  if (interrupted || !open_ok) return;
  if (samples > OUTPUT_SAMPLES) {
    printf("%s::write_samples samples=%d > OUTPUT_SAMPLES=%d\n", class_name,
           samples, OUTPUT_SAMPLES);
    return;
  }
  if (samples <= 0) return;
  int frame_bytes = channels * bits / 8;
  buffer_lock->lock(location[2]);
  // Written as a subtraction so that the sum can't overflow; SAMPLES was checked above to be no
  // more than OUTPUT_SAMPLES.
  while (audio_samples > OUTPUT_SAMPLES - samples) {
    if (interrupted) {
      buffer_lock->unlock();
      return;
    }
    buffer_lock->unlock();
    int timed_out = audio_lock->timed_lock(500000, location[3]);
    buffer_lock->lock(location[3]);
    if (timed_out) break;
  }
  if (audio_samples <= OUTPUT_SAMPLES - samples) {
    memcpy(audio_buffer + (long)audio_samples * frame_bytes, data,
           (long)samples * frame_bytes);
    audio_samples += samples;
  }
  buffer_lock->unlock();
  start_lock->unlock();
}

// The flag is set before the wakeups, so a writer that wakes sees it and returns instead of
// waiting again.
void DVOutputQueue::interrupt() {
  interrupted = 1;
  video_lock->unlock();
  audio_lock->unlock();
}

// Picks the frame to send and writes audio into it in place. The caller must hold buffer_lock, and
// keep it while using the result, as a writer may replace the slot. Returns null, with no audio
// taken, when there is nothing to send.
unsigned char *DVOutputQueue::next_frame(int *size, int *encoded) {
  unsigned char *data;
  *encoded = 0;
  if (!have_video) {
    data = blank_frame;
    *size = blank_size;
  } else {
    data = buffer[current_outbuffer];
    *size = data ? buffer_size[current_outbuffer] : 0;
  }
  if (!data || !*size) return nullptr;
  // Audio waits until more than 2048 sample frames are queued. A 25 frames per second picture at
  // 48000 Hz uses 1920, so a full frame's worth is then at hand.
  if (audio_samples > 2048) {
    // Judged by the frame itself, as a compressed frame from the caller need not match is_pal.
    int frame_norm = *size >= DV1394_PAL_FRAME ? 1 : 0;
    int n =
        dv_write_audio(encoder, data, (int16_t *)audio_buffer, audio_samples,
                       channels, bits, samplerate, frame_norm);
    if (n > audio_samples) n = audio_samples;
    int frame_bytes = channels * bits / 8;
    // Moves the remainder to the front: with 5000 queued and 1920 taken, 3080 are left. The
    // regions overlap, hence memmove.
    memmove(audio_buffer, audio_buffer + (long)n * frame_bytes,
            (long)(audio_samples - n) * frame_bytes);
    audio_samples -= n;
    *encoded = n;
  }
  return data;
}

// Call with buffer_lock held, after the frame has been copied out, since this marks its slot free.
// The position advances only if the next slot is filled; otherwise it steps back and the same
// frame is sent again. With 3 slots and position 2, an empty slot 0 returns it to 2.
void DVOutputQueue::frame_sent() {
  if (!have_video) return;
  buffer_valid[current_outbuffer] = 0;
  current_outbuffer = increment_counter(current_outbuffer);
  if (buffer_valid[current_outbuffer])
    video_lock->unlock();
  else
    current_outbuffer = decrement_counter(current_outbuffer);
}

// One constructor serves a video device and the other an audio device. The pointer that is not
// null later tells get_dv1394 whose settings to read.
Device1394Output::Device1394Output(VideoDevice *device)
    : DVOutputQueue("Device1394Output", device, nullptr), Thread(1, 0, 0) {
  file = nullptr;
  channel = 0;
  memset(&status, 0, sizeof(status));
  memset(&talk, 0, sizeof(talk));
  memset(&queue, 0, sizeof(queue));
  packet_sizes[0] = 0;
  output_buffer = nullptr;
  unqueued_buffers = 0;
  cip_n = cip_d = cip_counter = 0;
  f50_60 = 0;
  continuity_counter = 0;
  position_presented = nullptr;
  set_ioctls();
}

Device1394Output::Device1394Output(AudioDevice *device)
    : DVOutputQueue("Device1394Output", nullptr, device), Thread(1, 0, 0) {
  file = nullptr;
  channel = 0;
  memset(&status, 0, sizeof(status));
  memset(&talk, 0, sizeof(talk));
  memset(&queue, 0, sizeof(queue));
  packet_sizes[0] = 0;
  output_buffer = nullptr;
  unqueued_buffers = 0;
  cip_n = cip_d = cip_counter = 0;
  f50_60 = 0;
  continuity_counter = 0;
  position_presented = nullptr;
  set_ioctls();
}

// The wait request takes a wait block of its own, not the queue block.
static int wait_buffer(Device1394File *file, unsigned long code,
                       const Video1394Queue &queue) {
  Video1394Wait wait = {queue.channel, queue.buffer, 0, 0};
  return file->request(code, &wait);
}

Device1394Output::~Device1394Output() {
  // The thread notices at its next frame; it waits in no request longer.
  done = 1;
  start_lock->unlock();
  // The thread uses the file, the mapping and the locks, so it has to end before any of them go.
  join();
  if (file) {
    // queue.buffer is the next buffer to fill, so the last one queued is the one before it,
    // wrapping from 0 to the end of the ring. Waiting for it lets queued frames play out before
    // the mapping goes.
    queue.buffer =
        queue.buffer > 0 ? queue.buffer - 1 : (uint32_t)(total_buffers - 1);
    if (get_dv1394()) {
      // Waits for one frame less than the ring holds, 3 for a ring of 4, or 0 if the status was
      // never filled in.
      long frames =
          status.init.n_frames > 0 ? (long)status.init.n_frames - 1 : 0;
      if (file->request(DV1394_IOC_WAIT_FRAMES, (void *)frames) < 0)
        fprintf(stderr,
                "Device1394Output::close_all: DV1394_WAIT_FRAMES %i: %s",
                total_buffers, strerror(errno));
      file->unmap();
      if (file->request(DV1394_IOC_SHUTDOWN, 0) < 0)
        perror("Device1394Output::close_all: DV1394_SHUTDOWN");
    } else {
      if (wait_buffer(file, wait_buffer_code, queue) < 0)
        fprintf(stderr,
                "Device1394::close_all: VIDEO1394_TALK_WAIT_BUFFER: %s\n",
                strerror(errno));
      file->unmap();
      if (file->request(untalk_channel_code, &talk.channel) < 0)
        perror("Device1394::close_all: VIDEO1394_UNTALK_CHANNEL");
    }
    delete file;
  }
  delete[] position_presented;
}

int Device1394Output::get_dv1394() {
  if (audio_device) return audio_device->out_settings->driver == AUDIO_DV1394;
  if (video_device) return video_device->out_config->driver == PLAYBACK_DV1394;
  return 0;
}

// Reads the leading decimal digits of TEXT.
static int leading_number(const char *text) {
  int value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  return value;
}

int Device1394Output::uses_new_codes(const char *release) {
  const char *dot = strchr(release, '.');
  if (!dot) return 1;
  int major = leading_number(release);
  // These stand in when there is no second dot, so a plain 2.4 is treated as 2.6.7 and gets the
  // new codes.
  int minor = 6, point = 7;
  const char *second = strchr(dot + 1, '.');
  if (second) {
    minor = leading_number(dot + 1);
    point = leading_number(second + 1);
  }
  // Releases from 2.4.23 on have the current codes; versions compare field
  // by field, so 3.x and later count as current too.
  if (major != 2) return major > 2;
  if (minor != 4) return minor > 4;
  return point >= 23;
}

// Chooses all four request codes together, so old and new ones are never mixed. If the release
// can't be read, the new ones are used.
void Device1394Output::set_ioctls() {
  struct utsname name;
  int new_codes = uname(&name) == 0 ? uses_new_codes(name.release) : 1;
  talk_channel_code =
      new_codes ? VIDEO1394_TALK_CHANNEL_NEW : VIDEO1394_TALK_CHANNEL_OLD;
  untalk_channel_code =
      new_codes ? VIDEO1394_UNTALK_CHANNEL_NEW : VIDEO1394_UNTALK_CHANNEL_OLD;
  queue_buffer_code = new_codes ? VIDEO1394_TALK_QUEUE_BUFFER_NEW
                                : VIDEO1394_TALK_QUEUE_BUFFER_OLD;
  wait_buffer_code = new_codes ? VIDEO1394_TALK_WAIT_BUFFER_NEW
                               : VIDEO1394_TALK_WAIT_BUFFER_OLD;
}

// Returns 1 only when the device can't be opened. Failed requests and a failed mapping are just
// reported, and the thread still starts.
int Device1394Output::open(const char *path, int port, int channel, int length,
                           int channels, int bits, int samplerate, int syt) {
  (void)port;
  int dv1394 = get_dv1394();
  // For dv1394 the value also sets the delay, in units of 2048 samples, that run subtracts for the
  // audio clock, so it is held to 2 or 3.
  if (dv1394 && syt != 2 && syt != 3) syt = 3;
  set_format(length, channels, bits, samplerate, syt);
  this->channel = channel;
  if (file) return 0;
  file = Bus1394::current()->open_device(path);
  if (!file) {
    fprintf(stderr, "Device1394Output::open path=%s: %s\n", path,
            strerror(errno));
    return 1;
  }
  talk = {
      (uint32_t)channel,     0, (uint32_t)total_buffers, VIDEO1394_BUFFER_SIZE,
      VIDEO1394_PACKET_SIZE, 0, (uint32_t)syt,           4};
  queue.channel = channel;
  // encrypt fills this array for each buffer, and the queue request hands it to the driver.
  queue.packet_sizes = packet_sizes;
  int frame_size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  if (dv1394) {
    DV1394Init init = {DV1394_API_VERSION,
                       (uint32_t)channel,
                       (uint32_t)total_buffers,
                       (uint32_t)is_pal,
                       0,
                       0,
                       (uint32_t)syt};
    if (file->request(DV1394_IOC_INIT, &init) < 0)
      perror("Device1394Output::open DV1394_INIT");
    if (file->request(DV1394_IOC_GET_STATUS, &status) < 0)
      perror("Device1394Output::open DV1394_GET_STATUS");
    output_buffer = file->map((long)total_buffers * frame_size);
    // Zeroed, so the clock reads 0 for a slot not yet sent. It stays null for the other driver,
    // which get_audio_position tests.
    position_presented = new int[total_buffers]();
  } else {
    if (file->request(talk_channel_code, &talk) < 0)
      perror("Device1394Output::open VIDEO1394_TALK_CHANNEL:");
    output_buffer = file->map((long)total_buffers * VIDEO1394_BUFFER_SIZE);
  }
  if (!output_buffer) perror("Device1394Output::open mmap");
  queue.buffer = 0;
  continuity_counter = 0;
  cip_counter = 0;
  unqueued_buffers = total_buffers;
  allocate();
  // Set only after allocate, because from now on writers use the encoder and buffers.
  open_ok = 1;
  start();
  return 0;
}

void Device1394Output::run() {
  int dv1394 = get_dv1394();
  int frame_size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  // Sleeps until the first write, or until the destructor wakes it with done set and the loop is
  // skipped.
  start_lock->lock("Device1394Output::run");
  while (!done) {
    buffer_lock->lock("Device1394Output::run 1");
    int size = 0, encoded = 0;
    unsigned char *data = next_frame(&size, &encoded);
    // dv1394 names the slot to fill, while for the other driver this class counts the slots
    // itself.
    int index = dv1394 ? status.first_clear_frame : (int)queue.buffer;
    // Nothing goes outside the mapped memory, whatever the driver reports.
    int sendable = data && output_buffer && index >= 0 && index < total_buffers;
    if (data) {
      // Taken inside buffer_lock; get_audio_position takes position_lock alone, so the two can't
      // deadlock.
      position_lock->lock("Device1394Output::run");
      if (dv1394 && index >= 0 && index < total_buffers) {
        // Estimates what is being heard when this slot plays: with 10000 samples written and syt 3
        // it is 10000 - 6144 = 3856. Early frames would give a negative number and are recorded as
        // 0.
        int presented = samples_written - syt * 2048;
        position_presented[index] = presented > 0 ? presented : 0;
      }
      samples_written += encoded;
      position_lock->unlock();
      // Signalled for each frame, even one that took no audio; a waiting writer checks the room
      // again itself.
      audio_lock->unlock();
      if (sendable) {
        if (dv1394) {
          int bytes = size < frame_size ? size : frame_size;
          memcpy(output_buffer + (long)index * frame_size, data, bytes);
        } else {
          encrypt(output_buffer + (long)index * VIDEO1394_BUFFER_SIZE, data,
                  size);
        }
      }
      frame_sent();
    }
    buffer_lock->unlock();
    if (!data) {
      // Nothing written yet into the slot: look again shortly.
      usleep(1000);
      continue;
    }

    unqueued_buffers--;
    if (dv1394) {
      if (file->request(DV1394_IOC_SUBMIT_FRAMES, (void *)1) < 0)
        perror("Device1394Output::run DV1394_SUBMIT_FRAMES");
      if (file->request(DV1394_IOC_WAIT_FRAMES, (void *)1) < 0)
        perror("Device1394Output::run DV1394_WAIT_FRAMES");
      // The audio clock reads the frame in use from the status block.
      DV1394Status fresh = status;
      if (file->request(DV1394_IOC_GET_STATUS, &fresh) < 0)
        perror("Device1394Output::run DV1394_GET_STATUS");
      position_lock->lock("Device1394Output::run 2");
      status = fresh;
      position_lock->unlock();
      unqueued_buffers++;
    } else {
      if (file->request(queue_buffer_code, &queue) < 0)
        perror("Device1394Output::run VIDEO1394_TALK_QUEUE_BUFFER");
      queue.buffer = (queue.buffer + 1) % total_buffers;
      // Blocks only when all buffers are queued. With 4 buffers the fourth pass brings
      // queue.buffer back to 0, the oldest one, and the wait for it makes it free to refill.
      if (unqueued_buffers <= 0) {
        if (wait_buffer(file, wait_buffer_code, queue) < 0)
          perror("Device1394::run VIDEO1394_TALK_WAIT_BUFFER");
        unqueued_buffers++;
      }
    }
  }
}

// With dv1394 the position is the one recorded for the slot the driver is playing, or 0 if it
// names none in the ring. Otherwise it is the count of samples put into frames so far.
int Device1394Output::get_audio_position() {
  position_lock->lock("Device1394Output::get_audio_position");
  int result = samples_written;
  if (get_dv1394() && position_presented) {
    int active = status.active_frame;
    result =
        active >= 0 && active < total_buffers ? position_presented[active] : 0;
  }
  position_lock->unlock();
  return result;
}

// Cuts one DV frame into fixed-size packet slots, each with an 8-byte header, and mixes in
// header-only packets to hold the average data rate. Sets packet_sizes to match.
void Device1394Output::encrypt(unsigned char *output, unsigned char *data,
                               int data_size) {
  // True only for the first frame after open: the counter is reduced only when it exceeds cip_d,
  // so it never returns to 0. The pacing thus runs on from frame to frame.
  if (cip_counter == 0) {
    if (is_pal) {
      cip_n = 1;
      cip_d = 16;
      f50_60 = 0x80;
    } else {
      cip_n = 2436;
      cip_d = 38400;
      f50_60 = 0;
    }
    cip_counter = cip_n;
  }
  int frame_size = is_pal ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  long copied = 0;
  int packet = 0;
  while (packet < VIDEO1394_PACKETS && copied < frame_size) {
    unsigned char *out = output + VIDEO1394_PACKET_SIZE * packet;
    const unsigned char header[8] = {0x01, 0x78,   0x00, continuity_counter,
                                     0x80, f50_60, 0xFF, 0xFF};
    memcpy(out, header, 8);
    // For PAL the counter climbs from 1 to 17 over 16 data packets, then one empty packet takes it
    // back to 1. For NTSC it starts at 2436, passes 38400 after 15 data packets, and the empty one
    // leaves 576, so the next group has 16.
    if (cip_counter <= cip_d) {
      // Raised only for data packets, after the header was copied, so an empty packet carries the
      // number of the data packet that follows it.
      continuity_counter++;
      cip_counter += cip_n;
      // A short frame is padded rather than read past its end.
      long left = data_size - copied;
      long take =
          left < DV1394_PAYLOAD ? (left > 0 ? left : 0) : DV1394_PAYLOAD;
      if (take) memcpy(out + 8, data + copied, take);
      if (take < DV1394_PAYLOAD)
        memset(out + 8 + take, 0xFF, DV1394_PAYLOAD - take);
      // Counts a full payload even when part of it was padding, so a short frame still yields a
      // whole frame's packets.
      copied += DV1394_PAYLOAD;
      packet_sizes[packet] = 8 + DV1394_PAYLOAD;
    } else {
      cip_counter -= cip_d;
      packet_sizes[packet] = 8;
    }
    packet++;
  }
  // A zero marks the end of the list. When all VIDEO1394_PACKETS are used it lands one past them,
  // so the array needs that extra element.
  packet_sizes[packet] = 0;
}
