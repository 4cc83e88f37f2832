// Each settings class lists its keys once, in file order, and hands the
// list to a loader or a saver, so that loading and saving cannot drift
// apart.
#ifndef EDITOR_DEVICES_SETTINGSVISITOR_H
#define EDITOR_DEVICES_SETTINGSVISITOR_H

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/gxhash.h"

// Reads each key with the field's current value as the default; a missing
// text key leaves the field as it was.
class SettingsLoader {
 public:
  explicit SettingsLoader(GX_Hash *defaults) : defaults(defaults) {}
  void item(const char *key, int &value) { value = defaults->get(key, value); }
  void item(const char *key, float &value) {
    value = defaults->get(key, value);
  }
  void item(const char *key, char *text) { defaults->get(key, text); }
  GX_Hash *defaults;
};

class SettingsSaver {
 public:
  explicit SettingsSaver(GX_Hash *defaults) : defaults(defaults) {}
  void item(const char *key, int &value) { defaults->update(key, value); }
  void item(const char *key, float &value) { defaults->update(key, value); }
  void item(const char *key, char *text) { defaults->update(key, text); }
  GX_Hash *defaults;
};

// Compares two objects by walking one field list over each: the first walk
// records the values, the second compares against them. A float may carry a
// tolerance: it then matches when the difference is below it.
class SettingsComparer {
 public:
  void item(const char *name, int &value) { number(value, 0); }
  void item(const char *name, float &value, double tolerance = 0) {
    number(value, tolerance);
  }
  void item(const char *name, char *text) {
    if (recording) {
      texts.push_back(text);
    } else if (next_text >= texts.size() || texts[next_text++] != text) {
      equal = 0;
    }
  }
  // The values of the first object are recorded; compare the next walk.
  void compare_next() { recording = 0; }
  int equal = 1;

 private:
  void number(double value, double tolerance) {
    if (recording) {
      numbers.push_back(value);
    } else if (next_number >= numbers.size()) {
      equal = 0;
    } else {
      double first = numbers[next_number++];
      int same =
          tolerance > 0 ? fabs(first - value) < tolerance : first == value;
      if (!same) equal = 0;
    }
  }
  int recording = 1;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  size_t next_number = 0;
  size_t next_text = 0;
};

// Walks FIELDS over A and then over B and tells whether they matched.
template <class Object, class Fields>
static int settings_equal(Object *a, Object *b, Fields fields) {
  SettingsComparer comparer;
  fields(a, comparer);
  comparer.compare_next();
  fields(b, comparer);
  return comparer.equal;
}

// A key name with numbers filled in.
class SettingsKey {
 public:
  SettingsKey(const char *format, int a) {
    snprintf(text, sizeof(text), format, a);
  }
  SettingsKey(const char *format, int a, int b) {
    snprintf(text, sizeof(text), format, a, b);
  }
  operator const char *() const { return text; }
  char text[64];
};

// The numbered keys 0 .. COUNT - 1 of FORMAT, made once for a list that is
// walked again and again (a static of the list's function):
//   static const SettingsKeys angles("ANGLE_%d", 16);  ... angles[i]
class SettingsKeys {
 public:
  SettingsKeys(const char *format, int count) {
    keys.reserve(count);
    for (int i = 0; i < count; i++) keys.emplace_back(format, i);
  }
  const char *operator[](int i) const { return keys[i]; }

 private:
  std::vector<SettingsKey> keys;
};

#endif
