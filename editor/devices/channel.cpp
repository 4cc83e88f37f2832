#include "editor/devices/channel.h"

#include <string.h>

Channel::Channel() { reset(); }

void Channel::reset() {
  use_freq = use_fine = use_norm = use_input = has_scanning = 0;
  title[0] = 0;
  device_name[0] = 0;
  entry = freqtable = fine_tune = input = norm = device_index = tuner = 0;
  audio_pid = 20;
  video_pid = 17;
}

void Channel::copy_settings(Channel *channel) {
  strncpy(title, channel->title, sizeof(title) - 1);
  title[sizeof(title) - 1] = 0;
  entry = channel->entry;
  freqtable = channel->freqtable;
  fine_tune = channel->fine_tune;
  input = channel->input;
  norm = channel->norm;
  device_index = channel->device_index;
  tuner = channel->tuner;
  audio_pid = channel->audio_pid;
  video_pid = channel->video_pid;
}

void Channel::copy_usage(Channel *channel) {
  use_freq = channel->use_freq;
  use_fine = channel->use_fine;
  use_norm = channel->use_norm;
  use_input = channel->use_input;
  has_scanning = channel->has_scanning;
}
