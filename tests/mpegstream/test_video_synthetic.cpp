// Hand-made MPEG video streams for what the encoders at hand do not make:
// field pictures in both field orders, and motion vectors that point far
// outside the picture. Each stream is also decoded by ffmpeg, and the two
// decodes must agree where ffmpeg decodes rather than conceals.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "videobits.h"
#include "tests/support/testsupport.h"

using pgsttest::Bytes;
using pgsttest::Handle;
using namespace pgsttest::bits;

namespace {

// An intra macroblock of flat blocks: four luma values and one Cb and Cr
// value, coded against the slice's DC predictors PRED, after the address
// increment code ADDRESS.
void intra_macroblock(BitWriter &w, const int luma[4], int cb, int cr,
                      int pred[3], const char *address = "1") {
  w.put(address);
  w.put("1");  // intra
  for (int k = 0; k < 4; k++) {
    dc_block(w, luma[k] - pred[0], true);
    pred[0] = luma[k];
  }
  dc_block(w, cb - pred[1], false);
  pred[1] = cb;
  dc_block(w, cr - pred[2], false);
  pred[2] = cr;
}

// Picture coding extension of a field picture of TYPE (1 I, 2 P, 3 B): f_code
// 1 for the directions the type predicts from.
void field_coding_extension(BitWriter &w, int structure, int type) {
  w.start_code(0xB5);
  w.put(8, 4);
  w.put(type >= 2 ? 1 : 15, 4);
  w.put(type >= 2 ? 1 : 15, 4);
  w.put(type == 3 ? 1 : 15, 4);
  w.put(type == 3 ? 1 : 15, 4);
  w.put(0, 2);  // 8-bit DC
  w.put(structure, 2);
  w.put(0, 8);  // flags: top_field_first ... progressive_frame, composite
}

// Flat-block content of field FIELD of a frame 32 wide, its two
// macroblocks a row each: distinct per field, macroblock and block.
void field_values(int field, int mb, int luma[4], int &cb, int &cr) {
  for (int k = 0; k < 4; k++) luma[k] = 40 + 60 * field + 20 * mb + 6 * k;
  cb = 90 + 30 * field + 10 * mb;
  cr = 160 - 30 * field - 10 * mb;
}

void intra_field(BitWriter &w, int structure) {
  picture(w, 0, 1, 0);
  field_coding_extension(w, structure, 1);
  slice_start(w, 1);
  int pred[3] = {128, 128, 128};
  for (int mb = 0; mb < 2; mb++) {
    int luma[4], cb, cr;
    field_values(structure == 2, mb, luma, cb, cr);
    intra_macroblock(w, luma, cb, cr, pred);
  }
}

// A P field whose two macroblocks copy field SELECT with zero motion.
void predicted_field(BitWriter &w, int structure, int select) {
  picture(w, 2, 2, 7);
  field_coding_extension(w, structure, 2);
  slice_start(w, 1);
  for (int mb = 0; mb < 2; mb++) {
    w.put("1");    // address increment 1
    w.put("001");  // forward motion, nothing coded
    w.put(1, 2);   // field motion
    w.put(select, 1);
    w.put("1");  // horizontal motion code 0
    w.put("1");  // vertical motion code 0
  }
}

class Synthetic : public ::testing::Test {
 protected:
  vztest::TempDir dir;

  std::string write(const std::string &name, const Bytes &data) {
    std::string path = dir.file(name);
    EXPECT_TRUE(vztest::write_file(path, data.data(), data.size()));
    return path;
  }

  Bytes decode(const std::string &path, int width, int height, int *frames) {
    return decode_planes(path, width, height, frames);
  }

  Bytes ffmpeg_decode(const std::string &path) {
    std::string raw = dir.file("ffmpeg.yuv");
    EXPECT_EQ(vztest::run_command(
                  "ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                  " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " +
                  vztest::shell_quote(raw)),
              0);
    Bytes data;
    vztest::read_file(raw, data);
    return data;
  }
};

// Three frames of field pictures: I fields; P fields each copying a field
// with zero motion, the second from the opposite parity, which is the first
// field of its own frame; and B fields between them in display order.
struct FieldOrder {
  const char *name;
  int first, second;  // picture structures in stream order
};

// A B field whose macroblocks average field FORWARD of the earlier anchor
// with field BACKWARD of the later one, with zero motion.
void bidirectional_field(BitWriter &w, int structure, int forward,
                         int backward) {
  picture(w, 1, 3, 7);
  field_coding_extension(w, structure, 3);
  slice_start(w, 1);
  for (int mb = 0; mb < 2; mb++) {
    w.put("1");   // address increment 1
    w.put("10");  // forward and backward motion, nothing coded
    w.put(1, 2);  // field motion
    w.put(forward, 1);
    w.put("1");
    w.put("1");
    w.put(backward, 1);
    w.put("1");
    w.put("1");
  }
}

class FieldPictures : public Synthetic,
                      public ::testing::WithParamInterface<FieldOrder> {};

TEST_P(FieldPictures, DecodeLikeFfmpeg) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const FieldOrder &o = GetParam();
  BitWriter w;
  sequence(w, 32, 32, true);
  intra_field(w, o.first);
  intra_field(w, o.second);
  // first P field: the previous frame's other parity; second: the first
  // field of this frame
  int other_of_first = o.first == 1 ? 1 : 0;
  int other_of_second = o.second == 1 ? 1 : 0;
  predicted_field(w, o.first, other_of_first);
  predicted_field(w, o.second, other_of_second);
  // shown between the two: averages of the I frame's and the P frame's
  // fields of opposite parities
  bidirectional_field(w, o.first, 0, 1);
  bidirectional_field(w, o.second, 1, 0);
  w.start_code(0xB7);
  std::string path = write(std::string(o.name) + ".m2v", w.bytes());

  int frames = 0;
  Bytes ours = decode(path, 32, 32, &frames);
  EXPECT_EQ(frames, 3);
  Bytes theirs = ffmpeg_decode(path);
  ASSERT_EQ(theirs.size(), 3u * 32 * 48);
  EXPECT_TRUE(ours == theirs);
  // the rows of the first frame alternate between the two fields' values
  ASSERT_GE(ours.size(), 64u);
  EXPECT_EQ(ours[0], 40);
  EXPECT_EQ(ours[32], 100);
}

const FieldOrder kOrders[] = {{"top_first", 1, 2}, {"bottom_first", 2, 1}};

INSTANTIATE_TEST_SUITE_P(Orders, FieldPictures, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<FieldOrder> &info) {
                           return std::string(info.param.name);
                         });

// Picture coding extension of a P frame picture with field and frame DCT
// and prediction allowed.
void frame_coding_extension(BitWriter &w, int top_field_first) {
  w.start_code(0xB5);
  w.put(8, 4);
  w.put(1, 4);
  w.put(1, 4);
  w.put(15, 4);
  w.put(15, 4);
  w.put(0, 2);
  w.put(3, 2);  // frame picture
  w.put(top_field_first, 1);
  w.put(0, 9);  // frame_pred_frame_dct 0 ... composite 0
}

// A P frame picture of 2 x 2 macroblocks predicted with dual prime: the top
// row moves half a field line down with dmvector +1, the bottom row half a
// line up with dmvector 0, so that every read stays inside the fields.
void dual_prime_frame(BitWriter &w, int top_field_first) {
  picture(w, 1, 2, 7);
  frame_coding_extension(w, top_field_first);
  for (int row = 0; row < 2; row++) {
    slice_start(w, row + 1);
    for (int mb = 0; mb < 2; mb++) {
      w.put("1");    // address increment 1
      w.put("001");  // forward motion, nothing coded
      w.put(3, 2);   // dual prime
      w.put("1");    // horizontal motion code 0
      w.put("0");    // horizontal dmvector 0
      if (mb == 0)
        w.put(row == 0 ? "010" : "011");  // vertical motion code +1 / -1
      else
        w.put("1");
      w.put(row == 0 ? "10" : "0");  // vertical dmvector +1 / 0
    }
  }
}

// A P field whose macroblocks take their upper half from field 0 and their
// lower half from field 1 of the reference, with zero motion.
void sixteen_by_eight_field(BitWriter &w, int structure) {
  picture(w, 2, 2, 7);
  field_coding_extension(w, structure, 2);
  slice_start(w, 1);
  for (int mb = 0; mb < 2; mb++) {
    w.put("1");
    w.put("001");
    w.put(2, 2);  // 16x8 motion
    for (int half = 0; half < 2; half++) {
      w.put(half, 1);
      w.put("1");
      w.put("1");
    }
  }
}

class MotionKinds : public Synthetic,
                    public ::testing::WithParamInterface<int> {};

TEST_P(MotionKinds, DualPrimeAndSixteenByEightDecodeLikeFfmpeg) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  BitWriter w;
  sequence(w, 32, 32, true);
  intra_field(w, 1);
  intra_field(w, 2);
  dual_prime_frame(w, GetParam());
  sixteen_by_eight_field(w, 1);
  sixteen_by_eight_field(w, 2);
  w.start_code(0xB7);
  std::string path = write("motion.m2v", w.bytes());
  int frames = 0;
  Bytes ours = decode(path, 32, 32, &frames);
  EXPECT_EQ(frames, 3);
  Bytes theirs = ffmpeg_decode(path);
  ASSERT_EQ(theirs.size(), 3u * 32 * 48);
  EXPECT_TRUE(ours == theirs);
  // the dual-prime frame mixes the fields: it is no copy of the intra frame
  EXPECT_FALSE(Bytes(ours.begin(), ours.begin() + 1536) ==
               Bytes(ours.begin() + 1536, ours.begin() + 3072));
}

INSTANTIATE_TEST_SUITE_P(TopFieldFirst, MotionKinds, ::testing::Values(1, 0));

// An MPEG-1 P picture whose only macroblock carries a vector of 480 pixels
// right and down in a 16 x 16 picture: prediction stays inside the
// reference, which here is one flat colour, so the P frame repeats it.
TEST_F(Synthetic, VectorFarOutsideThePictureReadsOnlyTheReference) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  BitWriter w;
  sequence(w, 16, 16, false);
  picture(w, 0, 1, 0);
  slice_start(w, 1);
  int pred[3] = {128, 128, 128};
  const int luma[4] = {200, 200, 200, 200};
  intra_macroblock(w, luma, 60, 180, pred);
  picture(w, 1, 2, 7);
  slice_start(w, 1);
  w.put("1");    // address increment 1
  w.put("001");  // forward motion, nothing coded
  for (int component = 0; component < 2; component++) {
    w.put("0000001101");  // motion code 15 ...
    w.put(0, 1);          // ... positive
    w.put(63, 6);         // residual: (14 << 6) + 63 + 1 = 960 half samples
  }
  w.start_code(0xB7);
  std::string path = write("far.m1v", w.bytes());

  int frames = 0;
  Bytes ours = decode(path, 16, 16, &frames);
  ASSERT_EQ(frames, 2);  // the last anchor is shown too
  Bytes first(ours.begin(), ours.begin() + 384),
      second(ours.begin() + 384, ours.end());
  EXPECT_TRUE(first == second);
  EXPECT_EQ(second[0], 200);
  EXPECT_EQ(second[256], 60);
  EXPECT_EQ(second[320], 180);
  // ffmpeg conceals such a macroblock rather than predicting it, so only
  // the intra frame is compared with its decode
  Bytes theirs = ffmpeg_decode(path);
  ASSERT_GE(theirs.size(), 384u);
  EXPECT_TRUE(first == Bytes(theirs.begin(), theirs.begin() + 384));
}

// Slices of damaged MPEG-1 intra pictures of one macroblock row, four
// macroblocks wide: each slice gives its first macroblock by an address
// increment and codes COUNT flat ones of its own value. Slices that cover
// the same macroblocks are decoded in stream order whatever the number of
// slice threads, so the later one's macroblocks are shown.
struct SliceRun {
  int first, count, value;
};
struct OverlapCase {
  const char *name;
  std::vector<SliceRun> slices;
  int shown[4];  // the luma value each macroblock shows
};
const OverlapCase kOverlaps[] = {
    {"apart", {{0, 2, 50}, {2, 2, 150}}, {50, 50, 150, 150}},
    {"same_start", {{0, 4, 50}, {0, 2, 150}}, {150, 150, 50, 50}},
    {"runs_into_next", {{0, 4, 50}, {2, 1, 150}}, {50, 50, 150, 50}},
    {"starts_before_earlier", {{2, 2, 50}, {0, 3, 150}}, {150, 150, 150, 50}},
    {"restarts_a_kept_one",
     {{0, 1, 50}, {1, 3, 100}, {1, 1, 150}},
     {50, 150, 100, 100}},
    {"three_on_one",
     {{0, 4, 50}, {1, 2, 100}, {0, 1, 150}},
     {150, 100, 100, 50}},
};

void PrintTo(const OverlapCase &c, std::ostream *os) { *os << c.name; }

class SliceOverlap : public Synthetic,
                     public ::testing::WithParamInterface<OverlapCase> {
 protected:
  // Luma and chroma planes of every frame, decoded on CPUS slice decoders.
  Bytes decode_on(const std::string &path, int cpus) {
    Bytes out;
    Handle h(path);
    EXPECT_NE(h.file, nullptr);
    if (!h.file) return out;
    pgst_set_cpus(h.file, cpus);
    pgstvideo_t *v = h.file->vtrack[0]->video;
    for (;;) {
      char *y, *u, *p;
      if (pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0) || !y) break;
      out.insert(out.end(), y, y + v->coded_width * 16);
      out.insert(out.end(), u, u + v->chroma_width * 8);
      out.insert(out.end(), p, p + v->chroma_width * 8);
    }
    return out;
  }
};

TEST_P(SliceOverlap, TwoThreadsDecodeAsOne) {
  const OverlapCase &c = GetParam();
  const int kPictures = 24;
  BitWriter w;
  sequence(w, 64, 16, false);
  for (int n = 0; n < kPictures; n++) {
    picture(w, n, 1, 0);
    for (const SliceRun &s : c.slices) {
      slice_start(w, 1);
      int pred[3] = {128, 128, 128};
      const char *first[] = {"1", "011", "010", "0011"};
      for (int k = 0; k < s.count; k++) {
        const int luma[4] = {s.value + n, s.value + n, s.value + n,
                             s.value + n};
        intra_macroblock(w, luma, 100 + n, 140 - n, pred,
                         k ? "1" : first[s.first]);
      }
    }
  }
  w.start_code(0xB7);
  std::string path = write(std::string(c.name) + ".m1v", w.bytes());

  Bytes one = decode_on(path, 1);
  const size_t frame = 64 * 16 + 2 * 32 * 8;
  ASSERT_EQ(one.size(), frame * kPictures);
  for (int n = 0; n < kPictures; n++)
    for (int mb = 0; mb < 4; mb++)
      ASSERT_EQ(one[frame * n + 16 * mb], c.shown[mb] + n)
          << "picture " << n << " macroblock " << mb;
  for (int run = 0; run < 20; run++)
    ASSERT_TRUE(decode_on(path, 2) == one) << "run " << run;
}

INSTANTIATE_TEST_SUITE_P(Slices, SliceOverlap, ::testing::ValuesIn(kOverlaps),
                         [](const ::testing::TestParamInfo<OverlapCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
