// Named points in time of the project, kept in time order.
#ifndef EDITOR_MODEL_LABELS_H
#define EDITOR_MODEL_LABELS_H

#include <stdint.h>

#include "base/linklist.h"

class EDL;
class FileXML;
class Labels;

// Counts the closing zero, so a label holds up to 2047 characters of text.
#define LABEL_TEXT_SIZE 2048

class Label : public ListItem<Label> {
 public:
  Label(EDL *edl, Labels *labels, double position, const char *textstr = nullptr);
  ~Label() override;

  EDL *edl;
  Labels *labels;
  char textstr[LABEL_TEXT_SIZE];
  double position;
};

// Owns its labels, which are made with new and deleted with the list. Code that sets a position
// directly must keep the ascending order.
class Labels : public List<Label> {
 public:
  Labels(EDL *edl, const char *xml_tag);
  ~Labels() override;

  Labels &operator=(Labels &that);
  void copy_from(Labels *labels);
  void delete_all();
  void dump();

  Label *label_of(double position);
  Label *next_label(double position);
  Label *prev_label(double position);
  void insert(double start, double length);
  void paste_silence(double start, double end);
  // Deletes the labels in [START, END); with FOLLOW set, those from END on move back by END -
  // START.
  void clear(double start, double end, int follow);
  void modify_handles(double oldposition, double newposition, int currentend, int handle_mode,
                      int edit_labels);
  void toggle_label(double start, double end);
  void insert_labels(Labels *labels, double start, double length, int paste_silence);
  void optimize();

  void save(FileXML *file);
  // The labels in [START, END] with times relative to START.
  void copy(double start, double end, FileXML *file);
  // The current tag is the list's own.
  void load(FileXML *file, uint32_t load_flags);

  EDL *edl;
  // Title of the list's element in copy() and load(); save() writes fixed titles instead.
  char xml_tag[64];

 private:
  void toggle_at(double position);
  void shift_from(double position, double length);
};

#endif
