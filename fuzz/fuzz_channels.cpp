// Channel files live in the user's folder and are edited by hand: whatever
// text one holds, loading it must stay in bounds, give only channels whose
// table, entry and norm the frequency plans have (or nothing at all), and a
// list that loaded must save, load again to as many channels and save to
// the same text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/chantables.h"
#include "editor/model/errorreport.h"
#include "editor/model/filexml.h"

namespace {

void quiet(const char *) {}

std::string save(ChannelDB &db) {
  FileXML file;
  db.save_text(&file);
  return file.buffer ? file.buffer : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_error_report(quiet);
  std::string text((const char *)data, size);
  ChannelDB db;
  int result = db.load_text(text.c_str(), (int64_t)text.size(), "fuzz");
  if (result && db.size()) abort();
  for (int i = 0; i < db.size(); i++) {
    Channel *channel = db.get(i);
    char reason[256];
    if (channel->check_settings(reason, sizeof(reason))) abort();
    if (!chanlist_entry(channel->freqtable, channel->entry)) abort();
    if (!norm_text(channel->norm)) abort();
    if (strlen(channel->title) >= sizeof(channel->title)) abort();
  }
  std::string first = save(db);
  ChannelDB back;
  if (back.load_text(first.c_str(), (int64_t)first.size(), "fuzz")) abort();
  if (back.size() != db.size()) abort();
  if (save(back) != first) abort();
  return 0;
}
