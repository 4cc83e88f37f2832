// Conversions from the deep packed YUV models GX_YUV161616, GX_YUVA16161616 and GX_YUV101010.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv16 = {"16-bit and 10-bit packed YUV", 0, convert};
