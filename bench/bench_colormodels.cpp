// Mpixel/s of the common conversions at 1920x1080, each beside libswscale's
// same pair set up to the same matrix, in the same run.
#include "bench/colormodels_bench.h"

namespace {

using namespace cmbench;

AVPixelFormat format_of(int model) {
  switch (model) {
    case GX_YUV420P: return AV_PIX_FMT_YUV420P;
    case GX_RGB888: return AV_PIX_FMT_RGB24;
    case GX_BGR8888: return AV_PIX_FMT_BGR0;
    case GX_RGBA8888: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
  }
}

// libswscale over the same kind of picture in its own formats, scaled to
// OUT_W x OUT_H by point sampling when they are given.
void swscale(benchmark::State &state, int in_model, int out_model, int out_w = kW, int out_h = kH) {
  Image in(in_model), out(out_model, out_w, out_h);
  SwsContext *ctx = sws_context(format_of(in_model), format_of(out_model), out_w, out_h);
  if (!ctx) {
    state.SkipWithError("libswscale refused the pair");
    return;
  }
  uint8_t *sd[4], *dd[4];
  int sl[4], dl[4];
  in.planes(sd, sl);
  out.planes(dd, dl);
  run_sws(state, ctx, sd, sl, dd, dl);
  sws_freeContext(ctx);
}

#define PAIR(name, in, out)                                              \
  BENCHMARK_CAPTURE(ours, name, in, out)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(swscale, name, in, out)->Unit(benchmark::kMillisecond);

PAIR(YUV420P_to_RGB888, GX_YUV420P, GX_RGB888)
// GX_BGR8888 keeps the fourth byte of every output pixel, so our side reads
// the output as well as writing it; libswscale's BGR0 writes 255 there
// without reading. The 4-byte pair below, where both sides write every
// byte, compares equal work.
PAIR(YUV420P_to_BGR8888, GX_YUV420P, GX_BGR8888)
PAIR(YUV420P_to_RGBA8888, GX_YUV420P, GX_RGBA8888)
PAIR(RGBA8888_to_YUV420P, GX_RGBA8888, GX_YUV420P)
PAIR(RGB888_to_RGBA8888, GX_RGB888, GX_RGBA8888)

// Nearest-neighbour scaling on the way, as playback into a smaller window.
#define SCALED(name, in, out, w, h)                                            \
  BENCHMARK_CAPTURE(ours, name, in, out, w, h)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(swscale, name, in, out, w, h)->Unit(benchmark::kMillisecond);

SCALED(YUV420P_to_RGB888_1280x720, GX_YUV420P, GX_RGB888, 1280, 720)
SCALED(YUV420P_to_RGB888_960x540, GX_YUV420P, GX_RGB888, 960, 540)
SCALED(RGBA8888_to_RGBA8888_1280x720, GX_RGBA8888, GX_RGBA8888, 1280, 720)
SCALED(RGBA8888_to_RGBA8888_960x540, GX_RGBA8888, GX_RGBA8888, 960, 540)

}  // namespace
