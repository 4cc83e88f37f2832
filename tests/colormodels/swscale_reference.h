// Converts a test frame with libswscale as an outside reference, configured
// to the matrix our converters use: ITU-601 coefficients, full range on both
// sides, point sampling, no dither.
#ifndef TESTS_COLORMODELS_SWSCALE_REFERENCE_H
#define TESTS_COLORMODELS_SWSCALE_REFERENCE_H

#include "tests/colormodels/cmodel_frame.h"

#include <string>
#include <vector>

namespace cmtest {

// True when libswscale has a pixel format with the same layout as MODEL.
bool sws_has_model(int model);

// Converts the whole of IN into the whole of OUT (sizes may differ). Returns
// false when libswscale refuses the pair.
bool sws_convert(Frame &out, Frame &in);

// A picture in any libswscale pixel format, named as ffmpeg names it
// ("yuv444p16le", "gbrpf32le" ...), for models that have no format of their
// own layout and are compared after repacking.
struct SwsPicture {
  std::string format;
  int w = 0, h = 0;
  std::vector<uint8_t> planes[4];
  int linesize[4] = {0, 0, 0, 0};
};

// Gives P the format, size and zeroed planes. False for an unknown format.
bool sws_picture_alloc(SwsPicture &p, const std::string &format, int w, int h);
// Converts the whole of IN into the whole of OUT, both allocated.
bool sws_convert_picture(SwsPicture &out, SwsPicture &in);
// The components of pixel (X, Y) in the format's order (R, G, B, A or Y, U,
// V, A), in 8-bit units: deeper samples scaled down, floats times 255, and
// fields narrower than a byte (565) in their own units. Returns how many.
int sws_read_components(const SwsPicture &p, int x, int y, double out[4]);
// The plane of a component and the bytes between two of its samples, for
// writing planar pictures by hand; -1 when the format has no such component.
int sws_plane_of(const std::string &format, int component, int &element_size);

}  // namespace cmtest

#endif
