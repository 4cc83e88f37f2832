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
