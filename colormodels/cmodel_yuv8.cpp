// Conversions from the 8-bit packed YUV models GX_YUV888, GX_YUVA8888,
// GX_VYU888 and GX_UYVA8888.
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

using namespace cmodel;

namespace {

// 8-bit RGB of one sample. The luma is widened either by 65793 (the byte in
// all three low bytes) or by 65536; the two differ by less than one unit after
// the shift, and each input keeps the widening it has always had, so VYU and
// UYVA can come out one lower than YUV888 for the same sample.
struct Rgb8 {
  // Held as int so a channel can be multiplied by alpha before it is narrowed to a byte.
  int r, g, b;
};
// y is luma already widened to 16.16 fixed point. Subtracting 128 turns a chroma byte into
// -128..127, the indexes the centre pointers of the 256-entry tables take. Strong colours
// overshoot: Y 255 with V 255 puts red near 255 + 1.402 * 127 = 433, so each sum has to pass
// through the clamp.
inline Rgb8 rgb8(const cmodel_tables *t, int32_t y, int u, int v) {
  return {cmodel_clamp16_8(y + t->v_to_r[v - 128]),
          cmodel_clamp16_8(y + t->v_to_g[v - 128] + t->u_to_g[u - 128]),
          cmodel_clamp16_8(y + t->u_to_b[u - 128])};
}

// 16-bit RGB of an 8-bit sample: chroma widened by 257 into the 16-bit tables.
// Chroma 128 becomes 32896, 128 above neutral, so grey keeps a faint tint.
struct Rgb16 {
  int r, g, b;
};
// y is the same widened luma that rgb8 takes, read here as 24.8 fixed point: 255 * 65793 =
// 0xffffff, which is 65535 once the low eight bits go.
inline Rgb16 rgb16(const cmodel_tables *t, int32_t y, int u, int v) {
  // The results span -32768 (byte 0) to 32767 (byte 255), which exactly covers the 65536-entry
  // tables around their centre pointers.
  int u16 = u * 257 - 32768, v16 = v * 257 - 32768;
  return {cmodel_clamp8_16(y + t->v_to_r16[v16]),
          cmodel_clamp8_16(y + t->v_to_g16[v16] + t->u_to_g16[u16]),
          cmodel_clamp8_16(y + t->u_to_b16[u16])};
}

// Works from the plain luma byte, so the widening choice does not affect float output. The sums
// are not clamped here, and strong colours can fall below 0 or above 1.
inline void rgbf(const cmodel_tables *t, int y, int u, int v, float &r, float &g, float &b) {
  float yf = (float)y / 255.0f;
  r = yf + t->v_to_r_float[v - 128];
  g = yf + t->v_to_g_float[v - 128] + t->u_to_g_float[u - 128];
  b = yf + t->u_to_b_float[u - 128];
}

// Truncating division: 200 at alpha 128 gives 25600 / 255 = 100. Alpha 255 returns c unchanged and
// alpha 0 gives 0. It also takes 16-bit channels, since 65535 * 255 still fits an int.
inline int weigh(int c, int a) { return c * a / 255; }
// Chroma weighted by alpha and pulled towards neutral as alpha falls.
inline int weigh_chroma(int c, int a) { return (c * a - 128 * a + 32640) / 255; }

// The small RGB outputs of an alpha input keep the top bits of c * A, a
// product about 256 times the weighted channel.
inline unsigned char pack_rgb8_product(int pr, int pg, int pb) {
  // Expects products of two bytes, at most 255 * 255 = 0xfe01, so no bits lie above the masks. A
  // product of 0x6400 in all three channels gives 0x40 + 0x18 + 0x03 = 0x5b.
  return (unsigned char)(((pr & 0xc000) >> 8) + ((pg & 0xe000) >> 10) + ((pb & 0xe000) >> 13));
}
// The first argument lands in bits 15-11 and the last in bits 4-0, so a caller gets the BGR order
// by swapping red and blue. Since the product is c * 255 at full alpha, not c * 256, a channel of
// 8 gives 2040, just under the first red step of 2048, and packs as 0.
inline uint16_t pack_rgb565_product(int pr, int pg, int pb) {
  return (uint16_t)((pr & 0xf800) + ((pg & 0xfc00) >> 5) + ((pb & 0xf800) >> 11));
}

// Outputs shared by every input: Layout gives the byte offsets of Y, U, V
// (and A, or -1) in the input pixel, Wide the luma widening of the 8-bit RGB
// path. Alpha inputs take their own forms below where they differ.
template <int IN, int Y, int U, int V, int32_t Wide>
bool rgb_without_alpha(const cmodel_args *a) {
  // The shared tables must exist by now, as the pointer is null until the first cmodel_transfer
  // call. The lambdas below capture the pointer by value.
  const cmodel_tables *t = yuv_table;
  // Computes the colour once per pixel for all the integer outputs. The widened luma peaks at 255
  // * 65793 = 16777215, well inside 32 bits.
  auto px = [t](const unsigned char *s) { return rgb8(t, s[Y] * Wide, s[U], s[V]); };
  // True means the rows were converted and the caller must stop. False means nothing was written
  // and the caller's own switch gets its turn.
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<IN, 1>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = cmodel_pack_rgb8(c.r, c.g, c.b);
      });
      return true;
    case GX_RGB565:
      packed_rows<IN, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        put16(d, 0, cmodel_pack_rgb565(c.r, c.g, c.b));
      });
      return true;
    case GX_BGR565:
      packed_rows<IN, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        put16(d, 0, cmodel_pack_bgr565(c.r, c.g, c.b));
      });
      return true;
    case GX_BGR888:
      packed_rows<IN, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      return true;
    case GX_BGR8888:
      packed_rows<IN, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        // d[3] is skipped on purpose: the pixel is four bytes wide, but this model leaves its last
        // byte as it was.
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      return true;
    case GX_RGB888:
      packed_rows<IN, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
      });
      return true;
    case GX_RGBA8888:
      packed_rows<IN, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
        // The input has no alpha, so the pixel is written as fully opaque.
        d[3] = 255;
      });
      return true;
    case GX_ARGB8888:
      packed_rows<IN, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = 255;
        d[1] = (unsigned char)c.r, d[2] = (unsigned char)c.g, d[3] = (unsigned char)c.b;
      });
      return true;
    // The float cases bypass px and go through rgbf, so they keep fractions that the 8-bit path
    // would round away.
    case GX_RGB_FLOAT:
      packed_rows<IN, 12>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, s[Y], s[U], s[V], r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b);
      });
      return true;
    case GX_RGBA_FLOAT:
      packed_rows<IN, 16>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, s[Y], s[U], s[V], r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, 1.0f);
      });
      return true;
  }
  return false;
}

// The float outputs of the alpha inputs: the colour is weighted when the
// output drops alpha, and carried with a = A / 255 when it keeps it.
template <int IN, int Y, int U, int V, int A>
bool float_with_alpha(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // Same contract as rgb_without_alpha: false means the output is not a float model and nothing
  // has been written.
  switch (a->out_cmodel) {
    case GX_RGB_FLOAT:
      packed_rows<IN, 12>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b, al = (float)s[A] / 255.0f;
        rgbf(t, s[Y], s[U], s[V], r, g, b);
        // With no alpha slot to carry it, coverage goes into the colour, so a fully transparent
        // pixel becomes 0, 0, 0.
        putf(d, 0, r * al), putf(d, 1, g * al), putf(d, 2, b * al);
      });
      return true;
    case GX_RGBA_FLOAT:
      packed_rows<IN, 16>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, s[Y], s[U], s[V], r, g, b);
        // The colour stays unweighted because alpha travels beside it; weighting here as well
        // would apply alpha twice for whoever blends the result.
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, (float)s[A] / 255.0f);
      });
      return true;
  }
  return false;
}

// ---- GX_YUV888 ------------------------------------------------------------

void from_yuv888(const cmodel_args *a) {
  // Handles the RGB outputs first; the switch below only sees what that call declined. An output
  // model named in neither place leaves the destination untouched.
  if (rgb_without_alpha<3, 0, 1, 2, 65793>(a)) return;
  // luma and chroma tell the planar and 4:2:2 helpers where the samples sit in the pixel, so those
  // helpers need no knowledge of the byte order.
  auto luma = [](const unsigned char *s) { return (int)s[0]; };
  auto chroma = [](const unsigned char *s, int &u, int &v) { u = s[1], v = s[2]; };
  switch (a->out_cmodel) {
    case GX_YUV888:
      packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      });
      break;
    case GX_YUVA8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      });
      break;
    case GX_VYU888:
      packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[2], d[1] = s[0], d[2] = s[1];
      });
      break;
    case GX_UYVA8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[1], d[1] = s[0], d[2] = s[2], d[3] = 255;
      });
      break;
    case GX_YUV101010:
      // Each byte fills the top eight bits of its ten-bit field.
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        // The fields start at bits 22, 12 and 2, and two more bits of shift place each byte at the
        // top of its field. A byte of 255 therefore reads as 1020, not 1023.
        cmodel_store_le32(d,
                          ((uint32_t)s[0] << 24) + ((uint32_t)s[1] << 14) + ((uint32_t)s[2] << 4));
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    // One call serves three plane layouts, with the output model in the arguments left to tell
    // them apart.
    case GX_YUV444P: packed_to_planar<3>(a, luma, chroma); break;
    case GX_YUV422: packed_to_yuv422<3>(a, luma, chroma); break;
  }
}

// ---- GX_YUVA8888 ----------------------------------------------------------

void from_yuva8888(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // Only the float outputs are shared here. The integer RGB outputs are written out below because
  // this input weighs them by alpha in its own way.
  if (float_with_alpha<4, 0, 1, 2, 3>(a)) return;
  auto px = [t](const unsigned char *s) { return rgb8(t, s[0] * 65793, s[1], s[2]); };
  // Planar and 4:2:2 outputs lay the pixel over black; the + 1 keeps every
  // sample at 1 or more.
  auto luma = [](const unsigned char *s) { return ((s[0] * s[3]) >> 8) + 1; };
  // Blends chroma with neutral 128 in proportion to alpha. At alpha 0 any colour gives (32640 >>
  // 8) + 1 = 128, and 128 at alpha 255 also stays 128. The largest result is (65025 >> 8) + 1 =
  // 255, so the added 1 cannot overflow a byte.
  auto chroma = [](const unsigned char *s, int &u, int &v) {
    int k = (255 - s[3]) * 128;
    u = ((s[1] * s[3] + k) >> 8) + 1;
    v = ((s[2] * s[3] + k) >> 8) + 1;
  };
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<4, 1>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        // The products go in undivided, because the packer takes its bits from the top of the
        // 16-bit value.
        d[0] = pack_rgb8_product(c.r * s[3], c.g * s[3], c.b * s[3]);
      });
      break;
    case GX_RGB565:
      packed_rows<4, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        put16(d, 0, pack_rgb565_product(c.r * s[3], c.g * s[3], c.b * s[3]));
      });
      break;
    case GX_BGR565:
      packed_rows<4, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        // Red and blue change places in the arguments, which turns the RGB565 packer into a BGR565
        // one.
        put16(d, 0, pack_rgb565_product(c.b * s[3], c.g * s[3], c.r * s[3]));
      });
      break;
    case GX_BGR888:
      packed_rows<4, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        // Here the channels are stored as whole bytes, so they are divided back to 0..255 with
        // weigh instead of packed from the product.
        d[0] = (unsigned char)weigh(c.b, s[3]);
        d[1] = (unsigned char)weigh(c.g, s[3]);
        d[2] = (unsigned char)weigh(c.r, s[3]);
      });
      break;
    case GX_BGR8888:
      packed_rows<4, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)weigh(c.b, s[3]);
        d[1] = (unsigned char)weigh(c.g, s[3]);
        d[2] = (unsigned char)weigh(c.r, s[3]);
      });
      break;
    case GX_RGB888:
      packed_rows<4, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)weigh(c.r, s[3]);
        d[1] = (unsigned char)weigh(c.g, s[3]);
        d[2] = (unsigned char)weigh(c.b, s[3]);
      });
      break;
    case GX_RGBA8888:
      packed_rows<4, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        // Alpha is kept in the output, so the colour is stored at full strength.
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
        d[3] = s[3];
      });
      break;
    case GX_ARGB8888:
      packed_rows<4, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = s[3];
        d[1] = (unsigned char)c.r, d[2] = (unsigned char)c.g, d[3] = (unsigned char)c.b;
      });
      break;
    case GX_YUVA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
      });
      break;
    case GX_UYVA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[1], d[1] = s[0], d[2] = s[2], d[3] = s[3];
      });
      break;
    case GX_VYU888:
      packed_rows<4, 3>(a, [](const unsigned char *s, unsigned char *d) {
        // Alpha is dropped, so the pixel fades to black: at alpha 0 luma is 0 and both chroma
        // bytes are 32640 / 255 = 128, neutral.
        d[0] = (unsigned char)weigh_chroma(s[2], s[3]);
        d[1] = (unsigned char)weigh(s[0], s[3]);
        d[2] = (unsigned char)weigh_chroma(s[1], s[3]);
      });
      break;
    case GX_YUV101010:
      // Weighted towards zero in every field, chroma included.
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        // Adding 510 lets the largest product reach the top of the field: (65025 + 510) >> 6 =
        // 1023. It also means a product of 0 gives 7. No field can exceed ten bits, so the sums
        // below never carry into a neighbour.
        uint32_t y = (uint32_t)(s[0] * s[3] + 510) >> 6;
        uint32_t u = (uint32_t)(s[1] * s[3] + 510) >> 6;
        uint32_t v = (uint32_t)(s[2] * s[3] + 510) >> 6;
        cmodel_store_le32(d, (y << 22) + (u << 12) + (v << 2));
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    // These outputs receive the blended samples from the two lambdas above, not the raw bytes.
    case GX_YUV444P: packed_to_planar<4>(a, luma, chroma); break;
    case GX_YUV422: packed_to_yuv422<4>(a, luma, chroma); break;
  }
}

// ---- GX_VYU888 ------------------------------------------------------------

void from_vyu888(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // The template offsets follow the V, Y, U byte order: luma at 1, U at 2, V at 0.
  if (rgb_without_alpha<3, 1, 2, 0, 65536>(a)) return;
  switch (a->out_cmodel) {
    case GX_RGB161616:
      packed_rows<3, 6>(a, [t](const unsigned char *s, unsigned char *d) {
        // Uses 65793 although the 8-bit outputs of this input use 65536, so that luma 255 reaches
        // 65535 in the 16-bit result.
        Rgb16 c = rgb16(t, s[1] * 65793, s[2], s[0]);
        put16(d, 0, c.r), put16(d, 1, c.g), put16(d, 2, c.b);
      });
      break;
    case GX_RGBA16161616:
      packed_rows<3, 8>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb16 c = rgb16(t, s[1] * 65793, s[2], s[0]);
        put16(d, 0, c.r), put16(d, 1, c.g), put16(d, 2, c.b), put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV888:
      packed_rows<3, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[1], d[1] = s[2], d[2] = s[0];
      });
      break;
    case GX_YUVA8888:
      packed_rows<3, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[1], d[1] = s[2], d[2] = s[0], d[3] = 255;
      });
      break;
    case GX_YUV161616:
      packed_rows<3, 6>(a, [](const unsigned char *s, unsigned char *d) {
        // The byte becomes the high half of the word and the low half is 0. Chroma 128 turns into
        // 32768, the exact 16-bit neutral, while luma 255 stops at 65280.
        put16(d, 0, s[1] << 8), put16(d, 1, s[2] << 8), put16(d, 2, s[0] << 8);
      });
      break;
    case GX_YUVA16161616:
      packed_rows<3, 8>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[1] << 8), put16(d, 1, s[2] << 8), put16(d, 2, s[0] << 8);
        put16(d, 3, 0xffff);
      });
      break;
  }
}

// ---- GX_UYVA8888 ----------------------------------------------------------

void from_uyva8888(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // The byte order is U, Y, V, A, hence luma at 1 and U at 0.
  if (float_with_alpha<4, 1, 0, 2, 3>(a)) return;
  // Every RGB output without alpha weighs each channel first, then packs.
  auto px = [t](const unsigned char *s) {
    Rgb8 c = rgb8(t, s[1] * 65536, s[0], s[2]);
    // Each channel is at most 255 after weighing, so the cases below can pack or store it
    // directly.
    return Rgb8{weigh(c.r, s[3]), weigh(c.g, s[3]), weigh(c.b, s[3])};
  };
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<4, 1>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = cmodel_pack_rgb8(c.r, c.g, c.b);
      });
      break;
    case GX_RGB565:
      packed_rows<4, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        put16(d, 0, cmodel_pack_rgb565(c.r, c.g, c.b));
      });
      break;
    case GX_BGR565:
      packed_rows<4, 2>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        put16(d, 0, cmodel_pack_bgr565(c.r, c.g, c.b));
      });
      break;
    case GX_BGR888:
      packed_rows<4, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      break;
    case GX_BGR8888:
      packed_rows<4, 4>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.b, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.r;
      });
      break;
    case GX_RGB888:
      packed_rows<4, 3>(a, [px](const unsigned char *s, unsigned char *d) {
        Rgb8 c = px(s);
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
      });
      break;
    case GX_RGBA8888:
      packed_rows<4, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        // Calls rgb8 directly instead of px, because px has already weighed the colour and this
        // output carries alpha separately.
        Rgb8 c = rgb8(t, s[1] * 65536, s[0], s[2]);
        d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
        d[3] = s[3];
      });
      break;
    case GX_RGB161616:
      packed_rows<4, 6>(a, [t](const unsigned char *s, unsigned char *d) {
        // With the 65536 widening, luma 255 contributes 65280 on the 16-bit scale.
        Rgb16 c = rgb16(t, s[1] * 65536, s[0], s[2]);
        put16(d, 0, weigh(c.r, s[3])), put16(d, 1, weigh(c.g, s[3]));
        put16(d, 2, weigh(c.b, s[3]));
      });
      break;
    case GX_RGBA16161616:
      packed_rows<4, 8>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb16 c = rgb16(t, s[1] * 65536, s[0], s[2]);
        // The colour is left unweighted since alpha is stored with it. Alpha moves to the high
        // byte, so 255 becomes 65280.
        put16(d, 0, c.r), put16(d, 1, c.g), put16(d, 2, c.b), put16(d, 3, s[3] << 8);
      });
      break;
    case GX_YUV888:
      packed_rows<4, 3>(a, [](const unsigned char *s, unsigned char *d) {
        // Luma fades to 0 and chroma to 128 as alpha falls, so a transparent pixel ends as neutral
        // black.
        d[0] = (unsigned char)weigh(s[1], s[3]);
        d[1] = (unsigned char)weigh_chroma(s[0], s[3]);
        d[2] = (unsigned char)weigh_chroma(s[2], s[3]);
      });
      break;
    case GX_YUVA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = s[1], d[1] = s[0], d[2] = s[2], d[3] = s[3];
      });
      break;
    case GX_YUV161616:
      // The weighted sums kept whole, without the division by 255.
      packed_rows<4, 6>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[1] * s[3]);
        // Stays within 0..65025 for every byte pair, so it fits the 16-bit word. Chroma 128 gives
        // 32640 at any alpha, and alpha 0 gives 32640 for any chroma.
        put16(d, 1, s[0] * s[3] - 128 * s[3] + 32640);
        put16(d, 2, s[2] * s[3] - 128 * s[3] + 32640);
      });
      break;
    case GX_YUVA16161616:
      packed_rows<4, 8>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, s[1] << 8), put16(d, 1, s[0] << 8), put16(d, 2, s[2] << 8);
        put16(d, 3, s[3] << 8);
      });
      break;
  }
}

// Picks the converter by input model; each converter then switches on the output model. Any other
// input model does nothing.
void convert(const cmodel_args *a) {
  switch (a->in_cmodel) {
    case GX_YUV888: from_yuv888(a); break;
    case GX_YUVA8888: from_yuva8888(a); break;
    case GX_VYU888: from_vyu888(a); break;
    case GX_UYVA8888: from_uyva8888(a); break;
  }
}

}  // namespace

// convert has internal linkage, so other source files can reach it only through the pointer in
// this record. The initialisers are positional and must follow the field order of cmodel_family.
extern "C" const cmodel_family cmodel_family_yuv8 = {"8-bit packed YUV", 1, convert};
