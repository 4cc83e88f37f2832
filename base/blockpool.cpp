/*
 * Keeps freed blocks in one list per block size, all guarded by one mutex. give adds a block to
 * its list while kept_bytes stays within limit, take removes one from the list of the same size,
 * and release empties them all. The size passed to give must be the size the block was taken with,
 * since it selects the list and the byte count.
 */
#include "base/blockpool.h"

#include <new>

// The checker's region marks are no-ops in a build without it.
#include <sanitizer/asan_interface.h>
#if defined(__SANITIZE_ADDRESS__)
#define BLOCK_POOL_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCK_POOL_CHECKED 1
#endif
#endif
#ifndef BLOCK_POOL_CHECKED
#define BLOCK_POOL_CHECKED 0
#endif

BlockPool::BlockPool(size_t limit) : limit(limit) {}

BlockPool::~BlockPool() { release(); }

BlockPool::Size *BlockPool::find(size_t size) {
  for (Size &s : sizes)
    if (s.size == size) return &s;
  return nullptr;
}

void *BlockPool::take(size_t size) {
  {
    std::lock_guard<std::mutex> hold(lock);
    Size *s = find(size);
    if (s && !s->blocks.empty()) {
      void *block;
      if (BLOCK_POOL_CHECKED) {
        block = s->blocks.front();
        s->blocks.pop_front();
      } else {
        block = s->blocks.back();
        s->blocks.pop_back();
      }
      kept_bytes -= size;
      ASAN_UNPOISON_MEMORY_REGION(block, size);
      return block;
    }
  }
  return ::operator new(size);
}

void BlockPool::give(void *block, size_t size) noexcept {
  if (!block) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (kept_bytes + size <= limit) {
      // a list that cannot grow hands the block back
      try {
        Size *s = find(size);
        if (!s) {
          sizes.push_back(Size{size, {}});
          s = &sizes.back();
        }
        // This push can throw, so the count and the region mark follow it: after a failure neither
        // has changed and the block goes to operator delete below.
        s->blocks.push_back(block);
        kept_bytes += size;
        ASAN_POISON_MEMORY_REGION(block, size);
        return;
      } catch (const std::bad_alloc &) {
      }
    }
  }
  ::operator delete(block);
}

void BlockPool::release() {
  std::vector<Size> freed;
  {
    std::lock_guard<std::mutex> hold(lock);
    // The lists are swapped out so that the blocks are freed without holding the lock.
    freed.swap(sizes);
    kept_bytes = 0;
  }
  for (Size &s : freed)
    for (void *block : s.blocks) {
      ASAN_UNPOISON_MEMORY_REGION(block, s.size);
      ::operator delete(block);
    }
}

size_t BlockPool::kept() {
  std::lock_guard<std::mutex> hold(lock);
  return kept_bytes;
}
