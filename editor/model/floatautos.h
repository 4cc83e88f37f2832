// Float automation: fade, camera and projector position and zoom. Between
// two keyframes the value follows a cubic Bezier curve whose inner control
// points are the keyframes' handles.
#ifndef EDITOR_MODEL_FLOATAUTOS_H
#define EDITOR_MODEL_FLOATAUTOS_H

#include "editor/model/autos.h"

class FloatAutos;

class FloatAuto : public Auto {
 public:
  FloatAuto(EDL *edl, FloatAutos *autos);
  ~FloatAuto() override;

  int operator==(Auto &that) override;
  int operator==(FloatAuto &that);
  int identical(FloatAuto *src);
  void copy_from(Auto *that) override;
  void copy_from(FloatAuto *that);
  void copy(int64_t start, int64_t end, FileXML *file, int default_only) override;
  void load(FileXML *xml) override;
  float value_to_percentage() override;
  float invalue_to_percentage() override;
  float outvalue_to_percentage() override;
  void value_to_str(char *string, float value) override;

  float value;
  float control_in_value;
  float control_out_value;
  int64_t control_in_position;
  int64_t control_out_position;

 private:
  float to_percentage(float value);
};

class FloatAutos : public Autos {
 public:
  FloatAutos(EDL *edl, Track *track, float default_value);
  ~FloatAutos() override;

  Auto *new_auto() override;
  void get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                   int64_t unitend) override;
  void dump() override;
  void straighten(int64_t start, int64_t end) override;
  double get_automation_constant(int64_t start, int64_t end) override;
  using Autos::automation_is_constant;

  float get_value(int64_t position, int direction, FloatAuto *&previous, FloatAuto *&next);
  // A straight line from POSITION on: the value at offset k is
  // intercept + slope * k for k below the returned LENGTH.
  void get_fade_automation(double &slope, double &intercept, int64_t position, int64_t &length,
                           int direction);
  // 1 when the value is the same over the range, with that value in CONSTANT.
  int automation_is_constant(int64_t start, int64_t length, int direction, double &constant);
  FloatAuto *add_auto(int64_t position, float value);
  int get_testy(float slope, int cursor_x, int ax, int ay);

  float default_value;
};

#endif
