/*
 * Deletes or copies the keyframe that a popup menu was opened for. One of the two update()
 * overloads has to run first: one records a plugin's keyframe, the other an automation keyframe
 * with its list, and each clears the other's fields. The menu items then work from what the popup
 * holds.
 */
#include "editor/timeline/keyframepopup.h"

#include <libintl.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"

#define _(text) gettext(text)

KeyframePopup::KeyframePopup(MWindow *mwindow, MWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1),
      mwindow(mwindow),
      gui(gui),
      keyframe_plugin(nullptr),
      keyframe_automation(nullptr),
      keyframe_autos(nullptr),
      keyframe_auto(nullptr) {}

KeyframePopup::~KeyframePopup() {}

void KeyframePopup::create_objects() {
  add_item(new KeyframePopupDelete(mwindow, this));
  add_item(new KeyframePopupCopy(mwindow, this));
}

// keyframe_autos is null for a plugin's keyframe, so the rule in KeyframePopupDelete that keeps a
// list's last keyframe does not apply. The cursor stays where it is.
int KeyframePopup::update(Plugin *plugin, KeyFrame *keyframe) {
  keyframe_plugin = plugin;
  keyframe_auto = (Auto *)keyframe;
  keyframe_automation = nullptr;
  keyframe_autos = nullptr;
  return 0;
}

int KeyframePopup::update(Automation *automation, Autos *autos,
                          Auto *auto_keyframe) {
  keyframe_plugin = nullptr;
  keyframe_automation = automation;
  keyframe_autos = autos;
  keyframe_auto = auto_keyframe;
  // The cursor moves onto the keyframe, so a copy takes its time.
  LocalSession *local = mwindow->edl->local_session;
  double position = automation->track->from_units(auto_keyframe->position);
  double start = local->get_selectionstart(1);
  double end = local->get_selectionend(1);
  // Both ends get the same position, which leaves no selected range. The old ends were read first
  // to see whether anything changes: a selection from 2 to 5 with the keyframe at 3 is redrawn,
  // one already at 3 is not.
  local->set_selectionstart(position);
  local->set_selectionend(position);
  if (start != position || end != position) {
    gui->lock_window("");
    gui->update(1, 1, 1, 1, 1, 1, 0);
    gui->unlock_window();
  }
  return 0;
}

KeyframePopupDelete::KeyframePopupDelete(MWindow *mwindow, KeyframePopup *popup)
    : GX_MenuItem(_("Delete keyframe")), mwindow(mwindow), popup(popup) {}

int KeyframePopupDelete::handle_event() {
  Autos *autos = popup->keyframe_autos;
  // An automation list keeps its last keyframe: every control reads the
  // value in effect from it.
  if (popup->keyframe_auto && autos && autos->first == autos->last)
    popup->keyframe_auto = nullptr;
  if (popup->keyframe_auto) {
    // Deleting a keyframe unlinks it from its list.
    delete popup->keyframe_auto;
    // Cleared so that the popup keeps no pointer to a deleted keyframe.
    popup->keyframe_auto = nullptr;
  }
  // These steps come after the deletion, so undo, redrawing and the sync see the list without the
  // keyframe.
  mwindow->edit_save_backup();
  mwindow->undo->update_undo(_("delete keyframe"), LOAD_ALL);
  mwindow->gui->update(0, 1, 0, 0, 0, 0, 0);
  mwindow->update_plugin_guis();
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_EDL);
  return 1;
}

KeyframePopupCopy::KeyframePopupCopy(MWindow *mwindow, KeyframePopup *popup)
    : GX_MenuItem(_("Copy keyframe")), mwindow(mwindow), popup(popup) {}

// copy_automation() is given no keyframe; for an automation keyframe, the cursor placed by
// update() marks the spot.
int KeyframePopupCopy::handle_event() {
  mwindow->copy_automation();
  return 1;
}
