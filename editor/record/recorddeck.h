// The deck row of the video-in monitor: while DV is recorded from an IEEE
// 1394 deck, the deck's transport buttons and its timecode. Made only when
// the capture driver is a 1394 one and a deck answers on the bus.
#ifndef EDITOR_RECORD_RECORDDECK_H
#define EDITOR_RECORD_RECORDDECK_H

class AVC1394Control;
class AVC1394Transport;
class AVC1394TransportThread;
class GX_Title;
class GX_WindowBase;
class MWindow;

class RecordDeck {
 public:
  // Null when DRIVER is no 1394 capture driver or no deck was found.
  static RecordDeck *create(MWindow *mwindow, GX_WindowBase *window, int driver,
                            int x, int y);
  ~RecordDeck();
  RecordDeck(const RecordDeck &) = delete;
  RecordDeck &operator=(const RecordDeck &) = delete;

  // The first free row below the panel.
  int bottom();
  // Moves the buttons to X, Y and the timecode beside them.
  void reposition(int x, int y);
  // Space goes to the deck too; never takes the key.
  int keypress_event(int key);

  AVC1394Control *avc;
  AVC1394Transport *transport;
  GX_Title *timecode;
  AVC1394TransportThread *thread;

 private:
  RecordDeck() = default;
  int y = 0, h = 0;
};

#endif
