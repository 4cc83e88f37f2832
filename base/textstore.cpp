#include "base/textstore.h"

#include <string.h>

// The checker's region marks are no-ops in a build without it.
#include <sanitizer/asan_interface.h>
#if defined(__SANITIZE_ADDRESS__)
#define TEXT_STORE_GRANULE 8
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_STORE_GRANULE 8
#endif
#endif
#ifndef TEXT_STORE_GRANULE
#define TEXT_STORE_GRANULE 0
#endif
// Under AddressSanitizer every text starts on a shadow granule and is
// followed by at least one granule that stays poisoned.
static const size_t granule = TEXT_STORE_GRANULE;

// The first block; each further one doubles.
static const size_t first_block_size = 4096;

// The room a text of LEN bytes and its NUL takes in a block.
static size_t text_room(size_t len) {
  if (!granule) return len + 1;
  return (len + 1 + granule - 1) / granule * granule + granule;
}

TextStore::~TextStore() {
  for (Block &block : blocks)
    ASAN_UNPOISON_MEMORY_REGION(block.text.get(), block.size);
}

char *TextStore::room(size_t len) {
  size_t need = text_room(len);
  if (blocks.empty() || used + need > blocks.back().size) {
    size_t size = blocks.empty() ? first_block_size : blocks.back().size * 2;
    while (size < need) size *= 2;
    blocks.push_back(Block{std::unique_ptr<char[]>(new char[size]), size});
    used = 0;
    ASAN_POISON_MEMORY_REGION(blocks.back().text.get(), size);
  }
  char *place = blocks.back().text.get() + used;
  ASAN_UNPOISON_MEMORY_REGION(place, len + 1);
  used += need;
  return place;
}

char *TextStore::copy(const char *text, size_t len) {
  char *place = room(len);
  memcpy(place, text, len);
  place[len] = 0;
  return place;
}

void TextStore::clear() {
  if (blocks.size() > 1) {
    for (size_t i = 0; i + 1 < blocks.size(); i++)
      ASAN_UNPOISON_MEMORY_REGION(blocks[i].text.get(), blocks[i].size);
    blocks.erase(blocks.begin(), blocks.end() - 1);
  }
  if (used)
    ASAN_POISON_MEMORY_REGION(blocks.back().text.get(), blocks.back().size);
  used = 0;
}
