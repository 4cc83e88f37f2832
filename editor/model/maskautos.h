// Mask automation of video tracks. Each keyframe holds eight outline slots,
// each a list of Bezier points; between keyframes every point moves
// linearly.
#ifndef EDITOR_MODEL_MASKAUTOS_H
#define EDITOR_MODEL_MASKAUTOS_H

#include "base/arraylist.h"
#include "editor/model/autos.h"

#define MASK_MODE_MULTIPLY 0
#define MASK_MODE_SUBTRACT 1
#define SUBMASKS 8

class MaskAuto;
class MaskAutos;

class MaskPoint {
 public:
  MaskPoint();
  MaskPoint &operator=(const MaskPoint &that);
  int operator==(const MaskPoint &that) const;

  float x, y;
  // Control points before and after the point, relative to it.
  float in_x, in_y;
  float out_x, out_y;
};

class SubMask {
 public:
  SubMask(MaskAuto *keyframe);
  ~SubMask();

  int operator==(SubMask &that);
  void copy_from(SubMask &that);
  void copy(FileXML *file);
  void load(FileXML *file);
  void dump();

  ArrayList<MaskPoint *> points;
  MaskAuto *keyframe;
};

class MaskAuto : public Auto {
 public:
  MaskAuto(EDL *edl, MaskAutos *autos);
  ~MaskAuto() override;

  int operator==(Auto &that) override;
  int operator==(MaskAuto &that);
  int identical(MaskAuto *that);
  void copy_from(Auto *that) override;
  void copy_from(MaskAuto *that);
  void interpolate_from(Auto *a1, Auto *a2, int64_t position) override;
  void copy(int64_t start, int64_t end, FileXML *file, int default_only) override;
  void load(FileXML *file) override;
  // The slot NUMBER, clamped to the slots there are; null without slots.
  SubMask *get_submask(int number);
  void translate_submasks(float translate_x, float translate_y);
  void dump();

  ArrayList<SubMask *> masks;
  int mode;
  float feather;
  int value;
  int apply_before_plugins;
};

class MaskAutos : public Autos {
 public:
  MaskAutos(EDL *edl, Track *track);
  ~MaskAutos() override;

  Auto *new_auto() override;
  void dump() override;

  // Replaces POINTS by the outline of one slot at POSITION; the caller
  // owns the new points.
  void get_points(ArrayList<MaskPoint *> *points, int submask, int64_t position, int direction);
  static void avg_points(MaskPoint *output, MaskPoint *input1, MaskPoint *input2,
                         int64_t output_position, int64_t position1, int64_t position2);
  int total_submasks(int64_t position, int direction);
  // 1 when the keyframe in force has an outline of two or more points.
  int mask_exists(int64_t position, int direction);
  void translate_masks(float translate_x, float translate_y);
};

#endif
