// Mpixel/s of packed 4:2:2 and float RGBA conversions at 1920x1080, each
// beside libswscale in the same run. libswscale has no packed float RGBA at
// this version, so its side reads the same floats as planar gbrapf32.
#include "colormodels/colormodels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;

// One picture in both forms: our rows (or planes) and libswscale's planes
// over the same kind of content.
struct Image {
  int model;
  std::vector<uint8_t> data;
  std::vector<unsigned char *> rows;
  unsigned char *y = nullptr, *u = nullptr, *v = nullptr;
  int rowspan;

  explicit Image(int m) : model(m) {
    if (m == GX_YUV420P) {
      rowspan = kW;
      data.resize(size_t(kW) * kH * 3 / 2);
      y = data.data(), u = y + size_t(kW) * kH, v = u + size_t(kW / 2) * (kH / 2);
      for (int i = 0; i < kH; i++) rows.push_back(y + size_t(i) * kW);
    } else {
      rowspan = m == GX_YUV422 ? kW * 2 : kW * cmodel_calculate_pixelsize(m);
      data.resize(size_t(rowspan) * kH + 4);
      for (int i = 0; i < kH; i++) rows.push_back(data.data() + size_t(i) * rowspan);
    }
    std::mt19937 rng(m);
    if (m == GX_RGBA_FLOAT) {
      std::uniform_real_distribution<float> d(0, 1);
      for (size_t k = 0; k + 4 <= data.size(); k += 4) {
        float f = d(rng);
        memcpy(&data[k], &f, 4);
      }
    } else {
      for (auto &b : data) b = uint8_t(rng());
    }
  }
};

void set_counters(benchmark::State &state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State &state, int in_model, int out_model) {
  Image in(in_model), out(out_model);
  for (auto _ : state) {
    cmodel_transfer(out.rows.data(), in.rows.data(), out.y, out.u, out.v, in.y, in.u, in.v, 0,
                    0, kW, kH, 0, 0, kW, kH, in_model, out_model, 0, in.rowspan, out.rowspan);
    benchmark::DoNotOptimize(out.data.data());
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

// libswscale between two formats, planes allocated by libavutil.
void swscale(benchmark::State &state, AVPixelFormat src, AVPixelFormat dst) {
  av_log_set_level(AV_LOG_ERROR);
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
  SwsContext *ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", kW, 0);
  av_opt_set_int(ctx, "srch", kH, 0);
  av_opt_set_int(ctx, "src_format", src, 0);
  av_opt_set_int(ctx, "dstw", kW, 0);
  av_opt_set_int(ctx, "dsth", kH, 0);
  av_opt_set_int(ctx, "dst_format", dst, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_POINT, 0);
  av_opt_set(ctx, "dither", "none", 0);
  av_opt_set_int(ctx, "src_range", 1, 0);
  av_opt_set_int(ctx, "dst_range", 1, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    state.SkipWithError("libswscale refused the pair");
  } else {
    const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(ctx, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
    for (auto _ : state) {
      sws_scale(ctx, sd, sl, 0, kH, dd, dl);
      benchmark::DoNotOptimize(dd[0]);
      benchmark::ClobberMemory();
    }
    set_counters(state);
  }
  sws_freeContext(ctx);
  av_freep(&sd[0]);
  av_freep(&dd[0]);
}

#define PAIR(name, in, out, sws_in, sws_out)                                        \
  BENCHMARK_CAPTURE(ours, name, in, out)->Unit(benchmark::kMillisecond);            \
  BENCHMARK_CAPTURE(swscale, name, sws_in, sws_out)->Unit(benchmark::kMillisecond);

PAIR(YUY2_to_RGB888, GX_YUV422, GX_RGB888, AV_PIX_FMT_YUYV422, AV_PIX_FMT_RGB24)
PAIR(RGBA_FLOAT_to_RGB888, GX_RGBA_FLOAT, GX_RGB888, AV_PIX_FMT_GBRAPF32LE, AV_PIX_FMT_RGB24)
PAIR(RGBA_FLOAT_to_YUV420P, GX_RGBA_FLOAT, GX_YUV420P, AV_PIX_FMT_GBRAPF32LE,
     AV_PIX_FMT_YUV420P)

}  // namespace
