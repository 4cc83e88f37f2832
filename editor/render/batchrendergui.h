// The batch render dialog: the output format and project file of the
// current job, the list of jobs (enable, reorder by dragging), New,
// Delete, Save List, Load List, Start, Stop and Close. The list itself
// belongs to the batch controller; this window shows and edits it.
#ifndef EDITOR_RENDER_BATCHRENDERGUI_H
#define EDITOR_RENDER_BATCHRENDERGUI_H

#include "base/arraylist.h"
#include "editor/filegui/formattools.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class BatchRenderGUI;
class BatchRenderThread;
class BrowseButton;
class GX_ListBoxItem;
class GX_Title;
class MWindow;

class BatchFormat : public FormatTools {
 public:
  BatchFormat(MWindow *mwindow, BatchRenderGUI *gui, Asset *asset);
  int handle_event() override;
  BatchRenderGUI *gui;
};

class BatchRenderEDLPath : public GX_TextBox {
 public:
  BatchRenderEDLPath(BatchRenderThread *thread, int x, int y, int w,
                     const char *text);
  int handle_event() override;
  BatchRenderThread *thread;
};

class BatchRenderList : public GX_ListBox {
 public:
  BatchRenderList(BatchRenderThread *thread, int x, int y, int w, int h);
  int button_press_event() override;
  int handle_event() override;
  int selection_changed() override;
  int column_resize_event() override;
  int drag_start_event() override;
  int drag_motion_event() override;
  int drag_stop_event() override;
  BatchRenderThread *thread;
  int dragging;
  // Where the press being handled went down in the list's drawing window,
  // -1 outside a press: a press is judged by where it was made, not by
  // where the pointer has gone by the time it is handled.
  int press_x;
};

// The buttons: each calls its action with the dialog locked.
class BatchRenderButton : public GX_GenericButton {
 public:
  enum Action { NEW_JOB, DELETE_JOB, START_RUN, STOP_RUN, CLOSE_WINDOW };
  BatchRenderButton(BatchRenderThread *thread, int x, int y, const char *text,
                    Action action);
  int handle_event() override;
  int keypress_event() override;
  BatchRenderThread *thread;
  Action action;
};

// The file box of Save List or Load List, on a thread of its own; a second
// press raises the open box.
class BatchListFileThread : public GX_DialogThread {
 public:
  BatchListFileThread(BatchRenderThread *thread, int save);
  ~BatchListFileThread() override;
  GX_WindowBase *new_gui() override;
  void handle_done_event(int result) override;
  BatchRenderThread *thread;
  int save;
};

class BatchRenderListFile : public GX_GenericButton {
 public:
  BatchRenderListFile(BatchRenderThread *thread, int x, int y, int save);
  ~BatchRenderListFile() override;
  int handle_event() override;
  int keypress_event() override;
  BatchListFileThread *file_thread;
  int save;
};

class BatchRenderGUI : public GX_Window {
 public:
  BatchRenderGUI(MWindow *mwindow, BatchRenderThread *thread, int x, int y,
                 int w, int h);
  ~BatchRenderGUI() override;

  void create_objects();
  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  // Rebuilds the columns from the jobs; with REDRAW the list box shows them
  // and keeps its scroll positions.
  void create_list(int redraw);
  // Shows the current job in the format block and the project path.
  void change_job();
  // New and Delete, off while a run goes on.
  void enable_editing(int enabled);
  // The controller's run stopped with the window unlocked meanwhile.
  void stop_unlocked(const char *location);

  MWindow *mwindow;
  BatchRenderThread *thread;
  ArrayList<GX_ListBoxItem *> list_columns[4];
  GX_Title *output_path_title;
  GX_Title *edl_path_title;
  GX_Title *list_title;
  BatchFormat *format_tools;
  BatchRenderEDLPath *edl_path_text;
  BrowseButton *edl_path_browse;
  BatchRenderList *batch_list;
  BatchRenderButton *new_batch;
  BatchRenderButton *delete_batch;
  BatchRenderListFile *save_list;
  BatchRenderListFile *load_list;
  BatchRenderButton *start_button;
  BatchRenderButton *stop_button;
  BatchRenderButton *cancel_button;

 private:
  void place_widgets(int w, int h);
};

#endif
