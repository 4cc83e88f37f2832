// Decodes the input's audio two ways: opened as a stream, the first blocks
// of every channel of every audio track read through the track's decoder,
// and scanned for MPEG audio frames that are handed to the layer decoder one
// by one, as the movie library's MP3 codec does.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzfile.h"
#include "mpegstream/libpgst.h"

// Reads of each channel, a block further on each time. The second read
// goes on decoding where the first stopped; further ones walk the same code
// over later frames (every frame of the input is decoded by decode_frames
// anyway), at a time cost that grew with the input.
static const int kRounds = 2;

static void decode_tracks(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("pgstaudio", data, size);
  if (path.empty()) return;
  int error = 0;
  pgst_t *file = pgst_open(path.c_str(), &error);
  if (file) {
    // Made once: the reads fill them and nothing looks at what they hold,
    // so clearing them for every input is wasted; at their exact size an
    // overrun is still seen by the sanitizer.
    static std::vector<float> f(4096);
    static std::vector<int16_t> s(4096);
    for (int t = 0; t < file->total_astreams; t++) {
      int channels = pgst_audio_channels(file, t);
      for (int round = 0; round < kRounds; round++) {
        for (int c = 0; c <= channels; c++) {
          pgst_set_sample(file, round * 4096L, t);
          pgst_read_audio(file, c & 1 ? nullptr : f.data(), s.data(), c, 4096, t);
        }
      }
      // a jump back, which resets the decoder
      pgst_set_sample(file, 10, t);
      pgst_read_audio(file, f.data(), nullptr, 0, 4096, t);
    }
    pgst_close(file);
  }
}

static void decode_frames(const uint8_t *data, size_t size) {
  pgst_layer_t *scan = pgst_new_layer(), *l = pgst_new_layer();
  std::vector<float> left(1152), right(1152);
  float *out[2] = {left.data(), right.data()};
  size_t i = 0;
  while (i + 4 <= size) {
    int n = pgst_layer_header(scan, data + i);
    if (n <= 0 || i + (size_t)n > size) {
      i++;
      continue;
    }
    // exactly the frame: an overrun of it is seen by the sanitizer
    std::vector<uint8_t> frame(data + i, data + i + n);
    if (pgst_layer_header(l, frame.data()) == n) {
      if (l->layer == 2) pgstaudio_dolayer2(l, frame.data(), n, out, 1);
      if (l->layer == 3) pgstaudio_dolayer3(l, frame.data(), n, out, (int)(i & 1) | 1);
    }
    i += (size_t)n;
  }
  pgst_delete_layer(scan);
  pgst_delete_layer(l);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  decode_tracks(data, size);
  decode_frames(data, size);
  return 0;
}
