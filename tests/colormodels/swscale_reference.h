// Converts a test frame with libswscale as an outside reference, configured
// to the matrix our converters use: ITU-601 coefficients, full range on both
// sides, point sampling, no dither.
#ifndef TESTS_COLORMODELS_SWSCALE_REFERENCE_H
#define TESTS_COLORMODELS_SWSCALE_REFERENCE_H

#include "tests/colormodels/cmodel_frame.h"

namespace cmtest {

// True when libswscale has a pixel format with the same layout as MODEL.
bool sws_has_model(int model);

// Converts the whole of IN into the whole of OUT (sizes may differ). Returns
// false when libswscale refuses the pair.
bool sws_convert(Frame &out, Frame &in);

}  // namespace cmtest

#endif
