#include "colormodels/cmodel_forward16.h"

#include <mutex>

namespace cmodel {

namespace {

// The multiplier for one table: entries T(i) (offset removed, sign taken
// out) equal (i * M) >> S exactly when T(i) << S <= i * M < (T(i) + 1) << S
// for every i, so M runs from the largest lower bound to the smallest upper
// one. False when no shift of 24 or 32 bits leaves room.
bool fit(const int32_t *table, int32_t offset, int64_t &m, int &shift, int &negative) {
  negative = table[65535] - offset < 0;
  for (int s : {24, 32}) {
    __int128 low = 0, high = (__int128)1 << 62;
    bool linear = true;
    for (int i = 1; i < 65536 && linear; i++) {
      int64_t t = (int64_t)table[i] - offset;
      if (negative) t = -t;
      if (t < 0) linear = false;
      __int128 lo = (((__int128)t << s) + i - 1) / i;
      __int128 hi = ((((__int128)t + 1) << s) - 1) / i;
      if (lo > low) low = lo;
      if (hi < high) high = hi;
      if (low > high) linear = false;
    }
    if (linear && table[0] == offset) {
      m = (int64_t)low;
      shift = s;
      return true;
    }
  }
  return false;
}

Forward16 find() {
  Forward16 f = {};
  cmodel_tables *t = yuv_table;
  if (!t) return f;
  const int32_t *tables[9] = {t->r_to_y16, t->g_to_y16, t->b_to_y16, t->r_to_u16, t->g_to_u16,
                              t->b_to_u16, t->r_to_v16, t->g_to_v16, t->b_to_v16};
  f.ok = true;
  for (int k = 0; k < 9; k++) {
    // The chroma offset sits in one table of each sum: its entry for 0.
    int32_t offset = tables[k][0];
    int64_t m;
    int negative;
    if (!fit(tables[k], offset, m, f.shift[k], negative)) {
      f.ok = false;
      continue;
    }
    // -floor(x) is floor(-x + 1 - 2^-shift): the negated multiplier and a
    // bias of all ones below the shift.
    int64_t round = negative ? ((int64_t)1 << f.shift[k]) - 1 : 0;
    f.m[k] = negative ? -m : m;
    f.add[k] = round + ((int64_t)offset << f.shift[k]);
  }
  // The form must give every entry back, whatever the fit concluded.
  for (int k = 0; k < 9 && f.ok; k++)
    for (int i = 0; i < 65536; i++)
      if (forward16_term(f, k, i) != tables[k][i]) {
        f.ok = false;
        break;
      }
  return f;
}

}  // namespace

const Forward16 &forward16() {
  static Forward16 form;
  static std::once_flag once;
  std::call_once(once, [] { form = find(); });
  return form;
}

bool forward16_ready() { return cmodel_fast_paths && yuv_table && forward16().ok; }

}  // namespace cmodel
