/*
 * Holds the show flags of the automation slots, the transitions and the plug-ins, and moves them
 * between memory, the current XML tag and a GX_Hash. One table gives each slot its key and
 * fallback, so the constructor, both loaders and both savers agree on them. A load overwrites
 * every flag, whatever was set before.
 */
#include "editor/model/autoconf.h"

#include "base/gxhash.h"
#include "editor/model/filexml.h"

// The keys in slot order and the flag each takes when its key is missing.
static const struct {
  // The index of an entry is its slot: the fade key stands at 7 because AUTOMATION_FADE is 7. A
  // swapped pair would store one kind's flag under the other's key.
  const char *key;
  int shown;
} slot_keys[AUTOMATION_TOTAL] = {
    {"SHOW_MUTE", 0},        {"SHOW_CAMERA_X", 0},    {"SHOW_CAMERA_Y", 0},    {"SHOW_CAMERA_Z", 0},
    {"SHOW_PROJECTOR_X", 0}, {"SHOW_PROJECTOR_Y", 0}, {"SHOW_PROJECTOR_Z", 0}, {"SHOW_FADE", 1},
    {"SHOW_PAN", 0},         {"SHOW_MODE", 0},        {"SHOW_MASK", 0},
};
static const char *const transitions_key = "SHOW_TRANSITIONS";
static const char *const plugins_key = "SHOW_PLUGINS";

AutoConf::AutoConf() {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) autos[i] = slot_keys[i].shown;
  transitions = 1;
  plugins = 1;
}

AutoConf &AutoConf::operator=(AutoConf &that) {
  copy_from(&that);
  return *this;
}

void AutoConf::copy_from(AutoConf *src) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) autos[i] = src->autos[i];
  transitions = src->transitions;
  plugins = src->plugins;
}

void AutoConf::set_all(int value) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) autos[i] = value;
  transitions = value;
  plugins = value;
}

void AutoConf::load_xml(FileXML *file) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++)
    autos[i] = file->tag.get_property(slot_keys[i].key, (int32_t)slot_keys[i].shown);
  transitions = file->tag.get_property(transitions_key, (int32_t)1);
  plugins = file->tag.get_property(plugins_key, (int32_t)1);
}

// Only sets properties on the current tag. The caller must give the tag its title and append it,
// or the flags never reach the file's text.
void AutoConf::save_xml(FileXML *file) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++)
    file->tag.set_property(slot_keys[i].key, (int32_t)autos[i]);
  file->tag.set_property(transitions_key, (int32_t)transitions);
  file->tag.set_property(plugins_key, (int32_t)plugins);
}

void AutoConf::load_defaults(GX_Hash *defaults) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++)
    autos[i] = defaults->get(slot_keys[i].key, slot_keys[i].shown);
  transitions = defaults->get(transitions_key, 1);
  plugins = defaults->get(plugins_key, 1);
}

void AutoConf::save_defaults(GX_Hash *defaults) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) defaults->update(slot_keys[i].key, autos[i]);
  defaults->update(transitions_key, transitions);
  defaults->update(plugins_key, plugins);
}
