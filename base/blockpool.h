// Freed blocks of the few sizes one family of objects comes in, kept for
// the next objects of those sizes instead of handed back to the allocator:
// a project loaded again (each undo and redo, a reload) then reuses the
// pages the last one left rather than having the system map and clear
// them again. Up to LIMIT bytes are kept; blocks beyond it go back to the
// allocator at once. Safe from any thread.
#ifndef BASE_BLOCKPOOL_H
#define BASE_BLOCKPOOL_H

#include <stddef.h>

#include <deque>
#include <mutex>
#include <vector>

class BlockPool {
 public:
  explicit BlockPool(size_t limit);
  BlockPool(const BlockPool &) = delete;
  BlockPool &operator=(const BlockPool &) = delete;
  ~BlockPool();

  // A block of SIZE bytes: a kept one of that size (the last given back;
  // under AddressSanitizer the first, so that a block stays closed as long
  // as it can), else a new one.
  void *take(size_t size);
  // BLOCK, of SIZE bytes, is free: it is kept, or handed back. Under
  // AddressSanitizer a kept block is closed, so that a use after it was
  // freed is caught as it would be without the pool.
  void give(void *block, size_t size) noexcept;
  // Hands every kept block back to the allocator.
  void release();
  // Bytes kept now.
  size_t kept();

 private:
  struct Size {
    size_t size;
    std::deque<void *> blocks;
  };
  Size *find(size_t size);

  std::mutex lock;
  std::vector<Size> sizes;
  size_t limit;
  size_t kept_bytes = 0;
};

#endif
