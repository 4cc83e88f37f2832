// The open-file cache: one reader per file at a time, files that do not
// open, and trimming that drops decoded frames before it closes files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/engine/cicache.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "tests/support/testsupport.h"

namespace {

// What the test files did, in order.
struct Journal {
  void add(const std::string &line) {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(line);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> result;
    result.swap(lines);
    return result;
  }
  std::mutex lock;
  std::vector<std::string> lines;
};

// A file of 100 bytes and 10 bytes per decoded frame; paths containing
// "missing" do not open. The frames are set by the test per path.
class TestItem : public CICacheItem {
 public:
  TestItem(CICache *cache, EDL *edl, Asset *asset, Journal *journal, int frames)
      : CICacheItem(cache, edl, asset), journal(journal), frames(frames) {}
  ~TestItem() override {
    if (file) journal->add("close " + name());
  }
  int open_file(EDL *edl) override {
    if (name().find("missing") != std::string::npos) return 1;
    file = new File;
    journal->add("open " + name());
    return 0;
  }
  int64_t get_memory_usage() override { return 100 + 10 * frames; }
  int purge_cache() override {
    if (!frames) return 1;
    frames--;
    journal->add("purge " + name());
    return 0;
  }
  std::string name() { return asset->path; }
  Journal *journal;
  int frames;
};

class TestCache : public CICache {
 public:
  TestCache(Preferences *preferences, Journal &journal) : CICache(preferences), journal(journal) {}
  CICacheItem *new_item(EDL *edl, Asset *asset) override {
    return new TestItem(this, edl, asset, &journal, frames_per_file);
  }
  int items() {
    int count = 0;
    for (CICacheItem *item = first; item; item = item->next) count++;
    return count;
  }
  TestItem *item(const char *path) {
    for (CICacheItem *item = first; item; item = item->next)
      if (!strcmp(item->asset->path, path)) return (TestItem *)item;
    return nullptr;
  }
  // Outlives the cache, whose destructor closes the files.
  Journal &journal;
  int frames_per_file = 0;
};

// Assets are given up to Garbage, not deleted.
struct TestAsset {
  TestAsset(const char *path) : asset(new Asset(path)) {}
  ~TestAsset() { Garbage::delete_object(asset); }
  Asset *asset;
};

class OpenFileCache : public testing::Test {
 protected:
  OpenFileCache() : cache(&preferences, journal), a("a"), b("b") {
    preferences.cache_size = 1 << 30;
    edl.create_objects();
  }
  Preferences preferences;
  EDL edl;
  Journal journal;
  TestCache cache;
  TestAsset a, b;
};

TEST_F(OpenFileCache, FileStaysOpenBetweenReaders) {
  File *first = cache.check_out(a.asset, &edl);
  ASSERT_NE(first, nullptr);
  cache.check_in(a.asset);
  File *again = cache.check_out(a.asset, &edl);
  EXPECT_EQ(again, first);
  cache.check_in(a.asset);
  EXPECT_EQ(cache.journal.take(), std::vector<std::string>({"open a"}));
  // The item holds its own copy of the asset.
  EXPECT_NE(cache.first->asset, a.asset);
}

TEST_F(OpenFileCache, SecondReaderWaitsUntilTheFirstChecksIn) {
  File *first = cache.check_out(a.asset, &edl);
  ASSERT_NE(first, nullptr);
  // Without blocking, a lent file is refused at once; another path is not.
  EXPECT_EQ(cache.check_out(a.asset, &edl, 0), nullptr);
  File *other = cache.check_out(b.asset, &edl, 0);
  EXPECT_NE(other, nullptr);

  std::atomic<File *> second{nullptr};
  std::atomic<int> returned{0};
  std::thread reader([&] {
    second = cache.check_out(a.asset, &edl, 1);
    returned = 1;
  });
  usleep(100000);
  // A check-in of another file does not hand this one over.
  cache.check_in(b.asset);
  usleep(50000);
  EXPECT_EQ(returned.load(), 0);
  cache.check_in(a.asset);
  reader.join();
  EXPECT_EQ(second.load(), first);
  EXPECT_EQ(cache.check_out(a.asset, &edl, 0), nullptr);
  cache.check_in(a.asset);
}

TEST_F(OpenFileCache, FileThatDoesNotOpenIsNotCached) {
  TestAsset missing("/missing.mov");
  EXPECT_EQ(cache.check_out(missing.asset, &edl), nullptr);
  EXPECT_EQ(cache.items(), 0);
  // A failed open is tried again by the next reader.
  EXPECT_EQ(cache.check_out(missing.asset, &edl, 0), nullptr);
  EXPECT_EQ(cache.items(), 0);
}

TEST_F(OpenFileCache, TrimmingDropsFramesOfTheOldestBeforeClosingIt) {
  cache.frames_per_file = 3;
  cache.check_out(a.asset, &edl);
  cache.check_in(a.asset);
  cache.frames_per_file = 2;
  cache.check_out(b.asset, &edl);
  cache.check_in(b.asset);
  cache.journal.take();
  ASSERT_EQ(cache.get_memory_usage(1), 130 + 120);

  preferences.cache_size = 200;
  EXPECT_EQ(cache.age(), 120);
  EXPECT_EQ(cache.journal.take(),
            std::vector<std::string>({"purge a", "purge a", "purge a", "close a"}));
  EXPECT_EQ(cache.items(), 1);

  // b is now the oldest: one frame goes and the size fits.
  preferences.cache_size = 115;
  EXPECT_EQ(cache.age(), 110);
  EXPECT_EQ(cache.journal.take(), std::vector<std::string>({"purge b"}));
}

// What a reader decoded into a lent file counts when the file comes back:
// the check-in trims the cache to its size.
TEST_F(OpenFileCache, WhatALentFileGrewIsTrimmedWhenItComesBack) {
  preferences.cache_size = 250;
  cache.check_out(a.asset, &edl);
  cache.check_in(a.asset);
  cache.check_out(b.asset, &edl);
  cache.item("b")->frames = 20;
  cache.journal.take();
  cache.check_in(b.asset);
  EXPECT_EQ(cache.journal.take(), std::vector<std::string>({"close a", "purge b", "purge b",
                                                            "purge b", "purge b", "purge b"}));
  EXPECT_EQ(cache.age(), 250);
  EXPECT_EQ(cache.get_memory_usage(1), 250);
}

TEST_F(OpenFileCache, ReadingRenewsTheAgeThatTrimmingFollows) {
  cache.frames_per_file = 1;
  cache.check_out(a.asset, &edl);
  cache.check_in(a.asset);
  cache.check_out(b.asset, &edl);
  cache.check_in(b.asset);
  // a read again: b is now the least recently used.
  cache.check_out(a.asset, &edl);
  cache.check_in(a.asset);
  cache.journal.take();
  EXPECT_EQ(cache.get_oldest(), cache.item("b")->age);
  preferences.cache_size = 215;
  cache.age();
  EXPECT_EQ(cache.journal.take(), std::vector<std::string>({"purge b"}));
}

TEST_F(OpenFileCache, LentFileIsNeverClosed) {
  cache.check_out(a.asset, &edl);
  // Over the size with only a lent file of no frames: trimming gives up
  // rather than spinning.
  preferences.cache_size = 10;
  EXPECT_EQ(cache.age(), 100);
  EXPECT_EQ(cache.items(), 1);
  cache.delete_entry(a.asset);
  EXPECT_EQ(cache.items(), 1);
  // Given back, it is trimmed at once.
  cache.check_in(a.asset);
  EXPECT_EQ(cache.items(), 0);
  EXPECT_EQ(cache.delete_oldest(), 1);
}

TEST_F(OpenFileCache, RemoveAllKeepsOnlyTheLentItem) {
  TestAsset c("c");
  cache.check_out(a.asset, &edl);
  cache.check_out(b.asset, &edl);
  cache.check_out(c.asset, &edl);
  cache.check_in(a.asset);
  cache.check_in(c.asset);
  cache.remove_all();
  ASSERT_EQ(cache.items(), 1);
  EXPECT_STREQ(cache.first->asset->path, "b");
  cache.check_in(b.asset);
  cache.delete_entry("b");
  EXPECT_EQ(cache.items(), 0);
}

TEST_F(OpenFileCache, ReadersOfManyThreadsNeverShareAFile) {
  const char *paths[] = {"p0", "p1", "p2"};
  std::vector<TestAsset *> assets;
  for (const char *path : paths) assets.push_back(new TestAsset(path));
  // Small enough that files close and open again while the readers run.
  cache.frames_per_file = 2;
  preferences.cache_size = 250;
  std::atomic<int> in_use[3] = {{0}, {0}, {0}};
  std::atomic<int> shared{0}, missed{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 6; t++) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        int n = (t + i) % 3;
        File *file = cache.check_out(assets[n]->asset, &edl, 1);
        if (!file) {
          missed++;
          continue;
        }
        if (in_use[n]++) shared++;
        in_use[n]--;
        cache.check_in(assets[n]->asset);
      }
    });
  }
  for (std::thread &reader : readers) reader.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_EQ(missed.load(), 0);
  for (TestAsset *asset : assets) delete asset;
}

}  // namespace

// The plain cache opens media through the file layer: a WAV made here comes
// back described, a path that is no media file is not cached.
TEST(RealOpenFileCache, OpensMediaThroughTheFileLayer) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string wav = dir.file("tone.wav");
  ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -v error -f lavfi -i sine=f=440:r=8000 -t 0.5 " +
                                vztest::shell_quote(wav)),
            0);
  Preferences preferences;
  EDL edl;
  edl.create_objects();
  CICache cache(&preferences);
  TestAsset tone(wav.c_str()), nothing(dir.file("none.wav").c_str());
  File *file = cache.check_out(tone.asset, &edl);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->asset->sample_rate, 8000);
  EXPECT_EQ(file->asset->audio_length, 4000);
  cache.check_in(tone.asset);
  EXPECT_EQ(cache.check_out(nothing.asset, &edl), nullptr);
}

// With room for them in the cache, the sound files of a 16-track mix read
// in turn fragment after fragment all stay open: none is closed and opened
// again between its reads.
TEST(RealOpenFileCache, SoundFilesOfAManyTrackMixStayOpen) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  const int kFiles = 16;
  std::vector<TestAsset *> assets;
  for (int i = 0; i < kFiles; i++) {
    std::string wav = dir.file(std::to_string(i) + ".wav");
    ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -v error -f lavfi -i sine=f=440:r=8000 -t 0.1 " +
                                  vztest::shell_quote(wav)),
              0);
    assets.push_back(new TestAsset(wav.c_str()));
  }
  Preferences preferences;
  preferences.cache_size = (int64_t)(kFiles + 1) << 20;
  EDL edl;
  edl.create_objects();
  CICache cache(&preferences);
  std::vector<File *> opened(kFiles, nullptr);
  for (int fragment = 0; fragment < 3; fragment++) {
    for (int i = 0; i < kFiles; i++) {
      SCOPED_TRACE(i);
      File *file = cache.check_out(assets[i]->asset, &edl);
      ASSERT_NE(file, nullptr);
      double samples[100];
      file->set_audio_position(fragment * 100, 8000);
      EXPECT_EQ(file->read_samples(samples, 100, 8000), 0);
      cache.check_in(assets[i]->asset);
      if (fragment == 0) opened[i] = file;
    }
    int open = 0;
    for (CICacheItem *item = cache.first; item; item = item->next) open++;
    EXPECT_EQ(open, kFiles) << "after fragment " << fragment;
  }
  for (int i = 0; i < kFiles; i++) {
    File *again = cache.check_out(assets[i]->asset, &edl);
    EXPECT_EQ(again, opened[i]) << i;
    cache.check_in(assets[i]->asset);
  }
  for (TestAsset *asset : assets) delete asset;
}
