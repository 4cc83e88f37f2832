/*
 * Simulates a television and JPEG capture card in memory, so that code written against CapturePort
 * can run without a device. install() routes port opening to open_port, and the StandinPort it
 * returns passes requests, reads and mappings on to the card. Settings, frame memory, queues and
 * logs live in the card and are guarded by its one mutex; the condition variable changed wakes
 * threads when a port is interrupted, a buffer is queued or the stall state moves. Frame timing is
 * decided in wait_frame, and callers inspect what happened through snapshot copies of the logs.
 */
#include "editor/devices/standincard.h"

#include <errno.h>
#include <string.h>

#include <chrono>

#include "editor/devices/captureport.h"

// One open handle on the card. It holds a plain pointer, and its destructor still locks the card's
// mutex, so the card must outlive its ports. Except for the interrupted flag, the state is shared
// by the ports of one card.
class StandinPort : public CapturePort {
 public:
  explicit StandinPort(StandinCard *card) : card(card), interrupted(0) {}
  ~StandinPort() override {
    std::lock_guard<std::mutex> guard(card->mutex);
    card->port_count--;
  }

  int request(unsigned long code, void *arg) override {
    // A unique_lock rather than a lock_guard, because the request may wait for a frame and the
    // wait has to release the mutex.
    std::unique_lock<std::mutex> lock(card->mutex);
    return card->request(this, code, arg, lock);
  }
  void *map(size_t size, int writable) override {
    std::lock_guard<std::mutex> guard(card->mutex);
    // The memory gets its size from TVREQ_GMBUF or JPEGREQ_REQBUFS, so one of these has to come
    // before mapping. A mapping larger than that memory is refused with EINVAL.
    if (card->fail_map || !size || size > card->memory.size()) {
      errno = EINVAL;
      return nullptr;
    }
    return card->memory.data();
  }
  // The card owns the mapped memory, so there is nothing to give back.
  void unmap(void *, size_t) override {}
  long read(void *data, size_t size) override {
    std::unique_lock<std::mutex> lock(card->mutex);
    if (card->wait_frame(this, lock)) return -1;
    long bytes = StandinCard::frame_bytes(card->picture_block.palette,
                                          card->window_block.width,
                                          card->window_block.height);
    // A short buffer gets the start of the frame, and the rest of that frame is lost: the next
    // read makes a new one.
    if (bytes > (long)size) bytes = size;
    card->fill_frame((uint8_t *)data, bytes);
    return bytes;
  }
  int descriptor() override { return -1; }
  void interrupt() override {
    std::lock_guard<std::mutex> guard(card->mutex);
    // The flag is not cleared again, so later waits on this port also end with EINTR. Other ports
    // have their own flag: the broadcast wakes their waiters, which check and go on waiting.
    interrupted = 1;
    card->changed.notify_all();
  }

  StandinCard *card;
  int interrupted;
};

StandinCard::StandinCard() {
  input_names = {"Television", "Composite1", "S-Video"};
  tuner_inputs = 1;
  max_w = 768;
  max_h = 576;
  ring_frames = 4;
  // Channels 2 and 7 of the NTSC broadcast table.
  signal_frequency[0] = 884;
  // Frequencies count in sixteenths of a megahertz: 55.25 MHz * 16 = 884 and 175.25 MHz * 16 =
  // 2804.
  signal_frequency[1] = 2804;
  reported_length = 0;
  fail_open = 0;
  fail_map = 0;
  delay_ms = 0;
  stall = 0;
  stalled_waiters = 0;
  released = 0;
  open_count = 0;
  port_count = 0;
  current_input = 0;
  current_frequency = 0;
  memset(&tuner_block, 0, sizeof(tuner_block));
  memset(&picture_block, 0, sizeof(picture_block));
  picture_block.brightness = picture_block.hue = picture_block.colour =
      picture_block.contrast = picture_block.whiteness = 32768;
  picture_block.depth = 24;
  picture_block.palette = TVPALETTE_RGB24;
  memset(&audio_block, 0, sizeof(audio_block));
  strcpy(audio_block.name, "Television");
  audio_block.flags = TVAUDIO_MUTE;
  memset(&window_block, 0, sizeof(window_block));
  window_block.width = 320;
  window_block.height = 240;
  memset(&params_block, 0, sizeof(params_block));
  params_block.major_version = 0;
  params_block.minor_version = 9;
  buffers.count = buffers.size = 0;
  frame_serial = 0;
  next_jpeg = 0;
}

// The opener holds a pointer to this card, so it has to be withdrawn before the card is gone.
StandinCard::~StandinCard() { uninstall(); }

void StandinCard::install() { CapturePorts::set_opener(open_port, this); }

void StandinCard::uninstall() { CapturePorts::set_opener(nullptr, nullptr); }

CapturePort *StandinCard::open_port(const char *path, int, void *data) {
  StandinCard *card = (StandinCard *)data;
  std::lock_guard<std::mutex> guard(card->mutex);
  // Failed attempts are counted here too, while port_count goes up for a successful open and down
  // again when the port is deleted.
  card->open_count++;
  card->path = path;
  if (card->fail_open) {
    errno = ENODEV;
    return nullptr;
  }
  card->port_count++;
  return new StandinPort(card);
}

long StandinCard::frame_bytes(int palette, int w, int h) {
  return tv_frame_bytes(palette, w, h);
}

// Blue (or luma) carries the frame's number, green (U) the column and red
// (V) the row.
void StandinCard::fill_frame(uint8_t *data, long room) {
  int w = window_block.width, h = window_block.height;
  // The number wraps after 255, so frame 256 looks like frame 0 in the picture; frame_serial
  // itself keeps counting.
  int number = frame_serial++ & 0xff;
  long pixels = (long)w * h;
  std::vector<uint8_t> frame(frame_bytes(picture_block.palette, w, h));
  uint8_t *out = frame.data();
  switch (picture_block.palette) {
    case TVPALETTE_RGB24:
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          *out++ = number;
          *out++ = x & 0xff;
          *out++ = y & 0xff;
        }
      break;
    case TVPALETTE_YUV422:
      // One step writes four bytes for two pixels. Here and in the planar layouts the chroma is
      // fixed at 100 and 200, so only the luma changes from frame to frame.
      for (long i = 0; i < pixels / 2; i++) {
        *out++ = number;
        *out++ = 100;
        *out++ = number;
        *out++ = 200;
      }
      break;
    default: {
      // What remains after the luma plane is split evenly between the two chroma planes. A 4:2:0
      // frame of 320x240 has 115200 bytes: 76800 luma and 19200 for each chroma plane.
      long chroma = (frame.size() - pixels) / 2;
      memset(out, number, pixels);
      memset(out + pixels, 100, chroma);
      memset(out + pixels + chroma, 200, chroma);
    }
  }
  // The frame is built whole in its own vector and cut here, so the drawing loops above needn't
  // watch the room.
  memcpy(data, frame.data(), room < (long)frame.size() ? room : frame.size());
}

// Returns 0 when a frame may be delivered, or 1 with errno EINTR when the port was interrupted.
// The caller must hold the lock; it is released while waiting, so other requests can change the
// card meanwhile. Interruption is tested first, then the stall, then the caller's condition.
int StandinCard::wait_frame(StandinPort *port,
                            std::unique_lock<std::mutex> &lock,
                            const std::function<bool()> &ready) {
  if (delay_ms)
    changed.wait_for(lock, std::chrono::milliseconds(delay_ms),
                     [&] { return port->interrupted != 0; });
  for (;;) {
    if (port->interrupted) {
      errno = EINTR;
      return 1;
    }
    if (stall && !released) {
      // The count is raised and signalled before sleeping so that wait_stalled can see that a
      // thread has arrived here.
      stalled_waiters++;
      changed.notify_all();
      changed.wait(lock,
                   [&] { return !stall || released || port->interrupted; });
      stalled_waiters--;
      // Starts over, because the wake may have come from an interruption, which has to win over a
      // released frame.
      continue;
    }
    if (ready()) break;
    // The time limit has the condition tested again about every 50 ms, even if it became true
    // without a signal.
    changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  // Taken in the same hold of the lock as the frame is filled.
  if (stall) released--;
  return 0;
}

int StandinCard::request(StandinPort *port, unsigned long code, void *arg,
                         std::unique_lock<std::mutex> &lock) {
  // Logged before the failure check, so requests made to fail appear in the log as well.
  request_log.push_back(code);
  if (failing.count(code)) {
    // What a failed request leaves in its block is undefined: the stand-in
    // leaves noise there, so nothing can rely on it.
    if (code & 0x80000000UL) memset(arg, 0x5a, request_size(code));
    errno = EINVAL;
    return -1;
  }
  switch (code) {
    case TVREQ_GCHAN: {
      TVChannelBlock *block = (TVChannelBlock *)arg;
      int number = block->channel;
      if (number < 0 || number >= (int)input_names.size()) {
        errno = EINVAL;
        return -1;
      }
      // The block is both question and answer: the channel number has to be read out before the
      // block is cleared.
      memset(block, 0, sizeof(*block));
      block->channel = number;
      strncpy(block->name, input_names[number].c_str(),
              sizeof(block->name) - 1);
      block->tuners = number < tuner_inputs;
      block->flags = number < tuner_inputs ? TVCHANNEL_HAS_TUNER : 0;
      return 0;
    }
    case TVREQ_SCHAN: {
      TVChannelBlock *block = (TVChannelBlock *)arg;
      channel_log.push_back(*block);
      current_input = block->channel;
      return 0;
    }
    case TVREQ_GTUNER: {
      TVTunerBlock *block = (TVTunerBlock *)arg;
      int number = block->tuner;
      *block = tuner_block;
      block->tuner = number;
      strcpy(block->name, "Tuner");
      block->range_low = 0;
      block->range_high = 0xffffffff;
      // A signal is reported within one step of a listed frequency, so 883 to 885 match the first,
      // and only while an input with a tuner is selected.
      int signal = 0;
      for (int f : signal_frequency)
        if (current_frequency && (int)current_frequency >= f - 1 &&
            (int)current_frequency <= f + 1)
          signal = 1;
      block->signal = signal && current_input < tuner_inputs ? 65535 : 0;
      return 0;
    }
    case TVREQ_STUNER:
      tuner_block = *(TVTunerBlock *)arg;
      return 0;
    case TVREQ_GPICT:
      *(TVPictureBlock *)arg = picture_block;
      return 0;
    case TVREQ_SPICT:
      picture_block = *(TVPictureBlock *)arg;
      picture_log.push_back(picture_block);
      return 0;
    case TVREQ_GWIN:
      *(TVWindowBlock *)arg = window_block;
      return 0;
    case TVREQ_SWIN: {
      TVWindowBlock block = *(TVWindowBlock *)arg;
      // An oversized window is reduced rather than refused: 800x600 becomes 768x576 with the
      // default limits. The caller's block isn't changed, so TVREQ_GWIN is needed to learn the
      // result.
      if (block.width > (uint32_t)max_w) block.width = max_w;
      if (block.height > (uint32_t)max_h) block.height = max_h;
      window_block = block;
      return 0;
    }
    case TVREQ_SFREQ:
      current_frequency = (uint32_t) * (TVFrequency *)arg;
      return 0;
    case TVREQ_GAUDIO:
      *(TVAudioBlock *)arg = audio_block;
      return 0;
    case TVREQ_SAUDIO:
      audio_block = *(TVAudioBlock *)arg;
      return 0;
    case TVREQ_GMBUF: {
      TVRingBlock *ring = (TVRingBlock *)arg;
      memset(ring, 0, sizeof(*ring));
      // Slots are sized for the largest RGB24 frame, whatever format is captured later. With the
      // defaults that is 768 * 576 * 3 = 1327104 bytes, which puts the four frames at 0, 1327104,
      // 2654208 and 3981312.
      long frame = frame_bytes(TVPALETTE_RGB24, max_w, max_h);
      ring->frames =
          ring_frames < TVRING_MAX_FRAMES ? ring_frames : TVRING_MAX_FRAMES;
      ring->size = frame * ring->frames;
      for (int i = 0; i < ring->frames; i++) ring->offsets[i] = frame * i;
      // Asking again for the same size keeps the memory in place, so pointers from an earlier
      // map() stay valid. A different size may move it.
      if (memory.size() != (size_t)ring->size) memory.assign(ring->size, 0);
      ring_queued.assign(ring->frames, 0);
      return 0;
    }
    case TVREQ_MCAPTURE: {
      TVCaptureBlock *block = (TVCaptureBlock *)arg;
      // Logged before the checks, so refused captures are recorded too. A format for which
      // frame_bytes gives 0 is refused.
      capture_log.push_back(*block);
      if (block->frame >= ring_queued.size() ||
          !frame_bytes(block->format, block->width, block->height)) {
        errno = EINVAL;
        return -1;
      }
      ring_queued[block->frame] = 1;
      return 0;
    }
    case TVREQ_SYNC: {
      int number = *(int32_t *)arg;
      sync_log.push_back(number);
      // Syncing a slot that wasn't queued fails at once instead of waiting. A finished sync clears
      // the mark, so the slot has to be captured again first; an interrupted one leaves it queued.
      if (number < 0 || number >= (int)ring_queued.size() ||
          !ring_queued[number]) {
        errno = EINVAL;
        return -1;
      }
      if (wait_frame(port, lock)) return -1;
      long frame = frame_bytes(TVPALETTE_RGB24, max_w, max_h);
      fill_frame(memory.data() + frame * number, frame);
      ring_queued[number] = 0;
      return 0;
    }
    case JPEGREQ_G_PARAMS:
      *(JPEGParamsBlock *)arg = params_block;
      return 0;
    case JPEGREQ_S_PARAMS:
      params_block = *(JPEGParamsBlock *)arg;
      return 0;
    case JPEGREQ_REQBUFS: {
      JPEGBufferRequest *request = (JPEGBufferRequest *)arg;
      if (!request->count || request->count > 64 ||
          request->size > JPEGCARD_BUFFER_SIZE) {
        errno = EINVAL;
        return -1;
      }
      buffers = *request;
      // For example, 4 buffers of 65536 bytes need 262144 bytes, with buffer 2 starting at 131072.
      // Memory of the right size is kept so that existing mappings survive, but queued captures
      // are dropped.
      size_t bytes = (size_t)buffers.count * buffers.size;
      if (memory.size() != bytes) memory.assign(bytes, 0);
      capture_queue.clear();
      return 0;
    }
    case JPEGREQ_QBUF_CAPT: {
      int number = *(int32_t *)arg;
      if (number < 0 || (uint32_t)number >= buffers.count) {
        errno = EINVAL;
        return -1;
      }
      capture_queue.push_back(number);
      // A thread in JPEGREQ_SYNC may be waiting for a buffer to fill.
      changed.notify_all();
      return 0;
    }
    case JPEGREQ_QBUF_PLAY: {
      int number = *(int32_t *)arg;
      if (number < 0 || (uint32_t)number >= buffers.count) {
        errno = EINVAL;
        return -1;
      }
      play_log.push_back(number);
      uint8_t *start = memory.data() + (size_t)number * buffers.size;
      // The whole buffer is copied now, because the caller may reuse it for the next picture.
      play_data.emplace_back(start, start + buffers.size);
      return 0;
    }
    case JPEGREQ_SYNC: {
      // Waits for a queued buffer and a frame to put in it.
      if (wait_frame(port, lock, [&] {
            return !capture_queue.empty() && !jpeg_frames.empty();
          }))
        return -1;
      // Buffers are filled in the order they were queued. The pictures repeat: with three in
      // jpeg_frames, the fourth sync delivers the first again.
      int number = capture_queue.front();
      capture_queue.erase(capture_queue.begin());
      const std::vector<uint8_t> &jpeg =
          jpeg_frames[next_jpeg++ % jpeg_frames.size()];
      size_t bytes = jpeg.size() < buffers.size ? jpeg.size() : buffers.size;
      memcpy(memory.data() + (size_t)number * buffers.size, jpeg.data(), bytes);
      JPEGSyncBlock *block = (JPEGSyncBlock *)arg;
      block->frame = number;
      // An override in reported_length replaces the true size. Without one, the full picture size
      // is reported even if the copy above was cut to fit the buffer.
      block->length = reported_length ? reported_length : jpeg.size();
      block->sequence = frame_serial++;
      block->seconds = block->microseconds = 0;
      return 0;
    }
  }
  // Codes the switch doesn't know fail with ENOTTY, the usual errno for an unsupported ioctl.
  errno = ENOTTY;
  return -1;
}

void StandinCard::set_reported_length(uint32_t length) {
  std::lock_guard<std::mutex> guard(mutex);
  reported_length = length;
}

// Turning the stall on or off discards releases left over from before. Turning it off wakes the
// waiting threads, which then deliver without using up a release.
void StandinCard::set_stall(int stall) {
  std::lock_guard<std::mutex> guard(mutex);
  this->stall = stall;
  released = 0;
  changed.notify_all();
}

void StandinCard::release_frames(int count) {
  std::lock_guard<std::mutex> guard(mutex);
  released += count;
  changed.notify_all();
}

// Returns false if no thread stalls within MS milliseconds. A thread that was just released still
// counts as a waiter until it wakes; testing released as well keeps it from being taken for one
// that is stalled.
bool StandinCard::wait_stalled(int ms) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return stalled_waiters > 0 && !released; });
}

// Defines a getter that returns a copy made under the lock, so the caller can examine it while
// other threads go on using the card.
#define SNAPSHOT(type, name, field)           \
  type StandinCard::name() {                  \
    std::lock_guard<std::mutex> guard(mutex); \
    return field;                             \
  }
SNAPSHOT(std::vector<unsigned long>, requests, request_log)
SNAPSHOT(std::vector<TVChannelBlock>, channels_set, channel_log)
SNAPSHOT(std::vector<TVPictureBlock>, pictures_set, picture_log)
SNAPSHOT(std::vector<TVCaptureBlock>, captures, capture_log)
SNAPSHOT(std::vector<int>, syncs, sync_log)
SNAPSHOT(std::vector<int>, played, play_log)
SNAPSHOT(std::vector<std::vector<uint8_t> >, played_data, play_data)
SNAPSHOT(int, opens, open_count)
SNAPSHOT(int, open_ports, port_count)
SNAPSHOT(std::string, last_path, path)
SNAPSHOT(uint32_t, frequency, current_frequency)
SNAPSHOT(TVTunerBlock, tuner, tuner_block)
SNAPSHOT(TVAudioBlock, audio, audio_block)
SNAPSHOT(TVWindowBlock, window, window_block)
SNAPSHOT(JPEGParamsBlock, params, params_block)
SNAPSHOT(int, serial, frame_serial)
#undef SNAPSHOT
