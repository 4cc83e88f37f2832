/*
 * Keeps one Record for the life of the menu item and starts that same thread again for each run; a
 * click while a run is active only raises the window that is already up.
 */
#include "editor/record/recordmenuitem.h"

#include <libintl.h>

#include "base/mutex.h"
#include "editor/devices/audiodevice.h"
#include "editor/record/record.h"
#include "editor/record/recordgui.h"

#define _(text) gettext(text)

RecordMenuItem::RecordMenuItem(MWindow *mwindow)
    : GX_MenuItem(_("Record..."), "r", 'r'),
      mwindow(mwindow),
      thread(nullptr),
      current_state(0) {
  thread = new Record(mwindow, this);
}

RecordMenuItem::~RecordMenuItem() { delete thread; }

int RecordMenuItem::run_closing() {
  // A run that has already ended gives 0 here, so finish_closed_run waits only while there is
  // still something to wait for.
  return thread && load_shared(thread->closing) && thread->running();
}

void RecordMenuItem::finish_closed_run() {
  if (run_closing()) thread->join();
}

int RecordMenuItem::handle_event() {
  if (!thread->running()) {
    // A run that ended is joined before the next one starts.
    thread->join();
    // Cleared before the start: a flag left set would make run_closing report the new run as
    // closing.
    store_shared(thread->closing, 0);
    thread->start();
    return 1;
  }
  if (current_state == 2) {
    thread->window_lock->lock("RecordMenuItem::handle_event");
    if (thread->record_window) {
      thread->record_window->lock_window("RecordMenuItem::handle_event");
      thread->record_window->raise_window();
      thread->record_window->unlock_window();
    }
    thread->window_lock->unlock();
  }
  return 0;
}
