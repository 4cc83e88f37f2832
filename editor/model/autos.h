// Keyframes and keyframe lists. Every keyframed value of a track or a plug-in
// is an ordered list of keyframes plus a default keyframe, outside the list,
// that gives the value while the list is empty. Positions are track units.
#ifndef EDITOR_MODEL_AUTOS_H
#define EDITOR_MODEL_AUTOS_H

#include <stdint.h>

#include <atomic>

#include "base/arraylist.h"
#include "base/linklist.h"

class Autos;
class EDL;
class FileXML;
class Track;

// Direction of play.
#ifndef PLAY_FORWARD
#define PLAY_FORWARD 0
#define PLAY_REVERSE 1
#endif

// Keyframe kinds.
#define AUTOS_TYPE_FLOAT 0
#define AUTOS_TYPE_MASK 1
#define AUTOS_TYPE_INT 2
#define AUTOS_TYPE_PAN 3

class Auto : public ListItem<Auto> {
 public:
  Auto();
  Auto(EDL *edl, Autos *autos);
  virtual ~Auto();

  virtual Auto &operator=(Auto &that);
  virtual int operator==(Auto &that);
  virtual void copy_from(Auto *that);
  // A keyframe made between two others; the base copies the first.
  virtual void interpolate_from(Auto *a1, Auto *a2, int64_t position);
  virtual void copy(int64_t start, int64_t end, FileXML *file, int default_only);
  virtual void load(FileXML *file);
  virtual void get_caption(char *text);
  virtual float value_to_percentage();
  virtual float invalue_to_percentage();
  virtual float outvalue_to_percentage();
  virtual void value_to_str(char *string, float value);

  EDL *edl;
  Autos *autos;
  int is_default;
  int64_t position;
  // Where the list's search index last put this keyframe.
  int index_slot;

  // Counts destroyed keyframes, so a list's search index knows when it may
  // point at one.
  static std::atomic<uint64_t> destroyed;
};

class Autos : public List<Auto> {
 public:
  Autos(EDL *edl, Track *track);
  virtual ~Autos();

  virtual void create_objects();
  virtual Auto *new_auto();
  // Reads the keyframes of an automation element whose tag was read.
  virtual int load(FileXML *file);
  virtual void get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                           int64_t unitend);
  virtual void dump();
  virtual void straighten(int64_t start, int64_t end);
  virtual int slope_adjustment(int64_t ax, double slope);
  virtual void release_auto_derived();
  virtual int automation_is_constant(int64_t start, int64_t end);
  virtual double get_automation_constant(int64_t start, int64_t end);

  Auto *append_auto();
  // Leaves one keyframe at 0 with the kind's default value.
  void clear_all();
  void copy_from(Autos *autos);
  int64_t get_length();
  int get_type();

  // The keyframe in force at POSITION when playing in DIRECTION. CURRENT is
  // a hint on input and the result on output.
  Auto *get_prev_auto(int64_t position, int direction, Auto *&current, int use_default = 1);
  // The same at the selection start.
  Auto *get_prev_auto(int direction, Auto *&current);
  // The keyframe that comes next after POSITION in DIRECTION.
  Auto *get_next_auto(int64_t position, int direction, Auto *&current, int use_default = 1);
  Auto *autoof(int64_t position);
  Auto *nearest_before(int64_t position);
  Auto *nearest_after(int64_t position);
  int get_neighbors(int64_t start, int64_t end, Auto **left, Auto **right);
  Auto *get_auto_at_position(double position);

  // The keyframe at POSITION, made as a copy of the one in force when
  // there is none.
  Auto *insert_auto(int64_t position);
  // The same, but a new keyframe is interpolated from its neighbours.
  Auto *insert_auto_for_editing(int64_t position);
  Auto *get_auto_for_editing(double position = -1);
  int auto_exists_for_editing(double position);

  void clear(int64_t start, int64_t end, int shift_autos);
  void clear_auto(int64_t position);
  void insert(int64_t start, int64_t end);
  void paste_silence(int64_t start, int64_t end);
  void insert_track(Autos *automation, int64_t start_unit, int64_t length_units,
                    int replace_default);
  // Deletes KEYFRAME when it is out of order with a neighbour; 1 when it did.
  int remove_nonsequential(Auto *keyframe);
  // Removes at most one redundant or misplaced keyframe per call.
  void optimize();
  void resample(double old_rate, double new_rate);
  void scale_time(float rate_scale, int scale_edits, int scale_autos, int64_t start, int64_t end);

  void copy(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only);
  void paste(int64_t start, int64_t length, double scale, FileXML *file, int default_only);
  // Lowers *RESULT to the first position where the lists can give a
  // different output; *RESULT below 0 is unset.
  int equivalent_output(Autos *autos, int64_t startproject, int64_t *result);

  // Stepping through a buffer during rendering.
  void init_automation(int64_t &buffer_position, int64_t &input_start, int64_t &input_end,
                       int &automate, double &constant, int64_t input_position, int64_t buffer_len,
                       Auto **before, Auto **after, int reverse);
  void init_slope(Auto **current_auto, double &slope_start, double &slope_value,
                  double &slope_position, int64_t &input_start, int64_t &input_end, Auto **before,
                  Auto **after, int reverse);
  void get_slope(Auto **current_auto, double &slope_start, double &slope_end, double &slope_value,
                 double &slope, int64_t buffer_len, int64_t buffer_position, int reverse);
  void advance_slope(Auto **current_auto, double &slope_start, double &slope_value,
                     double &slope_position, int reverse);

  EDL *edl;
  Track *track;
  Auto *default_keyframe;
  int automation_slot;
  int autogrouptype;
  int type;

 protected:
  // Same position for editing: the project's tolerance, or exact equality
  // for a list that has no project.
  int positions_equivalent(int64_t a, int64_t b);

 protected:
  // The three searches every look-up reduces to, in a sorted list: the last
  // keyframe at or before a position, the first at or after it, the first
  // strictly after it. Each walks from the hint when it is near, else from
  // the search index.
  Auto *last_at_or_before(int64_t position, Auto *hint);
  Auto *first_at_or_after(int64_t position, Auto *hint);
  Auto *first_after(int64_t position, Auto *hint);

 private:
  // A keyframe at or before POSITION to walk from, found by binary search
  // in the index, near HINT when the index holds it; the first keyframe when
  // the index has none before it.
  Auto *index_start(int64_t position, Auto *hint);
  // The frame of the three searches: AHEAD tells when to step forward from
  // a keyframe, BEHIND when to step back.
  template <class Ahead, class Behind>
  Auto *walk(int64_t position, Auto *hint, Ahead ahead, Behind behind);

  // The keyframes in order as of the last rebuild. Keyframes added since
  // are found by walking from their neighbours; a destroyed keyframe or a
  // long walk makes the next search rebuild it. Searches only read the
  // list, so two threads may search one list at once: the one that finds
  // the index busy walks from the first keyframe instead.
  ArrayList<Auto *> index;
  // Their positions at the rebuild, for a search that stays in one array.
  ArrayList<int64_t> index_positions;
  // Every INDEX_BLOCK-th of those positions: small enough to stay in the
  // cache, it narrows a search to one block of the long array.
  ArrayList<int64_t> index_coarse;
  // The mean distance between keyframes at the rebuild: a search whose
  // hint lies many of these away skips the walk from the hint.
  std::atomic<int64_t> index_spacing;
  uint64_t index_destroyed;
  std::atomic<int> index_stale;
  std::atomic_flag index_busy;
};

#endif
