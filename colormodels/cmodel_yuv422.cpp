// Conversions from packed 4:2:2, GX_YUV422 (Y0 U Y1 V for each pixel pair).
#include "colormodels/cmodel_fast.h"
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

#include <cstdlib>

using namespace cmodel;

namespace {

struct Yuv {
  int y, u, v;
};

// Reads the source pixels of output rows. Column c lies in the group that
// starts at byte 2c rounded down to a multiple of 4; its luma is byte 0 or 2
// by the parity of c, its chroma bytes 1 and 3. A rectangle of odd right edge
// ends in a cut group whose V byte lies past the rectangle (past the row, for
// a frame of odd width): that pixel takes the V of the pair before it when the
// rectangle holds that pair, and neutral chroma otherwise, so nothing outside
// the rectangle is read.
template <bool Scaled>
struct Source {
  const int *columns;
  int cut;        // the even column whose group is cut, or -1
  bool use_prev;  // the cut pixel may take the V of the pair before it

  explicit Source(const cmodel_args *a) : columns(a->column_table) {
    int end = Scaled ? a->in_x + a->in_w : a->out_w;
    int first = Scaled ? a->in_x : 0;
    cut = (end & 1) ? end - 1 : -1;
    use_prev = cut - 1 >= first && cut >= 2;
  }
  Yuv at(const unsigned char *row, int j) const {
    int c = Scaled ? columns[j] : j;
    const unsigned char *g = row + ((c * 2) & ~3);
    int v;
    if (c != cut)
      v = g[3];
    else
      v = use_prev ? g[-1] : 128;
    return {g[(c & 1) * 2], g[1], v};
  }
};

// Packed outputs: px(yuv, dst) makes one output pixel.
template <bool Scaled, int OUT, class Px>
void rows_(const cmodel_args *a, Px px) {
  Source<Scaled> src(a);
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *row = in_row(a, i);
    unsigned char *dst = out_row(a, i, OUT);
    for (int j = 0; j < a->out_w; j++, dst += OUT) px(src.at(row, j), dst);
  }
}
template <int OUT, class Px>
void rows(const cmodel_args *a, Px px) {
  if (a->scale)
    rows_<true, OUT>(a, px);
  else
    rows_<false, OUT>(a, px);
}

// Regrouped chroma. Output pixels pair up from the rectangle's first column
// and the even pixel of each pair gives the chroma, so a pair (and in 4:2:0 a
// 2 x 2 block, from its top row) carries the chroma of its top-left pixel.
template <bool Scaled>
void regroup_(const cmodel_args *a) {
  Source<Scaled> src(a);
  const int w = a->out_w, model = a->out_cmodel;
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *row = in_row(a, i);
    if (model == GX_YUV422) {
      // An odd width ends in a lone pixel: its Y and U go into the last group,
      // and its V, which would lie past the rectangle, is left out.
      unsigned char *dst = out_row(a, i, 2);
      for (int j = 0; j < w; j++) {
        Yuv p = src.at(row, j);
        if (!(j & 1)) {
          dst[0] = (unsigned char)p.y;
          dst[1] = (unsigned char)p.u;
          if (j + 1 < w) dst[3] = (unsigned char)p.v;
        } else {
          dst[2] = (unsigned char)p.y;
          dst += 4;
        }
      }
      continue;
    }
    const long span = a->out_rowspan;
    unsigned char *y = a->out_y_plane + i * span + a->out_x;
    bool chroma_row = model == GX_YUV422P || !(i & 1);
    long base = model == GX_YUV420P ? ((i / 2) * span) / 2 : (i * span) / 2;
    unsigned char *u = a->out_u_plane + base + a->out_x / 2;
    unsigned char *v = a->out_v_plane + base + a->out_x / 2;
    for (int j = 0; j < w; j++) {
      Yuv p = src.at(row, j);
      y[j] = (unsigned char)p.y;
      if (chroma_row && !(j & 1)) {
        u[j / 2] = (unsigned char)p.u;
        v[j / 2] = (unsigned char)p.v;
      }
    }
  }
}
void regroup(const cmodel_args *a) {
  if (a->scale)
    regroup_<true>(a);
  else
    regroup_<false>(a);
}

// 8-bit RGB; the luma widening (65536 or 65793) is each output's own.
template <int32_t Wide>
inline void rgb8(const cmodel_tables *t, Yuv p, int &r, int &g, int &b) {
  int32_t y = p.y * Wide;
  r = cmodel_clamp16_8(y + t->v_to_r[p.v - 128]);
  g = cmodel_clamp16_8(y + t->v_to_g[p.v - 128] + t->u_to_g[p.u - 128]);
  b = cmodel_clamp16_8(y + t->u_to_b[p.u - 128]);
}
// 16-bit RGB with the chroma widened by 257; grey keeps a faint tint.
inline void rgb16(const cmodel_tables *t, Yuv p, int &r, int &g, int &b) {
  int32_t y = p.y * 65793;
  int u = p.u * 257 - 32768, v = p.v * 257 - 32768;
  r = cmodel_clamp8_16(y + t->v_to_r16[v]);
  g = cmodel_clamp8_16(y + t->v_to_g16[v] + t->u_to_g16[u]);
  b = cmodel_clamp8_16(y + t->u_to_b16[u]);
}
inline void rgbf(const cmodel_tables *t, Yuv p, float &r, float &g, float &b) {
  float y = (float)p.y / 255.0f;
  r = y + t->v_to_r_float[p.v - 128];
  g = y + t->v_to_g_float[p.v - 128] + t->u_to_g_float[p.u - 128];
  b = y + t->u_to_b_float[p.u - 128];
}

// Unscaled rows into GX_RGB888 or GX_RGBA8888 through the wide-register
// kernels of planar pair chroma: each row is split into its luma and its
// chroma pairs, with the cut group's V chosen as Source does, and converted
// by the same arithmetic the planar models use, which gives these two
// outputs' bytes exactly. False when the kernels cannot run.
bool rows_fast(const cmodel_args *a) {
  if (!cmodel_fast_paths || a->scale || !pair_terms_ready()) return false;
  const int w = a->out_w, pairs = (w + 1) / 2;
  if (w <= 0) return true;
  // Luma, then U and V of each pair, then the chroma terms.
  size_t plane_bytes = (size_t)w + 2 * (size_t)pairs + 32;
  size_t terms_offset = (plane_bytes + 31) / 32 * 32;
  size_t bytes = terms_offset + (pair_terms_bytes(w) + 31) / 32 * 32;
  unsigned char *scratch = (unsigned char *)aligned_alloc(32, (bytes + 31) / 32 * 32);
  if (!scratch) return false;
  unsigned char *y = scratch, *u = y + w, *v = u + pairs;
  int16_t *terms = (int16_t *)(scratch + terms_offset);
  const Source<false> src(a);
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *row = in_row(a, i);
    for (int k = 0; k < w / 2; k++) {
      const unsigned char *g = row + 4 * k;
      y[2 * k] = g[0];
      y[2 * k + 1] = g[2];
      u[k] = g[1];
      v[k] = g[3];
    }
    if (w & 1) {
      Yuv p = src.at(row, w - 1);
      y[w - 1] = (unsigned char)p.y;
      u[pairs - 1] = (unsigned char)p.u;
      v[pairs - 1] = (unsigned char)p.v;
    }
    pair_terms_row_avx2(u, v, w, a->out_cmodel, terms);
    pair_terms_to_rgb_row_avx2(y, u, v, terms, out_row(a, i, a->out_pixelsize), w, a->out_cmodel);
  }
  free(scratch);
  return true;
}

void convert(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  if ((a->out_cmodel == GX_RGB888 || a->out_cmodel == GX_RGBA8888) && rows_fast(a)) return;
  switch (a->out_cmodel) {
    case GX_RGB8:
      rows<1>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65536>(t, p, r, g, b);
        d[0] = cmodel_pack_rgb8(r, g, b);
      });
      break;
    case GX_RGB565:
      rows<2>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65536>(t, p, r, g, b);
        put16(d, 0, cmodel_pack_rgb565(r, g, b));
      });
      break;
    case GX_BGR565:
      rows<2>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65536>(t, p, r, g, b);
        put16(d, 0, cmodel_pack_bgr565(r, g, b));
      });
      break;
    case GX_BGR888:
      rows<3>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65536>(t, p, r, g, b);
        d[0] = (unsigned char)b, d[1] = (unsigned char)g, d[2] = (unsigned char)r;
      });
      break;
    case GX_BGR8888:
      rows<4>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65536>(t, p, r, g, b);
        d[0] = (unsigned char)b, d[1] = (unsigned char)g, d[2] = (unsigned char)r;
      });
      break;
    case GX_RGB888:
      rows<3>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65793>(t, p, r, g, b);
        d[0] = (unsigned char)r, d[1] = (unsigned char)g, d[2] = (unsigned char)b;
      });
      break;
    case GX_RGBA8888:
      rows<4>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb8<65793>(t, p, r, g, b);
        d[0] = (unsigned char)r, d[1] = (unsigned char)g, d[2] = (unsigned char)b, d[3] = 255;
      });
      break;
    case GX_RGB161616:
      rows<6>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb16(t, p, r, g, b);
        put16(d, 0, r), put16(d, 1, g), put16(d, 2, b);
      });
      break;
    case GX_RGBA16161616:
      rows<8>(a, [t](Yuv p, unsigned char *d) {
        int r, g, b;
        rgb16(t, p, r, g, b);
        put16(d, 0, r), put16(d, 1, g), put16(d, 2, b), put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV888:
      rows<3>(a, [](Yuv p, unsigned char *d) {
        d[0] = (unsigned char)p.y, d[1] = (unsigned char)p.u, d[2] = (unsigned char)p.v;
      });
      break;
    case GX_YUVA8888:
      rows<4>(a, [](Yuv p, unsigned char *d) {
        d[0] = (unsigned char)p.y, d[1] = (unsigned char)p.u, d[2] = (unsigned char)p.v;
        d[3] = 255;
      });
      break;
    case GX_YUV161616:
      rows<6>(a, [](Yuv p, unsigned char *d) {
        put16(d, 0, p.y * 257), put16(d, 1, p.u * 257), put16(d, 2, p.v * 257);
      });
      break;
    case GX_YUVA16161616:
      rows<8>(a, [](Yuv p, unsigned char *d) {
        put16(d, 0, p.y * 257), put16(d, 1, p.u * 257), put16(d, 2, p.v * 257);
        put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV422: regroup(a); break;
    case GX_RGB_FLOAT:
      rows<12>(a, [t](Yuv p, unsigned char *d) {
        float r, g, b;
        rgbf(t, p, r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b);
      });
      break;
    case GX_RGBA_FLOAT:
      rows<16>(a, [t](Yuv p, unsigned char *d) {
        float r, g, b;
        rgbf(t, p, r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, 1.0f);
      });
      break;
  }
}

}  // namespace

extern "C" const cmodel_family cmodel_family_yuv422 = {"packed YUV 4:2:2", 1, convert};
