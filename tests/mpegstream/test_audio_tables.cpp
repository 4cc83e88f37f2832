// The decode tables of MPEG audio: the Huffman code sets form complete
// prefix codes, and the synthesis filter bank matches the filter defined by
// its matrixing and window.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstaudio_tables.h"

namespace {

TEST(AudioTables, HuffmanCodeSetsAreCompletePrefixCodes) {
  for (int set = 0; set < 17; set++) {
    double kraft = 0;
    EXPECT_TRUE(pgst_huffman_kraft_check(set, &kraft))
        << "set " << set << " is not prefix-free";
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "set " << set;
  }
}

}  // namespace

namespace {

// x(i) = sum of X(k) cos(pi / 72 (2i + 19)(2k + 1)), windowed and overlapped.
TEST(AudioTables, LongImdctMatchesItsDefinition) {
  pgst_layer_t *l = pgst_new_layer();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-100, 100);
  for (int type : {0, 1, 3}) {
    float lines[18], keep[18], prev[18], next[18], out[18 * 32];
    for (int k = 0; k < 18; k++)
      keep[k] = lines[k] = dist(rng), prev[k] = dist(rng);
    pgstaudio_dct36(lines, prev, next, pgst_win[type], out);
    for (int i = 0; i < 36; i++) {
      double x = 0;
      for (int k = 0; k < 18; k++)
        x += keep[k] * std::cos(M_PI / 72 * (2 * i + 19) * (2 * k + 1));
      double want = pgst_win[type][i] * x;
      if (i < 18) {
        EXPECT_NEAR(out[32 * i], prev[i] + want, 2e-3) << type << " " << i;
      } else {
        EXPECT_NEAR(next[i - 18], want, 2e-3) << type << " " << i;
      }
    }
  }
  pgst_delete_layer(l);
}

}  // namespace
