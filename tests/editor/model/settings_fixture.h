// Walks every field of a settings class's field list: each one is changed
// alone, saved to the defaults file or its project element and read into a
// fresh object, which must then hold the change, and every other field as
// saved, unless the list marks the field as not read back. Copies take
// every field but the objects' own.
//
// An adapter names the class: fresh() makes an object as a new project or
// user has it, normalize() applies the class's bounds, and the defaults and
// element functions save and load as the class does.
#ifndef TESTS_EDITOR_MODEL_SETTINGS_FIXTURE_H
#define TESTS_EDITOR_MODEL_SETTINGS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/model/filexml.h"
#include "editor/model/settingsfields.h"

namespace vztest {

// One field as the list gives it, with the member's address.
struct FieldRecord {
  enum Kind { INT, INT64, FLOAT, DOUBLE, TEXT, CODED, LIST, PART };
  Kind kind;
  std::string key;
  std::string attribute;
  int element, index;
  unsigned flags;
  void *address;
  size_t size;
  int count;
  const FieldCode *code;
  std::string name() const {
    return !key.empty() ? key : !attribute.empty() ? attribute : std::string("(copied only)");
  }
};

class FieldRecorder {
 public:
  void item(const SettingsField &f, int &value, int = 0) { add(f, FieldRecord::INT, &value); }
  void item(const SettingsField &f, int64_t &value, int64_t = 0) {
    add(f, FieldRecord::INT64, &value);
  }
  void item(const SettingsField &f, float &value, float = 0) { add(f, FieldRecord::FLOAT, &value); }
  void item(const SettingsField &f, double &value, double = 0) {
    add(f, FieldRecord::DOUBLE, &value);
  }
  template <size_t N>
  void item(const SettingsField &f, char (&text)[N], const char * = nullptr) {
    add(f, FieldRecord::TEXT, text, N);
  }
  void coded(const SettingsField &f, int &value, int, const FieldCode &code) {
    add(f, FieldRecord::CODED, &value).code = &code;
  }
  template <size_t N>
  void list(const SettingsField &f, int (&values)[N], int count) {
    add(f, FieldRecord::LIST, values, N).count = count;
  }
  template <class P>
  void part(const SettingsField &f, P *&part) {
    add(f, FieldRecord::PART, &part);
  }
  std::vector<FieldRecord> records;

 private:
  FieldRecord &add(const SettingsField &f, FieldRecord::Kind kind, void *address, size_t size = 0) {
    FieldRecord r{kind,
                  f.key ? f.key : "",
                  f.attribute ? f.attribute : "",
                  f.element,
                  f.index,
                  f.flags,
                  address,
                  size,
                  0,
                  nullptr};
    records.push_back(r);
    return records.back();
  }
};

// An object as fresh() makes it, destroyed with the holder.
template <class Adapter>
struct Made {
  Made() : object(Adapter::fresh()) {}
  ~Made() { Adapter::destroy(object); }
  Made(const Made &) = delete;
  Made &operator=(const Made &) = delete;
  typename Adapter::Object *object;
};

template <class Adapter>
std::vector<FieldRecord> field_records(typename Adapter::Object *object) {
  FieldRecorder recorder;
  Adapter::walk(object, recorder);
  return recorder.records;
}

inline std::string field_value(const FieldRecord &r) {
  switch (r.kind) {
    case FieldRecord::INT:
    case FieldRecord::CODED:
      return std::to_string(*(int *)r.address);
    case FieldRecord::INT64:
      return std::to_string(*(int64_t *)r.address);
    case FieldRecord::FLOAT:
      return std::to_string(*(float *)r.address);
    case FieldRecord::DOUBLE: {
      char text[64];
      snprintf(text, sizeof(text), "%.17g", *(double *)r.address);
      return text;
    }
    case FieldRecord::TEXT:
      return std::string((char *)r.address);
    case FieldRecord::LIST: {
      std::string text;
      for (int i = 0; i < r.count; i++) text += std::to_string(((int *)r.address)[i]) + ",";
      return text;
    }
    case FieldRecord::PART:
      return "";
  }
  return "";
}

// Gives field R of its object a new value, different from every value it
// had; the number picked depends on SEED so that neighbours differ.
inline void change_field(const FieldRecord &r, int seed, int attempt) {
  int step = attempt == 0 ? seed + 1 : (attempt % 2 ? attempt : -attempt);
  switch (r.kind) {
    case FieldRecord::INT:
      *(int *)r.address += step;
      break;
    case FieldRecord::INT64:
      *(int64_t *)r.address += step;
      break;
    case FieldRecord::FLOAT:
      *(float *)r.address += step + 0.5f;
      break;
    case FieldRecord::DOUBLE:
      *(double *)r.address += step + 0.25;
      break;
    case FieldRecord::TEXT:
      // Absolute and ending in "/", so that paths stay as they are.
      snprintf((char *)r.address, r.size, "/text/%d/%d/", seed, attempt);
      break;
    case FieldRecord::CODED: {
      // The nearest other value with a text of its own, above if there is.
      int &value = *(int *)r.address;
      char text[XMLTAG_TEXT_SIZE];
      for (int distance = 1; distance < 64; distance++) {
        for (int candidate : {value + distance, value - distance}) {
          r.code->to_text(text, candidate);
          if (r.code->from_text(text, -12345) == candidate) {
            value = candidate;
            return;
          }
        }
      }
      break;
    }
    case FieldRecord::LIST:
      ((int *)r.address)[r.count - 1] += step;
      break;
    case FieldRecord::PART:
      break;
  }
}

// Changes field K of OBJECT so that it stays changed under the class's
// bounds; false when no value does.
template <class Adapter>
bool change_and_keep(typename Adapter::Object *object, size_t k) {
  for (int attempt = 0; attempt < 8; attempt++) {
    std::vector<FieldRecord> records = field_records<Adapter>(object);
    std::string before = field_value(records[k]);
    change_field(records[k], (int)k, attempt);
    Adapter::normalize(object);
    if (field_value(records[k]) != before) return true;
  }
  return false;
}

// Every field that GOT reads back holds what SAVED holds; a field that is
// not read back (IGNORED, and those READ_FLAG does not mark) holds FRESH's.
template <class Adapter>
void expect_fields(typename Adapter::Object *got, typename Adapter::Object *saved,
                   typename Adapter::Object *fresh, unsigned read_flag, int element,
                   const std::string &what) {
  std::vector<FieldRecord> g = field_records<Adapter>(got);
  std::vector<FieldRecord> s = field_records<Adapter>(saved);
  std::vector<FieldRecord> f = field_records<Adapter>(fresh);
  ASSERT_EQ(g.size(), s.size());
  for (size_t i = 0; i < g.size(); i++) {
    if (g[i].kind == FieldRecord::PART) continue;
    int in_form = element < 0 ? !g[i].key.empty() : g[i].element == element;
    if (!in_form) continue;
    if (g[i].flags & read_flag)
      EXPECT_EQ(field_value(g[i]), field_value(s[i])) << what << ": " << g[i].name();
    else
      EXPECT_EQ(field_value(g[i]), field_value(f[i])) << what << ": " << g[i].name();
  }
}

template <class Adapter>
void expect_defaults_round_trip_every_key() {
  Made<Adapter> probe;
  std::vector<FieldRecord> records = field_records<Adapter>(probe.object);
  int checked = 0;
  for (size_t k = 0; k < records.size(); k++) {
    const FieldRecord &r = records[k];
    if (r.key.empty() || r.kind == FieldRecord::PART || !(r.flags & FIELD_SAVED)) continue;
    Made<Adapter> made_saved, made_fresh, made_loaded;
    auto *saved = made_saved.object, *fresh = made_fresh.object, *loaded = made_loaded.object;
    ASSERT_TRUE(change_and_keep<Adapter>(saved, k)) << r.name() << " keeps no new value";
    GX_Hash defaults;
    Adapter::save_defaults(saved, &defaults);
    char text[GX_HASH_VALUE_SIZE] = "";
    std::string key = Adapter::prefix() + r.key;
    EXPECT_NE(defaults.get(key.c_str(), text), text) << key << " is not saved";
    Adapter::load_defaults(loaded, &defaults);
    expect_fields<Adapter>(loaded, saved, fresh, FIELD_READ, -1, "after " + r.name());
    if (!(r.flags & FIELD_READ)) {
      EXPECT_NE(field_value(field_records<Adapter>(loaded)[k]),
                field_value(field_records<Adapter>(saved)[k]))
          << r.name() << " is marked as not read back";
    }
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// Whether ELEMENT's tag, as written to XML, has ATTRIBUTE.
inline bool written_attribute(FileXML &xml, const std::vector<std::string> &titles,
                              const std::string &attribute) {
  xml.rewind();
  while (!xml.read_tag()) {
    for (auto &title : titles)
      if (xml.tag.title_is(title.c_str())) return xml.tag.get_property(attribute.c_str());
  }
  return false;
}

template <class Adapter>
void expect_xml_round_trip_every_attribute() {
  Made<Adapter> probe;
  std::vector<FieldRecord> records = field_records<Adapter>(probe.object);
  int checked = 0;
  for (size_t k = 0; k < records.size(); k++) {
    const FieldRecord &r = records[k];
    if (r.attribute.empty() || r.kind == FieldRecord::PART || !(r.flags & FIELD_XML_SAVED))
      continue;
    Made<Adapter> made_saved, made_fresh, made_loaded;
    auto *saved = made_saved.object, *fresh = made_fresh.object, *loaded = made_loaded.object;
    ASSERT_TRUE(change_and_keep<Adapter>(saved, k)) << r.name() << " keeps no new value";
    FileXML xml;
    Adapter::save_element(saved, r.element, xml);
    // A per-channel attribute is written below the channel count only.
    bool written = true;
    if (r.flags & FIELD_PER_CHANNEL) {
      for (auto &c : field_records<Adapter>(saved))
        if ((c.flags & FIELD_COUNT) && c.element == r.element)
          written = r.index < *(int *)c.address;
    }
    EXPECT_EQ(written_attribute(xml, Adapter::titles(saved, r.element), r.attribute), written)
        << r.attribute;
    xml.rewind();
    Adapter::load_element(loaded, r.element, xml);
    if (!written) {
      EXPECT_EQ(field_value(field_records<Adapter>(loaded)[k]),
                field_value(field_records<Adapter>(fresh)[k]))
          << r.attribute << " beyond the channels";
    } else {
      expect_fields<Adapter>(loaded, saved, fresh, FIELD_XML_READ, r.element,
                             "after " + r.attribute);
    }
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// Every field changed at once; a copy takes all but the objects' own.
template <class Adapter>
void expect_copy_takes_every_field() {
  Made<Adapter> made_source, made_fresh, made_copy;
  auto *source = made_source.object, *fresh = made_fresh.object, *copy = made_copy.object;
  size_t total = field_records<Adapter>(source).size();
  for (size_t k = 0; k < total; k++) {
    std::vector<FieldRecord> records = field_records<Adapter>(source);
    change_field(records[k], (int)k, 0);
  }
  Adapter::copy(copy, source);
  std::vector<FieldRecord> c = field_records<Adapter>(copy);
  std::vector<FieldRecord> s = field_records<Adapter>(source);
  std::vector<FieldRecord> f = field_records<Adapter>(fresh);
  for (size_t i = 0; i < c.size(); i++) {
    if (c[i].kind == FieldRecord::PART) {
      EXPECT_NE(*(void **)c[i].address, *(void **)s[i].address) << "a copy shares a part";
      continue;
    }
    const FieldRecord &expected = (c[i].flags & FIELD_OWN) ? f[i] : s[i];
    EXPECT_EQ(field_value(c[i]), field_value(expected)) << "copy of " << c[i].name() << " #" << i;
  }
}

}  // namespace vztest

#endif
