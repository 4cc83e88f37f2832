// The encoder's fast paths held against their plain forms: the
// single-precision forward transform within one of the double-precision
// one; the quantiser, the inverse transform and the byte-plane motion
// search giving exactly what the plain code gives; the one-pass frame flow
// writing what the two-pass flow writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "movcore/mpeg4enc/encore.h"
#include "movcore/mpeg4enc/mpeg4enc.h"

namespace {

// Runs BODY with the plain paths forced on or off, restoring the default.
template <typename F>
void with_plain(bool plain, F body)
{
  mpeg4enc_set_plain(plain);
  body();
  mpeg4enc_set_plain(0);
}

uint32_t next(uint32_t &state)
{
  state ^= state << 13, state ^= state >> 17, state ^= state << 5;
  return state;
}

// Closes the streams two vector writers wrote for one case and expects the
// same bytes, more than MIN_BYTES of them, and neither stream overflowed.
void expect_same_streams(const char *name, const std::vector<unsigned char> &plain,
                         Bitstream &plain_bs, const std::vector<unsigned char> &fast,
                         Bitstream &fast_bs, long min_bytes)
{
  long plain_length = Bitstream_Close(&plain_bs), fast_length = Bitstream_Close(&fast_bs);
  EXPECT_GT(plain_length, min_bytes) << name;
  EXPECT_EQ(fast_length, plain_length) << name;
  if(fast_length == plain_length) {
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + plain_length, fast.begin())) << name;
  }
  EXPECT_FALSE(plain_bs.overflow || fast_bs.overflow) << name;
}

// Residual-like and picture-like blocks, smooth and sharp, up to the
// extremes of both ranges.
TEST(Mpeg4EncFast, TransformStaysWithinOneOfDoublePrecision)
{
  struct Kind {
    const char *name;
    int low, high;  // sample range
    bool smooth;
  };
  const Kind kinds[] = {{"picture noise", 0, 255, false},
                        {"residual noise", -255, 255, false},
                        {"small residual", -8, 8, false},
                        {"picture gradient", 0, 255, true},
                        {"residual extremes", -255, 255, true}};
  uint32_t state = 12345;
  for(const Kind &k : kinds) {
    int differing = 0, worst = 0, blocks = 500;  // coefficients
    for(int n = 0; n < blocks; n++) {
      int16_t plain[64], fast[64];
      int a = int(next(state) % 17) - 8, b = int(next(state) % 17) - 8;
      for(int i = 0; i < 64; i++) {
        int v;
        if(!k.smooth)
          v = k.low + int(next(state) % uint32_t(k.high - k.low + 1));
        else if(k.low < 0)
          v = ((i >> 3) + (i & 7) + n) % 2 ? k.high : k.low;  // checkerboard
        else
          v = 128 + a * (i >> 3) + b * (i & 7);
        plain[i] = fast[i] = int16_t(v < k.low ? k.low : v > k.high ? k.high : v);
      }
      with_plain(true, [&] { fdct_enc(plain); });
      with_plain(false, [&] { fdct_enc(fast); });
      for(int i = 0; i < 64; i++) {
        int d = std::abs(plain[i] - fast[i]);
        if(d > worst) worst = d;
        differing += d != 0;
      }
    }
    EXPECT_LE(worst, 1) << k.name;
    // Off by one only where the exact value sits on a rounding step (the
    // halves of the coefficients whose factors are rational).
    EXPECT_LE(differing, blocks * 64 / 100) << k.name;
  }
}

// Every 16-bit coefficient at every quantizer, intra and inter, luminance
// and chrominance.
TEST(Mpeg4EncFast, ReciprocalQuantiserMatchesTheDivisions)
{
  for(int mode : {0, 1})
    for(int type : {1, 2})
      for(int q = 1; q <= 31; q++)
        for(int base = -32768; base < 32768; base += 64) {
          int16_t coeff16[64];
          int coeff[64], plain[64], fast[64];
          for(int i = 0; i < 64; i++) {
            coeff16[i] = int16_t(base + i);
            // The DC of an intra block is never negative.
            if(mode == 0 && i == 0) coeff16[i] = int16_t(std::abs(base) % 2048);
            coeff[i] = coeff16[i];
          }
          BlockQuantH263(coeff, q, mode, type, plain);
          BlockQuantH263Fast(coeff16, q, mode, type, fast);
          for(int i = 0; i < 64; i++)
            ASSERT_EQ(plain[i], fast[i])
                << "mode " << mode << " type " << type << " q " << q << " coeff " << coeff[i];
        }
}

// The inverse transform is the decoder's, so its fast form must match the
// plain one to the bit: on what the encoder feeds it (dequantised levels of
// picture and residual blocks at every quantizer) and on every single
// coefficient at both extremes.
TEST(Mpeg4EncFast, InverseTransformMatchesThePlainOne)
{
  std::vector<std::vector<int16_t>> inputs;
  uint32_t state = 777;
  for(int q = 1; q <= 31; q++)
    for(int n = 0; n < 40; n++) {
      int16_t block[64];
      bool residual = n % 2, intra = !residual;
      for(int i = 0; i < 64; i++)
        block[i] = int16_t(residual ? int(next(state) % 511) - 255 : int(next(state) % 256));
      with_plain(true, [&] { fdct_enc(block); });
      int coeff[64], levels[64] = {0}, rebuilt[64];
      for(int i = 0; i < 64; i++) coeff[i] = block[i];
      BlockQuantH263(coeff, q, intra ? 0 : 1, 1, levels);
      BlockDequantH263(levels, q, intra ? 0 : 1, 1, rebuilt, 8);
      inputs.emplace_back(rebuilt, rebuilt + 64);
    }
  for(int at = 0; at < 64; at++)
    for(int v : {2047, -2048}) {
      std::vector<int16_t> one(64, 0);
      one[at] = int16_t(v);
      inputs.push_back(one);
    }
  for(size_t n = 0; n < inputs.size(); n++) {
    std::vector<int16_t> plain = inputs[n], fast = inputs[n];
    with_plain(true, [&] { idct_enc(plain.data()); });
    with_plain(false, [&] { idct_enc(fast.data()); });
    ASSERT_EQ(fast, plain) << "input " << n;
  }
}

// The shortcut for blocks whose only coefficient is the DC gives what the
// whole inverse transform gives, for every DC the dequantiser can leave.
TEST(Mpeg4EncFast, LoneDcInverseTransformMatchesTheWholeOne)
{
  for(int dc = -2048; dc <= 2047; dc++) {
    int16_t whole[64] = {int16_t(dc)}, lone[64] = {int16_t(dc)};
    idct_enc(whole);
    idct_enc_dc(lone);
    ASSERT_TRUE(std::equal(whole, whole + 64, lone)) << "DC " << dc;
  }
}

// A source and a prediction picture of W x H, initialised, the source's
// samples also as bytes (Y, then U and V), and the planes' samples.
struct MacroblockVops {
  MacroblockVops(int w, int h)
      : w(w),
        h(h),
        source(AllocVop(w, h)),
        prediction(AllocVop(w, h)),
        source8(size_t(w) * h * 3 / 2)
  {
    init_vop(source), init_vop(prediction);
    Image *own[3] = {GetVopY(source), GetVopU(source), GetVopV(source)};
    Image *predicted[3] = {GetVopY(prediction), GetVopU(prediction), GetVopV(prediction)};
    for(int k = 0; k < 3; k++) {
      planes[k] = (int16_t *)GetImageData(own[k]);
      pred[k] = (int16_t *)GetImageData(predicted[k]);
    }
  }
  ~MacroblockVops() { FreeVop(source), FreeVop(prediction); }
  // Sample AT of plane K: its prediction, and the source both in the 16-bit
  // plane and in the bytes.
  void set(int k, size_t at, int predicted, int sample)
  {
    pred[k][at] = int16_t(predicted);
    planes[k][at] = int16_t(sample);
    source8[(k ? size_t(w) * h + (k - 1) * size_t(w) * h / 4 : 0) + at] = uint8_t(sample);
  }
  // Sets every sample of the three planes to the prediction and the source
  // that SAMPLE(B) gives for a sample of block B of the macroblock at
  // (16, 16) (4 and 5 its chrominance), drawn plane by plane in raster
  // order.
  template <typename Sample>
  void fill(Sample sample)
  {
    for(int k = 0; k < 3; k++) {
      int line = k ? w / 2 : w, rows = k ? h / 2 : h;
      for(int y = 0; y < rows; y++)
        for(int x = 0; x < line; x++) {
          std::pair<int, int> p = sample(k ? 3 + k : (y >= 24) * 2 + (x >= 24));
          set(k, size_t(y) * line + x, p.first, p.second);
        }
    }
  }
  // The prediction of the macroblock at (16, 16) as its own buffer holds it.
  std::vector<int16_t> own_prediction() const
  {
    std::vector<int16_t> own(MB_PREDICTION_SIZE);
    for(int j = 0; j < 16; j++)
      for(int i = 0; i < 16; i++) {
        own[16 * j + i] = pred[0][(16 + j) * w + 16 + i];
        if(i < 8 && j < 8)
          for(int k = 1; k < 3; k++)
            own[192 + 64 * k + 8 * j + i] = pred[k][(8 + j) * (w / 2) + 8 + i];
      }
    return own;
  }
  // That macroblock coded as inter at Q, beside the 16-bit planes (into a
  // reference) and from its own buffer into the bytes alone.
  struct Coded {
    int cbp;
    int levels[6 * 64];
    std::vector<uint8_t> bytes;
  };
  // Whether a macroblock coded from the buffered prediction came out as the
  // one coded beside the planes: its pattern, levels and rebuilt bytes.
  static ::testing::AssertionResult alike(const Coded &buffered, const Coded &beside)
  {
    if(buffered.cbp != beside.cbp)
      return ::testing::AssertionFailure() << "patterns " << buffered.cbp << " and " << beside.cbp;
    if(!std::equal(buffered.levels, buffered.levels + 6 * 64, beside.levels))
      return ::testing::AssertionFailure() << "the levels differ";
    if(buffered.bytes != beside.bytes) return ::testing::AssertionFailure() << "the bytes differ";
    return ::testing::AssertionSuccess();
  }
  void code_inter_both_ways(int q, Coded &beside, Coded &buffered) const
  {
    Vop *reference = AllocVop(w + 32, h + 32);
    init_vop(reference);
    std::vector<int16_t> own = own_prediction();
    beside.bytes.assign(BytePlanesSize(w, h), 0);
    buffered.bytes.assign(beside.bytes.size(), 0);
    beside.cbp = CodeMBInto(source, source8.data(), reference, beside.bytes.data(), prediction, 16,
                            16, w, q, MB_MODE_INTER, beside.levels);
    buffered.cbp = CodeMBPredicted(source, source8.data(), nullptr, buffered.bytes.data(),
                                   own.data(), 16, 16, w, q, MB_MODE_INTER, buffered.levels);
    FreeVop(reference);
  }
  int w, h;
  Vop *source, *prediction;
  std::vector<uint8_t> source8;
  int16_t *planes[3], *pred[3];
};

// A macroblock rebuilt into the bytes alone comes out as the bytes written
// beside the 16-bit planes, and so does one predicted from its own buffer
// instead of the prediction picture: intra and inter, plain and fast, from
// fine to coarse quantizers, on noise whose decoded sums pass both ends of
// the sample range.
TEST(Mpeg4EncFast, BytesAloneRebuildAsBesideThePlanes)
{
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  Vop *source = vops.source, *prediction = vops.prediction;
  std::vector<uint8_t> &source8 = vops.source8;
  uint32_t state = 31;
  int16_t **planes = vops.planes, **pred = vops.pred;
  for(size_t i = 0, k = 0; k < 3; k++)
    for(size_t n = 0; n < (k ? size_t(w) * h / 4 : size_t(w) * h); n++, i++) {
      source8[i] = uint8_t(next(state) % 2 ? 250 + next(state) % 6 : next(state) % 6);
      planes[k][n] = source8[i];
      pred[k][n] = int16_t(next(state) % 256);
    }
  for(bool plain : {true, false})
    for(int q : {1, 4, 31})
      for(int mode : {MB_MODE_INTRA, MB_MODE_INTER}) {
        Vop *reference = AllocVop(w + 32, h + 32);
        init_vop(reference);
        std::vector<uint8_t> beside(BytePlanesSize(w, h)), alone(beside.size()),
            buffered(beside.size());
        int levels_beside[6 * 64], levels_alone[6 * 64], levels_buffered[6 * 64];
        const Vop *p = mode == MB_MODE_INTRA ? nullptr : prediction;
        // The same prediction as the macroblock's own buffer: zero for an
        // intra macroblock, as the search leaves it.
        std::vector<int16_t> own =
            p ? vops.own_prediction() : std::vector<int16_t>(MB_PREDICTION_SIZE, 0);
        with_plain(plain, [&] {
          CodeMBInto(source, source8.data(), reference, beside.data(), p, 16, 16, w, q, mode,
                     levels_beside);
          CodeMBInto(source, source8.data(), nullptr, alone.data(), p, 16, 16, w, q, mode,
                     levels_alone);
          CodeMBPredicted(source, source8.data(), nullptr, buffered.data(), own.data(), 16, 16, w,
                          q, mode, levels_buffered);
        });
        EXPECT_TRUE(std::equal(levels_alone, levels_alone + 6 * 64, levels_beside))
            << "plain " << plain << " q " << q << " mode " << mode;
        EXPECT_TRUE(std::equal(levels_buffered, levels_buffered + 6 * 64, levels_beside))
            << "plain " << plain << " q " << q << " mode " << mode;
        EXPECT_EQ(alone, beside) << "plain " << plain << " q " << q << " mode " << mode;
        EXPECT_EQ(buffered, beside) << "plain " << plain << " q " << q << " mode " << mode;
        // The macroblock did reach both ends.
        EXPECT_TRUE(std::count(alone.begin(), alone.end(), 0) > 0 &&
                    std::count(alone.begin(), alone.end(), 255) > 0);
        FreeVop(reference);
      }
}

// A macroblock predicted from its own buffer and rebuilt into the bytes
// alone, whose blocks' residuals are flat steps of -6 to 6 on a little grain
// (their DC coefficients land on both sides of the quantiser's first step,
// exactly on it for q 13 and 16), gives the levels, the coded pattern and
// the samples of the same macroblock coded beside the 16-bit planes: blocks
// left without levels take their prediction as it is.
TEST(Mpeg4EncFast, SmallResidualsRebuildAsBesideThePlanes)
{
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  uint32_t state = 77;
  int empty = 0, coded = 0;
  for(int q : {1, 3, 4, 8, 13, 16, 31})
    for(int n = 0; n < 6; n++) {
      // Block B of the macroblock at (16, 16) steps by K(B); the grain is
      // at most one either way, and only where N is odd.
      auto step = [&](int b) { return (n * 6 + b) % 13 - 6; };
      vops.fill([&](int b) {
        int base = 40 + int(next(state) % 176);
        int grain = n % 2 ? int(next(state) % 3) - 1 : 0;
        return std::make_pair(base, base + step(b) + grain);
      });
      MacroblockVops::Coded beside, buffered;
      vops.code_inter_both_ways(q, beside, buffered);
      EXPECT_TRUE(MacroblockVops::alike(buffered, beside)) << "q " << q << " case " << n;
      for(int b = 0; b < 6; b++) (beside.cbp & (0x20 >> b) ? coded : empty)++;
    }
  // Both kinds of block were met, often.
  EXPECT_GE(empty, 40);
  EXPECT_GE(coded, 40);
}

// Inter residuals shaped so that the largest coefficient is about what the
// first pass of the forward transform can tell of it: one column of the
// block (the first, where the first horizontal basis function peaks) holds
// a vertical basis function's signs, or a constant, at amplitudes swept in
// eighths across the quantiser's first step; a few grains of noise besides;
// and whole blocks of one two-dimensional basis function (flat among them),
// rounded, whose rows of first-pass outputs are as long as their largest
// coefficient, at amplitudes swept in 32nds. The blocks coded without their
// second pass (or without levels at all) give what the full transform,
// quantiser and rebuild beside the 16-bit planes give, and both sides of
// the first step are met for every quantizer: a bound looser by a few per
// cent would drop a level.
TEST(Mpeg4EncFast, ResidualsAroundTheFirstStepRebuildAsBesideThePlanes)
{
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  struct Shape {
    const char *name;
    int basis;           // vertical basis function whose signs the column takes, -1 for noise
    bool grain;          // plus or minus one on a few other samples
    int v = -1, u = -1;  // the whole block's basis function instead, when set
  };
  const Shape shapes[] = {{"constant column", 0, false},
                          {"first basis column", 1, false},
                          {"last basis column", 7, false},
                          {"first basis column on grain", 1, true},
                          {"noise", -1, false},
                          {"flat block", -1, false, 0, 0},
                          {"basis 1, 1", -1, false, 1, 1},
                          {"basis 0, 3", -1, false, 0, 3},
                          {"basis 6, 2", -1, false, 6, 2}};
  uint32_t state = 9001;
  for(int q : {1, 2, 5, 13, 31})
    for(const Shape &shape : shapes) {
      int empty = 0, coded = 0;
      // The largest coefficient is at most about 1.4 times the amplitude.
      int step = 2 * q + (q / 2), top = 8 * (step + 2);
      for(int eighths = 0; eighths <= top; eighths++) {
        int amplitude = eighths / 8, extra = eighths % 8;
        for(int k = 0; k < 3; k++) {
          int line = k ? w / 2 : w, rows = k ? h / 2 : h;
          for(int y = 0; y < rows; y++)
            for(int x = 0; x < line; x++) {
              size_t at = size_t(y) * line + x;
              int r = 0, by = y % 8;
              if(shape.v >= 0) {
                double c = std::cos((2 * by + 1) * shape.v * M_PI / 16) *
                           std::cos((2 * (x % 8) + 1) * shape.u * M_PI / 16);
                r = int(std::lround(eighths * c / 32));
              } else if(shape.basis >= 0 && x % 8 == 0) {
                double c = std::cos((2 * by + 1) * shape.basis * M_PI / 16);
                r = (amplitude + (by < extra)) * (c < 0 ? -1 : 1);
              } else if(shape.basis < 0) {
                r = int(next(state) % (2 * amplitude + 1)) - amplitude;
              } else if(shape.grain && next(state) % 8 == 0) {
                r = next(state) % 2 ? 1 : -1;
              }
              int predicted = 100 + int(next(state) % 40);
              vops.set(k, at, predicted, predicted + r);
            }
        }
        MacroblockVops::Coded beside, buffered;
        vops.code_inter_both_ways(q, beside, buffered);
        ASSERT_TRUE(MacroblockVops::alike(buffered, beside))
            << shape.name << " q " << q << " amplitude " << eighths / 8.0;
        for(int b = 0; b < 6; b++) (beside.cbp & (0x20 >> b) ? coded : empty)++;
      }
      // The sweep crossed the first step.
      EXPECT_GT(empty, 0) << shape.name << " q " << q;
      EXPECT_GT(coded, 0) << shape.name << " q " << q;
    }
}

// Inter blocks whose only level is their DC: flat residuals from -255 to
// 255 (some on grain too faint for a level of its own), on predictions
// near both ends of the sample range so that the decoded DC pushes the
// rebuilt samples past them, for every quantizer. The buffered coding into
// the bytes alone, which rebuilds such a block from its prediction and the
// DC's spread, gives the levels, the pattern and the samples of the whole
// quantiser, dequantiser and inverse transform beside the 16-bit planes.
TEST(Mpeg4EncFast, LoneDcLevelsRebuildAsBesideThePlanes)
{
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  const int steps[] = {-255, -254, -201, -128, -100, -64, -33, -17, -9,  -5,  -2,
                       0,    2,    5,    9,    17,   33,  64,  100, 128, 201, 255};
  const int count = int(sizeof(steps) / sizeof(steps[0]));
  uint32_t state = 5150;
  int lone = 0;
  for(int q = 1; q <= 31; q++)
    for(int n = 0; n < 8; n++) {
      // Block B takes step (N * 6 + B * 7 + Q) of the table; odd N add
      // grain of one here and there.
      auto step = [&](int b) { return steps[(n * 6 + b * 7 + q) % count]; };
      vops.fill([&](int b) {
        int r = step(b);
        int grain = n % 2 && next(state) % 8 == 0 ? int(next(state) % 3) - 1 : 0;
        // Predictions close to the end the step moves away from.
        int low = r < 0 ? -r : 0, high = r > 0 ? 255 - r : 255;
        int predicted = n % 4 < 2
                            ? (r < 0 ? low + int(next(state) % 3) : high - int(next(state) % 3))
                            : low + int(next(state) % (high - low + 1));
        return std::make_pair(predicted, std::min(255, std::max(0, predicted + r + grain)));
      });
      MacroblockVops::Coded beside, buffered;
      vops.code_inter_both_ways(q, beside, buffered);
      ASSERT_TRUE(MacroblockVops::alike(buffered, beside)) << "q " << q << " case " << n;
      for(int b = 0; b < 6; b++) {
        const int *l = beside.levels + 64 * b;
        lone += l[0] != 0 && std::count(l + 1, l + 64, 0) == 63;
      }
    }
  // Most blocks had their DC alone.
  EXPECT_GE(lone, 31 * 8 * 6 / 2);
}

// Wherever the fast and the plain coding of a macroblock reach the same
// levels (their forward transforms differ by a hair), they decode them to
// the same samples: the fast path dequantises while it quantises. Intra
// and inter, fine to coarse quantizers, on residuals that reach both ends
// of their range, where coarse levels pass the largest coefficient.
TEST(Mpeg4EncFast, FastRebuildMatchesThePlainFromTheSameLevels)
{
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  Vop *source = vops.source, *prediction = vops.prediction;
  std::vector<uint8_t> &source8 = vops.source8;
  int16_t **planes = vops.planes, **pred = vops.pred;
  uint32_t state = 4242;
  int same = 0, trials = 0;
  for(int q : {1, 2, 5, 12, 17, 31})
    for(int mode : {MB_MODE_INTRA, MB_MODE_INTER})
      for(int n = 0; n < 12; n++) {
        // Smooth halves of opposite extremes give large low coefficients,
        // noise gives many small ones.
        for(size_t i = 0, k = 0; k < 3; k++) {
          size_t count = k ? size_t(w) * h / 4 : size_t(w) * h, line = k ? w / 2 : w;
          for(size_t at = 0; at < count; at++, i++) {
            bool left = at % line < line / 2;
            int v = n % 3 == 0   ? (left ? 255 : 0)
                    : n % 3 == 1 ? int(next(state) % 256)
                                 : (left ? 250 : 5) + int(next(state) % 5);
            source8[i] = uint8_t(v);
            planes[k][at] = int16_t(v);
            pred[k][at] = int16_t(n % 3 == 0 ? (left ? 0 : 255) : next(state) % 256);
          }
        }
        const Vop *p = mode == MB_MODE_INTRA ? nullptr : prediction;
        std::vector<uint8_t> plain(BytePlanesSize(w, h)), fast(plain.size());
        int levels_plain[6 * 64], levels_fast[6 * 64];
        with_plain(true, [&] {
          CodeMBInto(source, source8.data(), nullptr, plain.data(), p, 16, 16, w, q, mode,
                     levels_plain);
        });
        with_plain(false, [&] {
          CodeMBInto(source, source8.data(), nullptr, fast.data(), p, 16, 16, w, q, mode,
                     levels_fast);
        });
        trials++;
        if(!std::equal(levels_plain, levels_plain + 6 * 64, levels_fast)) continue;
        same++;
        EXPECT_EQ(fast, plain) << "q " << q << " mode " << mode << " case " << n;
      }
  EXPECT_GE(same, trials * 3 / 4);
}

// The motion search of one picture, with its outputs.
struct Search {
  std::vector<float> vx, vy;
  std::vector<int16_t> modes, y, u, v;
  float error = 0;
};

Search search(const std::vector<int16_t> &cur, const std::vector<int16_t> &ref,
              const std::vector<int16_t> &chroma, int w, int h, int rounding, int range = 15)
{
  Vop *current = AllocVop(w, h), *reference = AllocVop(w + 32, h + 32),
      *prediction = AllocVop(w, h);
  init_vop(current), init_vop(reference), init_vop(prediction);
  current->sr_for = range;
  current->rounding_type = rounding;
  reference->hor_spat_ref = reference->ver_spat_ref = -16;
  std::copy(cur.begin(), cur.end(), (int16_t *)GetImageData(GetVopY(current)));
  std::copy(ref.begin(), ref.end(), (int16_t *)GetImageData(GetVopY(reference)));
  std::copy(chroma.begin(), chroma.end(), (int16_t *)GetImageData(GetVopU(reference)));
  std::copy(chroma.rbegin(), chroma.rend(), (int16_t *)GetImageData(GetVopV(reference)));
  Search out;
  Image *vx, *vy, *modes;
  MotionEstimationCompensation(current, reference, 1, 1, prediction, &out.error, &vx, &vy, &modes);
  const float *fx = (const float *)GetImageData(vx), *fy = (const float *)GetImageData(vy);
  out.vx.assign(fx, fx + (w / 8) * (h / 8));
  out.vy.assign(fy, fy + (w / 8) * (h / 8));
  const int16_t *m = (const int16_t *)GetImageData(modes);
  out.modes.assign(m, m + (w / 16) * (h / 16));
  auto plane = [](Image *image, size_t n) {
    const int16_t *p = (const int16_t *)GetImageData(image);
    return std::vector<int16_t>(p, p + n);
  };
  out.y = plane(GetVopY(prediction), size_t(w) * h);
  out.u = plane(GetVopU(prediction), size_t(w) * h / 4);
  out.v = plane(GetVopV(prediction), size_t(w) * h / 4);
  FreeImage(vx), FreeImage(vy), FreeImage(modes);
  FreeVop(current), FreeVop(reference), FreeVop(prediction);
  return out;
}

// The chrominance vector of the inter macroblock in column COL and row R of
// a search's result along AXIS (0 x, 1 y), in half pels: from its one
// vector, or from the sum of its four with the rounding of four-vector
// chrominance.
int chroma_half_pels(const Search &s, int w, int col, int r, int axis)
{
  const std::vector<float> &v = axis ? s.vy : s.vx;
  auto at = [&](int k) {
    return int(std::lround(2 * v[(2 * r + (k >> 1)) * (w / 8) + 2 * col + (k & 1)]));
  };
  if(s.modes[r * (w / 16) + col] == MB_MODE_INTER4V) {
    static const int round16[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    int sum = at(0) + at(1) + at(2) + at(3), a = std::abs(sum);
    return (sum < 0 ? -1 : 1) * (2 * (a >> 4) + round16[a & 15]);
  }
  return (at(0) & 3) ? (at(0) >> 1) | 1 : at(0) >> 1;
}

// Where the chrominance prediction of that macroblock reads the padded
// chrominance planes (the picture 8 samples in): its top left and its
// half-pel phases.
struct ChromaRead {
  int px, py, hx, hy;
  // Whether the samples read lie outside planes of CW x CH.
  bool past(int cw, int ch) const
  {
    return px < 0 || py < 0 || px + 8 + hx > cw || py + 8 + hy > ch;
  }
};

ChromaRead chroma_read(const Search &s, int w, int col, int r)
{
  int x = chroma_half_pels(s, w, col, r, 0), y = chroma_half_pels(s, w, col, r, 1);
  return {col * 8 + 8 + (x >> 1), r * 8 + 8 + (y >> 1), x & 1, y & 1};
}

// A reference picture of RW x RH (its 16-sample border included) sampled
// from TEXTURE, whose origin is the picture's top left, plus OFFSET.
std::vector<int16_t> textured_reference(const std::function<double(double, double)> &texture,
                                        int rw, int rh, int offset = 0)
{
  std::vector<int16_t> ref(size_t(rw) * rh);
  for(int y = 0; y < rh; y++)
    for(int x = 0; x < rw; x++)
      ref[size_t(y) * rw + x] = int16_t(std::lround(texture(x - 16, y - 16)) + offset);
  return ref;
}

// The plain and the fast search of the same pictures, which must agree in
// every vector, mode, error and predicted sample; the fast one's result.
Search agreeing_search(const std::vector<int16_t> &cur, const std::vector<int16_t> &ref,
                       const std::vector<int16_t> &chroma, int w, int h, int rounding,
                       const std::string &name, int range = 15)
{
  Search plain, fast;
  with_plain(true, [&] { plain = search(cur, ref, chroma, w, h, rounding, range); });
  with_plain(false, [&] { fast = search(cur, ref, chroma, w, h, rounding, range); });
  EXPECT_EQ(fast.vx, plain.vx) << name;
  EXPECT_EQ(fast.vy, plain.vy) << name;
  EXPECT_EQ(fast.modes, plain.modes) << name;
  EXPECT_EQ(fast.error, plain.error) << name;
  EXPECT_TRUE(fast.y == plain.y && fast.u == plain.u && fast.v == plain.v) << name;
  return fast;
}

// Textured pictures moving by whole and half pixels, with grain, a patch
// no vector fits (intra) and both rounding types; macroblocks whose quarters
// move apart, whose half-pel candidates reach the edges of the neighbourhood
// the byte search interpolates; macroblocks of which one quarter moves apart
// and three keep the macroblock's vector, whose half-pel sums the byte
// search takes from the macroblock's refinement; vertical stripes, where
// every vector of a column costs the same and the ties must go the same way;
// a pan past the search range, which the window's edges stop; a pan that
// takes the diamond several steps from the zero vector, and one near the
// range's edge, where some steps' candidates lie outside the window and are
// summed one by one; a reference holding samples outside the byte range,
// which the byte planes cannot carry; and black and white grain unrelated
// between the pictures,
// whose sums of 16 x 16 blocks come near their largest, where they lie on
// both sides of 32768 and the lowest half-pel candidate must still be the
// one the plain search picks.
TEST(Mpeg4EncFast, ByteSearchMatchesThePlainSearch)
{
  struct Case {
    const char *name;
    double dx, dy;
    int rounding;
    int reference_offset;   // added to every reference sample
    bool quarters = false;  // the quarters of each macroblock move a pixel apart
    bool stripes = false;   // the texture varies across only
    int range = 15;         // of the search, in pixels
    bool lone = false;      // only the lower right quarter moves, a pixel each way
    bool grain = false;     // both pictures black and white grain, unrelated
  };
  const Case cases[] = {
      {"still", 0, 0, 0, 0},
      {"whole-pel pan", 3, -2, 1, 0},
      {"half-pel pan", 1.5, 0.5, 0, 0},
      {"half-pel pan, other rounding", -2.5, 1.5, 1, 0},
      {"reference past the byte range", 1, 1, 0, -40},
      {"quarters apart by half-pels", 0.5, 0.5, 0, 0, true},
      {"quarters apart, other rounding", -1.5, 0.5, 1, 0, true},
      {"stripes, quarters apart", 0.5, 0, 0, 0, true, true},
      {"pan past the search range", 3.5, -3.5, 1, 0, false, false, 2},
      {"pan over several diamond steps", 4.5, -3.5, 0, 0},
      {"pan at the edge of the search range", -2.5, 3, 1, 0, false, false, 4},
      {"one quarter apart", 1.5, -0.5, 0, 0, false, false, 15, true},
      {"one quarter apart, other rounding", -0.5, 2.5, 1, 0, false, false, 15, true},
      {"unrelated grain", 0, 0, 0, 0, false, false, 15, false, true},
      {"unrelated grain, other rounding", 0, 0, 1, 0, false, false, 15, false, true}};
  const int w = 96, h = 64, rw = w + 32, rh = h + 32;
  for(const Case &c : cases) {
    uint32_t state = 99;
    auto texture = [&c](double x, double y) {
      if(c.stripes) return 128 + 60 * std::sin(x * 0.31) + 30 * std::sin(x * 0.09);
      return 128 + 60 * std::sin(x * 0.31) * std::cos(y * 0.27) +
             30 * std::sin(x * 0.09 + y * 0.13);
    };
    std::vector<int16_t> cur(size_t(w) * h), chroma(size_t(rw / 2) * (rh / 2));
    std::vector<int16_t> ref = textured_reference(texture, rw, rh, c.reference_offset);
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        double qx = c.quarters ? (x % 16 < 8 ? -1 : 1) : 0,
               qy = c.quarters ? (y % 16 < 8 ? -1 : 1) : 0;
        if(c.lone) qx = qy = x % 16 >= 8 && y % 16 >= 8 ? 1 : 0;
        double v = texture(x + c.dx + qx, y + c.dy + qy) + int(next(state) % 5) - 2;
        if(x >= 32 && x < 48 && y >= 16 && y < 32) v = next(state) % 256;  // no vector fits
        cur[size_t(y) * w + x] = int16_t(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
      }
    if(c.grain) {
      for(int16_t &v : ref) v = int16_t(next(state) >> 7 & 1 ? 255 : 0);
      for(int16_t &v : cur) v = int16_t(next(state) >> 7 & 1 ? 255 : 0);
    }
    for(size_t i = 0; i < chroma.size(); i++) chroma[i] = int16_t(100 + (i * 7 % 61));
    Search plain, fast;
    with_plain(true, [&] { plain = search(cur, ref, chroma, w, h, c.rounding, c.range); });
    with_plain(false, [&] { fast = search(cur, ref, chroma, w, h, c.rounding, c.range); });
    EXPECT_EQ(fast.vx, plain.vx) << c.name;
    EXPECT_EQ(fast.vy, plain.vy) << c.name;
    EXPECT_EQ(fast.modes, plain.modes) << c.name;
    EXPECT_EQ(fast.error, plain.error) << c.name;
    EXPECT_TRUE(fast.y == plain.y && fast.u == plain.u && fast.v == plain.v) << c.name;
    if(c.quarters || c.lone) {
      // Most macroblocks take four vectors.
      size_t four = 0;
      for(int16_t m : fast.modes) four += m == MB_MODE_INTER4V;
      EXPECT_GE(four, fast.modes.size() / 2) << c.name;
    } else if(!c.reference_offset && !c.grain && std::abs(c.dx) < c.range &&
              std::abs(c.dy) < c.range) {
      // The search does find the move in most blocks.
      size_t found = 0;
      for(size_t i = 0; i < fast.vx.size(); i++)
        found += fast.vx[i] == float(c.dx) && fast.vy[i] == float(c.dy);
      EXPECT_GE(found, fast.vx.size() / 2) << c.name;
    }
  }
}

// What one encoder writes for FRAMES: per frame the bytes, the key flag
// and the reconstruction.
struct Coded {
  std::vector<std::vector<uint8_t>> bytes, recon;
  std::vector<int> keys;
};

// TWO_PASS picks the flow of each frame by its number.
Coded encode_all(const std::vector<std::vector<uint8_t>> &frames, int w, int h,
                 const std::function<bool(int)> &two_pass)
{
  encore_param p = {w, h, 25.0f, 1000000, 50, 10, 45, 30, 31, 2, 15};
  const int handle = 4711;
  encore(handle, ENCORE_CREATE, &p, nullptr);
  Coded out;
  std::vector<uint8_t> buffer(encore_max_frame_bytes(w, h));
  for(const std::vector<uint8_t> &f : frames) {
    mpeg4enc_set_two_pass(two_pass(int(out.keys.size())));
    encore_frame frame = {(void *)f.data(), buffer.data(), 0, 0};
    encore_result result = {-1};
    encore(handle, 0, &frame, &result);
    out.bytes.emplace_back(buffer.begin(), buffer.begin() + frame.length);
    out.keys.push_back(result.is_key_frame);
    std::vector<uint8_t> recon(f.size());
    encore_get_reconstruction(handle, recon.data());
    out.recon.push_back(recon);
  }
  encore(handle, ENCORE_DESTROY, nullptr, nullptr);
  mpeg4enc_set_two_pass(0);
  return out;
}

Coded encode_all(const std::vector<std::vector<uint8_t>> &frames, int w, int h, bool two_pass)
{
  return encode_all(frames, w, h, [two_pass](int) { return two_pass; });
}

// Coding each macroblock as soon as it is searched, into a second picture,
// gives the stream and the reconstruction of searching the whole picture
// first: through a pan with half-pel steps, a still stretch, and a cut to
// noise that turns a planned P-VOP into an I-VOP after its macroblocks were
// coded. The one-pass flow keeps its pictures as bytes alone, so the flows
// changing places between frames must give the same again.
TEST(Mpeg4EncFast, OnePassCodesAsTheTwoPassFlow)
{
  const int w = 96, h = 64, count = 14, cut = 9;
  std::vector<std::vector<uint8_t>> frames;
  uint32_t state = 7;
  for(int f = 0; f < count; f++) {
    std::vector<uint8_t> frame(size_t(w) * h * 3 / 2);
    double t = f < 6 ? 1.5 * f : 7.5;  // still from frame 6 on
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        double v = 128 + 70 * std::sin((x + t) * 0.21) * std::cos((y - t / 3) * 0.17);
        if(f >= cut) v = next(state) % 256;
        frame[size_t(y) * w + x] = uint8_t(std::lround(v));
      }
    for(size_t i = size_t(w) * h; i < frame.size(); i++)
      frame[i] = uint8_t(f >= cut ? next(state) : 110 + i % 23);
    frames.push_back(frame);
  }
  Coded two = encode_all(frames, w, h, true), one = encode_all(frames, w, h, false);
  // Two-pass for frames 2, 3 and 7 only: each flow starts from what the
  // other left.
  const std::function<bool(int)> mix = [](int f) { return f == 2 || f == 3 || f == 7; };
  Coded mixed = encode_all(frames, w, h, mix);
  ASSERT_EQ(one.keys, two.keys);
  ASSERT_EQ(mixed.keys, two.keys);
  EXPECT_EQ(one.keys[cut], 1);  // the cut became an I-VOP
  EXPECT_EQ(one.keys[cut - 1], 0);
  for(int f = 0; f < count; f++) {
    EXPECT_EQ(one.bytes[f], two.bytes[f]) << "frame " << f;
    EXPECT_EQ(one.recon[f], two.recon[f]) << "frame " << f;
    EXPECT_EQ(mixed.bytes[f], two.bytes[f]) << "mixed, frame " << f;
    EXPECT_EQ(mixed.recon[f], two.recon[f]) << "mixed, frame " << f;
  }
}

// The one-pass flow predicts the chrominance from the byte copy of the
// reference it rebuilt, the two-pass flow from the 16-bit planes: textured
// chrominance panning by whole and half samples in both directions, far
// enough that vectors reach into the padding, gives the same stream and
// reconstruction either way.
TEST(Mpeg4EncFast, ByteChromaPredictsAsThePlanes)
{
  struct Pan {
    const char *name;
    double dx, dy;  // luminance samples per frame
  } pans[] = {
      {"right and down by halves", 1.5, 0.5},
      {"left and up, chroma half-pels", -3.0, -1.0},
      {"down the edge, both phases", 0.5, 2.5},
  };
  const int w = 80, h = 48, count = 7;
  for(const Pan &pan : pans) {
    std::vector<std::vector<uint8_t>> frames;
    for(int f = 0; f < count; f++) {
      std::vector<uint8_t> frame(size_t(w) * h * 3 / 2);
      const double tx = pan.dx * f, ty = pan.dy * f;
      for(int y = 0; y < h; y++)
        for(int x = 0; x < w; x++)
          frame[size_t(y) * w + x] = uint8_t(
              std::lround(128 + 90 * std::sin((x + tx) * 0.23) * std::cos((y + ty) * 0.19)));
      uint8_t *u = frame.data() + size_t(w) * h, *v = u + size_t(w / 2) * (h / 2);
      for(int y = 0; y < h / 2; y++)
        for(int x = 0; x < w / 2; x++) {
          const double cx = x + tx / 2, cy = y + ty / 2;
          u[y * (w / 2) + x] = uint8_t(std::lround(128 + 100 * std::sin(cx * 0.61 + cy * 0.27)));
          v[y * (w / 2) + x] = uint8_t(std::lround(128 + 100 * std::cos(cx * 0.33 - cy * 0.71)));
        }
      frames.push_back(frame);
    }
    Coded one = encode_all(frames, w, h, false), two = encode_all(frames, w, h, true);
    ASSERT_EQ(one.keys, two.keys) << pan.name;
    EXPECT_EQ(std::count(one.keys.begin(), one.keys.end(), 1), 1)
        << pan.name;  // only the first is an I-VOP
    for(int f = 0; f < count; f++) {
      EXPECT_EQ(one.bytes[f], two.bytes[f]) << pan.name << ", frame " << f;
      EXPECT_EQ(one.recon[f], two.recon[f]) << pan.name << ", frame " << f;
    }
  }
}

// The vectors of a picture written one macroblock after another by the
// fast writer and by the plain one (each vector predicted from its
// neighbours, then coded): the same bits and bit counts, through the
// picture's edges where candidates are missing, one and four vectors side
// by side with intra and skipped macroblocks among them, and differences
// that wrap round the range of each fcode.
TEST(Mpeg4EncFast, MotionWriterMatchesThePlainOne)
{
  struct Case {
    const char *name;
    int fcode;
    int four_share;  // of 8 macroblocks, those with four vectors
    bool extremes;   // components at the ends of the range only
  };
  const Case cases[] = {
      {"one vector, fcode 1", 1, 0, false},
      {"four vectors, fcode 1", 1, 8, false},
      {"mixed, fcode 1", 1, 4, false},
      {"mixed, fcode 2", 2, 4, false},
      {"mixed, fcode 3", 3, 4, false},
      {"range ends, fcode 1", 1, 4, true},
      {"range ends, fcode 3", 3, 4, true},
      // Two components of up to 19 bits each: more than one word holds.
      {"range ends, fcode 7", 7, 4, true},
      {"mixed, fcode 7", 7, 4, false},
  };
  const int cols = 6, rows = 5;
  for(const Case &k : cases) {
    uint32_t state = 2463534242u + uint32_t(k.fcode * 977 + k.four_share);
    Image *mv_x = AllocImage(2 * cols, 2 * rows, IMAGE_FLOAT);
    Image *mv_y = AllocImage(2 * cols, 2 * rows, IMAGE_FLOAT);
    Image *modes = AllocImage(cols, rows, IMAGE_SHORT);
    ASSERT_TRUE(mv_x && mv_y && modes);
    float *vx = static_cast<float *>(mv_x->samples), *vy = static_cast<float *>(mv_y->samples);
    int16_t *mode = static_cast<int16_t *>(modes->samples);
    // Half-pel components within the fcode's range, -16 to 15.5 pixels
    // times 2^(fcode - 1).
    int span = 32 << (k.fcode - 1);
    auto component = [&] {
      int half =
          k.extremes ? (next(state) % 2 ? span - 1 : -span) : int(next(state) % (2 * span)) - span;
      return half * 0.5f;
    };
    for(int r = 0; r < rows; r++)
      for(int c = 0; c < cols; c++) {
        uint32_t pick = next(state) % 8;
        int m = pick < uint32_t(k.four_share) ? MB_MODE_INTER4V : MB_MODE_INTER;
        if(next(state) % 7 == 0) m = MB_MODE_INTRA;
        if(next(state) % 9 == 0) m = MB_MODE_SKIPPED;
        mode[r * cols + c] = int16_t(m);
        float x = component(), y = component();
        for(int b = 0; b < 4; b++) {
          int at = (2 * r + (b >> 1)) * 2 * cols + 2 * c + (b & 1);
          bool own = m == MB_MODE_INTER4V;
          vx[at] = m == MB_MODE_INTRA || m == MB_MODE_SKIPPED ? 0 : own ? component() : x;
          vy[at] = m == MB_MODE_INTRA || m == MB_MODE_SKIPPED ? 0 : own ? component() : y;
        }
      }
    std::vector<unsigned char> plain(4096), fast(4096);
    Bitstream plain_bs, fast_bs;
    Bitstream_Init(&plain_bs, plain.data(), long(plain.size()));
    Bitstream_Init(&fast_bs, fast.data(), long(fast.size()));
    for(int r = 0; r < rows; r++)
      for(int c = 0; c < cols; c++) {
        int plain_bits = 0, fast_bits = 0;
        with_plain(true, [&] {
          plain_bits = Bits_CountMB_Motion(&plain_bs, mv_x, mv_y, modes, c, r, k.fcode);
        });
        with_plain(false, [&] {
          fast_bits = Bits_CountMB_Motion(&fast_bs, mv_x, mv_y, modes, c, r, k.fcode);
        });
        ASSERT_EQ(fast_bits, plain_bits) << k.name << " macroblock " << c << ", " << r;
      }
    expect_same_streams(k.name, plain, plain_bs, fast, fast_bs, 8);
    FreeImage(mv_x);
    FreeImage(mv_y);
    FreeImage(modes);
  }
}

// Blocks of levels written by the coefficient writer, which gathers the
// plain codes of a block into words, and by its plain form, pair by pair:
// sparse and dense blocks, small levels, levels past the plain codes
// (first escape), runs past them (second escape) and levels only the
// fixed-length escape carries, intra and inter codes, from the DC or from
// position 1, in raster order and through a scan; and buffers the blocks
// overflow, from the start or after the writer's room for a whole block in
// registers has run out, whose bytes and flag must come out alike.
TEST(Mpeg4EncFast, CoefficientWriterMatchesThePlainOne)
{
  struct Case {
    const char *name;
    int density;    // of 64, the share of non-zero levels
    int magnitude;  // largest |level|
    long capacity;  // of the buffer, in bytes
  };
  const Case cases[] = {
      {"sparse, small levels", 6, 2, 65536},
      {"dense, small levels", 48, 3, 65536},
      {"full blocks", 64, 1, 65536},
      {"first escapes", 20, 40, 65536},
      {"long runs", 2, 2, 65536},
      {"fixed-length escapes", 24, 2047, 65536},
      {"overflowing buffer", 40, 12, 200},
      {"buffer filling up", 40, 12, 3000},
  };
  unsigned char scan[64], position[64];
  uint32_t state = 77;
  for(int i = 0; i < 64; i++) scan[i] = (unsigned char)i;
  for(int i = 63; i > 0; i--) std::swap(scan[i], scan[next(state) % (i + 1)]);
  for(int i = 0; i < 64; i++) position[scan[i]] = (unsigned char)i;
  for(const Case &k : cases) {
    std::vector<unsigned char> plain(k.capacity), fast(k.capacity);
    Bitstream plain_bs, fast_bs;
    Bitstream_Init(&plain_bs, plain.data(), k.capacity);
    Bitstream_Init(&fast_bs, fast.data(), k.capacity);
    for(int n = 0; n < 400; n++) {
      int levels[64] = {0};
      for(int i = 0; i < 64; i++)
        if(int(next(state) % 64) < k.density) {
          int level = 1 + int(next(state) % uint32_t(k.magnitude));
          levels[i] = next(state) % 2 ? -level : level;
        }
      int mode = n % 2 ? 1 : 0, first = n % 3 == 0 ? 1 : 0;
      bool scanned = n % 4 >= 2;
      auto write = [&](Bitstream *bs) {
        return scanned ? CodeCoeffScan(bs, first, mode, levels, scan, position)
                       : CodeCoeff(bs, first, mode, levels);
      };
      int plain_bits = 0, fast_bits = 0;
      with_plain(true, [&] { plain_bits = write(&plain_bs); });
      with_plain(false, [&] { fast_bits = write(&fast_bs); });
      ASSERT_EQ(fast_bits, plain_bits) << k.name << " block " << n;
    }
    EXPECT_EQ(fast_bs.overflow, plain_bs.overflow) << k.name;
    EXPECT_EQ(plain_bs.overflow != 0, k.capacity < 65536) << k.name;
    long plain_length = Bitstream_Close(&plain_bs), fast_length = Bitstream_Close(&fast_bs);
    ASSERT_EQ(fast_length, plain_length) << k.name;
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + plain_length, fast.begin())) << k.name;
  }
}

// The header of a coded inter macroblock in one write, against the flag
// and the two codes written one after another: every pattern of both
// types a P-VOP's inter macroblocks take (one vector, four), after each
// count of pending bits.
TEST(Mpeg4EncFast, InterHeaderWritesAsItsParts)
{
  for(int type : {0, 2})
    for(int pending = 0; pending < 8; pending++) {
      std::vector<unsigned char> parts(256), whole(256);
      Bitstream parts_bs, whole_bs;
      Bitstream_Init(&parts_bs, parts.data(), long(parts.size()));
      Bitstream_Init(&whole_bs, whole.data(), long(whole.size()));
      Bitstream_PutBits(&parts_bs, pending, 0x55);
      Bitstream_PutBits(&whole_bs, pending, 0x55);
      for(int cbp = 0; cbp < 64; cbp++) {
        Bitstream_PutBits(&parts_bs, 1, 0);
        int bits = 1 + PutMCBPC_Inter(&parts_bs, cbp & 3, type) + PutCBPY(&parts_bs, cbp >> 2, 0);
        EXPECT_EQ(PutInterHeader(&whole_bs, cbp & 3, type, cbp >> 2), bits)
            << "type " << type << " pattern " << cbp;
      }
      long parts_length = Bitstream_Close(&parts_bs), whole_length = Bitstream_Close(&whole_bs);
      ASSERT_EQ(whole_length, parts_length) << "type " << type << " pending " << pending;
      EXPECT_TRUE(std::equal(parts.begin(), parts.begin() + parts_length, whole.begin()))
          << "type " << type << " pending " << pending;
    }
}

// The vector writer reading the vectors as half-pels, converted once for
// the whole picture, against the plain writer on the vector images: one
// and four vectors with intra and skipped macroblocks among them, through
// pictures one macroblock wide (no candidate left or above right) and one
// high (none above), and differences past twice the range of the fcode,
// which the wrap leaves outside it: at random, and in a row of one-vector
// macroblocks (each predicted from its left neighbour) whose differences
// step through every value from four times the range below 0 to four
// times above.
TEST(Mpeg4EncFast, HalfPelMotionWriterMatchesThePlainOne)
{
  struct Case {
    const char *name;
    int fcode, cols, rows;
    int four_share;  // of 8 macroblocks, those with four vectors
    int reach;       // components up to this many times the range
    bool sweep;      // one row of every difference instead
  };
  const Case cases[] = {
      {"one vector, fcode 1", 1, 6, 5, 0, 1, false},
      {"mixed, fcode 1", 1, 6, 5, 4, 1, false},
      {"mixed, fcode 3", 3, 6, 5, 4, 1, false},
      {"one column, fcode 1", 1, 1, 6, 4, 1, false},
      {"one row, fcode 2", 2, 7, 1, 4, 1, false},
      {"past the wrap, fcode 1", 1, 6, 5, 4, 3, false},
      {"past the wrap, fcode 2", 2, 6, 5, 4, 3, false},
      {"every difference, fcode 1", 1, 2 * 4 * 32 + 1, 1, 0, 4, true},
      {"every difference, fcode 2", 2, 2 * 4 * 64 + 1, 1, 0, 4, true},
  };
  for(const Case &k : cases) {
    uint32_t state = 88172645u + uint32_t(k.fcode * 131 + k.cols * 7 + k.reach);
    Image *mv_x = AllocImage(2 * k.cols, 2 * k.rows, IMAGE_FLOAT);
    Image *mv_y = AllocImage(2 * k.cols, 2 * k.rows, IMAGE_FLOAT);
    Image *modes = AllocImage(k.cols, k.rows, IMAGE_SHORT);
    ASSERT_TRUE(mv_x && mv_y && modes);
    float *vx = static_cast<float *>(mv_x->samples), *vy = static_cast<float *>(mv_y->samples);
    int16_t *mode = static_cast<int16_t *>(modes->samples);
    const int span = (32 << (k.fcode - 1)) * k.reach;
    auto component = [&] { return (int(next(state) % (2 * span)) - span) * 0.5f; };
    for(int r = 0; r < k.rows; r++)
      for(int c = 0; c < k.cols; c++) {
        if(k.sweep) {
          // Differences -span to span in x, span down to -span in y.
          float x = c ? vx[2 * c - 1] + 0.5f * float(c - 1 - span) : 0;
          float y = c ? vy[2 * c - 1] + 0.5f * float(span - (c - 1)) : 0;
          mode[c] = MB_MODE_INTER;
          for(int b = 0; b < 2; b++) vx[2 * c + b] = x, vy[2 * c + b] = y;
          continue;
        }
        int m = next(state) % 8 < uint32_t(k.four_share) ? MB_MODE_INTER4V : MB_MODE_INTER;
        if(next(state) % 7 == 0) m = MB_MODE_INTRA;
        if(next(state) % 9 == 0) m = MB_MODE_SKIPPED;
        mode[r * k.cols + c] = int16_t(m);
        float x = component(), y = component();
        for(int b = 0; b < 4; b++) {
          int at = (2 * r + (b >> 1)) * 2 * k.cols + 2 * c + (b & 1);
          bool none = m == MB_MODE_INTRA || m == MB_MODE_SKIPPED;
          vx[at] = none ? 0 : m == MB_MODE_INTER4V ? component() : x;
          vy[at] = none ? 0 : m == MB_MODE_INTER4V ? component() : y;
        }
      }
    const int count = 4 * k.cols * k.rows;
    std::vector<int> hx(count), hy(count);
    HalfPelVectors(vx, count, hx.data());
    HalfPelVectors(vy, count, hy.data());
    std::vector<unsigned char> plain(8192), fast(8192);
    Bitstream plain_bs, fast_bs;
    Bitstream_Init(&plain_bs, plain.data(), long(plain.size()));
    Bitstream_Init(&fast_bs, fast.data(), long(fast.size()));
    for(int r = 0; r < k.rows; r++)
      for(int c = 0; c < k.cols; c++) {
        int plain_bits = 0, fast_bits = 0;
        with_plain(true, [&] {
          plain_bits = Bits_CountMB_Motion(&plain_bs, mv_x, mv_y, modes, c, r, k.fcode);
        });
        fast_bits =
            Bits_CountMB_MotionHalfPels(&fast_bs, hx.data(), hy.data(), modes, c, r, k.fcode);
        ASSERT_EQ(fast_bits, plain_bits) << k.name << " macroblock " << c << ", " << r;
      }
    expect_same_streams(k.name, plain, plain_bs, fast, fast_bs, 4);
    FreeImage(mv_x);
    FreeImage(mv_y);
    FreeImage(modes);
  }

  // Components that are not multiples of one half, among ones that are,
  // take HalfPels's rounding half away from zero.
  const std::vector<float> mixed = {0.5f, -1.5f, 0.3f, -0.3f, 1.25f, -1.25f, 7.0f, -0.75f, 2.0f};
  std::vector<int> out(mixed.size());
  HalfPelVectors(mixed.data(), int(mixed.size()), out.data());
  EXPECT_EQ(out, std::vector<int>({1, -3, 1, -1, 3, -3, 14, -2, 4}));
}

// A reference of texture with random low bits and a current picture that
// is exactly one of its half-pel phases a pixel away, for both rounding
// types: the
// byte search builds the phases of the neighbourhood from byte averages,
// and each sample of the phase picked (every pair of last bits of its
// neighbours and every rounding, left to right up to the picture's right
// edge) must come out as the plain planes' sums of two or four give it.
TEST(Mpeg4EncFast, ByteHalfPelPhasesMatchThePlainOnRandomSamples)
{
  struct Case {
    const char *name;
    int hx, hy;  // the half-pel step of the phase
    int rounding;
  };
  const Case cases[] = {{"both directions", 1, 1, 0},
                        {"both directions, other rounding", 1, 1, 1},
                        {"across", 1, 0, 1},
                        {"down", 0, 1, 0}};
  const int w = 80, h = 48, rw = w + 32, rh = h + 32;
  for(const Case &c : cases) {
    uint32_t state = 7;
    std::vector<int16_t> cur(size_t(w) * h), ref(size_t(rw) * rh),
        chroma(size_t(rw / 2) * (rh / 2));
    // Texture, so that the phase beats intra, with random low bits.
    for(int y = 0; y < rh; y++)
      for(int x = 0; x < rw; x++) {
        double t =
            128 + 60 * std::sin(x * 0.31) * std::cos(y * 0.27) + 30 * std::sin(x * 0.09 + y * 0.13);
        ref[size_t(y) * rw + x] = int16_t(std::lround(t) + int(next(state) >> 5 & 15) - 8);
      }
    auto at = [&](int x, int y) {
      x = std::min(std::max(x, 0), rw - 1);
      y = std::min(std::max(y, 0), rh - 1);
      return int(ref[size_t(y) * rw + x]);
    };
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        // Reference pixel (x + 16 + 1, y + 16 - 1) and the neighbours of
        // its phase.
        int rx = x + 17, ry = y + 15;
        int a = at(rx, ry), b = at(rx + c.hx, ry), d = at(rx, ry + c.hy),
            e = at(rx + c.hx, ry + c.hy);
        int v = c.hx && c.hy ? (a + b + d + e + 2 - c.rounding) >> 2
                : c.hx       ? (a + b + 1 - c.rounding) >> 1
                             : (a + d + 1 - c.rounding) >> 1;
        cur[size_t(y) * w + x] = int16_t(v);
      }
    for(size_t i = 0; i < chroma.size(); i++) chroma[i] = int16_t(100 + (i * 7 % 61));
    Search fast = agreeing_search(cur, ref, chroma, w, h, c.rounding, c.name);
    // The phase is found, and predicts the picture exactly, in most blocks.
    size_t found = 0, exact = 0;
    for(size_t i = 0; i < fast.vx.size(); i++)
      found += fast.vx[i] == float(1 + 0.5 * c.hx) && fast.vy[i] == float(-1 + 0.5 * c.hy);
    for(size_t i = 0; i < cur.size(); i++) exact += fast.y[i] == cur[i];
    EXPECT_GE(found, fast.vx.size() / 2) << c.name;
    EXPECT_GE(exact, cur.size() / 2) << c.name;
  }
}

// Flat macroblocks, which deviate by nothing from their mean, over a
// reference two above them with ONES samples one higher in every 16 x 16
// tile: every vector costs 512 + ONES, the zero vector that less 129, and
// intra wins once that passes 512, at 130. The byte search leaves the
// deviation out at a best cost of at most 512, and must still decide as the
// plain search on both sides.
TEST(Mpeg4EncFast, ByteSearchDecidesIntraAsThePlainAtTheEdge)
{
  struct Case {
    int ones;
    bool intra;
  };
  const Case cases[] = {{129, false}, {130, true}};
  const int w = 32, h = 32, rw = w + 32, rh = h + 32;
  for(const Case &c : cases) {
    std::vector<int16_t> cur(size_t(w) * h, 100), ref(size_t(rw) * rh),
        chroma(size_t(rw / 2) * (rh / 2), 128);
    for(int y = 0; y < rh; y++)
      for(int x = 0; x < rw; x++)
        ref[size_t(y) * rw + x] = int16_t(102 + ((y % 16) * 16 + x % 16 < c.ones));
    Search plain, fast;
    with_plain(true, [&] { plain = search(cur, ref, chroma, w, h, 0); });
    with_plain(false, [&] { fast = search(cur, ref, chroma, w, h, 0); });
    EXPECT_EQ(fast.modes, plain.modes) << c.ones;
    EXPECT_EQ(fast.vx, plain.vx) << c.ones;
    EXPECT_EQ(fast.vy, plain.vy) << c.ones;
    EXPECT_EQ(fast.error, plain.error) << c.ones;
    for(int16_t m : fast.modes) EXPECT_EQ(m == MB_MODE_INTRA, c.intra) << c.ones;
  }
}

}  // namespace

// Every single pair the plain codes can take and the ones just past them,
// through the coefficient writer and its plain form: each run from 0 to
// 63 with each level from 1 to past the largest plain one (intra's 27),
// of either sign, as the block's last pair and, followed by a last level
// at position 63, as one before the last; intra and inter codes. The
// writer looks a plain code up in one step from the level and the run, so
// any wrong or missing entry of that lookup shows here.
TEST(Mpeg4EncFast, CoefficientWriterCodesEveryPairAsThePlainOne)
{
  std::vector<unsigned char> plain(1 << 20), fast(1 << 20);
  for(int mode : {0, 1})
    for(int followed : {0, 1}) {
      Bitstream plain_bs, fast_bs;
      Bitstream_Init(&plain_bs, plain.data(), long(plain.size()));
      Bitstream_Init(&fast_bs, fast.data(), long(fast.size()));
      for(int run = 0; run < 64 - followed; run++)
        for(int level = 1; level <= 30; level++)
          for(int sign : {1, -1}) {
            int levels[64] = {0};
            levels[run] = sign * level;
            if(followed) levels[63] = -1;
            int plain_bits = 0, fast_bits = 0;
            with_plain(true, [&] { plain_bits = CodeCoeff(&plain_bs, 0, mode, levels); });
            with_plain(false, [&] { fast_bits = CodeCoeff(&fast_bs, 0, mode, levels); });
            ASSERT_EQ(fast_bits, plain_bits)
                << "mode " << mode << " run " << run << " level " << sign * level
                << (followed ? " before the last" : " last");
          }
      EXPECT_FALSE(plain_bs.overflow || fast_bs.overflow);
      long plain_length = Bitstream_Close(&plain_bs), fast_length = Bitstream_Close(&fast_bs);
      ASSERT_EQ(fast_length, plain_length) << "mode " << mode;
      EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + plain_length, fast.begin()))
          << "mode " << mode << (followed ? " before the last" : " last");
    }
}

// The writer through a scan against the writer in raster order on the same
// levels laid out in scan order: a block's pairs follow its scan, so both
// must write the same bits. The zigzag-like order, a reversed one and
// random ones, over blocks of every density, from the DC and from
// position 1, intra and inter; empty and full blocks as well.
TEST(Mpeg4EncFast, ScannedCoefficientsCodeAsTheLevelsInScanOrder)
{
  uint32_t state = 911;
  std::vector<std::vector<unsigned char>> scans;
  std::vector<unsigned char> scan(64);
  for(int i = 0; i < 64; i++) scan[i] = (unsigned char)i;
  scans.push_back(scan);
  std::reverse(scan.begin(), scan.end());
  scans.push_back(scan);
  for(int k = 0; k < 6; k++) {
    for(int i = 63; i > 0; i--) std::swap(scan[i], scan[next(state) % (i + 1)]);
    scans.push_back(scan);
  }
  std::vector<unsigned char> scanned_out(1 << 16), raster_out(1 << 16);
  for(size_t s = 0; s < scans.size(); s++) {
    unsigned char position[64];
    for(int i = 0; i < 64; i++) position[scans[s][i]] = (unsigned char)i;
    Bitstream scanned_bs, raster_bs;
    Bitstream_Init(&scanned_bs, scanned_out.data(), long(scanned_out.size()));
    Bitstream_Init(&raster_bs, raster_out.data(), long(raster_out.size()));
    for(int n = 0; n < 200; n++) {
      int levels[64] = {0}, in_order[64];
      int density = n == 0 ? 0 : n == 1 ? 64 : int(next(state) % 65);
      for(int i = 0; i < 64; i++)
        if(int(next(state) % 64) < density) {
          int level = 1 + int(next(state) % 20);
          levels[i] = next(state) % 2 ? -level : level;
        }
      for(int i = 0; i < 64; i++) in_order[i] = levels[scans[s][i]];
      int mode = n % 2, first = n % 3 == 0 ? 1 : 0;
      int scanned_bits = CodeCoeffScan(&scanned_bs, first, mode, levels, scans[s].data(), position);
      int raster_bits = CodeCoeff(&raster_bs, first, mode, in_order);
      ASSERT_EQ(scanned_bits, raster_bits) << "scan " << s << " block " << n;
    }
    long scanned_length = Bitstream_Close(&scanned_bs), raster_length = Bitstream_Close(&raster_bs);
    ASSERT_EQ(scanned_length, raster_length) << "scan " << s;
    EXPECT_TRUE(
        std::equal(raster_out.begin(), raster_out.begin() + raster_length, scanned_out.begin()))
        << "scan " << s;
    EXPECT_FALSE(scanned_bs.overflow || raster_bs.overflow) << "scan " << s;
  }
}

// The byte search against the plain one where the quarters' refinement
// goes out of its usual order: one, two or three quarters of each
// macroblock moving a pixel away from the others, the ones that keep the
// macroblock's vector coming before and after those that move, so that the
// quarters refined first (those whose half-pel sums come from the
// macroblock's) are not the first ones, and four vectors win often enough
// that all four are refined.
TEST(Mpeg4EncFast, ByteSearchQuarterOrderMatchesThePlainSearch)
{
  struct Case {
    const char *name;
    double dx, dy;
    int rounding;
    unsigned moved;  // bit K: quarter K of each macroblock moves by (QX, QY)
    int qx, qy;
  };
  const Case cases[] = {{"upper left quarter apart", 0.5, 1.5, 0, 1, 1, 1},
                        {"upper left quarter apart, other rounding", -1.5, 0.5, 1, 1, -1, 1},
                        {"upper quarters apart", 1.5, 0, 0, 3, 0, -1},
                        {"right quarters apart", 0, -1.5, 1, 10, -1, 0},
                        {"three quarters apart", -0.5, -0.5, 1, 7, 1, 0}};
  const int w = 128, h = 96, rw = w + 32, rh = h + 32;
  for(const Case &c : cases) {
    uint32_t state = 7;
    auto texture = [](double x, double y) {
      return 128 + 50 * std::sin(x * 0.23) * std::cos(y * 0.19) +
             40 * std::sin(x * 0.05 + y * 0.07);
    };
    std::vector<int16_t> cur(size_t(w) * h), chroma(size_t(rw / 2) * (rh / 2));
    std::vector<int16_t> ref = textured_reference(texture, rw, rh);
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        int quarter = (x % 16 >= 8) + 2 * (y % 16 >= 8);
        bool moves = c.moved >> quarter & 1;
        double v = texture(x + c.dx + (moves ? c.qx : 0), y + c.dy + (moves ? c.qy : 0)) +
                   int(next(state) % 3) - 1;
        cur[size_t(y) * w + x] = int16_t(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
      }
    for(size_t i = 0; i < chroma.size(); i++) chroma[i] = int16_t(90 + (i * 11 % 71));
    Search fast = agreeing_search(cur, ref, chroma, w, h, c.rounding, c.name);
    size_t four = 0;
    for(int16_t m : fast.modes) four += m == MB_MODE_INTER4V;
    EXPECT_GE(four, fast.modes.size() / 4) << c.name;
  }
}

// The masks of non-zero levels the block coder hands the coefficient writer
// for an inter macroblock match its levels read in zigzag order, and the
// writer starting from them writes what it writes from the levels alone:
// blocks without levels, with the DC alone (the shortcut past the second
// pass) and with many levels, fast and plain, fine to coarse quantizers.
TEST(Mpeg4EncFast, InterMasksFollowTheLevelsInZigzagOrder)
{
  static const unsigned char zigzag[64] = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  unsigned char position[64];
  for(int i = 0; i < 64; i++) position[zigzag[i]] = (unsigned char)i;
  const int w = 32, h = 32;
  MacroblockVops vops(w, h);
  uint32_t state = 5;
  int empty = 0, dc_alone = 0, many = 0;
  for(bool plain : {false, true})
    for(int q : {1, 4, 13, 31})
      for(int n = 0; n < 8; n++) {
        // Per block: a flat step of up to 40 either way on noise of up to
        // 3 (N even) or 120 (N odd) around the prediction.
        auto step = [&](int b) { return (n * 7 + b * 5) % 81 - 40; };
        int noise = n % 2 ? 120 : 3;
        vops.fill([&](int b) {
          int base = 60 + int(next(state) % 136);
          int sample = base + step(b) + int(next(state) % (2 * noise + 1)) - noise;
          return std::make_pair(base, std::clamp(sample, 0, 255));
        });
        std::vector<int16_t> own = vops.own_prediction();
        std::vector<uint8_t> bytes(BytePlanesSize(w, h));
        int levels[6 * 64], cbp = 0;
        uint64_t masks[6];
        with_plain(plain, [&] {
          cbp = CodeMBMasked(vops.source, vops.source8.data(), nullptr, bytes.data(), own.data(),
                             16, 16, w, q, MB_MODE_INTER, levels, masks);
        });
        for(int b = 0; b < 6; b++) {
          uint64_t expected = 0;
          int count = 0;
          for(int i = 0; i < 64; i++)
            if(levels[64 * b + zigzag[i]]) expected |= uint64_t(1) << i, count++;
          ASSERT_EQ(masks[b], expected)
              << "plain " << plain << " q " << q << " case " << n << " block " << b;
          EXPECT_EQ(bool(cbp & (0x20 >> b)), expected != 0);
          (count == 0 ? empty : count == 1 && levels[64 * b] ? dc_alone : many)++;
        }
        std::vector<unsigned char> marked(4096), scanned(4096);
        Bitstream marked_bs, scanned_bs;
        Bitstream_Init(&marked_bs, marked.data(), long(marked.size()));
        Bitstream_Init(&scanned_bs, scanned.data(), long(scanned.size()));
        int marked_bits = CodeInterBlocksMarked(&marked_bs, levels, zigzag, masks),
            scanned_bits = 0;
        for(int b = 0; b < 6; b++)
          if(cbp & (0x20 >> b))
            scanned_bits +=
                CodeCoeffScan(&scanned_bs, 0, MB_MODE_INTER, levels + 64 * b, zigzag, position);
        EXPECT_EQ(marked_bits, scanned_bits);
        expect_same_streams("inter masks", scanned, scanned_bs, marked, marked_bs, cbp ? 0 : -1);
      }
  EXPECT_GE(empty, 20);
  EXPECT_GE(dc_alone, 20);
  EXPECT_GE(many, 20);
}

// Pans of 17 to 20 pixels with a search range past the border's 16 pixels,
// quarters of each macroblock moving a pixel further: at the picture's
// edges the four vectors of a macroblock average to a chrominance vector
// past the reference's padded border. There the chrominance prediction
// reads the reference as its samples extended (coordinates clamped to the
// padded planes, whose border repeats the picture's edges), in the plain
// and the fast search alike, as worked out here from the vectors chosen.
TEST(Mpeg4EncFast, ChromaPredictionPastTheBorderReadsTheEdges)
{
  struct Case {
    double dx, dy;
    unsigned moved;  // bit K: quarter K of each macroblock moves by (QX, QY)
    int qx, qy, rounding;
  };
  const Case cases[] = {{18, 0, 5, 1, 0, 0},    {-18, 0, 10, -1, 0, 1}, {0, 18, 3, 0, 1, 0},
                        {0, -18, 12, 0, -1, 1}, {19.5, 17, 5, 1, 1, 0}, {-17, -19.5, 10, -1, -1, 1},
                        {20, -20, 6, 1, -1, 0}};
  const int w = 64, h = 48, rw = w + 32, rh = h + 32, cw = rw / 2, ch = rh / 2, range = 32;
  auto texture = [](double x, double y) {
    return 128 + 50 * std::sin(x * 0.23) * std::cos(y * 0.19) + 40 * std::sin(x * 0.05 + y * 0.07);
  };
  int past = 0;
  for(const Case &c : cases) {
    std::vector<int16_t> cur(size_t(w) * h), chroma(size_t(cw) * ch);
    std::vector<int16_t> ref = textured_reference(texture, rw, rh);
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        int quarter = (x % 16 >= 8) + 2 * (y % 16 >= 8);
        bool moves = c.moved >> quarter & 1;
        double v = texture(x + c.dx + (moves ? c.qx : 0), y + c.dy + (moves ? c.qy : 0));
        cur[size_t(y) * w + x] = int16_t(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
      }
    for(size_t i = 0; i < chroma.size(); i++) chroma[i] = int16_t(90 + (i * 11 % 71));
    Search plain =
        agreeing_search(cur, ref, chroma, w, h, c.rounding,
                        "pan " + std::to_string(c.dx) + ", " + std::to_string(c.dy), range);
    // The V plane is the U plane reversed (as search() lays it out).
    auto sample = [&](int plane, int x, int y) {
      x = std::max(0, std::min(cw - 1, x)), y = std::max(0, std::min(ch - 1, y));
      size_t at = size_t(y) * cw + x;
      return int(plane ? chroma[chroma.size() - 1 - at] : chroma[at]);
    };
    for(int r = 0; r < h / 16; r++)
      for(int col = 0; col < w / 16; col++) {
        int mode = plain.modes[r * (w / 16) + col];
        if(mode == MB_MODE_INTRA) continue;
        ChromaRead read = chroma_read(plain, w, col, r);
        int px = read.px, py = read.py, hx = read.hx, hy = read.hy;
        past += read.past(cw, ch);
        for(int plane = 0; plane < 2; plane++)
          for(int j = 0; j < 8; j++)
            for(int i = 0; i < 8; i++) {
              int a = sample(plane, px + i, py + j), b = sample(plane, px + i + 1, py + j),
                  d = sample(plane, px + i, py + j + 1), e = sample(plane, px + i + 1, py + j + 1);
              int want = hx && hy ? (a + b + d + e + 2 - c.rounding) >> 2
                         : hx     ? (a + b + 1 - c.rounding) >> 1
                         : hy     ? (a + d + 1 - c.rounding) >> 1
                                  : a;
              const std::vector<int16_t> &got = plane ? plain.v : plain.u;
              ASSERT_EQ(got[size_t(r * 8 + j) * (w / 2) + col * 8 + i], want)
                  << "pan " << c.dx << ", " << c.dy << " macroblock " << col << ", " << r
                  << " plane " << plane;
            }
      }
  }
  EXPECT_GT(past, 0) << "no chrominance vector reached past the border";
}

// The chrominance prediction from the reference's bytes (as the one-pass
// flow gives them) against the plain one from its 16-bit planes, into the
// prediction picture and into the macroblock buffer: pans by whole and half
// pixels with both rounding types reach every phase of the chrominance
// vector, each a loop of its own in the fast path; pans past the border
// with quarters moving apart reach chrominance vectors past the padded
// planes, whose samples are read clamped, rows 16 apart.
TEST(Mpeg4EncFast, ByteChromaPredictionMatchesThePlainInEveryPhase)
{
  struct Case {
    double dx, dy;
    unsigned moved;  // bit K: quarter K of each macroblock moves by (QX, QY)
    int qx, qy;
  };
  // Whole and half pixels in each direction and both; then past the border
  // to the right, down and both, where vertical half-pels are read clamped.
  const Case cases[] = {{0.5, 0, 0, 0, 0},  {0, -0.5, 0, 0, 0},  {1.5, 2.5, 0, 0, 0},
                        {-2, 1, 9, 1, 1},   {18, 0, 5, 1, 0},    {18, 0, 5, 2, 0},
                        {0, 18.5, 3, 0, 1}, {19.5, 17, 5, 1, 1}, {-17, -19.5, 10, -1, -1}};
  const int w = 64, h = 48, rw = w + 32, rh = h + 32, cw = rw / 2, ch = rh / 2, range = 32;
  auto texture = [](double x, double y) {
    double v =
        128 + 50 * std::sin(x * 0.23) * std::cos(y * 0.19) + 40 * std::sin(x * 0.05 + y * 0.07);
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  std::vector<uint8_t> bytes(BytePlanesSize(w, h));
  for(int y = 0; y < rh; y++)
    for(int x = 0; x < rw; x++) bytes[size_t(y) * rw + x] = uint8_t(texture(x - 16, y - 16));
  uint32_t state = 0x2468ace1;
  for(size_t i = BytePlanesU(w, h); i < bytes.size(); i++) bytes[i] = uint8_t(next(state));
  unsigned seen = 0, past = 0;  // bit phase + 4 * rounding, of all and of those past the border
  for(const Case &c : cases)
    for(int rounding = 0; rounding < 2; rounding++)
      for(int buffered = 0; buffered < 2; buffered++) {
        std::string name = "pan " + std::to_string(c.dx) + ", " + std::to_string(c.dy) +
                           " rounding " + std::to_string(rounding) +
                           (buffered ? " buffered" : " planes");
        std::vector<int16_t> cur(size_t(w) * h);
        for(int y = 0; y < h; y++)
          for(int x = 0; x < w; x++) {
            bool moves = c.moved >> ((x % 16 >= 8) + 2 * (y % 16 >= 8)) & 1;
            cur[size_t(y) * w + x] =
                int16_t(texture(x + c.dx + (moves ? c.qx : 0), y + c.dy + (moves ? c.qy : 0)));
          }
        Search plain, fast;
        for(int plain_paths = 0; plain_paths < 2; plain_paths++) {
          Vop *current = AllocVop(w, h), *reference = AllocVop(rw, rh),
              *prediction = AllocVop(w, h);
          init_vop(current), init_vop(reference), init_vop(prediction);
          current->sr_for = range;
          current->rounding_type = rounding;
          reference->hor_spat_ref = reference->ver_spat_ref = -16;
          std::copy(cur.begin(), cur.end(), (int16_t *)GetImageData(GetVopY(current)));
          BytePlanesToVop(bytes.data(), reference);
          Search &out = plain_paths ? plain : fast;
          out.u.assign(size_t(w) * h / 4, 0), out.v.assign(size_t(w) * h / 4, 0);
          with_plain(plain_paths, [&] {
            Image *vx, *vy, *modes;
            MotionSearch *s = MotionSearchBegin(current, nullptr, reference, bytes.data(), 1,
                                                prediction, &vx, &vy, &modes);
            ASSERT_NE(s, nullptr);
            int16_t *mb = buffered ? MotionSearchPredictionBuffer(s) : nullptr;
            for(int r = 0; r < h / 16; r++)
              for(int col = 0; col < w / 16; col++) {
                MotionSearchMacroblock(s, col, r);
                for(int j = 0; mb && j < 8; j++)
                  for(int i = 0; i < 8; i++) {
                    size_t at = size_t(r * 8 + j) * (w / 2) + col * 8 + i;
                    out.u[at] = mb[256 + 8 * j + i], out.v[at] = mb[320 + 8 * j + i];
                  }
              }
            MotionSearchEnd(s);
            const float *fx = (const float *)GetImageData(vx),
                        *fy = (const float *)GetImageData(vy);
            out.vx.assign(fx, fx + (w / 8) * (h / 8));
            out.vy.assign(fy, fy + (w / 8) * (h / 8));
            const int16_t *m = (const int16_t *)GetImageData(modes);
            out.modes.assign(m, m + (w / 16) * (h / 16));
            if(!mb) {
              const int16_t *u = (const int16_t *)GetImageData(GetVopU(prediction)),
                            *v = (const int16_t *)GetImageData(GetVopV(prediction));
              std::copy(u, u + out.u.size(), out.u.begin());
              std::copy(v, v + out.v.size(), out.v.begin());
            }
            FreeImage(vx), FreeImage(vy), FreeImage(modes);
          });
          FreeVop(current), FreeVop(reference), FreeVop(prediction);
        }
        ASSERT_EQ(fast.vx, plain.vx) << name;
        ASSERT_EQ(fast.vy, plain.vy) << name;
        ASSERT_EQ(fast.modes, plain.modes) << name;
        EXPECT_TRUE(fast.u == plain.u && fast.v == plain.v) << name;
        // The phase and position of each chrominance vector.
        for(int r = 0; r < h / 16; r++)
          for(int col = 0; col < w / 16; col++) {
            int mode = plain.modes[r * (w / 16) + col];
            if(mode == MB_MODE_INTRA) continue;
            ChromaRead read = chroma_read(plain, w, col, r);
            unsigned phase = 1u << (read.hx + 2 * read.hy + 4 * rounding);
            seen |= phase;
            if(read.past(cw, ch)) past |= phase;
          }
      }
  EXPECT_EQ(seen, 0xffu) << "not every phase with each rounding type";
  EXPECT_EQ(past & 0xcc, 0xccu) << "no vertical half-pels past the border with each rounding";
}
