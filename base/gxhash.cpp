#include "base/gxhash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "base/decimaltext.h"
#include "base/filesystem.h"
#include "base/gxsignals.h"
#include "base/stringfile.h"

// The index's hash of a key.
static uint32_t text_hash(const char *text) {
  return (uint32_t)std::hash<std::string_view>()(std::string_view(text));
}

// Whether two texts are the same, compared here rather than by a library
// call: nearly every lookup compares a few keys, mostly short ones.
static inline bool same_text(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

static char *copy_text(const char *text) {
  size_t len = strlen(text);
  char *result = new char[len + 1];
  memcpy(result, text, len + 1);
  return result;
}

GX_Hash::GX_Hash() {
  indexed = 0;
  distinct = 0;
  next = 0;
  scanned = 0;
  use_index = false;
  keys = 0;
  values = 0;
  total = 0;
  allocated = 0;
  filename[0] = 0;
}

GX_Hash::GX_Hash(const char *filename) {
  indexed = 0;
  distinct = 0;
  next = 0;
  scanned = 0;
  use_index = false;
  keys = 0;
  values = 0;
  total = 0;
  allocated = 0;
  size_t len = strnlen(filename, sizeof(this->filename) - 1);
  memcpy(this->filename, filename, len);
  this->filename[len] = 0;
  FileSystem directory;
  directory.parse_tildas(this->filename);
}

GX_Hash::~GX_Hash() {
  clear();
  delete[] keys;
  delete[] values;
}

void GX_Hash::clear() {
  for (size_t i = 0; i < separate_value.size(); i++)
    if (separate_value[i]) delete[] values[i];
  separate_value.clear();
  texts.clear();
  total = 0;
  index_slots.clear();
  indexed = 0;
  distinct = 0;
  next = 0;
  scanned = 0;
  use_index = false;
}

void GX_Hash::reallocate_table(int new_total) {
  if (allocated >= new_total) return;
  int new_allocated = new_total * 2;
  char **new_keys = new char *[new_allocated];
  char **new_values = new char *[new_allocated];
  if (total) {
    memcpy(new_keys, keys, total * sizeof(char *));
    memcpy(new_values, values, total * sizeof(char *));
  }
  delete[] keys;
  delete[] values;
  keys = new_keys;
  values = new_values;
  allocated = new_allocated;
}

void GX_Hash::load_stringfile(StringFile *file) {
  char key[1024], value[1024];
  clear();
  // The text does not change while it is read; measure it once.
  int length = file->get_length();
  while (file->get_pointer() < length) {
    file->readline(key, value);
    append(key, value);
  }
}

void GX_Hash::save_stringfile(StringFile *file) {
  // Another thread may update a key meanwhile, which can move the table
  // and free a replaced value.
  std::lock_guard<std::mutex> hold(lookup_lock);
  for (int i = 0; i < total; i++) file->writeline(keys[i], values[i], 0);
}

int GX_Hash::load() {
  StringFile file(filename);
  load_stringfile(&file);
  return 0;
}

// Writes the text to a new file beside PATH and renames it over PATH, so a
// crash or a full disk never leaves a half-written defaults file behind.
static int replace_file(const char *path, const char *text, size_t size) {
  std::string target = path;
  // Keep a symbolic link to the defaults file: replace what it points at.
  char resolved[PATH_MAX];
  struct stat info;
  if (!lstat(path, &info) && S_ISLNK(info.st_mode) && realpath(path, resolved))
    target = resolved;

  static std::atomic<int> counter(0);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    temp = target + ".tmp" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return 1;
  }
  if (fd < 0) return 1;

  // A file that already exists keeps its permissions.
  if (!stat(target.c_str(), &info)) fchmod(fd, info.st_mode & 07777);

  int result = 0;
  size_t done = 0;
  while (done < size) {
    ssize_t written = write(fd, text + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      result = 1;
      break;
    }
    done += written;
  }
  if (!result && fsync(fd)) result = 1;
  if (close(fd)) result = 1;
  if (!result && rename(temp.c_str(), target.c_str())) result = 1;
  if (result) unlink(temp.c_str());
  return result;
}

int GX_Hash::save() {
  StringFile file((long)100000);
  save_stringfile(&file);
  if (!filename[0]) return 1;
  return replace_file(filename, file.string, file.get_pointer());
}

int GX_Hash::load_string(const char *string) {
  // The lines as StringFile::readline splits them, read in place: no copy
  // of the text, and each key and value goes straight to the table.
  clear();
  const char *text = string;
  size_t length = strlen(text), pointer = 0;
  while (pointer < length) {
    const char *key, *value;
    size_t key_length, value_length;
    StringFile::split_line(text, &pointer, &key, &key_length, &value,
                           &value_length);
    reallocate_table(total + 1);
    keys[total] = texts.copy(key, key_length);
    values[total] = texts.copy(value, value_length);
    total++;
  }
  // A text of settings is read to look its keys up, most of them: more
  // than a few lines go to the index at the first lookup, without first
  // searching them in order.
  if (total > 16) use_index = true;
  return 0;
}

int GX_Hash::save_string(char *&string) {
  // The buffer doubles as lines are written.
  StringFile file((long)4096);
  save_stringfile(&file);
  int len = file.get_length();
  string = new char[len + 1];
  memcpy(string, file.string, len + 1);
  return 0;
}

int GX_Hash::find_position(const char *name, IndexSlot **free_slot) {
  if (!use_index) {
    // The first bytes are compared before the texts: most keys differ
    // there, and a call per key is most of the cost of a short scan.
    int i = 0;
    while (i < total && (keys[i][0] != name[0] || !same_text(keys[i], name)))
      i++;
    // A few lookups in a long table cost less than indexing it.
    scanned += i + 1;
    if (scanned > (long long)total + 64) use_index = true;
    return i < total ? i : -1;
  }
  // Keys appended since the last lookup join the index; an earlier pair
  // with the same key keeps its place.
  if (index_slots.empty() || (size_t)total * 2 > index_slots.size()) {
    size_t size = 64;
    while (size < (size_t)total * 2) size *= 2;
    // The keys indexed so far move to the larger index by the hashes kept
    // with them, not hashed again: each slot holds the first pair of a
    // different key, so every lookup finds what indexing the pairs again
    // from the first would give.
    std::vector<IndexSlot> old_slots(size, IndexSlot{-1, 0});
    old_slots.swap(index_slots);
    size_t mask = size - 1;
    for (const IndexSlot &old : old_slots) {
      if (old.position < 0) continue;
      size_t i = old.hash & mask;
      while (index_slots[i].position >= 0) i = (i + 1) & mask;
      index_slots[i] = old;
    }
  }
  for (; indexed < total; indexed++) {
    uint32_t hash = text_hash(keys[indexed]);
    IndexSlot &slot = index_slot(keys[indexed], hash);
    if (slot.position < 0) {
      slot = IndexSlot{indexed, hash};
      if (distinct == indexed) distinct++;
    }
  }
  // Tables are mostly read in the order they were written: the pair after
  // the last one found is tried first. Among the leading keys that are all
  // different it is the first with its key whenever its key matches.
  if (next < distinct && same_text(keys[next], name)) return next++;
  uint32_t hash = text_hash(name);
  IndexSlot &slot = index_slot(name, hash);
  int found = slot.position;
  if (found >= 0)
    next = found + 1;
  else if (free_slot) {
    slot.hash = hash;
    *free_slot = &slot;
  }
  return found;
}

GX_Hash::IndexSlot &GX_Hash::index_slot(const char *name, uint32_t hash) {
  size_t mask = index_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    IndexSlot &slot = index_slots[i];
    if (slot.position < 0 ||
        (slot.hash == hash && same_text(keys[slot.position], name)))
      return slot;
  }
}

char *GX_Hash::find(const char *name) {
  int i = find_position(name, nullptr);
  return i < 0 ? nullptr : values[i];
}

void GX_Hash::append(const char *name, const char *data) {
  reallocate_table(total + 1);
  keys[total] = texts.copy(name, strlen(name));
  values[total] = texts.copy(data, strlen(data));
  total++;
}

int GX_Hash::update(const char *name, const char *data) {
  // The whole change is made under the lock, so that a reader or a save on
  // another thread never sees a moved table or a freed value.
  std::lock_guard<std::mutex> hold(lookup_lock);
  IndexSlot *free_slot = nullptr;
  int i = find_position(name, &free_slot);
  if (i < 0) {
    append(name, data);
    // A new key of an indexed table takes the free slot its lookup found,
    // with the hash computed there, when every earlier pair is indexed
    // and the index keeps room: it is not hashed again at the next lookup.
    if (free_slot && indexed == total - 1 &&
        (size_t)total * 2 <= index_slots.size()) {
      free_slot->position = indexed;
      if (distinct == indexed) distinct++;
      indexed++;
    }
    return 1;
  }
  // Copy first: DATA may be the value being replaced.
  char *copy = copy_text(data);
  if (separate_value.size() <= (size_t)i) separate_value.resize(total);
  if (separate_value[i]) delete[] values[i];
  values[i] = copy;
  separate_value[i] = true;
  return 0;
}

char *GX_Hash::number_text(char *text, int value) {
  return decimal_text(text + GX_HASH_NUMBER_SIZE - 1, value);
}

char *GX_Hash::number_text(char *text, long long value) {
  return decimal_text(text + GX_HASH_NUMBER_SIZE - 1, value);
}

char *GX_Hash::number_text(char *text, float value) {
  snprintf(text, GX_HASH_NUMBER_SIZE, "%.6e", (double)value);
  return text;
}

char *GX_Hash::number_text(char *text, double value) {
  // Zero, the value of most unset times and lengths, is the text printf
  // gives, copied.
  if (value == 0) {
    static const char zero[] = "-0.0000000000000000e+00";
    const char *start = signbit(value) ? zero : zero + 1;
    memcpy(text, start, sizeof(zero) - (start - zero));
    return text;
  }
  snprintf(text, GX_HASH_NUMBER_SIZE, "%.16e", value);
  return text;
}

int GX_Hash::update(const char *name, int value) {
  char text[GX_HASH_NUMBER_SIZE];
  return update(name, number_text(text, value));
}

int GX_Hash::update(const char *name, long long value) {
  char text[GX_HASH_NUMBER_SIZE];
  return update(name, number_text(text, value));
}

int GX_Hash::update(const char *name, float value) {
  char text[GX_HASH_NUMBER_SIZE];
  return update(name, number_text(text, value));
}

int GX_Hash::update(const char *name, double value) {
  char text[GX_HASH_NUMBER_SIZE];
  return update(name, number_text(text, value));
}

// A stored value as each kind of get gives it; the table and the lines
// read in place share them, so both load the same from one text.
namespace {

void value_text(const char *stored, char *value) {
  size_t len = strnlen(stored, GX_HASH_VALUE_SIZE - 1);
  memcpy(value, stored, len);
  value[len] = 0;
}

// Saturates instead of overflowing on an absurd number.
int value_int(const char *stored) {
  long long number;
  if (!decimal_whole(stored, &number)) number = strtoll(stored, 0, 10);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return (int)number;
}

long long value_long(const char *stored, long long default_) {
  long long number;
  if (decimal_whole(stored, &number)) return number;
  char *end;
  number = strtoll(stored, &end, 10);
  return end == stored ? default_ : number;
}

}  // namespace

// The stored text is read under the lock: an update on another thread may
// free it as soon as the lock is let go.
char *GX_Hash::get(const char *name, char *value) {
  std::lock_guard<std::mutex> hold(lookup_lock);
  char *stored = find(name);
  if (!stored) return value;
  value_text(stored, value);
  return stored;
}

int GX_Hash::get(const char *name, int default_) {
  std::lock_guard<std::mutex> hold(lookup_lock);
  char *stored = find(name);
  return stored ? value_int(stored) : default_;
}

long long GX_Hash::get(const char *name, long long default_) {
  std::lock_guard<std::mutex> hold(lookup_lock);
  char *stored = find(name);
  return stored ? value_long(stored, default_) : default_;
}

float GX_Hash::get(const char *name, float default_) {
  std::lock_guard<std::mutex> hold(lookup_lock);
  char *stored = find(name);
  return stored ? (float)strtod(stored, 0) : default_;
}

double GX_Hash::get(const char *name, double default_) {
  std::lock_guard<std::mutex> hold(lookup_lock);
  char *stored = find(name);
  return stored ? strtod(stored, 0) : default_;
}

int GX_Hash::equivalent(GX_Hash *ptr) {
  if (!total || !ptr->total) return 1;
  for (int i = 0; i < total && i < ptr->total; i++) {
    if (strcmp(keys[i], ptr->keys[i]) || strcmp(values[i], ptr->values[i]))
      return 0;
  }
  return 1;
}

void GX_Hash::copy_from(GX_Hash *ptr) {
  GX_Signals::new_trace("gxhash", "copy_from", __LINE__);
  reallocate_table(ptr->total);
  GX_Signals::new_trace("gxhash", "copy_from", __LINE__);
  for (int i = 0; i < ptr->total; i++) update(ptr->keys[i], ptr->values[i]);
  GX_Signals::new_trace("gxhash", "copy_from", __LINE__);
}

void GX_Hash::dump() {
  printf("GX_Hash::dump\n");
  for (int i = 0; i < total; i++)
    printf("\tkey=%s value=%s\n", keys[i], values[i]);
}

// Whether the first N bytes of A and B are the same: eight at a time (the
// last eight overlapping the ones before), compared here rather than by a
// library call, for the short keys of a defaults text.
static inline bool same_bytes(const char *a, const char *b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; i++)
      if (a[i] != b[i]) return false;
    return true;
  }
  uint64_t x, y;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  memcpy(&x, a + n - 8, 8);
  memcpy(&y, b + n - 8, 8);
  return x == y;
}

static size_t key_hash(const char *key) {
  size_t hash = 2166136261u;
  for (; *key; key++) hash = (hash ^ (unsigned char)*key) * 16777619u;
  return hash;
}

void DefaultsLines::load(const char *string) {
  size_t length = strlen(string);
  text.assign(string, string + length + 1);
  lines.clear();
  skipped.clear();
  slots.clear();
  next = 0;
  compared = 0;
  use_index = false;
  // Each key and value ends where split_line stopped: at the blank or line
  // feed after it, the character past a cut, or the text's own end. That
  // character belongs to no key or value and no later line is split from
  // it, so it takes the terminator.
  char *data = text.data();
  size_t pointer = 0;
  while (pointer < length) {
    const char *key, *value;
    size_t key_length, value_length;
    StringFile::split_line(data, &pointer, &key, &key_length, &value,
                           &value_length);
    data[key - data + key_length] = 0;
    if (value_length) data[value - data + value_length] = 0;
    lines.push_back({key, value_length ? value : "", key_length});
  }
}

// Whether LINE's key is NAME, of LENGTH characters.
#define SAME_KEY(line, name, length) \
  ((line).key_length == (length) && same_bytes((line).key, name, length))

const char *DefaultsLines::find(const char *name) {
  return find(name, strlen(name));
}

const char *DefaultsLines::find(const char *name, size_t length) {
  if (use_index) return indexed_find(name, length);
  // Lines passed over hold no earlier name, so one of them may be the
  // first with this one.
  for (size_t s : skipped)
    if (SAME_KEY(lines[s], name, length)) return lines[s].value;
  size_t total = lines.size();
  for (size_t j = next; j < total; j++) {
    if (!SAME_KEY(lines[j], name, length)) continue;
    for (size_t k = next; k < j; k++) skipped.push_back(k);
    compared += j + 1 - next;
    next = j + 1;
    if (skipped.size() > 8) use_index = true;
    return lines[j].value;
  }
  // Not there: every line before NEXT was an earlier name or compared.
  compared += total - next;
  if (compared > total + 64) use_index = true;
  return nullptr;
}

const char *DefaultsLines::indexed_find(const char *name, size_t length) {
  if (slots.empty()) {
    size_t size = 64;
    while (size < lines.size() * 2) size *= 2;
    slots.assign(size, 0);
    for (size_t i = 0; i < lines.size(); i++) {
      size_t mask = size - 1;
      size_t slot = key_hash(lines[i].key) & mask;
      while (slots[slot] && !SAME_KEY(lines[slots[slot] - 1], lines[i].key,
                                      lines[i].key_length))
        slot = (slot + 1) & mask;
      // An earlier line of the same key keeps the slot.
      if (!slots[slot]) slots[slot] = i + 1;
    }
  }
  size_t mask = slots.size() - 1;
  for (size_t slot = key_hash(name) & mask; slots[slot];
       slot = (slot + 1) & mask)
    if (SAME_KEY(lines[slots[slot] - 1], name, length))
      return lines[slots[slot] - 1].value;
  return nullptr;
}

#undef SAME_KEY

// The conversions are the table's (above).
void DefaultsLines::get(const char *name, char *value) {
  get(name, strlen(name), value);
}

int DefaultsLines::get(const char *name, int default_) {
  return get(name, strlen(name), default_);
}

long long DefaultsLines::get(const char *name, long long default_) {
  return get(name, strlen(name), default_);
}

float DefaultsLines::get(const char *name, float default_) {
  return get(name, strlen(name), default_);
}

double DefaultsLines::get(const char *name, double default_) {
  return get(name, strlen(name), default_);
}

void DefaultsLines::get(const char *name, size_t length, char *value) {
  const char *stored = find(name, length);
  if (stored) value_text(stored, value);
}

int DefaultsLines::get(const char *name, size_t length, int default_) {
  const char *stored = find(name, length);
  return stored ? value_int(stored) : default_;
}

long long DefaultsLines::get(const char *name, size_t length,
                             long long default_) {
  const char *stored = find(name, length);
  return stored ? value_long(stored, default_) : default_;
}

float DefaultsLines::get(const char *name, size_t length, float default_) {
  const char *stored = find(name, length);
  return stored ? (float)strtod(stored, 0) : default_;
}

double DefaultsLines::get(const char *name, size_t length, double default_) {
  const char *stored = find(name, length);
  return stored ? strtod(stored, 0) : default_;
}
