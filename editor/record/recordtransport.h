// The recording window's transport: start over, record, record a single
// frame (with video only) and stop. It also gives Space its meaning in the
// recording window: start recording, or stop it while recording.
#ifndef EDITOR_RECORD_RECORDTRANSPORT_H
#define EDITOR_RECORD_RECORDTRANSPORT_H

#include "toolkit/gxbutton.h"

class GX_WindowBase;
class MWindow;
class Record;
class RecordGUI;

class RecordTransportButton : public GX_GenericButton {
 public:
  // ACTION: 0 start over, 1 record, 2 single frame, 3 stop.
  RecordTransportButton(Record *record, RecordGUI *gui, int x, int y,
                        const char *text, const char *tooltip, int action);
  int handle_event() override;
  int keypress_event() override { return 0; }
  Record *record;
  RecordGUI *gui;
  int action;
};

class RecordTransport {
 public:
  RecordTransport(MWindow *mwindow, Record *record, RecordGUI *parent, int x,
                  int y);
  RecordTransport(const RecordTransport &) = delete;
  RecordTransport &operator=(const RecordTransport &) = delete;

  void create_objects();
  int get_w();
  int get_h();
  int reposition_window(int x, int y);
  // Space: start or stop recording; 1 when the key was taken.
  int keypress_event();

  MWindow *mwindow;
  Record *record;
  RecordGUI *parent;
  int x, y;
  RecordTransportButton *rewind, *rec, *rec_frame, *stop;
  int end_x;
};

#endif
