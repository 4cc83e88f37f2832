// Opens arbitrary bytes as a movie and decodes its video as the editor
// does: frames in order, then jumps backwards and forwards through the
// keyframes, into planar and packed colour models.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colormodels/colormodels.h"
#include "fuzz/fuzzfile.h"
#include "movcore/quicktime.h"

static const long kMaxFrames = 24;
static const int kMaxSide = 512;

static void decode_at(quicktime_t *file, int track, long frame, int model,
                      std::vector<unsigned char> &buffer, int width, int height) {
  std::vector<unsigned char *> rows;
  if (cmodel_is_planar(model)) {
    rows = {&buffer[0], &buffer[(size_t)width * height], &buffer[(size_t)width * height * 5 / 4]};
  } else {
    for (int y = 0; y < height; y++) rows.push_back(&buffer[(size_t)y * width * 3]);
  }
  quicktime_set_video_position(file, frame, track);
  quicktime_decode_video(file, rows.data(), track);
}

static void read_video(quicktime_t *file) {
  for (int track = 0; track < file->total_vtracks; track++) {
    int width = quicktime_video_width(file, track), height = quicktime_video_height(file, track);
    if (!quicktime_supported_video(file, track) || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
      continue;
    long length = quicktime_video_length(file, track);
    if (length > kMaxFrames) length = kMaxFrames;
    // Motion JPEG decodes the fields of a frame side by side on two
    // processors, as playback does; other codecs on one, without threads.
    const char *codec = quicktime_video_compressor(file, track);
    bool jpeg = codec && (!strncmp(codec, "jpeg", 4) || !strncmp(codec, "mjpa", 4) ||
                          !strncmp(codec, "mjpg", 4));
    quicktime_set_cpus(file, jpeg ? 2 : 1);
    std::vector<unsigned char> buffer((size_t)width * height * 3);
    quicktime_set_cmodel(file, GX_YUV420P);
    for (long frame = 0; frame < length; frame++)
      decode_at(file, track, frame, GX_YUV420P, buffer, width, height);
    quicktime_set_cmodel(file, GX_RGB888);
    for (long frame = length - 1; frame >= 0; frame -= 3)
      decode_at(file, track, frame, GX_RGB888, buffer, width, height);
    decode_at(file, track, length + 5, GX_RGB888, buffer, width, height);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("fuzz_movvideo", data, size);
  if (path.empty()) return 0;

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if (!file) return 0;
  read_video(file);
  quicktime_close(file);
  return 0;
}
