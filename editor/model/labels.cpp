/*
 * Keeps a time-sorted list of labels in step with edits to the timeline. Timeline edits come down
 * to two moves: sliding the labels from a point onward, and deleting a range and closing the gap;
 * handle drags choose between them. Added labels go in ahead of the later ones, because the
 * lookups and the removal of duplicates rely on the order. Toggling, stepping and pasting match
 * positions through the EDL's tolerance, while ranges and shifts compare exactly. A range is
 * written with times relative to its start, and pasting adds the new start back.
 */
#include "editor/model/labels.h"

#include <stdio.h>
#include <string.h>

#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"

Label::Label(EDL *edl, Labels *labels, double position, const char *textstr)
    : edl(edl), labels(labels), position(position) {
  // A null text becomes an empty string, and longer text is cut to fit the buffer with its closing
  // zero.
  snprintf(this->textstr, sizeof(this->textstr), "%s", textstr ? textstr : "");
}

Label::~Label() {}

Labels::Labels(EDL *edl, const char *xml_tag) : edl(edl) {
  snprintf(this->xml_tag, sizeof(this->xml_tag), "%s", xml_tag);
}

Labels::~Labels() { delete_all(); }

Labels &Labels::operator=(Labels &that) {
  copy_from(&that);
  return *this;
}

void Labels::copy_from(Labels *labels) {
  delete_all();
  // The copies belong to this list and its EDL; only position and text come from the source.
  for (Label *current = labels->first; current; current = current->next)
    append(new Label(edl, this, current->position, current->textstr));
}

void Labels::delete_all() {
  while (last) delete last;
}

void Labels::dump() {
  for (Label *current = first; current; current = current->next)
    printf("  label: %f '%s'\n", current->position, current->textstr);
}

// The comparison is exact, so a label a rounding error before POSITION is passed over. Null when
// all labels lie earlier.
Label *Labels::label_of(double position) {
  for (Label *current = first; current; current = current->next)
    if (current->position >= position) return current;
  return nullptr;
}

// A label equivalent to POSITION counts as the one stood on, so rounding cannot return it again as
// its own successor. Otherwise the last label at or before POSITION gives the answer: with labels
// at 1, 5 and 9, position 6 finds 5 and returns 9, and 0.5 finds none and returns the first.
Label *Labels::next_label(double position) {
  for (Label *current = first; current; current = current->next)
    if (edl->equivalent(current->position, position)) return current->next;
  Label *before = nullptr;
  for (Label *current = first; current && current->position <= position; current = current->next)
    before = current;
  return before ? before->next : first;
}

// Mirrors next_label: with labels at 1, 5 and 9, position 6 stops at 9 and returns 5, 12 runs off
// the end and returns 9, and 0.5 returns null.
Label *Labels::prev_label(double position) {
  if (!first) return nullptr;
  for (Label *current = first; current; current = current->next)
    if (edl->equivalent(current->position, position)) return current->previous;
  for (Label *current = first; current; current = current->next)
    if (current->position >= position) return current->previous;
  return last;
}

// LENGTH may be negative, as in clear(), which first empties the range that the later labels move
// into; without that the list would fall out of order.
void Labels::shift_from(double position, double length) {
  for (Label *current = first; current; current = current->next)
    if (current->position >= position) current->position += length;
}

void Labels::insert(double start, double length) { shift_from(start, length); }

void Labels::paste_silence(double start, double end) {
  shift_from(start, end - start);
  optimize();
}

// The range is half open: a label exactly at END survives. Clearing 2 to 5 with FOLLOW turns
// labels 1, 3, 5, 8 into 1, 2, 5.
void Labels::clear(double start, double end, int follow) {
  for (Label *current = first; current;) {
    // Fetched before the delete, which frees current and its link.
    Label *next = current->next;
    if (current->position >= start && current->position < end) delete current;
    current = next;
  }
  if (follow) {
    shift_from(end, start - end);
    optimize();
  }
}

void Labels::modify_handles(double oldposition, double newposition, int currentend, int handle_mode,
                            int edit_labels) {
  if (!edit_labels || handle_mode != DRAG_ALL_FOLLOWING) return;
  // Dragging a start handle left uncovers material, so later labels move right: from 10 to 8, a
  // label at 10 goes to 12. Dragging it right removes the stretch passed over. An end handle works
  // the other way round.
  if (!currentend) {
    if (newposition < oldposition)
      shift_from(oldposition, oldposition - newposition);
    else
      clear(oldposition, newposition, 1);
  } else {
    if (newposition < oldposition)
      clear(newposition, oldposition, 1);
    else
      shift_from(oldposition, newposition - oldposition);
  }
}

void Labels::toggle_at(double position) {
  for (Label *current = first; current; current = current->next) {
    // Passes labels clearly before POSITION; the first one left is either the match to delete or
    // the later label to insert in front of.
    if (current->position < position && !edl->equivalent(current->position, position)) continue;
    if (edl->equivalent(current->position, position))
      delete current;
    else
      insert_before(current, new Label(edl, this, position));
    return;
  }
  append(new Label(edl, this, position));
}

void Labels::toggle_label(double start, double end) {
  toggle_at(start);
  // With both ends at the same place, a second toggle would undo the first.
  if (end - start < 0.001 && start - end < 0.001) return;
  toggle_at(end);
}

void Labels::insert_labels(Labels *labels, double start, double length, int paste_silence) {
  if (paste_silence) {
    // Makes room before the merge, so the shift touches the labels already here and not the pasted
    // ones.
    for (Label *current = first; current; current = current->next)
      if (current->position > start || edl->equivalent(current->position, start))
        current->position += length;
  }
  for (Label *source = labels->first; source; source = source->next) {
    double position = start + source->position;
    int exists = 0;
    Label *later = nullptr;
    for (Label *current = first; current; current = current->next) {
      if (edl->equivalent(current->position, position)) exists = 1;
      if (!later && current->position > position) later = current;
    }
    // A label already at that place wins and keeps its own text.
    if (exists) continue;
    Label *label = new Label(edl, this, position, source->textstr);
    later ? insert_before(later, label) : append(label);
  }
}

// Compares neighbours exactly and deletes the earlier of an equal pair. The walk starts over after
// a delete because current is gone.
void Labels::optimize() {
  for (int changed = 1; changed;) {
    changed = 0;
    for (Label *current = first; current && current->next; current = current->next) {
      if (current->position == current->next->position) {
        delete current;
        changed = 1;
        break;
      }
    }
  }
}

void Labels::save(FileXML *file) {
  file->tag.set_title("LABELS");
  file->append_tag();
  file->append_newline();
  for (Label *current = first; current; current = current->next) {
    file->tag.set_title("LABEL");
    file->tag.set_property("TIME", current->position);
    file->tag.set_property("TEXTSTR", current->textstr);
    file->append_tag();
    file->tag.set_title("/LABEL");
    file->append_tag();
    file->append_newline();
  }
  file->append_newline();
  file->tag.set_title("/LABELS");
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

void Labels::copy(double start, double end, FileXML *file) {
  char singular[64], closing[80];
  snprintf(singular, sizeof(singular), "%s", xml_tag);
  // The element for one label is the list's title less its last letter, so LABELS gives LABEL;
  // load() derives it the same way.
  if (singular[0]) singular[strlen(singular) - 1] = 0;
  file->tag.set_title(xml_tag);
  file->append_tag();
  file->append_newline();
  for (Label *current = first; current; current = current->next) {
    // Both ends are included, unlike in clear().
    if (current->position < start || current->position > end) continue;
    file->tag.set_title(singular);
    file->tag.set_property("TIME", current->position - start);
    file->tag.set_property("TEXTSTR", current->textstr);
    file->append_tag();
    snprintf(closing, sizeof(closing), "/%s", singular);
    file->tag.set_title(closing);
    file->append_tag();
    file->append_newline();
  }
  snprintf(closing, sizeof(closing), "/%s", xml_tag);
  file->tag.set_title(closing);
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

void Labels::load(FileXML *file, uint32_t load_flags) {
  char singular[64], closing[80];
  snprintf(singular, sizeof(singular), "%s", xml_tag);
  if (singular[0]) singular[strlen(singular) - 1] = 0;
  snprintf(closing, sizeof(closing), "/%s", xml_tag);
  while (!file->read_tag()) {
    if (file->tag.title_is(closing)) break;
    if (!file->tag.title_is(singular)) continue;
    double position = file->tag.get_property("TIME", (double)-1);
    // SAMPLE is read when TIME is absent or negative; with neither, position stays -1 and the
    // label is dropped below.
    if (position < 0) position = file->tag.get_property("SAMPLE", (double)-1);
    // Not a number compares false with everything; such a label is dropped.
    if (!(position > -1) || position > 1e15) continue;
    Label *label = new Label(edl, this, position);
    file->tag.get_property("TEXTSTR", label->textstr);
    // Saved labels come in order: one after the last is appended without a
    // walk of the list.
    Label *later = last && last->position < position ? nullptr : label_of(position);
    later ? insert_before(later, label) : append(label);
  }
}
