// Lays an input rectangle onto an output rectangle of the same size at a
// fractional position: each output pixel is an area sample of at most 2 × 2
// input pixels, and the pixels along the border are weighted by the part of
// them the rectangle covers, then combined with the output through the
// opacity and the transfer mode.
#ifndef EDITOR_COMPOSITING_TRANSLATEENGINE_H
#define EDITOR_COMPOSITING_TRANSLATEENGINE_H

#include "editor/compositing/rowengine.h"

class OverlayFrame;
class VFrame;

// One output index of one axis: the input pixels it reads (absolute
// indices), their weights and the covered part of the output pixel.
struct transfer_table_f {
  int srcpixel1;
  float srcfrac1;
  int srcpixel2;
  float srcfrac2;
  float coverage;
};

// The same in 16.16 fixed point (1.0 = 65536).
struct transfer_table_i {
  int srcpixel1;
  int srcfrac1;
  int srcpixel2;
  int srcfrac2;
  int coverage;
};

class TranslateUnit;
using TranslatePackage = RowPackage;

class TranslateEngine : public OverlayEngine<TranslateEngine, TranslateUnit> {
 public:
  TranslateEngine(OverlayFrame *overlay_frame, int cpus);

  // Bands of the rows trunc(out_y1) .. ceil(out_y2), held to the output.
  void init_packages() override;

  VFrame *output = nullptr;
  VFrame *input = nullptr;
  // in_x2 and in_y2 are not read: the input rectangle is as large as the
  // output rectangle.
  float in_x1 = 0, in_y1 = 0, in_x2 = 0, in_y2 = 0;
  float out_x1 = 0, out_y1 = 0, out_x2 = 0, out_y2 = 0;
  float alpha = 1;
  int mode = 0;
};

class TranslateUnit : public LoadClient {
 public:
  TranslateUnit(TranslateEngine *server, OverlayFrame *overlay_frame);
  void process_package(LoadPackage *package) override;

  // The table of one axis for the output indices out_x1 = trunc(out1) up to
  // out_x2 = ceil(out2) (held to OUT_TOTAL), reading from in1 on; the
  // caller frees it with delete[]. Weights an input pixel past IN_TOTAL
  // would have had are dropped.
  static void translation_array_f(transfer_table_f *&table, float out1, float out2, float in1,
                                  float in2, int in_total, int out_total, int &out_x1, int &out_x2);
  static void translation_array_i(transfer_table_i *&table, float out1, float out2, float in1,
                                  float in2, int in_total, int out_total, int &out_x1, int &out_x2);

  OverlayFrame *overlay_frame;
  TranslateEngine *engine;
};

#endif
