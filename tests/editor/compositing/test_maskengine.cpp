// The mask engine: what each model's pixels become under "Multiply alpha"
// and "Subtract alpha", when a call leaves the frame alone, when the cached
// mask is drawn again, the keyframe lookup and the bands.
#include "editor/compositing/maskengine.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/editor/compositing/masks.h"
#include "tests/editor/compositing/pixels.h"

using namespace masks;
using namespace pixels;

namespace {

// One pixel pushed through both modes. multiply and subtract hold the expected values under the
// outline, and outside holds what multiplying leaves beyond it. Subtracting changes nothing beyond
// the outline, so that fourth outcome has no column here and the test uses in instead.
struct ApplyCase {
  int model;
  std::vector<double> in, multiply, subtract, outside;
};
// At value 50 the mask holds 127 (8-bit), 32767 (16-bit) or 32767 / 65535.
const double kHalf = 32767.0 / 65535;
// Integer results are truncated, not rounded: 200 * 127 / 255 = 99.6 gives 99, and 200 * 128 / 255
// = 100.4 gives 100. Chroma fades toward its middle, 128 or 32768, instead of 0, and its two
// products are truncated separately: 10 becomes 10 * 127 / 255 + 128 * 128 / 255 = 4 + 64 = 68,
// where truncating only the sum would give 69. Models with alpha change in the last component
// alone.
const ApplyCase kApplyCases[] = {
    {GX_RGB888, {200, 100, 7}, {99, 49, 3}, {100, 50, 3}, {0, 0, 0}},
    {GX_RGBA8888, {200, 100, 7, 200}, {200, 100, 7, 99}, {200, 100, 7, 100}, {200, 100, 7, 0}},
    {GX_YUV888, {200, 10, 250}, {99, 68, 188}, {100, 68, 188}, {0, 128, 128}},
    {GX_YUVA8888, {9, 8, 7, 255}, {9, 8, 7, 127}, {9, 8, 7, 128}, {9, 8, 7, 0}},
    {GX_RGB161616, {60000, 1, 65535}, {29999, 0, 32767}, {30000, 0, 32768}, {0, 0, 0}},
    {GX_RGBA16161616, {1, 2, 3, 65535}, {1, 2, 3, 32767}, {1, 2, 3, 32768}, {1, 2, 3, 0}},
    {GX_YUV161616, {1000, 0, 65535}, {499, 16384, 49151}, {500, 16383, 49151}, {0, 32768, 32768}},
    {GX_YUVA16161616, {5, 6, 7, 40000}, {5, 6, 7, 19999}, {5, 6, 7, 20000}, {5, 6, 7, 0}},
    {GX_RGB_FLOAT, {0.8, -0.5, 2}, {0.8 * kHalf, -0.5 * kHalf, 2 * kHalf},
        {0.8 * (1 - kHalf), -0.5 * (1 - kHalf), 2 * (1 - kHalf)}, {0, 0, 0}},
    {GX_RGBA_FLOAT, {0.3, 0.2, 0.1, 1}, {0.3, 0.2, 0.1, kHalf}, {0.3, 0.2, 0.1, 1 - kHalf},
        {0.3, 0.2, 0.1, 0}},
};

TEST(MaskEngine, EachModelUnderBothModesInsideAndOutsideTheOutline) {
  for (const ApplyCase &c : kApplyCases) {
    for (int mode : {MASK_MODE_MULTIPLY, MASK_MODE_SUBTRACT}) {
      SCOPED_TRACE("model " + std::to_string(c.model) + " mode " + std::to_string(mode));
      Keyframes k;
      k.first()->mode = mode;
      k.first()->value = 50;
      // The outline covers columns 0 to 2 over the full height. Column 3, where its right edge
      // lies, receives partial coverage, so the checks read columns 1 and 6, well to either side
      // of it.
      set_outline(k.first(), 0, rectangle(0, 0, 3, 7));
      MaskEngine engine(3);
      std::unique_ptr<VFrame> out = frame(8, 7, c.model);
      fill(*out, c.in);
      engine.do_mask(out.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
      const std::vector<double> &inside = mode == MASK_MODE_MULTIPLY ? c.multiply : c.subtract;
      // Where the mask is 0, subtracting must return the input exactly, while multiplying must
      // give the model's black or a zero alpha.
      const std::vector<double> &outside = mode == MASK_MODE_MULTIPLY ? c.outside : c.in;
      // The inner k is a component index and hides the Keyframes k within this loop. The 1e-6
      // tolerance serves the float models; between whole-number samples it amounts to equality.
      for (int y = 0; y < 7; y++)
        for (int k = 0; k < components(c.model); k++) {
          EXPECT_NEAR(get(*out, 1, y, k), inside[k], 1e-6) << "inside, component " << k;
          EXPECT_NEAR(get(*out, 6, y, k), outside[k], 1e-6) << "outside, component " << k;
        }
    }
  }
}

TEST(MaskEngine, CallsThatLeaveTheFrameAloneOrClearIt) {
  struct Case {
    const char *what;
    // stage goes into the keyframe and before_plugins into the call. The mask takes effect only
    // where the two agree, so 1 with 0 and 0 with 1 both leave the frame alone. Mode 0 multiplies
    // and 1 subtracts.
    int model, mode, value, stage, before_plugins;
    std::vector<std::vector<Point>> outlines;
    enum { kUnchanged, kCleared, kMasked } result;
  };
  const std::vector<Point> square = rectangle(2, 2, 9, 9);
  const Case cases[] = {
      {"no outline of two points", GX_RGBA8888, 0, 100, 0, 0, {{{1, 1}}, {{5, 5}}},
          Case::kUnchanged},
      {"no outline at all", GX_RGB888, 0, 100, 0, 0, {}, Case::kUnchanged},
      {"value 0 multiplies to nothing", GX_YUVA8888, 0, 0, 0, 0, {square}, Case::kCleared},
      {"value 0 subtracts nothing", GX_YUVA8888, 1, 0, 0, 0, {square}, Case::kUnchanged},
      {"a keyframe before the plug-ins, at the later stage", GX_RGBA8888, 0, 100, 1, 0, {square},
          Case::kUnchanged},
      {"a keyframe before the plug-ins, at its stage", GX_RGBA8888, 0, 100, 1, 1, {square},
          Case::kMasked},
      {"a keyframe after the plug-ins, at the earlier stage", GX_RGBA8888, 0, 100, 0, 1, {square},
          Case::kUnchanged},
      {"a model no mask serves", GX_YUV420P, 0, 100, 0, 0, {square}, Case::kUnchanged},
      {"a packed model no mask serves", GX_BGR8888, 1, 100, 0, 0, {square}, Case::kUnchanged},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    k.first()->mode = c.mode;
    k.first()->value = c.value;
    k.first()->apply_before_plugins = c.stage;
    for (size_t i = 0; i < c.outlines.size(); i++) set_outline(k.first(), (int)i, c.outlines[i]);
    MaskEngine engine(2);
    std::unique_ptr<VFrame> out = frame(12, 12, c.model);
    // Noise makes a stray write show up in the byte comparison, which a flat frame could hide.
    noise(*out, 3);
    std::unique_ptr<VFrame> before = copy_of(*out);
    engine.do_mask(out.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, c.before_plugins);
    if (c.result == Case::kUnchanged) {
      EXPECT_TRUE(same_bytes(*out, *before));
      // A call with nothing to do must return before it allocates, so the mask frame is still
      // null. This includes value 0 under subtraction, although an outline is present there.
      EXPECT_EQ(engine.mask_frame, nullptr);
    } else if (c.result == Case::kCleared) {
      // The copy supplies size and model only. Clearing it gives the reference, so the test needs
      // no knowledge of what black looks like in a YUV model.
      std::unique_ptr<VFrame> black = copy_of(*before);
      black->clear_frame();
      EXPECT_TRUE(same_bytes(*out, *black));
    } else {
      // At value 100 the mask is full inside, so alpha comes through exactly. Component 3 exists
      // only in models with alpha, so a new kMasked case needs one of those. Pixel (11, 11) lies
      // clear of the partly covered column 9.
      EXPECT_EQ(get(*out, 5, 5, 3), get(*before, 5, 5, 3)) << "inside kept";
      EXPECT_EQ(get(*out, 11, 11, 3), 0) << "outside gone";
    }
  }
}

TEST(MaskEngine, TheCachedMaskIsDrawnAgainOnlyWhenItsShapeChanges) {
  Keyframes k;
  MaskAuto *key = k.first();
  key->mode = MASK_MODE_MULTIPLY;
  key->feather = 3;
  set_outline(key, 0, rectangle(4, 4, 20, 12));
  set_outline(key, 2, rectangle(10, 1, 14, 15));
  MaskEngine engine(3);
  std::unique_ptr<VFrame> out = frame(24, 16, GX_RGBA8888);
  // The frame is refilled before each call because do_mask works in place; otherwise the alpha
  // would already be masked by the call before. rebuild tells whether that call drew the mask
  // anew.
  auto run = [&](VFrame *f) {
    fill(*f, {10, 20, 30, 255});
    engine.do_mask(f, 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
    return engine.rebuild;
  };
  EXPECT_EQ(run(out.get()), 1) << "the first call draws";
  // Kept to prove later that redrawing reuses the allocation as long as size and model stay the
  // same.
  VFrame *mask = engine.mask_frame;
  EXPECT_EQ(run(out.get()), 0) << "the same keyframe applies the cache";

  key->feather = 3.0005f;
  EXPECT_EQ(run(out.get()), 0) << "a feather change below 0.001";
  key->feather = 3.01f;
  EXPECT_EQ(run(out.get()), 1) << "a feather change of 0.01";
  key->value = 90;
  EXPECT_EQ(run(out.get()), 1) << "a new value";
  // Control points count as part of the shape, under the same 0.001 tolerance as feather. Here the
  // outgoing handle moves while the point itself stays.
  key->get_submask(2)->points.values[1]->out_y = 0.0005f;
  EXPECT_EQ(run(out.get()), 0) << "a point moved below 0.001";
  key->get_submask(2)->points.values[1]->out_y = 2;
  EXPECT_EQ(run(out.get()), 1) << "a control point moved";
  key->masks.remove_object();
  EXPECT_EQ(run(out.get()), 1) << "a submask fewer";
  // The cache has to follow the keyframe's number of submasks; a comparison over the old count
  // would run past the end of the shortened list.
  EXPECT_EQ(engine.cached_points.total, SUBMASKS - 1);
  EXPECT_EQ(engine.mask_frame, mask) << "the same size and model keep the frames";

  // The mode alone applies the same mask the other way.
  double multiplied = get(*out, 12, 8, 3);
  // The mode is not part of what the cache is compared by, since the mask holds coverage only and
  // the mode matters when it is applied.
  key->mode = MASK_MODE_SUBTRACT;
  EXPECT_EQ(run(out.get()), 0);
  // With an input alpha of 255 nothing is lost to truncation: multiplying leaves m and subtracting
  // leaves 255 - m, so the two results add up to exactly 255.
  EXPECT_EQ(get(*out, 12, 8, 3), 255 - multiplied);

  struct Remake {
    int w, h, model, mask_model;
  };
  // Each row changes one thing from the frame before it: first the width (24 to 30), then the
  // height, then the model. The mask takes its depth from the output, and RGB, YUV and alpha
  // variants of one depth share a mask model.
  const Remake remakes[] = {{30, 16, GX_RGBA8888, GX_A8}, {30, 17, GX_RGBA8888, GX_A8},
      {30, 17, GX_YUV161616, GX_A16}, {30, 17, GX_RGB_FLOAT, GX_A_FLOAT},
      {30, 17, GX_YUV888, GX_A8}};
  for (const Remake &r : remakes) {
    SCOPED_TRACE(
        std::to_string(r.w) + "x" + std::to_string(r.h) + " model " + std::to_string(r.model));
    std::unique_ptr<VFrame> f = frame(r.w, r.h, r.model);
    EXPECT_EQ(run(f.get()), 1);
    // Feather is above 0 by now, so the unblurred drawing in blur_frame exists too and must be
    // remade together with the mask.
    for (VFrame *m : {engine.mask_frame, engine.blur_frame}) {
      EXPECT_EQ(m->get_w(), r.w);
      EXPECT_EQ(m->get_h(), r.h);
      EXPECT_EQ(m->get_color_model(), r.mask_model);
    }
    EXPECT_EQ(run(f.get()), 0);
  }
}

TEST(MaskEngine, KeyframesAreLookedUpAtTheProjectRate) {
  Keyframes k;
  k.first()->mode = MASK_MODE_MULTIPLY;
  set_outline(k.add(0), 0, rectangle(1, 1, 5, 5));
  set_outline(k.add(60), 0, rectangle(10, 2, 18, 7));
  MaskEngine engine(2);
  std::unique_ptr<VFrame> out = frame(20, 10, GX_RGB888);
  // Position 50 at rate 25 is 50 * 30 / 25 = 60 at rate 30, exactly on the second keyframe.
  // Without the conversion the outline would be caught between keyframes, at x = 1 + 9 * 50 / 60 =
  // 8.5.
  engine.do_mask(out.get(), 50, 25, 30, &k.autos, PLAY_FORWARD, 0);
  ASSERT_EQ(engine.cached_points.values[0]->total, 4);
  EXPECT_EQ(engine.cached_points.values[0]->values[0]->x, 10);
  EXPECT_EQ(engine.first_row, 2);
  // last_row is inclusive: an outline from y = 2 to 7 covers rows 2 to 6.
  EXPECT_EQ(engine.last_row, 6);
  // At 59 the outline is still on its way from the first keyframe.
  engine.do_mask(out.get(), 59, 30, 30, &k.autos, PLAY_FORWARD, 0);
  // Both rates are 30, so 59 is used as it stands, and the corner has moved 59/60 of the way from
  // 1 to 10, which is 9.85.
  EXPECT_NEAR(engine.cached_points.values[0]->values[0]->x, 1 + 9 * 59.0 / 60, 1e-4);
}

TEST(MaskEngine, BandsOfRoundedHeightTheLastTakingTheRest) {
  struct Case {
    int cpus, h;
    std::vector<std::pair<int, int>> bands;  // empty bands as {-1, -1}
  };
  // Bands are half-open, row1 up to but without row2. Ten rows over 4 workers make 2.5, rounded to
  // 3, which leaves one row for the last band. Five rows over 8 make 0.6, rounded to 1, so three
  // workers get nothing.
  const Case cases[] = {
      {4, 10, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {8, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {3, 8, {{0, 3}, {3, 6}, {6, 8}}},
      // No processor count still gives one worker, which the meeting point needs.
      {0, 6, {{0, 6}}},
  };
  for (const Case &c : cases) {
    Keyframes k;
    set_outline(k.first(), 0, rectangle(0, 0, 2, 2));
    k.first()->feather = 1;  // the meeting point is reached with empty bands too
    MaskEngine engine(c.cpus);
    std::unique_ptr<VFrame> out = frame(4, c.h, GX_RGBA8888);
    engine.do_mask(out.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
    ASSERT_EQ(engine.get_total_packages(), (int)c.bands.size());
    for (int i = 0; i < (int)c.bands.size(); i++) {
      MaskPackage *p = (MaskPackage *)engine.get_package(i);
      if (c.bands[i].first < 0) {
        // Where an empty band sits is left open; it only has to contain no rows.
        EXPECT_GE(p->row1, p->row2) << "band " << i;
      } else {
        EXPECT_EQ(p->row1, c.bands[i].first) << "band " << i;
        EXPECT_EQ(p->row2, c.bands[i].second) << "band " << i;
      }
    }
  }
}

TEST(MaskEngine, SubtractionSkipsOnlyRowsTheMaskDoesNotReach) {
  struct Case {
    const char *what;
    int model;
    float feather;
  };
  const Case cases[] = {
      {"no feather", GX_RGBA8888, 0},
      {"29-tap binomial", GX_YUVA8888, 15},
      {"Gaussian on 16 bits", GX_RGBA16161616, 7.3f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    k.first()->feather = c.feather;
    // With 6 workers the 70 rows split into bands of 12, so the outline lies wholly in rows 24 to
    // 35, one band. Feathering spreads it into neighbouring bands, which must then not be skipped.
    set_outline(k.first(), 0, rectangle(8, 30, 30, 36));
    MaskEngine engine(6);
    std::unique_ptr<VFrame> out = frame(40, 70, c.model);
    noise(*out, 9);
    std::unique_ptr<VFrame> before = copy_of(*out);
    engine.do_mask(out.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
    double top = is_16bit(c.model) ? 65535 : 255;
    int untouched_rows = 0;
    for (int y = 0; y < 70; y++) {
      bool same = true;
      for (int x = 0; x < 40; x++) {
        double m = masks::mask_at(*engine.mask_frame, x, y);
        double a = get(*before, x, y, 3);
        // No mode is set, so this relies on a new keyframe subtracting. The formula also covers
        // skipped rows: with m = 0 it gives back a exactly.
        ASSERT_EQ(get(*out, x, y, 3), floor(a * (top - m) / top)) << x << "," << y;
        if (y >= 30 && y < 36 && x >= 9 && x < 29 && c.feather == 0) {
          ASSERT_EQ(get(*out, x, y, 3), 0) << "inside is transparent";
        }
        same = same && get(*out, x, y, 3) == a;
      }
      untouched_rows += same;
    }
    // Guards against a mask that spreads over the whole frame, for which the formula would still
    // hold. With 29 taps the 6 rows grow by 14 on each side to 34, leaving 36 of the 70 untouched.
    EXPECT_GT(untouched_rows, 20);
  }
}

}  // namespace
