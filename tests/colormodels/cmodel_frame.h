// A small frame of any colour model for the conversion tests: rows or planes
// inside one byte buffer, with guard bytes around every row and plane so that
// a write outside the rectangle shows up as a changed guard byte.
#ifndef TESTS_COLORMODELS_CMODEL_FRAME_H
#define TESTS_COLORMODELS_CMODEL_FRAME_H

#include "colormodels/colormodels.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace cmtest {

inline bool is_planar_layout(int model) {
  return model == GX_YUV420P || model == GX_YUV422P || model == GX_YUV444P || model == GX_YUV9P ||
         model == GX_YUV411P;
}

// Bytes of one packed row of W pixels: whole 4:2:2 groups, whole mask bytes.
inline int packed_row_bytes(int model, int w) {
  if (model == GX_YUV422) return ((w + 1) / 2) * 4;
  if (model == GX_TRANSPARENCY) return w;  // rows start out_x bytes in
  int ps = cmodel_calculate_pixelsize(model);
  return w * (ps > 0 ? ps : 4);
}

// Chroma plane geometry of the planar models: span divisor and row divisor.
inline void chroma_divisors(int model, int &col_div, int &row_div) {
  switch (model) {
    case GX_YUV420P:
      col_div = 2;
      row_div = 2;
      break;
    case GX_YUV422P:
      col_div = 2;
      row_div = 1;
      break;
    case GX_YUV444P:
      col_div = 1;
      row_div = 1;
      break;
    case GX_YUV9P:
      col_div = 4;
      row_div = 4;
      break;
    default:
      col_div = 2;
      row_div = 2;
      break;  // 4:1:1 is never written
  }
}

class Frame {
 public:
  static const int kGuard = 32;

  // W x H pixels; planar frames get ROWSPAN bytes per luma row (0: W rounded
  // up to a multiple of 4).
  Frame(int model, int w, int h, uint8_t fill = 0, int rowspan = 0) : model_(model), w_(w), h_(h) {
    if (is_planar_layout(model)) {
      rowspan_ = rowspan > 0 ? rowspan : (w + 3) / 4 * 4;
      int cd, rd;
      chroma_divisors(model, cd, rd);
      y_size_ = size_t(rowspan_) * h;
      c_size_ = size_t(rowspan_ / cd) * ((h + rd - 1) / rd);
      bytes_.assign(kGuard + y_size_ + kGuard + c_size_ + kGuard + c_size_ + kGuard, fill);
    } else {
      rowspan_ = packed_row_bytes(model, w);
      bytes_.assign(kGuard + size_t(h) * (rowspan_ + kGuard), fill);
    }
    point();
  }
  Frame(const Frame &o)
      : model_(o.model_),
        w_(o.w_),
        h_(o.h_),
        rowspan_(o.rowspan_),
        y_size_(o.y_size_),
        c_size_(o.c_size_),
        bytes_(o.bytes_) {
    point();
  }
  Frame &operator=(const Frame &) = delete;

  int model() const { return model_; }
  int w() const { return w_; }
  int h() const { return h_; }
  int rowspan() const { return rowspan_; }
  // Bytes from one packed row to the next (guard included), and the row
  // spans of the planes.
  int stride() const { return planar() ? rowspan_ : rowspan_ + kGuard; }
  int chroma_span() const {
    int cd, rd;
    chroma_divisors(model_, cd, rd);
    return rowspan_ / cd;
  }
  unsigned char **rows() { return rows_.data(); }
  unsigned char *row(int i) { return rows_[i]; }
  unsigned char *y() { return planar() ? y_ : nullptr; }
  unsigned char *u() { return planar() ? u_ : nullptr; }
  unsigned char *v() { return planar() ? v_ : nullptr; }
  bool planar() const { return is_planar_layout(model_); }
  std::vector<uint8_t> &bytes() { return bytes_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

  // Offsets into bytes() of the row starts and planes.
  size_t row_offset(int i) const { return kGuard + size_t(i) * (rowspan_ + kGuard); }
  size_t y_offset() const { return kGuard; }
  size_t u_offset() const { return kGuard + y_size_ + kGuard; }
  size_t v_offset() const { return u_offset() + c_size_ + kGuard; }

  // Random pixel data over rows and planes (guards keep their fill). Float
  // models get floats a little beyond 0..1 so that clamps are exercised.
  void randomize(unsigned seed) {
    std::mt19937 rng(seed);
    if (planar()) {
      for (size_t k = 0; k < y_size_; k++) bytes_[y_offset() + k] = uint8_t(rng());
      for (size_t k = 0; k < c_size_; k++) bytes_[u_offset() + k] = uint8_t(rng());
      for (size_t k = 0; k < c_size_; k++) bytes_[v_offset() + k] = uint8_t(rng());
      return;
    }
    bool floats = model_ == GX_RGB_FLOAT || model_ == GX_RGBA_FLOAT || model_ == GX_A_FLOAT;
    std::uniform_real_distribution<float> dist(-0.25f, 1.25f);
    for (int i = 0; i < h_; i++) {
      unsigned char *p = rows_[i];
      if (floats) {
        for (int k = 0; k + 4 <= rowspan_; k += 4) {
          float f = dist(rng);
          memcpy(p + k, &f, 4);
        }
      } else {
        for (int k = 0; k < rowspan_; k++) p[k] = uint8_t(rng());
      }
    }
  }

  // Pixel access helpers for the tests that build tiny frames by hand.
  unsigned char *pixel(int i, int j) { return rows_[i] + j * cmodel_calculate_pixelsize(model_); }
  uint16_t word(int i, int j, int k) {
    uint16_t v;
    memcpy(&v, pixel(i, j) + 2 * k, 2);
    return v;
  }
  float flt(int i, int j, int k) {
    float v;
    memcpy(&v, pixel(i, j) + 4 * k, 4);
    return v;
  }

 private:
  void point() {
    if (planar()) {
      y_ = bytes_.data() + y_offset();
      u_ = bytes_.data() + u_offset();
      v_ = bytes_.data() + v_offset();
      rows_.assign(h_ > 0 ? h_ : 1, y_);
      for (int i = 0; i < h_; i++) rows_[i] = y_ + size_t(i) * rowspan_;
    } else {
      rows_.resize(h_ > 0 ? h_ : 1);
      for (int i = 0; i < h_; i++) rows_[i] = bytes_.data() + row_offset(i);
    }
  }

  int model_, w_, h_, rowspan_ = 0;
  size_t y_size_ = 0, c_size_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<unsigned char *> rows_;
  unsigned char *y_ = nullptr, *u_ = nullptr, *v_ = nullptr;
};

// The region of IN's rectangle as cmodel_transfer addresses it.
struct Rect {
  int x, y, w, h;
};

inline void transfer(Frame &out, Frame &in, Rect src, Rect dst, int bg_color = 0) {
  cmodel_transfer(out.rows(), in.rows(), out.y(), out.u(), out.v(), in.y(), in.u(), in.v(), src.x,
                  src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, in.model(), out.model(),
                  bg_color, in.rowspan(), out.rowspan());
}

// Which bytes of OUT a conversion into the rectangle DST may change. Planar
// outputs allow the columns from 0 to the rectangle's right edge, since some
// converters apply out_x to planes and some do not.
inline std::vector<bool> allowed_bytes(const Frame &out, Rect dst) {
  std::vector<bool> ok(out.bytes().size(), false);
  int model = out.model();
  if (is_planar_layout(model)) {
    int cd, rd;
    chroma_divisors(model, cd, rd);
    int right = dst.x + dst.w;
    for (int i = 0; i < dst.h; i++)
      for (int c = 0; c < right; c++) ok[out.y_offset() + size_t(i) * out.rowspan() + c] = true;
    int crows = (dst.h + rd - 1) / rd, ccols = (right + cd - 1) / cd, cspan = out.rowspan() / cd;
    for (int i = 0; i < crows; i++)
      for (int c = 0; c < ccols; c++) {
        ok[out.u_offset() + size_t(i) * cspan + c] = true;
        ok[out.v_offset() + size_t(i) * cspan + c] = true;
      }
    return ok;
  }
  size_t first, count;
  if (model == GX_TRANSPARENCY) {
    first = dst.x;
    count = (dst.w + 7) / 8;
  } else {
    int ps = cmodel_calculate_pixelsize(model);
    first = size_t(dst.x) * ps;
    count = size_t(dst.w) * ps;
  }
  for (int i = dst.y; i < dst.y + dst.h; i++)
    for (size_t k = 0; k < count; k++) ok[out.row_offset(i) + first + k] = true;
  return ok;
}

}  // namespace cmtest

#endif
