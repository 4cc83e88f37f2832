// Anything the layout code can move and measure: windows and widget grids.
#ifndef TOOLKIT_GXRELOCATABLEWIDGET_H
#define TOOLKIT_GXRELOCATABLEWIDGET_H

class GX_RelocatableWidget {
 public:
  virtual int reposition_widget(int x, int y, int w, int h) { return -1; }
  virtual int get_w() { return -1; }
  virtual int get_h() { return -1; }
};

#endif
