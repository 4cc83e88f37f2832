// The render-effect command's work without its windows: the range cut
// into output files at labels, and a real LADSPA amplifier run over the
// armed track into WAV files that sox reads back.
#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/menueffects.h"
#include "editor/plugins/pluginarray.h"
#include "editor/plugins/pluginserver.h"
#include "editor/render/render.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/plugins/ladspa_fixture.h"
#include "tests/editor/plugins/plugins_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

// Releases the asset when the scope ends, including when a failed ASSERT returns early. It goes
// through Garbage::delete_object, so the asset must not be deleted by hand as well.
struct AssetRelease {
  Asset *asset;
  ~AssetRelease() { Garbage::delete_object(asset); }
};

// +6 dB as a gain factor, as sox's vol 6dB applies it.
const double kGain6dB = 1.9952623149688795;

TEST(MenuEffectPackets, OneFileOrAFileAtEachLabelNeverPastTheRange) {
  vztest::TopEDL project;
  EDL &edl = project.edl;
  // Fixes the conversion from seconds to samples that the expected packets rely on: a label at 5
  // is sample 240000.
  edl.session->sample_rate = 48000;
  MenuAEffectThread thread(nullptr);
  // Labels, start and end are in seconds, packets in samples. A path without digits gets a number
  // added, from 001 on; one with digits keeps its number for the first file and counts up from it,
  // as a000.wav and a001.wav do.
  struct Case {
    const char *name;
    std::vector<double> labels;
    double start, end;
    int strategy;
    const char *path;
    std::vector<MenuEffectPacket> packets;
  } cases[] = {
      {"one file ignores labels",
       {5, 8},
       0,
       10,
       STRATEGY_ONE_FILE,
       "/out/take.wav",
       {{"/out/take.wav", 0, 480000}}},
      {"labels inside the range",
       {5, 8},
       0,
       10,
       STRATEGY_LABEL_FILES,
       "/out/take.wav",
       {{"/out/take.wav001", 0, 240000},
        {"/out/take.wav002", 240000, 384000},
        {"/out/take.wav003", 384000, 480000}}},
      // A label after the range's end must not carry the last file past it.
      {"label beyond the end",
       {1, 4},
       0,
       2.5,
       STRATEGY_LABEL_FILES,
       "/out/a000.wav",
       {{"/out/a000.wav", 0, 48000}, {"/out/a001.wav", 48000, 120000}}},
      {"labels before the start",
       {1, 2},
       3,
       4,
       STRATEGY_FARM_LABEL_FILES,
       "/out/b007.wav",
       {{"/out/b007.wav", 144000, 192000}}},
      {"label at the start",
       {3, 3.5},
       3,
       4,
       STRATEGY_LABEL_FILES,
       "/out/c.wav",
       {{"/out/c.wav001", 144000, 168000}, {"/out/c.wav002", 168000, 192000}}},
      {"empty range", {1}, 2, 2, STRATEGY_LABEL_FILES, "/out/d.wav", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    while (edl.labels->first) delete edl.labels->first;
    // The positions in each case are listed in rising order, and the labels are appended in that
    // order.
    for (double position : c.labels)
      edl.labels->append(new Label(&edl, edl.labels, position));
    // A label cuts the range when it lies strictly inside it. With labels at 3 and 3.5 and a range
    // of 3 to 4, the one at the start makes no empty file, and the cut at 3.5 gives 144000 to
    // 168000 and 168000 to 192000. An empty range gives no packets.
    std::vector<MenuEffectPacket> packets =
        thread.make_packets(&edl, c.path, thread.to_units(&edl, c.start, 0),
                            thread.to_units(&edl, c.end, 1), c.strategy);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(packets.size(), c.packets.size());
    for (size_t i = 0; i < packets.size(); i++) {
      EXPECT_EQ(packets[i].path, c.packets[i].path) << i;
      EXPECT_EQ(packets[i].start, c.packets[i].start) << i;
      EXPECT_EQ(packets[i].end, c.packets[i].end) << i;
    }
  }
}

// A project of one armed mono track holding SECONDS of a 1 kHz sine that
// sox made, and the amplifier of amp.so as the effect.
class MenuEffectRun : public ::testing::Test {
 protected:
  // Builds the run in the order its parts depend on: the sound file, the track that holds it, the
  // plug-in, the saved gain, the keyframe made from that gain, and last the description of the
  // output.
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("sox");
    VZ_REQUIRE_PROGRAM("soxi");
    VZ_REQUIRE_LADSPA("amp.so");
    input = dir.file("sine.wav");
    // A level of 0.4 leaves room for the gain: 0.4 times 1.995 is about 0.8, below full scale, so
    // neither the plug-in's output nor sox's reference clips.
    ASSERT_EQ(0,
              run_command("sox -n -r 48000 -c 1 -b 16 " + shell_quote(input) +
                          " synth 3 sine 1000 vol 0.4"));
    EDL &edl = project.edl;
    edl.session->sample_rate = 48000;
    Asset *asset = edl.assets->update(input.c_str());
    // Opened once and closed again, so a sound file the program can't open fails here and not in
    // the middle of a render.
    File probe;
    ASSERT_EQ(probe.open_file(nullptr, asset, 1, 0), 0);
    probe.close_file();
    track = edl.tracks->add_audio_track(0, nullptr);
    track->insert_asset(asset, 3.0, 0, 0);
    // Arms the track; the render works on armed tracks.
    track->record = 1;
    master = new PluginServer(vztest::ladspa_library("amp.so").c_str());
    ASSERT_EQ(master->open_plugin(1, nullptr, nullptr, nullptr, 0),
              PLUGINSERVER_OK);
    // The settings file below is named after this title with an underscore for the space, so
    // another title would leave the gain unread.
    ASSERT_STREQ(master->title, "Mono Amplifier");
    // The parameters of the run, as the effect's window leaves them.
    ASSERT_EQ(0, mkdir((home.path() + "/.razoz").c_str(), 0755));
    // The gain has to be on disk before the instance opens, because the instance picks it up from
    // there and save_data() then writes it into the keyframe that the tests pass to the render.
    GX_Hash settings(home.settings_file("Mono_Amplifier.rc").c_str());
    settings.update("GAIN", kGain6dB);
    ASSERT_EQ(settings.save(), 0);
    PluginServer instance(*master);
    instance.set_keyframe(&keyframe);
    ASSERT_EQ(instance.open_plugin(0, nullptr, &edl, nullptr, -1),
              PLUGINSERVER_OK);
    instance.save_data(&keyframe);
    instance.close_plugin();
    output = new Asset;
    // The same rate, width and channel count as the input, so the result can be compared with
    // sox's file sample by sample.
    output->format = FILE_WAV;
    output->audio_data = 1;
    output->channels = 1;
    output->sample_rate = 48000;
    output->bits = 16;
    output->is_signed = 1;
    output->byte_order = 1;
  }
  void TearDown() override {
    // TearDown also runs after a set-up that stopped early. Both pointers start as null: deleting
    // a null master does nothing, and output is tested first.
    delete master;
    if (output) Garbage::delete_object(output);
  }

  // The samples sox gives for the input from START for LENGTH samples at
  // +6 dB.
  std::vector<int16_t> expected(int64_t start, int64_t length) {
    // The reference file is overwritten on each call. -D turns off sox's dither, whose noise would
    // differ from the plug-in's plain rounding, and the "s" suffix makes trim count samples: "trim
    // 12000s 120000s" takes 120000 samples from sample 12000.
    std::string reference = dir.file("reference.wav");
    EXPECT_EQ(0, run_command("sox -D " + shell_quote(input) + " " +
                             shell_quote(reference) + " trim " +
                             std::to_string(start) + "s " +
                             std::to_string(length) + "s vol 6dB"));
    vztest::Wav wav;
    EXPECT_TRUE(vztest::read_wav(reference, wav));
    return wav.samples;
  }
  int64_t soxi_samples(const std::string &path) {
    // If soxi fails the text stays empty and atoll gives 0, which then shows up as a wrong length.
    std::string out;
    run_command("soxi -s " + shell_quote(path), &out);
    return atoll(out.c_str());
  }
  // START is a position in the input, not in the file at PATH, whose first sample must match it.
  // The length is checked by soxi as well as by the WAV reader. A failed ASSERT leaves this helper
  // but not the test that called it.
  void expect_samples(const std::string &path, int64_t start, int64_t length) {
    EXPECT_EQ(soxi_samples(path), length) << path;
    vztest::Wav wav;
    ASSERT_TRUE(vztest::read_wav(path, wav)) << path;
    std::vector<int16_t> want = expected(start, length);
    // The loop indexes both lists by the size of one, so the sizes must agree before it runs.
    ASSERT_EQ(wav.samples.size(), want.size()) << path;
    int worst = 0;
    for (size_t i = 0; i < want.size(); i++)
      worst = std::max(worst, abs((int)wav.samples[i] - (int)want[i]));
    // The plug-in and sox each round to 16 bits in their own way, so a difference of one step is
    // allowed.
    EXPECT_LE(worst, 1) << path;
  }

  // Members are destroyed in reverse order, so the temporary home and folder, declared first,
  // outlast the project and the other members.
  vztest::TempHome home;
  vztest::TempDir dir;
  vztest::TopEDL project;
  std::string input;
  Track *track = nullptr;
  PluginServer *master = nullptr;
  KeyFrame keyframe;
  Asset *output = nullptr;
  Preferences preferences;
};

TEST_F(MenuEffectRun, RealtimeRunWritesOneSecondFragmentsOfThePluginsOutput) {
  MenuAEffectThread thread(nullptr);
  EDL *edl = &project.edl;
  std::string path = dir.file("amplified.wav");
  // 0.25 s and 2.75 s become samples 12000 and 132000, a range of 120000. Strategy 0 puts it into
  // one file and ignores labels.
  std::vector<MenuEffectPacket> packets =
      thread.make_packets(edl, path.c_str(), thread.to_units(edl, 0.25, 0),
                          thread.to_units(edl, 2.75, 1), 0);
  ASSERT_EQ(packets.size(), 1u);
  Asset *result = new Asset;
  AssetRelease release{result};
  APluginArray array;
  // Starts at -1, so the 0 expected later has to come from render_packet().
  int error = -1;
  ASSERT_EQ(MenuEffectThread::render_packet(nullptr, &preferences, edl, &array,
                                            master, &keyframe, packets[0],
                                            output, result, &error),
            0);
  EXPECT_EQ(error, 0);
  // The range is worked through a second at a time, and the last step takes the rest: 48000 +
  // 48000 + 24000 = 120000.
  ASSERT_EQ(array.fragments.total, 3);
  EXPECT_EQ(array.fragments.values[0], 48000);
  EXPECT_EQ(array.fragments.values[1], 48000);
  EXPECT_EQ(array.fragments.values[2], 24000);
  EXPECT_EQ(result->audio_length, 120000);
  // The file begins with the input's sample 12000, so the range must not be written from the start
  // of the project.
  expect_samples(path, 12000, 120000);
}

TEST_F(MenuEffectRun, LabelFilesEachHoldTheirPartOfTheRange) {
  EDL *edl = &project.edl;
  edl->labels->append(new Label(edl, edl->labels, 0.5));
  edl->labels->append(new Label(edl, edl->labels, 1.5));
  // Beyond the selection: the last file still ends with the selection.
  edl->labels->append(new Label(edl, edl->labels, 2.5));
  MenuAEffectThread thread(nullptr);
  std::string path = dir.file("part000.wav");
  // Strategy 1 cuts at labels. Those at 0.5 and 1.5 s are samples 24000 and 72000, and the
  // selection ends at 96000, which gives parts of 24000, 48000 and 24000 samples.
  std::vector<MenuEffectPacket> packets = thread.make_packets(
      edl, path.c_str(), 0, thread.to_units(edl, 2.0, 1), 1);
  ASSERT_EQ(packets.size(), 3u);
  const int64_t starts[] = {0, 24000, 72000}, lengths[] = {24000, 48000, 24000};
  for (size_t i = 0; i < packets.size(); i++) {
    // A fresh asset and array for each part, so nothing is carried over from the part before. The
    // array is declared last and so is destroyed before the asset is released.
    Asset *result = new Asset;
    AssetRelease release{result};
    APluginArray array;
    ASSERT_EQ(MenuEffectThread::render_packet(nullptr, &preferences, edl,
                                              &array, master, &keyframe,
                                              packets[i], output, result),
              0);
    expect_samples(dir.file("part00" + std::to_string(i) + ".wav"), starts[i],
                   lengths[i]);
  }
  // A fourth file would mean that the label at 2.5 s, outside the selection, had still made a cut.
  EXPECT_NE(access(dir.file("part003.wav").c_str(), F_OK), 0);
}

TEST_F(MenuEffectRun, AFileThatWillNotOpenIsReportedAndNothingRuns) {
  EDL *edl = &project.edl;
  Asset *result = new Asset;
  AssetRelease release{result};
  APluginArray array;
  // The folder is never created, so the output file can't be opened for writing.
  MenuEffectPacket packet{dir.file("missing/folder/out.wav"), 0, 48000};
  EXPECT_EQ(MenuEffectThread::render_packet(nullptr, &preferences, edl, &array,
                                            master, &keyframe, packet, output,
                                            result),
            1);
  // An empty array shows that the render gave up before it set up a plug-in.
  EXPECT_EQ(array.total, 0);
}

// The video command's array: the pass-through effect over frames 2 to 5
// of a movie ffmpeg made writes those three frames, one per step, equal
// to the source as ffmpeg decodes both.
TEST(MenuEffectVideoRun, OneFramePerStepEqualToTheSource) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::Master master("passthrough");
  ASSERT_EQ(master.result, PLUGINSERVER_OK);
  vztest::TempDir dir;
  std::string source = dir.file("source.mov"), path = dir.file("passed.mov");
  // 0.8 s at 10 frames a second is 8 frames. They are stored as uncompressed RGB, so the
  // comparison at the end is not blurred by a lossy codec.
  ASSERT_EQ(
      0,
      run_command(
          "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=64x48:rate=10 "
          "-t 0.8 -c:v rawvideo -pix_fmt rgb24 -f mov " +
          shell_quote(source)));
  vztest::TopEDL project;
  EDL *edl = &project.edl;
  // Rate and size equal the source's, so a frame of the project is a frame of the movie and no
  // scaling alters the pixels.
  edl->session->frame_rate = 10;
  edl->session->output_w = 64;
  edl->session->output_h = 48;
  Asset *asset = edl->assets->update(source.c_str());
  File probe;
  ASSERT_EQ(probe.open_file(nullptr, asset, 1, 0), 0);
  probe.close_file();
  Track *track = edl->tracks->add_video_track(0, nullptr);
  track->insert_asset(asset, 0.8, 0, 0);
  track->record = 1;
  Asset *output = new Asset;
  AssetRelease release_output{output};
  output->format = FILE_MOV;
  output->video_data = 1;
  output->layers = 1;
  output->width = 64;
  output->height = 48;
  output->frame_rate = 10;
  // A QuickTime codec code is four characters long, so the trailing space is part of it.
  snprintf(output->vcodec, sizeof(output->vcodec), "%s", "raw ");
  Asset *result = new Asset;
  AssetRelease release_result{result};
  KeyFrame keyframe;
  Preferences preferences;
  VPluginArray array;
  // Positions are frames here, not samples, and the end is exclusive: 2 to 5 means frames 2, 3 and
  // 4.
  MenuEffectPacket packet{path, 2, 5};
  ASSERT_EQ(MenuEffectThread::render_packet(nullptr, &preferences, edl, &array,
                                            &master.server, &keyframe, packet,
                                            output, result),
            0);
  ASSERT_EQ(array.fragments.total, 3);
  // Video advances a frame at a time, where the audio array above took a second per step.
  for (int i = 0; i < 3; i++) EXPECT_EQ(array.fragments.values[i], 1);
  std::string frames;
  // -count_frames has ffprobe decode the stream and count what it gets, so the number does not
  // rest on the file's header.
  run_command(
      "ffprobe -v error -count_frames -select_streams v -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
          shell_quote(path),
      &frames);
  EXPECT_EQ(atoi(frames.c_str()), 3);
  // Source frames 2..4 against the output, compared by ffmpeg.
  std::string psnr;
  // trim keeps source frames 2 to 4, and setpts restarts their time at zero so that they pair with
  // the output's first three. psnr writes its result to the log, hence 2>&1. Identical frames give
  // "inf"; a figure above 40 dB passes too. Without a match the text is empty, find() + 1 wraps to
  // 0, atof gives 0 and the check fails.
  run_command("ffmpeg -nostdin -v info -i " + shell_quote(path) + " -i " +
                  shell_quote(source) +
                  " -filter_complex "
                  "'[1:v]trim=start_frame=2:end_frame=5,setpts=PTS-STARTPTS[r];"
                  "[0:v][r]psnr' -f null - 2>&1 | grep -o 'average:[a-z0-9.]*'",
              &psnr);
  EXPECT_TRUE(psnr.find("average:inf") != std::string::npos ||
              atof(psnr.c_str() + psnr.find(':') + 1) > 40)
      << psnr;
}

}  // namespace
