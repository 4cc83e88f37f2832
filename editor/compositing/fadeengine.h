// Scales the opacity of a frame by a factor between 0 and 1, band by band on
// the thread pool: frames with alpha get their alpha scaled and keep their
// colour; frames without alpha are darkened, YUV chroma pulled towards its
// neutral value.
#ifndef EDITOR_COMPOSITING_FADEENGINE_H
#define EDITOR_COMPOSITING_FADEENGINE_H

#include "editor/compositing/rowengine.h"

class VFrame;

class FadeUnit;
using FadePackage = RowPackage;

class FadeEngine : public RowEngine<FadeEngine, FadeUnit> {
 public:
  explicit FadeEngine(int cpus);

  // An alpha of exactly 1 copies INPUT into OUTPUT without a batch. The two
  // frames have one size and model and may be the same frame.
  void do_fade(VFrame *input, VFrame *output, float alpha);

  // Band i of n: rows i × h / n up to (i + 1) × h / n.
  void init_packages() override;

  VFrame *input = nullptr;
  VFrame *output = nullptr;
  float alpha = 1;
};

class FadeUnit : public LoadClient {
 public:
  explicit FadeUnit(FadeEngine *server);
  void process_package(LoadPackage *package) override;

  FadeEngine *engine;
};

#endif
