// One walk of a mask's outline for the compositor's mask editing: the
// cubic segments sampled once per mask pixel of chord length, hit tested
// against a click (the nearest place on the outline, the nearest point, a
// point's box or a control handle) and drawn when a window is given.
#ifndef EDITOR_WINDOWS_MASKOUTLINE_H
#define EDITOR_WINDOWS_MASKOUTLINE_H

#include "base/arraylist.h"

class GX_WindowBase;
class MaskPoint;

// Mask coordinates to canvas pixels: x * ax + bx, y * ay + by.
struct MaskMapping {
  float ax = 1, bx = 0, ay = 1, by = 0;
  void to_canvas(float x, float y, float &cx, float &cy) const {
    cx = x * ax + bx;
    cy = y * ay + by;
  }
};

struct MaskHit {
  // The segment nearest the click, between these two points.
  int insert_after = -1, insert_before = -1;
  // The point (or the point of the handle) picked, and its handle: 1
  // incoming, 2 outgoing, 0 the point itself.
  int selected_point = -1, selected_handle = 0;
  int nearest_point = -1;
};

// With PRESS, (MX, MY) is the click in mask coordinates and (QX, QY) in
// canvas pixels; SHIFT picks the nearest handle, CTRL the nearest point.
// With WINDOW the outline is drawn in XOR, AFFECTED_POINT filled.
void walk_mask_outline(ArrayList<MaskPoint *> &points, const MaskMapping &map, float mx, float my,
                       float qx, float qy, int press, int shift, int ctrl, int affected_point,
                       GX_WindowBase *window, MaskHit &hit);

#endif
