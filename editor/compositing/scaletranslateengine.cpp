#include "editor/compositing/scaletranslateengine.h"

#include <string.h>

#include "base/vframe.h"
#include "editor/compositing/transferpixel.h"

using namespace transfer;

ScaleTranslateEngine::ScaleTranslateEngine(OverlayFrame *overlay_frame, int cpus)
    : OverlayEngine(overlay_frame, cpus) {}

void ScaleTranslateEngine::init_packages() { split_rows(out_y1, out_y2); }

ScaleTranslateUnit::ScaleTranslateUnit(ScaleTranslateEngine *server, OverlayFrame *overlay_frame)
    : LoadClient(server), overlay_frame(overlay_frame), engine(server) {}

int *ScaleTranslateUnit::scale_array_f(int *&table, int out_x1, int out_x2, float in_x1,
                                       float in_x2) {
  int n = out_x2 - out_x1;
  if (n < 0) n = 0;
  table = new int[n];
  float s = (float)n / (in_x2 - in_x1);
  for (int i = 0; i < n; i++) table[i] = (int)(in_x1 + i / s);
  return table;
}

namespace {

// Blends the band's pixels with their nearest source pixels. Normal without
// alpha divides by the full scale (not by 256ths as the blend engine does).
template <class L, int MODE>
void place_rows(ScaleTranslateEngine *e, int row1, int row2, int i0, int i1, const int *columns,
                const int *rows) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  unsigned char **out_rows = e->output->get_rows(), **in_rows = e->input->get_rows();
  float alpha = e->alpha;
  for (int r = row1; r < row2; r++) {
    S *out = (S *)out_rows[r] + ((long)e->out_x1 + i0) * C;
    const S *in_row = (const S *)in_rows[rows[r - e->out_y1]];
    for (int i = i0; i < i1; i++, out += C) {
      const S *in = in_row + (long)columns[i] * C;
      if constexpr (L::is_float) {
        float W = L::has_alpha ? alpha * in[3] : alpha;
        combine_f<L, MODE>(out, in, W, 1 - W);
      } else {
        constexpr int64_t M = SampleRange<S>::M;
        int64_t o = opacity(alpha, M);
        if (L::has_alpha) {
          Acc<L> W = (Acc<L>)o * in[3];
          combine<L, MODE>(out, in, W, (Acc<L>)(M * M) - W, (Acc<L>)(M * M));
        } else {
          combine<L, MODE>(out, in, o, M - o, M);
        }
      }
    }
  }
}

const int kMaxExtent = 1 << 24;

void clamp_table(int *table, int n, int limit) {
  for (int i = 0; i < n; i++) {
    if (table[i] >= limit) table[i] = limit - 1;
    if (table[i] < 0) table[i] = 0;
  }
}

}  // namespace

void ScaleTranslateUnit::process_package(LoadPackage *package) {
  ScaleTranslatePackage *pkg = (ScaleTranslatePackage *)package;
  ScaleTranslateEngine *e = engine;
  VFrame *in = e->input, *out = e->output;
  int out_w = e->out_x2 - e->out_x1;
  if (out_w <= 0 || pkg->row2 <= pkg->row1) return;
  // Tables are as long as the destination: refuse sizes no frame has.
  if (out_w > kMaxExtent || e->out_y2 - e->out_y1 > kMaxExtent) return;
  unsigned char **out_rows = out->get_rows(), **in_rows = in->get_rows();
  if (!out_rows || !in_rows || in->get_w() <= 0 || in->get_h() <= 0) return;
  if (!usable_coordinate(e->in_x1) || !usable_coordinate(e->in_x2) ||
      !usable_coordinate(e->in_y1) || !usable_coordinate(e->in_y2))
    return;
  int ix1 = (int)e->in_x1, ix2 = (int)e->in_x2;

  int *columns = nullptr, *rows = nullptr;
  bool shift = ix2 - ix1 == out_w;
  if (shift) {
    columns = new int[out_w];
    for (int i = 0; i < out_w; i++) columns[i] = ix1 + i;
  } else {
    scale_array_f(columns, e->out_x1, e->out_x2, e->in_x1, e->in_x2);
  }
  scale_array_f(rows, e->out_y1, e->out_y2, e->in_y1, e->in_y2);
  // Float rounding of the last entries of a steep table must not reach past
  // the source, nor may a rectangle handed over unclipped.
  clamp_table(columns, out_w, in->get_w());
  clamp_table(rows, e->out_y2 - e->out_y1, in->get_h());

  // The part of the destination inside the output frame: the overlay front
  // clips, but plug-ins may drive the engine themselves.
  int i0 = e->out_x1 < 0 ? -e->out_x1 : 0;
  int i1 = e->out_x2 > out->get_w() ? out->get_w() - e->out_x1 : out_w;
  int row1 = pkg->row1 < 0 ? 0 : pkg->row1;
  int row2 = pkg->row2 > out->get_h() ? out->get_h() : pkg->row2;

  if (e->mode == TRANSFER_REPLACE && shift) {
    int b = VFrame::calculate_bytes_per_pixel(in->get_color_model());
    // Whole source pixels only.
    if (ix1 + i0 < 0) i0 = -ix1;
    if (ix1 + i1 > in->get_w()) i1 = in->get_w() - ix1;
    for (int r = row1; r < row2 && i1 > i0; r++)
      memcpy(out_rows[r] + ((long)e->out_x1 + i0) * b,
             in_rows[rows[r - e->out_y1]] + ((long)ix1 + i0) * b, (size_t)(i1 - i0) * b);
  } else if (i1 > i0) {
    visit_model(in->get_color_model(), [&](auto layout) {
      visit_mode(e->mode, [&](auto m) {
        place_rows<decltype(layout), decltype(m)::value>(e, row1, row2, i0, i1, columns, rows);
      });
    });
  }
  delete[] columns;
  delete[] rows;
}
