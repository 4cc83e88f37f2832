// The compositor's tool window: a small window beside the compositor that
// shows the numbers the current operation works on and lets them be typed:
// the mask (cwindowmaskgui.h), the camera and projector position and zoom,
// the crop rectangle and the colour the eyedropper picked. One thread per
// compositor owns the single tool window there is at a time: choosing
// another operation ends the old window on that thread before the new one
// is shown. Whether it is on screen follows the session's "TOOL_WINDOW"
// and the compositor's own visibility.
//
// Locks: the compositor calls in with its own lock held (start_tool,
// update_values), while an edit in a tool window holds the tool window's
// lock and needs the compositor's and the main window's. So a tool window
// lets go of its own lock while it waits for another window's, and
// start_tool lets go of the compositor's while it waits for the old window
// to be deleted. tool_gui_lock guards the pointer to the window against its
// deletion and is always taken before the tool window's lock.
#ifndef EDITOR_WINDOWS_CWINDOWTOOL_H
#define EDITOR_WINDOWS_CWINDOWTOOL_H

#include <atomic>

#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxwindow.h"

class Autos;
class Condition;
class CWindowGUI;
class CWindowToolGUI;
class FloatAuto;
class MWindow;
class Mutex;
class Track;

class CWindowTool : public Thread {
 public:
  CWindowTool(MWindow *mwindow, CWindowGUI *gui);
  // Ends the current window and the thread.
  ~CWindowTool() override;

  void run() override;
  // Opens the tool window of OPERATION, after the old one has gone; the
  // same operation again only refreshes the window. The caller holds the
  // compositor's lock, which is let go while the old window is deleted.
  void start_tool(int operation);
  // Tells the current window to end its event loop.
  void stop_tool();
  // Refreshes the window's fields from the project.
  void update_values();
  // After "TOOL_WINDOW" changed.
  void update_show_window();
  // When the compositor is shown or hidden.
  void show_tool();
  void hide_tool();
  // The window of OPERATION, not yet built; none for the operations
  // without one.
  CWindowToolGUI *new_tool_gui(int operation);

  MWindow *mwindow;
  CWindowGUI *gui;
  CWindowToolGUI *tool_gui = nullptr;
  int current_tool = -1;
  std::atomic<int> done{0};
  Condition *input_lock;
  Condition *output_lock;
  Mutex *tool_gui_lock;
};

class CWindowToolGUI : public GX_Window {
 public:
  CWindowToolGUI(MWindow *mwindow, CWindowTool *thread, const char *title, int w, int h);

  virtual void create_objects() {}
  // Applies the number box event_caller names.
  virtual int handle_event() { return 0; }
  virtual void update() {}
  // Redraws the compositor after an edit.
  virtual void update_preview() {}

  // Hides the window and turns "TOOL_WINDOW" off; the window stays.
  int close_event() override;
  int keypress_event() override;
  int translation_event() override;

  // Restarts background rendering, sends the engines the new parameters
  // and redraws the compositor's picture. Called with this window locked;
  // the lock is let go meanwhile.
  void refresh_compositor();

  MWindow *mwindow;
  CWindowTool *thread;
  GX_WindowBase *event_caller = nullptr;
};

// The number box of the tool windows: 100 pixels of text with arrows. The
// range limits only what the arrows produce; typed text is read unchanged.
class CWindowCoord : public GX_TumbleTextBox {
 public:
  CWindowCoord(CWindowToolGUI *gui, int x, int y, float value, int log_increment = 0);
  CWindowCoord(CWindowToolGUI *gui, int x, int y, int value);
  int handle_event() override;
  // The text as a number; text that is none reads as 0.
  float get_float();
  int64_t get_int();
  CWindowToolGUI *gui;
};

// The six justify buttons of the camera and projector windows.
enum { JUSTIFY_LEFT, JUSTIFY_CENTER, JUSTIFY_RIGHT, JUSTIFY_TOP, JUSTIFY_MIDDLE, JUSTIFY_BOTTOM };

// The camera (USE_CAMERA) or projector position that BUTTON puts a track of
// TRACK_W x TRACK_H at zoom Z to: the camera justifies the track's view in a
// source of FRAME_W x FRAME_H, the projector the track in an output of that
// size. The X position for the first three buttons, the Y for the rest.
float justify_position(int button, int use_camera, int track_w, int track_h, float z, int frame_w,
                       int frame_h);

class CWindowTranslateGUI;

class CWindowJustify : public GX_Button {
 public:
  CWindowJustify(MWindow *mwindow, CWindowTranslateGUI *gui, int button, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowTranslateGUI *gui;
  int button;
};

// The camera and projector windows differ only in the automation they
// edit, the zoom's limit and the justify formulas.
class CWindowTranslateGUI : public CWindowToolGUI {
 public:
  CWindowTranslateGUI(MWindow *mwindow, CWindowTool *thread, const char *title, int use_camera);
  ~CWindowTranslateGUI() override;
  void create_objects() override;
  int handle_event() override;
  void update() override;
  void update_preview() override;
  // What a justify button does.
  void justify(int button);
  // The largest zoom that can be typed.
  float max_z() const { return use_camera ? 10 : 10000; }

  int use_camera;
  CWindowCoord *x = nullptr, *y = nullptr, *z = nullptr;
  CWindowJustify *buttons[6] = {};
};

class CWindowCameraGUI : public CWindowTranslateGUI {
 public:
  CWindowCameraGUI(MWindow *mwindow, CWindowTool *thread);
};

class CWindowProjectorGUI : public CWindowTranslateGUI {
 public:
  CWindowProjectorGUI(MWindow *mwindow, CWindowTool *thread);
};

class CWindowCropGUI;

class CWindowCropOK : public GX_GenericButton {
 public:
  CWindowCropOK(MWindow *mwindow, CWindowCropGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowCropGUI *gui;
};

class CWindowCropGUI : public CWindowToolGUI {
 public:
  CWindowCropGUI(MWindow *mwindow, CWindowTool *thread);
  ~CWindowCropGUI() override;
  void create_objects() override;
  int handle_event() override;
  void update() override;
  int keypress_event() override;
  // Crops the project to the rectangle, as one undo step.
  void crop();

  CWindowCoord *x1 = nullptr, *y1 = nullptr, *width = nullptr, *height = nullptr;
  CWindowCropOK *ok = nullptr;
};

class CWindowEyedropGUI : public CWindowToolGUI {
 public:
  CWindowEyedropGUI(MWindow *mwindow, CWindowTool *thread);
  void create_objects() override;
  void update() override;
  // The swatch's 0xRRGGBB for colour channels nominally 0 to 1.
  static int swatch_color(float red, float green, float blue);

  GX_Title *red = nullptr, *green = nullptr, *blue = nullptr;
  GX_SubWindow *sample = nullptr;
};

#endif
