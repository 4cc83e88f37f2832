// Mask keyframes for the mask engine tests: a keyframe list of its own,
// outlines from plain coordinates and the mask values the engine drew.
#ifndef TESTS_EDITOR_COMPOSITING_MASKS_H
#define TESTS_EDITOR_COMPOSITING_MASKS_H

#include <math.h>
#include <stdint.h>

#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/model/maskautos.h"

namespace masks {

struct Point {
  float x, y, in_x = 0, in_y = 0, out_x = 0, out_y = 0;
};

// A keyframe list of a track of its own; the default keyframe gives the
// mode.
class Keyframes {
 public:
  Keyframes() : autos(nullptr, nullptr) { autos.create_objects(); }
  MaskAuto *first() { return (MaskAuto *)autos.default_keyframe; }
  MaskAuto *add(int64_t position) {
    MaskAuto *a = (MaskAuto *)autos.append_auto();
    a->position = position;
    return a;
  }
  MaskAutos autos;
};

inline void set_outline(MaskAuto *keyframe, int submask, const std::vector<Point> &points) {
  SubMask *mask = keyframe->get_submask(submask);
  mask->points.remove_all_objects();
  for (const Point &p : points) {
    MaskPoint *m = new MaskPoint;
    m->x = p.x;
    m->y = p.y;
    m->in_x = p.in_x;
    m->in_y = p.in_y;
    m->out_x = p.out_x;
    m->out_y = p.out_y;
    mask->points.append(m);
  }
}

inline std::vector<Point> rectangle(float x1, float y1, float x2, float y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

// A mask sample as a number: 0..255, 0..65535 or 0..1.
inline double mask_at(VFrame &mask, int x, int y) {
  unsigned char *row = mask.get_rows()[y];
  switch (mask.get_color_model()) {
    case GX_A8: return row[x];
    case GX_A16: return ((uint16_t *)row)[x];
    case GX_A_FLOAT: return ((float *)row)[x];
  }
  return -1;
}

inline void set_mask(VFrame &mask, int x, int y, double v) {
  unsigned char *row = mask.get_rows()[y];
  switch (mask.get_color_model()) {
    case GX_A8: row[x] = (uint8_t)v; break;
    case GX_A16: ((uint16_t *)row)[x] = (uint16_t)v; break;
    case GX_A_FLOAT: ((float *)row)[x] = (float)v; break;
  }
}

}  // namespace masks

#endif
