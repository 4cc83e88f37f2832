// Helpers of the audio decoding tests: fixtures made by outside encoders and
// decoded by outside decoders, and whole-track reads through our library.
#ifndef VZ_TESTS_MPEGSTREAM_AUDIOTEST_H
#define VZ_TESTS_MPEGSTREAM_AUDIOTEST_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "tests/support/testsupport.h"

namespace audiotest {

// Interleaved float samples of a raw f32le file.
inline std::vector<float> read_f32(const std::string &path) {
  std::vector<uint8_t> data;
  std::vector<float> out;
  if (!vztest::read_file(path, data)) return out;
  out.resize(data.size() / 4);
  memcpy(out.data(), data.data(), out.size() * 4);
  return out;
}

// A test source: a one-second chirp and noise bursts, so that encoders use
// short blocks and the long Huffman tables; two channels differ.
inline std::string source(int rate, int channels, double seconds = 1.2) {
  char expr[512];
  const char *left =
      "0.6*sin(2*PI*(150+3000*t)*t)+0.3*(random(0)-0.5)*gt(mod(t\\,0.25)\\,0."
      "2)";
  const char *right =
      "0.5*sin(2*PI*440*t)*lt(mod(t\\,0.3)\\,0.15)+0.2*(random(1)-0.5)";
  if (channels == 1)
    snprintf(expr, sizeof(expr), "aevalsrc='%s':s=%d:d=%g", left, rate,
             seconds);
  else
    snprintf(expr, sizeof(expr), "aevalsrc='%s|%s':s=%d:d=%g", left, right,
             rate, seconds);
  return std::string("-f lavfi -i \"") + expr + "\"";
}

// Every sample of every channel of audio track 0, interleaved.
inline std::vector<float> decode_all(const std::string &path, int *channels,
                                     int *rate) {
  std::vector<float> out;
  int error = 0;
  pgst_t *file = pgst_open(path.c_str(), &error);
  if (!file) return out;
  if (!pgst_has_audio(file)) {
    pgst_close(file);
    return out;
  }
  int ch = pgst_audio_channels(file, 0);
  *channels = ch;
  *rate = pgst_sample_rate(file, 0);
  const int chunk = 4096;
  std::vector<std::vector<float>> planes(ch, std::vector<float>(chunk));
  long position = 0;
  for (;;) {
    for (int c = 0; c < ch; c++) {
      pgst_set_sample(file, position, 0);
      pgst_read_audio(file, planes[c].data(), nullptr, c, chunk, 0);
    }
    pgst_atrack_t *t = file->atrack[0];
    int64_t have =
        (int64_t)t->audio->output_position + t->audio->output_size - position;
    int n = have < chunk ? (int)(have > 0 ? have : 0) : chunk;
    for (int i = 0; i < n; i++)
      for (int c = 0; c < ch; c++) out.push_back(planes[c][i]);
    if (n < chunk) break;
    position += chunk;
  }
  pgst_close(file);
  return out;
}

struct Diff {
  double max_abs = 0;
  double snr_db = 0;
  size_t compared = 0;
};

// Compares the first N samples of both.
inline Diff compare(const std::vector<float> &a, const std::vector<float> &b) {
  Diff d;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  double sig = 0, err = 0;
  for (size_t i = 0; i < n; i++) {
    double e = (double)a[i] - b[i];
    d.max_abs = std::max(d.max_abs, std::fabs(e));
    sig += (double)b[i] * b[i];
    err += e * e;
  }
  d.compared = n;
  d.snr_db = err > 0 ? 10 * std::log10(sig / err) : 200;
  return d;
}

}  // namespace audiotest

#endif
