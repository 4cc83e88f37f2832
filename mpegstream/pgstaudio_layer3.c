/* MPEG audio layer III: side information, the bit reservoir, scale factors,
 * Huffman decoding and requantisation, stereo processing, alias reduction,
 * the hybrid filter bank and the polyphase synthesis. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstaudio_lanes.h"
#include "mpegstream/pgstaudio_tables.h"

struct gr_info {
  int part2_3_length;
  int big_values;
  int global_gain;
  int scalefac_compress;
  int block_type;
  int mixed_block_flag;
  int table_select[3];
  int subblock_gain[3];
  int region1start; /* in lines */
  int region2start;
  int preflag;
  int scalefac_scale;
  int count1table_select;
};

struct side_info {
  int main_data_begin;
  int scfsi[2];
  struct gr_info gr[2][2];
};

/* Scale factors of one granule and channel: 22 long bands, 13 short bands
 * of three windows, and for the intensity positions of lsf streams the
 * illegal position of each value (its largest code). */
struct scale_factors {
  int l[22];
  int s[13][3];
  int l_max[22];
  int s_max[13][3];
};

static const int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
static const int kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
/* lsf scale-factor band counts of the four groups, by partition row and
 * block kind (long, short, mixed) */
static const int kSfbBlock[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

static int read_side_info(pgst_layer_t *l, struct pgst_bitbuf *b,
                          struct side_info *si, int channels) {
  int ngr = l->lsf ? 1 : 2;
  si->main_data_begin = (int)pgst_get_bits(b, l->lsf ? 8 : 9);
  if (l->lsf)
    pgst_get_bits(b, channels == 1 ? 1 : 2);
  else
    pgst_get_bits(b, channels == 1 ? 5 : 3);
  if (!l->lsf)
    for (int ch = 0; ch < channels; ch++)
      si->scfsi[ch] = (int)pgst_get_bits(b, 4);
  const struct pgst_band_info *bi = &pgst_bandInfo[l->sampling_frequency_code];
  for (int gr = 0; gr < ngr; gr++)
    for (int ch = 0; ch < channels; ch++) {
      struct gr_info *g = &si->gr[gr][ch];
      g->part2_3_length = (int)pgst_get_bits(b, 12);
      g->big_values = (int)pgst_get_bits(b, 9);
      if (g->big_values > 288) {
        fprintf(stderr, "get_side_info: big_values too large!\n");
        g->big_values = 288;
      }
      g->global_gain = (int)pgst_get_bits(b, 8);
      g->scalefac_compress = (int)pgst_get_bits(b, l->lsf ? 9 : 4);
      if (pgst_get_bits(b, 1)) {
        g->block_type = (int)pgst_get_bits(b, 2);
        g->mixed_block_flag = (int)pgst_get_bits(b, 1);
        g->table_select[0] = (int)pgst_get_bits(b, 5);
        g->table_select[1] = (int)pgst_get_bits(b, 5);
        g->table_select[2] = 0;
        for (int w = 0; w < 3; w++)
          g->subblock_gain[w] = (int)pgst_get_bits(b, 3);
        if (g->block_type == 0) {
          fprintf(stderr,
                  "Blocktype == 0 and window-switching == 1 not allowed.\n");
          return 1;
        }
        /* region 0 ends at the fourth short band or the ninth long one */
        g->region1start =
            g->block_type == 2 ? 3 * bi->short_idx[3] : bi->long_idx[8];
        g->region2start = 576;
      } else {
        for (int i = 0; i < 3; i++)
          g->table_select[i] = (int)pgst_get_bits(b, 5);
        int r0 = (int)pgst_get_bits(b, 4), r1 = (int)pgst_get_bits(b, 3);
        int a = r0 + 1, c = r0 + r1 + 2;
        g->region1start = bi->long_idx[a > 22 ? 22 : a];
        g->region2start = bi->long_idx[c > 22 ? 22 : c];
        g->block_type = 0;
        g->mixed_block_flag = 0;
        g->subblock_gain[0] = g->subblock_gain[1] = g->subblock_gain[2] = 0;
      }
      g->preflag = l->lsf ? 0 : (int)pgst_get_bits(b, 1);
      g->scalefac_scale = (int)pgst_get_bits(b, 1);
      g->count1table_select = (int)pgst_get_bits(b, 1);
    }
  return 0;
}

/* Long bands below the switch point of a mixed block. */
static inline int mixed_long_bands(const pgst_layer_t *l) {
  return l->lsf ? 6 : 8;
}

static void read_scale_factors_mpeg1(struct pgst_bitbuf *b,
                                     const struct gr_info *g, int gr, int scfsi,
                                     struct scale_factors *sf) {
  int slen1 = kSlen[0][g->scalefac_compress],
      slen2 = kSlen[1][g->scalefac_compress];
  if (g->block_type == 2) {
    int sfb = 0;
    if (g->mixed_block_flag) {
      for (int i = 0; i < 8; i++) sf->l[i] = (int)pgst_get_bits(b, slen1);
      sfb = 3;
    }
    for (; sfb < 12; sfb++)
      for (int w = 0; w < 3; w++)
        sf->s[sfb][w] = (int)pgst_get_bits(b, sfb < 6 ? slen1 : slen2);
    for (int w = 0; w < 3; w++) sf->s[12][w] = 0;
    return;
  }
  static const int groups[5] = {0, 6, 11, 16, 21};
  for (int g4 = 0; g4 < 4; g4++) {
    if (gr > 0 && (scfsi & (8 >> g4))) continue; /* kept from granule 0 */
    for (int i = groups[g4]; i < groups[g4 + 1]; i++)
      sf->l[i] = (int)pgst_get_bits(b, g4 < 2 ? slen1 : slen2);
  }
  sf->l[21] = 0;
}

static void read_scale_factors_lsf(struct pgst_bitbuf *b,
                                   const struct gr_info *g, int intensity_right,
                                   struct scale_factors *sf, int *preflag) {
  int sfc = g->scalefac_compress, slen[4] = {0}, row;
  *preflag = 0;
  if (intensity_right) {
    sfc >>= 1;
    if (sfc < 180) {
      slen[0] = sfc / 36, slen[1] = sfc % 36 / 6, slen[2] = sfc % 36 % 6,
      row = 3;
    } else if (sfc < 244) {
      sfc -= 180;
      slen[0] = (sfc % 64) >> 4, slen[1] = (sfc % 16) >> 2, slen[2] = sfc % 4,
      row = 4;
    } else {
      sfc -= 244;
      slen[0] = sfc / 3, slen[1] = sfc % 3, row = 5;
    }
  } else if (sfc < 400) {
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5,
    slen[2] = (sfc % 16) >> 2, slen[3] = sfc % 4, row = 0;
  } else if (sfc < 500) {
    sfc -= 400;
    slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc % 4,
    row = 1;
  } else {
    sfc -= 500;
    slen[0] = sfc / 3, slen[1] = sfc % 3, row = 2;
    *preflag = 1;
  }
  int kind = g->block_type == 2 ? (g->mixed_block_flag ? 2 : 1) : 0;
  int flat[45] = {0}, flat_max[45] = {0}, n = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < kSfbBlock[row][kind][i] && n < 45; j++, n++) {
      flat[n] = (int)pgst_get_bits(b, slen[i]);
      flat_max[n] = (1 << slen[i]) - 1;
    }
  memset(sf, 0, sizeof(*sf));
  if (kind == 0) {
    for (int i = 0; i < 21; i++) sf->l[i] = flat[i], sf->l_max[i] = flat_max[i];
    return;
  }
  int k = 0, sfb = 0;
  if (kind == 2) {
    for (; k < 6; k++) sf->l[k] = flat[k], sf->l_max[k] = flat_max[k];
    sfb = 3;
  }
  for (; sfb < 12; sfb++)
    for (int w = 0; w < 3; w++, k++)
      sf->s[sfb][w] = flat[k], sf->s_max[sfb][w] = flat_max[k];
}

/* A run of lines of one gain: N lines placed from START on, STEP apart. */
struct segment {
  int n, start, step;
  float gain;
};

static inline float gain_at(int position) {
  if (position < 0) position = 0;
  if (position >= PGST_GAINPOW2_SIZE) position = PGST_GAINPOW2_SIZE - 1;
  return pgst_gainpow2[position];
}

static int build_segments(const pgst_layer_t *l, const struct gr_info *g,
                          const struct scale_factors *sf, int preflag,
                          struct segment *seg) {
  const struct pgst_band_info *bi = &pgst_bandInfo[l->sampling_frequency_code];
  int base = 256 - g->global_gain, shift = g->scalefac_scale + 1, n = 0;
  if (g->block_type != 2) {
    for (int b = 0; b < 22; b++) {
      int pos = base + ((sf->l[b] + (preflag ? kPretab[b] : 0)) << shift);
      seg[n++] = (struct segment){bi->long_idx[b + 1] - bi->long_idx[b],
                                  bi->long_idx[b], 1, gain_at(pos)};
    }
    return n;
  }
  int first_short = 0;
  if (g->mixed_block_flag) {
    int nl = mixed_long_bands(l);
    for (int b = 0; b < nl; b++) {
      int pos = base + ((sf->l[b] + (preflag ? kPretab[b] : 0)) << shift);
      seg[n++] = (struct segment){bi->long_idx[b + 1] - bi->long_idx[b],
                                  bi->long_idx[b], 1, gain_at(pos)};
    }
    first_short = 3;
  }
  for (int b = first_short; b < 13; b++) {
    int width = bi->short_idx[b + 1] - bi->short_idx[b];
    for (int w = 0; w < 3; w++) {
      int pos = base + 8 * g->subblock_gain[w] + (sf->s[b][w] << shift);
      seg[n++] =
          (struct segment){width, 3 * bi->short_idx[b] + w, 3, gain_at(pos)};
    }
  }
  return n;
}

/* A bit cache over the main data for the Huffman decoding: at least 32 bits
 * are held after every refill, which loads the 8 bytes at the position. */
struct bit_cache {
  const uint8_t *data;
  int64_t pos;
  uint64_t bits;
  int have;
};

static inline void cache_refill(struct bit_cache *c) {
  if (c->have >= 32) return;
  const uint8_t *p = c->data + (c->pos >> 3);
  uint64_t w;
  memcpy(&w, p, 8);
  w = __builtin_bswap64(w);
  c->bits = w << (c->pos & 7);
  c->have = 64 - (int)(c->pos & 7);
}

static inline uint32_t cache_get(struct bit_cache *c, int n) {
  cache_refill(c);
  uint32_t v = (uint32_t)(c->bits >> (64 - n));
  c->bits <<= n;
  c->have -= n;
  c->pos += n;
  return v;
}

static inline int cache_symbol(struct bit_cache *c, const uint32_t *t) {
  cache_refill(c);
  uint32_t e = t[c->bits >> 56];
  if (e & 0x80000000u) {
    int w = (int)((e >> 16) & 31);
    e = t[256 + (e & 0xFFFF) + (uint32_t)((c->bits << 8) >> (64 - w))];
  }
  int len = (int)((e >> 8) & 31);
  c->bits <<= len;
  c->have -= len;
  c->pos += len;
  return (int)(e & 0xFF);
}

/* The 64 bits from bit POS of DATA on, of which at least 57 are the
 * stream's: one load serves a whole pair of the big values (a code of up to
 * 19 bits, two escapes of up to 13 and two signs). */
static inline uint64_t peek64(const uint8_t *data, int64_t pos) {
  uint64_t w;
  memcpy(&w, data + (pos >> 3), 8);
  return __builtin_bswap64(w) << (pos & 7);
}

/* One requantised value from the bits at the top of *BITS: |x|^(4/3) times
 * the gain after the linbits of an escape, then the sign bit that follows a
 * nonzero magnitude. The sign is set without a branch, as it is random. */
static inline float pair_value(uint64_t *bits, int *used, int x, int linbits,
                               float gain) {
  if (x == 15 && linbits) {
    x += (int)(*bits >> (64 - linbits));
    *bits <<= linbits;
    *used += linbits;
  }
  int nonzero = x != 0;
  uint32_t sign = (uint32_t)(*bits >> 63) & (uint32_t)nonzero;
  *bits <<= nonzero;
  *used += nonzero;
  union {
    float f;
    uint32_t u;
  } v = {pgst_ispow[x] * gain};
  v.u ^= sign << 31;
  return v.f;
}

/* The pair code at the top of BITS by table T: its symbol, and its length
 * in *LEN. */
static inline int pair_symbol(uint64_t bits, const uint32_t *t, int *len) {
  uint32_t e = t[bits >> 56];
  if (e & 0x80000000u) {
    int w = (int)((e >> 16) & 31);
    e = t[256 + (e & 0xFFFF) + (uint32_t)((bits << 8) >> (64 - w))];
  }
  *len = (int)((e >> 8) & 31);
  return (int)(e & 0xFF);
}

/* COUNT lines of big values (an even number) from bit POS of DATA into XR
 * from DEST on, STEP apart, by TABLE and LINBITS. Returns where their bits
 * end, or -1 - the position once a pair starts past END. */
static inline __attribute__((always_inline)) int64_t big_pairs(
    const uint8_t *data, int64_t pos, int64_t end, const uint32_t *table,
    int linbits, float gain, float *xr, int dest, int step, int count) {
  for (int i = 0; i < count; i += 2) {
    if (pos > end) return -1 - pos;
    uint64_t bits = peek64(data, pos);
    int used;
    int sym = pair_symbol(bits, table, &used);
    bits <<= used;
    xr[dest] = pair_value(&bits, &used, sym >> 4, linbits, gain);
    xr[dest + step] = pair_value(&bits, &used, sym & 15, linbits, gain);
    pos += used;
    dest += 2 * step;
  }
  return pos;
}

/* Huffman decoding and requantisation of one granule and channel into XR in
 * natural order (short blocks window-interleaved, line j of window w at
 * 3j + w), consuming SEG. END is where the channel's bits end. Returns 1
 * when the big values ran past it. */
static int dequantize(const pgst_layer_t *l, struct pgst_bitbuf *b, int64_t end,
                      const struct gr_info *g, struct segment *seg, int nseg,
                      float *xr, const uint8_t *data) {
  memset(xr, 0, 576 * sizeof(float));
  struct bit_cache c = {data, b->pos, 0, 0};
  int big = g->big_values * 2, line = 0, s = 0;
  /* the big values, segment by segment; every segment has an even number
   * of lines and the regions end at segment boundaries */
  int bounds[3] = {g->region1start < big ? g->region1start : big,
                   g->region2start < big ? g->region2start : big, big};
  while (line < big && s < nseg) {
    const struct segment *sg = &seg[s];
    int region = line < bounds[0] ? 0 : line < bounds[1] ? 1 : 2;
    const struct pgst_huff *h = &pgst_ht[g->table_select[region]];
    int n = sg->n, stop = bounds[region] - line;
    if (n > stop) n = stop;
    int dest = sg->start, step = sg->step, linbits = h->linbits;
    float gain = sg->gain;
    const uint32_t *table = h->table;
    int64_t pos = c.pos;
    int last = n & ~1;
    /* the tables without escapes have a loop of their own, in which the
     * escape test folds away */
    if (linbits)
      pos =
          big_pairs(data, pos, end, table, linbits, gain, xr, dest, step, last);
    else
      pos = big_pairs(data, pos, end, table, 0, gain, xr, dest, step, last);
    if (pos < 0) {
      c.pos = -pos - 1;
      goto overrun;
    }
    dest += last * step;
    c.pos = pos;
    c.have = 0;
    line += n;
    if (n == sg->n) {
      s++;
    } else {
      /* a region or the big values end inside the segment: the rest of it
       * is decoded from where they stopped */
      seg[s].n -= n;
      seg[s].start = dest;
    }
  }
  if (c.pos > end) goto overrun;
  {
    const uint32_t *t = pgst_htc[g->count1table_select].table;
    int left = s < nseg ? seg[s].n : 0, dest = s < nseg ? seg[s].start : 0;
    while (line < 576 && s < nseg && c.pos < end) {
      int sym = cache_symbol(&c, t);
      int places[4], n = 0;
      for (int k = 3; k >= 0 && s < nseg; k--) {
        float v = 0;
        if (sym & (1 << k)) v = cache_get(&c, 1) ? -seg[s].gain : seg[s].gain;
        places[n++] = dest;
        xr[dest] = v;
        dest += seg[s].step;
        if (--left == 0 && ++s < nseg) {
          left = seg[s].n;
          dest = seg[s].start;
        }
      }
      line += 4;
      if (c.pos > end) {
        /* the last quadruple ran past the channel's bits: padding, not data */
        for (int k = 0; k < n; k++) xr[places[k]] = 0;
        break;
      }
    }
  }
  b->pos = c.pos;
  return 0;
overrun : {
  int64_t byte = c.pos >> 3;
  printf(
      "dequantize_sample: can't rewind stream %d bits! data=%02x%02x%02x%02x\n",
      (int)(c.pos - end), byte >= 4 ? data[byte - 4] : 0,
      byte >= 3 ? data[byte - 3] : 0, byte >= 2 ? data[byte - 2] : 0,
      byte >= 1 ? data[byte - 1] : 0);
  b->pos = c.pos;
  return 1;
}
}

/* Subbands that hold a nonzero line. */
static int nonzero_subbands(const float *xr) {
  int i = 575;
  while (i >= 0 && xr[i] == 0) i--;
  return i < 0 ? 0 : i / 18 + 1;
}

/* Intensity stereo of one band: WIDTH lines from START, STEP apart. */
static void intensity_band(const pgst_layer_t *l, float *left, float *right,
                           int start, int width, int step, int pos, int illegal,
                           int row, uint8_t *done) {
  if (pos == illegal) return;
  float kl, kr;
  if (l->lsf) {
    kl = pgst_pow1_1[row][pos & 15];
    kr = pgst_pow2_1[row][pos & 15];
  } else {
    kl = pgst_tan1_1[pos & 15];
    kr = pgst_tan2_1[pos & 15];
  }
  for (int i = 0, k = start; i < width; i++, k += step) {
    float v = left[k];
    left[k] = v * kl;
    right[k] = v * kr;
    done[k] = 1;
  }
}

static void stereo(const pgst_layer_t *l, float xr[2][576],
                   const struct gr_info *g,
                   const struct scale_factors *sf_right) {
  int ms = l->mode == 1 && (l->mode_ext & 2),
      is = l->mode == 1 && (l->mode_ext & 1);
  uint8_t done[576];
  if (is) memset(done, 0, sizeof(done));
  if (is) {
    const struct pgst_band_info *bi =
        &pgst_bandInfo[l->sampling_frequency_code];
    const struct gr_info *gr = &g[1];
    int row = gr->scalefac_compress & 1;
    float *right = xr[1];
    if (gr->block_type == 2) {
      int first = gr->mixed_block_flag ? 3 : 0;
      int short_nonzero = 0;
      for (int w = 0; w < 3; w++) {
        /* bands above the highest nonzero band of this window */
        int top = first - 1;
        for (int b = 12; b >= first; b--) {
          int nz = 0;
          for (int j = bi->short_idx[b]; j < bi->short_idx[b + 1] && !nz; j++)
            nz = right[3 * j + w] != 0;
          if (nz) {
            top = b;
            break;
          }
        }
        if (top >= first) short_nonzero = 1;
        for (int b = top + 1; b < 13; b++) {
          /* the top band has no scale factor: it takes the one below */
          int k = b < 12 ? b : 11;
          int illegal = l->lsf ? sf_right->s_max[k][w] : 7;
          int pos = sf_right->s[k][w];
          intensity_band(l, xr[0], right, 3 * bi->short_idx[b] + w,
                         bi->short_idx[b + 1] - bi->short_idx[b], 3, pos,
                         illegal, row, done);
        }
      }
      if (gr->mixed_block_flag && !short_nonzero) {
        int nl = mixed_long_bands(l), top = -1;
        for (int b = nl - 1; b >= 0 && top < 0; b--)
          for (int j = bi->long_idx[b]; j < bi->long_idx[b + 1]; j++)
            if (right[j] != 0) top = b;
        for (int b = top + 1; b < nl; b++)
          intensity_band(l, xr[0], right, bi->long_idx[b],
                         bi->long_idx[b + 1] - bi->long_idx[b], 1,
                         sf_right->l[b], l->lsf ? sf_right->l_max[b] : 7, row,
                         done);
      }
    } else {
      int top = -1;
      for (int b = 21; b >= 0 && top < 0; b--)
        for (int j = bi->long_idx[b]; j < bi->long_idx[b + 1]; j++)
          if (right[j] != 0) {
            top = b;
            break;
          }
      for (int b = top + 1; b < 22; b++) {
        int k = b < 21 ? b : 20;
        intensity_band(l, xr[0], right, bi->long_idx[b],
                       bi->long_idx[b + 1] - bi->long_idx[b], 1, sf_right->l[k],
                       l->lsf ? sf_right->l_max[k] : 7, row, done);
      }
    }
  }
  if (ms) {
    const float r2 = (float)M_SQRT1_2;
    for (int i = 0; i < 576; i++) {
      if (is && done[i]) continue;
      float m = xr[0][i], s = xr[1][i];
      xr[0][i] = (m + s) * r2;
      xr[1][i] = (m - s) * r2;
    }
  }
}

static void antialias(float *xr, const struct gr_info *g, int *maxb) {
  int bounds;
  if (g->block_type == 2) {
    if (!g->mixed_block_flag) return;
    bounds = 1;
  } else {
    bounds = *maxb < 31 ? *maxb : 31;
  }
  for (int sb = 1; sb <= bounds; sb++) {
    float *up = xr + 18 * sb - 1, *dn = xr + 18 * sb;
    for (int i = 0; i < 8; i++) {
      float bu = up[-i], bd = dn[i];
      up[-i] = bu * pgst_aa_cs[i] - bd * pgst_aa_ca[i];
      dn[i] = bd * pgst_aa_cs[i] + bu * pgst_aa_ca[i];
    }
  }
  if (g->block_type != 2 && *maxb > 0 && *maxb < 32) (*maxb)++;
  if (g->mixed_block_flag && *maxb < 2) *maxb = 2;
}

/* The 9-point DCT-II, X(n) = sum x(k) cos(pi n (2k + 1) / 18), of two
 * inputs at once. Input k and 8 - k meet with the same cosine but for the
 * sign (-1)^n, so the even outputs take their sums and the middle input,
 * the odd ones their differences: 36 products in place of 81. */
static inline void dct9_pair(const float *a, const float *b, float *ra,
                             float *rb) {
  float sa[4], da[4], sb[4], db[4];
  for (int k = 0; k < 4; k++) {
    sa[k] = a[k] + a[8 - k], da[k] = a[k] - a[8 - k];
    sb[k] = b[k] + b[8 - k], db[k] = b[k] - b[8 - k];
  }
  for (int m = 0; m < 5; m++) {
    float ea = (m & 1) ? -a[4] : a[4], eb = (m & 1) ? -b[4] : b[4];
    for (int k = 0; k < 4; k++) {
      ea += sa[k] * pgst_dct9t[k][2 * m];
      eb += sb[k] * pgst_dct9t[k][2 * m];
    }
    ra[2 * m] = ea, rb[2 * m] = eb;
  }
  for (int m = 0; m < 4; m++) {
    float oa = 0, ob = 0;
    for (int k = 0; k < 4; k++) {
      oa += da[k] * pgst_dct9t[k][2 * m + 1];
      ob += db[k] * pgst_dct9t[k][2 * m + 1];
    }
    ra[2 * m + 1] = oa, rb[2 * m + 1] = ob;
  }
}

static inline void dct36(const float *in, const float *prev, float *next,
                         const float *win, float *out) {
  /* The 18 values that determine the 36 outputs are a DCT-IV of the lines,
   * u(m) = sum X(k) cos(pi (2m + 1)(2k + 1) / 72). It comes from a DCT-II
   * of the lines scaled by 2 cos(pi (2k + 1) / 72), whose output m is
   * u(m) + u(m - 1), and that DCT-II from two 9-point ones by halving. */
  float a[9], b[9];
  for (int k = 0; k < 9; k++) {
    float lo = in[k] * pgst_imdct36_pre[k],
          hi = in[17 - k] * pgst_imdct36_pre[17 - k];
    a[k] = lo + hi;
    b[k] = (lo - hi) * pgst_imdct36_half[k];
  }
  float ra[9], rb[9];
  dct9_pair(a, b, ra, rb);
  float u[18];
  float w = ra[0];
  u[0] = 0.5f * w;
  for (int m = 1; m < 18; m++) {
    w = (m & 1) ? rb[m >> 1] + (m < 17 ? rb[(m >> 1) + 1] : 0.0f) : ra[m >> 1];
    u[m] = w - u[m - 1];
  }
  float x[36];
  for (int n = 0; n < 9; n++) {
    x[n] = u[n + 9];
    x[17 - n] = -u[n + 9];
    x[18 + n] = -u[8 - n];
    x[35 - n] = -u[8 - n];
  }
  for (int i = 0; i < 18; i++) {
    out[32 * i] = prev[i] + win[i] * x[i];
    next[i] = win[18 + i] * x[18 + i];
  }
}

void pgstaudio_dct36(float *in, float *prev, float *next, const float *win,
                     float *out) {
  dct36(in, prev, next, win, out);
}

void pgstaudio_dct12(float *in, float *prev, float *next, const float *win,
                     float *out) {
  float z[36] = {0};
  for (int w = 0; w < 3; w++) {
    float y[6];
    for (int i = 0; i < 6; i++) {
      float acc = 0;
      for (int k = 0; k < 6; k++) acc += pgst_imdct12[i][k] * in[3 * k + w];
      y[i] = acc;
    }
    float x[12];
    for (int n = 0; n < 3; n++) {
      x[n] = y[n];
      x[5 - n] = -y[n];
      x[6 + n] = y[3 + n];
      x[11 - n] = y[3 + n];
    }
    for (int n = 0; n < 12; n++) z[6 + 6 * w + n] += win[n] * x[n];
  }
  for (int i = 0; i < 18; i++) {
    out[32 * i] = prev[i] + z[i];
    next[i] = z[18 + i];
  }
}

/* The long IMDCT of four subbands from SB on at once, a subband in each
 * lane: the plain form's operations in its order, so each lane gives what
 * it gives. XR holds the lines of the four subbands; BLOCK the overlap by
 * time slot; the odd subband of each pair has its odd time slots negated. */
/* From the lines of the subbands in lanes, line k in IN[k], on as the
 * plain form goes; ODD negates the lanes of the odd subbands. */
#define PGST_DCT36_LANES(name, V)                                       \
  static inline __attribute__((always_inline)) void name(               \
      const V *in, float(*block)[32], int sb, const float *win,         \
      float(*out)[32], V odd) {                                         \
    V a[9], b[9];                                                       \
    for (int k = 0; k < 9; k++) {                                       \
      V lo = in[k] * pgst_imdct36_pre[k],                               \
        hi = in[17 - k] * pgst_imdct36_pre[17 - k];                     \
      a[k] = lo + hi;                                                   \
      b[k] = (lo - hi) * pgst_imdct36_half[k];                          \
    }                                                                   \
    V sa[4], da[4], sb4[4], db[4];                                      \
    for (int k = 0; k < 4; k++) {                                       \
      sa[k] = a[k] + a[8 - k], da[k] = a[k] - a[8 - k];                 \
      sb4[k] = b[k] + b[8 - k], db[k] = b[k] - b[8 - k];                \
    }                                                                   \
    V ra[9], rb[9];                                                     \
    for (int m = 0; m < 5; m++) {                                       \
      V ea = (m & 1) ? -a[4] : a[4], eb = (m & 1) ? -b[4] : b[4];       \
      for (int k = 0; k < 4; k++) {                                     \
        ea += sa[k] * pgst_dct9t[k][2 * m];                             \
        eb += sb4[k] * pgst_dct9t[k][2 * m];                            \
      }                                                                 \
      ra[2 * m] = ea, rb[2 * m] = eb;                                   \
    }                                                                   \
    for (int m = 0; m < 4; m++) {                                       \
      V oa = {0}, ob = {0};                                             \
      for (int k = 0; k < 4; k++) {                                     \
        oa += da[k] * pgst_dct9t[k][2 * m + 1];                         \
        ob += db[k] * pgst_dct9t[k][2 * m + 1];                         \
      }                                                                 \
      ra[2 * m + 1] = oa, rb[2 * m + 1] = ob;                           \
    }                                                                   \
    V u[18];                                                            \
    u[0] = ra[0] * 0.5f;                                                \
    for (int m = 1; m < 18; m++) {                                      \
      V w = (m & 1) ? (m < 17 ? rb[m >> 1] + rb[(m >> 1) + 1] : rb[8])  \
                    : ra[m >> 1];                                       \
      u[m] = w - u[m - 1];                                              \
    }                                                                   \
    for (int i = 0; i < 18; i++) {                                      \
      /* the 36 outputs from the 18 values: the first half from u(9) to \
       * u(17) and back, negated, the second from u(8) down, negated */ \
      V x = i < 9 ? u[i + 9] : -u[26 - i];                              \
      V y = i < 9 ? -u[8 - i] : -u[i - 9];                              \
      V prev;                                                           \
      memcpy(&prev, block[i] + sb, sizeof(V));                          \
      V o = prev + x * win[i];                                          \
      if (i & 1) o *= odd;                                              \
      memcpy(out[i] + sb, &o, sizeof(V));                               \
      V next = y * win[18 + i];                                         \
      memcpy(block[i] + sb, &next, sizeof(V));                          \
    }                                                                   \
  }

typedef float pgst_v8 __attribute__((vector_size(32)));
PGST_DCT36_LANES(dct36_from_lanes4, pgst_v4)
PGST_DCT36_LANES(dct36_from_lanes8, pgst_v8)

/* The long IMDCT of four subbands from SB on at once, a subband in each
 * lane. */
static inline __attribute__((always_inline)) void dct36_lanes(
    const float *xr, float (*block)[32], int sb, const float *win,
    float (*out)[32]) {
  /* line k of the four subbands in lane order */
  pgst_v4 in[18];
  for (int k = 0; k < 16; k += 4) {
    for (int s = 0; s < 4; s++) in[k + s] = pgst_load4(xr + 18 * s + k);
    pgst_transpose4(&in[k], &in[k + 1], &in[k + 2], &in[k + 3]);
  }
  for (int k = 16; k < 18; k++)
    in[k] = (pgst_v4){xr[k], xr[18 + k], xr[36 + k], xr[54 + k]};
  dct36_from_lanes4(in, block, sb, win, out,
                    (pgst_v4){1.0f, -1.0f, 1.0f, -1.0f});
}

/* The same of eight subbands. */
static inline __attribute__((always_inline)) void dct36_lanes8(
    const float *xr, float (*block)[32], int sb, const float *win,
    float (*out)[32]) {
  pgst_v8 in[18];
  for (int k = 0; k < 18; k++)
    for (int s = 0; s < 8; s++) in[k][s] = xr[18 * s + k];
  dct36_from_lanes8(
      in, block, sb, win, out,
      (pgst_v8){1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f});
}

/* The IMDCTs of the subbands up to MAXB in lanes for the vector forms: four
 * subbands at a time in the SSE2 one, eight with fused multiply-adds in
 * the AVX2 one. */
static void long_blocks_sse2(const float *xr, float (*block)[32], int maxb,
                             const float *win, float (*out)[32]) {
  for (int sb = 0; sb < maxb; sb += 4)
    dct36_lanes(xr + 18 * sb, block, sb, win, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) static void long_blocks_avx2(
    const float *xr, float (*block)[32], int maxb, const float *win,
    float (*out)[32]) {
  for (int sb = 0; sb < maxb; sb += 8)
    dct36_lanes8(xr + 18 * sb, block, sb, win, out);
}
#endif

/* IMDCT, windowing and overlap of one granule of one channel; the output is
 * 18 time slots of 32 subbands. Subbands from MAXB on have no lines: they
 * put out their overlap and keep none. */
static void hybrid(pgst_layer_t *l, int ch, float *xr, const struct gr_info *g,
                   int maxb, float out[18][32]) {
  float(*block)[32] = l->mp3_block[ch];
  int sb = 0;
  int kind = pgstaudio_kernel_kind();
  if (g->block_type != 2 && kind != PGSTAUDIO_PLAIN) {
    /* in groups of subbands; those without lines give the same as the
     * copy of their overlap below */
#if defined(__x86_64__)
    if (kind == PGSTAUDIO_AVX2)
      long_blocks_avx2(xr, block, maxb, pgst_win[g->block_type], out);
    else
#endif
      long_blocks_sse2(xr, block, maxb, pgst_win[g->block_type], out);
    sb = kind == PGSTAUDIO_AVX2 ? (maxb + 7) & ~7 : (maxb + 3) & ~3;
  }
  for (; sb < maxb; sb++) {
    int type = (g->mixed_block_flag && sb < 2) ? 0 : g->block_type;
    float prev[18], next[18];
    for (int t = 0; t < 18; t++) prev[t] = block[t][sb];
    if (type == 2)
      pgstaudio_dct12(xr + 18 * sb, prev, next, pgst_win[2], &out[0][sb]);
    else
      dct36(xr + 18 * sb, prev, next, pgst_win[type], &out[0][sb]);
    for (int t = 0; t < 18; t++) block[t][sb] = next[t];
    if (sb & 1)
      for (int t = 1; t < 18; t += 2) out[t][sb] = -out[t][sb];
  }
  if (sb < 32) {
    for (int t = 0; t < 18; t++) {
      for (int b = sb; b < 32; b++)
        out[t][b] = (b & 1) && (t & 1) ? -block[t][b] : block[t][b];
      memset(block[t] + sb, 0, sizeof(float) * (size_t)(32 - sb));
    }
  }
}

static void keep_reservoir(pgst_layer_t *l, const unsigned char *p, int n) {
  if (n <= 0) return;
  if (n >= PGST_RESERVOIR_MAX) {
    memcpy(l->reservoir, p + n - PGST_RESERVOIR_MAX, PGST_RESERVOIR_MAX);
    l->reservoir_size = PGST_RESERVOIR_MAX;
    return;
  }
  if (l->reservoir_size + n > PGST_RESERVOIR_MAX) {
    int drop = l->reservoir_size + n - PGST_RESERVOIR_MAX;
    memmove(l->reservoir, l->reservoir + drop,
            (size_t)(l->reservoir_size - drop));
    l->reservoir_size -= drop;
  }
  memcpy(l->reservoir + l->reservoir_size, p, (size_t)n);
  l->reservoir_size += n;
}

int pgstaudio_dolayer3(pgst_layer_t *l, const unsigned char *frame,
                       int frame_size, float **output, int render) {
  int ngr = l->lsf ? 1 : 2, channels = l->channels == 1 ? 1 : 2;
  if (frame_size < 4 || frame_size > PGST_AUDIO_FRAME_BUFFER ||
      l->ssize > frame_size - 4)
    return 0;
  const unsigned char *data = frame + 4;
  int data_size = frame_size - 4;
  int side_bytes = l->ssize;
  if (l->skip_next) {
    l->skip_next = 0;
    keep_reservoir(l, data + side_bytes, data_size - side_bytes);
    return 0;
  }
  unsigned char side[64] = {0};
  memcpy(side, data, (size_t)side_bytes);
  struct pgst_bitbuf sb = {side, l->error_protection ? 16 : 0};
  struct side_info si;
  memset(&si, 0, sizeof(si));
  int ms = l->mode == 1 && (l->mode_ext & 2),
      is = l->mode == 1 && (l->mode_ext & 1);
  if (channels == 1) l->single = 0;
  if (read_side_info(l, &sb, &si, channels)) {
    pgst_layer_reset(l);
    return 0;
  }
  if (!render) {
    keep_reservoir(l, data + side_bytes, data_size - side_bytes);
    return ngr * 576;
  }

  /* main data: the reservoir's last main_data_begin bytes, then this
   * frame's bytes after the side information */
  unsigned char
      md[PGST_RESERVOIR_MAX + PGST_AUDIO_FRAME_BUFFER + PGST_BITS_PAD];
  int have = si.main_data_begin <= l->reservoir_size;
  int md_size = 0;
  if (have) {
    memcpy(md, l->reservoir + l->reservoir_size - si.main_data_begin,
           (size_t)si.main_data_begin);
    md_size = si.main_data_begin;
  }
  memcpy(md + md_size, data + side_bytes, (size_t)(data_size - side_bytes));
  md_size += data_size - side_bytes;
  memset(md + md_size, 0, PGST_BITS_PAD);
  keep_reservoir(l, data + side_bytes, data_size - side_bytes);

  struct pgst_bitbuf b = {md, 0};
  int64_t md_bits = (int64_t)md_size * 8;
  static struct scale_factors zero_sf;
  struct scale_factors sf[2] = {zero_sf, zero_sf};
  int samples = 0;
  for (int gr = 0; gr < ngr; gr++) {
    float xr[2][576];
    int maxb[2] = {0, 0};
    for (int ch = 0; ch < channels; ch++) {
      struct gr_info *g = &si.gr[gr][ch];
      int64_t start = b.pos, end = start + g->part2_3_length;
      if (!have || end > md_bits) {
        /* the bits of this granule are not there: silence keeps the
         * filters running */
        memset(xr[ch], 0, sizeof(xr[ch]));
        b.pos = end <= md_bits ? end : md_bits;
        continue;
      }
      int preflag = g->preflag;
      if (l->lsf)
        read_scale_factors_lsf(&b, g, is && ch == 1, &sf[ch], &preflag);
      else
        read_scale_factors_mpeg1(&b, g, gr, si.scfsi[ch], &sf[ch]);
      struct segment seg[48];
      int nseg = build_segments(l, g, &sf[ch], preflag, seg);
      if (dequantize(l, &b, end, g, seg, nseg, xr[ch], md)) {
        pgst_layer_reset(l);
        return samples;
      }
      b.pos = end;
      maxb[ch] = nonzero_subbands(xr[ch]);
    }
    if (channels == 2 && (ms || is)) {
      stereo(l, xr, si.gr[gr], &sf[1]);
      int m = maxb[0] > maxb[1] ? maxb[0] : maxb[1];
      if (is) {
        maxb[0] = nonzero_subbands(xr[0]);
        maxb[1] = nonzero_subbands(xr[1]);
        m = maxb[0] > maxb[1] ? maxb[0] : maxb[1];
      }
      maxb[0] = maxb[1] = m;
    }
    float hout[2][18][32];
    for (int ch = 0; ch < channels; ch++) {
      antialias(xr[ch], &si.gr[gr][ch], &maxb[ch]);
      hybrid(l, ch, xr[ch], &si.gr[gr][ch], maxb[ch], hout[ch]);
    }
    const float(*bands[2])[32] = {hout[0], hout[1]};
    pgstaudio_synth_slots(l, bands, channels, 18, output, samples);
    samples += 576;
  }
  return samples;
}
