// The worker of the mask engine. For the band of rows of its package it
// draws the outlines of every submask with 8 × 8 samples per pixel (when the
// engine redraws), waits until all bands are drawn and blurs its band (when
// the mask is feathered), and applies the mask to the output rows of its
// band by the engine's mode.
#ifndef EDITOR_COMPOSITING_MASKUNIT_H
#define EDITOR_COMPOSITING_MASKUNIT_H

#include <stdint.h>
#include <sys/time.h>

#include <vector>

#include "base/arraylist.h"
#include "editor/compositing/loadbalance.h"

class MaskEngine;
class MaskPoint;
class VFrame;

class MaskUnit : public LoadClient {
 public:
  explicit MaskUnit(MaskEngine *owner);
  ~MaskUnit() override;

  void process_package(LoadPackage *package) override;

  // The binomial filter of odd SIZE taps: 1 when it has filtered the rows
  // ROW1..ROW2 - 1 of MASK from SOURCE, 0 when the size or the model is not
  // one it serves (nothing written).
  int do_feather_2(VFrame *mask, VFrame *source, float size, int row1, int row2);
  // The recursive Gaussian of RADIUS over the rows ROW1..ROW2 - 1.
  void do_feather(VFrame *mask, VFrame *source, float radius, int row1, int row2);
  // Filters one strip of LENGTH samples into RESULT, clamped to 0..TOP;
  // FORWARD and BACKWARD are scratch of the same length.
  void blur_strip(float *forward, float *backward, float *result, float *source, int length,
                  int top);
  // The same for float masks, whose top value is 1.
  void do_feather_helper(float *forward, float *backward, float *result, float *source, int length);
  // Microseconds from START to now.
  static int64_t get_difference(struct timeval *start);

  // Draws every cached outline into TARGET over the band, noting the band's
  // covered rows in the engine's extent.
  void draw_band(VFrame *target, int row1, int row2);
  // RADIUS widens the rows a subtraction touches beyond the drawn extent.
  void apply_band(int row1, int row2, float radius);

  MaskEngine *owner_engine;

  // One list per subrow of the frame, 8 subrows per pixel row. Each list is
  // one block of words: word 0 the words in use including the two header
  // words, word 1 the capacity in words, then the crossings, in eighths of
  // a pixel, in ascending order once the band's outline is traced. Words
  // and counts are 32-bit, so any frame whose subpixel width and subrow
  // count fit an int is served.
  int32_t **crossing_lists = nullptr;
  int32_t crossing_list_count = 0;

  // Coefficients of the recursive Gaussian: causal and anti-causal
  // numerators and denominators and their edge factors.
  // Coverage of one pixel row while it is filled: the partly covered
  // samples per pixel, the steps of wholly covered subrows, and a bit per
  // pixel that holds either.
  std::vector<int32_t> partial, delta;
  std::vector<uint64_t> touched;

  float n_coef[5], m_coef[5], d_coef[5], bd_coef[5], bn_coef[5], bm_coef[5];

 private:
  void make_lists(int32_t count);
  void free_lists();
  void add_edge(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int row1, int row2, int w);
  void trace_outline(ArrayList<MaskPoint *> *points, int row1, int row2, int w);
  template <class S>
  void fill_band(VFrame *target, int row1, int row2, int &first, int &last);
  void gaussian_coefficients(float radius);
  template <class S>
  void gaussian_rows(VFrame *mask, VFrame *source, float radius, int row1, int row2, float top);
};

#endif
