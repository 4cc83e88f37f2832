// Integer automation: the mute toggle of every track and the overlay mode
// of video tracks. The value changes in steps at each keyframe.
#ifndef EDITOR_MODEL_INTAUTOS_H
#define EDITOR_MODEL_INTAUTOS_H

#include "editor/model/autos.h"

class IntAutos;

class IntAuto : public Auto {
 public:
  IntAuto(EDL *edl, IntAutos *autos);
  ~IntAuto() override;

  int operator==(Auto &that) override;
  int operator==(IntAuto &that);
  int identical(IntAuto *that);
  void copy_from(Auto *that) override;
  void copy_from(IntAuto *that);
  void copy(int64_t start, int64_t end, FileXML *file, int default_only) override;
  void load(FileXML *file) override;
  float value_to_percentage() override;
  int percentage_to_value(float percentage);

  int value;
};

class IntAutos : public Autos {
 public:
  IntAutos(EDL *edl, Track *track, int default_value);
  ~IntAutos() override;

  Auto *new_auto() override;
  void get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                   int64_t unitend) override;
  void dump() override;
  int automation_is_constant(int64_t start, int64_t end) override;
  double get_automation_constant(int64_t start, int64_t end) override;

  int default_value;

 private:
  // The keyframe in force at START, or the first one when all come later.
  IntAuto *keyframe_at(int64_t start, int64_t end);
};

#endif
