// Helpers of the compressed audio tests: a test tone, tone movies made by
// ffmpeg, and the signal-to-noise ratio of two decodes that may be offset
// by an encoder's or decoder's delay.
#ifndef VZ_TESTS_MOVCORE_PACKETAUDIO_H
#define VZ_TESTS_MOVCORE_PACKETAUDIO_H

#include <cmath>
#include <string>
#include <vector>

#include "tests/movcore/audiotest.h"

namespace packetaudio {

// 440 Hz in channel 0, 660 Hz in channel 1, at half scale.
inline audiotest::Channels tone(int channels, int samples, int rate)
{
  audiotest::Channels out(channels, std::vector<int16_t>(samples));
  for(int c = 0; c < channels; c++)
    for(int i = 0; i < samples; i++)
      out[c][i] = (int16_t)lrint(16384 * sin(2 * M_PI * (440 + 220 * c) * i / rate));
  return out;
}

// One second of the same tone, coded by ffmpeg with CODEC_ARGS into a
// container FORMAT.
inline bool make_tone(const std::string &path, int rate, int channels,
                      const std::string &codec_args, const std::string &format = "mov")
{
  std::string expr =
      channels == 1 ? "0.5*sin(2*PI*440*t)" : "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)";
  return movtest::ffmpeg("-f lavfi -i \"aevalsrc=" + expr + ":s=" + std::to_string(rate) +
                             ":d=1\" " + codec_args + " -f " + format,
                         path);
}

// The frames both REF and TEST (interleaved, CHANNELS wide) hold when TEST
// is offset by SHIFT frames, leaving out the first and last 1024 (fewer in
// short tracks) where decoders differ in their start-up and padding.
struct Overlap {
  long from = 0, to = 0;
};
inline Overlap overlap(size_t ref_size, size_t test_size, int channels, int shift)
{
  long ref_frames = (long)ref_size / channels, test_frames = (long)test_size / channels;
  long margin = std::min<long>(1024, std::min(ref_frames, test_frames) / 4);
  Overlap o;
  o.from = std::max<long>(margin, -shift + margin);
  o.to = std::min(ref_frames, test_frames - shift) - margin;
  return o;
}

// The SNR in dB of TEST against REF at offset SHIFT, sampling every
// STRIDE-th frame.
inline double snr_at(const std::vector<int16_t> &ref, const std::vector<int16_t> &test,
                     int channels, int shift, int stride = 1)
{
  Overlap o = overlap(ref.size(), test.size(), channels, shift);
  if(o.to - o.from < 16) return -1000.0;
  double signal = 0, noise = 0;
  for(long i = o.from; i < o.to; i += stride)
    for(int c = 0; c < channels; c++) {
      double r = ref[i * channels + c], t = test[(i + shift) * channels + c];
      signal += r * r;
      noise += (r - t) * (r - t);
    }
  if(noise == 0) return 200.0;
  return 10 * log10(signal / noise);
}

// The offset within +-MAX_SHIFT frames at which TEST fits REF best.
inline int best_shift(const std::vector<int16_t> &ref, const std::vector<int16_t> &test,
                      int channels, int max_shift)
{
  int best = 0;
  double best_value = -1000;
  for(int shift = -max_shift; shift <= max_shift; shift++) {
    double value = snr_at(ref, test, channels, shift, 13);
    if(value > best_value) {
      best_value = value;
      best = shift;
    }
  }
  return best;
}

// The SNR at the offset that fits best.
inline double best_snr(const std::vector<int16_t> &ref, const std::vector<int16_t> &test,
                       int channels, int max_shift)
{
  return snr_at(ref, test, channels, best_shift(ref, test, channels, max_shift));
}

// The largest difference of two samples at offset SHIFT.
inline int max_difference(const std::vector<int16_t> &ref, const std::vector<int16_t> &test,
                          int channels, int shift)
{
  Overlap o = overlap(ref.size(), test.size(), channels, shift);
  if(o.to <= o.from) return 65536;
  int most = 0;
  for(long i = o.from; i < o.to; i++)
    for(int c = 0; c < channels; c++)
      most = std::max(most, std::abs(ref[i * channels + c] - test[(i + shift) * channels + c]));
  return most;
}

// A file decoded by ffmpeg to CHANNELS interleaved 16-bit channels.
// INPUT_ARGS go before the input (a decoder to use).
inline std::vector<int16_t> decode_file(const vztest::TempDir &dir, const std::string &path,
                                        int channels, const std::string &input_args = "")
{
  std::string raw = dir.file("decoded.raw");
  std::vector<int16_t> out;
  if(!movtest::ffmpeg(input_args + " -i " + vztest::shell_quote(path) + " -ac " +
                          std::to_string(channels) + " -f s16le -c:a pcm_s16le",
                      raw))
    return out;
  std::vector<uint8_t> bytes;
  vztest::read_file(raw, bytes);
  out.resize(bytes.size() / 2);
  for(size_t i = 0; i < out.size(); i++) out[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}

// Decodes the first FRAMES frames of every channel, SPAN samples per call,
// in a player's order (every channel of a span in turn) or channel by
// channel, interleaved.
inline std::vector<int16_t> decode_frames(const std::string &path, long frames, int span,
                                          bool by_span)
{
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if(!file) return {};
  int channels = quicktime_track_channels(file, 0);
  std::vector<int16_t> out((size_t)frames * channels), piece(span);
  long spans = (frames + span - 1) / span;
  for(long step = 0; step < spans * channels; step++) {
    int c = (int)(by_span ? step % channels : step / spans);
    long at = (by_span ? step / channels : step % spans) * span;
    long n = std::min<long>(span, frames - at);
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

}  // namespace packetaudio

#endif
