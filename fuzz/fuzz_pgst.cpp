// Opens the input as an MPEG source and reads every track's payload forward,
// backward and forward again, as a decoder walking the stream would.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

// Packet fetches per direction: enough to cover any input the fuzzer makes.
static const int kMaxFetches = 4096;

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
    for (int i = 0; i < file->total_vstreams; i++) walk(file->vtrack[i]->demuxer);
    for (int i = 0; i < file->total_astreams; i++) walk(file->atrack[i]->demuxer);
    pgst_get_time(file);
    pgst_tell_byte(file);
    pgst_close(file);
  }
  return 0;
}
