// Tables of pinned conversions: a few input pixels of one model, written as
// bytes, words, floats or 10-bit words, and the bytes the output model must
// hold afterwards. The conversion runs through cmodel_transfer on a one-row
// frame with guard bytes, so a case also fails when it writes outside its row.
#ifndef TESTS_COLORMODELS_PIXEL_CASES_H
#define TESTS_COLORMODELS_PIXEL_CASES_H

#include "tests/colormodels/cmodel_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace cmtest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(uint8_t(x));
  return out;
}
// 16-bit words in host order.
inline Bytes W(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) {
    uint16_t w = uint16_t(x);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&w);
    out.insert(out.end(), p, p + 2);
  }
  return out;
}
// 32-bit floats in host order.
inline Bytes F(std::initializer_list<float> v) {
  Bytes out;
  for (float x : v) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&x);
    out.insert(out.end(), p, p + 4);
  }
  return out;
}
// A GX_YUV101010 word from its three 10-bit fields, least significant byte first.
inline Bytes Y10(int y, int u, int v) {
  uint32_t w = (uint32_t(y) << 22) | (uint32_t(u) << 12) | (uint32_t(v) << 2);
  return B({int(w & 0xff), int((w >> 8) & 0xff), int((w >> 16) & 0xff), int(w >> 24)});
}
inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string hex(const Bytes &b) {
  std::string s;
  char t[4];
  for (uint8_t x : b) {
    snprintf(t, sizeof t, "%02x ", x);
    s += t;
  }
  return s;
}

const uint8_t kFill = 0x5a;

// Pixels of one input row, as many as PIXELS holds (for GX_YUV422 give the
// count, since two pixels share four bytes).
inline int pixel_count(int model, const Bytes &pixels) {
  if (model == GX_YUV422) return int(pixels.size() / 2);
  return int(pixels.size() / cmodel_calculate_pixelsize(model));
}

// What a one-row conversion leaves in the output: the row's bytes for packed
// models; for planar ones the luma row, then the U and V samples of the row.
inline Bytes written(Frame &out, int n) {
  Bytes got;
  if (out.planar()) {
    int cd, rd;
    chroma_divisors(out.model(), cd, rd);
    int nc = (n + cd - 1) / cd;
    got.insert(got.end(), out.y(), out.y() + n);
    got.insert(got.end(), out.u(), out.u() + nc);
    got.insert(got.end(), out.v(), out.v() + nc);
  } else {
    got.assign(out.row(0), out.row(0) + packed_row_bytes(out.model(), n));
  }
  return got;
}

// Converts one row of pixels, unscaled, into an output filled with kFill.
inline Bytes convert_checked(int in_model, const Bytes &pixels, int out_model, int n = -1) {
  if (n < 0) n = pixel_count(in_model, pixels);
  Frame in(in_model, n, 1);
  memcpy(in.row(0), pixels.data(), pixels.size());
  Frame out(out_model, n, 1, kFill);
  transfer(out, in, {0, 0, n, 1}, {0, 0, n, 1});
  std::vector<bool> ok = allowed_bytes(out, {0, 0, n, 1});
  for (size_t k = 0; k < ok.size(); k++) {
    if (!ok[k]) {
      EXPECT_EQ(out.bytes()[k], kFill) << "written outside the row at " << k;
    }
  }
  return written(out, n);
}

struct PixelCase {
  const char *what;
  int in_model;
  Bytes in;
  int out_model;
  Bytes expected;
};

inline void run_cases(const std::vector<PixelCase> &cases) {
  for (const PixelCase &c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.in_model) + " -> " +
                 std::to_string(c.out_model));
    Bytes got = convert_checked(c.in_model, c.in, c.out_model);
    EXPECT_EQ(hex(got), hex(c.expected));
  }
}

}  // namespace cmtest

#endif
