// Properties, texts, Xv codes and data sizes of the colour models.
#include "colormodels/colormodels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// One row of expected results for a model, filled by position, so the order of the members must
// match the columns of kProps. The lookup below takes a row by its index, which means rows have to
// stay in ascending model order without gaps.
struct Props {
  int model, pixelsize, planar, yuv, alpha, components, max;
};

// The values callers rely on, quirks included (YUV9P neither planar nor YUV,
// ARGB8888/ABGR8888/UYVA8888 without alpha, 24-26 not YUV).
const Props kProps[] = {
    {0, 1, 0, 0, 0, 1, 0},      {1, 1, 0, 0, 0, 1, 0},      {2, 1, 0, 0, 0, 1, 0},
    {3, 2, 0, 0, 0, 1, 0},      {4, 2, 0, 0, 0, 1, 0},      {5, 3, 0, 0, 0, 1, 0},
    {6, 4, 0, 0, 0, 1, 0},      {7, 1, 1, 1, 0, 1, 0},      {8, 0, 0, 0, 0, 1, 0},
    {9, 3, 0, 0, 0, 3, 255},    {10, 4, 0, 0, 1, 4, 255},   {11, 6, 0, 0, 0, 3, 65535},
    {12, 8, 0, 0, 1, 4, 65535}, {13, 3, 0, 1, 0, 3, 255},   {14, 4, 0, 1, 1, 4, 255},
    {15, 6, 0, 1, 0, 3, 65535}, {16, 8, 0, 1, 1, 4, 65535}, {17, 1, 1, 1, 0, 1, 0},
    {18, 1, 1, 1, 0, 1, 0},     {19, 2, 0, 1, 0, 1, 0},     {20, 4, 0, 0, 0, 1, 0},
    {21, 4, 0, 0, 0, 1, 0},     {22, 1, 0, 0, 1, 1, 255},   {23, 2, 0, 0, 1, 1, 65535},
    {24, 4, 0, 0, 0, 3, 0},     {25, 3, 0, 0, 0, 1, 0},     {26, 4, 0, 0, 0, 1, 0},
    {27, 1, 1, 1, 0, 1, 0},     {28, 1, 0, 0, 0, 1, 0},     {29, 12, 0, 0, 0, 3, 1},
    {30, 16, 0, 0, 1, 4, 1},    {31, 4, 0, 0, 1, 1, 1},
};

// Runs past both ends of the 32-row table: -1 and 32 to 40 must fall back to the answers of row 8,
// which are zeros except for one component.
TEST(ColorModelProperties, TableFromMinusOneToForty) {
  for (int model = -1; model <= 40; model++) {
    // Numbers that name no model read like 8.
    Props want = (model >= 0 && model < 32) ? kProps[model] : kProps[8];
    SCOPED_TRACE("model " + std::to_string(model));
    EXPECT_EQ(cmodel_calculate_pixelsize(model), want.pixelsize);
    EXPECT_EQ(cmodel_is_planar(model), want.planar);
    EXPECT_EQ(cmodel_is_yuv(model), want.yuv);
    EXPECT_EQ(cmodel_has_alpha(model), want.alpha);
    EXPECT_EQ(cmodel_components(model), want.components);
    EXPECT_EQ(cmodel_calculate_max(model), want.max);
  }
  // The extreme ints catch a lookup that checks only one bound or does arithmetic on the model
  // before checking it. The expected 0 and 1 are again row 8's values.
  EXPECT_EQ(cmodel_calculate_pixelsize(INT_MIN), 0);
  EXPECT_EQ(cmodel_components(INT_MAX), 1);
}

// Just two models have a code. The rest, planar 4:2:2 and numbers outside the table included, must
// give -1.
TEST(ColorModelProperties, XvCodes) {
  for (int model = -1; model <= 40; model++) {
    int want = model == GX_YUV420P ? 0x32315659 : model == GX_YUV422 ? 0x32595559 : -1;
    EXPECT_EQ(cmodel_gx_to_x(model), want) << model;
  }
}

// One call and its result. A bpl of -1 asks for the stride to be worked out from the width, while
// 0 is taken as a real stride and leaves only the 4 extra bytes. A want of -1 stands for the error
// return.
struct SizeCase {
  int w, h, bpl, model;
  int want;
};

TEST(ColorModelDataSize, Cases) {
  // Each total carries 4 bytes on top of the pixels, even for an empty picture or an unknown
  // model. The 3 x 3 case pins the rounding of 4:2:0: 9 * 3 / 2 gives 13, plus 4 makes 17.
  const SizeCase cases[] = {
      {640, 480, -1, GX_YUV420P, 640 * 480 * 3 / 2 + 4},
      {640, 480, -1, GX_YUV411P, 640 * 480 * 3 / 2 + 4},
      {640, 480, -1, GX_RGBA8888, 640 * 480 * 4 + 4},
      {640, 480, -1, GX_YUV422P, 640 * 480 * 2 + 4},
      {640, 480, -1, GX_YUV444P, 640 * 480 * 3 + 4},
      {3, 3, -1, GX_YUV420P, 17},
      {640, 480, 2000, GX_RGB888, 2000 * 480 + 4},          // a given stride wins
      {640, 480, 2000, GX_YUV420P, 640 * 480 * 3 / 2 + 4},  // planar ignores it
      {640, 480, 0, GX_RGB888, 4},
      {64, 48, -1, GX_YUV9P, 64 * 48 + 4},  // no room for chroma planes
      {7, 5, -1, GX_YUV9P, 7 * 5 + 4},
      {640, 480, -1, 40, 4},
      {640, 480, -1, -1, 4},
      {640, 480, -1, 8, 4},
      {0, 0, -1, GX_RGBA_FLOAT, 4},
      {3, 2, -1, GX_RGBA_FLOAT, 3 * 2 * 16 + 4},
  };
  for (const SizeCase &c : cases)
    EXPECT_EQ(cmodel_calculate_datasize(c.w, c.h, c.bpl, c.model), c.want)
        << c.w << "x" << c.h << " bpl " << c.bpl << " model " << c.model;
}

// Sizes that used to wrap around in int arithmetic must fail, not come back
// as a small block that the caller would then overrun.
TEST(ColorModelDataSize, OverflowIsAnError) {
  // The wants that fit are computed in int by the test itself, so a new case must not overflow
  // there: 3 * 23170 * 23170 + 4 is 1610546704, below INT_MAX. The INT_MAX - 4 stride lands
  // exactly on INT_MAX once the 4 bytes are added, so one byte more would have to fail.
  const SizeCase cases[] = {
      {65536, 65536, -1, GX_RGBA8888, -1},  // 2^34 wraps to 4 in 32 bits
      {32768, 32768, -1, GX_YUV444P, -1},   // 3 * 2^30
      {65536, 32768, -1, GX_YUV420P, -1},   // 1.5 * 2^31
      {32768, 32768, -1, GX_YUV422P, -1},   // 2^31 + 4
      {INT_MAX, INT_MAX, -1, GX_YUV444P, -1},
      {INT_MAX, INT_MAX, -1, GX_RGBA_FLOAT, -1},
      {1, 2, INT_MAX, GX_RGB888, -1},
      {-1, 480, -1, GX_RGB888, -1},
      {640, -1, -1, GX_YUV420P, -1},
      // the largest sizes that still fit an int
      {1, 1, INT_MAX - 4, GX_RGB888, INT_MAX},
      {23170, 23170, -1, GX_YUV444P, 3 * 23170 * 23170 + 4},
  };
  for (const SizeCase &c : cases)
    EXPECT_EQ(cmodel_calculate_datasize(c.w, c.h, c.bpl, c.model), c.want)
        << c.w << "x" << c.h << " bpl " << c.bpl << " model " << c.model;
}

// Letter case is ignored, but the rest of the text must match exactly: a missing or extra space,
// or a cut-off name, gives the default 9, as does a model name that has no text of its own.
TEST(ColorModelText, FromText) {
  const struct {
    const char *text;
    int want;
  } cases[] = {
      {"RGB-8 Bit", 9},    {"RGBA-8 Bit", 10}, {"RGB-16 Bit", 11},
      {"RGBA-16 Bit", 12}, {"RGB-FLOAT", 29},  {"RGBA-FLOAT", 30},
      {"YUV-8 Bit", 13},   {"YUVA-8 Bit", 14}, {"YUV-16 Bit", 15},
      {"YUVA-16 Bit", 16}, {"rgba-8 bit", 10}, {"RgBa-8 BiT", 10},
      {"rgb-float", 29},   {"RGBA-8Bit", 9},   {"", 9},
      {" RGBA-8 Bit", 9},  {"RGBA-8 Bit ", 9}, {"RGBA-8", 9},
      {"YUV420P", 9},
  };
  for (const auto &c : cases) EXPECT_EQ(cmodel_from_text(c.text), c.want) << '"' << c.text << '"';
}

TEST(ColorModelText, ToTextAndRoundTrip) {
  for (int model = -1; model <= 99; model++) {
    char buffer[GX_MODEL_TEXT_SIZE];
    // Without this fill, a zero left on the stack could pass for the terminator that
    // cmodel_to_text has to write.
    memset(buffer, 'x', sizeof buffer);
    cmodel_to_text(buffer, model);
    // This has to stop the test on failure, because the calls below read the buffer as a C string
    // and would run past its end.
    ASSERT_NE(memchr(buffer, 0, sizeof buffer), nullptr) << model;
    bool has_text = (model >= 9 && model <= 16) || model == 29 || model == 30;
    // Models without a text are written as "RGB-8 Bit", so they come back as GX_RGB888 and not as
    // themselves.
    EXPECT_EQ(cmodel_from_text(buffer), has_text ? model : GX_RGB888) << model;
    if (!has_text) {
      EXPECT_STREQ(buffer, "RGB-8 Bit") << model;
    }
  }
  // Parsing ignores letter case, so the round trip above can't notice wrong capitals; these exact
  // comparisons can.
  char buffer[GX_MODEL_TEXT_SIZE];
  cmodel_to_text(buffer, GX_YUVA16161616);
  EXPECT_STREQ(buffer, "YUVA-16 Bit");
  cmodel_to_text(buffer, GX_RGBA_FLOAT);
  EXPECT_STREQ(buffer, "RGBA-FLOAT");
}

}  // namespace
