#include "editor/compositing/blendengine.h"

#include <stdlib.h>
#include <string.h>

#include "base/vframe.h"
#include "editor/compositing/transferpixel.h"

using namespace transfer;

BlendEngine::BlendEngine(OverlayFrame *overlay_frame, int cpus)
    : OverlayEngine(overlay_frame, cpus) {}

void BlendEngine::init_packages() { split_rows(0, input->get_h()); }

BlendUnit::BlendUnit(BlendEngine *server, OverlayFrame *overlay_frame)
    : LoadClient(server), overlay_frame(overlay_frame), engine(server) {}

void blend_normal_rgba8_plain(uint8_t *out, const uint8_t *in, int w, int o) {
  for (int x = 0; x < w; x++, out += 4, in += 4) {
    uint32_t W = (uint32_t)o * in[3];
    uint32_t T = 65025 - W;
    out[0] = (uint8_t)((out[0] * T + in[0] * W) / 65025);
    out[1] = (uint8_t)((out[1] * T + in[1] * W) / 65025);
    out[2] = (uint8_t)((out[2] * T + in[2] * W) / 65025);
    if (in[3] > out[3]) out[3] = in[3];
  }
}

namespace {

typedef void (*NormalRgba8Row)(uint8_t *out, const uint8_t *in, int w, int o);

void normal_rgba8_avx2_row(uint8_t *out, const uint8_t *in, int w, int o) {
  blend_normal_rgba8_avx2(out, in, w, o);
}

// The vector loop when the processor has it; VZ_PLAIN_BLEND in the
// environment keeps the plain loop, to compare the two in a running program.
NormalRgba8Row choose_normal_rgba8() {
  // Static initialisers may run before the runtime has read the CPU flags.
  __builtin_cpu_init();
  if (!getenv("VZ_PLAIN_BLEND") && __builtin_cpu_supports("avx2")) return normal_rgba8_avx2_row;
  return blend_normal_rgba8_plain;
}

const NormalRgba8Row normal_rgba8_row = choose_normal_rgba8();

// Every mode but Normal and Replace, and Normal of models with alpha: a
// weight per pixel from the opacity (times the input alpha), then the
// common combination.
template <class L, int MODE>
void blend_rows(unsigned char **out_rows, unsigned char **in_rows, int row1, int row2, int w,
                float alpha) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  for (int y = row1; y < row2; y++) {
    S *out = (S *)out_rows[y];
    const S *in = (const S *)in_rows[y];
    if constexpr (L::is_float) {
      float a = alpha;
      for (int x = 0; x < w; x++, out += C, in += C) {
        float W = L::has_alpha ? a * in[3] : a;
        combine_f<L, MODE>(out, in, W, 1 - W);
      }
    } else {
      constexpr int64_t M = SampleRange<S>::M;
      int64_t o = opacity(alpha, M);
      for (int x = 0; x < w; x++, out += C, in += C) {
        if (L::has_alpha) {
          Acc<L> W = (Acc<L>)o * in[3];
          combine<L, MODE>(out, in, W, (Acc<L>)(M * M) - W, (Acc<L>)(M * M));
        } else {
          combine<L, MODE>(out, in, o, M - o, M);
        }
      }
    }
  }
}

// Normal without alpha: the row is a flat run of samples, each mixed by
// 256ths (65536ths for 16 bits), so an opacity of 1 copies exactly.
template <class L>
void normal_flat_rows(unsigned char **out_rows, unsigned char **in_rows, int row1, int row2, int w,
                      float alpha) {
  using S = typename L::Sample;
  int n = w * L::components;
  for (int y = row1; y < row2; y++) {
    S *out = (S *)out_rows[y];
    const S *in = (const S *)in_rows[y];
    if constexpr (L::is_float) {
      for (int k = 0; k < n; k++) out[k] = out[k] * (1 - alpha) + in[k] * alpha;
    } else if constexpr (sizeof(S) == 1) {
      uint16_t o = (uint16_t)opacity(alpha, 256), t = (uint16_t)(256 - o);
      for (int k = 0; k < n; k++) out[k] = (S)((uint16_t)(out[k] * t + in[k] * o) >> 8);
    } else {
      uint32_t o = (uint32_t)opacity(alpha, 65536), t = 65536 - o;
      for (int k = 0; k < n; k++) out[k] = (S)(((uint64_t)in[k] * o + (uint64_t)out[k] * t) >> 16);
    }
  }
}

}  // namespace

void BlendUnit::process_package(LoadPackage *package) {
  BlendPackage *pkg = (BlendPackage *)package;
  VFrame *output = engine->output, *input = engine->input;
  int row1 = pkg->row1, row2 = pkg->row2, w = input->get_w();
  unsigned char **out_rows = output->get_rows(), **in_rows = input->get_rows();
  // Frames of another size or model are not the pair this engine blends.
  if (!out_rows || !in_rows || output->get_w() != w || output->get_h() != input->get_h() ||
      output->get_color_model() != input->get_color_model() || row2 <= row1)
    return;
  float alpha = engine->alpha;
  int mode = engine->mode;

  visit_model(input->get_color_model(), [&](auto layout) {
    using L = decltype(layout);
    if (mode == TRANSFER_REPLACE) {
      size_t bytes = (size_t)w * L::components * sizeof(typename L::Sample);
      for (int y = row1; y < row2; y++) memcpy(out_rows[y], in_rows[y], bytes);
    } else if (mode == TRANSFER_NORMAL && !L::has_alpha) {
      normal_flat_rows<L>(out_rows, in_rows, row1, row2, w, alpha);
    } else if (mode == TRANSFER_NORMAL && input->get_color_model() == GX_RGBA8888) {
      int o = (int)opacity(alpha, 255);
      for (int y = row1; y < row2; y++) normal_rgba8_row(out_rows[y], in_rows[y], w, o);
    } else {
      visit_mode(mode, [&](auto m) {
        blend_rows<L, decltype(m)::value>(out_rows, in_rows, row1, row2, w, alpha);
      });
    }
  });
}
