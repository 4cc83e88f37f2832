// The viewer: the source monitor that plays one source, an asset of the
// project or one of its clips, apart from the project's timeline, through
// its own playback engine. The range found in it goes into the project
// (splice, overwrite), onto the clipboard or into a new clip. The source is
// held by the project as its viewer EDL, so it is saved with the project;
// one built from an asset belongs to the project, a clip is only borrowed.
//
// Lock order: the viewer's window comes after the compositor's and before
// the main window's; its canvas's lock before its window's.
#ifndef EDITOR_WINDOWS_VWINDOW_H
#define EDITOR_WINDOWS_VWINDOW_H

#include <atomic>

#include "base/thread.h"
#include "editor/windows/windowvisibility.h"

class Asset;
class ClipEdit;
class EDL;
class MWindow;
class VPlayback;
class VTracking;
class VWindowGUI;

class VWindow : public Thread {
 public:
  explicit VWindow(MWindow *mwindow);
  // Stops playback, ends the window's loop, drops the source.
  ~VWindow() override;

  int create_objects();
  void run() override;
  void show_window();
  // From the window's close handler, with its lock held.
  void hide_window();

  // The caller holds the viewer's window lock for these.
  // Shows ASSET, through a viewer EDL of the viewer's own.
  void change_source(Asset *asset);
  // Shows the project's clip CLIP; none clears the viewer.
  void change_source(EDL *clip);
  // After a load that replaced the project: shows its viewer EDL, if any.
  void change_source();
  void remove_source();
  // From any thread: the viewer takes the loaded project's viewer EDL on
  // its own thread (see change_source()).
  void request_reload();
  std::atomic<int> reload_pending{0};

  // Moves the viewer to its selection and redraws the frame there.
  void update_position(int change_type, int use_slider, int update_slider);
  void goto_start();
  void goto_end();
  void set_inpoint();
  void set_outpoint();
  void clear_inpoint();
  void clear_outpoint();
  void copy();
  void update(int do_timebar);
  // The range of to_clip, splice and overwrite: the selection, or the in
  // and out points without one; a bare cursor with no points means the
  // whole source.
  static void source_range(EDL *edl, double &start, double &end);
  // Makes a new clip of the range and opens the clip editor on it.
  void to_clip();
  // The offset the clock adds: the start time code of the first asset of
  // EDL's asset list in seconds, counted in frames for video, else in
  // samples; 0 without an asset.
  static double timecode_offset(EDL *edl);
  double timecode_offset() { return timecode_offset(get_edl()); }

  EDL *get_edl();
  Asset *get_asset();

  MWindow *mwindow;
  VWindowGUI *gui = nullptr;
  VPlayback *playback_engine = nullptr;
  VTracking *playback_cursor = nullptr;
  ClipEdit *clip_edit = nullptr;
  // The viewer's own copy of the asset shown.
  Asset *asset = nullptr;
  WindowVisibility visibility;

 private:
  // Drops the viewer EDL (deleted when it is the viewer's own) and the
  // asset copy, after stopping playback of it.
  void drop_source();
};

#endif
