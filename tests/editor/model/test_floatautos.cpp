// Float automation: the Bezier value between keyframes, the straight-line
// fade description, the constant test, value ranges and the keyframe text.
#include <gtest/gtest.h>

#include <string>

#include "editor/model/floatautos.h"
#include "tests/editor/model/project_fixture.h"

namespace {

using vztest::FrameTrack;
using vztest::Project;

class FloatAutomation : public testing::Test {
 protected:
  FloatAutomation() : track(&project.edl, TRACK_VIDEO), autos(&project.edl, &track, 100) {
    autos.create_objects();
    autos.autogrouptype = AUTOGROUPTYPE_VIDEO_FADE;
  }
  // Appends at the end and sets the position afterwards, so nothing sorts the list: callers must
  // add keyframes in rising position. The handle arguments are offsets from the value; 25 with an
  // in handle of -5 puts that handle at 20.
  FloatAuto *add(int64_t position, float value, float in = 0, float out = 0) {
    FloatAuto *result = (FloatAuto *)autos.append_auto();
    result->position = position;
    result->value = value;
    result->control_in_value = in;
    result->control_out_value = out;
    return result;
  }
  // Both neighbour pointers start null on each call, so no lookup leans on keyframes found by an
  // earlier one, and positions may be asked for in any order.
  float value(int64_t position, int direction = PLAY_FORWARD) {
    FloatAuto *previous = nullptr, *next = nullptr;
    return autos.get_value(position, direction, previous, next);
  }

  // Declaration order matters: track and autos take the address of project.edl while they are
  // constructed, and autos that of track, so project has to be built first and destroyed last.
  Project project;
  FrameTrack track;
  FloatAutos autos;
};

TEST_F(FloatAutomation, DefaultsPerList) {
  EXPECT_EQ(value(0), 100);
  EXPECT_EQ(value(123456), 100);
  FloatAutos audio_fade(&project.edl, &track, 0);
  audio_fade.create_objects();
  FloatAuto *previous = nullptr, *next = nullptr;
  EXPECT_EQ(audio_fade.get_value(50, PLAY_REVERSE, previous, next), 0);
  EXPECT_EQ(audio_fade.get_type(), AUTOS_TYPE_FLOAT);
}

TEST_F(FloatAutomation, OneKeyframeHoldsEverywhere) {
  add(100, 50);
  for (int64_t position : {0, 99, 100, 101, 1000}) {
    EXPECT_EQ(value(position), 50) << position;
    EXPECT_EQ(value(position, PLAY_REVERSE), 50) << position;
  }
}

TEST_F(FloatAutomation, BezierCurveAndStraighten) {
  add(0, 0);
  add(100, 100);
  struct Case {
    int64_t position;
    int direction;
    float expected;
  } curved[] = {
      {0, PLAY_FORWARD, 0},        {25, PLAY_FORWARD, 15.625f}, {50, PLAY_FORWARD, 50},
      {75, PLAY_FORWARD, 84.375f}, {100, PLAY_FORWARD, 100},    {25, PLAY_REVERSE, 15.625f},
      {75, PLAY_REVERSE, 84.375f},
  };
  // With both handles at zero the curve is 100 * (3*t*t - 2*t*t*t). At frame 25, t is 0.25: 0.1875
  // - 0.03125 = 0.15625, hence 15.625. Direction does not change the shape.
  for (auto &c : curved)
    EXPECT_NEAR(value(c.position, c.direction), c.expected, 1e-4) << c.position;

  autos.straighten(0, 101);
  FloatAuto *first = (FloatAuto *)autos.first;
  FloatAuto *last = (FloatAuto *)autos.last;
  // A straight Bezier line needs its inner points a third of the rise away, 100/3 here. The curve
  // counts each handle value twice, so the stored handle is half of that, 100/6; the in handle
  // points back down and is negative.
  EXPECT_NEAR(first->control_out_value, 100.0f / 6, 1e-4);
  EXPECT_NEAR(last->control_in_value, -100.0f / 6, 1e-4);
  EXPECT_EQ(first->control_in_value, 0) << "no keyframe before the first";
  EXPECT_EQ(first->control_out_position, 10) << "one second at 10 frames per second";
  EXPECT_EQ(last->control_in_position, -10);
  for (int64_t position = 0; position <= 100; position += 5) {
    EXPECT_NEAR(value(position), (float)position, 1e-3) << position;
    EXPECT_NEAR(value(position, PLAY_REVERSE), (float)position, 1e-3) << position;
  }
}

TEST_F(FloatAutomation, FlatSegmentIgnoresTinyHandles) {
  add(0, 10, 0, 0.0005f);
  add(100, 10.0005f, -0.0005f, 0);
  // Values and handles differ by so little that the segment counts as flat, and the value of the
  // leading keyframe comes back exactly. Interpolating would give about 10.00025 in the middle and
  // fail both comparisons.
  EXPECT_EQ(value(50), 10);
  EXPECT_EQ(value(50, PLAY_REVERSE), 10.0005f) << "in reverse the later keyframe leads";
}

TEST_F(FloatAutomation, FadeAutomationLine) {
  add(0, 0);
  add(100, 1);
  double slope, intercept;
  int64_t length = 1000;
  // The line joins the keyframes and ignores the curve: slope 1 / 100, intercept 0.01 * 40 = 0.4,
  // where the Bezier value would be 0.352. length goes in as the buffer size and comes back cut at
  // the next keyframe, 100 - 40 = 60.
  autos.get_fade_automation(slope, intercept, 40, length, PLAY_FORWARD);
  EXPECT_DOUBLE_EQ(slope, 0.01);
  EXPECT_DOUBLE_EQ(intercept, 0.4);
  EXPECT_EQ(length, 60);

  length = 1000;
  autos.get_fade_automation(slope, intercept, 100, length, PLAY_FORWARD);
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(intercept, 1);
  EXPECT_EQ(length, 1000) << "on a keyframe the length stays";

  length = 1000;
  // In reverse the slope counts per frame walked, so it turns negative, and the walk from 40 meets
  // the keyframe at 0 after 40 frames.
  autos.get_fade_automation(slope, intercept, 40, length, PLAY_REVERSE);
  EXPECT_DOUBLE_EQ(slope, -0.01);
  EXPECT_DOUBLE_EQ(intercept, 0.4);
  EXPECT_EQ(length, 40);

  length = 5;
  autos.get_fade_automation(slope, intercept, 40, length, PLAY_FORWARD);
  EXPECT_EQ(length, 5) << "a shorter buffer keeps its length";
}

TEST_F(FloatAutomation, ConstantTest) {
  double constant = -1;
  EXPECT_EQ(autos.automation_is_constant(0, 10, PLAY_FORWARD, constant), 1);
  EXPECT_EQ(constant, 100) << "empty list: the default";

  add(100, 30);
  add(200, 30);
  add(300, 80);
  struct Case {
    const char *what;
    int64_t start, length;
    int direction;
    int result;
    double constant;
  } cases[] = {
      {"ends exactly at the first keyframe", 0, 100, PLAY_FORWARD, 1, 30},
      {"inside a flat segment", 120, 50, PLAY_FORWARD, 1, 30},
      {"reaches into the ramp", 150, 100, PLAY_FORWARD, 0, -1},
      {"inside the ramp", 220, 10, PLAY_FORWARD, 0, -1},
      {"after the last keyframe", 300, 100, PLAY_FORWARD, 1, 80},
      {"reverse inside the flat segment", 180, 50, PLAY_REVERSE, 1, 30},
      {"reverse across the last keyframe", 310, 20, PLAY_REVERSE, 0, -1},
  };
  for (auto &c : cases) {
    // The marker -1 matches no keyframe value, so a constant left over from an earlier case cannot
    // pass for a fresh one.
    constant = -1;
    EXPECT_EQ(autos.automation_is_constant(c.start, c.length, c.direction, constant), c.result)
        << c.what;
    if (c.result) {
      EXPECT_EQ(constant, c.constant) << c.what;
    }
  }

  // A handle on either side of an otherwise flat segment makes it vary.
  ((FloatAuto *)autos.first)->control_out_value = 0.5f;
  // The out handle is cleared before the in handle is set, so each end of the segment is shown to
  // count by itself although both values are 30.
  EXPECT_EQ(autos.automation_is_constant(120, 50, PLAY_FORWARD, constant), 0);
  ((FloatAuto *)autos.first)->control_out_value = 0;
  ((FloatAuto *)autos.first->next)->control_in_value = -0.5f;
  EXPECT_EQ(autos.automation_is_constant(120, 50, PLAY_FORWARD, constant), 0);

  // This getter neither interpolates nor checks that the range is constant: 250 lies in the ramp
  // and still yields 30, the value of the keyframe at 200.
  EXPECT_EQ(autos.get_automation_constant(250, 260), 30);
  EXPECT_EQ(autos.get_automation_constant(10, 20), 30) << "all keyframes later: the first";
  EXPECT_EQ(autos.get_automation_constant(400, 500), 80);
}

TEST_F(FloatAutomation, ExtentsSampleTheCurve) {
  project.edl.local_session->zoom_sample = 48000 / 10;  // one frame per pixel
  add(0, 0, 0, 40);
  add(10, 0, 0, 0);
  float min = 0, max = 0;
  int undefined = 1;
  autos.get_extents(&min, &max, &undefined, 0, 11);
  EXPECT_EQ(undefined, 0);
  EXPECT_EQ(min, 0);
  // The doubled handle puts the peak of the curve near 35.6, a third of the way along, so 40 has
  // to come from the handle point, 0 + 40.
  EXPECT_EQ(max, 40) << "the handle itself widens the range";

  // Beyond the keyframes the curve still counts; the default does not.
  FloatAutos empty(&project.edl, &track, 100);
  empty.create_objects();
  min = 5;
  max = 6;
  undefined = 0;
  // undefined is 0, so the call widens the range passed in, 5 to 6, instead of starting afresh:
  // 100 raises max and leaves min alone.
  empty.get_extents(&min, &max, &undefined, 0, 3);
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 100);

  // A curve overshooting between keyframes.
  FloatAutos curve(&project.edl, &track, 100);
  curve.create_objects();
  FloatAuto *a = (FloatAuto *)curve.append_auto();
  a->position = 0;
  a->value = 0;
  a->control_out_value = 30;
  FloatAuto *b = (FloatAuto *)curve.append_auto();
  b->position = 100;
  b->value = 0;
  b->control_in_value = 30;
  undefined = 1;
  // Both keyframes lie outside this one-frame window, so the maximum has to come from sampling the
  // curve. The handles of 30 count as 60 each: 0.375 * 60 + 0.375 * 60 = 45.
  curve.get_extents(&min, &max, &undefined, 50, 51);
  FloatAuto *p = nullptr, *n = nullptr;
  EXPECT_EQ(max, curve.get_value(50, PLAY_FORWARD, p, n));
  EXPECT_NEAR(max, 45, 1e-3);

  FloatAutos orphan(nullptr, nullptr, 0);
  orphan.create_objects();
  testing::internal::CaptureStdout();
  orphan.get_extents(&min, &max, &undefined, 0, 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FloatAutos::get_extents edl == NULL\n");
}

TEST_F(FloatAutomation, ValueText) {
  // Below one the leading zero goes and two decimals stay, as in +.50. From one upward the signed
  // text is cut to three characters, so 1.5 reads +1. and 12.5 reads +12.
  struct Case {
    float value;
    const char *text;
  } cases[] = {{0, "0"},      {0.5f, "+.50"}, {-0.25f, "-.25"}, {12.5f, "+12"},
               {1.5f, "+1."}, {-100, "-10"},  {100, "+10"},     {-1, "-1."}};
  FloatAuto keyframe(&project.edl, &autos);
  for (auto &c : cases) {
    char text[64];
    keyframe.value_to_str(text, c.value);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST_F(FloatAutomation, Percentages) {
  FloatAuto *k = add(0, 25, -5, 50);
  EXPECT_FLOAT_EQ(k->value_to_percentage(), 0.25f);
  EXPECT_FLOAT_EQ(k->invalue_to_percentage(), 0.20f);
  EXPECT_FLOAT_EQ(k->outvalue_to_percentage(), 0.75f);
  FloatAuto orphan(nullptr, &autos);
  EXPECT_EQ(orphan.value_to_percentage(), 0);
}

TEST_F(FloatAutomation, XmlRoundTripAndMissingHandles) {
  // The exponent form in the text matters for the out handle: 1e-7 in fixed notation with six
  // decimals would become 0.000000 and read back as zero.
  FloatAuto *k = add(30, 0.1f, -0.25f, 1e-7f);
  k->control_in_position = -12;
  k->control_out_position = 7;
  add(40, 29.97f);
  FileXML xml;
  autos.copy(0, 100, &xml, 0, 0);
  std::string text = vztest::xml_text(xml);
  EXPECT_NE(
      text.find("<AUTO POSITION=\"30\" VALUE=\"1.000000e-01\" CONTROL_IN_VALUE=\"-2.500000e-01\""
                " CONTROL_OUT_VALUE=\"1.000000e-07\" CONTROL_IN_POSITION=\"-12\""
                " CONTROL_OUT_POSITION=\"7\"></AUTO>\n"),
      std::string::npos)
      << text;

  FloatAutos back(&project.edl, &track, 100);
  back.create_objects();
  FileXML in;
  vztest::open_xml(in, "<FADEAUTOS>" + text + "</FADEAUTOS>");
  back.load(&in);
  ASSERT_TRUE(back.first && back.first->next);
  FloatAuto *r = (FloatAuto *)back.first;
  EXPECT_EQ(r->position, 30);
  EXPECT_EQ(r->value, k->value);
  EXPECT_EQ(r->control_in_value, k->control_in_value);
  EXPECT_EQ(r->control_out_value, k->control_out_value);
  EXPECT_EQ(r->control_in_position, -12);
  EXPECT_EQ(r->control_out_position, 7);
  EXPECT_EQ(((FloatAuto *)back.last)->value, 29.97f);

  // Without CONTROL_* attributes the handles stay as they were.
  FloatAuto fresh(&project.edl, &autos);
  fresh.control_in_value = 3;
  FileXML bare;
  vztest::open_xml(bare, "<AUTO POSITION=\"1\" VALUE=\"5\">");
  fresh.load(&bare);
  EXPECT_EQ(fresh.value, 5);
  EXPECT_EQ(fresh.control_in_value, 3);
  EXPECT_EQ(fresh.control_out_value, 0);
}

TEST_F(FloatAutomation, AddAutoKeepsOrderWithoutMerging) {
  add(10, 1);
  add(30, 3);
  autos.add_auto(20, 2);
  // The second keyframe at 30 goes ahead of the one already there.
  autos.add_auto(30, 4);
  autos.add_auto(99, 9);
  std::string order;
  for (Auto *a = autos.first; a; a = a->next)
    order += std::to_string(a->position) + ":" + std::to_string((int)((FloatAuto *)a)->value) + " ";
  EXPECT_EQ(order, "10:1 20:2 30:4 30:3 99:9 ");
  // 0.5 * (10 - 4) + 100 = 103.
  EXPECT_EQ(autos.get_testy(0.5f, 10, 4, 100), 103);
}

}  // namespace
