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

#include <memory>
#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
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
    // ffmpeg's composite: the upper track at half opacity over the lower.
    reference = sources->dir.file("reference.rgb");
    if (vztest::run_command(
            "ffmpeg -nostdin -y -v error -i " + q(sources->base) + " -i " + q(sources->top) +
            " -filter_complex '[1]format=rgba,colorchannelmixer=aa=0.5[o];"
            "[0][o]overlay=format=rgb' -frames:v " + std::to_string(FRAMES) +
            " -f rawvideo -pix_fmt rgb24 " + q(reference)) != 0)
      reference.clear();
    // sox's combination of the tones: each track on its own channel.
    sound = sources->dir.file("sound.raw");
    if (vztest::run_command("sox -M " + q(sources->tone1) + " " + q(sources->tone2) +
                            " -t s16 -e signed -b 16 " + q(sound)) != 0)
      sound.clear();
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
    Track *top = project.add_track(1, sources->top);
    ASSERT_TRUE(top);
    Project::set_fade(top, 50);
    ASSERT_TRUE(project.add_track(1, sources->base));
    ASSERT_TRUE(project.add_track(0, sources->tone1));
    ASSERT_TRUE(project.add_track(0, sources->tone2));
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
    {"PNG sequence", "frame000000.png", FILE_PNG_LIST, "", "", 1, 0, 1,
     "-f image2 -framerate 25", "frame%06d.png"},
    {"JPEG sequence", "frame000000.jpg", FILE_JPEG_LIST, "", "", 1, 0, 0,
     "-f image2 -framerate 25", "frame%06d.jpg"},
};

// The frames of PATH (after INPUT_ARGS) as raw PIX_FMT.
std::vector<uint8_t> decode_video(const std::string &path, const std::string &input_args,
                                  const std::string &pix_fmt) {
  vztest::TempDir tmp;
  std::string raw = tmp.file("v.raw");
  std::vector<uint8_t> got;
  if (vztest::run_command("ffmpeg -nostdin -y -v error " + input_args + " -i " + q(path) +
                          " -map 0:v -f rawvideo -pix_fmt " + pix_fmt + " " + q(raw)) == 0)
    vztest::read_file(raw, got);
  return got;
}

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
  std::vector<uint8_t> ref_luma = decode_video(
      reference, "-f rawvideo -pix_fmt rgb24 -s " + std::to_string(W) + "x" +
                     std::to_string(H) + " -framerate 25",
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
      std::vector<uint8_t> got =
          decode_video(path, input, out.lossless ? "rgb24" : "gray");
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

}  // namespace
