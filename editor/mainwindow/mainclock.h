// The main window's position clock: the insertion point in the project's
// time format, moved by the project's timecode offset.
#ifndef EDITOR_MAINWINDOW_MAINCLOCK_H
#define EDITOR_MAINWINDOW_MAINCLOCK_H

#include "toolkit/gxtitle.h"

class MWindow;

class MainClock : public GX_Title {
 public:
  MainClock(MWindow *mwindow, int x, int y, int w);

  // Shows POSITION seconds plus the offset.
  void update(double position);
  void set_frame_offset(double value) { frame_offset = value; }
  // The text POSITION seconds plus OFFSET shows in the project's format.
  static void text(MWindow *mwindow, double position, double offset,
                   char *string);

  MWindow *mwindow;
  double frame_offset = 0;
};

#endif
