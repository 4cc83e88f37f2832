/*
 * Routes video calls to at most one output driver and one capture driver, which are made from a
 * driver number when the device opens and deleted when it closes. Output runs from open_output
 * through new_output_buffer and write_buffer to close_all; capture runs from open_input through
 * read_buffer to close_all. Every forwarding call tolerates a missing driver and returns a fixed
 * answer instead. For some capture drivers a second thread samples two atomic flags that
 * read_buffer sets around each read, and get_failed reports its verdict. Closing puts most
 * settings back to their defaults, so they have to be given again before the next opening.
 */
#include "editor/devices/videodevice.h"

#include <fcntl.h>
#include <string.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/devicehost.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/vdevicebase.h"
#include "editor/devices/vdevice1394.h"
#include "editor/devices/vdevicebuz.h"
#include "editor/devices/vdevicedvb.h"
#include "editor/devices/vdevicev4l.h"
#include "editor/devices/vdevicex11.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"

// ---- Keepalive ----

KeepaliveThread::KeepaliveThread(VideoDevice *device, int period)
    : Thread(1, 0, 0),
      alive_seen(1),
      stall_count(0),
      stop_requested(0),
      read_in_progress(0),
      device(device),
      startup_lock(new Condition(0, "KeepaliveThread::startup_lock")),
      period(period),
      wake(new Condition(0, "KeepaliveThread::wake")) {}

// The thread waits on wake, so it must be joined before the conditions are deleted.
KeepaliveThread::~KeepaliveThread() {
  if (running()) stop();
  delete startup_lock;
  delete wake;
}

int KeepaliveThread::start_keepalive() {
  start();
  startup_lock->lock("KeepaliveThread::start_keepalive");
  return 0;
}

// Each pass clears alive_seen, sleeps one period and then judges what read_buffer left in the
// flags.
void KeepaliveThread::run() {
  startup_lock->unlock();
  while (!stop_requested.load()) {
    alive_seen.store(0);
    // A stop wakes the wait early.
    wake->timed_lock(period * 1000, "KeepaliveThread::run");
    // A stop cuts the period short, so that partial period is not judged.
    if (stop_requested.load()) break;
    // Time between reads is no stall: only a read in progress with none finished since the period
    // began counts. With a period of 500 ms, a read that starts at 100 ms and returns at 1700 ms
    // raises the count to 1, 2 and 3 at 500, 1000 and 1500 ms; the check at 2000 ms sets it back
    // to 0.
    if (alive_seen.load() || !read_in_progress.load()) {
      stall_count.store(0);
    } else {
      stall_count.fetch_add(1);
    }
  }
}

// The flag is set before the wake so that the woken thread sees it and leaves. Nothing clears the
// flag again, so an object serves for one watch and open_input makes a new one each time.
int KeepaliveThread::stop() {
  stop_requested.store(1);
  wake->unlock();
  join();
  return 0;
}

// The failure is not latched: it goes away at the first check that finds a finished read or no
// read in progress.
int KeepaliveThread::get_failed() { return stall_count.load() != 0; }

// ---- Device ----

VideoDevice::VideoDevice(DeviceHost *mwindow)
    : interrupt_flag(0),
      inputs(),
      channel(new Channel),
      channel_lock(new Mutex("VideoDevice::channel_lock")),
      picture(
          new PictureConfig(mwindow ? mwindow->device_defaults() : nullptr)),
      picture_lock(new Mutex("VideoDevice::picture_lock")),
      in_config(new VideoInConfig),
      out_config(new VideoOutConfig),
      mwindow(mwindow),
      own_frame(nullptr) {
  field_order = 0;
  initialize();
}

// The virtual call below runs this class's close_all even for a derived object, because the
// derived part is already gone.
VideoDevice::~VideoDevice() {
  // Owners close first; a driver left open is closed here so nothing leaks.
  if (input_base || output_base || keepalive) close_all();
  inputs.remove_all_objects();
  delete in_config;
  delete channel;
  delete picture;
  delete out_config;
  delete channel_lock;
  delete picture_lock;
  delete own_frame;
}

// Nulls the driver and keepalive pointers without deleting them, so close_all must free them
// first. Quality, cpus and the audio device go back to their defaults too, while field_order, the
// configs, the channel and the picture keep their values.
int VideoDevice::initialize() {
  interrupt_flag.store(0);
  playback_running = 0;
  sharing_active = 0;
  output_rate = 0;
  output_w = output_h = 0;
  capture_requested = output_requested = 0;
  input_x = input_y = 0;
  input_z = 1.0;
  input_rate = 0;
  capture_open = 0;
  input_base = output_base = nullptr;
  keepalive = nullptr;
  audio_device = nullptr;
  single_frame = 0;
  quality = 80;
  cpus = 1;
  return 0;
}

VDeviceBase *VideoDevice::new_output_base(VideoCanvas *output) {
  switch (out_config->driver) {
    case PLAYBACK_X11:
    case PLAYBACK_X11_XV:
    case PLAYBACK_X11_GL:
      return new VDeviceX11(this, output);
    case PLAYBACK_BUZ:
      return new VDeviceBUZ(this);
    case PLAYBACK_1394:
    case PLAYBACK_DV1394:
    case PLAYBACK_IEC61883:
      return new VDevice1394(this);
  }
  // LML output has no driver in this build.
  return nullptr;
}

// The caller owns the driver, which is not opened yet. Screen capture uses the X11 driver without
// a canvas.
VDeviceBase *VideoDevice::new_device_base(int driver) {
  if (driver == CAPTURE_SCREEN) return new VDeviceX11(this, nullptr);
  if (driver == CAPTURE_DVB) return new VDeviceDVB(this);
  if (driver == CAPTURE_V4L) return new VDeviceV4L(this);
  if (driver == CAPTURE_BUZ) return new VDeviceBUZ(this);
  if (driver == CAPTURE_DV1394 || driver == CAPTURE_IEC61883)
    return new VDevice1394(this);
  // The other capture numbers have no driver in this build:
  // the device takes them and delivers no frames.
  return nullptr;
}

// Rate and size are stored even when no driver results, because new_output_buffer sizes the
// device's own frame from them. A null config leaves out_config as it was and returns 1.
int VideoDevice::open_output(VideoOutConfig *config, float rate, int out_w,
                             int out_h, VideoCanvas *output, int single_frame) {
  output_requested = 1;
  if (config) out_config->copy_from(config);
  output_rate = rate;
  output_w = out_w;
  output_h = out_h;
  this->single_frame = single_frame;
  interrupt_flag.store(0);
  output_base = config ? new_output_base(output) : nullptr;
  if (!output_base) return 1;
  // Nonzero means the driver failed to open. It is deleted without a close_all call, and later
  // calls then find no driver.
  if (output_base->open_output()) {
    delete output_base;
    output_base = nullptr;
    return 1;
  }
  return 0;
}

// The driver is asked first; if the caller's pointer is still null afterwards, the device lends
// its own frame. That frame stays the device's property, and a later request with another size or
// color model replaces it, so the caller must neither delete it nor keep it.
int VideoDevice::new_output_buffer(VFrame **frame, int colormodel) {
  if (output_base) {
    VFrame *before = *frame;
    output_base->new_output_buffer(frame, colormodel);
    if (*frame != before || *frame) return 0;
  }
  // Frames go nowhere, but the renderer still needs one to draw into.
  int w = output_w > 0 ? output_w : 1, h = output_h > 0 ? output_h : 1;
  // A size of zero or less becomes 1, so an output of 0 by 480 gets a 1 by 480 frame. A matching
  // frame is reused with its old contents.
  if (!own_frame || !own_frame->params_match(w, h, colormodel)) {
    delete own_frame;
    own_frame = new VFrame(nullptr, w, h, colormodel, -1);
  }
  *frame = own_frame;
  return 0;
}

int VideoDevice::write_buffer(VFrame *frame, EDL *edl) {
  return output_base ? output_base->write_buffer(frame, edl) : 1;
}

// Clears the interrupt flag, so an interrupt that arrives before the start is lost. Without a
// driver the result is 1, yet playback_running is still set.
int VideoDevice::start_playback() {
  playback_running = 1;
  interrupt_flag.store(0);
  return output_base ? output_base->start_playback() : 1;
}

int VideoDevice::stop_playback() {
  // The driver stops while playback_running and the interrupt flag still hold their playback
  // values; both are cleared afterwards.
  if (output_base) output_base->stop_playback();
  playback_running = 0;
  interrupt_flag.store(0);
  return 0;
}

int VideoDevice::interrupt_playback() {
  interrupt_flag.store(1);
  return 0;
}

int VideoDevice::get_interrupted() { return interrupt_flag.load(); }

int VideoDevice::output_visible() {
  return output_base ? output_base->output_visible() : 0;
}

void *VideoDevice::get_bitmap() {
  return output_base ? output_base->get_bitmap() : nullptr;
}

VDeviceBase *VideoDevice::get_output_base() { return output_base; }

int VideoDevice::open_input(VideoInConfig *config, int input_x, int input_y,
                            float input_z, double frame_rate) {
  in_config->copy_from(config);
  capture_requested = 1;
  this->input_z = -1.0;
  input_rate = frame_rate;
  switch (in_config->driver) {
    case CAPTURE_V4L:
    case CAPTURE_BUZ:
      keepalive = new KeepaliveThread(this, keepalive_period);
      keepalive->start_keepalive();
      break;
    case CAPTURE_SCREEN:
      this->input_x = input_x;
      this->input_y = input_y;
      break;
    case CAPTURE_DV1394:
    case CAPTURE_IEC61883:
    case CAPTURE_DVB:
      break;
    default:
      capture_open = 1;
      return 0;
  }
  // The switch has already returned for numbers it does not list, with capture_open set and no
  // driver, so reads there return 0 and leave the frame alone.
  input_base = new_device_base(in_config->driver);
  if (!input_base) {
    // A number whose driver class is absent delivers no frames.
    capture_open = 1;
    return 0;
  }
  // After a failed opening the driver object stays but capture_open remains 0, which keeps
  // read_buffer from using it and tells close_all to skip the driver's own close.
  if (!input_base->open_input()) capture_open = 1;
  return 0;
}

int VideoDevice::read_buffer(VFrame *frame) {
  if (!capture_open || !input_base) return 0;
  // Marks the span in which the driver may block, so the watchdog can tell a stuck read from an
  // idle device.
  if (keepalive) keepalive->read_in_progress.store(1);
  int result = input_base->read_buffer(frame);
  if (keepalive) {
    keepalive->read_in_progress.store(0);
    keepalive->alive_seen.store(1);
  }
  return result;
}

int VideoDevice::has_signal() {
  return input_base ? input_base->has_signal() : 0;
}

int VideoDevice::interrupt_crash() {
  return input_base ? input_base->interrupt_crash() : 0;
}

void VideoDevice::goose_input() {
  if (input_base) input_base->goose_input();
}

int VideoDevice::get_best_colormodel(Asset *asset) {
  return input_base ? input_base->get_best_colormodel(asset) : GX_RGB888;
}

ArrayList<Channel *> *VideoDevice::get_inputs() { return &inputs; }

// The list owns the channels, and close_all deletes them, so a returned pointer must not be kept
// past that.
Channel *VideoDevice::new_input_source(const char *name) {
  for (int i = 0; i < inputs.total; i++)
    if (!strcmp(inputs.values[i]->device_name, name)) return inputs.values[i];
  Channel *input = inputs.append(new Channel);
  snprintf(input->device_name, sizeof(input->device_name), "%s", name);
  return input;
}

const char *VideoDevice::channeldb_name(VideoInConfig *config) {
  switch (config->driver) {
    case CAPTURE_V4L:
      return "channels_v4l";
    case CAPTURE_V4L2:
      return "channels_v4l2";
    case CAPTURE_V4L2JPEG:
      return "channels_v4l2jpeg";
    case CAPTURE_BUZ:
      return "channels_buz";
    case CAPTURE_DVB:
      return "channels_dvb";
  }
  return nullptr;
}

// A driver without a channel file still clears the list, so entries from an earlier driver do not
// linger.
int VideoDevice::load_channeldb(ChannelDB *db, VideoInConfig *config) {
  const char *name = channeldb_name(config);
  if (!name) {
    db->clear();
    return 0;
  }
  return db->load(name);
}

int VideoDevice::save_channeldb(ChannelDB *db, VideoInConfig *config) {
  const char *name = channeldb_name(config);
  return name ? db->save(name) : 0;
}

int VideoDevice::get_failed() {
  return keepalive ? keepalive->get_failed() : 0;
}

// The copy is made under the lock, but the driver is called after the unlock, so the lock is not
// held for the length of that call. The capture driver takes precedence over the output driver.
int VideoDevice::set_channel(Channel *channel) {
  if (!channel) return 0;
  channel_lock->lock("VideoDevice::set_channel");
  this->channel->copy_settings(channel);
  channel_lock->unlock();
  if (input_base)
    input_base->set_channel(channel);
  else if (output_base)
    output_base->set_channel(channel);
  return 0;
}

int VideoDevice::set_picture(PictureConfig *picture) {
  if (!picture) return 0;
  picture_lock->lock("VideoDevice::set_picture");
  this->picture->copy_settings(picture);
  picture_lock->unlock();
  if (input_base) input_base->set_picture(picture);
  return 0;
}

int VideoDevice::fix_asset(Asset *asset, int driver) {
  const char *codec = nullptr;
  switch (driver) {
    case CAPTURE_V4L2JPEG:
    case CAPTURE_LML:
    case CAPTURE_BUZ:
      codec = "mjpa";
      break;
    case CAPTURE_DV1394:
    case CAPTURE_IEC61883:
      codec = "dvsd";
      break;
  }
  if (codec) {
    // A MOV or AVI choice is kept; any other format becomes MOV.
    if (asset->format != FILE_MOV && asset->format != FILE_AVI)
      asset->format = FILE_MOV;
    strncpy(asset->vcodec, codec, sizeof(asset->vcodec) - 1);
    // strncpy adds no terminator when it fills its limit, so the last byte is set explicitly.
    asset->vcodec[sizeof(asset->vcodec) - 1] = 0;
    return 0;
  }
  // This driver exists only to adjust the asset and is deleted without being opened.
  VDeviceBase *base = new_device_base(driver);
  if (base) {
    base->fix_asset(asset);
    delete base;
  }
  input_base = nullptr;
  return 0;
}

int VideoDevice::is_compressed(int driver, int use_file, int include_mjpeg) {
  if (driver == CAPTURE_LML || driver == CAPTURE_DV1394 ||
      driver == CAPTURE_IEC61883)
    return 1;
  // These two count as compressed only on request: CAPTURE_BUZ gives 1 with include_mjpeg set and
  // 0 without it.
  if ((driver == CAPTURE_V4L2JPEG || driver == CAPTURE_BUZ) && include_mjpeg)
    return 1;
  return 0;
}

int VideoDevice::is_compressed(int use_file, int include_mjpeg) {
  return is_compressed(in_config->driver, use_file, include_mjpeg);
}

// Reads the descriptor flags first so that only the close-on-exec bit changes. A negative result
// means fcntl failed.
int VideoDevice::set_cloexec_flag(int fd, int flag) {
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return flags;
  flags = flag ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC;
  return fcntl(fd, F_SETFD, flags);
}

// Can be called again without harm, since the first call clears both request flags and the
// pointers.
int VideoDevice::close_all() {
  if (output_requested && output_base) {
    output_base->close_all();
    delete output_base;
    output_base = nullptr;
  }
  if (capture_requested) {
    if (input_base) {
      // Only a driver that opened is closed; one whose opening failed is just deleted.
      if (capture_open) input_base->close_all();
      delete input_base;
      input_base = nullptr;
    }
    capture_open = 0;
    if (keepalive) {
      // The thread has to be joined before its object goes away.
      keepalive->stop();
      delete keepalive;
      keepalive = nullptr;
    }
  }
  inputs.remove_all_objects();
  // Must come last, because it clears the pointers and request flags tested above.
  initialize();
  return 0;
}

int VideoDevice::set_adevice(AudioDevice *device) {
  audio_device = device;
  return 0;
}

int VideoDevice::set_quality(int quality) {
  this->quality = quality;
  return 0;
}

int VideoDevice::set_cpus(int cpus) {
  this->cpus = cpus;
  return 0;
}

// Unlike quality and cpus, this setting survives close_all.
int VideoDevice::set_field_order(int order) {
  field_order = order;
  return 0;
}

int VideoDevice::set_translation(int x, int y) {
  input_x = x;
  input_y = y;
  return 0;
}
