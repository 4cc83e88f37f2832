/* Colour models: the numbered pixel layouts shared by the whole system, their
 * properties and display texts, and cmodel_transfer, which converts and
 * nearest-neighbour scales a rectangle of pixels from one model into another.
 * Plain C with C linkage, exported from libmovcore. */
#ifndef COLORMODELS_COLORMODELS_H
#define COLORMODELS_COLORMODELS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Model numbers. 8 names no model; numbers outside 0..31 are treated like 8. */
#define GX_TRANSPARENCY 0  /* 1 bit per pixel, first pixel in bit 0, set = transparent */
#define GX_COMPRESSED   1  /* compressed codec data */
#define GX_RGB8         2  /* one byte: R 7-6, G 5-3, B 2-0 */
#define GX_RGB565       3  /* 16-bit word: R 15-11, G 10-5, B 4-0 */
#define GX_BGR565       4  /* 16-bit word: B 15-11, G 10-5, R 4-0 */
#define GX_BGR888       5  /* bytes B, G, R */
#define GX_BGR8888      6  /* bytes B, G, R, one byte left unchanged */
#define GX_YUV420P      7  /* planes Y w*h, U and V w/2 * h/2 */
#define GX_RGB888       9  /* bytes R, G, B */
#define GX_RGBA8888     10 /* bytes R, G, B, A */
#define GX_RGB161616    11 /* 16-bit words R, G, B */
#define GX_RGBA16161616 12 /* 16-bit words R, G, B, A */
#define GX_YUV888       13 /* bytes Y, U, V */
#define GX_YUVA8888     14 /* bytes Y, U, V, A */
#define GX_YUV161616    15 /* 16-bit words Y, U, V */
#define GX_YUVA16161616 16 /* 16-bit words Y, U, V, A */
#define GX_YUV422P      17 /* planes Y w*h, U and V w/2 * h */
#define GX_YUV411P      18 /* planes Y w*h, U and V w*h/4 bytes */
#define GX_YUV422       19 /* packed 4:2:2, bytes Y0, U, Y1, V per pixel pair */
#define GX_ARGB8888     20 /* bytes A, R, G, B */
#define GX_ABGR8888     21 /* bytes A, B, G, R */
#define GX_A8           22 /* one alpha byte */
#define GX_A16          23 /* one 16-bit alpha word */
#define GX_YUV101010    24 /* 32-bit LE word: Y 31-22, U 21-12, V 11-2 */
#define GX_VYU888       25 /* bytes V, Y, U */
#define GX_UYVA8888     26 /* bytes U, Y, V, A */
#define GX_YUV444P      27 /* planes Y, U, V each w*h */
#define GX_YUV9P        28 /* planes Y w*h, U and V w/4 * h/4 */
#define GX_RGB_FLOAT    29 /* 32-bit floats R, G, B */
#define GX_RGBA_FLOAT   30 /* 32-bit floats R, G, B, A */
#define GX_A_FLOAT      31 /* one 32-bit float alpha */

/* Number of model slots (0..31). */
#define GX_MODEL_COUNT 32

/* Bytes cmodel_to_text needs at least. */
#define GX_MODEL_TEXT_SIZE 12

/* Properties. Each returns the value of the library's model table; several
 * differ from what the layout suggests and are kept as they are, because
 * frame code and codecs throughout the system rely on them. */
int cmodel_calculate_pixelsize(int model);
int cmodel_is_planar(int model);
int cmodel_is_yuv(int model);
int cmodel_has_alpha(int model);
int cmodel_components(int model);
int cmodel_calculate_max(int model);
/* Xv image code (FOURCC, first letter in the low byte), or -1. */
int cmodel_gx_to_x(int model);

/* Bytes to allocate for a frame, 4 spare bytes included. A negative
 * bytes_per_line means w * pixel size. The size is computed in 64 bits; a
 * negative width or height, or a size that does not fit an int, gives -1
 * rather than a block too small for the frame. */
int cmodel_calculate_datasize(int w, int h, int bytes_per_line, int model);

/* Display texts as stored in project files and settings. Unknown texts give
 * GX_RGB888; models without a text write "RGB-8 Bit". */
int cmodel_from_text(const char *text);
void cmodel_to_text(char *buffer, int model);

/* RGB/YUV lookup tables (ITU-601 coefficients, full range). The forward tables
 * are 16.16 fixed point (8-bit) or 24.8 (16-bit); a component is the sum of
 * three entries shifted right. The inverse tables take chroma minus its offset
 * through the centre pointers, or the unsigned chroma through the storage. */
typedef struct {
  int32_t r_to_y[256], g_to_y[256], b_to_y[256];
  int32_t r_to_u[256], g_to_u[256], b_to_u[256];
  int32_t r_to_v[256], g_to_v[256], b_to_v[256];

  int32_t vtor_tab[256], vtog_tab[256], utog_tab[256], utob_tab[256];
  int32_t *v_to_r, *v_to_g, *u_to_g, *u_to_b;

  float vtor_float_tab[256], vtog_float_tab[256], utog_float_tab[256], utob_float_tab[256];
  float *v_to_r_float, *v_to_g_float, *u_to_g_float, *u_to_b_float;

  int32_t r_to_y16[65536], g_to_y16[65536], b_to_y16[65536];
  int32_t r_to_u16[65536], g_to_u16[65536], b_to_u16[65536];
  int32_t r_to_v16[65536], g_to_v16[65536], b_to_v16[65536];

  int32_t vtor_tab16[65536], vtog_tab16[65536], utog_tab16[65536], utob_tab16[65536];
  int32_t *v_to_r16, *v_to_g16, *u_to_g16, *u_to_b16;

  float vtor_float_tab16[65536], vtog_float_tab16[65536], utog_float_tab16[65536],
      utob_float_tab16[65536];
  float *v_to_r16_float, *v_to_g16_float, *u_to_g16_float, *u_to_b16_float;
} cmodel_tables;

/* The one shared record, created by the first cmodel_transfer call and never
 * freed. Null before that call. */
extern cmodel_tables *yuv_table;

/* Fills a caller's record (codecs that keep their own copy use this). */
void cmodel_init_yuv(cmodel_tables *tables);
/* Does nothing: the shared record lives as long as the process. */
void cmodel_delete_yuv(cmodel_tables *tables);

/* Converts the input rectangle into the output rectangle, choosing input
 * pixels by nearest neighbour. Packed models use the row-pointer arrays
 * (indexed by absolute row), planar models the planes and row spans. A pair
 * of models no converter handles leaves the output untouched. bg_color
 * (0xRRGGBB, used when above 0) is the colour RGBA8888 is blended onto when
 * converted into the RGB models without alpha. */
void cmodel_transfer(unsigned char **out_rows, unsigned char **in_rows, unsigned char *out_y_plane,
                     unsigned char *out_u_plane, unsigned char *out_v_plane,
                     unsigned char *in_y_plane, unsigned char *in_u_plane,
                     unsigned char *in_v_plane, int in_x, int in_y, int in_w, int in_h, int out_x,
                     int out_y, int out_w, int out_h, int in_cmodel, int out_cmodel, int bg_color,
                     int in_rowspan, int out_rowspan);

/* The converters cmodel_transfer hands a call to, chosen by input model. Each
 * takes the 21 arguments of cmodel_transfer followed by the scaling state it
 * worked out. Only cmodel_transfer calls them. */
#define CMODEL_CONVERTER_PARAMS                                                            \
  unsigned char **out_rows, unsigned char **in_rows, unsigned char *out_y_plane,           \
      unsigned char *out_u_plane, unsigned char *out_v_plane, unsigned char *in_y_plane,   \
      unsigned char *in_u_plane, unsigned char *in_v_plane, int in_x, int in_y, int in_w,  \
      int in_h, int out_x, int out_y, int out_w, int out_h, int in_cmodel, int out_cmodel, \
      int bg_color, int in_rowspan, int out_rowspan, int scale, int out_pixelsize,         \
      int in_pixelsize, int *row_table, int *column_table, int bg_r, int bg_g, int bg_b

void cmodel_default(CMODEL_CONVERTER_PARAMS);
void cmodel_float(CMODEL_CONVERTER_PARAMS);
void cmodel_yuv420p(CMODEL_CONVERTER_PARAMS);
void cmodel_yuv422(CMODEL_CONVERTER_PARAMS);
void cmodel_yuv444p(CMODEL_CONVERTER_PARAMS);
void cmodel_yuv9p(CMODEL_CONVERTER_PARAMS);

#ifdef __cplusplus
}
#endif

#endif
