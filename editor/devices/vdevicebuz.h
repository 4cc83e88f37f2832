// The Buz motion-JPEG card: capture delivers each frame as compressed data
// holding two interlaced JPEG fields; playback compresses frames when they
// are not JPEG already and queues them on the card's ten output buffers.
// The card is opened for one side at a time, at the first read or write,
// and reopened on every channel or picture change. A capture thread takes
// finished frames from the card into a ring of its own, so the card's
// buffers go back to it at once.
#ifndef EDITOR_DEVICES_VDEVICEBUZ_H
#define EDITOR_DEVICES_VDEVICEBUZ_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>

#include "base/arraylist.h"
#include "base/thread.h"
#include "editor/devices/tvcardrequests.h"
#include "editor/devices/vdevicebase.h"

class CapturePort;
class Mutex;
class VDeviceBUZ;
struct mjpeg_s;

// The card's output buffers.
#define BUZ_OUTPUT_BUFFERS 10

class VDeviceBUZInput : public Thread {
 public:
  VDeviceBUZInput(VDeviceBUZ *device);
  // Ends the thread and frees the ring.
  ~VDeviceBUZInput() override;

  void start();
  // The oldest stored frame: 0 with its data and length, or 1 at once when
  // none is stored, leaving the ring's indices as they were.
  int get_buffer(char **data, int *size);
  // Frees the slot get_buffer handed out.
  void put_buffer();
  void run() override;
  void increment_counter(int *counter);
  void decrement_counter(int *counter);

  VDeviceBUZ *device;
  char **buffer;
  int *buffer_size;
  int total_buffers;
  int current_inbuffer;
  int current_outbuffer;
  Mutex *buffer_lock;
  // Set when the thread is to end; the port's interrupt wakes its wait.
  int done;
};

class VDeviceBUZ : public VDeviceBase {
 public:
  explicit VDeviceBUZ(VideoDevice *device);
  ~VDeviceBUZ() override;

  int open_input() override;
  int close_all() override;
  int read_buffer(VFrame *frame) override;
  int write_buffer(VFrame *frame, EDL *edl) override;
  int new_output_buffer(VFrame **frame, int colormodel) override;
  void *get_render_strategies() override;
  int set_channel(Channel *channel) override;
  int set_picture(PictureConfig *picture) override;
  int open_output() override;

  int open_input_core(Channel *channel);
  // Under the tuner lock: 1 when the capture thread had a frame for FRAME.
  int take_frame(VFrame *frame);
  // Frames the capture threads stored so far; waits, without the tuner
  // lock, until the count is past SEEN or frame_timeout has passed.
  uint64_t frames_seen();
  void wait_frame(uint64_t seen);
  // Called by the capture thread for each frame it stores.
  void frame_arrived();
  int close_input_core();
  int open_output_core(Channel *channel);
  int close_output_core();
  int reset_parameters();
  static int get_norm(int norm);
  // The card's two inputs appended to INPUTS.
  static int get_inputs(ArrayList<Channel *> *inputs);
  // Copies a two-field JPEG frame with its second field first; a frame
  // whose second field cannot be found is copied as it is.
  static void swap_fields(unsigned char *out, unsigned char *in, long size);

  CapturePort *jvideo_fd;
  char *input_buffer;
  char *output_buffer;
  ArrayList<int> *render_strategies;
  VFrame *temp_frame;
  mjpeg_s *mjpeg;
  VFrame *user_frame;
  Mutex *tuner_lock;
  VDeviceBUZInput *input_thread;
  JPEGParamsBlock bparm;
  JPEGBufferRequest breq;
  int total_loops;
  int output_number;
  int brightness, hue, color, contrast, whiteness;
  // Capture buffers the card granted, and the bytes mapped of them.
  int input_buffers;
  long input_mapped;
  // The last opening of the card failed.
  int open_failed = 0;
  // Milliseconds a read without a frame pauses.
  int retry_pause = 100;
  // The longest a read waits for a captured frame, in microseconds.
  int frame_timeout = 5000000;

 private:
  // The count of stored frames outlives each capture thread, so that a
  // read waiting while the card is reopened sees the new thread's frames.
  std::mutex frame_mutex;
  std::condition_variable frame_stored;
  uint64_t frames_stored = 0;
};

#endif
