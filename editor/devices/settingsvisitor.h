// Each settings class lists its keys once, in file order, and hands the
// list to a loader or a saver, so that loading and saving cannot drift
// apart.
#ifndef EDITOR_DEVICES_SETTINGSVISITOR_H
#define EDITOR_DEVICES_SETTINGSVISITOR_H

#include <stdio.h>

#include "base/gxhash.h"

// Reads each key with the field's current value as the default; a missing
// text key leaves the field as it was.
class SettingsLoader {
 public:
  explicit SettingsLoader(GX_Hash *defaults) : defaults(defaults) {}
  void item(const char *key, int &value) { value = defaults->get(key, value); }
  void item(const char *key, float &value) { value = defaults->get(key, value); }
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

// A key name with numbers filled in.
class SettingsKey {
 public:
  SettingsKey(const char *format, int a) { snprintf(text, sizeof(text), format, a); }
  SettingsKey(const char *format, int a, int b) { snprintf(text, sizeof(text), format, a, b); }
  operator const char *() const { return text; }
  char text[64];
};

#endif
