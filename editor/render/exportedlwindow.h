// The "Export EDL..." menu item, its thread and dialog: the user picks an
// output file and one track; OK checks for an existing file and writes the
// track's edit list.
#ifndef EDITOR_RENDER_EXPORTEDLWINDOW_H
#define EDITOR_RENDER_EXPORTEDLWINDOW_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class BrowseButton;
class ExportEDL;
class ExportEDLAsset;
class ExportEDLWindow;
class GX_CancelButton;
class GX_ListBoxItem;
class GX_OKButton;
class GX_RecentList;
class Mutex;
class MWindow;

class ExportEDLItem : public GX_MenuItem {
 public:
  explicit ExportEDLItem(MWindow *mwindow);
  int handle_event() override;

  MWindow *mwindow;
};

class ExportEDL : public Thread {
 public:
  explicit ExportEDL(MWindow *mwindow);
  ~ExportEDL() override;

  // Opens the dialog unless it is already open.
  void start_interactive();
  void run() override;
  // The overwrite question for the output path: 0 to go on writing.
  virtual int test_overwrite(const char *path);
  // The open dialog, or null; under window_lock.
  ExportEDLWindow *get_window();

  MWindow *mwindow;
  ExportEDLAsset *exportasset;
  ExportEDLWindow *window;
  // Guards window against its deletion.
  Mutex *window_lock;
  // The result of the last writing: 0 written, 1 failed or declined.
  int result;
};

class ExportEDLPathText : public GX_TextBox {
 public:
  ExportEDLPathText(int x, int y, ExportEDLWindow *window);
  int handle_event() override;

  ExportEDLWindow *window;
};

class ExportEDLWindowTrackList : public GX_ListBox {
 public:
  ExportEDLWindowTrackList(ExportEDLWindow *window, int x, int y, int w, int h,
                           ArrayList<GX_ListBoxItem *> *track_list);
  int handle_event() override { return 0; }

  ExportEDLWindow *window;
};

#define EXPORTEDL_COLUMNS 2

class ExportEDLWindow : public GX_Window {
 public:
  ExportEDLWindow(MWindow *mwindow, ExportEDL *exportedl,
                  ExportEDLAsset *exportasset);
  ~ExportEDLWindow() override;

  void create_objects();

  MWindow *mwindow;
  ExportEDL *exportedl;
  ExportEDLAsset *exportasset;
  ExportEDLPathText *path_textbox;
  GX_RecentList *path_recent;
  BrowseButton *path_button;
  ExportEDLWindowTrackList *track_list;
  GX_OKButton *ok_button;
  GX_CancelButton *cancel_button;
  ArrayList<GX_ListBoxItem *> items_tracks[EXPORTEDL_COLUMNS];
};

#endif
