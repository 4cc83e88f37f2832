// The recording window "Vizavuv: Recording": edits the batch being edited
// (path, start day and time, duration, mode), activates, starts, adds and
// deletes batches, carries the transport, the monitor toggle and the load
// mode, and shows the recording format with the live position, previous
// label and clipped count. Its loop ends with 0 for OK (paste the takes)
// and 1 for Cancel.
#ifndef EDITOR_RECORD_RECORDGUI_H
#define EDITOR_RECORD_RECORDGUI_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "editor/record/timeentry.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Condition;
class LoadMode;
class MWindow;
class QuestionWindow;
class Record;
class RecordGUI;
class RecordTransport;

#define BATCH_COLUMNS 7

// Shows the values the capture threads leave, one wake-up for the latest
// of each kind, so that they never wait for the window.
class RecordStatusThread : public Thread {
 public:
  explicit RecordStatusThread(RecordGUI *gui);
  ~RecordStatusThread() override;
  RecordStatusThread(const RecordStatusThread &) = delete;
  RecordStatusThread &operator=(const RecordStatusThread &) = delete;
  void update_position(double seconds);
  void update_clipped_samples(long count);
  void update_dropped_frames(long count);
  void run() override;

  RecordGUI *gui;
  Condition *input_lock;
  Mutex *value_lock;
  double new_position;
  long new_clipped;
  long new_dropped;
  int done;
};

// Asks a question on its own thread so that the window goes on handling
// events: "Interrupt recording in progress?" for OK and Cancel while
// recording, "Rewind batch and overwrite?" for start over.
class RecordQuestionThread : public Thread {
 public:
  RecordQuestionThread(RecordGUI *gui, const char *text);
  ~RecordQuestionThread() override;
  RecordQuestionThread(const RecordQuestionThread &) = delete;
  RecordQuestionThread &operator=(const RecordQuestionThread &) = delete;
  // Asks unless a question is open; OK is kept for the answer.
  void ask(int ok);
  void run() override;
  // What a Yes does.
  virtual void answered_yes() = 0;

  RecordGUI *gui;
  const char *text;
  Mutex *question_lock;
  QuestionWindow *question;
  int ok;
};

class EndRecordThread : public RecordQuestionThread {
 public:
  explicit EndRecordThread(RecordGUI *gui);
  void answered_yes() override;
};

class RecordStartoverThread : public RecordQuestionThread {
 public:
  explicit RecordStartoverThread(RecordGUI *gui);
  void answered_yes() override;
};

class RecordGUIBatches : public GX_ListBox {
 public:
  RecordGUIBatches(RecordGUI *gui, int x, int y, int w, int h);
  int selection_changed() override;
  int handle_event() override { return 1; }
  int column_resize_event() override;
  RecordGUI *gui;
};

class RecordPath : public GX_TextBox {
 public:
  RecordPath(RecordGUI *gui, int x, int y);
  int handle_event() override;
  RecordGUI *gui;
};

class RecordStart : public TimeEntry {
 public:
  RecordStart(RecordGUI *gui, int x, int y);
  int handle_event() override;
  RecordGUI *gui;
};

class RecordDuration : public TimeEntry {
 public:
  RecordDuration(RecordGUI *gui, int x, int y);
  int handle_event() override;
  RecordGUI *gui;
};

// The source channel of the batch being edited; the list stays empty until
// a video input with channels is opened.
class RecordSource : public GX_PopupTextBox {
 public:
  RecordSource(RecordGUI *gui, int x, int y);
  int handle_event() override;
  RecordGUI *gui;
};

class RecordMode : public GX_PopupTextBox {
 public:
  RecordMode(RecordGUI *gui, int x, int y);
  int handle_event() override;
  RecordGUI *gui;
};

// The batch buttons: Activate, Start, Delete, New, Label.
class RecordGUIBatchButton : public GX_GenericButton {
 public:
  RecordGUIBatchButton(RecordGUI *gui, int x, int y, const char *text,
                       const char *tooltip, int action);
  int handle_event() override;
  int keypress_event() override;
  RecordGUI *gui;
  int action;
};

// "Fill frames", "Monitor video" and "Monitor audio". Switching a monitor
// toggle on shows the monitor window.
class RecordGUIToggle : public GX_CheckBox {
 public:
  RecordGUIToggle(RecordGUI *gui, int x, int y, int *value, const char *text,
                  const char *tooltip, int shows_monitor = 0);
  int handle_event() override;
  RecordGUI *gui;
  int *value;
  int shows_monitor;
};

class RecordGUIOK : public GX_OKButton {
 public:
  explicit RecordGUIOK(RecordGUI *gui);
  int handle_event() override;
  RecordGUI *gui;
};

class RecordGUICancel : public GX_CancelButton {
 public:
  explicit RecordGUICancel(RecordGUI *gui);
  int handle_event() override;
  RecordGUI *gui;
};

class RecordGUI : public GX_Window {
 public:
  RecordGUI(MWindow *mwindow, Record *record);
  ~RecordGUI() override;
  RecordGUI(const RecordGUI &) = delete;
  RecordGUI &operator=(const RecordGUI &) = delete;

  void load_defaults();
  void save_defaults();
  void create_objects();
  // The caller holds the window lock for these three.
  void update_batches();
  void update_batch_tools();
  void flash_batch();
  // The source texts of the batches and the source list, after the
  // channels or a batch's channel changed.
  void update_batch_sources();
  // From any thread, without the window lock.
  void update_position(double seconds);
  void update_clipped_samples(long count);
  void update_dropped_frames(long count);
  // The monitor toggles from the controller's flags; the caller holds the
  // window lock.
  void update_monitor_toggles();
  // Take the window lock themselves.
  void update_labels(double position);
  void update_title(GX_Title *title, double seconds);
  // OK (1) or Cancel (0): ends the window, asking first while recording.
  void end_request(int ok);
  void start_over();

  int keypress_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;

  MWindow *mwindow;
  Record *record;
  ArrayList<GX_ListBoxItem *> data[BATCH_COLUMNS];
  ArrayList<GX_ListBoxItem *> modes;
  ArrayList<GX_ListBoxItem *> sources;
  int column_width[BATCH_COLUMNS];
  static const char *batch_titles[BATCH_COLUMNS];
  int flash_color;
  long last_clipped;
  long last_dropped;
  // Widens the window, before the batch list is placed, to VALUES_RIGHT and
  // to the list's columns.
  void fit_width(int values_right);
  // The least width of the Start time column: its widest text whole.
  int start_time_width();
  // The height below the batch list: the load mode or the OK button.
  int bottom_h(int ok_h);
  int ok_h;
  RecordPath *path;
  RecordStart *start;
  RecordDuration *duration;
  RecordMode *mode;
  RecordSource *source;
  RecordTransport *transport;
  RecordGUIBatches *batch_list;
  GX_Title *position_title, *prev_label_title, *clipped_title, *dropped_title;
  RecordGUIToggle *fill_frames, *monitor_video, *monitor_audio;
  // Activate, Start, Delete, New, Label.
  RecordGUIBatchButton *batch_buttons[5];
  LoadMode *load_mode;
  RecordStatusThread *status_thread;
  EndRecordThread *end_thread;
  RecordStartoverThread *startover_thread;
};

#endif
