// Loading files made by ffmpeg and ImageMagick into the project: media of
// each kind into tracks, failures in the status bar, odd sizes, new
// resources only, frame-cut lengths, files of unknown format, project
// files and the pasting of a selection.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/assets.h"
#include "editor/model/track.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;
using vztest::summary;
using vztest::TempDir;
using vztest::TestMWindow;

bool ffmpeg(const std::string &args, const std::string &out) {
  return run_command("ffmpeg -nostdin -y -v error " + args + " " + shell_quote(out)) == 0;
}

// a.wav: 1 s mono; b.png: 64 x 48; c.mov: 0.5 s of video and stereo audio.
struct Media {
  Media() {
    ok = vztest::have_program("ffmpeg") && vztest::have_program("convert") &&
         ffmpeg("-f lavfi -i sine=f=440:r=48000 -t 1 -c:a pcm_s16le", wav) &&
         run_command("convert -size 64x48 xc:red " + shell_quote(png)) == 0 &&
         ffmpeg(
             "-f lavfi -i testsrc=size=32x24:rate=10 -f lavfi -i sine=f=300:r=48000 "
             "-ac 2 -t 0.5 -c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16be -f mov",
             mov);
  }
  TempDir dir;
  std::string wav = dir.file("a.wav"), png = dir.file("b.png"), mov = dir.file("c.mov");
  std::string missing = dir.file("x.wav");
  bool ok;
};

#define REQUIRE_MEDIA(media) \
  if (!(media).ok) GTEST_SKIP() << "ffmpeg or ImageMagick could not make the media"

TEST(LoadFilenames, MediaOfEachKindLandsInTracks) {
  Media media;
  REQUIRE_MEDIA(media);
  TestMWindow mw;
  mw.load_filenames({media.wav, media.png, media.mov}, LOADMODE_REPLACE);
  // Without a still-image duration in the session a still lasts one frame.
  EXPECT_EQ(summary(mw.edl), "A: a10 | V: b1 | V: c5 | A: c5 | A: c5");
  EXPECT_TRUE(mw.edl->assets->get_asset(media.mov.c_str()));
  EXPECT_EQ(mw.status_text, "Welcome to Vizavuv.");
  // One undo step, and the project counts as changed.
  ASSERT_TRUE(mw.undo->undo_stack.last);
  EXPECT_STREQ(mw.undo->undo_stack.last->description, "load");
  EXPECT_EQ(mw.session->changes_made, 1);
  EXPECT_EQ(mw.undo->edl, mw.edl);
}

TEST(LoadFilenames, FailedFilesAreReportedAndTheOthersLoaded) {
  Media media;
  REQUIRE_MEDIA(media);
  struct Case {
    bool missing_last;
    const char *final_text;  // null: the default message
  } cases[] = {{true, "Failed to open "}, {false, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.missing_last);
    TestMWindow mw;
    std::vector<std::string> paths = {media.missing, media.wav};
    if (c.missing_last) std::swap(paths[0], paths[1]);
    mw.load_filenames(paths, LOADMODE_REPLACE);
    EXPECT_EQ(summary(mw.edl), "A: a10");
    std::vector<std::string> expected = {"Loading " + paths[0]};
    if (!c.missing_last) expected.push_back("Failed to open " + media.missing);
    expected.push_back("Loading " + paths[1]);
    if (c.missing_last) expected.push_back("Failed to open " + media.missing);
    EXPECT_EQ(mw.statuses, expected);
    if (c.final_text) {
      EXPECT_EQ(mw.status_text, c.final_text + media.missing);
      EXPECT_EQ(mw.status_color, 0xff0000);
    } else {
      EXPECT_EQ(mw.status_text, "Welcome to Vizavuv.");
    }
  }
}

TEST(LoadFilenames, ANameLongerThanAnAssetHoldsIsNotLoaded) {
  Media media;
  REQUIRE_MEDIA(media);
  // Two real files: one whose name just fits an asset, and one whose name
  // is that name and more. Cut short, the second would load the first.
  // Folders of 200 letters make up most of the name, wherever the
  // temporary folder lies, leaving a file name of 50 to 250 letters.
  const size_t fits = sizeof(((Asset *)nullptr)->path) - 1;
  std::string folder = media.dir.path();
  ASSERT_LT(folder.size() + 60, fits);
  while (folder.size() + 201 + 60 < fits) {
    folder += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  std::string fitting = folder + "/" + std::string(fits - folder.size() - 5, 'w') + ".png";
  std::string longer = fitting + ".png";
  ASSERT_EQ(link(media.png.c_str(), fitting.c_str()), 0);
  ASSERT_EQ(link(media.png.c_str(), longer.c_str()), 0);
  TestMWindow mw;
  mw.load_filenames({longer, media.wav}, LOADMODE_REPLACE);
  EXPECT_EQ(summary(mw.edl), "A: a10");
  ASSERT_GE(mw.statuses.size(), 2u);
  EXPECT_EQ(mw.statuses[1], "Failed to open " + longer);
  // The one that fits loads.
  mw.load_filenames({fitting}, LOADMODE_NEW_TRACKS);
  EXPECT_TRUE(mw.edl->assets->get_asset(fitting.c_str()));
}

TEST(LoadFilenames, OddImageSizeWarnsAndStillLoads) {
  VZ_REQUIRE_PROGRAM("convert");
  TempDir dir;
  std::string odd = dir.file("o.png");
  ASSERT_EQ(run_command("convert -size 101x100 xc:blue " + shell_quote(odd)), 0);
  TestMWindow mw;
  testing::internal::CaptureStdout();
  mw.load_filenames({odd}, LOADMODE_REPLACE);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      odd + "'s resolution is 101x100.\nImages with odd dimensions may not decode properly.\n");
  EXPECT_EQ(summary(mw.edl), "V: o1");
}

// A load hands the new project whole to the compositor's engine: the
// render engine that played the project before is replaced, so the next
// playback plays what was loaded.
TEST(LoadFilenames, TheEngineTakesTheLoadedProjectWhole) {
  Media media;
  REQUIRE_MEDIA(media);
  TestMWindow mw;
  vztest::QueueEngine engine;
  // Playback of the project before is over; the slot is empty.
  engine.in_hand(TRANSPORT_STOP);
  mw.compositor_engine = &engine;
  mw.load_filenames({media.wav}, LOADMODE_REPLACE);
  mw.compositor_engine = nullptr;
  EXPECT_EQ(engine.queued(), TRANSPORT_CURRENT_FRAME);
  EXPECT_EQ(engine.que->command.change_type, CHANGE_ALL);
  EXPECT_EQ(summary(engine.que->command.get_edl()), "A: a10");
}

TEST(LoadFilenames, StillImageTakesTheSessionDuration) {
  VZ_REQUIRE_PROGRAM("convert");
  TempDir dir;
  std::string png = dir.file("s.png");
  ASSERT_EQ(run_command("convert -size 8x6 xc:green " + shell_quote(png)), 0);
  struct Case {
    int use_duration;
    float seconds;
    const char *tracks;
  };
  // The duration applies only while its switch is on; one project frame
  // otherwise, whatever the duration says.
  const Case cases[] = {{1, 2.0f, "V: s20"}, {1, 0.5f, "V: s5"}, {0, 2.0f, "V: s1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tracks);
    TestMWindow mw;
    mw.edl->session->si_useduration = c.use_duration;
    mw.edl->session->si_duration = c.seconds;
    mw.load_filenames({png}, LOADMODE_REPLACE);
    EXPECT_EQ(summary(mw.edl), c.tracks);
  }
}

TEST(LoadFilenames, NewResourcesOnlyLeavesTracksAndIndexesTheFile) {
  Media media;
  REQUIRE_MEDIA(media);
  TestMWindow mw;
  mw.load_filenames({media.wav}, LOADMODE_REPLACE);
  mw.indexed.clear();
  mw.index_builds = 0;
  mw.load_filenames({media.mov}, LOADMODE_RESOURCESONLY);
  EXPECT_EQ(summary(mw.edl), "A: a10");
  EXPECT_TRUE(mw.edl->assets->get_asset(media.mov.c_str()));
  // Handed to the index builder with the file that probed it.
  EXPECT_EQ(mw.indexed, (std::vector<std::string>{media.mov + " open"}));
  EXPECT_EQ(mw.index_builds, 1);
}

TEST(LoadFilenames, CursorOnFramesCutsAudioToWholeFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  TempDir dir;
  std::string wav = dir.file("long.wav");
  ASSERT_TRUE(ffmpeg("-f lavfi -i sine=f=440:r=48000 -t 10.02 -c:a pcm_s16le", wav));
  struct Case {
    int on_frames;
    double length;
  } cases[] = {{1, 10.0}, {0, 10.02}};
  for (const Case &c : cases) {
    TestMWindow mw;
    mw.edl->session->frame_rate = 25;
    mw.edl->session->cursor_on_frames = c.on_frames;
    mw.load_filenames({wav}, LOADMODE_NEW_TRACKS);
    ASSERT_TRUE(mw.edl->tracks->last);
    EXPECT_NEAR(mw.edl->tracks->last->get_length(), c.length, 1e-6) << c.on_frames;
  }
}

TEST(LoadFilenames, UnknownFormatAsksOnceForItsParameters) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  TempDir dir;
  // Headerless samples: nothing in them names a format.
  std::string raw = dir.file("noise.pcm");
  ASSERT_TRUE(ffmpeg("-f lavfi -i anoisesrc=r=48000:a=0.5 -t 0.5 -ac 2 -f s16le", raw));
  {
    // Cancelled: dropped without a message of its own; as the last file
    // failed, the status bar keeps its last text.
    TestMWindow mw;
    mw.load_filenames({raw}, LOADMODE_REPLACE);
    EXPECT_EQ(mw.raw_questions,
              (std::vector<std::string>{"noise.pcm's format couldn't be determined."}));
    EXPECT_EQ(summary(mw.edl), "");
    EXPECT_EQ(mw.statuses, (std::vector<std::string>{"Loading " + raw}));
  }
  TestMWindow mw;
  mw.raw_answer = [](Asset *asset) {
    asset->sample_rate = 48000;
    return 0;
  };
  mw.load_filenames({raw}, LOADMODE_REPLACE);
  EXPECT_EQ(mw.raw_questions.size(), 1u);
  EXPECT_EQ(summary(mw.edl), "A: e5 | A: e5");
  // The project knows the file now: a second load does not ask.
  mw.load_filenames({raw}, LOADMODE_NEW_TRACKS);
  EXPECT_EQ(mw.raw_questions.size(), 1u);
  EXPECT_EQ(summary(mw.edl), "A: e5 | A: e5 | A: e5 | A: e5");
}

TEST(LoadFilenames, ProjectFileReplacesTheProjectAndNamesIt) {
  Media media;
  REQUIRE_MEDIA(media);
  std::string project = media.dir.file("p.xml");
  std::string saved;
  {
    TestMWindow mw;
    mw.load_filenames({media.wav, media.png}, LOADMODE_REPLACE);
    std::string error;
    ASSERT_GT(mw.save_project(project.c_str(), project.c_str(), error), 0) << error;
    saved = summary(mw.edl);
  }
  TestMWindow mw;
  mw.load_filenames({project}, LOADMODE_REPLACE, 1);
  EXPECT_EQ(summary(mw.edl), saved);
  EXPECT_EQ(mw.session->filename, project);
  EXPECT_STREQ(mw.edl->local_session->clip_title, project.c_str());
}

TEST(LoadFilenames, PasteRemovesASelectionOfAMillisecondOrMore) {
  Media media;
  REQUIRE_MEDIA(media);
  struct Case {
    double end;
    double audio_length;
  } cases[] = {{1.0005, 3.0}, {1.002, 2.998}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.end);
    TestMWindow mw;
    mw.load_filenames({media.wav, media.wav}, LOADMODE_REPLACE_CONCATENATE);
    ASSERT_NEAR(mw.edl->tracks->first->get_length(), 2.0, 1e-9);
    mw.edl->local_session->set_selectionstart(1.0);
    mw.edl->local_session->set_selectionend(c.end);
    mw.load_filenames({media.wav}, LOADMODE_PASTE);
    EXPECT_NEAR(mw.edl->tracks->first->get_length(), c.audio_length, 1e-9);
  }
}

}  // namespace
