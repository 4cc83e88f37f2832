// Conversions from the 16-bit packed RGB models GX_RGB161616 and GX_RGBA16161616.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_rgb16 = {"16-bit packed RGB", 0, convert};
