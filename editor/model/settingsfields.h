// The settings classes of the project model list their fields once, each
// with its defaults key, its attribute in a project element, its default
// and how it reads back, in the order the defaults file keeps them. The
// walkers here load and save both forms and copy from that one list, so
// that the forms cannot drift apart; they follow the devices' settings
// visitor and add what projects need.
//
// A list is a function template over the walker:
//   template <class V> void example_fields(Example *e, V &v) {
//     v.item(SettingsField("RATE").xml(EXAMPLE_ELEMENT, 0), e->rate, 48000);
//   }
// item(field, member, default) reads the default when the key is missing;
// item(field, member) keeps the member as it was. The list must not branch
// on the object's values: copying walks two objects side by side.
#ifndef EDITOR_MODEL_SETTINGSFIELDS_H
#define EDITOR_MODEL_SETTINGSFIELDS_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "base/decimaltext.h"
#include "base/gxhash.h"
#include "base/stringfile.h"
#include "editor/devices/settingsvisitor.h"
#include "editor/model/filexml.h"

class Asset;

// The small steps of a walker, which every field of a walk takes: built
// into the walker's methods, not called, even where the optimizer would
// not (as at -O1), since a walk of a list makes thousands of them.
#if defined(__GNUC__) || defined(__clang__)
#define FIELD_INLINE inline __attribute__((always_inline))
#else
#define FIELD_INLINE inline
#endif

enum : unsigned {
  // Saved in the defaults file, and read back from it.
  FIELD_SAVED = 1u << 0,
  FIELD_READ = 1u << 1,
  // Saved in a project element, and read back from it.
  FIELD_XML_SAVED = 1u << 2,
  FIELD_XML_READ = 1u << 3,
  // A missing defaults key leaves the member as it was.
  FIELD_KEEP = 1u << 4,
  // A missing attribute sets the default (otherwise the member stays).
  FIELD_XML_RESET = 1u << 5,
  // A channel count: read as a 64-bit number and bounded; the per-channel
  // fields after it in the element are written and read below it.
  FIELD_COUNT = 1u << 6,
  FIELD_PER_CHANNEL = 1u << 7,
  // A time saved relative to the start of what is saved; the clamped kind
  // is never saved below 0.
  FIELD_RELATIVE = 1u << 8,
  FIELD_RELATIVE_CLAMPED = 1u << 9,
  // A part that is made anew before it loads its defaults or is copied.
  FIELD_FRESH = 1u << 10,
  // Written only when not empty (texts).
  FIELD_UNLESS_EMPTY = 1u << 11,
  // Read only while the member is 0.
  FIELD_ONLY_UNSET = 1u << 12,
  // Not copied: the object's own.
  FIELD_OWN = 1u << 13,
  // A coded int that the defaults file keeps as its number.
  FIELD_NUMBER_IN_DEFAULTS = 1u << 14,
};

// One line of a field list. GROUPS lets a caller load or save a part of
// the list; a field of no group is always taken.
struct SettingsField {
  explicit SettingsField(const char *key) : key(key), flags(FIELD_SAVED | FIELD_READ) {}
  // Only in a project element.
  static SettingsField in(int element, int slot, const char *attribute) {
    SettingsField f(nullptr);
    f.flags = 0;
    return f.xml(element, slot, attribute);
  }
  // A part with settings of its own (for an asset, KEY is the prefix of
  // its keys).
  static SettingsField part(const char *key = "") { return SettingsField(key); }
  // Only copied.
  static SettingsField copied() {
    SettingsField f(nullptr);
    f.flags = 0;
    return f;
  }

  // Also kept as ATTRIBUTE (the defaults key when null) of ELEMENT, written
  // in the order of SLOT among the element's attributes; fields sharing a
  // slot are written in list order.
  SettingsField xml(int element, int slot, const char *attribute = nullptr) const {
    SettingsField f = *this;
    f.attribute = attribute ? attribute : key;
    f.element = element;
    f.slot = slot;
    f.flags |= FIELD_XML_SAVED | FIELD_XML_READ;
    return f;
  }
  // Saved in the defaults file but never read back from it.
  SettingsField unread() const { return with_flags(flags & ~FIELD_READ); }
  // Saved in the project element but never read back from it.
  SettingsField xml_unread() const { return with_flags(flags & ~FIELD_XML_READ); }
  SettingsField keep() const { return with_flags(flags | FIELD_KEEP); }
  SettingsField reset() const { return with_flags(flags | FIELD_XML_RESET); }
  SettingsField fresh() const { return with_flags(flags | FIELD_FRESH); }
  SettingsField own() const { return with_flags(flags | FIELD_OWN); }
  SettingsField number_in_defaults() const { return with_flags(flags | FIELD_NUMBER_IN_DEFAULTS); }
  SettingsField count() const { return with_flags(flags | FIELD_COUNT); }
  SettingsField unless_empty() const { return with_flags(flags | FIELD_UNLESS_EMPTY); }
  SettingsField only_unset() const { return with_flags(flags | FIELD_ONLY_UNSET); }
  SettingsField relative(int clamped = 0) const {
    return with_flags(flags | (clamped ? FIELD_RELATIVE_CLAMPED : FIELD_RELATIVE));
  }
  SettingsField channel(int index) const {
    SettingsField f = with_flags(flags | FIELD_PER_CHANNEL);
    f.index = index;
    return f;
  }
  SettingsField group(unsigned groups) const {
    SettingsField f = *this;
    f.groups = groups;
    return f;
  }
  // A number read from a project passes through FILTER with the member's
  // value, which it may keep (a value that is not finite, one out of range).
  SettingsField loaded(double (*filter)(double value, double current)) const {
    SettingsField f = *this;
    f.filter = filter;
    return f;
  }

  const char *key;
  // The key's length when known (a plan measures it once), else -1.
  int key_length = -1;
  const char *attribute = nullptr;
  int element = -1;
  int slot = 0;
  unsigned flags;
  unsigned groups = 0;
  int index = 0;
  double (*filter)(double value, double current) = nullptr;

 private:
  SettingsField with_flags(unsigned new_flags) const {
    SettingsField f = *this;
    f.flags = new_flags;
    return f;
  }
};

// An int kept as a text (a colour model, an interlace mode).
struct FieldCode {
  void (*to_text)(char *buffer, int value);
  int (*from_text)(const char *text, int default_value);
};

// A number read from a project that is not finite keeps the member.
inline double field_finite(double value, double current) {
  return isfinite(value) ? value : current;
}

// A row of ints kept as one text: the numbers joined by ",". Reading stops
// where the text does, leaving the rest of the row as it was.
inline void field_print_list(char *text, const int *values, int count) {
  char *out = text;
  *out = 0;
  for (int j = 0; j < count; j++) out += sprintf(out, "%s%d", j ? "," : "", values[j]);
}
inline void field_scan_list(const char *text, int *values, int count) {
  const char *in = text;
  for (int j = 0; j < count && *in; j++) {
    values[j] = (int)strtol(in, nullptr, 10);
    const char *comma = strchr(in, ',');
    if (!comma) break;
    in = comma + 1;
  }
}
// Enough for a row of ints.
#define FIELD_LIST_TEXT_SIZE 2048

// Copies TEXT (null for none) into OUT of SIZE bytes, cut to fit; OUT and
// TEXT may overlap.
inline void copy_field_text(char *out, const char *text, size_t size) {
  if (out == text) return;
  if (!text) text = "";
  size_t length = strnlen(text, size - 1);
  memmove(out, text, length);
  out[length] = 0;
}
template <size_t N>
void copy_field_text(char (&out)[N], const char *text) {
  copy_field_text(out, text, N);
}

namespace settings_detail {

template <class T>
struct identity {
  using type = T;
};
template <class T>
using no_deduce = typename identity<T>::type;
// Numbers go one way, texts (arrays of char) another.
template <class T>
using number = std::enable_if_t<std::is_arithmetic_v<T>, int>;

// The defaults file's types for the members' types.
inline int hash_value(int value) { return value; }
inline long long hash_value(int64_t value) { return value; }
inline float hash_value(float value) { return value; }
inline double hash_value(double value) { return value; }

// Parts with a project element of their own attributes.
template <class P, class = void>
struct has_xml : std::false_type {};
template <class P>
struct has_xml<P, std::void_t<decltype(std::declval<P *>()->save_xml((FileXML *)nullptr))>>
    : std::true_type {};

// An asset is kept under a key prefix (the field's key) and for the kinds
// of settings its groups name.
enum : unsigned {
  ASSET_FORMAT_PART = 1,
  ASSET_COMPRESSION_PART = 2,
  ASSET_PATH_PART = 4,
  ASSET_DATA_TYPES_PART = 8,
  ASSET_BITS_PART = 16,
  // Copies take the audio index too.
  ASSET_INDEX_PART = 32,
};
// The asset's own loaders and savers take the groups as five flags.
struct AssetPartFlags {
  explicit AssetPartFlags(unsigned g)
      : format(!!(g & ASSET_FORMAT_PART)), compression(!!(g & ASSET_COMPRESSION_PART)),
        path(!!(g & ASSET_PATH_PART)), data_types(!!(g & ASSET_DATA_TYPES_PART)),
        bits(!!(g & ASSET_BITS_PART)) {}
  int format, compression, path, data_types, bits;
};
// Loads (LOAD set) or saves a part's defaults.
template <class P>
void part_defaults(P *part, GX_Hash *defaults, const SettingsField &f, int load) {
  if constexpr (std::is_same_v<P, Asset>) {
    AssetPartFlags k(f.groups);
    if (load)
      part->load_defaults(defaults, f.key, k.format, k.compression, k.path, k.data_types, k.bits);
    else
      part->save_defaults(defaults, f.key, k.format, k.compression, k.path, k.data_types, k.bits);
  } else if (load) {
    part->load_defaults(defaults);
  } else {
    part->save_defaults(defaults);
  }
}
template <class P>
void copy_part(P *to, P *from, unsigned groups) {
  if constexpr (std::is_same_v<P, Asset>)
    to->copy_from(from, !!(groups & ASSET_INDEX_PART));
  else
    to->copy_from(from);
}

}  // namespace settings_detail

using settings_detail::ASSET_BITS_PART;
using settings_detail::ASSET_COMPRESSION_PART;
using settings_detail::ASSET_DATA_TYPES_PART;
using settings_detail::ASSET_FORMAT_PART;
using settings_detail::ASSET_INDEX_PART;
using settings_detail::ASSET_PATH_PART;

// What the defaults walkers share: the key prefix and the groups taken.
class FieldDefaults {
 public:
  FieldDefaults(GX_Hash *defaults, const char *prefix, unsigned groups)
      : defaults(defaults), prefix(prefix ? prefix : ""), groups(groups) {}
  // The prefix and the field's key, cut to the buffer. Joined by hand: a
  // key is made for every field each time a list is walked.
  // The key's length is left in key_length.
  FIELD_INLINE const char *key(const SettingsField &f) {
    // Without a prefix a key that fits the buffer is the field's own.
    if (!prefix[0]) {
      size_t length = f.key_length >= 0 ? (size_t)f.key_length : strnlen(f.key, sizeof(buffer));
      if (length < sizeof(buffer)) {
        key_length = length;
        return f.key;
      }
    }
    size_t n = strnlen(prefix, sizeof(buffer) - 1);
    memcpy(buffer, prefix, n);
    size_t rest = strnlen(f.key, sizeof(buffer) - 1 - n);
    memcpy(buffer + n, f.key, rest);
    buffer[n + rest] = 0;
    key_length = n + rest;
    return buffer;
  }
  FIELD_INLINE int takes(const SettingsField &f, unsigned flag) {
    return f.key && (f.flags & flag) && (!f.groups || (f.groups & groups));
  }
  GX_Hash *defaults;
  const char *prefix;
  unsigned groups;
  size_t key_length = 0;
  char buffer[256];
};

// Loads the fields from TABLE: the defaults table, or the lines of a
// defaults text read in place (DefaultsLines), which take the same keys
// and give the same values.
template <class Table>
class FieldTableLoader : public FieldDefaults {
 public:
  explicit FieldTableLoader(Table *table, const char *prefix = nullptr, unsigned groups = ~0u)
      : FieldDefaults(nullptr, prefix, groups), table(table) {
    if constexpr (std::is_same_v<Table, GX_Hash>) defaults = table;
  }
  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value,
                         settings_detail::no_deduce<T> default_value) {
    if (!takes(f, FIELD_READ)) return;
    T start = (f.flags & FIELD_KEEP) ? value : default_value;
    value = (T)get(f, settings_detail::hash_value(start));
  }
  // Without a default the member is kept when the key is missing.
  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value) {
    if (!takes(f, FIELD_READ)) return;
    value = (T)get(f, settings_detail::hash_value(value));
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char *default_value) {
    if (!takes(f, FIELD_READ)) return;
    if (!(f.flags & FIELD_KEEP)) copy_field_text(text, default_value, N);
    get(f, (char *)text);
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N]) {
    if (takes(f, FIELD_READ)) get(f, (char *)text);
  }
  void coded(const SettingsField &f, int &value, int default_value, const FieldCode &code) {
    if (f.flags & FIELD_NUMBER_IN_DEFAULTS) return item(f, value, default_value);
    if (!takes(f, FIELD_READ)) return;
    char text[GX_HASH_VALUE_SIZE];
    code.to_text(text, (f.flags & FIELD_KEEP) ? value : default_value);
    get(f, (char *)text);
    value = code.from_text(text, default_value);
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    if (!takes(f, FIELD_READ)) return;
    char text[FIELD_LIST_TEXT_SIZE];
    field_print_list(text, values, count);
    get(f, (char *)text);
    field_scan_list(text, values, count);
  }
  template <class P>
  void part(const SettingsField &f, P *&part) {
    static_assert(std::is_same_v<Table, GX_Hash>, "the parts' keys need a table");
    if (!(f.flags & FIELD_READ)) return;
    if constexpr (std::is_default_constructible_v<P>) {
      if (f.flags & FIELD_FRESH) {
        delete part;
        part = new P;
      }
    }
    settings_detail::part_defaults(part, defaults, f, 1);
  }

 private:
  // The table's value of the field's key; the lines of a text take the
  // key's length too.
  template <class T>
  FIELD_INLINE auto get(const SettingsField &f, T start) {
    const char *name = key(f);
    if constexpr (std::is_same_v<Table, DefaultsLines>)
      return table->get(name, key_length, start);
    else
      return table->get(name, start);
  }
  Table *table;
};
using FieldLoader = FieldTableLoader<GX_Hash>;

// What the savers of a walk's fields as "KEY text" pairs share: each
// field's text, as a defaults table stores it, handed to SAVER's
// put(key, text).
template <class Saver>
class FieldTextSaver : public FieldDefaults {
 public:
  using FieldDefaults::FieldDefaults;
  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value, settings_detail::no_deduce<T> = T()) {
    if (!takes(f, FIELD_SAVED)) return;
    if constexpr (std::is_integral_v<T>) {
      // The table's text of a whole number, which needs only a few bytes.
      char number[24];
      put(key(f), decimal_text(number + sizeof(number) - 1, settings_detail::hash_value(value)));
    } else {
      char number[GX_HASH_NUMBER_SIZE];
      put(key(f), GX_Hash::number_text(number, settings_detail::hash_value(value)));
    }
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char * = nullptr) {
    if (takes(f, FIELD_SAVED)) put(key(f), text);
  }
  void coded(const SettingsField &f, int &value, int, const FieldCode &code) {
    if (f.flags & FIELD_NUMBER_IN_DEFAULTS) return item(f, value);
    if (!takes(f, FIELD_SAVED)) return;
    char text[GX_HASH_VALUE_SIZE];
    code.to_text(text, value);
    put(key(f), text);
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    if (!takes(f, FIELD_SAVED)) return;
    char text[FIELD_LIST_TEXT_SIZE];
    field_print_list(text, values, count);
    put(key(f), text);
  }

 private:
  FIELD_INLINE void put(const char *name, const char *text) {
    static_cast<Saver *>(this)->put(name, text);
  }
};

class FieldSaver : public FieldTextSaver<FieldSaver> {
 public:
  explicit FieldSaver(GX_Hash *defaults, const char *prefix = nullptr, unsigned groups = ~0u)
      : FieldTextSaver(defaults, prefix, groups) {}
  template <class P>
  void part(const SettingsField &f, P *&part) {
    if (f.flags & FIELD_SAVED) settings_detail::part_defaults(part, defaults, f, 0);
  }

 private:
  friend class FieldTextSaver<FieldSaver>;
  FIELD_INLINE void put(const char *name, const char *text) { defaults->update(name, text); }
};

// The lines FieldSaver would give a fresh, empty table, written straight
// to TEXT in the table's text form ("KEY VALUE" lines): for fields whose
// keys are all different, where a table would only append. Saves the
// table's lookups where a walk's keys are saved once, as a job's are.
class FieldLineSaver : public FieldTextSaver<FieldLineSaver> {
 public:
  explicit FieldLineSaver(std::string &text, const char *prefix = nullptr, unsigned groups = ~0u)
      : FieldTextSaver(nullptr, prefix, groups), text(text) {}
  // The parts' keys need a table of their own.
  template <class P>
  void part(const SettingsField &, P *&) = delete;

 private:
  friend class FieldTextSaver<FieldLineSaver>;
  // NAME is the last key made, of key_length characters.
  FIELD_INLINE void put(const char *name, const char *value) {
    text.append(name, key_length);
    text += ' ';
    text += value;
    text += '\n';
  }
  std::string &text;
};

// A list a walker fills while one element is read or written and empties
// when done. Elements are read and written one after another, by the
// hundred for a project, so the emptied lists wait in a per-thread stock
// for the next walker and keep their room instead of being allocated for
// each element; a walker nested in another takes a list of its own.
template <class T>
class ReusedList {
 public:
  ReusedList() {
    std::vector<std::vector<T>> &spare = stock();
    if (spare.empty()) {
      list.reserve(64);
    } else {
      list.swap(spare.back());
      spare.pop_back();
    }
  }
  // A list grown for an element of many channels is not kept.
  ~ReusedList() {
    if (list.capacity() > 1024) return;
    list.clear();
    stock().push_back(std::move(list));
  }
  ReusedList(const ReusedList &) = delete;
  ReusedList &operator=(const ReusedList &) = delete;
  std::vector<T> list;

 private:
  static std::vector<std::vector<T>> &stock() {
    static thread_local std::vector<std::vector<T>> spare;
    return spare;
  }
};

// What the element walkers share: which element, the channel count seen
// so far and the most channels the per-channel fields have.
class FieldElement {
 public:
  FieldElement(FileXML *file, int element, int max_channels)
      : file(file), element(element), max_channels(max_channels) {}
  FIELD_INLINE int takes(const SettingsField &f, unsigned flag) {
    if (f.element != element || !(f.flags & flag)) return 0;
    return !(f.flags & FIELD_PER_CHANNEL) || f.index < channels;
  }
  int bounded(int64_t count) {
    if (count < 0) return 0;
    return count > max_channels ? max_channels : (int)count;
  }
  FileXML *file;
  int element;
  int max_channels;
  int channels = 0;
};

// Reads one element's attributes from the file's current tag. Values are
// taken while walking and stored when done, so a default that names
// another member sees the value from before this element.
class FieldXmlLoader : public FieldElement {
 public:
  FieldXmlLoader(FileXML *file, int element, int max_channels = 0, unsigned groups = ~0u)
      : FieldElement(file, element, max_channels), groups(groups) {}
  ~FieldXmlLoader() { store(); }

  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value,
                         settings_detail::no_deduce<T> default_value) {
    if (!takes_group(f)) return;
    XMLTag &tag = file->tag;
    if ((f.flags & FIELD_ONLY_UNSET) && value) return;
    T start = (f.flags & FIELD_XML_RESET) ? default_value : value;
    T loaded;
    if (f.flags & FIELD_COUNT) {
      channels = bounded(tag.get_property(f.attribute, (int64_t)start));
      loaded = (T)channels;
    } else {
      loaded = tag.get_property(f.attribute, start);
    }
    if (f.filter) loaded = (T)f.filter((double)loaded, (double)value);
    later(value, loaded);
  }
  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value) {
    item(f, value, value);
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char *default_value = "") {
    if (!takes_group(f)) return;
    char loaded[N];
    copy_field_text(loaded, (f.flags & FIELD_XML_RESET) ? default_value : text, N);
    file->tag.get_property(f.attribute, loaded, (long)N);
    text_stores.push_back({text, N, std::string(loaded)});
  }
  void coded(const SettingsField &f, int &value, int default_value, const FieldCode &code) {
    if (!takes_group(f)) return;
    char text[XMLTAG_TEXT_SIZE];
    code.to_text(text, (f.flags & FIELD_XML_RESET) ? default_value : value);
    file->tag.get_property(f.attribute, text);
    int loaded = code.from_text(text, default_value);
    later(value, loaded);
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    if (!takes_group(f)) return;
    char text[FIELD_LIST_TEXT_SIZE];
    field_print_list(text, values, count);
    file->tag.get_property(f.attribute, text);
    std::vector<int> loaded(values, values + N);
    field_scan_list(text, loaded.data(), count);
    stores.push_back([&values, loaded] { std::copy(loaded.begin(), loaded.end(), values); });
  }
  template <class P>
  void part(const SettingsField &f, P *&part) {
    if constexpr (settings_detail::has_xml<P>::value) {
      if (takes(f, FIELD_XML_READ)) part->load_xml(file);
    }
  }
  void store() {
    for (const NumberStore &n : number_stores) n.store(n.target, n.value);
    number_stores.clear();
    for (auto &s : stores) s();
    stores.clear();
    for (auto &t : text_stores) copy_field_text(t.target, t.value.c_str(), t.size);
    text_stores.clear();
  }

 private:
  FIELD_INLINE int takes_group(const SettingsField &f) {
    return takes(f, FIELD_XML_READ) && (!f.groups || (f.groups & groups));
  }
  unsigned groups;
  // Numbers wait as their bytes and a store for their type, without a
  // closure each; they go before the lists and the texts, which never
  // share a member with them.
  struct NumberStore {
    void *target;
    void (*store)(void *target, const unsigned char *value);
    alignas(8) unsigned char value[8];
  };
  template <class T>
  static void store_number(void *target, const unsigned char *value) {
    memcpy(target, value, sizeof(T));
  }
  template <class T>
  FIELD_INLINE void later(T &target, T value) {
    static_assert(sizeof(T) <= sizeof(NumberStore::value), "a number wider than the slot");
    NumberStore &n = number_stores.emplace_back();
    n.target = &target;
    n.store = store_number<T>;
    memcpy(n.value, &value, sizeof(T));
  }
  ReusedList<NumberStore> reused_number_stores;
  std::vector<NumberStore> &number_stores = reused_number_stores.list;
  ReusedList<std::function<void()>> reused_stores;
  std::vector<std::function<void()>> &stores = reused_stores.list;
  // Texts wait apart from the numbers, without a closure each.
  struct TextStore {
    char *target;
    size_t size;
    std::string value;
  };
  ReusedList<TextStore> reused_text_stores;
  std::vector<TextStore> &text_stores = reused_text_stores.list;
};

// Sets one element's attributes on the file's current tag, in slot order.
// START is subtracted from the relative times. What is to be written waits
// as a value and a writer for its type, so that saving an element makes no
// allocation for each attribute.
class FieldXmlSaver : public FieldElement {
 public:
  FieldXmlSaver(FileXML *file, int element, int max_channels = 0, double start = 0)
      : FieldElement(file, element, max_channels), start(start) {}
  ~FieldXmlSaver() { write(); }
  // The fields come in slot order (a plan replays them so), and then each
  // attribute is set on the tag at once, without waiting to be sorted.
  void in_slot_order() { direct = true; }

  template <class T, settings_detail::number<T> = 0>
  FIELD_INLINE void item(const SettingsField &f, T &value, settings_detail::no_deduce<T> = T()) {
    if (!takes(f, FIELD_XML_SAVED)) return;
    if (f.flags & FIELD_COUNT) channels = bounded(value);
    T saved = value;
    if constexpr (std::is_floating_point_v<T>) {
      if (f.flags & (FIELD_RELATIVE | FIELD_RELATIVE_CLAMPED)) saved = (T)(saved - start);
      if ((f.flags & FIELD_RELATIVE_CLAMPED) && saved < 0) saved = 0;
    }
    if (direct) {
      file->tag.set_property(f.attribute ? f.attribute : "", saved);
      return;
    }
    static_assert(sizeof(T) <= sizeof(Write::number), "a number wider than the slot");
    Write &w = later(f, put_number<T>);
    memcpy(w.number, &saved, sizeof(T));
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char * = nullptr) {
    if (!takes(f, FIELD_XML_SAVED)) return;
    if ((f.flags & FIELD_UNLESS_EMPTY) && !text[0]) return;
    put_or_later(f, text);
  }
  void coded(const SettingsField &f, int &value, int, const FieldCode &code) {
    if (!takes(f, FIELD_XML_SAVED)) return;
    char text[XMLTAG_TEXT_SIZE];
    code.to_text(text, value);
    put_or_later(f, text);
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    if (!takes(f, FIELD_XML_SAVED)) return;
    char text[FIELD_LIST_TEXT_SIZE];
    field_print_list(text, values, count);
    put_or_later(f, text);
  }
  template <class P>
  void part(const SettingsField &f, P *&part) {
    if constexpr (settings_detail::has_xml<P>::value) {
      if (!takes(f, FIELD_XML_SAVED)) return;
      if (direct)
        part->save_xml(file);
      else
        later(f, put_part<P>).part = part;
    }
  }
  void write() {
    // In slot order, and in list order within a slot; the writes themselves
    // never move. Most lists name their fields in slot order already, and
    // then the writes go out as they are.
    auto by_slot = [](const Write &a, const Write &b) { return a.slot < b.slot; };
    if (std::is_sorted(writes.begin(), writes.end(), by_slot)) {
      for (const Write &w : writes) w.put(file, w);
    } else {
      order.resize(writes.size());
      for (size_t i = 0; i < writes.size(); i++) order[i] = (int)i;
      // Ties go by list order: the same order a stable sort gives, without
      // the buffer a stable sort takes.
      std::sort(order.begin(), order.end(), [this](int a, int b) {
        int slot_a = writes[a].slot, slot_b = writes[b].slot;
        return slot_a < slot_b || (slot_a == slot_b && a < b);
      });
      for (int i : order) writes[i].put(file, writes[i]);
    }
    writes.clear();
  }

 private:
  // The attribute name is copied: numbered keys live only while listed.
  struct Write {
    int slot;
    char name[64];
    std::string long_name;
    void (*put)(FileXML *file, const Write &w);
    alignas(8) unsigned char number[8];
    std::string text;
    void *part;
    const char *attribute() const { return long_name.empty() ? name : long_name.c_str(); }
  };
  template <class T>
  static void put_number(FileXML *file, const Write &w) {
    T value;
    memcpy(&value, w.number, sizeof(T));
    file->tag.set_property(w.attribute(), value);
  }
  static void put_text(FileXML *file, const Write &w) {
    file->tag.set_property(w.attribute(), w.text.c_str());
  }
  template <class P>
  static void put_part(FileXML *file, const Write &w) {
    ((P *)w.part)->save_xml(file);
  }
  FIELD_INLINE void put_or_later(const SettingsField &f, const char *text) {
    if (direct)
      file->tag.set_property(f.attribute ? f.attribute : "", text);
    else
      later(f, put_text).text = text;
  }
  Write &later(const SettingsField &f, void (*put)(FileXML *, const Write &)) {
    Write &w = writes.emplace_back();
    w.slot = f.slot;
    const char *name = f.attribute ? f.attribute : "";
    size_t length = strlen(name);
    if (length < sizeof(w.name)) {
      memcpy(w.name, name, length + 1);
    } else {
      w.name[0] = 0;
      w.long_name = name;
    }
    w.put = put;
    return w;
  }
  double start;
  bool direct = false;
  ReusedList<Write> reused_writes;
  std::vector<Write> &writes = reused_writes.list;
  ReusedList<int> reused_order;
  std::vector<int> &order = reused_order.list;
};

// The members of one object in list order, for copying between two.
class FieldList {
 public:
  using Copy = void (*)(void *to, const void *from, unsigned groups);
  struct Member {
    void *address;
    Copy copy;
    unsigned groups;
    // Bytes a member copied as they are (a number, a list of numbers)
    // takes; 0 for the others.
    size_t plain;
  };
  template <class T, settings_detail::number<T> = 0>
  void item(const SettingsField &f, T &value, settings_detail::no_deduce<T> = T()) {
    add(
        f, &value, [](void *to, const void *from, unsigned) { *(T *)to = *(const T *)from; },
        sizeof(T));
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char * = nullptr) {
    add(f, text, [](void *to, const void *from, unsigned) {
      copy_field_text((char *)to, (const char *)from, N);
    });
  }
  void coded(const SettingsField &f, int &value, int, const FieldCode &) { item(f, value); }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int) {
    add(
        f, values, [](void *to, const void *from, unsigned) { memcpy(to, from, sizeof(int) * N); },
        sizeof(int) * N);
  }
  template <class P>
  void part(const SettingsField &f, P *&part) {
    if constexpr (std::is_default_constructible_v<P>) {
      if (f.flags & FIELD_FRESH) {
        add(f, &part, [](void *to, const void *from, unsigned groups) {
          P *&target = *(P **)to;
          delete target;
          target = new P;
          settings_detail::copy_part(target, *(P *const *)from, groups);
        });
        return;
      }
    }
    add(f, &part, [](void *to, const void *from, unsigned groups) {
      settings_detail::copy_part(*(P **)to, *(P *const *)from, groups);
    });
  }
  std::vector<Member> members;

 private:
  void add(const SettingsField &f, void *address, Copy copy, size_t plain = 0) {
    members.push_back({address, (f.flags & FIELD_OWN) ? nullptr : copy, f.groups, plain});
  }
};

// Copies every field but the objects' own from FROM to TO. WALK lists the
// fields: [](auto *object, auto &walker) { example_fields(object, walker); }
// The list does not branch on values, so it names the same members at the
// same places in every object of the class: it is taken once, as offsets
// from the object, and each copy walks that table alone. A list naming a
// member outside the object (through a pointer) walks both objects on
// every copy. Numbers that follow each other in the list and in the
// object are copied as one block of bytes.
template <class C, class Walk>
void copy_fields(C *to, C *from, Walk walk) {
  if (to == from) return;
  struct Offset {
    size_t offset;
    // Null for a block of SIZE bytes copied as they are.
    FieldList::Copy copy;
    unsigned groups;
    size_t size;
  };
  struct Table {
    std::vector<Offset> members;
    bool inside = true;
  };
  static const Table table = [&] {
    Table t;
    FieldList list;
    list.members.reserve(96);
    walk(to, list);
    uintptr_t base = (uintptr_t)to;
    for (const FieldList::Member &m : list.members) {
      uintptr_t address = (uintptr_t)m.address;
      if (address < base || address >= base + sizeof(C)) t.inside = false;
      if (!m.copy) continue;
      size_t offset = address - base;
      if (!m.plain) {
        t.members.push_back({offset, m.copy, m.groups, 0});
      } else if (!t.members.empty() && !t.members.back().copy &&
                 t.members.back().offset + t.members.back().size == offset) {
        t.members.back().size += m.plain;
      } else {
        t.members.push_back({offset, nullptr, 0, m.plain});
      }
    }
    return t;
  }();
  if (table.inside) {
    for (const Offset &m : table.members) {
      if (m.copy)
        m.copy((char *)to + m.offset, (const char *)from + m.offset, m.groups);
      else
        memcpy((char *)to + m.offset, (const char *)from + m.offset, m.size);
    }
    return;
  }
  FieldList target, source;
  target.members.reserve(96);
  source.members.reserve(96);
  walk(to, target);
  walk(from, source);
  for (size_t i = 0; i < target.members.size(); i++) {
    const FieldList::Member &m = target.members[i];
    if (m.copy) m.copy(m.address, source.members[i].address, m.groups);
  }
}

// A list's fields as walker V sees them, recorded once from a first walk
// and replayed from then on: a walker of one element is handed only that
// element's fields, and a walker of the defaults only the fields with a
// key, without building and testing every other field of the list again.
// Each field goes to V as the list hands it over (with its default, or
// without one), so that a replay gives what a walk of the whole list gives.
// For lists whose keys, attributes and defaults do not depend on the
// object's values (the rule of every list: copying relies on it too) and
// that name members of the object itself; a list with parts or members
// elsewhere is walked as it is.
template <class C, class V>
class FieldPlan {
 public:
  // The element of the fields with a defaults key.
  static constexpr int KEYS = -2;
  struct Entry {
    SettingsField field;
    size_t offset;
    void (*replay)(const Entry &e, char *base, V &v);
    // The default of a number, as its bytes, and of a text.
    alignas(8) unsigned char number[8];
    const char *text;
    FieldCode code;
    int count;
  };

  // Recorded from OBJECT, with the selections a caller asks for made
  // before the plan is shared between threads: the fields of each of
  // ELEMENTS, in list order or (SLOT_ORDER) in slot order.
  template <class List>
  FieldPlan(C *object, List list, std::initializer_list<int> elements, int slot_order)
      : base((uintptr_t)object) {
    list(object, *this);
    for (int element : elements) select(element, slot_order);
  }
  FieldPlan(const FieldPlan &) = delete;
  FieldPlan &operator=(const FieldPlan &) = delete;
  // The fields of ELEMENT, in list order or (SLOT_ORDER) in slot order,
  // list order within a slot; null when the plan cannot replay the list.
  const std::vector<const Entry *> *fields(int element, int slot_order) const {
    if (!usable) return nullptr;
    for (const Selection &s : selections)
      if (s.element == element && s.slot_order == slot_order) return &s.entries;
    return nullptr;
  }
  static void replay(const std::vector<const Entry *> &fields, C *object, V &v) {
    for (const Entry *e : fields) e->replay(*e, (char *)object, v);
  }

 private:
  void select(int element, int slot_order) {
    Selection s;
    s.element = element;
    s.slot_order = slot_order;
    for (const Entry &e : entries) {
      bool taken = element == KEYS ? e.field.key != nullptr : e.field.element == element;
      if (!taken) continue;
      // A channel count decides the per-channel fields after it: those
      // stay in list order.
      if (slot_order && (e.field.flags & (FIELD_COUNT | FIELD_PER_CHANNEL))) usable = false;
      s.entries.push_back(&e);
    }
    if (slot_order)
      std::stable_sort(s.entries.begin(), s.entries.end(), [](const Entry *a, const Entry *b) {
        return a->field.slot < b->field.slot;
      });
    selections.push_back(std::move(s));
  }

 public:
  // The recording walker.
  template <class T, settings_detail::number<T> = 0>
  void item(const SettingsField &f, T &value, settings_detail::no_deduce<T> default_value) {
    Entry &e = add(f, &value, sizeof(T), number_default<T>);
    memcpy(e.number, &default_value, sizeof(T));
  }
  template <class T, settings_detail::number<T> = 0>
  void item(const SettingsField &f, T &value) {
    add(f, &value, sizeof(T), number_kept<T>);
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char *default_value) {
    add(f, text, N, text_default<N>).text = keep_text(default_value);
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N]) {
    add(f, text, N, text_kept<N>);
  }
  void coded(const SettingsField &f, int &value, int default_value, const FieldCode &code) {
    Entry &e = add(f, &value, sizeof(int), coded_field);
    memcpy(e.number, &default_value, sizeof(int));
    e.code = code;
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    add(f, values, sizeof(values), list_field<N>).count = count;
  }
  template <class P>
  void part(const SettingsField &, P *&) {
    usable = false;
  }

 private:
  struct Selection {
    int element;
    int slot_order;
    std::vector<const Entry *> entries;
  };
  template <class T>
  static void number_default(const Entry &e, char *base, V &v) {
    T default_value;
    memcpy(&default_value, e.number, sizeof(T));
    v.item(e.field, *(T *)(base + e.offset), default_value);
  }
  template <class T>
  static void number_kept(const Entry &e, char *base, V &v) {
    v.item(e.field, *(T *)(base + e.offset));
  }
  template <size_t N>
  static void text_default(const Entry &e, char *base, V &v) {
    v.item(e.field, *(char(*)[N])(base + e.offset), e.text);
  }
  template <size_t N>
  static void text_kept(const Entry &e, char *base, V &v) {
    v.item(e.field, *(char(*)[N])(base + e.offset));
  }
  static void coded_field(const Entry &e, char *base, V &v) {
    int default_value;
    memcpy(&default_value, e.number, sizeof(int));
    v.coded(e.field, *(int *)(base + e.offset), default_value, e.code);
  }
  template <size_t N>
  static void list_field(const Entry &e, char *base, V &v) {
    v.list(e.field, *(int(*)[N])(base + e.offset), e.count);
  }
  // Texts the list hands over may live only while it is walked (numbered
  // keys): the plan keeps copies, which a deque never moves.
  const char *keep_text(const char *text) {
    if (!text) return nullptr;
    return texts.emplace_back(text).c_str();
  }
  Entry &add(const SettingsField &f, void *member, size_t size,
             void (*replay)(const Entry &, char *, V &)) {
    uintptr_t address = (uintptr_t)member;
    if (address < base || address + size > base + sizeof(C)) usable = false;
    Entry &e = entries.emplace_back(Entry{f});
    e.field.key = keep_text(f.key);
    if (f.key) e.field.key_length = (int)strlen(f.key);
    e.field.attribute = keep_text(f.attribute);
    e.offset = address - base;
    e.replay = replay;
    memset(e.number, 0, sizeof(e.number));
    e.text = nullptr;
    e.code = FieldCode{nullptr, nullptr};
    e.count = 0;
    return e;
  }
  uintptr_t base;
  bool usable = true;
  std::deque<Entry> entries;
  std::deque<std::string> texts;
  std::vector<Selection> selections;
};

// The fields of LIST ([](auto *object, auto &walker) {...}) that ELEMENT
// takes (FieldPlan<C, V>::KEYS: those with a defaults key) for walker V,
// from a plan made at the first call, in slot order when SLOT_ORDER is
// set; ELEMENTS names every element (and KEYS) the caller passes, so that
// the plan is complete before it is shared. Null when the plan cannot
// replay the list, which the caller then walks as it is. FieldPlan's
// replay hands the fields to a walker.
template <class V, class C, class List>
const std::vector<const typename FieldPlan<C, V>::Entry *> *planned_fields(
    C *object, List list, int element, int slot_order, std::initializer_list<int> elements) {
  static const FieldPlan<C, V> plan(object, list, elements, slot_order);
  return plan.fields(element, slot_order);
}

#endif
