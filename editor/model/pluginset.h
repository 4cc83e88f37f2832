// One row of effects on a track: an edit list of plug-ins covering the whole
// timeline, empty plug-ins where there is no effect, closed by a long empty
// plug-in.
#ifndef EDITOR_MODEL_PLUGINSET_H
#define EDITOR_MODEL_PLUGINSET_H

#include <stdint.h>

#include "editor/model/edits.h"

class KeyFrame;
class Plugin;
class SharedLocation;

class PluginSet : public Edits {
 public:
  PluginSet(EDL *edl, Track *track);
  ~PluginSet() override;

  Edit *create_edit() override;
  void clear(int64_t start, int64_t end) override;
  void shift_keyframes_recursive(int64_t position, int64_t length) override;
  void shift_effects_recursive(int64_t position, int64_t length) override;
  Edit *insert_edit_after(Edit *previous_edit) override;
  int optimize() override;

  virtual void synchronize_params(PluginSet *plugin_set);
  virtual PluginSet &operator=(PluginSet &plugins);
  virtual Plugin *create_plugin();

  Plugin *insert_plugin(const char *title, int64_t unit_position, int64_t unit_length,
                        int plugin_type, SharedLocation *shared_location,
                        KeyFrame *default_keyframe, int do_optimize);
  Plugin *get_first_plugin();
  int get_number();
  int64_t plugin_change_duration(int64_t input_position, int64_t input_length, int reverse);
  void copy_from(PluginSet *that);
  void clear_recursive(int64_t start, int64_t end);
  // Inserts LENGTH units of time at START.
  void shift_effects(int64_t start, int64_t length);
  void clear_keyframes(int64_t start, int64_t end);
  void copy(int64_t start, int64_t end, FileXML *file);
  void save(FileXML *file);
  void copy_keyframes(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only);
  // Pastes the PLUGINSETS part of a clipboard text into TRACK's sets.
  static void paste_keyframes(int64_t start, int64_t length, FileXML *file, int default_only,
                              Track *track);
  // The current tag is PLUGINSET.
  void load(FileXML *file, uint32_t load_flags);
  void dump();

  int record;
};

class APluginSet : public PluginSet {
 public:
  APluginSet(EDL *edl, Track *track);
  ~APluginSet() override;
  Plugin *create_plugin() override;
};

class VPluginSet : public PluginSet {
 public:
  VPluginSet(EDL *edl, Track *track);
  ~VPluginSet() override;
  Plugin *create_plugin() override;
};

#endif
