// The video-in monitor "Vizavuv: Video in": shows what the capture devices
// deliver during a recording run, the picture on a canvas and one level
// meter per audio channel, with the channel picker of a tuned capture
// driver and the transport of a 1394 deck above the picture. A display thread
// takes frames from the video capture and shows them, decoding Motion JPEG and
// DV frames first. The capture threads never wait for the display: a frame that
// arrives while the display is busy is not shown.
#ifndef EDITOR_RECORD_RECORDMONITOR_H
#define EDITOR_RECORD_RECORDMONITOR_H

#include <stdint.h>

#include <atomic>
#include <functional>

#include "base/thread.h"
#include "editor/windows/canvas.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Condition;
class MeterPanel;
class MWindow;
class Mutex;
class Record;
class RecordChannelPicker;
class RecordDeck;
class RecordMonitor;
class Theme;
class RecordMonitorGUI;
class VFrame;
class VideoDevice;

// Shows handed-over frames on its own thread. The capture thread copies a
// frame into the display's own input frame under the hand-over lock, and
// only while the display is free, so the display never reads a frame the
// capture thread grabs into again.
class RecordMonitorThread : public Thread {
 public:
  // DEVICE draws the frames; DRIVER is the capture driver, which says how
  // frames are decoded.
  RecordMonitorThread(Record *record, VideoDevice *device, int driver);
  ~RecordMonitorThread() override;
  RecordMonitorThread(const RecordMonitorThread &) = delete;
  RecordMonitorThread &operator=(const RecordMonitorThread &) = delete;

  void start_playback();
  void stop_playback();
  // From the capture thread: returns at once; the frame is shown when the
  // display was free.
  void write_frame(VFrame *frame);
  void run() override;

  Record *record;
  VideoDevice *device;
  int driver;
  VFrame *input_frame;
  VFrame *output_frame;
  int output_colormodel;
  // Guards ready and input_frame between the capture and display threads.
  Mutex *input_lock;
  // Wakes the display for each handed-over frame.
  Condition *output_lock;
  int ready;
  int done;
  // Frames shown and frames skipped because the display was busy.
  std::atomic<int64_t> shown, skipped;
  // Told of every frame shown, on the display thread; for tests.
  std::function<void(VFrame *shown)> on_show;

 private:
  void init_output_format();
  void render_frame();
  // The decoders of compressed frames, made on the first frame.
  void *mjpeg_decoder;
  void *dv_decoder;
  int initialized;
};

class RecordMonitorCanvas : public Canvas {
 public:
  RecordMonitorCanvas(MWindow *mwindow, RecordMonitorGUI *window,
                      Record *record, int x, int y, int w, int h);
  void zoom_resize_window(float percentage) override;
  int cursor_enter_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int get_fullscreen() override;
  void set_fullscreen(int value) override;
  void reset_translation() override;

  MWindow *mwindow;
  RecordMonitorGUI *window;
  Record *record;
};

// "Swap fields": swaps the two fields of captured frames.
class ReverseInterlace : public GX_CheckBox {
 public:
  ReverseInterlace(Record *record, int x, int y);
  int handle_event() override;
  Record *record;
};

class RecordMonitorGUI : public GX_Window {
 public:
  RecordMonitorGUI(MWindow *mwindow, Record *record, RecordMonitor *thread,
                   int min_w);
  ~RecordMonitorGUI() override;
  RecordMonitorGUI(const RecordMonitorGUI &) = delete;
  RecordMonitorGUI &operator=(const RecordMonitorGUI &) = delete;

  void create_objects();
  // The program's theme, or the base layout without one.
  Theme *get_theme();
  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  int keypress_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_enter_event() override;
  int cursor_leave_event() override;

  MWindow *mwindow;
  Record *record;
  RecordMonitor *thread;
  MeterPanel *meters;
  RecordMonitorCanvas *canvas;
  ReverseInterlace *swap_fields_box;
  // For capture drivers that tune channels, with video.
  RecordChannelPicker *channel_picker;
  // The 1394 deck's buttons and timecode; null without a deck.
  RecordDeck *deck;
  int dragging;
  int drag_cursor_x, drag_cursor_y, drag_video_x, drag_video_y;

 private:
  // The theme's positions for the window's size, with the deck's
  // transport counted when WITH_DECK.
  void place_widgets(int w, int h, int with_deck);
  Theme *own_theme;
};

// Draws the audio capture's levels on the monitor's meters. The capture
// only leaves its peaks here and never waits for the window, whose lock a
// busy picture may hold; the peaks left between two draws are merged, so
// no over is lost.
class RecordMeterThread : public Thread {
 public:
  explicit RecordMeterThread(RecordMonitorGUI *window);
  ~RecordMeterThread() override;
  RecordMeterThread(const RecordMeterThread &) = delete;
  RecordMeterThread &operator=(const RecordMeterThread &) = delete;
  void update(const double *levels, int channels);
  void reset();
  void run() override;
  // Draws taken since the start; tests wait on it.
  int draws;

 private:
  RecordMonitorGUI *window;
  Mutex *value_lock;
  Condition *wake;
  double levels[16];
  int channels;
  int update_pending;
  int reset_pending;
  int done;
};

class RecordMonitor : public Thread {
 public:
  RecordMonitor(MWindow *mwindow, Record *record);
  ~RecordMonitor() override;
  RecordMonitor(const RecordMonitor &) = delete;
  RecordMonitor &operator=(const RecordMonitor &) = delete;

  void create_objects();
  // Shows and raises the window.
  void show();
  void run() override;
  // From the video capture for every good frame.
  void update(VFrame *frame);
  // From the audio capture: peaks and overs of the last fragment.
  void update_meters(double *max, int *over, int channels);
  void reset_meters();

  MWindow *mwindow;
  Record *record;
  RecordMonitorThread *thread;
  RecordMonitorGUI *window;
  VideoDevice *device;
  // With audio.
  RecordMeterThread *meter_thread;
};

#endif
