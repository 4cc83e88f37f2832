// The per-pixel arithmetic of the transfer modes, shared by the engines that
// blend: the pixel layouts they serve, the value each mode forms from an
// input and an output sample, and the weighting of that value against the
// output. Each engine supplies its own weights (opacity W, transparency T,
// divisor D); the rest is common.
//
// Integer sums are formed in a type wide enough for the largest product
// (a Divide quotient of 16-bit samples times a 16-bit alpha weight needs
// more than 64 bits), divide toward zero and clamp to the sample range.
#ifndef EDITOR_COMPOSITING_TRANSFERPIXEL_H
#define EDITOR_COMPOSITING_TRANSFERPIXEL_H

#include <math.h>
#include <stdint.h>

#include <type_traits>

#include "colormodels/colormodels.h"
#include "editor/compositing/transfermodes.h"

namespace transfer {

template <class S>
struct SampleRange;
template <>
struct SampleRange<uint8_t> {
  static constexpr int64_t M = 255;
  static constexpr int64_t N = 128;
};
template <>
struct SampleRange<uint16_t> {
  static constexpr int64_t M = 65535;
  static constexpr int64_t N = 32768;
};

// One packed layout: sample type, component count, YUV or RGB.
template <class S, int C, bool YUV>
struct Layout {
  using Sample = S;
  static constexpr int components = C;
  static constexpr bool has_alpha = C == 4;
  static constexpr bool yuv = YUV;
  static constexpr bool is_float = std::is_same<S, float>::value;
};

// Calls V with a Layout value for one of the ten served models; false for
// any other model.
template <class V>
bool visit_model(int model, V &&v) {
  switch (model) {
    case GX_RGB888: v(Layout<uint8_t, 3, false>()); return true;
    case GX_RGBA8888: v(Layout<uint8_t, 4, false>()); return true;
    case GX_RGB161616: v(Layout<uint16_t, 3, false>()); return true;
    case GX_RGBA16161616: v(Layout<uint16_t, 4, false>()); return true;
    case GX_YUV888: v(Layout<uint8_t, 3, true>()); return true;
    case GX_YUVA8888: v(Layout<uint8_t, 4, true>()); return true;
    case GX_YUV161616: v(Layout<uint16_t, 3, true>()); return true;
    case GX_YUVA16161616: v(Layout<uint16_t, 4, true>()); return true;
    case GX_RGB_FLOAT: v(Layout<float, 3, false>()); return true;
    case GX_RGBA_FLOAT: v(Layout<float, 4, false>()); return true;
  }
  return false;
}

template <int MODE>
using Mode = std::integral_constant<int, MODE>;

// Calls V with Mode<mode>; values outside 0..6 are taken as Normal.
template <class V>
void visit_mode(int mode, V &&v) {
  switch (mode) {
    case TRANSFER_ADDITION: v(Mode<TRANSFER_ADDITION>()); return;
    case TRANSFER_SUBTRACT: v(Mode<TRANSFER_SUBTRACT>()); return;
    case TRANSFER_MULTIPLY: v(Mode<TRANSFER_MULTIPLY>()); return;
    case TRANSFER_DIVIDE: v(Mode<TRANSFER_DIVIDE>()); return;
    case TRANSFER_REPLACE: v(Mode<TRANSFER_REPLACE>()); return;
    case TRANSFER_MAX: v(Mode<TRANSFER_MAX>()); return;
    default: v(Mode<TRANSFER_NORMAL>()); return;
  }
}

// The integer type in which out × T + f × W is formed.
template <class L>
using Acc =
    typename std::conditional<std::is_same<typename L::Sample, uint16_t>::value && L::has_alpha,
                              __int128, int64_t>::type;

// An opacity 0..1 as an integer 0..SCALE, rounded; NaN counts as 0 and
// values outside 0..1 are held to it, so the integer never leaves the range.
inline int64_t opacity(float alpha, int64_t scale) {
  if (!(alpha > 0)) return 0;
  if (alpha >= 1) return scale;
  return (int64_t)(alpha * scale + 0.5);
}

// A coordinate the engines can turn into an index: finite and well within
// the int range. The overlay front only hands over such values; plug-ins
// driving an engine themselves may not.
inline bool usable_coordinate(float v) { return fabsf(v) < 1e9f; }

inline int64_t farther(int64_t in, int64_t out, int64_t n) {
  int64_t di = in > n ? in - n : n - in;
  int64_t dout = out > n ? out - n : n - out;
  return di > dout ? in : out;
}

// The value mode MODE forms from one integer channel before weighting.
template <class L, int MODE>
inline int64_t mode_value(int64_t in, int64_t out, int channel) {
  constexpr int64_t M = SampleRange<typename L::Sample>::M;
  const bool chroma = L::yuv && channel > 0;
  const int64_t N = chroma ? SampleRange<typename L::Sample>::N : 0;
  switch (MODE) {
    case TRANSFER_ADDITION: return in + out - N;
    case TRANSFER_SUBTRACT: return out - in + N > 0 ? out - in + N : 0;
    case TRANSFER_MULTIPLY: return chroma ? farther(in, out, N) : in * out / M;
    case TRANSFER_DIVIDE:
      if (chroma) return farther(in, out, N);
      return in == 0 ? M : out * M / in;
    case TRANSFER_MAX:
      if (channel == 0) return in > out ? in : out;
      return farther(in, out, N);
  }
  return in;
}

template <int MODE>
inline float mode_value_f(float in, float out, int channel) {
  switch (MODE) {
    case TRANSFER_ADDITION: return in + out;
    case TRANSFER_SUBTRACT: return out - in > 0 ? out - in : 0;
    case TRANSFER_MULTIPLY: return in * out;
    case TRANSFER_DIVIDE: return in == 0 ? 1.0f : out / in;
    case TRANSFER_MAX:
      if (channel == 0) return in > out ? in : out;
      return fabsf(in) > fabsf(out) ? in : out;
  }
  return in;
}

// Lays the integer pixel IN over OUT with mode MODE and the weights W, T, D:
// Normal mixes (out × T + in × W) / D, about the neutral chroma for YUV
// models with alpha; the other modes weight their mode value the same way
// and clamp; Replace copies. Alpha becomes the larger of the two, except
// under Replace.
template <class L, int MODE>
inline void combine(typename L::Sample *out, const typename L::Sample *in, Acc<L> W, Acc<L> T,
                    Acc<L> D) {
  using S = typename L::Sample;
  constexpr int64_t M = SampleRange<S>::M;
  constexpr int64_t N = SampleRange<S>::N;
  if (MODE == TRANSFER_REPLACE) {
    for (int c = 0; c < L::components; c++) out[c] = in[c];
    return;
  }
  for (int c = 0; c < 3; c++) {
    int64_t i = in[c], o = out[c];
    Acc<L> r;
    if (MODE == TRANSFER_NORMAL) {
      if (L::yuv && L::has_alpha && c > 0)
        r = ((Acc<L>)(o - N) * T + (Acc<L>)(i - N) * W) / D + N;
      else
        r = ((Acc<L>)o * T + (Acc<L>)i * W) / D;
    } else {
      int64_t f = mode_value<L, MODE>(i, o, c);
      r = ((Acc<L>)o * T + (Acc<L>)f * W) / D;
    }
    out[c] = (S)(r < 0 ? 0 : r > M ? M : r);
  }
  if (L::has_alpha && in[3] > out[3]) out[3] = in[3];
}

// The float twin: out × T + value × W, not clamped.
template <class L, int MODE>
inline void combine_f(float *out, const float *in, float W, float T) {
  if (MODE == TRANSFER_REPLACE) {
    for (int c = 0; c < L::components; c++) out[c] = in[c];
    return;
  }
  for (int c = 0; c < 3; c++) {
    float f = MODE == TRANSFER_NORMAL ? in[c] : mode_value_f<MODE>(in[c], out[c], c);
    out[c] = out[c] * T + f * W;
  }
  if (L::has_alpha && in[3] > out[3]) out[3] = in[3];
}

}  // namespace transfer

#endif
