// The file chooser: one directory listed in a list box with a path field,
// a directory field with the recently used directories, a filter field with
// ready filters, and buttons for going up, new folders, deleting,
// rescanning and switching between text and icons. It chooses one file,
// several files or a directory; run_window returns 0 when a path was
// submitted and 1 when the box was cancelled or closed. Its size, mode,
// filter, columns, sort and history live in the resources.
#ifndef TOOLKIT_GXFILEBOX_H
#define TOOLKIT_GXFILEBOX_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class Condition;
class FileSystem;
class GX_FileBox;
class GX_NewFolder;
class GX_Pixmap;
class GX_Title;
class Mutex;

#define FILEBOX_NAME 0
#define FILEBOX_SIZE 1
#define FILEBOX_DATE 2
#define FILEBOX_EXTENSION 3
#define FILEBOX_COLUMNS GX_FILEBOX_COLUMNS
#define FILEBOX_TEXT GX_FILEBOX_TEXT
#define FILEBOX_HISTORY_SIZE GX_FILEBOX_HISTORY
#define FILEBOX_ICONS GX_TOTAL_ICONS

class GX_FileBoxListBox : public GX_ListBox {
 public:
  GX_FileBoxListBox(int x, int y, GX_FileBox *filebox);
  int selection_changed() override;
  int handle_event() override;
  int column_resize_event() override;
  int sort_order_event() override;
  int move_column_event() override;
  int evaluate_query(int row, char *query) override;
  GX_FileBox *filebox;
};

class GX_FileBoxTextBox : public GX_TextBox {
 public:
  GX_FileBoxTextBox(int x, int y, GX_FileBox *filebox);
  int handle_event() override { return 1; }
  GX_FileBox *filebox;
};

class GX_FileBoxDirectoryText : public GX_TextBox {
 public:
  GX_FileBoxDirectoryText(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
  int keypress_event() override;
  // Lists the directory the field names, if it names one; with REWRITE
  // the field then shows it as listed, ending in '/'.
  void enter_directory(int rewrite);
  GX_FileBox *filebox;
};

class GX_FileBoxFilterText : public GX_TextBox {
 public:
  GX_FileBoxFilterText(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
  GX_FileBox *filebox;
};

class GX_FileBoxFilterMenu : public GX_ListBox {
 public:
  GX_FileBoxFilterMenu(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
  GX_FileBox *filebox;
};

class GX_FileBoxRecent : public GX_ListBox {
 public:
  GX_FileBoxRecent(GX_FileBox *filebox, int x, int y);
  int handle_event() override;
  GX_FileBox *filebox;
};

class GX_FileBoxOK : public GX_OKButton {
 public:
  explicit GX_FileBoxOK(GX_FileBox *filebox);
  int handle_event() override;
  GX_FileBox *filebox;
};

class GX_FileBoxCancel : public GX_CancelButton {
 public:
  explicit GX_FileBoxCancel(GX_FileBox *filebox);
  int handle_event() override;
  GX_FileBox *filebox;
};

// The image buttons of the box: each one action.
class GX_FileBoxButton : public GX_Button {
 public:
  GX_FileBoxButton(int x, int y, VFrame **images, GX_FileBox *filebox,
                   const char *tooltip);
  GX_FileBox *filebox;
};

class GX_FileBoxUseThis : public GX_FileBoxButton {
 public:
  GX_FileBoxUseThis(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxUpdir : public GX_FileBoxButton {
 public:
  GX_FileBoxUpdir(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxNewfolder : public GX_FileBoxButton {
 public:
  GX_FileBoxNewfolder(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxDelete : public GX_FileBoxButton {
 public:
  GX_FileBoxDelete(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxReload : public GX_FileBoxButton {
 public:
  GX_FileBoxReload(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxIcons : public GX_FileBoxButton {
 public:
  GX_FileBoxIcons(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

class GX_FileBoxText : public GX_FileBoxButton {
 public:
  GX_FileBoxText(int x, int y, GX_FileBox *filebox);
  int handle_event() override;
};

// The delete confirmation on its own thread.
class GX_DeleteThread : public GX_DialogThread {
 public:
  explicit GX_DeleteThread(GX_FileBox *filebox);
  ~GX_DeleteThread() override;
  void handle_done_event(int result) override;
  GX_WindowBase *new_gui() override;
  GX_FileBox *filebox;
};

class GX_DeleteList : public GX_ListBox {
 public:
  GX_DeleteList(GX_FileBox *filebox, int x, int y, int w, int h,
                ArrayList<GX_ListBoxItem *> *data);
  GX_FileBox *filebox;
};

class GX_DeleteFile : public GX_Window {
 public:
  GX_DeleteFile(GX_FileBox *filebox, int x, int y);
  ~GX_DeleteFile() override;
  void create_objects();
  GX_FileBox *filebox;
  ArrayList<GX_ListBoxItem *> *data;
};

// The new-folder prompt on its own thread.
class GX_NewFolderThread : public Thread {
 public:
  explicit GX_NewFolderThread(GX_FileBox *filebox);
  ~GX_NewFolderThread() override;
  void run() override;
  int start_new_folder();
  // Ends an open prompt and waits until its thread finished. The prompt's
  // thread takes the file box's window lock to refresh the list, so the
  // caller must not hold that lock (GX_FileBox::close_new_folder lets it
  // go while it waits).
  int interrupt();

  GX_FileBox *filebox;
  GX_NewFolder *window;
  Mutex *change_lock;
  Condition *completion_lock;
};

class GX_NewFolder : public GX_Window {
 public:
  GX_NewFolder(int x, int y, GX_FileBox *filebox);
  void create_objects();
  const char *get_text();
  GX_FileBox *filebox;
  GX_TextBox *textbox;
};

class GX_FileBox : public GX_Window {
 public:
  GX_FileBox(int x, int y, const char *init_path, const char *title,
             const char *caption, int show_all_files = 0,
             int want_directory = 0, int multiple_files = 0,
             int h_padding = -1);
  virtual ~GX_FileBox();

  int close_event() override;
  int resize_event(int w, int h) override;
  int keypress_event() override;
  virtual void create_objects();
  virtual int handle_event() { return 0; }

  char *get_submitted_path() { return submitted_path; }
  char *get_current_path() { return current_path; }
  char *get_path(int selection);
  GX_OKButton *get_ok_button() { return ok_button; }
  GX_CancelButton *get_cancel_button() { return cancel_button; }
  int get_listbox_w();
  int get_listbox_h(int y);
  static int get_display_mode();

  int refresh();
  int submit_file(const char *path, int use_this = 0);
  int submit_dir(const char *dir);
  int update_filter(const char *filter);
  int move_column(int src, int dst);
  int create_listbox(int x, int y, int mode);
  int delete_files();
  const char *get_delete_title();
  const char *get_newfolder_title();
  int column_of_type(int type);
  static const char *columntype_to_text(int type);
  int get_icon(const char *path, int is_dir);
  static void extract_extension(char *out, const char *in);
  // Closes an open new-folder prompt; called with the box's window lock
  // held, which it lets go while it waits for the prompt's thread.
  void close_new_folder();
  // Ends the loop with RESULT, as the buttons do.
  void finish(int result);

  FileSystem *fs;
  GX_Pixmap *icons[FILEBOX_ICONS];
  GX_FileBoxListBox *listbox;
  GX_FileBoxTextBox *textbox;
  GX_FileBoxDirectoryText *directory_title;
  GX_FileBoxRecent *recent_popup;
  GX_FileBoxFilterText *filter_text;
  GX_FileBoxFilterMenu *filter_popup;
  GX_FileBoxIcons *icon_button;
  GX_FileBoxText *text_button;
  GX_FileBoxNewfolder *folder_button;
  GX_FileBoxUpdir *updir_button;
  GX_FileBoxDelete *delete_button;
  GX_FileBoxReload *reload_button;
  GX_FileBoxOK *ok_button;
  GX_FileBoxCancel *cancel_button;
  GX_FileBoxUseThis *usethis_button;

  char caption[FILEBOX_TEXT];
  char current_path[FILEBOX_TEXT];
  char submitted_path[FILEBOX_TEXT];
  char directory[FILEBOX_TEXT];
  char filename[FILEBOX_TEXT];
  char new_path[FILEBOX_TEXT];
  char title_text[FILEBOX_TEXT];
  int want_directory;
  int select_multiple;
  int columns;
  int column_type[FILEBOX_COLUMNS];
  int column_width[FILEBOX_COLUMNS];
  char *column_titles[FILEBOX_COLUMNS];
  ArrayList<GX_ListBoxItem *> *list_column;
  int sort_column, sort_order;
  ArrayList<GX_ListBoxItem *> filter_list;
  ArrayList<GX_ListBoxItem *> recent_dirs;
  int h_padding;
  GX_NewFolderThread *newfolder_thread;
  GX_DeleteThread *delete_thread;

 private:
  void create_history();
  void update_history();
  void create_icons();
  void create_tables();
  void set_column_titles();
  // Completes NAME (relative to the listed directory) to a full path.
  void complete(char *out, const char *name);
};

#endif
