// Conversions from packed 4:2:2, GX_YUV422.
// Not built yet: the family writes nothing, and its flag (0) says so. Its
// pairs are listed in cmodel_pairs.c; the row loops of cmodel_loops.h serve
// packed inputs (4:2:2 output included).
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv422 = {"packed YUV 4:2:2", 0, convert};
