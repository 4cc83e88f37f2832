// One TV channel as a capture driver tunes it: an entry of a frequency
// table with its fine tuning, norm and input, and the programme numbers a
// network DVB tuner needs. The same record names one input of a capture
// device, and its five usage flags tell which settings the open driver
// takes. Channels are copied field group by field group, never by value.
#ifndef EDITOR_DEVICES_CHANNEL_H
#define EDITOR_DEVICES_CHANNEL_H

class FileXML;
class GX_Hash;

#define CHANNEL_TEXT_SIZE 2048

class Channel {
 public:
  Channel();
  // Copies are made with copy_settings and copy_usage: these two only say so.
  Channel(Channel *channel);
  Channel &operator=(const Channel &channel);

  void reset();
  void copy_settings(Channel *channel);
  void copy_usage(Channel *channel);
  // One CHANNEL element and a newline.
  int save(FileXML *file);
  // Reads up to the end of the next CHANNEL element: 0 when its closing
  // tag was reached, 1 when the text ended first. Properties that are
  // absent keep the field. ERROR, when given, receives the reason a
  // property could not be read (not a decimal number, out of range) and
  // makes the result 2.
  int load(FileXML *file, char *error = nullptr, int error_size = 0);
  // The channel editor's scanning parameters.
  void load_defaults(GX_Hash *defaults);
  void save_defaults(GX_Hash *defaults);
  // Why the settings cannot be tuned (a table, entry or norm that no
  // table has), or null when they can.
  const char *check_settings(char *text, int size) const;
  void dump();

  // Usage.
  int use_freq;
  int use_fine;
  int use_norm;
  int use_input;
  int has_scanning;

  char title[CHANNEL_TEXT_SIZE];
  char device_name[CHANNEL_TEXT_SIZE];

  // Settings.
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
