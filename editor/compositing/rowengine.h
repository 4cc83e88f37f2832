// What the image engines share: each cuts its frame into bands of rows, one
// package a band, and its workers are units made for it. An engine derives
// from RowEngine<Engine, Unit>, whose units are made as Unit(Engine *), or,
// for an engine of an OverlayFrame, from OverlayEngine<Engine, Unit>, whose
// units are made as Unit(Engine *, OverlayFrame *).
#ifndef EDITOR_COMPOSITING_ROWENGINE_H
#define EDITOR_COMPOSITING_ROWENGINE_H

#include "editor/compositing/loadbalance.h"

class OverlayFrame;

// Rows row1 up to row2 of the frame.
class RowPackage : public LoadPackage {
 public:
  int row1 = 0, row2 = 0;
};

// A pool of CPUS workers and as many packages, each a band of rows.
class RowServer : public LoadServer {
 public:
  explicit RowServer(int cpus) : LoadServer(cpus, cpus) {}

  LoadPackage *new_package() override;
  RowPackage *get_band(int number) { return (RowPackage *)get_package(number); }

 protected:
  // Rows FIRST up to END in bands of (END - FIRST) / n rows, n the number of
  // packages; the last band takes the remainder.
  void split_rows(int first, int end);
};

template <class Engine, class Unit>
class RowEngine : public RowServer {
 public:
  explicit RowEngine(int cpus) : RowServer(cpus) {}

  LoadClient *new_client() override { return new Unit(static_cast<Engine *>(this)); }
};

template <class Engine, class Unit>
class OverlayEngine : public RowServer {
 public:
  OverlayEngine(OverlayFrame *overlay_frame, int cpus)
      : RowServer(cpus), overlay_frame(overlay_frame) {}

  LoadClient *new_client() override { return new Unit(static_cast<Engine *>(this), overlay_frame); }

  OverlayFrame *overlay_frame;
};

#endif
