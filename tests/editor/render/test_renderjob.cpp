// The render controller without a main controller or a window renders a
// 10 s project of two composited video tracks and two tone tracks into each
// kind of output: ffprobe finds the project's streams, sizes, rates, frame
// counts and duration; the pictures are ffmpeg's own composite of the same
// sources, the sound sox's combination of the same tones; a preroll is
// rendered but never written.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/render/render.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/assets.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace renderjob;

class RenderJob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg() || !vztest::have_program("sox")) return;
    sources = new Sources;
    if (!sources->ok) return;
    reference = make_composite(*sources, sources->dir.file("reference.rgb"), "rgb24");
    sound = make_mix(*sources, sources->dir.file("sound.raw"));
  }
  static void TearDownTestSuite() {
    delete sources;
    sources = nullptr;
  }
  void SetUp() override {
    if (!sources) GTEST_SKIP() << "needs ffmpeg, ffprobe and sox";
    ASSERT_TRUE(sources->ok) << "ffmpeg made no sources";
    ASSERT_FALSE(reference.empty()) << "ffmpeg made no composite";
    ASSERT_FALSE(sound.empty()) << "sox made no mix";
  }

  // The 10 s project: the smpte bars at half fade above the test pattern.
  static void make_project(Project &project) {
    ASSERT_TRUE(add_composite_tracks(project, *sources));
  }

  static Sources *sources;
  static std::string reference, sound;
};

Sources *RenderJob::sources = nullptr;
std::string RenderJob::reference, RenderJob::sound;

struct Output {
  const char *name;
  const char *file;
  int format;
  const char *vcodec;
  const char *acodec;
  int video, audio;
  // Pictures within ±1 of the composite instead of 40 dB.
  int lossless;
  // How ffmpeg reads it back (image sequences), before the path.
  const char *input_args;
  const char *probe_path;
};

const Output outputs[] = {
    {"QuickTime raw RGB and twos", "out.mov", FILE_MOV, "raw ", "twos", 1, 1, 1, "", nullptr},
    {"QuickTime MJPEG", "out.mov", FILE_MOV, "mjpa", "twos", 1, 1, 0, "", nullptr},
    {"QuickTime H.264", "out.mov", FILE_MOV, "avc1", "twos", 1, 1, 0, "", nullptr},
    {"AVI MJPEG", "out.avi", FILE_AVI, "mjpa", "twos", 1, 1, 0, "", nullptr},
    {"WAV", "out.wav", FILE_WAV, "", "", 0, 1, 0, "", nullptr},
    {"PNG sequence", "frame000000.png", FILE_PNG_LIST, "", "", 1, 0, 1, "-f image2 -framerate 25",
     "frame%06d.png"},
    {"JPEG sequence", "frame000000.jpg", FILE_JPEG_LIST, "", "", 1, 0, 0, "-f image2 -framerate 25",
     "frame%06d.jpg"},
};

Asset *output_asset(const std::string &path, const Output &out) {
  Asset *asset = new Asset(path.c_str());
  asset->format = out.format;
  asset->video_data = out.video;
  asset->audio_data = out.audio;
  asset->use_header = 0;
  asset->bits = 16;
  asset->byte_order = 0;
  asset->is_signed = 1;
  asset->jpeg_quality = 95;
  snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", out.vcodec);
  snprintf(asset->acodec, sizeof(asset->acodec), "%s", out.acodec);
  return asset;
}

TEST_F(RenderJob, EveryOutputKindHoldsTheProjectAsOutsideToolsMakeIt) {
  std::vector<uint8_t> ref_video;
  ASSERT_TRUE(vztest::read_file(reference, ref_video));
  ASSERT_EQ(ref_video.size(), (size_t)W * H * 3 * FRAMES);
  std::vector<uint8_t> ref_luma =
      decode_video(reference,
                   "-f rawvideo -pix_fmt rgb24 -s " + std::to_string(W) + "x" + std::to_string(H) +
                       " -framerate 25",
                   "gray");
  ASSERT_EQ(ref_luma.size(), (size_t)W * H * FRAMES);
  std::vector<uint8_t> ref_bytes;
  ASSERT_TRUE(vztest::read_file(sound, ref_bytes));
  std::vector<int16_t> ref_audio = samples_of(ref_bytes);
  ASSERT_EQ(ref_audio.size(), (size_t)RATE * SECONDS * 2);

  for (const Output &out : outputs) {
    SCOPED_TRACE(out.name);
    vztest::TempDir dir;
    Project project;
    make_project(project);
    // Half a second rendered before the range and thrown away.
    project.preferences.renderfarm_preroll = 0.5;
    Asset *asset = output_asset(dir.file(out.file), out);
    Render render(nullptr);
    render.set_environment(&project.preferences, nullptr);
    EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
    Garbage::delete_object(asset);

    std::string path = dir.file(out.probe_path ? out.probe_path : out.file);
    std::string input = out.input_args;
    std::string kinds = probe_field(path, input, -1, "nb_streams");
    EXPECT_EQ(kinds, std::to_string(out.video + out.audio));
    int stream = 0;
    if (out.video) {
      EXPECT_EQ(probe_field(path, input, stream, "codec_type"), "video");
      EXPECT_EQ(probe_field(path, input, stream, "width"), std::to_string(W));
      EXPECT_EQ(probe_field(path, input, stream, "height"), std::to_string(H));
      EXPECT_EQ(probe_field(path, input, stream, "r_frame_rate"), "25/1");
      EXPECT_EQ(probe_field(path, input, stream, "nb_read_frames"), std::to_string(FRAMES));
      // Lossless outputs against the composite byte for byte (±1); lossy
      // ones by the brightness of each frame, as codecs are measured.
      const std::vector<uint8_t> &ref = out.lossless ? ref_video : ref_luma;
      std::vector<uint8_t> got = decode_video(path, input, out.lossless ? "rgb24" : "gray");
      ASSERT_EQ(got.size(), ref.size());
      size_t frame = ref.size() / FRAMES;
      double worst = 99;
      int worst_diff = 0;
      for (int f = 0; f < FRAMES; f++) {
        const uint8_t *a = &ref[f * frame], *b = &got[f * frame];
        worst = std::min(worst, mediatest::psnr(a, b, frame));
        for (size_t i = 0; i < frame; i++) worst_diff = std::max(worst_diff, abs(a[i] - b[i]));
      }
      if (out.lossless)
        EXPECT_LE(worst_diff, 1) << "worst frame " << worst << " dB";
      else
        EXPECT_GE(worst, 40.0);
      stream++;
    }
    if (out.audio) {
      EXPECT_EQ(probe_field(path, input, stream, "codec_type"), "audio");
      EXPECT_EQ(probe_field(path, input, stream, "sample_rate"), std::to_string(RATE));
      EXPECT_EQ(probe_field(path, input, stream, "channels"), "2");
      std::vector<int16_t> got = samples_of(
          mediatest::decode(path, "-map 0:a -f s16le -acodec pcm_s16le -ac 2 -ar 48000"));
      EXPECT_GE(snr(ref_audio, got), 60.0);
    }
    double duration = atof(probe_field(path, input, -1, "duration").c_str());
    EXPECT_NEAR(duration, SECONDS, 1e-6);
  }
}

// Samples FROM..TO of the tones' combination, both channels.
std::vector<int16_t> slice(const std::vector<int16_t> &all, int64_t from, int64_t to) {
  return std::vector<int16_t>(all.begin() + from * 2, all.begin() + to * 2);
}

std::vector<int16_t> read_sound(const std::string &path) {
  std::vector<uint8_t> bytes;
  vztest::read_file(path, bytes);
  return samples_of(bytes);
}

TEST_F(RenderJob, LabelSplittingWritesAFilePerLabel) {
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.edl.labels->toggle_label(3, 3);
  project.edl.labels->toggle_label(7, 7);
  const Output wav = outputs[4];
  Asset *asset = output_asset(dir.file("part00.wav"), wav);
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_LABEL_FILES, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);

  std::vector<int16_t> all = read_sound(sound);
  const struct {
    const char *file;
    double start, end;
  } parts[] = {{"part00.wav", 0, 3}, {"part01.wav", 3, 7}, {"part02.wav", 7, 10}};
  for (auto &part : parts) {
    SCOPED_TRACE(part.file);
    std::string path = dir.file(part.file);
    EXPECT_NEAR(atof(probe_field(path, "", -1, "duration").c_str()), part.end - part.start, 1e-6);
    std::vector<int16_t> got =
        samples_of(mediatest::decode(path, "-f s16le -acodec pcm_s16le -ac 2"));
    EXPECT_GE(snr(slice(all, (int64_t)(part.start * RATE), (int64_t)(part.end * RATE)), got), 60.0);
  }
  EXPECT_NE(access(dir.file("part03.wav").c_str(), F_OK), 0);
}

// A range inside the project with a preroll: the second before it is
// rendered to settle the effects and thrown away.
TEST_F(RenderJob, PrerollIsRenderedButNotWritten) {
  std::vector<uint8_t> ref_video;
  ASSERT_TRUE(vztest::read_file(reference, ref_video));
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.preferences.renderfarm_preroll = 1;
  project.edl.local_session->set_inpoint(2);
  project.edl.local_session->set_outpoint(8);
  Asset *asset = output_asset(dir.file("middle.mov"), outputs[0]);
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_IN_OUT_POINTS), 0);
  Garbage::delete_object(asset);
  std::string path = dir.file("middle.mov");
  EXPECT_EQ(probe_field(path, "", 0, "nb_read_frames"), "150");
  EXPECT_NEAR(atof(probe_field(path, "", -1, "duration").c_str()), 6, 1e-6);
  std::vector<uint8_t> got = decode_video(path, "", "rgb24");
  size_t frame = (size_t)W * H * 3;
  ASSERT_EQ(got.size(), 150 * frame);
  int worst = 0;
  for (size_t i = 0; i < got.size(); i++)
    worst = std::max(worst, abs(got[i] - ref_video[50 * frame + i]));
  EXPECT_LE(worst, 1);
  std::vector<int16_t> audio =
      samples_of(mediatest::decode(path, "-map 0:a -f s16le -acodec pcm_s16le -ac 2"));
  EXPECT_GE(snr(slice(read_sound(sound), 2 * RATE, 8 * RATE), audio), 60.0);
}

// One untouched MJPEG track into a movie of the same codec: the stored
// frames are copied, not decoded and coded again.
TEST_F(RenderJob, AnUneditedTrackIsCopiedWithoutDecoding) {
  vztest::TempDir dir;
  Project project;
  ASSERT_TRUE(project.add_track(1, sources->mjpeg));
  Asset *asset = output_asset(dir.file("copy.mov"), outputs[1]);
  snprintf(asset->vcodec, sizeof(asset->vcodec), "jpeg");
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  EXPECT_EQ(render.frames_copied, FRAMES);
  EXPECT_EQ(render.frames_rendered, 0);
  auto md5s = [](const std::string &path) {
    std::string out;
    vztest::run_command(
        "ffmpeg -nostdin -v error -i " + q(path) + " -map 0:v -c copy -f framemd5 - | grep -v '^#'",
        &out);
    return out;
  };
  std::string source = md5s(sources->mjpeg), copy = md5s(dir.file("copy.mov"));
  EXPECT_EQ(std::count(copy.begin(), copy.end(), '\n'), FRAMES);
  // The packets' checksums, column 6 of each line, are the source's.
  auto sums = [](const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      out.push_back(line.substr(line.rfind(',') + 1));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  };
  EXPECT_EQ(sums(source), sums(copy));

  // With the fade lowered the frames need rendering, and are rendered.
  Project faded;
  Track *track = faded.add_track(1, sources->mjpeg);
  ASSERT_TRUE(track);
  Project::set_fade(track, 50);
  asset = output_asset(dir.file("faded.mov"), outputs[1]);
  snprintf(asset->vcodec, sizeof(asset->vcodec), "jpeg");
  Render again(nullptr);
  again.set_environment(&faded.preferences, nullptr);
  EXPECT_EQ(again.render(1, asset, &faded.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  EXPECT_EQ(again.frames_copied, 0);
  EXPECT_EQ(again.frames_rendered, FRAMES);
}

// A source whose stored frames are cut short: a frame that cannot be read
// for copying is never lost quietly; either every frame is in the output
// or the render says it failed.
TEST_F(RenderJob, AFrameThatCannotBeCopiedIsNotLost) {
  vztest::TempDir dir;
  // The index first, so that cutting the end leaves it whole.
  std::string whole = dir.file("whole.mov"), broken = dir.file("broken.mov");
  ASSERT_TRUE(mediatest::ffmpeg("-i " + q(sources->mjpeg) + " -c copy -movflags faststart", whole));
  std::string data;
  ASSERT_TRUE(vztest::read_file(whole, data));
  ASSERT_TRUE(vztest::write_file(broken, data.substr(0, data.size() * 7 / 10)));
  Project project;
  ASSERT_TRUE(project.add_track(1, broken));
  Asset *asset = output_asset(dir.file("copy.mov"), outputs[1]);
  snprintf(asset->vcodec, sizeof(asset->vcodec), "jpeg");
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  int result = render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT);
  Garbage::delete_object(asset);
  EXPECT_GT(render.frames_copied, 0);
  if (!result) {
    EXPECT_EQ(render.frames_copied + render.frames_rendered, FRAMES);
    EXPECT_EQ(probe_field(dir.file("copy.mov"), "", 0, "nb_read_frames"), std::to_string(FRAMES));
  }
}

TEST_F(RenderJob, FailuresAndCancelsAreNotReportedAsDone) {
  vztest::TempDir dir;
  Project project;
  make_project(project);
  struct Case {
    const char *name;
    std::string path;
    int cancel;
  } cases[] = {
      {"a folder that does not exist", dir.file("missing/out.mov"), 0},
      {"cancelled", dir.file("cancelled.mov"), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Asset *asset = output_asset(c.path, outputs[0]);
    Render render(nullptr);
    render.set_environment(&project.preferences, nullptr);
    render.batch_cancelled = c.cancel;
    EXPECT_NE(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
    Garbage::delete_object(asset);
  }

  // An existing output is not overwritten without the question, which
  // without a window is answered no.
  std::string kept = dir.file("kept.wav");
  ASSERT_TRUE(vztest::write_file(kept, std::string("keep me")));
  Asset *asset = output_asset(kept, outputs[4]);
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_NE(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  std::string after;
  ASSERT_TRUE(vztest::read_file(kept, after));
  EXPECT_EQ(after, "keep me");
}

TEST_F(RenderJob, AJpegSequenceIsReadByImageMagick) {
  VZ_REQUIRE_PROGRAM("identify");
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.edl.local_session->set_inpoint(0);
  project.edl.local_session->set_outpoint(0.2);
  Asset *asset = output_asset(dir.file("still000000.jpg"), outputs[6]);
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_IN_OUT_POINTS), 0);
  Garbage::delete_object(asset);
  for (int n = 0; n < 5; n++) {
    char name[32];
    snprintf(name, sizeof(name), "still%06d.jpg", n);
    std::string out;
    EXPECT_EQ(vztest::run_command("identify -format '%m %w %h' " + q(dir.file(name)), &out), 0);
    EXPECT_EQ(out, "JPEG 160 120") << name;
  }
  EXPECT_NE(access(dir.file("still000005.jpg").c_str(), F_OK), 0);
}

// With a main controller (and no window) the rendered file is loaded into
// the project by the chosen insertion strategy and the step is undone as
// "render"; "Insert nothing" leaves the project alone.
TEST_F(RenderJob, TheRenderedFileIsPastedAsOneUndoStep) {
  vztest::TempDir home;
  const char *old_home = getenv("HOME");
  std::string kept_home = old_home ? old_home : "";
  setenv("HOME", home.path().c_str(), 1);
  for (int load_mode : {LOADMODE_NEW_TRACKS, LOADMODE_NOTHING}) {
    SCOPED_TRACE(load_mode);
    vztest::TestMWindow mw;
    Project project(mw.edl);
    ASSERT_TRUE(project.add_track(1, sources->base));
    ASSERT_TRUE(project.add_track(0, sources->tone1));
    mw.preferences->renderfarm_preroll = 0;
    int tracks_before =
        (mw.edl->tracks->total_audio_tracks() + mw.edl->tracks->total_video_tracks());
    Asset *asset = output_asset(home.file("pasted.mov"), outputs[0]);
    Render render(&mw);
    render.load_mode = load_mode;
    EXPECT_EQ(render.render(0, asset, mw.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
    Garbage::delete_object(asset);
    // The status bar tells the render is done, and how long it took.
    ASSERT_FALSE(mw.statuses.empty());
    EXPECT_EQ(mw.statuses.back().rfind("Rendering took ", 0), 0u) << mw.statuses.back();
    if (load_mode == LOADMODE_NOTHING) {
      EXPECT_EQ((mw.edl->tracks->total_audio_tracks() + mw.edl->tracks->total_video_tracks()),
                tracks_before);
      EXPECT_FALSE(mw.edl->assets->get_asset(home.file("pasted.mov").c_str()));
    } else {
      // A video and two audio tracks of the new file below the old ones.
      EXPECT_EQ((mw.edl->tracks->total_audio_tracks() + mw.edl->tracks->total_video_tracks()),
                tracks_before + 3);
      Asset *pasted = mw.edl->assets->get_asset(home.file("pasted.mov").c_str());
      ASSERT_TRUE(pasted);
      EXPECT_EQ(pasted->video_length, FRAMES);
      ASSERT_TRUE(mw.undo->undo_stack.last);
      EXPECT_STREQ(mw.undo->undo_stack.last->description, "render");
    }
    unlink(home.file("pasted.mov").c_str());
  }
  if (old_home)
    setenv("HOME", kept_home.c_str(), 1);
  else
    unsetenv("HOME");
}

// With the render farm switched on and no node to share with, this machine
// renders every part of the one-file plan; the Ogg parts are joined into
// the output, as long as the project.
TEST_F(RenderJob, FarmPartsOfOggAreJoinedIntoTheOutput) {
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.preferences.use_renderfarm = 1;
  project.preferences.renderfarm_job_count = 3;
  Asset *asset = output_asset(dir.file("joined.ogg"), outputs[0]);
  asset->format = FILE_OGG;
  asset->theora_fix_bitrate = 0;
  asset->theora_quality = 40;
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  std::string path = dir.file("joined.ogg");
  EXPECT_NEAR(atof(probe_field(path, "", -1, "duration").c_str()), SECONDS, 0.05);
  EXPECT_EQ(probe_field(path, "", 0, "nb_read_frames"), std::to_string(FRAMES));
  EXPECT_EQ(render.frames_rendered, FRAMES);
  // The parts are gone once joined.
  std::string listed;
  vztest::run_command("ls " + q(dir.path()), &listed);
  EXPECT_EQ(listed, "joined.ogg\n");
}

}  // namespace
