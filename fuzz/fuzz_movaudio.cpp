// Opens arbitrary bytes as a movie and reads it as the editor does: every
// audio channel decoded through its codec in spans, raw audio and chunks
// read, compressed frames read at their sizes, keyframes looked up and
// positions derived from the file position.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzfile.h"
#include "movcore/quicktime.h"

// Spans are capped so that a table claiming billions of samples costs no
// more than a short file.
static const long kSpan = 700;
static const long kMaxSamples = 20000;

static void read_audio(quicktime_t *file) {
  std::vector<int16_t> out_i(kSpan);
  std::vector<float> out_f(kSpan);
  int global = 0;
  for (int track = 0; track < file->total_atracks; track++) {
    int channels = quicktime_track_channels(file, track);
    long length = quicktime_audio_length(file, track);
    if (length > kMaxSamples) length = kMaxSamples;
    if (channels > 8) channels = 8;
    for (int c = 0; c < channels; c++, global++) {
      if (!quicktime_supported_audio(file, track)) continue;
      for (long at = 0; at < length + kSpan; at += kSpan) {
        quicktime_set_audio_position(file, at, track);
        if (quicktime_decode_audio(file, c & 1 ? nullptr : out_i.data(), out_f.data(), kSpan,
                                   global))
          break;
      }
    }
    // Raw bytes of a short span, through a buffer of the size they claim.
    int64_t bytes = quicktime_samples_to_bytes(file->atracks[track].track, 64);
    if (bytes > 0 && bytes < (1 << 20)) {
      std::vector<char> raw(bytes);
      quicktime_set_audio_position(file, 0, track);
      quicktime_read_audio(file, raw.data(), 64, track);
      quicktime_read_chunk(file, raw.data(), track, 1, 0, bytes);
    }
  }
}

static void read_video(quicktime_t *file) {
  for (int track = 0; track < file->total_vtracks; track++) {
    long length = quicktime_video_length(file, track);
    for (long frame = 0; frame < length && frame < 64; frame++) {
      long size = quicktime_frame_size(file, frame, track);
      if (size <= 0 || size > (1 << 20)) continue;
      std::vector<unsigned char> buffer(size);
      quicktime_set_video_position(file, frame, track);
      quicktime_read_frame(file, buffer.data(), track);
      quicktime_get_keyframe_before(file, frame, track);
      quicktime_get_keyframe_after(file, frame, track);
    }
    quicktime_frame_rate(file, track);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_input_file("fuzz_movaudio", data, size);
  if (path.empty()) return 0;

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if (!file) return 0;
  read_audio(file);
  read_video(file);
  quicktime_seek_start(file);
  quicktime_seek_end(file);
  quicktime_close(file);
  return 0;
}
