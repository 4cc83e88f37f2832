// Opens arbitrary bytes as a movie and walks every track's tables the way
// readers do: sample offsets and sizes, chunk lookups, times, and reads of
// the bytes the tables point at.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzfile.h"
#include "movcore/quicktime.h"

static void walk_track(quicktime_t *file, quicktime_trak_t *trak) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  int64_t samples = quicktime_track_samples(file, trak);
  char buffer[4096];
  // The first samples, the last ones and a few past the end.
  for (int64_t i = -1; i < 70; i++) {
    int64_t sample = i < 64 ? i : samples - 70 + i;
    int64_t chunk_sample, chunk;
    quicktime_chunk_of_sample(&chunk_sample, &chunk, trak, sample);
    int64_t offset = quicktime_sample_to_offset(file, trak, sample);
    int64_t size = quicktime_sample_size(trak, sample);
    quicktime_chunk_samples(trak, chunk);
    quicktime_sample_of_chunk(trak, chunk);
    quicktime_sample_range_size(trak, chunk_sample, sample);
    if (size > (int64_t)sizeof(buffer) || size < 0) size = sizeof(buffer);
    quicktime_set_position(file, offset);
    quicktime_read_data(file, buffer, size);
    int64_t time = sample * 1000;
    quicktime_time_to_sample(&stbl->stts, &time);
  }
  quicktime_stts_total_samples(file, &stbl->stts);
  if (stbl->stsd.total_entries) quicktime_compressor(trak);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("fuzz_quicktime", data, size);
  if (path.empty()) return 0;

  quicktime_check_sig(path.c_str());
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if (!file) return 0;
  for (int i = 0; i < file->moov.total_tracks; i++) walk_track(file, file->moov.trak[i]);
  for (int i = 0; i < file->total_vtracks; i++) walk_track(file, file->vtracks[i].track);
  quicktime_close(file);

  // Rewriting the tables must cope with whatever was read.
  if (size < 65536) {
    std::string copy = fuzz_input_file("fuzz_quicktime_out", nullptr, 0);
    if (!copy.empty()) quicktime_make_streamable(path.c_str(), copy.c_str());
  }
  return 0;
}
