// Turns the picture of one frame by any angle into a second frame of the
// same size and colour model, on one worker thread per processor. Exact
// right angles move whole pixels; other angles sample the input through a
// table of source positions, computed once per angle and sampling mode and
// reused while they and the frame size stay the same.
//
// Positive angles turn clockwise as seen on screen, about the centre pixel
// (width / 2, height / 2). Packed RGB, YUV and float models of three or four
// components are rotated; other models are left cleared (right angles) or
// untouched (other angles).
#ifndef BASE_ROTATEFRAME_H
#define BASE_ROTATEFRAME_H

#include "base/thread.h"

class Condition;
class RotateEngine;
class VFrame;

// Where one output pixel comes from for interpolated sampling; -1 in either
// coordinate when it lies outside the input.
struct SourceCoord {
  float x, y;
};

class RotateFrame {
 public:
  // CPUS workers (at least 1); the rows 0 .. HEIGHT - 1 are split into one
  // band per worker. WIDTH is not used.
  RotateFrame(int cpus, int width, int height);
  ~RotateFrame();

  // Turns INPUT by ANGLE degrees into OUTPUT: 0 copies, 90, 180 and 270 move
  // pixels exactly, anything else samples (bilinear when INTERPOLATE is
  // nonzero, else nearest).
  int rotate(VFrame *output, VFrame *input, double angle, int interpolate);
  int rotate_rightangle(VFrame *input, VFrame *output, int angle);
  int rotate_obliqueangle(VFrame *input, VFrame *output, double angle,
                          int interpolate);
  // The central square of a frame that right-angle turns move: its side,
  // then the input square's left, top, right and bottom, then the output
  // square's, which are the same.
  int get_rightdimensions(VFrame *frame, int &diameter, int &in_x1, int &in_y1,
                          int &in_x2, int &in_y2, int &out_x1, int &out_y1,
                          int &out_x2, int &out_y2);

  int cpus;
  RotateEngine **engines;
  int *int_matrix;
  int **int_rows;
  SourceCoord *float_matrix;
  SourceCoord **float_rows;
  VFrame *output;
  VFrame *input;
  int interpolate;
  int last_interpolate;
  double last_angle;
  double angle;
  // The size the tables were made for and the height the bands split.
  // A frame of another size gets new tables and new bands, never tables
  // made for a different size.
  int table_w, table_h;
  int band_h;
  // The right-angle turn the workers share: its angle, the central
  // square's side and corner, the pixel size, and a cleared row of the
  // output's width and model to blank what lies outside the square.
  int turn_angle, turn_d, turn_x1, turn_y1, turn_size;
  VFrame *blank_row;

 private:
  void split_bands(int height);
  void delete_tables();
};

class RotateEngine : public Thread {
 public:
  RotateEngine(RotateFrame *owner, int row1, int row2);
  ~RotateEngine();

  // Requests for the worker; each posts input_lock once.
  int generate_matrix(int interpolate);
  int perform_rotation(VFrame *input, VFrame *output, int interpolate);
  int wait_completion();
  void run();
  // The work on the band.
  int create_matrix();
  int perform_rotation();
  // Source pixel number of (ROW, COLUMN) in the input, or -1 outside it.
  int coords_to_pixel(int &input_y, int &input_x);
  // Fills ENTRY with the source position, each coordinate -1 outside.
  int coords_to_pixel(SourceCoord &float_pixel, float &input_y, float &input_x);

  // Output rows TURN_ROW1 .. TURN_ROW2 - 1 of a right-angle turn.
  int perform_turn(int turn_row1, int turn_row2);
  void turn_rows();

  int row1, row2;
  int turn_row1, turn_row2;
  int interpolate;
  int do_matrix, do_rotation, do_turn;
  int done;
  RotateFrame *owner;
  Condition *input_lock;
  Condition *output_lock;
  VFrame *output;
  VFrame *input;
};

#endif
