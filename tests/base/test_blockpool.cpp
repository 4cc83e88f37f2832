// BlockPool: a freed block serves the next of its size and no other, the
// limit holds, release hands everything back, kept blocks are closed to the
// address checker, and threads taking and giving at once keep the count.
#include "base/blockpool.h"

#include <gtest/gtest.h>

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHECKED_BUILD 1
#endif
#endif

namespace {

TEST(BlockPool, AFreedBlockServesTheNextOfItsSizeOnly) {
  BlockPool pool(1 << 20);
  void *a = pool.take(2152), *b = pool.take(4248);
  pool.give(a, 2152);
  pool.give(b, 4248);
  EXPECT_EQ(pool.kept(), 2152u + 4248u);
  void *other = pool.take(100);
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  EXPECT_EQ(pool.take(4248), b);
  EXPECT_EQ(pool.take(2152), a);
  EXPECT_EQ(pool.kept(), 0u);
  // a block taken from the pool is whole and writable
  memset(a, 1, 2152);
  memset(b, 2, 4248);
  pool.give(a, 2152);
  pool.give(b, 4248);
  pool.give(other, 100);
}

TEST(BlockPool, KeepsNoMoreThanItsLimitAndReleasesAll) {
  BlockPool pool(250);
  std::vector<void *> blocks;
  for (int i = 0; i < 3; i++) blocks.push_back(pool.take(100));
  for (void *b : blocks) pool.give(b, 100);
  // the third went back to the allocator
  EXPECT_EQ(pool.kept(), 200u);
  std::set<void *> again = {pool.take(100), pool.take(100)};
  EXPECT_EQ(again, std::set<void *>(blocks.begin(), blocks.begin() + 2));
  for (void *b : again) pool.give(b, 100);
  pool.release();
  EXPECT_EQ(pool.kept(), 0u);
  pool.give(pool.take(100), 100);
  EXPECT_EQ(pool.kept(), 100u);
}

#ifdef CHECKED_BUILD
TEST(BlockPool, AKeptBlockIsClosedUntilItIsTakenAgain) {
  BlockPool pool(1 << 20);
  char *block = static_cast<char *>(pool.take(64));
  EXPECT_FALSE(__asan_address_is_poisoned(block + 63));
  pool.give(block, 64);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  EXPECT_TRUE(__asan_address_is_poisoned(block + 63));
  EXPECT_EQ(pool.take(64), block);
  EXPECT_FALSE(__asan_address_is_poisoned(block));
  EXPECT_FALSE(__asan_address_is_poisoned(block + 63));
  // the block given back first is taken first, so that each stays closed
  // as long as the pool allows
  void *second = pool.take(64);
  pool.give(block, 64);
  pool.give(second, 64);
  EXPECT_EQ(pool.take(64), block);
  EXPECT_TRUE(__asan_address_is_poisoned(second));
  pool.give(block, 64);
}
#endif

TEST(BlockPool, ThreadsTakingAndGivingAtOnceKeepTheCount) {
  BlockPool pool(1 << 20);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&pool, t] {
      const size_t size = 32 + 16 * (size_t)(t % 2);
      for (int round = 0; round < 2000; round++) {
        void *blocks[4];
        for (void *&b : blocks) {
          b = pool.take(size);
          memset(b, t, size);
        }
        for (void *b : blocks) pool.give(b, size);
      }
    });
  for (std::thread &t : threads) t.join();
  // every block was given back: at most what four threads held at once
  EXPECT_EQ(pool.kept() % 16, 0u);
  EXPECT_LE(pool.kept(), 4u * 4 * 48);
  EXPECT_GE(pool.kept(), 4u * 32);
}

}  // namespace
