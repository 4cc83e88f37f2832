// The undo history: every step is a whole-project snapshot, the project XML
// as it was before a command. Rapid repeats of the same command merge into
// one step, and the history is kept within a memory budget.
#ifndef EDITOR_MODEL_MAINUNDO_H
#define EDITOR_MODEL_MAINUNDO_H

#include <stdint.h>

#include <functional>

#include "base/arraylist.h"
#include "base/linklist.h"

class EDL;
class FileXML;
class MainUndo;
class PluginServer;

// A caption that names the step Undo or Redo would take next: the main
// menu's Undo and Redo items are the program's.
class UndoCaption {
 public:
  virtual ~UndoCaption() = default;
  // DESCRIPTION is the step's, empty when there is none.
  virtual int update_caption(const char *description) = 0;
};

class UndoStackItem : public ListItem<UndoStackItem> {
 public:
  UndoStackItem();
  ~UndoStackItem() override;

  virtual void undo();
  virtual int get_size();
  void set_description(const char *description);

  char *description;
  void *creator;
};

class MainUndoStackItem : public UndoStackItem {
 public:
  MainUndoStackItem(MainUndo *undo_list, const char *description, uint32_t load_flags,
                    void *creator);
  ~MainUndoStackItem() override;

  void undo() override;
  int get_size() override;
  void set_data_before(const char *data);
  void load_from_undo(FileXML *file, uint32_t load_flags);

  char *data;
  uint32_t load_flags;
  MainUndo *undo_list;
};

class MainUndo {
 public:
  // The project and the Undo and Redo captions that follow the history
  // (either may be none).
  MainUndo(EDL *edl, UndoCaption *undo_item = nullptr, UndoCaption *redo_item = nullptr);
  ~MainUndo();

  void update_undo(const char *description, uint32_t load_flags, void *creator = nullptr,
                   int changes_made = 1);
  void push_state(const char *description, uint32_t load_flags, void *creator);
  int undo();
  int redo();
  void capture_state();
  void reset_creators();
  // Records a step of any kind: the redo history is emptied, the history
  // pruned and the project's state captured.
  void push_undo_item(UndoStackItem *item);

  EDL *edl;
  UndoCaption *undo_item;
  UndoCaption *redo_item;
  List<UndoStackItem> undo_stack;
  List<UndoStackItem> redo_stack;
  char *data_after;
  // Set when a step was recorded since the project was last saved.
  int session_changed;
  // The program's own changed flag, which decides whether quitting asks to
  // save: every recorded step sets it too (none without a program).
  int *changed_flag = nullptr;
  // The plug-in list the snapshots are written and read with (none: the
  // effects' titles only), and what the controller does after a snapshot
  // was loaded back into the project (its assets' indexes are queued).
  ArrayList<PluginServer *> *plugindb = nullptr;
  std::function<void()> reloaded;
  // Milliseconds of a monotonic clock; tests put their own clock here.
  int64_t (*clock)();

 private:
  int ignore_push(const char *description, uint32_t load_flags, void *creator);
  void mark_changed();
  void prune_undo();
  int64_t last_push;
};

#endif
