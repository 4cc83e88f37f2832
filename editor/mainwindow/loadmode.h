// How loaded, pasted, rendered and recorded material enters the project,
// and the list widget that lets the user choose it (in the load dialog and
// in the effect, render and record dialogs).
#ifndef EDITOR_MAINWINDOW_LOADMODE_H
#define EDITOR_MAINWINDOW_LOADMODE_H

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"

class GX_TextBox;
class GX_Title;
class GX_WindowBase;
class LoadModeListBox;
class MWindow;

// Stored in the settings and in other dialogs' settings: keep the numbers.
#define LOADMODE_NOTHING 0
#define LOADMODE_REPLACE 1
#define LOADMODE_REPLACE_CONCATENATE 2
#define LOADMODE_NEW_TRACKS 3
#define LOADMODE_CONCATENATE 4
#define LOADMODE_PASTE 5
#define LOADMODE_RESOURCESONLY 6

class LoadModeItem : public GX_ListBoxItem {
 public:
  LoadModeItem(const char *text, int value);
  int value;
};

class LoadMode {
 public:
  // OUTPUT receives the chosen mode. USE_NOTHING offers "Insert nothing".
  LoadMode(MWindow *mwindow, GX_WindowBase *window, int x, int y, int *output,
           int use_nothing);
  ~LoadMode();
  LoadMode(const LoadMode &) = delete;
  LoadMode &operator=(const LoadMode &) = delete;

  void create_objects();
  void reposition_window(int x, int y);
  int get_x() { return x; }
  int get_y() { return y; }
  int get_h();
  // The height of the group before it exists.
  static int calculate_h(GX_WindowBase *window);
  // The text of the item holding *output; "Unknown" when none does.
  const char *mode_to_text();
  // The list text of MODE, through the message catalogue.
  static const char *name(int mode);

  MWindow *mwindow;
  GX_WindowBase *window;
  int x, y;
  int *output;
  int use_nothing;
  // LoadModeItems, in list order.
  ArrayList<GX_ListBoxItem *> load_modes;
  GX_Title *title;
  GX_TextBox *textbox;
  LoadModeListBox *listbox;
};

class LoadModeListBox : public GX_ListBox {
 public:
  LoadModeListBox(GX_WindowBase *window, LoadMode *loadmode, int x, int y);
  int handle_event() override;

  GX_WindowBase *window;
  LoadMode *loadmode;
};

#endif
