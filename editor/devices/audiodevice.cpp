/*
 * Sets the audio device up and takes it down. Drivers are made from a table keyed by driver
 * number, and opening a side copies its settings, stores the format and passes control to the
 * driver's own open. A side's open flag is set before its driver runs and cleared after the driver
 * is closed, because drivers read it. run picks the thread's loop from the same flags. close_all
 * stops the threads before it frees buffers and drivers, and is also what returns the device to
 * the closed state after a failed open.
 */
#include "editor/devices/audiodevice.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/sema.h"
#include "base/timer.h"
#include "editor/devices/audio1394.h"
#include "editor/devices/audioalsa.h"
#include "editor/devices/audiodvb.h"
#include "editor/devices/audioesound.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/audiomorv.h"
#include "editor/devices/audiooss.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"

namespace {

// Gives the driver constructors one common function type, so that the table can hold them as plain
// pointers.
template <class Driver>
AudioLowLevel *make_driver(AudioDevice *device) {
  return new Driver(device);
}

// Every audio driver number. A number whose driver is not part of this
// build has no factory; NAS has no driver at all.
struct AudioDriverEntry {
  int number;
  const char *label;
  AudioLowLevel *(*create)(AudioDevice *device);
  int built;
};

// Numbers that share a class can be told apart by driver_number, which create_lowlevel sets before
// it calls the factory.
const AudioDriverEntry audio_drivers[] = {
    {AUDIO_OSS, "OSS", make_driver<AudioOSS>, 1},
    {AUDIO_OSS_ENVY24, "OSS Envy24", make_driver<AudioOSS>, 1},
    {AUDIO_ESOUND, "ESound", make_driver<AudioESound>, 1},
    {AUDIO_NAS, "NAS", 0, 1},
    {AUDIO_ALSA, "ALSA", make_driver<AudioALSA>, 1},
    {AUDIO_1394, "RAW 1394", make_driver<Audio1394>, 1},
    {AUDIO_DV1394, "DV 1394", make_driver<Audio1394>, 1},
    {AUDIO_IEC61883, "IEC 61883", make_driver<Audio1394>, 1},
    {AUDIO_DVB, "DVB", make_driver<AudioDVB>, 1},
    {AUDIO_MORV, "", make_driver<AudioMorv>, 1},
};

const AudioDriverEntry *find_driver(int driver) {
  for (const AudioDriverEntry &entry : audio_drivers) {
    if (entry.number == driver) return &entry;
  }
  return 0;
}

}  // namespace

const char *audio_driver_label(int driver) {
  const AudioDriverEntry *entry = find_driver(driver);
  return entry ? entry->label : "";
}

AudioDevice::AudioDevice(DeviceHost *controller) : Thread(1, 0, 0) {
  irate = ibits = ichannels = ifragment = irealtime = 0;
  orate = obits = ochannels = ofragment = orealtime = 0;
  input_open = output_open = 0;
  vdevice = 0;
  for (int i = 0; i < 2; i++) {
    out_buffer[i] = 0;
    in_buffer[i] = 0;
    in_start[i] = 0;
    buffer_bytes[i] = 0;
    is_last[i] = 0;
    // The starting counts let the producer fill both buffers at once, while the output thread has
    // to wait until one is filled.
    play_lock[i] = new Sema(0, "AudioDevice::play_lock");
    arm_lock[i] = new Sema(1, "AudioDevice::arm_lock");
  }
  arm_index = 0;
  buffer_lock = new Mutex("AudioDevice::buffer_lock");
  reader_lock = new Mutex("AudioDevice::reader_lock");
  polling_lock = new Condition(0, "AudioDevice::polling_lock");
  reader_waiting = 0;
  thread_index = 0;
  write_result = 0;
  timer_lock = new Mutex("AudioDevice::timer_lock");
  out_timer = new Timer;
  in_timer = new Timer;
  samples_sent = last_sent = 0;
  device_buffer = 0;
  highest_position = 0;
  samples_read = 0;
  software_positioning = 0;
  playing = capturing = interrupted = play_dither = 0;
  startup_lock = new Condition(0, "AudioDevice::startup_lock");
  driver_number = 0;
  lowlevel_in = lowlevel_out = 0;
  open_error[0] = 0;
  out_settings = new AudioOutConfig(0);
  in_settings = new AudioInConfig;
  video_settings = new VideoInConfig;
  this->controller = controller;
}

// Doesn't stop or join a running thread; that has to be done before, as close_all does.
AudioDevice::~AudioDevice() {
  delete lowlevel_in;
  delete lowlevel_out;
  for (int i = 0; i < 2; i++) {
    free(out_buffer[i]);
    free(in_buffer[i]);
    delete play_lock[i];
    delete arm_lock[i];
  }
  delete out_settings;
  delete in_settings;
  delete video_settings;
  delete buffer_lock;
  delete reader_lock;
  delete polling_lock;
  delete timer_lock;
  delete out_timer;
  delete in_timer;
  delete startup_lock;
}

// The result is 0 in every case, so callers test SLOT. A missing driver leaves it null and puts
// the reason in open_error, except for a known number marked as built.
int AudioDevice::create_lowlevel(AudioLowLevel *&slot, int driver) {
  driver_number = driver;
  if (slot) return 0;
  const AudioDriverEntry *entry = find_driver(driver);
  if (entry && entry->create) {
    slot = entry->create(this);
  } else if (entry && !entry->built) {
    printf("AudioDevice::create_lowlevel: the %s driver is not available.\n",
           entry->label);
    snprintf(open_error, sizeof(open_error), "The %s driver is not available.",
             entry->label);
  } else if (!entry) {
    snprintf(open_error, sizeof(open_error),
             "There is no audio driver number %d.", driver);
  }
  return 0;
}

void AudioDevice::set_open_error(const char *text) {
  snprintf(open_error, sizeof(open_error), "%s", text ? text : "");
}

int AudioDevice::open_output(AudioOutConfig *config, int rate, int samples,
                             int channels, int realtime) {
  // Set before the driver opens, and left set when the open fails, until close_all.
  output_open = 1;
  out_settings->copy_from(config);
  ofragment = samples;
  orealtime = realtime;
  // The driver may replace the format stored here: AudioESound sets 2 channels and 16 bits
  // whatever was asked for.
  orate = rate;
  ochannels = channels;
  open_error[0] = 0;
  create_lowlevel(lowlevel_out, out_settings->driver);
  if (!lowlevel_out) {
    // The text is still empty for a number marked as built that has no factory, such as AUDIO_NAS,
    // which gives "The NAS driver is not available."
    if (!open_error[0])
      snprintf(open_error, sizeof(open_error),
               "The %s driver is not available.",
               audio_driver_label(out_settings->driver));
    return 1;
  }
  int result = lowlevel_out->open_output();
  if (result && !open_error[0])
    snprintf(open_error, sizeof(open_error),
             "The %s driver couldn't open its output.",
             audio_driver_label(out_settings->driver));
  return result;
}

int AudioDevice::open_input(AudioInConfig *config, VideoInConfig *video,
                            int rate, int samples, int channels, int realtime) {
  input_open = 1;
  in_settings->copy_from(config);
  // AudioDVB takes its tuner settings from this copy, so it has to be filled before the driver
  // opens.
  video_settings->copy_from(video);
  irate = rate;
  ifragment = samples;
  ichannels = channels;
  irealtime = realtime;
  create_lowlevel(lowlevel_in, in_settings->driver);
  // The recorder must know when there is nothing to read from.
  int result = lowlevel_in ? lowlevel_in->open_input() : 1;
  in_timer->update();
  return result;
}

int AudioDevice::close_all() {
  // An owner that did not wait for the output thread: stop it before its
  // buffers go.
  if (output_open && tid_valid) {
    // A thread that has ended by itself needs no interrupt but still has to be joined.
    if (running()) interrupt_playback();
    join();
  }
  if (load_shared(capturing)) {
    store_shared(capturing, 0);
    join();
    // A reader waiting for a fragment that will not come wakes and returns;
    // the buffers go only after it has left.
    polling_lock->unlock();
    reader_lock->lock("AudioDevice::close_all");
    reader_lock->unlock();
  }
  // The drivers are closed while input_open and output_open are still set, because AudioALSA
  // closes a stream only if its flag is set.
  if (lowlevel_in) lowlevel_in->close_all();
  if (lowlevel_out) lowlevel_out->close_all();
  reset_output();
  for (int i = 0; i < 2; i++) {
    free(in_buffer[i]);
    in_buffer[i] = 0;
  }
  store_shared(capturing, 0);
  play_dither = 0;
  last_sent = 0;
  software_positioning = 0;
  input_open = 0;
  output_open = 0;
  vdevice = 0;
  delete lowlevel_in;
  delete lowlevel_out;
  lowlevel_in = lowlevel_out = 0;
  open_error[0] = 0;
  return 0;
}

// Output comes first: with both sides open, the thread runs the output loop and not the capture
// loop.
void AudioDevice::run() {
  if (output_open) {
    run_output();
  } else if (input_open) {
    run_input();
  }
}

// These getters give 0 or null for a side that isn't open, even if its field still holds a value
// from an earlier open.
int AudioDevice::get_obits() { return output_open ? obits : 0; }
int AudioDevice::get_ochannels() { return output_open ? ochannels : 0; }
int AudioDevice::get_orate() { return output_open ? orate : 0; }
int AudioDevice::get_orealtime() { return output_open ? orealtime : 0; }
AudioLowLevel *AudioDevice::get_lowlevel_out() {
  return output_open ? lowlevel_out : 0;
}
int AudioDevice::get_ibits() { return input_open ? ibits : 0; }
int AudioDevice::get_ichannels() { return input_open ? ichannels : 0; }
int AudioDevice::get_irate() { return input_open ? irate : 0; }
int AudioDevice::get_irealtime() { return input_open ? irealtime : 0; }
AudioLowLevel *AudioDevice::get_lowlevel_in() {
  return input_open ? lowlevel_in : 0;
}
int AudioDevice::get_interrupted() { return load_shared(interrupted); }
int AudioDevice::get_device_buffer() { return device_buffer; }

// The pointer is borrowed: close_all clears it without deleting the object.
int AudioDevice::set_vdevice(VideoDevice *vdevice) {
  this->vdevice = vdevice;
  return 0;
}

// close_all sets this and play_dither back to 0, so both have to be set again for the next
// opening.
int AudioDevice::set_software_positioning(int value) {
  software_positioning = value;
  return 0;
}

int AudioDevice::set_play_dither(int value) {
  play_dither = value;
  return 0;
}

// Goes to the input driver alone; the result is 0 when there is none.
int AudioDevice::interrupt_crash() {
  return lowlevel_in ? lowlevel_in->interrupt_crash() : 0;
}
