// An ordered list of channels that owns them, kept in the per-user
// configuration directory as a small tag file, one per capture driver.
#ifndef EDITOR_DEVICES_CHANNELDB_H
#define EDITOR_DEVICES_CHANNELDB_H

#include <stdint.h>

#include "base/arraylist.h"

class Channel;

// Channel files hold a few hundred lines; anything far larger is not one.
#define CHANNELDB_MAX_FILE (4 << 20)
#define CHANNELDB_MAX_CHANNELS 10000

class ChannelDB {
 public:
  ChannelDB();
  ~ChannelDB();
  ChannelDB(const ChannelDB &) = delete;
  ChannelDB &operator=(const ChannelDB &) = delete;

  // "~/.razoz/NAME" with the home directory put in; PATH has room for
  // 2048 bytes.
  static char *prefix_to_path(char *path, const char *name);
  // Writes the list to the file NAME; an empty list leaves the file as it
  // is. 0 on success.
  int save(const char *name);
  // Replaces the list with the file NAME. A missing or empty file gives an
  // empty list quietly; a broken one (too large, a number that is not one,
  // a table, entry or norm that no table has) is reported, loads nothing
  // and gives 1.
  int load(const char *name);
  // The same from text in memory; ORIGIN names it in messages.
  int load_text(const char *text, int64_t length, const char *origin);
  // Writes the list as file text into FILE.
  void save_text(class FileXML *file);

  void copy_from(ChannelDB *src);
  void clear();
  Channel *get(int number);
  int size();
  void append(Channel *channel);
  // Puts CHANNEL at NUMBER without deleting what was there; for reordering.
  void set(int number, Channel *channel);
  // Takes the pointer at NUMBER out without deleting the channel.
  void remove_number(int number);
  int number_of(Channel *channel);

  ArrayList<Channel *> channels;
};

#endif
