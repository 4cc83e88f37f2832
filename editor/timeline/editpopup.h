// The track canvas's menu of a track: effects, moving, deleting, adding
// and, for video tracks, sizing the track.
#ifndef EDITOR_TIMELINE_EDITPOPUP_H
#define EDITOR_TIMELINE_EDITPOPUP_H

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class Edit;
class EditPopup;
class EditPopupMatchSize;
class EditPopupResize;
class MWindow;
class MWindowGUI;
class Track;

class EditPopup : public GX_PopupMenu {
 public:
  EditPopup(MWindow *mwindow, MWindowGUI *gui);
  ~EditPopup() override;

  void create_objects();
  // Holds TRACK and EDIT; a video track gets the two sizing items.
  int update(Track *track, Edit *edit);

  MWindow *mwindow;
  MWindowGUI *gui;
  Track *track;
  Edit *edit;
  EditPopupResize *resize_option;
  EditPopupMatchSize *matchsize_option;
};

// Every item of the menu: a text and one action on the held track.
class EditPopupItem : public GX_MenuItem {
 public:
  EditPopupItem(MWindow *mwindow, EditPopup *popup, const char *text);
  MWindow *mwindow;
  EditPopup *popup;
};

class EditAttachEffect : public EditPopupItem {
 public:
  EditAttachEffect(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditMoveTrackUp : public EditPopupItem {
 public:
  EditMoveTrackUp(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditMoveTrackDown : public EditPopupItem {
 public:
  EditMoveTrackDown(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditPopupDeleteTrack : public EditPopupItem {
 public:
  EditPopupDeleteTrack(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditPopupAddTrack : public EditPopupItem {
 public:
  EditPopupAddTrack(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditPopupResize : public EditPopupItem {
 public:
  EditPopupResize(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

class EditPopupMatchSize : public EditPopupItem {
 public:
  EditPopupMatchSize(MWindow *mwindow, EditPopup *popup);
  int handle_event() override;
};

#endif
