// The defaults table: ordered key and value texts, read from and written
// back to a defaults file as a whole. The first pair with a key answers a
// lookup. The table is searched in order until the searches have cost a
// pass over it (a text of more than a few lines read by load_string is
// indexed at once); from then on an index of each key's first pair
// answers, so reading or saving thousands of keys takes linear time.
#ifndef BASE_GXHASH_H
#define BASE_GXHASH_H

#include <stddef.h>
#include <stdint.h>

#include <mutex>
#include <vector>

#include "base/textstore.h"

class StringFile;

// Values copied into a caller's buffer by get(key, value) are cut to fit
// a buffer of this many bytes, the size every reader of these files uses.
#define GX_HASH_VALUE_SIZE 1024
// The buffer number_text writes a number's text into.
#define GX_HASH_NUMBER_SIZE 512

class GX_Hash {
 public:
  GX_Hash();
  // Bound to a file; a leading "~" is expanded. The file is not read here.
  GX_Hash(const char *filename);
  virtual ~GX_Hash();

  int load();
  // Writes every pair; 1 when the file could not be written, in which case
  // the previous file is left as it was.
  int save();
  int load_string(const char *string);
  // TEXT becomes a new array (the caller frees it with delete []).
  int save_string(char *&string);
  void load_stringfile(StringFile *file);
  void save_stringfile(StringFile *file);

  // 1 when a pair was appended, 0 when a value was replaced.
  int update(const char *name, const char *data);
  int update(const char *name, int value);
  int update(const char *name, long long value);
  int update(const char *name, float value);
  int update(const char *name, double value);

  // Copies a present key's value into VALUE (at most GX_HASH_VALUE_SIZE
  // bytes with its NUL) and returns the table's own copy; otherwise
  // returns VALUE untouched, which holds the caller's default.
  char *get(const char *name, char *value);
  int get(const char *name, int default_);
  long long get(const char *name, long long default_);
  float get(const char *name, float default_);
  double get(const char *name, double default_);

  // The text update(name, VALUE) stores, written into TEXT (at least
  // GX_HASH_NUMBER_SIZE bytes); the start of the text, within TEXT.
  static char *number_text(char *text, int value);
  static char *number_text(char *text, long long value);
  static char *number_text(char *text, float value);
  static char *number_text(char *text, double value);

  int equivalent(GX_Hash *ptr);
  void copy_from(GX_Hash *ptr);
  void dump();
  void reallocate_table(int new_total);

  char **keys;
  char **values;
  int total;
  int allocated;
  char filename[2048];

 private:
  void clear();
  // The stored value of the first pair with this key, or null; the caller
  // holds lookup_lock.
  char *find(const char *name);
  void append(const char *name, const char *data);
  // The texts of appended pairs live in a few large blocks, so a table read
  // from a file of thousands of lines makes a few allocations, not two a
  // line. A value that update replaces is allocated on its own, marked in
  // separate_value (which reaches only as far as the last such pair).
  TextStore texts;
  std::vector<bool> separate_value;

  // Open addressing over the keys before indexed: each used slot holds the
  // position of the first pair with a key and that key's hash. At most half
  // the slots are used; the slots are one allocation, not one a key.
  struct IndexSlot {
    int position;  // -1: free
    uint32_t hash;
  };
  std::vector<IndexSlot> index_slots;
  int indexed;
  // The leading keys indexed that are all different, and the pair after
  // the one a lookup through the index last found.
  int distinct;
  int next;
  // The slot of NAME's first pair, or the free slot where it would go.
  IndexSlot &index_slot(const char *name, uint32_t hash);
  // position() with lookup_lock held. A key looked up through the index
  // and not found leaves FREE_SLOT (when given) at the free slot where it
  // would go, its hash written there.
  int find_position(const char *name, IndexSlot **free_slot);
  // Keys compared by searches in order since the table was last cleared.
  long long scanned;
  bool use_index;
  // Lookups change the fields above; several threads may read one table.
  std::mutex lookup_lock;
};

// The "KEY VALUE" lines of a defaults text, split as the defaults table's
// load_string splits them and answered as its get() answers them: the
// first line with a key gives its value. For a text read once for a walk
// of different keys in the order they were written (a render job's codec
// settings): the text is copied once and its lines are ended in place,
// where a table copies every key and value and indexes them. The names
// asked between two loads must all be different.
class DefaultsLines {
 public:
  void load(const char *text);
  // The value of the first line with this key, or null.
  const char *find(const char *name);
  // The same for a key of LENGTH characters.
  const char *find(const char *name, size_t length);
  // As GX_Hash::get: a present key's value copied into VALUE (cut to
  // GX_HASH_VALUE_SIZE bytes with its NUL), else the default.
  void get(const char *name, char *value);
  int get(const char *name, int default_);
  long long get(const char *name, long long default_);
  float get(const char *name, float default_);
  double get(const char *name, double default_);
  // The same for a key of LENGTH characters.
  void get(const char *name, size_t length, char *value);
  int get(const char *name, size_t length, int default_);
  long long get(const char *name, size_t length, long long default_);
  float get(const char *name, size_t length, float default_);
  double get(const char *name, size_t length, double default_);

 private:
  struct Line {
    const char *key;
    const char *value;
    size_t key_length;
  };
  const char *indexed_find(const char *name, size_t length);
  std::vector<char> text;
  std::vector<Line> lines;
  // Lines before NEXT were either found by an earlier name or passed over
  // by a search in order and kept in SKIPPED, which are compared first.
  size_t next = 0;
  std::vector<size_t> skipped;
  // Keys compared by searches in order; past a pass over the lines, or
  // with many lines passed over, an index answers instead.
  size_t compared = 0;
  bool use_index = false;
  // Open addressing: one more than the first line of each key, 0 free.
  std::vector<size_t> slots;
};

#endif
