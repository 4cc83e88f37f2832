/*
 * Turns one placement request into work for an engine: the rectangles are clipped as pairs, so the
 * scale between them survives, and then the cheapest route is taken. An interpolated resize goes
 * through ScaleEngine first, and when it lands in temp_frame that frame replaces the input for the
 * remaining choices. Engines are made at first use and kept, and their settings are plain fields
 * filled in just before process_packages. Calls on one OverlayFrame must therefore not overlap,
 * since a second call would overwrite the settings and the scratch frame of the first.
 */
#include "editor/compositing/overlayframe.h"

#include <math.h>

#include <initializer_list>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/blendengine.h"
#include "editor/compositing/scaleengine.h"
#include "editor/compositing/scaletranslateengine.h"
#include "editor/compositing/translateengine.h"

namespace {

// Geometry decisions tolerate this much float error.
const double kTolerance = 0.001;

// Clipped coordinates lie within the frames; anything beyond this came from
// a rectangle the clipping cannot make sense of.
const float kMaxCoordinate = 1e9f;

// The difference is absolute, so a scale of 1.0005 counts as 1 and skips the resize. A NaN on
// either side compares as unequal.
bool equals(double a, double b) { return fabs(a - b) < kTolerance; }

// Truncates rather than rounds: 2.0005 passes as whole, while 2.9995 counts as fractional. The
// cast needs a value that fits an int, which overlay ensures by its coordinate limit before
// calling this.
bool fractional(float v) { return fabs((double)v - (double)(int)v) >= kTolerance; }

// Moves the input edge V to the frame's bounds 0..LIMIT and the paired
// output edge U with it, by the scale S.
void clip_input(float &v, float &u, float s, int limit) {
  // With v = -10, u = 100 and s = 2, the 10 missing input pixels stand for 20 output pixels, so u
  // becomes 120 and v becomes 0.
  if (v < 0) {
    u = u - v * s;
    v = 0;
  } else if (v >= limit) {
    u = u - (v - limit) * s;
    v = limit;
  }
}

// The mirror of clip_input: the output edge is held to its frame and the input edge follows by the
// inverse scale. With u = -30, v = 0 and s = 2, v becomes 15 and u becomes 0.
void clip_output(float &v, float &u, float s, int limit) {
  if (u < 0) {
    v = v - u / s;
    u = 0;
  } else if (u >= limit) {
    v = v - (u - limit) / s;
    u = limit;
  }
}

// A placement a plain copy can do: opaque, and nothing under the input
// shows through.
bool copies(float alpha, int mode, VFrame *input) {
  // Four-component input in normal mode is left out because its own alpha can let the output show,
  // even at full opacity.
  return equals(alpha, 1) &&
         (mode == TRANSFER_REPLACE ||
          (mode == TRANSFER_NORMAL && cmodel_components(input->get_color_model()) == 3));
}

}  // namespace

OverlayFrame::OverlayFrame(int cpus)
    : blend_engine(nullptr),
      scale_engine(nullptr),
      translate_engine(nullptr),
      scaletranslate_engine(nullptr),
      temp_frame(nullptr),
      cpus(cpus < 1 ? 1 : cpus) {}

// Engines that were never needed are still null, and deleting null does nothing.
OverlayFrame::~OverlayFrame() {
  delete temp_frame;
  delete scale_engine;
  delete translate_engine;
  delete blend_engine;
  delete scaletranslate_engine;
}

int OverlayFrame::overlay(VFrame *output, VFrame *input, float in_x1, float in_y1, float in_x2,
                          float in_y2, float out_x1, float out_y1, float out_x2, float out_y2,
                          float alpha, int mode, int interpolation_type) {
  // Must come first: NaN fails both comparisons in the clip functions and would pass through them
  // unchanged.
  if (isnan(in_x1) || isnan(in_y1) || isnan(in_x2) || isnan(in_y2) || isnan(out_x1) ||
      isnan(out_y1) || isnan(out_x2) || isnan(out_y2))
    return 1;

  // Taken before clipping and not recomputed, so cutting off an edge does not alter the
  // magnification.
  float w_scale = (out_x2 - out_x1) / (in_x2 - in_x1);
  float h_scale = (out_y2 - out_y1) / (in_y2 - in_y1);

  // Input edges are clipped before output edges, and each call may move both members of its pair.
  // A rectangle wholly outside collapses: output edges 100 and 110 in a frame 50 wide both end at
  // 50, and the emptiness test below returns.
  clip_input(in_x1, out_x1, w_scale, input->get_w());
  clip_input(in_y1, out_y1, h_scale, input->get_h());
  clip_input(in_x2, out_x2, w_scale, input->get_w());
  clip_input(in_y2, out_y2, h_scale, input->get_h());
  clip_output(in_x1, out_x1, w_scale, output->get_w());
  clip_output(in_y1, out_y1, h_scale, output->get_h());
  clip_output(in_x2, out_x2, w_scale, output->get_w());
  clip_output(in_y2, out_y2, h_scale, output->get_h());

  // Also catches a zero-width rectangle whose scale was infinite or NaN.
  if (!(in_x2 - in_x1 > 0) || !(in_y2 - in_y1 > 0) || !(out_x2 - out_x1 > 0) ||
      !(out_y2 - out_y1 > 0))
    return 0;
  // Left over from a reversed rectangle: nothing sensible to draw.
  for (float v : {in_x1, in_y1, in_x2, in_y2, out_x1, out_y1, out_x2, out_y2})
    if (!(fabsf(v) < kMaxCoordinate)) return 0;
  // The clipped size, kept as a float because the equal-size test and the whole-pixel placement
  // below both need it.
  float out_w = out_x2 - out_x1;
  float out_h = out_y2 - out_y1;

  VFrame *src = input;
  // Nearest-neighbour requests skip this block and leave any scaling to ScaleTranslateEngine.
  if (interpolation_type != INTERPOLATE_NEAREST && (!equals(w_scale, 1) || !equals(h_scale, 1))) {
    int ox2 = (int)ceil(out_x2);
    if (ox2 >= output->get_w()) ox2 = output->get_w();
    int oy2 = (int)ceil(out_y2);
    if (oy2 >= output->get_h()) oy2 = output->get_h();
    // The block spans the whole pixels that the output rectangle touches: edges 10.5 and 20.25
    // give 21 - 10 = 11 columns.
    int tw = ox2 - (int)out_x1;
    int th = oy2 - (int)out_y1;

    if (!scale_engine) scale_engine = new ScaleEngine(this, cpus);
    scale_engine->input = input;
    scale_engine->w_scale = w_scale;
    scale_engine->h_scale = h_scale;
    scale_engine->in_x1 = in_x1;
    scale_engine->in_y1 = in_y1;
    scale_engine->scaled_w = tw;
    scale_engine->scaled_h = th;
    scale_engine->interpolation_type = interpolation_type;

    // When the result starts at the origin of both frames, ends on whole pixels and needs no
    // blending, the scaler can write into the output itself, saving the scratch frame and a second
    // pass.
    bool straight = equals(in_x1, 0) && equals(in_y1, 0) && equals(out_x1, 0) &&
                    equals(out_y1, 0) && equals(in_x2, fmin(in_x2, input->get_w())) &&
                    equals(in_y2, fmin(in_y2, input->get_h())) && equals(out_x2, tw) &&
                    equals(out_y2, th) && copies(alpha, mode, input);
    if (straight) {
      scale_engine->output = output;
      scale_engine->process_packages();
      return 0;
    }

    if (temp_frame && (temp_frame->get_w() != tw || temp_frame->get_h() != th ||
                       temp_frame->get_color_model() != input->get_color_model())) {
      delete temp_frame;
      temp_frame = nullptr;
    }
    if (!temp_frame) temp_frame = new VFrame(nullptr, tw, th, input->get_color_model(), -1);
    // ScaleUnit can return without writing, for instance on an unusable scale, and a reused frame
    // would then show the picture of an earlier call.
    temp_frame->clear_frame();
    scale_engine->output = temp_frame;
    scale_engine->process_packages();

    // From here on the scaled block is the input, at equal scale. The output edges keep their
    // fractions, so the tests below still see whether a sub-pixel move is needed.
    src = temp_frame;
    in_x1 = 0;
    in_y1 = 0;
    in_x2 = tw;
    in_y2 = th;
  }

  // Both frames must be covered from edge to edge at equal size, because the copy and the blend
  // take no coordinates.
  if (equals(in_x1, 0) && equals(in_y1, 0) && equals(in_x2, src->get_w()) &&
      equals(in_y2, src->get_h()) && equals(out_x1, 0) && equals(out_y1, 0) &&
      equals(out_x2, output->get_w()) && equals(out_y2, output->get_h()) &&
      equals(out_w, in_x2 - in_x1) && equals(out_h, in_y2 - in_y1)) {
    if (copies(alpha, mode, input)) {
      output->copy_from(src);
    } else {
      if (!blend_engine) blend_engine = new BlendEngine(this, cpus);
      blend_engine->output = output;
      blend_engine->input = src;
      blend_engine->alpha = alpha;
      blend_engine->mode = mode;
      blend_engine->process_packages();
    }
    return 0;
  }

  // One fractional edge is enough to need interpolation between pixels. Nearest-neighbour requests
  // never come here, whatever their edges.
  if (interpolation_type != INTERPOLATE_NEAREST &&
      (fractional(in_x1) || fractional(in_y1) || fractional(in_x2) || fractional(in_y2) ||
       fractional(out_x1) || fractional(out_y1) || fractional(out_x2) || fractional(out_y2))) {
    if (!translate_engine) translate_engine = new TranslateEngine(this, cpus);
    translate_engine->output = output;
    translate_engine->input = src;
    translate_engine->in_x1 = in_x1;
    translate_engine->in_y1 = in_y1;
    translate_engine->in_x2 = in_x2;
    translate_engine->in_y2 = in_y2;
    translate_engine->out_x1 = out_x1;
    translate_engine->out_y1 = out_y1;
    translate_engine->out_x2 = out_x2;
    translate_engine->out_y2 = out_y2;
    translate_engine->alpha = alpha;
    translate_engine->mode = mode;
    translate_engine->process_packages();
    return 0;
  }

  if (!scaletranslate_engine) scaletranslate_engine = new ScaleTranslateEngine(this, cpus);
  scaletranslate_engine->output = output;
  scaletranslate_engine->input = src;
  scaletranslate_engine->in_x1 = in_x1;
  scaletranslate_engine->in_y1 = in_y1;
  scaletranslate_engine->in_x2 = in_x2;
  scaletranslate_engine->in_y2 = in_y2;
  // The far edge is built from the truncated size, not from out_x2, so the block's width does not
  // depend on the fraction of its start. Edges 10.6 and 20.4 give a width of 9 and the columns 10
  // up to 19.
  scaletranslate_engine->out_x1 = (int)out_x1;
  scaletranslate_engine->out_y1 = (int)out_y1;
  scaletranslate_engine->out_x2 = (int)out_x1 + (int)out_w;
  scaletranslate_engine->out_y2 = (int)out_y1 + (int)out_h;
  scaletranslate_engine->alpha = alpha;
  scaletranslate_engine->mode = mode;
  scaletranslate_engine->process_packages();
  return 0;
}
