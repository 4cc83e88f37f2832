// Applies the mask keyframes of a video track to a frame. All submasks of
// the keyframe in effect are drawn into one single-channel mask frame of the
// output's size, feathered when the keyframe asks for it, and the output's
// alpha (or, for models without alpha, its channels) is scaled by the mask
// ("Multiply alpha") or by its complement ("Subtract alpha"). The drawn mask
// is kept between calls and drawn again only when its size, model, points,
// feather or value change.
#ifndef EDITOR_COMPOSITING_MASKENGINE_H
#define EDITOR_COMPOSITING_MASKENGINE_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>

#include "base/arraylist.h"
#include "base/mutex.h"
#include "editor/compositing/rowengine.h"

class MaskAutos;
class MaskPoint;
class VFrame;

class MaskUnit;
using MaskPackage = RowPackage;

class MaskEngine : public RowEngine<MaskEngine, MaskUnit> {
 public:
  // CPUS workers and as many packages: the feather stage needs every band
  // drawn, so each package must have a worker of its own.
  explicit MaskEngine(int cpus);
  ~MaskEngine() override;

  // Applies the mask in effect at POSITION (counted at RATE frames per
  // second; keyframes are at PROJECT_RATE) to OUTPUT in place, when the
  // keyframe's stage is BEFORE_PLUGINS. DIRECTION 0 forward, 1 reverse.
  void do_mask(VFrame *output, int64_t position, double rate, double project_rate,
               MaskAutos *keyframes, int direction, int before_plugins);
  // 1 when both lists have as many points and each pair is equal.
  static int points_equivalent(ArrayList<MaskPoint *> *new_points, ArrayList<MaskPoint *> *points);

  // Bands of round(h / n) rows, the last taking the remainder.
  void init_packages() override;

  // Empties and frees the cached point lists.
  void delete_points();

  VFrame *output = nullptr;
  VFrame *mask_frame = nullptr;
  VFrame *blur_frame = nullptr;
  ArrayList<ArrayList<MaskPoint *> *> cached_points;
  int mode = 0;
  int value = 0;
  float feather = 0;
  // The radius the last feathering used; 0 without feather.
  float radius = 0;
  int rebuild = 0;

  // Where the units wait until every band is drawn before feathering.
  int stage_count = 0;
  std::mutex stage_lock;
  std::condition_variable stage_wait;

  // First and last mask rows holding any part of an outline; the empty
  // extent when nothing is covered.
  Mutex *extent_lock;
  int first_row = INT32_MAX;
  int last_row = INT32_MIN;
};

// The mask model of an output model: GX_A8, GX_A16 or GX_A_FLOAT; 0 for the
// models no mask serves.
int mask_model_of(int output_model);

#endif
