// The level meter: its scale, the level mapping and the peak hold worked
// out without a server; the lit colours, the peak band, the over sign and
// the ticks in screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxmeter.h"

using namespace vztest;

namespace {

// Unlit, below -20 dB, -5 to 0 dB, -20 to -5 dB, above 0 dB, over.
const int meter_colors[6] = {0x202020, 0x00ff00, 0xffff00,
                             0x0000ff, 0xff0000, 0xff00ff};

// Swaps the meter images in the shared resources for solid colours, so that a single pixel tells
// which image was drawn there. The resources only point into the two sets, so this object has to
// outlive every meter drawn with them. The tests declare it before their window, which is
// therefore destroyed first, and the destructor then puts the old images back.
struct MeterImages {
  ColorSet horizontal, vertical;
  VFrame **saved_x, **saved_y;
  MeterImages() {
    // The first five images are strips along the bar, 40 pixels long and 10 thick. The sixth, the
    // over sign, is smaller and is added last because the images are picked by index.
    for (int i = 0; i < 5; i++) {
      horizontal.add(meter_colors[i], 40, 10);
      vertical.add(meter_colors[i], 10, 40);
    }
    horizontal.add(meter_colors[5], 20, 6);
    vertical.add(meter_colors[5], 6, 20);
    GX_Resources *resources = GX_WindowBase::get_resources();
    saved_x = resources->xmeter_images;
    saved_y = resources->ymeter_images;
    resources->xmeter_images = horizontal.data();
    resources->ymeter_images = vertical.data();
  }
  ~MeterImages() {
    GX_Resources *resources = GX_WindowBase::get_resources();
    resources->xmeter_images = saved_x;
    resources->ymeter_images = saved_y;
  }
};

// Copies the titles into strings so that a whole list can be compared by content and not by
// pointer.
std::vector<std::string> titles(GX_Meter &meter) {
  std::vector<std::string> texts;
  for (int i = 0; i < meter.db_titles.total; i++)
    texts.push_back(meter.db_titles.values[i]);
  return texts;
}

}  // namespace

// The last three arguments are the titles switch, the number of redraws the over sign lasts and
// the number of updates a peak is held. No window or server is needed, but get_divisions has to be
// called by hand to fill the tables.
TEST(Meter, Scale) {
  GX_Meter meter(0, 0, METER_VERT, 100, -40, 0, METER_DB, 1, 10, 24);
  meter.get_divisions();
  EXPECT_EQ(41, meter.tick_pixels.total);
  EXPECT_EQ(std::vector<std::string>(
                {"40", "35", "30", "25", "20", "15", "10", "5", "0"}),
            titles(meter));
  // A vertical tick lies at dB above the bottom * (pixels - 2) / range + 2, so the first is at 2
  // and the last at 40 * 98 / 40 + 2 = 100.
  EXPECT_EQ(2, meter.tick_pixels.values[0]);
  EXPECT_EQ(100, meter.tick_pixels.values[40]);
  EXPECT_EQ(0, meter.title_pixels.values[0]);
  EXPECT_EQ(100, meter.title_pixels.values[8]);
  // The colour limits at -20, -5 and 0 dB use the tick formula: 20 * 98 / 40 + 2 = 51, and 35 * 98
  // / 40 + 2 = 87.75, cut to 87.
  EXPECT_EQ(51, meter.low_division);
  EXPECT_EQ(87, meter.medium_division);
  EXPECT_EQ(100, meter.high_division);

  // +5 dB lies within 5 dB of the top and gets no title; the top does.
  meter.change_format(METER_DB, -40, 6);
  // change_format works the scale out again by itself, giving one tick per dB from -40 to 6.
  // Titles carry no sign, so the last one, 6, stands for +6 dB.
  EXPECT_EQ(47, meter.tick_pixels.total);
  EXPECT_EQ(std::vector<std::string>(
                {"40", "35", "30", "25", "20", "15", "10", "5", "0", "6"}),
            titles(meter));

  GX_Meter horizontal(0, 0, METER_HORIZ, 200, -40, 0, METER_DB, 0, 10, 24);
  horizontal.get_divisions();
  EXPECT_EQ(41, horizontal.tick_pixels.total);
  EXPECT_EQ(0, horizontal.db_titles.total);
  // Here the limits have no offset of 2: 20 * 200 / 40 = 100 and 35 * 200 / 40 = 175.
  EXPECT_EQ(100, horizontal.low_division);
  EXPECT_EQ(175, horizontal.medium_division);
  EXPECT_EQ(200, horizontal.high_division);

  // Empty and inverted scales have no positions at all.
  for (int max : {-40, -50}) {
    // A maximum of -40 makes the range zero and -50 makes it negative. The upper limit still falls
    // at the full length of 100.
    GX_Meter bad(0, 0, METER_VERT, 100, -40, max, METER_DB, 1, 10, 24);
    bad.get_divisions();
    EXPECT_EQ(0, bad.tick_pixels.total) << max;
    EXPECT_EQ(0, bad.db_titles.total) << max;
    EXPECT_EQ(0, bad.low_division) << max;
    EXPECT_EQ(100, bad.high_division) << max;
  }
}

// In dB mode the position is (level - min) * pixels / (max - min). It stops at 0 below the scale
// but is not limited at the top: 6 dB gives 46 * 200 / 40 = 230 on a bar of 200, so drawing code
// has to clip it.
TEST(Meter, LevelToPixel) {
  struct Case {
    const char *what;
    int min, max, mode;
    float level;
    int pixel;
  } cases[] = {
      {"the bottom of the scale", -40, 0, METER_DB, -40, 0},
      {"below it", -40, 0, METER_DB, -100, 0},
      {"halfway", -40, 0, METER_DB, -20, 100},
      {"the top", -40, 0, METER_DB, 0, 200},
      {"above the top lights past the end", -40, 0, METER_DB, 6, 230},
      {"another mode stays at the start", -40, 0, METER_INT, -20, 0},
      {"an empty scale: above it fills the bar", -10, -10, METER_DB, -5, 200},
      {"an empty scale: at it is unlit", -10, -10, METER_DB, -10, 0},
      {"an inverted scale is unlit", 0, -40, METER_DB, -20, 0},
  };
  for (const Case &c : cases) {
    GX_Meter meter(0, 0, METER_HORIZ, 200, c.min, c.max, c.mode, 0, 10, 24);
    EXPECT_EQ(c.pixel, meter.level_to_pixel(c.level)) << c.what;
  }
}

TEST(Meter, LevelsAndPeakHold) {
  GX_Meter meter(0, 0, METER_HORIZ, 200, -40, 0, METER_DB, 0, 10, 24);
  meter.update(0.0f, 0);
  EXPECT_FLOAT_EQ(-40, meter.level) << "silence is the bottom, not log(0)";
  meter.update(1.0f, 0);
  EXPECT_FLOAT_EQ(0, meter.level);
  EXPECT_FLOAT_EQ(0, meter.peak);
  // The update that set the peak does not count towards the hold of 24, so all 24 quieter ones
  // leave it alone.
  for (int i = 0; i < 24; i++) {
    meter.update(0.1f, 0);
    EXPECT_FLOAT_EQ(0, meter.peak) << "held through update " << i + 1;
  }
  meter.update(0.1f, 0);
  EXPECT_NEAR(-20, meter.peak, 1e-4) << "the 25th drops it to the level";
  meter.update(0.5f, 0);
  EXPECT_NEAR(-6.0206, meter.peak, 1e-3) << "a louder level takes the peak";

  // Neither the change of format nor an update in this mode touches the stored level, so the -6.02
  // dB from before is still there.
  meter.change_format(METER_INT, -40, 0);
  meter.update(1.0f, 0);
  EXPECT_NEAR(-6.0206, meter.level, 1e-3) << "other modes ignore the level";
  meter.reset();
  EXPECT_FLOAT_EQ(-40, meter.level);
  EXPECT_FLOAT_EQ(-40, meter.peak);
}

// The bar's colours along a horizontal meter from -40 to 0 dB, 200 pixels:
// green to 100, then the -20 dB colour to 175, then the -5 dB colour.
TEST(Meter, LitColours) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MeterImages images;
  WidgetWindow window(server.display());
  // The over sign lasts 3 redraws and a peak is held for 2 updates, short enough for the cases
  // below to see the sign expire.
  GX_Meter *meter =
      new GX_Meter(20, 20, METER_HORIZ, 200, -40, 0, METER_DB, 0, 3, 2);
  window.add_subwindow(meter);
  EXPECT_EQ(200, meter->get_w());
  EXPECT_EQ(10, meter->get_h());
  LoopRunner loop(&window);
  // The colours are not stored in order of loudness: index 2 is the top stretch, from 175 on, and
  // index 3 the middle one.
  const int unlit = meter_colors[0], low = meter_colors[1],
            high = meter_colors[2], medium = meter_colors[3],
            over = meter_colors[5];
  // All cases run on one meter and build on each other: the held peak and the over sign come from
  // earlier rows, so their order matters. In the second case (-6.02 + 40) * 200 / 40 = 169.9 is
  // cut to 169, which makes 168 the last lit pixel.
  struct Case {
    const char *what;
    int update;
    float level;
    int over;
    std::vector<std::pair<int, int>> pixels;  // x, colour at y 5
  } cases[] = {
      {"nothing yet", 0, 0, 0, {{0, unlit}, {100, unlit}, {199, unlit}}},
      // 0.5 is -6.02 dB: lit to 169.
      {"-6 dB",
       1,
       0.5f,
       0,
       {{0, low},
        {99, low},
        {100, medium},
        {168, medium},
        {169, unlit},
        {199, unlit}}},
      {"full",
       1,
       1.0f,
       0,
       {{50, low}, {150, medium}, {174, medium}, {175, high}, {199, high}}},
      // The peak of 0 dB still held: a band at 198 and 199.
      {"quiet with the peak held",
       1,
       0.1f,
       0,
       {{50, low}, {100, unlit}, {197, unlit}, {198, high}, {199, high}}},
      {"above the top, clipped",
       1,
       4.0f,
       1,
       {{5, low}, {15, over}, {150, medium}, {199, high}}},
      {"the over sign stays", 1, 0, 0, {{15, over}, {50, unlit}}},
      {"for three redraws", 1, 0, 0, {{15, over}}},
      {"then goes out", 1, 0, 0, {{15, unlit}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The first case skips the update to check what the meter shows before it has been given a
    // level.
    if (c.update) window.locked([&] { return meter->update(c.level, c.over); });
    ASSERT_TRUE(window.settle_server());
    Image image = xwd_window(server, meter);
    // Stops here on a wrong width, since the pixels below are read up to x 199.
    ASSERT_EQ(200, image.w);
    for (auto &p : c.pixels)
      EXPECT_EQ(hex(p.second), hex(image.at(p.first, 5))) << p.first;
  }

  // A click puts the over sign out at the next redraw.
  window.locked([&] { return meter->update(1.0f, 1); });
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(over, widget_pixel(server, meter, 15, 5));
  // Without the click the sign would last two more redraws, so seeing the bar's colour after just
  // one shows that the click cleared it.
  if (have_program("xdotool")) {
    ASSERT_EQ(0, server.run(xdotool_move(window, meter, 100, 5) + " click 1"));
    ASSERT_TRUE(window.settle_server());
    window.locked([&] { return meter->update(1.0f, 0); });
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(low, widget_pixel(server, meter, 15, 5));
  }
}

// A vertical meter grows from the bottom beside its column of ticks.
TEST(Meter, VerticalWithTitles) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MeterImages images;
  WidgetWindow window(server.display());
  GX_Meter *meter =
      new GX_Meter(20, 20, METER_VERT, 200, -40, 0, METER_DB, 1, 3, 24);
  // Minimum and maximum are exchanged here, and the next meter has a range of zero. Both have to
  // survive being drawn, not just measured.
  GX_Meter *inverted =
      new GX_Meter(80, 20, METER_VERT, 200, 0, -40, METER_DB, 1, 3, 24);
  GX_Meter *empty =
      new GX_Meter(140, 20, METER_VERT, 200, -10, -10, METER_DB, 1, 3, 24);
  window.add_subwindow(meter);
  window.add_subwindow(inverted);
  window.add_subwindow(empty);
  int title_w = GX_Meter::get_title_w();
  EXPECT_EQ(10 + title_w, meter->get_w());
  EXPECT_EQ(200, meter->get_h());
  LoopRunner loop(&window);
  window.locked([&] {
    meter->update(0.1f, 0);  // -20 dB: lit to 100 from the bottom
    inverted->update(0.1f, 0);
    return empty->update(0.5f, 0);
  });
  ASSERT_TRUE(window.settle_server());
  Image image = xwd_window(server, meter);
  ASSERT_EQ(10 + title_w, image.w);
  // The column of ticks takes the left title_w pixels and the bar the 10 after it, so this is the
  // middle of the bar.
  int bar = title_w + 5;
  EXPECT_EQ(hex(meter_colors[1]), hex(image.at(bar, 199)));
  // Image rows count from the top, so a bar lit to 100 fills rows 100 to 199. The rows right at
  // its edge, 99 and 100, are not checked.
  EXPECT_EQ(hex(meter_colors[1]), hex(image.at(bar, 101)));
  EXPECT_EQ(hex(meter_colors[0]), hex(image.at(bar, 98)));
  EXPECT_EQ(hex(meter_colors[0]), hex(image.at(bar, 0)));
  // The -20 dB tick: 20 * 198 / 40 + 2 = 101 from the bottom.
  int tick_y = 200 - 101;
  int title_color = GX_WindowBase::get_resources()->meter_font_color;
  // The tick sits one pixel above the end of the lit bar, 101 against 100, because ticks have the
  // offset of 2 and levels do not.
  EXPECT_EQ(hex(title_color), hex(image.at(title_w - 5, tick_y)));
  EXPECT_EQ(hex(0), hex(image.at(title_w - 5, tick_y + 1))) << "its shadow";

  Image unlit = xwd_window(server, inverted);
  EXPECT_EQ(hex(meter_colors[0]), hex(unlit.at(bar, 150)));
  EXPECT_EQ(hex(meter_colors[0]), hex(unlit.at(bar, 10)));
  // The level of -6.02 dB is above the single point -10 dB of this scale, which maps to the full
  // 200 pixels. Only being lit is checked, not the colour.
  Image full = xwd_window(server, empty);
  EXPECT_NE(hex(meter_colors[0]), hex(full.at(bar, 150)))
      << "a level above an empty scale lights the bar";
}
