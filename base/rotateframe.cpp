// Frame rotation on one worker per processor.
#include "base/rotateframe.h"

#include "base/condition.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace {

// The models rotated: component type, count and whether the second and
// third components are chroma (their empty value is the middle of the range).
struct RotatedModel {
  int model;
  int component_size;  // 1, 2 or 4 (float)
  int components;
  int yuv;
};

const RotatedModel rotated_models[] = {
    {GX_RGB888, 1, 3, 0},    {GX_RGBA8888, 1, 4, 0},
    {GX_RGB161616, 2, 3, 0}, {GX_RGBA16161616, 2, 4, 0},
    {GX_YUV888, 1, 3, 1},    {GX_YUVA8888, 1, 4, 1},
    {GX_YUV161616, 2, 3, 1}, {GX_YUVA16161616, 2, 4, 1},
    {GX_RGB_FLOAT, 4, 3, 0}, {GX_RGBA_FLOAT, 4, 4, 0},
};

const RotatedModel *rotated_model(int model) {
  for (const RotatedModel &m : rotated_models)
    if (m.model == model) return &m;
  return 0;
}

// The pixel for places without a source: black, transparent where there is
// alpha, with neutral chroma in the YUV models.
template <class T>
void fill_pixel(T *p, int components, int yuv, T middle) {
  for (int k = 0; k < components; k++) p[k] = 0;
  if (yuv) p[1] = p[2] = middle;
}

template <class T>
inline T from_float(float v) {
  return (T)v;  // truncated toward zero; the weights keep v inside T's range
}
template <>
inline float from_float<float>(float v) {
  return v;
}

// Resampling of rows ROW1 .. ROW2 - 1 for one component type.
template <class T>
void resample(RotateFrame *owner, VFrame *input, VFrame *output, int row1,
              int row2, int interpolate, int components, int yuv, T middle) {
  const int w = input->get_w(), h = input->get_h();
  unsigned char **in_rows = input->get_rows();
  unsigned char **out_rows = output->get_rows();
  T fill[4];
  fill_pixel(fill, components, yuv, middle);

  if (!interpolate) {
    // Pixel numbers count from the first input row; rows lie back to back.
    const T *in = (const T *)in_rows[0];
    for (int i = row1; i < row2; i++) {
      const int *src = owner->int_rows[i];
      T *out = (T *)out_rows[i];
      for (int j = 0; j < w; j++, out += components) {
        const T *p = src[j] < 0 ? fill : in + (long)src[j] * components;
        for (int k = 0; k < components; k++) out[k] = p[k];
      }
    }
    return;
  }

  for (int i = row1; i < row2; i++) {
    const SourceCoord *src = owner->float_rows[i];
    T *out = (T *)out_rows[i];
    for (int j = 0; j < w; j++, out += components) {
      float x = src[j].x, y = src[j].y;
      if (x < 0 || y < 0) {
        for (int k = 0; k < components; k++) out[k] = fill[k];
        continue;
      }
      // x0 + 1 rather than trunc(x + 1): in float, x + 1 can round up to the
      // integer after next (x just below 2 gives 3), which would weigh the
      // neighbours by more than 1 in all.
      int x0 = (int)x, x1 = x0 + 1, y0 = (int)y, y1 = y0 + 1;
      // Neighbours past the right or bottom edge are the fill pixel.
      const T *p00 = (const T *)in_rows[y0] + x0 * components;
      const T *p10 = x1 < w ? (const T *)in_rows[y0] + x1 * components : fill;
      const T *p01 = y1 < h ? (const T *)in_rows[y1] + x0 * components : fill;
      const T *p11 =
          x1 < w && y1 < h ? (const T *)in_rows[y1] + x1 * components : fill;
      float w00 = (x1 - x) * (y1 - y), w10 = (x - x0) * (y1 - y);
      float w01 = (x1 - x) * (y - y0), w11 = (x - x0) * (y - y0);
      for (int k = 0; k < components; k++)
        out[k] = from_float<T>(w00 * p00[k] + w10 * p10[k] + w01 * p01[k] +
                               w11 * p11[k]);
    }
  }
}

// A whole pixel of SIZE bytes from (x, y) of IN to (x', y') of OUT.
inline void copy_pixel(VFrame *out, int ox, int oy, VFrame *in, int ix, int iy,
                       int size) {
  memcpy(out->get_rows()[oy] + (long)ox * size,
         in->get_rows()[iy] + (long)ix * size, size);
}

}  // namespace

// ---- RotateFrame ------------------------------------------------------------

RotateFrame::RotateFrame(int cpus, int width, int height) {
  (void)width;
  this->cpus = cpus < 1 ? 1 : cpus;
  int_matrix = 0;
  int_rows = 0;
  float_matrix = 0;
  float_rows = 0;
  output = 0;
  input = 0;
  interpolate = 0;
  last_interpolate = 0;
  last_angle = 0;
  angle = 0;
  table_w = table_h = 0;
  turn_angle = turn_d = turn_x1 = turn_y1 = turn_size = 0;
  blank_row = 0;
  engines = new RotateEngine *[this->cpus];
  for (int i = 0; i < this->cpus; i++)
    engines[i] = new RotateEngine(this, 0, 0);
  split_bands(height);
  for (int i = 0; i < this->cpus; i++) engines[i]->start();
}

RotateFrame::~RotateFrame() {
  for (int i = 0; i < cpus; i++) delete engines[i];
  delete[] engines;
  delete_tables();
  delete blank_row;
}

void RotateFrame::delete_tables() {
  delete[] int_matrix;
  delete[] int_rows;
  delete[] float_matrix;
  delete[] float_rows;
  int_matrix = 0;
  int_rows = 0;
  float_matrix = 0;
  float_rows = 0;
}

// One band of height / cpus rows per worker, the last running on to the
// end. Workers are idle between requests, so their bounds may change here.
void RotateFrame::split_bands(int height) {
  int step = height / cpus;
  for (int i = 0; i < cpus; i++) {
    engines[i]->row1 = i * step;
    engines[i]->row2 = i == cpus - 1 ? height : (i + 1) * step;
  }
  band_h = height;
}

int RotateFrame::rotate(VFrame *output, VFrame *input, double angle,
                        int interpolate) {
  this->output = output;
  this->input = input;
  this->angle = angle;
  this->interpolate = interpolate;
  int result = 0;
  if (angle == 0)
    result = output->copy_from(input);
  else if (angle == 90 || angle == 180 || angle == 270)
    result = rotate_rightangle(input, output, (int)angle);
  else
    result = rotate_obliqueangle(input, output, angle, interpolate);
  last_angle = angle;
  return result;
}

int RotateFrame::get_rightdimensions(VFrame *frame, int &diameter, int &in_x1,
                                     int &in_y1, int &in_x2, int &in_y2,
                                     int &out_x1, int &out_y1, int &out_x2,
                                     int &out_y2) {
  int w = frame->get_w(), h = frame->get_h();
  diameter = w < h ? w : h;
  in_x1 = w / 2 - diameter / 2;
  in_y1 = h / 2 - diameter / 2;
  in_x2 = in_x1 + diameter - 1;
  in_y2 = in_y1 + diameter - 1;
  out_x1 = in_x1;
  out_y1 = in_y1;
  out_x2 = in_x2;
  out_y2 = in_y2;
  return 0;
}

namespace {

// Right-angle moves of whole pixels of S bytes, for output rows Y1 .. Y2 - 1.
template <int S>
void turn_half(VFrame *input, VFrame *output, int y1, int y2) {
  const int w = input->get_w(), h = input->get_h();
  for (int y = y1; y < y2; y++) {
    const unsigned char *src = input->get_rows()[h - 1 - y] + (long)(w - 1) * S;
    unsigned char *dst = output->get_rows()[y];
    for (int x = 0; x < w; x++, src -= S, dst += S) memcpy(dst, src, S);
  }
}

// 90 and 270 turn the central square of side D at (X1, Y1) only; the rest
// is blank. Output (u, v) of the square takes input (v, d - 1 - u) for 90
// degrees and (d - 1 - v, u) for 270, as (column, row) from the square's
// corner. The square's rows V1 .. V2 - 1 go in tiles, so the input columns
// they read stay in the cache while a tile is written.
template <int S>
void turn_quarter(VFrame *input, VFrame *output, int angle, int d, int x1,
                  int y1, int v1, int v2) {
  const int tile = 32;
  unsigned char **in = input->get_rows(), **out = output->get_rows();
  for (int vt = v1; vt < v2; vt += tile) {
    int v_end = vt + tile < v2 ? vt + tile : v2;
    for (int ut = 0; ut < d; ut += tile) {
      int u_end = ut + tile < d ? ut + tile : d;
      for (int v = vt; v < v_end; v++) {
        unsigned char *dst = out[y1 + v] + (long)(x1 + ut) * S;
        if (angle == 90) {
          for (int u = ut; u < u_end; u++, dst += S)
            memcpy(dst, in[y1 + d - 1 - u] + (long)(x1 + v) * S, S);
        } else {
          const long column = (long)(x1 + d - 1 - v) * S;
          for (int u = ut; u < u_end; u++, dst += S)
            memcpy(dst, in[y1 + u] + column, S);
        }
      }
    }
  }
}

template <int S>
void turn_band(RotateFrame *owner, int r1, int r2) {
  VFrame *input = owner->input, *output = owner->output;
  if (owner->turn_angle == 180) {
    turn_half<S>(input, output, r1, r2);
    return;
  }
  const int w = output->get_w(), d = owner->turn_d, x1 = owner->turn_x1,
            y1 = owner->turn_y1;
  const unsigned char *blank = owner->blank_row->get_rows()[0];
  for (int y = r1; y < r2; y++) {
    unsigned char *row = output->get_rows()[y];
    if (y < y1 || y >= y1 + d) {
      memcpy(row, blank, (size_t)w * S);
    } else {
      memcpy(row, blank, (size_t)x1 * S);
      memcpy(row + (long)(x1 + d) * S, blank, (size_t)(w - x1 - d) * S);
    }
  }
  int v1 = (r1 > y1 ? r1 : y1) - y1, v2 = (r2 < y1 + d ? r2 : y1 + d) - y1;
  if (v1 < v2)
    turn_quarter<S>(input, output, owner->turn_angle, d, x1, y1, v1, v2);
}

}  // namespace

// The output rows are split in one band per worker; each band is turned and
// blanked by its own worker.
int RotateFrame::rotate_rightangle(VFrame *input, VFrame *output, int angle) {
  const RotatedModel *m = rotated_model(input->get_color_model());
  if (!m) {
    output->clear_frame();
    return 0;
  }
  int d, x1, y1, x2, y2, ox1, oy1, ox2, oy2;
  get_rightdimensions(input, d, x1, y1, x2, y2, ox1, oy1, ox2, oy2);
  this->input = input;
  this->output = output;
  turn_angle = angle;
  turn_d = d;
  turn_x1 = x1;
  turn_y1 = y1;
  turn_size = m->component_size * m->components;
  if (angle != 180) {
    const int w = output->get_w();
    if (!blank_row || blank_row->get_w() != w ||
        blank_row->get_color_model() != output->get_color_model()) {
      delete blank_row;
      blank_row = new VFrame(nullptr, w, 1, output->get_color_model(), -1);
    }
    blank_row->clear_frame();
  }
  const int h = output->get_h();
  for (int i = 0; i < cpus; i++)
    engines[i]->perform_turn((int)((long)h * i / cpus),
                             (int)((long)h * (i + 1) / cpus));
  for (int i = 0; i < cpus; i++) engines[i]->wait_completion();
  return 0;
}

void RotateEngine::turn_rows() {
  switch (owner->turn_size) {
    case 3:
      turn_band<3>(owner, turn_row1, turn_row2);
      break;
    case 4:
      turn_band<4>(owner, turn_row1, turn_row2);
      break;
    case 6:
      turn_band<6>(owner, turn_row1, turn_row2);
      break;
    case 8:
      turn_band<8>(owner, turn_row1, turn_row2);
      break;
    case 12:
      turn_band<12>(owner, turn_row1, turn_row2);
      break;
    case 16:
      turn_band<16>(owner, turn_row1, turn_row2);
      break;
  }
}

int RotateFrame::rotate_obliqueangle(VFrame *input, VFrame *output,
                                     double angle, int interpolate) {
  (void)angle;
  const int w = input->get_w(), h = input->get_h();
  // Tables and bands made for another size would address pixels that are
  // not there: start again for this size.
  if (w != table_w || h != table_h) {
    delete_tables();
    table_w = w;
    table_h = h;
  }
  if (h != band_h) split_bands(h);

  int created = 0;
  if (interpolate && !float_matrix) {
    float_matrix = new SourceCoord[(long)w * h];
    float_rows = new SourceCoord *[h > 0 ? h : 1];
    for (int i = 0; i < h; i++) float_rows[i] = float_matrix + (long)i * w;
    created = 1;
  } else if (!interpolate && !int_matrix) {
    int_matrix = new int[(long)w * h];
    int_rows = new int *[h > 0 ? h : 1];
    for (int i = 0; i < h; i++) int_rows[i] = int_matrix + (long)i * w;
    created = 1;
  }

  if (this->angle != last_angle || created || interpolate != last_interpolate) {
    for (int i = 0; i < cpus; i++) engines[i]->generate_matrix(interpolate);
    for (int i = 0; i < cpus; i++) engines[i]->wait_completion();
  }
  last_angle = this->angle;
  last_interpolate = interpolate;

  for (int i = 0; i < cpus; i++)
    engines[i]->perform_rotation(input, output, interpolate);
  for (int i = 0; i < cpus; i++) engines[i]->wait_completion();

  // The centre pixel turns onto itself.
  const RotatedModel *m = rotated_model(input->get_color_model());
  if (m && w > 0 && h > 0)
    copy_pixel(output, w / 2, h / 2, input, w / 2, h / 2,
               m->component_size * m->components);
  return 0;
}

// ---- RotateEngine
// -------------------------------------------------------------

RotateEngine::RotateEngine(RotateFrame *owner, int row1, int row2)
    : Thread(1, 0, 0) {
  this->owner = owner;
  this->row1 = row1;
  this->row2 = row2;
  interpolate = 0;
  do_matrix = 0;
  do_rotation = 0;
  do_turn = 0;
  turn_row1 = turn_row2 = 0;
  done = 0;
  output = 0;
  input = 0;
  input_lock = new Condition(0, "RotateEngine::input_lock");
  output_lock = new Condition(0, "RotateEngine::output_lock");
}

RotateEngine::~RotateEngine() {
  if (running()) {
    done = 1;
    input_lock->unlock();
    join();
  }
  delete input_lock;
  delete output_lock;
}

int RotateEngine::generate_matrix(int interpolate) {
  do_matrix = 1;
  this->interpolate = interpolate;
  input_lock->unlock();
  return 0;
}

int RotateEngine::perform_rotation(VFrame *input, VFrame *output,
                                   int interpolate) {
  this->input = input;
  this->output = output;
  this->interpolate = interpolate;
  do_rotation = 1;
  input_lock->unlock();
  return 0;
}

int RotateEngine::perform_turn(int turn_row1, int turn_row2) {
  this->turn_row1 = turn_row1;
  this->turn_row2 = turn_row2;
  do_turn = 1;
  input_lock->unlock();
  return 0;
}

int RotateEngine::wait_completion() {
  output_lock->lock("RotateEngine::wait_completion");
  return 0;
}

void RotateEngine::run() {
  while (1) {
    input_lock->lock("RotateEngine::run");
    if (done) return;
    if (do_matrix)
      create_matrix();
    else if (do_rotation)
      perform_rotation();
    else if (do_turn)
      turn_rows();
    do_matrix = 0;
    do_rotation = 0;
    do_turn = 0;
    // done is read before the post: once it is posted the owner may go on
    // to delete this engine and set done at the same time.
    int finished = done;
    output_lock->unlock();
    if (finished) return;
  }
}

int RotateEngine::coords_to_pixel(int &input_y, int &input_x) {
  VFrame *in = owner->input;
  if (input_y < 0 || input_y >= in->get_h() || input_x < 0 ||
      input_x >= in->get_w())
    return -1;
  return input_y * in->get_w() + input_x;
}

int RotateEngine::coords_to_pixel(SourceCoord &float_pixel, float &input_y,
                                  float &input_x) {
  VFrame *in = owner->input;
  float_pixel.y = input_y < 0 || input_y >= in->get_h() ? -1 : input_y;
  float_pixel.x = input_x < 0 || input_x >= in->get_w() ? -1 : input_x;
  return 0;
}

int RotateEngine::create_matrix() {
  const double pi = 3.141592653589793;
  VFrame *in = owner->input;
  const int w = in->get_w(), h = in->get_h();
  const double cx = w / 2, cy = h / 2;
  const double a = owner->angle;
  const double k90 = (a - 90) / -360 * 2 * pi;
  const double k270 = (a - 270) / -360 * 2 * pi;
  for (int i = row1; i < row2; i++) {
    const double y = i - cy;
    for (int j = 0; j < w; j++) {
      const double x = j - (w / 2);
      double r = sqrt(x * x + y * y);
      double theta = y != 0 ? atan(-x / y) : x < 0 ? pi / 2 : 3 * pi / 2;
      double phi = y < 0 ? theta + k270 : theta + k90;
      double sy = cy + r * sin(phi), sx = cx + r * cos(phi);
      if (interpolate) {
        float fy = (float)sy, fx = (float)sx;
        coords_to_pixel(owner->float_rows[i][j], fy, fx);
      } else {
        // Far outside the input a coordinate would not fit an int: clamp it
        // to a value that still counts as outside.
        int iy = sy < -1 ? -1 : sy > h ? h : (int)sy;
        int ix = sx < -1 ? -1 : sx > w ? w : (int)sx;
        owner->int_rows[i][j] = coords_to_pixel(iy, ix);
      }
    }
  }
  return 0;
}

int RotateEngine::perform_rotation() {
  const RotatedModel *m = rotated_model(input->get_color_model());
  if (!m) return 0;
  switch (m->component_size) {
    case 1:
      resample<uint8_t>(owner, input, output, row1, row2, interpolate,
                        m->components, m->yuv, 0x80);
      break;
    case 2:
      resample<uint16_t>(owner, input, output, row1, row2, interpolate,
                         m->components, m->yuv, 0x8000);
      break;
    case 4:
      resample<float>(owner, input, output, row1, row2, interpolate,
                      m->components, m->yuv, 0.0f);
      break;
  }
  return 0;
}
