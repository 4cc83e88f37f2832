// Texts kept one after another in a few large blocks, so that a table or a
// tag of many texts makes a few allocations, not one a text. A text never
// moves until the store is cleared; clearing keeps the newest, largest
// block, empty, for the next texts.
#ifndef BASE_TEXTSTORE_H
#define BASE_TEXTSTORE_H

#include <stddef.h>

#include <memory>
#include <vector>

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore &) = delete;
  TextStore &operator=(const TextStore &) = delete;
  ~TextStore();

  // Room for LEN bytes and a NUL, to be written by the caller. Under
  // AddressSanitizer only those bytes are open, and a closed gap parts each
  // text from the next, so reading or writing past a text is caught as it
  // would be for a text allocated alone.
  char *room(size_t len);
  // A copy of the LEN bytes of TEXT and a NUL.
  char *copy(const char *text, size_t len);
  // Forgets every text.
  void clear();

 private:
  struct Block {
    std::unique_ptr<char[]> text;
    size_t size;
  };
  std::vector<Block> blocks;
  size_t used = 0;
};

#endif
