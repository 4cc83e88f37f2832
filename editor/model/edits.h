// The edits of a track: runs of units taken from one media file, or
// silence. After every change the list is brought back into its canonical
// form: sorted, starting at 0, gap-free, merged where neighbours continue
// each other, and closed by a long silence edit, so positions past the
// material always fall into an edit. Positions are track units.
#ifndef EDITOR_MODEL_EDITS_H
#define EDITOR_MODEL_EDITS_H

#include <stddef.h>
#include <stdint.h>

#include "base/linklist.h"

class Asset;
class EDL;
class Edits;
class FileXML;
class Track;
class Transition;

// Direction of play.
#ifndef PLAY_FORWARD
#define PLAY_FORWARD 0
#define PLAY_REVERSE 1
#endif

#define EDIT_TITLE_SIZE 2048

// Length of the silence edit that closes every list.
#define EDITS_CLOSING_LENGTH 1000000000LL
// Largest start or length taken from a file.
#define EDITS_MAX_LOADED_UNITS (1LL << 40)

// What dragging an edit handle does.
#define DRAG_ALL_FOLLOWING 0
#define DRAG_ONE_EDIT 1
#define DRAG_SOURCE_ONLY 2
#define DRAG_NO_EFFECT 3

class Edit : public ListItem<Edit> {
 public:
  // Edits, plugins and transitions come in many, in a few sizes: their
  // freed blocks are kept for the next ones (base/blockpool.h).
  static void *operator new(size_t size);
  static void operator delete(void *block, size_t size);
  // Hands the kept blocks back to the allocator.
  static void release_kept_blocks();

  Edit(EDL *edl, Edits *edits);
  Edit(EDL *edl, Track *track);
  ~Edit() override;

  virtual void copy_from(Edit *edit);
  virtual int identical(Edit &edit);
  virtual Edit &operator=(Edit &edit);
  // Lowers *RESULT to the first position where the two edits can render
  // differently; *RESULT below 0 is unset.
  virtual void equivalent_output(Edit *edit, int64_t *result);
  virtual int operator==(Edit &edit);
  virtual void synchronize_params(Edit *edit);
  virtual void shift_keyframes(int64_t position);
  virtual void resample(double old_rate, double new_rate);
  virtual int shift(int64_t difference);
  virtual int silence();
  virtual int load_properties_derived(FileXML *xml);
  virtual int copy_properties_derived(FileXML *xml, int64_t length_in_selection);
  // The source's length in track units, or DEFAULT_ without a source.
  virtual int64_t get_source_end(int64_t default_);
  virtual int dump_derived();

  Transition *insert_transition(const char *title);
  void detach_transition();
  // Writes the part of the edit inside [START, END]; 1 when it overlaps.
  int copy(int64_t start, int64_t end, FileXML *xml, const char *output_path);
  int load_properties(FileXML *xml, int64_t &project_currentposition);
  int dump();

  // Thumbnail geometry on the timeline: pixels per unit at the current
  // zoom, the thumbnail height and width, and units per thumbnail.
  double frame_w();
  double picon_h();
  double picon_w();
  int64_t frames_per_picon();

  // Handle drags, positions in units; each returns 0.
  int shift_start_in(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                     int edit_labels, int edit_plugins, Edits *trim_edits);
  int shift_start_out(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                      int edit_labels, int edit_plugins, Edits *trim_edits);
  int shift_end_in(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                   int edit_labels, int edit_plugins, Edits *trim_edits);
  int shift_end_out(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                    int edit_labels, int edit_plugins, Edits *trim_edits);

  int64_t end() { return startproject + length; }

  int64_t startsource;
  int64_t startproject;
  int64_t length;
  int channel;
  int id;
  char user_title[EDIT_TITLE_SIZE];
  Transition *transition;
  EDL *edl;
  Edits *edits;
  Track *track;
  Asset *asset;
};

class Edits : public List<Edit> {
 public:
  // FIRST_EDIT is made by the derived list; it becomes the closing
  // silence edit of the new list.
  Edits(EDL *edl, Track *track, Edit *first_edit);
  ~Edits() override;

  virtual void copy_from(Edits *edits);
  virtual Edits &operator=(Edits &edits);
  virtual Edit *create_edit();
  virtual void clear(int64_t start, int64_t end);
  virtual void clear_recursive(int64_t start, int64_t end, int edit_edits, int edit_labels,
                               int edit_plugins, Edits *trim_edits);
  virtual void shift_keyframes_recursive(int64_t position, int64_t length);
  virtual void shift_effects_recursive(int64_t position, int64_t length);
  virtual Edit *shift(int64_t position, int64_t difference);
  virtual Edit *append_new_edit();
  virtual Edit *insert_edit_after(Edit *previous_edit);
  virtual int load_edit_properties(FileXML *file);
  virtual int optimize();
  virtual int clone_derived(Edit *new_edit, Edit *old_edit);

  Edit *editof(int64_t position, int direction, int use_nudge);
  Edit *get_playable_edit(int64_t position, int use_nudge);
  int64_t length();

  // The edit that begins at POSITION, always a new one; null when the list
  // is not in canonical form there.
  Edit *split_edit(int64_t position);
  Edit *insert_new_edit(int64_t position);
  Edit *create_and_insert_edit(int64_t start, int64_t end);
  void paste_silence(int64_t start, int64_t end);
  void insert_asset(Asset *asset, int64_t length, int64_t position, int track_number);
  void insert_edits(Edits *edits, int64_t position);
  void resample(double old_rate, double new_rate);
  void equivalent_output(Edits *edits, int64_t *result);

  // Drags the handle of the edit that starts (END 0) or ends (END 1) at
  // OLDPOSITION, in seconds.
  int modify_handles(double oldposition, double newposition, int currentend, int edit_mode,
                     int edit_edits, int edit_labels, int edit_plugins, Edits *trim_edits);
  // Closes a cut between two pieces of one file at START; DISTANCE gets the
  // growth in seconds.
  int clear_handle(double start, double end, int edit_plugins, double &distance);

  int copy(int64_t start, int64_t end, FileXML *xml, const char *output_path);
  int save(FileXML *xml, const char *output_path);
  int load(FileXML *xml, int track_offset);

  EDL *edl;
  Track *track;
  int64_t loaded_length;

 private:
  int load_edit(FileXML *xml, int64_t &project_currentposition);
  // Deletes EDIT, handing its transition to the next edit when that has
  // none.
  void remove_empty_edit(Edit *edit);
};

#endif
