// Helpers of the video codec tests: PSNR between frames, raw frames as
// ffmpeg decodes them, and synthetic pictures with detail in every plane.
#ifndef VZ_TESTS_MOVCORE_VIDEOTEST_H
#define VZ_TESTS_MOVCORE_VIDEOTEST_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/movcore/movtest.h"

namespace videotest {

using Bytes = std::vector<uint8_t>;

// Peak signal-to-noise ratio of two byte runs of equal length, 99 when equal.
inline double psnr(const uint8_t *a, const uint8_t *b, size_t n)
{
  double sum = 0;
  for(size_t i = 0; i < n; i++) {
    double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if(sum == 0 || n == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

inline double psnr(const Bytes &a, const Bytes &b)
{
  if(a.size() != b.size()) return 0;
  return psnr(a.data(), b.data(), a.size());
}

// All frames of stream 0 of PATH decoded by ffmpeg into raw PIX_FMT, one
// after the other. OPTIONS go in front of the input (decoder options).
inline Bytes ffmpeg_raw(const std::string &path, const std::string &pix_fmt,
                        const std::string &options = "")
{
  vztest::TempDir dir;
  std::string out = dir.file("frames.raw");
  Bytes data;
  if(movtest::ffmpeg(options + " -i " + vztest::shell_quote(path) +
                         " -map 0:v:0 -f rawvideo -pix_fmt " + pix_fmt,
                     out))
    vztest::read_file(out, data);
  return data;
}

// A picture with gradients and edges in luma and both chroma planes.
inline uint8_t pattern(int plane, int x, int y, int frame)
{
  switch(plane) {
    case 0:
      return uint8_t(((x * 5 + y * 3 + frame * 7) & 0xff) ^ ((x / 8 + y / 8) % 2 ? 0x40 : 0));
    case 1:
      return uint8_t(64 + (x * 2 + frame * 5) % 128);
    default:
      return uint8_t(192 - (y * 3 + frame * 3) % 128);
  }
}

}  // namespace videotest

#endif
