// Lays a rectangle of a source frame onto a whole-pixel rectangle of the
// output in one pass: every output pixel takes the source pixel that covers
// it (nearest neighbour) and is blended with a transfer mode and opacity.
#ifndef EDITOR_COMPOSITING_SCALETRANSLATEENGINE_H
#define EDITOR_COMPOSITING_SCALETRANSLATEENGINE_H

#include "editor/compositing/rowengine.h"

class OverlayFrame;
class VFrame;

class ScaleTranslateUnit;
using ScaleTranslatePackage = RowPackage;

class ScaleTranslateEngine : public OverlayEngine<ScaleTranslateEngine, ScaleTranslateUnit> {
 public:
  ScaleTranslateEngine(OverlayFrame *overlay_frame, int cpus);

  // Bands of the output rows out_y1 .. out_y2; the last takes the remainder.
  void init_packages() override;

  VFrame *output = nullptr;
  VFrame *input = nullptr;
  float in_x1 = 0, in_y1 = 0, in_x2 = 0, in_y2 = 0;
  int out_x1 = 0, out_y1 = 0, out_x2 = 0, out_y2 = 0;
  float alpha = 1;
  int mode = 0;
};

class ScaleTranslateUnit : public LoadClient {
 public:
  ScaleTranslateUnit(ScaleTranslateEngine *server, OverlayFrame *overlay_frame);
  void process_package(LoadPackage *package) override;

  // A new table of OUT_X2 - OUT_X1 source indices, entry i being
  // int(in_x1 + i / s) with s the output extent over the input extent; the
  // caller frees it with delete[]. Serves rows as well as columns.
  int *scale_array_f(int *&table, int out_x1, int out_x2, float in_x1, float in_x2);

  OverlayFrame *overlay_frame;
  ScaleTranslateEngine *engine;
};

#endif
