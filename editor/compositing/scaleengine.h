// Resamples a rectangle of the input into a scaled_w × scaled_h block at the
// top-left corner of the output with the filters the interpolation type asks
// for: a 4 × 4 cubic B-spline, a 2 × 2 linear filter, or an area average
// where an axis is reduced. Output pixel (j, i) samples the input at
// (in_x1 + j / w_scale, in_y1 + i / h_scale), with no half-pixel offset.
// Every component, YUV chroma and alpha included, is filtered as a plain
// number. Nothing is blended; output pixels outside the block are kept.
#ifndef EDITOR_COMPOSITING_SCALEENGINE_H
#define EDITOR_COMPOSITING_SCALEENGINE_H

#include "editor/compositing/rowengine.h"

class OverlayFrame;
class VFrame;

// One output index of the area path: the input span and its weights.
struct bilinear_table_t {
  int inpixel1;
  // The last input pixel of the span (inpixel1 when it has one pixel).
  int inpixel2;
  // Weight of inpixel1, of each pixel strictly between, of inpixel2.
  float infrac1;
  float infrac2;
  float infrac3;
};

class ScaleUnit;
using ScalePackage = RowPackage;

class ScaleEngine : public OverlayEngine<ScaleEngine, ScaleUnit> {
 public:
  ScaleEngine(OverlayFrame *overlay_frame, int cpus);

  void init_packages() override;

  VFrame *output = nullptr;
  VFrame *input = nullptr;
  float w_scale = 1, h_scale = 1;
  float in_x1 = 0, in_y1 = 0;
  int scaled_w = 0, scaled_h = 0;
  int interpolation_type = 0;
};

class ScaleUnit : public LoadClient {
 public:
  ScaleUnit(ScaleEngine *server, OverlayFrame *overlay_frame);
  void process_package(LoadPackage *package) override;

  // The uniform cubic B-spline: 2/3 at 0, 1/6 at ±1, 0 from ±2 on.
  static float cubic_bspline(float x);
  // Four taps per output index, k = -1 .. 2 around floor(start + i × scale),
  // indices held to the input. KERNEL multiplies the distance (the kernel is
  // symmetric, so its sign does not matter).
  void tabulate_bcubic_f(float *&coef_table, int *&coord_table, float scale, float start,
                         int pixels, int total_pixels, float kernel);
  // Output indices FIRST .. END - 1: the two input pixels around each
  // sample position and their weights.
  void tabulate_blinear_f(int *&table_int1, int *&table_int2, float *&table_frac,
                          float *&table_antifrac, float scale, int first, int end, float start,
                          int total_pixels);
  // Area tables of an enlarged and of a reduced axis.
  void tabulate_enlarge(bilinear_table_t *&table, float scale, float start, int pixels,
                        int total_pixels);
  void tabulate_reduction(bilinear_table_t *&table, float scale, int offset, int pixels,
                          int total_pixels);

  OverlayFrame *overlay_frame;
  ScaleEngine *engine;
};

#endif
