// The one object through which the editor shows or captures video. Opened
// for output or for capture with a settings record that names a driver by
// number, it makes the driver (VDeviceBase), forwards every operation to
// it and deletes it in close_all. V4L and Buz capture are watched by a
// keepalive thread that counts reads blocked for a whole period. Without
// an output driver the device still lends the renderer a frame, which
// then goes nowhere.
#ifndef EDITOR_DEVICES_VIDEODEVICE_H
#define EDITOR_DEVICES_VIDEODEVICE_H

#include <atomic>

#include "base/arraylist.h"
#include "base/thread.h"

class Asset;
class AudioDevice;
class VideoCanvas;
class Channel;
class ChannelDB;
class Condition;
class EDL;
class DeviceHost;
class Mutex;
class PictureConfig;
class VDeviceBase;
class VFrame;
class VideoDevice;
class VideoInConfig;
class VideoOutConfig;

// Counts the watch periods in which a capture read stayed blocked. The
// reading thread and the watchdog share its flags, so they are atomics.
class KeepaliveThread : public Thread {
 public:
  explicit KeepaliveThread(VideoDevice *device, int period = 500);
  ~KeepaliveThread() override;

  // Returns once the thread runs.
  int start_keepalive();
  void run() override;
  // Ends the watch and joins the thread.
  int stop();
  int get_failed();

  std::atomic<int> alive_seen;
  std::atomic<int> stall_count;
  std::atomic<int> stop_requested;
  std::atomic<int> read_in_progress;
  VideoDevice *device;
  // Given by the thread once it runs.
  Condition *startup_lock;
  // The watch period in milliseconds.
  int period;

 private:
  // Wakes the watchdog early when it is stopped.
  Condition *wake;
};

class VideoDevice {
 public:
  explicit VideoDevice(DeviceHost *mwindow = nullptr);
  virtual ~VideoDevice();
  VideoDevice(const VideoDevice &) = delete;
  VideoDevice &operator=(const VideoDevice &) = delete;

  int initialize();
  virtual int close_all();

  // Output: 0 when the driver CONFIG names opened on OUTPUT.
  virtual int open_output(VideoOutConfig *config, float rate, int out_w,
                          int out_h, VideoCanvas *output, int single_frame);
  // The frame to render the next picture into.
  virtual int new_output_buffer(VFrame **frame, int colormodel);
  virtual int write_buffer(VFrame *frame, EDL *edl);
  int start_playback();
  int stop_playback();
  // From a control thread: the render thread leaves its loop.
  virtual int interrupt_playback();
  int get_interrupted();
  int output_visible();
  void *get_bitmap();
  VDeviceBase *get_output_base();

  // Capture: always 0; capture_open tells whether frames come.
  int open_input(VideoInConfig *config, int input_x, int input_y, float input_z,
                 double frame_rate);
  int read_buffer(VFrame *frame);
  int has_signal();
  int interrupt_crash();
  void goose_input();
  int get_best_colormodel(Asset *asset);
  ArrayList<Channel *> *get_inputs();
  // The input named NAME, added to the inputs when there is none.
  Channel *new_input_source(const char *name);
  int get_failed();
  int set_channel(Channel *channel);
  int set_picture(PictureConfig *picture);
  int fix_asset(Asset *asset, int driver);
  static int is_compressed(int driver, int use_file, int include_mjpeg);
  int is_compressed(int use_file, int include_mjpeg);
  static int set_cloexec_flag(int fd, int flag);
  // The channel file of CONFIG's capture driver, or null for a driver
  // without one.
  static const char *channeldb_name(VideoInConfig *config);
  // Load or save DB from that file; a driver without one loads an empty
  // list and saves nothing.
  static int load_channeldb(ChannelDB *db, VideoInConfig *config);
  static int save_channeldb(ChannelDB *db, VideoInConfig *config);

  int set_adevice(AudioDevice *device);
  int set_quality(int quality);
  int set_cpus(int cpus);
  int set_field_order(int order);
  int set_translation(int x, int y);

  std::atomic<int> interrupt_flag;
  int playback_running;
  AudioDevice *audio_device;
  int sharing_active;
  float output_rate;
  int output_w, output_h;
  int capture_requested, output_requested;
  int cpus;
  double input_rate;
  int input_x, input_y;
  float input_z;
  int capture_open;
  ArrayList<Channel *> inputs;
  int field_order;
  int quality;
  int single_frame;
  // The device's own copies of the last tuning and picture requests; a
  // capture driver sets their usage flags when it opens.
  Channel *channel;
  Mutex *channel_lock;
  PictureConfig *picture;
  Mutex *picture_lock;
  VDeviceBase *input_base, *output_base;
  VideoInConfig *in_config;
  VideoOutConfig *out_config;
  KeepaliveThread *keepalive;
  // The keepalive's watch period in milliseconds.
  int keepalive_period = 500;
  DeviceHost *mwindow;

 protected:
  // The capture driver for DRIVER; none for numbers without a driver class.
  virtual VDeviceBase *new_device_base(int driver);
  // The output driver for the playback number in out_config; none when the
  // number has no driver class.
  virtual VDeviceBase *new_output_base(VideoCanvas *output);

 private:
  // Lent when no driver hands out a frame.
  VFrame *own_frame;
};

#endif
