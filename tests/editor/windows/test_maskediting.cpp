// Editing the affected track's mask on the compositor's canvas: where a
// click adds a point, what it selects, and how drags move points, handles
// and the whole mask through the projector.
#include <gtest/gtest.h>
#include <math.h>

#include "editor/model/automation.h"
#include "editor/model/floatautos.h"
#include "editor/model/maskautos.h"
#include "tests/editor/windows/compositor_fixture.h"

namespace {

using vztest::ALT;
using vztest::CTRL;
using vztest::SHIFT;

class MaskEditing : public vztest::Compositor {
 protected:
  void SetUp() override {
    Compositor::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project.edl.session->auto_keyframes = 0;
    project.edl.session->cwindow_mask = 0;
    // A keyframe after the insertion point: without automatic keyframes it
    // is the one in force there and the one edited; every added point
    // reaches the default keyframe too.
    masks()->insert_auto(50);
    operation(CWINDOW_MASK);
  }
  MaskAutos *masks() { return (MaskAutos *)video()->automation->autos[AUTOMATION_MASK]; }
  SubMask *submask(Auto *keyframe) { return ((MaskAuto *)keyframe)->get_submask(0); }
  // The points of the edited keyframe.
  std::vector<std::pair<float, float>> points(Auto *keyframe = nullptr) {
    SubMask *s = submask(keyframe ? keyframe : masks()->first);
    std::vector<std::pair<float, float>> result;
    for (int i = 0; i < s->points.total; i++)
      result.emplace_back(s->points.values[i]->x, s->points.values[i]->y);
    return result;
  }
  int count(Auto *keyframe) { return submask(keyframe)->points.total; }
  void click(int x, int y, int mods = 0) {
    press(x, y, mods);
    release();
  }
  typedef std::vector<std::pair<float, float>> Points;
};

TEST_F(MaskEditing, PointsGoInWhereTheOutlineIsNearestInEveryKeyframe) {
  // The first click starts an outline of two points at the click, the
  // second one selected so that a drag pulls it away.
  press(100, 100);
  EXPECT_EQ(points(), (Points{{100, 100}, {100, 100}}));
  EXPECT_EQ(cgui->affected_point, 1);
  EXPECT_EQ(count(masks()->default_keyframe), 2);
  move(300, 100);
  release();
  EXPECT_EQ(points(), (Points{{100, 100}, {300, 100}}));
  // Only the edited keyframe's point moved.
  EXPECT_EQ(points(masks()->default_keyframe), (Points{{100, 100}, {100, 100}}));
  EXPECT_STREQ(last_undo(), "mask point");

  // Beside a two-point outline both segments join 0 and 1: index 1.
  click(200, 150);
  EXPECT_EQ(points(), (Points{{100, 100}, {200, 150}, {300, 100}}));
  EXPECT_EQ(cgui->affected_point, 1);
  EXPECT_EQ(count(masks()->default_keyframe), 3);

  // Nearest the closing segment (from the last point back to 0): appended.
  click(200, 96);
  EXPECT_EQ(points(), (Points{{100, 100}, {200, 150}, {300, 100}, {200, 96}}));
  EXPECT_EQ(cgui->affected_point, 3);
  EXPECT_EQ(count(masks()->default_keyframe), 4);

  // Nearest the segment from 0 to 1: inserted between them.
  click(140, 130);
  EXPECT_EQ(points().size(), 5u);
  EXPECT_EQ(points()[1], (std::pair<float, float>{140, 130}));
  EXPECT_EQ(count(masks()->default_keyframe), 5);
}

TEST_F(MaskEditing, ClicksOnPointsAndHandlesSelectWithoutAdding) {
  press(100, 100);
  move(300, 100);
  release();
  click(200, 200);
  ASSERT_EQ(points().size(), 3u);
  // Inside a point's 10 x 10 box: selected, nothing added; a drag moves it.
  press(302, 98);
  EXPECT_EQ(cgui->affected_point, 2);
  move(312, 108);
  release();
  EXPECT_EQ(points().size(), 3u);
  EXPECT_EQ(points()[2], (std::pair<float, float>{310, 110}));
  // Ctrl picks the nearest point from anywhere.
  click(60, 130, CTRL);
  EXPECT_EQ(cgui->affected_point, 0);
  EXPECT_EQ(points().size(), 3u);
  // Shift picks the nearest handle (all at their points here); a drag then
  // moves that handle and leaves the point.
  press(205, 205, SHIFT);
  EXPECT_TRUE(cgui->current_operation == CWINDOW_MASK_CONTROL_IN ||
              cgui->current_operation == CWINDOW_MASK_CONTROL_OUT);
  EXPECT_EQ(cgui->affected_point, 1);
  move(215, 205, SHIFT);
  release();
  EXPECT_EQ(points()[1], (std::pair<float, float>{200, 200}));
  MaskPoint *p = submask(masks()->first)->points.values[1];
  EXPECT_FLOAT_EQ(fabsf(p->in_x) + fabsf(p->out_x), 10);
}

TEST_F(MaskEditing, AltMovesTheWholeMaskThroughTheProjector) {
  press(100, 100);
  move(300, 100);
  release();
  // The projector at zoom 2: 20 output pixels are 10 mask pixels.
  FloatAutos *z = (FloatAutos *)video()->automation->autos[AUTOMATION_PROJECTOR_Z];
  ((FloatAuto *)z->default_keyframe)->value = 2;
  Points before = points();
  press(400, 400, ALT);
  EXPECT_EQ(cgui->current_operation, CWINDOW_MASK_TRANSLATE);
  move(420, 400, ALT);
  move(420, 420, ALT);
  release();
  Points after = points();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_NEAR(after[i].first, before[i].first + 10, 1e-3);
    EXPECT_NEAR(after[i].second, before[i].second + 10, 1e-3);
  }
  // A click is taken back through the projector: canvas (320, 240) is the
  // track's centre whatever the zoom.
  click(320, 240, CTRL);
  click(320 + 40, 240);
  EXPECT_EQ(points().size(), before.size() + 1);
  bool found = false;
  for (auto &p : points()) found |= fabsf(p.first - 340) < 1e-3 && fabsf(p.second - 240) < 1e-3;
  EXPECT_TRUE(found);
}

TEST_F(MaskEditing, WithoutAnArmedTrackNothingHappens) {
  video()->record = 0;
  EXPECT_EQ(press(100, 100), 0);
  release();
  EXPECT_EQ(count(masks()->first), 0);
}

}  // namespace
