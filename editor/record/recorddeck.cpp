#include "editor/record/recorddeck.h"

#include "editor/devices/avc1394control.h"
#include "editor/devices/avc1394transport.h"
#include "editor/devices/videoinconfig.h"
#include "editor/mainwindow/mwindow.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxwindowbase.h"

namespace {
// The timecode stands this far below the buttons' top, level with their
// middle.
const int kTimecodeDrop = 10;
}  // namespace

RecordDeck *RecordDeck::create(MWindow *mwindow, GX_WindowBase *window,
                               int driver, int x, int y) {
  if (driver != CAPTURE_DV1394 && driver != CAPTURE_IEC61883) return nullptr;
  // The buttons' pictures come from the theme.
  if (!mwindow || !mwindow->theme) return nullptr;
  AVC1394Control *avc = new AVC1394Control;
  if (avc->device < 0) {
    delete avc;
    return nullptr;
  }
  RecordDeck *deck = new RecordDeck;
  deck->avc = avc;
  deck->y = y;
  deck->transport = new AVC1394Transport(mwindow, avc, window, x, y);
  deck->transport->create_objects();
  deck->h = deck->transport->buttons[0]->get_h();
  window->add_subwindow(deck->timecode =
                            new GX_Title(deck->transport->end_x,
                                         y + kTimecodeDrop, "00:00:00:00"));
  deck->thread = new AVC1394TransportThread(deck->timecode, avc);
  deck->thread->start();
  return deck;
}

RecordDeck::~RecordDeck() {
  // The thread updates the title of the window that is going away; it
  // stops first. The window lock must be free for it to finish.
  delete thread;
  delete transport;
  delete avc;
}

int RecordDeck::bottom() { return y + h; }

void RecordDeck::reposition(int x, int y) {
  this->y = y;
  transport->reposition_window(x, y);
  timecode->reposition_window(transport->end_x, y + kTimecodeDrop);
}

int RecordDeck::keypress_event(int key) {
  return transport->keypress_event(key);
}
