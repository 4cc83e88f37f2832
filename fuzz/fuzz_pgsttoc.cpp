// Opens the input as a table of contents and queries what it gave: the
// tracks made on its tables, the peak index and the subtitle offsets.
#include <cstdint>
#include <string>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input = fuzz_input_file("fuzz_pgsttoc", data, size);
  if (input.empty()) return 0;
  int error = 0;
  pgst_t *file = pgst_open(input.c_str(), &error);
  if (!file) return 0;
  pgst_has_toc(file);
  for (int i = 0; i < pgst_index_tracks(file); i++) {
    int channels = pgst_index_channels(file, i), entries = pgst_index_size(file, i);
    volatile float sum = 0;
    for (int c = 0; c < channels; c++) {
      const float *peaks = pgst_index_data(file, i, c);
      for (int j = 0; peaks && j < 2 * entries; j++) sum = sum + peaks[j];
    }
  }
  for (int i = 0; i < file->total_vstreams; i++) {
    pgst_set_frame(file, pgst_video_frames(file, i) / 2, i);
    char *y, *u, *v;
    pgst_read_yuvframe_ptr(file, &y, &u, &v, i);
  }
  for (int i = 0; i < file->total_astreams; i++) {
    float out[64];
    pgst_set_sample(file, 70000, i);
    pgst_read_audio(file, out, nullptr, 0, 64, i);
  }
  pgst_close(file);
  return 0;
}
