// The pieces of the video decoder on their own: the code tables, the
// inverse transform, the colour conversion and crops, the scale tables, the
// frame geometry and the decoded-frame cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstcache.h"
#include "mpegstream/pgstvlc.h"

namespace {

// Keeps the 0s and 1s and drops whatever else the string holds, such as the spaces that group
// digits for reading. Without this, lengths and prefix comparisons would count the spaces.
std::string bits_of(const char *code) {
  std::string s;
  for (; *code; code++)
    if (*code == '0' || *code == '1') s += *code;
  return s;
}

// The lists carry no length: an entry with an empty bit string ends them, and it is not part of
// the result.
std::vector<std::string> codes_of(const pgst_code_t *list) {
  std::vector<std::string> out;
  for (; list->bits[0]; list++) out.push_back(bits_of(list->bits));
  return out;
}

// No code is the start of another, and the sum of 2^-length over the codes
// is what the unused code space leaves.
void expect_prefix_free(const std::vector<std::string> &codes, double kraft,
                        const char *name) {
  // The sum is built from powers of two no smaller than 2^-16 or so, which a double holds exactly,
  // so rounding cannot hide a missing or extra code.
  double sum = 0;
  for (size_t i = 0; i < codes.size(); i++) {
    sum += std::ldexp(1.0, -(int)codes[i].size());
    for (size_t j = 0; j < codes.size(); j++)
      if (i != j) {
        // A code shorter than codes[i] compares unequal, so only a real prefix fails. Two
        // identical codes at different positions fail too, since the index and not the text is
        // what is skipped.
        EXPECT_NE(codes[j].compare(0, codes[i].size(), codes[i]), 0)
            << name << ": " << codes[i] << " starts " << codes[j];
      }
  }
  EXPECT_DOUBLE_EQ(sum, kraft) << name;
}

struct CodeList {
  const char *name;
  const pgst_code_t *list;
  double kraft;     // unused space: forbidden or reserved codes
  int first, last;  // each value in this range exactly once
};

TEST(VideoTables, CodeListsArePrefixFreeAndCoverTheirValues) {
  // Each kraft is 1 minus the space of the missing codes. For the address increment the 8-bit
  // patterns 0000 0000, 0000 0001 and 0000 0010 are missing, 3/256 in all, which is 2^-7 + 2^-8.
  // For the motion code it is the 12 lowest 10-bit patterns, sign bit not counted.
  const CodeList lists[] = {
      // below 0000 0011: 0000 0010 is unused, 0000 0001 111 is stuffing and
      // 0000 0001 000 the escape
      {"address increment", pgst_mba_codes,
       1.0 - std::ldexp(1.0, -7) - std::ldexp(1.0, -8), 1, 33},
      {"coded block pattern", pgst_cbp_codes, 1.0 - std::ldexp(1.0, -9), 0, 63},
      {"motion code", pgst_mv_codes, 1.0 - 12 * std::ldexp(1.0, -10), 0, 16},
      {"luma dc size", pgst_dclum_codes, 1.0, 0, 11},
      {"chroma dc size", pgst_dcchrom_codes, 1.0, 0, 11},
  };
  for (const CodeList &c : lists) {
    expect_prefix_free(codes_of(c.list), c.kraft, c.name);
    std::map<int, int> seen;
    // Counts how often a value occurs, so that a value listed under two codes shows up as 2 in the
    // check below.
    for (const pgst_code_t *e = c.list; e->bits[0]; e++) seen[e->a]++;
    for (int v = c.first; v <= c.last; v++)
      EXPECT_EQ(seen[v], 1) << c.name << " value " << v;
    // Looking up seen[v] above has added any missing value with a count of 0, so at this point the
    // size can differ only when the list holds values outside first to last.
    EXPECT_EQ(seen.size(), (size_t)(c.last - c.first + 1)) << c.name;
  }
}

TEST(VideoTables, MacroblockTypeListsArePrefixFree) {
  // P: codes below 0000 01 are forbidden; B likewise.
  expect_prefix_free(codes_of(pgst_pmb_codes), 1.0 - std::ldexp(1.0, -6),
                     "P types");
  expect_prefix_free(codes_of(pgst_bmb_codes), 1.0 - std::ldexp(1.0, -6),
                     "B types");
  // Spatially scalable: I leaves 0000 unused, P 0000 00 and 0000 011, B
  // 0000 00.
  expect_prefix_free(codes_of(pgst_spimb_codes), 1.0 - std::ldexp(1.0, -4),
                     "spatial I types");
  expect_prefix_free(codes_of(pgst_sppmb_codes),
                     1.0 - std::ldexp(1.0, -6) - std::ldexp(1.0, -7),
                     "spatial P types");
  expect_prefix_free(codes_of(pgst_spbmb_codes), 1.0 - std::ldexp(1.0, -6),
                     "spatial B types");
}

TEST(VideoTables, BothCoefficientTablesHoldTheSameRunsAndLevels) {
  // The first table fills the code space down to 0000 0000 0001; the intra
  // table lists what lies above 0000 000 and shares the rest.
  std::vector<std::string> dct = codes_of(pgst_dct_codes);
  // Holds only if run 0 level 1 is listed in its two-bit form: the one-bit form that may open a
  // non-intra block would be a prefix of the end of block code 10.
  expect_prefix_free(dct, 1.0 - std::ldexp(1.0, -12), "coefficients");
  std::vector<std::string> intra = codes_of(pgst_dct_intra_codes);
  // The 2^-7 left over is exactly the space under 0000 000, which the loop below fills from the
  // first table's codes.
  expect_prefix_free(intra, 1.0 - std::ldexp(1.0, -7), "intra coefficients");

  // Entries are compared as pairs of run and level without their bits, because the two tables give
  // the same pair different codes. End of block and escape take part as ordinary pairs.
  std::set<std::pair<int, int>> first, second;
  for (const pgst_code_t *e = pgst_dct_codes; e->bits[0]; e++)
    first.insert({e->a, e->b});
  for (const pgst_code_t *e = pgst_dct_intra_codes; e->bits[0]; e++)
    second.insert({e->a, e->b});
  for (const pgst_code_t *e = pgst_dct_codes; e->bits[0]; e++)
    if (bits_of(e->bits).compare(0, 7, "0000000") == 0)
      second.insert({e->a, e->b});
  EXPECT_EQ(first.size(), 113u);  // 111 run-level pairs, end of block, escape
  EXPECT_TRUE(first == second);
  // Every run up to 31 has a code, and level 1 at each.
  for (int run = 0; run <= 31; run++)
    EXPECT_EQ(first.count({run, 1}), 1u) << run;
}

TEST(VideoTables, ScansArePermutations) {
  for (const unsigned char *scan :
       {pgst_zig_zag_scan_nommx, pgst_alternate_scan_nommx}) {
    // The values are unsigned, so 64 different ones with a maximum of 63 can only be 0 to 63, each
    // once.
    std::set<int> seen(scan, scan + 64);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(*seen.rbegin(), 63);
  }
  // the zig-zag walks the anti-diagonals: row + column never falls
  for (int i = 1; i < 64; i++) {
    // Positions count row by row, so a / 8 is the row and a % 8 the column. Position 16 has the
    // sum 2 + 0 = 2, as has position 9 with 1 + 1.
    int a = pgst_zig_zag_scan_nommx[i - 1], b = pgst_zig_zag_scan_nommx[i];
    EXPECT_LE(a / 8 + a % 8, b / 8 + b % 8);
  }
}

TEST(VideoTables, FrameRatesAndQuantiserTables) {
  const struct {
    int code;
    double rate;
  } rates[] = {{1, 24000.0 / 1001},
               {3, 25},
               {4, 30000.0 / 1001},
               {8, 60},
               {9, 1},
               {13, 15},
               {14, 0}};
  for (auto &r : rates)
    EXPECT_DOUBLE_EQ(pgst_frame_rate_table[r.code], r.rate) << r.code;
  // Spot checks at both ends and at 9, where the table has already left the identity: index 9
  // gives 10.
  EXPECT_EQ(pgst_non_linear_mquant_table[0], 0);
  EXPECT_EQ(pgst_non_linear_mquant_table[9], 10);
  EXPECT_EQ(pgst_non_linear_mquant_table[31], 112);
  EXPECT_EQ(pgst_default_intra_quantizer_matrix[0], 8);
  EXPECT_EQ(pgst_default_intra_quantizer_matrix[63], 83);
}

// Plain double-precision inverse DCT.
void reference_idct(const int16_t *in, double *out) {
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      // Sums all 64 coefficients for every sample, slow but with no intermediate rounding. Rows of
      // the input are vertical frequencies v and columns horizontal ones u.
      double s = 0;
      for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) {
          double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
          s += cu * cv * in[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
               std::cos((2 * y + 1) * v * M_PI / 16);
        }
      // With only the DC set, cu * cv is 1/2, so a sample is DC / 8. That scale is what the
      // integer transform is held to.
      out[y * 8 + x] = s / 4;
    }
}

TEST(VideoTransform, StaysWithinOneOfTheExactTransform) {
  // A fixed seed makes the blocks the same on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const int ranges[] = {256, 5, 300};
  for (int range : ranges) {
    std::uniform_int_distribution<int> coefficient(-range, range - 1);
    double squares = 0;
    int peak = 0;
    const int blocks = 2000;
    for (int b = 0; b < blocks; b++) {
      int16_t block[64];
      // sparse blocks as well as full ones
      for (int i = 0; i < 64; i++)
        block[i] = (int16_t)((b & 1) && i > 10 ? 0 : coefficient(rng));
      double exact[64];
      // Must come before the conversion, which overwrites block with its result.
      reference_idct(block, exact);
      pgstvideo_idct_conversion(block);
      for (int i = 0; i < 64; i++) {
        // Rounds to the nearest integer, halves upwards. Both sides are then clipped to -256..255,
        // so that differences beyond that range do not count: 300 against 290 is 255 against 255.
        double want = std::floor(exact[i] + 0.5);
        want = want < -256 ? -256 : (want > 255 ? 255 : want);
        int got = block[i] < -256 ? -256 : (block[i] > 255 ? 255 : block[i]);
        double d = got - want;
        squares += d * d;
        peak = std::max(peak, (int)std::fabs(d));
      }
    }
    EXPECT_LE(peak, 1) << range;
    // There are 2000 * 64 = 128000 samples per range. As no error exceeds 1, the limit of 0.02
    // lets at most 2560 of them be off by one.
    EXPECT_LE(squares / (blocks * 64.0), 0.02) << range;
  }
}

TEST(VideoTransform, DcOnlyBlockIsFlat) {
  // The remaining 63 coefficients are zero-initialised. The expected sample is 128 / 8 = 16.
  int16_t block[64] = {128};
  pgstvideo_idct_conversion(block);
  for (int i = 0; i < 64; i++) EXPECT_EQ(block[i], 16);
}

TEST(VideoScaleTable, PicksSourcePositionsByTruncation) {
  // Entry i is i * in / out rounded down: 359 * 720 / 360 = 718 when halving, and 719 * 360 / 720
  // = 359.5 becomes 359 when doubling. The caller owns the table and frees it; an output size of 0
  // gives a null pointer instead.
  int32_t *half = pgstvideo_get_scaletable(720, 360);
  int32_t *twice = pgstvideo_get_scaletable(360, 720);
  EXPECT_EQ(half[0], 0);
  EXPECT_EQ(half[1], 2);
  EXPECT_EQ(half[359], 718);
  EXPECT_EQ(twice[0], 0);
  EXPECT_EQ(twice[1], 0);
  EXPECT_EQ(twice[2], 1);
  EXPECT_EQ(twice[719], 359);
  free(half);
  free(twice);
  EXPECT_EQ(pgstvideo_get_scaletable(10, 0), nullptr);
}

// A decoder object with frame memory and no stream, for the output paths.
class Output : public ::testing::Test {
 protected:
  // The decoder is created with the addresses of these two, so they are members: TearDown deletes
  // v while both still exist.
  pgst_t file{};
  pgst_vtrack_t track{};
  pgstvideo_t *v = nullptr;

  void make(int width, int height, int chroma_format = 1) {
    v = pgstvideo_allocate_struct(&file, &track);
    v->horizontal_size = width;
    v->vertical_size = height;
    v->mpeg2 = chroma_format != 1;
    v->prog_seq = 1;
    v->chroma_format = chroma_format;
    ASSERT_EQ(pgstvideo_initdecoder(v), 0);
    // Copies the plane pointers, not the pixels. What fill and the tests write through output_src
    // therefore lands in the decoder's own backward reference frame.
    memcpy(v->output_src, v->backward_ref, sizeof(v->output_src));
  }
  void TearDown() override {
    if (v) pgstvideo_delete(v);
  }
  void fill(int y, int cb, int cr) {
    memset(v->output_src[0], y, (size_t)v->coded_width * v->coded_height);
    memset(v->output_src[1], cb, (size_t)v->chroma_width * v->chroma_height);
    memset(v->output_src[2], cr, (size_t)v->chroma_width * v->chroma_height);
  }
  // One row of the picture's width in MODEL, from a request of the whole
  // picture scaled to OUT_W.
  std::vector<uint8_t> rgb_row(int model, int out_w, size_t pixel_bytes) {
    // Eight spare bytes follow the row, and everything starts as 0xAA. A changed spare byte shows
    // a write past the end, and an unchanged first byte shows that a model wrote nothing.
    std::vector<uint8_t> row((size_t)out_w * pixel_bytes + 8, 0xAA);
    unsigned char *rows[1] = {row.data()};
    v->output_rows = rows;
    v->color_model = model;
    v->yuv_request = 0;
    v->in_x = v->in_y = 0;
    v->in_w = v->horizontal_size;
    // One source row and one output row, so the single pointer in rows is enough and row_table has
    // just the entry 0.
    v->in_h = 1;
    v->out_w = out_w;
    v->out_h = 1;
    // The tables depend on the output width, which changes between calls on the same decoder, so
    // the old pair is released before a new one is made.
    free(v->column_table);
    free(v->row_table);
    v->column_table = pgstvideo_get_scaletable(v->in_w, out_w);
    v->row_table = pgstvideo_get_scaletable(1, 1);
    pgstvideo_present_frame(v);
    return row;
  }
};

TEST_F(Output, RgbModelsFromFlatColours) {
  make(16, 16);
  struct Case {
    // Chroma of 128 is neutral and gives equal channels. Cr 255 drives red to its limit and lowers
    // green, leaving blue at 128; Cb 255 does the same with blue, so 255 comes first in the BGR
    // orders. The fourth byte is expected to be 0.
    int y, cb, cr, model;
    size_t bytes;
    std::vector<int> pixel;
  } cases[] = {
      {16, 128, 128, PGST_EXPANDED_RGB888, 3, {3, 3, 3}},
      {235, 128, 128, PGST_EXPANDED_RGB888, 3, {255, 255, 255}},
      {16, 128, 128, PGST_RGB888, 3, {16, 16, 16}},
      {235, 128, 128, PGST_RGB888, 3, {235, 235, 235}},
      {128, 128, 255, PGST_RGB888, 3, {255, 39, 128}},
      {128, 255, 128, PGST_BGR888, 3, {255, 85, 128}},
      {128, 255, 128, PGST_BGRA8888, 4, {255, 85, 128, 0}},
      {128, 128, 255, PGST_RGBA8888, 4, {255, 39, 128, 0}},
      {16, 128, 128, PGST_EXPANDED_BGRA8888, 4, {3, 3, 3, 0}},
  };
  for (const Case &c : cases) {
    fill(c.y, c.cb, c.cr);
    std::vector<uint8_t> row = rgb_row(c.model, 16, c.bytes);
    for (size_t i = 0; i < c.pixel.size(); i++)
      EXPECT_EQ(row[i], c.pixel[i])
          << "model " << c.model << " Y " << c.y << " byte " << i;
    EXPECT_EQ(row[16 * c.bytes], 0xAA)
        << "model " << c.model << " wrote past the row";
  }
}

TEST_F(Output, WideModelsAndModelsThatWriteNothing) {
  make(16, 16);
  fill(128, 128, 255);
  std::vector<uint8_t> row = rgb_row(PGST_RGB565, 16, 2);
  uint16_t word;
  memcpy(&word, row.data(), 2);
  // 0xF800 + 0x0120 + 0x0010 = 0xF930: red keeps 5 bits, green 6 and blue 5, the low bits being
  // cut off rather than rounded.
  EXPECT_EQ(word, ((255 & 0xF8) << 8) | ((39 & 0xFC) << 3) | (128 >> 3));
  row = rgb_row(PGST_RGBA16161616, 16, 8);
  uint16_t words[4];
  memcpy(words, row.data(), 8);
  // The 16-bit channels hold the 8-bit values as they are, not stretched to 65535.
  EXPECT_EQ(words[0], 255);
  EXPECT_EQ(words[1], 39);
  EXPECT_EQ(words[2], 128);
  EXPECT_EQ(words[3], 0);
  for (int model : {6, 12, 13, 14}) {
    row = rgb_row(model, 16, 4);
    EXPECT_EQ(row[0], 0xAA) << model;
  }
}

TEST_F(Output, ScaledRowsPickSourcePixels) {
  make(16, 16);
  fill(16, 128, 128);
  // A ramp in row 0 only, the one row that rgb_row asks for. It ends at 166, and with neutral
  // chroma PGST_RGB888 passes luma through, so a red byte tells which column it came from.
  for (int x = 0; x < 16; x++)
    v->output_src[0][x] = (unsigned char)(16 + 10 * x);
  std::vector<uint8_t> row = rgb_row(PGST_RGB888, 8, 3);
  for (int x = 0; x < 8; x++) EXPECT_EQ(row[3 * x], 16 + 20 * x) << x;
  row = rgb_row(PGST_RGB888, 32, 3);
  for (int x = 0; x < 32; x++) EXPECT_EQ(row[3 * x], 16 + 10 * (x / 2)) << x;
}

TEST_F(Output, FourFourFourIsNotConverted) {
  make(16, 16, 3);
  fill(128, 128, 128);
  std::vector<uint8_t> row = rgb_row(PGST_RGB888, 16, 3);
  EXPECT_EQ(row[0], 0xAA);
}

TEST_F(Output, YuvCropStartsChromaAtHalfTheRow) {
  make(32, 32);
  // Every row has its own value, Cb from 10 and Cr from 100, so an output byte names the plane and
  // source row it was read from.
  for (int r = 0; r < v->chroma_height; r++) {
    memset(v->output_src[1] + r * v->chroma_width, 10 + r,
           (size_t)v->chroma_width);
    memset(v->output_src[2] + r * v->chroma_width, 100 + r,
           (size_t)v->chroma_width);
  }
  for (int r = 0; r < v->coded_height; r++)
    memset(v->output_src[0] + r * v->coded_width, r, 32);
  std::vector<uint8_t> y(16 * 8), u(8 * 4, 0xEE), p(8 * 4, 0xEE);
  v->yuv_request = 1;
  v->y_out = y.data();
  v->u_out = u.data();
  v->v_out = p.data();
  // With a span of 0 the output rows are packed: 16 bytes apart for luma and 8 for chroma.
  v->row_span = 0;
  v->in_x = 4;
  v->in_y = 3;
  v->in_w = 16;
  v->in_h = 8;
  pgstvideo_present_frame(v);
  EXPECT_EQ(y[0], 3);
  // Output row 7 comes from source row 3 + 7 = 10. In the same way chroma output row 3 comes from
  // row 1 + 3 = 4, which holds 14 in Cb.
  EXPECT_EQ(y[16 * 7], 10);
  EXPECT_EQ(u[0], 11);  // chroma row 3 / 2 = 1
  EXPECT_EQ(u[8 * 3], 14);
  EXPECT_EQ(p[8], 102);
}

TEST_F(Output, YuvCropWiderThanThePictureFillsChromaWithGrey) {
  make(24, 16);  // coded 32 wide
  fill(50, 60, 70);
  std::vector<uint8_t> y(32 * 16), u(16 * 8, 0xEE), p(16 * 8, 0xEE);
  v->yuv_request = 1;
  v->y_out = y.data();
  v->u_out = u.data();
  v->v_out = p.data();
  v->row_span = 0;
  v->in_x = 0;
  v->in_y = 0;
  v->in_w = 32;
  v->in_h = 16;
  pgstvideo_present_frame(v);
  for (int r = 0; r < 8; r++) {
    // The picture's 24 columns make 12 of chroma, so column 11 is the last real one and columns 12
    // to 15 must be grey, neither 60 nor the 0xEE put there before.
    EXPECT_EQ(u[r * 16 + 11], 60) << r;
    for (int c = 12; c < 16; c++) {
      EXPECT_EQ(u[r * 16 + c], 128) << r << "," << c;
      EXPECT_EQ(p[r * 16 + c], 128) << r << "," << c;
    }
  }
}

TEST_F(Output, CropOutsideThePictureStaysInsideItsPlanes) {
  make(16, 16);
  fill(1, 2, 3);
  std::vector<uint8_t> y(64 * 64, 0xEE), u(32 * 32, 0xEE), p(32 * 32, 0xEE);
  v->yuv_request = 1;
  v->y_out = y.data();
  v->u_out = u.data();
  v->v_out = p.data();
  v->row_span = 64;
  v->in_x = 8;
  v->in_y = 8;
  v->in_w = 64;
  v->in_h = 64;
  pgstvideo_present_frame(
      v);  // under the address checker: no read past the planes
  // Only 8 columns remain to the right of column 8. Luma beyond them is left as the caller had it,
  // unlike chroma in the test above.
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[8], 0xEE);
}

struct Geometry {
  int width, height, mpeg2, progressive, chroma;
  int mb_width, mb_height, chroma_width, chroma_height;
};

TEST(VideoGeometry, MacroblockRowsAndPlaneSizes) {
  // Interlaced MPEG-2 heights round up to whole pairs of macroblock rows: 144 lines give 10 rows,
  // not 9, hence 160 chroma lines in 4:4:4. The 240 lines of the MPEG-1 case stay at 15 rows
  // although its progressive flag is 0; pairing would make them 16.
  const Geometry cases[] = {
      {720, 480, 1, 0, 1, 45, 30, 360, 240},
      {720, 576, 1, 1, 1, 45, 36, 360, 288},
      {1920, 1080, 1, 0, 1, 120, 68, 960, 544},
      {1920, 1080, 1, 1, 2, 120, 68, 960, 1088},
      {352, 240, 0, 0, 1, 22, 15, 176, 120},  // MPEG-1 is progressive
      {176, 144, 1, 0, 3, 11, 10, 176, 160},
  };
  for (const Geometry &g : cases) {
    pgst_t file{};
    pgst_vtrack_t track{};
    pgstvideo_t *v = pgstvideo_allocate_struct(&file, &track);
    v->horizontal_size = g.width;
    v->vertical_size = g.height;
    v->mpeg2 = g.mpeg2;
    v->prog_seq = g.progressive;
    v->chroma_format = g.chroma;
    ASSERT_EQ(pgstvideo_initdecoder(v), 0);
    EXPECT_EQ(v->mb_width, g.mb_width) << g.width << "x" << g.height;
    EXPECT_EQ(v->mb_height, g.mb_height) << g.width << "x" << g.height;
    EXPECT_EQ(v->chroma_width, g.chroma_width) << g.width << "x" << g.height;
    EXPECT_EQ(v->chroma_height, g.chroma_height) << g.width << "x" << g.height;
    // Only 4:2:2 reports a model of its own; the 4:4:4 case is expected to report PGST_YUV420P as
    // well.
    EXPECT_EQ(pgstvideo_colormodel(v),
              g.chroma == 2 ? PGST_YUV422P : PGST_YUV420P);
    pgstvideo_delete(v);
  }
}

TEST(VideoGeometry, SizesBeyondTheLimitGetNoFrameMemory) {
  pgst_t file{};
  pgst_vtrack_t track{};
  pgstvideo_t *v = pgstvideo_allocate_struct(&file, &track);
  // The same object is tried twice, so a refused size must leave it fit for another attempt and
  // for deletion without frame memory.
  for (int size : {0, 16383}) {
    v->horizontal_size = size;
    v->vertical_size = size;
    EXPECT_EQ(pgstvideo_initdecoder(v), 1) << size;
    EXPECT_EQ(v->decoder_ready, 0);
    EXPECT_EQ(v->frame_buffer[0], nullptr);
  }
  pgstvideo_delete(v);
}

class Cache : public ::testing::Test {
 protected:
  pgst_cache_t *c = pgst_new_cache();
  unsigned char y[16], u[4], v[4];
  void TearDown() override { pgst_delete_cache(c); }
  // Stores a frame of 16 + 4 + 4 = 24 bytes whose planes hold value, value + 1 and value + 2. The
  // arrays are reused by the next call, so the tests also rely on the cache keeping copies.
  void put(int64_t number, int value) {
    memset(y, value, sizeof(y));
    memset(u, value + 1, sizeof(u));
    memset(v, value + 2, sizeof(v));
    ASSERT_EQ(pgst_cache_put_frame(c, number, y, u, v, 16, 4, 4), 0);
  }
};

TEST_F(Cache, SecondPutOfAFrameKeepsTheFirstCopy) {
  put(5, 10);
  // The repeated number is accepted with 0, like a new one, and takes no second slot.
  put(5, 20);
  EXPECT_EQ(c->used, 1);
  unsigned char *py, *pu, *pv;
  ASSERT_EQ(pgst_cache_get_frame(c, 5, &py, &pu, &pv), 1);
  EXPECT_EQ(py[15], 10);
  EXPECT_EQ(pu[0], 11);
  EXPECT_EQ(pv[3], 12);
}

TEST_F(Cache, ResetForgetsFramesButKeepsTheirMemory) {
  put(1, 1);
  put(2, 2);
  pgst_reset_cache(c);
  unsigned char *py, *pu, *pv;
  EXPECT_EQ(pgst_cache_get_frame(c, 1, &py, &pu, &pv), 0);
  EXPECT_EQ(pgst_cache_has_frame(c, 2), 0);
  // Usage counts memory held, not frames that can be found: two frames of 24 bytes remain after
  // the reset.
  EXPECT_EQ(pgst_cache_usage(c), 2 * 24);
  put(7, 3);  // reuses the first slot
  EXPECT_EQ(pgst_cache_usage(c), 2 * 24);
  EXPECT_EQ(pgst_cache_has_frame(c, 7), 1);
}

TEST_F(Cache, GrowsFrom32To64SlotsAndMatchesAll64Bits) {
  for (int i = 0; i < 32; i++) put(i, i);
  EXPECT_EQ(c->slot_count, 32);
  // The 33rd frame doubles the slots. Its number has the same low 32 bits as frame 0, so a
  // comparison cut to 32 bits would confuse the two; 1 << 32 shares those bits as well but was not
  // stored, and must not be found.
  put((int64_t)1 << 33, 99);
  EXPECT_EQ(c->slot_count, 64);
  EXPECT_EQ(pgst_cache_has_frame(c, (int64_t)1 << 33), 1);
  EXPECT_EQ(pgst_cache_has_frame(c, 0), 1);
  EXPECT_EQ(pgst_cache_has_frame(c, ((int64_t)1 << 33) + 0), 1);
  EXPECT_EQ(pgst_cache_has_frame(c, ((int64_t)1 << 32)), 0);
  put(((int64_t)1 << 32) + 5, 1);  // low 32 bits equal frame 5's
  unsigned char *py, *pu, *pv;
  ASSERT_EQ(pgst_cache_get_frame(c, 5, &py, &pu, &pv), 1);
  // Frame 5 still holds 5 and not the 1 just stored, which also shows that its pixels survived the
  // growth.
  EXPECT_EQ(py[0], 5);
}

}  // namespace
