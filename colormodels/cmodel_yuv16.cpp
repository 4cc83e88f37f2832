// Conversions from the deep packed YUV models GX_YUV161616, GX_YUVA16161616
// and GX_YUV101010.
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

using namespace cmodel;

namespace {

// One deep sample, whatever its storage.
struct Yuv16 {
  // Each runs from 0 to 65535 with chroma neutral at 32768. They are signed ints so that the
  // centre can be subtracted directly.
  int y, u, v;
};

// GX_YUV101010 fields widened to 16 bits with the six low bits set, so that
// 0 becomes 0x3F and 1023 becomes 0xFFFF.
inline Yuv16 read_yuv101010(const unsigned char *p) {
  // Assembling the word byte by byte makes the layout little-endian on any host. Y is in bits
  // 31-22, U in 21-12 and V in 11-2; the two lowest bits are ignored.
  uint32_t w =
      (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
  // Neutral chroma 512 widens to 32831, not 32768, so it reaches the 16-bit tables as index 63 and
  // adds a slight tint: 63 * 358.912 puts 22611 on the 24-bit red sum.
  return {(int)(((w >> 22) << 6) + 0x3f), (int)((((w >> 12) & 0x3ff) << 6) + 0x3f),
          (int)((((w >> 2) & 0x3ff) << 6) + 0x3f)};
}
// Takes only the first three words, so it serves both the 6-byte and the 8-byte pixel; callers
// with alpha read word 3 themselves.
inline Yuv16 read_words(const unsigned char *p) {
  return {(int)get16(p, 0), (int)get16(p, 1), (int)get16(p, 2)};
}

// The 16-bit luma spread into 24 bits, as Y * 65793 does for a byte.
inline int32_t spread(int y16) { return (y16 << 8) + (y16 >> 8); }

// The range depends on the maker: rgb8 fills it with 8-bit channels and rgb16 with 16-bit ones, so
// rgb16 results need >> 8 before they go into a byte.
struct Rgb {
  int r, g, b;
};

// 8-bit table path: the high bytes of the chroma index the 8-bit tables.
inline Rgb rgb8(const cmodel_tables *t, Yuv16 s) {
  int32_t y = spread(s.y);
  // Dropping the low byte makes every chroma word from 0x8000 to 0x80FF index 0, an exact grey.
  // The result stays within -128 to 127, the span the centred pointers accept.
  int u = (s.u >> 8) - 128, v = (s.v >> 8) - 128;
  return {cmodel_clamp16_8(y + t->v_to_r[v]), cmodel_clamp16_8(y + t->v_to_g[v] + t->u_to_g[u]),
          cmodel_clamp16_8(y + t->u_to_b[u])};
}
// 16-bit table path, giving 16-bit channels.
inline Rgb rgb16(const cmodel_tables *t, Yuv16 s) {
  // The sums fit in 32 bits before clamping: the largest luma, 16777215, plus the largest blue
  // term, 32767 * 453.632, is about 31.6 million.
  int32_t y = spread(s.y);
  int u = s.u - 32768, v = s.v - 32768;
  return {cmodel_clamp8_16(y + t->v_to_r16[v]),
          cmodel_clamp8_16(y + t->v_to_g16[v] + t->u_to_g16[u]),
          cmodel_clamp8_16(y + t->u_to_b16[u])};
}
// Nothing is clamped, so results can leave 0 to 1: full luma with V at 65535 gives red 1 + 32767 *
// 1.402 / 65535, about 1.70, and zero luma with V at 0 gives about -0.70.
inline void rgbf(const cmodel_tables *t, Yuv16 s, float &r, float &g, float &b) {
  float y = (float)s.y / 65535.0f;
  int u = s.u - 32768, v = s.v - 32768;
  r = y + t->v_to_r16_float[v];
  g = y + t->v_to_g16_float[v] + t->u_to_g16_float[u];
  b = y + t->u_to_b16_float[u];
}

// The casts keep just the low eight bits, so arguments must already be bytes. It is also used to
// store Y, U, V triples in that order.
inline void put_rgb(unsigned char *d, int r, int g, int b) {
  d[0] = (unsigned char)r, d[1] = (unsigned char)g, d[2] = (unsigned char)b;
}
// Stores three bytes even for the four-byte GX_BGR8888, whose cases leave d[3] unwritten.
inline void put_bgr(unsigned char *d, int r, int g, int b) {
  d[0] = (unsigned char)b, d[1] = (unsigned char)g, d[2] = (unsigned char)r;
}

// Products of two 16-bit values reach 4294836225, so weighting is unsigned.
inline int scale_div(uint32_t c, uint32_t a, uint32_t divisor) {
  // The divisor sets the output depth: 65535 keeps the range of c, while 0xffff00 (65535 * 256)
  // also reduces a 16-bit c to a byte. Full c and full alpha then give 255.996, cut to 255.
  // Arguments must not be negative, since they arrive as unsigned.
  return (int)((uint64_t)c * a / divisor);
}
// Weighted towards neutral chroma: (c * A + (65535 - A) * 32768) / divisor.
inline int scale_neutral(uint32_t c, uint32_t a, uint32_t divisor) {
  // The two weights add up to 65535, so the result stays between c and neutral. With divisor
  // 0xffff00, alpha 0 gives 128 and full alpha gives c >> 8; with 65535 they give 32768 and c
  // itself.
  return (int)(((uint64_t)c * a + (uint64_t)(65535 - a) * 32768) / divisor);
}

// ---- GX_YUV161616 -----------------------------------------------------------

void from_yuv161616(const cmodel_args *a) {
  // Read once here and captured by the lambdas. The table must be filled before this runs, which
  // cmodel_transfer ensures before it calls a converter.
  const cmodel_tables *t = yuv_table;
  // Samples are cut to their high byte without rounding, so 0x12FF becomes 0x12.
  auto luma = [](const unsigned char *s) { return get16(s, 0) >> 8; };
  auto chroma = [](const unsigned char *s, int &u, int &v) {
    u = get16(s, 1) >> 8, v = get16(s, 2) >> 8;
  };
  // There is no default case: an output model not listed here leaves the destination untouched.
  switch (a->out_cmodel) {
    case GX_RGB8:
      // The template numbers are the bytes of one source pixel and of one output pixel; they must
      // match what the lambda reads and writes.
      packed_rows<6, 1>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        d[0] = cmodel_pack_rgb8(c.r, c.g, c.b);
      });
      break;
    case GX_RGB565:
      packed_rows<6, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        put16(d, 0, cmodel_pack_rgb565(c.r, c.g, c.b));
      });
      break;
    case GX_BGR565:
      packed_rows<6, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        put16(d, 0, cmodel_pack_bgr565(c.r, c.g, c.b));
      });
      break;
    case GX_BGR8888:
      packed_rows<6, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        put_bgr(d, c.r, c.g, c.b);
      });
      break;
    case GX_BGR888:
      packed_rows<6, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        // From here the RGB outputs use the full chroma words, so they can differ by one from the
        // rgb8 outputs above. With Y 0x8000 and V 0x80FF, rgb8 gives red 128, while here index 255
        // adds 91522 to the sum and red becomes 129.
        Rgb c = rgb16(t, read_words(s));
        put_bgr(d, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_RGB888:
      packed_rows<6, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        put_rgb(d, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_RGBA8888:
      packed_rows<6, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        put_rgb(d, c.r >> 8, c.g >> 8, c.b >> 8);
        // The source has no alpha, so outputs that carry one are made opaque.
        d[3] = 255;
      });
      break;
    case GX_ARGB8888:
      packed_rows<6, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        d[0] = 255;
        put_rgb(d + 1, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_YUVA8888:
      packed_rows<6, 4>(a, [](const unsigned char *s, unsigned char *d) {
        put_rgb(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
        d[3] = 255;
      });
      break;
    case GX_YUV161616:
      packed_rows<6, 6>(a, [](const unsigned char *s, unsigned char *d) { memcpy(d, s, 6); });
      break;
    case GX_YUV101010:
      packed_rows<6, 4>(a, [](const unsigned char *s, unsigned char *d) {
        // The packer is given full 16-bit words. The little-endian store matches the byte order
        // read_yuv101010 expects.
        cmodel_store_le32(d, cmodel_pack_yuv101010(get16(s, 0), get16(s, 1), get16(s, 2)));
      });
      break;
    case GX_VYU888:
      packed_rows<6, 3>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)(get16(s, 2) >> 8);
        d[1] = (unsigned char)(get16(s, 0) >> 8);
        d[2] = (unsigned char)(get16(s, 1) >> 8);
      });
      break;
    case GX_UYVA8888:
      packed_rows<6, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)(get16(s, 1) >> 8);
        d[1] = (unsigned char)(get16(s, 0) >> 8);
        d[2] = (unsigned char)(get16(s, 2) >> 8);
        d[3] = 255;
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P: packed_to_planar<6>(a, luma, chroma); break;
    case GX_YUV422: packed_to_yuv422<6>(a, luma, chroma); break;
    case GX_RGB_FLOAT:
      packed_rows<6, 12>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, read_words(s), r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<6, 16>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, read_words(s), r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, 1.0f);
      });
      break;
  }
}

// ---- GX_YUVA16161616 --------------------------------------------------------

void from_yuva16161616(const cmodel_args *a) {
  // Outputs without an alpha channel get their colour weighted by alpha, in effect laid over
  // black; those that keep alpha store the colour unweighted beside it, so a later blend does not
  // apply alpha twice. GX_YUV101010 is the exception noted at its case.
  const cmodel_tables *t = yuv_table;
  // Planar and 4:2:2 outputs lay the pixel over black, their chroma moving to
  // neutral as alpha falls.
  auto luma = [](const unsigned char *s) { return scale_div(get16(s, 0), get16(s, 3), 0xffff00); };
  auto chroma = [](const unsigned char *s, int &u, int &v) {
    // With U 65535 and alpha 32768 this is (65535 * 32768 + 32767 * 32768) / 0xffff00 = 191, about
    // halfway from 128 to 255.
    u = scale_neutral(get16(s, 1), get16(s, 3), 0xffff00);
    v = scale_neutral(get16(s, 2), get16(s, 3), 0xffff00);
  };
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<8, 1>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        // Byte times byte reaches at most 65025 (0xFE01), so the top bits of the product serve as
        // the weighted channel and no division is needed. Red keeps two bits, green and blue three
        // each: full white at a8 128 gives 0x7F80 per channel and packs to 0x40 + 0x18 + 0x03 =
        // 0x5B.
        int a8 = get16(s, 3) >> 8, pr = c.r * a8, pg = c.g * a8, pb = c.b * a8;
        d[0] =
            (unsigned char)(((pr & 0xc000) >> 8) + ((pg & 0xe000) >> 10) + ((pb & 0xe000) >> 13));
      });
      break;
    case GX_RGB565:
      packed_rows<8, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        int a8 = get16(s, 3) >> 8, pr = c.r * a8, pg = c.g * a8, pb = c.b * a8;
        // Masks take the top 5, 6 and 5 bits of the products. White at full alpha, 0xFE01 in each
        // channel, still packs to 0xFFFF.
        put16(d, 0, (pr & 0xf800) + ((pg & 0xfc00) >> 5) + ((pb & 0xf800) >> 11));
      });
      break;
    case GX_BGR565:
      packed_rows<8, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        int a8 = get16(s, 3) >> 8, pr = c.r * a8, pg = c.g * a8, pb = c.b * a8;
        put16(d, 0, (pb & 0xf800) + ((pg & 0xfc00) >> 5) + ((pr & 0xf800) >> 11));
      });
      break;
    case GX_BGR8888:
      packed_rows<8, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb8(t, read_words(s));
        uint32_t al = get16(s, 3);
        // The channels are already bytes here, so the divisor is 65535; 0xffff00 would reduce them
        // a second time and leave almost nothing.
        put_bgr(d, scale_div(c.r, al, 65535), scale_div(c.g, al, 65535), scale_div(c.b, al, 65535));
      });
      break;
    case GX_BGR888:
      packed_rows<8, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        uint32_t al = get16(s, 3);
        // 16-bit channels need the larger divisor to come down to bytes: 65535 at alpha 32768
        // gives 128.
        put_bgr(d, scale_div(c.r, al, 0xffff00), scale_div(c.g, al, 0xffff00),
                scale_div(c.b, al, 0xffff00));
      });
      break;
    case GX_RGB888:
      packed_rows<8, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        uint32_t al = get16(s, 3);
        put_rgb(d, scale_div(c.r, al, 0xffff00), scale_div(c.g, al, 0xffff00),
                scale_div(c.b, al, 0xffff00));
      });
      break;
    case GX_RGBA8888:
      packed_rows<8, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        // The colour stays unweighted because alpha travels with it in d[3].
        put_rgb(d, c.r >> 8, c.g >> 8, c.b >> 8);
        d[3] = (unsigned char)(get16(s, 3) >> 8);
      });
      break;
    case GX_ARGB8888:
      packed_rows<8, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_words(s));
        d[0] = (unsigned char)(get16(s, 3) >> 8);
        put_rgb(d + 1, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_YUVA16161616:
      packed_rows<8, 8>(a, [](const unsigned char *s, unsigned char *d) { memcpy(d, s, 8); });
      break;
    case GX_VYU888:
      // Reusing the planar readers gives this output the same weighted Y, U and V bytes that the
      // planar outputs are built from.
      packed_rows<8, 3>(a, [luma, chroma](const unsigned char *s, unsigned char *d) {
        int u, v;
        chroma(s, u, v);
        d[0] = (unsigned char)v, d[1] = (unsigned char)luma(s), d[2] = (unsigned char)u;
      });
      break;
    case GX_YUV101010:
      // The neutral term goes into the luma too: a transparent pixel becomes
      // mid grey here, where the planar outputs take it to black.
      packed_rows<8, 4>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t al = get16(s, 3);
        // Divisor 65535 keeps the blend at 16 bits, the depth the packer is given elsewhere; an
        // opaque pixel passes its words through unchanged.
        cmodel_store_le32(d, cmodel_pack_yuv101010(scale_neutral(get16(s, 0), al, 65535),
                                                   scale_neutral(get16(s, 1), al, 65535),
                                                   scale_neutral(get16(s, 2), al, 65535)));
      });
      break;
    case GX_UYVA8888:
      packed_rows<8, 4>(a, [](const unsigned char *s, unsigned char *d) {
        d[0] = (unsigned char)(get16(s, 1) >> 8);
        d[1] = (unsigned char)(get16(s, 0) >> 8);
        d[2] = (unsigned char)(get16(s, 2) >> 8);
        d[3] = (unsigned char)(get16(s, 3) >> 8);
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P: packed_to_planar<8>(a, luma, chroma); break;
    case GX_YUV422: packed_to_yuv422<8>(a, luma, chroma); break;
    case GX_RGB_FLOAT:
      packed_rows<8, 12>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b, al = (float)get16(s, 3) / 65535.0f;
        rgbf(t, read_words(s), r, g, b);
        // Alpha is applied after the conversion and without a clamp, so a red of 1.70 at half
        // alpha is stored as about 0.85, where clamping first would give 0.5.
        putf(d, 0, r * al), putf(d, 1, g * al), putf(d, 2, b * al);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<8, 16>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, read_words(s), r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, (float)get16(s, 3) / 65535.0f);
      });
      break;
  }
}

// ---- GX_YUV101010 -----------------------------------------------------------

void from_yuv101010(const cmodel_args *a) {
  // The source pixel is one 4-byte word without alpha, so the outputs that carry alpha are given
  // full opacity.
  const cmodel_tables *t = yuv_table;
  switch (a->out_cmodel) {
    case GX_RGB8:
      // Through the 16-bit path like every other RGB output of this input,
      // packed from the high bytes as the 8-bit inputs pack.
      packed_rows<4, 1>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        d[0] = cmodel_pack_rgb8(c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_RGB565:
      packed_rows<4, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        // The 16-bit channels are masked directly, without going through bytes: red 0x8000, green
        // 0x4000 and blue 0xFFFF pack to 0x8000 + 0x0200 + 0x001F = 0x821F.
        put16(d, 0, (c.r & 0xf800) + ((c.g & 0xfc00) >> 5) + (c.b >> 11));
      });
      break;
    case GX_BGR565:
      packed_rows<4, 2>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put16(d, 0, (c.b & 0xf800) + ((c.g & 0xfc00) >> 5) + (c.r >> 11));
      });
      break;
    case GX_BGR888:
      packed_rows<4, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put_bgr(d, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_BGR8888:
      packed_rows<4, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put_bgr(d, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_RGB888:
      packed_rows<4, 3>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put_rgb(d, c.r >> 8, c.g >> 8, c.b >> 8);
      });
      break;
    case GX_RGBA8888:
      packed_rows<4, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put_rgb(d, c.r >> 8, c.g >> 8, c.b >> 8);
        d[3] = 255;
      });
      break;
    case GX_RGB161616:
      packed_rows<4, 6>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        // Channels are stored at full depth, with no shift, since the output words are as wide as
        // the rgb16 results.
        put16(d, 0, c.r), put16(d, 1, c.g), put16(d, 2, c.b);
      });
      break;
    case GX_RGBA16161616:
      packed_rows<4, 8>(a, [t](const unsigned char *s, unsigned char *d) {
        Rgb c = rgb16(t, read_yuv101010(s));
        put16(d, 0, c.r), put16(d, 1, c.g), put16(d, 2, c.b), put16(d, 3, 0xffff);
      });
      break;
    case GX_YUV888:
      packed_rows<4, 3>(a, [](const unsigned char *s, unsigned char *d) {
        Yuv16 p = read_yuv101010(s);
        // The six set low bits fall away in the shift, which leaves the top eight of the ten bits:
        // 513 widens to 32895 and gives 128, the same as 513 >> 2.
        put_rgb(d, p.y >> 8, p.u >> 8, p.v >> 8);
      });
      break;
    case GX_YUVA8888:
      packed_rows<4, 4>(a, [](const unsigned char *s, unsigned char *d) {
        Yuv16 p = read_yuv101010(s);
        put_rgb(d, p.y >> 8, p.u >> 8, p.v >> 8);
        d[3] = 255;
      });
      break;
    case GX_YUV161616:
      packed_rows<4, 6>(a, [](const unsigned char *s, unsigned char *d) {
        Yuv16 p = read_yuv101010(s);
        // The widened values are stored as they are, so a field of 0 is written as 63 and 1023 as
        // 65535.
        put16(d, 0, p.y), put16(d, 1, p.u), put16(d, 2, p.v);
      });
      break;
    case GX_YUVA16161616:
      packed_rows<4, 8>(a, [](const unsigned char *s, unsigned char *d) {
        Yuv16 p = read_yuv101010(s);
        put16(d, 0, p.y), put16(d, 1, p.u), put16(d, 2, p.v), put16(d, 3, 0xffff);
      });
      break;
    case GX_RGB_FLOAT:
      packed_rows<4, 12>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        // The widening carries over to floats: luma 1023 is exactly 1.0, but luma 0 is 63 / 65535,
        // about 0.001, not zero.
        rgbf(t, read_yuv101010(s), r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b);
      });
      break;
    case GX_RGBA_FLOAT:
      packed_rows<4, 16>(a, [t](const unsigned char *s, unsigned char *d) {
        float r, g, b;
        rgbf(t, read_yuv101010(s), r, g, b);
        putf(d, 0, r), putf(d, 1, g), putf(d, 2, b), putf(d, 3, 1.0f);
      });
      break;
  }
}

// Chooses by input model alone; each branch then chooses by output model. Any other input returns
// with nothing written.
void convert(const cmodel_args *a) {
  switch (a->in_cmodel) {
    case GX_YUV161616: from_yuv161616(a); break;
    case GX_YUVA16161616: from_yuva16161616(a); break;
    case GX_YUV101010: from_yuv101010(a); break;
  }
}

}  // namespace

// The functions above have internal linkage, so other files reach them through the convert pointer
// in this record. The extern "C" gives the const object external linkage under a name that C code
// can link to.
extern "C" const cmodel_family cmodel_family_yuv16 = {"16-bit and 10-bit packed YUV", 1, convert};
