// The File menu's saving items: Save to the project's own file, Save as to
// a chosen one (asking before an existing file is replaced), and Save
// backup to the per-user backup file.
#ifndef EDITOR_MAINWINDOW_SAVE_H
#define EDITOR_MAINWINDOW_SAVE_H

#include <string>

#include "base/thread.h"
#include "toolkit/gxfilebox.h"
#include "toolkit/gxmenuitem.h"

class MainMenu;
class MWindow;
class SaveAs;

class Save : public GX_MenuItem {
 public:
  Save(MWindow *mwindow);
  int handle_event() override;
  // Saves, then quits once the save succeeded.
  int save_before_quit();
  void create_objects(SaveAs *saveas);

  MWindow *mwindow;
  SaveAs *saveas;
};

class SaveAs : public GX_MenuItem, public Thread {
 public:
  SaveAs(MWindow *mwindow);
  ~SaveAs() override;
  int handle_event() override;
  void run() override;
  void set_mainmenu(MainMenu *mainmenu);
  // Starts the dialog unless it is open already.
  void start_dialog();
  // PATH with ".xml" appended unless it already ends so (in any case).
  static std::string with_extension(const std::string &path);
  // Names the project PATH and writes it there. 0 on success.
  int save_to(const std::string &path);
  // Shows the file box in DIRECTORY; DIRECTORY and PATH become what was
  // submitted. 0 for OK, 1 for Cancel.
  virtual int choose_path(std::string &directory, std::string &path);

  MWindow *mwindow;
  MainMenu *mainmenu;
  // Quit the program after the next successful save.
  int quit_now;
};

class SaveFileWindow : public GX_FileBox {
 public:
  SaveFileWindow(MWindow *mwindow, const char *init_directory);

  MWindow *mwindow;
};

class SaveBackup : public GX_MenuItem {
 public:
  SaveBackup(MWindow *mwindow);
  int handle_event() override;

  MWindow *mwindow;
};

#endif
