// Fades: the factor's integer opacities, alpha scaled or colour darkened by
// model, the copy at exactly 1, bands, and the models left alone.
#include "editor/compositing/fadeengine.h"

#include <gtest/gtest.h>

#include "tests/editor/compositing/pixels.h"

using namespace pixels;

namespace {

struct FadeCase {
  const char *what;
  int model;
  // The factor before it is turned into an integer opacity. Exactly 1 is not in the table, as it
  // takes the copying path tested further down.
  float alpha;
  std::vector<double> in, expect;
};
// The opacity is truncated, so 0.5 gives 127 in 8 bits. 200 then becomes 200*127/255 = 99, and a
// chroma of 200 becomes (200*127 + 128*128)/255 = 163, pulled towards 128 where luma goes to 0.
// With an alpha channel only the alpha is scaled: 100*127/255 = 49. In 16 bits the opacity is
// 32767, and 1000*32767/65535 truncates to 499.
const FadeCase kFadeCases[] = {
    {"RGB to black", GX_RGB888, 0, {200, 100, 7}, {0, 0, 0}},
    {"RGB at a half, opacity 127", GX_RGB888, 0.5f, {200, 100, 255}, {99, 49, 127}},
    {"YUV to black with neutral chroma", GX_YUV888, 0, {200, 10, 250}, {0, 128, 128}},
    {"YUV chroma pulled to 128", GX_YUV888, 0.5f, {200, 200, 0}, {99, 163, 64}},
    {"RGBA alpha only", GX_RGBA8888, 0.5f, {200, 100, 7, 100}, {200, 100, 7, 49}},
    {"RGBA opaque alpha becomes the opacity", GX_RGBA8888, 0.5f, {1, 2, 3, 255}, {1, 2, 3, 127}},
    {"YUVA alpha to 0", GX_YUVA8888, 0, {1, 2, 3, 255}, {1, 2, 3, 0}},
    {"16-bit RGB at a half, opacity 32767", GX_RGB161616, 0.5f, {65535, 1000, 0}, {32767, 499, 0}},
    {"16-bit YUV to black", GX_YUV161616, 0, {65535, 0, 65535}, {0, 32768, 32768}},
    {"16-bit YUV chroma pulled to 32768", GX_YUV161616, 0.5f, {100, 65535, 0}, {49, 49151, 16384}},
    {"16-bit RGBA opaque alpha", GX_RGBA16161616, 0.5f, {9, 9, 9, 65535}, {9, 9, 9, 32767}},
    {"16-bit YUVA alpha", GX_YUVA16161616, 0.25f, {9, 9, 9, 40000}, {9, 9, 9, 9999}},
    {"float RGB scaled", GX_RGB_FLOAT, 0.25f, {0.8, -0.4, 2}, {0.2, -0.1, 0.5}},
    {"float RGBA opaque alpha becomes the factor", GX_RGBA_FLOAT, 0.3f, {0.5, 0.5, 0.5, 1},
        {0.5, 0.5, 0.5, 0.3}},
    {"float RGBA alpha scaled", GX_RGBA_FLOAT, 0.5f, {0.5, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.25}},
    {"0.9999 gives opacity 254", GX_RGB888, 0.9999f, {255, 100, 1}, {254, 99, 0}},
};

TEST(FadeEngine, EveryModelInPlaceAndIntoAnotherFrame) {
  // One engine serves all cases, so it has to cope with a new model, frame and factor on each
  // call.
  FadeEngine engine(4);
  for (const FadeCase &c : kFadeCases) {
    SCOPED_TRACE(c.what);
    for (bool in_place : {true, false}) {
      std::unique_ptr<VFrame> in = frame(5, 9, c.model), out = frame(5, 9, c.model);
      fill(*in, c.in);
      // Another frame starts with other colours: they must come from the input.
      fill(*out, {3, 3, 3, 3});
      // In place, input and output are the same frame, so the untouched colours of an alpha fade
      // are already there. Into another frame they have to be copied as well.
      VFrame *target = in_place ? in.get() : out.get();
      engine.do_fade(in.get(), target, c.alpha);
      for (int y = 0; y < 9; y++)
        for (int x = 0; x < 5; x++)
          for (int k = 0; k < components(c.model); k++)
            EXPECT_NEAR(get(*target, x, y, k), c.expect[k], 1e-6) << "component " << k;
    }
  }
}

TEST(FadeEngine, ExactlyOneCopiesWithoutThePool) {
  FadeEngine engine(3);
  std::unique_ptr<VFrame> in = frame(8, 8, GX_RGBA8888), out = frame(8, 8, GX_RGBA8888);
  randomize(*in, 1);
  engine.do_fade(in.get(), out.get(), 1);
  EXPECT_TRUE(same_bytes(*in, *out));
  // The workers are created on first use, so a null list shows that the copy did not go through
  // the pool. This holds only while no other fade has run on the engine.
  EXPECT_EQ(engine.client_list, nullptr);
  // Just below 1 is an ordinary fade with opacity 254, and it must start the pool.
  engine.do_fade(in.get(), out.get(), 0.9999f);
  EXPECT_NE(engine.client_list, nullptr);
}

TEST(FadeEngine, BandsAndUntouchedModels) {
  FadeEngine engine(4);
  std::unique_ptr<VFrame> f = frame(3, 10, GX_RGB888);
  engine.do_fade(f.get(), f.get(), 0.5f);
  // Bounds are I*10/4 rounded down: 0, 2, 5, 7 and 10. Each band begins where the one before ends,
  // so no row is missed or faded twice, which in place would darken it a second time.
  int bands[4][2] = {{0, 2}, {2, 5}, {5, 7}, {7, 10}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(((FadePackage *)engine.get_package(i))->row1, bands[i][0]);
    EXPECT_EQ(((FadePackage *)engine.get_package(i))->row2, bands[i][1]);
  }
  for (int model : {GX_YUV420P, GX_YUV422P, GX_YUV422, GX_BGR8888, GX_A8}) {
    SCOPED_TRACE(model);
    // Even dimensions suit the models with subsampled chroma, and noise() fills the buffer as
    // bytes, so planar layouts need no pixel access.
    std::unique_ptr<VFrame> g = frame(16, 8, model);
    noise(*g, 2);
    std::unique_ptr<VFrame> before = copy_of(*g);
    engine.do_fade(g.get(), g.get(), 0.3f);
    EXPECT_TRUE(same_bytes(*g, *before));
  }
}

}  // namespace
