// The project format dialog (Settings > Format...): a working copy of the
// project's session with its rates, channels and speaker positions, canvas
// size or scale, colour model, aspect and interlace. Apply or OK writes it
// into the project, rescales the project's positions to the new rates and
// records the undo step "set format".
#ifndef EDITOR_PREFERENCES_SETFORMAT_H
#define EDITOR_PREFERENCES_SETFORMAT_H

#include "base/thread.h"
#include "editor/preferences/formatpresets.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwindow.h"

class ColormodelPulldown;
class EDL;
class GX_TextBox;
class InterlacemodePulldown;
class MWindow;
class Mutex;
class PrefsCheckBox;
class PrefsTextBox;
class RotateFrame;
class SetFormatThread;
class SetFormatWindow;
class VFrame;

class SetFormatThread : public Thread {
 public:
  explicit SetFormatThread(MWindow *mwindow);
  ~SetFormatThread() override;
  // Opens the dialog, or raises the open one.
  void open_window();
  void run() override;
  // Shows the working session after a preset was chosen.
  void update();
  // Follows the size or ratio box whose value was stored negated.
  void update_window();
  void update_aspect();
  // Writes the working session into the project.
  void apply_changes();

  MWindow *mwindow;
  Mutex *window_lock;
  SetFormatWindow *window = nullptr;
  EDL *new_settings = nullptr;
  int dimension[2] = {};
  int orig_dimension[2] = {};
  float ratio[2] = {1, 1};
  int auto_aspect = 0;
};

class SetFormat : public GX_MenuItem {
 public:
  explicit SetFormat(MWindow *mwindow);
  ~SetFormat() override;
  int handle_event() override;

  MWindow *mwindow;
  SetFormatThread *thread;
};

class SetFormatPresets : public FormatPresets {
 public:
  SetFormatPresets(MWindow *mwindow, SetFormatWindow *gui, int x, int y);
  int handle_event() override;
  EDL *get_edl() override;
  SetFormatWindow *gui;
};

// The speakers around the listener: each channel's image at its angle,
// dragged around the centre.
class SetChannelsCanvas : public GX_SubWindow {
 public:
  SetChannelsCanvas(MWindow *mwindow, SetFormatThread *thread, int x, int y, int w, int h);
  ~SetChannelsCanvas() override;
  // Draws the speakers; ANGLE, when 0 or more, is shown in degrees.
  int draw(int angle = -1);
  // The top-left corner of the image of a speaker at ANGLE on a canvas of
  // W x H with speaker images of half size HALF.
  static void speaker_position(int angle, int w, int h, int half, int &x, int &y);
  int get_dimensions(int channel_position, int &x, int &y, int &w, int &h);
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;

  MWindow *mwindow;
  SetFormatThread *thread;
  int active_channel = -1;
  int degree_offset = 0;
  int box_r;
  VFrame *temp_picon = nullptr;
  RotateFrame *rotater = nullptr;
};

class SetFormatWindow : public GX_Window {
 public:
  SetFormatWindow(MWindow *mwindow, SetFormatThread *thread, int x, int y, int w, int h);
  ~SetFormatWindow() override;
  void create_objects();

  MWindow *mwindow;
  SetFormatThread *thread;
  SetFormatPresets *presets = nullptr;
  SetChannelsCanvas *canvas = nullptr;
  PrefsTextBox *sample_rate = nullptr, *channels = nullptr, *frame_rate = nullptr;
  PrefsTextBox *dimension[2] = {}, *ratio[2] = {};
  PrefsTextBox *aspect_w = nullptr, *aspect_h = nullptr;
  PrefsCheckBox *auto_aspect = nullptr;
  GX_TextBox *colormodel_text = nullptr, *interlace_text = nullptr;
  ColormodelPulldown *colormodel = nullptr;
  InterlacemodePulldown *interlace = nullptr;
};

#endif
