#include "editor/devices/audiooss.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/soundcard.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "base/condition.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"

// The kernel header stops at 16-bit formats; 32-bit little-endian samples
// have this number in the later revision of the interface.
#ifndef AFMT_S32_LE
#define AFMT_S32_LE 0x00001000
#endif

OSSThread::OSSThread(AudioOSS *oss) : Thread(1, 0, 0) {
  input_lock = new Condition(0, "OSSThread::input_lock");
  output_lock = new Condition(1, "OSSThread::output_lock");
  read_lock = new Condition(0, "OSSThread::read_lock");
  write_lock = new Condition(0, "OSSThread::write_lock");
  read_request = write_request = 0;
  done = 0;
  fd = -1;
  data = 0;
  bytes = 0;
  this->oss = oss;
}

OSSThread::~OSSThread() {
  store_shared(done, 1);
  input_lock->unlock();
  join();
  delete input_lock;
  delete output_lock;
  delete read_lock;
  delete write_lock;
}

void OSSThread::run() {
  while (!load_shared(done)) {
    input_lock->lock("OSSThread::run 1");
    if (load_shared(done)) return;
    if (read_request) {
      // Short reads are not repeated: the buffer keeps what arrived.
      if (read(fd, data, bytes) < 0) {
      }
      read_lock->unlock();
    } else if (write_request) {
      // A stopped playback cancels the thread inside its blocked write.
      enable_cancel();
      if (write(fd, data, bytes) < 0) {
      }
      disable_cancel();
      if (load_shared(done)) return;
      write_lock->unlock();
    }
    output_lock->unlock();
  }
}

void OSSThread::write_data(int fd, unsigned char *data, int bytes) {
  output_lock->lock("OSSThread::write_data");
  write_request = 1;
  read_request = 0;
  this->fd = fd;
  this->data = data;
  this->bytes = bytes;
  input_lock->unlock();
}

void OSSThread::read_data(int fd, unsigned char *data, int bytes) {
  output_lock->lock("OSSThread::read_data");
  write_request = 0;
  read_request = 1;
  this->fd = fd;
  this->data = data;
  this->bytes = bytes;
  input_lock->unlock();
}

void OSSThread::wait_write() { write_lock->lock("OSSThread::wait_write"); }

void OSSThread::wait_read() { read_lock->lock("OSSThread::wait_read"); }

AudioOSS::AudioOSS(AudioDevice *device) : AudioLowLevel(device) {
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    fd_in[i] = fd_out[i] = 0;
    threads[i] = 0;
    data[i] = 0;
    data_bytes[i] = 0;
    first_channel[i] = slot_channels[i] = 0;
  }
}

AudioOSS::~AudioOSS() { close_all(); }

int AudioOSS::oss_ioctl(int fd, unsigned long request, void *arg) {
  return ioctl(fd, request, arg);
}

int AudioOSS::sizetofrag(int samples, int channels, int bits) {
  int64_t bytes = (int64_t)(channels * bits / 8) * samples;
  int n = 1;
  while (n < 30 && ((int64_t)1 << n) < bytes) n++;
  return 0x40000 | n;
}

int AudioOSS::format_for_bits(int bits) {
  switch (bits) {
    case 8:
      return AFMT_S8;
    case 32:
      return AFMT_S32_LE;
  }
  return AFMT_S16_LE;
}

int AudioOSS::device_bits(int bits) { return bits == 24 ? 32 : bits; }

int AudioOSS::set_cloexec_flag(int fd, int flag) {
  int flags = fcntl(fd, F_GETFD, 0);
  if (flags < 0) return flags;
  flags = flag ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC;
  return fcntl(fd, F_SETFD, flags);
}

int AudioOSS::plan_channels(const int *enable, int channels) {
  int enabled = 0;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (enable[i]) enabled++;
  }
  for (int i = 0; i < MAX_OSS_DEVICES; i++)
    first_channel[i] = slot_channels[i] = 0;
  if (!enabled || channels <= 0) return 0;
  // An even share each; the last device takes what is left over, and a
  // device with no channel to take stays closed.
  int share = channels / enabled;
  if (share < 1) share = 1;
  int next = 0, used = 0;
  for (int i = 0; i < MAX_OSS_DEVICES && next < channels; i++) {
    if (!enable[i]) continue;
    int count = share;
    if (used == enabled - 1 || next + count > channels) count = channels - next;
    first_channel[i] = next;
    slot_channels[i] = count;
    next += count;
    used++;
  }
  return used;
}

int AudioOSS::open_slots(int playback) {
  const int *enable = playback ? device->out_settings->oss_enable
                               : device->in_settings->oss_enable;
  int configured_bits = playback ? device->out_settings->oss_out_bits
                                 : device->in_settings->oss_in_bits;
  int bits = playback ? device->obits : device->ibits;
  int channels = playback ? device->ochannels : device->ichannels;
  int fragment = playback ? device->ofragment : device->ifragment;
  int *rate = playback ? &device->orate : &device->irate;
  int *fds = playback ? fd_out : fd_in;
  const char *suffix = playback ? " 2" : "";
  plan_channels(enable, channels);

  int opened = 0;
  std::string first_error;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (!enable[i] || !slot_channels[i]) continue;
    const char *path = playback ? device->out_settings->oss_out_device[i]
                                : device->in_settings->oss_in_device[i];
    fds[i] = open(path, playback ? O_WRONLY : O_RDONLY);
    if (fds[i] < 0) {
      int error = errno;
      if (playback) {
        errno = error;
        perror("AudioOSS::open_output");
      } else {
        fprintf(stderr, "AudioOSS::open_input %s: %s\n", path, strerror(error));
      }
      if (first_error.empty())
        first_error = std::string("The OSS device \"") + path +
                      "\" couldn't be opened: " + strerror(error) + ".";
      continue;
    }
    opened++;
    set_cloexec_flag(fds[i], 1);

    int value = device->driver_number == AUDIO_OSS_ENVY24
                    ? 0x7fff000f
                    : sizetofrag(fragment, slot_channels[i], configured_bits);
    if (oss_ioctl(fds[i], SNDCTL_DSP_SETFRAGMENT, &value))
      printf("SNDCTL_DSP_SETFRAGMENT%s failed.\n", suffix);
    value = format_for_bits(bits);
    if (oss_ioctl(fds[i], SNDCTL_DSP_SETFMT, &value) < 0)
      printf("SNDCTL_DSP_SETFMT%s failed\n", suffix);
    value = slot_channels[i];
    if (oss_ioctl(fds[i], SNDCTL_DSP_CHANNELS, &value) < 0)
      printf("SNDCTL_DSP_CHANNELS%s failed\n", suffix);
    if (oss_ioctl(fds[i], SNDCTL_DSP_SPEED, rate) < 0)
      printf("SNDCTL_DSP_SPEED%s failed\n", suffix);

    audio_buf_info info;
    memset(&info, 0, sizeof(info));
    oss_ioctl(fds[i], playback ? SNDCTL_DSP_GETOSPACE : SNDCTL_DSP_GETISPACE,
              &info);
    if (playback) device->device_buffer = info.bytes;

    threads[i] = new OSSThread(this);
    threads[i]->start();
  }
  if (!opened) {
    device->set_open_error(first_error.empty() ? "No OSS device is enabled."
                                               : first_error.c_str());
  }
  return opened;
}

int AudioOSS::open_input() {
  device->ibits = device_bits(device->in_settings->oss_in_bits);
  return open_slots(0) ? 0 : 1;
}

int AudioOSS::open_output() {
  device->obits = device_bits(device->out_settings->oss_out_bits);
  return open_slots(1) ? 0 : 1;
}

int AudioOSS::open_duplex() { return 0; }

int AudioOSS::close_all() {
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    for (int *fd : {&fd_in[i], &fd_out[i]}) {
      if (*fd > 0) {
        oss_ioctl(*fd, SNDCTL_DSP_RESET, 0);
        close(*fd);
      }
      *fd = 0;
    }
    delete threads[i];
    threads[i] = 0;
    free(data[i]);
    data[i] = 0;
    data_bytes[i] = 0;
  }
  return 0;
}

int64_t AudioOSS::device_position() {
  if (fd_out[0] <= 0) return -1;
  count_info info;
  memset(&info, 0, sizeof(info));
  if (oss_ioctl(fd_out[0], SNDCTL_DSP_GETOPTR, &info) < 0) return -1;
  int frame_bytes = device->obits / 8 * device->ochannels;
  if (frame_bytes <= 0) return -1;
  // The count is the card's own and wraps; past this it is not believed.
  if (info.bytes < 0 || (int64_t)info.bytes > 2100000000) return 0;
  return (int64_t)info.bytes / (device->obits / 8) / device->ochannels;
}

void AudioOSS::grow_buffer(int slot, int size) {
  if (data[slot] && data_bytes[slot] >= size) return;
  free(data[slot]);
  data[slot] = (unsigned char *)malloc(size);
  data_bytes[slot] = size;
}

int AudioOSS::write_buffer(char *buffer, int size) {
  int sample_bytes = device->obits / 8;
  int channels = device->ochannels;
  if (sample_bytes <= 0 || channels <= 0 || size <= 0) return 0;
  int frame_bytes = sample_bytes * channels;
  int frames = size / frame_bytes;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (!threads[i]) continue;
    grow_buffer(i, size);
    int slot_bytes = slot_channels[i] * sample_bytes;
    unsigned char *in =
        (unsigned char *)buffer + first_channel[i] * sample_bytes;
    unsigned char *out = data[i];
    for (int frame = 0; frame < frames; frame++) {
      memcpy(out, in, slot_bytes);
      in += frame_bytes;
      out += slot_bytes;
    }
    threads[i]->write_data(fd_out[i], data[i], slot_bytes * frames);
  }
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (threads[i]) threads[i]->wait_write();
  }
  return 0;
}

int AudioOSS::read_buffer(char *buffer, int size) {
  int sample_bytes = device->ibits / 8;
  int channels = device->ichannels;
  if (sample_bytes <= 0 || channels <= 0 || size <= 0) return 0;
  int frame_bytes = sample_bytes * channels;
  int frames = size / frame_bytes;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (!threads[i]) continue;
    grow_buffer(i, size);
    threads[i]->read_data(fd_in[i], data[i],
                          slot_channels[i] * sample_bytes * frames);
  }
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (!threads[i]) continue;
    threads[i]->wait_read();
    int slot_bytes = slot_channels[i] * sample_bytes;
    unsigned char *in = data[i];
    unsigned char *out =
        (unsigned char *)buffer + first_channel[i] * sample_bytes;
    for (int frame = 0; frame < frames; frame++) {
      memcpy(out, in, slot_bytes);
      in += slot_bytes;
      out += frame_bytes;
    }
  }
  return 0;
}

int AudioOSS::flush_device() {
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (threads[i] && fd_out[i] > 0) oss_ioctl(fd_out[i], SNDCTL_DSP_SYNC, 0);
  }
  return 0;
}

int AudioOSS::interrupt_playback() {
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    if (!threads[i]) continue;
    threads[i]->cancel();
    threads[i]->write_lock->unlock();
  }
  return 0;
}
