// Conversions from the planar YUV models GX_YUV420P, GX_YUV422P, GX_YUV444P
// and GX_YUV9P. The four share one body; they differ in how chroma rows and
// columns map onto luma rows and columns.
#include "colormodels/cmodel_fast.h"
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

#include <cstdlib>

using namespace cmodel;

namespace {

// Chroma geometry of an input model: chroma column c >> CSHIFT, and the first
// byte of the chroma row of luma row r. Copies into planar outputs halve the
// product rather than the span for the half-span models (equal for even
// spans).
template <int Model>
struct Geometry;
template <>
struct Geometry<GX_YUV420P> {
  static const int cshift = 1;
  static long row(int r, int span, bool planar_out) {
    return planar_out ? ((long)(r / 2) * span) / 2 : (long)(r / 2) * (span / 2);
  }
};
template <>
struct Geometry<GX_YUV422P> {
  static const int cshift = 1;
  static long row(int r, int span, bool planar_out) {
    return planar_out ? ((long)r * span) / 2 : (long)r * (span / 2);
  }
};
template <>
struct Geometry<GX_YUV444P> {
  static const int cshift = 0;
  static long row(int r, int span, bool) { return (long)r * span; }
};
template <>
struct Geometry<GX_YUV9P> {
  static const int cshift = 2;
  static long row(int r, int span, bool) { return (long)(r / 4) * (span / 4); }
};

// The source planes of one output row.
struct SourceRow {
  const unsigned char *y, *u, *v;
};

template <int Model>
SourceRow source_row(const cmodel_args *a, int i, bool planar_out) {
  int r = a->row_table[i];
  long c = Geometry<Model>::row(r, a->in_rowspan, planar_out);
  return {a->in_y_plane + (long)r * a->in_rowspan, a->in_u_plane + c, a->in_v_plane + c};
}

// Packed output: px(Y, U, V, dst) makes one output pixel.
template <int Model, bool Scaled, int OUT, class Px>
void to_packed_(const cmodel_args *a, Px px) {
  const int cs = Geometry<Model>::cshift;
  const int w = a->out_w;
  const int *columns = a->column_table;
  for (int i = 0; i < a->out_h; i++) {
    SourceRow s = source_row<Model>(a, i, false);
    unsigned char *dst = out_row(a, i, OUT);
    for (int j = 0; j < w; j++) {
      int c = Scaled ? columns[j] : j;
      px(s.y[c], s.u[c >> cs], s.v[c >> cs], dst + j * OUT);
    }
  }
}
template <int Model, int OUT, class Px>
void to_packed(const cmodel_args *a, Px px) {
  if (a->scale)
    to_packed_<Model, true, OUT>(a, px);
  else
    to_packed_<Model, false, OUT>(a, px);
}

// Packed 4:2:2: the group takes the chroma of its even pixel. A lone last
// pixel of an odd width gets its Y and U; its V would fall two bytes past the
// rectangle and is not written.
template <int Model, bool Scaled>
void to_yuv422_(const cmodel_args *a) {
  const int cs = Geometry<Model>::cshift;
  const int w = a->out_w;
  const int *columns = a->column_table;
  for (int i = 0; i < a->out_h; i++) {
    SourceRow s = source_row<Model>(a, i, false);
    unsigned char *dst = out_row(a, i, 2);
    int j = 0;
    for (; j + 1 < w; j += 2, dst += 4) {
      int c0 = Scaled ? columns[j] : j, c1 = Scaled ? columns[j + 1] : j + 1;
      dst[0] = s.y[c0];
      dst[1] = s.u[c0 >> cs];
      dst[2] = s.y[c1];
      dst[3] = s.v[c0 >> cs];
    }
    if (j < w) {
      int c0 = Scaled ? columns[j] : j;
      dst[0] = s.y[c0];
      dst[1] = s.u[c0 >> cs];
    }
  }
}

// Planar outputs start at the first byte of each plane (out_x and out_y are
// not applied). Chroma shared by several output pixels is written only for
// the last of them, which is the write that would stay.
template <int Model, bool Scaled>
void to_planar_(const cmodel_args *a) {
  const int cs = Geometry<Model>::cshift;
  const int w = a->out_w, h = a->out_h, span = a->out_rowspan;
  const int *columns = a->column_table;
  const int out = a->out_cmodel;
  for (int i = 0; i < h; i++) {
    SourceRow s = source_row<Model>(a, i, true);
    unsigned char *y = a->out_y_plane + (long)i * span;
    if (Scaled) {
      for (int j = 0; j < w; j++) y[j] = s.y[columns[j]];
    } else {
      memcpy(y, s.y, w);
    }

    if (out == GX_YUV444P) {
      unsigned char *u = a->out_u_plane + (long)i * span, *v = a->out_v_plane + (long)i * span;
      for (int j = 0; j < w; j++) {
        int c = (Scaled ? columns[j] : j) >> cs;
        u[j] = s.u[c];
        v[j] = s.v[c];
      }
      continue;
    }
    long base;
    int n = (w + 1) / 2;  // chroma samples of the row
    if (out == GX_YUV420P) {
      if (!(i & 1) && i + 1 < h) continue;  // the next row overwrites this chroma row
      base = ((long)(i >> 1) * span) / 2;
      // A frame's 4:2:0 chroma planes hold a quarter of its luma plane's
      // bytes each, U just before V: with an odd width or height the last
      // row's rounded-up samples would run past them (past the frame's end
      // from the V plane), so they stop at the end of the plane.
      long plane = (long)(a->out_v_plane - a->out_u_plane);
      if (plane >= 0 && n > plane - base) n = plane - base > 0 ? (int)(plane - base) : 0;
    } else {
      base = ((long)i * span) / 2;
    }
    unsigned char *u = a->out_u_plane + base, *v = a->out_v_plane + base;
    if (!Scaled && cs == 1) {
      // Pixels 2k and 2k + 1 both read chroma k: the row is copied whole.
      memcpy(u, s.u, (size_t)n);
      memcpy(v, s.v, (size_t)n);
      continue;
    }
    for (int k = 0; k < n; k++) {
      int j = 2 * k + 1 < w ? 2 * k + 1 : 2 * k;
      int c = (Scaled ? columns[j] : j) >> cs;
      u[k] = s.u[c];
      v[k] = s.v[c];
    }
  }
}

// Unscaled rows into 8-bit RGB through the wide-register row kernels. Pair
// chroma takes the sixteen-pixel form when it can; otherwise (4:4:4, YUV9P)
// the chroma terms of each pixel are looked up once per chroma row, then the
// eight-pixel kernel adds luma and packs.
// Pair chroma (4:2:0, 4:2:2): the terms of a chroma row are made once into a
// block-ordered buffer and every luma row that reads that chroma row uses it.
template <int Model>
bool pair_rows_fast(const cmodel_args *a) {
  if (!pair_terms_ready()) return false;
  const int w = a->out_w;
  int16_t *terms = (int16_t *)aligned_alloc(32, (pair_terms_bytes(w) + 31) / 32 * 32);
  if (!terms) return false;
  const unsigned char *terms_u = nullptr, *terms_v = nullptr;
  for (int i = 0; i < a->out_h; i++) {
    SourceRow s = source_row<Model>(a, i, false);
    if (s.u != terms_u || s.v != terms_v) {
      pair_terms_row_avx2(s.u, s.v, w, a->out_cmodel, terms);
      terms_u = s.u;
      terms_v = s.v;
    }
    pair_terms_to_rgb_row_avx2(s.y, s.u, s.v, terms, out_row(a, i, a->out_pixelsize), w,
                               a->out_cmodel);
  }
  free(terms);
  return true;
}

template <int Model>
bool rgb_rows_fast(const cmodel_args *a) {
  if (Geometry<Model>::cshift == 1 && pair_rows_fast<Model>(a)) return true;
  if (!cpu_has_avx2()) return false;
  const int cs = Geometry<Model>::cshift;
  const int w = a->out_w;
  int32_t *terms = (int32_t *)malloc(sizeof(int32_t) * 3 * (size_t)w);
  if (!terms) return false;
  int32_t *cr = terms, *cg = terms + w, *cb = terms + 2 * w;
  const cmodel_tables *t = yuv_table;
  const int32_t *vr = t->vtor_tab, *vg = t->vtog_tab, *ug = t->utog_tab, *ub = t->utob_tab;
  const int out_ps = a->out_pixelsize;
  const unsigned char *terms_u = nullptr, *terms_v = nullptr;
  const int n = cs == 1 ? (w + 1) / 2 : w;  // chroma samples of a row
  for (int i = 0; i < a->out_h; i++) {
    SourceRow s = source_row<Model>(a, i, false);
    if (s.u != terms_u || s.v != terms_v) {
      if (cs <= 1) {
        for (int k = 0; k < n; k++) {
          int U = s.u[k], V = s.v[k];
          cr[k] = vr[V], cg[k] = vg[V] + ug[U], cb[k] = ub[U];
        }
      } else {  // one term per pixel
        for (int j = 0; j < w; j++) {
          int U = s.u[j >> cs], V = s.v[j >> cs];
          cr[j] = vr[V], cg[j] = vg[V] + ug[U], cb[j] = ub[U];
        }
      }
      terms_u = s.u;
      terms_v = s.v;
    }
    yuv_terms_to_rgb_row_avx2(s.y, cr, cg, cb, cs <= 1 ? cs : 0, out_row(a, i, out_ps), w,
                              a->out_cmodel);
  }
  free(terms);
  return true;
}

// Scaled rows (nearest input column of each output pixel) into the same
// models: each pixel's luma, and once per chroma row each pixel's chroma
// terms, are gathered through the column table, and the eight-pixel kernel
// with one term a pixel adds luma and packs. Bytes are gathered by shuffles
// planned once for the table; chroma columns that step by one need no
// gathering. The terms come from the pair-chroma arithmetic over the
// gathered U and V bytes where it holds, else from the tables.
template <int Model>
bool scaled_rgb_rows_fast(const cmodel_args *a) {
  if (!cpu_has_avx2()) return false;
  const int cs = Geometry<Model>::cshift;
  const int w = a->out_w;
  const int *columns = a->column_table;
  const bool arithmetic = pair_terms_ready();
  int samples = 0;  // chroma samples up to the last one read
  bool chroma_steps = true;
  for (int j = 0; j < w; j++) {
    int c = columns[j] >> cs;
    if (c + 1 > samples) samples = c + 1;
    if (c != (columns[0] >> cs) + j) chroma_steps = false;
  }
  // Only the taken path's room: the arithmetic gathers U and V bytes by
  // their own plan unless the chroma columns step by one, the tables keep
  // the terms of every sample read.
  const bool gather_chroma = arithmetic && !chroma_steps;
  const size_t n = (size_t)w, m = arithmetic ? 0 : (size_t)samples, plan = gather_plan_bytes(w);
  const size_t pn = gather_chroma ? n : 0, chroma_plan_bytes = gather_chroma ? plan : 0;
  int32_t *terms = (int32_t *)malloc(sizeof(int32_t) * (3 * n + 3 * m + n) + n + 2 * pn + plan +
                                     chroma_plan_bytes);
  if (!terms) return false;
  int32_t *cr = terms, *cg = cr + n, *cb = cg + n;
  int32_t *sr = cb + n, *sg = sr + m, *sb = sg + m;
  int32_t *chroma_columns = sb + m;
  unsigned char *luma = (unsigned char *)(chroma_columns + n);
  unsigned char *pixel_u = luma + n, *pixel_v = pixel_u + pn;
  uint8_t *luma_plan = pixel_v + pn, *chroma_plan = luma_plan + plan;
  for (int j = 0; j < w; j++) chroma_columns[j] = columns[j] >> cs;
  gather_plan(columns, w, luma_plan);
  if (gather_chroma) gather_plan(chroma_columns, w, chroma_plan);
  const cmodel_tables *t = yuv_table;
  const int32_t *vr = t->vtor_tab, *vg = t->vtog_tab, *ug = t->utog_tab, *ub = t->utob_tab;
  const int out_ps = a->out_pixelsize;
  const unsigned char *terms_u = nullptr, *terms_v = nullptr;
  for (int i = 0; i < a->out_h; i++) {
    SourceRow s = source_row<Model>(a, i, false);
    if (s.u != terms_u || s.v != terms_v) {
      if (arithmetic) {
        const unsigned char *pu = s.u + chroma_columns[0], *pv = s.v + chroma_columns[0];
        if (!chroma_steps) {
          gather_bytes_ssse3(s.u, chroma_columns, chroma_plan, w, pixel_u);
          gather_bytes_ssse3(s.v, chroma_columns, chroma_plan, w, pixel_v);
          pu = pixel_u, pv = pixel_v;
        }
        pixel_terms_row_avx2(pu, pv, w, cr, cg, cb);
      } else {
        for (int k = 0; k < samples; k++) {
          int U = s.u[k], V = s.v[k];
          sr[k] = vr[V], sg[k] = vg[V] + ug[U], sb[k] = ub[U];
        }
        for (int j = 0; j < w; j++) {
          int c = chroma_columns[j];
          cr[j] = sr[c], cg[j] = sg[c], cb[j] = sb[c];
        }
      }
      terms_u = s.u;
      terms_v = s.v;
    }
    gather_bytes_ssse3(s.y, columns, luma_plan, w, luma);
    yuv_terms_to_rgb_row_avx2(luma, cr, cg, cb, 0, out_row(a, i, out_ps), w, a->out_cmodel);
  }
  free(terms);
  return true;
}

template <int Model>
void convert_model(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  const int32_t *vr = t->vtor_tab, *vg = t->vtog_tab, *ug = t->utog_tab, *ub = t->utob_tab;
  const int32_t *vr16 = t->v_to_r16, *vg16 = t->v_to_g16, *ug16 = t->u_to_g16, *ub16 = t->u_to_b16;
  const float *vrf = t->vtor_float_tab, *vgf = t->vtog_float_tab, *ugf = t->utog_float_tab,
              *ubf = t->utob_float_tab;

  // YUV to 8-bit RGB: the luma byte repeated in three bytes plus the chroma
  // terms, clamped. The tables are indexed from their storage by the
  // unsigned chroma, which is the same entry as chroma - 128 from the centre.
  auto rgb8 = [=](int Y, int U, int V, int &r, int &g, int &b) {
    int32_t y = Y * 65793;
    r = cmodel_clamp16_8(y + vr[V]);
    g = cmodel_clamp16_8(y + vg[V] + ug[U]);
    b = cmodel_clamp16_8(y + ub[U]);
  };
  // 16-bit RGB widens the chroma by 257, which puts neutral chroma 128 above
  // the 16-bit centre.
  auto rgb16 = [=](int Y, int U, int V, unsigned char *d) {
    int32_t y = Y * 65793;
    int u = U * 257 - 32768, v = V * 257 - 32768;
    put16(d, 0, cmodel_clamp8_16(y + vr16[v]));
    put16(d, 1, cmodel_clamp8_16(y + vg16[v] + ug16[u]));
    put16(d, 2, cmodel_clamp8_16(y + ub16[u]));
  };
  // Floats are not clamped.
  auto rgbf = [=](int Y, int U, int V, unsigned char *d) {
    float y = (float)Y / 255.0f;
    putf(d, 0, y + vrf[V]);
    putf(d, 1, y + vgf[V] + ugf[U]);
    putf(d, 2, y + ubf[U]);
  };

  switch (a->out_cmodel) {
    case GX_RGB8:
      to_packed<Model, 1>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        d[0] = cmodel_pack_rgb8(r, g, b);
      });
      break;
    case GX_RGB565:
      to_packed<Model, 2>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        put16(d, 0, cmodel_pack_rgb565(r, g, b));
      });
      break;
    case GX_BGR565:
      to_packed<Model, 2>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        put16(d, 0, cmodel_pack_bgr565(r, g, b));
      });
      break;
    case GX_BGR888:
      to_packed<Model, 3>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        cmodel_store_bgr(d, r, g, b);
      });
      break;
    case GX_BGR8888:
      to_packed<Model, 4>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        cmodel_store_bgr(d, r, g, b);
      });
      break;
    case GX_RGB888:
      to_packed<Model, 3>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        cmodel_store_rgb(d, r, g, b);
      });
      break;
    case GX_RGBA8888:
      to_packed<Model, 4>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        cmodel_store_rgb(d, r, g, b);
        d[3] = 255;
      });
      break;
    case GX_ARGB8888:
      to_packed<Model, 4>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        d[0] = 255;
        d[1] = (unsigned char)r;
        d[2] = (unsigned char)g;
        d[3] = (unsigned char)b;
      });
      break;
    case GX_ABGR8888:
      to_packed<Model, 4>(a, [=](int Y, int U, int V, unsigned char *d) {
        int r, g, b;
        rgb8(Y, U, V, r, g, b);
        d[0] = 255;
        d[1] = (unsigned char)b;
        d[2] = (unsigned char)g;
        d[3] = (unsigned char)r;
      });
      break;
    case GX_RGB161616: to_packed<Model, 6>(a, rgb16); break;
    case GX_RGBA16161616:
      to_packed<Model, 8>(a, [=](int Y, int U, int V, unsigned char *d) {
        rgb16(Y, U, V, d);
        put16(d, 3, 0xffff);
      });
      break;
    case GX_RGB_FLOAT: to_packed<Model, 12>(a, rgbf); break;
    case GX_RGBA_FLOAT:
      to_packed<Model, 16>(a, [=](int Y, int U, int V, unsigned char *d) {
        rgbf(Y, U, V, d);
        putf(d, 3, 1.0f);
      });
      break;
    case GX_YUV888:
      to_packed<Model, 3>(a, [](int Y, int U, int V, unsigned char *d) {
        d[0] = (unsigned char)Y;
        d[1] = (unsigned char)U;
        d[2] = (unsigned char)V;
      });
      break;
    case GX_YUVA8888:
      to_packed<Model, 4>(a, [](int Y, int U, int V, unsigned char *d) {
        d[0] = (unsigned char)Y;
        d[1] = (unsigned char)U;
        d[2] = (unsigned char)V;
        d[3] = 255;
      });
      break;
    case GX_YUV161616:
      to_packed<Model, 6>(a, [](int Y, int U, int V, unsigned char *d) {
        put16(d, 0, Y * 257);
        put16(d, 1, U * 257);
        put16(d, 2, V * 257);
      });
      break;
    case GX_YUVA16161616:
      to_packed<Model, 8>(a, [](int Y, int U, int V, unsigned char *d) {
        put16(d, 0, Y * 257);
        put16(d, 1, U * 257);
        put16(d, 2, V * 257);
        put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV422:
      if (a->scale)
        to_yuv422_<Model, true>(a);
      else
        to_yuv422_<Model, false>(a);
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P:
      if (a->scale)
        to_planar_<Model, true>(a);
      else
        to_planar_<Model, false>(a);
      break;
  }
}

// Fast forms of the most used pairs; each gives exactly the bytes of the
// general loop, which stays as the reference (tests compare the two).
bool convert_fast(const cmodel_args *a) {
  if (!cmodel_fast_paths) return false;
  switch (a->out_cmodel) {
    case GX_RGB888:
    case GX_BGR888:
    case GX_BGR8888:
    case GX_RGBA8888:
    case GX_ARGB8888:
    case GX_ABGR8888: break;
    default: return false;
  }
  if (a->scale) {
    switch (a->in_cmodel) {
      case GX_YUV420P: return scaled_rgb_rows_fast<GX_YUV420P>(a);
      case GX_YUV422P: return scaled_rgb_rows_fast<GX_YUV422P>(a);
      case GX_YUV444P: return scaled_rgb_rows_fast<GX_YUV444P>(a);
      case GX_YUV9P: return scaled_rgb_rows_fast<GX_YUV9P>(a);
      default: return false;
    }
  }
  switch (a->in_cmodel) {
    case GX_YUV420P: return rgb_rows_fast<GX_YUV420P>(a);
    case GX_YUV422P: return rgb_rows_fast<GX_YUV422P>(a);
    case GX_YUV444P: return rgb_rows_fast<GX_YUV444P>(a);
    case GX_YUV9P: return rgb_rows_fast<GX_YUV9P>(a);
    default: return false;
  }
}

void convert(const cmodel_args *a) {
  if (convert_fast(a)) return;
  switch (a->in_cmodel) {
    case GX_YUV420P: convert_model<GX_YUV420P>(a); break;
    case GX_YUV422P: convert_model<GX_YUV422P>(a); break;
    case GX_YUV444P: convert_model<GX_YUV444P>(a); break;
    case GX_YUV9P: convert_model<GX_YUV9P>(a); break;
  }
}

}  // namespace

extern "C" const cmodel_family cmodel_family_planar = {"planar YUV", 1, convert};
