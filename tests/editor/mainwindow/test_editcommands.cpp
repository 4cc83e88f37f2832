// The controller's editing commands on a small project: undo labels and
// exact undo and redo, the X clipboard read and written by xclip, the range
// cases of cut, paste, clear, mute, trim, splice and overwrite, and the
// track, audio-mapping and crop operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/editor/mainwindow/editcommand_fixture.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/floatautos.h"
#include "editor/model/panautos.h"
#include "editor/model/plugin.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

using namespace vztest;

namespace {

// The project XML without its local session: undo steps restore what
// their load mask names, and the cursor is not part of any mask.
std::string without_local_session(const std::string &xml) {
  size_t start = xml.find("<LOCALSESSION");
  size_t end = xml.find("</LOCALSESSION>");
  if (start == std::string::npos || end == std::string::npos) return xml;
  return xml.substr(0, start) + xml.substr(end + 15);
}

std::string text_between(const std::string &text, const std::string &from) {
  size_t at = text.find(from);
  return at == std::string::npos ? "" : text.substr(at, 60);
}

struct UndoCase {
  const char *label;
  double start, end;
  std::function<void(EditProject &)> command;
};

}  // namespace

TEST(EditCommands, EveryEditUndoesAndRedoesToTheSameProject) {
  const UndoCase cases[] = {
      {"cut", 2, 5, [](EditProject &p) { p.mwindow.cut(); }},
      {"clear", 2, 5, [](EditProject &p) { p.mwindow.clear_entry(); }},
      {"silence", 2, 5, [](EditProject &p) { p.mwindow.paste_silence(); }},
      {"mute", 2, 4, [](EditProject &p) { p.mwindow.mute_selection(); }},
      {"trim selection", 2, 5, [](EditProject &p) { p.mwindow.trim_selection(); }},
      {"add track", 0, 0, [](EditProject &p) { p.mwindow.add_video_track_entry(); }},
      {"add track", 0, 0, [](EditProject &p) { p.mwindow.add_audio_track_entry(); }},
      {"delete track", 0, 0, [](EditProject &p) { p.mwindow.delete_track(); }},
      {"delete tracks", 0, 0, [](EditProject &p) { p.mwindow.delete_tracks(); }},
      {"move tracks up", 0, 0,
       [](EditProject &p) {
         p.video->record = 0;
         p.mwindow.move_tracks_up();
       }},
      {"move tracks down", 0, 0,
       [](EditProject &p) {
         p.audio2->record = 0;
         p.mwindow.move_tracks_down();
       }},
      {"move track up", 0, 0, [](EditProject &p) { p.mwindow.move_track_up(p.video); }},
      {"concatenate tracks", 0, 0,
       [](EditProject &p) {
         p.audio2->record = 0;
         p.mwindow.concatenate_tracks();
       }},
      {"in point", 3, 3, [](EditProject &p) { p.mwindow.set_inpoint(1); }},
      {"out point", 3, 3, [](EditProject &p) { p.mwindow.set_outpoint(1); }},
      {"label", 2, 5, [](EditProject &p) { p.mwindow.toggle_label(1); }},
      {"clear labels", 0, 7, [](EditProject &p) { p.mwindow.clear_labels(); }},
      {"map 1:1", 0, 0, [](EditProject &p) { p.mwindow.map_audio(0); }},
      {"crop", 0, 0,
       [](EditProject &p) {
         p.edl->session->crop_x1 = 100;
         p.edl->session->crop_x2 = 500;
         p.mwindow.crop_video();
       }},
      {"resize track", 0, 0, [](EditProject &p) { p.mwindow.resize_track(p.video, 724, 580); }},
      {"match output size", 0, 0,
       [](EditProject &p) {
         p.edl->session->output_w = 640;
         p.mwindow.match_output_size(p.video);
       }},
      {"drag handle", 0, 0,
       [](EditProject &p) {
         p.mwindow.session->drag_start = 20;
         p.mwindow.session->drag_position = 18;
         p.mwindow.session->drag_handle = 1;
         p.mwindow.session->drag_button = 0;
         p.mwindow.modify_edithandles();
       }},
  };
  for (const UndoCase &c : cases) {
    EditProject p(0);
    p.select(c.start, c.end);
    // The history starts from the project as it stands now.
    p.mwindow.undo->capture_state();
    std::string before = p.xml();
    c.command(p);
    std::string after = p.xml();
    EXPECT_STREQ(p.last_step(), c.label);
    EXPECT_NE(after, before) << c.label;
    p.mwindow.undo_entry(nullptr);
    EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(before)), "")
        << c.label;
    p.mwindow.redo_entry(nullptr);
    EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(after)), "")
        << c.label;
  }
}

TEST(EditCommands, PointAndLabelStepsLeaveLaterStepsWhole) {
  // A label toggled and then a cut: undoing the cut brings back the cut
  // material and keeps the label, and undoing the label removes it.
  EditProject p(0);
  p.select(10, 10);
  p.mwindow.toggle_label(1);
  p.select(12, 14);
  std::string with_label = p.xml();
  p.mwindow.cut();
  p.mwindow.undo_entry(nullptr);
  EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(with_label)),
            "");
  EXPECT_NE(p.edl->labels->label_of(10), nullptr);
  p.mwindow.undo_entry(nullptr);
  EXPECT_EQ(p.edl->labels->label_of(10), nullptr);
}

TEST(EditCommands, CloseRunsInTheOrderOfEachCommand) {
  struct Case {
    const char *name;
    std::function<void(RecordingMWindow &)> command;
    std::vector<std::string> calls;
  } cases[] = {
      {"cut",
       [](RecordingMWindow &m) { m.cut(); },
       {"backup", "backup", "brender", "redraw 121111", "frame 17"}},
      {"clear",
       [](RecordingMWindow &m) { m.clear_entry(); },
       {"backup", "brender", "redraw 121111", "cwindow 11", "frame 17"}},
      {"silence",
       [](RecordingMWindow &m) { m.paste_silence(); },
       {"backup", "brender", "redraw 121111", "cwindow 11", "frame 17"}},
      {"delete tracks",
       [](RecordingMWindow &m) { m.delete_tracks(); },
       {"backup", "brender", "states", "redraw 111010", "frame 17"}},
      {"cut keyframes",
       [](RecordingMWindow &m) { m.cut_automation(); },
       {"backup", "brender", "overlays", "sync 1", "cwindow 10"}},
      {"clear default keyframe",
       [](RecordingMWindow &m) { m.clear_default_keyframe(); },
       {"backup", "brender", "overlays", "sync 1", "cwindow 10"}},
  };
  for (const Case &c : cases) {
    EditProject p(0);
    p.select(2, 5);
    c.command(p.mwindow);
    EXPECT_EQ(p.mwindow.calls, c.calls) << c.name;
  }
}

// ---- The X clipboard ----

// Each test has a server of its own: the CLIPBOARD selection is one per
// server, and tests running side by side must not take it from each other.
class Clipboard : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xclip");
    VZ_START_SERVER(server);
  }
  ToolkitServer server;
  // Hands TEXT to xclip, which then owns the CLIPBOARD selection.
  static void set_with_xclip(const std::string &text) {
    TempDir dir;
    std::string path = dir.file("clip.txt");
    ASSERT_TRUE(write_file(path, text));
    // xclip stays behind to serve the text; it must not hold the pipe.
    ASSERT_EQ(
        run_command("xclip -i -selection clipboard " + shell_quote(path) + " >/dev/null 2>&1"), 0);
    // The xclip left behind takes the selection after the one started has
    // returned: the text is there once the selection gives it back.
    ASSERT_TRUE(vztest::wait_until([&] {
      std::string out;
      return run_command("xclip -o -selection clipboard 2>/dev/null", &out) == 0 && out == text;
    })) << "xclip did not take the clipboard";
  }
  // Taking the selection back ends the xclip left serving it.
  void TearDown() override {
    if (server.display().empty()) return;
    GX_Clipboard clipboard(server.display().c_str());
    clipboard.start_clipboard();
    clipboard.to_clipboard("", 0, SECONDARY_SELECTION);
    clipboard.stop_clipboard();
  }
  static std::string read_with_xclip() {
    std::string out;
    EXPECT_EQ(run_command("xclip -o -selection clipboard", &out), 0);
    return out;
  }
};

TEST_F(Clipboard, CopiedRangeIsProjectXmlThatOtherClientsRead) {
  EditProject p;
  p.select(0.5, 5.5);
  p.mwindow.copy();
  std::string text = read_with_xclip();
  FileXML expected;
  p.edl->copy(0.5, 5.5, 0, 0, 0, &expected, p.mwindow.plugindb, "", 1);
  EXPECT_EQ(text, std::string(expected.buffer));
  EXPECT_EQ(text.rfind("<EDL VERSION=\"1.0\"", 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(text_between(text, "<CLIPBOARD").rfind("<CLIPBOARD LENGTH=\"5\"", 0), 0u);
  // The label of the range comes along, relative to its start.
  size_t label = text.find("<LABEL TIME=\"");
  ASSERT_NE(label, std::string::npos);
  EXPECT_DOUBLE_EQ(atof(text.c_str() + label + 13), 0.5);
  EXPECT_EQ(text.find("<LABEL TIME=\"", label + 1), std::string::npos);

  // A bare cursor without points copies nothing and keeps the text.
  p.select(7, 7);
  EXPECT_EQ(p.mwindow.copy(7, 7), 1);
  p.mwindow.copy();
  EXPECT_EQ(read_with_xclip(), text);

  // With both points set the bare cursor copies from in to out.
  p.edl->local_session->set_inpoint(1);
  p.edl->local_session->set_outpoint(9);
  p.mwindow.copy();
  EXPECT_EQ(text_between(read_with_xclip(), "<CLIPBOARD").rfind("<CLIPBOARD LENGTH=\"8\"", 0), 0u);
}

TEST_F(Clipboard, TextSetByXclipPastesAndUndoes) {
  // A range of another project, at 44100 Hz, pasted into this 48000 Hz one
  // over a selection: the selection goes, the pasted material keeps its
  // length in seconds.
  std::string text;
  {
    EditProject other(0);
    other.edl->session->sample_rate = 44100;
    other.asset->sample_rate = 44100;
    FileXML file;
    other.edl->copy(0, 3, 0, 0, 0, &file, nullptr, "", 1);
    text = file.buffer;
  }
  set_with_xclip(text);
  EditProject p;
  p.select(5, 7);
  p.mwindow.undo->capture_state();
  std::string before = p.xml();
  p.mwindow.paste();
  std::string after = p.xml();
  EXPECT_STREQ(p.last_step(), "paste");
  EXPECT_NEAR(EditProject::length(p.audio1), 21, 1.0 / 48000);
  EXPECT_NEAR(EditProject::length(p.video), 21, 1.0 / 25);
  // The pasted edit starts at the old selection start.
  Edit *edit = p.audio1->edits->editof(p.audio1->to_units(5.5, 0), 0, 0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->startproject, 5 * 48000);
  EXPECT_EQ(edit->length, 3 * 48000);
  p.mwindow.undo_entry(nullptr);
  EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(before)), "");
  p.mwindow.redo_entry(nullptr);
  EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(after)), "");
}

TEST_F(Clipboard, BrokenTextFromOtherClientsChangesNothing) {
  std::string valid;
  {
    EditProject other(0);
    FileXML file;
    other.edl->copy(0, 3, 0, 0, 0, &file, nullptr, "", 1);
    valid = file.buffer;
  }
  const struct {
    const char *name;
    std::string text;
    int64_t limit;
  } cases[] = {
      {"plain words", "just some words from an editor", 64 << 20},
      {"an empty project", "<EDL VERSION=\"1.0\"></EDL>", 64 << 20},
      {"cut short", valid.substr(0, valid.size() / 2), 64 << 20},
      {"keyframes", "<AUTO_CLIPBOARD LENGTH=\"1\"></AUTO_CLIPBOARD>", 64 << 20},
      {"longer than the limit", valid, (int64_t)valid.size() / 2},
  };
  for (const auto &c : cases) {
    set_with_xclip(c.text);
    EditProject p;
    MWindow::clipboard_max = c.limit;
    p.select(2, 5);
    std::string before = p.xml();
    int steps = p.steps();
    p.mwindow.paste();
    MWindow::clipboard_max = 64 << 20;
    EXPECT_EQ(first_difference(p.xml(), before), "") << c.name;
    EXPECT_EQ(p.steps(), steps) << c.name;
  }
  // Keyframe paste refuses a project text.
  set_with_xclip(valid);
  EditProject p;
  std::string before = p.xml();
  p.mwindow.paste_automation();
  p.mwindow.paste_default_keyframe();
  EXPECT_EQ(first_difference(p.xml(), before), "");
}

TEST_F(Clipboard, CutKeyframesPastedElsewhereMoveTheAutomation) {
  EditProject p;
  Autos *fade = p.video->automation->autos[AUTOMATION_FADE];
  fade->insert_auto(25);
  fade->insert_auto(50);
  p.select(0, 3);
  p.mwindow.cut_automation();
  EXPECT_STREQ(p.last_step(), "cut keyframes");
  EXPECT_EQ(read_with_xclip().rfind("<AUTO_CLIPBOARD", 0), 0u);
  p.select(10, 10);
  p.mwindow.paste_automation();
  EXPECT_STREQ(p.last_step(), "paste keyframes");
  std::vector<int64_t> positions;
  for (Auto *a = fade->first; a; a = a->next) positions.push_back(a->position);
  EXPECT_EQ(positions, (std::vector<int64_t>{275, 300}));
  EXPECT_EQ(EditProject::length(p.video), 20);
}

// ---- Range cases without the clipboard ----

TEST(RangeEditing, MuteTrimAndClearAtABoundary) {
  {
    EditProject p(0);
    p.select(2, 4);
    p.mwindow.mute_selection();
    EXPECT_EQ(EditProject::length(p.audio1), 20);
    Edit *silence = p.audio1->edits->editof(p.audio1->to_units(3, 0), 0, 0);
    ASSERT_NE(silence, nullptr);
    EXPECT_EQ(silence->asset, nullptr);
    Edit *after = p.audio1->edits->editof(p.audio1->to_units(4.5, 0), 0, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->startsource, 4 * 48000);
    EXPECT_NE(p.edl->labels->label_of(6), nullptr);
  }
  {
    EditProject p(0);
    p.select(5, 8);
    p.mwindow.trim_selection();
    EXPECT_EQ(EditProject::length(p.audio1), 3);
    EXPECT_EQ(p.audio1->edits->first->startsource, 5 * 48000);
    // The label at 6 s moved with the kept range.
    EXPECT_NE(p.edl->labels->label_of(1), nullptr);
  }
  {
    // A cut leaves two pieces of the file meeting at 5 s; Clear with the
    // cursor there brings back what was cut.
    EditProject p(0);
    p.select(5, 8);
    p.mwindow.cut();
    EXPECT_EQ(EditProject::length(p.audio1), 17);
    p.select(5, 5);
    p.mwindow.clear_entry();
    EXPECT_EQ(EditProject::length(p.audio1), 20);
    EXPECT_STREQ(p.last_step(), "clear");
    // Elsewhere the bare cursor changes no track but records the step
    // (later than a repeat of the same command would merge).
    p.mwindow.undo->clock = [] { return (int64_t)1 << 40; };
    p.select(12, 12);
    std::string before = p.xml();
    int steps = p.steps();
    p.mwindow.clear_entry();
    EXPECT_EQ(first_difference(without_local_session(p.xml()), without_local_session(before)), "");
    EXPECT_EQ(p.steps(), steps + 1);
  }
}

TEST(RangeEditing, SpliceAndOverwriteFromTheViewer) {
  {
    EditProject p(0), source(0);
    source.select(1, 4);
    p.select(10, 10);
    p.mwindow.splice(source.edl);
    EXPECT_STREQ(p.last_step(), "splice");
    EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionstart(1), 13);
    EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionend(1), 13);
    EXPECT_EQ(EditProject::length(p.audio1), 23);
  }
  {
    // Five seconds of source into a two-second selection: exactly those
    // two seconds are replaced by the source's first two.
    EditProject p(0), source(0);
    source.select(10, 15);
    p.select(4, 6);
    p.mwindow.overwrite(source.edl);
    EXPECT_STREQ(p.last_step(), "overwrite");
    EXPECT_EQ(EditProject::length(p.audio1), 20);
    Edit *edit = p.audio1->edits->editof(p.audio1->to_units(5, 0), 0, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->startproject, 4 * 48000);
    EXPECT_EQ(edit->startsource, 10 * 48000);
    EXPECT_EQ(edit->length, 2 * 48000);
    EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionstart(1), 6);
  }
  {
    // A bare cursor: as much is replaced as the source is long.
    EditProject p(0), source(0);
    source.select(10, 15);
    p.select(4, 4);
    p.mwindow.overwrite(source.edl);
    EXPECT_EQ(EditProject::length(p.audio1), 20);
    Edit *edit = p.audio1->edits->editof(p.audio1->to_units(5, 0), 0, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->length, 5 * 48000);
    EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionstart(1), 9);
  }
}

// ---- Tracks, audio mapping and sizes ----

TEST(TrackOperations, NewTracksGoToTheirMenusPlaces) {
  EditProject p(0);
  p.mwindow.add_video_track_entry();
  EXPECT_EQ(p.edl->tracks->first->data_type, TRACK_VIDEO);
  EXPECT_NE(p.edl->tracks->first, p.video);
  p.mwindow.add_audio_track_entry();
  EXPECT_EQ(p.edl->tracks->last->data_type, TRACK_AUDIO);
  EXPECT_NE(p.edl->tracks->last, p.audio2);
  // The first track moved up trades places with the last.
  Track *first = p.edl->tracks->first;
  Track *last = p.edl->tracks->last;
  p.mwindow.move_track_up(first);
  EXPECT_EQ(p.edl->tracks->first, last);
  EXPECT_EQ(p.edl->tracks->last, first);
  // Delete tracks with nothing armed changes nothing but is recorded.
  for (Track *t = p.edl->tracks->first; t; t = t->next) t->record = 0;
  int steps = p.steps();
  p.mwindow.delete_tracks();
  EXPECT_EQ(p.edl->tracks->total_audio_tracks(), 3);
  EXPECT_EQ(p.steps(), steps + 1);
  EXPECT_STREQ(p.last_step(), "delete tracks");
}

TEST(TrackOperations, AudioMappingPansEachArmedTrack) {
  struct Case {
    int pattern;
    int tracks;
    std::vector<std::pair<float, float>> values;
  } cases[] = {
      {1, 6, {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}}},
      {0, 7, {{0.5, 0.5}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {0.5, 0.5}, {0, 0}}},
  };
  for (const Case &c : cases) {
    EditProject p(0);
    p.edl->session->audio_channels = 2;
    p.edl->session->auto_keyframes = 0;
    while (p.edl->tracks->total_audio_tracks() < c.tracks)
      p.edl->tracks->add_audio_track(0, nullptr);
    p.mwindow.map_audio(c.pattern);
    EXPECT_STREQ(p.last_step(), "map 1:1");
    size_t n = 0;
    for (Track *t = p.edl->tracks->first; t; t = t->next) {
      if (t->data_type != TRACK_AUDIO) continue;
      PanAuto *pan = (PanAuto *)t->automation->autos[AUTOMATION_PAN]->default_keyframe;
      ASSERT_LT(n, c.values.size());
      EXPECT_FLOAT_EQ(pan->values[0], c.values[n].first) << c.pattern << " track " << n;
      EXPECT_FLOAT_EQ(pan->values[1], c.values[n].second) << c.pattern << " track " << n;
      n++;
    }
    EXPECT_EQ(n, c.values.size());
  }
}

TEST(TrackOperations, CropKeepsTheAreaCentredWhicheverWayItWasDrawn) {
  const int boxes[][4] = {{100, 50, 500, 450}, {500, 450, 100, 50}};
  for (const auto &box : boxes) {
    EditProject p(0);
    p.edl->session->output_w = 720;
    p.edl->session->output_h = 576;
    p.edl->session->crop_x1 = box[0];
    p.edl->session->crop_y1 = box[1];
    p.edl->session->crop_x2 = box[2];
    p.edl->session->crop_y2 = box[3];
    p.mwindow.crop_video();
    EXPECT_EQ(p.edl->session->output_w, 400);
    EXPECT_EQ(p.edl->session->output_h, 400);
    EXPECT_EQ(p.edl->session->crop_x2, 400);
    EXPECT_EQ(p.edl->session->crop_y1, 0);
    FloatAuto *x =
        (FloatAuto *)p.video->automation->autos[AUTOMATION_PROJECTOR_X]->default_keyframe;
    FloatAuto *y =
        (FloatAuto *)p.video->automation->autos[AUTOMATION_PROJECTOR_Y]->default_keyframe;
    EXPECT_FLOAT_EQ(x->value, 60);
    EXPECT_FLOAT_EQ(y->value, 38);
  }
}

TEST(TrackOperations, MissingDefaultTransitionIsReported) {
  EditProject p(0);
  snprintf(p.edl->session->default_vtransition, EDLSESSION_TEXT_SIZE, "Nowhere");
  std::string before = p.xml();
  p.mwindow.paste_video_transition();
  EXPECT_EQ(first_difference(p.xml(), before), "");
  ASSERT_EQ(p.mwindow.messages.size(), 1u);
  EXPECT_EQ(p.mwindow.messages[0], "No default transition Nowhere found.");
}
