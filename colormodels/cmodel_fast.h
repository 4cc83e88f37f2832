// Wide-register forms of the most used row conversions. Each gives exactly
// the bytes of the plain loop it stands in for; the converters use them only
// when the processor has the instructions and cmodel_fast_paths is set.
#ifndef COLORMODELS_CMODEL_FAST_H
#define COLORMODELS_CMODEL_FAST_H

#include <cstddef>
#include <cstdint>

namespace cmodel {

bool cpu_has_avx2();
bool cpu_has_ssse3();
bool cpu_has_fma();

// One row of 8-bit RGB from luma Y[0..w) and chroma terms: v_to_r, v_to_g +
// u_to_g and u_to_b (16.16 fixed point) of each chroma sample, one sample per
// pixel (CSHIFT 0) or per pixel pair (CSHIFT 1). OUT_MODEL is GX_RGB888,
// GX_BGR888, GX_BGR8888 (fourth byte kept), GX_RGBA8888, GX_ARGB8888 or
// GX_ABGR8888 (alpha 255).
void yuv_terms_to_rgb_row_avx2(const uint8_t *y, const int32_t *cr, const int32_t *cg,
                               const int32_t *cb, int cshift, uint8_t *dst, int w, int out_model);

// Rows whose chroma sits one sample per pixel pair (4:2:0, 4:2:2) into the
// same 8-bit RGB models, sixteen pixels to a register. The chroma terms of a
// chroma row are worked out once, by exact integer arithmetic checked against
// every entry of the shared inverse tables, into TERMS
// (pair_terms_bytes(w) bytes), laid out for the pixel size of OUT_MODEL;
// every luma row that shares the chroma row then reuses them.
// pair_terms_ready() is false, and the caller takes another path, when the
// processor lacks the instructions or the tables are not the ones the
// arithmetic reproduces.
bool pair_terms_ready();
size_t pair_terms_bytes(int w);
void pair_terms_row_avx2(const uint8_t *u, const uint8_t *v, int w, int out_model, int16_t *terms);
void pair_terms_to_rgb_row_avx2(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                                const int16_t *terms, uint8_t *dst, int w, int out_model);

// The chroma terms of a row with its own U and V sample for every pixel, by
// the arithmetic of the pair-chroma form (pair_terms_ready() must hold):
// v_to_r, v_to_g + u_to_g and u_to_b of pixel j into CR[j], CG[j], CB[j],
// the same values as the shared inverse tables give.
void pixel_terms_row_avx2(const uint8_t *u, const uint8_t *v, int w, int32_t *cr, int32_t *cg,
                          int32_t *cb);
// Bytes gathered through a column table, DST[j] = SRC[COLS[j]] for j < w,
// eight columns at a time by one 16-byte read and a shuffle wherever the
// eight lie within the read. The shuffles depend on the table alone:
// gather_plan() makes them once into PLAN (gather_plan_bytes(w) bytes),
// marking the groups that must be read byte by byte (their columns spread
// too far, or the read would pass the largest column of the table, past
// which the source may end); gather_bytes_ssse3() then serves any row.
size_t gather_plan_bytes(int w);
void gather_plan(const int *cols, int w, uint8_t *plan);
void gather_bytes_ssse3(const uint8_t *src, const int *cols, const uint8_t *plan, int w,
                        uint8_t *dst);

// One row of GX_RGB888 into GX_RGBA8888 with alpha 255, four pixels to a
// register or, with AVX2, eight.
void rgb888_to_rgba8888_row_ssse3(const uint8_t *src, uint8_t *dst, int w);
void rgb888_to_rgba8888_row_avx2(const uint8_t *src, uint8_t *dst, int w);
// One row of GX_RGBA8888 into GX_RGB888, each channel weighted by alpha
// towards black: floor(c * a * 32897 / 2^23), as the plain loop does.
void rgba8888_to_rgb888_row_ssse3(const uint8_t *src, uint8_t *dst, int w);

// The luma of one row of GX_RGBA8888 whose channels are weighted towards
// black by alpha (c * a / 255), exactly as the 8-bit forward tables of the
// shared record give it. Returns false, writing nothing, when the processor
// lacks the instructions or the tables are not the ones its arithmetic
// reproduces; the caller then takes the plain loop.
bool rgba_weighted_luma_row_avx2(const uint8_t *src, uint8_t *y, int w);

// Rows of GX_RGBA_FLOAT laid over black (the weighting of alpha scaled to
// 257) into 8-bit luma, and into the shared chroma samples of a 4:2:0 or
// 4:2:2 row (sample k from pixel 2k + 1, or the lone last pixel), exactly
// as the integer form of the 16-bit forward tables gives them: the same
// products in double precision, where every one of them is exact. Each
// returns false, writing nothing, when the processor lacks the
// instructions or the form does not hold for the shared tables.
bool rgba_float_luma_row_avx2(const uint8_t *src, uint8_t *y, int w);
bool rgba_float_chroma_row_avx2(const uint8_t *src, uint8_t *u, uint8_t *v, int w);
// Both at once for a row that writes chroma, each pixel weighted once, by a
// shorter form that needs fused multiply-add as well; false, writing
// nothing, where rgba_float_rows_ready() is false.
bool rgba_float_rows_ready();
bool rgba_float_luma_chroma_row_avx2(const uint8_t *src, uint8_t *y, uint8_t *u, uint8_t *v, int w);

}  // namespace cmodel

#endif
