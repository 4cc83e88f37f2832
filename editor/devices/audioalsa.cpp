/*
 * Opens, feeds, reads and closes blocking ALSA streams for an AudioDevice, and turns the names
 * shown to the user into names ALSA can open. An open translates the stored name, opens the stream
 * and hands it to set_params, which also records the fragment size in the device. Writes restart a
 * timer and add to a frame count; device_position joins the two under timer_lock. A failed
 * transfer goes through the close and open methods again, which need the device's open flags to be
 * still set.
 */
#include "editor/devices/audioalsa.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>

#include "base/mutex.h"
#include "base/timer.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"

namespace {

// The device's sample size and buffer are set on the first open; a stream
// opened again after an underrun or overrun leaves them as they are, since
// other threads read them meanwhile.
void set_device_value(int &field, int value) {
  if (field != value) field = value;
}

}  // namespace

AudioALSA::AudioALSA(AudioDevice *device) : AudioLowLevel(device) {
  pcm_in = pcm_out = 0;
  frames_written = 0;
  timer = new Timer;
  timer_lock = new Mutex("AudioALSA::timer_lock");
  interrupted = 0;
}

AudioALSA::~AudioALSA() {
  if (pcm_in) snd_pcm_close(pcm_in);
  if (pcm_out) snd_pcm_close(pcm_out);
  delete timer;
  delete timer_lock;
}

// Entry 0 is the fixed name and the rest follow in card and device order, so two calls with the
// same mode and unchanged hardware give lists that match index by index. lookup_name depends on
// that.
void AudioALSA::list_devices(ArrayList<char *> *devices, int alsa_names,
                             int mode) {
  snd_pcm_stream_t stream =
      mode == 0 ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
  devices->array_delete = 1;
  char *entry = new char[8];
  strcpy(entry, "default");
  devices->append(entry);

  snd_ctl_card_info_t *info;
  snd_pcm_info_t *pcminfo;
  snd_ctl_card_info_alloca(&info);
  snd_pcm_info_alloca(&pcminfo);
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) {
    char name[32];
    snprintf(name, sizeof(name), "hw:%i", card);
    snd_ctl_t *handle;
    int err = snd_ctl_open(&handle, name, 0);
    if (err < 0) {
      printf("AudioALSA::list_devices card=%i: %s\n", card, snd_strerror(err));
      continue;
    }
    err = snd_ctl_card_info(handle, info);
    if (err < 0) {
      printf("AudioALSA::list_devices card=%i: %s\n", card, snd_strerror(err));
      snd_ctl_close(handle);
      continue;
    }

    int dev = -1;
    while (1) {
      if (snd_ctl_pcm_next_device(handle, &dev) < 0) {
        printf("AudioALSA::list_devices: snd_ctl_pcm_next_device\n");
      }
      if (dev < 0) break;
      snd_pcm_info_set_device(pcminfo, dev);
      snd_pcm_info_set_subdevice(pcminfo, 0);
      snd_pcm_info_set_stream(pcminfo, stream);
      err = snd_ctl_pcm_info(handle, pcminfo);
      if (err < 0) {
        // -ENOENT just says that the device has no stream in the wanted direction, so it is
        // skipped without a message.
        if (err != -ENOENT) {
          printf("AudioALSA::list_devices card=%i: %s\n", card,
                 snd_strerror(err));
        }
        continue;
      }
      char text[1024];
      if (alsa_names) {
        snprintf(text, sizeof(text), "plughw:%d,%d", card, dev);
      } else {
        snprintf(text, sizeof(text), "%s #%d", snd_ctl_card_info_get_name(info),
                 dev);
      }
      entry = new char[strlen(text) + 1];
      strcpy(entry, text);
      devices->append(entry);
    }
    snd_ctl_close(handle);
  }
}

// The index of the match in one list picks the name in the other. With card 0 called "Studio", the
// input "studio #0" matches the entry "Studio #0", since case is ignored, and gives "plughw:0,0".
void AudioALSA::lookup_name(char *output, const char *input,
                            ArrayList<char *> *descriptive,
                            ArrayList<char *> *alsa_names,
                            const char *unknown) {
  const char *result = unknown ? unknown : input;
  if (!result[0]) result = "default";
  for (int i = 0; i < descriptive->total && i < alsa_names->total; i++) {
    if (!strcasecmp(descriptive->values[i], input)) {
      result = alsa_names->values[i];
      break;
    }
  }
  snprintf(output, DEVICE_TEXT_SIZE, "%s", result);
}

void AudioALSA::list_both(ArrayList<char *> *descriptive,
                          ArrayList<char *> *alsa_names) {
  // AudioDevice::open_input sets input_open before it opens the driver, so an open for capture
  // finds capture devices here.
  int mode = device->input_open ? 1 : 0;
  list_devices(descriptive, 0, mode);
  list_devices(alsa_names, 1, mode);
}

void AudioALSA::translate_name(char *output, const char *input) {
  ArrayList<char *> descriptive, alsa_names;
  list_both(&descriptive, &alsa_names);
  lookup_name(output, input, &descriptive, &alsa_names, "default");
  descriptive.remove_all_objects();
  alsa_names.remove_all_objects();
}

void AudioALSA::open_name(char *output, const char *input) {
  ArrayList<char *> descriptive, alsa_names;
  list_both(&descriptive, &alsa_names);
  lookup_name(output, input, &descriptive, &alsa_names, 0);
  descriptive.remove_all_objects();
  alsa_names.remove_all_objects();
}

snd_pcm_format_t AudioALSA::translate_format(int bits) {
  switch (translate_bits(bits)) {
    case 8:
      return SND_PCM_FORMAT_S8;
    case 16:
      return SND_PCM_FORMAT_S16_LE;
    case 32:
      return SND_PCM_FORMAT_S32_LE;
  }
  // Packed samples of three bytes, which is why frame sizes can be computed as bits / 8 *
  // channels: 24-bit stereo takes 6 bytes a frame.
  return SND_PCM_FORMAT_S24_3LE;
}

int AudioALSA::translate_bits(int bits) {
  if (bits == 8 || bits == 16 || bits == 24 || bits == 32) return bits;
  // 12 becomes 16, and 20 or 64 becomes 24. A translated size passes through unchanged, so
  // set_params can be given the device's already translated bits.
  return bits < 16 ? 16 : 24;
}

void AudioALSA::set_params(snd_pcm_t *pcm, int channels, int bits, int rate,
                           int samples) {
  snd_pcm_hw_params_t *params;
  snd_pcm_sw_params_t *swparams;
  snd_pcm_hw_params_alloca(&params);
  snd_pcm_sw_params_alloca(&swparams);

  if (snd_pcm_hw_params_any(pcm, params) < 0) {
    printf("AudioALSA::set_params: no PCM configurations available\n");
    return;
  }
  snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
  snd_pcm_hw_params_set_format(pcm, params, translate_format(bits));
  snd_pcm_hw_params_set_channels(pcm, params, channels);
  // The library writes the rate it chose back through the pointer, so it gets a copy.
  unsigned int rate_near = rate;
  snd_pcm_hw_params_set_rate_near(pcm, params, &rate_near, 0);

  // Capture keeps ten seconds against a slow reader; playback two
  // fragments, so that the clock stays close to what is heard.
  if (rate > 0) {
    // 1024 samples at 48000 Hz give a period of 21333 microseconds and a playback buffer of 42666.
    // The products are 64-bit because 2048 samples times 2000000 is already past the range of a
    // 32-bit int.
    int64_t period_time = (int64_t)samples * 1000000 / rate;
    int64_t buffer_time = snd_pcm_stream(pcm) == SND_PCM_STREAM_CAPTURE
                              ? 10000000
                              : (int64_t)samples * 2000000 / rate;
    unsigned int buffer_near = (unsigned int)buffer_time;
    unsigned int period_near = (unsigned int)period_time;
    snd_pcm_hw_params_set_buffer_time_near(pcm, params, &buffer_near, 0);
    snd_pcm_hw_params_set_period_time_near(pcm, params, &period_near, 0);
  }

  if (snd_pcm_hw_params(pcm, params) < 0) {
    printf("AudioALSA::set_params: hw_params failed\n");
    return;
  }

  snd_pcm_uframes_t period = 1024;
  if (snd_pcm_hw_params_get_period_size(params, &period, 0) < 0) period = 1024;
  snd_pcm_sw_params_current(pcm, swparams);
  // The library sleeps as little as it can and transfers single frames on
  // its own, so only the wake-up level is set.
  snd_pcm_sw_params_set_avail_min(pcm, swparams, period);
  if (snd_pcm_sw_params(pcm, swparams) < 0) {
    printf("AudioALSA::set_params: snd_pcm_sw_params failed\n");
  }

  // Bytes in one fragment: 1024 samples of 16 bits in 2 channels make 4096.
  set_device_value(device->device_buffer, samples * bits / 8 * channels);
}

int AudioALSA::open_input() {
  set_device_value(device->ibits,
                   translate_bits(device->in_settings->alsa_in_bits));
  char name[DEVICE_TEXT_SIZE];
  open_name(name, device->in_settings->alsa_in_device);
  int err = snd_pcm_open(&pcm_in, name, SND_PCM_STREAM_CAPTURE, 0);
  if (err < 0) {
    // A zero handle marks a closed stream; read_buffer and close_input test for it.
    pcm_in = 0;
    printf("AudioALSA::open_input: %s\n", snd_strerror(err));
    return 1;
  }
  set_params(pcm_in, device->ichannels, device->ibits, device->irate,
             device->ifragment);
  return 0;
}

// Also runs from write_buffer after an underrun. frames_written isn't touched, so the position
// goes on from the old count instead of starting at 0.
int AudioALSA::open_output() {
  set_device_value(device->obits,
                   translate_bits(device->out_settings->alsa_out_bits));
  char name[DEVICE_TEXT_SIZE];
  open_name(name, device->out_settings->alsa_out_device);
  int err = snd_pcm_open(&pcm_out, name, SND_PCM_STREAM_PLAYBACK, 0);
  if (err < 0) {
    pcm_out = 0;
    printf("AudioALSA::open_output %s: %s\n", name, snd_strerror(err));
    std::string text = std::string("The ALSA device \"") + name +
                       "\" couldn't be opened: " + snd_strerror(err) + ".";
    // AudioDevice::open_output fills in its general message only when the error text is empty, so
    // this more exact one is kept.
    device->set_open_error(text.c_str());
    return 1;
  }
  set_params(pcm_out, device->ochannels, device->obits, device->orate,
             device->ofragment);
  timer_lock->lock("AudioALSA::open_output");
  timer->update();
  timer_lock->unlock();
  return 0;
}

int AudioALSA::open_duplex() { return 0; }

// Does nothing once the device's input_open is cleared, so AudioDevice::close_all has to close the
// driver before it clears the flags. Zeroing the handle makes a repeated call do nothing.
void AudioALSA::close_input() {
  if (device->input_open && pcm_in) {
    snd_pcm_drop(pcm_in);
    snd_pcm_drain(pcm_in);
    snd_pcm_close(pcm_in);
    pcm_in = 0;
  }
}

void AudioALSA::close_output() {
  if (device->output_open && pcm_out) {
    snd_pcm_close(pcm_out);
    pcm_out = 0;
  }
}

int AudioALSA::close_all() {
  close_input();
  close_output();
  frames_written = 0;
  interrupted = 0;
  return 0;
}

// With 48000 frames written and 10 ms passed since the last write at 48000 Hz, the result is
// 48480. The elapsed time fills the gaps, as frames_written moves in steps of a whole buffer.
int64_t AudioALSA::device_position() {
  timer_lock->lock("AudioALSA::device_position");
  int64_t position =
      frames_written + timer->get_scaled_difference(device->orate);
  timer_lock->unlock();
  return position;
}

snd_pcm_sframes_t AudioALSA::pcm_write(const void *buffer,
                                       snd_pcm_uframes_t frames) {
  return snd_pcm_writei(pcm_out, buffer, frames);
}

snd_pcm_sframes_t AudioALSA::pcm_read(void *buffer, snd_pcm_uframes_t frames) {
  return snd_pcm_readi(pcm_in, buffer, frames);
}

// A 4096-byte buffer of 16-bit stereo holds 1024 frames of 4 bytes. The result is 0 on every path,
// a dropped buffer included.
int AudioALSA::write_buffer(char *buffer, int size) {
  int frame_bytes = device->obits / 8 * device->ochannels;
  if (!pcm_out || frame_bytes <= 0) return 0;
  snd_pcm_uframes_t frames = size / frame_bytes;

  // An underrun closes and reopens the stream and tries once more; after a
  // second failure the buffer is dropped.
  for (int attempt = 0; attempt < 2 && !load_shared(interrupted) && pcm_out;
       attempt++) {
    // Cancelling is enabled just around the call that can block, so that it doesn't strike while
    // timer_lock is held or the stream is being reopened.
    device->enable_cancel();
    snd_pcm_sframes_t result = pcm_write(buffer, frames);
    device->disable_cancel();
    if (result >= 0) {
      // Count and timer change under one lock; otherwise device_position could add the old elapsed
      // time to the new count and jump ahead.
      timer_lock->lock("AudioALSA::write_buffer");
      timer->update();
      frames_written += frames;
      timer_lock->unlock();
      return 0;
    }
    printf("AudioALSA::write_buffer underrun at sample %lld\n",
           (long long)device->current_position());
    close_output();
    open_output();
  }
  return 0;
}

int AudioALSA::read_buffer(char *buffer, int size) {
  int frame_bytes = device->ibits / 8 * device->ichannels;
  if (!pcm_in || frame_bytes <= 0) {
    // With nothing to read, the pause keeps a loop that calls again at once from spinning.
    sleep(1);
    return 0;
  }
  snd_pcm_sframes_t result = pcm_read(buffer, size / frame_bytes);
  // The failed read isn't repeated: the stream is reopened and the next call reads from it.
  if (result < 0) {
    printf("AudioALSA::read_buffer overrun at sample %lld\n",
           (long long)load_shared(device->samples_read));
    close_input();
    open_input();
  }
  return 0;
}

int AudioALSA::flush_device() {
  if (pcm_out) snd_pcm_drain(pcm_out);
  return 0;
}

int AudioALSA::interrupt_playback() {
  if (pcm_out) {
    // Set before the drop: a write that the drop makes fail then meets the flag at the loop test
    // in write_buffer and isn't tried again. With the workaround setting there is no drop, and the
    // flag alone stops further writes.
    store_shared(interrupted, 1);
    if (!device->out_settings->alsa_interrupt_workaround) snd_pcm_drop(pcm_out);
  }
  return 0;
}
