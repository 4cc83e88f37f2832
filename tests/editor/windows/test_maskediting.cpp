// Editing the affected track's mask on the compositor's canvas: where a
// click adds a point, what it selects, and how drags move points, handles
// and the whole mask through the projector.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>

#include "editor/model/automation.h"
#include "editor/model/floatautos.h"
#include "editor/model/maskautos.h"
#include "editor/windows/maskoutline.h"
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

namespace {

// Every sample of every segment, as a click's nearest place on the outline
// is defined: the one the walk must find however it gets there.
void nearest_sample(ArrayList<MaskPoint *> &points, float mx, float my, int &after) {
  float best = 0;
  after = -1;
  int n = points.total;
  for (int j = 0; j < n; j++) {
    MaskPoint *p0 = points.values[j], *p3 = points.values[j + 1 < n ? j + 1 : 0];
    float x0 = p0->x, y0 = p0->y, x3 = p3->x, y3 = p3->y;
    float x1 = x0 + p0->out_x, y1 = y0 + p0->out_y, x2 = x3 + p3->in_x, y2 = y3 + p3->in_y;
    int segments = std::max(0, (int)hypotf(x3 - x0, y3 - y0));
    for (int k = 0; k <= segments; k++) {
      float t = segments ? (float)k / segments : 0, s = 1 - t;
      float bx = s * s * s * x0 + 3 * t * s * s * x1 + 3 * t * t * s * x2 + t * t * t * x3;
      float by = s * s * s * y0 + 3 * t * s * s * y1 + 3 * t * t * s * y2 + t * t * t * y3;
      float d = hypotf(bx - mx, by - my);
      if (after < 0 || d < best) best = d, after = j;
    }
  }
}

// Outlines of every shape (loops, spikes, handles far outside the points,
// points on top of each other) and clicks inside, outside and on them: the
// segment found is the one the exhaustive search finds.
TEST(MaskOutline, ClickFindsTheNearestSegment) {
  std::mt19937 random(20261230);
  std::uniform_real_distribution<float> coordinate(-200, 1200), handle(-300, 300);
  for (int shape = 0; shape < 200; shape++) {
    ArrayList<MaskPoint *> points;
    int n = 1 + random() % 12;
    for (int i = 0; i < n; i++) {
      MaskPoint *p = new MaskPoint;
      p->x = i && random() % 8 == 0 ? points.values[i - 1]->x : coordinate(random);
      p->y = i && random() % 8 == 0 ? points.values[i - 1]->y : coordinate(random);
      if (random() % 3) {
        p->in_x = handle(random), p->in_y = handle(random);
        p->out_x = handle(random), p->out_y = handle(random);
      }
      points.append(p);
    }
    for (int click = 0; click < 20; click++) {
      float mx = coordinate(random), my = coordinate(random);
      MaskHit hit;
      walk_mask_outline(points, MaskMapping(), mx, my, mx, my, 1, 0, 0, 0, nullptr, hit);
      int after;
      nearest_sample(points, mx, my, after);
      ASSERT_EQ(hit.insert_after, after) << "shape " << shape << " click " << mx << "," << my;
      ASSERT_EQ(hit.insert_before, after + 1 < n ? after + 1 : 0);
    }
    points.remove_all_objects();
  }
}

}  // namespace
