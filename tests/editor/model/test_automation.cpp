// The automation set of a track: which slots each track kind fills, the
// elements it writes, pasting only the shown kinds, and the direct-copy
// test of video tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/autoconf.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/maskautos.h"
#include "editor/model/panautos.h"
#include "tests/editor/model/project_fixture.h"

namespace {

using vztest::FrameTrack;
using vztest::Project;

// Lists opening tags in the order written, leaving out AUTO and closing tags. A title ends at the
// first space or '>', so <MUTEAUTOS><AUTO POSITION="0"></AUTO></MUTEAUTOS> yields just MUTEAUTOS.
std::vector<std::string> element_titles(const std::string &text) {
  std::vector<std::string> titles;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    size_t end = text.find_first_of(" >", at);
    std::string title = text.substr(at + 1, end - at - 1);
    if (title != "AUTO" && title != "/AUTO" && title[0] != '/') titles.push_back(title);
  }
  return titles;
}

TEST(AutomationSet, SlotsPerTrackKind) {
  Project project;
  struct Case {
    int type;
    // Must be in rising order, because the loop below gathers the slots that way and compares
    // whole vectors.
    std::vector<int> filled;
    std::vector<std::string> elements;
  } cases[] = {
      {TRACK_AUDIO,
       {AUTOMATION_MUTE, AUTOMATION_FADE, AUTOMATION_PAN},
       {"MUTEAUTOS", "FADEAUTOS", "PANAUTOS"}},
      {TRACK_VIDEO,
       {0, 1, 2, 3, 4, 5, 6, 7, 9, 10},
       {"MUTEAUTOS", "CAMERA_X", "CAMERA_Y", "CAMERA_Z", "PROJECTOR_X", "PROJECTOR_Y",
        "PROJECTOR_Z", "FADEAUTOS", "MODEAUTOS", "MASKAUTOS"}},
  };
  // Slot, kind, default value and display group of a video track; the
  // audio fade differs.
  struct Slot {
    // Rows are indexed by slot number, so their order has to follow the AUTOMATION_ constants. The
    // value is compared for float rows alone; the 0 in the other rows is a filler. Row 8, pan, is
    // reached by the audio track, since video tracks leave that slot empty.
    int type;
    float value;
    int group;
  } video[AUTOMATION_TOTAL] = {
      {AUTOS_TYPE_INT, 0, 5},   {AUTOS_TYPE_FLOAT, 0, 3},   {AUTOS_TYPE_FLOAT, 0, 4},
      {AUTOS_TYPE_FLOAT, 1, 2}, {AUTOS_TYPE_FLOAT, 0, 3},   {AUTOS_TYPE_FLOAT, 0, 4},
      {AUTOS_TYPE_FLOAT, 1, 2}, {AUTOS_TYPE_FLOAT, 100, 1}, {AUTOS_TYPE_PAN, 0, -1},
      {AUTOS_TYPE_INT, 0, -1},  {AUTOS_TYPE_MASK, 0, -1},
  };
  for (auto &c : cases) {
    FrameTrack track(&project.edl, c.type);
    std::vector<int> filled;
    for (int i = 0; i < AUTOMATION_TOTAL; i++) {
      Autos *autos = track.automation->autos[i];
      // A null slot means this kind of track has no such automation; code that walks the slots has
      // to test for it.
      if (!autos) continue;
      filled.push_back(i);
      EXPECT_EQ(autos->automation_slot, i);
      EXPECT_EQ(autos->default_keyframe->is_default, 1);
      Slot expected = video[i];
      // Audio fade defaults to 0 in group 0, where video fade defaults to 100 in group 1. The
      // other slots an audio track fills use the rows of the table as they are.
      if (c.type == TRACK_AUDIO && i == AUTOMATION_FADE) expected = {AUTOS_TYPE_FLOAT, 0, 0};
      EXPECT_EQ(autos->type, expected.type) << i;
      EXPECT_EQ(autos->autogrouptype, expected.group) << i;
      if (expected.type == AUTOS_TYPE_FLOAT) {
        EXPECT_EQ(((FloatAuto *)autos->default_keyframe)->value, expected.value) << i;
      }
    }
    EXPECT_EQ(filled, c.filled);
    FileXML xml;
    // No keyframe was added, yet each filled slot must still write its element.
    track.automation->copy(0, 100, &xml, 0, 0);
    EXPECT_EQ(element_titles(vztest::xml_text(xml)), c.elements);
  }
  // The table is indexed by group, so a slot's autogrouptype has to be checked first: the slots
  // expected to carry -1 above have no entry in it.
  EXPECT_EQ(Automation::autogrouptypes_fixedrange[AUTOGROUPTYPE_INT255], 1);
  EXPECT_EQ(Automation::autogrouptypes_fixedrange[AUTOGROUPTYPE_X], 0);
}

TEST(AutomationSet, LoadIgnoresSlotsTheTrackLacks) {
  Project project;
  FrameTrack audio(&project.edl, TRACK_AUDIO);
  FileXML in;
  vztest::open_xml(in, "<CAMERA_X><AUTO POSITION=\"0\" VALUE=\"5\"></AUTO></CAMERA_X>");
  // Returning 0 tells the caller that no slot took the element; 1 means one did. A loop over tags
  // can therefore add up the results, as the round trip test does.
  EXPECT_EQ(audio.automation->load(&in), 0);
  FileXML fade;
  vztest::open_xml(fade,
                   "<fadeautos><AUTO VALUE=\"5\"></AUTO><AUTO POSITION=\"1000\" "
                   "VALUE=\"7\"></AUTO></fadeautos>");
  EXPECT_EQ(audio.automation->load(&fade), 1) << "element names match ignoring case";
  // The first AUTO went into the default keyframe, so the one at 1000 is the only keyframe listed,
  // and the length is its position plus one.
  EXPECT_EQ(audio.automation->get_length(), 1001);
}

TEST(AutomationSet, PasteFollowsTheShownKinds) {
  Project project;
  FrameTrack track(&project.edl, TRACK_VIDEO);
  const std::string text =
      "<FADEAUTOS><AUTO POSITION=\"0\" VALUE=\"50\"></AUTO><AUTO POSITION=\"3\" "
      "VALUE=\"60\"></AUTO></FADEAUTOS>";
  Autos *fade = track.automation->autos[AUTOMATION_FADE];

  // The session's configuration decides what may be pasted when the call passes none of its own.
  project.edl.session->auto_conf->autos[AUTOMATION_FADE] = 0;
  FileXML hidden;
  vztest::open_xml(hidden, text);
  EXPECT_EQ(track.automation->paste(10, 0, 1, &hidden, 0, nullptr), 0);
  EXPECT_EQ(fade->first, nullptr);

  project.edl.session->auto_conf->autos[AUTOMATION_FADE] = 1;
  // The element is opened afresh for each attempt, because reading moves through the text.
  FileXML shown;
  vztest::open_xml(shown, text);
  // The first AUTO replaces the default keyframe, which becomes 50, and the second lands at 10 + 3
  // = 13.
  EXPECT_EQ(track.automation->paste(10, 0, 1, &shown, 0, nullptr), 1);
  ASSERT_NE(fade->first, nullptr);
  EXPECT_EQ(fade->first->position, 13);
  EXPECT_EQ(((FloatAuto *)fade->default_keyframe)->value, 50);

  // A configuration of its own overrides the session's.
  AutoConf none;
  none.set_all(0);
  FileXML again;
  vztest::open_xml(again, text);
  // The session still shows fades here, so a result of 0 can come only from the configuration
  // passed in.
  EXPECT_EQ(track.automation->paste(0, 0, 1, &again, 0, &none), 0);
}

TEST(AutomationSet, ClearStraightenShiftAndCompare) {
  Project project;
  FrameTrack a(&project.edl, TRACK_VIDEO), b(&project.edl, TRACK_VIDEO);
  FloatAutos *fade = (FloatAutos *)a.automation->autos[AUTOMATION_FADE];
  IntAutos *mode = (IntAutos *)a.automation->autos[AUTOMATION_MODE];
  fade->add_auto(10, 0);
  fade->add_auto(20, 100);
  // append_auto puts the keyframe at the end of the list whatever its position, so the position is
  // set afterwards and keeping the order is up to the caller.
  mode->append_auto()->position = 15;

  b.automation->copy_from(a.automation);
  // -1 stands for no difference found. The result is read as well as written, so it is reset
  // before each new comparison.
  int64_t result = -1;
  a.automation->equivalent_output(b.automation, &result);
  EXPECT_EQ(result, -1);

  AutoConf only_fade;
  only_fade.set_all(0);
  only_fade.autos[AUTOMATION_FADE] = 1;
  a.automation->straighten(0, 30, &only_fade);
  // The fade rises by 100 to the next keyframe, and the straightened handle carries a sixth of
  // that rise, about 16.67.
  EXPECT_NEAR(((FloatAuto *)fade->first)->control_out_value, 100.0f / 6, 1e-4);
  result = -1;
  a.automation->equivalent_output(b.automation, &result);
  EXPECT_EQ(result, 0) << "the first keyframes differ, so output differs from the start";

  // Opens 5 frames at 12 in every kind: the fade at 20 moves to 25 and the mode at 15 to 20, while
  // the fade at 10 lies before the gap and stays.
  a.automation->paste_silence(12, 17);
  EXPECT_EQ(fade->last->position, 25);
  EXPECT_EQ(mode->first->position, 20);

  // The fade at 10 falls inside the range and goes; the one at 25 closes up by 22 frames to 3. The
  // mode keyframe keeps its position, so the two kinds no longer line up.
  a.automation->clear(0, 22, &only_fade, 1);
  EXPECT_EQ(fade->first->position, 3);
  EXPECT_EQ(mode->first->position, 20) << "a kind not shown is not cleared";
  a.automation->clear(18, 22, nullptr, 0);
  EXPECT_EQ(mode->first, nullptr) << "without a configuration every kind is cleared";

  // Positions scale by new rate over old: 3 * 20 / 10 = 6, which makes the length 7.
  a.automation->resample(10, 20);
  EXPECT_EQ(fade->first->position, 6);
  EXPECT_EQ(a.automation->get_length(), 7);
}

TEST(AutomationSet, InsertTrackPastesEveryKind) {
  Project project;
  FrameTrack a(&project.edl, TRACK_AUDIO), source(&project.edl, TRACK_AUDIO);
  ((PanAuto *)source.automation->autos[AUTOMATION_PAN]->append_auto())->handle_x = 9;
  source.automation->autos[AUTOMATION_MUTE]->append_auto()->position = 4;
  a.automation->autos[AUTOMATION_MUTE]->append_auto()->position = 30;
  // Room is made before the source is pasted: the mute keyframe at 30 moves by the length 10 to
  // 40, then the source's keyframes land at 20 plus their own positions, 20 for the pan and 24 for
  // the mute.
  a.automation->insert_track(source.automation, 20, 10, 0);
  EXPECT_EQ(a.automation->autos[AUTOMATION_PAN]->first->position, 20);
  EXPECT_EQ(((PanAuto *)a.automation->autos[AUTOMATION_PAN]->first)->handle_x, 9);
  EXPECT_EQ(a.automation->autos[AUTOMATION_MUTE]->first->position, 24);
  EXPECT_EQ(a.automation->autos[AUTOMATION_MUTE]->last->position, 40);
}

TEST(AutomationSet, DirectCopy) {
  Project project;
  struct Case {
    const char *what;
    // -1 adds no keyframe, so the track is judged by its defaults alone.
    int slot;
    // The values sit on either side of a small tolerance: 100.0005 still counts as full fade and
    // 1.0005 as zoom 1, while a fade of 99.9 or a shift of 0.01 does not pass.
    float value;
    int expected;
  } cases[] = {
      {"defaults", -1, 0, 1},
      {"fade 99.9", AUTOMATION_FADE, 99.9f, 0},
      {"fade 100.0005", AUTOMATION_FADE, 100.0005f, 1},
      {"projector zoom", AUTOMATION_PROJECTOR_Z, 1.5f, 0},
      {"projector x", AUTOMATION_PROJECTOR_X, 0.01f, 0},
      {"camera y", AUTOMATION_CAMERA_Y, -3, 0},
      {"camera zoom near 1", AUTOMATION_CAMERA_Z, 1.0005f, 1},
      {"muted", AUTOMATION_MUTE, 1, 0},
      {"overlay mode is not examined", AUTOMATION_MODE, 3, 1},
  };
  for (auto &c : cases) {
    FrameTrack track(&project.edl, TRACK_VIDEO);
    if (c.slot >= 0) {
      // A lone keyframe is in force over the whole track, so the queries at frame 5 find it in
      // both directions.
      Auto *k = track.automation->autos[c.slot]->append_auto();
      // The cast has to match the kind of list behind the slot: mute and mode hold IntAuto, the
      // other slots used in this table hold FloatAuto.
      if (c.slot == AUTOMATION_MUTE || c.slot == AUTOMATION_MODE)
        ((IntAuto *)k)->value = (int)c.value;
      else
        ((FloatAuto *)k)->value = c.value;
    }
    EXPECT_EQ(track.automation->direct_copy_possible(5, PLAY_FORWARD), c.expected) << c.what;
    EXPECT_EQ(track.automation->direct_copy_possible(5, PLAY_REVERSE), c.expected) << c.what;
  }

  // A mask of two points makes the track need processing.
  FrameTrack masked(&project.edl, TRACK_VIDEO);
  // No mask keyframe is listed, so the default keyframe is the one in force, and changing it is
  // enough.
  MaskAuto *mask = (MaskAuto *)masked.automation->autos[AUTOMATION_MASK]->default_keyframe;
  for (int i = 0; i < 2; i++) mask->get_submask(0)->points.append(new MaskPoint);
  EXPECT_EQ(masked.automation->direct_copy_possible(0, PLAY_FORWARD), 0);

  FrameTrack audio(&project.edl, TRACK_AUDIO);
  EXPECT_EQ(audio.automation->direct_copy_possible(0, PLAY_FORWARD), 1);

  float x, y, z;
  FrameTrack moved(&project.edl, TRACK_VIDEO);
  ((FloatAutos *)moved.automation->autos[AUTOMATION_CAMERA_X])->add_auto(0, 12);
  // Only the camera's x has a keyframe; y and z come from their lists' defaults, 0 and 1.
  moved.automation->get_camera(&x, &y, &z, 0, PLAY_FORWARD);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 1);
  // The projector has slots of its own, so the camera's keyframe at 12 must not reach it.
  moved.automation->get_projector(&x, &y, &z, 0, PLAY_FORWARD);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 1);
}

TEST(AutomationSet, ExtentsFollowTheShownGroup) {
  Project project;
  project.edl.local_session->zoom_sample = 48000;
  FrameTrack track(&project.edl, TRACK_VIDEO);
  ((FloatAutos *)track.automation->autos[AUTOMATION_CAMERA_X])->add_auto(0, -30);
  ((FloatAutos *)track.automation->autos[AUTOMATION_PROJECTOR_X])->add_auto(0, 70);
  float min = 0, max = 0;
  int undefined = 1;
  track.automation->get_extents(&min, &max, &undefined, 0, 10, AUTOGROUPTYPE_X);
  // With no shown list in the group, the flag stays 1 and min and max carry no meaning; callers
  // have to look at the flag first.
  EXPECT_EQ(undefined, 1) << "positions are not shown by default";
  project.edl.session->auto_conf->autos[AUTOMATION_CAMERA_X] = 1;
  project.edl.session->auto_conf->autos[AUTOMATION_PROJECTOR_X] = 1;
  // One range covers the whole group: the camera list supplies -30 and the projector list 70.
  track.automation->get_extents(&min, &max, &undefined, 0, 10, AUTOGROUPTYPE_X);
  EXPECT_EQ(min, -30);
  EXPECT_EQ(max, 70);
}

TEST(AutoConfTest, KeysAndDefaults) {
  AutoConf conf;
  // Everything starts at 1, so a 0 after loading proves that a missing attribute is set to its
  // default instead of being left alone. Fade is the one slot here that stays on without an
  // attribute.
  conf.set_all(1);
  FileXML in;
  vztest::open_xml(in, "<SESSION SHOW_MASK=\"1\">");
  conf.load_xml(&in);
  for (int i = 0; i < AUTOMATION_TOTAL; i++)
    EXPECT_EQ(conf.autos[i], i == AUTOMATION_FADE || i == AUTOMATION_MASK) << i;
  EXPECT_EQ(conf.transitions, 1);
  EXPECT_EQ(conf.plugins, 1);

  conf.set_all(0);
  conf.autos[AUTOMATION_PAN] = 1;
  FileXML out;
  // save_xml adds attributes to the pending tag and nothing more: the title is set first, and
  // append_tag writes the result out.
  out.tag.set_title("SESSION");
  conf.save_xml(&out);
  out.append_tag();
  EXPECT_EQ(vztest::xml_text(out),
            "<SESSION SHOW_MUTE=\"0\" SHOW_CAMERA_X=\"0\" SHOW_CAMERA_Y=\"0\" SHOW_CAMERA_Z=\"0\" "
            "SHOW_PROJECTOR_X=\"0\" SHOW_PROJECTOR_Y=\"0\" SHOW_PROJECTOR_Z=\"0\" SHOW_FADE=\"0\" "
            "SHOW_PAN=\"1\" SHOW_MODE=\"0\" SHOW_MASK=\"0\" SHOW_TRANSITIONS=\"0\" "
            "SHOW_PLUGINS=\"0\">");

  GX_Hash defaults;
  conf.save_defaults(&defaults);
  AutoConf loaded;
  loaded.load_defaults(&defaults);
  EXPECT_EQ(loaded.autos[AUTOMATION_PAN], 1);
  EXPECT_EQ(loaded.autos[AUTOMATION_FADE], 0);
  EXPECT_EQ(loaded.plugins, 0);
  GX_Hash empty;
  // loaded held pan 1 and fade 0 from the earlier hash. An empty hash turns both around, so
  // missing keys bring back the defaults.
  loaded.load_defaults(&empty);
  EXPECT_EQ(loaded.autos[AUTOMATION_FADE], 1);
  EXPECT_EQ(loaded.autos[AUTOMATION_PAN], 0);
}

}  // namespace

namespace {

// Every kind of keyframe a track holds, written and read back through the
// track's automation elements, writes the same text again.
TEST(AutomationSet, EveryKindRoundTrips) {
  Project project;
  // Set before any keyframe is made, so that the pan keyframes of both tracks work with the same
  // number of channels.
  project.edl.session->audio_channels = 3;
  for (int type : {TRACK_AUDIO, TRACK_VIDEO}) {
    FrameTrack track(&project.edl, type), back(&project.edl, type);
    Automation *a = track.automation;
    for (int slot = 0; slot < AUTOMATION_TOTAL; slot++) {
      Autos *autos = a->autos[slot];
      if (!autos) continue;
      for (int64_t position : {0, 15, 40}) {
        Auto *k = autos->insert_auto(position);
        switch (autos->type) {
          // The slot number is part of the value, 0.25 * 15 + 7 = 10.75 for slot 7 at 15, so an
          // element loaded into the wrong slot would show. A third has no exact decimal form and
          // tests the digits written.
          case AUTOS_TYPE_FLOAT:
            ((FloatAuto *)k)->value = 0.25f * position + slot;
            ((FloatAuto *)k)->control_out_value = 1.0f / 3;
            ((FloatAuto *)k)->control_in_position = -position;
            break;
          // The positions 0, 15 and 40 give 0, 1 and 5.
          case AUTOS_TYPE_INT:
            ((IntAuto *)k)->value = (int)position % 7;
            break;
          case AUTOS_TYPE_PAN:
            ((PanAuto *)k)->handle_x = (int)position;
            ((PanAuto *)k)->rechannel();
            break;
          // The point goes into submask 0 at positions 0 and 40 and into submask 7 at 15, which
          // covers both the first and the last index used here.
          case AUTOS_TYPE_MASK: {
            MaskPoint *p = new MaskPoint;
            p->x = position / 7.0f;
            p->out_y = -1e-3f;
            ((MaskAuto *)k)->get_submask((int)position % 8)->points.append(p);
            ((MaskAuto *)k)->feather = 0.5f;
            break;
          }
        }
      }
    }
    FileXML out;
    // The range holds all three positions and starts at 0, so positions written relative to the
    // start are unchanged.
    a->copy(0, 100, &out, 0, 0);
    std::string text = vztest::xml_text(out);

    FileXML in;
    in.read_from_string(text.c_str());
    int loaded = 0;
    while (!in.read_tag()) loaded += back.automation->load(&in);
    // Each load takes one whole element, so the sum is the number of filled slots: 3 for audio, 10
    // for video.
    EXPECT_EQ(loaded, type == TRACK_AUDIO ? 3 : 10);

    int64_t result = -1;
    back.automation->equivalent_output(a, &result);
    EXPECT_EQ(result, -1) << type;
    FileXML again;
    // The text also covers what is written but might not count in equivalent_output, such as the
    // control handles.
    back.automation->copy(0, 100, &again, 0, 0);
    EXPECT_EQ(vztest::xml_text(again), text) << type;
  }
}

}  // namespace
