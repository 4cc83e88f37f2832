/*
 * Captures and plays motion-JPEG frames through buffers that the card shares with the program by
 * mapping. On capture, a thread waits for the card, copies each usable frame into a ring of its
 * own and gives the card its buffer back; read_buffer takes the oldest frame from the ring. On
 * playback, write_buffer compresses a frame if needed, copies it into the next mapped buffer and
 * queues that. The card is opened by the first read or write, not by open_input or open_output.
 * The tuner lock keeps reads and writes apart from channel and picture changes, which close and
 * reopen the card; the ring and the frame count have locks of their own.
 */
#include "editor/devices/vdevicebuz.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>

#include "base/mutex.h"
#include "base/timer.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/captureport.h"
#include "editor/devices/channel.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "movcore/mjpeg.h"

// The most capture buffers asked for: each is a quarter megabyte in the
// card and again in the ring.
#define BUZ_MAX_CAPTURE_BUFFERS 64

// Holds the configured length to 1..64: 0 gives 1, 20 stays 20 and 100 gives 64. The ring and the
// request to the card both use it, so the ring has as many slots as the card is asked for.
static int capture_buffers(VideoDevice *device) {
  int count = device->in_config->capture_length;
  if (count < 1) return 1;
  return count > BUZ_MAX_CAPTURE_BUFFERS ? BUZ_MAX_CAPTURE_BUFFERS : count;
}

// ---- Capture thread ----

VDeviceBUZInput::VDeviceBUZInput(VDeviceBUZ *device)
    : Thread(1, 1, 0), device(device) {
  total_buffers = capture_buffers(device->device);
  buffer = new char *[total_buffers];
  buffer_size = new int[total_buffers];
  for (int i = 0; i < total_buffers; i++) {
    buffer[i] = new char[JPEGCARD_BUFFER_SIZE];
    // A size of 0 marks a slot as empty. The thread fills only empty slots and get_buffer reports
    // a frame only for a nonzero size, so no separate count of stored frames is needed.
    buffer_size[i] = 0;
  }
  current_inbuffer = 0;
  current_outbuffer = 0;
  buffer_lock = new Mutex("VDeviceBUZInput::buffer_lock");
  done = 0;
}

VDeviceBUZInput::~VDeviceBUZInput() {
  // The flag has to be set before the interrupt. The other way round, the woken thread could find
  // it still clear and go back to waiting for a frame.
  __atomic_store_n(&done, 1, __ATOMIC_SEQ_CST);
  if (running()) {
    // The interrupt ends the thread's wait for a frame; the flag ends its
    // loop.
    device->jvideo_fd->interrupt();
    // The thread copies into the ring and takes its lock, so neither may be freed before it has
    // ended.
    join();
  }
  for (int i = 0; i < total_buffers; i++) delete[] buffer[i];
  delete[] buffer;
  delete[] buffer_size;
  delete buffer_lock;
}

void VDeviceBUZInput::start() { Thread::start(); }

// Wraps at the end of the ring: with 4 slots, 3 is followed by 0.
void VDeviceBUZInput::increment_counter(int *counter) {
  (*counter)++;
  if (*counter >= total_buffers) *counter = 0;
}

void VDeviceBUZInput::decrement_counter(int *counter) {
  (*counter)--;
  if (*counter < 0) *counter = total_buffers - 1;
}

void VDeviceBUZInput::run() {
  CapturePort *port = device->jvideo_fd;
  int failing = 0;
  while (!__atomic_load_n(&done, __ATOMIC_SEQ_CST)) {
    JPEGSyncBlock sync;
    memset(&sync, 0, sizeof(sync));
    int result = port->request(JPEGREQ_SYNC, &sync);
    if (result < 0) {
      // A failed request is also how the destructor's interrupt shows up here, so the flag is
      // looked at before the failure is reported.
      if (__atomic_load_n(&done, __ATOMIC_SEQ_CST)) break;
      // One message for a run of failures, and no busy loop through it.
      if (!failing) perror("VDeviceBUZInput::run BUZIOC_SYNC");
      failing = 1;
      Timer::delay(10);
      continue;
    }
    failing = 0;

    int stored = 0;
    buffer_lock->lock("VDeviceBUZInput::run");
    // A buffer number or a length the card's buffers cannot hold is not
    // copied from: the frame is dropped.
    if (sync.frame >= (uint32_t)device->input_buffers || !sync.length ||
        sync.length > JPEGCARD_BUFFER_SIZE) {
      fprintf(stderr,
              "VDeviceBUZInput::run: frame of %lu bytes in buffer %lu "
              "dropped\n",
              sync.length, sync.frame);
    } else if (!buffer_size[current_inbuffer]) {
      // Buffer n of the card begins n * 262144 bytes into the mapping, so frame 2 is copied from
      // offset 524288. When the current slot is still full this branch is not reached: the new
      // frame is lost and the older ones stay in order.
      memcpy(buffer[current_inbuffer],
             device->input_buffer + (long)sync.frame * JPEGCARD_BUFFER_SIZE,
             sync.length);
      buffer_size[current_inbuffer] = sync.length;
      increment_counter(&current_inbuffer);
      stored = 1;
    }
    buffer_lock->unlock();

    // The buffer goes back to the card whether its frame was stored or dropped, or the card would
    // run out of buffers to fill. This comes after the copy, since a queued buffer may be
    // overwritten. A number outside the mapped buffers is not sent back.
    if (sync.frame < (uint32_t)device->input_buffers) {
      int32_t number = sync.frame;
      if (port->request(JPEGREQ_QBUF_CAPT, &number) < 0)
        perror("VDeviceBUZInput::run BUZIOC_QBUF_CAPT");
    }
    // Announced only once the slot is filled and the ring's lock released, so a reader woken by it
    // finds the frame.
    if (stored) device->frame_arrived();
  }
}

// Hands out a pointer into the ring, not a copy. The slot keeps its nonzero size until put_buffer,
// and the thread does not write to such a slot, so the data holds still after the lock is
// released. Returns 1 when there is no frame.
int VDeviceBUZInput::get_buffer(char **data, int *size) {
  // Frames are stored in ring order, so the slot after the last one handed
  // out holds the oldest stored frame, if any.
  buffer_lock->lock("VDeviceBUZInput::get_buffer");
  *data = buffer[current_outbuffer];
  *size = buffer_size[current_outbuffer];
  buffer_lock->unlock();
  return *size ? 0 : 1;
}

// To be called only after a get_buffer that returned 0, and after the data has been used.
// Releasing an empty slot would move the reading position past the place where the next frame is
// stored.
void VDeviceBUZInput::put_buffer() {
  buffer_lock->lock("VDeviceBUZInput::put_buffer");
  buffer_size[current_outbuffer] = 0;
  increment_counter(&current_outbuffer);
  buffer_lock->unlock();
}

// ---- Driver ----

VDeviceBUZ::VDeviceBUZ(VideoDevice *device) : VDeviceBase(device) {
  render_strategies = new ArrayList<int>;
  render_strategies->append(5);
  tuner_lock = new Mutex("VDeviceBUZ::tuner_lock");
  // Set here because reset_parameters leaves this pointer alone; close_all deletes the frame
  // itself.
  user_frame = nullptr;
  reset_parameters();
}

VDeviceBUZ::~VDeviceBUZ() {
  close_all();
  delete tuner_lock;
  delete render_strategies;
}

// Overwrites the pointers without freeing anything, so what they held must have been released
// before. close_all does that and then calls this.
int VDeviceBUZ::reset_parameters() {
  jvideo_fd = nullptr;
  input_buffer = nullptr;
  output_buffer = nullptr;
  temp_frame = nullptr;
  mjpeg = nullptr;
  input_thread = nullptr;
  memset(&bparm, 0, sizeof(bparm));
  breq.count = breq.size = 0;
  total_loops = 0;
  output_number = 0;
  input_buffers = 0;
  input_mapped = 0;
  // The middle of the 16-bit range, 32768, which is also what tv_picture_word gives for a neutral
  // 0. Closing the driver therefore forgets an earlier set_picture.
  brightness = hue = color = contrast = whiteness = 0x8000;
  return 0;
}

// A norm that is none of the three is sent as NTSC.
int VDeviceBUZ::get_norm(int norm) {
  switch (norm) {
    case NTSC:
      return TVMODE_NTSC;
    case PAL:
      return TVMODE_PAL;
    case SECAM:
      return TVMODE_SECAM;
  }
  return TVMODE_NTSC;
}

int VDeviceBUZ::get_inputs(ArrayList<Channel *> *inputs) {
  static const char *names[] = {"Composite", "S-Video"};
  for (const char *name : names) {
    Channel *input = new Channel;
    strcpy(input->device_name, name);
    inputs->append(input);
  }
  return 0;
}

// Puts the second field of a JPEG frame in front of the first. With 1000 bytes and the second
// field at 600, bytes 600..999 go to the start of OUT and bytes 0..599 follow at 400. If no second
// field is found inside the data, the frame is copied unchanged. OUT needs room for SIZE bytes and
// must not overlap IN.
void VDeviceBUZ::swap_fields(unsigned char *out, unsigned char *in, long size) {
  int field2 = mjpeg_get_field2(in, (int)size);
  if (field2 <= 0 || field2 >= size) {
    memcpy(out, in, size);
    return;
  }
  memcpy(out, in + field2, size - field2);
  memcpy(out + size - field2, in, field2);
}

// Only marks which channel and picture settings apply to this card. The result is 0 even when the
// card is absent; that shows up at the first read.
int VDeviceBUZ::open_input() {
  if (Channel *channel = device->channel)
    channel->use_norm = channel->use_input = 1;
  if (PictureConfig *picture = device->picture) {
    picture->use_brightness = picture->use_contrast = 1;
    picture->use_color = picture->use_hue = picture->use_whiteness = 1;
  }
  return 0;
}

int VDeviceBUZ::open_output() { return 0; }

// The callers hold the tuner lock. A null CHANNEL sends no channel request, which leaves input and
// norm as the card has them. When the port cannot be opened, jvideo_fd stays null and the next
// read tries again. Later failures are reported, but the port stays open.
int VDeviceBUZ::open_input_core(Channel *channel) {
  const char *path = device->in_config->buz_in_device;
  jvideo_fd = CapturePorts::open(path, O_RDONLY);
  if (!jvideo_fd) {
    // Tried again at every read: said once until an opening succeeds.
    if (!open_failed)
      fprintf(stderr, "VDeviceBUZ::open_input %s: %s\n", path, strerror(errno));
    open_failed = 1;
    return 1;
  }
  open_failed = 0;
  get_inputs(&device->inputs);

  if (channel) {
    TVChannelBlock block;
    memset(&block, 0, sizeof(block));
    block.channel = channel->input;
    block.norm = get_norm(channel->norm);
    // Sent twice: the card takes the norm only at the second.
    for (int i = 0; i < 2; i++)
      if (jvideo_fd->request(TVREQ_SCHAN, &block) < 0)
        perror("VDeviceBUZ::open_input_core VIDIOCSCHAN ");
  }

  // Read first, so that the words not set below go back as the card returned them.
  if (jvideo_fd->request(JPEGREQ_G_PARAMS, &bparm) < 0)
    perror("VDeviceBUZ::open_input BUZIOC_G_PARAMS");
  bparm.decimation = 0;
  bparm.horizontal_decimation = 1;
  bparm.vertical_decimation = 1;
  bparm.temporal_decimation = 1;
  // A buffer holds two fields, so the height set below is that of one field: 480 lines are sent as
  // 240.
  bparm.field_per_buff = 2;
  bparm.img_x = 0;
  bparm.img_y = 0;
  bparm.img_width = device->in_config->w;
  // One field a buffer half.
  bparm.img_height = device->in_config->h / 2;
  bparm.quality = device->quality;
  bparm.odd_even = 0;
  bparm.app_length = 0;
  memset(bparm.app_data, 0, sizeof(bparm.app_data));
  if (jvideo_fd->request(JPEGREQ_S_PARAMS, &bparm) < 0)
    perror("VDeviceBUZ::open_input BUZIOC_S_PARAMS");

  int wanted = capture_buffers(device);
  breq.count = wanted;
  breq.size = JPEGCARD_BUFFER_SIZE;
  // Stays 0 until the buffers are both granted and mapped. A failure at either step thus ends in
  // the early return below, with no capture thread.
  input_buffers = 0;
  if (jvideo_fd->request(JPEGREQ_REQBUFS, &breq) < 0) {
    perror("VDeviceBUZ::open_input BUZIOC_REQBUFS");
  } else if (!breq.count || breq.count > (uint32_t)wanted ||
             breq.size != JPEGCARD_BUFFER_SIZE) {
    // Buffers of another size would be read out of their bounds.
    fprintf(stderr,
            "VDeviceBUZ::open_input BUZIOC_REQBUFS: the card gave %lu "
            "buffers of %lu bytes\n",
            breq.count, breq.size);
  } else {
    // The mapping is sized by what the card granted, which may be less than was asked: 4 buffers
    // make 1048576 bytes. The length is kept because unmapping needs it.
    input_mapped = (long)breq.count * breq.size;
    input_buffer = (char *)jvideo_fd->map(input_mapped, 0);
    if (!input_buffer) {
      perror("VDeviceBUZ::open_input mmap");
      input_mapped = 0;
    } else {
      input_buffers = breq.count;
    }
  }

  TVPictureBlock picture;
  memset(&picture, 0, sizeof(picture));
  // The block is read before it is written so that depth and palette, which are not set here, keep
  // the card's values.
  if (jvideo_fd->request(TVREQ_GPICT, &picture) < 0)
    perror("VDeviceBUZ::set_picture VIDIOCGPICT");
  picture.brightness = brightness;
  picture.hue = hue;
  picture.colour = color;
  picture.contrast = contrast;
  picture.whiteness = whiteness;
  if (jvideo_fd->request(TVREQ_SPICT, &picture) < 0)
    perror("VDeviceBUZ::set_picture VIDIOCSPICT");
  if (jvideo_fd->request(TVREQ_GPICT, &picture) < 0)
    perror("VDeviceBUZ::set_picture VIDIOCGPICT");

  // Without buffers the card has nothing to capture into: reads find no
  // frame.
  if (!input_buffers) return 0;
  // The thread gives back only buffers the card has already filled, so all of them have to be
  // queued once here to get the cycle going.
  for (int i = 0; i < input_buffers; i++) {
    int32_t number = i;
    if (jvideo_fd->request(JPEGREQ_QBUF_CAPT, &number) < 0)
      perror("VDeviceBUZ::open_input BUZIOC_QBUF_CAPT");
  }
  // Made last: the thread reads the port, the mapping and the buffer count without a lock, so
  // these must not change while it runs.
  input_thread = new VDeviceBUZInput(this);
  input_thread->start();
  return 0;
}

// The order matters. Deleting the thread object interrupts the port and joins, so the port and the
// mapping must still exist; unmapping needs the port as well, so that goes last. The tuner lock
// may be held meanwhile, because the capture thread does not take it.
int VDeviceBUZ::close_input_core() {
  delete input_thread;
  input_thread = nullptr;
  if (input_buffer) jvideo_fd->unmap(input_buffer, input_mapped);
  input_buffer = nullptr;
  input_mapped = 0;
  input_buffers = 0;
  // Only a capturing device gives up the port here. A playing one leaves it to close_output_core,
  // as close_all runs both.
  if (device->capture_requested && jvideo_fd) {
    delete jvideo_fd;
    jvideo_fd = nullptr;
  }
  return 0;
}

// The callers hold the tuner lock. The result is 0 even when the card refuses the buffers:
// output_buffer is then null and write_buffer drops its frames. As the port stays open, buffers
// are asked for again only after a channel or picture change or a close.
int VDeviceBUZ::open_output_core(Channel *channel) {
  total_loops = 0;
  output_number = 0;
  jvideo_fd = CapturePorts::open(device->out_config->buz_out_device, O_RDWR);
  if (!jvideo_fd) {
    // Tried again at every write: said once until an opening succeeds.
    if (!open_failed) perror("VDeviceBUZ::open_output");
    open_failed = 1;
    return 1;
  }
  open_failed = 0;

  if (channel) {
    TVChannelBlock block;
    memset(&block, 0, sizeof(block));
    block.channel = channel->input;
    // Unlike in get_norm, a norm that is neither NTSC nor SECAM is sent as PAL.
    block.norm = channel->norm == NTSC    ? TVMODE_NTSC
                 : channel->norm == SECAM ? TVMODE_SECAM
                                          : TVMODE_PAL;
    if (jvideo_fd->request(TVREQ_SCHAN, &block) < 0)
      perror("VDeviceBUZ::open_output_core VIDIOCSCHAN ");
  }

  // The exact count is required, where capture accepts fewer, because write_buffer steps through
  // BUZ_OUTPUT_BUFFERS buffers and the mapping has that fixed length.
  breq.count = BUZ_OUTPUT_BUFFERS;
  breq.size = JPEGCARD_BUFFER_SIZE;
  if (jvideo_fd->request(JPEGREQ_REQBUFS, &breq) < 0) {
    perror("VDeviceBUZ::open_output BUZIOC_REQBUFS");
  } else if (breq.count != BUZ_OUTPUT_BUFFERS ||
             breq.size != JPEGCARD_BUFFER_SIZE) {
    fprintf(stderr,
            "VDeviceBUZ::open_output BUZIOC_REQBUFS: the card gave %lu "
            "buffers of %lu bytes\n",
            breq.count, breq.size);
  } else {
    output_buffer = (char *)jvideo_fd->map(
        (long)BUZ_OUTPUT_BUFFERS * JPEGCARD_BUFFER_SIZE, 1);
    if (!output_buffer) perror("VDeviceBUZ::open_output mmap");
  }

  if (jvideo_fd->request(JPEGREQ_G_PARAMS, &bparm) < 0)
    perror("VDeviceBUZ::open_output BUZIOC_G_PARAMS");
  bparm.decimation = 1;
  bparm.horizontal_decimation = 1;
  bparm.vertical_decimation = 1;
  bparm.temporal_decimation = 1;
  bparm.field_per_buff = 2;
  bparm.img_x = 0;
  bparm.img_y = 0;
  bparm.img_width = device->output_w;
  // The height of one field, as for capture: 576 lines are sent as 288. The quality is not set
  // here, since write_buffer does the compressing.
  bparm.img_height = device->output_h / 2;
  bparm.odd_even = 0;
  if (jvideo_fd->request(JPEGREQ_S_PARAMS, &bparm) < 0)
    perror("VDeviceBUZ::open_output BUZIOC_S_PARAMS");
  return 0;
}

int VDeviceBUZ::close_output_core() {
  if (output_buffer)
    jvideo_fd->unmap(output_buffer,
                     (long)BUZ_OUTPUT_BUFFERS * JPEGCARD_BUFFER_SIZE);
  output_buffer = nullptr;
  if (device->output_requested && jvideo_fd) {
    delete jvideo_fd;
    jvideo_fd = nullptr;
  }
  delete temp_frame;
  temp_frame = nullptr;
  // The compressor is tied to the output size and quality it was made with. Dropping it lets the
  // next uncompressed frame make one from the current settings.
  if (mjpeg) mjpeg_delete(mjpeg);
  mjpeg = nullptr;
  // The frame handed out for rendering stays: the renderer may be drawing
  // into it while a channel change reopens the card.
  return 0;
}

// Both sides are closed whichever was in use, as each skips what it does not find. The frame for
// rendering goes here too, so nobody may be drawing into it any longer.
int VDeviceBUZ::close_all() {
  close_input_core();
  close_output_core();
  // A port of a device opened for neither side.
  delete jvideo_fd;
  delete user_frame;
  user_frame = nullptr;
  reset_parameters();
  return 0;
}

// Returns 1 when FRAME was filled, 0 when no frame was waiting. The slot is given back only after
// the copy, because the capture thread may refill it from then on. Called with the tuner lock
// held, which keeps input_thread from being deleted meanwhile.
int VDeviceBUZ::take_frame(VFrame *frame) {
  char *data = nullptr;
  int size = 0;
  if (!input_thread || input_thread->get_buffer(&data, &size)) return 0;
  frame->allocate_compressed_data(size);
  if (device->field_order)
    swap_fields(frame->get_data(), (unsigned char *)data, size);
  else
    memcpy(frame->get_data(), data, size);
  frame->set_compressed_size(size);
  input_thread->put_buffer();
  return 1;
}

uint64_t VDeviceBUZ::frames_seen() {
  std::lock_guard<std::mutex> hold(frame_mutex);
  return frames_stored;
}

// Waits for the count to differ from SEEN, not just for a wakeup. If SEEN is 7 and the count is
// already 8, it returns at once. It also returns after frame_timeout microseconds without telling
// the two apart, so the caller has to look for a frame again.
void VDeviceBUZ::wait_frame(uint64_t seen) {
  std::unique_lock<std::mutex> hold(frame_mutex);
  frame_stored.wait_for(hold, std::chrono::microseconds(frame_timeout),
                        [&] { return frames_stored != seen; });
}

void VDeviceBUZ::frame_arrived() {
  std::lock_guard<std::mutex> hold(frame_mutex);
  // Changed under the mutex the waiter tests it with, so a frame cannot slip in between that test
  // and the start of the wait.
  frames_stored++;
  frame_stored.notify_all();
}

// The result is 0 with or without a frame; when none came, FRAME is left as it was.
int VDeviceBUZ::read_buffer(VFrame *frame) {
  // Counted before the first look, so that a frame stored after it ends
  // the wait at once.
  uint64_t seen = frames_seen();
  tuner_lock->lock("VDeviceBUZ::read_buffer");
  if (!jvideo_fd) open_input_core(nullptr);
  int got = take_frame(frame);
  if (!got && input_thread) {
    // The wait is made without the tuner lock: a channel or picture change
    // meanwhile reopens the card at once, and the frame is then taken from
    // the new capture thread.
    tuner_lock->unlock();
    wait_frame(seen);
    tuner_lock->lock("VDeviceBUZ::read_buffer 2");
    // The capture thread may have been replaced or be gone after the wait, so take_frame checks
    // the pointer afresh.
    got = take_frame(frame);
  }
  tuner_lock->unlock();
  // Keeps a caller that reads in a loop from spinning when the card cannot be opened or delivers
  // nothing.
  if (!got) Timer::delay(retry_pause);
  return 0;
}

// A frame that cannot be shown is dropped and the result is still 0, so one bad frame does not
// count as a failed write.
int VDeviceBUZ::write_buffer(VFrame *frame, EDL *) {
  tuner_lock->lock("VDeviceBUZ::write_buffer");
  if (!jvideo_fd) open_output_core(nullptr);
  if (!jvideo_fd || !output_buffer || !frame) {
    tuner_lock->unlock();
    return 0;
  }

  VFrame *jpeg = frame;
  if (frame->get_color_model() != GX_COMPRESSED) {
    // The compressor is made for the output's size, so a frame of another size cannot be given to
    // it.
    if (frame->get_w() != device->output_w ||
        frame->get_h() != device->output_h) {
      fprintf(stderr,
              "VDeviceBUZ::write_buffer: a frame of %dx%d is not the "
              "output's %dx%d\n",
              frame->get_w(), frame->get_h(), device->output_w,
              device->output_h);
      tuner_lock->unlock();
      return 0;
    }
    if (!temp_frame) temp_frame = new VFrame;
    // Made at the first uncompressed frame and kept, so a later change of device->quality takes
    // effect only after close_output_core has dropped it.
    if (!mjpeg) {
      mjpeg = mjpeg_new(device->output_w, device->output_h, 2);
      mjpeg_set_quality(mjpeg, device->quality);
      mjpeg_set_float(mjpeg, 0);
    }
    mjpeg_compress(mjpeg, frame->get_rows(), frame->get_y(), frame->get_u(),
                   frame->get_v(), frame->get_color_model(), device->cpus);
    long size = mjpeg_output_size(mjpeg);
    // Copied into a frame so that compressed and freshly made pictures take the same path below.
    temp_frame->allocate_compressed_data(size);
    memcpy(temp_frame->get_data(), mjpeg_output_buffer(mjpeg), size);
    temp_frame->set_compressed_size(size);
    jpeg = temp_frame;
  }

  long size = jpeg->get_compressed_size();
  // A frame the card's buffer cannot hold whole is not shown: cut short it
  // would be a broken picture.
  if (size <= 0 || size > JPEGCARD_BUFFER_SIZE) {
    fprintf(stderr,
            "VDeviceBUZ::write_buffer: a JPEG frame of %ld bytes does not "
            "fit the card's buffer of %d: dropped\n",
            size, JPEGCARD_BUFFER_SIZE);
    tuner_lock->unlock();
    return 0;
  }
  // Buffer 2 begins at 2 * 262144 = 524288 bytes into the mapping.
  unsigned char *out = (unsigned char *)output_buffer +
                       (long)output_number * JPEGCARD_BUFFER_SIZE;
  if (device->out_config->buz_swap_fields)
    swap_fields(out, jpeg->get_data(), size);
  else
    memcpy(out, jpeg->get_data(), size);

  // Queued only after the copy, so the card does not play a half-written picture.
  int32_t number = output_number;
  if (jvideo_fd->request(JPEGREQ_QBUF_PLAY, &number) < 0)
    perror("VDeviceBUZ::write_buffer BUZIOC_QBUF_PLAY");
  // Moves on even when the request failed, and goes back to buffer 0 after the last one.
  if (++output_number >= BUZ_OUTPUT_BUFFERS) {
    output_number = 0;
    total_loops++;
  }
  tuner_lock->unlock();
  return 0;
}

int VDeviceBUZ::new_output_buffer(VFrame **frame, int colormodel) {
  // The same frame is handed out until another color model is asked for. The old frame is then
  // deleted, and pointers to it are no longer valid.
  if (user_frame && user_frame->get_color_model() != colormodel) {
    delete user_frame;
    user_frame = nullptr;
  }
  if (!user_frame) {
    if (colormodel == GX_COMPRESSED)
      user_frame = new VFrame;
    else
      user_frame = new VFrame(nullptr, device->output_w, device->output_h,
                              colormodel, -1);
  }
  user_frame->set_shm_offset(0);
  *frame = user_frame;
  return 0;
}

void *VDeviceBUZ::get_render_strategies() { return render_strategies; }

// Changes the channel by closing and reopening the card under the tuner lock, so a read or write
// on another thread finds it either before or after the change. A null CHANNEL changes nothing.
int VDeviceBUZ::set_channel(Channel *channel) {
  if (!channel) return 0;
  tuner_lock->lock("VDeviceBUZ::set_channel");
  if (device->capture_requested) {
    close_input_core();
    open_input_core(channel);
  } else {
    close_output_core();
    open_output_core(channel);
  }
  tuner_lock->unlock();
  return 0;
}

int VDeviceBUZ::set_picture(PictureConfig *picture) {
  if (!picture) return 0;
  // Stored under the lock: a read on another thread may be reopening the
  // card with them.
  tuner_lock->lock("VDeviceBUZ::set_picture");
  // Turns -100..100 into the card's 16-bit words: 50 gives 49151. They are only stored here; for
  // capture, the reopening below sends them to the card.
  brightness = tv_picture_word(picture->brightness);
  hue = tv_picture_word(picture->hue);
  color = tv_picture_word(picture->color);
  contrast = tv_picture_word(picture->contrast);
  whiteness = tv_picture_word(picture->whiteness);
  if (device->capture_requested) {
    close_input_core();
    open_input_core(nullptr);
  } else {
    close_output_core();
    open_output_core(nullptr);
  }
  tuner_lock->unlock();
  return 0;
}
