// The compositor: the window that shows the project's output picture, the
// frame at the insertion point while stopped and the running picture
// during playback, through its own playback engine, which every transport
// of the program drives. The controller makes it once at start-up; its
// thread runs the window's event loop for the whole run. Closing the window
// only hides it.
//
// Lock order of the program's windows: compositor, viewer, main window; a
// canvas's lock comes before the lock of the window it draws into. Paths
// that hold the main window's lock and need the compositor's (a time-bar
// click moving the insertion point) never call into the compositor with it
// held: CWindow::update takes only its own lock, and the controller calls it
// after releasing its window. The tool window's lock comes after the
// compositor's (editor/windows/cwindowtool.h).
#ifndef EDITOR_WINDOWS_CWINDOW_H
#define EDITOR_WINDOWS_CWINDOW_H

#include <atomic>

#include "base/thread.h"
#include "editor/windows/windowvisibility.h"

class Autos;
class Auto;
class CPlayback;
class CTracking;
class CWindowGUI;
class FloatAuto;
class MWindow;
class Track;

class CWindow : public Thread {
 public:
  explicit CWindow(MWindow *mwindow);
  // Stops playback, ends the window's loop and deletes everything.
  ~CWindow() override;

  int create_objects();
  void run() override;
  void show_window();
  // From the window's close handler, with its lock held.
  void hide_window();
  // The window after the project or the insertion point changed. Callable
  // from any thread, also with the main window's lock held: the frame is
  // queued for the engine at once, and the window's part is handed to the
  // compositor's own thread, which applies it under the compositor's lock.
  // So no thread takes the compositor's lock while holding the main
  // window's.
  void update(int position, int overlays, int tool_window, int operation = 0, int timebar = 0);
  // The window's part of update; the caller holds the compositor's lock.
  void apply_update(int position, int overlays, int tool_window, int operation, int timebar);
  // The parts of update still to apply, one bit each: 1 position, 2
  // overlays, 4 tool window, 8 operation, 16 time bar.
  std::atomic<int> pending_update{0};
  // The first video track armed for recording; none when there is none.
  Track *calculate_affected_track();
  Auto *calculate_affected_auto(Autos *autos, int create = 1, int *created = nullptr,
                                int redraw = 1);
  void calculate_affected_autos(FloatAuto **x, FloatAuto **y, FloatAuto **z, Track *track,
                                int use_camera, int create_x, int create_y, int create_z);
  // Queues the frame at the insertion point for the picture; CHANGE says
  // what of the project the engine takes over first.
  void refresh_frame(int change = 0);

  MWindow *mwindow;
  CWindowGUI *gui = nullptr;
  CPlayback *playback_engine = nullptr;
  CTracking *playback_cursor = nullptr;
  WindowVisibility visibility;
};

#endif
