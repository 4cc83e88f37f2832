// The package dispatcher's plans: one file, a file per label, the farm's
// one file shared by 20 jobs and 3 nodes, and background fragments sized by
// the renderers' rates; rates that are not finite or not positive count as
// not measured; existing files are not overwritten unasked.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/preferences.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace {

const int FPS = 25, RATE = 48000;

// A project at 25 fps and 48 kHz with labels, and its output asset.
struct Job {
  explicit Job(const std::string &path, std::vector<double> labels = {}) {
    mediatest::init_globals();
    edl.create_objects();
    edl.session->frame_rate = FPS;
    edl.session->sample_rate = RATE;
    for (double at : labels) edl.labels->toggle_label(at, at);
    GX_Hash empty;
    preferences.load_defaults(&empty);
    preferences.renderfarm_preroll = 0.5;
    asset = new Asset(path.c_str());
    asset->frame_rate = FPS;
    asset->sample_rate = RATE;
    asset->audio_data = 1;
    asset->video_data = 1;
  }
  ~Job() { Garbage::delete_object(asset); }

  // Every package handed out at RATE frames per second.
  std::vector<RenderPackage> hand_out(double rate, int node = -1) {
    std::vector<RenderPackage> out;
    while (RenderPackage *p = dispatcher.get_package(rate, node, 1)) {
      out.push_back(*p);
      if (out.size() > 1000) break;
    }
    return out;
  }

  EDL edl;
  Preferences preferences;
  Asset *asset;
  PackageDispatcher dispatcher;
};

// The packages cover START..END (seconds) without a gap or an overlap.
void expect_tiling(const std::vector<RenderPackage> &packages, double start, double end) {
  int64_t audio = llround(start * RATE), video = llround(start * FPS);
  for (const RenderPackage &p : packages) {
    EXPECT_EQ(p.audio_start, audio);
    EXPECT_EQ(p.video_start, video);
    EXPECT_GT(p.audio_end, p.audio_start);
    EXPECT_EQ(p.audio_do, 1);
    EXPECT_EQ(p.video_do, 1);
    audio = p.audio_end;
    video = p.video_end;
  }
  EXPECT_EQ(audio, llround(end * RATE));
  EXPECT_EQ(video, llround(end * FPS));
}

TEST(PackageDispatcher, LabelFilesAreCutAtTheLabelsInsideTheRange) {
  struct Case {
    const char *name;
    std::vector<double> labels;
    double start, end;
    // The package ends, in seconds.
    std::vector<double> ends;
  } cases[] = {
      {"no label", {}, 0, 10, {10}},
      {"labels inside", {3, 7}, 0, 10, {3, 7, 10}},
      // Within 0.001 s of the start, or before it: no boundary.
      {"label at the start", {2.0005, 6}, 2, 10, {6, 10}},
      {"label before the start", {1, 6}, 2, 10, {6, 10}},
      // After the end: the package ends at the end and the walk stops.
      {"label after the end", {4, 12}, 0, 8, {4, 8}},
      {"label at the end", {4, 8}, 0, 8, {4, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vztest::TempDir dir;
    Job job(dir.file("take.wav"), c.labels);
    ASSERT_EQ(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences,
                                             STRATEGY_LABEL_FILES, job.asset, c.start, c.end, 0),
              0);
    std::vector<RenderPackage> got = job.hand_out(0);
    ASSERT_EQ(got.size(), c.ends.size());
    expect_tiling(got, c.start, c.end);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].audio_end, llround(c.ends[i] * RATE)) << i;
      // Two digits appended and counted from 1.
      char expect[64];
      snprintf(expect, sizeof(expect), "take.wav%02d", (int)i + 1);
      EXPECT_EQ(std::string(got[i].path), dir.file(expect));
    }
    EXPECT_EQ(job.dispatcher.get_total_packages(), (int)c.ends.size());
    // The progress counts the range and each package's preroll.
    EXPECT_EQ(job.dispatcher.get_progress_max(),
              llround((c.end - c.start) * RATE) + llround(c.ends.size() * 0.5 * RATE));
    // One asset per package, of its path and length.
    ArrayList<Asset *> *assets = job.dispatcher.get_asset_list();
    ASSERT_EQ(assets->total, (int)got.size());
    for (int i = 0; i < assets->total; i++) {
      EXPECT_STREQ(assets->values[i]->path, got[i].path);
      EXPECT_EQ(assets->values[i]->audio_length, got[i].audio_end - got[i].audio_start);
      EXPECT_EQ(assets->values[i]->video_length, got[i].video_end - got[i].video_start);
      Garbage::delete_object(assets->values[i]);
    }
    delete assets;
  }
}

TEST(PackageDispatcher, OneFileIsOnePackageOfTheOutputPath) {
  vztest::TempDir dir;
  Job job(dir.file("movie.mov"), {3});
  ASSERT_EQ(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences, STRATEGY_ONE_FILE,
                                           job.asset, 1, 9, 0),
            0);
  std::vector<RenderPackage> got = job.hand_out(0);
  ASSERT_EQ(got.size(), 1u);
  expect_tiling(got, 1, 9);
  EXPECT_EQ(std::string(got[0].path), dir.file("movie.mov"));
}

// 20 jobs and 3 enabled nodes: 23 numbered files. Until every renderer has
// a rate each package is 1/20 of the range, the 20th taking the rest.
TEST(PackageDispatcher, FarmOneFileMakesAPackagePerJobAndNode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Rates that must count as not measured, the local renderer's included.
  for (double bad : {0.0, -5.0, nan, inf}) {
    SCOPED_TRACE(bad);
    vztest::TempDir dir;
    Job job(dir.file("farm000.mov"));
    job.preferences.renderfarm_job_count = 20;
    for (int i = 0; i < 3; i++) job.preferences.add_node("node", 400 + i, 1, 0);
    job.preferences.add_node("off", 500, 0, 0);
    ASSERT_EQ(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences,
                                             STRATEGY_FARM_ONE_FILE, job.asset, 0, 40, 0),
              0);
    ArrayList<char *> paths;
    job.dispatcher.get_package_paths(&paths);
    ASSERT_EQ(paths.total, 23);
    for (int i = 0; i < 23; i++) {
      char name[32];
      snprintf(name, sizeof(name), "farm%03d.mov", i);
      EXPECT_EQ(std::string(paths.values[i]), dir.file(name));
    }
    paths.remove_all_objects();

    std::vector<RenderPackage> got = job.hand_out(bad);
    ASSERT_EQ(got.size(), 20u);
    expect_tiling(got, 0, 40);
    for (int i = 0; i < 19; i++) EXPECT_EQ(got[i].audio_end - got[i].audio_start, 2 * RATE);
    // The local rate recorded is a number the preferences can average.
    EXPECT_FALSE(std::isnan(job.preferences.get_avg_rate(1)));
    EXPECT_EQ(job.preferences.get_avg_rate(1), 0);
  }
}

TEST(PackageDispatcher, FarmPackagesFollowMeasuredRates) {
  vztest::TempDir dir;
  Job job(dir.file("farm.mov"));
  job.preferences.renderfarm_job_count = 4;
  job.preferences.add_node("node", 400, 1, 10);
  ASSERT_EQ(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences,
                                           STRATEGY_FARM_ONE_FILE, job.asset, 0, 8, 0),
            0);
  // The master at 30 and the node at 10 average 20: the master's package
  // is 1.5 times the planned 2 s.
  RenderPackage *p = job.dispatcher.get_package(30, -1, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->audio_end, 3 * RATE);
  EXPECT_EQ(p->video_end, 3 * FPS);
}

TEST(PackageDispatcher, BackgroundFragmentsAreSizedByRate) {
  struct Case {
    const char *name;
    int nodes;
    double rate;
    // Expected frames of the first fragment.
    int64_t frames;
  } cases[] = {
      {"a single node: one fragment", 1, 0, 10 * FPS},
      {"several nodes, unmeasured: the fragment length", 2, 0, 20},
      {"several nodes, not a number: the fragment length", 2,
       std::numeric_limits<double>::quiet_NaN(), 20},
      // The asker's 60 and the other node's 20 average 40: 1.5 times.
      {"faster than the average: longer", 2, 60, 30},
      {"slower than one frame: one frame", 2, 0.001, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vztest::TempDir dir;
    Job job(dir.file("brender.jpg"));
    job.preferences.brender_fragment = 20;
    for (int i = 0; i < c.nodes; i++) job.preferences.add_node("/tmp/n", 0, 1, 20);
    ASSERT_EQ(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences,
                                             STRATEGY_BACKGROUND, job.asset, 0, 10, 0),
              0);
    EXPECT_EQ(job.dispatcher.get_total_packages(), 0);
    // The rates the average is taken over are the nodes', master left out.
    RenderPackage *p = job.dispatcher.get_package(c.rate, 0, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->use_brender, 1);
    EXPECT_EQ(p->video_start, 0);
    EXPECT_EQ(p->video_end, c.frames);
    // Every fragment carries the path numbered with six zeros.
    EXPECT_EQ(std::string(p->path), dir.file("brender.jpg000000"));
    // The fragments go on to the end and may reach past it.
    int64_t end = p->video_end;
    int count = 1;
    while ((p = job.dispatcher.get_package(0, 0, 0)) && count < 1000) {
      EXPECT_EQ(p->video_start, end);
      end = p->video_end;
      count++;
    }
    EXPECT_GE(end, 10 * FPS);
  }
}

TEST(PackageDispatcher, ExistingFilesAreNotOverwrittenUnasked) {
  vztest::TempDir dir;
  Job job(dir.file("part.wav"), {5});
  // The second label file exists already.
  ASSERT_TRUE(vztest::write_file(dir.file("part.wav02"), std::string("keep")));
  // Without a window to ask in the answer is no.
  EXPECT_NE(job.dispatcher.create_packages(nullptr, &job.edl, &job.preferences,
                                           STRATEGY_LABEL_FILES, job.asset, 0, 10, 1),
            0);
  // Not asked for (a batch render that was asked already): planned.
  PackageDispatcher again;
  EXPECT_EQ(again.create_packages(nullptr, &job.edl, &job.preferences, STRATEGY_LABEL_FILES,
                                  job.asset, 0, 10, 0),
            0);
}

TEST(PackageDispatcher, UsableRates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[][2] = {{25, 25}, {0.5, 0.5}, {0, 0}, {-1, 0}, {nan, 0}, {inf, 0}, {-inf, 0}};
  for (auto &c : cases) EXPECT_EQ(PackageDispatcher::usable_rate(c[0]), c[1]) << c[0];
}

}  // namespace
