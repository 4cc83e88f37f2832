// Mpixel/s of packed 4:2:2 and float RGBA conversions at 1920x1080, each
// beside libswscale in the same run. libswscale has no packed float RGBA at
// this version, so its side reads the same floats as planar gbrapf32.
#include "bench/colormodels_bench.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

using namespace cmbench;

// libswscale between two formats, planes allocated by libavutil.
void swscale(benchmark::State &state, AVPixelFormat src, AVPixelFormat dst) {
  uint8_t *sd[4], *dd[4];
  int sl[4], dl[4];
  if (av_image_alloc(sd, sl, kW, kH, src, 32) < 0 || av_image_alloc(dd, dl, kW, kH, dst, 32) < 0) {
    state.SkipWithError("no memory");
    return;
  }
  // Float planes get values in 0..1, byte planes random bytes.
  std::mt19937 rng(7);
  int planes = src == AV_PIX_FMT_GBRAPF32LE ? 4 : 1;
  for (int k = 0; k < planes; k++)
    for (int i = 0; i < kH; i++) {
      uint8_t *row = sd[k] + size_t(i) * sl[k];
      if (planes == 4) {
        std::uniform_real_distribution<float> d(0, 1);
        for (int j = 0; j < kW; j++) {
          float f = d(rng);
          memcpy(row + 4 * j, &f, 4);
        }
      } else {
        for (int j = 0; j < sl[k]; j++) row[j] = uint8_t(rng());
      }
    }
  SwsContext *ctx = sws_context(src, dst);
  if (!ctx)
    state.SkipWithError("libswscale refused the pair");
  else
    run_sws(state, ctx, sd, sl, dd, dl);
  sws_freeContext(ctx);
  av_freep(&sd[0]);
  av_freep(&dd[0]);
}

#define PAIR(name, in, out, sws_in, sws_out)                             \
  BENCHMARK_CAPTURE(ours, name, in, out)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(swscale, name, sws_in, sws_out)->Unit(benchmark::kMillisecond);

PAIR(YUY2_to_RGB888, GX_YUV422, GX_RGB888, AV_PIX_FMT_YUYV422, AV_PIX_FMT_RGB24)
PAIR(RGBA_FLOAT_to_RGB888, GX_RGBA_FLOAT, GX_RGB888, AV_PIX_FMT_GBRAPF32LE, AV_PIX_FMT_RGB24)
PAIR(RGBA_FLOAT_to_YUV420P, GX_RGBA_FLOAT, GX_YUV420P, AV_PIX_FMT_GBRAPF32LE, AV_PIX_FMT_YUV420P)

}  // namespace
