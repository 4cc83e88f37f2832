// The button beside a path text box that picks the path with a file box.
// The file box runs on a thread of its own so the dialog that holds the
// button stays live; a second click raises the open box.
#ifndef EDITOR_FILEGUI_BROWSEBUTTON_H
#define EDITOR_FILEGUI_BROWSEBUTTON_H

#include <string>

#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxfilebox.h"

class BrowseButton;
class GX_TextBox;
class MWindow;

class BrowseButtonWindow : public GX_FileBox {
 public:
  BrowseButtonWindow(BrowseButton *button, int x, int y, const char *init_path, const char *title,
                     const char *caption, int want_directory);
};

class BrowseButtonThread : public GX_DialogThread {
 public:
  explicit BrowseButtonThread(BrowseButton *button);
  ~BrowseButtonThread() override;

  GX_WindowBase *new_gui() override;
  // On OK the chosen path goes into the button's text box.
  void handle_done_event(int result) override;

  BrowseButton *button;
};

class BrowseButton : public GX_Button {
 public:
  BrowseButton(MWindow *mwindow, GX_WindowBase *parent_window, GX_TextBox *textbox, int x, int y,
               const char *init_directory, const char *title, const char *caption,
               int want_directory = 0, const char *recent_prefix = nullptr);
  ~BrowseButton() override;

  int handle_event() override;

  // The path the file box starts from: the text box's path when it has
  // one, else the initial directory.
  std::string start_path();
  // Writes PATH into the text box and runs the box's handler, as typing
  // it would; under the parent window's lock.
  void submit(const char *path);

  MWindow *mwindow;
  GX_WindowBase *parent_window;
  GX_TextBox *textbox;
  std::string init_directory;
  std::string title;
  std::string caption;
  int want_directory;
  std::string recent_prefix;
  BrowseButtonThread *thread;
};

#endif
