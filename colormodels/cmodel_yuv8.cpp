// Conversions from the 8-bit packed YUV models GX_YUV888, GX_YUVA8888, GX_VYU888 and GX_UYVA8888.
// Not built yet: the family writes nothing, and its flag (0) says so. Its
// pairs are listed in cmodel_pairs.c; the row loops of cmodel_loops.h serve
// packed inputs (4:2:2 output included).
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv8 = {"8-bit packed YUV", 0, convert};
