// The row of editing buttons of the main window, the compositor and the
// viewer. The constructor's flags choose the buttons; most buttons call a
// virtual operation so the compositor's and viewer's panels act on their
// own windows, while this class calls the controller.
#ifndef EDITOR_MAINWINDOW_EDITPANEL_H
#define EDITOR_MAINWINDOW_EDITPANEL_H

#include "toolkit/gxbutton.h"
#include "toolkit/gxtoggle.h"

class EditPanel;
class GX_WindowBase;
class ManualGoto;
class MeterPanel;
class MeterShow;
class MWindow;

// A button of the panel: a picture set, a tooltip and an optional key.
class EditPanelButton : public GX_Button {
 public:
  EditPanelButton(MWindow *mwindow, EditPanel *panel, int x, int y,
                  VFrame **data, const char *tooltip);
  MWindow *mwindow;
  EditPanel *panel;
};

class ArrowButton : public GX_Toggle {
 public:
  ArrowButton(MWindow *mwindow, EditPanel *panel, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  EditPanel *panel;
};

class IBeamButton : public GX_Toggle {
 public:
  IBeamButton(MWindow *mwindow, EditPanel *panel, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  EditPanel *panel;
};

class KeyFrameButton : public GX_Toggle {
 public:
  KeyFrameButton(MWindow *mwindow, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
};

class LockLabelsButton : public GX_Toggle {
 public:
  LockLabelsButton(MWindow *mwindow, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
};

#define EDIT_PANEL_BUTTON(Class)                             \
  class Class : public EditPanelButton {                     \
   public:                                                   \
    Class(MWindow *mwindow, EditPanel *panel, int x, int y); \
    int handle_event() override;                             \
    int keypress_event() override;                           \
  };

EDIT_PANEL_BUTTON(EditInPoint)
EDIT_PANEL_BUTTON(EditOutPoint)
EDIT_PANEL_BUTTON(EditSplice)
EDIT_PANEL_BUTTON(EditOverwrite)
EDIT_PANEL_BUTTON(EditToClip)
EDIT_PANEL_BUTTON(EditCut)
EDIT_PANEL_BUTTON(EditCopy)
EDIT_PANEL_BUTTON(EditPaste)
EDIT_PANEL_BUTTON(EditLabelbutton)
EDIT_PANEL_BUTTON(EditPrevLabel)
EDIT_PANEL_BUTTON(EditNextLabel)
EDIT_PANEL_BUTTON(EditFit)
EDIT_PANEL_BUTTON(EditFitAutos)
EDIT_PANEL_BUTTON(EditUndo)
EDIT_PANEL_BUTTON(EditRedo)

#undef EDIT_PANEL_BUTTON

class EditManualGoto : public EditPanelButton {
 public:
  EditManualGoto(MWindow *mwindow, EditPanel *panel, int x, int y);
  ~EditManualGoto() override;
  int handle_event() override;
  int keypress_event() override;
  ManualGoto *mangoto;
};

class EditPanel {
 public:
  EditPanel(MWindow *mwindow, GX_WindowBase *subwindow, int x, int y,
            int editing_mode, int use_editing_mode, int use_keyframe,
            int use_splice, int use_overwrite, int use_lift, int use_extract,
            int use_copy, int use_paste, int use_undo, int use_fit,
            int use_locklabels, int use_labels, int use_toclip, int use_meters,
            int is_mwindow, int use_cut);
  virtual ~EditPanel();

  void set_meters(MeterPanel *meter_panel) { meters = meter_panel; }
  int create_objects();
  void reposition_buttons(int x, int y);
  int get_w();
  // The toggles follow the project session's switches.
  void update();

  virtual void copy_selection();
  virtual void splice_selection();
  virtual void overwrite_selection();
  virtual void set_inpoint();
  virtual void set_outpoint();
  virtual void clear_inpoint();
  virtual void clear_outpoint();
  virtual void to_clip();
  virtual void toggle_label();
  virtual void prev_label();
  virtual void next_label();

  MWindow *mwindow;
  GX_WindowBase *subwindow;
  int x, y, x1;
  int editing_mode;
  int use_editing_mode, use_keyframe, use_splice, use_overwrite, use_lift,
      use_extract, use_copy, use_paste, use_undo, use_fit, use_locklabels,
      use_labels, use_toclip, use_meters, is_mwindow, use_cut;
  MeterPanel *meters = nullptr;

  ArrowButton *arrow = nullptr;
  IBeamButton *ibeam = nullptr;
  KeyFrameButton *keyframe = nullptr;
  LockLabelsButton *locklabels = nullptr;
  EditInPoint *inpoint = nullptr;
  EditOutPoint *outpoint = nullptr;
  EditSplice *splice = nullptr;
  EditOverwrite *overwrite = nullptr;
  EditToClip *clip = nullptr;
  EditCut *cut = nullptr;
  EditCopy *copy = nullptr;
  EditPaste *paste = nullptr;
  MeterShow *meters_toggle = nullptr;
  EditLabelbutton *labelbutton = nullptr;
  EditPrevLabel *prevlabel = nullptr;
  EditNextLabel *nextlabel = nullptr;
  EditFit *fit = nullptr;
  EditFitAutos *fit_autos = nullptr;
  EditUndo *undo = nullptr;
  EditRedo *redo = nullptr;
  EditManualGoto *mangoto = nullptr;

 private:
  // Lays the made buttons out from (X, Y): in creation order, with the
  // theme's gaps after the mode toggles and after the lock toggles.
  void layout(int x, int y);
};

#endif
