// A TV capture card and a motion-JPEG card simulated in this process, for
// machines without one. Installed, it answers every open of a capture port:
// it keeps inputs with a tuner, the window, picture and audio settings and
// a ring of frames; each frame it fills is numbered (the blue byte, or the
// luma, is the frame's number) so a reader can tell frames apart. The
// motion-JPEG side hands out the JPEG frames it was given in turn and keeps
// what is queued for playback. It reports a signal on two frequencies and
// can be told to fail a request, fail the mapping, stall its frame waits
// or be slow.
#ifndef EDITOR_DEVICES_STANDINCARD_H
#define EDITOR_DEVICES_STANDINCARD_H

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor/devices/tvcardrequests.h"

class CapturePort;
class StandinPort;

class StandinCard {
 public:
  StandinCard();
  // Uninstalls; ports still open must be closed first.
  ~StandinCard();
  StandinCard(const StandinCard &) = delete;
  StandinCard &operator=(const StandinCard &) = delete;

  // Every later open of a capture port reaches this card, until uninstall.
  void install();
  void uninstall();

  // ---- Settings: set before the driver opens the card ----
  // Input names; inputs below tuner_inputs have a tuner.
  std::vector<std::string> input_names;
  int tuner_inputs;
  // The largest capture window the card takes.
  int max_w, max_h;
  int ring_frames;
  // Frequencies in the card's units (1/16 MHz) where a signal is present;
  // the signal holds within a sixteenth of a MHz either side.
  int signal_frequency[2];
  // The JPEG frames handed out in turn by the motion-JPEG side.
  std::vector<std::vector<uint8_t> > jpeg_frames;
  // When nonzero, the length a motion-JPEG capture is reported with
  // instead of the frame's own.
  uint32_t reported_length;
  int fail_open;
  int fail_map;
  // Requests that fail with EINVAL.
  std::set<unsigned long> failing;
  // Milliseconds every frame wait takes.
  int delay_ms;

  // Settings changed while a driver's thread uses the card.
  void set_reported_length(uint32_t length);
  // A stalled card fills no frame until released; waits block.
  void set_stall(int stall);
  // Lets a stalled card fill COUNT more frames, then it stalls again: a
  // test paces the card frame by frame whatever the machine's load.
  void release_frames(int count);
  // Blocks until a frame wait is blocked on the stall with every released
  // frame filled, so the reader has dealt with them all (or MS run out).
  bool wait_stalled(int ms);

  // ---- What the driver did ----
  // Copies taken under the card's lock.
  std::vector<unsigned long> requests();
  std::vector<TVChannelBlock> channels_set();
  std::vector<TVPictureBlock> pictures_set();
  std::vector<TVCaptureBlock> captures();
  std::vector<int> syncs();
  std::vector<int> played();
  std::vector<std::vector<uint8_t> > played_data();
  int opens();
  int open_ports();
  std::string last_path();
  uint32_t frequency();
  TVTunerBlock tuner();
  TVAudioBlock audio();
  TVWindowBlock window();
  JPEGParamsBlock params();
  // Frames filled so far.
  int serial();

  // Bytes of a frame of W x H in the palette; 0 for a palette the card
  // does not deliver.
  static long frame_bytes(int palette, int w, int h);

 private:
  friend class StandinPort;
  static CapturePort *open_port(const char *path, int flags, void *data);
  // Under the lock.
  int request(StandinPort *port, unsigned long code, void *arg,
              std::unique_lock<std::mutex> &lock);
  // Waits out the delay and the stall until READY holds; 1 with EINTR when
  // the port was interrupted. Takes one released frame of a stalled card.
  int wait_frame(
      StandinPort *port, std::unique_lock<std::mutex> &lock,
      const std::function<bool()> &ready = [] { return true; });
  void fill_frame(uint8_t *data, long room);

  std::mutex mutex;
  std::condition_variable changed;
  int stall;
  int stalled_waiters;
  // Frames a stalled card may still fill.
  int released;
  std::vector<unsigned long> request_log;
  std::vector<TVChannelBlock> channel_log;
  std::vector<TVPictureBlock> picture_log;
  std::vector<TVCaptureBlock> capture_log;
  std::vector<int> sync_log;
  std::vector<int> play_log;
  std::vector<std::vector<uint8_t> > play_data;
  int open_count;
  int port_count;
  std::string path;
  int current_input;
  uint32_t current_frequency;
  TVTunerBlock tuner_block;
  TVPictureBlock picture_block;
  TVAudioBlock audio_block;
  TVWindowBlock window_block;
  JPEGParamsBlock params_block;
  // The ring (TV side) or the card buffers (motion-JPEG side).
  std::vector<uint8_t> memory;
  std::vector<int> ring_queued;
  std::vector<int> capture_queue;
  JPEGBufferRequest buffers;
  int frame_serial;
  size_t next_jpeg;
};

#endif
