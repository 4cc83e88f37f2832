// Output file numbering, the farm strategy rule, and the packaging engines
// that plan a one-file farm job: the default engine's packages cover the
// range exactly, and Ogg parts rendered from its plan join into one file
// that ffprobe measures as long as the range.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/fileogg.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/packagingengine.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace {

TEST(RenderNumbering, NumberIsFoundAndReplacedInTheLastComponent) {
  struct Case {
    const char *path;
    int min_digits;
    int number_start, current_number, total_digits;
    int replace_with;
    const char *expect;
  } cases[] = {
      {"/v/take000.mov", 2, 7, 0, 3, 2, "/v/take002.mov"},
      // No '0' in the name: appended with the minimum width, from 1.
      {"/v/movie.mov", 2, 12, 1, 2, 1, "/v/movie.mov01"},
      // Digits that do not start with '0' are not a number.
      {"/v/clip7.mov", 3, 12, 1, 3, 5, "/v/clip7.mov005"},
      // A wider number keeps its width.
      {"/v/a0000.mov", 2, 4, 0, 4, 12, "/v/a0012.mov"},
      // A number outgrowing its width widens the path.
      {"/v/take09.mov", 2, 7, 9, 2, 100, "/v/take100.mov"},
      // A run shorter than the minimum is not taken either.
      {"/v/take0.mov", 2, 12, 1, 2, 3, "/v/take0.mov03"},
      // Zeros in the folders do not count, nor without any '/'.
      {"/v0/a.mov", 3, 9, 1, 3, 7, "/v0/a.mov007"},
      {"take000.mov", 3, 11, 1, 3, 4, "take000.mov004"},
      // A '%' is copied like any character.
      {"/v/50%_000.png", 3, 7, 0, 1, 0, nullptr},
      {"/v/a%d000.png", 3, 6, 0, 3, 41, "/v/a%d041.png"},
      // The number runs to the end of the path.
      {"/v/frame000", 3, 8, 0, 3, 999, "/v/frame999"},
  };
  for (const Case &c : cases) {
    int current = -5, start = -5, digits = -5;
    Render::get_starting_number(c.path, current, start, digits, c.min_digits);
    if (!c.expect) {
      // The first '0' is in "50": a run of one digit, below the minimum.
      EXPECT_EQ(start, (int)strlen(c.path)) << c.path;
      EXPECT_EQ(current, 1) << c.path;
      EXPECT_EQ(digits, 3) << c.path;
      continue;
    }
    EXPECT_EQ(start, c.number_start) << c.path;
    EXPECT_EQ(current, c.current_number) << c.path;
    EXPECT_EQ(digits, c.total_digits) << c.path;
    char out[RENDER_PATH_SIZE];
    Render::create_filename(out, c.path, c.replace_with, digits, start);
    EXPECT_STREQ(out, c.expect) << c.path;
  }
}

TEST(RenderNumbering, OutputIsBoundedAndPositionsAreClamped) {
  std::string longpath = "/" + std::string(RENDER_PATH_SIZE + 100, 'a') + "000";
  int current, start, digits;
  Render::get_starting_number(longpath.c_str(), current, start, digits, 3);
  char out[RENDER_PATH_SIZE + 8];
  memset(out, 'x', sizeof(out));
  Render::create_filename(out, longpath.c_str(), 5, digits, start);
  EXPECT_EQ(strlen(out), (size_t)RENDER_PATH_SIZE - 1);
  EXPECT_EQ(out[RENDER_PATH_SIZE], 'x');
  // A start past the end appends; a run past the end stops there.
  Render::create_filename(out, "/v/a.mov", 3, 2, 500);
  EXPECT_STREQ(out, "/v/a.mov03");
  Render::create_filename(out, "/v/a00", 7, 9, 4);
  EXPECT_STREQ(out, "/v/a000000007");
}

TEST(RenderStrategy, FarmSwitchMapsLocalAndFarmForms) {
  const int cases[][3] = {
      // strategy, farm on, result
      {STRATEGY_ONE_FILE, 1, STRATEGY_FARM_ONE_FILE},
      {STRATEGY_LABEL_FILES, 1, STRATEGY_FARM_LABEL_FILES},
      {STRATEGY_FARM_ONE_FILE, 1, STRATEGY_FARM_ONE_FILE},
      {STRATEGY_FARM_ONE_FILE, 0, STRATEGY_ONE_FILE},
      {STRATEGY_FARM_LABEL_FILES, 0, STRATEGY_LABEL_FILES},
      {STRATEGY_ONE_FILE, 0, STRATEGY_ONE_FILE},
      {STRATEGY_BACKGROUND, 1, STRATEGY_BACKGROUND},
      {STRATEGY_BACKGROUND, 0, STRATEGY_BACKGROUND},
  };
  for (auto &c : cases) EXPECT_EQ(Render::fix_strategy(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// A project and output at 25 fps and 48 kHz, and farm preferences.
struct FarmJob {
  FarmJob(const std::string &path, int jobs, int nodes) {
    edl.create_objects();
    edl.session->frame_rate = 25;
    edl.session->sample_rate = 48000;
    asset = new Asset(path.c_str());
    asset->frame_rate = 25;
    asset->sample_rate = 48000;
    asset->audio_data = 1;
    asset->video_data = 1;
    preferences.renderfarm_job_count = jobs;
    preferences.renderfarm_preroll = 0.5;
    for (int i = 0; i < nodes; i++) preferences.add_node("node", 400 + i, 1, 0);
    preferences.add_node("off", 500, 0, 0);
  }
  ~FarmJob() { Garbage::delete_object(asset); }

  EDL edl;
  Asset *asset;
  Preferences preferences;
};

// Hands out every package and checks that they tile START..END exactly.
std::vector<RenderPackage *> hand_out(PackagingEngine *engine, FarmJob &job, double start,
                                      double end, double rate) {
  std::vector<RenderPackage *> out;
  int64_t audio = llround(start * 48000), video = llround(start * 25);
  while (RenderPackage *p = engine->get_package_single_farm(rate, -1, 0)) {
    EXPECT_EQ(p->audio_start, audio);
    EXPECT_EQ(p->video_start, video);
    EXPECT_GE(p->audio_end, p->audio_start);
    EXPECT_EQ(p->audio_do, 1);
    EXPECT_EQ(p->video_do, 1);
    audio = p->audio_end;
    video = p->video_end;
    out.push_back(p);
    if (out.size() > 100) break;
  }
  EXPECT_EQ(audio, llround(end * 48000));
  EXPECT_EQ(video, llround(end * 25));
  (void)job;
  return out;
}

TEST(PackagingEngineDefault, PackagesTileTheRangeAndAreNumberedFromThePath) {
  vztest::TempDir dir;
  FarmJob job(dir.file("out000.mov"), 3, 1);
  PackagingEngineDefault engine;
  ASSERT_EQ(engine.create_packages_single_farm(&job.edl, &job.preferences, job.asset, 1.0, 9.0), 0);
  ArrayList<char *> paths;
  engine.get_package_paths(&paths);
  // One package per job and per enabled node.
  ASSERT_EQ(paths.total, 4);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(paths.values[i], dir.file("out00" + std::to_string(i) + ".mov"));
  paths.remove_all_objects();
  EXPECT_EQ(engine.get_progress_max(), 8 * 48000 + 48000);

  // No rates measured: the planned length, the last job taking the rest.
  std::vector<RenderPackage *> got = hand_out(&engine, job, 1.0, 9.0, 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0]->audio_end - got[0]->audio_start, llround(8.0 / 3 * 48000));
  EXPECT_STREQ(got[0]->path, dir.file("out000.mov").c_str());
  EXPECT_EQ(engine.packages_are_done(), 0);
}

TEST(PackagingEngineDefault, FasterRenderersGetLongerPackages) {
  vztest::TempDir dir;
  FarmJob job(dir.file("out.mov"), 2, 2);
  job.preferences.set_rate(10, 0);
  job.preferences.set_rate(30, 1);
  PackagingEngineDefault engine;
  ASSERT_EQ(engine.create_packages_single_farm(&job.edl, &job.preferences, job.asset, 0, 8.0), 0);
  // The average of the nodes is 20: a renderer at 30 gets 1.5 times the
  // planned 4 s.
  RenderPackage *p = engine.get_package_single_farm(30, 1, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->audio_end, 6 * 48000);
  EXPECT_EQ(p->video_end, 6 * 25);
  // Appended numbers when the path has none.
  EXPECT_STREQ(p->path, dir.file("out.mov001").c_str());
  // What is left is shared out; the range is never overrun.
  int64_t end = p->audio_end;
  while ((p = engine.get_package_single_farm(10, 0, 0))) {
    EXPECT_EQ(p->audio_start, end);
    EXPECT_LE(p->audio_end, 8 * 48000);
    end = p->audio_end;
  }
  EXPECT_EQ(end, 8 * 48000);
}

TEST(PackagingEngine, FormatChoosesTheEngine) {
  Asset *asset = new Asset("/tmp/x.ogg");
  for (int format : {FILE_OGG, FILE_MOV, FILE_PNG_LIST}) {
    asset->format = format;
    std::unique_ptr<PackagingEngine> engine(File::new_packaging_engine(asset));
    ASSERT_TRUE(engine);
    EXPECT_EQ(dynamic_cast<PackagingEngineOGG *>(engine.get()) != nullptr, format == FILE_OGG)
        << format;
  }
  Garbage::delete_object(asset);
}

const int W = 32, H = 16;

// Writes the package's range of a moving picture and a tone as Ogg.
void write_part(Asset *asset, RenderPackage *package) {
  asset->format = FILE_OGG;
  asset->channels = 1;
  asset->layers = 1;
  asset->width = W;
  asset->height = H;
  asset->theora_fix_bitrate = 0;
  asset->theora_quality = 40;
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
  ASSERT_EQ(file.start_audio_thread(1920, 2), 0);
  ASSERT_EQ(file.start_video_thread(1, GX_RGB888, 2, 0), 0);
  for (int64_t n = package->video_start; n < package->video_end; n++) {
    double **audio = file.get_audio_buffer();
    for (int i = 0; i < 1920; i++) audio[0][i] = sin((n * 1920.0 + i) / 20) / 4;
    ASSERT_EQ(file.write_audio_buffer(1920), 0);
    VFrame ***video = file.get_video_buffer();
    memset(video[0][0]->get_data(), (int)(n * 7), W * H * 3);
    ASSERT_EQ(file.write_video_buffer(1), 0);
  }
  ASSERT_EQ(file.stop_audio_thread(), 0);
  file.stop_video_thread();
  ASSERT_EQ(file.close_file(), 0);
}

TEST(PackagingEngine, OggPartsPlannedByTheEngineJoinIntoTheOutput) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  vztest::TempDir dir;
  std::string path = dir.file("film.ogg");
  FarmJob job(path, 3, 0);
  job.asset->format = FILE_OGG;
  std::unique_ptr<PackagingEngine> engine(File::new_packaging_engine(job.asset));
  ASSERT_EQ(engine->create_packages_single_farm(&job.edl, &job.preferences, job.asset, 0, 1.2), 0);
  ArrayList<char *> paths;
  engine->get_package_paths(&paths);
  ASSERT_EQ(paths.total, 3);
  // The parts lie beside the output, never on it.
  for (int i = 0; i < paths.total; i++) EXPECT_NE(std::string(paths.values[i]), path);
  paths.remove_all_objects();

  std::vector<RenderPackage *> got = hand_out(engine.get(), job, 0, 1.2, 0);
  ASSERT_EQ(got.size(), 3u);
  for (RenderPackage *p : got) {
    Asset *part = new Asset(p->path);
    part->frame_rate = 25;
    part->sample_rate = 48000;
    part->audio_data = part->video_data = 1;
    write_part(part, p);
    Garbage::delete_object(part);
  }
  ASSERT_EQ(engine->packages_are_done(), 0);
  for (RenderPackage *p : got) EXPECT_NE(access(p->path, F_OK), 0) << p->path;
  EXPECT_NEAR(atof(mediatest::ffprobe_field(path, -1, "duration").c_str()), 1.2, 0.01);
  EXPECT_EQ(mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24").size(), 30u * W * H * 3);
}

}  // namespace
