// The File menu's loading items: the load dialog with its choice of load
// mode and the backup (the recent loads are the menu's own, through
// MWindow::load_previous), and the file box that asks where a
// moved media file has gone.
#ifndef EDITOR_MAINWINDOW_LOAD_H
#define EDITOR_MAINWINDOW_LOAD_H

#include <string>
#include <vector>

#include "base/thread.h"
#include "toolkit/gxfilebox.h"
#include "toolkit/gxmenuitem.h"

class Load;
class LoadFileThread;
class LoadMode;
class MainMenu;
class MWindow;

class Load : public GX_MenuItem {
 public:
  Load(MWindow *mwindow, MainMenu *mainmenu);
  ~Load() override;
  Load(const Load &) = delete;
  Load &operator=(const Load &) = delete;

  void create_objects();
  int handle_event() override;

  MWindow *mwindow;
  MainMenu *mainmenu;
  LoadFileThread *thread;
};

class LoadFileThread : public Thread {
 public:
  LoadFileThread(MWindow *mwindow, Load *load);
  ~LoadFileThread() override;
  void run() override;
  // Shows the load dialog in DIRECTORY; DIRECTORY becomes the submitted
  // path and PATHS the chosen files. 0 for OK, 1 for Cancel.
  virtual int choose_files(std::string &directory,
                           std::vector<std::string> &paths);
  // What follows the dialog's OK: PATHS (in order, each once) are loaded
  // by LOAD_MODE into the project.
  void load(const std::vector<std::string> &paths, int load_mode);

  MWindow *mwindow;
  Load *load_item;
  int load_mode;
};

class LoadFileWindow : public GX_FileBox {
 public:
  LoadFileWindow(MWindow *mwindow, LoadFileThread *thread,
                 const char *init_directory);
  ~LoadFileWindow() override;
  void create_objects() override;
  int resize_event(int w, int h) override;

  MWindow *mwindow;
  LoadFileThread *thread;
  LoadMode *loadmode;
};

class LoadBackup : public GX_MenuItem {
 public:
  LoadBackup(MWindow *mwindow);
  int handle_event() override;

  MWindow *mwindow;
};

class LocateFileWindow : public GX_FileBox {
 public:
  LocateFileWindow(MWindow *mwindow, const char *init_path,
                   const char *caption);

  MWindow *mwindow;
};

#endif
