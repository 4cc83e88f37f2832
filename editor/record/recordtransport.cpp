/*
 * Lays out a row of buttons in the recording window and turns clicks and the Space key into calls
 * on Record and RecordGUI. One layout routine both creates and moves the buttons, so
 * create_objects is simply its first run. Calls that start or stop recording are made with the
 * window unlocked, and the lock is taken again before the handler returns.
 */
#include "editor/record/recordtransport.h"

#include <libintl.h>

#include "editor/model/asset.h"
#include "editor/record/record.h"
#include "editor/record/recordgui.h"

#define _(text) gettext(text)

RecordTransportButton::RecordTransportButton(Record *record, RecordGUI *gui,
                                             int x, int y, const char *text,
                                             const char *tooltip, int action)
    : GX_GenericButton(x, y, text), record(record), gui(gui), action(action) {
  set_tooltip(tooltip);
}

int RecordTransportButton::handle_event() {
  // Starting over goes through the window itself and keeps its lock held, unlike the other
  // actions.
  if (action == 0) {
    gui->start_over();
    return 1;
  }
  // The controller waits for capture threads that lock this window.
  gui->unlock_window();
  if (action == 3)
    record->stop_operation(1);
  else
    record->start_recording(action == 2 ? RECORD_SINGLEFRAME
                                        : RECORD_INTERACTIVE);
  gui->lock_window("RecordTransportButton::handle_event");
  return 1;
}

RecordTransport::RecordTransport(MWindow *mwindow, Record *record,
                                 RecordGUI *parent, int x, int y)
    : mwindow(mwindow),
      record(record),
      parent(parent),
      x(x),
      y(y),
      rewind(nullptr),
      rec(nullptr),
      rec_frame(nullptr),
      stop(nullptr),
      end_x(x) {}

void RecordTransport::create_objects() { reposition_window(x, y); }

int RecordTransport::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  int x1 = x;
  // Creates the button on the first pass and moves it on later ones, then advances x1 by its
  // width, so the order of the calls is the order on screen. Widths of 30, 40 and 50 from x 10 put
  // the next button at 130.
  auto place = [&](RecordTransportButton *&button, const char *text,
                   const char *tooltip, int action) {
    if (!button)
      parent->add_subwindow(button = new RecordTransportButton(
                                record, parent, x1, y, text, tooltip, action));
    else
      button->reposition_window(x1, y);
    x1 += button->get_w();
  };
  place(rewind, "|<", _("Start over"), 0);
  place(rec, _("Rec"), _("Start interactive recording\nfrom current position"),
        1);
  // A row first laid out without video leaves rec_frame null, which get_w skips.
  if (record->record_format->video_data)
    place(rec_frame, _("Frame"), _("Record single frame"), 2);
  place(stop, _("Stop"), _("Stop operation"), 3);
  end_x = x1 + 10;
  return end_x;
}

int RecordTransport::get_w() {
  int w = 0;
  for (RecordTransportButton *button : {rewind, rec, rec_frame, stop})
    if (button) w += button->get_w();
  return w;
}

int RecordTransport::get_h() { return rewind ? rewind->get_h() : 0; }

int RecordTransport::keypress_event() {
  if (parent->get_keypress() != ' ') return 0;
  parent->unlock_window();
  if (record->is_recording())
    record->stop_operation(1);
  else
    record->start_recording(RECORD_INTERACTIVE);
  parent->lock_window("RecordTransport::keypress_event");
  return 1;
}
