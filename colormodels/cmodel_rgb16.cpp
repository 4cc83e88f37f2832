// Conversions from the 16-bit packed RGB models GX_RGB161616 and GX_RGBA16161616.
// Not built yet: the family writes nothing, and its flag (0) says so. Its
// pairs are listed in cmodel_pairs.c; the row loops of cmodel_loops.h serve
// packed inputs (4:2:2 output included).
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_rgb16 = {"16-bit packed RGB", 0, convert};
