// Defaults files come from the user's folder and from render-farm peers:
// reading any text must stay in bounds, and a table that was read and saved
// once must read and save back to the same text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/gxhash.h"

static std::string save(GX_Hash &table) {
  char *text = 0;
  table.save_string(text);
  std::string result = text;
  delete[] text;
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Made once and read into again for every input: a load replaces every
  // pair, as when the program reads its defaults again, so nothing of one
  // input reaches the next, and the tables' storage is not made anew.
  static GX_Hash table, again;
  std::string text((const char *)data, size);
  table.load_string(&text[0]);
  std::string first = save(table);

  again.load_string(&first[0]);
  if (save(again) != first) abort();

  char value[GX_HASH_VALUE_SIZE] = "";
  for (int i = 0; i < table.total && i < 16; i++) {
    table.get(table.keys[i], value);
    table.get(table.keys[i], (long long)0);
    table.get(table.keys[i], 0);
    table.get(table.keys[i], 0.0);
  }
  return 0;
}
