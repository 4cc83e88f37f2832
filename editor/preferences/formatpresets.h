// The named format presets of the new-project and set-format dialogs:
// choosing one fills the dialog's working session with a whole set of audio
// and video settings, and the preset text names the preset the shown
// settings match, or "User Defined".
#ifndef EDITOR_PREFERENCES_FORMATPRESETS_H
#define EDITOR_PREFERENCES_FORMATPRESETS_H

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtextbox.h"

class EDL;
class EDLSession;
class FormatPresets;
class GX_WindowBase;
class MWindow;
class NewWindow;
class SetFormatWindow;

// One preset's values.
struct FormatPreset {
  const char *title;
  double frame_rate;
  int audio_tracks, audio_channels;
  int64_t sample_rate;
  int video_tracks, video_channels;
  int output_w, output_h;
  float aspect_w, aspect_h;
  int interlace_mode;
};

// One row: its title and a copy of the working project's session with the
// preset's values written into it.
class FormatPresetItem : public GX_ListBoxItem {
 public:
  FormatPresetItem(FormatPresets *gui, const FormatPreset *preset);
  ~FormatPresetItem() override;

  FormatPresets *gui;
  EDL *edl;
};

class FormatPresetsText : public GX_TextBox {
 public:
  FormatPresetsText(FormatPresets *gui, int x, int y);
  int handle_event() override;
  FormatPresets *gui;
};

class FormatPresetsPulldown : public GX_ListBox {
 public:
  FormatPresetsPulldown(FormatPresets *gui, int x, int y);
  int handle_event() override;
  FormatPresets *gui;
};

class FormatPresets {
 public:
  FormatPresets(MWindow *mwindow, NewWindow *new_gui, SetFormatWindow *format_gui, int x, int y);
  virtual ~FormatPresets();

  void create_objects();
  // The first preset whose values SESSION has; null when none.
  FormatPresetItem *find_preset(EDL *edl);
  const char *get_preset_text(EDL *edl);
  // A preset was chosen; before and after the working project takes it.
  virtual int handle_event();
  virtual EDL *get_edl();
  // Chooses row NUMBER as the list does.
  void choose(int number);

  // The table, in list order after "User Defined".
  static const FormatPreset *table(int &count);
  // Writes PRESET's values into SESSION.
  static void apply(const FormatPreset *preset, EDLSession *session);
  // The title of the first preset whose values SESSION has, or null.
  static const char *match(EDLSession *session);

  MWindow *mwindow;
  GX_WindowBase *gui_base;
  FormatPresetsText *text = nullptr;
  FormatPresetsPulldown *pulldown = nullptr;
  int x, y;
  ArrayList<GX_ListBoxItem *> presets;
};

#endif
