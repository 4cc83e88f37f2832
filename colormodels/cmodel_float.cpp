// Conversions from the floating-point models GX_RGB_FLOAT and GX_RGBA_FLOAT.
//
// Components are clamped to 0..1 and truncated when they become integers;
// YUV goes through the 16-bit forward tables. A component that is not a
// number counts as 0 wherever it would become an integer, so that it can never
// turn into a table index or a field value out of range. The float outputs
// carry every value, NaN and infinities included, as it is.
#include "colormodels/cmodel_fast.h"
#include "colormodels/cmodel_forward16.h"
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

#include <type_traits>

using namespace cmodel;

namespace {

// C(x): x clamped to 0..1, NaN as 0.
inline float clamp01(float x) {
  if (!(x >= 0)) return 0;  // negative or NaN
  return x > 1 ? 1 : x;
}
// Q(x, M): x clamped and scaled to 0..M, truncated. A float times an integer
// below 2^17 is exact in double precision.
inline int quant(float x, int m) { return (int)((double)clamp01(x) * m); }

struct Yuv16 {
  int y, u, v;
};
inline Yuv16 yuv16(const cmodel_tables *t, int r, int g, int b) {
  return {cmodel_rgb_to_y16(t, r, g, b), cmodel_rgb_to_u16(t, r, g, b),
          cmodel_rgb_to_v16(t, r, g, b)};
}

// Three integer channels: 16-bit for the YUV outputs, 8-bit or 24-bit for
// the RGB ones. Each weighting is a functor chosen outside the pixel loops.
struct Rgb {
  int r, g, b;
};

// GX_RGB_FLOAT, and GX_RGBA_FLOAT into outputs that keep alpha: no weighting.
struct Plain16 {
  Rgb operator()(const unsigned char *s) const {
    return {quant(getf(s, 0), 65535), quant(getf(s, 1), 65535), quant(getf(s, 2), 65535)};
  }
};
// GX_RGBA_FLOAT into YUV without alpha: 255 * C(c) * Q(a, 257), exact in
// double precision.
struct Weighted257 {
  Rgb operator()(const unsigned char *s) const {
    double a257 = quant(getf(s, 3), 257);
    return {(int)(255.0 * clamp01(getf(s, 0)) * a257), (int)(255.0 * clamp01(getf(s, 1)) * a257),
            (int)(255.0 * clamp01(getf(s, 2)) * a257)};
  }
};
// GX_RGBA_FLOAT into packed 4:2:2: C(c) * C(a), formed first, times 65535.
// The product needs 64 mantissa bits to stay exact.
struct WeightedProduct {
  Rgb operator()(const unsigned char *s) const {
    long double al = clamp01(getf(s, 3));
    return {(int)((long double)clamp01(getf(s, 0)) * al * 65535),
            (int)((long double)clamp01(getf(s, 1)) * al * 65535),
            (int)((long double)clamp01(getf(s, 2)) * al * 65535)};
  }
};

// Y, U and V of 16-bit RGB from the shared record's forward tables.
struct TableForward {
  const cmodel_tables *t;
  Yuv16 yuv(int r, int g, int b) const { return yuv16(t, r, g, b); }
  int y(int r, int g, int b) const { return cmodel_rgb_to_y16(t, r, g, b); }
};
// The same values by the exact integer form of those tables.
struct ExactForward {
  const Forward16 *f;
  Yuv16 yuv(int r, int g, int b) const {
    return {forward16_y(*f, r, g, b), forward16_u(*f, r, g, b), forward16_v(*f, r, g, b)};
  }
  int y(int r, int g, int b) const { return forward16_y(*f, r, g, b); }
};

// Unscaled GX_RGBA_FLOAT into 4:2:0 or 4:2:2 without alpha by the wide-register
// rows: a row that writes chroma makes its luma and chroma in one pass, the
// others (the even rows of 4:2:0, whose chroma the next row overwrites) only
// their luma. False, writing nothing, where those rows do not apply.
bool weighted_rows_to_shared_chroma(const cmodel_args *a) {
  const int model = a->out_cmodel;
  if (a->scale || !cmodel_fast_paths || (model != GX_YUV420P && model != GX_YUV422P) ||
      !rgba_float_rows_ready())
    return false;
  const int w = a->out_w, h = a->out_h, span = a->out_rowspan, x = a->out_x;
  for (int i = 0; i < h; i++) {
    const unsigned char *row = in_row(a, i);
    unsigned char *y = a->out_y_plane + (long)i * span + x;
    long base =
        model == GX_YUV420P ? ((long)(i / 2) * span) / 2 + x / 2 : ((long)i * span) / 2 + x / 2;
    bool chroma = model == GX_YUV422P || (i & 1) || i + 1 == h;
    if (chroma)
      rgba_float_luma_chroma_row_avx2(row, y, a->out_u_plane + base, a->out_v_plane + base, w);
    else
      rgba_float_luma_row_avx2(row, y, w);
  }
  return true;
}

// The YUV outputs without alpha, from a functor giving 16-bit RGB.
template <int IN, class Rgb16, class Forward>
bool yuv_outputs_(const cmodel_args *a, Rgb16 rgb, Forward forward) {
  auto full = [forward, rgb](const unsigned char *s) {
    Rgb c = rgb(s);
    return forward.yuv(c.r, c.g, c.b);
  };
  // Shared chroma is worked out only for the pixel whose write stays, so the
  // luma of the others needs its three terms alone.
  auto luma = [forward, rgb](const unsigned char *s) {
    Rgb c = rgb(s);
    return forward.y(c.r, c.g, c.b) >> 8;
  };
  auto chroma = [full](const unsigned char *s, int &u, int &v) {
    Yuv16 p = full(s);
    u = p.u >> 8, v = p.v >> 8;
  };
  switch (a->out_cmodel) {
    case GX_YUV888:
      packed_rows<IN, 3>(a, [full](const unsigned char *s, unsigned char *d) {
        Yuv16 p = full(s);
        d[0] = (unsigned char)(p.y >> 8), d[1] = (unsigned char)(p.u >> 8);
        d[2] = (unsigned char)(p.v >> 8);
      });
      return true;
    case GX_YUV161616:
      packed_rows<IN, 6>(a, [full](const unsigned char *s, unsigned char *d) {
        Yuv16 p = full(s);
        put16(d, 0, p.y), put16(d, 1, p.u), put16(d, 2, p.v);
      });
      return true;
    case GX_YUV101010:
      packed_rows<IN, 4>(a, [full](const unsigned char *s, unsigned char *d) {
        Yuv16 p = full(s);
        cmodel_store_le32(d, cmodel_pack_yuv101010(p.y, p.u, p.v));
      });
      return true;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P:
      // Alpha-weighted RGBA rows have wide-register forms of the same sums.
      if constexpr (IN == 16 && std::is_same_v<Rgb16, Weighted257>) {
        if (weighted_rows_to_shared_chroma(a)) return true;
        packed_to_planar<IN>(
            a, luma, chroma,
            [](const unsigned char *src, unsigned char *y, int w) {
              return cmodel_fast_paths && rgba_float_luma_row_avx2(src, y, w);
            },
            [](const unsigned char *src, unsigned char *u, unsigned char *v, int w) {
              return cmodel_fast_paths && rgba_float_chroma_row_avx2(src, u, v, w);
            });
        return true;
      }
      packed_to_planar<IN>(a, luma, chroma);
      return true;
    case GX_YUV422: packed_to_yuv422<IN>(a, luma, chroma); return true;
  }
  return false;
}

// Multiplying instead of reading the tables when the exact form holds.
template <int IN, class Rgb16>
bool yuv_outputs(const cmodel_args *a, Rgb16 rgb) {
  if (forward16_ready()) return yuv_outputs_<IN>(a, rgb, ExactForward{&forward16()});
  return yuv_outputs_<IN>(a, rgb, TableForward{yuv_table});
}

// YUVA outputs: the colour unweighted, then the alpha (largest value for an
// input without alpha).
template <int IN>
bool yuva_outputs(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  switch (a->out_cmodel) {
    case GX_YUVA8888:
      packed_rows<IN, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = Plain16()(s);
        Yuv16 p = yuv16(t, c.r, c.g, c.b);
        d[0] = (unsigned char)(p.y >> 8), d[1] = (unsigned char)(p.u >> 8);
        d[2] = (unsigned char)(p.v >> 8);
        d[3] = (unsigned char)(IN == 16 ? quant(getf(s, 3), 255) : 255);
      });
      return true;
    case GX_YUVA16161616:
      packed_rows<IN, 8>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = Plain16()(s);
        Yuv16 p = yuv16(t, c.r, c.g, c.b);
        put16(d, 0, p.y), put16(d, 1, p.u), put16(d, 2, p.v);
        put16(d, 3, IN == 16 ? quant(getf(s, 3), 65535) : 0xffff);
      });
      return true;
  }
  return false;
}

// 8-bit RGB outputs that keep the colour unweighted: everything from
// GX_RGB_FLOAT, and GX_RGBA8888 / GX_ARGB8888 from either input.
template <int IN>
bool rgb_alpha_outputs(const cmodel_args *a) {
  auto alpha = [](const unsigned char *s) { return IN == 16 ? quant(getf(s, 3), 255) : 255; };
  switch (a->out_cmodel) {
    case GX_RGBA8888:
      packed_rows<IN, 4>(a, [alpha](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)quant(getf(s, 0), 255), d[1] = (unsigned char)quant(getf(s, 1), 255);
        d[2] = (unsigned char)quant(getf(s, 2), 255), d[3] = (unsigned char)alpha(s);
      });
      return true;
    case GX_ARGB8888:
      packed_rows<IN, 4>(a, [alpha](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)alpha(s);
        d[1] = (unsigned char)quant(getf(s, 0), 255), d[2] = (unsigned char)quant(getf(s, 1), 255);
        d[3] = (unsigned char)quant(getf(s, 2), 255);
      });
      return true;
  }
  return false;
}

// ---- GX_RGB_FLOAT -------------------------------------------------------------

void from_rgb_float(const cmodel_args *a) {
  if (yuv_outputs<12>(a, Plain16()) || yuva_outputs<12>(a) || rgb_alpha_outputs<12>(a)) return;
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<12, 1>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)((quant(getf(s, 0), 3) << 6) + (quant(getf(s, 1), 7) << 3) +
                               quant(getf(s, 2), 7));
      });
      break;
    case GX_RGB565:
      packed_rows<12, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0,
              (quant(getf(s, 0), 31) << 11) + (quant(getf(s, 1), 63) << 5) + quant(getf(s, 2), 31));
      });
      break;
    case GX_BGR565:
      packed_rows<12, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0,
              (quant(getf(s, 2), 31) << 11) + (quant(getf(s, 1), 63) << 5) + quant(getf(s, 0), 31));
      });
      break;
    case GX_BGR888:
      packed_rows<12, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)quant(getf(s, 2), 255), d[1] = (unsigned char)quant(getf(s, 1), 255);
        d[2] = (unsigned char)quant(getf(s, 0), 255);
      });
      break;
    case GX_BGR8888:
      packed_rows<12, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)quant(getf(s, 2), 255), d[1] = (unsigned char)quant(getf(s, 1), 255);
        d[2] = (unsigned char)quant(getf(s, 0), 255);
      });
      break;
    case GX_RGB888:
      packed_rows<12, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)quant(getf(s, 0), 255), d[1] = (unsigned char)quant(getf(s, 1), 255);
        d[2] = (unsigned char)quant(getf(s, 2), 255);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<12, 16>(a, [](const unsigned char *s, unsigned char *d) {
        memcpy(d, s, 12);
        putf(d, 3, 1.0f);
      });
      break;
  }
}

// ---- GX_RGBA_FLOAT --------------------------------------------------------------
//
// Outputs without alpha lay the pixel over black. The alpha is scaled to a
// different largest value for each kind of output (255, 65536 or 257); every
// product is exact before it is truncated.

// 255 * C(c) * Q(a, 65536): 24-bit channels for the small RGB models.
inline Rgb weighted24(const unsigned char *s) {
  double a16 = quant(getf(s, 3), 65536);
  return {(int)(255.0 * clamp01(getf(s, 0)) * a16), (int)(255.0 * clamp01(getf(s, 1)) * a16),
          (int)(255.0 * clamp01(getf(s, 2)) * a16)};
}
// C(c) * Q(a, 255).
inline Rgb weighted8(const unsigned char *s) {
  double a8 = quant(getf(s, 3), 255);
  return {(int)(clamp01(getf(s, 0)) * a8), (int)(clamp01(getf(s, 1)) * a8),
          (int)(clamp01(getf(s, 2)) * a8)};
}

void from_rgba_float(const cmodel_args *a) {
  if (a->out_cmodel == GX_YUV422) {
    yuv_outputs<16>(a, WeightedProduct());
    return;
  }
  if (yuv_outputs<16>(a, Weighted257()) || yuva_outputs<16>(a) || rgb_alpha_outputs<16>(a)) return;
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<16, 1>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted24(s);
        d[0] = (unsigned char)(((c.r & 0xc00000) >> 16) + ((c.g & 0xe00000) >> 18) +
                               ((c.b & 0xe00000) >> 21));
      });
      break;
    case GX_RGB565:
      packed_rows<16, 2>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted24(s);
        put16(d, 0, ((c.r & 0xf80000) >> 8) + ((c.g & 0xfc0000) >> 13) + ((c.b & 0xf80000) >> 19));
      });
      break;
    case GX_BGR565:
      packed_rows<16, 2>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted24(s);
        put16(d, 0, ((c.b & 0xf80000) >> 8) + ((c.g & 0xfc0000) >> 13) + ((c.r & 0xf80000) >> 19));
      });
      break;
    case GX_BGR888:
      packed_rows<16, 3>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted8(s);
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      break;
    case GX_BGR8888:
      packed_rows<16, 4>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted8(s);
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      break;
    case GX_RGB888:
      packed_rows<16, 3>(a, [](const unsigned char *s, unsigned char *d) {
        Rgb c = weighted8(s);
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
      });
      break;
    case GX_RGB_FLOAT:
      packed_rows<16, 12>(a, [](const unsigned char *s, unsigned char *d) {
        float al = getf(s, 3);
        putf(d, 0, getf(s, 0) * al), putf(d, 1, getf(s, 1) * al), putf(d, 2, getf(s, 2) * al);
      });
      break;
  }
}

void convert(const cmodel_args *a) {
  if (a->in_cmodel == GX_RGB_FLOAT)
    from_rgb_float(a);
  else if (a->in_cmodel == GX_RGBA_FLOAT)
    from_rgba_float(a);
}

}  // namespace

extern "C" const cmodel_family cmodel_family_float = {"floating-point RGB", 1, convert};
