// Pots: angles, the value mapping of each kind and the captions without a
// server; then the needle in a screenshot and a drag around the centre,
// the wheel and the value tooltip driven by xdotool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/units.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxpot.h"

using namespace vztest;

namespace {

const int pot_colors[3] = {0x00ff00, 0x80ff80, 0x008000};

class CountingFPot : public GX_FPot {
 public:
  using GX_FPot::GX_FPot;
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

}  // namespace

TEST(Pot, Angles) {
  struct Percent {
    float percentage, angle;
  } percents[] = {{0, 225}, {0.5f, 90}, {1, -45}, {0.25f, 157.5f}};
  for (const Percent &p : percents) {
    EXPECT_FLOAT_EQ(p.angle, GX_Pot::percentage_to_angle(p.percentage));
    EXPECT_FLOAT_EQ(p.percentage, GX_Pot::angle_to_percentage(p.angle));
  }
  // Counter-clockwise from the positive x axis with y pointing down, in
  // [0, 360).
  struct Offset {
    int dx, dy;
    float angle;
  } offsets[] = {{5, 0, 0},    {0, -5, 90}, {-5, 0, 180},
                 {0, 5, 270},  {3, -3, 45}, {-3, -3, 135},
                 {-3, 3, 225}, {3, 3, 315}, {0, 0, 0}};
  for (const Offset &o : offsets)
    EXPECT_NEAR(o.angle, GX_Pot::offset_to_angle(o.dx, o.dy), 1e-4)
        << o.dx << "," << o.dy;
}

TEST(Pot, ValueMappings) {
  struct Case {
    const char *what;
    GX_Pot *pot;
    float percentage;         // given to percentage_to_value
    float expect_percentage;  // get_percentage afterwards
    const char *caption;
  };
  GX_FPot fpot(0, 0, 0, 0, 10);
  fpot.set_precision(0.5);
  GX_FPot fpot_high(0, 0, 0, 0, 10);
  GX_FPot fpot_low(0, 0, 5, 0, 10);
  GX_IPot ipot(0, 0, 0, -5, 1);
  GX_IPot ipot_over(0, 0, 0, -5, 1);
  GX_QPot qpot(0, 0, 1000);
  GX_QPot qpot_over(0, 0, 1000);
  GX_PercentagePot ppot(0, 0, 0, 0, 1);
  GX_PercentagePot ppot_top(0, 0, 0, 0, 1);
  Case cases[] = {
      {"float on a 0.5 grid", &fpot, 0.37f, 0.35f, "3.50"},
      {"float past the maximum", &fpot_high, 1.3f, 1, "10.00"},
      {"float past the minimum", &fpot_low, -0.2f, 0, "0.00"},
      {"integer truncates toward zero", &ipot, 0.49f, 0.5f, "-2"},
      {"integer past the maximum", &ipot_over, 7, 1, "1"},
      {"frequency position", &qpot, 0.5f, 0.5f, nullptr},
      {"frequency past the end", &qpot_over, 1.2f, 1, nullptr},
      {"percentage", &ppot, 0.25f, 0.25f, "25%"},
      {"0.996 of the range is 100%", &ppot_top, 0.996f, 0.996f, "100%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(1, c.pot->percentage_to_value(c.percentage));
    EXPECT_EQ(0, c.pot->percentage_to_value(c.percentage)) << "unchanged";
    EXPECT_NEAR(c.expect_percentage, c.pot->get_percentage(), 1e-5);
    if (c.caption) {
      EXPECT_STREQ(c.caption, c.pot->get_caption());
    }
  }
  EXPECT_EQ(512, qpot.value);
  EXPECT_EQ(std::to_string(Freq::tofreq(512)), qpot.get_caption());
  EXPECT_EQ(1024, qpot_over.value);

  // Steps: the grid for float pots, 1 for the others, clamped.
  fpot.update(9.75f);
  fpot.increase_value();
  EXPECT_FLOAT_EQ(10, fpot.get_value());
  fpot.decrease_value();
  EXPECT_FLOAT_EQ(9.5f, fpot.get_value());
  ipot.update(1);
  ipot.increase_value();
  EXPECT_EQ(1, ipot.get_value());
  ppot.update(0.5f);
  ppot.decrease_value();
  EXPECT_FLOAT_EQ(0, ppot.get_value());
  qpot_over.increase_value();
  EXPECT_EQ(1024, qpot_over.value);

  // An empty range sits at the start and maps everything to its one value.
  GX_FPot empty(0, 0, 3, 3, 3);
  EXPECT_FLOAT_EQ(0, empty.get_percentage());
  empty.percentage_to_value(0.7f);
  EXPECT_FLOAT_EQ(3, empty.get_value());
  GX_IPot iempty(0, 0, 3, 3, 3);
  EXPECT_FLOAT_EQ(0, iempty.get_percentage());
  GX_PercentagePot pempty(0, 0, 3, 3, 3);
  EXPECT_STREQ("0%", pempty.get_caption());
}

TEST(Pot, FrequencyTable) {
  GX_QPot pot(0, 0, 440);
  int64_t frequency = pot.get_value();
  EXPECT_GE(frequency, 440);
  EXPECT_LT(Freq::tofreq((int)pot.value - 1), 440)
      << "the first table frequency at or above the one asked for";
  int64_t position = pot.value;
  pot.update(frequency);
  EXPECT_EQ(position, pot.value);
  pot.update(Freq::tofreq((int)position + 10));
  EXPECT_EQ(position + 10, pot.value);
  pot.value = 5000;
  EXPECT_EQ(Freq::tofreq(1024), pot.get_value()) << "no read past the table";
}

// The needle ends where the angle of the value puts it: with the default
// geometry the centre is at 17, 17 and the radius 17.
TEST(Pot, NeedleInScreenshot) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images({pot_colors[0], pot_colors[1], pot_colors[2]}, 38, 38);
  WidgetWindow window(server.display());
  struct Case {
    const char *what;
    float value;
    int x, y;
  } cases[] = {
      {"minimum at the lower left", 0, 4, 29},
      {"maximum at the lower right", 10, 29, 29},
      {"halfway straight up", 5, 17, 0},
  };
  GX_FPot *pots[3];
  for (int i = 0; i < 3; i++) {
    pots[i] =
        new GX_FPot(10 + 50 * i, 10, cases[i].value, 0, 10, images.data());
    window.add_subwindow(pots[i]);
  }
  GX_FPot *empty = new GX_FPot(160, 10, 4, 4, 4, images.data());
  window.add_subwindow(empty);
  LoopRunner loop(&window);
  ASSERT_TRUE(window.settle_server());
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(cases[i].what);
    Image image = xwd_window(server, pots[i]);
    ASSERT_EQ(38, image.w);
    for (int j = 0; j < 3; j++)
      EXPECT_EQ(i == j ? 0x000000 : pot_colors[0],
                image.at(cases[j].x, cases[j].y))
          << j;
    EXPECT_EQ(0x000000, image.at(17, 17)) << "the needle starts at the centre";
  }
  Image image = xwd_window(server, empty);
  EXPECT_EQ(0x000000, image.at(4, 29)) << "an empty range at the minimum";
}

// Turning clockwise raises the value; past the maximum it holds while the
// pointer circles on and falls only once the pointer has come back.
TEST(Pot, DragAroundTheCentre) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountingFPot *pot = new CountingFPot(20, 20, 5, 0, 10);
  window.add_subwindow(pot);
  LoopRunner loop(&window);
  auto value = [&] { return window.locked([&] { return pot->get_value(); }); };
  // The press measures its angle about the pressed centre, 2 pixels lower
  // right (19, 19): straight above it, where the needle points.
  ASSERT_EQ(0, server.run(xdotool_move(window, pot, 19, 4)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(POT_HIGH, window.locked([&] { return pot->status; }));
  ASSERT_EQ(0, server.run("xdotool mousedown 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(POT_DN, window.locked([&] { return pot->status; }));
  EXPECT_FLOAT_EQ(5, value()) << "the needle does not jump";
  struct Step {
    int x, y;
    float value;
  } steps[] = {
      {34, 19, 8.3f},  // right: 0 degrees
      {19, 34, 10},    // bottom: past the maximum
      {4, 19, 10},     // left: a whole turn on
      {19, 4, 10},     // top
      {4, 19, 10},     // back again
      {19, 34, 10},
      {34, 19, 8.3f},  // the value falls once the extra turn is
                       // undone
      {19, 4, 5},
      {4, 19, 1.7f},
      {19, 34, 0},  // past the minimum
      {34, 19, 0},  // circling on counter-clockwise holds it
  };
  for (const Step &s : steps) {
    ASSERT_EQ(0, server.run(xdotool_move(window, pot, s.x, s.y)));
    ASSERT_TRUE(window.settle_server());
    EXPECT_NEAR(s.value, value(), 1e-4) << s.x << "," << s.y;
  }
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(POT_HIGH, window.locked([&] { return pot->status; }));
  EXPECT_GE(window.locked([&] { return pot->calls; }), 5);
}

TEST(Pot, WheelKeysAndTooltip) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountingFPot *pot = new CountingFPot(20, 20, 5, 0, 10);
  pot->set_precision(0.5f);
  CountingFPot *quiet = new CountingFPot(80, 20, 5, 0, 10);
  quiet->set_use_caption(0);
  window.add_subwindow(pot);
  window.add_subwindow(quiet);
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, pot, 17, 17) +
                          " click 4 click 4 click 5"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_FLOAT_EQ(5.5f, window.locked([&] { return pot->get_value(); }));
  EXPECT_EQ(3, window.locked([&] { return pot->calls; }));
  EXPECT_EQ(1, window.locked([&] { return pot->tooltip_on; }));
  EXPECT_STREQ(
      "5.50",
      window.locked([&] { return std::string(pot->tooltip_text); }).c_str());
  ASSERT_EQ(0, server.run("xdotool key --delay 30 Up Right Left"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_FLOAT_EQ(6, window.locked([&] { return pot->get_value(); }));

  ASSERT_EQ(0, server.run(xdotool_move(window, quiet, 17, 17) + " click 4"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_FLOAT_EQ(5.1f, window.locked([&] { return quiet->get_value(); }));
  EXPECT_EQ(0, window.locked([&] { return quiet->tooltip_on; }))
      << "no value tooltip without the caption";
  ASSERT_EQ(0, server.run("xdotool mousedown 1 mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return quiet->tooltip_on; }));
  EXPECT_EQ(1, window.locked([&] { return quiet->repeat_event(1000); }))
      << "the hover repeat counts as handled";
  EXPECT_EQ(0, window.locked([&] { return quiet->tooltip_on; }));
}
