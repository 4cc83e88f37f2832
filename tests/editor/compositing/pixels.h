// Frames for the compositing tests: the ten served models, pixels written
// and read as numbers whatever the sample type, random fills and whole-frame
// comparisons.
#ifndef TESTS_EDITOR_COMPOSITING_PIXELS_H
#define TESTS_EDITOR_COMPOSITING_PIXELS_H

#include <stdint.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"

namespace pixels {

// EveryModeOnEveryModel walks this list against kModeCases, so a model added here fails there
// until the table has a row for it in each mode.
const int kModels[] = {GX_RGB888, GX_RGBA8888, GX_RGB161616, GX_RGBA16161616, GX_YUV888,
    GX_YUVA8888, GX_YUV161616, GX_YUVA16161616, GX_RGB_FLOAT, GX_RGBA_FLOAT};

// Packed models the engines do not serve: they must come out untouched.
const int kUnservedModels[] = {GX_BGR8888, GX_ARGB8888, GX_RGB565, GX_A8, GX_YUV101010};

// The whole buffer is zeroed, including bytes that set() does not reach, so two frames filled
// alike also agree under same_bytes().
inline std::unique_ptr<VFrame> frame(int w, int h, int model) {
  std::unique_ptr<VFrame> f(new VFrame(nullptr, w, h, model, -1));
  memset(f->get_data(), 0, f->get_data_size());
  return f;
}

inline bool is_float(int model) { return model == GX_RGB_FLOAT || model == GX_RGBA_FLOAT; }
inline bool is_16bit(int model) {
  return model == GX_RGB161616 || model == GX_RGBA16161616 || model == GX_YUV161616 ||
         model == GX_YUVA16161616;
}
inline int components(int model) { return cmodel_components(model); }

// C counts samples, not bytes: the pointer is cast to the sample type before indexing. A double
// holds 8-bit, 16-bit and float samples exactly, so integer models can be compared with EXPECT_EQ.
inline double get(VFrame &f, int x, int y, int c) {
  int model = f.get_color_model();
  unsigned char *p = f.get_rows()[y] + (long)x * f.get_bytes_per_pixel();
  if (is_float(model)) return ((float *)p)[c];
  if (is_16bit(model)) return ((uint16_t *)p)[c];
  return p[c];
}

// Integer models truncate and do not clamp: 99.9 is stored as 99, and V must already lie within
// the range of the sample type.
inline void set(VFrame &f, int x, int y, int c, double v) {
  int model = f.get_color_model();
  unsigned char *p = f.get_rows()[y] + (long)x * f.get_bytes_per_pixel();
  if (is_float(model))
    ((float *)p)[c] = (float)v;
  else if (is_16bit(model))
    ((uint16_t *)p)[c] = (uint16_t)v;
  else
    p[c] = (uint8_t)v;
}

// V needs at least one entry per component. Extra entries are ignored, so one four-value vector
// also serves the three-component models.
inline void set_pixel(VFrame &f, int x, int y, const std::vector<double> &v) {
  for (int c = 0; c < components(f.get_color_model()); c++) set(f, x, y, c, v[c]);
}

inline void fill(VFrame &f, const std::vector<double> &v) {
  for (int y = 0; y < f.get_h(); y++)
    for (int x = 0; x < f.get_w(); x++) set_pixel(f, x, y, v);
}

// Random samples over the whole range; floats in 0..1.
inline void randomize(VFrame &f, unsigned seed) {
  // The generator is local, so the samples depend on the seed and the frame's model and size, not
  // on earlier calls.
  std::mt19937 rng(seed);
  int model = f.get_color_model();
  for (int y = 0; y < f.get_h(); y++) {
    for (int x = 0; x < f.get_w(); x++) {
      for (int c = 0; c < components(model); c++) {
        if (is_float(model))
          set(f, x, y, c, std::uniform_real_distribution<double>(0, 1)(rng));
        else
          set(f, x, y, c, rng() % (is_16bit(model) ? 65536 : 256));
      }
    }
  }
}

// The sizes are compared first, which keeps memcmp within both buffers.
inline bool same_bytes(VFrame &a, VFrame &b) {
  return a.get_data_size() == b.get_data_size() &&
         memcmp(a.get_data(), b.get_data(), a.get_data_size()) == 0;
}

inline std::unique_ptr<VFrame> copy_of(VFrame &f) {
  std::unique_ptr<VFrame> c = frame(f.get_w(), f.get_h(), f.get_color_model());
  memcpy(c->get_data(), f.get_data(), f.get_data_size());
  return c;
}

// Bytes of random noise over any packed model.
inline void noise(VFrame &f, unsigned seed) {
  std::mt19937 rng(seed);
  // Bytes are written without regard to sample boundaries. In a float model they could form NaNs,
  // so the tests fill those with randomize() instead.
  for (long k = 0; k < f.get_data_size(); k++) f.get_data()[k] = (unsigned char)rng();
}

}  // namespace pixels

#endif
