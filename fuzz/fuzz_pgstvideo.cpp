// Opens the input as an MPEG source and decodes the frames of its first
// video track, through the pointer read and the RGB read, as the editor
// would: one input in eight on two slice threads, the rest on the caller's
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

// Frames read per input: enough for every picture type and field order.
static const int kMaxFrames = 48;
// Size of the RGB reads.
static const int kOutW = 16, kOutH = 12;
// Inputs whose length is a multiple of this decode on two slice threads.
// Those cost a thread's start and join per input and, between pictures, a
// thread spinning for the next one: beside busy fuzzers on shared
// processors the spinning takes the time of the decoding itself, and a
// thread put off by the scheduler holds up the picture whose slices it
// has, so that an input decoded threaded costs about 1.6 times as much
// (with every input threaded, three fuzzers a processor ran 415 inputs a
// second each, with none 617). One input in eight keeps the threads'
// hand-out of slices and its handling of damaged pictures covered.
static const size_t kThreadedEvery = 8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("pgstvideo", data, size);
  if (path.empty()) return 0;
  int error = 0;
  pgst_t *file = pgst_open(path.c_str(), &error);
  if (file && pgst_total_vstreams(file) > 0) {
    pgst_set_cpus(file, size % kThreadedEvery == 0 ? 2 : 1);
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
