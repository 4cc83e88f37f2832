/*
 * Holds, copies, stores and checks the tuning settings of one channel. A single table pairs the
 * stored property names with their fields; save writes all of its rows and load looks for the same
 * names, so the two stay in step. Loading proves just that the values are numbers that fit an int.
 * Whether they name an existing table, entry, norm or input is decided by check_settings, which
 * the caller runs as a second step.
 */
#include "editor/devices/channel.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/devices/chantables.h"
#include "editor/model/filexml.h"

Channel::Channel() { reset(); }

Channel::Channel(Channel *) {
  printf("Channel::Channel(Channel *channel) not supported\n");
  reset();
}

Channel &Channel::operator=(const Channel &) {
  printf("Channel::operator= is not supported.\n");
  return *this;
}

void Channel::reset() {
  use_freq = use_fine = use_norm = use_input = has_scanning = 0;
  title[0] = 0;
  device_name[0] = 0;
  entry = 0;
  freqtable = 0;
  fine_tune = 0;
  input = 0;
  norm = 0;
  device_index = 0;
  tuner = 0;
  audio_pid = 20;
  video_pid = 17;
}

// Leaves device_name and the usage flags of the target as they are; the flags travel with
// copy_usage.
void Channel::copy_settings(Channel *channel) {
  memcpy(title, channel->title, sizeof(title));
  // The whole array is copied, so the last byte is forced to zero to keep the title terminated
  // whatever the source held.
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

namespace {

// A new setting is saved and loaded once it has a row of this kind, but copy_settings and reset
// list their fields by hand and need a line of their own.
struct Property {
  const char *name;
  int Channel::*field;
};

// The stored order of the settings.
const Property properties[] = {
    {"ENTRY", &Channel::entry},
    {"FREQTABLE", &Channel::freqtable},
    {"FINE_TUNE", &Channel::fine_tune},
    {"INPUT", &Channel::input},
    {"NORM", &Channel::norm},
    {"DEVICE_INDEX", &Channel::device_index},
    {"TUNER", &Channel::tuner},
    {"AUDIO_PID", &Channel::audio_pid},
    {"VIDEO_PID", &Channel::video_pid},
};

// A whole decimal number that fits an int; 0 when TEXT is one.
int parse_int(const char *text, int &out) {
  const char *p = text;
  while (*p == ' ') p++;
  if (!*p) return 1;
  char *end = nullptr;
  errno = 0;
  long long value = strtoll(p, &end, 10);
  // With nothing converted END stays at P, so "abc" is refused here, while "4x" gets past and is
  // refused by the test for leftover text.
  if (end == p || errno == ERANGE) return 1;
  while (*end == ' ') end++;
  if (*end) return 1;
  // Parsed wider than an int so that 2147483648 is seen as too large here instead of being changed
  // by the cast below.
  if (value < -2147483647LL - 1 || value > 2147483647LL) return 1;
  out = (int)value;
  return 0;
}

}  // namespace

int Channel::save(FileXML *file) {
  file->tag.set_title("CHANNEL");
  for (const Property &p : properties)
    file->tag.set_property(p.name, (int32_t)(this->*p.field));
  file->append_tag();
  file->encode_text(title);
  file->tag.set_title("/CHANNEL");
  file->append_tag();
  file->append_newline();
  return 0;
}

int Channel::load(FileXML *file, char *error, int error_size) {
  int result = 0;
  while (!(result = file->read_tag())) {
    if (file->tag.title_is("CHANNEL")) {
      for (const Property &p : properties) {
        char text[XMLTAG_NUMBER_SIZE * 2];
        const char *raw = file->tag.get_property(p.name);
        if (!raw) continue;
        // Emptied first: if nothing is put into the buffer, parse_int sees an empty string and
        // refuses it.
        text[0] = 0;
        file->tag.get_property(p.name, text, (long)sizeof(text));
        int value = 0;
        if (parse_int(text, value)) {
          if (error)
            snprintf(error, error_size, "%s is not a whole number", p.name);
          // Properties earlier in the table are already stored at this point, so after a 2 the
          // channel is half filled and should be dropped.
          return 2;
        }
        this->*p.field = value;
      }
      const char *text = file->read_text();
      // Cut to the field; the reader gives any length.
      snprintf(title, sizeof(title), "%s", text ? text : "");
    } else if (file->tag.title_is("/CHANNEL")) {
      return 0;
    }
  }
  return 1;
}

void Channel::load_defaults(GX_Hash *defaults) {
  freqtable = defaults->get("SCAN_FREQTABLE", freqtable);
  input = defaults->get("SCAN_INPUT", input);
  norm = defaults->get("SCAN_NORM", norm);
}

void Channel::save_defaults(GX_Hash *defaults) {
  defaults->update("SCAN_FREQTABLE", freqtable);
  defaults->update("SCAN_INPUT", input);
  defaults->update("SCAN_NORM", norm);
}

// Stops at the first problem found and writes its reason into TEXT. The table number is tested
// before the entry because an entry has a meaning, and a count to report, just within a valid
// table.
const char *Channel::check_settings(char *text, int size) const {
  if (freqtable < 0 || freqtable >= CHANLIST_TOTAL) {
    snprintf(text, size, "frequency table %d is not one of 0 to %d", freqtable,
             CHANLIST_TOTAL - 1);
    return text;
  }
  if (!chanlist_entry(freqtable, entry)) {
    snprintf(text, size, "entry %d is not one of 0 to %d of frequency table %d",
             entry, chanlist_count(freqtable) - 1, freqtable);
    return text;
  }
  if (!norm_text(norm)) {
    snprintf(text, size, "norm %d is not one of 0 to %d", norm, NORM_TOTAL - 1);
    return text;
  }
  if (input < 0) {
    snprintf(text, size, "input %d is below 0", input);
    return text;
  }
  return nullptr;
}

void Channel::dump() {
  printf(
      "Channel::dump "
      "title=%s\nuse_freq=%d\nuse_fine=%d\nuse_norm=%d\nuse_input=%d\nhas_"
      "scanning=%"
      "d\n",
      title, use_freq, use_fine, use_norm, use_input, has_scanning);
}
