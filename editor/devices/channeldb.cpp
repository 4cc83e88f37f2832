/*
 * Writes a list of channels as a run of elements and reads it back all or nothing. load examines
 * the file and passes its bytes to load_text, which parses, checks and appends one channel at a
 * time and empties the list again at the first bad one. append hands a channel over to the list,
 * while set and remove_number move bare pointers, so whoever reorders or deletes must see that no
 * channel is lost or held twice.
 */
#include "editor/devices/channeldb.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <errno.h>

#include <string>
#include <vector>

#include "base/filesystem.h"
#include "editor/devices/channel.h"
#include "editor/model/errorreport.h"
#include "editor/model/filexml.h"

ChannelDB::ChannelDB() : channels() {}

ChannelDB::~ChannelDB() { clear(); }

char *ChannelDB::prefix_to_path(char *path, const char *name) {
  FileSystem fs;
  char directory[2048];
  snprintf(directory, sizeof(directory), "%s", "~/.razoz/");
  fs.complete_path(directory);
  // An empty path stands for failure: save turns it into an error, load into an empty list.
  if (fs.join_names(path, directory, name)) path[0] = 0;
  return path;
}

void ChannelDB::save_text(FileXML *file) {
  for (int i = 0; i < channels.total; i++) channels.values[i]->save(file);
  file->terminate_string();
}

int ChannelDB::save(const char *name) {
  if (!channels.total) return 0;
  char path[2048];
  prefix_to_path(path, name);
  if (!path[0]) return 1;
  FileXML file;
  save_text(&file);
  // Written beside the old file and put in its place once complete, so a
  // failed write leaves the previous channels.
  std::string temporary = std::string(path) + ".new";
  if (file.write_to_file(temporary.c_str())) {
    unlink(temporary.c_str());
    return 1;
  }
  if (rename(temporary.c_str(), path)) {
    char text[2304];
    // The reason is read from errno before unlink, which may change it.
    snprintf(text, sizeof(text), "Could not replace the channel file %s: %s",
             path, strerror(errno));
    report_error(text);
    unlink(temporary.c_str());
    return 1;
  }
  return 0;
}

int ChannelDB::load(const char *name) {
  clear();
  char path[2048];
  prefix_to_path(path, name);
  if (!path[0]) return 0;
  struct stat st;
  if (stat(path, &st) || !S_ISREG(st.st_mode)) return 0;
  if (st.st_size > CHANNELDB_MAX_FILE) {
    char text[2304];
    snprintf(text, sizeof(text),
             "The channel file %s is %lld bytes: too large to be one.", path,
             (long long)st.st_size);
    report_error(text);
    return 1;
  }
  FILE *in = fopen(path, "rb");
  if (!in) return 0;
  // One byte more than the file, for the closing zero. GOT rather than the file size places it, as
  // a read can come up short.
  std::vector<char> data((size_t)st.st_size + 1);
  size_t got = fread(data.data(), 1, (size_t)st.st_size, in);
  fclose(in);
  data[got] = 0;
  return load_text(data.data(), (int64_t)got, path);
}

int ChannelDB::load_text(const char *text, int64_t length, const char *origin) {
  clear();
  if (length <= 0) return 0;
  // The reader stops at a zero byte; text past one is not read.
  FileXML file;
  file.read_from_string(text);
  char reason[256];
  for (int number = 0;; number++) {
    Channel *channel = new Channel;
    // check_settings writes here just when it finds fault, so an empty reason afterwards means the
    // channel is good; text left from an earlier turn would be taken for an error.
    reason[0] = 0;
    int result = channel->load(&file, reason, sizeof(reason));
    if (result == 1) {
      // No further complete element.
      delete channel;
      return 0;
    }
    // Counting starts at 0, so 10000 channels load and the next complete one, number 10000, fails
    // the whole file.
    if (!result && number >= CHANNELDB_MAX_CHANNELS)
      snprintf(reason, sizeof(reason), "more than %d channels",
               CHANNELDB_MAX_CHANNELS);
    else if (!result)
      channel->check_settings(reason, sizeof(reason));
    if (reason[0]) {
      delete channel;
      clear();
      char message[2560];
      snprintf(message, sizeof(message),
               "The channel file %s is broken: channel %d: %s. No channels "
               "were loaded.",
               origin, number + 1, reason);
      report_error(message);
      return 1;
    }
    append(channel);
  }
}

void ChannelDB::copy_from(ChannelDB *src) {
  // Copying a list onto itself would otherwise delete the channels before they are read.
  if (src == this) return;
  clear();
  for (int i = 0; i < src->size(); i++) {
    Channel *channel = new Channel;
    // Usage flags and device names are not carried over; the copies keep the zeros and empty text
    // of a new channel.
    channel->copy_settings(src->get(i));
    append(channel);
  }
}

void ChannelDB::clear() { channels.remove_all_objects(); }

Channel *ChannelDB::get(int number) {
  if (number < 0 || number >= channels.total) return nullptr;
  return channels.values[number];
}

int ChannelDB::size() { return channels.total; }

void ChannelDB::append(Channel *channel) { channels.append(channel); }

// Swapping two channels takes two calls. Between them one pointer is in the list twice and the
// other is held by the caller alone.
void ChannelDB::set(int number, Channel *channel) {
  if (number >= 0 && number < channels.total) channels.values[number] = channel;
}

// The caller becomes the owner of the channel taken out and has to fetch its pointer with get
// beforehand.
void ChannelDB::remove_number(int number) {
  if (number < 0 || number >= channels.total) return;
  for (int i = number; i < channels.total - 1; i++)
    channels.values[i] = channels.values[i + 1];
  channels.total--;
}

int ChannelDB::number_of(Channel *channel) {
  for (int i = 0; i < channels.total; i++)
    if (channels.values[i] == channel) return i;
  return -1;
}
