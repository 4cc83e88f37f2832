// Composites a rectangle of one frame onto a rectangle of another, scaled
// and placed with sub-pixel precision, with an opacity and a transfer mode,
// on all processors. overlay does no pixel work itself: it validates and
// clips the two rectangles and picks the engine that does the least work: a
// plain copy, an equal-size blend, a nearest-neighbour scale-and-move, or an
// interpolating scale (into a scratch frame or straight into the output)
// followed by a sub-pixel move or a whole-pixel placement.
//
// Coordinates are pixel edges: (x1, y1) the top-left, (x2, y2) the
// bottom-right, exclusive. Input and output are in the same colour model.
#ifndef EDITOR_COMPOSITING_OVERLAYFRAME_H
#define EDITOR_COMPOSITING_OVERLAYFRAME_H

#include "editor/compositing/transfermodes.h"

class BlendEngine;
class ScaleEngine;
class ScaleTranslateEngine;
class TranslateEngine;
class VFrame;

class OverlayFrame {
 public:
  // Every engine gets CPUS workers and CPUS bands; fewer than 1 counts as 1.
  explicit OverlayFrame(int cpus);
  virtual ~OverlayFrame();

  // 1 when a coordinate is NaN (nothing drawn), otherwise 0, also when the
  // rectangles are or become empty. Returns after the engine is done.
  int overlay(VFrame *output, VFrame *input, float in_x1, float in_y1, float in_x2, float in_y2,
              float out_x1, float out_y1, float out_x2, float out_y2, float alpha, int mode,
              int interpolation_type);

  BlendEngine *blend_engine;
  ScaleEngine *scale_engine;
  TranslateEngine *translate_engine;
  ScaleTranslateEngine *scaletranslate_engine;
  // Receives the scaled image; kept while its size and model stay.
  VFrame *temp_frame;
  int cpus;
};

#endif
