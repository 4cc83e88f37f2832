/*
 * Records project snapshots as steps on an undo and a redo stack. data_after holds the XML of the
 * latest captured state; a new step takes it as its state before the command, and only then is the
 * project captured again. Undoing a step swaps its text with data_after and loads the old one, so
 * the same call also redoes it, and the step just changes stacks.
 */
#include "editor/model/mainundo.h"

#include <string.h>
#include <time.h>

#include "editor/model/edl.h"
#include "editor/model/filexml.h"

// Steps past the newest five are dropped once the newer ones hold this many
// bytes.
#define UNDO_MEMORY_BUDGET 50000000
#define UNDO_KEEP_STEPS 5
// Pushes of the same command this close together merge.
#define UNDO_MERGE_MS 299

// The result comes from new[] and belongs to the caller, who frees it with delete[]. Null stays
// null.
static char *copy_text(const char *text) {
  if (!text) return nullptr;
  char *result = new char[strlen(text) + 1];
  strcpy(result, text);
  return result;
}

// Setting the system's time does not affect this clock, so it cannot upset the merging of pushes.
static int64_t monotonic_ms() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

UndoStackItem::UndoStackItem() : description(nullptr), creator(nullptr) {}

UndoStackItem::~UndoStackItem() { delete[] description; }

void UndoStackItem::undo() {}

int UndoStackItem::get_size() { return 0; }

void UndoStackItem::set_description(const char *description) {
  // The old text is freed before the copy, so the argument must not be the item's own description.
  delete[] this->description;
  this->description = copy_text(description);
}

MainUndoStackItem::MainUndoStackItem(MainUndo *undo_list, const char *description,
                                     uint32_t load_flags, void *creator)
    : data(nullptr), load_flags(load_flags), undo_list(undo_list) {
  set_description(description);
  this->creator = creator;
}

MainUndoStackItem::~MainUndoStackItem() { delete[] data; }

void MainUndoStackItem::set_data_before(const char *data) {
  delete[] this->data;
  this->data = copy_text(data);
}

int MainUndoStackItem::get_size() { return data ? (int)strlen(data) : 0; }

void MainUndoStackItem::undo() {
  // Running the step again returns to the state being left.
  char *restored = data;
  // Must happen before the load, while data_after still describes the state being left.
  data = copy_text(undo_list->data_after);
  FileXML file;
  file.read_from_string(restored ? restored : "");
  load_from_undo(&file, load_flags);
  delete[] restored;
}

void MainUndoStackItem::load_from_undo(FileXML *file, uint32_t load_flags) {
  undo_list->edl->load_xml(undo_list->plugindb, file, load_flags);
  if (undo_list->reloaded) undo_list->reloaded();
}

MainUndo::MainUndo(EDL *edl, UndoCaption *undo_item, UndoCaption *redo_item)
    : edl(edl), undo_item(undo_item), redo_item(redo_item), data_after(nullptr), session_changed(0),
      clock(monotonic_ms), last_push(0) {
  last_push = clock();
  // Gives the first recorded step a state to go back to.
  capture_state();
}

MainUndo::~MainUndo() { delete[] data_after; }

void MainUndo::capture_state() {
  FileXML file;
  edl->save_xml(plugindb, &file, "", 0, 0);
  file.terminate_string();
  delete[] data_after;
  data_after = copy_text(file.buffer ? file.buffer : "");
}

// Tells whether a push repeats the newest step. It also restarts the time window, merged or not,
// so it must run once per push: repeats at 0, 200 and 400 ms all merge, though the last is more
// than 299 ms after the first. A waiting redo step prevents merging.
int MainUndo::ignore_push(const char *description, uint32_t load_flags, void *creator) {
  int64_t now = clock();
  UndoStackItem *newest = undo_stack.last;
  int result = !redo_stack.last && newest && newest->description && description &&
               !strcmp(newest->description, description) && newest->creator == creator &&
               now - last_push <= UNDO_MERGE_MS;
  last_push = now;
  return result;
}

// Call this after the project has changed: the state before the command comes from the previous
// capture. A merged push adds no step, and the existing one keeps the state from before the first
// of the run.
void MainUndo::update_undo(const char *description, uint32_t load_flags, void *creator,
                           int changes_made) {
  if (ignore_push(description, load_flags, creator)) {
    // Merged into the step before, the project has changed all the same.
    capture_state();
    mark_changed();
    return;
  }
  MainUndoStackItem *item = new MainUndoStackItem(this, description, load_flags, creator);
  // Has to precede push_undo_item, which overwrites data_after with the new state.
  item->set_data_before(data_after);
  push_undo_item(item);
}

void MainUndo::push_state(const char *description, uint32_t load_flags, void *creator) {
  update_undo(description, load_flags, creator, 1);
}

void MainUndo::mark_changed() {
  session_changed = 1;
  if (changed_flag) *changed_flag = 1;
}

// Takes over ITEM, which the undo stack owns from here on.
void MainUndo::push_undo_item(UndoStackItem *item) {
  while (redo_stack.last) delete redo_stack.last;
  undo_stack.append(item);
  prune_undo();
  capture_state();
  mark_changed();
  if (undo_item) undo_item->update_caption(item->description);
  if (redo_item) redo_item->update_caption("");
}

// Adds up sizes from the newest step back and deletes everything older than the step where both
// limits are passed. With steps of 9,000,000 bytes, five make 45,000,000 and six 54,000,000, so
// six stay. The oldest step ends the walk uncounted, since nothing lies behind it.
void MainUndo::prune_undo() {
  int64_t size = 0;
  int count = 0;
  for (UndoStackItem *current = undo_stack.last; current && current->previous;
       current = current->previous) {
    size += current->get_size();
    count++;
    if (count >= UNDO_KEEP_STEPS && size > UNDO_MEMORY_BUDGET) {
      while (undo_stack.first != current) delete undo_stack.first;
      return;
    }
  }
}

int MainUndo::undo() {
  UndoStackItem *item = undo_stack.last;
  if (item) {
    // Unlinks the step without deleting it, since it moves to the other stack.
    undo_stack.remove_pointer(item);
    item->undo();
    redo_stack.append(item);
    // The loaded state becomes the one that the next step starts from.
    capture_state();
    if (redo_item) redo_item->update_caption(item->description);
    if (undo_item)
      undo_item->update_caption(
          undo_stack.last && undo_stack.last->description ? undo_stack.last->description : "");
  }
  reset_creators();
  return 0;
}

int MainUndo::redo() {
  UndoStackItem *item = redo_stack.last;
  if (item) {
    redo_stack.remove_pointer(item);
    // The step's text was swapped when it was undone, so undo() now brings the later state back.
    item->undo();
    undo_stack.append(item);
    capture_state();
    if (undo_item) undo_item->update_caption(item->description);
    if (redo_item)
      redo_item->update_caption(
          redo_stack.last && redo_stack.last->description ? redo_stack.last->description : "");
  }
  reset_creators();
  return 0;
}

// Keeps a later push that names a creator from merging into a step that was reached through undo
// or redo.
void MainUndo::reset_creators() {
  for (UndoStackItem *current = undo_stack.first; current; current = current->next)
    current->creator = nullptr;
}
