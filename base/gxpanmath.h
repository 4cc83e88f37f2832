// The mapping of the pan control between a stick position and one gain per
// loudspeaker, free of any window so that project code without a display
// uses the same arithmetic. Coordinates lie in the square from 0 to 2 * r,
// y pointing down, speakers on the circle of radius r around its centre;
// angles are degrees counter-clockwise from the positive x axis.
//
// The pan widget derives from this class; since its own member
// stick_to_values() hides these, it brings them in with
// "using GX_PanMath::stick_to_values;".
#ifndef BASE_GXPANMATH_H
#define BASE_GXPANMATH_H

class GX_PanMath {
 public:
  // The point at ANGLE on the circle of radius R.
  static int rdtoxy(int &x, int &y, int angle, int virtual_r);
  static int get_channel_positions(int *value_x, int *value_y,
                                   int *value_positions, int virtual_r,
                                   int total_values);
  // Note the order: both x, then both y.
  static float distance(int x1, int x2, int y1, int y2);
  // Places the stick from channel values (MAXVALUE is not used).
  static int calculate_stick_position(int total_values, int *value_positions,
                                      float *values, float maxvalue,
                                      int virtual_r, int &stick_x,
                                      int &stick_y);
  // The channel values of a stick position, each a multiple of 0.1.
  static int stick_to_values(float *values, int total_values,
                             int *value_positions, int stick_x, int stick_y,
                             int virtual_r, float maxvalue);
};

#endif
