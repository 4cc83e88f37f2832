/* Which converter takes each input model and which outputs it writes. */
#include "colormodels/cmodel_private.h"

/* Maps each input model to a row holding the converter expected to handle it, the family that does
   the work and a bit mask of the output models that pair with it. A lookup by input model feeds
   both the yes-or-no query on a pair and the dispatcher, which runs the family's convert only
   after the row, the pair, the rectangle and the colour tables have passed its tests. Bit n of a
   mask stands for output model n, so model numbers have to stay below 32. */
#define O(n) (1u << (n))

/* Outputs shared by several inputs. */
#define PLANAR_OUTPUTS                                                                      \
  (O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(11) | O(12) | O(13) | O(14) | \
   O(15) | O(16) | O(17) | O(19) | O(20) | O(21) | O(27) | O(29) | O(30))
/* Base set for four packed YUV inputs; their rows add the few further outputs that differ, such as
   13 and 14 for GX_YUV888 but only 14 for GX_YUVA8888. */
#define PACKED_YUV_OUTPUTS                                                                  \
  (O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(17) | O(19) | O(20) | O(24) | \
   O(25) | O(26) | O(27) | O(29) | O(30))
#define YUV_24_TO_26_OUTPUTS                                                                 \
  (O(2) | O(3) | O(4) | O(5) | O(6) | O(9) | O(10) | O(11) | O(12) | O(13) | O(14) | O(15) | \
   O(16) | O(29) | O(30))
/* The two float rows each add one more bit: 30 for GX_RGB_FLOAT, 29 for GX_RGBA_FLOAT. */
#define FLOAT_OUTPUTS                                                                       \
  (O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(13) | O(14) | O(15) | O(16) | \
   O(17) | O(19) | O(20) | O(24) | O(27))
#define ALPHA_FIRST_OUTPUTS (O(6) | O(9) | O(10) | O(20) | O(21))

/* Indexed directly by input model. Rows without a family have an empty mask, so they convert
   nothing. A mask must agree with its family's code: the planar family's switch has no default, so
   a bit set here without a case there would pass the checks and leave the output unwritten. */
const cmodel_pair_row cmodel_pair_table[GX_MODEL_COUNT] = {
    [0] = {cmodel_default, 0, 0},
    [1] = {cmodel_default, 0, 0},
    [2] = {cmodel_default, 0, 0},
    [3] = {cmodel_default, 0, 0},
    [4] = {cmodel_default, 0, 0},
    [GX_BGR888] = {cmodel_default, &cmodel_family_rgb8, O(9)},
    [GX_BGR8888] = {cmodel_default, &cmodel_family_rgb8, O(6) | O(9)},
    [GX_YUV420P] = {cmodel_yuv420p, &cmodel_family_planar, PLANAR_OUTPUTS},
    [8] = {cmodel_default, 0, 0},
    [GX_RGB888] = {cmodel_default, &cmodel_family_rgb8,
                   O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(11) | O(12) | O(13) |
                       O(14) | O(15) | O(16) | O(17) | O(19) | O(20) | O(21) | O(24) | O(27) |
                       O(29) | O(30)},
    [GX_RGBA8888] = {cmodel_default, &cmodel_family_rgb8,
                     O(0) | O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(11) | O(12) |
                         O(13) | O(14) | O(15) | O(16) | O(17) | O(19) | O(20) | O(24) | O(27) |
                         O(29) | O(30)},
    [GX_RGB161616] = {cmodel_default, &cmodel_family_rgb16,
                      O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(13) | O(14) |
                          O(17) | O(24) | O(27)},
    [GX_RGBA16161616] = {cmodel_default, &cmodel_family_rgb16,
                         O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(17) | O(24) |
                             O(27)},
    [GX_YUV888] = {cmodel_default, &cmodel_family_yuv8, PACKED_YUV_OUTPUTS | O(13) | O(14)},
    [GX_YUVA8888] = {cmodel_default, &cmodel_family_yuv8, PACKED_YUV_OUTPUTS | O(14)},
    [GX_YUV161616] = {cmodel_default, &cmodel_family_yuv16, PACKED_YUV_OUTPUTS | O(14) | O(15)},
    [GX_YUVA16161616] = {cmodel_default, &cmodel_family_yuv16, PACKED_YUV_OUTPUTS | O(16)},
    [GX_YUV422P] = {cmodel_yuv420p, &cmodel_family_planar, PLANAR_OUTPUTS},
    [GX_YUV411P] = {cmodel_default, 0, 0},
    [GX_YUV422] = {cmodel_yuv422, &cmodel_family_yuv422,
                   O(2) | O(3) | O(4) | O(5) | O(6) | O(7) | O(9) | O(10) | O(11) | O(12) | O(13) |
                       O(14) | O(15) | O(16) | O(17) | O(19) | O(29) | O(30)},
    [GX_ARGB8888] = {cmodel_default, &cmodel_family_rgb8, ALPHA_FIRST_OUTPUTS},
    [GX_ABGR8888] = {cmodel_default, &cmodel_family_rgb8, ALPHA_FIRST_OUTPUTS},
    [GX_A8] = {cmodel_default, 0, 0},
    [GX_A16] = {cmodel_default, 0, 0},
    [GX_YUV101010] = {cmodel_default, &cmodel_family_yuv16, YUV_24_TO_26_OUTPUTS},
    [GX_VYU888] = {cmodel_default, &cmodel_family_yuv8, YUV_24_TO_26_OUTPUTS},
    [GX_UYVA8888] = {cmodel_default, &cmodel_family_yuv8, YUV_24_TO_26_OUTPUTS},
    [GX_YUV444P] = {cmodel_yuv444p, &cmodel_family_planar, PLANAR_OUTPUTS},
    [GX_YUV9P] = {cmodel_yuv9p, &cmodel_family_planar, PLANAR_OUTPUTS},
    [GX_RGB_FLOAT] = {cmodel_float, &cmodel_family_float, FLOAT_OUTPUTS | O(30)},
    [GX_RGBA_FLOAT] = {cmodel_float, &cmodel_family_float, FLOAT_OUTPUTS | O(29)},
    [GX_A_FLOAT] = {cmodel_default, 0, 0},
};

/* Zero makes the planar family skip its row kernels and use the general loops, and makes
   forward16_ready() false. */
int cmodel_fast_paths = 1;

/* Stands in for out-of-range inputs, so lookups never return null and callers can read the row
   unchecked; its empty mask refuses every output. */
static const cmodel_pair_row no_model = {cmodel_default, 0, 0};

const cmodel_pair_row *cmodel_pair_lookup(int in_cmodel) {
  if (in_cmodel < 0 || in_cmodel >= GX_MODEL_COUNT) return &no_model;
  return &cmodel_pair_table[in_cmodel];
}

/* With the mask O(6) | O(9), which is 0x240, output 9 shifts down to 1 and gives 1, while output 7
   shifts down to 4, whose low bit gives 0. */
int cmodel_pair_writes(int in_cmodel, int out_cmodel) {
  /* Tested before the shift, since a negative or too large shift count is undefined in C. */
  if (out_cmodel < 0 || out_cmodel >= GX_MODEL_COUNT) return 0;
  return (cmodel_pair_lookup(in_cmodel)->outputs >> out_cmodel) & 1;
}

void cmodel_run_family(cmodel_converter converter, const cmodel_args *a) {
  const cmodel_pair_row *row = cmodel_pair_lookup(a->in_cmodel);
  /* A converter called with an input model that belongs to another one writes nothing. */
  if (row->converter != converter || !row->family) return;
  if (!cmodel_pair_writes(a->in_cmodel, a->out_cmodel)) return;
  if (a->out_w <= 0 || a->out_h <= 0) return;
  if (!yuv_table) return; /* only a direct call before any cmodel_transfer */
  row->family->convert(a);
}
