// Opens the input as an MPEG source and reads the payload of its first video
// and first audio track forward, backward and forward again, as a decoder
// walking the stream would.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

// Packet fetches per direction: enough to cover any input the fuzzer makes.
static const int kMaxFetches = 4096;
// Tracks of each kind walked. Every track is opened, but a further track of
// a kind walks the same code with another stream number, at the cost of a
// full walk of the input.
static const int kWalkedTracks = 1;

static void walk(pgst_demuxer_t *d) {
  for (int i = 0; i < kMaxFetches && !pgst_read_next_packet(d); i++) {
  }
  for (int i = 0; i < kMaxFetches && !pgst_read_prev_packet(d); i++) {
  }
  unsigned char chunk[300];
  for (int i = 0; i < 64 && !pgstdemux_read_data(d, chunk, sizeof(chunk)); i++) {
  }
  for (int i = 0; i < 1000; i++) {
    pgstdemux_read_prev_char_packet(d);
    if (d->error_flag) break;
  }
  pgstdemux_seek_byte(d, 0);
  for (int i = 0; i < 1000; i++) {
    pgstdemux_read_char_packet(d);
    if (d->error_flag) break;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input = fuzz_input_file("fuzz_pgst", data, size);
  if (input.empty()) return 0;
  const char *path = input.c_str();
  pgst_check_sig(path);
  int error = 0;
  pgst_t *file = pgst_open(path, &error);
  if (file) {
    for (int i = 0; i < file->total_vstreams && i < kWalkedTracks; i++)
      walk(file->vtrack[i]->demuxer);
    for (int i = 0; i < file->total_astreams && i < kWalkedTracks; i++)
      walk(file->atrack[i]->demuxer);
    pgst_get_time(file);
    pgst_tell_byte(file);
    pgst_close(file);
  }
  return 0;
}
