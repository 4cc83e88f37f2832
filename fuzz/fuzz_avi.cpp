// Opens arbitrary bytes as an AVI file and reads it as the editor does:
// every video frame's size and bytes, its decode in a packed and a planar
// colour model, keyframe lookups, and the audio tracks' raw samples.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colormodels/colormodels.h"
#include "fuzz/fuzzfile.h"
#include "movcore/quicktime.h"

// Frames and pictures are capped so that a header claiming huge sizes
// costs no more than a short file.
static const int kMaxFrames = 16;
static const int64_t kMaxPixels = 1 << 16;
static const long kMaxFrameBytes = 1 << 20;

static void read_video(quicktime_t *file, int track) {
  int width = quicktime_video_width(file, track);
  int height = quicktime_video_height(file, track);
  long frames = quicktime_video_length(file, track);
  if (frames > kMaxFrames) frames = kMaxFrames;
  bool decode = width > 0 && height > 0 && (int64_t)width * height <= kMaxPixels &&
                quicktime_supported_video(file, track);
  std::vector<unsigned char> picture(decode ? (size_t)width * height * 4 + 16 : 0);
  std::vector<unsigned char *> rows(decode ? height : 0);
  for (long i = 0; i < frames; i++) {
    long size = quicktime_frame_size(file, i, track);
    if (size > 0 && size <= kMaxFrameBytes) {
      std::vector<unsigned char> data(size);
      quicktime_set_video_position(file, i, track);
      quicktime_read_frame(file, data.data(), track);
    }
    quicktime_get_keyframe_before(file, i, track);
    if (!decode) continue;
    for (int model : {GX_RGB888, GX_YUV420P}) {
      if (model == GX_YUV420P) {
        rows.assign(3, nullptr);
        rows[0] = picture.data();
        rows[1] = rows[0] + (size_t)width * height;
        rows[2] = rows[1] + (size_t)width * height / 4;
      } else {
        rows.resize(height);
        for (int y = 0; y < height; y++) rows[y] = picture.data() + (size_t)y * width * 3;
      }
      quicktime_set_cmodel(file, model);
      quicktime_set_video_position(file, i, track);
      quicktime_decode_video(file, rows.data(), track);
    }
  }
}

static void read_audio(quicktime_t *file, int track) {
  std::vector<char> buffer(1 << 16);
  long length = quicktime_audio_length(file, track);
  long span = 256;
  if (quicktime_samples_to_bytes(file->atracks[track].track, span) > (int64_t)buffer.size()) return;
  for (long start = 0; start < length && start < 4096; start += span) {
    quicktime_set_audio_position(file, start, track);
    quicktime_read_audio(file, buffer.data(), span, track);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("fuzz_avi", data, size);
  if (path.empty()) return 0;

  quicktime_check_sig(path.c_str());
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if (!file) return 0;
  for (int i = 0; i < file->total_vtracks; i++) read_video(file, i);
  for (int i = 0; i < file->total_atracks; i++) read_audio(file, i);
  quicktime_close(file);
  return 0;
}
