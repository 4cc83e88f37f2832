// One TV channel as a capture driver tunes it, or one input of a capture
// device. The first five fields say which settings the open driver uses;
// the rest are the settings themselves.
#ifndef EDITOR_DEVICES_CHANNEL_H
#define EDITOR_DEVICES_CHANNEL_H

#define CHANNEL_TEXT_SIZE 2048

#define NTSC 0
#define PAL 1
#define SECAM 2

class Channel {
 public:
  Channel();
  Channel(const Channel &) = delete;
  Channel &operator=(const Channel &) = delete;

  void reset();
  // Title and the tuning integers, not the usage or the device name.
  void copy_settings(Channel *channel);
  void copy_usage(Channel *channel);

  int use_freq;
  int use_fine;
  int use_norm;
  int use_input;
  int has_scanning;
  char title[CHANNEL_TEXT_SIZE];
  char device_name[CHANNEL_TEXT_SIZE];
  int entry;
  int freqtable;
  int fine_tune;
  int input;
  int norm;
  int device_index;
  int tuner;
  int audio_pid;
  int video_pid;
};

#endif
