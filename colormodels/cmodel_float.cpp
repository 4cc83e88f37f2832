// Conversions from the floating-point models GX_RGB_FLOAT and GX_RGBA_FLOAT.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_float = {"floating-point RGB", 0, convert};
