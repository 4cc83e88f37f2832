// Conversions from the 8-bit packed RGB models.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_rgb8 = {"8-bit packed RGB", 0, convert};
