// The File menu's "Record...": starts the recording run, or raises its
// window when one is up.
#ifndef EDITOR_RECORD_RECORDMENUITEM_H
#define EDITOR_RECORD_RECORDMENUITEM_H

#include <atomic>

#include "toolkit/gxmenuitem.h"

class MWindow;
class Record;

class RecordMenuItem : public GX_MenuItem {
 public:
  explicit RecordMenuItem(MWindow *mwindow);
  ~RecordMenuItem() override;
  RecordMenuItem(const RecordMenuItem &) = delete;
  RecordMenuItem &operator=(const RecordMenuItem &) = delete;
  int handle_event() override;
  // 1 while a run that has closed its window ends: the paste of its takes
  // may be left.
  int run_closing();
  // Waits for the end of a closing run. The caller holds no lock of the
  // main window, which the paste takes.
  void finish_closed_run();

  MWindow *mwindow;
  Record *thread;
  // 0 no run, 1 the run is being set up, 2 the window is up. Set by the
  // run's thread, read by the menu's.
  std::atomic<int> current_state;
};

#endif
