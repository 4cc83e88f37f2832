// Undo steps of the in point, the out point and label toggles. They hold
// two positions instead of a project snapshot; undoing and redoing run the
// same operation, which alternates between the two.
#ifndef EDITOR_MAINWINDOW_POINTUNDO_H
#define EDITOR_MAINWINDOW_POINTUNDO_H

#include "editor/model/mainundo.h"

class EDL;

// What the undo history's size limit counts for one of these steps.
#define POINTUNDO_SIZE 20

class InPointUndoItem : public UndoStackItem {
 public:
  // OLD_POSITION: the in point before the change; NEW_POSITION: the
  // selection start it was set from.
  InPointUndoItem(double old_position, double new_position, EDL *edl);
  ~InPointUndoItem() override;
  void undo() override;
  int get_size() override;

  double old_position;
  double new_position;
  EDL *edl;
};

class OutPointUndoItem : public UndoStackItem {
 public:
  OutPointUndoItem(double old_position, double new_position, EDL *edl);
  ~OutPointUndoItem() override;
  void undo() override;
  int get_size() override;

  double old_position;
  double new_position;
  EDL *edl;
};

// A label toggle is its own inverse.
class LabelUndoItem : public UndoStackItem {
 public:
  LabelUndoItem(double position1, double position2, EDL *edl);
  ~LabelUndoItem() override;
  void undo() override;
  int get_size() override;

  double position1;
  double position2;
  EDL *edl;
};

#endif
