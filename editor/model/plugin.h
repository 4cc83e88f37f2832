// Effects placed on a track for a span of time. A plug-in is an edit of its
// plug-in set, so the set keeps plug-ins gap-free with empty ones between
// the effects. Its parameters over time are keyframes holding an opaque
// text that only the effect itself reads.
#ifndef EDITOR_MODEL_PLUGIN_H
#define EDITOR_MODEL_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#include "editor/model/autos.h"
#include "editor/model/edits.h"

class PluginSet;
class PluginTable;

#define PLUGIN_TYPE_NONE 0
#define PLUGIN_TYPE_EFFECT 1
#define PLUGIN_TYPE_SHARED_EFFECT 2
#define PLUGIN_TYPE_SHARED_TRACK 3

#define PLUGIN_TITLE_SIZE 2048
#define KEYFRAME_DATA_SIZE 4096

// What a shared plug-in or shared track refers to: a track number and a
// plug-in set number on it; -1 for none.
class SharedLocation {
 public:
  SharedLocation();
  SharedLocation(int module, int plugin);
  SharedLocation(const SharedLocation &that) = default;

  int operator==(const SharedLocation &that) const;
  SharedLocation &operator=(const SharedLocation &that);
  // 3 (shared track) when no set is named, else 2 (shared effect).
  int get_type();
  void load(FileXML *file);
  void save(FileXML *file);
  // The label shown for a shared plug-in or track, cut to fit SIZE bytes.
  void calculate_title(char *string, size_t size, EDL *edl, double position, int convert_units,
                       int plugin_type, int use_nudge);

  int module;
  int plugin;
};

class KeyFrame : public Auto {
 public:
  // Empty text, in no list.
  KeyFrame();
  KeyFrame(EDL *edl, Autos *autos);
  ~KeyFrame() override;

  int operator==(Auto &that) override;
  void copy_from(Auto *that) override;
  void copy(int64_t start, int64_t end, FileXML *file, int default_only) override;
  // Reads the raw text up to /KEYFRAME; the caller reads the position.
  void load(FileXML *file) override;
  // The texts are equal ignoring case; positions are not compared.
  int identical(KeyFrame *that);
  void dump();

  char data[KEYFRAME_DATA_SIZE];
};

class KeyFrames : public Autos {
 public:
  KeyFrames(EDL *edl, Track *track);
  ~KeyFrames() override;

  Auto *new_auto() override;
  void dump() override;
};

// A keyframe list of plain keyframes; kept for older callers.
class PluginAutos : public Autos {
 public:
  PluginAutos(EDL *edl, Track *track);
  ~PluginAutos() override;
};

class Plugin : public Edit {
 public:
  Plugin(EDL *edl, PluginSet *plugin_set, const char *title);
  Plugin(EDL *edl, Track *track, const char *title);
  // A transition stands on its edit list in place of a set.
  Plugin(EDL *edl, Edits *edits, const char *title);
  ~Plugin() override;

  void copy_from(Edit *edit) override;
  Edit &operator=(Edit &edit) override;
  void equivalent_output(Edit *edit, int64_t *result) override;
  int operator==(Edit &edit) override;
  void synchronize_params(Edit *edit) override;
  void shift_keyframes(int64_t position) override;
  void resample(double old_rate, double new_rate) override;
  int shift(int64_t difference) override;
  int silence() override;

  virtual Plugin &operator=(Plugin &edit);
  virtual int operator==(Plugin &that);
  // Same kind, same effect or location, same on flag, same default text.
  virtual int identical(Plugin *that);
  // The keyframe a change of parameters at the selection start edits.
  virtual KeyFrame *get_keyframe();

  void copy_keyframes(Plugin *plugin);
  int identical_location(Plugin *that);
  void clear_keyframes(int64_t start, int64_t end);
  void copy_keyframes(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only);
  KeyFrame *get_prev_keyframe(int64_t position, int direction);
  KeyFrame *get_next_keyframe(int64_t position, int direction);
  Track *get_shared_track();
  void get_shared_location(SharedLocation *result);
  void change_plugin(const char *title, SharedLocation *shared_location, int plugin_type);
  // The title shown for the plug-in, cut to fit SIZE bytes.
  void calculate_title(char *string, size_t size, int use_nudge);
  template <size_t N>
  void calculate_title(char (&string)[N], int use_nudge) {
    calculate_title(string, N, use_nudge);
  }
  void paste(FileXML *file);
  int is_synthesis(PluginTable *renderengine, int64_t position, int direction);
  // The current tag is PLUGIN, whose LENGTH, TYPE and TITLE the set read.
  void load(FileXML *file);
  // Writes the part inside [START, END], or nothing when it lies outside.
  void copy(int64_t start, int64_t end, FileXML *file);
  void dump();

  char title[PLUGIN_TITLE_SIZE];
  int plugin_type;
  int in;
  int out;
  int show;
  int on;
  PluginSet *plugin_set;
  KeyFrames *keyframes;
  SharedLocation shared_location;

 private:
  void create_keyframes();
};

class APlugin : public Plugin {
 public:
  APlugin(EDL *edl, PluginSet *plugin_set);
  ~APlugin() override;
};

class VPlugin : public Plugin {
 public:
  VPlugin(EDL *edl, PluginSet *plugin_set);
  ~VPlugin() override;
};

#endif
