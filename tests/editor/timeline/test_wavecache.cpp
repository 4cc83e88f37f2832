// Waveform extremes: the wave cache's matching, and the resource thread's
// reading of a channel's range through the audio file cache, against the
// samples ffmpeg decodes, at and past the end of the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/engine/cicache.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/timeline/resourcethread.h"
#include "editor/timeline/wavecache.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

TEST(WaveCache, ReturnsOnlyTheItemOfTheSameAssetChannelAndRange) {
  WaveCache cache;
  Asset first("/media/a.wav"), second("/media/b.wav");
  cache.put_wave(&first, 0, 100, 200, 0.5, -0.25);
  cache.put_wave(&first, 1, 100, 200, 0.75, -0.5);
  cache.put_wave(&first, 0, 100, 300, 0.9, -0.9);
  cache.put_wave(&second, 0, 100, 200, 0.1, -0.1);
  struct Case {
    int asset_id;
    int channel;
    int64_t start, end;
    bool found;
    double high, low;
  } cases[] = {
      {first.id, 0, 100, 200, true, 0.5, -0.25},
      {first.id, 1, 100, 200, true, 0.75, -0.5},
      {first.id, 0, 100, 300, true, 0.9, -0.9},
      {second.id, 0, 100, 200, true, 0.1, -0.1},
      {second.id, 1, 100, 200, false, 0, 0},
      {first.id, 0, 101, 200, false, 0, 0},
      {first.id, 0, 100, 201, false, 0, 0},
      {first.id + second.id + 1000, 0, 100, 200, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.asset_id << " " << c.channel << " "
                                    << c.start << " " << c.end);
    WaveCacheItem *item = cache.get_wave(c.asset_id, c.channel, c.start, c.end);
    ASSERT_EQ(item != nullptr, c.found);
    if (!item) {
      // The lock was let go: a second look-up does not wait for it.
      EXPECT_EQ(cache.lock->trylock(), 0);
      cache.lock->unlock();
      continue;
    }
    EXPECT_EQ(item->high, c.high);
    EXPECT_EQ(item->low, c.low);
    // Found items come back with the lock held.
    EXPECT_NE(cache.lock->trylock(), 0);
    cache.unlock();
  }
  // Each item costs its path and a fixed part.
  EXPECT_EQ(cache.get_memory_usage(), 4 * (64 + (int64_t)strlen("/media/a.wav")));
}

class WaveRead : public testing::Test {
 protected:
  void SetUp() override {
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    path = dir.file("tone.wav");
    // Two channels of different shapes, 1 s at 8000 Hz.
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i aevalsrc='0.8*sin(2*PI*7*t)*t|0.5*sin(2*PI*3*t)':s=8000:d=1 "
        "-c:a pcm_s16le",
        path));
    preferences.load_defaults(&defaults);
    edl.create_objects();
    edl.session->sample_rate = 8000;
    asset = edl.assets->update(path.c_str());
    File probe;
    ASSERT_EQ(probe.open_file(&preferences, asset, 1, 0), 0);
    probe.close_file();
    cache = new CICache(&preferences);
    mwindow.preferences = &preferences;
    mwindow.edl = &edl;
    mwindow.audio_cache = cache;
    for (int c = 0; c < 2; c++) samples[c] = tltest::decode_samples(path, c, 2);
    ASSERT_EQ(samples[0].size(), 8000u);
  }
  void TearDown() override {
    mwindow.audio_cache = nullptr;
    mwindow.edl = nullptr;
    delete cache;
  }
  vztest::TempDir dir;
  std::string path;
  GX_Hash defaults;
  Preferences preferences;
  EDL edl;
  Asset *asset = nullptr;
  CICache *cache = nullptr;
  MWindow mwindow;
  std::vector<double> samples[2];
};

// Ranges inside, across and past the end of the file, in one thread so
// that the kept block is reused and replaced on the way.
TEST_F(WaveRead, ExtremesMatchTheDecodedSamplesAndSilencePastTheEnd) {
  ResourceThread thread(&mwindow);
  struct Case {
    int channel;
    int64_t start, end;
  } cases[] = {
      {0, 0, 100},     {0, 100, 2000},  {1, 100, 2000}, {0, 3000, 3001},
      {1, 5000, 5000}, {0, 7990, 8000}, {0, 7990, 9000},
      {1, 7999, 70000}, {0, 8000, 8100}, {1, 20000, 30000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << " " << c.start << " " << c.end);
    double high = 0, low = 0;
    ASSERT_EQ(thread.read_wave(asset, c.channel, c.start, c.end, high, low), 0);
    const std::vector<double> &s = samples[c.channel];
    int64_t end = c.end == c.start ? c.start + 1 : c.end;
    double want_high = -2, want_low = 2;
    for (int64_t p = c.start; p < end; p++) {
      // Missing samples count as silence.
      double value = p < (int64_t)s.size() ? s[p] : 0.0;
      want_high = std::max(want_high, value);
      want_low = std::min(want_low, value);
    }
    EXPECT_NEAR(high, want_high, 1e-4);
    EXPECT_NEAR(low, want_low, 1e-4);
  }
}

// A file the audio file cache cannot open gives no extremes, and the
// thread keeps working for the next file.
TEST_F(WaveRead, UnreadableFileIsDropped) {
  ResourceThread thread(&mwindow);
  Asset *missing = edl.assets->update(dir.file("gone.wav").c_str());
  missing->sample_rate = 8000;
  double high = 0, low = 0;
  EXPECT_EQ(thread.read_wave(missing, 0, 0, 100, high, low), 1);
  EXPECT_EQ(thread.read_wave(asset, 1, 0, 8000, high, low), 0);
  EXPECT_NEAR(high, *std::max_element(samples[1].begin(), samples[1].end()), 1e-4);
}

}  // namespace
