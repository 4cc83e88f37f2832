// The pan arithmetic is the base library's (base/gxpanmath.h), so that the
// project model uses it without the toolkit; the pan widget finds it here.
#ifndef TOOLKIT_GXPANMATH_H
#define TOOLKIT_GXPANMATH_H

#include "base/gxpanmath.h"

#endif
