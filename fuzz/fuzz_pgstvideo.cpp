// Opens the input as an MPEG source and decodes the frames of its first
// video track on two slice threads, through the pointer read and the RGB
// read, as the editor would.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

// Frames read per input: enough for every picture type and field order.
static const int kMaxFrames = 48;
// Size of the RGB reads.
static const int kOutW = 16, kOutH = 12;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("pgstvideo", data, size);
  if (path.empty()) return 0;
  int error = 0;
  pgst_t *file = pgst_open(path.c_str(), &error);
  if (file && pgst_total_vstreams(file) > 0) {
    pgst_set_cpus(file, 2);
    int width = pgst_video_width(file, 0), height = pgst_video_height(file, 0);
    // an RGB read of the picture scaled to a few pixels: every pixel is
    // converted alike, so a larger one only costs time
    std::vector<unsigned char> pixels(kOutW * kOutH * 4);
    std::vector<unsigned char *> rows(kOutH);
    for (int i = 0; i < kOutH; i++) rows[(size_t)i] = pixels.data() + i * kOutW * 4;
    for (int n = 0; n < kMaxFrames; n++) {
      if (n % 3 == 2) {
        if (pgst_read_frame(file, rows.data(), 0, 0, width > 0 ? width : 1, height > 0 ? height : 1,
                            kOutW, kOutH, PGST_RGBA8888, 0))
          break;
      } else {
        char *y, *u, *v;
        if (pgst_read_yuvframe_ptr(file, &y, &u, &v, 0) || !y) break;
      }
    }
  }
  if (file) pgst_close(file);
  return 0;
}
