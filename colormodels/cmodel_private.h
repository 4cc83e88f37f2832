/* Private frame of the converters: the argument record every converter family
 * receives, the family descriptors, the pair table that says which (input,
 * output) pairs write, and the small arithmetic shared by the families. */
#ifndef COLORMODELS_CMODEL_PRIVATE_H
#define COLORMODELS_CMODEL_PRIVATE_H

#include "colormodels/colormodels.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 29 converter arguments, gathered once so that families pass one
 * pointer around instead of the whole list. */
typedef struct {
  unsigned char **out_rows, **in_rows;
  unsigned char *out_y_plane, *out_u_plane, *out_v_plane;
  unsigned char *in_y_plane, *in_u_plane, *in_v_plane;
  int in_x, in_y, in_w, in_h;
  int out_x, out_y, out_w, out_h;
  int in_cmodel, out_cmodel, bg_color;
  int in_rowspan, out_rowspan;
  int scale, out_pixelsize, in_pixelsize;
  const int *row_table, *column_table;
  int bg_r, bg_g, bg_b;
} cmodel_args;

/* Fills a cmodel_args from the parameters of CMODEL_CONVERTER_PARAMS. */
#define CMODEL_ARGS_INIT                                                                          \
  {                                                                                               \
    out_rows, in_rows, out_y_plane, out_u_plane, out_v_plane, in_y_plane, in_u_plane, in_v_plane, \
        in_x, in_y, in_w, in_h, out_x, out_y, out_w, out_h, in_cmodel, out_cmodel, bg_color,      \
        in_rowspan, out_rowspan, scale, out_pixelsize, in_pixelsize, row_table, column_table,     \
        bg_r, bg_g, bg_b                                                                          \
  }

/* A family converts the inputs of one kind (8-bit packed RGB, planar YUV ...).
 * The frame only calls it for pairs the pair table lists and for a non-empty
 * rectangle. A family whose file is still a stub has built = 0 and writes
 * nothing; the tests use the flag to tell "not yet built" from a fault. */
typedef struct {
  const char *name;
  int built;
  void (*convert)(const cmodel_args *args);
} cmodel_family;

extern const cmodel_family cmodel_family_rgb8;   /* 5, 6, 9, 10, 20, 21 */
extern const cmodel_family cmodel_family_rgb16;  /* 11, 12 */
extern const cmodel_family cmodel_family_yuv8;   /* 13, 14, 25, 26 */
extern const cmodel_family cmodel_family_yuv16;  /* 15, 16, 24 */
extern const cmodel_family cmodel_family_yuv422; /* 19 */
extern const cmodel_family cmodel_family_float;  /* 29, 30 */
extern const cmodel_family cmodel_family_planar; /* 7, 17, 27, 28 */

typedef void (*cmodel_converter)(CMODEL_CONVERTER_PARAMS);

/* One row per input model: the converter cmodel_transfer hands it to, the
 * family inside that converter, and the set of output models it writes (bit n
 * for model n). This table is the one statement of which pairs convert; the
 * converters refuse every pair it does not list. */
typedef struct {
  cmodel_converter converter;
  const cmodel_family *family; /* null: no family takes this input */
  uint32_t outputs;
} cmodel_pair_row;

extern const cmodel_pair_row cmodel_pair_table[GX_MODEL_COUNT];

/* The row of an input model; numbers outside 0..31 share an empty row whose
 * converter is cmodel_default. */
const cmodel_pair_row *cmodel_pair_lookup(int in_cmodel);
/* 1 when the table lists the pair. */
int cmodel_pair_writes(int in_cmodel, int out_cmodel);
/* Runs the family of args->in_cmodel when CONVERTER is the one the table names
 * for it and the pair is listed; otherwise writes nothing. */
void cmodel_run_family(cmodel_converter converter, const cmodel_args *args);

/* Nearest-neighbour table of one axis: entry k = start + k * ratio, the ratio
 * being in_size / out_size rounded to a float and the product truncated. */
void cmodel_fill_scale_table(int *table, int count, int start, int in_size, int out_size);

/* 1 (the default): converters may take their fast forms of common pairs;
 * 0: only the plain loops. The fast forms give the same bytes; the tests run
 * both and compare. */
extern int cmodel_fast_paths;

/* ---- Arithmetic shared by the families ---------------------------------- */

/* A 16.16 sum to a byte: shifted with sign, negative to 0, above 255 to 255. */
static inline int cmodel_clamp16_8(int32_t sum) {
  int32_t v = sum >> 16;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

/* A 24.8 sum to a 16-bit word: shifted with sign, clamped to 0..65535. */
static inline int cmodel_clamp8_16(int32_t sum) {
  int32_t v = sum >> 8;
  return v < 0 ? 0 : v > 65535 ? 65535 : v;
}

static inline int cmodel_rgb_to_y8(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp16_8(t->r_to_y[r] + t->g_to_y[g] + t->b_to_y[b]);
}
static inline int cmodel_rgb_to_u8(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp16_8(t->r_to_u[r] + t->g_to_u[g] + t->b_to_u[b]);
}
static inline int cmodel_rgb_to_v8(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp16_8(t->r_to_v[r] + t->g_to_v[g] + t->b_to_v[b]);
}
static inline int cmodel_rgb_to_y16(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp8_16(t->r_to_y16[r] + t->g_to_y16[g] + t->b_to_y16[b]);
}
static inline int cmodel_rgb_to_u16(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp8_16(t->r_to_u16[r] + t->g_to_u16[g] + t->b_to_u16[b]);
}
static inline int cmodel_rgb_to_v16(const cmodel_tables *t, int r, int g, int b) {
  return cmodel_clamp8_16(t->r_to_v16[r] + t->g_to_v16[g] + t->b_to_v16[b]);
}

/* The GX_YUV101010 word of three 16-bit components: their top ten bits. */
static inline uint32_t cmodel_pack_yuv101010(int y16, int u16, int v16) {
  return ((uint32_t)(y16 & 0xffc0) << 16) + ((uint32_t)(u16 & 0xffc0) << 6) +
         ((uint32_t)(v16 & 0xffc0) >> 4);
}
/* Stores the word least significant byte first, whatever the host order. */
static inline void cmodel_store_le32(unsigned char *p, uint32_t w) {
  p[0] = (unsigned char)w;
  p[1] = (unsigned char)(w >> 8);
  p[2] = (unsigned char)(w >> 16);
  p[3] = (unsigned char)(w >> 24);
}

/* The small RGB models from 8-bit channels. */
static inline unsigned char cmodel_pack_rgb8(int r, int g, int b) {
  return (unsigned char)((r & 0xc0) + ((g & 0xe0) >> 2) + (b >> 5));
}
static inline uint16_t cmodel_pack_rgb565(int r, int g, int b) {
  return (uint16_t)(((r & 0xf8) << 8) + ((g & 0xfc) << 3) + (b >> 3));
}
static inline uint16_t cmodel_pack_bgr565(int r, int g, int b) {
  return (uint16_t)(((b & 0xf8) << 8) + ((g & 0xfc) << 3) + (r >> 3));
}
/* 8-bit channels into the first three bytes of a pixel, in either order. */
static inline void cmodel_store_rgb(unsigned char *d, int r, int g, int b) {
  d[0] = (unsigned char)r;
  d[1] = (unsigned char)g;
  d[2] = (unsigned char)b;
}
static inline void cmodel_store_bgr(unsigned char *d, int r, int g, int b) {
  d[0] = (unsigned char)b;
  d[1] = (unsigned char)g;
  d[2] = (unsigned char)r;
}

#ifdef __cplusplus
}
#endif

#endif
