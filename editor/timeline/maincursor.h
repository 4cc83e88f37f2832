// The insertion point of the main window: a box drawn in XOR over the
// track canvas's full height, one pixel wide at a point and as wide as the
// selection for a range. Drawing it twice restores the canvas, so hiding
// and showing it costs two box draws. It blinks while the canvas has the
// focus and stays shown during playback.
#ifndef EDITOR_TIMELINE_MAINCURSOR_H
#define EDITOR_TIMELINE_MAINCURSOR_H

#include <stdint.h>

class MWindow;
class MWindowGUI;

class MainCursor {
 public:
  MainCursor(MWindow *mwindow, MWindowGUI *gui);
  ~MainCursor();

  void create_objects();
  void focus_in_event();
  void focus_out_event();
  int repeat_event(int64_t duration);
  // Draws the box (recomputed when hidden) and toggles its visibility;
  // returns the new visibility.
  int draw(int do_plugintoggles);
  void show(int do_plugintoggles);
  void hide(int do_plugintoggles);
  // Puts a shown box back after the canvas was redrawn under it.
  void restore(int do_plugintoggles);
  void flash();
  // Follows a moved selection.
  void update();
  void activate();
  void deactivate();

  MWindow *mwindow;
  MWindowGUI *gui;
  int visible;
  double selectionstart;
  double selectionend;
  int64_t zoom_sample;
  double view_start;
  int64_t pixel1;
  int64_t pixel2;
  int active;
  int playing_back;
};

#endif
