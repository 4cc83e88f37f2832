// The window shown while the editor starts: a picture, a progress bar that
// the plug-in scan advances and a line of text naming what is being loaded.
#ifndef EDITOR_MAINWINDOW_SPLASH_H
#define EDITOR_MAINWINDOW_SPLASH_H

#include "toolkit/gxwindow.h"

class GX_ProgressBar;
class GX_Title;
class VFrame;

class SplashGUI : public GX_Window {
 public:
  // BG is the picture; the window has its size and is not owned by it.
  SplashGUI(VFrame *bg, int x, int y);
  ~SplashGUI() override;

  void create_objects();
  // The compiled-in picture, a PNG blob.
  static unsigned char *splash_png();

  VFrame *bg;
  GX_ProgressBar *progress_bar;
  GX_Title *operation;
};

#endif
