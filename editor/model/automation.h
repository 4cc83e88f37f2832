// The automation of one track: a fixed array of slots, each empty or
// holding the keyframe list of one automated value. Audio tracks fill mute,
// fade and pan; video tracks mute, camera, projector, fade, overlay mode
// and mask. The set copies, pastes, clears, shifts and compares all its
// lists together.
#ifndef EDITOR_MODEL_AUTOMATION_H
#define EDITOR_MODEL_AUTOMATION_H

#include <stdint.h>

// Display groups: which of the local session's value ranges a list uses.
#define AUTOGROUPTYPE_AUDIO_FADE 0
#define AUTOGROUPTYPE_VIDEO_FADE 1
#define AUTOGROUPTYPE_ZOOM 2
#define AUTOGROUPTYPE_X 3
#define AUTOGROUPTYPE_Y 4
#define AUTOGROUPTYPE_INT255 5
#define AUTOGROUPTYPE_COUNT 6

// Automation slots.
#define AUTOMATION_MUTE 0
#define AUTOMATION_CAMERA_X 1
#define AUTOMATION_CAMERA_Y 2
#define AUTOMATION_CAMERA_Z 3
#define AUTOMATION_PROJECTOR_X 4
#define AUTOMATION_PROJECTOR_Y 5
#define AUTOMATION_PROJECTOR_Z 6
#define AUTOMATION_FADE 7
#define AUTOMATION_PAN 8
#define AUTOMATION_MODE 9
#define AUTOMATION_MASK 10
#define AUTOMATION_TOTAL 11

class AutoConf;
class Autos;
class EDL;
class FileXML;
class Track;

class Automation {
 public:
  Automation(EDL *edl, Track *track);
  virtual ~Automation();

  virtual int create_objects();
  virtual Automation &operator=(Automation &that);
  virtual void copy_from(Automation *automation);
  virtual void dump();
  // 1 when a frame at START needs no processing by this automation.
  virtual int direct_copy_possible(int64_t start, int direction);
  virtual int direct_copy_possible_derived(int64_t start, int direction);
  virtual void get_projector(float *x, float *y, float *z, int64_t position, int direction);
  virtual void get_camera(float *x, float *y, float *z, int64_t position, int direction);
  virtual void get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                           int64_t unitend, int autogrouptype);

  // The display group of a slot on a track.
  static int autogrouptype(int autoidx, Track *track);

  // 1 when the current tag names a filled slot, whose list then reads it.
  int load(FileXML *file);
  void copy(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only);
  // Pastes only into the kinds CONF (or the session's) shows.
  int paste(int64_t start, int64_t length, double scale, FileXML *file, int default_only,
            AutoConf *autoconf);
  void clear(int64_t start, int64_t end, AutoConf *autoconf, int shift_autos);
  void straighten(int64_t start, int64_t end, AutoConf *autoconf);
  void paste_silence(int64_t start, int64_t end);
  void insert_track(Automation *automation, int64_t start_unit, int64_t length_units,
                    int replace_default);
  void resample(double old_rate, double new_rate);
  int64_t get_length();
  void equivalent_output(Automation *automation, int64_t *result);

  // The element name of each slot.
  static const char *const xml_titles[AUTOMATION_TOTAL];
  // 1 for the groups whose range is fixed and never stored.
  static const int autogrouptypes_fixedrange[AUTOGROUPTYPE_COUNT];

  Autos *autos[AUTOMATION_TOTAL];
  EDL *edl;
  Track *track;

 protected:
  // Puts a new list into a slot with its slot index and display group.
  void fill_slot(int slot, Autos *list);
};

class AAutomation : public Automation {
 public:
  AAutomation(EDL *edl, Track *track);
  ~AAutomation() override;

  int create_objects() override;
};

class VAutomation : public Automation {
 public:
  VAutomation(EDL *edl, Track *track);
  ~VAutomation() override;

  int create_objects() override;
  int direct_copy_possible(int64_t start, int direction) override;
  void get_projector(float *x, float *y, float *z, int64_t position, int direction) override;
  void get_camera(float *x, float *y, float *z, int64_t position, int direction) override;
};

#endif
