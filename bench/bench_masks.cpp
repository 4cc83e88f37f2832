// Masks at 1920x1080: a 200-point Bezier outline drawn on one thread beside
// cairo's anti-aliased even-odd fill of the same path into an 8-bit surface,
// and the feather filters over the whole frame at growing radii (the
// Gaussian's cost does not depend on the radius; the binomial's grows with
// its taps). The whole engine, drawing and applying on all processors,
// closes the run.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "base/thread.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/maskengine.h"
#include "editor/compositing/maskunit.h"
#include "editor/model/maskautos.h"

namespace {

const int kW = 1920, kH = 1080;

// The processors this run may use, as every pool of the editor counts them.
int cpus() { return Thread::available_processors(); }

// A closed outline of 200 points whose radius waves 7 times, with tangent
// control points.
std::vector<MaskPoint> outline() {
  std::vector<MaskPoint> points;
  const int n = 200;
  for (int i = 0; i < n; i++) {
    double a = 2 * M_PI * i / n;
    double r = 400 + 120 * sin(7 * a), dr = 120 * 7 * cos(7 * a);
    double tx = dr * cos(a) - r * sin(a), ty = dr * sin(a) + r * cos(a);
    double k = 2 * M_PI / n / 3;
    MaskPoint p;
    p.x = (float)(960 + r * cos(a));
    p.y = (float)(540 + r * sin(a));
    p.in_x = (float)(-tx * k);
    p.in_y = (float)(-ty * k);
    p.out_x = (float)(tx * k);
    p.out_y = (float)(ty * k);
    points.push_back(p);
  }
  return points;
}

void frame_rate(benchmark::State &state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---------------------------------------------------------------- drawing

void cairo_fill_200_point_bezier(benchmark::State &state) {
  std::vector<MaskPoint> points = outline();
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
  cairo_t *cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 0; i < points.size(); i++) {
      const MaskPoint &a = points[i], &b = points[(i + 1) % points.size()];
      cairo_curve_to(cr, a.x + a.out_x, a.y + a.out_y, b.x + b.in_x, b.y + b.in_y, b.x, b.y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  frame_rate(state);
}

// The mask unit's drawing of the whole frame on the calling thread, the
// clearing of the mask included as cairo's paint is.
void draw_200_point_bezier(benchmark::State &state) {
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  ArrayList<MaskPoint *> *list = new ArrayList<MaskPoint *>;
  for (const MaskPoint &p : outline()) *list->append(new MaskPoint) = p;
  engine.cached_points.append(list);
  engine.value = 100;
  VFrame mask(nullptr, kW, kH, GX_A8, -1);
  for (auto _ : state) {
    mask.clear_frame();
    unit.draw_band(&mask, 0, kH);
    benchmark::DoNotOptimize(mask.get_data());
  }
  frame_rate(state);
}

// ---------------------------------------------------------------- feathering

void filled_source(VFrame &source) {
  source.clear_frame();
  for (int y = 300; y < 780; y++) memset(source.get_rows()[y] + 600, 255, 720);
}

// The Gaussian over the whole frame: one strip per column and per row,
// whatever the radius.
void gaussian_feather(benchmark::State &state) {
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  VFrame source(nullptr, kW, kH, GX_A8, -1), mask(nullptr, kW, kH, GX_A8, -1);
  filled_source(source);
  for (auto _ : state) {
    unit.do_feather(&mask, &source, (float)state.range(0), 0, kH);
    benchmark::DoNotOptimize(mask.get_data());
  }
  frame_rate(state);
}

void binomial_feather(benchmark::State &state) {
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  VFrame source(nullptr, kW, kH, GX_A8, -1), mask(nullptr, kW, kH, GX_A8, -1);
  filled_source(source);
  for (auto _ : state) {
    unit.do_feather_2(&mask, &source, (float)state.range(0), 0, kH);
    benchmark::DoNotOptimize(mask.get_data());
  }
  frame_rate(state);
}

// ---------------------------------------------------------------- engine

// The whole engine on all processors: with a redraw (the value changes
// every frame) and with the cached mask only applied.
void engine_rgba8(benchmark::State &state) {
  bool redraw = state.range(0);
  MaskAutos autos(nullptr, nullptr);
  autos.create_objects();
  MaskAuto *key = (MaskAuto *)autos.default_keyframe;
  key->mode = MASK_MODE_MULTIPLY;
  for (const MaskPoint &p : outline()) *key->get_submask(0)->points.append(new MaskPoint) = p;
  MaskEngine engine(cpus());
  VFrame out(nullptr, kW, kH, GX_RGBA8888, -1);
  memset(out.get_data(), 255, out.get_data_size());
  int frame = 0;
  for (auto _ : state) {
    if (redraw) key->value = 99 + (frame++ & 1);
    engine.do_mask(&out, 0, 25, 25, &autos, PLAY_FORWARD, 0);
    benchmark::DoNotOptimize(out.get_data());
  }
  frame_rate(state);
}

}  // namespace

BENCHMARK(cairo_fill_200_point_bezier)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(draw_200_point_bezier)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gaussian_feather)
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(binomial_feather)->Arg(3)->Arg(9)->Arg(29)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(engine_rgba8)
    ->ArgName("redraw")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
