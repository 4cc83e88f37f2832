// Conversions from the 8-bit packed YUV models GX_YUV888, GX_YUVA8888, GX_VYU888 and GX_UYVA8888.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv8 = {"8-bit packed YUV", 0, convert};
