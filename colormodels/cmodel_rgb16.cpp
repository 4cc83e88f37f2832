// Conversions from the 16-bit packed RGB models GX_RGB161616 and
// GX_RGBA16161616.
#include "colormodels/cmodel_loops.h"
#include "colormodels/cmodel_private.h"

using namespace cmodel;

namespace {

inline void put_rgb(unsigned char *d, uint32_t r, uint32_t g, uint32_t b) {
  d[0] = (unsigned char)r, d[1] = (unsigned char)g, d[2] = (unsigned char)b;
}
inline void put_bgr(unsigned char *d, uint32_t r, uint32_t g, uint32_t b) {
  d[0] = (unsigned char)b, d[1] = (unsigned char)g, d[2] = (unsigned char)r;
}

// The channels index the 16-bit tables and must lie in 0..65535. Each clamped component then loses
// its low six bits: Y lands in bits 31..22, U in 21..12, V in 11..2, and bits 1..0 stay zero.
inline uint32_t yuv101010_of(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_pack_yuv101010(cmodel_rgb_to_y16(t, r, g, b), cmodel_rgb_to_u16(t, r, g, b),
                               cmodel_rgb_to_v16(t, r, g, b));
}

// ---- GX_RGB161616: the colour comes from the high bits of each word ---------

void from_rgb161616(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // The high byte of each word indexes the 8-bit tables, with no rounding: 0x80ff gives 128, just
  // as 0x8000 does.
  auto luma = [t](const unsigned char *s) {
    return cmodel_rgb_to_y8(t, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
  };
  auto chroma = [t](const unsigned char *s, int &u, int &v) {
    int r = get16(s, 0) >> 8, g = get16(s, 1) >> 8, b = get16(s, 2) >> 8;
    u = cmodel_rgb_to_u8(t, r, g, b);
    v = cmodel_rgb_to_v8(t, r, g, b);
  };
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<6, 1>(a, [](const unsigned char *s, unsigned char *d) {
        // The channels keep 2, 3 and 3 bits, moved to bits 7..6, 5..3 and 2..0. The fields do not
        // overlap, so adding them works like an OR: white gives 0xc0 + 0x38 + 0x07 = 0xff.
        d[0] = (unsigned char)(((get16(s, 0) & 0xc000) >> 8) + ((get16(s, 1) & 0xe000) >> 10) +
                               (get16(s, 2) >> 13));
      });
      break;
    case GX_RGB565:
      packed_rows<6, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, (get16(s, 0) & 0xf800) + ((get16(s, 1) & 0xfc00) >> 5) + (get16(s, 2) >> 11));
      });
      break;
    case GX_BGR565:
      packed_rows<6, 2>(a, [](const unsigned char *s, unsigned char *d) {
        put16(d, 0, (get16(s, 2) & 0xf800) + ((get16(s, 1) & 0xfc00) >> 5) + (get16(s, 0) >> 11));
      });
      break;
    case GX_BGR888:
      packed_rows<6, 3>(a, [](const unsigned char *s, unsigned char *d) {
        put_bgr(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
      });
      break;
    case GX_BGR8888:
      packed_rows<6, 4>(a, [](const unsigned char *s, unsigned char *d) {
        put_bgr(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
      });
      break;
    case GX_RGB888:
      packed_rows<6, 3>(a, [](const unsigned char *s, unsigned char *d) {
        put_rgb(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
      });
      break;
    case GX_RGBA8888:
      packed_rows<6, 4>(a, [](const unsigned char *s, unsigned char *d) {
        put_rgb(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
        d[3] = 255;
      });
      break;
    case GX_YUV888:
      packed_rows<6, 3>(a, [luma, chroma](const unsigned char *s, unsigned char *d) {
        int u, v;
        chroma(s, u, v);
        // put_rgb serves here for its byte order: Y, U, V go to bytes 0, 1, 2. The three values
        // are already clamped to 0..255, so the casts lose nothing.
        put_rgb(d, luma(s), u, v);
      });
      break;
    case GX_YUVA8888:
      packed_rows<6, 4>(a, [luma, chroma](const unsigned char *s, unsigned char *d) {
        int u, v;
        chroma(s, u, v);
        put_rgb(d, luma(s), u, v);
        d[3] = 255;
      });
      break;
    case GX_YUV101010:
      // The whole words go through the 16-bit tables.
      packed_rows<6, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        cmodel_store_le32(d, yuv101010_of(t, get16(s, 0), get16(s, 1), get16(s, 2)));
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P: packed_to_planar<6>(a, luma, chroma); break;
  }
}

// ---- GX_RGBA16161616: the colour is weighted towards black by alpha ----------
//
// Each output keeps the weighting it has always had: a product with the high
// byte of alpha for the small RGB models, the top byte of the full product
// for BGR, a division by 0xFFFFFF for RGB888 and the planes, and by 65535 for
// the 10-bit word. The products fit unsigned 32 bits.

// c16 * A16 / 16777215: one more than the top byte now and then.
inline uint32_t weigh_24(uint32_t c, uint32_t al) { return c * al / 16777215u; }

// Alpha is held as uint32_t to make the products unsigned: the largest, 65535 * 65535 =
// 4294836225, is beyond a 32-bit signed int. The cases are not interchangeable: channel 4095 with
// alpha 4097 multiplies to 16777215, which gives 0 in BGR888 and 1 in RGB888.
void from_rgba16161616(const cmodel_args *a) {
  const cmodel_tables *t = yuv_table;
  // weigh_24 reaches at most 4294836225 / 16777215, truncated to 255, so its result is a valid
  // index into the 8-bit tables.
  auto luma = [t](const unsigned char *s) {
    uint32_t al = get16(s, 3);
    return cmodel_rgb_to_y8(t, weigh_24(get16(s, 0), al), weigh_24(get16(s, 1), al),
                            weigh_24(get16(s, 2), al));
  };
  auto chroma = [t](const unsigned char *s, int &u, int &v) {
    uint32_t al = get16(s, 3);
    int r = weigh_24(get16(s, 0), al), g = weigh_24(get16(s, 1), al), b = weigh_24(get16(s, 2), al);
    u = cmodel_rgb_to_u8(t, r, g, b);
    v = cmodel_rgb_to_v8(t, r, g, b);
  };
  switch (a->out_cmodel) {
    case GX_RGB8:
      packed_rows<8, 1>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t a8 = get16(s, 3) >> 8;
        uint32_t pr = get16(s, 0) * a8, pg = get16(s, 1) * a8, pb = get16(s, 2) * a8;
        // With an 8-bit alpha the products stay below 2^24, so the fields are cut from bit 23
        // down. The factor 255 rather than 256 pulls opaque colours slightly low: red 0x8000
        // becomes 0x7f8000, whose top two bits are 01, so the red field is 0x40 and not 0x80.
        d[0] = (unsigned char)(((pr & 0xc00000) >> 16) + ((pg & 0xe00000) >> 18) + (pb >> 21));
      });
      break;
    case GX_RGB565:
      packed_rows<8, 2>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t a8 = get16(s, 3) >> 8;
        uint32_t pr = get16(s, 0) * a8, pg = get16(s, 1) * a8, pb = get16(s, 2) * a8;
        // The same 24-bit products: opaque white is 0xfeff01 per channel and still fills each
        // field, 0xf800 + 0x07e0 + 0x1f = 0xffff.
        put16(d, 0, ((pr & 0xf80000) >> 8) + ((pg & 0xfc0000) >> 13) + (pb >> 19));
      });
      break;
    case GX_BGR565:
      packed_rows<8, 2>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t a8 = get16(s, 3) >> 8;
        uint32_t pr = get16(s, 0) * a8, pg = get16(s, 1) * a8, pb = get16(s, 2) * a8;
        put16(d, 0, ((pb & 0xf80000) >> 8) + ((pg & 0xfc0000) >> 13) + (pr >> 19));
      });
      break;
    case GX_BGR888:
      packed_rows<8, 3>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t al = get16(s, 3);
        put_bgr(d, (get16(s, 0) * al) >> 24, (get16(s, 1) * al) >> 24, (get16(s, 2) * al) >> 24);
      });
      break;
    case GX_BGR8888:
      packed_rows<8, 4>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t al = get16(s, 3);
        put_bgr(d, (get16(s, 0) * al) >> 24, (get16(s, 1) * al) >> 24, (get16(s, 2) * al) >> 24);
      });
      break;
    case GX_RGB888:
      packed_rows<8, 3>(a, [](const unsigned char *s, unsigned char *d) {
        uint32_t al = get16(s, 3);
        put_rgb(d, weigh_24(get16(s, 0), al), weigh_24(get16(s, 1), al), weigh_24(get16(s, 2), al));
      });
      break;
    case GX_RGBA8888:
      packed_rows<8, 4>(a, [](const unsigned char *s, unsigned char *d) {
        // Alpha travels with the pixel here, so the colour is left unweighted.
        put_rgb(d, get16(s, 0) >> 8, get16(s, 1) >> 8, get16(s, 2) >> 8);
        d[3] = (unsigned char)(get16(s, 3) >> 8);
      });
      break;
    case GX_YUV101010:
      packed_rows<8, 4>(a, [t](const unsigned char *s, unsigned char *d) {
        uint32_t al = get16(s, 3);
        // Dividing by 65535 keeps the 16-bit scale: an opaque pixel gives back each word exactly,
        // a transparent one gives 0, and the table index cannot pass 65535.
        cmodel_store_le32(d, yuv101010_of(t, get16(s, 0) * al / 65535u, get16(s, 1) * al / 65535u,
                                          get16(s, 2) * al / 65535u));
      });
      break;
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV444P: packed_to_planar<8>(a, luma, chroma); break;
  }
}

// The input model fixes the pixel stride: six bytes in the first function, eight in the second.
// Other inputs write nothing.
void convert(const cmodel_args *a) {
  if (a->in_cmodel == GX_RGB161616)
    from_rgb161616(a);
  else if (a->in_cmodel == GX_RGBA16161616)
    from_rgba16161616(a);
}

}  // namespace

extern "C" const cmodel_family cmodel_family_rgb16 = {"16-bit packed RGB", 1, convert};
