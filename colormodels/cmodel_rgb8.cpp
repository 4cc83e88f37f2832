// Conversions from the 8-bit packed RGB models: GX_BGR888, GX_BGR8888,
// GX_RGB888, GX_RGBA8888, GX_ARGB8888 and GX_ABGR8888.
#include "colormodels/cmodel_fast.h"
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

using namespace cmodel;

namespace {

// c * a / 255 for bytes c and a; the multiply-and-shift form is exact over
// the whole 0..65025 range of products and spares the signed division.
inline int weigh(int c, int a) { return (int)(((unsigned)(c * a) * 32897u) >> 23); }
// Mixes bg and c in proportion to alpha, truncating: bg 100, c 200, a 51 gives (20400 + 10200) /
// 255 = 120. Alpha 255 returns c and alpha 0 returns bg. The result stays a byte only while bg is
// itself in 0..255, which is not checked here.
inline int blend(int bg, int c, int a) { return (bg * (255 - a) + c * a) / 255; }

// ---- GX_BGR888, GX_BGR8888 ------------------------------------------------

void from_bgr888(const cmodel_args *a) {
  // The one output this input has; for another model the function returns without writing.
  if (a->out_cmodel == GX_RGB888)
    packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    });
}

// The fourth source byte is never read, and the four-byte output keeps whatever its own fourth
// byte held before.
void from_bgr8888(const cmodel_args *a) {
  switch (a->out_cmodel) {
    case GX_BGR8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      });
      break;
    case GX_RGB888:
      packed_rows<4, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      });
      break;
  }
}

// ---- GX_RGB888 --------------------------------------------------------------

void from_rgb888(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // Source bytes index the 8-bit tables directly, so no range check is needed.
  auto luma = [t](const unsigned char *s) { return cmodel_rgb_to_y8(t, s[0], s[1], s[2]); };
  auto chroma = [t](const unsigned char *s, int &u, int &v) {
    u = cmodel_rgb_to_u8(t, s[0], s[1], s[2]);
    v = cmodel_rgb_to_v8(t, s[0], s[1], s[2]);
  };
  // 16-bit YUV from channels widened by 257.
  auto yuv16 = [t](const unsigned char *s, unsigned char *d) {
    // Multiplying by 257 repeats the byte in both halves of the word: 128 becomes 0x8080 and 255
    // becomes 65535, so the full 16-bit range is reached at both ends.
    int r = s[0] * 257, g = s[1] * 257, b = s[2] * 257;
    put16(d, 0, cmodel_rgb_to_y16(t, r, g, b));
    put16(d, 1, cmodel_rgb_to_u16(t, r, g, b));
    put16(d, 2, cmodel_rgb_to_v16(t, r, g, b));
  };

  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<3, 1>(a, [](const unsigned char *s, unsigned char *d) {
        // For (200, 100, 50) the fields are 192 + 24 + 1 = 217: two bits of red, three of green,
        // three of blue.
        d[0] = cmodel_pack_rgb8(s[0], s[1], s[2]);
      });
      break;
    case GX_RGB565:
      packed_rows<3, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, cmodel_pack_rgb565(s[0], s[1], s[2]));
      });
      break;
    case GX_BGR565:
      // Packed like every other input: blue in the top field, red in the low.
      packed_rows<3, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, cmodel_pack_bgr565(s[0], s[1], s[2]));
      });
      break;
    case GX_BGR888:
      packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      });
      break;
    case GX_BGR8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      });
      break;
    case GX_RGB888:
      packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      });
      break;
    case GX_RGBA8888:
      // The row functions receive a source, a destination and a width, with no column table, so
      // they can serve unscaled pictures only. The widest instruction set is tried first, and each
      // branch leaves the switch once all rows are done. The plain loop below handles scaling,
      // older processors and cmodel_fast_paths = 0, and must keep giving the same bytes, alpha 255
      // included.
      if (cmodel_fast_paths && !a->scale && cpu_has_avx2()) {
        for (int i = 0; i < a->out_h; i++)
          rgb888_to_rgba8888_row_avx2(in_row(a, i), out_row(a, i, 4), a->out_w);
        break;
      }
      if (cmodel_fast_paths && !a->scale && cpu_has_ssse3()) {
        for (int i = 0; i < a->out_h; i++)
          rgb888_to_rgba8888_row_ssse3(in_row(a, i), out_row(a, i, 4), a->out_w);
        break;
      }
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
      });
      break;
    case GX_ARGB8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = 255;
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
      });
      break;
    case GX_ABGR8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = 255;
        d[1] = s[2];
        d[2] = s[1];
        d[3] = s[0];
      });
      break;
    case GX_RGB161616:
      packed_rows<3, 6>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[0] * 257);
        put16(d, 1, s[1] * 257);
        put16(d, 2, s[2] * 257);
      });
      break;
    case GX_RGBA16161616:
      packed_rows<3, 8>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[0] * 257);
        put16(d, 1, s[1] * 257);
        put16(d, 2, s[2] * 257);
        // The input has no alpha, so the pixel is marked opaque at the full 16-bit value.
        put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV888:
      packed_rows<3, 3>(a, [&](const unsigned char *s, unsigned char *d) {
        // chroma sets both values through its references, so it has to run before u and v are
        // stored.
        int u, v;
        chroma(s, u, v);
        d[0] = (unsigned char)luma(s);
        d[1] = (unsigned char)u;
        d[2] = (unsigned char)v;
      });
      break;
    case GX_YUVA8888:
      packed_rows<3, 4>(a, [&](const unsigned char *s, unsigned char *d) {
        int u, v;
        chroma(s, u, v);
        d[0] = (unsigned char)luma(s);
        d[1] = (unsigned char)u;
        d[2] = (unsigned char)v;
        d[3] = 255;
      });
      break;
    case GX_YUV161616: packed_rows<3, 6>(a, yuv16); break;
    case GX_YUVA16161616:
      packed_rows<3, 8>(a, [&](const unsigned char *s, unsigned char *d) {
        // yuv16 fills words 0..2 and leaves word 3 for the alpha stored next.
        yuv16(s, d);
        put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV101010:
      // Widened by a shift, not by 257.
      packed_rows<3, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        // White becomes 65280 here and not 65535, so this word is not simply the top bits of what
        // GX_YUV161616 gets for the same pixel.
        int r = s[0] << 8, g = s[1] << 8, b = s[2] << 8;
        cmodel_store_le32(
            d, cmodel_pack_yuv101010(cmodel_rgb_to_y16(t, r, g, b), cmodel_rgb_to_u16(t, r, g, b),
                                     cmodel_rgb_to_v16(t, r, g, b)));
      });
      break;
    // One call covers the three planar layouts; the output model reaches packed_to_planar through
    // the arguments.
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P: packed_to_planar<3>(a, luma, chroma); break;
    case GX_YUV422: packed_to_yuv422<3>(a, luma, chroma); break;
    case GX_RGB_FLOAT:
      packed_rows<3, 12>(a, [](const unsigned char *s, unsigned char *d) {
        // The divisor is a double on purpose: an integer 255 would truncate every channel below
        // 255 to 0.
        putf(d, 0, s[0] / 255.0);
        putf(d, 1, s[1] / 255.0);
        putf(d, 2, s[2] / 255.0);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<3, 16>(a, [](const unsigned char *s, unsigned char *d) {
        putf(d, 0, s[0] / 255.0);
        putf(d, 1, s[1] / 255.0);
        putf(d, 2, s[2] / 255.0);
        putf(d, 3, 1.0f);
      });
      break;
  }
}

// ---- GX_RGBA8888 --------------------------------------------------------------

// Bits of the transparency mask: pixel j in bit j % 8 of byte j / 8, set when
// alpha is below 127. Every byte a row touches is cleared before its first bit.
template <bool Scaled>
void rgba_to_mask(const cmodel_args *a) {
  // Eight pixels share an output byte, so this loop keeps its own bit position where the other
  // outputs use packed_rows, whose callback writes whole bytes for one pixel.
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *row = in_row(a, i);
    unsigned char *dst = out_row(a, i, 1);
    for (int j = 0; j < a->out_w; j++) {
      // The column table holds source pixel indices, hence the factor of 4 bytes. It is read only
      // in the scaled form.
      const unsigned char *s = row + (Scaled ? a->column_table[j] : j) * 4;
      int bit = j & 7;
      // The clear must come before the OR below, or bits of an earlier picture would remain. It
      // also zeroes the unused tail: with a width of 10, byte 1 is cleared at j = 8, pixels 8 and
      // 9 use bits 0 and 1, and bits 2..7 stay 0.
      if (bit == 0) dst[j >> 3] = 0;
      if (s[3] <= 126) dst[j >> 3] |= (unsigned char)(1 << bit);
    }
  }
}

// Outputs without alpha that read bg_color: with a colour above 0 every pixel
// is blended onto it, otherwise weighted towards black.
template <int OUT, class Store>
void rgba_onto(const cmodel_args *a, Store store) {
  // The choice is made once, outside the pixel loop. A bg_color of 0 loses nothing by taking the
  // second branch when the background is black: blend with bg 0 is c * a / 255, which is what
  // weigh computes. In both branches store receives channels in 0..255 and decides their order and
  // packing.
  if (a->bg_color > 0) {
    const int br = a->bg_r, bgg = a->bg_g, bb = a->bg_b;
    packed_rows<4, OUT>(a, [=](const unsigned char *s, unsigned char *d) {
      store(d, blend(br, s[0], s[3]), blend(bgg, s[1], s[3]), blend(bb, s[2], s[3]));
    });
  } else {
    packed_rows<4, OUT>(a, [=](const unsigned char *s, unsigned char *d) {
      store(d, weigh(s[0], s[3]), weigh(s[1], s[3]), weigh(s[2], s[3]));
    });
  }
}

// How alpha acts depends on the output. Models with an alpha channel keep the colour as it is and
// carry alpha along. The small RGB models, GX_BGR888, GX_BGR8888 and GX_RGB888 blend onto the
// background or weight towards black; the 16-bit, 10-bit, planar, 4:2:2 and float outputs without
// alpha weight towards black and ignore bg_color. GX_YUV888 is the exception that uses neither.
void from_rgba8888(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // Planar and 4:2:2 outputs are weighted towards black.
  auto luma = [t](const unsigned char *s) {
    return cmodel_rgb_to_y8(t, weigh(s[0], s[3]), weigh(s[1], s[3]), weigh(s[2], s[3]));
  };
  auto chroma = [t](const unsigned char *s, int &u, int &v) {
    int r = weigh(s[0], s[3]), g = weigh(s[1], s[3]), b = weigh(s[2], s[3]);
    u = cmodel_rgb_to_u8(t, r, g, b);
    v = cmodel_rgb_to_v8(t, r, g, b);
  };
  // Takes channels already widened to 0..65535, unlike its namesake in from_rgb888, because one
  // caller weights them by alpha and the other does not.
  auto yuv16 = [t](unsigned char *d, int r, int g, int b) {
    put16(d, 0, cmodel_rgb_to_y16(t, r, g, b));
    put16(d, 1, cmodel_rgb_to_u16(t, r, g, b));
    put16(d, 2, cmodel_rgb_to_v16(t, r, g, b));
  };

  switch (a->out_cmodel) {
    case GX_TRANSPARENCY:
      // The scale test is settled here so that the mask loop does not repeat it for each pixel.
      if (a->scale)
        rgba_to_mask<true>(a);
      else
        rgba_to_mask<false>(a);
      break;
    case GX_RGB8:
      if (a->bg_color > 0) {
        rgba_onto<1>(a, [](unsigned char *d, int r, int g, int b) {
          d[0] = (unsigned char)((r & 0xc0) + ((g >> 2) & 0x38) + (b >> 5));
        });
      } else {
        // The top bits of the undivided products: about 255 times the
        // weighted channel, so an opaque 128 loses its top bit.
        packed_rows<4, 1>(a, [](const unsigned char *s, unsigned char *d) {
          // A product is at most 65025, so the shifts by 14 and 13 give at most 3 and 7 and the
          // fields cannot spill into each other.
          int r = s[0] * s[3], g = s[1] * s[3], b = s[2] * s[3];
          d[0] = (unsigned char)(((r >> 14) << 6) + ((g >> 13) << 3) + (b >> 13));
        });
      }
      break;
    case GX_RGB565:
      if (a->bg_color > 0) {
        rgba_onto<2>(a, [](unsigned char *d, int r, int g, int b) {
          put16(d, 0, cmodel_pack_rgb565(r, g, b));
        });
      } else {
        packed_rows<4, 2>(a, [](const unsigned char *s, unsigned char *d) {
          int r = weigh(s[0], s[3]), g = weigh(s[1], s[3]);
          // Blue needs just its top five bits, so the division by 255 and the shift by 3 are
          // merged into one division by 2040. The truncated result is the same as weigh(...) >> 3,
          // and the largest, 65025 / 2040, gives 31 and fits the field.
          put16(d, 0, ((r & 0xf8) << 8) + ((g & 0xfc) << 3) + s[2] * s[3] / 2040);
        });
      }
      break;
    case GX_BGR565:
      if (a->bg_color > 0) {
        rgba_onto<2>(a, [](unsigned char *d, int r, int g, int b) {
          put16(d, 0, cmodel_pack_bgr565(r, g, b));
        });
      } else {
        packed_rows<4, 2>(a, [](const unsigned char *s, unsigned char *d) {
          int b = weigh(s[2], s[3]), g = weigh(s[1], s[3]);
          // The same merged division as in GX_RGB565, now for red, which sits in the low field.
          put16(d, 0, ((b & 0xf8) << 8) + ((g & 0xfc) << 3) + s[0] * s[3] / 2040);
        });
      }
      break;
    case GX_BGR888:
      rgba_onto<3>(a, [](unsigned char *d, int r, int g, int b) { cmodel_store_bgr(d, r, g, b); });
      break;
    case GX_BGR8888:
      // The store writes three of the four bytes; the last keeps its old value with or without a
      // background.
      rgba_onto<4>(a, [](unsigned char *d, int r, int g, int b) { cmodel_store_bgr(d, r, g, b); });
      break;
    case GX_RGB888:
      // The row function is given no background colour, so it can stand in only for the weighting
      // branch of rgba_onto. That is why bg_color is tested here as well as there.
      if (a->bg_color <= 0 && cmodel_fast_paths && !a->scale && cpu_has_ssse3()) {
        for (int i = 0; i < a->out_h; i++)
          rgba8888_to_rgb888_row_ssse3(in_row(a, i), out_row(a, i, 3), a->out_w);
        break;
      }
      rgba_onto<3>(a, [](unsigned char *d, int r, int g, int b) { cmodel_store_rgb(d, r, g, b); });
      break;
    case GX_RGBA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) { memcpy(d, s, 4); });
      break;
    case GX_ARGB8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[3];
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
      });
      break;
    case GX_RGB161616:
      packed_rows<4, 6>(a, [](const unsigned char *s, unsigned char *d) {
        // The order matters: multiplying first keeps the precision, while s[3] / 255 taken alone
        // would be 0 for every alpha below 255. The largest product, 255 * 257 * 255 = 16711425,
        // fits an int. Example: channel 128 with alpha 128 gives 4210688 / 255 = 16512.
        put16(d, 0, s[0] * 257 * s[3] / 255);
        put16(d, 1, s[1] * 257 * s[3] / 255);
        put16(d, 2, s[2] * 257 * s[3] / 255);
      });
      break;
    case GX_RGBA16161616:
      packed_rows<4, 8>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[0] * 257);
        put16(d, 1, s[1] * 257);
        put16(d, 2, s[2] * 257);
        put16(d, 3, s[3] * 257);
      });
      break;
    case GX_YUV888:
      // Alpha is dropped, not applied.
      packed_rows<4, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)cmodel_rgb_to_y8(t, s[0], s[1], s[2]);
        d[1] = (unsigned char)cmodel_rgb_to_u8(t, s[0], s[1], s[2]);
        d[2] = (unsigned char)cmodel_rgb_to_v8(t, s[0], s[1], s[2]);
      });
      break;
    case GX_YUVA8888:
      packed_rows<4, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)cmodel_rgb_to_y8(t, s[0], s[1], s[2]);
        d[1] = (unsigned char)cmodel_rgb_to_u8(t, s[0], s[1], s[2]);
        d[2] = (unsigned char)cmodel_rgb_to_v8(t, s[0], s[1], s[2]);
        d[3] = s[3];
      });
      break;
    case GX_YUV161616:
      packed_rows<4, 6>(a, [&](const unsigned char *s, unsigned char *d) {
        // Weighted exactly as for GX_RGB161616, then taken through the 16-bit tables.
        yuv16(d, s[0] * 257 * s[3] / 255, s[1] * 257 * s[3] / 255, s[2] * 257 * s[3] / 255);
      });
      break;
    case GX_YUVA16161616:
      packed_rows<4, 8>(a, [&](const unsigned char *s, unsigned char *d) {
        // Alpha has a word of its own here, so the colour is widened without weighting.
        yuv16(d, s[0] * 257, s[1] * 257, s[2] * 257);
        put16(d, 3, s[3] * 257);
      });
      break;
    case GX_YUV101010:
      // R * A + 510 reaches 65535 for opaque white and keeps Y at 7 for a
      // transparent pixel.
      packed_rows<4, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        // The product of two bytes is already close to the 16-bit scale, so no widening by 257
        // follows. With the offset the table index stays within 510..65535.
        int r = s[0] * s[3] + 510, g = s[1] * s[3] + 510, b = s[2] * s[3] + 510;
        cmodel_store_le32(
            d, cmodel_pack_yuv101010(cmodel_rgb_to_y16(t, r, g, b), cmodel_rgb_to_u16(t, r, g, b),
                                     cmodel_rgb_to_v16(t, r, g, b)));
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P:
      // The extra callback offers a fast form for a row of luma; its result tells whether the row
      // was written. With cmodel_fast_paths at 0 the && yields false without calling the row
      // function. Chroma has no such form here. Whatever the row function writes has to match
      // weigh followed by the luma tables.
      packed_to_planar<4>(a, luma, chroma, [](const unsigned char *src, unsigned char *y, int w) {
        return cmodel_fast_paths && rgba_weighted_luma_row_avx2(src, y, w);
      });
      break;
    case GX_YUV422: packed_to_yuv422<4>(a, luma, chroma); break;
    case GX_RGB_FLOAT:
      packed_rows<4, 12>(a, [](const unsigned char *s, unsigned char *d) {
        // 65025 is 255 * 255, so one division scales both the channel and alpha: opaque white
        // gives 1.0, a transparent pixel 0.0.
        putf(d, 0, s[0] * s[3] / 65025.0);
        putf(d, 1, s[1] * s[3] / 65025.0);
        putf(d, 2, s[2] * s[3] / 65025.0);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<4, 16>(a, [](const unsigned char *s, unsigned char *d) {
        putf(d, 0, s[0] / 255.0);
        putf(d, 1, s[1] / 255.0);
        putf(d, 2, s[2] / 255.0);
        putf(d, 3, s[3] / 255.0);
      });
      break;
  }
}

// ---- GX_ARGB8888, GX_ABGR8888 --------------------------------------------------

// Both read into R, G, B, A by their own byte order and convert alike.
template <int R, int G, int B>
void from_alpha_first(const cmodel_args *a) {
  // R, G and B are byte offsets fixed at compile time, and alpha is byte 0 in both layouts.
  // Outputs without alpha are weighted towards black, with bg_color left unread; the others keep
  // the colour and move alpha to its place.
  switch (a->out_cmodel) {
    case GX_BGR8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)weigh(s[B], s[0]);
        d[1] = (unsigned char)weigh(s[G], s[0]);
        d[2] = (unsigned char)weigh(s[R], s[0]);
      });
      break;
    case GX_RGB888:
      packed_rows<4, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)weigh(s[R], s[0]);
        d[1] = (unsigned char)weigh(s[G], s[0]);
        d[2] = (unsigned char)weigh(s[B], s[0]);
      });
      break;
    case GX_RGBA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[R];
        d[1] = s[G];
        d[2] = s[B];
        d[3] = s[0];
      });
      break;
    case GX_ARGB8888:
      // A plain copy when the input is GX_ARGB8888, and a swap of red and blue when it is
      // GX_ABGR8888. The GX_ABGR8888 case below is the mirror image.
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0];
        d[1] = s[R];
        d[2] = s[G];
        d[3] = s[B];
      });
      break;
    case GX_ABGR8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0];
        d[1] = s[B];
        d[2] = s[G];
        d[3] = s[R];
      });
      break;
  }
}

// The template arguments must match the byte order of the input: red, green, blue sit at 1, 2, 3
// in GX_ARGB8888 and at 3, 2, 1 in GX_ABGR8888. An input outside these six writes nothing.
void convert(const cmodel_args *a) {
  switch (a->in_cmodel) {
    case GX_BGR888: from_bgr888(a); break;
    case GX_BGR8888: from_bgr8888(a); break;
    case GX_RGB888: from_rgb888(a); break;
    case GX_RGBA8888: from_rgba8888(a); break;
    case GX_ARGB8888: from_alpha_first<1, 2, 3>(a); break;
    case GX_ABGR8888: from_alpha_first<3, 2, 1>(a); break;
  }
}

}  // namespace

// Filled by position: name, built flag, entry point. The functions above have internal linkage, so
// other files reach them through this descriptor's convert pointer.
extern "C" const cmodel_family cmodel_family_rgb8 = {"8-bit packed RGB", 1, convert};
