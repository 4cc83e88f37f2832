// The 16-bit forward tables of the shared record (RGB to Y, U and V) as
// exact integer products. Entry i of each table is i times a coefficient,
// truncated; for every i below 65536 that equals (i * M) >> S for a
// multiplier M found from the table itself, so three multiplies stand in for
// three reads of 256 KB tables, which cost a cache miss a pixel on large
// frames. The form is used only when it reproduces every entry.
#ifndef COLORMODELS_CMODEL_FORWARD16_H
#define COLORMODELS_CMODEL_FORWARD16_H

#include <cstdint>

#include "colormodels/cmodel_private.h"

namespace cmodel {

struct Forward16 {
  // For r, g and b into y, u and v, in that order: entry i is
  // (i * m + add) >> shift. A negative table's m is negative and its add
  // rounds the shifted product toward zero; add also carries the table's
  // offset.
  int64_t m[9];
  int64_t add[9];
  int shift[9];
  bool ok;
};

// Found and checked against every entry on first use.
const Forward16 &forward16();
// True when the converters may use the form: fast forms are on and the
// form reproduces the tables.
bool forward16_ready();

inline int32_t forward16_term(const Forward16 &f, int k, int i) {
  return (int32_t)(((int64_t)i * f.m[k] + f.add[k]) >> f.shift[k]);
}
inline int forward16_y(const Forward16 &f, int r, int g, int b) {
  return cmodel_clamp8_16(forward16_term(f, 0, r) + forward16_term(f, 1, g) +
                          forward16_term(f, 2, b));
}
inline int forward16_u(const Forward16 &f, int r, int g, int b) {
  return cmodel_clamp8_16(forward16_term(f, 3, r) + forward16_term(f, 4, g) +
                          forward16_term(f, 5, b));
}
inline int forward16_v(const Forward16 &f, int r, int g, int b) {
  return cmodel_clamp8_16(forward16_term(f, 6, r) + forward16_term(f, 7, g) +
                          forward16_term(f, 8, b));
}

}  // namespace cmodel

#endif
