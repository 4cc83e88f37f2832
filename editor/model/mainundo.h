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
class Redo;
class Undo;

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
  // The project and the Undo and Redo menu items whose captions follow the
  // history (either may be none).
  MainUndo(EDL *edl, Undo *undo_item = nullptr, Redo *redo_item = nullptr);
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
  Undo *undo_item;
  Redo *redo_item;
  List<UndoStackItem> undo_stack;
  List<UndoStackItem> redo_stack;
  char *data_after;
  // Set when a step was recorded since the project was last saved.
  int session_changed;
  // The plug-in list the snapshots are written and read with (none: the
  // effects' titles only), and what the controller does after a snapshot
  // was loaded back into the project (its assets' indexes are queued).
  ArrayList<PluginServer *> *plugindb = nullptr;
  std::function<void()> reloaded;
  // Milliseconds of a monotonic clock; tests put their own clock here.
  int64_t (*clock)();

 private:
  int ignore_push(const char *description, uint32_t load_flags, void *creator);
  void prune_undo();
  int64_t last_push;
};

#endif
