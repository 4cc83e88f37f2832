// The pan control: where the constructor puts the stick, the values after
// stick moves and channel changes, the speakers and stick in a screenshot,
// and a drag in the popup driven by xdotool.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxpan.h"
#include "toolkit/gxpopup.h"

using namespace vztest;

namespace {

// Tests the pan control in two ways: by direct calls with no server, and in a window on a test X
// server while xdotool moves the pointer. Every image the control draws has a colour of its own,
// so a single sampled pixel tells which image lies there. Stick positions run up to 100 for a
// radius of 50 and are scaled to pixels with the fraction dropped. While the loop runs, the
// control's state is read inside window.locked, after settle_server has followed each xdotool
// step.
const int face_color = 0x404040, face_hi_color = 0x606060,
          popup_color = 0x202020, arrow_color = 0x00ffff,
          stick_color = 0xff8000, speaker_dot = 0xffffff, stick_dot = 0xff0000;

// Swaps the shared pan images for the test's own and puts the earlier pointer back at the end.
// Declare it before the window, as the drawing test does: the window is then destroyed first,
// while the images still exist.
struct PanImages {
  ColorSet set;
  VFrame **saved;
  PanImages() {
    // pan_data is a plain array, so the order of these calls decides which part each image plays.
    set.add(face_color, 40, 40);
    set.add(face_hi_color, 40, 40);
    set.add(popup_color, 150, 150);
    set.add(arrow_color, 16, 16);
    set.add(stick_color, 12, 12);
    set.add(speaker_dot, 6, 6);
    set.add(stick_dot, 6, 6);
    GX_Resources *resources = GX_WindowBase::get_resources();
    saved = resources->pan_data;
    resources->pan_data = set.data();
  }
  ~PanImages() { GX_WindowBase::get_resources()->pan_data = saved; }
};

class CountingPan : public GX_Pan {
 public:
  using GX_Pan::GX_Pan;
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

// Tenths have no exact float form, so a distance of 1e-4 from a whole number is allowed after
// scaling: 1.3 passes as 13, while 1.25 gives 12.5 and fails.
bool tenths(const float *values, int total) {
  for (int i = 0; i < total; i++)
    if (std::fabs(values[i] * 10 - std::round(values[i] * 10)) > 1e-4)
      return false;
  return true;
}

}  // namespace

TEST(Pan, StickFromTheGivenValues) {
  // With radius 50 these speakers sit at x 1 and x 100, both at y 50; their midpoint 50.5 becomes
  // 50.
  int angles[] = {180, 0};
  struct Case {
    const char *what;
    float values[2];
    int x, y;
  } cases[] = {
      {"two sounding channels: between their speakers", {1, 1}, 50, 50},
      {"one: on its speaker", {0.5f, 0}, 1, 50},
      {"none: at angle 0", {0, 0}, 100, 50},
  };
  for (const Case &c : cases) {
    float values[2] = {c.values[0], c.values[1]};
    // A stick of -1, -1 asks the constructor to derive it from the values.
    GX_Pan pan(0, 0, 50, 1, 2, angles, -1, -1, values);
    EXPECT_EQ(c.x, pan.get_stick_x()) << c.what;
    EXPECT_EQ(c.y, pan.get_stick_y()) << c.what;
    EXPECT_FLOAT_EQ(c.values[0], pan.get_value(0)) << "values stay as given";
    EXPECT_FLOAT_EQ(c.values[1], values[1]);
  }
  float values[2] = {1, 0};
  GX_Pan placed(0, 0, 50, 1, 2, angles, 30, 40, values);
  EXPECT_EQ(30, placed.get_stick_x()) << "a given stick is kept";
  EXPECT_EQ(40, placed.get_stick_y());
  // Indexes on either side of the valid 0 and 1 read as 0.
  EXPECT_FLOAT_EQ(0, placed.get_value(-1));
  EXPECT_FLOAT_EQ(0, placed.get_value(2));
}

TEST(Pan, ValuesFollowTheStick) {
  // Only the first two angles count until change_channels raises the total to 4.
  int angles[] = {90, 270, 0, 180};
  float values[4] = {1, 0, 0, 0};
  GX_Pan pan(0, 0, 50, 2.0f, 2, angles, 0, 0, values);
  pan.update(50, 1);  // on the 90 degree speaker
  EXPECT_FLOAT_EQ(2, pan.get_value(0));
  EXPECT_FLOAT_EQ(0, pan.get_value(1));
  // Ten units above the centre the 90 degree speaker is still the nearest and keeps the full 2,
  // while the opposite one gets a share.
  pan.update(50, 40);
  EXPECT_TRUE(tenths(pan.get_values(), 2));
  EXPECT_FLOAT_EQ(2, pan.get_value(0)) << "the nearest speaker is at the top";
  EXPECT_GT(pan.get_value(1), 0);
  EXPECT_LT(pan.get_value(1), 2);

  // More channels: the stick stays and every value is worked out again.
  pan.change_channels(4, angles);
  EXPECT_EQ(4, pan.get_total_values());
  EXPECT_EQ(50, pan.get_stick_x());
  EXPECT_EQ(40, pan.get_stick_y());
  float expect[4];
  // Running the maths directly with the same stick, radius and maximum shows that the channel
  // change used all four angles.
  GX_PanMath::stick_to_values(expect, 4, angles, 50, 40, 50, 2.0f);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(expect[i], pan.get_value(i)) << i;
  EXPECT_GT(pan.get_value(2), 0) << "the new side speakers sound";

  pan.change_channels(0, angles);
  EXPECT_EQ(0, pan.get_total_values());
  // With no channels left, even index 0 is out of range.
  EXPECT_FLOAT_EQ(0, pan.get_value(0));
}

TEST(Pan, ControlAndPopupDrawn) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  PanImages images;
  WidgetWindow window(server.display(), 500, 400);
  int angles[] = {0, 90};
  float values[2] = {1, 1};
  CountingPan *pan =
      new CountingPan(200, 150, 50, 1.0f, 2, angles, -1, -1, values);
  window.add_subwindow(pan);
  EXPECT_EQ(40, pan->get_w());
  LoopRunner loop(&window);
  ASSERT_TRUE(window.settle_server());
  // Scale 34 / 100: the 0 degree speaker (100, 50) at 34, 17, the 90 degree
  // one (50, 1) at 17, 0 and the stick (75, 25) at 25, 8.
  Image image = xwd_window(server, pan);
  ASSERT_EQ(40, image.w);
  // The dots are 6 wide, which leaves 40 - 6 = 34 pixels of travel; each is sampled 2 pixels
  // inside its corner.
  EXPECT_EQ(hex(speaker_dot), hex(image.at(36, 19)));
  EXPECT_EQ(hex(speaker_dot), hex(image.at(19, 2)));
  EXPECT_EQ(hex(stick_dot), hex(image.at(27, 10)));
  EXPECT_EQ(hex(face_color), hex(image.at(5, 35)));

  ASSERT_EQ(0, server.run(xdotool_move(window, pan, 20, 20)));
  ASSERT_TRUE(window.settle_server());
  // The pixel at 5, 35 is clear of the dots, so it shows the face change under the pointer.
  EXPECT_EQ(hex(face_hi_color), hex(widget_pixel(server, pan, 5, 35)));
  ASSERT_EQ(0, server.run("xdotool mousedown 1"));
  ASSERT_TRUE(window.settle_server());
  // Use this pointer only until the button is released, when pan->popup becomes null.
  GX_Popup *popup = window.locked([&] { return pan->popup; });
  ASSERT_NE(nullptr, popup);
  auto origin = screen_point(window, pan, 0, 0);
  // Half the difference in size: (150 - 40) / 2 = 55.
  EXPECT_EQ(origin.first - 55, window.locked([&] { return popup->x; }))
      << "centred on the control";
  EXPECT_EQ(origin.second - 55, window.locked([&] { return popup->y; }));
  // Scale 134 / 100: the stick at 100, 33, the 90 degree arrow at 67, 1.
  Image shown = xwd_image(server, "-id " + window_id(popup->win), 150, 150);
  ASSERT_EQ(150, shown.w);
  // The 16 pixel arrows leave 150 - 16 = 134 of travel, so stick x 75 lands at 100; the sample is
  // 5 pixels inside.
  EXPECT_EQ(hex(stick_color), hex(shown.at(105, 38)));
  EXPECT_EQ(hex(arrow_color), hex(shown.at(75, 2)));
  EXPECT_EQ(hex(popup_color), hex(shown.at(20, 130)));

  // Far to the right and down: pinned to the edge of the square.
  ASSERT_EQ(0, server.run(xdotool_move(window, pan, 320, 45)));
  ASSERT_TRUE(window.settle_server());
  // The drag is relative to the press at 20, 20, one unit per pixel: 75 + 300 is held at 100, and
  // 25 + 25 = 50 puts the stick on the 0 degree speaker.
  EXPECT_EQ(100, window.locked([&] { return pan->get_stick_x(); }));
  EXPECT_EQ(50, window.locked([&] { return pan->get_stick_y(); }));
  EXPECT_FLOAT_EQ(1, window.locked([&] { return pan->get_value(0); }));
  EXPECT_FLOAT_EQ(0, window.locked([&] { return pan->get_value(1); }));
  ASSERT_EQ(0, server.run(xdotool_move(window, pan, 7, 3)));
  ASSERT_TRUE(window.settle_server());
  // Still counted from the press, not from the pinned position: 75 + 7 - 20 = 62 and 25 + 3 - 20 =
  // 8.
  EXPECT_EQ(62, window.locked([&] { return pan->get_stick_x(); }));
  EXPECT_EQ(8, window.locked([&] { return pan->get_stick_y(); }));
  EXPECT_TRUE(window.locked([&] { return tenths(pan->get_values(), 2); }));
  // One call for each of the two drag moves; the hover and the press add none.
  EXPECT_EQ(2, window.locked([&] { return pan->calls; }));
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(nullptr, window.locked([&] { return pan->popup; }));
  // The control shows the new stick (62, 8) at 21, 2.
  EXPECT_EQ(hex(stick_dot), hex(widget_pixel(server, pan, 23, 4)));
}
