/*
 * Fades a frame by storing the call's arguments in the engine, where the workers read them, and
 * running one batch over bands of rows. The batch blocks until the bands are done, so input,
 * output and alpha stay fixed while units use them. Each unit picks the sample layout once per
 * band and then runs a loop compiled for it.
 */
#include "editor/compositing/fadeengine.h"

#include <stdint.h>
#include <string.h>

#include "base/vframe.h"
#include "editor/compositing/transferpixel.h"

using transfer::SampleRange;

FadeEngine::FadeEngine(int cpus) : RowEngine(cpus) {}

void FadeEngine::do_fade(VFrame *input, VFrame *output, float alpha) {
  this->input = input;
  this->output = output;
  this->alpha = alpha;
  if (alpha == 1) {
    output->copy_from(input);
    return;
  }
  process_packages();
}

void FadeEngine::init_packages() {
  int n = get_total_packages();
  long h = output->get_h();
  if (n <= 0) return;
  // Multiplying before dividing spreads the remainder: 10 rows in 4 bands give 0-2, 2-5, 5-7 and
  // 7-10, each end exclusive. With more bands than rows some are empty, and process_package skips
  // them.
  for (int i = 0; i < n; i++) {
    FadePackage *package = (FadePackage *)get_package(i);
    package->row1 = (int)(i * h / n);
    package->row2 = (int)((i + 1) * h / n);
  }
}

FadeUnit::FadeUnit(FadeEngine *server) : LoadClient(server), engine(server) {}

namespace {

// The factor as an integer of the sample range, truncated; held to the
// range so no product leaves 32 bits.
uint32_t fade_opacity(float alpha, uint32_t max) {
  // Written as a negation so that NaN also gives 0. An alpha of 0.5 with max 255 gives 127.
  if (!(alpha > 0)) return 0;
  if (alpha >= 1) return max;
  return (uint32_t)(alpha * max);
}

template <class L>
void fade_rows(FadeEngine *e, int row1, int row2) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  int w = e->output->get_w();
  // Equal first row pointers mean the fade runs in place.
  bool same = e->input->get_rows()[0] == e->output->get_rows()[0];
  float alpha = e->alpha;
  for (int y = row1; y < row2; y++) {
    const S *in = (const S *)e->input->get_rows()[y];
    S *out = (S *)e->output->get_rows()[y];
    // The loop below writes only sample 3 of a pixel with alpha, so the colours are copied first.
    // In place they are already there, and memcpy must not be given overlapping memory.
    if (L::has_alpha && !same) memcpy(out, in, (size_t)w * C * sizeof(S));
    for (int x = 0; x < w; x++, in += C, out += C) {
      if constexpr (L::is_float) {
        if (L::has_alpha) {
          out[3] = in[3] == 1.0f ? alpha : in[3] * alpha;
        } else {
          for (int k = 0; k < 3; k++) out[k] = in[k] * alpha;
        }
      } else {
        constexpr uint32_t M = SampleRange<S>::M;
        constexpr uint32_t N = SampleRange<S>::N;
        uint32_t o = fade_opacity(alpha, M);
        if (L::has_alpha) {
          out[3] = (S)(in[3] == M ? o : in[3] * o / M);
        } else if (L::yuv) {
          out[0] = (S)(in[0] * o / M);
          // A weighted mean of the sample and N: o = M keeps the sample, o = 0 gives N.
          out[1] = (S)((in[1] * o + (M - o) * N) / M);
          out[2] = (S)((in[2] * o + (M - o) * N) / M);
        } else {
          for (int k = 0; k < 3; k++) out[k] = (S)(in[k] * o / M);
        }
      }
    }
  }
}

}  // namespace

void FadeUnit::process_package(LoadPackage *package) {
  FadePackage *pkg = (FadePackage *)package;
  FadeEngine *e = engine;
  VFrame *in = e->input, *out = e->output;
  // A mismatched pair leaves the output rows unwritten, yet the package still counts as done.
  if (!in->get_rows() || !out->get_rows() || pkg->row2 <= pkg->row1 ||
      in->get_w() != out->get_w() || in->get_h() != out->get_h() ||
      in->get_color_model() != out->get_color_model())
    return;
  transfer::visit_model(e->output->get_color_model(),
                        [&](auto layout) { fade_rows<decltype(layout)>(e, pkg->row1, pkg->row2); });
}
