// Mpixel/s of the common conversions at 1920x1080, each beside libswscale's
// same pair set up to the same matrix (ITU-601, full range, point sampling,
// no dither), in the same run.
#include "colormodels/colormodels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;

// A frame in one model: one block of memory, row pointers for packed models,
// planes for planar ones.
struct Image {
  int model;
  int rowspan;
  std::vector<uint8_t> data;
  std::vector<unsigned char *> rows;
  unsigned char *y = nullptr, *u = nullptr, *v = nullptr;

  explicit Image(int m) : model(m) {
    if (m == GX_YUV420P) {
      rowspan = kW;
      data.resize(size_t(kW) * kH * 3 / 2);
      y = data.data();
      u = y + size_t(kW) * kH;
      v = u + size_t(kW / 2) * (kH / 2);
      for (int i = 0; i < kH; i++) rows.push_back(y + size_t(i) * kW);
    } else {
      rowspan = kW * cmodel_calculate_pixelsize(m);
      data.resize(size_t(rowspan) * kH);
      for (int i = 0; i < kH; i++) rows.push_back(data.data() + size_t(i) * rowspan);
    }
    std::mt19937 rng(m);
    for (auto &b : data) b = uint8_t(rng());
  }
  void planes(uint8_t *d[4], int l[4]) {
    for (int k = 0; k < 4; k++) d[k] = nullptr, l[k] = 0;
    if (model == GX_YUV420P) {
      d[0] = y, d[1] = u, d[2] = v;
      l[0] = kW, l[1] = l[2] = kW / 2;
    } else {
      d[0] = data.data();
      l[0] = rowspan;
    }
  }
};

AVPixelFormat format_of(int model) {
  switch (model) {
    case GX_YUV420P: return AV_PIX_FMT_YUV420P;
    case GX_RGB888: return AV_PIX_FMT_RGB24;
    case GX_BGR8888: return AV_PIX_FMT_BGR0;
    case GX_RGBA8888: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
  }
}

void set_counters(benchmark::State &state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State &state, int in_model, int out_model) {
  Image in(in_model), out(out_model);
  for (auto _ : state) {
    cmodel_transfer(out.rows.data(), in.rows.data(), out.y, out.u, out.v, in.y, in.u, in.v, 0,
                    0, kW, kH, 0, 0, kW, kH, in_model, out_model, 0, in.rowspan,
                    out.rowspan);
    benchmark::DoNotOptimize(out.data.data());
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

void swscale(benchmark::State &state, int in_model, int out_model) {
  av_log_set_level(AV_LOG_ERROR);
  Image in(in_model), out(out_model);
  SwsContext *ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", kW, 0);
  av_opt_set_int(ctx, "srch", kH, 0);
  av_opt_set_int(ctx, "src_format", format_of(in_model), 0);
  av_opt_set_int(ctx, "dstw", kW, 0);
  av_opt_set_int(ctx, "dsth", kH, 0);
  av_opt_set_int(ctx, "dst_format", format_of(out_model), 0);
  av_opt_set_int(ctx, "sws_flags", SWS_POINT, 0);
  av_opt_set(ctx, "dither", "none", 0);
  av_opt_set_int(ctx, "src_range", 1, 0);
  av_opt_set_int(ctx, "dst_range", 1, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    state.SkipWithError("libswscale refused the pair");
    sws_freeContext(ctx);
    return;
  }
  const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(ctx, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
  uint8_t *sd[4], *dd[4];
  int sl[4], dl[4];
  in.planes(sd, sl);
  out.planes(dd, dl);
  for (auto _ : state) {
    sws_scale(ctx, sd, sl, 0, kH, dd, dl);
    benchmark::DoNotOptimize(out.data.data());
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  set_counters(state);
}

#define PAIR(name, in, out)                                                   \
  BENCHMARK_CAPTURE(ours, name, in, out)->Unit(benchmark::kMillisecond);      \
  BENCHMARK_CAPTURE(swscale, name, in, out)->Unit(benchmark::kMillisecond);

PAIR(YUV420P_to_RGB888, GX_YUV420P, GX_RGB888)
PAIR(YUV420P_to_BGR8888, GX_YUV420P, GX_BGR8888)
PAIR(RGBA8888_to_YUV420P, GX_RGBA8888, GX_YUV420P)
PAIR(RGB888_to_RGBA8888, GX_RGB888, GX_RGBA8888)

}  // namespace
