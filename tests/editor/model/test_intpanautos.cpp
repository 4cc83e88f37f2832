// Mute and overlay-mode keyframes step at each keyframe; pan keyframes hold
// one gain per channel and the stick they came from.
#include <gtest/gtest.h>

#include <string>

#include "editor/model/intautos.h"
#include "editor/model/panautos.h"
#include "tests/editor/model/project_fixture.h"

namespace {

using vztest::FrameTrack;
using vztest::Project;

class StepAutomation : public testing::Test {
 protected:
  StepAutomation() : track(&project.edl, TRACK_AUDIO), mute(&project.edl, &track, 0) {
    mute.create_objects();
  }
  IntAuto *add(int64_t position, int value) {
    IntAuto *a = (IntAuto *)mute.append_auto();
    a->position = position;
    a->value = value;
    return a;
  }
  Project project;
  FrameTrack track;
  IntAutos mute;
};

TEST_F(StepAutomation, ConstantRanges) {
  EXPECT_EQ(mute.automation_is_constant(0, 100), 1);
  EXPECT_EQ(mute.get_automation_constant(0, 100), 0);
  add(0, 0);
  add(100, 1);
  struct Case {
    int64_t start, end;
    int constant;
    double value;
  } cases[] = {
      {10, 50, 0, 0},    // the next keyframe differs although it lies after the range
      {110, 200, 1, 1},  // after the last keyframe
      {0, 100, 0, 0},
      {-50, -10, 1, 0},  // before every keyframe: the first one is in force
  };
  for (auto &c : cases) {
    EXPECT_EQ(mute.automation_is_constant(c.start, c.end), c.constant) << c.start;
    EXPECT_EQ(mute.get_automation_constant(c.start, c.end), c.value) << c.start;
  }
  // A keyframe inside the range does not by itself end the constant stretch: the one at 200
  // repeats the value 1 of the one at 100.
  add(200, 1);
  EXPECT_EQ(mute.automation_is_constant(110, 300), 1);
}

TEST_F(StepAutomation, ValuesComparisonAndXml) {
  IntAuto a(&project.edl, &mute), b(&project.edl, &mute);
  a.value = b.value = 1;
  a.position = 5;
  EXPECT_TRUE(a == (Auto &)b) << "positions are not compared";
  b.value = 2;
  EXPECT_FALSE(a == (Auto &)b);
  EXPECT_EQ(a.percentage_to_value(0.5f), 0);
  EXPECT_EQ(a.percentage_to_value(0.51f), 1);
  EXPECT_EQ(a.value_to_percentage(), 1);

  add(10, 1);
  add(20, 0);
  FileXML xml;
  // The default keyframe is written first, at position 0, so two keyframes give three elements.
  // Positions are stored relative to the start of the range: 10 becomes 0 and 20 becomes 10.
  mute.copy(10, 30, &xml, 0, 0);
  EXPECT_EQ(vztest::xml_text(xml),
            "<AUTO POSITION=\"0\" VALUE=\"0\"></AUTO>\n<AUTO POSITION=\"0\" VALUE=\"1\"></AUTO>\n"
            "<AUTO POSITION=\"10\" VALUE=\"0\"></AUTO>\n");
  // The default is 1 here so that the 0 checked below has to come from the first element, which
  // load() puts into the default keyframe instead of the list.
  IntAutos back(&project.edl, &track, 1);
  back.create_objects();
  FileXML in;
  vztest::open_xml(in, "<MUTEAUTOS>" + vztest::xml_text(xml) + "</MUTEAUTOS>");
  back.load(&in);
  EXPECT_EQ(((IntAuto *)back.default_keyframe)->value, 0);
  ASSERT_TRUE(back.first && back.last && back.first != back.last);
  EXPECT_EQ(((IntAuto *)back.first)->value, 1);
  EXPECT_EQ(back.last->position, 10);
}

TEST_F(StepAutomation, Extents) {
  float min = 0, max = 0;
  int undefined = 1;
  mute.get_extents(&min, &max, &undefined, 0, 10);
  EXPECT_EQ(undefined, 0);
  EXPECT_EQ(max, 0);
  add(5, 3);
  add(50, 9);
  // undefined is 0 by now, so the range left by the call on the empty list, 0 to 0, is widened:
  // the 3 at frame 5 raises max, and min stays 0 although no keyframe has that value.
  mute.get_extents(&min, &max, &undefined, 0, 50);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 3) << "a keyframe at the range end lies outside it";
}

class PanAutomation : public testing::Test {
 protected:
  PanAutomation() : track(&project.edl, TRACK_AUDIO), pan(&project.edl, &track) {
    pan.create_objects();
  }
  // Sets the stick alone; the gains in values do not follow it until rechannel() is called.
  PanAuto *add(int64_t position, int x, int y) {
    PanAuto *a = (PanAuto *)pan.append_auto();
    a->position = position;
    a->handle_x = x;
    a->handle_y = y;
    return a;
  }
  Project project;
  FrameTrack track;
  PanAutos pan;
};

TEST_F(PanAutomation, HandleInterpolation) {
  add(0, 0, 0);
  add(100, 100, 50);
  // Both axes run in a straight line and are cut to whole numbers: at frame 25 y is 50 * 0.25 =
  // 12.5 and gives 12, at 75 it is 37.5 and gives 37. Before the first and after the last keyframe
  // the nearest stick holds.
  struct Case {
    int64_t position;
    int direction;
    int x, y;
  } cases[] = {
      {25, PLAY_FORWARD, 25, 12},   {75, PLAY_REVERSE, 75, 37}, {0, PLAY_FORWARD, 0, 0},
      {150, PLAY_FORWARD, 100, 50}, {-10, PLAY_FORWARD, 0, 0},
  };
  for (auto &c : cases) {
    PanAuto *previous = nullptr, *next = nullptr;
    int x = -1, y = -1;
    pan.get_handle(x, y, c.position, c.direction, previous, next);
    EXPECT_EQ(x, c.x) << c.position;
    EXPECT_EQ(y, c.y) << c.position;
  }
  // An empty list: the default keyframe's stick.
  PanAutos empty(&project.edl, &track);
  empty.create_objects();
  ((PanAuto *)empty.default_keyframe)->handle_x = 7;
  PanAuto *previous = nullptr, *next = nullptr;
  int x, y;
  empty.get_handle(x, y, 10, PLAY_FORWARD, previous, next);
  EXPECT_EQ(x, 7);
}

TEST_F(PanAutomation, EqualSticksAreEqualKeyframes) {
  PanAuto *a = add(0, 10, 20), *b = add(5, 10, 20);
  // Gains and positions differ here on purpose, to show that equality rests on the stick.
  a->values[0] = 1;
  b->values[0] = 0;
  EXPECT_TRUE(*a == *(Auto *)b);
  b->handle_y = 21;
  EXPECT_FALSE(*a == *(Auto *)b);
}

TEST_F(PanAutomation, ValuesFollowTheChannelCount) {
  project.edl.session->audio_channels = 2;
  PanAuto *a = add(4, 100, 50);
  // All gains are filled but the session has two channels, so copy() must write VALUE0 and VALUE1
  // alone.
  for (int i = 0; i < MAXCHANNELS; i++) a->values[i] = 0.1f * (i + 1);
  FileXML xml;
  a->copy(0, 0, &xml, 0);
  std::string text = vztest::xml_text(xml);
  EXPECT_EQ(text,
            "<AUTO POSITION=\"4\" HANDLE_X=\"100\" HANDLE_Y=\"50\" VALUE0=\"1.000000e-01\""
            " VALUE1=\"2.000000e-01\"></AUTO>");

  // A keyframe of a six-channel project read into two channels.
  PanAuto b(&project.edl, &pan);
  // The 9 exposes any gain that load() leaves untouched. Those beyond the session's two channels
  // must end at 0, including 2 and 5, which the text does carry.
  for (float &v : b.values) v = 9;
  FileXML in;
  vztest::open_xml(in,
                   "<AUTO HANDLE_X=\"3\" VALUE0=\"0.5\" VALUE1=\"0.25\" VALUE2=\"1\" "
                   "VALUE5=\"1\"></AUTO>");
  b.load(&in);
  EXPECT_EQ(b.handle_x, 3);
  EXPECT_EQ(b.handle_y, 0);
  EXPECT_EQ(b.values[0], 0.5f);
  EXPECT_EQ(b.values[1], 0.25f);
  for (int i = 2; i < MAXCHANNELS; i++) EXPECT_EQ(b.values[i], 0) << i;
}

// A session whose channel count went past the 16 gains a keyframe holds
// (it is clamped only by boundaries) must not make a keyframe write or
// read beyond them.
TEST_F(PanAutomation, ChannelCountBeyondTheGainsIsBounded) {
  project.edl.session->audio_channels = 40;
  PanAuto *a = add(0, 1, 2);
  FileXML xml;
  a->copy(0, 0, &xml, 0);
  std::string text = vztest::xml_text(xml);
  // Channels are numbered from 0, so with 16 gains VALUE15 is the last that may be written, even
  // though the session says 40.
  EXPECT_NE(text.find("VALUE15="), std::string::npos);
  EXPECT_EQ(text.find("VALUE16="), std::string::npos);
  FileXML in;
  vztest::open_xml(in, "<AUTO VALUE15=\"1\" VALUE16=\"1\" VALUE39=\"1\"></AUTO>");
  a->load(&in);
  EXPECT_EQ(a->values[15], 1);
  // No result is checked; the call just has to finish with the channel count still at 40.
  a->rechannel();
}

TEST_F(PanAutomation, RechannelUsesTheSessionAngles) {
  project.edl.session->audio_channels = 2;
  PanAuto *a = add(0, 100, 50);  // on the right speaker (angle 0)
  a->values[0] = 0.7f;
  a->rechannel();
  EXPECT_EQ(a->values[0], 0);
  EXPECT_EQ(a->values[1], 1);
  project.edl.session->audio_channels = 3;  // third speaker at 60 degrees
  // The stick lies on a circle of radius 50 around (50, 50), with y growing downward. At 60
  // degrees x is 50 + 50 * 0.5 = 75 and y is 50 - 50 * 0.866 = 6.7, rounded to 7.
  a->handle_x = 75;
  a->handle_y = 7;
  a->rechannel();
  EXPECT_EQ(a->values[2], 1);
  EXPECT_EQ(a->values[0], 0);
}

}  // namespace

namespace {

// The render helpers stepping through one buffer.
TEST_F(StepAutomation, RenderSteppingHelpers) {
  add(0, 0);
  add(100, 1);
  int64_t buffer_position = 9, input_start, input_end;
  int automate = 1;
  double constant = 0.5;
  Auto *before = nullptr, *after = nullptr;
  // Forward, the range runs from 200 to 200 + 50 and buffer_position is reset. The keyframe at 100
  // is the last, so automate is cleared and its value 1 is added to the 0.5 passed in.
  mute.init_automation(buffer_position, input_start, input_end, automate, constant, 200, 50,
                       &before, &after, 0);
  EXPECT_EQ(buffer_position, 0);
  EXPECT_EQ(input_start, 200);
  EXPECT_EQ(input_end, 250);
  EXPECT_EQ(automate, 0) << "constant after the last keyframe";
  EXPECT_EQ(constant, 1.5) << "the constant is added";

  automate = 1;
  // In reverse the given position is the end of the range, so the start is 60 - 50 = 10.
  mute.init_automation(buffer_position, input_start, input_end, automate, constant, 60, 50, &before,
                       &after, 1);
  EXPECT_EQ(input_start, 10);
  EXPECT_EQ(input_end, 60);
  EXPECT_EQ(automate, 1) << "the next keyframe differs";

  Auto *current = nullptr;
  double slope_start = -1, slope_value = 7, slope_position = -1, slope_end = -1, slope = 3;
  before = mute.first;
  // With before given, the segment starts at its position, 0, and current becomes the keyframe
  // after it, where the segment ends. slope_position takes the start of the input, 10.
  mute.init_slope(&current, slope_start, slope_value, slope_position, input_start, input_end,
                  &before, &after, 0);
  EXPECT_EQ(current, mute.last);
  EXPECT_EQ(slope_start, 0);
  EXPECT_EQ(slope_position, 10);
  EXPECT_EQ(slope_value, 7) << "not touched";
  // These keyframes step instead of ramping, so the 3 left in slope is replaced by 0, and the
  // segment runs up to current at 100.
  mute.get_slope(&current, slope_start, slope_end, slope_value, slope, 50, 0, 0);
  EXPECT_EQ(slope_end, 100);
  EXPECT_EQ(slope, 0);
  // Moves on by one segment: the keyframe at 100 becomes the start, and current turns null because
  // none follows.
  mute.advance_slope(&current, slope_start, slope_value, slope_position, 0);
  EXPECT_EQ(slope_start, 100);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(slope_position, 0);
  slope = 3;
  // With current null the segment ends with the buffer: length 50 less position 20 gives 30.
  mute.get_slope(&current, slope_start, slope_end, slope_value, slope, 50, 20, 0);
  EXPECT_EQ(slope_end, 30) << "no keyframe left: the rest of the buffer";
  EXPECT_EQ(slope, 0);

  // Without a keyframe before, the walk starts at the list's end.
  before = after = nullptr;
  mute.init_slope(&current, slope_start, slope_value, slope_position, input_start, input_end,
                  &before, &after, 1);
  EXPECT_EQ(current, mute.last);
  EXPECT_EQ(slope_start, input_start);
  // 10 * 2.75 = 27.5, cut to a whole number.
  EXPECT_EQ(mute.slope_adjustment(10, 2.75), 27);
}

}  // namespace
