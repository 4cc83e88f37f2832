// The mask tool window "Vizavuv: Mask": the mask of the compositor's
// affected track, its mode (one per track), the value, feather and
// apply-before-plug-ins flag of the keyframe, which of the eight masks is
// edited, and the position of the point last picked on the canvas. Points
// are added and dragged on the canvas; here they are typed and deleted.
#ifndef EDITOR_WINDOWS_CWINDOWMASKGUI_H
#define EDITOR_WINDOWS_CWINDOWMASKGUI_H

#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxslider.h"
#include "toolkit/gxtoggle.h"
#include "editor/windows/cwindowtool.h"

class CWindowMaskGUI;
class MaskAuto;
class MaskAutos;
class MaskPoint;
class SubMask;

// Removes point N of mask MASK in every keyframe of AUTOS, the default
// keyframe included, so all keep the same number of points; a mask whose
// last point is at or before N loses its last point. Masks without points
// are left alone.
void delete_mask_point(MaskAutos *autos, int mask, int n);

class CWindowMaskMode : public GX_PopupMenu {
 public:
  CWindowMaskMode(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y);
  void create_objects();
  int handle_event() override;
  static const char *mode_to_text(int mode);
  MWindow *mwindow;
  CWindowMaskGUI *gui;
};

class CWindowMaskValue : public GX_ISlider {
 public:
  CWindowMaskValue(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowMaskGUI *gui;
};

class CWindowMaskDelete : public GX_GenericButton {
 public:
  CWindowMaskDelete(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowMaskGUI *gui;
};

class CWindowMaskNumber : public GX_TumbleTextBox {
 public:
  CWindowMaskNumber(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowMaskGUI *gui;
};

class CWindowMaskFeather : public GX_TumbleTextBox {
 public:
  CWindowMaskFeather(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  CWindowMaskGUI *gui;
};

class CWindowMaskBeforePlugins : public GX_CheckBox {
 public:
  CWindowMaskBeforePlugins(CWindowMaskGUI *gui, int x, int y);
  int handle_event() override;
  CWindowMaskGUI *gui;
};

class CWindowMaskGUI : public CWindowToolGUI {
 public:
  CWindowMaskGUI(MWindow *mwindow, CWindowTool *thread);
  ~CWindowMaskGUI() override;
  void create_objects() override;
  // The X and Y boxes: the selected point of the keyframe in force.
  int handle_event() override;
  void update() override;
  void update_preview() override;
  int keypress_event() override;

  // What the window edits: the affected track, its mask keyframe (one is
  // inserted when CREATE and automatic keyframes are on), the mask being
  // edited and the selected point; each none when it cannot be had.
  void get_keyframe(Track *&track, MaskAuto *&keyframe, SubMask *&mask, MaskPoint *&point,
                    int create);
  // The selected point out of every keyframe.
  void delete_point();

  CWindowMaskMode *mode = nullptr;
  CWindowMaskValue *value = nullptr;
  CWindowMaskDelete *delete_button = nullptr;
  CWindowMaskNumber *number = nullptr;
  CWindowMaskFeather *feather = nullptr;
  CWindowCoord *x = nullptr, *y = nullptr;
  CWindowMaskBeforePlugins *before_plugins = nullptr;
};

#endif
