// Motion JPEG at 1920x1088: a two-field frame compressed with one and with
// two processors, and a one-field frame through the engine beside a direct
// libjpeg raw-data loop with the same settings over the same planes.
#include "bench/benchsupport.h"
#include "colormodels/colormodels.h"
#include "movcore/mjpeg.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const int kW = 1920, kH = 1088;

struct Planes {
  explicit Planes(int model) {
    int ch = model == GX_YUV420P ? kH / 2 : kH;
    y.resize(size_t(kW) * kH);
    u.resize(size_t(kW / 2) * ch);
    v.resize(u.size());
    std::mt19937 rng(7);
    // Smooth picture with some grain, like camera footage.
    for (int j = 0; j < kH; j++)
      for (int i = 0; i < kW; i++)
        y[size_t(j) * kW + i] = (unsigned char)((i / 4 + j / 3) % 220 + 16 + rng() % 8);
    for (size_t k = 0; k < u.size(); k++) {
      u[k] = (unsigned char)(100 + (k / 7) % 50 + rng() % 4);
      v[k] = (unsigned char)(150 - (k / 11) % 60 + rng() % 4);
    }
  }
  std::vector<unsigned char> y, u, v;
};

void set_counters(benchmark::State &state) {
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void engine_compress(benchmark::State &state, int fields, int cpus) {
  int model = fields == 2 ? GX_YUV422P : GX_YUV420P;
  Planes in(model);
  mjpeg_t *m = mjpeg_new(kW, kH, fields);
  mjpeg_compress(m, nullptr, in.y.data(), in.u.data(), in.v.data(), model, cpus);
  for (auto _ : state) {
    mjpeg_compress(m, nullptr, in.y.data(), in.u.data(), in.v.data(), model, cpus);
    benchmark::DoNotOptimize(mjpeg_output_buffer(m));
  }
  state.counters["bytes"] = mjpeg_output_size(m);
  set_counters(state);
  mjpeg_delete(m);
}

void engine_decompress(benchmark::State &state, int fields, int cpus) {
  int model = fields == 2 ? GX_YUV422P : GX_YUV420P;
  Planes in(model), out(model);
  mjpeg_t *m = mjpeg_new(kW, kH, fields);
  mjpeg_compress(m, nullptr, in.y.data(), in.u.data(), in.v.data(), model, 2);
  std::vector<unsigned char> frame(mjpeg_output_buffer(m),
                                   mjpeg_output_buffer(m) + mjpeg_output_size(m));
  int field2 = mjpeg_output_field2(m);
  mjpeg_t *d = mjpeg_new(kW, kH, fields);
  for (auto _ : state) {
    mjpeg_decompress(d, frame.data(), int(frame.size()), fields == 2 ? field2 : 0, nullptr,
                     out.y.data(), out.u.data(), out.v.data(), model, cpus);
    benchmark::DoNotOptimize(out.y.data());
  }
  set_counters(state);
  mjpeg_delete(d);
  mjpeg_delete(m);
}

// The same field as the engine's one-field frame, written with libjpeg's
// raw-data interface on the calling thread. The settings are made once, as
// the engine makes them once per compressor; each frame then costs only what
// libjpeg itself does.
void libjpeg_compress(benchmark::State &state) {
  Planes in(GX_YUV420P);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  cinfo.image_width = kW;
  cinfo.image_height = kH;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, FALSE);
  cinfo.dct_method = JDCT_IFAST;
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  cinfo.raw_data_in = TRUE;
  std::vector<unsigned char> buffer(size_t(kW) * kH * 2);
  JSAMPROW yrows[16], urows[8], vrows[8];
  JSAMPARRAY planes[3] = {yrows, urows, vrows};
  size_t bytes = 0;
  for (auto _ : state) {
    unsigned char *out = buffer.data();
    unsigned long size = buffer.size();
    jpeg_mem_dest(&cinfo, &out, &size);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      int line = cinfo.next_scanline;
      for (int j = 0; j < 16; j++) yrows[j] = in.y.data() + size_t(line + j) * kW;
      for (int j = 0; j < 8; j++) {
        urows[j] = in.u.data() + size_t(line / 2 + j) * (kW / 2);
        vrows[j] = in.v.data() + size_t(line / 2 + j) * (kW / 2);
      }
      jpeg_write_raw_data(&cinfo, planes, 16);
    }
    jpeg_finish_compress(&cinfo);
    bytes = size;
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = double(bytes);
  set_counters(state);
  jpeg_destroy_compress(&cinfo);
}

void libjpeg_decompress(benchmark::State &state) {
  Planes in(GX_YUV420P), out(GX_YUV420P);
  mjpeg_t *m = mjpeg_new(kW, kH, 1);
  mjpeg_compress(m, nullptr, in.y.data(), in.u.data(), in.v.data(), GX_YUV420P, 1);
  std::vector<unsigned char> frame(mjpeg_output_buffer(m),
                                   mjpeg_output_buffer(m) + mjpeg_output_size(m));
  mjpeg_delete(m);
  jpeg_decompress_struct dinfo;
  jpeg_error_mgr err;
  dinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&dinfo);
  JSAMPROW yrows[16], urows[8], vrows[8];
  JSAMPARRAY planes[3] = {yrows, urows, vrows};
  for (auto _ : state) {
    jpeg_mem_src(&dinfo, frame.data(), frame.size());
    jpeg_read_header(&dinfo, TRUE);
    dinfo.raw_data_out = TRUE;
    dinfo.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&dinfo);
    while (dinfo.output_scanline < dinfo.output_height) {
      int line = dinfo.output_scanline;
      for (int j = 0; j < 16; j++) yrows[j] = out.y.data() + size_t(line + j) * kW;
      for (int j = 0; j < 8; j++) {
        urows[j] = out.u.data() + size_t(line / 2 + j) * (kW / 2);
        vrows[j] = out.v.data() + size_t(line / 2 + j) * (kW / 2);
      }
      jpeg_read_raw_data(&dinfo, planes, 16);
    }
    jpeg_finish_decompress(&dinfo);
    benchmark::DoNotOptimize(out.y.data());
  }
  set_counters(state);
  jpeg_destroy_decompress(&dinfo);
}

}  // namespace

// The fastest repetition beside the median: the time the machine's other
// load did not add to.
static double fastest(const std::vector<double> &times) {
  return *std::min_element(times.begin(), times.end());
}

#define MJPEG_BENCH(b) \
  b->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_compress, two_fields_one_cpu, 2, 1));
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_compress, two_fields_two_cpus, 2, 2));
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_compress, one_field, 1, 1));
MJPEG_BENCH(BENCHMARK(libjpeg_compress));
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_decompress, two_fields_one_cpu, 2, 1));
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_decompress, two_fields_two_cpus, 2, 2));
MJPEG_BENCH(BENCHMARK_CAPTURE(engine_decompress, one_field, 1, 1));
MJPEG_BENCH(BENCHMARK(libjpeg_decompress));

// On a shared machine a single long run of each benchmark meets whatever
// load the others bring at that moment. Unless told otherwise, each
// benchmark runs as many short repetitions, in random order among all
// benchmarks, and is judged by its median: the engine and its anchor then
// meet the same load. The console shows the statistics only.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 15); }
