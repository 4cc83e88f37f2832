// Conversions from the planar YUV models.
// Not built yet: the family writes nothing, and its flag says so.
#include "colormodels/cmodel_private.h"

static void convert(const cmodel_args *args) { (void)args; }

extern "C" const cmodel_family cmodel_family_planar = {"planar YUV", 0, convert};
