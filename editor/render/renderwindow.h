// The render dialog: the output file and format (the format block), the
// range, the insertion strategy and the render profiles, which keep all of
// these under a name in one of 15 slots of the defaults file.
#ifndef EDITOR_RENDER_RENDERWINDOW_H
#define EDITOR_RENDER_RENDERWINDOW_H

#include <string>

#include "base/arraylist.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Asset;
class FormatTools;
class GX_Title;
class LoadMode;
class MWindow;
class Render;
class RenderProfile;
class RenderWindow;

// Profile names are read back into buffers of this size.
#define RENDER_PROFILE_NAME_SIZE 100

class RenderRangeProject : public GX_Radial {
 public:
  RenderRangeProject(RenderWindow *rwindow, int value, int x, int y);
  int handle_event() override;
  RenderWindow *rwindow;
};

class RenderRangeSelection : public GX_Radial {
 public:
  RenderRangeSelection(RenderWindow *rwindow, int value, int x, int y);
  int handle_event() override;
  RenderWindow *rwindow;
};

class RenderRangeInOut : public GX_Radial {
 public:
  RenderRangeInOut(RenderWindow *rwindow, int value, int x, int y);
  int handle_event() override;
  RenderWindow *rwindow;
};

class RenderProfileItem : public GX_ListBoxItem {
 public:
  RenderProfileItem(const char *text, int value);
  int value;
};

class RenderProfileListBox : public GX_ListBox {
 public:
  RenderProfileListBox(RenderProfile *profile, int x, int y);
  int handle_event() override;
  RenderProfile *profile;
};

class SaveRenderProfileButton : public GX_GenericButton {
 public:
  SaveRenderProfileButton(RenderProfile *profile, int x, int y);
  int handle_event() override;
  RenderProfile *profile;
};

class DeleteRenderProfileButton : public GX_GenericButton {
 public:
  DeleteRenderProfileButton(RenderProfile *profile, int x, int y);
  int handle_event() override;
  RenderProfile *profile;
};

// The profile block. Its slot bookkeeping works on the render controller
// and the output asset alone, so it serves without a window too.
class RenderProfile {
 public:
  RenderProfile(MWindow *mwindow, RenderWindow *rwindow, Render *render,
                Asset *asset, int x, int y);
  ~RenderProfile();
  RenderProfile(const RenderProfile &) = delete;
  RenderProfile &operator=(const RenderProfile &) = delete;

  void create_objects();
  // Stores the controller's strategy, load mode and range type and the
  // asset under NAME in SLOT, and writes the defaults file.
  void save_to_slot(int slot, const char *name);
  // The first free slot, or -1.
  int get_new_profile_slot();
  // The slot holding NAME exactly, or -1.
  int get_profile_slot_by_name(const char *name);
  // "Save profile" with NAME: a new name takes the first free slot, an
  // existing one is overwritten. 1 when every slot is taken (after the
  // error box), or the name is empty.
  int save_profile(const char *name);
  // "Delete profile" with NAME: its slot becomes free. 1 when none has it.
  int delete_profile(const char *name);
  // The text box's name, cut to what a profile keeps.
  std::string typed_name();

  MWindow *mwindow;
  RenderWindow *rwindow;
  Render *render;
  Asset *asset;
  int x, y;
  GX_Title *title;
  GX_TextBox *textbox;
  RenderProfileListBox *listbox;
  SaveRenderProfileButton *save_button;
  DeleteRenderProfileButton *delete_button;
  ArrayList<GX_ListBoxItem *> profiles;
};

class RenderWindow : public GX_Window {
 public:
  RenderWindow(MWindow *mwindow, Render *render, Asset *asset);
  ~RenderWindow() override;

  void create_objects();
  void update_range_type(int range_type);
  void load_profile(int profile_slot);

  MWindow *mwindow;
  Render *render;
  Asset *asset;
  GX_Title *file_title;
  FormatTools *format_tools;
  RenderRangeProject *rangeproject;
  RenderRangeSelection *rangeselection;
  RenderRangeInOut *rangeinout;
  RenderProfile *renderprofile;
  LoadMode *loadmode;
};

#endif
