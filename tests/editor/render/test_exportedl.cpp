// CMX 3600 export: golden event lists for small projects, the timecode
// text against an independent frame count, and the failures the export
// reports instead of writing.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"
#include "editor/render/exportedl.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Expected texts are compared byte for byte, so the spacing and the newline matter. A successful
// CMX 3600 export starts with this line, while the unsupported format below leaves the file
// without even the title.
const char kTitle[] = "TITLE: Zarorud   FORMAT: CMX 3600 4-Ch\n";

// One edit as the test lays it down, in the track's units.
struct EditSpec {
  // A null here leaves the edit's asset null, which the export writes as reel BL.
  const char *reel;  // null: black or silence
  // Frames on a video track, samples on an audio track. The positions are taken as given, so a row
  // of edits without gaps needs startproject to equal the sum of the earlier lengths: 25 and 37
  // frames put the third edit at 62.
  int64_t startsource, startproject, length;
  const char *transition;  // title, or null
  // Read only when transition is not null.
  int64_t transition_length;
};

// A project and a temporary directory for its output, built anew by each test or table case, so
// the first track added is number 0.
struct Project {
  explicit Project(double frame_rate = 25) {
    top.edl.session->frame_rate = frame_rate;
    top.edl.session->sample_rate = 48000;
  }

  // The path is derived from the reel name, so specs naming the same reel ask for the same path.
  // The file rate stays at 25 whatever the project's rate is, and each call sets tcstart again; a
  // test that wants an offset through track() therefore sets it after the track is built.
  Asset *asset(const char *reel, int64_t tcstart = 0) {
    std::string path = std::string("/media/") + reel + ".mov";
    Asset *a = top.edl.assets->update(path.c_str());
    a->video_data = 1;
    a->frame_rate = 25;
    a->tcstart = tcstart;
    snprintf(a->reel_name, sizeof(a->reel_name), "%s", reel);
    return a;
  }

  // A track holding exactly EDITS, without the closing silence.
  Track *track(int type, const std::vector<EditSpec> &edits) {
    Track *t = type == TRACK_VIDEO ? (Track *)top.edl.tracks->add_video_track(0, nullptr)
                                   : (Track *)top.edl.tracks->add_audio_track(0, nullptr);
    while (t->edits->first) delete t->edits->first;
    // The list was emptied above, so the edits end up in the order of the specs with nothing
    // before or after them.
    for (const EditSpec &spec : edits) {
      Edit *e = t->edits->append_new_edit();
      e->asset = spec.reel ? asset(spec.reel) : nullptr;
      e->startsource = spec.startsource;
      e->startproject = spec.startproject;
      e->length = spec.length;
      // The length goes on the transition, not on the edit, in the same units as the edit's own
      // length.
      if (spec.transition) e->insert_transition(spec.transition)->length = spec.transition_length;
    }
    return t;
  }

  // Exports track NUMBER and returns the file's text.
  std::string export_track(int number, int *result = nullptr) {
    // A new exporter for each call lets a test change an asset and export the same project again
    // without carrying over settings.
    ExportEDLAsset exporter(nullptr, &top.edl);
    snprintf(exporter.path, sizeof(exporter.path), "%s", dir.file("out.edl").c_str());
    exporter.track_number = number;
    int r = exporter.export_it();
    if (result) *result = r;
    std::string text;
    vztest::read_file(exporter.path, text);
    return text;
  }

  vztest::TopEDL top;
  vztest::TempDir dir;
};

// The lines hold neither the title nor newlines; the test adds both.
struct GoldenCase {
  const char *name;
  int type;
  std::vector<EditSpec> edits;
  std::vector<const char *> lines;
};

TEST(ExportEDL, GoldenEventLists) {
  // The times follow from the specs. At 25 fps a source start of 10 frames is 00:00:00:10, and 25
  // frames later is 35 frames, 00:00:01:10. The audio case starts at sample 24000, which is 0.5 s
  // or 12.5 frames and is cut to frame 12; its record end, 120000 samples, is 2.5 s and gives
  // 00:00:02:12. The dissolve length stays in samples there, so 4800 takes four digits.
  const std::vector<GoldenCase> cases = {
      {"two cuts; an eight-letter reel stays, a shorter one is padded",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 50, nullptr, 0}, {"tape0002", 10, 50, 25, nullptr, 0}},
       {"001 rel0000  V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00",
        "002 tape0002 V    C        00:00:00:10 00:00:01:10 00:00:02:00 00:00:03:00"}},
      {"a dissolve shares the number of the cut before it",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 50, nullptr, 0}, {"tape0002", 10, 50, 25, "Dissolve", 15}},
       {"001 rel0000  V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00",
        "001 tape0002 V    D    015 00:00:00:10 00:00:01:10 00:00:02:00 00:00:03:00"}},
      {"a second dissolve in a row gets its own outgoing line",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 50, nullptr, 0},
        {"tape0002", 10, 50, 25, "Dissolve", 15},
        {"rel0000", 100, 75, 25, "Dissolve", 5}},
       {"001 rel0000  V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00",
        "001 tape0002 V    D    015 00:00:00:10 00:00:01:10 00:00:02:00 00:00:03:00",
        "002 tape0002 V    C        00:00:01:10 00:00:01:10 00:00:03:00 00:00:03:00",
        "002 rel0000  V    D    005 00:00:04:00 00:00:05:00 00:00:03:00 00:00:04:00"}},
      {"another transition is a plain cut",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 50, nullptr, 0}, {"tape0002", 10, 50, 25, "Wipe", 15}},
       {"001 rel0000  V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00",
        "002 tape0002 V    C        00:00:00:10 00:00:01:10 00:00:02:00 00:00:03:00"}},
      {"black is reel BL with source times from 0",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 25, nullptr, 0},
        {nullptr, 0, 25, 37, nullptr, 0},
        {"rel0000", 25, 62, 25, nullptr, 0}},
       {"001 rel0000  V    C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00",
        "002    BL    V    C        00:00:00:00 00:00:01:12 00:00:01:00 00:00:02:12",
        "003 rel0000  V    C        00:00:01:00 00:00:02:00 00:00:02:12 00:00:03:12"}},
      {"a dissolve into the first edit is a cut",
       TRACK_VIDEO,
       {{"rel0000", 0, 0, 50, "Dissolve", 10}},
       {"001 rel0000  V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00"}},
      {"audio tracks count samples, and so do their dissolves",
       TRACK_AUDIO,
       {{"rel0000", 0, 0, 48000, nullptr, 0}, {"rel0000", 24000, 48000, 72000, "Dissolve", 4800}},
       {"001 rel0000  A    C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00",
        "001 rel0000  A    D    4800 00:00:00:12 00:00:02:00 00:00:01:00 00:00:02:12"}},
  };
  for (const GoldenCase &c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    project.track(c.type, c.edits);
    int result = -1;
    std::string expected = kTitle;
    for (const char *line : c.lines) expected += std::string(line) + "\n";
    EXPECT_EQ(project.export_track(0, &result), expected);
    EXPECT_EQ(result, 0);
  }
}

// One-letter reels show that padding keeps the columns in place, for a cut and for a dissolve. A
// dissolve length of four digits, as in the audio case above, would make the line one character
// longer.
TEST(ExportEDL, LinesOfOrdinaryEventsAre74Characters) {
  Project project;
  project.track(TRACK_VIDEO, {{"a", 0, 0, 50, nullptr, 0}, {"b", 0, 50, 50, "Dissolve", 12}});
  std::string text = project.export_track(0);
  // Skips the title line, which has its own length.
  size_t start = text.find('\n') + 1;
  int lines = 0;
  // Ends when start lands just past the last newline, so it relies on every line being closed by
  // one.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_EQ(end - start, 74u) << text.substr(start, end - start);
    start = end + 1;
    lines++;
  }
  EXPECT_EQ(lines, 2);
}

TEST(ExportEDL, TracksAreCountedInProjectOrderAndTheClosingSilenceIsLeftOut) {
  Project project;
  project.track(TRACK_VIDEO, {{"video", 0, 0, 25, nullptr, 0}});
  Track *audio = project.track(TRACK_AUDIO, {{"audio", 0, 0, 48000, nullptr, 0}});
  // The model ends every optimised track with a long silence.
  audio->optimize();
  // Without this silence in the list, a single exported event would not show that anything had
  // been left out.
  ASSERT_TRUE(audio->edits->last->silence());
  // Video and audio share one count from 0, so the audio track is number 1 here.
  std::string text = project.export_track(1);
  EXPECT_EQ(text, std::string(kTitle) +
                      "001 audio    A    C        00:00:00:00 00:00:01:00 00:00:00:00 "
                      "00:00:01:00\n");
}

TEST(ExportEDL, StartingTimecodeOffsetsTheSourceTimes) {
  Project project;
  // The track is kept so that its asset can be changed between the two exports.
  Track *track = project.track(TRACK_VIDEO, {{"rel0000", 0, 0, 25, nullptr, 0}});
  // 250 frames at the file's 25 frames a second: ten seconds in.
  track->edits->first->asset->tcstart = 250;
  // Only the first pair of times, the source, moves by ten seconds; the record times still start
  // at 0.
  EXPECT_EQ(project.export_track(0), std::string(kTitle) +
                                         "001 rel0000  V    C        00:00:10:00 00:00:11:00 "
                                         "00:00:00:00 00:00:01:00\n");
  // A file without a frame rate has no offset instead of a division by 0.
  track->edits->first->asset->frame_rate = 0;
  EXPECT_EQ(project.export_track(0), std::string(kTitle) +
                                         "001 rel0000  V    C        00:00:00:00 00:00:01:00 "
                                         "00:00:00:00 00:00:01:00\n");
}

TEST(ExportEDL, LongReelNamesAreCutWithAWarning) {
  Project project;
  project.track(TRACK_VIDEO, {{"reelnumber12", 0, 0, 25, nullptr, 0}});
  // Capturing spans just the export, so the comparison below also fails if the warning is printed
  // twice or with other output.
  testing::internal::CaptureStdout();
  std::string text = project.export_track(0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("001 reelnumb V    C"), std::string::npos) << text;
  EXPECT_EQ(printed, "Warning: chopping the reel name to eight characters!\n");
}

TEST(ExportEDL, OtherFormatsLeaveAnEmptyFile) {
  Project project;
  project.track(TRACK_VIDEO, {{"rel0000", 0, 0, 25, nullptr, 0}});
  // Set up by hand because export_track() gives no access to edl_type.
  ExportEDLAsset exporter(nullptr, &project.top.edl);
  snprintf(exporter.path, sizeof(exporter.path), "%s", project.dir.file("other.edl").c_str());
  exporter.track_number = 0;
  exporter.edl_type = 2;
  EXPECT_EQ(exporter.export_it(), 0);
  // A value other than empty, so that the check below proves the file was read and really was
  // empty.
  std::string text = "unread";
  ASSERT_TRUE(vztest::read_file(exporter.path, text));
  EXPECT_EQ(text, "");
}

// Hours, minutes, seconds and frames of a frame count at a whole rate.
std::string frames_to_timecode(int64_t frames, int rate) {
  char text[64];
  // Integer arithmetic throughout, so nothing is rounded: 90000 frames at 25 are 3600 seconds,
  // 01:00:00:00. Two digits are a minimum width, and 123 hours print as three.
  int64_t seconds = frames / rate;
  snprintf(text, sizeof(text), "%02lld:%02lld:%02lld:%02lld", (long long)(seconds / 3600),
           (long long)(seconds / 60 % 60), (long long)(seconds % 60), (long long)(frames % rate));
  return text;
}

TEST(ExportEDL, TimecodesAgreeWithFrameCounts) {
  char text[EXPORTEDL_TEXT_SIZE];
  // 1.5 s is 37.5 frames: one second and 12.5 frames, and the half frame is dropped rather than
  // rounded up.
  ExportEDLAsset::double_to_CMX3600(1.5, 25, text);
  EXPECT_STREQ(text, "00:00:01:12");

  for (int rate : {24, 25, 30}) {
    // The counts sit on both sides of second and minute borders: at 24 fps 86399 is 00:59:59:23,
    // one frame short of an hour. The last two go past ten and past a hundred hours.
    for (int64_t frames : {0LL, 1LL, 23LL, 24LL, 29LL, 30LL, 1799LL, 86399LL, 90000LL,
                           (long long)rate * 3600 * 10 + 7, (long long)rate * 3600 * 123 + 5}) {
      // The quotient can fall a hair below the exact time, where plain truncation would give the
      // frame before.
      double seconds = (double)frames / rate;
      ExportEDLAsset::double_to_CMX3600(seconds, rate, text);
      EXPECT_EQ(text, frames_to_timecode(frames, rate)) << rate << " " << frames;
    }
  }

  // 29.97 without drop-frame correction: a second holds 29 or 30 frames,
  // numbered from 0 within the second.
  for (int64_t frames : {0LL, 29LL, 30LL, 59LL, 60LL, 1798LL, 1799LL, 107892LL}) {
    double seconds = frames / 29.97;
    long long whole = (long long)seconds;
    // The first frame of the current second. The rate passes through float, which holds 29.97
    // slightly low, and both products must use that same value. For frame 60 the product is just
    // under 60 and truncates to 59; second 2 starts at 59.94, also 59, so the index is 0 and the
    // text 00:00:02:00.
    long long first = (long long)(whole * (double)(float)29.97 + 1e-7);
    long long index = (long long)(seconds * (double)(float)29.97 + 1e-7) - first;
    char expected[64];
    snprintf(expected, sizeof(expected), "%02lld:%02lld:%02lld:%02lld", whole / 3600,
             whole / 60 % 60, whole % 60, index);
    ExportEDLAsset::double_to_CMX3600(seconds, 29.97, text);
    EXPECT_STREQ(text, expected) << frames;
    // Bounds the test's own index for the counts listed, so that the expected text cannot hold a
    // frame number of 30.
    EXPECT_LT(index, 30);
  }
}

TEST(ExportEDL, FailuresAreReportedAndWriteNothing) {
  struct Case {
    const char *name;
    int track_number;
    double frame_rate;
    bool bad_path;
  };
  // Each case spoils one setting and keeps the others usable, so the failure can be traced to it.
  // The project has a single track, which puts track 3 out of range.
  const Case cases[] = {
      {"no track chosen", -1, 25, false},
      {"a track beyond the project", 3, 25, false},
      {"a project without a frame rate", 0, 0, false},
      {"an output that cannot be created", 0, 25, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Project project(c.frame_rate);
    project.track(TRACK_VIDEO, {{"rel0000", 0, 0, 25, nullptr, 0}});
    ExportEDLAsset exporter(nullptr, &project.top.edl);
    // The directory "missing" is not created, so the file cannot be opened for writing.
    std::string path = c.bad_path ? project.dir.file("missing/out.edl") : project.dir.file("out");
    snprintf(exporter.path, sizeof(exporter.path), "%s", path.c_str());
    exporter.track_number = c.track_number;
    testing::internal::CaptureStdout();
    EXPECT_EQ(exporter.export_it(), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(printed.rfind("ExportEDLAsset::export_it: ", 0), 0u) << printed;
    struct stat st;
    // In the first three cases the path can be written, so a file left behind by a refused export
    // would show up here.
    EXPECT_NE(stat(path.c_str(), &st), 0);
  }
}

TEST(ExportEDL, SettingsRoundTripThroughTheDefaults) {
  vztest::TopEDL top;
  ExportEDLAsset saved(nullptr, &top.edl);
  snprintf(saved.path, sizeof(saved.path), "/tmp/list.edl");
  // Differs from the initial -1, so finding 2 after loading shows that the value came from the
  // defaults.
  saved.track_number = 2;
  GX_Hash defaults;
  saved.save_defaults(&defaults);

  ExportEDLAsset loaded(nullptr, &top.edl);
  // A new exporter has no track chosen, the state that export_it() refuses above.
  EXPECT_EQ(loaded.track_number, -1);
  EXPECT_EQ(loaded.edl_type, EDLTYPE_CMX3600);
  loaded.load_defaults(&defaults);
  EXPECT_STREQ(loaded.path, "/tmp/list.edl");
  EXPECT_EQ(loaded.track_number, 2);
  EXPECT_EQ(loaded.edl_type, EDLTYPE_CMX3600);

  // Absent keys keep the current values.
  GX_Hash empty;
  loaded.load_defaults(&empty);
  EXPECT_EQ(loaded.track_number, 2);
}

}  // namespace
