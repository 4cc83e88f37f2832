// Mask keyframes: eight outline slots whose points move linearly between
// keyframes, their XML form and the interpolated outlines.
#include <gtest/gtest.h>

#include <string>

#include "editor/model/maskautos.h"
#include "tests/editor/model/project_fixture.h"

namespace {

using vztest::FrameTrack;
using vztest::Project;

class MaskAutomation : public testing::Test {
 protected:
  MaskAutomation() : track(&project.edl, TRACK_VIDEO), masks(&project.edl, &track) {
    // Second stage of construction, needed before the tests use the default keyframe.
    masks.create_objects();
  }
  // Appends at the end and sets the position directly, without sorting, so callers must add
  // keyframes in ascending order.
  MaskAuto *add(int64_t position) {
    MaskAuto *a = (MaskAuto *)masks.append_auto();
    a->position = position;
    return a;
  }
  // Sets just two of the four control offsets; the other two keep their constructor value, seen as
  // 0 in the XML test. The mask's list holds the raw pointer, not a copy.
  static MaskPoint *point(SubMask *mask, float x, float y, float in_x = 0, float out_y = 0) {
    MaskPoint *p = new MaskPoint;
    p->x = x;
    p->y = y;
    p->in_x = in_x;
    p->out_y = out_y;
    mask->points.append(p);
    return p;
  }
  // Order matters: the track and the mask list are built with the address of the project's edit
  // list, so the project must be constructed before them and destroyed after them.
  Project project;
  FrameTrack track;
  MaskAutos masks;
};

TEST_F(MaskAutomation, NewKeyframeAndMaskPresence) {
  MaskAuto *d = (MaskAuto *)masks.default_keyframe;
  EXPECT_EQ(d->masks.total, SUBMASKS);
  EXPECT_EQ(d->mode, MASK_MODE_SUBTRACT);
  EXPECT_EQ(d->value, 100);
  EXPECT_EQ(d->feather, 0);
  EXPECT_EQ(d->apply_before_plugins, 0);
  EXPECT_EQ(masks.mask_exists(0, PLAY_FORWARD), 0);
  EXPECT_EQ(masks.total_submasks(0, PLAY_FORWARD), 8);
  EXPECT_EQ(masks.get_type(), AUTOS_TYPE_MASK);

  point(d->get_submask(3), 1, 1);
  EXPECT_EQ(masks.mask_exists(0, PLAY_FORWARD), 0) << "one point is no outline";
  point(d->get_submask(3), 2, 2);
  EXPECT_EQ(masks.mask_exists(0, PLAY_FORWARD), 1);

  // A keyframe in force replaces the default.
  MaskAuto *k = add(10);
  // The new keyframe has eight empty slots, so the two points in the default no longer count.
  EXPECT_EQ(masks.mask_exists(10, PLAY_FORWARD), 0);
  EXPECT_EQ(masks.mask_exists(10, PLAY_REVERSE), 0) << "before the only keyframe, it applies";
  k->masks.remove_object();
  EXPECT_EQ(masks.total_submasks(10, PLAY_FORWARD), 7);
  // The keyframe is down to seven slots, so 8 must be the default keyframe's count. Before the
  // first keyframe this method uses the default, where mask_exists() above used the keyframe.
  EXPECT_EQ(masks.total_submasks(10, PLAY_REVERSE), 8) << "reverse looks one unit earlier";

  // Slot numbers out of range are clamped to the nearest end: 20 gives slot 7 and -1 gives slot 0.
  EXPECT_EQ(d->get_submask(20), d->masks.values[7]);
  EXPECT_EQ(d->get_submask(-1), d->masks.values[0]);
}

TEST_F(MaskAutomation, InterpolatedOutline) {
  MaskAuto *a = add(0), *b = add(10);
  point(a->get_submask(0), 0, 0, 2, 0);
  point(b->get_submask(0), 10, 20, 4, 8);
  // Halfway, at 5, in_x is 2 + (4 - 2) * 0.5 = 3. Playing in reverse from 5 uses position 4, so
  // the fraction is 0.4 and in_x is 2 + 2 * 0.4 = 2.8.
  struct Case {
    int64_t position;
    int direction;
    float x, y, in_x, out_y;
  } cases[] = {
      {5, PLAY_FORWARD, 5, 10, 3, 4},
      {10, PLAY_FORWARD, 10, 20, 4, 8},
      {15, PLAY_FORWARD, 10, 20, 4, 8},  // the last keyframe begins and ends the span
      {5, PLAY_REVERSE, 4, 8, 2.8f, 3.2f},
      {-5, PLAY_FORWARD, 0, 0, 2, 0},  // before every keyframe: the first
  };
  for (auto &c : cases) {
    ArrayList<MaskPoint *> points;
    masks.get_points(&points, 0, c.position, c.direction);
    ASSERT_EQ(points.total, 1) << c.position;
    EXPECT_FLOAT_EQ(points.values[0]->x, c.x) << c.position;
    EXPECT_FLOAT_EQ(points.values[0]->y, c.y) << c.position;
    EXPECT_FLOAT_EQ(points.values[0]->in_x, c.in_x) << c.position;
    EXPECT_FLOAT_EQ(points.values[0]->out_y, c.out_y) << c.position;
    // get_points() fills the list with newly allocated points that belong to the caller, so they
    // are deleted here before the list goes out of scope.
    points.remove_all_objects();
  }
}

TEST_F(MaskAutomation, ReplacesTheCallersPoints) {
  MaskAuto *a = add(0), *b = add(10);
  for (int i = 0; i < 3; i++) point(a->get_submask(2), (float)i, 0);
  for (int i = 0; i < 5; i++) point(b->get_submask(2), (float)i, 0);
  ArrayList<MaskPoint *> points;
  // A leftover point from the caller; the total of 3 below shows that it is dropped rather than
  // added to.
  points.append(new MaskPoint);
  masks.get_points(&points, 2, 5, PLAY_FORWARD);
  // Slots with 3 and 5 points give the smaller number, since a point needs a partner in both
  // keyframes to move between them.
  EXPECT_EQ(points.total, 3);
  points.remove_all_objects();

  // An empty list draws the default keyframe.
  MaskAutos empty(&project.edl, &track);
  empty.create_objects();
  point(((MaskAuto *)empty.default_keyframe)->get_submask(0), 7, 8);
  // No keyframes exist in this list, so position 100 has no bearing on the result.
  empty.get_points(&points, 0, 100, PLAY_FORWARD);
  ASSERT_EQ(points.total, 1);
  EXPECT_EQ(points.values[0]->x, 7);
  points.remove_all_objects();
}

TEST_F(MaskAutomation, InterpolatedKeyframe) {
  MaskAuto *a = add(0), *b = add(10);
  a->mode = MASK_MODE_MULTIPLY;
  a->feather = 2.5f;
  a->value = 40;
  b->value = 90;
  point(a->get_submask(0), 0, 0);
  point(a->get_submask(0), 10, 0);
  point(b->get_submask(0), 10, 10);
  MaskAuto mid(&project.edl, &masks);
  // At 4 of 10 the points move by a fraction of 0.4, but mode, value and feather are taken from
  // the first keyframe. The value stays 40; a linear blend would give 60.
  mid.interpolate_from(a, b, 4);
  EXPECT_EQ(mid.position, 4);
  EXPECT_EQ(mid.mode, MASK_MODE_MULTIPLY);
  EXPECT_EQ(mid.value, 40);
  EXPECT_EQ(mid.feather, 2.5f);
  ASSERT_EQ(mid.masks.total, 8);
  // The first keyframe has two points and the second one, so a single point remains.
  ASSERT_EQ(mid.get_submask(0)->points.total, 1);
  EXPECT_FLOAT_EQ(mid.get_submask(0)->points.values[0]->x, 4);
  EXPECT_FLOAT_EQ(mid.get_submask(0)->points.values[0]->y, 4);

  // Without a second keyframe the new one is a copy.
  MaskAuto copy(&project.edl, &masks);
  copy.interpolate_from(a, nullptr, 4);
  EXPECT_TRUE(copy == *a);
  // The requested position 4 is not applied when there is nothing to interpolate towards.
  EXPECT_EQ(copy.position, 0);

  // Through the list with automatic keyframes on.
  Auto *made = masks.insert_auto_for_editing(5);
  EXPECT_FLOAT_EQ(((MaskAuto *)made)->get_submask(0)->points.values[0]->x, 5);
  // The inserted keyframe is linked between its neighbors, which keeps the list in order of
  // position.
  EXPECT_EQ(made->previous, a);
  EXPECT_EQ(made->next, b);
}

TEST_F(MaskAutomation, XmlRoundTrip) {
  MaskAuto *a = add(12);
  a->mode = MASK_MODE_MULTIPLY;
  a->value = 55;
  a->feather = 1.5f;
  a->apply_before_plugins = 1;
  point(a->get_submask(2), 1.5f, -2.25f, 0.125f, 1e-8f);
  point(a->get_submask(2), 100, 200);
  FileXML xml;
  // Positions are written relative to the start of the range, so 12 becomes 2. With 1 as the last
  // argument the default keyframe is left out of the text.
  masks.copy(10, 20, &xml, 0, 1);
  std::string text = vztest::xml_text(xml);
  // Slots without points are not written; each point lists x, y, then the in and out offsets.
  EXPECT_EQ(text,
            "<AUTO MODE=\"0\" VALUE=\"55\" FEATHER=\"1.500000e+00\" APPLY_BEFORE_PLUGINS=\"1\" "
            "POSITION=\"2\">\n<MASK NUMBER=\"2\">\n\n<POINT>1.5, -2.25, 0.125, 0, 0, "
            "1e-08</POINT>\n<POINT>100, 200, 0, 0, 0, 0</POINT>\n</MASK>\n\n</AUTO>\n");

  // Read back behind a default keyframe written first, as a project does.
  FileXML all;
  masks.copy(0, 100, &all, 0, 0);
  MaskAutos back(&project.edl, &track);
  back.create_objects();
  FileXML in;
  vztest::open_xml(in, "<MASKAUTOS>" + vztest::xml_text(all) + "</MASKAUTOS>");
  back.load(&in);
  ASSERT_TRUE(back.first != nullptr);
  // A single entry means that the default's AUTO element went into the default keyframe and did
  // not become a keyframe in the list.
  ASSERT_EQ(back.first, back.last);
  MaskAuto *r = (MaskAuto *)back.first;
  EXPECT_EQ(r->position, 12);
  EXPECT_TRUE(*r == *a);
  for (int i = 0; i < 8; i++) EXPECT_EQ(r->masks.values[i]->points.total, i == 2 ? 2 : 0) << i;
}

TEST_F(MaskAutomation, PointTextAndHostileNumbers) {
  MaskAuto k(&project.edl, &masks);
  FileXML in;
  // Slot numbers 99 and -1 are skipped on loading, not clamped as get_submask() does. Text without
  // a number still yields a point, and numbers that are absent read as 0.
  vztest::open_xml(in,
                   "<AUTO MODE=\"1\"><MASK NUMBER=\"1\"><POINT>1.5, 2</POINT><POINT>x</POINT>"
                   "<OTHER></OTHER></MASK><MASK NUMBER=\"99\"><POINT>3, 4</POINT></MASK>"
                   "<MASK NUMBER=\"-1\"><POINT>5, 6</POINT></MASK></AUTO>"
                   "<AUTO MODE=\"0\"></AUTO>");
  k.load(&in);
  EXPECT_EQ(k.mode, 1);
  ASSERT_EQ(k.masks.total, 8);
  SubMask *m = k.get_submask(1);
  ASSERT_EQ(m->points.total, 2);
  EXPECT_EQ(m->points.values[0]->x, 1.5f);
  EXPECT_EQ(m->points.values[0]->y, 2);
  EXPECT_EQ(m->points.values[0]->out_y, 0);
  EXPECT_EQ(m->points.values[1]->x, 0);
  for (int i = 0; i < 8; i++)
    if (i != 1) {
      EXPECT_EQ(k.masks.values[i]->points.total, 0) << i;
    }
  // The keyframe's own closing tag was consumed: the next AUTO is next.
  ASSERT_EQ(in.read_tag(), 0);
  EXPECT_STREQ(in.tag.title, "AUTO");
}

TEST_F(MaskAutomation, TranslateMovesEveryPointOnce) {
  MaskAuto *a = add(0);
  point(a->get_submask(0), 1, 1, 5);
  point(((MaskAuto *)masks.default_keyframe)->get_submask(7), 10, 10);
  // The default keyframe moves along with the listed ones: its point goes from 10, 10 to 14, 8. A
  // second pass over it would give 18, 6.
  masks.translate_masks(4, -2);
  EXPECT_EQ(a->get_submask(0)->points.values[0]->x, 5);
  EXPECT_EQ(a->get_submask(0)->points.values[0]->y, -1);
  EXPECT_EQ(a->get_submask(0)->points.values[0]->in_x, 5) << "control offsets are relative";
  MaskPoint *d = ((MaskAuto *)masks.default_keyframe)->get_submask(7)->points.values[0];
  EXPECT_EQ(d->x, 14);
  EXPECT_EQ(d->y, 8);
}

TEST_F(MaskAutomation, CopyKeepsTheSlotCount) {
  MaskAuto *a = add(0);
  a->masks.remove_object();
  point(a->get_submask(6), 1, 2);
  MaskAuto b(&project.edl, &masks);
  b.copy_from(a);
  // The target started with eight slots, so copying has to shrink its list to match the source.
  EXPECT_EQ(b.masks.total, 7);
  EXPECT_TRUE(b == *a);
  // Moves x from 1 to 1.0005, a difference of 0.0005 and thus inside the tolerance.
  b.get_submask(6)->points.values[0]->x = 1.0005f;
  EXPECT_TRUE(b == *a) << "points compare within 0.001";
  b.feather = 0.0001f;
  EXPECT_FALSE(b == *a) << "the feather compares exactly";
}

}  // namespace
