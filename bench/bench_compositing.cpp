// The compositing engines at 1920x1080 beside outside anchors in the same
// run: Replace beside memcpy of the same bytes, the Normal blend of 8-bit
// RGBA on one core beside pixman's OVER of 32-bit pixels, and the
// interpolating scale beside libswscale, both on every processor the
// benchmark was given (libswscale's slice threads).
#include "base/thread.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/blendengine.h"
#include "editor/compositing/overlayframe.h"
#include "editor/compositing/transfermodes.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace {

// One frame is 2,073,600 pixels, or 8,294,400 bytes as 8-bit RGBA.
const int kW = 1920, kH = 1080;

// The multi-processor overlays take this as their worker count and libswscale as its thread count,
// so both sides of a scaling pair get the same processors.
int cpus() { return Thread::available_processors(); }

// Keeps the low byte of one generator call for each byte of the frame, alpha included. A fixed
// seed gives the same picture in every run, so timings are not moved by different pixels.
void fill(VFrame &f, unsigned seed) {
  std::mt19937 rng(seed);
  for (long k = 0; k < f.get_data_size(); k++) f.get_data()[k] = (unsigned char)rng();
}

// Call this after the timing loop, since the byte total needs the final iteration count. The
// counter is given one frame's 2.0736 Mpixel, and the library multiplies by the iterations and
// divides by the time. Bytes are those of one frame, not reads and writes added together.
void frame_rate(benchmark::State &state, long bytes) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// ---------------------------------------------------------------- Replace

void memcpy_frame(benchmark::State &state) {
  // Both vectors are written when they are built, so their pages are already in place before the
  // first timed copy.
  std::vector<unsigned char> a(size_t(kW) * kH * 4, 1), b(a.size());
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    // Makes the compiler treat memory as read here, so it cannot drop a copy whose result is
    // otherwise unused. The other loops do the same.
    benchmark::ClobberMemory();
  }
  frame_rate(state, (long)a.size());
}

// The whole-frame Replace, which the overlay does as a frame copy.
void replace_whole_frame(benchmark::State &state) {
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW, kH, GX_RGBA8888, -1);
  fill(in, 1);
  OverlayFrame overlay(cpus());
  for (auto _ : state) {
    // The two rectangles are the source's and then the output's, each as left, top, right, bottom.
    // They are equal here and opacity is 1, which leaves a plain copy of the frame.
    overlay.overlay(&out, &in, 0, 0, kW, kH, 0, 0, kW, kH, 1, TRANSFER_REPLACE,
                    INTERPOLATE_LINEAR_LINEAR);
    benchmark::ClobberMemory();
  }
  frame_rate(state, in.get_data_size());
}

// Replace in the blend engine (half opacity, which it ignores) and at a
// whole-pixel offset in the nearest engine: row copies on every processor.
void replace_blend_engine(benchmark::State &state) {
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW, kH, GX_RGBA8888, -1);
  fill(in, 1);
  OverlayFrame overlay(cpus());
  for (auto _ : state) {
    // Opacity 0.5 is the one difference from the whole-frame case, and it takes the call through
    // the blend engine instead of the frame copy.
    overlay.overlay(&out, &in, 0, 0, kW, kH, 0, 0, kW, kH, 0.5f, TRANSFER_REPLACE,
                    INTERPOLATE_LINEAR_LINEAR);
    benchmark::ClobberMemory();
  }
  frame_rate(state, in.get_data_size());
}

void replace_at_offset(benchmark::State &state) {
  // The output is 8 pixels larger each way, so the picture placed at 4,4 ends at 1924,1084 inside
  // 1928x1088 and no row or column is clipped.
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW + 8, kH + 8, GX_RGBA8888, -1);
  fill(in, 1);
  OverlayFrame overlay(cpus());
  for (auto _ : state) {
    overlay.overlay(&out, &in, 0, 0, kW, kH, 4, 4, kW + 4, kH + 4, 1, TRANSFER_REPLACE,
                    INTERPOLATE_NEAREST);
    benchmark::ClobberMemory();
  }
  frame_rate(state, in.get_data_size());
}

// ---------------------------------------------------------------- Normal

void normal_rgba8(benchmark::State &state, int plain, int opacity) {
  // Calls the row loops directly on the calling thread, without the overlay around them. The
  // output is not refilled between passes, so each pass blends onto the result of the one before.
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW, kH, GX_RGBA8888, -1);
  fill(in, 2);
  fill(out, 3);
  for (auto _ : state) {
    for (int y = 0; y < kH; y++) {
      if (plain)
        blend_normal_rgba8_plain(out.get_rows()[y], in.get_rows()[y], kW, opacity);
      else
        blend_normal_rgba8_avx2(out.get_rows()[y], in.get_rows()[y], kW, opacity);
    }
    benchmark::ClobberMemory();
  }
  frame_rate(state, in.get_data_size());
}

// The engine as the overlay runs it, on one worker, at full opacity like
// pixman's OVER without a mask.
void normal_rgba8_engine_one_core(benchmark::State &state) {
  // The seeds are those of normal_rgba8, so both start from the same pixels and the difference
  // between them is what the overlay adds around the row loop.
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW, kH, GX_RGBA8888, -1);
  fill(in, 2);
  fill(out, 3);
  OverlayFrame overlay(1);
  for (auto _ : state) {
    overlay.overlay(&out, &in, 0, 0, kW, kH, 0, 0, kW, kH, 1, TRANSFER_NORMAL,
                    INTERPOLATE_LINEAR_LINEAR);
    benchmark::ClobberMemory();
  }
  frame_rate(state, in.get_data_size());
}

void pixman_over_8888_8888(benchmark::State &state) {
  std::vector<uint32_t> src(size_t(kW) * kH), dst(src.size());
  std::mt19937 rng(2);
  // Premultiplied pixels, as pixman expects them.
  for (auto *v : {&src, &dst})
    for (uint32_t &p : *v) {
      // Scaling by alpha keeps each colour at or below it, as premultiplied pixels require. With
      // alpha 128 a raw red of 200 becomes 200 * 128 / 255 = 100, rounded down.
      uint32_t a = rng() & 0xff, r = (rng() & 0xff) * a / 255, g = (rng() & 0xff) * a / 255,
               b = (rng() & 0xff) * a / 255;
      // Alpha goes in the top byte and blue in the lowest, the order of PIXMAN_a8r8g8b8 within a
      // 32-bit word.
      p = a << 24 | r << 16 | g << 8 | b;
    }
  // The image uses the vector's memory without copying it, so the vectors must outlive both
  // images. The last argument is the row length in bytes, not pixels.
  pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  frame_rate(state, long(kW) * kH * 4);
}

// ---------------------------------------------------------------- scaling

// 1920x1080 to 1280x720 and back, RGBA, straight into the output.
void scale_engine(benchmark::State &state, int from_w, int from_h, int to_w, int to_h, int type) {
  // The sizes differ between input and output, so the overlay has to scale by the method in type.
  // No frame_rate call follows, so these runs report time alone, as the libswscale side does.
  VFrame in(nullptr, from_w, from_h, GX_RGBA8888, -1), out(nullptr, to_w, to_h, GX_RGBA8888, -1);
  fill(in, 4);
  OverlayFrame overlay(cpus());
  for (auto _ : state) {
    overlay.overlay(&out, &in, 0, 0, from_w, from_h, 0, 0, to_w, to_h, 1, TRANSFER_REPLACE, type);
    benchmark::ClobberMemory();
  }
}

// libswscale with as many slice threads as the scale engine has workers.
void swscale(benchmark::State &state, int from_w, int from_h, int to_w, int to_h, int flags) {
  // The context is built through options because sws_getContext has no argument for the thread
  // count. All of them must be set before sws_init_context reads them.
  SwsContext *ctx = sws_alloc_context();
  av_opt_set_int(ctx, "srcw", from_w, 0);
  av_opt_set_int(ctx, "srch", from_h, 0);
  av_opt_set_int(ctx, "src_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(ctx, "dstw", to_w, 0);
  av_opt_set_int(ctx, "dsth", to_h, 0);
  av_opt_set_int(ctx, "dst_format", AV_PIX_FMT_RGBA, 0);
  av_opt_set_int(ctx, "sws_flags", flags, 0);
  av_opt_set_int(ctx, "threads", cpus(), 0);
  AVFrame *in = av_frame_alloc(), *out = av_frame_alloc();
  in->width = from_w;
  in->height = from_h;
  in->format = AV_PIX_FMT_RGBA;
  out->width = to_w;
  out->height = to_h;
  out->format = AV_PIX_FMT_RGBA;
  // Size and format have to be in the frames before their buffers can be allocated. If any step
  // fails the loop is skipped, but the frees below still run and accept frames without buffers.
  if (sws_init_context(ctx, nullptr, nullptr) < 0 || av_frame_get_buffer(in, 0) < 0 ||
      av_frame_get_buffer(out, 0) < 0) {
    state.SkipWithError("libswscale refused the scale");
  } else {
    std::mt19937 rng(4);
    // Rows are addressed through linesize because the allocator may pad them beyond from_w * 4
    // bytes.
    for (int y = 0; y < from_h; y++)
      for (int x = 0; x < from_w * 4; x++) in->data[0][y * in->linesize[0] + x] = (uint8_t)rng();
    for (auto _ : state) {
      // The output frame already has its buffer, so each pass writes into the same memory and no
      // allocation is timed.
      sws_scale_frame(ctx, out, in);
      benchmark::ClobberMemory();
    }
  }
  av_frame_free(&in);
  av_frame_free(&out);
  sws_freeContext(ctx);
}

// Real time is used because work done on other threads would not show in the main thread's
// processor time. It applies to the single-threaded cases too, so every figure here is read the
// same way.
BENCHMARK(memcpy_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(replace_whole_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(replace_blend_engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(replace_at_offset)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(pixman_over_8888_8888)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments are plain and then opacity on a scale of 0 to 255, so 0, 255 is the vector loop at
// full opacity and the later 128 is about half.
BENCHMARK_CAPTURE(normal_rgba8, vector_loop, 0, 255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(normal_rgba8, plain_loop, 1, 255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(normal_rgba8, vector_loop_opacity_half, 0, 128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(normal_rgba8, plain_loop_opacity_half, 1, 128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(normal_rgba8_engine_one_core)->Unit(benchmark::kMillisecond)->UseRealTime();

// From here each libswscale run is followed by the engine's run at the same sizes. Going down, one
// output pixel spans 1.5 source pixels in each direction, or 2.25 in area.
BENCHMARK_CAPTURE(swscale, down_bilinear, 1920, 1080, 1280, 720, SWS_BILINEAR)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The interpolation type is the same as in up_linear below; just the sizes are swapped.
BENCHMARK_CAPTURE(scale_engine, down_area, 1920, 1080, 1280, 720, INTERPOLATE_LINEAR_LINEAR)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(swscale, down_bicubic, 1920, 1080, 1280, 720, SWS_BICUBIC)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scale_engine, down_cubic, 1920, 1080, 1280, 720, INTERPOLATE_CUBIC_CUBIC)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Going up, 921,600 source pixels become 2,073,600, so these runs write 2.25 times as many pixels
// as the downward ones and their times are not directly comparable.
BENCHMARK_CAPTURE(swscale, up_bilinear, 1280, 720, 1920, 1080, SWS_BILINEAR)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scale_engine, up_linear, 1280, 720, 1920, 1080, INTERPOLATE_LINEAR_LINEAR)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(swscale, up_bicubic, 1280, 720, 1920, 1080, SWS_BICUBIC)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scale_engine, up_cubic, 1280, 720, 1920, 1080, INTERPOLATE_CUBIC_CUBIC)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
