/*
 * Shows the batch render dialog and turns its events into changes of the job list that
 * BatchRenderThread holds. A handler changes the jobs or current_job there, then create_list
 * rebuilds the rows from the jobs and change_job points the format block and the path field at the
 * current job. Handlers run with the window locked; a stop, which waits for the render thread,
 * goes through stop_unlocked to give that lock up. The load and save boxes work from another
 * thread and take the controller's lock before the window's.
 */
#include "editor/render/batchrendergui.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "base/units.h"
#include "editor/filegui/browsebutton.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/filexml.h"
#include "editor/render/batchrender.h"
#include "toolkit/gxfilebox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

BatchFormat::BatchFormat(MWindow *mwindow, BatchRenderGUI *gui, Asset *asset)
    : FormatTools(mwindow, gui, asset), gui(gui) {}

// The second column shows the asset's path, which the format block edits, so the rows are rebuilt
// after a change there.
int BatchFormat::handle_event() {
  gui->create_list(1);
  return 1;
}

BatchRenderEDLPath::BatchRenderEDLPath(BatchRenderThread *thread, int x, int y,
                                       int w, const char *text)
    : GX_TextBox(x, y, w, 1, text), thread(thread) {}

int BatchRenderEDLPath::handle_event() {
  // The text is written in place through this pointer, so it has to lead to BATCH_EDL_PATH_SIZE
  // bytes; longer text is cut to 2047 characters and the NUL. With a null path nothing is stored,
  // but the rows are still rebuilt.
  char *path = thread->get_current_edl();
  if (path) snprintf(path, BATCH_EDL_PATH_SIZE, "%s", get_text());
  BatchRenderGUI *gui = (BatchRenderGUI *)thread->gui;
  if (gui) gui->create_list(1);
  return 1;
}

static const char *batch_column_titles[4] = {"Enabled", "Output", "EDL",
                                             "Elapsed"};

BatchRenderList::BatchRenderList(BatchRenderThread *thread, int x, int y, int w,
                                 int h)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT,
                 ((BatchRenderGUI *)thread->gui)->list_columns,
                 (char **)batch_column_titles, thread->column_width, 4, 0, 0,
                 LISTBOX_SINGLE, ICON_LEFT, 1),
      thread(thread),
      dragging(0),
      press_x(-1) {
  // Rows are moved by the batch controller, not by the list box.
  set_process_drag(0);
}

int BatchRenderList::button_press_event() {
  GX_WindowBase *items = get_gui();
  // press_x holds a place just while the base class handles the press. A selection_changed called
  // from in there sees the click, and one caused by a key sees -1. A press outside the item window
  // gives -1 too, so it cannot switch a job.
  press_x = items && items->is_event_win() ? get_cursor_x() : -1;
  int result = GX_ListBox::button_press_event();
  press_x = -1;
  return result;
}

int BatchRenderList::handle_event() { return 1; }

int BatchRenderList::selection_changed() {
  int row = get_selection_number(0, 0);
  if (row < 0) return 1;
  // Set before change_job, which finds the job to show through the controller's current job.
  thread->current_job = row;
  BatchRenderGUI *gui = (BatchRenderGUI *)thread->gui;
  gui->change_job();
  // A click in the first column switches the job on or off; a selection
  // moved by the keys leaves it.
  int x = press_x >= 0 ? press_x + get_xposition() : -1;
  // The scroll offset is part of x: with a first column 60 wide, a press at 20 switches the job,
  // but with the list scrolled by 50 the same press gives x = 70 and does not. The row is checked
  // against the job count before it is used as an index.
  if (row < thread->jobs.total && x >= 0 && x < thread->column_width[0]) {
    BatchRenderJob *job = thread->jobs.values[row];
    job->enabled = !job->enabled;
    gui->create_list(1);
  }
  return 1;
}

int BatchRenderList::column_resize_event() {
  // create_list hands these widths back to the list box at each redraw, so a width not copied here
  // would be lost at the next one.
  for (int i = 0; i < 4; i++) thread->column_width[i] = get_column_width(i, 1);
  return 1;
}

int BatchRenderList::drag_start_event() {
  if (GX_ListBox::drag_start_event()) {
    // Set when the base class has accepted the drag, so that drag_stop_event moves a row for a
    // real drag and leaves other releases to the base class.
    dragging = 1;
    return 1;
  }
  return 0;
}

int BatchRenderList::drag_motion_event() {
  return GX_ListBox::drag_motion_event();
}

int BatchRenderList::drag_stop_event() {
  if (dragging) {
    BatchRenderGUI *gui = (BatchRenderGUI *)thread->gui;
    GX_WindowBase *items = get_gui();
    // The dragged row is the selected one. Both rows are worked out before the base class ends the
    // drag.
    int src = get_selection_number(0, 0);
    // The row under the release: the event's own place, which the pointer
    // may have left by the time a busy dialog handles it.
    int dst = -1;
    if (items && items->is_event_win())
      dst = get_cursor_item(gui->list_columns, get_cursor_x(), get_cursor_y());
    else if (items)
      dst = get_cursor_item(gui->list_columns, items->get_relative_cursor_x(),
                            items->get_relative_cursor_y());
    dragging = 0;
    GX_ListBox::drag_stop_event();
    // A release on the row's own place, or where no row was found, changes nothing. After a move
    // the selection follows the job to dst, and the rows and the editing widgets are brought in
    // line with it.
    if (src >= 0 && dst >= 0 && src != dst) {
      thread->move_batch(src, dst);
      thread->current_job = dst;
      gui->create_list(1);
      gui->change_job();
    }
    return 1;
  }
  return GX_ListBox::drag_stop_event();
}

BatchRenderButton::BatchRenderButton(BatchRenderThread *thread, int x, int y,
                                     const char *text, Action action)
    : GX_GenericButton(x, y, text), thread(thread), action(action) {}

int BatchRenderButton::handle_event() {
  BatchRenderGUI *gui = (BatchRenderGUI *)thread->gui;
  switch (action) {
    case NEW_JOB:
      thread->new_job();
      break;
    case DELETE_JOB:
      thread->delete_job();
      break;
    case START_RUN:
      thread->start_rendering();
      break;
    case STOP_RUN:
      gui->stop_unlocked("BatchRenderStop::handle_event");
      break;
    case CLOSE_WINDOW:
      // The run is stopped before the window is told to finish, in the same order as in
      // close_event.
      gui->stop_unlocked("BatchRenderCancel::handle_event");
      gui->set_done(1);
      break;
  }
  return 1;
}

int BatchRenderButton::keypress_event() {
  // Escape belongs to the Close button; the others return 0 and leave the key unhandled.
  if (action == CLOSE_WINDOW && get_keypress() == ESC) return handle_event();
  return 0;
}

BatchListFileThread::BatchListFileThread(BatchRenderThread *thread, int save)
    : thread(thread), save(save) {}

// Stopped here, while this class's overrides and its thread pointer still exist for the dialog to
// use.
BatchListFileThread::~BatchListFileThread() { stop_dialog(); }

GX_WindowBase *BatchListFileThread::new_gui() {
  char directory[BATCH_EDL_PATH_SIZE] = "~";
  MWindow *mwindow = thread->mwindow;
  // Loading and saving share this one key, so each box opens at the path last chosen in either.
  // Without a main window or its defaults the box opens at "~".
  if (mwindow && mwindow->defaults)
    mwindow->defaults->get("DEFAULT_BATCHLOADPATH", directory);
  GX_FileBox *box =
      save ? new GX_FileBox(100, 100, directory, _("Save Batch Render List"),
                            _("Enter a Batch Render filename to "
                              "save as:"))
           : new GX_FileBox(100, 100, directory, _("Load Batch Render List"),
                            _("Enter a Batch Render filename to "
                              "load from:"));
  box->create_objects();
  return box;
}

void BatchListFileThread::handle_done_event(int result) {
  // A nonzero result means the box was not confirmed: neither the list nor the remembered path
  // changes.
  if (result) return;
  GX_FileBox *box = (GX_FileBox *)gui;
  const char *chosen = box->get_submitted_path();
  if (!chosen || !chosen[0]) return;
  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", chosen);
  thread->lock_window("BatchListFileThread::handle_done_event");
  BatchRenderGUI *window = (BatchRenderGUI *)thread->gui;
  // The batch dialog may have been closed while the file box was open. Its pointer is read and
  // used under the controller's lock, and is null when there is no dialog to act on.
  if (window) {
    window->lock_window("BatchListFileThread::handle_done_event");
    if (save) {
      thread->save_jobs(path);
    } else if (!thread->is_rendering) {
      // Loading during a run would pull the jobs from under the renderer;
      // a file that cannot be read leaves the list as it is.
      FileXML file;
      // The file is read in full before read_jobs replaces the list, so the old jobs are given up
      // after the read has succeeded.
      if (!file.read_from_file(path)) {
        thread->read_jobs(
            &file, thread->mwindow ? thread->mwindow->preferences : nullptr);
        // The old index may lie past the end of the new list. Zero is fine even for an empty one,
        // as create_list checks the range before it selects a row.
        thread->current_job = 0;
        window->create_list(1);
        window->change_job();
      }
    }
    window->flush();
    window->unlock_window();
  }
  thread->unlock_window();
  MWindow *mwindow = thread->mwindow;
  if (mwindow && mwindow->defaults)
    mwindow->defaults->update("DEFAULT_BATCHLOADPATH", path);
}

// Each button owns the thread of its file box; the save flag picks the label, the shortcut and
// what that thread does with the chosen path.
BatchRenderListFile::BatchRenderListFile(BatchRenderThread *thread, int x,
                                         int y, int save)
    : GX_GenericButton(x, y, save ? _("Save List") : _("Load List")),
      file_thread(new BatchListFileThread(thread, save)),
      save(save) {
  set_tooltip(save ? _("Save a Batch Render List")
                   : _("Load a previously saved Batch Render List"));
}

// Deleting the thread also stops a file box that is still open, so it does not outlive its button.
BatchRenderListFile::~BatchRenderListFile() { delete file_thread; }

int BatchRenderListFile::handle_event() {
  // The box's thread locks this dialog when it is done: the lock is let go
  // while it starts.
  file_thread->start();
  return 1;
}

int BatchRenderListFile::keypress_event() {
  int key = get_keypress();
  if (save ? (key == 's' || key == 'S') : (key == 'o' || key == 'O'))
    return handle_event();
  return 0;
}

// The widget pointers start as null because create_list, change_job and enable_editing test them
// to learn whether a widget exists yet.
BatchRenderGUI::BatchRenderGUI(MWindow *mwindow, BatchRenderThread *thread,
                               int x, int y, int w, int h)
    : GX_Window("Vizavuv: Batch Render", x, y, w, h, 50, 50, 1, 0, 1),
      mwindow(mwindow),
      thread(thread),
      output_path_title(nullptr),
      edl_path_title(nullptr),
      list_title(nullptr),
      format_tools(nullptr),
      edl_path_text(nullptr),
      edl_path_browse(nullptr),
      batch_list(nullptr),
      new_batch(nullptr),
      delete_batch(nullptr),
      save_list(nullptr),
      load_list(nullptr),
      start_button(nullptr),
      stop_button(nullptr),
      cancel_button(nullptr) {}

BatchRenderGUI::~BatchRenderGUI() {
  // The format block is not added as a subwindow, so it is deleted by hand.
  delete format_tools;
  for (int i = 0; i < 4; i++) list_columns[i].remove_all_objects();
}

void BatchRenderGUI::create_objects() {
  // The list box reads the controller's gui for its columns.
  thread->gui = this;
  if (mwindow && mwindow->theme)
    mwindow->theme->get_batchrender_sizes(this, get_w(), get_h());
  // Fills the columns the list box is constructed with; redraw is 0 because there is no list box
  // yet.
  create_list(0);
  int x1 = mwindow && mwindow->theme ? mwindow->theme->batchrender_x1 : 5;
  add_subwindow(output_path_title = new GX_Title(x1, 5, _("Output path:")));
  int x = x1, y = 25;
  // The format block gets pointers to the current job's asset and strategy, not to the row, which
  // is why change_job has to hand it new ones when another job becomes current.
  format_tools = new BatchFormat(mwindow, this, thread->get_current_asset());
  format_tools->create_objects(x, y, 1, 1, 1, 1, 0, 1, nullptr, 0,
                               &thread->get_current_job()->strategy, 0);
  int x2 = x1 + format_tools->get_w();
  add_subwindow(edl_path_title = new GX_Title(x2, 5, _("EDL Path:")));
  int text_w = get_w() - x2 - 40;
  if (text_w < 50) text_w = 50;
  add_subwindow(edl_path_text = new BatchRenderEDLPath(
                    thread, x2, 25, text_w, thread->get_current_edl()));
  add_subwindow(edl_path_browse = new BrowseButton(
                    mwindow, this, edl_path_text, x2 + text_w, 25,
                    thread->get_current_edl(), _("Input EDL"),
                    _("Select an EDL to load:"), 0));
  int bx = x2;
  add_subwindow(new_batch = new BatchRenderButton(thread, bx, 70, _("New"),
                                                  BatchRenderButton::NEW_JOB));
  bx += new_batch->get_w() + 10;
  add_subwindow(delete_batch =
                    new BatchRenderButton(thread, bx, 70, _("Delete"),
                                          BatchRenderButton::DELETE_JOB));
  bx += delete_batch->get_w() + 10;
  add_subwindow(save_list = new BatchRenderListFile(thread, bx, 70, 1));
  bx += save_list->get_w() + 10;
  add_subwindow(load_list = new BatchRenderListFile(thread, bx, 70, 0));
  // A window narrower than the format block and the buttons beside it
  // would hide Load List: it grows to show them all.
  int need_w = bx + load_list->get_w() + 10;
  // The path field was sized for the old width; place_widgets below lays everything out again for
  // the new one.
  if (get_w() < need_w) {
    resize_window(need_w, get_h());
    if (mwindow && mwindow->session) mwindow->session->batchrender_w = need_w;
  }

  int y1 = y;
  add_subwindow(list_title =
                    new GX_Title(x1, y1 + 10, _("Batches to render:")));
  // The zero coordinates are provisional: the start button's height is needed for the list's, and
  // place_widgets then puts the three buttons below the list.
  add_subwindow(start_button = new BatchRenderButton(
                    thread, x1, 0, _("Start"), BatchRenderButton::START_RUN));
  add_subwindow(stop_button = new BatchRenderButton(
                    thread, 0, 0, _("Stop"), BatchRenderButton::STOP_RUN));
  add_subwindow(cancel_button = new BatchRenderButton(
                    thread, 0, 0, _("Close"), BatchRenderButton::CLOSE_WINDOW));
  int list_h = get_h() - (y1 + 30) - start_button->get_h() - 15;
  if (list_h < 50) list_h = 50;
  add_subwindow(batch_list = new BatchRenderList(thread, x1, y1 + 30,
                                                 get_w() - x1 - 10, list_h));
  place_widgets(get_w(), get_h());
  // The dialog can be opened while a run is going on, so New and Delete start out disabled then.
  if (thread->is_rendering) enable_editing(0);
  show_window(1);
}

// Lays out the widgets for a window of w by h, both at creation and on each resize. It uses every
// widget without a null test, so create_objects must have made them all. Spacing changed here has
// to be changed in create_objects too, whose need_w comes from the same row of buttons.
void BatchRenderGUI::place_widgets(int w, int h) {
  int x1 = mwindow && mwindow->theme ? mwindow->theme->batchrender_x1 : 5;
  int x = x1, y = 25;
  format_tools->reposition_window(x, y);
  int y1 = y;
  int x2 = x1 + format_tools->get_w();
  edl_path_title->reposition_window(x2, 5, -1);
  int text_w = w - x2 - 40;
  if (text_w < 50) text_w = 50;
  edl_path_text->reposition_window(x2, 25, text_w, 1);
  edl_path_browse->reposition_window(x2 + text_w, 25);
  int bx = x2;
  new_batch->reposition_window(bx, 70);
  bx += new_batch->get_w() + 10;
  delete_batch->reposition_window(bx, 70);
  bx += delete_batch->get_w() + 10;
  save_list->reposition_window(bx, 70);
  bx += save_list->get_w() + 10;
  load_list->reposition_window(bx, 70);
  list_title->reposition_window(x1, y1 + 10, -1);
  // With h = 500, y1 = 200 and a button 25 high, the list starts at 230 and is 500 - 230 - 25 - 15
  // = 230 high. It ends at 460, the buttons go to 470, and 5 pixels stay free below them.
  int list_h = h - (y1 + 30) - start_button->get_h() - 15;
  if (list_h < 50) list_h = 50;
  batch_list->reposition_window(x1, y1 + 30, w - x1 - 10, list_h);
  int by = y1 + 30 + list_h + 10;
  start_button->reposition_window(x1, by);
  stop_button->reposition_window(w / 2 - stop_button->get_w() / 2, by);
  cancel_button->reposition_window(w - cancel_button->get_w() - 10, by);
}

int BatchRenderGUI::close_event() {
  stop_unlocked("BatchRenderGUI::close_event");
  set_done(1);
  return 1;
}

int BatchRenderGUI::resize_event(int w, int h) {
  if (mwindow && mwindow->session) {
    mwindow->session->batchrender_w = w;
    mwindow->session->batchrender_h = h;
  }
  if (mwindow && mwindow->theme)
    mwindow->theme->get_batchrender_sizes(this, w, h);
  // The background is cleared before the widgets move, so that nothing remains drawn at their old
  // places.
  clear_box(0, 0, w, h);
  place_widgets(w, h);
  flash();
  return 1;
}

int BatchRenderGUI::translation_event() {
  if (mwindow && mwindow->session) {
    mwindow->session->batchrender_x = get_x();
    mwindow->session->batchrender_y = get_y();
  }
  return 1;
}

// Call with the window locked; it is locked again on return. Other threads can change the dialog
// and the jobs in between, so values read before the call must be read again.
void BatchRenderGUI::stop_unlocked(const char *location) {
  // The renderer's thread reports through this window's lock while the
  // stop waits for it.
  unlock_window();
  thread->stop_rendering();
  lock_window(location);
}

// Rebuilds the rows in job order, one for each job. Row i has to stand for jobs.values[i], since
// selection_changed and drag_stop_event use row numbers as job indexes.
void BatchRenderGUI::create_list(int redraw) {
  for (int i = 0; i < 4; i++) list_columns[i].remove_all_objects();
  for (int i = 0; i < thread->jobs.total; i++) {
    BatchRenderJob *job = thread->jobs.values[i];
    // The row of the job being rendered is red; the others pass -1 in place of a color.
    int color = i == thread->rendering_job ? 0xff0000 : -1;
    char elapsed[64];
    if (job->elapsed != 0)
      Units::totext(elapsed, job->elapsed, TIME_H_MM_SS, 0, 0, 0);
    else
      snprintf(elapsed, sizeof(elapsed), "%s", _("Unknown"));
    list_columns[0].append(new GX_ListBoxItem(job->enabled ? "X" : " ", color));
    list_columns[1].append(new GX_ListBoxItem(job->asset->path, color));
    list_columns[2].append(new GX_ListBoxItem(job->edl_path, color));
    list_columns[3].append(new GX_ListBoxItem(elapsed, color));
  }
  // current_job can lie outside the list, as when the list is empty, and then no row is selected.
  if (thread->current_job >= 0 && thread->current_job < thread->jobs.total) {
    for (int i = 0; i < 4; i++)
      list_columns[i].values[thread->current_job]->set_selected(1);
  }
  if (redraw && batch_list) {
    // Passing back the present scroll positions and highlighted item keeps the view in place when
    // the rows are replaced.
    batch_list->update(list_columns, (char **)batch_column_titles,
                       thread->column_width, 4, batch_list->get_xposition(),
                       batch_list->get_yposition(),
                       batch_list->get_highlighted_item(), 1, 1);
  }
}

// Shows the current job in the format block and the path field. Without a current job both keep
// what they show.
void BatchRenderGUI::change_job() {
  BatchRenderJob *job = thread->get_current_job();
  if (!job) return;
  if (format_tools) format_tools->update(job->asset, &job->strategy);
  if (edl_path_text) edl_path_text->update(job->edl_path);
}

// Switches New and Delete and no other button. Save List stays usable during a run, and loading is
// held back by the is_rendering test in handle_done_event. Before the buttons exist the call does
// nothing; create_objects tests is_rendering itself once they do.
void BatchRenderGUI::enable_editing(int enabled) {
  if (!new_batch) return;
  if (enabled) {
    new_batch->enable();
    delete_batch->enable();
  } else {
    new_batch->disable();
    delete_batch->disable();
  }
}
