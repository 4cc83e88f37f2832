// The channel editor a picker's button opens: a window that edits a
// working copy of the picker's channel list (add, edit, reorder, sort,
// delete, try on the device, scan a table for signals), a window that
// edits one channel while the device follows it, and a window of picture
// controls. OK puts the working copy in place of the picker's list. Every
// contact with the device goes through the picker.
#ifndef EDITOR_DEVICES_CHANNELEDIT_H
#define EDITOR_DEVICES_CHANNELEDIT_H

#include <atomic>

#include "base/arraylist.h"
#include "base/thread.h"
#include "editor/devices/channel.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxpot.h"
#include "toolkit/gxslider.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtumble.h"
#include "toolkit/gxwindow.h"

class ChannelDB;
class ChannelEditEditThread;
class ChannelEditEditWindow;
class ChannelEditPictureThread;
class ChannelEditWindow;
class ChannelPicker;
class Condition;
class ConfirmScanThread;
class GX_ProgressBox;
class Mutex;
class ScanThread;

class ChannelEditThread : public Thread {
 public:
  ChannelEditThread(ChannelPicker *channel_picker, ChannelDB *channeldb);
  ~ChannelEditThread() override;
  ChannelEditThread(const ChannelEditThread &) = delete;
  ChannelEditThread &operator=(const ChannelEditThread &) = delete;

  // Opens the editor, or raises it when it is open.
  void start_editor();
  void run() override;
  void close_threads();
  // The texts of a table, a norm and an input number.
  static const char *value_to_freqtable(int value);
  static const char *value_to_norm(int value);
  const char *value_to_input(int value);

  Condition *completion;
  std::atomic<int> in_progress;
  int current_channel;
  Channel scan_params;
  ChannelPicker *channel_picker;
  ChannelDB *channeldb;
  ChannelDB *new_channels;
  ChannelEditWindow *window;
  ScanThread *scan_thread;
  // Guards window while it is made and deleted, for a raise from outside.
  Mutex *window_lock;
};

class ChannelEditList : public GX_ListBox {
 public:
  ChannelEditList(ChannelEditWindow *window, int x, int y, int w, int h);
  // A double click edits the row.
  int handle_event() override;
  ChannelEditWindow *window;
};

// The editor's buttons, told apart by what they do.
enum ChannelEditAction {
  CHANNELEDIT_SELECT,
  CHANNELEDIT_ADD,
  CHANNELEDIT_EDIT,
  CHANNELEDIT_UP,
  CHANNELEDIT_DOWN,
  CHANNELEDIT_SORT,
  CHANNELEDIT_SCAN,
  CHANNELEDIT_DELETE,
  CHANNELEDIT_PICTURE
};

class ChannelEditButton : public GX_GenericButton {
 public:
  ChannelEditButton(ChannelEditWindow *window, int x, int y, const char *text,
                    int action);
  int handle_event() override;
  ChannelEditWindow *window;
  int action;
};

class ChannelEditWindow : public GX_Window {
 public:
  ChannelEditWindow(ChannelEditThread *thread, ChannelPicker *channel_picker,
                    int x, int y);
  ~ChannelEditWindow() override;
  ChannelEditWindow(const ChannelEditWindow &) = delete;
  ChannelEditWindow &operator=(const ChannelEditWindow &) = delete;

  void create_objects();
  int close_event() override;
  // The selected row, or -1.
  int selected();
  void add_channel();
  void edit_channel();
  void change_channel_from_list(int n);
  void move_channel_down();
  void move_channel_up();
  void sort();
  void delete_channel(int n);
  void delete_channel(Channel *channel);
  void update_list();
  void update_list(Channel *channel);
  void scan_confirm();
  // Empties the working list and starts scanning; the caller holds this
  // window's lock.
  void scan();
  void edit_picture();

  ArrayList<GX_ListBoxItem *> channel_list;
  ChannelEditList *list_box;
  ChannelEditThread *thread;
  ChannelPicker *channel_picker;
  ChannelEditEditThread *edit_thread;
  ChannelEditPictureThread *picture_thread;
  ConfirmScanThread *scan_confirm_thread;

 private:
  // Swaps rows N and M and shows M highlighted.
  void swap_rows(int n, int m);
};

// Whether title A belongs after title B: numbers by value when both are
// digits only, otherwise text ignoring case.
int channel_title_after(const char *a, const char *b);

// The editor's search for signals over a frequency table.
class ScanThread : public Thread {
 public:
  explicit ScanThread(ChannelEditThread *edit_thread);
  ~ScanThread() override;
  ScanThread(const ScanThread &) = delete;
  ScanThread &operator=(const ScanThread &) = delete;

  // Ends a running scan and starts a new one.
  void start();
  // Ends a running scan and waits for it.
  void stop();
  void run() override;

  ChannelEditThread *thread;
  std::atomic<int> interrupt;
  GX_ProgressBox *progress;
  // How long a tuned channel settles before the signal is asked for.
  static int settle_ms;
};

class ConfirmScan : public GX_Window {
 public:
  ConfirmScan(ChannelEditWindow *gui, int x, int y);
  void create_objects();
  ChannelEditWindow *gui;
};

class ConfirmScanThread : public GX_DialogThread {
 public:
  explicit ConfirmScanThread(ChannelEditWindow *gui);
  ~ConfirmScanThread() override;
  GX_WindowBase *new_gui() override;
  void handle_done_event(int result) override;
  ChannelEditWindow *gui;
};

// The one-channel editor.
class ChannelEditEditThread : public Thread {
 public:
  ChannelEditEditThread(ChannelEditWindow *window,
                        ChannelPicker *channel_picker);
  ~ChannelEditEditThread() override;
  ChannelEditEditThread(const ChannelEditEditThread &) = delete;
  ChannelEditEditThread &operator=(const ChannelEditEditThread &) = delete;

  void set_device();
  void set_freqtable(int value);
  void set_input(int value);
  void set_norm(int value);
  void source_up();
  void source_down();
  void change_source(const char *text);
  // Shows the current entry's name in the channel box.
  void show_source();
  int edit_channel(Channel *channel, int editing);
  void run() override;
  void close_threads();

  Channel new_channel;
  Channel *output_channel;
  ChannelPicker *channel_picker;
  ChannelEditWindow *window;
  GX_TextBox *source_text;
  GX_TextBox *title_text;
  ChannelEditEditWindow *edit_window;
  int editing;
  std::atomic<int> in_progress;
  int user_title;
  Condition *completion;
  Mutex *window_lock;
};

class ChannelEditEditWindow : public GX_Window {
 public:
  ChannelEditEditWindow(ChannelEditEditThread *thread,
                        ChannelEditWindow *window,
                        ChannelPicker *channel_picker, int x, int y);
  void create_objects(Channel *channel);
  int close_event() override;
  ChannelEditEditThread *thread;
  ChannelEditWindow *window;
  ChannelPicker *channel_picker;
  Channel *new_channel;
};

// A menu of one channel setting: in the one-channel window it applies to
// the channel being edited, in the scan confirmation to the scan.
class ChannelEditMenu : public GX_PopupMenu {
 public:
  ChannelEditMenu(int x, int y, int w, const char *text);
};

#define CHANNELEDIT_FREQTABLE 0
#define CHANNELEDIT_NORM 1
#define CHANNELEDIT_INPUT 2

class ChannelEditMenuItem : public GX_MenuItem {
 public:
  ChannelEditMenuItem(ChannelEditEditThread *edit, Channel *scan_params,
                      int kind, int value, const char *text);
  int handle_event() override;
  ChannelEditEditThread *edit;
  Channel *scan_params;
  int kind;
  int value;
};

// Fills MENU with the choices of KIND (tables in menu order, norms,
// inputs of PICKER).
void add_channel_menu_items(ChannelEditMenu *menu, ChannelPicker *picker,
                            ChannelEditEditThread *edit, Channel *scan_params,
                            int kind);

class ChannelEditPictureThread : public Thread {
 public:
  ChannelEditPictureThread(ChannelPicker *channel_picker,
                           ChannelEditWindow *window);
  ~ChannelEditPictureThread() override;
  ChannelEditPictureThread(const ChannelEditPictureThread &) = delete;
  ChannelEditPictureThread &operator=(const ChannelEditPictureThread &) =
      delete;
  int edit_picture();
  void run() override;
  void close_threads();

  std::atomic<int> in_progress;
  Condition *completion;
  ChannelPicker *channel_picker;
  ChannelEditWindow *window;
  GX_Window *edit_window;
  Mutex *window_lock;
};

// A picture knob: the picker hears its value when the button is released.
class ChannelEditPot : public GX_IPot {
 public:
  // CONTROL is a standard control (0 brightness .. 4 whiteness) or -1 for
  // the driver-defined control DEVICE_ID.
  ChannelEditPot(ChannelPicker *picker, int x, int y, int value, int min,
                 int max, int control, int device_id);
  int button_press_event() override;
  int button_release_event() override;
  int handle_event() override { return 1; }
  ChannelPicker *picker;
  int control;
  int device_id;
  int pressed;
};

// The height the picture window needs for PICKER's controls.
int channel_picture_h(ChannelPicker *picker, GX_WindowBase *window);

#endif
