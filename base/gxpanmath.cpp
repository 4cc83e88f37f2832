/*
 * Converts both ways between a stick position and one gain per channel, with rdtoxy turning
 * speaker angles into points for either direction. The two directions are not exact inverses:
 * placing the stick looks at no more than two channels, while computing gains measures the
 * distance to each speaker. No state is kept between calls.
 */
#include "base/gxpanmath.h"

#include <math.h>

#include "base/units.h"

// The angle goes through single precision before the sine and cosine and
// the products are truncated, so a speaker at 180 degrees lands on x = 1.
int GX_PanMath::rdtoxy(int &x, int &y, int angle, int virtual_r) {
  float a = (float)angle / 360 * 2 * (float)M_PI;
  x = virtual_r + (int)(cos((double)a) * virtual_r);
  y = virtual_r - (int)(virtual_r * sin((double)a));
  return 0;
}

int GX_PanMath::get_channel_positions(int *value_x, int *value_y,
                                      int *value_positions, int virtual_r,
                                      int total_values) {
  for (int i = 0; i < total_values; i++)
    rdtoxy(value_x[i], value_y[i], value_positions[i], virtual_r);
  return 0;
}

// The subtraction is done in double, so far-apart coordinates cannot overflow an int.
float GX_PanMath::distance(int x1, int x2, int y1, int y2) {
  return (float)hypot((double)x2 - x1, (double)y2 - y1);
}

int GX_PanMath::calculate_stick_position(int total_values, int *value_positions,
                                         float *values, float maxvalue,
                                         int virtual_r, int &stick_x,
                                         int &stick_y) {
  if (total_values <= 0) {
    rdtoxy(stick_x, stick_y, 0, virtual_r);
    return 0;
  }

  // Two sounding channels: the stick sits between their speakers.
  int channel1 = -1, channel2 = -1;
  // Stops at the second channel above 0.001, so index order decides, and a louder third channel is
  // ignored.
  for (int i = 0; i < total_values && channel2 < 0; i++) {
    if (values[i] > 0.001f) {
      if (channel1 < 0)
        channel1 = i;
      else
        channel2 = i;
    }
  }
  if (channel2 >= 0) {
    int x1, y1, x2, y2;
    rdtoxy(x1, y1, value_positions[channel1], virtual_r);
    rdtoxy(x2, y2, value_positions[channel2], virtual_r);
    // A plain midpoint, not weighted by the gains: with radius 100, speakers at 0 and 180 degrees
    // have x = 200 and 1, giving 100.
    stick_x = (x1 + x2) / 2;
    stick_y = (y1 + y2) / 2;
    return 0;
  }

  // Otherwise onto the loudest speaker; ties keep the first.
  float highest = 0;
  // Stays -1 when no value is above zero; the stick then goes to angle 0.
  int loudest = -1;
  for (int i = 0; i < total_values; i++) {
    if (values[i] > highest) {
      highest = values[i];
      loudest = i;
    }
  }
  rdtoxy(stick_x, stick_y, loudest >= 0 ? value_positions[loudest] : 0,
         virtual_r);
  return 0;
}

int GX_PanMath::stick_to_values(float *values, int total_values,
                                int *value_positions, int stick_x, int stick_y,
                                int virtual_r, float maxvalue) {
  if (total_values <= 0) return 0;
  int *value_x = new int[total_values];
  int *value_y = new int[total_values];
  get_channel_positions(value_x, value_y, value_positions, virtual_r,
                        total_values);

  // Starting at the diameter caps d_min: when each speaker is farther away than that, even the
  // nearest gets less than maxvalue.
  float d_min = 2 * virtual_r;
  for (int i = 0; i < total_values; i++) {
    float d = distance(stick_x, value_x[i], stick_y, value_y[i]);
    if (d < d_min) d_min = d;
  }

  for (int i = 0; i < total_values; i++) {
    float d = distance(stick_x, value_x[i], stick_y, value_y[i]);
    float value;
    if (d_min != 0) {
      // The nearest speaker gets the maximum, one twice as far or farther 0.
      float rest = 2 * d_min - d;
      // With d_min 50 and maxvalue 1, a speaker at distance 75 has rest 25 and gets 0.5.
      value = maxvalue * (rest > 0 ? rest : 0) / d_min;
    } else {
      // The stick is exactly on a speaker, where the division above would be by zero; speakers
      // sharing that point all get maxvalue.
      value = d == 0 ? maxvalue : 0;
    }
    values[i] = Units::quantize10(value);
  }

  delete[] value_x;
  delete[] value_y;
  return 0;
}
