// The question asked before any output file is overwritten: project files,
// rendered files, batch renders and exported edit lists all go through
// ConfirmSave. With a controller the user answers in a window; without one
// (rendering with no GUI) the existing files are listed on standard output
// and the answer is always no.
#ifndef EDITOR_MAINWINDOW_CONFIRMSAVE_H
#define EDITOR_MAINWINDOW_CONFIRMSAVE_H

#include <string>
#include <vector>

#include "base/arraylist.h"
#include "toolkit/gxwindow.h"

class GX_ListBox;
class GX_ListBoxItem;
class GX_Title;
class MWindow;

class ConfirmSave {
 public:
  // 0 when none of PATHS exists or the user agrees to overwrite them; 1
  // when the user cancels, or, without MWINDOW, whenever one exists.
  static int test_files(MWindow *mwindow, ArrayList<char *> *paths);
  static int test_files(MWindow *mwindow,
                        const std::vector<std::string> &paths);
  static int test_file(MWindow *mwindow, const char *path);

  // The paths of the list that exist, in order. Existence alone counts: a
  // file that cannot be read is still overwritten by a save.
  static std::vector<std::string> existing(
      const std::vector<std::string> &paths);
  // What is printed when there is no window to ask in.
  static std::string no_gui_text(const std::vector<std::string> &existing);
};

class ConfirmSaveWindow : public GX_Window {
 public:
  // LIST belongs to the caller.
  ConfirmSaveWindow(MWindow *mwindow, ArrayList<GX_ListBoxItem *> *list, int x,
                    int y);
  ~ConfirmSaveWindow() override;

  void create_objects();
  int resize_event(int w, int h) override;

  ArrayList<GX_ListBoxItem *> *list;
  GX_Title *title;
  GX_ListBox *listbox;
};

#endif
