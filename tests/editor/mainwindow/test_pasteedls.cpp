// Placing EDLs into the project by load mode, read back from the project
// XML: where each EDL's tracks land, what happens to labels, clips, the
// preview range, rates and the overwrite flag.
#include <gtest/gtest.h>

#include <memory>

#include "editor/mainwindow/loadmode.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/track.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"

namespace {

using vztest::labels_of;
using vztest::make_asset;
using vztest::summary;
using vztest::TestMWindow;

// EDLs made as loading makes them, freed with the test.
struct Sources {
  explicit Sources(TestMWindow &mw) : mw(mw) {}
  ~Sources() { list.remove_all_objects(); }
  EDL *add(const std::string &path, int video, int audio, double label = -1) {
    Asset *asset = make_asset(path, video, audio);
    EDL *edl = new EDL;
    edl->create_objects();
    edl->copy_session(mw.edl);
    mw.asset_to_edl(edl, asset);
    Garbage::delete_object(asset);
    if (label >= 0) edl->labels->toggle_label(label, label);
    list.append(edl);
    return edl;
  }
  TestMWindow &mw;
  ArrayList<EDL *> list;
};

// The project holds one video and one audio track with P, 2 s long, and a
// label at 1 s.
void fill_project(TestMWindow &mw, int video = 20, int audio = 20) {
  Asset *p = make_asset("/media/p.mov", video, audio);
  mw.asset_to_edl(mw.edl, p);
  Garbage::delete_object(p);
  mw.edl->labels->toggle_label(1.0, 1.0);
  mw.edl->local_session->set_selectionstart(1.0);
  mw.edl->local_session->set_selectionend(1.0);
}

TEST(PasteEdls, EveryLoadModeOverTwoEdls) {
  struct Case {
    int mode;
    double position;
    const char *tracks;
    const char *labels;
    int clips;
  } cases[] = {
      // Each EDL's labels are merged at its position, moving those after it
      // by its length.
      {LOADMODE_NOTHING, 3.0, "V: p20 | A: p20", "1.00 4.00", 0},
      {LOADMODE_REPLACE, -1, "V: a10 | A: a10 | V: b5 | A: b5", "1.00", 0},
      {LOADMODE_REPLACE_CONCATENATE, -1, "V: a10 b5 | A: a10 b5", "0.50", 0},
      {LOADMODE_NEW_TRACKS, -1, "V: p20 | A: p20 | V: a10 | A: a10 | V: b5 | A: b5", "1.00 2.50",
       0},
      {LOADMODE_CONCATENATE, -1, "V: p20 a10 b5 | A: p20 a10 b5", "1.00 2.50", 0},
      // At the cursor; the second EDL follows the first on each track.
      {LOADMODE_PASTE, -1, "V: p10 a10 b5 p10 | A: p10 a10 b5 p10", "1.50 2.50", 0},
      {LOADMODE_PASTE, 0.5, "V: p5 a10 b5 p15 | A: p5 a10 b5 p15", "1.00 2.50", 0},
      {LOADMODE_RESOURCESONLY, -1, "V: p20 | A: p20", "1.00", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(LoadMode::name(c.mode));
    TestMWindow mw;
    fill_project(mw);
    Sources sources(mw);
    sources.add("/media/a.mov", 10, 10, 0.5);
    sources.add("/media/b.mov", 5, 5);
    EXPECT_EQ(mw.paste_edls(&sources.list, c.mode, nullptr, c.position, 1, 1, 0), 0);
    EXPECT_EQ(summary(mw.edl), c.tracks);
    EXPECT_EQ(labels_of(mw.edl), c.labels);
    EXPECT_EQ(mw.edl->clips.total, c.clips);
    // The project's assets take those of every EDL except in mode 0 and 6,
    // which still index them.
    EXPECT_TRUE(mw.edl->assets->get_asset("/media/a.mov"));
    EXPECT_EQ(mw.indexed, (std::vector<std::string>{"/media/a.mov", "/media/b.mov"}));
    EXPECT_EQ(mw.index_builds, 1);
    // The sources stay with the caller, unchanged in number.
    EXPECT_EQ(sources.list.total, 2);
    if (c.mode == LOADMODE_REPLACE || c.mode == LOADMODE_REPLACE_CONCATENATE) {
      EXPECT_EQ(mw.undo->edl, mw.edl);
    }
  }
}

TEST(PasteEdls, DestinationsFollowArmedTracksAndTheirTypes) {
  struct Case {
    const char *name;
    // Project: one video and one audio track of these lengths.
    int video, audio;
    bool arm_video, arm_audio;
    bool audio_first;  // the source EDL's audio track comes first
    int mode;
    const char *tracks;
    const char *labels;
  } cases[] = {
      {"types matched across order", 20, 20, true, true, true, LOADMODE_PASTE,
       "V: p10 a10 p10 | A: p10 a10 p10", "1.50 2.00"},
      {"each appended to its own end", 20, 10, true, true, false, LOADMODE_CONCATENATE,
       "V: p20 a10 | A: p10 a10", "1.00 2.50"},
      {"disarmed track skipped", 20, 20, false, true, false, LOADMODE_PASTE,
       "V: p20 | A: p10 a10 p10", "1.50 2.00"},
      // Labels still merge, at 0 without a destination.
      {"nothing armed", 20, 20, false, false, false, LOADMODE_PASTE, "V: p20 | A: p20",
       "0.50 2.00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestMWindow mw;
    fill_project(mw, c.video, c.audio);
    mw.edl->tracks->first->record = c.arm_video;
    mw.edl->tracks->last->record = c.arm_audio;
    Sources sources(mw);
    if (c.audio_first) {
      EDL *edl = new EDL;
      edl->create_objects();
      edl->copy_session(mw.edl);
      edl->tracks->add_audio_track(0, nullptr);
      edl->tracks->add_video_track(0, nullptr);
      Asset *a = make_asset("/media/a.mov", 10, 10);
      edl->insert_asset(a, 0);
      Garbage::delete_object(a);
      edl->labels->toggle_label(0.5, 0.5);
      sources.list.append(edl);
    } else {
      sources.add("/media/a.mov", 10, 10, 0.5);
    }
    mw.paste_edls(&sources.list, c.mode, nullptr, -1, 1, 1, 0);
    EXPECT_EQ(summary(mw.edl), c.tracks);
    EXPECT_EQ(labels_of(mw.edl), c.labels);
  }
}

TEST(PasteEdls, InsertionPointOverwriteAndPreviewRange) {
  struct Case {
    const char *name;
    double selection_start, selection_end, inpoint;  // inpoint < 0: none
    int overwrite;
    double preview_end;
    const char *tracks;
    double preview_after;
  } cases[] = {
      {"cursor", 1.0, 1.0, -1, 0, 3.0, "V: p10 a10 p20 | A: p10 a10 p20", 4.0},
      {"in point without selection", 0.5, 0.5, 1.5, 0, 1.0, "V: p15 a10 p15 | A: p15 a10 p15", 1.0},
      {"overwrite", 1.0, 1.0, -1, 1, 3.0, "V: p10 a10 p10 | A: p10 a10 p10", 3.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestMWindow mw;
    fill_project(mw, 30, 30);
    mw.edl->local_session->set_selectionstart(c.selection_start);
    mw.edl->local_session->set_selectionend(c.selection_end);
    if (c.inpoint >= 0) mw.edl->local_session->set_inpoint(c.inpoint);
    mw.edl->local_session->preview_end = c.preview_end;
    Sources sources(mw);
    sources.add("/media/a.mov", 10, 10);
    mw.paste_edls(&sources.list, LOADMODE_PASTE, nullptr, -1, 1, 1, c.overwrite);
    EXPECT_EQ(summary(mw.edl), c.tracks);
    EXPECT_NEAR(mw.edl->local_session->preview_end, c.preview_after, 1e-9);
  }
}

TEST(PasteEdls, SourcesAtOtherRatesArriveConverted) {
  TestMWindow mw;
  Sources sources(mw);
  EDL *edl = sources.add("/media/a.mov", 10, 10);
  // Recorded at 44100 Hz and 5 frames per second: 1 s of each.
  edl->session->sample_rate = 44100;
  edl->session->frame_rate = 5;
  edl->tracks->first->edits->first->length = 5;
  edl->tracks->last->edits->first->length = 44100;
  // As loaded at those rates.
  edl->tracks->first->edits->loaded_length = 5;
  edl->tracks->last->edits->loaded_length = 44100;
  mw.paste_edls(&sources.list, LOADMODE_NEW_TRACKS, nullptr, -1, 1, 1, 0);
  EXPECT_EQ(summary(mw.edl), "V: a10 | A: a10");
}

TEST(PasteEdls, EmptyListChangesNothing) {
  TestMWindow mw;
  fill_project(mw);
  EDL *before = mw.edl;
  ArrayList<EDL *> none;
  EXPECT_EQ(mw.paste_edls(&none, LOADMODE_REPLACE, nullptr, -1, 1, 1, 0), 0);
  EXPECT_EQ(mw.edl, before);
  EXPECT_EQ(summary(mw.edl), "V: p20 | A: p20");
  EXPECT_EQ(mw.index_builds, 0);
}

TEST(PasteEdls, ClipboardTextPastesAtThePositionWithItsLength) {
  // A clipboard of the project's first second with its labels. Labels from
  // the point on move by the stated length, or by the pasted tracks' length
  // when the text states 0.
  struct Case {
    bool with_parent;
    const char *stated;
    const char *labels;
  } cases[] = {{true, "2", "0.50 1.00 2.50 3.00 4.00"},
               {true, "0", "0.50 1.00 2.50 3.00"},
               {false, "0", "0.50 1.00 2.50 3.00"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.stated) + (c.with_parent ? " shared" : " own"));
    TestMWindow mw;
    fill_project(mw);
    mw.edl->labels->toggle_label(0.5, 0.5);
    mw.edl->labels->toggle_label(2.0, 2.0);
    FileXML clip;
    mw.edl->copy(0, 1.0, 0, 0, 0, &clip, nullptr, "", 1);
    std::string text = clip.buffer;
    size_t at = text.find("<CLIPBOARD LENGTH=\"");
    ASSERT_NE(at, std::string::npos);
    at += strlen("<CLIPBOARD LENGTH=\"");
    text.replace(at, text.find('"', at) - at, c.stated);
    FileXML in;
    in.read_from_string(text.c_str());
    mw.insert(2.0, &in, 1, 1, c.with_parent ? mw.edl : nullptr);
    EXPECT_EQ(summary(mw.edl), "V: p20 p10 | A: p20 p10");
    EXPECT_EQ(labels_of(mw.edl), c.labels);
  }
}

}  // namespace
