/*
 * Picks the mask keyframe for a frame position and decides whether the drawn mask from the last
 * call can serve again. do_mask compares frame size, model, points, feather and value with the
 * stored state, and on a difference clears the frame to be drawn into and reloads the point lists.
 * It then publishes the settings as members and runs the packages, whose units draw, feather and
 * apply. init_packages sets the row bands and the counters those units share.
 */
#include "editor/compositing/maskengine.h"

#include <math.h>

#include "base/gxsignals.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/maskunit.h"
#include "editor/model/maskautos.h"

int mask_model_of(int output_model) {
  switch (output_model) {
    case GX_RGB888:
    case GX_RGBA8888:
    case GX_YUV888:
    case GX_YUVA8888: return GX_A8;
    case GX_RGB161616:
    case GX_RGBA16161616:
    case GX_YUV161616:
    case GX_YUVA16161616: return GX_A16;
    case GX_RGB_FLOAT:
    case GX_RGBA_FLOAT: return GX_A_FLOAT;
  }
  return 0;
}

MaskEngine::MaskEngine(int cpus)
    : RowEngine(cpus > 0 ? cpus : 1), extent_lock(new Mutex(nullptr)) {}

MaskEngine::~MaskEngine() {
  delete mask_frame;
  delete blur_frame;
  delete_points();
  // The workers go before the locks they use.
  delete_clients();
  delete_packages();
  delete extent_lock;
}

void MaskEngine::delete_points() {
  // The points go first, while the lists that hold them can still be reached.
  for (int i = 0; i < cached_points.total; i++) cached_points.values[i]->remove_all_objects();
  cached_points.remove_all_objects();
}

int MaskEngine::points_equivalent(ArrayList<MaskPoint *> *new_points,
                                  ArrayList<MaskPoint *> *points) {
  if (new_points->total != points->total) return 0;
  for (int i = 0; i < new_points->total; i++) {
    if (!(*new_points->values[i] == *points->values[i])) return 0;
  }
  return 1;
}

namespace {

// POSITION at RATE in units of PROJECT_RATE, truncated; held to the int64
// range, and 0 when the rates give no number.
int64_t project_position_of(int64_t position, double rate, double project_rate) {
  // Position 100 at rate 30 in a project of rate 24 gives 100 * 24 / 30 = 80.
  double p = (double)position * project_rate / rate;
  if (p != p) return 0;
  // The bound lies just under 2^63, so the cast below stays defined; infinity from a zero rate
  // also ends here.
  if (p >= 9.2e18) return INT64_MAX;
  if (p <= -9.2e18) return INT64_MIN;
  return (int64_t)p;
}

}  // namespace

void MaskEngine::do_mask(VFrame *output, int64_t position, double rate, double project_rate,
                         MaskAutos *keyframes, int direction, int before_plugins) {
  int64_t project_position = project_position_of(position, rate, project_rate);
  Auto *hint = nullptr;
  MaskAuto *keyframe = (MaskAuto *)keyframes->get_prev_auto(project_position, direction, hint, 1);
  MaskAuto *default_auto = (MaskAuto *)keyframes->default_keyframe;

  if (keyframe->apply_before_plugins != before_plugins) return;
  if (!keyframe->masks.total) return;
  int64_t total_points = 0;
  for (int i = 0; i < keyframe->masks.total; i++) {
    int points = keyframe->masks.values[i]->points.total;
    // A single point outlines nothing, and draw_band skips such lists too.
    if (points > 1) total_points += points;
  }
  if (total_points < 2) return;

  // A zero value makes the whole mask zero: multiplying clears the output, subtracting leaves it
  // unchanged.
  if (keyframe->value == 0) {
    if (default_auto->mode == MASK_MODE_MULTIPLY) output->clear_frame();
    return;
  }

  rebuild = 0;
  int new_model = mask_model_of(output->get_color_model());
  GX_Signals::new_trace("maskengine", "do_mask", __LINE__);
  // Nothing is drawn or applied for models no mask serves.
  if (!new_model || !output->get_rows()) return;

  if (mask_frame &&
      (mask_frame->get_w() != output->get_w() || mask_frame->get_h() != output->get_h() ||
       mask_frame->get_color_model() != new_model)) {
    delete mask_frame;
    delete blur_frame;
    mask_frame = blur_frame = nullptr;
    rebuild = 1;
  } else if (mask_frame) {
    // Equal counts must come first, since the loop below indexes the cached lists by submask.
    if (cached_points.total != keyframes->total_submasks(project_position, direction)) {
      rebuild = 1;
    } else {
      for (int i = 0; i < cached_points.total && !rebuild; i++) {
        ArrayList<MaskPoint *> new_points;
        keyframes->get_points(&new_points, i, project_position, direction);
        if (!points_equivalent(&new_points, cached_points.values[i])) rebuild = 1;
        new_points.remove_all_objects();
      }
    }
    // Value counts because it is scaled into the drawn coverage. Mode is not compared: it matters
    // only when the mask is applied.
    if (!rebuild && (fabsf(keyframe->feather - feather) >= 0.001f || keyframe->value != value))
      rebuild = 1;
  } else {
    rebuild = 1;
  }

  if (rebuild) {
    if (!mask_frame) {
      mask_frame = new VFrame(nullptr, output->get_w(), output->get_h(), new_model, -1);
      blur_frame = new VFrame(nullptr, output->get_w(), output->get_h(), new_model, -1);
    }
    // Only the frame drawn into needs clearing. Drawing just raises samples, so old coverage would
    // remain; with feather, mask_frame is overwritten from blur_frame.
    if (keyframe->feather > 0)
      blur_frame->clear_frame();
    else
      mask_frame->clear_frame();
    delete_points();
    int submasks = keyframes->total_submasks(project_position, direction);
    for (int i = 0; i < submasks; i++) {
      ArrayList<MaskPoint *> *points = new ArrayList<MaskPoint *>;
      keyframes->get_points(points, i, project_position, direction);
      cached_points.append(points);
    }
  }

  // These are set after the comparison with the old values and before the packages run, which read
  // them.
  feather = keyframe->feather;
  this->output = output;
  mode = default_auto->mode;
  value = keyframe->value;

  GX_Signals::new_trace("maskengine", "do_mask", __LINE__);
  process_packages();
  GX_Signals::new_trace("maskengine", "do_mask", __LINE__);
}

void MaskEngine::init_packages() {
  GX_Signals::new_trace("maskengine", "init_packages", __LINE__);
  int n = get_total_packages();
  int h = output->get_h();
  int band = (int)((double)h / n + 0.5);
  // With 3 rows and 8 packages the band rounds to 0; held at 1, three packages get a row each and
  // the rest are empty.
  if (band < 1) band = 1;

  // A count left from the previous run would let units feather before all bands are drawn.
  stage_count = 0;
  // Without a redraw the old extent still describes the kept mask, and subtraction limits its rows
  // by it.
  if (rebuild) {
    first_row = INT32_MAX;
    last_row = INT32_MIN;
  }
  for (int i = 0; i < n; i++) {
    MaskPackage *package = (MaskPackage *)get_package(i);
    int64_t row1 = (int64_t)i * band, row2 = (int64_t)(i + 1) * band;
    if (row1 > h) row1 = h;
    if (row2 > h) row2 = h;
    // For 1080 rows and 7 packages the band is 154, so the last runs from 924 to 1080.
    if (i == n - 1) row2 = h;
    package->row1 = (int)row1;
    package->row2 = (int)row2;
  }
}
