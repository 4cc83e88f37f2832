// Lays one frame over another of the same size and colour model, band by
// band on the thread pool, with an opacity and a transfer mode.
#ifndef EDITOR_COMPOSITING_BLENDENGINE_H
#define EDITOR_COMPOSITING_BLENDENGINE_H

#include <stdint.h>

#include "editor/compositing/rowengine.h"

class OverlayFrame;
class VFrame;

class BlendUnit;
using BlendPackage = RowPackage;

class BlendEngine : public OverlayEngine<BlendEngine, BlendUnit> {
 public:
  BlendEngine(OverlayFrame *overlay_frame, int cpus);

  // Band i of n: rows i × (h / n) up to the next band; the last band takes
  // the remainder.
  void init_packages() override;

  VFrame *output = nullptr;
  VFrame *input = nullptr;
  float alpha = 1;
  int mode = 0;
};

class BlendUnit : public LoadClient {
 public:
  BlendUnit(BlendEngine *server, OverlayFrame *overlay_frame);
  void process_package(LoadPackage *package) override;

  OverlayFrame *overlay_frame;
  BlendEngine *engine;
};

// Normal of W pixels of 8-bit RGBA with the opacity O (0..255): each colour
// sample becomes (out × (65025 − o × in_a) + in × o × in_a) / 65025 and the
// alpha the larger of the two. The plain loop is the reference; the vector
// loop gives the same bytes and returns false, doing nothing, on a
// processor without AVX2.
void blend_normal_rgba8_plain(uint8_t *out, const uint8_t *in, int w, int o);
bool blend_normal_rgba8_avx2(uint8_t *out, const uint8_t *in, int w, int o);

#endif
