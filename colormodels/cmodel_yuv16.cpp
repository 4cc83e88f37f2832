// Conversions from the deep packed YUV models GX_YUV161616, GX_YUVA16161616 and GX_YUV101010.
// Not built yet: the family writes nothing, and its flag (0) says so. Its
// pairs are listed in cmodel_pairs.c; the row loops of cmodel_loops.h serve
// packed inputs (4:2:2 output included).
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv16 = {"16-bit and 10-bit packed YUV", 0, convert};
