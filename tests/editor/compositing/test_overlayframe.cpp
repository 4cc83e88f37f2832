// The overlay front: which engine each geometry goes to, what it is handed
// after clipping, the scratch frame, and the calls that draw nothing.
#include "editor/compositing/overlayframe.h"

#include <gtest/gtest.h>

#include <math.h>

#include "editor/compositing/blendengine.h"
#include "editor/compositing/scaleengine.h"
#include "editor/compositing/scaletranslateengine.h"
#include "editor/compositing/translateengine.h"
#include "tests/editor/compositing/pixels.h"

using namespace pixels;

namespace {

// The values index the names array in path_name, so a path added or moved here must be added or
// moved there too.
enum Path {
  COPY,
  BLEND,
  SCALETRANSLATE,
  TRANSLATE,
  SCALE_DIRECT,
  SCALE_THEN_TRANSLATE,
  SCALE_THEN_PLACE
};

const char *path_name(Path p) {
  const char *names[] = {"copy", "blend", "scale-translate", "translate", "scale into output",
      "scale, then translate", "scale, then place"};
  return names[p];
}

// Which engines a fresh overlay made tells the path it took.
Path path_of(OverlayFrame &o) {
  // The scale engine is looked at first because a scaled overlay may also own a translate engine
  // for its second step. Without a scratch frame the scaling wrote straight into the output; with
  // one, the presence of the translate engine tells a fractional placement from a whole-pixel one.
  if (o.scale_engine) {
    if (!o.temp_frame) return SCALE_DIRECT;
    return o.translate_engine ? SCALE_THEN_TRANSLATE : SCALE_THEN_PLACE;
  }
  if (o.blend_engine) return BLEND;
  if (o.translate_engine) return TRANSLATE;
  if (o.scaletranslate_engine) return SCALETRANSLATE;
  // No engine at all reads as a copy, but a call that drew nothing leaves the same state. A caller
  // therefore needs a second check, such as comparing the pixels or the return value.
  return COPY;
}

// One geometry and the path it must take. Rectangles are x1, y1, x2, y2; the input frame is 100 x
// 100 in each case, and out_w and out_h give the size of the output frame, which the output
// rectangle need not fill.
struct PathCase {
  const char *what;
  int model;
  float in[4];
  float out[4];
  int out_w, out_h;
  float alpha;
  int mode;
  int interpolation;
  Path path;
};

const int LINEAR = INTERPOLATE_LINEAR_LINEAR;
const int NEAREST = INTERPOLATE_NEAREST;

const PathCase kPathCases[] = {
    {"opaque Replace of the whole frame", GX_RGBA8888, {0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100,
        1, TRANSFER_REPLACE, LINEAR, COPY},
    {"opaque Normal without alpha", GX_RGB888, {0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 1,
        TRANSFER_NORMAL, LINEAR, COPY},
    {"opaque Normal with alpha", GX_RGBA8888, {0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 1,
        TRANSFER_NORMAL, LINEAR, BLEND},
    {"half opacity", GX_RGB888, {0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 0.5f, TRANSFER_NORMAL,
        LINEAR, BLEND},
    {"Addition of the whole frame", GX_RGB888, {0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 1,
        TRANSFER_ADDITION, NEAREST, BLEND},
    {"whole-pixel offset, linear", GX_RGB888, {0, 0, 100, 100}, {10, 10, 110, 110}, 200, 200, 1,
        TRANSFER_NORMAL, LINEAR, SCALETRANSLATE},
    {"whole-pixel offset, cubic", GX_RGB888, {0, 0, 100, 100}, {10, 10, 110, 110}, 200, 200, 1,
        TRANSFER_NORMAL, INTERPOLATE_CUBIC_CUBIC, SCALETRANSLATE},
    {"whole-pixel offset, nearest", GX_RGB888, {0, 0, 100, 100}, {10, 10, 110, 110}, 200, 200, 1,
        TRANSFER_NORMAL, NEAREST, SCALETRANSLATE},
    {"half-pixel offset, linear", GX_RGB888, {0, 0, 100, 100}, {10.5f, 10, 110.5f, 110}, 200, 200,
        1, TRANSFER_NORMAL, LINEAR, TRANSLATE},
    {"half-pixel offset, nearest", GX_RGB888, {0, 0, 100, 100}, {10.5f, 10, 110.5f, 110}, 200, 200,
        1, TRANSFER_NORMAL, NEAREST, SCALETRANSLATE},
    {"9.9995 counts as fractional", GX_RGB888, {0, 0, 100, 100}, {9.9995f, 10, 109.9995f, 110}, 200,
        200, 1, TRANSFER_NORMAL, LINEAR, TRANSLATE},
    {"scale 1.0005 is unscaled", GX_RGB888, {0, 0, 100, 100}, {0, 0, 100.05f, 100}, 200, 200, 1,
        TRANSFER_NORMAL, LINEAR, TRANSLATE},
    {"scale 1.002 is scaled", GX_RGB888, {0, 0, 100, 100}, {0, 0, 100.2f, 100}, 200, 200, 1,
        TRANSFER_NORMAL, LINEAR, SCALE_THEN_TRANSLATE},
    {"2:1 Replace into the whole output", GX_RGBA8888, {0, 0, 100, 100}, {0, 0, 200, 200}, 200, 200,
        1, TRANSFER_REPLACE, LINEAR, SCALE_DIRECT},
    {"2:1 opaque Normal without alpha", GX_RGB888, {0, 0, 100, 100}, {0, 0, 200, 200}, 200, 200, 1,
        TRANSFER_NORMAL, LINEAR, SCALE_DIRECT},
    {"2:1 Normal with alpha blends", GX_RGBA8888, {0, 0, 100, 100}, {0, 0, 200, 200}, 200, 200, 1,
        TRANSFER_NORMAL, LINEAR, SCALE_THEN_PLACE},
    {"2:1 at a whole offset", GX_RGB888, {0, 0, 100, 100}, {10, 10, 210, 210}, 400, 400, 1,
        TRANSFER_REPLACE, LINEAR, SCALE_THEN_PLACE},
    {"2:1 at a fractional offset", GX_RGB888, {0, 0, 100, 100}, {10.5f, 0.25f, 210.5f, 200.25f},
        400, 400, 1, TRANSFER_REPLACE, LINEAR, SCALE_THEN_TRANSLATE},
    {"2:1 nearest never interpolates", GX_RGB888, {0, 0, 100, 100}, {10.5f, 0.25f, 210.5f, 200.25f},
        400, 400, 1, TRANSFER_REPLACE, NEAREST, SCALETRANSLATE},
};

TEST(OverlayFrame, PathChoice) {
  for (const PathCase &c : kPathCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VFrame> in = frame(100, 100, c.model), out = frame(c.out_w, c.out_h, c.model);
    randomize(*in, 1);
    // A new overlay for each row, since path_of reads the engines left behind and those of an
    // earlier row would falsify the answer.
    OverlayFrame o(3);
    EXPECT_EQ(o.overlay(out.get(), in.get(), c.in[0], c.in[1], c.in[2], c.in[3], c.out[0], c.out[1],
                  c.out[2], c.out[3], c.alpha, c.mode, c.interpolation),
        0);
    // Names are compared instead of enum values so that a failure prints the two paths in words.
    EXPECT_STREQ(path_name(path_of(o)), path_name(c.path));
    // Only a copy must reproduce the input byte for byte; for the other paths this test checks the
    // choice of engine and not the picture.
    if (c.path == COPY) {
      EXPECT_TRUE(same_bytes(*out, *in));
    }
  }
}

TEST(OverlayFrame, ScaledOverlayPlacesTheScratchFrame) {
  std::unique_ptr<VFrame> in = frame(100, 100, GX_RGB888), out = frame(400, 400, GX_RGB888);
  randomize(*in, 2);
  OverlayFrame o(2);
  // The output rectangle is 200 x 200 from a 100 x 100 input, a scale of 2, and both its corners
  // are fractional, which forces the two steps: scale into the scratch frame, then translate.
  o.overlay(out.get(), in.get(), 0, 0, 100, 100, 10.5f, 0.25f, 210.5f, 200.25f, 1, TRANSFER_REPLACE,
      INTERPOLATE_LINEAR_LINEAR);
  ASSERT_TRUE(o.temp_frame);
  // The scratch frame has one pixel more than the 200 of the output rectangle in each direction.
  EXPECT_EQ(o.temp_frame->get_w(), 201);
  EXPECT_EQ(o.temp_frame->get_h(), 201);
  TranslateEngine *t = o.translate_engine;
  ASSERT_TRUE(t);
  // The second step must read the scratch frame itself, from its origin and over its full size,
  // while the output rectangle keeps the caller's fractional corners. Scaling is finished by then,
  // so only the offset of 10.5 and 0.25 is left to apply.
  EXPECT_EQ(t->input, o.temp_frame);
  EXPECT_EQ(t->in_x1, 0);
  EXPECT_EQ(t->in_y1, 0);
  EXPECT_EQ(t->in_x2, 201);
  EXPECT_EQ(t->in_y2, 201);
  EXPECT_FLOAT_EQ(t->out_x1, 10.5f);
  EXPECT_FLOAT_EQ(t->out_y1, 0.25f);
  EXPECT_FLOAT_EQ(t->out_x2, 210.5f);
  EXPECT_FLOAT_EQ(t->out_y2, 200.25f);
  EXPECT_FLOAT_EQ(o.scale_engine->w_scale, 2);
  EXPECT_EQ(o.scale_engine->scaled_w, 201);

  // The same size and model keep the scratch frame; another size replaces
  // it, and so does another model.
  VFrame *scratch = o.temp_frame;
  o.overlay(out.get(), in.get(), 0, 0, 100, 100, 10.5f, 0.25f, 210.5f, 200.25f, 1, TRANSFER_REPLACE,
      INTERPOLATE_LINEAR_LINEAR);
  // An equal pointer shows that the second identical call reused the frame.
  EXPECT_EQ(o.temp_frame, scratch);
  o.overlay(out.get(), in.get(), 0, 0, 100, 100, 10.5f, 0.25f, 160.5f, 150.25f, 1, TRANSFER_REPLACE,
      INTERPOLATE_LINEAR_LINEAR);
  // The rectangle is now 150 wide, so the scratch frame is 151. The size is checked and not the
  // pointer, because a new frame may be allocated at the address of the deleted one.
  EXPECT_EQ(o.temp_frame->get_w(), 151);
  std::unique_ptr<VFrame> in16 = frame(100, 100, GX_RGB161616),
                          out16 = frame(400, 400, GX_RGB161616);
  // The geometry is that of the call before, so the colour model alone must cause the replacement.
  o.overlay(out16.get(), in16.get(), 0, 0, 100, 100, 10.5f, 0.25f, 160.5f, 150.25f, 1,
      TRANSFER_REPLACE, INTERPOLATE_LINEAR_LINEAR);
  EXPECT_EQ(o.temp_frame->get_color_model(), GX_RGB161616);
}

// Cutting one rectangle must cut the other by the same share of the picture. With 50 input columns
// drawn over 100, dropping the 10 columns left of the input moves the output's left edge by 20. In
// the other direction, an output of 80 to 180 loses 80 columns at the right edge of 100, so the
// input shrinks by 40, from 50 to 10.
TEST(OverlayFrame, ClippingMovesBothRectangles) {
  struct Case {
    const char *what;
    float in[4], out[4];
    float expect_in[4];
    int expect_out[4];
  } cases[] = {
      {"input left of its frame", {-10, 0, 90, 100}, {0, 0, 100, 100}, {0, 0, 90, 100},
          {10, 0, 100, 100}},
      {"input left of its frame, scaled 2:1", {-10, 0, 40, 50}, {0, 0, 100, 100}, {0, 0, 40, 50},
          {20, 0, 100, 100}},
      {"output past the right edge, scaled 2:1", {0, 0, 50, 50}, {80, 0, 180, 100}, {0, 0, 10, 50},
          {80, 0, 100, 100}},
      {"output above the top", {0, 0, 100, 100}, {0, -30, 100, 70}, {0, 30, 100, 100},
          {0, 0, 100, 70}},
      {"input past the bottom", {0, 50, 100, 150}, {0, 0, 100, 100}, {0, 50, 100, 100},
          {0, 0, 100, 50}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VFrame> in = frame(100, 100, GX_RGB888), out = frame(100, 100, GX_RGB888);
    randomize(*in, 3);
    OverlayFrame o(2);
    // Nearest with Replace sends scaled and unscaled cases alike to the scale-translate engine,
    // whose fields still hold the clipped rectangles after the call.
    o.overlay(out.get(), in.get(), c.in[0], c.in[1], c.in[2], c.in[3], c.out[0], c.out[1], c.out[2],
        c.out[3], 1, TRANSFER_REPLACE, INTERPOLATE_NEAREST);
    ScaleTranslateEngine *e = o.scaletranslate_engine;
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->in_x1, c.expect_in[0]);
    EXPECT_FLOAT_EQ(e->in_y1, c.expect_in[1]);
    EXPECT_FLOAT_EQ(e->in_x2, c.expect_in[2]);
    EXPECT_FLOAT_EQ(e->in_y2, c.expect_in[3]);
    EXPECT_EQ(e->out_x1, c.expect_out[0]);
    EXPECT_EQ(e->out_y1, c.expect_out[1]);
    EXPECT_EQ(e->out_x2, c.expect_out[2]);
    EXPECT_EQ(e->out_y2, c.expect_out[3]);
  }
  // The first case pixel by pixel: output column 10 shows input column 0.
  std::unique_ptr<VFrame> in = frame(100, 100, GX_RGB888), out = frame(100, 100, GX_RGB888);
  randomize(*in, 4);
  OverlayFrame o(2);
  o.overlay(out.get(), in.get(), -10, 0, 90, 100, 0, 0, 100, 100, 1, TRANSFER_REPLACE,
      INTERPOLATE_NEAREST);
  for (int y = 0; y < 100; y += 33) {
    // Ten output pixels of three bytes are skipped, hence the 30; the remaining 90 pixels must
    // equal the start of the input row.
    EXPECT_EQ(memcmp(out->get_rows()[y] + 30, in->get_rows()[y], 90 * 3), 0);
    // Column 9 lies in the part that was clipped away and must still be zero.
    EXPECT_EQ(get(*out, 9, y, 0), 0);
  }
}

// The two kinds of refusal differ in their result: a NaN coordinate returns 1, an empty or wholly
// clipped rectangle returns 0. Neither may touch the output, which holds noise so that a stray
// write would show.
TEST(OverlayFrame, NaNOrEmptyDrawsNothing) {
  std::unique_ptr<VFrame> in = frame(20, 20, GX_RGBA8888), out = frame(20, 20, GX_RGBA8888);
  randomize(*in, 5);
  randomize(*out, 6);
  std::unique_ptr<VFrame> before = copy_of(*out);
  OverlayFrame o(2);
  for (int k = 0; k < 8; k++) {
    float c[8] = {0, 0, 20, 20, 0, 0, 20, 20};
    // Indexes 0 to 3 are the input corners and 4 to 7 the output corners; one at a time is made
    // NaN in an otherwise valid call.
    c[k] = NAN;
    EXPECT_EQ(o.overlay(out.get(), in.get(), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 1,
                  TRANSFER_REPLACE, INTERPOLATE_LINEAR_LINEAR),
        1)
        << "coordinate " << k;
  }
  struct Empty {
    float c[8];
  } empties[] = {
      {{5, 0, 5, 20, 0, 0, 20, 20}},      // no input width
      {{0, 0, 20, 20, 7, 0, 7, 20}},      // no output width
      {{0, 0, 20, 20, 30, 0, 50, 20}},    // wholly right of the output
      {{0, 30, 20, 40, 0, 0, 20, 20}},    // wholly below the input
      {{0, 0, 20, 20, 0, -40, 20, -20}},  // wholly above the output
  };
  for (const Empty &e : empties)
    for (int interpolation : {INTERPOLATE_NEAREST, INTERPOLATE_CUBIC_LINEAR})
      EXPECT_EQ(o.overlay(out.get(), in.get(), e.c[0], e.c[1], e.c[2], e.c[3], e.c[4], e.c[5],
                    e.c[6], e.c[7], 1, TRANSFER_REPLACE, interpolation),
          0);
  // One comparison covers all the calls above, as none of them may have changed a byte.
  EXPECT_TRUE(same_bytes(*out, *before));
  // Here COPY means that no engine was ever created. This has to be checked before the next call,
  // which is not refused.
  EXPECT_EQ(path_of(o), COPY);

  // A NaN opacity is not a coordinate: the call goes on.
  EXPECT_EQ(o.overlay(out.get(), in.get(), 0, 0, 20, 20, 0, 0, 20, 20, NAN, TRANSFER_NORMAL,
                INTERPOLATE_NEAREST),
      0);
}

// A scaled Replace goes straight into the output or through the scratch
// frame and a placement; both must give the same pixels where they overlap.
TEST(OverlayFrame, ScalingStraightOrThroughScratchAgree) {
  for (int model : kModels) {
    SCOPED_TRACE(model);
    // The second output is one pixel larger each way, so a 60 x 40 picture placed at (1, 1) fits
    // in full, and the offset alone sends it through the scratch frame.
    std::unique_ptr<VFrame> in = frame(30, 20, model), direct = frame(60, 40, model),
                            placed = frame(61, 41, model);
    randomize(*in, 7);
    // The thread counts differ as well, so the result must not depend on how the rows are divided.
    OverlayFrame a(2), b(3);
    a.overlay(direct.get(), in.get(), 0, 0, 30, 20, 0, 0, 60, 40, 1, TRANSFER_REPLACE,
        INTERPOLATE_LINEAR_LINEAR);
    b.overlay(placed.get(), in.get(), 0, 0, 30, 20, 1, 1, 61, 41, 1, TRANSFER_REPLACE,
        INTERPOLATE_LINEAR_LINEAR);
    // Without these two checks the comparison could pass with both overlays on the same path.
    ASSERT_EQ(path_of(a), SCALE_DIRECT);
    ASSERT_EQ(path_of(b), SCALE_THEN_PLACE);
    int bpp = direct->get_bytes_per_pixel();
    for (int y = 0; y < 40; y++)
      ASSERT_EQ(memcmp(direct->get_rows()[y], placed->get_rows()[y + 1] + bpp, 60 * bpp), 0) << y;
  }
}

}  // namespace

// Plug-ins may drive the engines without the front's clipping: rectangles
// past the frames, absurd coordinates and scales must neither crash nor
// write outside the output.
TEST(OverlayFrame, EnginesDrivenDirectlyStayInsideTheFrames) {
  // This is beyond the range of a 32-bit int, so a plain conversion of the coordinate would be
  // undefined.
  const float huge = 3e9f;
  for (int model : {GX_RGB888, GX_RGBA16161616, GX_RGBA_FLOAT}) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(16, 12, model), out = frame(20, 10, model);
    randomize(*in, 9);
    struct Rect {
      float x1, y1, x2, y2;
    } rects[] = {
        {-5, -3, 30, 40}, {18, 8, 40, 30}, {NAN, 0, 5, 5}, {0, 0, huge, 5}, {-huge, 0, 5, 5}};
    for (const Rect &r : rects) {
      for (int mode : {TRANSFER_REPLACE, TRANSFER_NORMAL}) {
        // The engine gets no overlay front and its fields are set by hand. The output rectangle
        // overhangs the 20 x 10 frame on all four sides: 7 columns left, 5 right, 2 rows above and
        // 4 below.
        ScaleTranslateEngine st(nullptr, 2);
        st.output = out.get();
        st.input = in.get();
        st.in_x1 = r.x1;
        st.in_y1 = r.y1;
        st.in_x2 = r.x2;
        st.in_y2 = r.y2;
        st.out_x1 = -7;
        st.out_y1 = -2;
        st.out_x2 = 25;
        st.out_y2 = 14;
        st.mode = mode;
        st.process_packages();

        TranslateEngine t(nullptr, 2);
        t.output = out.get();
        t.input = in.get();
        t.in_x1 = r.x1;
        t.in_y1 = r.y1;
        t.out_x1 = r.x1;
        t.out_y1 = r.y1;
        t.out_x2 = r.x2;
        t.out_y2 = r.y2;
        t.mode = mode;
        t.process_packages();
      }
      // Sampling divides by the scale, so zero, a negative value, a tiny value and NaN yield
      // infinite, reversed, enormous or undefined positions; 3.5 is an ordinary scale to go with
      // the odd rectangles.
      for (float s : {0.0f, -2.0f, 1e-30f, NAN, 3.5f}) {
        ScaleEngine e(nullptr, 2);
        e.output = out.get();
        e.input = in.get();
        e.w_scale = s;
        e.h_scale = 2;
        e.in_x1 = r.x1;
        e.in_y1 = r.y1;
        // The requested block of 40 x 30 is larger than the 20 x 10 output, so the engine itself
        // has to stop at the frame's edges.
        e.scaled_w = 40;
        e.scaled_h = 30;
        e.interpolation_type = INTERPOLATE_CUBIC_LINEAR;
        e.process_packages();
      }
    }
  }
}
