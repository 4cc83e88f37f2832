// Conversions from packed 4:2:2, GX_YUV422.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_yuv422 = {"packed YUV 4:2:2", 0, convert};
