// The decoded-frame cache: matching by position, layer, rate, format and
// source, the sorted order the searches rely on, ages and trimming.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/framecache.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"

namespace {

// A 4x2 RGB frame whose first byte tells frames apart.
VFrame *frame(int mark, int w = 4) {
  VFrame *result = new VFrame(nullptr, w, 2, GX_RGB888, -1);
  result->clear_frame();
  result->get_rows()[0][0] = mark;
  return result;
}

int mark_of(VFrame *frame) { return frame->get_rows()[0][0]; }

struct TestAsset {
  TestAsset(const char *path, int id) : asset(new Asset(path)) { asset->id = id; }
  ~TestAsset() { Garbage::delete_object(asset); }
  Asset *asset;
};

// Stores a copy of a marked frame.
void put(FrameCache &cache, int mark, int64_t position, int layer = 0, double rate = 25,
         Asset *asset = nullptr) {
  VFrame *source = frame(mark);
  cache.put_frame(source, position, layer, rate, 1, asset);
  delete source;
}

// The mark of the frame found, or -1.
int get(FrameCache &cache, int64_t position, int layer = 0, double rate = 25, int source_id = -1) {
  VFrame *result = frame(0);
  int found = cache.get_frame(result, position, layer, rate, source_id);
  int mark = found ? mark_of(result) : -1;
  delete result;
  return mark;
}

int count(FrameCache &cache) {
  int total = 0;
  for (CacheItemBase *item = cache.first; item; item = item->next) total++;
  return total;
}

TEST(FrameCache, EachLookupFindsItsOwnLayerAndRate) {
  FrameCache cache;
  put(cache, 10, 5, 0);
  put(cache, 11, 5, 1);
  put(cache, 12, 5, 0, 30);
  EXPECT_EQ(get(cache, 5, 0), 10);
  EXPECT_EQ(get(cache, 5, 1), 11);
  EXPECT_EQ(get(cache, 5, 0, 30), 12);
  EXPECT_EQ(get(cache, 5, 2), -1);
  EXPECT_EQ(get(cache, 6, 0), -1);
  EXPECT_EQ(get(cache, 4, 0), -1);

  struct Case {
    double rate;
    int found;
  } rates[] = {{25.0005, 10}, {24.9995, 10}, {25.002, -1}, {24.998, -1}};
  for (const Case &c : rates) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(get(cache, 5, 0, c.rate), c.found);
  }
}

TEST(FrameCache, SourcesMatchWhenEitherSideHasNone) {
  TestAsset three("/three.mov", 3);
  FrameCache cache;
  put(cache, 30, 1, 0, 25, three.asset);
  put(cache, 40, 2, 0, 25, nullptr);
  struct Case {
    int64_t position;
    int asked;
    int found;
  } cases[] = {{1, 3, 30}, {1, -1, 30}, {1, 4, -1}, {2, 3, 40}, {2, -1, 40}, {2, 99, 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " asked " << c.asked);
    EXPECT_EQ(get(cache, c.position, 0, 25, c.asked), c.found);
  }
}

TEST(FrameCache, FormatsMatchByRuleOfTheLookup) {
  FrameCache cache;
  VFrame *blurred = frame(7);
  blurred->push_next_effect("Blur");
  cache.put_frame(blurred, 1, 0, 25, 1, nullptr);
  delete blurred;
  // A frame of another size is not a match for a copy...
  VFrame *wide = frame(0, 8);
  EXPECT_EQ(cache.get_frame(wide, 1, 0, 25, -1), 0);
  delete wide;
  // ...nor one whose effect stacks differ...
  VFrame *sharpened = frame(0);
  sharpened->push_next_effect("Sharpen");
  EXPECT_EQ(cache.get_frame(sharpened, 1, 0, 25, -1), 0);
  delete sharpened;
  // ...while a frame with no stacks takes the pixels and the stacks.
  VFrame *plain = frame(0);
  ASSERT_EQ(cache.get_frame(plain, 1, 0, 25, -1), 1);
  EXPECT_EQ(mark_of(plain), 7);
  ASSERT_NE(plain->get_next_effect(0), nullptr);
  EXPECT_STREQ(plain->get_next_effect(0), "Blur");
  delete plain;
  // The borrowing look-up matches colour model and size only.
  EXPECT_EQ(cache.get_frame_ptr(1, 0, 25, GX_RGB888, 8, 2), nullptr);
  EXPECT_EQ(cache.lock->is_locked(), 0);
  VFrame *lent = cache.get_frame_ptr(1, 0, 25, GX_RGB888, 4, 2);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(mark_of(lent), 7);
  // The cache stays locked while the caller reads the frame.
  int busy = 0;
  std::thread([&] { busy = cache.lock->trylock() != 0; }).join();
  EXPECT_TRUE(busy);
  cache.unlock();
  EXPECT_EQ(cache.lock->is_locked(), 0);
}

TEST(FrameCache, ItemsStaySortedByPositionNewestFirstAmongEquals) {
  FrameCache cache;
  // Insertions jump back and forth, so the search from the last place
  // walks both ways.
  int64_t positions[] = {50, 10, 30, 30, 70, 20, 30, 60, 0};
  for (int layer = 0; layer < 9; layer++) put(cache, layer + 1, positions[layer], layer);
  std::vector<int64_t> order;
  std::vector<int> layers_at_30;
  for (CacheItemBase *item = cache.first; item; item = item->next) {
    order.push_back(item->position);
    if (item->position == 30) layers_at_30.push_back(((FrameCacheItem *)item)->layer);
  }
  EXPECT_EQ(order, std::vector<int64_t>({0, 10, 20, 30, 30, 30, 50, 60, 70}));
  EXPECT_EQ(layers_at_30, std::vector<int>({6, 3, 2}));
  // Every one is found from wherever the last search ended.
  for (int i = 0; i < 9; i++) EXPECT_EQ(get(cache, positions[i], i), i + 1);
}

TEST(FrameCache, StoringAFrameTwiceKeepsOneCopy) {
  FrameCache cache;
  put(cache, 1, 3);
  int64_t size = cache.get_memory_usage();
  EXPECT_EQ(size, 4 * 2 * 3);
  put(cache, 2, 3);
  EXPECT_EQ(count(cache), 1);
  EXPECT_EQ(get(cache, 3), 1);
  // A handed-over duplicate is the cache's to free.
  cache.put_frame(frame(3), 3, 0, 25, 0, nullptr);
  EXPECT_EQ(count(cache), 1);
  EXPECT_EQ(cache.get_memory_usage(), size);
  // A handed-over new frame is kept itself.
  VFrame *given = frame(4);
  cache.put_frame(given, 4, 0, 25, 0, nullptr);
  EXPECT_EQ(cache.get_frame_ptr(4, 0, 25, GX_RGB888, 4, 2), given);
  cache.unlock();
}

TEST(FrameCache, OldestGoesFirstAndLookupsRenewAges) {
  FrameCache cache;
  EXPECT_EQ(cache.delete_oldest(), 1);
  put(cache, 1, 1);
  put(cache, 2, 2);
  put(cache, 3, 3);
  // Reading 1 makes 2 the least recently used.
  EXPECT_EQ(get(cache, 1), 1);
  EXPECT_EQ(cache.get_oldest(), cache.first->next->age);
  EXPECT_EQ(cache.delete_oldest(), 0);
  EXPECT_EQ(get(cache, 2), -1);
  EXPECT_EQ(cache.delete_oldest(), 0);
  EXPECT_EQ(get(cache, 3), -1);
  EXPECT_EQ(cache.delete_oldest(), 0);
  EXPECT_EQ(count(cache), 0);
  EXPECT_EQ(cache.delete_oldest(), 1);
  // The search place was cleared with the items it pointed at.
  put(cache, 5, 5);
  EXPECT_EQ(get(cache, 5), 5);
}

TEST(FrameCache, RemovingAnAssetTakesItsPathAndItsId) {
  TestAsset asset("/clip.mov", 8);
  TestAsset same_path("/clip.mov", 9);
  TestAsset same_id("/other.mov", 8);
  TestAsset stranger("/stranger.mov", 10);
  FrameCache cache;
  put(cache, 1, 1, 0, 25, same_path.asset);
  put(cache, 2, 2, 0, 25, same_id.asset);
  put(cache, 3, 3, 0, 25, stranger.asset);
  put(cache, 4, 4, 0, 25, nullptr);
  cache.remove_asset(asset.asset);
  EXPECT_EQ(get(cache, 1), -1);
  EXPECT_EQ(get(cache, 2), -1);
  EXPECT_EQ(get(cache, 3), 3);
  EXPECT_EQ(get(cache, 4), 4);
  // A path counts in the item's size.
  EXPECT_EQ(cache.get_memory_usage(), 2 * 24 + (int64_t)strlen("/stranger.mov"));
  cache.remove_all();
  EXPECT_EQ(count(cache), 0);
  EXPECT_EQ(cache.current_item, nullptr);
}

}  // namespace
