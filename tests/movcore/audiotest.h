// Helpers of the audio codec tests: movies written and read through the
// public calls, and ffmpeg's decode of the same files.
#ifndef VZ_TESTS_MOVCORE_AUDIOTEST_H
#define VZ_TESTS_MOVCORE_AUDIOTEST_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/movcore/movtest.h"

namespace audiotest {

using Channels = std::vector<std::vector<int16_t>>;

// A sine per channel with a little noise, so that every bit of a sample
// matters.
inline Channels test_signal(int channels, int samples, int seed = 1)
{
  Channels out(channels, std::vector<int16_t>(samples));
  uint32_t state = 0x1234567u * (uint32_t)seed;
  for(int c = 0; c < channels; c++)
    for(int i = 0; i < samples; i++) {
      state = state * 1664525u + 1013904223u;
      double value = 20000 * sin(i * (0.05 + 0.03 * c)) + (int)(state >> 24) - 128;
      out[c][i] = (int16_t)value;
    }
  return out;
}

// Writes CHANNELS through quicktime_encode_audio in calls of BLOCK samples.
inline bool write_movie(const std::string &path, const char *codec, int rate, int bits,
                        const Channels &input, int block)
{
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  if(!file) return false;
  int channels = (int)input.size(), samples = (int)input[0].size();
  quicktime_set_audio(file, channels, rate, bits, codec);
  bool ok = file->total_atracks == 1 && file->atracks[0].codec;
  for(int at = 0; ok && at < samples; at += block) {
    int n = std::min(block, samples - at);
    std::vector<int16_t *> rows;
    for(int c = 0; c < channels; c++) rows.push_back(const_cast<int16_t *>(&input[c][at]));
    ok = quicktime_encode_audio(file, rows.data(), nullptr, n) == 0;
  }
  return quicktime_close(file) == 0 && ok;
}

// Decodes every channel of the movie's audio, SPAN samples per call, and
// interleaves them; empty when a call fails. Channel by channel over the
// whole track, or, as a player reads, every channel of one span before the
// next span.
inline std::vector<int16_t> decode_movie(const std::string &path, int span, bool by_span = false)
{
  std::vector<int16_t> out;
  movtest::CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  if(!file || !quicktime_supported_audio(file, 0)) {
    if(file) quicktime_close(file);
    return out;
  }
  int channels = quicktime_track_channels(file, 0);
  long length = quicktime_audio_length(file, 0);
  out.resize((size_t)length * channels);
  std::vector<int16_t> piece(span);
  long spans = (length + span - 1) / span;
  for(long step = 0; step < spans * channels; step++) {
    int c = (int)(by_span ? step % channels : step / spans);
    long at = (by_span ? step / channels : step % spans) * span;
    long n = std::min<long>(span, length - at);
    quicktime_set_audio_position(file, at, 0);
    if(quicktime_decode_audio(file, piece.data(), nullptr, n, c)) {
      quicktime_close(file);
      return {};
    }
    for(long i = 0; i < n; i++) out[(at + i) * channels + c] = piece[i];
  }
  quicktime_close(file);
  return out;
}

// ffmpeg's decode of the movie's first audio stream as interleaved 16-bit
// samples.
inline std::vector<int16_t> ffmpeg_decode(const vztest::TempDir &dir, const std::string &path)
{
  std::string raw = dir.file("ffmpeg.raw");
  std::vector<int16_t> out;
  if(!movtest::ffmpeg("-i " + vztest::shell_quote(path) + " -map 0:a:0 -f s16le -c:a pcm_s16le",
                      raw))
    return out;
  std::vector<uint8_t> bytes;
  vztest::read_file(raw, bytes);
  out.resize(bytes.size() / 2);
  for(size_t i = 0; i < out.size(); i++) out[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}

inline std::vector<int16_t> interleave(const Channels &input)
{
  std::vector<int16_t> out;
  for(size_t i = 0; i < input[0].size(); i++)
    for(const auto &channel : input) out.push_back(channel[i]);
  return out;
}

// The bytes inside the movie's media-data atom.
inline movtest::Bytes media_bytes(const std::string &path)
{
  movtest::Bytes data;
  vztest::read_file(path, data);
  movtest::Atom mdat = movtest::find_atom(data, "mdat");
  if(!mdat.found) return {};
  return movtest::Bytes(data.begin() + mdat.body, data.begin() + mdat.start + mdat.size);
}

}  // namespace audiotest

#endif
