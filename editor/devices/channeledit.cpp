/*
 * Runs the channel list editor and the dialogs opened from it: one channel, the picture controls,
 * and a scan with its confirmation. The list window works on new_channels, a copy that replaces
 * the real list when the window ends with 0. Changes to a channel's tuning reach the device at
 * once through the ChannelPicker, while the channel itself is written when its dialog is accepted.
 * The list, channel and picture threads follow one scheme: in_progress tells that a window is
 * open, window_lock guards the pointer to it, and completion is held from opening until run has
 * deleted it. The scan adds channels from its own thread, under the list window's lock.
 */
#include "editor/devices/channeledit.h"

#include <ctype.h>
#include <libintl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/channelpicker.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// ---- Editor thread ----

ChannelEditThread::ChannelEditThread(ChannelPicker *channel_picker,
                                     ChannelDB *channeldb)
    : Thread(1, 0, 0),
      completion(new Condition(1, "ChannelEditThread::completion")),
      in_progress(0),
      current_channel(0),
      channel_picker(channel_picker),
      channeldb(channeldb),
      new_channels(new ChannelDB),
      window(nullptr),
      scan_thread(nullptr),
      window_lock(new Mutex("ChannelEditThread::window_lock")) {}

ChannelEditThread::~ChannelEditThread() {
  // The owner closes the editor without holding its window's lock: a
  // cancelled editor may tell the owner's window. A scan ends with the
  // editor, so none runs here.
  close_threads();
  // close_threads returns once completion is released, but run still writes in_progress after
  // that. Joining keeps the members alive until the thread has really finished.
  join();
  delete scan_thread;
  delete new_channels;
  delete completion;
  delete window_lock;
}

// Opens the editor, or raises the window when one is already open. The window is built on the
// calling thread and then handed to run.
void ChannelEditThread::start_editor() {
  if (in_progress) {
    window_lock->lock("ChannelEditThread::run");
    if (window) {
      window->lock_window("ChannelEditThread::run");
      window->raise_window(1);
      window->unlock_window();
    }
    window_lock->unlock();
    return;
  }
  // The run of an editor closed before is over; collect it first.
  join();
  in_progress = 1;
  completion->lock("ChannelEditThread::start_editor");
  // Edits, moves and deletions are made on this copy, so cancelling needs no undo of the list.
  new_channels->copy_from(channeldb);
  current_channel = channel_picker->get_current_channel_number();
  int x = 0, y = 0;
  {
    GX_DisplayInfo info;
    // The window is 350 wide, so it opens with the cursor near its right side: a cursor at 1000
    // puts the left edge at 670 and the right edge at 1020.
    x = info.get_abs_cursor_x() - 330;
    y = info.get_abs_cursor_y();
  }
  // Held until the window is complete, so that close_threads on another thread finds either no
  // window or a finished one.
  window_lock->lock("ChannelEditThread::start_editor");
  window = new ChannelEditWindow(this, channel_picker, x, y);
  window->create_objects();
  window_lock->unlock();
  Thread::start();
}

void ChannelEditThread::run() {
  int result = window->run_window();
  // A scan never outlives the window it fills.
  if (scan_thread) scan_thread->stop();
  // A result of 0 accepts the edited copy; anything else leaves the real list as it was. The
  // picker's list is shown in another window, whose lock is needed to redraw it.
  if (!result) {
    channeldb->copy_from(new_channels);
    GX_WindowBase *parent = channel_picker->get_subwindow();
    parent->lock_window("ChannelEditThread::run");
    channel_picker->update_channel_list();
    parent->unlock_window();
  }
  // Told of both outcomes, and after the list has been replaced, so an accepted result finds the
  // new channels in place.
  channel_picker->handle_channel_edit(result);
  // The dialogs are ended while the list window is still whole. A cancelled new channel is taken
  // out of this window's list by the dialog's own thread, which would otherwise work on a window
  // being deleted.
  window->edit_thread->close_threads();
  window->picture_thread->close_threads();
  window_lock->lock("ChannelEditThread::run");
  delete window;
  window = nullptr;
  window_lock->unlock();
  completion->unlock();
  in_progress = 0;
}

// Cancels the editor and waits until its window is gone. Do not call it with the list window's
// lock held: it waits for the channel dialog, whose thread may need that lock to finish.
void ChannelEditThread::close_threads() {
  if (!in_progress) return;
  window_lock->lock("ChannelEditThread::close_threads");
  if (window) {
    window->edit_thread->close_threads();
    window->picture_thread->close_threads();
    window->set_done(1);
  }
  // Released before the wait, since run takes window_lock to delete the window and the two threads
  // would otherwise block each other.
  window_lock->unlock();
  // Blocks until run releases completion, then gives it straight back so that the next
  // start_editor can take it.
  completion->lock("ChannelEditThread::close_threads");
  completion->unlock();
}

const char *ChannelEditThread::value_to_freqtable(int value) {
  const char *text = freqtable_text(value);
  return text ? _(text) : "";
}

const char *ChannelEditThread::value_to_norm(int value) {
  const char *text = norm_text(value);
  return text ? _(text) : "";
}

// The text belongs to the picker's input list and is good for as long as that entry lives. A
// number outside the list, or no list at all, gives the word for none.
const char *ChannelEditThread::value_to_input(int value) {
  ArrayList<Channel *> *inputs = channel_picker->get_video_inputs();
  if (!inputs || value < 0 || value >= inputs->total) return _("None");
  return inputs->values[value]->device_name;
}

// ---- Editor window ----

ChannelEditList::ChannelEditList(ChannelEditWindow *window, int x, int y, int w,
                                 int h)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, &window->channel_list),
      window(window) {}

int ChannelEditList::handle_event() {
  window->edit_channel();
  return 1;
}

ChannelEditButton::ChannelEditButton(ChannelEditWindow *window, int x, int y,
                                     const char *text, int action)
    : GX_GenericButton(x, y, text), window(window), action(action) {}

int ChannelEditButton::handle_event() {
  // May be a number without a channel behind it when nothing is selected. The actions that use a
  // selection test it themselves, select and edit through the null that ChannelDB::get returns.
  int n = window->selected();
  switch (action) {
    case CHANNELEDIT_SELECT:
      window->change_channel_from_list(n);
      break;
    case CHANNELEDIT_ADD:
      window->add_channel();
      break;
    case CHANNELEDIT_EDIT:
      window->edit_channel();
      break;
    case CHANNELEDIT_UP:
      window->move_channel_up();
      break;
    case CHANNELEDIT_DOWN:
      window->move_channel_down();
      break;
    case CHANNELEDIT_SORT:
      window->sort();
      break;
    case CHANNELEDIT_SCAN:
      window->scan_confirm();
      break;
    case CHANNELEDIT_DELETE:
      if (n >= 0) window->delete_channel(n);
      break;
    case CHANNELEDIT_PICTURE:
      window->edit_picture();
      break;
  }
  return 1;
}

ChannelEditWindow::ChannelEditWindow(ChannelEditThread *thread,
                                     ChannelPicker *channel_picker, int x,
                                     int y)
    : GX_Window(_("Vizavuv: Channels"), x, y, 350, 400, 350, 400, 0, 0, 1),
      list_box(nullptr),
      thread(thread),
      channel_picker(channel_picker),
      edit_thread(nullptr),
      picture_thread(nullptr),
      scan_confirm_thread(nullptr) {}

ChannelEditWindow::~ChannelEditWindow() {
  // The threads go first, because ending their dialogs can still touch this window and its rows;
  // the rows are deleted last.
  delete scan_confirm_thread;
  delete edit_thread;
  delete picture_thread;
  channel_list.remove_all_objects();
}

// Rows are added in the order of new_channels, and the rest of the window relies on row N showing
// channel N.
void ChannelEditWindow::create_objects() {
  for (int i = 0; i < thread->new_channels->size(); i++)
    channel_list.append(
        new GX_ListBoxItem(thread->new_channels->get(i)->title));
  int ok_h = GX_OKButton::calculate_h();
  add_subwindow(
      list_box = new ChannelEditList(this, 10, 10, 185, get_h() - 20 - ok_h));
  int x = 210, y = 10;
  if (channel_picker->use_select()) {
    add_subwindow(
        new ChannelEditButton(this, x, y, _("Select"), CHANNELEDIT_SELECT));
    y += 30;
  }
  Channel *usage = channel_picker->get_channel_usage();
  // A button that is not shown takes no space. With Select present and Scan absent, Select is at
  // 10, Add at 40, Sort at 160 and Delete directly below at 190.
  struct {
    const char *text;
    int action;
    int shown;
  } buttons[] = {
      {_("Add..."), CHANNELEDIT_ADD, 1},
      {_("Edit..."), CHANNELEDIT_EDIT, 1},
      {_("Move up"), CHANNELEDIT_UP, 1},
      {_("Move down"), CHANNELEDIT_DOWN, 1},
      {_("Sort"), CHANNELEDIT_SORT, 1},
      {_("Scan"), CHANNELEDIT_SCAN, usage && usage->has_scanning},
      {_("Delete"), CHANNELEDIT_DELETE, 1},
      {_("Picture..."), CHANNELEDIT_PICTURE, 1},
  };
  for (auto &b : buttons) {
    if (!b.shown) continue;
    add_subwindow(new ChannelEditButton(this, x, y, b.text, b.action));
    y += 30;
  }
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  edit_thread = new ChannelEditEditThread(this, channel_picker);
  picture_thread = new ChannelEditPictureThread(channel_picker, this);
  show_window();
}

int ChannelEditWindow::close_event() {
  // Closing the window by its frame counts as accepting: 0 makes the editor's run keep the
  // changes.
  set_done(0);
  return 1;
}

int ChannelEditWindow::selected() {
  return list_box->get_selection_number(0, 0);
}

// The new channel starts from the last one in the list, or from the master channel when the list
// is empty, or from the reset values when there is neither. It is appended before its dialog
// opens, and the 0 passed to edit_channel lets the dialog remove it again on cancel.
void ChannelEditWindow::add_channel() {
  ChannelDB *db = thread->new_channels;
  Channel *channel = new Channel;
  Channel *master = channel_picker->get_master_channel();
  if (db->size())
    channel->copy_settings(db->get(db->size() - 1));
  else if (master)
    channel->copy_settings(master);
  if (master) channel->copy_usage(master);
  channel_list.append(new GX_ListBoxItem(channel->title));
  db->append(channel);
  update_list();
  edit_thread->edit_channel(channel, 0);
}

void ChannelEditWindow::edit_channel() {
  int n = selected();
  Channel *channel = thread->new_channels->get(n);
  if (!channel) return;
  thread->current_channel = n;
  edit_thread->edit_channel(channel, 1);
}

void ChannelEditWindow::change_channel_from_list(int n) {
  Channel *channel = thread->new_channels->get(n);
  if (!channel) return;
  thread->current_channel = n;
  channel_picker->set_channel(channel);
}

// Exchanges both the channels and their rows so that the numbering stays common, then moves the
// selection to M, letting repeated presses carry the same channel along. A and B keep hold of both
// pointers while the list briefly contains one of them twice.
void ChannelEditWindow::swap_rows(int n, int m) {
  ChannelDB *db = thread->new_channels;
  Channel *a = db->get(n), *b = db->get(m);
  db->set(n, b);
  db->set(m, a);
  GX_ListBoxItem *item = channel_list.values[n];
  channel_list.values[n] = channel_list.values[m];
  channel_list.values[m] = item;
  for (int i = 0; i < channel_list.total; i++)
    channel_list.values[i]->set_selected(i == m);
  list_box->update(&channel_list, nullptr, nullptr, 1,
                   list_box->get_xposition(), list_box->get_yposition(), m, 1);
}

void ChannelEditWindow::move_channel_down() {
  int n = selected();
  int total = thread->new_channels->size();
  if (n < 0 || n >= total) return;
  swap_rows(n, n + 1 < total ? n + 1 : 0);
}

// From the first row the channel changes places with the last one; the others do not shift. A B C
// D becomes D B C A. With a single channel both numbers are 0 and nothing changes.
void ChannelEditWindow::move_channel_up() {
  int n = selected();
  int total = thread->new_channels->size();
  if (n < 0 || n >= total) return;
  swap_rows(n, n > 0 ? n - 1 : total - 1);
}

static int digits_only(const char *text) {
  for (; *text; text++)
    if (!isdigit((unsigned char)*text)) return 0;
  return 1;
}

// Two titles of digits compare by value, so "10" comes after "9". If either has another character
// both compare as text without regard to case, so "10" comes before "9a". An empty title passes as
// digits and counts as 0.
int channel_title_after(const char *a, const char *b) {
  if (digits_only(a) && digits_only(b)) return atoll(a) > atoll(b);
  return strcasecmp(a, b) > 0;
}

void ChannelEditWindow::sort() {
  ChannelDB *db = thread->new_channels;
  for (int done = 0; !done;) {
    done = 1;
    for (int i = 0; i + 1 < db->size(); i++) {
      Channel *a = db->get(i), *b = db->get(i + 1);
      if (channel_title_after(a->title, b->title)) {
        db->set(i, b);
        db->set(i + 1, a);
        done = 0;
      }
    }
  }
  update_list();
}

void ChannelEditWindow::delete_channel(int n) {
  ChannelDB *db = thread->new_channels;
  Channel *channel = db->get(n);
  if (!channel) return;
  // Takes the pointer out of the list without freeing it, hence the delete that follows.
  db->remove_number(n);
  delete channel;
  update_list();
}

// Looks the channel up by pointer, because its row may have moved while its dialog was open.
void ChannelEditWindow::delete_channel(Channel *channel) {
  int n = thread->new_channels->number_of(channel);
  if (n >= 0) delete_channel(n);
}

void ChannelEditWindow::update_list() {
  channel_list.remove_all_objects();
  for (int i = 0; i < thread->new_channels->size(); i++)
    channel_list.append(
        new GX_ListBoxItem(thread->new_channels->get(i)->title));
  // The old row items have just been deleted, so the list box must be given the new ones before it
  // draws again.
  if (list_box)
    list_box->update(&channel_list, nullptr, nullptr, 1,
                     list_box->get_xposition(), list_box->get_yposition(), -1,
                     1);
}

void ChannelEditWindow::update_list(Channel *channel) {
  int n = thread->new_channels->number_of(channel);
  if (n >= 0 && n < channel_list.total)
    channel_list.values[n]->set_text(channel->title);
  update_list();
}

void ChannelEditWindow::scan_confirm() {
  // Loaded afresh each time, so the dialog starts from the stored defaults and not from the entry
  // and title left by an earlier scan.
  channel_picker->load_scan_defaults(&thread->scan_params);
  if (!scan_confirm_thread) scan_confirm_thread = new ConfirmScanThread(this);
  // Called with this window's lock held. The lock is given up while the dialog starts, as the
  // dialog asks this window for the cursor position.
  unlock_window();
  scan_confirm_thread->start();
  lock_window("ChannelEditWindow::scan_confirm");
}

// Expects the list window's lock to be held and an earlier scan to have been stopped. The found
// channels replace the working list, so it is emptied first; the real list still changes just when
// the editor is accepted.
void ChannelEditWindow::scan() {
  thread->new_channels->clear();
  update_list();
  if (!thread->scan_thread) thread->scan_thread = new ScanThread(thread);
  thread->scan_thread->start();
}

void ChannelEditWindow::edit_picture() { picture_thread->edit_picture(); }

// ---- Scan ----

int ScanThread::settle_ms = 2000;

ScanThread::ScanThread(ChannelEditThread *edit_thread)
    : Thread(1, 0, 0), thread(edit_thread), interrupt(0), progress(nullptr) {}

ScanThread::~ScanThread() { stop(); }

// Ends a running scan and waits for it; with none running it returns at once. Do not hold the list
// window's lock here, since the scan may be waiting for it to add a channel. The flag is cleared
// at the end so that the next scan can run.
void ScanThread::stop() {
  interrupt = 1;
  join();
  // run deletes the progress box itself on its way out and clears the pointer, so this usually has
  // nothing to free.
  delete progress;
  progress = nullptr;
  interrupt = 0;
}

void ScanThread::start() {
  stop();
  Channel *params = &thread->scan_params;
  // Made before the thread starts, since run uses it from its first test on. Its length is the
  // number of entries in the chosen table.
  progress = new GX_ProgressBox(-1, -1, _("Scanning"),
                                chanlist_count(params->freqtable));
  progress->start();
  Thread::start();
}

// Tunes each entry of the chosen table in turn, waits for the tuner, and keeps those with a
// signal. scan_params is the working channel: its entry and title change with every step, and a
// found channel is a copy of it.
void ScanThread::run() {
  Channel *params = &thread->scan_params;
  int total = chanlist_count(params->freqtable);
  for (int i = 0; i < total && !interrupt && !progress->is_cancelled(); i++) {
    const CHANLIST *entry = chanlist_entry(params->freqtable, i);
    params->entry = i;
    snprintf(params->title, sizeof(params->title), "%s", entry->name);
    char text[CHANNEL_TEXT_SIZE + 64];
    snprintf(text, sizeof(text), _("Scanning %s"), entry->name);
    progress->update_title(text, 1);
    progress->update(i, 1);
    // The wait after tuning is cut into naps of at most 50 ms: a settle_ms of 2000 gives 40 of
    // them, and 120 gives 50, 50 and 20.
    thread->channel_picker->set_channel(params);
    // Settle in short steps so that an interrupt ends the scan promptly.
    for (int waited = 0; waited < settle_ms && !interrupt; waited += 50)
      usleep((settle_ms - waited < 50 ? settle_ms - waited : 50) * 1000);
    // A wait cut short says nothing about the signal, so the entry is dropped without being
    // tested.
    if (interrupt) break;
    if (thread->channel_picker->has_signal()) {
      Channel *found = new Channel;
      found->copy_usage(params);
      found->copy_settings(params);
      // Still valid here, because the editor's run stops the scan before it deletes the window.
      ChannelEditWindow *window = thread->window;
      // The list and its rows are also used by the window's own events, so both are changed under
      // its lock.
      window->lock_window("ScanThread::run");
      thread->new_channels->append(found);
      window->update_list();
      window->unlock_window();
    }
  }
  progress->stop_progress();
  delete progress;
  progress = nullptr;
}

// ---- Scan confirmation ----

ConfirmScan::ConfirmScan(ChannelEditWindow *gui, int x, int y)
    : GX_Window(_("Vizavuv: Scan confirm"), x, y, 350,
                GX_OKButton::calculate_h() + 130, 0, 0, 0, 0, 1),
      gui(gui) {}

void ConfirmScan::create_objects() {
  Channel *params = &gui->thread->scan_params;
  GX_Title *text =
      new GX_Title(10, 10, _("Set parameters for channel scanning."));
  add_subwindow(text);
  int y = 10 + text->get_h() + 20;
  const char *labels[] = {_("Frequency table:"), _("Norm:"), _("Input:")};
  int menu_h = GX_PopupMenu::calculate_h();
  int x = 0;
  for (int i = 0; i < 3; i++) {
    int w = get_text_width(MEDIUMFONT, labels[i]);
    if (w > x) x = w;
  }
  // The menus line up to the right of the widest label, whatever the language makes its width.
  x += 15;
  for (int i = 0; i < 3; i++)
    add_subwindow(new GX_Title(10, y + i * menu_h, labels[i]));
  // These menus get no channel dialog, just the parameters, so a choice is stored for the scan and
  // does not tune the device.
  ChannelEditMenu *table = new ChannelEditMenu(
      x, y, 150, ChannelEditThread::value_to_freqtable(params->freqtable));
  add_subwindow(table);
  add_channel_menu_items(table, gui->channel_picker, nullptr, params,
                         CHANNELEDIT_FREQTABLE);
  ChannelEditMenu *norm = new ChannelEditMenu(
      x, y + menu_h, 100, ChannelEditThread::value_to_norm(params->norm));
  add_subwindow(norm);
  add_channel_menu_items(norm, gui->channel_picker, nullptr, params,
                         CHANNELEDIT_NORM);
  ChannelEditMenu *input = new ChannelEditMenu(
      x, y + 2 * menu_h + 10, 150, gui->thread->value_to_input(params->input));
  add_subwindow(input);
  add_channel_menu_items(input, gui->channel_picker, nullptr, params,
                         CHANNELEDIT_INPUT);
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
}

ConfirmScanThread::ConfirmScanThread(ChannelEditWindow *gui) : gui(gui) {}

ConfirmScanThread::~ConfirmScanThread() { stop_dialog(); }

GX_WindowBase *ConfirmScanThread::new_gui() {
  int x = gui->get_abs_cursor_x(1), y = gui->get_abs_cursor_y(1);
  ConfirmScan *window = new ConfirmScan(gui, x, y);
  window->create_objects();
  return window;
}

void ConfirmScanThread::handle_done_event(int result) {
  // Done before the result is looked at, so the chosen parameters become the new defaults even
  // when the dialog is cancelled.
  gui->channel_picker->save_scan_defaults(&gui->thread->scan_params);
  if (result) return;
  get_gui()->hide_window();
  // A scan still running ends before the list is emptied; it takes the
  // editor's lock itself, so it is stopped outside it.
  if (gui->thread->scan_thread) gui->thread->scan_thread->stop();
  // scan changes the list and expects this lock. Its own call to stop finds the earlier scan
  // already finished, so nothing waits for the lock while it is held.
  gui->lock_window("ConfirmScanThread::handle_done_event");
  gui->scan();
  gui->unlock_window();
}

// ---- One channel ----

ChannelEditEditThread::ChannelEditEditThread(ChannelEditWindow *window,
                                             ChannelPicker *channel_picker)
    : Thread(1, 0, 0),
      output_channel(nullptr),
      channel_picker(channel_picker),
      window(window),
      source_text(nullptr),
      title_text(nullptr),
      edit_window(nullptr),
      editing(0),
      in_progress(0),
      user_title(0),
      completion(new Condition(1, "ChannelEditEditThread::completion")),
      window_lock(new Mutex("ChannelEditEditThread::window_lock")) {}

ChannelEditEditThread::~ChannelEditEditThread() {
  close_threads();
  join();
  delete completion;
  delete window_lock;
}

// Lets the device follow the dialog at once. The channel in the list is not touched until run sees
// the dialog accepted.
void ChannelEditEditThread::set_device() {
  channel_picker->set_channel(&new_channel);
}

void ChannelEditEditThread::show_source() {
  if (source_text)
    source_text->update(ChannelPicker::get_source_name(&new_channel));
}

void ChannelEditEditThread::set_freqtable(int value) {
  new_channel.freqtable = value;
  // Entries are numbered within their table. Entry 80 would not exist in a table of 60, so it
  // falls back to 0 before the name is shown and the device tuned.
  if (new_channel.entry >= chanlist_count(value)) new_channel.entry = 0;
  show_source();
  set_device();
}

void ChannelEditEditThread::set_input(int value) {
  new_channel.input = value;
  set_device();
}

void ChannelEditEditThread::set_norm(int value) {
  new_channel.norm = value;
  set_device();
}

void ChannelEditEditThread::source_up() {
  int total = chanlist_count(new_channel.freqtable);
  new_channel.entry++;
  if (new_channel.entry >= total) new_channel.entry = 0;
  show_source();
  set_device();
}

void ChannelEditEditThread::source_down() {
  int total = chanlist_count(new_channel.freqtable);
  new_channel.entry--;
  // Going below the first entry wraps to the last: with 60 entries, 0 becomes 59. An empty table
  // keeps 0 instead of -1.
  if (new_channel.entry < 0) new_channel.entry = total > 0 ? total - 1 : 0;
  show_source();
  set_device();
}

// Text that names no entry leaves the tuning where it was, yet it still becomes the title unless
// the user has given one. The source box is not rewritten, as the text has just come from it.
void ChannelEditEditThread::change_source(const char *text) {
  int total = chanlist_count(new_channel.freqtable);
  for (int i = 0; i < total; i++) {
    if (!strcasecmp(chanlist_entry(new_channel.freqtable, i)->name, text)) {
      new_channel.entry = i;
      break;
    }
  }
  set_device();
  if (!user_title) {
    snprintf(new_channel.title, sizeof(new_channel.title), "%s", text);
    if (title_text) title_text->update(text);
  }
}

// Gives 0 when a dialog was opened for CHANNEL, and 1 when one was already open; that one is
// raised and CHANNEL is ignored. EDITING is 0 for a channel just added, which cancelling removes
// again.
int ChannelEditEditThread::edit_channel(Channel *channel, int editing) {
  if (in_progress) {
    window_lock->lock("ChannelEditEditThread::edit_channel");
    if (edit_window) {
      edit_window->lock_window("ChannelEditEditThread::edit_channel");
      edit_window->raise_window(1);
      edit_window->unlock_window();
    }
    window_lock->unlock();
    return 1;
  }
  join();
  in_progress = 1;
  completion->lock("ChannelEditEditThread::edit_channel");
  this->editing = editing;
  output_channel = channel;
  // Clears what the two copies below do not cover, such as a device name.
  new_channel.reset();
  new_channel.copy_settings(channel);
  new_channel.copy_usage(channel);
  // A title already given to an existing channel is kept when another source or input is picked. A
  // new channel carries a title copied from its template, which the first such pick replaces.
  user_title = editing && channel->title[0];
  int x = window->get_abs_cursor_x(0), y = window->get_abs_cursor_y(0);
  window_lock->lock("ChannelEditEditThread::edit_channel");
  edit_window = new ChannelEditEditWindow(this, window, channel_picker, x, y);
  // Shows the private copy, so OK has something to write back and cancel can simply drop it.
  edit_window->create_objects(&new_channel);
  window_lock->unlock();
  Thread::start();
  return 0;
}

void ChannelEditEditThread::run() {
  int result = edit_window->run_window();
  if (!result) {
    output_channel->copy_settings(&new_channel);
    window->lock_window("ChannelEditEditThread::run");
    window->update_list(output_channel);
    window->unlock_window();
  } else if (!editing) {
    // The dialog of a new channel was cancelled. The channel was put into the list when the dialog
    // opened, so it is taken out and deleted here, under the list window's lock.
    window->lock_window("ChannelEditEditThread::run");
    window->delete_channel(output_channel);
    window->unlock_window();
  }
  // Taken after the list window's lock has been released. edit_channel takes them in the order
  // list window, then window_lock; holding them here in the opposite order could block both
  // threads.
  window_lock->lock("ChannelEditEditThread::run");
  delete edit_window;
  edit_window = nullptr;
  // Both boxes were part of the window just deleted; show_source and the title updates test these
  // pointers.
  source_text = title_text = nullptr;
  window_lock->unlock();
  editing = 0;
  completion->unlock();
  in_progress = 0;
}

// Ends the dialog as cancelled and waits for run to finish with it. The list window's lock must be
// free, since run may need it to update or remove the channel.
void ChannelEditEditThread::close_threads() {
  if (!in_progress) return;
  window_lock->lock("ChannelEditEditThread::close_threads");
  if (edit_window) edit_window->set_done(1);
  window_lock->unlock();
  completion->lock("ChannelEditEditThread::close_threads");
  completion->unlock();
}

namespace {

class EditTitle : public GX_TextBox {
 public:
  EditTitle(ChannelEditEditThread *thread, int x, int y, const char *text)
      : GX_TextBox(x, y, 150, 1, text), thread(thread) {}
  int handle_event() override {
    const char *text = get_text();
    // A text of 1024 bytes or more is ignored and the last shorter one stays the title.
    if (strlen(text) < 1024) {
      snprintf(thread->new_channel.title, sizeof(thread->new_channel.title),
               "%s", text);
      // Emptying the box gives the title back to the dialog, so the next source or input picked
      // fills it in again.
      thread->user_title = text[0] != 0;
    }
    return 1;
  }
  ChannelEditEditThread *thread;
};

class EditSource : public GX_TextBox {
 public:
  EditSource(ChannelEditEditThread *thread, int x, int y, const char *text)
      : GX_TextBox(x, y, 150, 1, text), thread(thread) {}
  int handle_event() override {
    thread->change_source(get_text());
    return 1;
  }
  ChannelEditEditThread *thread;
};

class EditSourceTumbler : public GX_Tumbler {
 public:
  EditSourceTumbler(ChannelEditEditThread *thread, int x, int y)
      : GX_Tumbler(x, y), thread(thread) {}
  int handle_up_event() override {
    thread->source_up();
    return 1;
  }
  int handle_down_event() override {
    thread->source_down();
    return 1;
  }
  ChannelEditEditThread *thread;
};

class EditFine : public GX_ISlider {
 public:
  EditFine(ChannelEditEditThread *thread, int x, int y, int value)
      : GX_ISlider(x, y, 0, 240, 240, -100, 100, value), thread(thread) {}
  // Moving the slider does nothing by itself; the device is tuned once, with the final value, when
  // the button is released.
  int handle_event() override { return 1; }
  int button_release_event() override {
    int result = GX_ISlider::button_release_event();
    if (result) {
      thread->new_channel.fine_tune = (int)get_value();
      thread->set_device();
    }
    return result;
  }
  ChannelEditEditThread *thread;
};

}  // namespace

ChannelEditEditWindow::ChannelEditEditWindow(ChannelEditEditThread *thread,
                                             ChannelEditWindow *window,
                                             ChannelPicker *channel_picker,
                                             int x, int y)
    : GX_Window(_("Vizavuv: Edit Channel"), x, y, 390, 300, 390, 300, 0, 0, 1),
      thread(thread),
      window(window),
      channel_picker(channel_picker),
      new_channel(nullptr) {}

// Shows controls for the settings the device uses, and just title and input when its usage is
// unknown. Y moves down with each group shown: with a frequency table, a norm and an input but no
// fine tuning, the norm is at 150 and the input at 180.
void ChannelEditEditWindow::create_objects(Channel *channel) {
  new_channel = channel;
  Channel *usage = channel_picker->get_channel_usage();
  add_subwindow(new GX_Title(10, 10, _("Title:")));
  add_subwindow(thread->title_text =
                    new EditTitle(thread, 10, 30, channel->title));
  int y = 60;
  if (usage && usage->use_freq) {
    add_subwindow(new GX_Title(10, 60, _("Channel:")));
    // Remains null for a device without frequencies, which is why show_source tests it.
    add_subwindow(thread->source_text = new EditSource(
                      thread, 10, 80, ChannelPicker::get_source_name(channel)));
    add_subwindow(new EditSourceTumbler(thread, 170, 80));
    add_subwindow(new GX_Title(10, 120, _("Frequency table:")));
    ChannelEditMenu *table = new ChannelEditMenu(
        140, 120, 150,
        ChannelEditThread::value_to_freqtable(channel->freqtable));
    add_subwindow(table);
    add_channel_menu_items(table, channel_picker, thread, nullptr,
                           CHANNELEDIT_FREQTABLE);
    y = 150;
  }
  if (usage && usage->use_fine) {
    add_subwindow(new GX_Title(10, y, _("Fine:")));
    add_subwindow(new EditFine(thread, 140, y, channel->fine_tune));
    y += 30;
  }
  if (usage && usage->use_norm) {
    add_subwindow(new GX_Title(10, y, _("Norm:")));
    ChannelEditMenu *norm = new ChannelEditMenu(
        140, y, 100, ChannelEditThread::value_to_norm(channel->norm));
    add_subwindow(norm);
    add_channel_menu_items(norm, channel_picker, thread, nullptr,
                           CHANNELEDIT_NORM);
    y += 30;
  }
  if (!usage || usage->use_input) {
    add_subwindow(new GX_Title(10, y, _("Input:")));
    ChannelEditMenu *input = new ChannelEditMenu(
        140, y, 150, window->thread->value_to_input(channel->input));
    add_subwindow(input);
    add_channel_menu_items(input, channel_picker, thread, nullptr,
                           CHANNELEDIT_INPUT);
  }
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
}

int ChannelEditEditWindow::close_event() {
  // Unlike the list window, closing this one by its frame cancels: 1 makes run drop the changes,
  // and the channel too if it was new.
  set_done(1);
  return 1;
}

// ---- Menus ----

ChannelEditMenu::ChannelEditMenu(int x, int y, int w, const char *text)
    : GX_PopupMenu(x, y, w, text) {}

// Serves two dialogs. With EDIT set, a choice goes to the channel dialog and on to the device;
// otherwise it is stored in SCAN_PARAMS.
ChannelEditMenuItem::ChannelEditMenuItem(ChannelEditEditThread *edit,
                                         Channel *scan_params, int kind,
                                         int value, const char *text)
    : GX_MenuItem(text),
      edit(edit),
      scan_params(scan_params),
      kind(kind),
      value(value) {}

int ChannelEditMenuItem::handle_event() {
  get_popup_menu()->set_text(get_text());
  if (edit) {
    switch (kind) {
      case CHANNELEDIT_FREQTABLE:
        edit->set_freqtable(value);
        break;
      case CHANNELEDIT_NORM:
        edit->set_norm(value);
        break;
      case CHANNELEDIT_INPUT:
        // An input lends its name to a channel without a title of the user's. This comes before
        // set_input, so the channel passed to the picker already has the new title.
        if (!edit->user_title) {
          snprintf(edit->new_channel.title, sizeof(edit->new_channel.title),
                   "%s", get_text());
          if (edit->title_text) edit->title_text->update(get_text());
        }
        edit->set_input(value);
        break;
    }
  } else if (scan_params) {
    switch (kind) {
      case CHANNELEDIT_FREQTABLE:
        scan_params->freqtable = value;
        break;
      case CHANNELEDIT_NORM:
        scan_params->norm = value;
        break;
      case CHANNELEDIT_INPUT:
        scan_params->input = value;
        break;
    }
  }
  return 1;
}

void add_channel_menu_items(ChannelEditMenu *menu, ChannelPicker *picker,
                            ChannelEditEditThread *edit, Channel *scan_params,
                            int kind) {
  switch (kind) {
    case CHANNELEDIT_FREQTABLE:
      // The tables are listed in a menu order of their own, so an item carries its table number
      // instead of relying on its position.
      for (int table : freqtable_menu_order)
        menu->add_item(new ChannelEditMenuItem(
            edit, scan_params, kind, table,
            ChannelEditThread::value_to_freqtable(table)));
      break;
    case CHANNELEDIT_NORM:
      for (int norm = 0; norm < NORM_TOTAL; norm++)
        menu->add_item(
            new ChannelEditMenuItem(edit, scan_params, kind, norm,
                                    ChannelEditThread::value_to_norm(norm)));
      break;
    case CHANNELEDIT_INPUT: {
      ArrayList<Channel *> *inputs = picker->get_video_inputs();
      // The value is the index in the picker's input list, the same number that value_to_input
      // turns back into a name. Without a list the menu stays empty.
      for (int i = 0; inputs && i < inputs->total; i++)
        menu->add_item(new ChannelEditMenuItem(edit, scan_params, kind, i,
                                               inputs->values[i]->device_name));
      break;
    }
  }
}

// ---- Picture ----

ChannelEditPot::ChannelEditPot(ChannelPicker *picker, int x, int y, int value,
                               int min, int max, int control, int device_id)
    : GX_IPot(x, y, value, min, max),
      picker(picker),
      control(control),
      device_id(device_id),
      pressed(0) {}

int ChannelEditPot::button_press_event() {
  int result = GX_IPot::button_press_event();
  if (result) pressed = 1;
  return result;
}

int ChannelEditPot::button_release_event() {
  int result = GX_IPot::button_release_event();
  // Acts just on a release that ends a press on this knob, so the device gets one value per turn
  // and not a stream of them.
  if (!result || !pressed) return result;
  pressed = 0;
  int value = (int)get_value();
  // The numbers 0 to 4 are positions in standard_controls. Reordering that table means changing
  // these cases as well.
  switch (control) {
    case 0:
      picker->set_brightness(value);
      break;
    case 1:
      picker->set_contrast(value);
      break;
    case 2:
      picker->set_color(value);
      break;
    case 3:
      picker->set_hue(value);
      break;
    case 4:
      picker->set_whiteness(value);
      break;
    default:
      // Reached with control -1, which the picture window gives to the device's own controls;
      // device_id says which one is meant.
      picker->set_picture(device_id, value);
      break;
  }
  return result;
}

namespace {

// The standard controls in the order the window shows them.
struct StandardControl {
  const char *label;
  int PictureConfig::*use;
  int (ChannelPicker::*get)();
};

// The position of a row is the control number given to its knob. The labels are kept untranslated
// and go through gettext when the window is built.
const StandardControl standard_controls[] = {
    {"Brightness:", &PictureConfig::use_brightness,
     &ChannelPicker::get_brightness},
    {"Contrast:", &PictureConfig::use_contrast, &ChannelPicker::get_contrast},
    {"Color:", &PictureConfig::use_color, &ChannelPicker::get_color},
    {"Hue:", &PictureConfig::use_hue, &ChannelPicker::get_hue},
    {"Whiteness:", &PictureConfig::use_whiteness,
     &ChannelPicker::get_whiteness},
};

// Adds up the flags themselves, so each has to be 0 or 1 for the sum to be a count. Without a
// usage record the result is 0.
int used_controls(PictureConfig *usage) {
  int total = 0;
  for (const StandardControl &c : standard_controls)
    total += usage && usage->*c.use;
  return total;
}

class PictureWindow : public GX_Window {
 public:
  PictureWindow(ChannelPicker *picker, int x, int y, int h)
      : GX_Window(_("Vizavuv: Picture"), x, y, 250, h, 250, h, 1, 0, 1),
        picker(picker) {}

  void create_objects() {
    PictureConfig *usage = picker->get_picture_usage();
    int controls = picker->get_controls();
    int y = 10;
    if (!usage || (!used_controls(usage) && !controls)) {
      add_subwindow(new GX_Title(10, 10, _("Device has no picture controls.")));
      y = 60;
    }
    int x = 110, first = 1;
    // Adds a label and its knob, then moves the position for the next one. The knobs alternate
    // between two columns, at 110, 145, 110, 145 and so on, while Y grows by the height of the
    // knob just placed.
    auto place = [&](const char *label, ChannelEditPot *pot) {
      add_subwindow(new GX_Title(10, y + 10, label));
      add_subwindow(pot);
      y += pot->get_h();
      x = first ? 145 : (x == 145 ? 110 : 145);
      first = 0;
    };
    for (int i = 0; usage && i < 5; i++) {
      const StandardControl &c = standard_controls[i];
      if (!(usage->*c.use)) continue;
      // The standard controls all run from -100 to 100, while the device's own controls below
      // bring their limits with them.
      place(_(c.label), new ChannelEditPot(picker, x, y, (picker->*c.get)(),
                                           -100, 100, i, 0));
    }
    for (int i = 0; i < controls; i++) {
      PictureItem *item = picker->get_control(i);
      // A missing control is skipped without leaving a gap, though channel_picture_h has still
      // counted room for it.
      if (!item) continue;
      place(_(item->name),
            new ChannelEditPot(picker, x, y, item->value, item->min, item->max,
                               -1, item->device_id));
    }
    add_subwindow(new GX_OKButton(this));
    show_window();
  }
  ChannelPicker *picker;
};

}  // namespace

// Needed before the window exists, so it counts the knobs from the same sources create_objects
// reads. Three standard controls in use and two of the device's own give five knob heights on top
// of the fixed part.
int channel_picture_h(ChannelPicker *picker, GX_WindowBase *window) {
  int knobs =
      used_controls(picker->get_picture_usage()) + picker->get_controls();
  return window->get_text_height(MEDIUMFONT) + GX_OKButton::calculate_h() + 25 +
         knobs * GX_Pot::calculate_h();
}

ChannelEditPictureThread::ChannelEditPictureThread(
    ChannelPicker *channel_picker, ChannelEditWindow *window)
    : Thread(1, 0, 0),
      in_progress(0),
      completion(new Condition(1, "ChannelEditPictureThread::completion")),
      channel_picker(channel_picker),
      window(window),
      edit_window(nullptr),
      window_lock(new Mutex("ChannelEditPictureThread::window_lock")) {}

ChannelEditPictureThread::~ChannelEditPictureThread() {
  close_threads();
  join();
  delete completion;
  delete window_lock;
}

// Gives 0 when a window was opened and 1 when one was open already and has been raised. It is
// called with the list window's lock held.
int ChannelEditPictureThread::edit_picture() {
  if (in_progress) {
    window_lock->lock("ChannelEditPictureThread::edit_picture");
    if (edit_window) {
      edit_window->lock_window("ChannelEditPictureThread::edit_picture");
      edit_window->raise_window(1);
      edit_window->unlock_window();
    }
    window_lock->unlock();
    return 1;
  }
  join();
  in_progress = 1;
  completion->lock("ChannelEditPictureThread::edit_picture");
  // The window is 250 wide, so a cursor at 600 puts it between 400 and 650.
  int x = window->get_abs_cursor_x(0) - 200,
      y = window->get_abs_cursor_y(0) - 220;
  window_lock->lock("ChannelEditPictureThread::edit_picture");
  PictureWindow *picture = new PictureWindow(
      channel_picker, x, y, channel_picture_h(channel_picker, window));
  picture->create_objects();
  edit_window = picture;
  window_lock->unlock();
  Thread::start();
  return 0;
}

void ChannelEditPictureThread::run() {
  // The result is not used: the knobs have already sent their values to the picker, so OK and
  // cancel both merely close the window.
  edit_window->run_window();
  window_lock->lock("ChannelEditPictureThread::run");
  delete edit_window;
  edit_window = nullptr;
  window_lock->unlock();
  completion->unlock();
  in_progress = 0;
}

// Returns at once when no picture window is open. Otherwise it ends the window and waits, with
// window_lock released first because run needs it to delete the window.
void ChannelEditPictureThread::close_threads() {
  if (!in_progress) return;
  window_lock->lock("ChannelEditPictureThread::close_threads");
  if (edit_window) edit_window->set_done(1);
  window_lock->unlock();
  completion->lock("ChannelEditPictureThread::close_threads");
  completion->unlock();
}
