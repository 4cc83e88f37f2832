// Equal-size blending: the table of modes, every mode on every served model
// against hand-checked values, the worked values and edges of the modes,
// bands, unserved models, the vector Normal loop against the plain one, and
// opaque 8-bit RGB blends against ImageMagick's compose operators.
#include "editor/compositing/blendengine.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>

#include "editor/compositing/transfermodes.h"
#include "tests/editor/compositing/pixels.h"
#include "tests/support/testsupport.h"

using namespace pixels;

namespace {

// The input and output pixel every mode x model case starts from: the same
// shape in each sample type (16-bit samples are the 8-bit ones times 257,
// plus a little, so the low byte matters).
std::vector<double> in_pixel(int model) {
  // The negative float green shows that float results are not cut at 0. The fourth value is the
  // alpha, which three-component models leave unread.
  if (is_float(model)) return {0.8, -0.3, 0.35, 0.5};
  if (is_16bit(model)) return {200 * 257 + 3, 20 * 257 + 3, 90 * 257 + 3, 128 * 257 + 3};
  return {200, 20, 90, 128};
}
// The alpha here is larger than the one of in_pixel() in each sample type. Since the larger alpha
// wins, it stays in the output in all modes but Replace, which brings the input's 128 over the
// 200.
std::vector<double> out_pixel(int model) {
  if (is_float(model)) return {0.4, 0.5, 0.25, 0.75};
  if (is_16bit(model)) return {100 * 257 + 1, 120 * 257 + 1, 60 * 257 + 1, 200 * 257 + 1};
  return {100, 120, 60, 200};
}

// Blends IN over OUT with a pool of CPUS.
void blend(VFrame &out, VFrame &in, float alpha, int mode, int cpus = 4) {
  // A new engine for each call keeps one blend from affecting the next. The frames, opacity and
  // mode have to be set before process_packages(), which does the work and leaves the result in
  // OUT.
  BlendEngine engine(nullptr, cpus);
  engine.output = &out;
  engine.input = &in;
  engine.alpha = alpha;
  engine.mode = mode;
  engine.process_packages();
}

TEST(TransferModes, TableListsEveryModeInOrder) {
  const char *texts[] = {"Normal", "Addition", "Subtract", "Multiply", "Divide", "Replace", "Max"};
  // The position in the table must equal the mode's value, because the tests below look up names
  // with kTransferModes[c.mode].
  for (int i = 0; i < TRANSFER_TYPES; i++) {
    EXPECT_EQ(kTransferModes[i].mode, i);
    EXPECT_STREQ(kTransferModes[i].text, texts[i]);
    EXPECT_STREQ(transfer_mode_text(i), texts[i]);
  }
  EXPECT_STREQ(kTransferModes[TRANSFER_MAX].name, "TRANSFER_MAX");
  // Values outside the table fall back to the first text. The seven modes are 0 to 6, so -1 and 7
  // are the nearest values on either side.
  for (int mode : {-1, 7, 100}) EXPECT_STREQ(transfer_mode_text(mode), "Normal");
  EXPECT_STREQ(
      kInterpolationTypes[INTERPOLATE_CUBIC_LINEAR].text, "Bicubic enlarge and bilinear reduce");
  EXPECT_STREQ(
      kInterpolationTypes[INTERPOLATE_NEAREST].text, "Nearest neighbor enlarge and reduce");
}

// Every mode on every model at an opacity of 0.75, the input alpha (where
// there is one) at about a half. Values worked out from the formulas with
// exact integers (float models in single precision).
struct ModeCase {
  int model;
  int mode;
  // One value per component. Rows of three-component models leave the fourth at 0, and the check
  // does not read it.
  double expect[4];
};
// For 8-bit RGB, 0.75 becomes opacity 191, leaving 64 of 255 for the output. Max of 200 and 100
// gives (200*191 + 100*64)/255 = 174, while Normal mixes by 256ths: (200*192 + 100*64)/256 = 175.
// Addition mixes the unclamped sum, (300*191 + 100*64)/255 = 249, and clamps afterwards; clamping
// 300 to 255 first would give 216. Subtract stops at 0 before the mix: 100 - 200 counts as 0, so
// 100*64/255 = 25 remains.
const ModeCase kModeCases[] = {
    {GX_RGB888, TRANSFER_NORMAL, {175, 45, 82}},
    {GX_RGB888, TRANSFER_ADDITION, {249, 134, 127}},
    {GX_RGB888, TRANSFER_SUBTRACT, {25, 105, 15}},
    {GX_RGB888, TRANSFER_MULTIPLY, {83, 36, 30}},
    {GX_RGB888, TRANSFER_DIVIDE, {120, 255, 142}},
    {GX_RGB888, TRANSFER_REPLACE, {200, 20, 90}},
    {GX_RGB888, TRANSFER_MAX, {174, 120, 82}},
    {GX_RGBA8888, TRANSFER_NORMAL, {137, 82, 71, 200}},
    {GX_RGBA8888, TRANSFER_ADDITION, {175, 127, 93, 200}},
    {GX_RGBA8888, TRANSFER_SUBTRACT, {62, 112, 37, 200}},
    {GX_RGBA8888, TRANSFER_MULTIPLY, {91, 78, 45, 200}},
    {GX_RGBA8888, TRANSFER_DIVIDE, {110, 255, 101, 200}},
    {GX_RGBA8888, TRANSFER_REPLACE, {200, 20, 90, 128}},
    {GX_RGBA8888, TRANSFER_MAX, {137, 120, 71, 200}},
    {GX_RGB161616, TRANSFER_NORMAL, {44977, 11567, 21205}},
    {GX_RGB161616, TRANSFER_ADDITION, {64253, 34698, 32770}},
    {GX_RGB161616, TRANSFER_SUBTRACT, {6425, 26983, 3855}},
    {GX_RGB161616, TRANSFER_MULTIPLY, {21543, 9525, 7937}},
    {GX_RGB161616, TRANSFER_DIVIDE, {30999, 65535, 36620}},
    {GX_RGB161616, TRANSFER_REPLACE, {51403, 5143, 23133}},
    {GX_RGB161616, TRANSFER_MAX, {44977, 30841, 21204}},
    {GX_RGBA16161616, TRANSFER_NORMAL, {35377, 21165, 18324, 51401}},
    {GX_RGBA16161616, TRANSFER_ADDITION, {45054, 32777, 24130, 51401}},
    {GX_RGBA16161616, TRANSFER_SUBTRACT, {16024, 28904, 9614, 51401}},
    {GX_RGBA16161616, TRANSFER_MULTIPLY, {23614, 20140, 11664, 51401}},
    {GX_RGBA16161616, TRANSFER_DIVIDE, {28360, 65535, 26063, 51401}},
    {GX_RGBA16161616, TRANSFER_REPLACE, {51403, 5143, 23133, 32899}},
    {GX_RGBA16161616, TRANSFER_MAX, {35377, 30841, 18324, 51401}},
    {GX_YUV888, TRANSFER_NORMAL, {175, 45, 82}},
    {GX_YUV888, TRANSFER_ADDITION, {249, 39, 31}},
    {GX_YUV888, TRANSFER_SUBTRACT, {25, 200, 88}},
    {GX_YUV888, TRANSFER_MULTIPLY, {83, 45, 60}},
    {GX_YUV888, TRANSFER_DIVIDE, {120, 45, 60}},
    {GX_YUV888, TRANSFER_REPLACE, {200, 20, 90}},
    {GX_YUV888, TRANSFER_MAX, {174, 45, 60}},
    {GX_YUVA8888, TRANSFER_NORMAL, {137, 83, 72, 200}},
    {GX_YUVA8888, TRANSFER_ADDITION, {175, 79, 45, 200}},
    {GX_YUVA8888, TRANSFER_SUBTRACT, {62, 160, 74, 200}},
    {GX_YUVA8888, TRANSFER_MULTIPLY, {91, 82, 60, 200}},
    {GX_YUVA8888, TRANSFER_DIVIDE, {110, 82, 60, 200}},
    {GX_YUVA8888, TRANSFER_REPLACE, {200, 20, 90, 128}},
    {GX_YUVA8888, TRANSFER_MAX, {137, 82, 60, 200}},
    {GX_YUV161616, TRANSFER_NORMAL, {44977, 11567, 21205}},
    {GX_YUV161616, TRANSFER_ADDITION, {64253, 10122, 8194}},
    {GX_YUV161616, TRANSFER_SUBTRACT, {6425, 51559, 22647}},
    {GX_YUV161616, TRANSFER_MULTIPLY, {21543, 11567, 15421}},
    {GX_YUV161616, TRANSFER_DIVIDE, {30999, 11567, 15421}},
    {GX_YUV161616, TRANSFER_REPLACE, {51403, 5143, 23133}},
    {GX_YUV161616, TRANSFER_MAX, {44977, 11567, 15421}},
    {GX_YUVA16161616, TRANSFER_NORMAL, {35377, 21166, 18325, 51401}},
    {GX_YUVA16161616, TRANSFER_ADDITION, {45054, 20440, 11793, 51401}},
    {GX_YUVA16161616, TRANSFER_SUBTRACT, {16024, 41241, 19048, 51401}},
    {GX_YUVA16161616, TRANSFER_MULTIPLY, {23614, 21165, 15421, 51401}},
    {GX_YUVA16161616, TRANSFER_DIVIDE, {28360, 21165, 15421, 51401}},
    {GX_YUVA16161616, TRANSFER_REPLACE, {51403, 5143, 23133, 32899}},
    {GX_YUVA16161616, TRANSFER_MAX, {35377, 21165, 15421, 51401}},
    {GX_RGB_FLOAT, TRANSFER_NORMAL, {0.7, -0.1, 0.325}},
    {GX_RGB_FLOAT, TRANSFER_ADDITION, {1.0, 0.275, 0.5125}},
    {GX_RGB_FLOAT, TRANSFER_SUBTRACT, {0.1, 0.725, 0.0625}},
    {GX_RGB_FLOAT, TRANSFER_MULTIPLY, {0.34, 0.0125, 0.128125}},
    {GX_RGB_FLOAT, TRANSFER_DIVIDE, {0.475, -1.125, 0.598214}},
    {GX_RGB_FLOAT, TRANSFER_REPLACE, {0.8, -0.3, 0.35}},
    {GX_RGB_FLOAT, TRANSFER_MAX, {0.7, 0.5, 0.325}},
    {GX_RGBA_FLOAT, TRANSFER_NORMAL, {0.55, 0.2, 0.2875, 0.75}},
    {GX_RGBA_FLOAT, TRANSFER_ADDITION, {0.7, 0.3875, 0.38125, 0.75}},
    {GX_RGBA_FLOAT, TRANSFER_SUBTRACT, {0.25, 0.6125, 0.15625, 0.75}},
    {GX_RGBA_FLOAT, TRANSFER_MULTIPLY, {0.37, 0.25625, 0.1890625, 0.75}},
    {GX_RGBA_FLOAT, TRANSFER_DIVIDE, {0.4375, -0.3125, 0.424107, 0.75}},
    {GX_RGBA_FLOAT, TRANSFER_REPLACE, {0.8, -0.3, 0.35, 0.5}},
    {GX_RGBA_FLOAT, TRANSFER_MAX, {0.55, 0.5, 0.2875, 0.75}},
};

// With alpha, the 8-bit weight is 128*191 = 24448 of 65025, so RGBA Normal gives (200*24448 +
// 100*40577)/65025 = 137. Chroma is mixed as a distance from 128 and truncated towards it: 20 over
// 120 is 128 + (-108*24448 - 8*40577)/65025 = 128 - 45 = 83, where RGBA green, mixed from 0, gives
// 82. YUV Addition takes 120 + 20 - 128 = 12 as its chroma, and (12*191 + 120*64)/255 = 39.
TEST(BlendEngine, EveryModeOnEveryModel) {
  std::set<std::pair<int, int>> covered;
  for (const ModeCase &c : kModeCases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " " << kTransferModes[c.mode].text);
    covered.insert({c.model, c.mode});
    // All 15 pixels start alike and must end alike, so a skipped pixel shows at once. One blended
    // twice does too: a second 8-bit RGB Normal pass would turn 175 into (200*192 + 175*64)/256 =
    // 193.
    std::unique_ptr<VFrame> in = frame(3, 5, c.model), out = frame(3, 5, c.model);
    fill(*in, in_pixel(c.model));
    fill(*out, out_pixel(c.model));
    blend(*out, *in, 0.75f, c.mode);
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 3; x++)
        for (int k = 0; k < components(c.model); k++) {
          // The float expectations are rounded decimals, such as 0.598214 for (0.25/0.35)*0.75 +
          // 0.25*0.25, and need a tolerance. Integer results must match exactly, since an error of
          // 1 would mean a different rounding.
          if (is_float(c.model)) {
            EXPECT_NEAR(get(*out, x, y, k), c.expect[k], 1e-5) << "component " << k;
          } else {
            EXPECT_EQ(get(*out, x, y, k), c.expect[k]) << "component " << k;
          }
        }
  }
  // A missing row in the table would otherwise go unnoticed, because the loop above only runs the
  // rows that exist.
  for (int model : kModels)
    for (const TransferMode &m : kTransferModes)
      EXPECT_TRUE(covered.count({model, m.mode})) << "no case for model " << model << " " << m.text;
}

// Single pixels at full opacity unless given.
struct PixelCase {
  // Shown through SCOPED_TRACE when the case fails, so it should tell the rows apart.
  const char *what;
  int model;
  int mode;
  float alpha;
  // Each vector needs an entry for every component of the model, as set_pixel() and the check
  // index them without looking at their length.
  std::vector<double> in, out, expect;
};
// In RGBA Normal, alpha 128 at full opacity gives red 200*128/255 = 100 and blue 255*127/255 =
// 127, and the larger alpha, 128, is kept. In YUV Multiply, 130 and 126 are equally far from 128,
// and on such a tie the output's 126 stays. In YUVA Normal at a half, the opacity is 128 and the
// weight 128*255 = 32640 of 65025: U is 128 + (-128*32640 + 127*32385)/65025 = 127, and V is 128 +
// (127*32640 - 128*32385)/65025 = 128.
const PixelCase kPixelCases[] = {
    {"Normal at a half mixes by 256ths", GX_RGB888, TRANSFER_NORMAL, 0.5f, {200, 200, 200},
        {0, 0, 0}, {100, 100, 100}},
    {"Addition clamps", GX_RGB888, TRANSFER_ADDITION, 1, {200, 200, 200}, {100, 100, 100},
        {255, 255, 255}},
    {"Subtract stops at 0", GX_RGB888, TRANSFER_SUBTRACT, 1, {200, 200, 200}, {100, 100, 100},
        {0, 0, 0}},
    {"Multiply", GX_RGB888, TRANSFER_MULTIPLY, 1, {128, 128, 128}, {255, 255, 255},
        {128, 128, 128}},
    {"Divide", GX_RGB888, TRANSFER_DIVIDE, 1, {200, 200, 200}, {100, 100, 100}, {127, 127, 127}},
    {"Divide by 0 is full scale", GX_RGB888, TRANSFER_DIVIDE, 1, {0, 0, 0}, {10, 0, 90},
        {255, 255, 255}},
    {"Divide by 1 with alpha does not wrap", GX_RGBA8888, TRANSFER_DIVIDE, 1, {1, 1, 1, 255},
        {255, 255, 255, 9}, {255, 255, 255, 255}},
    {"16-bit Divide with alpha needs more than 64 bits", GX_RGBA16161616, TRANSFER_DIVIDE, 1,
        {1, 1, 1, 65535}, {65535, 65535, 65535, 0}, {65535, 65535, 65535, 65535}},
    {"RGBA Normal, alpha the larger", GX_RGBA8888, TRANSFER_NORMAL, 1, {200, 100, 0, 128},
        {0, 100, 255, 50}, {100, 100, 127, 128}},
    {"RGBA input alpha 0 keeps the colour", GX_RGBA8888, TRANSFER_NORMAL, 1, {200, 100, 0, 0},
        {0, 100, 255, 50}, {0, 100, 255, 50}},
    {"YUV Addition of chroma about 128", GX_YUV888, TRANSFER_ADDITION, 1, {0, 200, 200},
        {0, 100, 100}, {0, 172, 172}},
    {"YUV Addition of chroma below 0 clamps", GX_YUV888, TRANSFER_ADDITION, 1, {0, 10, 10},
        {0, 20, 20}, {0, 0, 0}},
    {"YUV Multiply takes the chroma farther from 128", GX_YUV888, TRANSFER_MULTIPLY, 1,
        {0, 20, 130}, {0, 120, 126}, {0, 20, 126}},
    {"YUVA Normal mixes chroma about 128", GX_YUVA8888, TRANSFER_NORMAL, 0.5f, {0, 0, 255, 255},
        {0, 255, 0, 255}, {0, 127, 128, 255}},
    {"float Max of g takes the larger magnitude", GX_RGB_FLOAT, TRANSFER_MAX, 1, {0.2, -0.8, 0.1},
        {0.3, 0.5, 0.1}, {0.3, -0.8, 0.1}},
    {"float Addition is not clamped", GX_RGB_FLOAT, TRANSFER_ADDITION, 1, {0.8, 0.8, 0.8},
        {0.7, 0.7, 0.7}, {1.5, 1.5, 1.5}},
    {"float Divide by 0 is 1", GX_RGBA_FLOAT, TRANSFER_DIVIDE, 1, {0, 0, 0, 1}, {0.5, 0.5, 0.5, 0},
        {1, 1, 1, 1}},
    {"16-bit Subtract stops at 0", GX_RGB161616, TRANSFER_SUBTRACT, 1, {60000, 2, 3}, {50000, 1, 4},
        {0, 0, 1}},
    {"Replace ignores the opacity", GX_RGBA8888, TRANSFER_REPLACE, 0.3f, {1, 2, 3, 4},
        {9, 9, 9, 200}, {1, 2, 3, 4}},
};

// A frame of one pixel has a single row to share among four bands, so these cases also run with
// bands that have nothing to do.
TEST(BlendEngine, WorkedValuesAndEdges) {
  for (const PixelCase &c : kPixelCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VFrame> in = frame(1, 1, c.model), out = frame(1, 1, c.model);
    set_pixel(*in, 0, 0, c.in);
    set_pixel(*out, 0, 0, c.out);
    blend(*out, *in, c.alpha, c.mode);
    // The tolerance is for single-precision sums such as 0.8 + 0.7. Integer samples differ by at
    // least 1, so for them the check is still exact.
    for (int k = 0; k < components(c.model); k++)
      EXPECT_NEAR(get(*out, 0, 0, k), c.expect[k], 1e-6);
  }
}

// Random frames put many sample values through the two ends of the opacity range, where the result
// must be exact and not merely close.
TEST(BlendEngine, OpacityZeroKeepsColourAndOneCopiesWithoutAlpha) {
  for (int model : kModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(17, 9, model), out = frame(17, 9, model);
    randomize(*in, 1);
    randomize(*out, 2);
    // The blend overwrites its output, so the starting pixels are kept for the comparison.
    std::unique_ptr<VFrame> before = copy_of(*out);
    blend(*out, *in, 0, TRANSFER_NORMAL);
    // The colour stays; an alpha channel still takes the larger alpha.
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 17; x++)
        for (int k = 0; k < components(model); k++)
          EXPECT_EQ(get(*out, x, y, k),
              k < 3 ? get(*before, x, y, k) : std::max(get(*in, x, y, 3), get(*before, x, y, 3)));
    // Only models without alpha turn into a plain copy at opacity 1. With alpha, the input's own
    // alpha still weighs the colours, so a half transparent input leaves part of the output
    // visible. The first blend left OUT unchanged for these models, so this one starts from the
    // same random pixels.
    if (components(model) == 3) {
      blend(*out, *in, 1, TRANSFER_NORMAL);
      EXPECT_TRUE(same_bytes(*out, *in));
    }
  }
}

// Bands cut the rows; however they fall, the pixels are those of one band.
TEST(BlendEngine, BandsGiveTheSamePixelsAsOne) {
  // This first blend only serves to lay out the bands. The frame is both input and output and the
  // mode is Replace, so the pixels do not matter.
  BlendEngine engine(nullptr, 4);
  std::unique_ptr<VFrame> in = frame(2, 3, GX_RGB888);
  engine.input = in.get();
  engine.output = in.get();
  engine.mode = TRANSFER_REPLACE;
  engine.process_packages();
  // Three rows over four bands is less than one row each, so the first three bands are empty and
  // the last takes all the rows. Rows row1 up to but not including row2 belong to a band, and an
  // empty band has the two equal.
  int bands[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 3}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(((BlendPackage *)engine.get_package(i))->row1, bands[i][0]);
    EXPECT_EQ(((BlendPackage *)engine.get_package(i))->row2, bands[i][1]);
  }
  for (int model : kModels) {
    for (const TransferMode &m : kTransferModes) {
      SCOPED_TRACE(testing::Message() << model << " " << m.text);
      // 13 rows do not divide evenly by 4, so the bands differ in height. A row lost or done twice
      // at a boundary would make the two results differ.
      std::unique_ptr<VFrame> in = frame(7, 13, model), one = frame(7, 13, model);
      randomize(*in, 3);
      randomize(*one, 4);
      // Both blends must start from the same output pixels, so the copy is taken before the first
      // one changes them.
      std::unique_ptr<VFrame> four = copy_of(*one);
      blend(*one, *in, 0.6f, m.mode, 1);
      blend(*four, *in, 0.6f, m.mode, 4);
      EXPECT_TRUE(same_bytes(*one, *four));
    }
  }
}

TEST(BlendEngine, UnservedModelsAndMismatchedFramesStayUntouched) {
  // Another model or size than the input's is not a pair to blend.
  struct Pair {
    // The output is 5 by 4 in GX_RGB888. Each pair differs from it in one property only: the
    // model, the width, then the height.
    int in_model, w, h;
  } pairs[] = {{GX_RGBA8888, 5, 4}, {GX_RGB888, 6, 4}, {GX_RGB888, 5, 5}};
  for (const Pair &p : pairs) {
    std::unique_ptr<VFrame> in = frame(p.w, p.h, p.in_model), out = frame(5, 4, GX_RGB888);
    noise(*in, 7);
    noise(*out, 8);
    std::unique_ptr<VFrame> before = copy_of(*out);
    // Replace ignores the opacity, so a blend that did run would overwrite the noise with the
    // input's and be noticed.
    blend(*out, *in, 0.5f, TRANSFER_REPLACE);
    EXPECT_TRUE(same_bytes(*out, *before));
  }
  // Input and output agree in model and size here, so it is the model alone that must stop the
  // blend, whatever the mode.
  for (int model : kUnservedModels) {
    for (const TransferMode &m : kTransferModes) {
      SCOPED_TRACE(testing::Message() << model << " " << m.text);
      std::unique_ptr<VFrame> in = frame(5, 4, model), out = frame(5, 4, model);
      noise(*in, 5);
      noise(*out, 6);
      std::unique_ptr<VFrame> before = copy_of(*out);
      blend(*out, *in, 0.5f, m.mode);
      EXPECT_TRUE(same_bytes(*out, *before));
    }
  }
}

// The vector loop must give the bytes of the plain loop for every opacity,
// every tail length, and the awkward alphas 0, 1, 254 and 255.
TEST(BlendEngine, VectorNormalMatchesPlainLoop) {
  // Running AVX2 instructions on a processor without them would end the whole test program, so the
  // check comes before the first call of the vector loop.
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(7);
  // 4099 is 512*8 + 3. A 256-bit register holds eight 4-byte pixels, so this width has a long run
  // of full registers and a tail of three pixels.
  const int w = 4099;
  std::vector<uint8_t> in(w * 4), out(w * 4);
  for (int o = 0; o <= 255; o++) {
    for (size_t k = 0; k < in.size(); k++) {
      in[k] = (uint8_t)rng();
      out[k] = (uint8_t)rng();
      // Every fourth byte is an alpha, and about 4 in 13 of these are forced to an end of the
      // range, where random bytes would seldom fall. Index 3 passes both tests and is a multiple
      // of 3, so it becomes 0; index 55 passes too but is not, so it becomes 255.
      if (k % 4 == 3 && k % 13 < 4) in[k] = (uint8_t)(k % 3 == 0 ? 0 : 255);
    }
    // Besides the long row, these are widths below, at and just above eight pixels, and 31 = 3*8 +
    // 7, the longest tail after full registers.
    for (int len : {w, 1, 7, 8, 9, 31}) {
      // The blend works in place, so each loop gets its own copy of the same output and OUT stays
      // as it was for the next width.
      std::vector<uint8_t> plain = out, vector = out;
      blend_normal_rgba8_plain(plain.data(), in.data(), len, o);
      ASSERT_TRUE(blend_normal_rgba8_avx2(vector.data(), in.data(), len, o));
      ASSERT_EQ(plain, vector) << "opacity " << o << " width " << len;
    }
  }
  // Every input, output and alpha at the opacities of both vector paths.
  std::vector<uint8_t> all_in(65536 * 4), all_out(65536 * 4);
  for (int i = 0; i < 65536; i++) {
    uint8_t v = (uint8_t)i, u = (uint8_t)(i >> 8);
    uint8_t pin[4] = {v, u, (uint8_t)(v ^ u), 0};
    uint8_t pout[4] = {u, v, (uint8_t)(255 - v), (uint8_t)(i * 7)};
    memcpy(&all_in[i * 4], pin, 4);
    memcpy(&all_out[i * 4], pout, 4);
  }
  // Each opacity is run with all 256 input alphas over the 65536 pairs, about 67 million pixels in
  // all.
  for (int opacity : {255, 254, 128, 1}) {
    for (int a = 0; a < 256; a++) {
      // Only the alpha bytes change from pass to pass, so the colour pairs need not be built
      // again.
      for (int i = 0; i < 65536; i++) all_in[i * 4 + 3] = (uint8_t)a;
      std::vector<uint8_t> plain = all_out, vector = all_out;
      blend_normal_rgba8_plain(plain.data(), all_in.data(), 65536, opacity);
      blend_normal_rgba8_avx2(vector.data(), all_in.data(), 65536, opacity);
      ASSERT_EQ(plain, vector) << "opacity " << opacity << ", input alpha " << a;
    }
  }
  // The largest numerators.
  std::vector<uint8_t> edge_in, edge_out;
  // 256 alphas with four values each give 1024 pixels. The third channel blends 255 over 254,
  // which keeps the weighted sum close to its limit of 255*65025 = 16581375 whatever the alpha.
  // The first two channels put a value over its complement, and the output alpha is the complement
  // of the input's.
  for (int a = 0; a < 256; a++)
    for (int v : {0, 1, 254, 255}) {
      edge_in.insert(edge_in.end(), {(uint8_t)v, (uint8_t)(255 - v), 255, (uint8_t)a});
      edge_out.insert(edge_out.end(), {(uint8_t)(255 - v), (uint8_t)v, 254, (uint8_t)(255 - a)});
    }
  for (int o : {1, 128, 254, 255}) {
    std::vector<uint8_t> plain = edge_out, vector = edge_out;
    // The length is given in pixels, so the byte count is divided by 4.
    blend_normal_rgba8_plain(plain.data(), edge_in.data(), (int)edge_in.size() / 4, o);
    blend_normal_rgba8_avx2(vector.data(), edge_in.data(), (int)edge_in.size() / 4, o);
    EXPECT_EQ(plain, vector) << "opacity " << o;
  }
}

// 8-bit RGB as a binary PPM, for ImageMagick.
bool write_ppm(const std::string &path, VFrame &f) {
  std::string data =
      "P6\n" + std::to_string(f.get_w()) + " " + std::to_string(f.get_h()) + "\n255\n";
  // Rows are appended one at a time with exactly three bytes per pixel, because a PPM has no room
  // for padding between rows.
  for (int y = 0; y < f.get_h(); y++) data.append((const char *)f.get_rows()[y], f.get_w() * 3);
  return vztest::write_file(path, data);
}

// F must already have the expected size, which is compared with the file's header. The frame is
// written only after all checks have passed, so a failed read leaves it as it was.
bool read_ppm(const std::string &path, VFrame &f) {
  std::string data;
  if (!vztest::read_file(path, data)) return false;
  std::string header =
      "P6\n" + std::to_string(f.get_w()) + " " + std::to_string(f.get_h()) + "\n255\n";
  // The header has to match byte for byte. A file with another size, a maximum other than 255 or a
  // comment line is refused and not converted.
  if (data.compare(0, header.size(), header) != 0) return false;
  // With the exact length known, the row copies below cannot run past the end of the data. At 64
  // by 48 that is 13 header bytes plus 9216 of pixels, 9229 in all.
  if (data.size() != header.size() + (size_t)f.get_w() * f.get_h() * 3) return false;
  for (int y = 0; y < f.get_h(); y++)
    memcpy(f.get_rows()[y], data.data() + header.size() + (size_t)y * f.get_w() * 3, f.get_w() * 3);
  return true;
}

TEST(BlendEngine, OpaqueRgbBlendsMatchImageMagick) {
  VZ_REQUIRE_PROGRAM("convert");
  struct Case {
    int mode;
    float alpha;
    // Goes into the command line unquoted, so that one string can carry several arguments, as the
    // row for Normal does. Its args=50 is a percentage and corresponds to the opacity of 0.5.
    const char *compose;
  } cases[] = {
      {TRANSFER_ADDITION, 1, "-compose Plus"},
      {TRANSFER_SUBTRACT, 1, "-compose Minus_Src"},
      {TRANSFER_MULTIPLY, 1, "-compose Multiply"},
      {TRANSFER_DIVIDE, 1, "-compose Divide_Src"},
      {TRANSFER_MAX, 1, "-compose Lighten"},
      {TRANSFER_REPLACE, 1, "-compose Src"},
      {TRANSFER_NORMAL, 0.5f, "-compose Blend -define compose:args=50"},
  };
  vztest::TempDir dir;
  const int w = 64, h = 48;
  std::unique_ptr<VFrame> in = frame(w, h, GX_RGB888), out = frame(w, h, GX_RGB888);
  randomize(*in, 11);
  randomize(*out, 12);
  // Dividing by 0 is where the two differ by definition.
  for (long k = 0; k < in->get_data_size(); k++)
    if (!in->get_data()[k]) in->get_data()[k] = 1;
  ASSERT_TRUE(write_ppm(dir.file("src.ppm"), *in));
  ASSERT_TRUE(write_ppm(dir.file("dst.ppm"), *out));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compose);
    std::string result = dir.file("out.ppm");
    // The first image is the destination and the second the source, matching OUT and IN. Swapping
    // them would reverse Minus_Src and Divide_Src. The depth of 8 keeps the maximum at the 255
    // that read_ppm() insists on.
    ASSERT_EQ(vztest::run_command("convert " + vztest::shell_quote(dir.file("dst.ppm")) + " " +
                                  vztest::shell_quote(dir.file("src.ppm")) + " " + c.compose +
                                  " -composite -depth 8 " + vztest::shell_quote(result)),
        0);
    // Each operator starts from a new copy of OUT, since dst.ppm holds those same pixels for every
    // case.
    std::unique_ptr<VFrame> theirs = frame(w, h, GX_RGB888), ours = copy_of(*out);
    ASSERT_TRUE(read_ppm(result, *theirs));
    blend(*ours, *in, c.alpha, c.mode);
    int worst = 0;
    for (long k = 0; k < ours->get_data_size(); k++)
      worst = std::max(worst, abs(ours->get_data()[k] - theirs->get_data()[k]));
    // A difference of 1 is allowed for rounding. 100 divided by 200 is 127.5 of 255, for example,
    // which the engine truncates to 127 and another program may round to 128.
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
