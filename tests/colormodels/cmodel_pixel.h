// One-pixel and one-row conversions for the formula tests, and byte builders
// for the expected values.
#ifndef TESTS_COLORMODELS_CMODEL_PIXEL_H
#define TESTS_COLORMODELS_CMODEL_PIXEL_H

#include "tests/colormodels/cmodel_frame.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace cmtest {

using Bytes = std::vector<uint8_t>;

inline Bytes words(std::initializer_list<uint16_t> w) {
  Bytes b(w.size() * 2);
  memcpy(b.data(), w.begin(), b.size());
  return b;
}
inline Bytes floats(std::initializer_list<float> f) {
  Bytes b(f.size() * 4);
  memcpy(b.data(), f.begin(), b.size());
  return b;
}

// Converts a row of pixels given as raw bytes of IN_MODEL (packed) into
// OUT_MODEL and returns the output rectangle's bytes: the packed row, or for
// planar outputs the luma row followed by the chroma samples the row wrote.
inline Bytes convert_row(int in_model, const Bytes &in_bytes, int out_model, int bg = 0,
                         uint8_t fill = 0xee) {
  int ps = cmodel_calculate_pixelsize(in_model);
  int w = int(in_bytes.size()) / ps;
  Frame in(in_model, w, 1);
  memcpy(in.row(0), in_bytes.data(), in_bytes.size());
  Frame out(out_model, w, 1, fill);
  transfer(out, in, {0, 0, w, 1}, {0, 0, w, 1}, bg);
  if (out.planar()) {
    int cd, rd;
    chroma_divisors(out_model, cd, rd);
    int cw = (w + cd - 1) / cd;
    Bytes b(out.y(), out.y() + w);
    b.insert(b.end(), out.u(), out.u() + cw);
    b.insert(b.end(), out.v(), out.v() + cw);
    return b;
  }
  int bytes =
      out_model == GX_TRANSPARENCY ? (w + 7) / 8 : w * cmodel_calculate_pixelsize(out_model);
  return Bytes(out.row(0), out.row(0) + bytes);
}

inline Bytes convert_pixel(int in_model, const Bytes &in_bytes, int out_model, int bg = 0,
                           uint8_t fill = 0xee) {
  return convert_row(in_model, in_bytes, out_model, bg, fill);
}

}  // namespace cmtest

#endif
