/*
 * Draws a rectangle at a fractional position by splitting the two-dimensional resampling into one
 * table per axis. init_packages divides the touched output rows into bands; for each band
 * process_package builds both tables, picks the pixel layout and the mode, and runs
 * translate_rows. That loop multiplies the column and row weights into four sample weights and
 * hands the sample to the shared combine functions. Tables are indexed from the first touched
 * output pixel, not from 0, so the start values returned with them must travel along.
 */
#include "editor/compositing/translateengine.h"

#include <math.h>

#include <initializer_list>

#include "base/vframe.h"
#include "editor/compositing/transferpixel.h"

using namespace transfer;

TranslateEngine::TranslateEngine(OverlayFrame *overlay_frame, int cpus)
    : OverlayEngine(overlay_frame, cpus) {}

namespace {

// The overlay front hands over rectangles clipped to both frames; one that
// starts left of or above the output (from a plug-in driving the engine
// itself) draws nothing.
bool usable(TranslateEngine *e) {
  // in_x2 and in_y2 are left out because nothing reads them. NaN fails the test too, since its
  // comparison is false.
  for (float v : {e->in_x1, e->in_y1, e->out_x1, e->out_y1, e->out_x2, e->out_y2})
    if (!usable_coordinate(v)) return false;
  return e->out_x1 >= 0 && e->out_y1 >= 0;
}

}  // namespace

void TranslateEngine::init_packages() {
  // Nothing to draw: every band is empty.
  if (!usable(this)) return split_rows(0, 0);
  // Rounding up keeps a partly covered last row: out_y2 of 10.25 gives 11, so row 10 is drawn.
  int y2 = (int)ceilf(out_y2);
  if (y2 >= output->get_h()) y2 = output->get_h();
  split_rows((int)out_y1, y2);
}

TranslateUnit::TranslateUnit(TranslateEngine *server, OverlayFrame *overlay_frame)
    : LoadClient(server), overlay_frame(overlay_frame), engine(server) {}

namespace {

void extent(float out1, float out2, int out_total, int &o1, int &o2) {
  o1 = (int)out1;
  o2 = (int)ceilf(out2);
  if (o2 > out_total) o2 = out_total;
  // A rectangle starting past the output would give a negative length: 700.5 with a total of 640
  // yields 700 and 640, which becomes the empty range 700 to 700.
  if (o2 < o1) o2 = o1;
}

}  // namespace

// Walks the input position p along by the covered width of each output pixel. With out1 0.25, out2
// 2.25 and in1 0, the coverages are 0.75, 1 and 0.25. Pixel 0 takes 0.75 of input 0, pixel 1 takes
// 0.25 of input 0 and 0.75 of input 1, and pixel 2 takes the last 0.25 of input 1.
void TranslateUnit::translation_array_f(transfer_table_f *&table, float out1, float out2, float in1,
                                        float in2, int in_total, int out_total, int &out_x1,
                                        int &out_x2) {
  extent(out1, out2, out_total, out_x1, out_x2);
  table = new transfer_table_f[out_x2 - out_x1]();
  float p = in1;
  for (int i = out_x1; i < out_x2; i++) {
    transfer_table_f &t = table[i - out_x1];
    t.srcpixel1 = (int)p;
    t.srcpixel2 = t.srcpixel1 + 1;
    float c = fminf(out2, (float)(i + 1)) - fmaxf(out1, (float)i);
    // The distance from p to the next input pixel border; if it is at least c, one input pixel
    // suffices.
    float d = floorf(p + 1) - p;
    if (d >= c) {
      t.srcfrac1 = c;
      t.srcfrac2 = 0;
      p += c;
    } else {
      t.srcfrac1 = d;
      p += c;
      t.srcfrac2 = p - floorf(p);
    }
    // The index is still used to form an address when its weight is 0, so it has to be pulled back
    // inside the input as well.
    if (t.srcpixel2 >= in_total) {
      t.srcfrac2 = 0;
      t.srcpixel2 = in_total - 1;
    }
    if (t.srcpixel1 >= in_total) {
      t.srcfrac1 = 0;
      t.srcpixel1 = in_total - 1;
    }
    // A start left of the input (only from callers that do not clip) reads
    // nothing there.
    if (t.srcpixel1 < 0) {
      t.srcfrac1 = 0;
      t.srcpixel1 = 0;
    }
    if (t.srcpixel2 < 0) {
      t.srcfrac2 = 0;
      t.srcpixel2 = 0;
    }
    t.coverage = c;
  }
}

// Converts the float table, truncating each fraction: 0.75 becomes 49152. The pixel indices and
// the output range are taken over unchanged.
void TranslateUnit::translation_array_i(transfer_table_i *&table, float out1, float out2, float in1,
                                        float in2, int in_total, int out_total, int &out_x1,
                                        int &out_x2) {
  transfer_table_f *f;
  translation_array_f(f, out1, out2, in1, in2, in_total, out_total, out_x1, out_x2);
  int n = out_x2 - out_x1;
  table = new transfer_table_i[n]();
  for (int e = 0; e < n; e++) {
    table[e].srcpixel1 = f[e].srcpixel1;
    table[e].srcpixel2 = f[e].srcpixel2;
    table[e].srcfrac1 = (int)(f[e].srcfrac1 * 65536);
    table[e].srcfrac2 = (int)(f[e].srcfrac2 * 65536);
    table[e].coverage = (int)(f[e].coverage * 65536);
  }
  delete[] f;
}

namespace {

template <class L, int MODE>
void translate_rows(TranslateEngine *e, int row1, int row2, const transfer_table_f *xt, int x1,
                    int x2, const transfer_table_f *yt, int y1) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  unsigned char **in_rows = e->input->get_rows(), **out_rows = e->output->get_rows();
  int out_h = e->output->get_h();
  for (int r = row1; r < row2; r++) {
    if (r >= out_h) continue;
    const transfer_table_f &ye = yt[r - y1];
    const S *in_a = (const S *)in_rows[ye.srcpixel1];
    const S *in_b = (const S *)in_rows[ye.srcpixel2];
    S *out_row = (S *)out_rows[r];
    for (int c = x1; c < x2; c++) {
      const transfer_table_f &xe = xt[c - x1];
      float w11 = xe.srcfrac1 * ye.srcfrac1, w21 = xe.srcfrac2 * ye.srcfrac1;
      float w12 = xe.srcfrac1 * ye.srcfrac2, w22 = xe.srcfrac2 * ye.srcfrac2;
      const S *p11 = in_a + (long)xe.srcpixel1 * C, *p21 = in_a + (long)xe.srcpixel2 * C;
      const S *p12 = in_b + (long)xe.srcpixel1 * C, *p22 = in_b + (long)xe.srcpixel2 * C;
      S sample[C];
      for (int k = 0; k < C; k++) {
        // For entries wholly inside the input the four weights add up to the covered area, so a
        // fully covered pixel gets a true average.
        float s = p11[k] * w11 + p21[k] * w21 + p12[k] * w12 + p22[k] * w22;
        if constexpr (L::is_float) {
          sample[k] = s;
        } else {
          constexpr float M = (float)SampleRange<S>::M;
          // The uncovered part of a border pixel pulls chroma to neutral.
          if (L::yuv && (k == 1 || k == 2))
            s += (1 - w11 - w21 - w12 - w22) * (float)SampleRange<S>::N;
          // Adding a half makes the cast below round to nearest; the bounds test then keeps the
          // value in the sample range.
          s += 0.5f;
          sample[k] = s >= M ? (S)M : s > 0 ? (S)s : 0;
        }
      }
      S *out = out_row + (long)c * C;
      if constexpr (L::is_float) {
        float op = e->alpha * ye.coverage * xe.coverage;
        float W = L::has_alpha ? op * sample[3] : op;
        combine_f<L, MODE>(out, sample, W, 1 - W);
      } else {
        constexpr int64_t M = SampleRange<S>::M;
        int64_t A = opacity(e->alpha, M);
        int64_t op = (int64_t)(A * ye.coverage * xe.coverage + 0.5f);
        if (op > M) op = M;
        if (L::has_alpha) {
          // Two factors of up to M make the weight run to M * M, hence that divisor. In 8 bits, op
          // 128 and alpha 255 give 32640 out of 65025, leaving 32385 for the output.
          Acc<L> P = (Acc<L>)op * sample[3];
          combine<L, MODE>(out, sample, P, (Acc<L>)(M * M) - P, (Acc<L>)(M * M));
        } else {
          combine<L, MODE>(out, sample, op, M - op, M);
        }
      }
    }
  }
}

}  // namespace

void TranslateUnit::process_package(LoadPackage *package) {
  TranslatePackage *pkg = (TranslatePackage *)package;
  TranslateEngine *e = engine;
  VFrame *in = e->input, *out = e->output;
  if (pkg->row2 <= pkg->row1 || !in->get_rows() || !out->get_rows() || in->get_w() <= 0 ||
      in->get_h() <= 0 || !usable(e))
    return;

  transfer_table_f *xt, *yt;
  int x1, x2, y1, y2;
  translation_array_f(xt, e->out_x1, e->out_x2, e->in_x1, e->in_x2, in->get_w(), out->get_w(), x1,
                      x2);
  translation_array_f(yt, e->out_y1, e->out_y2, e->in_y1, e->in_y2, in->get_h(), out->get_h(), y1,
                      y2);
  // The band is held to the rows the y table describes, because translate_rows indexes it with r -
  // y1.
  int row2 = pkg->row2 < y2 ? pkg->row2 : y2;
  int row1 = pkg->row1 > y1 ? pkg->row1 : y1;
  visit_model(in->get_color_model(), [&](auto layout) {
    visit_mode(e->mode, [&](auto m) {
      translate_rows<decltype(layout), decltype(m)::value>(e, row1, row2, xt, x1, x2, yt, y1);
    });
  });
  delete[] xt;
  delete[] yt;
}
