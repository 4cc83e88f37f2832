// What the colour-conversion benchmarks share: a 1920x1080 picture in any of
// our models, the Mpixel/s counter, our side of a pair, and a libswscale
// context set up to the same matrix as our tables (ITU-601, full range on
// both sides, point sampling, no dither).
#ifndef BENCH_COLORMODELS_BENCH_H
#define BENCH_COLORMODELS_BENCH_H

#include "colormodels/colormodels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace cmbench {

const int kW = 1920, kH = 1080;

// One picture: one block of memory, row pointers for packed models, planes
// for GX_YUV420P. Bytes are random; float models get floats in 0..1.
struct Image {
  int model;
  int w, h;
  int rowspan;
  std::vector<uint8_t> data;
  std::vector<unsigned char *> rows;
  unsigned char *y = nullptr, *u = nullptr, *v = nullptr;

  explicit Image(int m, int width = kW, int height = kH) : model(m), w(width), h(height) {
    if (m == GX_YUV420P) {
      rowspan = w;
      data.resize(size_t(w) * h * 3 / 2);
      y = data.data();
      u = y + size_t(w) * h;
      v = u + size_t(w / 2) * (h / 2);
      for (int i = 0; i < h; i++) rows.push_back(y + size_t(i) * w);
    } else {
      rowspan = w * cmodel_calculate_pixelsize(m);
      data.resize(size_t(rowspan) * h + 4);
      for (int i = 0; i < h; i++) rows.push_back(data.data() + size_t(i) * rowspan);
    }
    std::mt19937 rng(m);
    if (m == GX_RGB_FLOAT || m == GX_RGBA_FLOAT) {
      std::uniform_real_distribution<float> d(0, 1);
      for (size_t k = 0; k + 4 <= data.size(); k += 4) {
        float f = d(rng);
        memcpy(&data[k], &f, 4);
      }
    } else {
      for (auto &b : data) b = uint8_t(rng());
    }
  }
  // The same memory as libswscale's planes and line sizes.
  void planes(uint8_t *d[4], int l[4]) {
    for (int k = 0; k < 4; k++) d[k] = nullptr, l[k] = 0;
    if (model == GX_YUV420P) {
      d[0] = y, d[1] = u, d[2] = v;
      l[0] = w, l[1] = l[2] = w / 2;
    } else {
      d[0] = data.data();
      l[0] = rowspan;
    }
  }
};

inline void set_counters(benchmark::State &state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Our conversion of a whole picture, scaled to OUT_W x OUT_H (unscaled by
// default).
inline void ours(benchmark::State &state, int in_model, int out_model, int out_w = kW,
                 int out_h = kH) {
  Image in(in_model), out(out_model, out_w, out_h);
  for (auto _ : state) {
    cmodel_transfer(out.rows.data(), in.rows.data(), out.y, out.u, out.v, in.y, in.u, in.v, 0, 0,
                    kW, kH, 0, 0, out_w, out_h, in_model, out_model, 0, in.rowspan, out.rowspan);
    benchmark::DoNotOptimize(out.data.data());
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

// A context from kW x kH in SRC to DST_W x DST_H in DST with our matrix and
// point sampling, or null when libswscale refuses the pair.
inline SwsContext *sws_context(AVPixelFormat src, AVPixelFormat dst, int dst_w = kW,
                               int dst_h = kH) {
  av_log_set_level(AV_LOG_ERROR);
  SwsContext *ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", kW, 0);
  av_opt_set_int(ctx, "srch", kH, 0);
  av_opt_set_int(ctx, "src_format", src, 0);
  av_opt_set_int(ctx, "dstw", dst_w, 0);
  av_opt_set_int(ctx, "dsth", dst_h, 0);
  av_opt_set_int(ctx, "dst_format", dst, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_POINT, 0);
  av_opt_set(ctx, "dither", "none", 0);
  av_opt_set_int(ctx, "src_range", 1, 0);
  av_opt_set_int(ctx, "dst_range", 1, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    sws_freeContext(ctx);
    return nullptr;
  }
  const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(ctx, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
  return ctx;
}

// Runs CTX over the planes SD into DD for as long as the benchmark asks.
inline void run_sws(benchmark::State &state, SwsContext *ctx, uint8_t *sd[4], int sl[4],
                    uint8_t *dd[4], int dl[4]) {
  for (auto _ : state) {
    sws_scale(ctx, sd, sl, 0, kH, dd, dl);
    benchmark::DoNotOptimize(dd[0]);
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

}  // namespace cmbench

#endif
