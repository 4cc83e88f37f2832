/*
 * Offers the actions on a track in a popup menu and passes the chosen one to the MWindow object.
 * The same menu is reused for different tracks: update() stores the track, and the items read it
 * from the popup when they are chosen. So update() has to run before an item can be chosen, as the
 * track is null until then. It also fits the sizing items to the kind of track, while
 * create_objects() adds the items that stay.
 */
#include "editor/timeline/editpopup.h"

#include <libintl.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

#define _(text) gettext(text)

// A null resize_option means that the sizing items are not in the menu.
EditPopup::EditPopup(MWindow *mwindow, MWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1),
      mwindow(mwindow),
      gui(gui),
      track(nullptr),
      edit(nullptr),
      resize_option(nullptr),
      matchsize_option(nullptr) {}

EditPopup::~EditPopup() {}

void EditPopup::create_objects() {
  add_item(new EditAttachEffect(mwindow, this));
  add_item(new EditMoveTrackUp(mwindow, this));
  add_item(new EditMoveTrackDown(mwindow, this));
  add_item(new EditPopupDeleteTrack(mwindow, this));
  add_item(new EditPopupAddTrack(mwindow, this));
}

// TRACK must not be null, as its data_type is read. resize_option is tested for both sizing items,
// so the two have to be added and deleted together. Calls for a video, a video and an audio track
// add the pair, leave it alone and then delete it.
int EditPopup::update(Track *track, Edit *edit) {
  this->track = track;
  this->edit = edit;
  if (track->data_type == TRACK_VIDEO) {
    if (!resize_option) {
      add_item(resize_option = new EditPopupResize(mwindow, this));
      add_item(matchsize_option = new EditPopupMatchSize(mwindow, this));
    }
  } else if (resize_option) {
    // An item leaves its menu when it is deleted.
    delete resize_option;
    delete matchsize_option;
    // Cleared so that the next video track adds new items instead of finding pointers to deleted
    // ones.
    resize_option = nullptr;
    matchsize_option = nullptr;
  }
  return 0;
}

// Keeps the popup rather than a track, because the held track changes with each update() while the
// item lives on.
EditPopupItem::EditPopupItem(MWindow *mwindow, EditPopup *popup,
                             const char *text)
    : GX_MenuItem(text), mwindow(mwindow), popup(popup) {}

EditAttachEffect::EditAttachEffect(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Attach effect...")) {}

int EditAttachEffect::handle_event() {
  mwindow->start_plugin_dialog(popup->track, nullptr,
                               _("Vizavuv: Attach Effect"));
  return 1;
}

EditMoveTrackUp::EditMoveTrackUp(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Move up")) {}

int EditMoveTrackUp::handle_event() {
  mwindow->move_track_up(popup->track);
  return 1;
}

EditMoveTrackDown::EditMoveTrackDown(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Move down")) {}

int EditMoveTrackDown::handle_event() {
  mwindow->move_track_down(popup->track);
  return 1;
}

EditPopupDeleteTrack::EditPopupDeleteTrack(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Delete track")) {}

int EditPopupDeleteTrack::handle_event() {
  mwindow->delete_track(popup->track);
  return 1;
}

EditPopupAddTrack::EditPopupAddTrack(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Add track")) {}

int EditPopupAddTrack::handle_event() {
  // A new track of the same kind, above the track.
  if (popup->track->data_type == TRACK_VIDEO)
    mwindow->add_video_track_entry(popup->track);
  else
    mwindow->add_audio_track_entry(1, popup->track);
  return 1;
}

EditPopupResize::EditPopupResize(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Resize track...")) {}

int EditPopupResize::handle_event() {
  // The track's number is looked up when the item is chosen, so it reflects the order of the
  // tracks at that moment.
  mwindow->start_resize_track(popup->track,
                              mwindow->edl->tracks->number_of(popup->track));
  return 1;
}

EditPopupMatchSize::EditPopupMatchSize(MWindow *mwindow, EditPopup *popup)
    : EditPopupItem(mwindow, popup, _("Match output size")) {}

int EditPopupMatchSize::handle_event() {
  mwindow->match_output_size(popup->track);
  return 1;
}
