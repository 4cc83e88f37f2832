/*
 * Builds the recording window and keeps it in step with the batches in Record. Widget events
 * change the editing batch or a shared flag, and update_batches then rebuilds the list from the
 * batches. Figures from a running capture are posted to a status thread, which alone waits for the
 * window lock to draw them, so the capture is not held up by the window. Questions run on threads
 * of their own and act when answered yes. Calls that wait for the engine are made with the window
 * unlocked, because the engine's threads lock it too.
 */
#include "editor/record/recordgui.h"

#include <libintl.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "base/condition.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/units.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/question.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordmonitor.h"
#include "editor/record/recordtransport.h"
#include "editor/formats/filemov.h"

#define _(text) gettext(text)

namespace {
// In the order of batch_titles. The widths add up to 700; with margins and borders the list needs
// 724, more than the default window width of 650, so fit_width widens a new window.
const int kDefaultWidths[BATCH_COLUMNS] = {30, 200, 100, 100, 100, 100, 70};
// Marks the values that change while recording; the format's fixed values use the other colour.
const int kLiveColor = 0x000080;
const int kFixedColor = 0x000000;
// The batch list's border on each side.
const int kListBorder = 2;
// The space the batch list leaves before a cell's text, kept after it too.
const int kCellMargin = 6;
}  // namespace

// The window's place and size kept by the main window, or the defaults
// before any was kept.
static int geometry(MWindow *mwindow, int which) {
  const int defaults[] = {0, 0, 650, 500};
  MainSession *session = mwindow->session;
  // A kept width or height below 10 counts as never kept, and then all four values come from the
  // defaults, so place and size are not mixed from two sources. The index picks x, y, width or
  // height, in that order.
  if (!session || session->rwindow_w < 10 || session->rwindow_h < 10)
    return defaults[which];
  const int values[] = {session->rwindow_x, session->rwindow_y,
                        session->rwindow_w, session->rwindow_h};
  return values[which];
}

// The order is fixed by update_batches, which fills data[0] to data[6] to match, and by
// selection_changed, which treats column 0 as the on and off switch.
const char *RecordGUI::batch_titles[BATCH_COLUMNS] = {
    "On", "Path", "News", "Start time", "Duration", "Source", "Mode"};

// ---- Status ----

RecordStatusThread::RecordStatusThread(RecordGUI *gui)
    : Thread(1, 0, 0),
      gui(gui),
      input_lock(new Condition(0, "RecordStatusThread::input_lock")),
      value_lock(new Mutex("RecordStatusThread::value_lock")),
      new_position(-1),
      new_clipped(-1),
      new_dropped(-1),
      done(0) {}

// The flag is set before the wake-up: the thread normally sleeps on input_lock, and once woken it
// must find done set and leave. Without the unlock the join would wait for a thread that nobody
// wakes. The locks go last, when the thread can no longer use them.
RecordStatusThread::~RecordStatusThread() {
  store_shared(done, 1);
  input_lock->unlock();
  join();
  delete input_lock;
  delete value_lock;
}

// Leaves the newest value and wakes the thread. The caller waits at most for the short copy under
// value_lock, never for the window, so a capture thread can call this for each fragment.
void RecordStatusThread::update_position(double seconds) {
  value_lock->lock("RecordStatusThread::update_position");
  new_position = seconds;
  value_lock->unlock();
  input_lock->unlock();
}

void RecordStatusThread::update_clipped_samples(long count) {
  value_lock->lock("RecordStatusThread::update_clipped_samples");
  new_clipped = count;
  value_lock->unlock();
  input_lock->unlock();
}

void RecordStatusThread::update_dropped_frames(long count) {
  value_lock->lock("RecordStatusThread::update_dropped_frames");
  new_dropped = count;
  value_lock->unlock();
  input_lock->unlock();
}

// Takes the posted values as a set and marks them as used with -1, then draws with value_lock
// free. Values that come faster than they are drawn replace each other: if 3 and then 4 clipped
// fragments are posted before the thread wakes, just 4 is shown, and a further wake-up that finds
// -1 everywhere draws nothing.
void RecordStatusThread::run() {
  while (!load_shared(done)) {
    input_lock->lock("RecordStatusThread::run");
    // The wake-up may be the destructor's, which brings no values.
    if (load_shared(done)) break;
    value_lock->lock("RecordStatusThread::run");
    double position = new_position;
    long clipped = new_clipped;
    long dropped = new_dropped;
    new_position = -1;
    new_clipped = -1;
    new_dropped = -1;
    value_lock->unlock();
    // Zero is a real count, which a new run posts to reset the display, so -1 stands for no news.
    // An unchanged count is not drawn again.
    if (dropped >= 0 && dropped != gui->last_dropped) {
      gui->last_dropped = dropped;
      char text[64];
      snprintf(text, sizeof(text), "%ld", dropped);
      gui->lock_window("RecordStatusThread::run 1");
      if (gui->dropped_title) gui->dropped_title->update(text);
      gui->unlock_window();
    }
    if (position >= 0) {
      // Both calls lock the window themselves, so it is not locked here.
      gui->update_title(gui->position_title, position);
      gui->update_labels(position);
    }
    if (clipped >= 0 && clipped != gui->last_clipped) {
      gui->last_clipped = clipped;
      char text[64];
      snprintf(text, sizeof(text), "%ld", clipped);
      gui->lock_window("RecordStatusThread::run 2");
      if (gui->clipped_title) gui->clipped_title->update(text);
      gui->unlock_window();
    }
  }
}

// ---- Questions ----

RecordQuestionThread::RecordQuestionThread(RecordGUI *gui, const char *text)
    : Thread(1, 0, 0),
      gui(gui),
      text(text),
      question_lock(new Mutex("RecordQuestionThread::question_lock")),
      question(nullptr),
      ok(0) {}

// An open question is cancelled so that run_window returns and the thread can end. question_lock
// keeps the window from being deleted between the test and set_done, and it must be released
// before the join, because run takes it once more to delete the window.
RecordQuestionThread::~RecordQuestionThread() {
  question_lock->lock("RecordQuestionThread::~RecordQuestionThread");
  if (question) {
    question->lock_window("RecordQuestionThread::~RecordQuestionThread");
    question->set_done(QUESTION_CANCEL);
    question->unlock_window();
  }
  question_lock->unlock();
  join();
  delete question_lock;
}

void RecordQuestionThread::ask(int ok) {
  // Stored before the running test, so the latest request counts: pressing Cancel while the
  // question raised by OK is still open makes a yes quit without pasting.
  this->ok = ok;
  if (running()) return;
  // The thread of an earlier question has finished but must still be joined before it can be
  // started again.
  join();
  start();
}

// The window is made and deleted under question_lock, so the destructor sees either no question or
// a complete one. The wait for the answer is outside the lock, or the destructor could not get in
// to cancel it. Anything but yes ends the thread without effect.
void RecordQuestionThread::run() {
  question_lock->lock("RecordQuestionThread::run 1");
  question = new QuestionWindow(gui->mwindow);
  question->create_objects(text, 0);
  question_lock->unlock();
  int result = question->run_window();
  question_lock->lock("RecordQuestionThread::run 2");
  delete question;
  question = nullptr;
  question_lock->unlock();
  if (result == QUESTION_YES) answered_yes();
}

EndRecordThread::EndRecordThread(RecordGUI *gui)
    : RecordQuestionThread(gui, _("Interrupt recording in progress?")) {}

// Runs on the question's thread, so the window has to be locked. The result is coded as in
// end_request: 0 for OK, 1 for Cancel.
void EndRecordThread::answered_yes() {
  gui->lock_window("EndRecordThread::answered_yes");
  gui->set_done(ok ? 0 : 1);
  gui->unlock_window();
}

RecordStartoverThread::RecordStartoverThread(RecordGUI *gui)
    : RecordQuestionThread(gui, _("Rewind batch and overwrite?")) {}

// Called on the question's thread with no window lock held, so the window stays usable while
// Record rewinds.
void RecordStartoverThread::answered_yes() { gui->record->start_over(); }

// ---- Widgets ----

RecordGUIBatches::RecordGUIBatches(RecordGUI *gui, int x, int y, int w, int h)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, gui->data,
                 (char **)RecordGUI::batch_titles, gui->column_width,
                 BATCH_COLUMNS, 0, 0, LISTBOX_SINGLE, ICON_LEFT, 1),
      gui(gui) {}

int RecordGUIBatches::selection_changed() {
  int number = get_selection_number(0, 0);
  // Nothing is selected, so the editing batch stays as it is.
  if (number < 0) return 1;
  Record *record = gui->record;
  // A click on the first column switches the batch on or off as well.
  if (get_cursor_x() < gui->column_width[0] && number < record->batches.total) {
    Batch *batch = record->batches.values[number];
    // The click toggles the batch and also makes it the editing batch below; the rebuild then
    // shows both the new mark and the new selection.
    record->set_enabled(batch, !batch->enabled);
  }
  record->change_editing_batch(number);
  gui->update_batches();
  return 1;
}

// The widths are copied back because update_batches hands column_width to the list at every
// refresh; without the copy the next refresh would undo the user's change. save_defaults keeps the
// same array.
int RecordGUIBatches::column_resize_event() {
  for (int i = 0; i < BATCH_COLUMNS; i++)
    gui->column_width[i] = get_column_width(i, 1);
  return 1;
}

RecordPath::RecordPath(RecordGUI *gui, int x, int y)
    : GX_TextBox(x, y, 200, 1,
                 gui->record->get_editing_batch()->get_current_asset()->path, 1,
                 MEDIUMFONT),
      gui(gui) {}

int RecordPath::handle_event() {
  Batch *batch = gui->record->get_editing_batch();
  gui->record->set_path(batch, get_text());
  // Worked out after the path is set and before the rows are rebuilt, since update_batches just
  // copies batch->news into its column.
  batch->calculate_news();
  gui->update_batches();
  return 1;
}

// The entry holds pointers to the batch's own day and time, so it belongs to one batch until
// update_batch_tools points it at another.
RecordStart::RecordStart(RecordGUI *gui, int x, int y)
    : TimeEntry(gui, x, y, &gui->record->get_editing_batch()->start_day,
                &gui->record->get_editing_batch()->start_time, TIME_HH_MM_SS),
      gui(gui) {
  lock = gui->record->batch_lock;
}

int RecordStart::handle_event() {
  gui->update_batches();
  return 1;
}

RecordDuration::RecordDuration(RecordGUI *gui, int x, int y)
    : TimeEntry(gui, x, y, nullptr, &gui->record->get_editing_batch()->duration,
                TIME_H_MM_SS),
      gui(gui) {
  // The audio capture reads the duration under this lock for each fragment, while the entry may be
  // changing it.
  lock = gui->record->batch_lock;
}

int RecordDuration::handle_event() {
  gui->update_batches();
  return 1;
}

// Starts with empty text and possibly an empty list; update_batch_sources fills in both at the end
// of create_objects.
RecordSource::RecordSource(RecordGUI *gui, int x, int y)
    : GX_PopupTextBox(gui, &gui->sources, "", x, y, 200, 200), gui(gui) {}

// The position in the popup serves directly as the channel number, which holds because
// update_batch_sources adds the channels in the order of the channel list. A number outside the
// list changes no channel.
int RecordSource::handle_event() {
  int number = get_number();
  Batch *batch = gui->record->get_editing_batch();
  if (batch && number >= 0 && number < gui->sources.total) {
    gui->record->batch_lock->lock("RecordSource::handle_event");
    batch->channel = number;
    gui->record->batch_lock->unlock();
    if (gui->record->channeldb)
      gui->record->set_channel(gui->record->channeldb->get(number));
    // The monitor's picker follows; the two window locks are never held
    // together.
    gui->unlock_window();
    gui->record->update_channel_picker();
    gui->lock_window("RecordSource::handle_event");
  }
  gui->update_batches();
  return 1;
}

RecordMode::RecordMode(RecordGUI *gui, int x, int y)
    : GX_PopupTextBox(
          gui, &gui->modes,
          Batch::mode_to_text(gui->record->get_editing_batch()->record_mode), x,
          y, 200, 100),
      gui(gui) {}

int RecordMode::handle_event() {
  Record *record = gui->record;
  // The audio capture reads the mode under this lock to decide whether the duration ends the
  // batch, so a change made during a recording counts from its next fragment.
  record->batch_lock->lock("RecordMode::handle_event");
  record->get_editing_batch()->record_mode = Batch::text_to_mode(get_text());
  record->batch_lock->unlock();
  gui->update_batches();
  return 1;
}

// The action is the button's index in the table in create_objects, and handle_event switches on
// it: 0 activates, 1 starts, 2 deletes, 3 makes a new batch and 4 sets a label. The table and the
// switch must change together.
RecordGUIBatchButton::RecordGUIBatchButton(RecordGUI *gui, int x, int y,
                                           const char *text,
                                           const char *tooltip, int action)
    : GX_GenericButton(x, y, text), gui(gui), action(action) {
  if (tooltip) set_tooltip(tooltip);
  if (action == 4) set_underline(0);
}

// Just the label button has a key, matching its underlined first letter. Returning 0 leaves the
// key untaken.
int RecordGUIBatchButton::keypress_event() {
  if (action == 4 && get_keypress() == 'l') return handle_event();
  return 0;
}

int RecordGUIBatchButton::handle_event() {
  Record *record = gui->record;
  switch (action) {
    case 0:
      // Activating stops a recording and waits for its engine, which
      // locks this window as the take ends.
      gui->unlock_window();
      record->activate_batch(record->editing_batch, 1);
      gui->lock_window("RecordGUIActivateBatch::handle_event");
      break;
    case 1:
      // Starting waits for threads that lock this window.
      gui->unlock_window();
      record->start_recording(RECORD_BATCHES);
      gui->lock_window("RecordGUIStartBatches::handle_event");
      break;
    case 2:
      // Deleting the current batch activates another one: the same wait.
      gui->unlock_window();
      record->delete_batch();
      gui->lock_window("RecordGUIDeleteBatch::handle_event");
      gui->update_batches();
      break;
    case 3:
      // Stays under the window lock, which keeps the status thread in update_labels from looking
      // up the current batch while the list of batches changes.
      record->new_batch();
      gui->update_batches();
      break;
    case 4:
      record->toggle_label();
      break;
  }
  return 1;
}

// The box works on a flag in Record through the pointer, so the flag must outlive the window's
// widgets.
RecordGUIToggle::RecordGUIToggle(RecordGUI *gui, int x, int y, int *value,
                                 const char *text, const char *tooltip,
                                 int shows_monitor)
    : GX_CheckBox(x, y, *value, text),
      gui(gui),
      value(value),
      shows_monitor(shows_monitor) {
  if (tooltip) set_tooltip(tooltip);
}

int RecordGUIToggle::handle_event() {
  // Capture threads read these flags while they run, hence the shared store: the audio capture
  // looks at monitor_audio again for each fragment.
  store_shared(*value, get_value());
  RecordMonitor *monitor = gui->record->video_monitor;
  // Switching a monitor on also brings up its window; switching it off leaves the window as it is.
  if (shows_monitor && get_value() && monitor) {
    // The two window locks are never held together.
    gui->unlock_window();
    monitor->show();
    gui->lock_window("RecordGUIToggle::handle_event");
    gui->record->monitor_open = 1;
  }
  return 1;
}

RecordGUIOK::RecordGUIOK(RecordGUI *gui) : GX_OKButton(gui), gui(gui) {
  set_tooltip(_("Quit and paste into project."));
}

int RecordGUIOK::handle_event() {
  gui->end_request(1);
  return 1;
}

RecordGUICancel::RecordGUICancel(RecordGUI *gui)
    : GX_CancelButton(gui), gui(gui) {
  set_tooltip(_("Quit without pasting into project."));
}

int RecordGUICancel::handle_event() {
  gui->end_request(0);
  return 1;
}

// ---- The window ----

RecordGUI::RecordGUI(MWindow *mwindow, Record *record)
    : GX_Window(_("Vizavuv: Recording"), geometry(mwindow, 0),
                geometry(mwindow, 1), geometry(mwindow, 2),
                geometry(mwindow, 3), 10, 10, 1, 0, 1),
      mwindow(mwindow),
      record(record),
      flash_color(0xff0000),
      last_clipped(0),
      last_dropped(0),
      ok_h(0),
      path(nullptr),
      start(nullptr),
      duration(nullptr),
      mode(nullptr),
      source(nullptr),
      transport(nullptr),
      batch_list(nullptr),
      position_title(nullptr),
      prev_label_title(nullptr),
      clipped_title(nullptr),
      dropped_title(nullptr),
      fill_frames(nullptr),
      monitor_video(nullptr),
      monitor_audio(nullptr),
      load_mode(nullptr),
      status_thread(nullptr),
      end_thread(nullptr),
      startover_thread(nullptr) {
  for (int i = 0; i < BATCH_COLUMNS; i++) column_width[i] = kDefaultWidths[i];
  for (int i = 0; i < 5; i++) batch_buttons[i] = nullptr;
}

RecordGUI::~RecordGUI() {
  // Goes first because the thread draws into the titles and locks the window; its destructor joins
  // it. The window lock must be free here, or a thread waiting for it would never end and the join
  // would not return.
  delete status_thread;
  delete source;
  delete mode;
  delete startover_thread;
  delete end_thread;
  delete start;
  delete duration;
  delete load_mode;
  delete transport;
  // The list items are deleted after the source and mode popups, which were built on the sources
  // and modes lists.
  for (int i = 0; i < BATCH_COLUMNS; i++) data[i].remove_all_objects();
  modes.remove_all_objects();
  sources.remove_all_objects();
}

// Has to run before create_objects, which sizes the window and the batch list from these widths.
void RecordGUI::load_defaults() {
  char key[64];
  for (int i = 0; i < BATCH_COLUMNS; i++) {
    snprintf(key, sizeof(key), "BATCH_COLUMNWIDTH_%d", i);
    column_width[i] = mwindow->defaults->get(key, kDefaultWidths[i]);
  }
  // A start day and time is wider than the default width: the column, as
  // an earlier run kept it too, shows the widest whole.
  int start_w = start_time_width();
  // A kept width of 100 with a needed width of 140 becomes 140; a wider column is left alone.
  if (column_width[3] < start_w) column_width[3] = start_w;
}

// Measures the widest text a start time cell could hold in the current font, for every day name.
// If 8 is the widest digit, the time measured is 88:88:88.888, which is no real time but a bound
// for all of them.
int RecordGUI::start_time_width() {
  // The widest digit in every place of the widest time of day.
  char digit[2] = "0", widest = '0';
  int digit_w = 0;
  for (char c = '0'; c <= '9'; c++) {
    digit[0] = c;
    int w = get_text_width(MEDIUMFONT, digit);
    // On a tie the earlier digit stays, so a font with equal digits measures plain zeros.
    if (w > digit_w) {
      digit_w = w;
      widest = c;
    }
  }
  std::string time = "00:00:00.000";
  for (char &c : time)
    if (c == '0') c = widest;
  int text_w = 0;
  for (int day = 0; day < TIMEENTRY_DAYS; day++) {
    std::string text = std::string(TimeEntry::day_table[day]) + " " + time;
    int w = get_text_width(MEDIUMFONT, text.c_str());
    if (w > text_w) text_w = w;
  }
  // The margin counts twice, once before and once after the text, which adds 12 in all.
  return text_w + 2 * kCellMargin;
}

void RecordGUI::save_defaults() {
  char key[64];
  // Stores the same keys load_defaults reads, including a start time column that was widened
  // there.
  for (int i = 0; i < BATCH_COLUMNS; i++) {
    snprintf(key, sizeof(key), "BATCH_COLUMNWIDTH_%d", i);
    mwindow->defaults->update(key, column_width[i]);
  }
}

void RecordGUI::create_objects() {
  Asset *format = record->record_format;
  flash_color = 0xff0000;
  status_thread = new RecordStatusThread(this);
  // Runs before the titles exist; until they are made, the thread finds null pointers and skips
  // them.
  status_thread->start();

  // Fills the column data before the list widget is made from it. With no list yet, update_batches
  // returns after filling the data.
  update_batches();
  modes.append(new GX_ListBoxItem(Batch::mode_to_text(RECORD_UNTIMED)));
  modes.append(new GX_ListBoxItem(Batch::mode_to_text(RECORD_TIMED)));

  // The row pitch is the taller of a text box and a line of text, plus 5. At a pitch of 30 the six
  // rows start at 10, 40, 70, 100, 130 and 160, and the widgets below use the same steps to line
  // up with their titles.
  int p = GX_TextBox::calculate_h(this, MEDIUMFONT, 1, 1);
  if (get_text_height(MEDIUMFONT) > p) p = get_text_height(MEDIUMFONT);
  p += 5;
  const char *left[] = {_("Path:"),   _("Start time:"), _("Duration time:"),
                        _("Source:"), _("Mode:"),       _("Transport:")};
  int x1 = 0;
  for (int k = 0; k < 6; k++) {
    add_subwindow(new GX_Title(10, 10 + k * p, left[k]));
    int w = get_text_width(MEDIUMFONT, left[k]);
    if (w > x1) x1 = w;
  }
  // Titles begin at 10, so adding 20 leaves a gap of 10: a widest title of 90 ends at 100 and the
  // fields start at 110.
  x1 += 20;
  // This and the next widgets read the editing batch in their constructors, so a batch must exist
  // before the window is built.
  add_subwindow(path = new RecordPath(this, x1, 10));
  int widest = path->get_w();
  start = new RecordStart(this, x1, 10 + p);
  start->create_objects();
  duration = new RecordDuration(this, x1, 10 + 2 * p);
  duration->create_objects();
  source = new RecordSource(this, x1, 10 + 3 * p);
  source->create_objects();
  mode = new RecordMode(this, x1, 10 + 4 * p);
  mode->create_objects();
  transport = new RecordTransport(mwindow, record, this, x1, 10 + 5 * p);
  transport->create_objects();
  if (transport->get_w() > widest) widest = transport->get_w();
  if (mode->get_w() > widest) widest = mode->get_w();
  int left_bottom = 10 + 5 * p + transport->get_h();

  int x2 = x1 + widest + 10;
  int th = get_text_height(MEDIUMFONT) + 5;
  char text[256];
  // One line of the format column. A slot marks a value that changes while recording and receives
  // its title, so that it can be updated later; a null slot means fixed text.
  struct Row {
    const char *title;
    std::string value;
    GX_Title **slot;
  };
  std::vector<Row> rows;
  rows.push_back({_("Format:"), File::formattostr(format->format), nullptr});
  // The rows follow the tracks being recorded. Without audio clipped_title stays null, and without
  // video dropped_title does, which is why the status thread tests them before use.
  if (format->audio_data) {
    rows.push_back(
        {_("Audio compression:"), File::bitstostr(format->bits), nullptr});
    snprintf(text, sizeof(text), "%d", format->sample_rate);
    rows.push_back({_("Samplerate:"), text, nullptr});
    rows.push_back({_("Clipped samples:"), "0", &clipped_title});
  }
  if (format->video_data) {
    rows.push_back({_("Video compression:"),
                    FileMOV::compressiontostr(format->vcodec), nullptr});
    snprintf(text, sizeof(text), "%.2f", format->frame_rate);
    rows.push_back({_("Framerate:"), text, nullptr});
    rows.push_back({_("Frames behind:"), "0", &dropped_title});
  }
  rows.push_back({_("Position:"), "", &position_title});
  rows.push_back({_("Prev label:"), _("None"), &prev_label_title});
  int x3 = 0;
  // All rows are measured before any is placed, since the value column starts to the right of the
  // widest title.
  for (auto &row : rows) {
    int w = get_text_width(MEDIUMFONT, row.title);
    if (w > x3) x3 = w;
  }
  x3 += x2 + 10;
  int values_w = 0;
  for (auto &row : rows) {
    int w = get_text_width(MEDIUMFONT, row.value.c_str());
    if (w > values_w) values_w = w;
  }
  // Comes before the widgets below that take their place or width from get_w(), so they are laid
  // out for the final width.
  fit_width(x3 + values_w + 10);
  int y = 10;
  for (auto &row : rows) {
    add_subwindow(new GX_Title(x2, y, row.title));
    GX_Title *value = new GX_Title(x3, y, row.value.c_str(), MEDIUMFONT,
                                   row.slot ? kLiveColor : kFixedColor);
    add_subwindow(value);
    if (row.slot) *row.slot = value;
    y += th;
  }
  // The lower part starts under whichever column reaches further down.
  y = (y > left_bottom ? y : left_bottom) + 5;

  GX_Title *batches_title = new GX_Title(10, y, _("Batches:"));
  add_subwindow(batches_title);
  int x = 10 + batches_title->get_w() + 5;
  struct ButtonSpec {
    const char *text, *tooltip;
  } buttons[] = {
      {_("Activate"), _("Make the highlighted\nclip active.")},
      {_("Start"), _("Start batch recording\nfrom the current position.")},
      {_("Delete"), _("Delete clip.")},
      {_("New"), _("Create new clip.")},
      {_("Label"), nullptr}};
  int button_h = 0;
  for (int i = 0; i < 5; i++) {
    RecordGUIBatchButton *button = new RecordGUIBatchButton(
        this, x, y, buttons[i].text, buttons[i].tooltip, i);
    add_subwindow(batch_buttons[i] = button);
    x += button->get_w();
    button_h = button->get_h();
  }
  y += button_h + 5;
  int toggle_x = 10, toggle_h = 0;
  // Each toggle is made just for a track the format has; the others stay null, as
  // update_monitor_toggles expects.
  if (format->video_data) {
    add_subwindow(fill_frames = new RecordGUIToggle(
                      this, toggle_x, y, &record->fill_dropped,
                      _("Fill frames"), _("Write extra frames when behind.")));
    toggle_x += fill_frames->get_w() + 15;
    add_subwindow(monitor_video = new RecordGUIToggle(
                      this, toggle_x, y, &record->monitor_video,
                      _("Monitor video"), nullptr, 1));
    toggle_x += monitor_video->get_w() + 5;
    toggle_h = monitor_video->get_h();
  }
  if (format->audio_data) {
    add_subwindow(monitor_audio = new RecordGUIToggle(
                      this, toggle_x, y, &record->monitor_audio,
                      _("Monitor audio"), nullptr, 1));
    toggle_x += monitor_audio->get_w() + 5;
    toggle_h = monitor_audio->get_h();
  }
  if (toggle_h) y += toggle_h + 5;

  RecordGUIOK *ok = new RecordGUIOK(this);
  add_subwindow(ok);
  // Placed provisionally at the list's top and moved below the list once its height is known.
  load_mode =
      new LoadMode(mwindow, this, get_w() / 2 - 150, y, &record->load_mode, 1);
  load_mode->create_objects();
  // The list gets the height left over: in a window 500 high with the list at 260 and a bottom
  // part of 60, that is 500 - 260 - 60 - 10 = 170. In a very low window it keeps 50.
  int list_h = get_h() - y - bottom_h(ok->get_h()) - 10;
  if (list_h < 50) list_h = 50;
  add_subwindow(batch_list =
                    new RecordGUIBatches(this, 10, y, get_w() - 20, list_h));
  load_mode->reposition_window(get_w() / 2 - 150, y + list_h + 5);
  end_thread = new EndRecordThread(this);
  add_subwindow(new RecordGUICancel(this));
  startover_thread = new RecordStartoverThread(this);
  // Now that both the popup and the list exist, this fills in the sources, shows the editing
  // batch's channel and selects its row.
  update_batch_sources();
}

// Widens the window to the larger of the format column's right edge and the batch list's need, and
// never narrows it.
void RecordGUI::fit_width(int values_right) {
  // The format's names and every column of the batch list show their whole
  // text: the list's columns and its border fit between the margins.
  int columns_w = 0;
  for (int i = 0; i < BATCH_COLUMNS; i++) columns_w += column_width[i];
  // With the default column widths this is 700 + 20 + 4 = 724, so a window 650 wide grows by 74.
  int need = columns_w + 20 + 2 * kListBorder;
  if (values_right > need) need = values_right;
  int old_w = get_w();
  if (old_w >= need) return;
  resize_window(need, get_h());
  MainSession *session = mwindow->session;
  if (!session) return;
  // A monitor kept to the right of this window moves with its edge and
  // keeps its right edge where it was.
  int grown = get_w() - old_w;
  // With the window at x 0 growing from 650 to 724, a monitor kept at 660 and 400 wide moves to
  // 734 and becomes 326 wide. If less than 150 would remain, it moves and keeps its width.
  if (session->rmonitor_x >= get_x() + old_w) {
    session->rmonitor_x += grown;
    if (session->rmonitor_w - grown >= 150) session->rmonitor_w -= grown;
  }
  // Records the new width, so that geometry gives the widened window next time.
  session->rwindow_w = get_w();
}

int RecordGUI::bottom_h(int ok_h) {
  // A nonzero height is remembered, and zero asks for the remembered one: create_objects passes
  // the OK button's height once and resize_event then passes 0.
  if (ok_h) this->ok_h = ok_h;
  // The load mode puts its title above its text box.
  int h = get_text_height(MEDIUMFONT) + LoadMode::calculate_h(this) + 5;
  return (h > this->ok_h ? h : this->ok_h) + 5;
}

// Rebuilds every cell from the batches, so no row is ever patched in place. The current batch, the
// one the engine records into, is shown in red, while the selected row is the editing batch; the
// two may differ. The caller holds the window lock once the window is running.
void RecordGUI::update_batches() {
  int selected = batch_list ? record->editing_batch : -1;
  for (int i = 0; i < BATCH_COLUMNS; i++) data[i].remove_all_objects();
  char text[1024], start_text[64];
  for (int i = 0; i < record->batches.total; i++) {
    Batch *batch = record->batches.values[i];
    int color = i == record->current_batch ? 0xff0000 : 0;
    data[0].append(new GX_ListBoxItem(batch->enabled ? "X" : " ", color));
    data[1].append(new GX_ListBoxItem(batch->get_current_asset()->path, color));
    data[2].append(new GX_ListBoxItem(batch->news, 0xff0000));
    // A start day outside the day table is shown as its first entry instead of indexing past it;
    // the batch itself is not changed.
    int day = batch->start_day >= 0 && batch->start_day < TIMEENTRY_DAYS
                  ? batch->start_day
                  : 0;
    Units::totext(start_text, batch->start_time, TIME_HMS, 0, 0, 0);
    snprintf(text, sizeof(text), "%s %s", TimeEntry::day_table[day],
             start_text);
    data[3].append(new GX_ListBoxItem(text, color));
    Units::totext(text, batch->duration, TIME_HMS, 0, 0, 0);
    data[4].append(new GX_ListBoxItem(text, color));
    Channel *channel =
        record->channeldb ? record->channeldb->get(batch->channel) : nullptr;
    data[5].append(
        new GX_ListBoxItem(channel ? channel->title : _("None"), color));
    data[6].append(
        new GX_ListBoxItem(Batch::mode_to_text(batch->record_mode), color));
  }
  if (!batch_list) return;
  // The new items carry no selection, so it is set again in every column. The range test covers an
  // editing index with no row.
  if (selected >= 0 && selected < record->batches.total)
    for (int i = 0; i < BATCH_COLUMNS; i++)
      data[i].values[selected]->set_selected(1);
  // The current scroll position is passed back, so a refresh does not move the list under the
  // user.
  batch_list->update(data, (char **)batch_titles, column_width, BATCH_COLUMNS,
                     batch_list->get_xposition(), batch_list->get_yposition(),
                     selected, 1);
}

// Keeps popup entry i equal to channel i, which RecordSource relies on. Called with the window
// lock held, also after the channel list was edited in the monitor; without a channel list the
// popup is empty.
void RecordGUI::update_batch_sources() {
  sources.remove_all_objects();
  for (int i = 0; record->channeldb && i < record->channeldb->size(); i++)
    sources.append(new GX_ListBoxItem(record->channeldb->get(i)->title));
  if (source) {
    source->update_list(&sources);
    Batch *batch = record->get_editing_batch();
    Channel *channel = batch && record->channeldb
                           ? record->channeldb->get(batch->channel)
                           : nullptr;
    source->update(channel ? channel->title : "");
  }
  update_batches();
}

// Must follow a change of the editing batch: start and duration edit through pointers, and until
// they are moved to the new batch's fields they would go on writing to the earlier batch.
void RecordGUI::update_batch_tools() {
  Batch *batch = record->get_editing_batch();
  // The path box is made before the other fields, so a null path means that none of them exists
  // yet.
  if (!batch || !path) return;
  path->update(batch->get_current_asset()->path);
  start->update(&batch->start_day, &batch->start_time);
  duration->update(nullptr, &batch->duration);
  mode->update(Batch::mode_to_text(batch->record_mode));
  flush();
}

void RecordGUI::flash_batch() {
  int current = record->current_batch;
  // The rows may not include the current batch, for example before the first update_batches.
  if (current < 0 || current >= data[0].total) return;
  // Alternates between red and green with each call. The colour starts at red, so the first call
  // turns the row green; the next update_batches paints it red again.
  flash_color = flash_color == 0xff0000 ? 0x00ff00 : 0xff0000;
  for (int i = 0; i < BATCH_COLUMNS; i++)
    data[i].values[current]->set_color(flash_color);
  if (batch_list)
    batch_list->update(data, (char **)batch_titles, column_width, BATCH_COLUMNS,
                       batch_list->get_xposition(), batch_list->get_yposition(),
                       record->editing_batch, 1);
}

void RecordGUI::update_position(double seconds) {
  // The thread is null until create_objects has run, and a value that comes earlier is dropped.
  if (status_thread) status_thread->update_position(seconds);
}

void RecordGUI::update_clipped_samples(long count) {
  if (status_thread) status_thread->update_clipped_samples(count);
}

void RecordGUI::update_dropped_frames(long count) {
  if (status_thread) status_thread->update_dropped_frames(count);
}

void RecordGUI::update_monitor_toggles() {
  // The flags can change without a click on the boxes, so the boxes are set from the flags here.
  if (monitor_video) monitor_video->update(load_shared(record->monitor_video));
  if (monitor_audio) monitor_audio->update(load_shared(record->monitor_audio));
}

void RecordGUI::update_labels(double position) {
  // The batches are added, deleted and activated under this window's lock:
  // the current batch is read under it too, or the status thread could
  // read a batch the window's thread is deleting.
  lock_window("RecordGUI::update_labels");
  Batch *batch = record->get_current_batch();
  // No current batch and a negative answer from the label search are treated alike and shown as a
  // dash.
  double prev = batch ? batch->labels.get_prev_label(position) : -1;
  if (prev < 0) {
    if (prev_label_title) prev_label_title->update("-");
  } else {
    // update_title locks the window again while it is held here, so this depends on the window
    // lock nesting within one thread.
    update_title(prev_label_title, prev);
  }
  unlock_window();
}

// Locks the window itself, so it can be called from the status thread. Negative seconds stand for
// no time and show a dash.
void RecordGUI::update_title(GX_Title *title, double seconds) {
  char text[64];
  if (seconds < 0)
    snprintf(text, sizeof(text), "-");
  else
    Units::totext(text, seconds, TIME_HMS, 0, 0, 0);
  lock_window("RecordGUI::update_title");
  if (title) title->update(text);
  unlock_window();
}

// An idle window closes at once with 0 for OK or 1 for Cancel. During a recording the question is
// raised and this returns without waiting, so the window goes on handling events until the answer
// comes.
void RecordGUI::end_request(int ok) {
  if (!record->is_recording()) {
    set_done(ok ? 0 : 1);
    return;
  }
  end_thread->ask(ok);
}

// RecordStartoverThread makes no use of the ok value, so the 0 has no effect.
void RecordGUI::start_over() { startover_thread->ask(0); }

int RecordGUI::keypress_event() {
  // Keys go to the transport; before it exists they are left untaken.
  return transport ? transport->keypress_event() : 0;
}

int RecordGUI::resize_event(int w, int h) {
  // Stored at every resize, so geometry can open the next recording window with the same place and
  // size.
  if (mwindow->session) {
    mwindow->session->rwindow_x = get_x();
    mwindow->session->rwindow_y = get_y();
    mwindow->session->rwindow_w = w;
    mwindow->session->rwindow_h = h;
  }
  if (batch_list) {
    // The list takes up the whole change in height. With the list at 260 and a bottom part of 60,
    // a window 600 high gives it 270, and the load mode moves to stay 5 below it.
    int list_h = h - batch_list->get_y() - bottom_h(0) - 10;
    if (list_h < 50) list_h = 50;
    batch_list->reposition_window(batch_list->get_x(), batch_list->get_y(),
                                  w - 20, list_h);
    if (load_mode)
      load_mode->reposition_window(w / 2 - 150,
                                   batch_list->get_y() + list_h + 5);
  }
  flash();
  return 1;
}

// A move stores just the place; the kept size stays as the last resize or fit_width left it.
int RecordGUI::translation_event() {
  if (mwindow->session) {
    mwindow->session->rwindow_x = get_x();
    mwindow->session->rwindow_y = get_y();
  }
  return 0;
}
