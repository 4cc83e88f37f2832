/*
 * Plays and captures stereo 16-bit audio over FireWire by passing each call on to a transport
 * object, chosen from the configured driver when the device is opened. Each direction has two
 * pointers, one per kind of transport, and a null pointer means that kind is not in use. Opening
 * fills in the device's channel count and sample size, and the calls that follow go to whichever
 * transport exists. The buffer calls turn byte counts into sample frames on the way.
 */
#include "editor/devices/audio1394.h"

#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/device1394input.h"
#include "editor/devices/device1394output.h"
#include "editor/devices/iec61883.h"
#include "editor/devices/output1394.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"

// Frames in the DV ring of the capture transport.
static const int kRingLength = 30;

Audio1394::Audio1394(AudioDevice *device) : AudioLowLevel(device) {
  input_thread = nullptr;
  output_thread = nullptr;
  input_iec = nullptr;
  output_iec = nullptr;
  // Two channels of 16 bits make 4 bytes per frame.
  bytes_per_sample = 4;
}

Audio1394::~Audio1394() { close_all(); }

int Audio1394::open_output() {
  // An output that is already open is kept as it is and counts as success.
  if (output_thread || output_iec) return 0;
  device->ochannels = 2;
  device->obits = 16;
  bytes_per_sample = 4;
  AudioOutConfig *out = device->out_settings;
  switch (out->driver) {
    // This driver has its own group of output settings; the other two cases share the afirewire
    // group.
    case AUDIO_DV1394:
      return open_1394_output(device, 0, out->adv1394_out_path,
                              out->adv1394_out_port, out->adv1394_out_channel,
                              device->orate, out->adv1394_out_syt,
                              output_thread, output_iec);
    case AUDIO_1394:
      return open_1394_output(
          device, 0, out->afirewire_out_path, out->afirewire_out_port,
          out->afirewire_out_channel, device->orate, out->afirewire_out_syt,
          output_thread, output_iec);
    // Any other driver passes 1 as the second argument and no device path, since only the port and
    // channel are used.
    default:
      return open_1394_output(device, 1, nullptr, out->afirewire_out_port,
                              out->afirewire_out_channel, device->orate,
                              out->afirewire_out_syt, output_thread,
                              output_iec);
  }
}

int Audio1394::open_input() {
  if (input_thread || input_iec) return 0;
  device->ichannels = 2;
  device->ibits = 16;
  bytes_per_sample = 4;
  AudioInConfig *in = device->in_settings;
  VideoInConfig *video = device->video_settings;
  int result = 0;
  // Unlike the output side, both drivers read the same afirewire settings here.
  if (in->driver == AUDIO_1394 || in->driver == AUDIO_DV1394) {
    input_thread = new Device1394Input;
    result = input_thread->open(in->afirewire_in_path, in->afirewire_in_port,
                                in->afirewire_in_channel, kRingLength, 2,
                                device->irate, 16, video->w, video->h);
  } else {
    input_iec = new IEC61883Input;
    result =
        input_iec->open(in->afirewire_in_port, in->afirewire_in_channel,
                        kRingLength, 2, device->irate, 16, video->w, video->h);
  }
  // Only one of the two was created, and deleting the null one does nothing. Clearing both lets a
  // later open_input() try again instead of stopping at the check on top.
  if (result) {
    delete input_thread;
    delete input_iec;
    input_thread = nullptr;
    input_iec = nullptr;
  }
  return result;
}

// Clearing the pointers makes a second call harmless, such as the destructor's after an explicit
// close, and allows the device to be opened again.
int Audio1394::close_all() {
  delete input_thread;
  delete output_thread;
  delete input_iec;
  delete output_iec;
  input_thread = nullptr;
  output_thread = nullptr;
  input_iec = nullptr;
  output_iec = nullptr;
  return 0;
}

// Stays at 0 while no output is open.
int64_t Audio1394::device_position() {
  if (output_thread) return output_thread->get_audio_position();
  if (output_iec) return output_iec->get_audio_position();
  return 0;
}

// The transports count frames, so 4096 bytes become 1024; a remainder below 4 bytes is dropped.
int Audio1394::write_buffer(char *data, int bytes) {
  if (output_thread)
    output_thread->write_samples(data, bytes / bytes_per_sample);
  if (output_iec) output_iec->write_samples(data, bytes / bytes_per_sample);
  return 0;
}

int Audio1394::read_buffer(char *data, int bytes) {
  if (input_thread) input_thread->read_audio(data, bytes / bytes_per_sample);
  if (input_iec) input_iec->read_audio(data, bytes / bytes_per_sample);
  return 0;
}

int Audio1394::flush_device() {
  if (output_thread) output_thread->flush();
  if (output_iec) output_iec->flush();
  return 0;
}

int Audio1394::interrupt_playback() {
  if (output_thread) output_thread->interrupt();
  if (output_iec) output_iec->interrupt();
  return 0;
}
