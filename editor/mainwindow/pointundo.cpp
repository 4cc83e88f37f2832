/*
 * Moves the in point, the out point or a label back and forth through the EDL pointer that the
 * items keep but don't own, so the EDL has to outlive them.
 */
#include "editor/mainwindow/pointundo.h"

#include <libintl.h>

#include "editor/model/edl.h"
#include "editor/model/labels.h"

#define _(text) gettext(text)

InPointUndoItem::InPointUndoItem(double old_position, double new_position,
                                 EDL *edl)
    : old_position(old_position), new_position(new_position), edl(edl) {
  set_description(_("in point"));
}

InPointUndoItem::~InPointUndoItem() {}

void InPointUndoItem::undo() {
  edl->set_inpoint(old_position);
  // The swap prepares the opposite step. With old 2.0 and new 5.0, the first call passes 2.0 and
  // leaves old 5.0, new 2.0, so the next call passes 5.0.
  double swap = new_position;
  new_position = old_position;
  old_position = swap;
}

int InPointUndoItem::get_size() { return POINTUNDO_SIZE; }

OutPointUndoItem::OutPointUndoItem(double old_position, double new_position,
                                   EDL *edl)
    : old_position(old_position), new_position(new_position), edl(edl) {
  set_description(_("out point"));
}

OutPointUndoItem::~OutPointUndoItem() {}

void OutPointUndoItem::undo() {
  edl->set_outpoint(old_position);
  double swap = new_position;
  new_position = old_position;
  old_position = swap;
}

int OutPointUndoItem::get_size() { return POINTUNDO_SIZE; }

LabelUndoItem::LabelUndoItem(double position1, double position2, EDL *edl)
    : position1(position1), position2(position2), edl(edl) {
  set_description(_("label"));
}

LabelUndoItem::~LabelUndoItem() {}

// Nothing is swapped here: both positions have to stay as given, so that a second call toggles the
// same label again.
void LabelUndoItem::undo() { edl->labels->toggle_label(position1, position2); }

int LabelUndoItem::get_size() { return POINTUNDO_SIZE; }
