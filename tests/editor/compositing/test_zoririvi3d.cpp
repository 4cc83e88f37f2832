// The OpenGL command server's commands on Mesa's software renderer, each
// read back and compared with what the software engines make of the same
// frames, and the picture shown in the canvas window compared with ffmpeg's
// full-range YUV to RGB conversion.
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <string>

#include "editor/compositing/fadeengine.h"
#include "editor/compositing/maskengine.h"
#include "editor/compositing/overlayframe.h"
#include "editor/engine/transportque.h"
#include "tests/editor/compositing/masks.h"
#include "tests/editor/compositing/opengl_fixture.h"
#include "tests/editor/compositing/pixels.h"
#include "tests/support/testsupport.h"

using namespace gltest;

namespace {

// The models the OpenGL path takes as frames.
const int kGLModels[] = {
    GX_RGB888, GX_YUV888, GX_RGBA8888, GX_YUVA8888, GX_RGB_FLOAT, GX_RGBA_FLOAT};

// The mode's number is the index, so the array has to keep the order of the TRANSFER constants,
// and mode must lie between 0 and 6.
const char *mode_name(int mode) {
  static const char *names[] = {
      "normal", "addition", "subtract", "multiply", "divide", "replace", "max"};
  return names[mode];
}

// Random samples; floats on the 8-bit steps a texture holds, so both paths
// start from the same values.
void randomize(VFrame &f, unsigned seed, bool opaque) {
  pixels::randomize(f, seed);
  int model = f.get_color_model();
  int components = cmodel_components(model);
  for (int y = 0; y < f.get_h(); y++)
    for (int x = 0; x < f.get_w(); x++)
      for (int c = 0; c < components; c++) {
        double v = pixels::get(f, x, y, c);
        // For example 0.5 becomes 128 / 255 = 0.50196, a value that an 8-bit texture stores
        // without a change.
        if (pixels::is_float(model)) pixels::set(f, x, y, c, round(v * 255) / 255);
        // The full-scale alpha is 1.0 or 255; no 16-bit model is among those listed above.
        if (c == 3 && opaque) pixels::set(f, x, y, c, pixels::is_float(model) ? 1.0 : 255);
      }
}

// Random colours a YUV frame can hold without leaving the RGB range, so
// that converting before or after blending gives the same.
void randomize_in_gamut(VFrame &f, unsigned seed, bool opaque) {
  // Fills every component first, so the alpha of a YUVA frame comes from here; the loop below then
  // replaces only the three colour components.
  randomize(f, seed, opaque);
  if (!cmodel_is_yuv(f.get_color_model())) return;
  std::mt19937 rng(seed);
  for (int y = 0; y < f.get_h(); y++)
    for (int x = 0; x < f.get_w(); x++) {
      double r = rng() % 256, g = rng() % 256, b = rng() % 256;
      // Builds YUV from a random RGB colour, which is why the result always has an RGB
      // counterpart. The divisors are 2 * (1 - 0.114) = 1.772 and 2 * (1 - 0.299) = 1.402, which
      // bring both colour differences to a range of about 255 centred on 128.
      double luma = 0.299 * r + 0.587 * g + 0.114 * b;
      pixels::set(f, x, y, 0, clamp255(luma));
      pixels::set(f, x, y, 1, clamp255((b - luma) / 1.772 + 128));
      pixels::set(f, x, y, 2, clamp255((r - luma) / 1.402 + 128));
    }
}

// The OpenGL path shows YUV frames as RGB; in YUV terms, where the
// conversion does not magnify rounding, they compare with the engines' YUV.
RgbPicture as_yuv(const RgbPicture &rgb) {
  // Copied for its width and height; all samples are then overwritten, three at a time.
  RgbPicture yuv = rgb;
  for (size_t i = 0; i < rgb.rgb.size(); i += 3) {
    double r = rgb.rgb[i], g = rgb.rgb[i + 1], b = rgb.rgb[i + 2];
    double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    yuv.rgb[i] = clamp255(luma);
    yuv.rgb[i + 1] = clamp255((b - luma) / 1.772 + 128);
    yuv.rgb[i + 2] = clamp255((r - luma) / 1.402 + 128);
  }
  return yuv;
}

// A YUV frame's samples composed onto black by its alpha.
RgbPicture composed_yuv(VFrame &f) {
  // Alpha scales luma towards 0 but chroma towards 128. A chroma of 200 at alpha 128 becomes 72 *
  // 128 / 255 + 128 = 164, and a fully transparent pixel ends as 0, 128, 128, which is black.
  RgbPicture p;
  p.w = f.get_w();
  p.h = f.get_h();
  bool alpha = cmodel_components(f.get_color_model()) == 4;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      double a = alpha ? pixels::get(f, x, y, 3) / 255 : 1;
      p.rgb.push_back(clamp255(pixels::get(f, x, y, 0) * a));
      p.rgb.push_back(clamp255((pixels::get(f, x, y, 1) - 128) * a + 128));
      p.rgb.push_back(clamp255((pixels::get(f, x, y, 2) - 128) * a + 128));
    }
  return p;
}

// Gives the software engine its own frame to work on. It has to be taken before an OpenGL command
// that changes the original, such as do_fade or do_mask.
std::unique_ptr<VFrame> copy_of(VFrame &f) {
  std::unique_ptr<VFrame> copy(new VFrame(0, f.get_w(), f.get_h(), f.get_color_model(), -1));
  copy->copy_from(&f);
  return copy;
}

// Adds nothing to OpenGLServer except a suite name for these tests.
class Zoririvi3DTest : public OpenGLServer {};

// Draws an opaque frame with Replace, then a second one with random alpha in the mode under test,
// and compares the result with the software overlay of the same pair.
TEST_F(Zoririvi3DTest, OverlayMatchesTheSoftwareEnginesInEveryMode) {
  const int w = 32, h = 16;
  for (int model : kGLModels) {
    // Counts through the modes by number, so it relies on TRANSFER_NORMAL and TRANSFER_MAX being
    // the first and last of them.
    for (int mode = TRANSFER_NORMAL; mode <= TRANSFER_MAX; mode++) {
      // The OpenGL path blends after turning YUV into RGB, where only the
      // linear modes give what blending in YUV gives.
      if (cmodel_is_yuv(model) && mode != TRANSFER_NORMAL && mode != TRANSFER_REPLACE) continue;
      SCOPED_TRACE(std::string(mode_name(mode)) + " model " + std::to_string(model));
      VFrame below(0, w, h, model, -1), above(0, w, h, model, -1);
      randomize_in_gamut(below, 11 + model, true);
      randomize_in_gamut(above, 97 + mode, false);

      VFrame out(0, w, h, model, -1);
      // The output has to be cleared before the first overlay; each later overlay then combines
      // with what the earlier ones left there.
      zoririvi3d->clear_output(canvas.get(), &out);
      zoririvi3d->overlay(
          canvas.get(), &below, 0, 0, w, h, 0, 0, w, h, 1, TRANSFER_REPLACE, 0, &out);
      zoririvi3d->overlay(canvas.get(), &above, 0, 0, w, h, 0, 0, w, h, 1, mode, 0, &out);
      EXPECT_EQ(VFrame::SCREEN, out.get_opengl_state());
      RgbPicture gl = read_back(&out);

      // The software side starts from a copy of the lower frame, which stands in for the first
      // Replace overlay on the OpenGL side.
      std::unique_ptr<VFrame> software = copy_of(below);
      OverlayFrame overlayer(1);
      overlayer.overlay(
          software.get(), &above, 0, 0, w, h, 0, 0, w, h, 1, mode, INTERPOLATE_NEAREST);
      // Alpha becomes the larger of the two, except under Replace. The output
      // is kept the way up it is shown, its first row at the top.
      if (cmodel_components(model) == 4) {
        std::vector<unsigned char> samples = zoririvi3d->read_samples(canvas.get(), &out);
        int worst = 0;
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++) {
            double a = pixels::get(*software, x, y, 3);
            int expected = pixels::is_float(model) ? clamp255(a * 255) : (int)a;
            // Samples come four to a pixel with alpha last, and the rows run the other way up: row
            // 0 of the software frame is compared with row h - 1 of the samples.
            worst = std::max(worst, abs(samples[((h - 1 - y) * w + x) * 4 + 3] - expected));
          }
        EXPECT_LE(worst, 2) << "alpha";
      }
      std::string where;
      // YUV results are compared as YUV and the others as displayed RGB, both with a tolerance of
      // 2 steps per channel.
      if (cmodel_is_yuv(model))
        EXPECT_LE(max_difference(as_yuv(gl), composed_yuv(*software), &where), 2) << where;
      else
        EXPECT_LE(max_difference(gl, displayed(*software), &where), 2) << where;
    }
  }
}

TEST_F(Zoririvi3DTest, OverlayEdgeCases) {
  // Divide by a channel at 0 gives full scale there before the blend.
  VFrame below(0, 8, 8, GX_RGB888, -1), above(0, 8, 8, GX_RGB888, -1);
  // The lower frame is divided by the upper one. Channel 1 gives 120 * 255 / 240 = 127.5, channel
  // 2 would give 200 * 255 / 100 = 510 and stops at 255, and channel 0 has the divisor 0.
  pixels::fill(below, {60, 120, 200});
  pixels::fill(above, {0, 240, 100});
  VFrame out(0, 8, 8, GX_RGB888, -1);
  zoririvi3d->clear_output(canvas.get(), &out);
  zoririvi3d->overlay(canvas.get(), &below, 0, 0, 8, 8, 0, 0, 8, 8, 1, TRANSFER_REPLACE, 0, &out);
  zoririvi3d->overlay(canvas.get(), &above, 0, 0, 8, 8, 0, 0, 8, 8, 1, TRANSFER_DIVIDE, 0, &out);
  RgbPicture divided = read_back(&out);
  EXPECT_EQ(255, divided.at(3, 3, 0));
  EXPECT_NEAR(128, divided.at(3, 3, 1), 1);
  EXPECT_EQ(255, divided.at(3, 3, 2));

  // Replace of a half-transparent frame writes its colour times its alpha
  // and ignores what was below.
  VFrame half(0, 8, 8, GX_RGBA8888, -1);
  // 200 * 128 / 255 is about 100, and the other two channels come to 50 and 25. If the lower frame
  // still showed through, red would be near 130, with 60 * 127 / 255 added.
  pixels::fill(half, {200, 100, 50, 128});
  VFrame rgba_out(0, 8, 8, GX_RGBA8888, -1);
  zoririvi3d->clear_output(canvas.get(), &rgba_out);
  zoririvi3d->overlay(
      canvas.get(), &below, 0, 0, 8, 8, 0, 0, 8, 8, 1, TRANSFER_REPLACE, 0, &rgba_out);
  zoririvi3d->overlay(
      canvas.get(), &half, 0, 0, 8, 8, 0, 0, 8, 8, 1, TRANSFER_REPLACE, 0, &rgba_out);
  RgbPicture replaced = read_back(&rgba_out);
  EXPECT_NEAR(100, replaced.at(5, 5, 0), 1);
  EXPECT_NEAR(50, replaced.at(5, 5, 1), 1);
  EXPECT_NEAR(25, replaced.at(5, 5, 2), 1);

  // The in rectangle scales onto the out rectangle; the rest stays clear.
  VFrame small(0, 4, 4, GX_RGB888, -1);
  // A flat green picture makes position the only thing that matters. 4x4 is doubled to 8x8,
  // covering columns 8 to 15 and rows 4 to 11; the checks take two opposite corners inside and
  // pixels just outside the left, top and bottom edges.
  pixels::fill(small, {0, 255, 0});
  VFrame placed(0, 16, 16, GX_RGB888, -1);
  zoririvi3d->clear_output(canvas.get(), &placed);
  zoririvi3d->overlay(
      canvas.get(), &small, 0, 0, 4, 4, 8, 4, 16, 12, 1, TRANSFER_NORMAL, 0, &placed);
  RgbPicture p = read_back(&placed);
  EXPECT_EQ(255, p.at(8, 4, 1));
  EXPECT_EQ(255, p.at(15, 11, 1));
  EXPECT_EQ(0, p.at(7, 4, 1));
  EXPECT_EQ(0, p.at(8, 3, 1));
  EXPECT_EQ(0, p.at(8, 12, 1));
}

// Both sides fade a frame in place, so the software copy is taken first. The comparison uses the
// samples in the frame's own colour model, so YUV values are checked without a conversion to RGB
// in between.
TEST_F(Zoririvi3DTest, FadeMatchesTheFadeEngine) {
  for (int model : kGLModels) {
    for (float fade : {0.0f, 0.4f, 0.75f}) {
      SCOPED_TRACE("model " + std::to_string(model) + " fade " + std::to_string(fade));
      VFrame frame(0, 16, 8, model, -1);
      randomize(frame, 5 + model, false);
      std::unique_ptr<VFrame> software = copy_of(frame);
      FadeEngine fader(1);
      fader.do_fade(software.get(), software.get(), fade);

      zoririvi3d->do_fade(canvas.get(), &frame, fade);
      EXPECT_EQ(VFrame::SCREEN, frame.get_opengl_state());
      std::string where;
      EXPECT_LE(
          max_sample_difference(zoririvi3d->read_samples(canvas.get(), &frame), *software, &where),
          2)
          << where;
    }
  }
  // A YUV frame faded out is black, not green.
  VFrame yuv(0, 8, 8, GX_YUV888, -1);
  // With chroma at 0 along with luma, the conversion would give a green of about 0.344 * 128 +
  // 0.714 * 128 = 135. The fade therefore has to move chroma to 128 while luma goes to 0.
  pixels::fill(yuv, {200, 30, 220});
  zoririvi3d->do_fade(canvas.get(), &yuv, 0);
  RgbPicture black = shown(&yuv);
  for (int c = 0; c < 3; c++) EXPECT_LE(black.at(4, 4, c), 1) << c;
}

// Applies one set of outlines through both paths and compares all components, alpha included. The
// software engine's own mask then tells which pixels lie next to an outline and are left out.
TEST_F(Zoririvi3DTest, MaskMatchesTheMaskEngine) {
  struct Case {
    int model;
    int mode;
    int value;
  } cases[] = {
      {GX_RGB888, MASK_MODE_MULTIPLY, 100},
      {GX_RGBA8888, MASK_MODE_MULTIPLY, 100},
      {GX_YUV888, MASK_MODE_MULTIPLY, 100},
      {GX_YUVA8888, MASK_MODE_SUBTRACT, 100},
      {GX_RGB888, MASK_MODE_SUBTRACT, 100},
      {GX_RGBA8888, MASK_MODE_MULTIPLY, 60},
      {GX_RGB_FLOAT, MASK_MODE_SUBTRACT, 40},
      {GX_RGBA_FLOAT, MASK_MODE_MULTIPLY, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " mode " + std::to_string(c.mode) +
                 " value " + std::to_string(c.value));
    // Holds the keyframes that both paths read, so the mode, value and outlines are set once for
    // the two of them.
    masks::Keyframes k;
    k.first()->mode = c.mode;
    k.first()->value = c.value;
    // Two outlines that overlap: each is filled, the overlap too.
    masks::set_outline(k.first(), 0, masks::rectangle(4, 4, 24, 12));
    masks::set_outline(k.first(), 1, {{20, 2}, {30, 2}, {30, 14}});
    VFrame frame(0, 32, 16, c.model, -1);
    randomize(frame, 3 + c.model, true);
    // Taken before either path runs, since do_mask changes the frame it is given.
    std::unique_ptr<VFrame> software = copy_of(frame);
    MaskEngine engine(1);
    engine.do_mask(software.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);

    zoririvi3d->do_mask(canvas.get(), &frame, 0, &k.autos, k.first(), k.first());
    EXPECT_EQ(VFrame::SCREEN, frame.get_opengl_state());
    std::vector<unsigned char> gl = zoririvi3d->read_samples(canvas.get(), &frame);
    // Away from the outlines both agree within rounding; on them the two
    // rasterisers may take a pixel either way.
    ASSERT_TRUE(engine.mask_frame);
    // The mask is still held by the engine after do_mask. The assertion above ends the test if
    // there is none, as it is dereferenced here.
    VFrame &mask = *engine.mask_frame;
    int components = cmodel_components(c.model);
    int worst = 0;
    std::string where;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 32; x++) {
        // A pixel counts as edge when any of its eight neighbours has a different mask value,
        // which leaves out a band one pixel wide on both sides of every outline. Neighbours
        // outside the frame are not considered.
        bool edge = false;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < 32 && ny < 16 &&
                masks::mask_at(mask, nx, ny) != masks::mask_at(mask, x, y))
              edge = true;
          }
        if (edge) continue;
        for (int ch = 0; ch < components; ch++) {
          double v = pixels::get(*software, x, y, ch);
          int expected = pixels::is_float(c.model) ? clamp255(v * 255) : (int)v;
          // Here the rows of the samples run in the same order as those of the frame, unlike the
          // output of an overlay, which is read bottom row first.
          int d = abs(gl[(y * 32 + x) * 4 + ch] - expected);
          // Keeps only the largest difference and its place, so a case reports one failure instead
          // of one per sample.
          if (d > worst) {
            worst = d;
            where = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(ch);
          }
        }
      }
    EXPECT_LE(worst, 2) << where;
  }
}

// Where a row crosses half of the way from outside to inside the mask.
double crossing(const RgbPicture &p, int y, int channel, int inside, int outside) {
  // Walks from the left and interpolates between the first two neighbours that lie on either side
  // of the half value. With 250 and 0 the half is 125; a 100 at pixel 15 and a 150 at pixel 16
  // give 15 + 25 / 50 + 0.5 = 16, where the 0.5 counts from pixel centres. Equal neighbours are
  // passed over, as they would divide by zero. Returns -1 if the row never crosses.
  for (int x = 1; x < p.w; x++) {
    double a = p.at(x - 1, y, channel), b = p.at(x, y, channel);
    double half = (inside + outside) / 2.0;
    if ((a - half) * (b - half) <= 0 && a != b) return x - 1 + (half - a) / (b - a) + 0.5;
  }
  return -1;
}

TEST_F(Zoririvi3DTest, FeatheredMaskEdgesLieWhereTheSoftwareEnginesAre) {
  masks::Keyframes k;
  k.first()->mode = MASK_MODE_MULTIPLY;
  k.first()->value = 100;
  k.first()->feather = 3;
  // The outline reaches above and below the 48 rows, so the rows see only its upright sides at 16
  // and 80, and the ramp in each row is not affected by a corner.
  masks::set_outline(k.first(), 0, masks::rectangle(16, -10, 80, 60));
  VFrame frame(0, 96, 48, GX_RGB888, -1);
  pixels::fill(frame, {250, 250, 250});
  std::unique_ptr<VFrame> software = copy_of(frame);
  MaskEngine engine(1);
  engine.do_mask(software.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
  zoririvi3d->do_mask(canvas.get(), &frame, 0, &k.autos, k.first(), k.first());
  RgbPicture gl = shown(&frame), sw = displayed(*software);
  for (int y : {8, 24, 40}) {
    SCOPED_TRACE(y);
    // The scan starts at the left, so this finds the side at 16, where the picture goes from 0
    // outside to 250 inside.
    double soft = crossing(sw, y, 0, 250, 0), hard = crossing(gl, y, 0, 250, 0);
    // A crossing of -1 has to end the test here, because the value is used as a pixel column
    // further down.
    ASSERT_GT(soft, 0);
    ASSERT_GT(hard, 0);
    EXPECT_NEAR(soft, hard, 2);
    // Both ramp over several pixels rather than stepping.
    EXPECT_GT(gl.at((int)hard, y, 0), 10);
    EXPECT_LT(gl.at((int)hard, y, 0), 240);
    // Deep inside and far outside both agree.
    EXPECT_NEAR(gl.at(48, y, 0), sw.at(48, y, 0), 2);
    // Column 2 lies 14 pixels outside the left side, and column 48 is the middle between 16 and
    // 80, both well clear of a feather of 3.
    EXPECT_NEAR(gl.at(2, y, 0), sw.at(2, y, 0), 2);
  }
}

// Checks how many straight pieces stand in for a curve. The count is cut off, not rounded: 1 /
// sqrt(8 / 6000) is 27.39 and gives 27, and 1 / sqrt(8 / 1200) is 12.25 and gives 12. Flat curves
// still need 1 piece, or the edge would vanish. The function is static, so this test needs no
// OpenGL server.
TEST(MaskSegments, StepsFollowTheCurvature) {
  struct Case {
    float x[4], y[4];
    int steps;
  } cases[] = {
      // No control offsets: one straight edge.
      {{0, 0, 100, 100}, {0, 0, 50, 50}, 1},
      // A gentle bend needs no more.
      {{0, 1, 2, 3}, {0, 1, 1, 0}, 1},
      // m = 6 * 1000: (int)(1 / sqrt(8 / 6000)) = 27.
      {{0, 0, 0, 1000}, {0, 0, 0, 0}, 27},
      // m = 24 * 50 = 1200 from a control point alone: 12.
      {{0, 0, 50, 0}, {0, 0, 0, 0}, 12},
  };
  // The points go in as x and y pairs in the order start, first control point, second control
  // point, end.
  for (const Case &c : cases)
    EXPECT_EQ(c.steps,
        Zoririvi3D::segment_steps(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]))
        << c.x[3];
}

// Moves a 16x8 part of the input by 4 columns and 2 rows without scaling it, so nearest sampling
// on the software side gives exact pixels to compare with.
TEST_F(Zoririvi3DTest, CameraPlacesTheSourceRectangleLikeTheSoftwareCamera) {
  for (int model : {GX_RGB888, GX_YUV888, GX_RGBA8888}) {
    SCOPED_TRACE(model);
    VFrame input(0, 32, 16, model, -1);
    randomize(input, 41, true);
    VFrame output(0, 32, 16, model, -1);
    zoririvi3d->do_camera(canvas.get(), &output, &input, 4, 2, 20, 10, 8, 4, 24, 12);
    EXPECT_EQ(VFrame::SCREEN, output.get_opengl_state());

    VFrame software(0, 32, 16, model, -1);
    // Only the software frame is cleared by hand. The comparison covers the whole picture, so
    // do_camera must itself leave the area around its rectangle black.
    software.clear_frame();
    OverlayFrame overlayer(1);
    overlayer.overlay(
        &software, &input, 4, 2, 20, 10, 8, 4, 24, 12, 1, TRANSFER_REPLACE, INTERPOLATE_NEAREST);
    std::string where;
    EXPECT_LE(
        max_sample_difference(zoririvi3d->read_samples(canvas.get(), &output), software, &where), 2)
        << where;
  }
}

TEST_F(Zoririvi3DTest, ClearedInputsAreBlackInEveryModel) {
  for (int model : {GX_RGB888, GX_YUV888, GX_YUVA8888}) {
    VFrame frame(0, 8, 8, model, -1);
    // Starts from grey so that black can only come from the clear. For the YUV models that
    // requires chroma at 128, not 0.
    pixels::fill(frame, {90, 90, 90, 255});
    zoririvi3d->clear_input(canvas.get(), &frame);
    EXPECT_EQ(VFrame::SCREEN, frame.get_opengl_state());
    RgbPicture p = shown(&frame);
    for (int c = 0; c < 3; c++) EXPECT_LE(p.at(2, 2, c), 1) << model;
  }
}

// The last argument of copy_from picks the destination: 0 copies into memory and 1 into a texture.
// The state of the destination frame afterwards tells which one happened.
TEST_F(Zoririvi3DTest, CopyFromReadsBackOrRefusesWhatItCannotCopy) {
  VFrame source(0, 16, 8, GX_RGB888, -1);
  randomize(source, 8, true);
  VFrame on_screen(0, 16, 8, GX_RGB888, -1);
  zoririvi3d->clear_output(canvas.get(), &on_screen);
  zoririvi3d->overlay(
      canvas.get(), &source, 0, 0, 16, 8, 0, 0, 16, 8, 1, TRANSFER_REPLACE, 0, &on_screen);

  // Into memory: the rows as shown, top first.
  VFrame memory(0, 16, 8, GX_RGB888, -1);
  zoririvi3d->copy_from(canvas.get(), &memory, &on_screen, 0);
  EXPECT_EQ(VFrame::RAM, memory.get_opengl_state());
  // No difference is allowed: the source was drawn at its own size with full opacity, so each
  // pixel has to survive the way to the screen and back unchanged.
  EXPECT_EQ(0, max_difference(displayed(memory), displayed(source)));

  // Into a texture, from a frame of the render graph: drawn again, it shows
  // the same.
  VFrame track(0, 16, 8, GX_RGB888, -1);
  // The frame for the texture copy is drawn by do_camera, at full size and without an offset.
  zoririvi3d->do_camera(canvas.get(), &track, &source, 0, 0, 16, 8, 0, 0, 16, 8);
  VFrame textured(0, 16, 8, GX_RGB888, -1);
  zoririvi3d->copy_from(canvas.get(), &textured, &track, 1);
  EXPECT_EQ(VFrame::TEXTURE, textured.get_opengl_state());
  VFrame again(0, 16, 8, GX_RGB888, -1);
  zoririvi3d->clear_output(canvas.get(), &again);
  zoririvi3d->overlay(
      canvas.get(), &textured, 0, 0, 16, 8, 0, 0, 16, 8, 1, TRANSFER_REPLACE, 0, &again);
  EXPECT_EQ(0, max_difference(read_back(&again), displayed(source)));

  // Each case breaks one condition: 722 leaves 2 when divided by 4, 16 and 20 differ in width, and
  // the last source is in memory instead of on screen. The messages print the state as a number, 3
  // for SCREEN and 1 for RAM.
  struct Refused {
    int src_w, dst_w;
    bool on_screen;
    const char *message;
  } refused[] = {
      {722, 722, true,
          "Zoririvi3D::copy_from_sync: w=722 not supported because it is not divisible by 4.\n"},
      {16, 20, true, "Zoririvi3D::copy_from_sync: invalid formats opengl_state=3 16x8 -> 20x8\n"},
      {16, 16, false, "Zoririvi3D::copy_from_sync: invalid formats opengl_state=1 16x8 -> 16x8\n"},
  };
  for (const Refused &r : refused) {
    VFrame src(0, r.src_w, 8, GX_RGB888, -1);
    // The state is set by hand and nothing is drawn, which is enough because the copy is refused
    // on state and size alone.
    src.set_opengl_state(r.on_screen ? VFrame::SCREEN : VFrame::RAM);
    VFrame dst(0, r.dst_w, 8, GX_RGB888, -1);
    // A known byte everywhere, so that a refused copy can be seen to have left the destination's
    // pixels alone.
    memset(dst.get_data(), 7, dst.get_data_size());
    // Capturing has to begin before the copy and be ended by GetCapturedStdout, which also returns
    // the text for comparison, line end included.
    testing::internal::CaptureStdout();
    zoririvi3d->copy_from(canvas.get(), &dst, &src, 0);
    EXPECT_EQ(r.message, testing::internal::GetCapturedStdout());
    EXPECT_EQ(7, dst.get_rows()[4][5]);
    EXPECT_EQ(VFrame::RAM, dst.get_opengl_state());
  }
}

TEST_F(Zoririvi3DTest, CommandsWithoutAWindowOrOfUnknownCodesDoNothing) {
  // A canvas whose window was never made.
  Canvas bare(nullptr, window.get(), 0, 0, 32, 32, 0, 0, 0, 0, 0, 0);
  VFrame frame(0, 8, 8, GX_RGB888, -1);
  // With a proper canvas both commands would leave the frame in the SCREEN state, as the tests
  // above show. Without a window it has to stay in RAM.
  zoririvi3d->do_fade(&bare, &frame, 0.5);
  zoririvi3d->clear_input(&bare, &frame);
  EXPECT_EQ(VFrame::RAM, frame.get_opengl_state());
  EXPECT_EQ(0, zoririvi3d->run_plugin(&bare, nullptr));
  Zoririvi3DCommand unknown;
  // This command does have a working canvas, so the unknown code is the only reason for it to do
  // nothing and return 0.
  unknown.command = 99;
  unknown.canvas = canvas.get();
  EXPECT_EQ(0, zoririvi3d->send_command(&unknown));
}

// The canvas window's pixels as RGB.
RgbPicture window_pixels(Display *display, Window win, int w, int h) {
  // Reads the window through the X server, so it sees what was really shown and not what a buffer
  // holds. The shifts expect red in the high byte, then green, then blue. If the image cannot be
  // fetched, the picture comes back with its size set but no samples.
  RgbPicture p;
  p.w = w;
  p.h = h;
  XSync(display, False);
  XImage *image = XGetImage(display, win, 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return p;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned long v = XGetPixel(image, x, y);
      p.rgb.push_back((v >> 16) & 0xff);
      p.rgb.push_back((v >> 8) & 0xff);
      p.rgb.push_back(v & 0xff);
    }
  // XGetImage allocates the image, and the caller has to free it.
  XDestroyImage(image);
  return p;
}

TEST_F(Zoririvi3DTest, ShownYUVFramesEqualFfmpegsFullRangeConversion) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const int w = 64, h = 48;
  VFrame frame(0, w, h, GX_YUV888, -1);
  randomize(frame, 77, true);
  // ffmpeg reads the same samples as planes.
  vztest::TempDir dir;
  std::string yuv = dir.path() + "/in.yuv", rgb = dir.path() + "/out.rgb";
  {
    // The inner block closes the file before ffmpeg opens it; otherwise the last samples might
    // still sit in the stream's buffer.
    std::ofstream file(yuv, std::ios::binary);
    // Turns interleaved samples into three full planes, one component after another, 64 * 48 * 3 =
    // 9216 bytes in total.
    for (int c = 0; c < 3; c++)
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) file.put((char)frame.get_rows()[y][x * 3 + c]);
  }
  // yuvj444p is full-range YUV with chroma for every pixel, the layout just written. The size in
  // the command is spelled out and has to follow w and h. An assertion, because without the output
  // file there is nothing to compare with.
  ASSERT_EQ(
      0, vztest::run_command("ffmpeg -v error -y -f rawvideo -pix_fmt yuvj444p -s 64x48 -i " + yuv +
                             " -sws_flags accurate_rnd+full_chroma_int -f rawvideo "
                             "-pix_fmt rgb24 " +
                             rgb));
  RgbPicture expected;
  expected.w = w;
  expected.h = h;
  {
    // rgb24 has three bytes per pixel and no header or row padding, so the file maps directly onto
    // the picture's samples.
    std::ifstream file(rgb, std::ios::binary);
    for (int i = 0; i < w * h * 3; i++) expected.rgb.push_back((unsigned char)file.get());
  }

  // Video is started with both locks held, the canvas lock taken first and released last. Both are
  // free again before write_buffer runs; stop_video at the end follows the same order.
  canvas->lock_canvas("test");
  window->lock_window("test");
  canvas->start_video();
  window->unlock_window();
  canvas->unlock_canvas();
  // From memory: uploaded, converted and swapped onto the window.
  zoririvi3d->write_buffer(canvas.get(), &frame, 0, 0, w, h, 0, 0, w, h, 0);
  // A second connection to the same X server. Window ids are valid across the whole server, so the
  // canvas window can be read from here.
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  Window win = canvas->get_canvas()->win;
  RgbPicture shown_on_window = window_pixels(display, win, w, h);
  std::string where;
  EXPECT_LE(max_difference(shown_on_window, expected, &where), 2) << where;

  // A picture composed in the back buffer is only swapped.
  VFrame red(0, 8, 8, GX_RGB888, -1);
  pixels::fill(red, {255, 0, 0});
  // A null output frame sends the clear and the overlay to the canvas itself instead of to a
  // frame.
  zoririvi3d->clear_output(canvas.get(), nullptr);
  zoririvi3d->overlay(
      canvas.get(), &red, 0, 0, 8, 8, 0, 0, 128, 96, 1, TRANSFER_REPLACE, 0, nullptr);
  // Only its size and SCREEN state matter: its pixels are never filled, and the state tells
  // write_buffer that the picture is already drawn.
  VFrame stands_for_window(0, 64, 48, GX_RGB888, -1);
  stands_for_window.set_opengl_state(VFrame::SCREEN);
  zoririvi3d->write_buffer(canvas.get(), &stands_for_window, 0, 0, 64, 48, 0, 0, 128, 96, 1);
  RgbPicture composed = window_pixels(display, win, 128, 96);
  // This point lies outside the 64x48 area of the first picture, so red here can only come from
  // the second one.
  EXPECT_EQ(255, composed.at(100, 80, 0));
  EXPECT_EQ(0, composed.at(100, 80, 1));
  XCloseDisplay(display);
  // Video is stopped under the same two locks that starting it took, before the fixture goes away.
  canvas->lock_canvas("test");
  window->lock_window("test");
  canvas->stop_video();
  window->unlock_window();
  canvas->unlock_canvas();
}

}  // namespace
