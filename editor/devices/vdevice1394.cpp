/*
 * Moves DV frames between a VideoDevice and a bus transport, which for each direction sits in one
 * of two pointers, and hands out the frame that playback renders into. Opening a direction either
 * borrows the transport of the linked audio device's driver or makes one from the video settings.
 * Reads and writes then go to whichever pointer is set. The borrowed flags decide at closing what
 * may be deleted, so they have to be set together with the pointers.
 */
#include "editor/devices/vdevice1394.h"

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audio1394.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/device1394input.h"
#include "editor/devices/device1394output.h"
#include "editor/devices/iec61883.h"
#include "editor/devices/output1394.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"

static int is_1394_audio(int driver) {
  return driver == AUDIO_1394 || driver == AUDIO_DV1394 ||
         driver == AUDIO_IEC61883;
}

VDevice1394::VDevice1394(VideoDevice *device) : VDeviceBase(device) {
  // The transport pointers start null because the opening methods take a set pointer for an open
  // transport and close_all deletes what it finds in them.
  input_thread = nullptr;
  output_thread = nullptr;
  input_iec = nullptr;
  output_iec = nullptr;
  user_frame = nullptr;
  borrowed_input = borrowed_output = 0;
}

VDevice1394::~VDevice1394() { close_all(); }

int VDevice1394::open_input() {
  AudioDevice *audio = device->audio_device;
  if (audio && is_1394_audio(audio->in_settings->driver)) {
    // The audio device opened first; its driver may have found nothing to
    // open, so the pointers can be null.
    Audio1394 *driver = dynamic_cast<Audio1394 *>(audio->lowlevel_in);
    input_thread = driver ? driver->input_thread : nullptr;
    input_iec = driver ? driver->input_iec : nullptr;
    // Marked as borrowed even when both pointers came back null. The result is still 0, and
    // read_buffer then answers 1.
    borrowed_input = 1;
    device->sharing_active = 1;
    return 0;
  }
  // A transport of our own from an earlier call is kept; making another would lose the pointer to
  // the first.
  if (input_thread || input_iec) return 0;
  VideoInConfig *in = device->in_config;
  int result = 0;
  if (in->driver == CAPTURE_DV1394) {
    input_thread = new Device1394Input;
    result = input_thread->open(in->vfirewire_in_path, in->vfirewire_in_port,
                                in->vfirewire_in_channel, in->capture_length, 2,
                                48000, 16, in->w, in->h);
    // A failed opening has to leave the pointer null, or the next call would take it for an open
    // transport and read_buffer would read from it.
    if (result) {
      delete input_thread;
      input_thread = nullptr;
    }
  } else if (in->driver == CAPTURE_IEC61883) {
    input_iec = new IEC61883Input;
    result = input_iec->open(in->vfirewire_in_port, in->vfirewire_in_channel,
                             in->capture_length, 2, 48000, 16, in->w, in->h);
    if (result) {
      delete input_iec;
      input_iec = nullptr;
    }
  }
  return result;
}

int VDevice1394::open_output() {
  AudioDevice *audio = device->audio_device;
  if (audio && is_1394_audio(audio->out_settings->driver)) {
    Audio1394 *driver = dynamic_cast<Audio1394 *>(audio->lowlevel_out);
    output_thread = driver ? driver->output_thread : nullptr;
    output_iec = driver ? driver->output_iec : nullptr;
    borrowed_output = 1;
    device->sharing_active = 1;
    return 0;
  }
  if (output_thread || output_iec) return 0;
  VideoOutConfig *out = device->out_config;
  // Pictures written to a transport that reached no device would go
  // nowhere: the device says so rather than playing into nothing.
  switch (out->driver) {
    // The first two cases differ only in the group of settings they read; the third has a port but
    // no device path. With another driver number nothing is opened and the result is 0.
    case PLAYBACK_DV1394:
      return open_1394_output(device, 0, out->vdv1394_out_path,
                              out->vdv1394_out_port, out->vdv1394_out_channel,
                              48000, out->vdv1394_out_syt, output_thread,
                              output_iec);
    case PLAYBACK_1394:
      return open_1394_output(
          device, 0, out->vfirewire_out_path, out->vfirewire_out_port,
          out->vfirewire_out_channel, 48000, out->vfirewire_out_syt,
          output_thread, output_iec);
    case PLAYBACK_IEC61883:
      return open_1394_output(device, 1, nullptr, out->vfirewire_out_port,
                              out->vfirewire_out_channel, 48000,
                              out->vfirewire_out_syt, output_thread,
                              output_iec);
  }
  return 0;
}

int VDevice1394::read_buffer(VFrame *frame) {
  if (input_thread) {
    input_thread->read_video(frame);
    return 0;
  }
  if (input_iec) {
    input_iec->read_video(frame);
    return 0;
  }
  return 1;
}

int VDevice1394::write_buffer(VFrame *frame, EDL *) {
  if (output_thread) output_thread->write_frame(frame);
  if (output_iec) output_iec->write_frame(frame);
  return 0;
}

int VDevice1394::new_output_buffer(VFrame **frame, int colormodel) {
  // One frame is kept and handed out again while the color model stays the same. A request for
  // another model deletes it, which ends the life of a pointer handed out before.
  if (!user_frame || user_frame->get_color_model() != colormodel) {
    delete user_frame;
    if (colormodel == GX_COMPRESSED) {
      user_frame = new VFrame;
    } else {
      // An output size that is not positive counts as 1, so 0 x 0 gives a frame of 1 x 1.
      int w = device->output_w > 0 ? device->output_w : 1;
      int h = device->output_h > 0 ? device->output_h : 1;
      user_frame = new VFrame(nullptr, w, h, colormodel, -1);
    }
    user_frame->set_shm_offset(0);
  }
  *frame = user_frame;
  return 0;
}

int VDevice1394::close_all() {
  // One device may capture and play at once; each direction knows whether
  // its transport was borrowed.
  if (!borrowed_input) {
    delete input_thread;
    delete input_iec;
  }
  if (!borrowed_output) {
    delete output_thread;
    delete output_iec;
  }
  // Only borrowing raises sharing_active here, so it is lowered only after borrowing, and the test
  // must come before the flags are cleared.
  if (borrowed_input || borrowed_output) device->sharing_active = 0;
  borrowed_input = borrowed_output = 0;
  // With the pointers null, a second run, such as the destructor's after an explicit close,
  // deletes nothing twice.
  input_thread = nullptr;
  output_thread = nullptr;
  input_iec = nullptr;
  output_iec = nullptr;
  delete user_frame;
  user_frame = nullptr;
  return 0;
}
