// Spatially scalable MPEG-2 pictures, which no encoder at hand writes: an I,
// a P and a B picture with the picture spatial scalable extension, holding
// one macroblock of every type their tables give. No lower layer is
// decoded, so what a macroblock takes from the lower layer is what the
// picture's memory held before, zero in a new decoder. The expected frames
// follow from the type and weight tables written out below in the standard's
// own columns, not from the decoder's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"
#include "videobits.h"

using pgsttest::Bytes;
using namespace pgsttest::bits;

namespace {

constexpr int kMbs = 20;  // one row of macroblocks
constexpr int kWidth = 16 * kMbs, kHeight = 16;
constexpr int kQuantCode = 8;

// A macroblock type as the standard's tables list it.
struct MbType {
  const char *code;
  int quant, forward, backward, pattern, intra, weight_code;
  int compatible;  // weight class 4: predicted from the lower layer alone
};

// Macroblock types of I, P and B pictures with spatial scalability.
const MbType kITypes[] = {
    {"1", 0, 0, 0, 1, 0, 0, 1},    {"01", 1, 0, 0, 1, 0, 0, 1},
    {"0011", 0, 0, 0, 0, 1, 0, 0}, {"0010", 1, 0, 0, 0, 1, 0, 0},
    {"0001", 0, 0, 0, 0, 0, 0, 1},
};
const MbType kPTypes[] = {
    {"10", 0, 1, 0, 1, 0, 0, 0},       {"011", 0, 1, 0, 1, 0, 1, 0},
    {"0000100", 0, 0, 0, 1, 0, 0, 0},  {"000111", 0, 0, 0, 1, 0, 1, 0},
    {"0010", 0, 1, 0, 0, 0, 0, 0},     {"0000111", 0, 0, 0, 0, 1, 0, 0},
    {"0011", 0, 1, 0, 0, 0, 1, 0},     {"010", 1, 1, 0, 1, 0, 0, 0},
    {"000100", 1, 0, 0, 1, 0, 0, 0},   {"0000110", 1, 0, 0, 0, 1, 0, 0},
    {"11", 1, 1, 0, 1, 0, 1, 0},       {"000101", 1, 0, 0, 1, 0, 1, 0},
    {"000110", 0, 0, 0, 0, 0, 1, 0},   {"0000101", 0, 0, 0, 1, 0, 0, 1},
    {"00000100", 1, 0, 0, 1, 0, 0, 1}, {"00000101", 0, 0, 0, 0, 0, 0, 1},
};
const MbType kBTypes[] = {
    {"10", 0, 1, 1, 0, 0, 0, 0},        {"11", 0, 1, 1, 1, 0, 0, 0},
    {"010", 0, 0, 1, 0, 0, 0, 0},       {"011", 0, 0, 1, 1, 0, 0, 0},
    {"0010", 0, 1, 0, 0, 0, 0, 0},      {"0011", 0, 1, 0, 1, 0, 0, 0},
    {"000110", 0, 0, 1, 0, 0, 1, 0},    {"000111", 0, 0, 1, 1, 0, 1, 0},
    {"000100", 0, 1, 0, 0, 0, 1, 0},    {"000101", 0, 1, 0, 1, 0, 1, 0},
    {"0000110", 0, 0, 0, 0, 1, 0, 0},   {"0000111", 1, 1, 1, 1, 0, 0, 0},
    {"0000100", 1, 1, 0, 1, 0, 0, 0},   {"0000101", 1, 0, 1, 1, 0, 0, 0},
    {"00000100", 1, 0, 0, 0, 1, 0, 0},  {"00000101", 1, 1, 0, 1, 0, 1, 0},
    {"000001100", 1, 0, 1, 1, 0, 1, 0}, {"000001110", 0, 0, 0, 1, 0, 0, 1},
    {"000001111", 1, 0, 0, 1, 0, 0, 1}, {"000001101", 0, 0, 0, 0, 0, 0, 1},
};

// Weights of the lower layer for the top and the bottom field, in halves,
// by weight code table index and weight code. Index 0 sends no code and
// weighs both fields by one half.
const int kWeights[4][4][2] = {
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
    {{0, 2}, {0, 1}, {1, 2}, {1, 1}},
    {{2, 0}, {1, 0}, {2, 1}, {1, 1}},
    {{2, 0}, {2, 1}, {1, 2}, {1, 1}},
};

// A frame as decode_planes gives it: Y, then Cb, then Cr.
struct Frame {
  Bytes px = Bytes(kWidth * kHeight * 3 / 2, 0);
  static int offset(int plane) {
    return plane == 0 ? 0
                      : kWidth * kHeight + (plane - 1) * kWidth * kHeight / 4;
  }
  uint8_t &at(int plane, int x, int y) {
    return px[offset(plane) + y * (plane ? kWidth / 2 : kWidth) + x];
  }
};

// Writes the macroblocks of one picture and models what they decode to.
class Picture {
 public:
  Picture(BitWriter &w, int index, const Frame *forward, const Frame *backward)
      : w_(w), index_(index), forward_(forward), backward_(backward) {}

  // Macroblock MB of type T; WEIGHT_CODE is sent when the type carries one
  // and the table index is not 0.
  void macroblock(int mb, const MbType &t, int weight_code, int increment = 1) {
    for (int skipped = mb - increment + 1; skipped < mb; skipped++)
      skip(skipped);
    w_.put(increment == 1 ? "1" : "011");
    w_.put(t.code);
    if (t.weight_code && index_) w_.put(weight_code, 2);
    if (t.quant) w_.put(kQuantCode, 5);
    if (t.intra) {
      intra(mb);
      return;
    }
    reset_dc();
    if (t.forward) w_.put("11");  // zero vector
    if (t.backward) w_.put("11");
    if (t.pattern) {
      w_.put("1010");  // coded block pattern: block 0 only
      w_.put("1010");  // run 0, level +1; end of block
    }
    int weights[2] = {0, 0};
    if (t.weight_code) {
      weights[0] = kWeights[index_][index_ ? weight_code : 0][0];
      weights[1] = kWeights[index_][index_ ? weight_code : 0][1];
    } else if (t.compatible) {
      weights[0] = weights[1] = 2;
    }
    predict(mb, t.forward || (forward_ && !backward_), t.backward, weights);
    if (t.pattern)
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
          uint8_t &p = frame.at(0, 16 * mb + x, y);
          p = (uint8_t)std::min(255, p + kResidual);
          residual_.push_back(Frame::offset(0) + y * kWidth + 16 * mb + x);
        }
  }

  Frame frame;
  std::vector<int> residual_;  // samples whose residual the transform rounds
  static constexpr int kResidual = 3;  // (2 + 1) x 16 x 16 / 32 / 8

 private:
  // A flat intra macroblock of values of its own.
  void intra(int mb) {
    int luma[4], chroma[2] = {80 + 4 * mb + 3 * index_, 170 - 3 * mb};
    for (int k = 0; k < 4; k++) luma[k] = 30 + 7 * mb + 3 * k + 5 * index_;
    for (int k = 0; k < 4; k++) {
      dc_block(w_, luma[k] - pred_[0], true);
      pred_[0] = luma[k];
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
          frame.at(0, 16 * mb + 8 * (k & 1) + x, 8 * (k >> 1) + y) =
              (uint8_t)luma[k];
    }
    for (int c = 0; c < 2; c++) {
      dc_block(w_, chroma[c] - pred_[1 + c], false);
      pred_[1 + c] = chroma[c];
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
          frame.at(1 + c, 8 * mb + x, y) = (uint8_t)chroma[c];
    }
  }

  // A skipped macroblock of a P picture: the forward reference, unweighted.
  void skip(int mb) {
    reset_dc();
    int weights[2] = {0, 0};
    predict(mb, true, false, weights);
  }

  // The prediction with zero vectors from the references; each field mixes
  // in the lower layer (zero) by its weight in halves.
  void predict(int mb, bool forward, bool backward, const int weights[2]) {
    for (int plane = 0; plane < 3; plane++) {
      int size = plane ? 8 : 16;
      for (int y = 0; y < size; y++)
        for (int x = size * mb; x < size * (mb + 1); x++) {
          int temporal = 0;
          if (forward && backward)
            temporal = (forward_->px[index(plane, x, y)] +
                        backward_->px[index(plane, x, y)] + 1) >>
                       1;
          else if (forward)
            temporal = forward_->px[index(plane, x, y)];
          else if (backward)
            temporal = backward_->px[index(plane, x, y)];
          int w = weights[y & 1];
          if (!forward && !backward) w = 2;  // nothing temporal in an I picture
          frame.at(plane, x, y) = (uint8_t)(w == 0   ? temporal
                                            : w == 1 ? (temporal + 1) >> 1
                                                     : 0);
        }
    }
  }

  static int index(int plane, int x, int y) {
    return Frame::offset(plane) + y * (plane ? kWidth / 2 : kWidth) + x;
  }
  void reset_dc() { pred_[0] = pred_[1] = pred_[2] = 128; }

  BitWriter &w_;
  int index_;
  const Frame *forward_, *backward_;
  int pred_[3] = {128, 128, 128};
};

// Picture header and coding extension of a frame picture of TYPE (1 I, 2 P,
// 3 B) with frame prediction and frame DCT only, and its spatial scalable
// extension with weight code table INDEX; then the slice header.
void picture_start(BitWriter &w, int type, int index) {
  picture(w, type == 3 ? 1 : 2 * (type - 1), type, 7);
  w.start_code(0xB5);
  w.put(8, 4);
  for (int direction = 0; direction < 2; direction++)
    for (int component = 0; component < 2; component++)
      w.put(type >= 2 + direction ? 1 : 15, 4);
  w.put(0, 2);  // 8-bit DC
  w.put(3, 2);  // frame picture
  w.put(0, 1);
  w.put(1, 1);  // frame prediction and frame DCT only
  w.put(0, 6);
  w.put(1, 1);  // progressive frame
  w.put(0, 1);
  w.start_code(0xB5);
  w.put(9, 4);
  w.put(0, 10);  // lower layer temporal reference
  w.put(1, 1);
  w.put(0, 15);
  w.put(1, 1);
  w.put(0, 15);
  w.put(index, 2);
  w.put(0, 2);
  slice_start(w, 1);
}

class SpatialScalable : public ::testing::TestWithParam<int> {
 protected:
  vztest::TempDir dir;
};

TEST_P(SpatialScalable, EveryMacroblockTypeDecodesByItsTable) {
  const int index = GetParam();
  BitWriter w;
  sequence(w, kWidth, kHeight, true, true);

  // I: the five types, then intra macroblocks to predict from
  picture_start(w, 1, index);
  Picture i(w, index, nullptr, nullptr);
  for (int mb = 0; mb < kMbs; mb++)
    i.macroblock(mb, mb < 5 ? kITypes[mb] : kITypes[2], mb % 4);

  // P: the sixteen types, a skipped macroblock, and forward copies
  picture_start(w, 2, index);
  Picture p(w, index, &i.frame, nullptr);
  for (int mb = 0; mb < 16; mb++) p.macroblock(mb, kPTypes[mb], mb % 4);
  p.macroblock(17, kPTypes[0], 0, 2);
  p.macroblock(18, kPTypes[4], 0);
  p.macroblock(19, kPTypes[4], 0);

  // B, shown between them: the twenty types
  picture_start(w, 3, index);
  Picture b(w, index, &i.frame, &p.frame);
  for (int mb = 0; mb < kMbs; mb++) b.macroblock(mb, kBTypes[mb], mb % 4);
  w.start_code(0xB7);

  std::string path = dir.file("spatial.m2v");
  ASSERT_TRUE(vztest::write_file(path, w.bytes().data(), w.bytes().size()));
  int frames = 0;
  Bytes ours = decode_planes(path, kWidth, kHeight, &frames);
  ASSERT_EQ(frames, 3);
  const size_t size = i.frame.px.size();
  ASSERT_EQ(ours.size(), 3 * size);

  const Picture *shown[3] = {&i, &b, &p};
  const char *names[3] = {"I", "B", "P"};
  for (int f = 0; f < 3; f++) {
    const Picture &want = *shown[f];
    std::vector<bool> rounded(size, false);
    for (int at : want.residual_) rounded[(size_t)at] = true;
    int wrong = 0;
    for (size_t k = 0; k < size; k++) {
      int got = ours[f * size + k], expected = want.frame.px[k];
      int tolerance = rounded[k] ? 1 : 0;
      if (std::abs(got - expected) > tolerance && wrong++ < 5) {
        int plane = k < (size_t)kWidth * kHeight ? 0 : k < size * 5 / 6 ? 1 : 2;
        int pos = (int)k - Frame::offset(plane),
            row = plane ? kWidth / 2 : kWidth;
        ADD_FAILURE() << names[f] << " picture, plane " << plane << " x "
                      << pos % row << " y " << pos / row << " (macroblock "
                      << pos % row / (plane ? 8 : 16) << "): " << got
                      << ", expected " << expected;
      }
    }
    EXPECT_EQ(wrong, 0) << names[f] << " picture";
  }
}

INSTANTIATE_TEST_SUITE_P(WeightTables, SpatialScalable,
                         ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "Index" + std::to_string(info.param);
                         });

}  // namespace
