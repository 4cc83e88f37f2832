// Placing EDLs into the project: every way material enters the project
// (loading, pasting, dropping, rendering, recording) ends in paste_edls.
#include <vector>

#include "editor/mainwindow/gwindow.h"
#include "editor/mainwindow/gwindowgui.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/engine/transportque.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/atrack.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

namespace {

int count_tracks(EDL *edl) {
  int total = 0;
  for (Track *current = edl->tracks->first; current; current = current->next)
    total++;
  return total;
}

// These modes build a fresh project in paste_edls(), so the position and length of the old one no
// longer count.
bool replaces_project(int load_mode) {
  return load_mode == LOADMODE_REPLACE ||
         load_mode == LOADMODE_REPLACE_CONCATENATE;
}

}  // namespace

// Works in stages: replace the project if the mode asks for it, gather the destination tracks, fit
// and insert each source EDL, then bring over clips and the viewer's EDL. The source EDLs stay the
// caller's to free, and no undo step is recorded here.
int MWindow::paste_edls(ArrayList<EDL *> *new_edls, int load_mode,
                        Track *first_track, double current_position,
                        int edit_labels, int edit_plugins, int overwrite) {
  if (!new_edls || !new_edls->total) return 0;

  // Both values are taken before anything changes, for the preview check at the end.
  double original_length = edl->tracks->total_playable_length();
  double original_preview_end = edl->local_session->preview_end;

  if (replaces_project(load_mode)) {
    // The caches, defaults and plugin windows are dealt with while the old EDL still exists; it is
    // deleted a few lines down.
    reset_caches();
    if (defaults) edl->save_defaults(defaults);
    hide_plugins();
    // Whatever pointed into the old project goes with it.
    if (session) {
      session->track_highlighted = nullptr;
      session->edit_highlighted = nullptr;
      session->pluginset_highlighted = nullptr;
      session->plugin_highlighted = nullptr;
    }
    delete edl;
    edl = new EDL;
    edl->create_objects();
    // The first source supplies the new project's session settings. The resampling further down
    // then brings the sources to the rates held there.
    edl->copy_session(new_edls->values[0], 0);
    // The undo object keeps its own pointer to the project, which would otherwise still refer to
    // the deleted EDL.
    if (undo) undo->edl = edl;
    // The menu and overlay toggles follow the new session; the overlays
    // window takes its own lock, so the main window's is let go meanwhile.
    if (gui && gui->mainmenu) gui->mainmenu->update_toggles(0);
    if (gui) gui->unlock_window();
    if (gwindow && gwindow->gui) gwindow->gui->update_toggles(1);
    if (gui) gui->lock_window("MWindow::paste_edls");
    // These make the gap at the end 0 - (-1) = 1, well outside the tolerance, so the new project's
    // preview end is not stretched.
    original_length = 0;
    original_preview_end = -1;
    edit_labels = 1;
    edit_plugins = 1;
  }

  // The destinations.
  std::vector<Track *> destinations;
  int need_new_tracks = 0;
  switch (load_mode) {
    case LOADMODE_REPLACE:
    case LOADMODE_REPLACE_CONCATENATE:
    case LOADMODE_NEW_TRACKS: {
      // When concatenating, the first EDL alone sets the track layout, and the later ones are
      // appended to those tracks.
      int sources =
          load_mode == LOADMODE_REPLACE_CONCATENATE ? 1 : new_edls->total;
      for (int i = 0; i < sources; i++) {
        for (Track *current = new_edls->values[i]->tracks->first; current;
             current = current->next) {
          Track *made = nullptr;
          if (current->data_type == TRACK_VIDEO)
            made = edl->tracks->add_video_track(0, nullptr);
          else if (current->data_type == TRACK_AUDIO)
            made = edl->tracks->add_audio_track(0, nullptr);
          // Only audio and video sources get a track here, so made can still be null for another
          // type.
          if (made) destinations.push_back(made);
          edl->session->highlighted_track = count_tracks(edl) - 1;
        }
      }
      need_new_tracks = 1;
      break;
    }
    case LOADMODE_CONCATENATE:
    case LOADMODE_PASTE: {
      // The selection's labels are cleared before the loop below inserts the pasted ones, which
      // would otherwise be at risk of being cleared too.
      if (load_mode == LOADMODE_PASTE && edl->session->labels_follow_edits)
        edl->labels->clear(edl->local_session->get_selectionstart(0),
                           edl->local_session->get_selectionend(0), 1);
      // Pasting starts at first_track when one is given and takes in tracks with record set from
      // there down.
      for (Track *current = first_track ? first_track : edl->tracks->first;
           current; current = current->next)
        if (current->record) destinations.push_back(current);
      break;
    }
    default:
      break;
  }

  const int total_destinations = (int)destinations.size();
  // One write position per destination, used when pasting, so that successive EDLs line up one
  // behind the other on each track.
  std::vector<double> paste_position(total_destinations, 0.0);
  int destination = 0;
  double position = current_position;

  for (int i = 0; i < new_edls->total; i++) {
    EDL *new_edl = new_edls->values[i];
    // The clipboard length wins when it is set; 0 means the length has to come from the tracks.
    double edl_length = new_edl->local_session->clipboard_length;
    if (edl_length == 0) edl_length = new_edl->tracks->total_length();

    // Sources are converted in place to the project's rates before they are inserted, audio by
    // sample rate and video by frame rate. The caller's EDLs are therefore changed by a paste.
    new_edl->resample(new_edl->session->sample_rate, edl->session->sample_rate,
                      TRACK_AUDIO);
    new_edl->resample(new_edl->session->frame_rate, edl->session->frame_rate,
                      TRACK_VIDEO);

    // An EDL that shares the project's asset list has nothing to bring in. For the others, index
    // building is queued here and started once, after all sources are in.
    if (new_edl->assets && new_edl->assets != edl->assets) {
      for (Asset *current = new_edl->assets->first; current;
           current = current->next)
        queue_index(nullptr, current);
      edl->update_assets(new_edl);
    }

    switch (load_mode) {
      case LOADMODE_REPLACE:
      case LOADMODE_NEW_TRACKS:
        position = 0;
        break;
      case LOADMODE_REPLACE_CONCATENATE:
      case LOADMODE_CONCATENATE:
        // This position serves the labels; in the track loop each destination's own end replaces
        // it. Destination returns to 0 so that each EDL starts again at the first track, while the
        // modes above let it run on to the tracks made for the next EDL.
        position = total_destinations ? destinations[0]->get_length() : 0;
        destination = 0;
        break;
      case LOADMODE_PASTE:
        // Later EDLs carry on from where the earlier ones stopped. A negative current_position
        // stands for the start of the selection.
        if (i == 0) {
          double start = current_position >= 0
                             ? current_position
                             : edl->local_session->get_selectionstart(0);
          for (double &p : paste_position) p = start;
        }
        destination = 0;
        break;
      case LOADMODE_RESOURCESONLY:
        edl->add_clip(new_edl);
        break;
      default:
        break;
    }

    if (load_mode == LOADMODE_RESOURCESONLY) continue;

    double label_start = position;
    // This must be read before the track loop moves the paste positions on past the new material.
    if (load_mode == LOADMODE_PASTE)
      label_start = total_destinations ? paste_position[0] : 0;
    edl->labels->insert_labels(new_edl->labels, label_start, edl_length,
                               edit_labels);

    for (Track *source = new_edl->tracks->first; source;
         source = source->next) {
      // The next destination of the source's type, searching round from
      // the current one; it stays put when none has the type.
      if (total_destinations && destination < total_destinations &&
          destinations[destination]->data_type != source->data_type) {
        // With video, audio, audio as destinations and the first one current, an audio source
        // moves on to the second. A full round without a match ends where it began, and the test
        // below then skips the source.
        for (int moves = 0; moves < total_destinations; moves++) {
          destination = (destination + 1) % total_destinations;
          if (destinations[destination]->data_type == source->data_type) break;
        }
      }
      // The bounds test also covers an empty destination list, where index 0 must not be read.
      if (destination < total_destinations &&
          destinations[destination]->data_type == source->data_type) {
        Track *track = destinations[destination];
        if (load_mode == LOADMODE_REPLACE_CONCATENATE ||
            load_mode == LOADMODE_CONCATENATE) {
          // Tracks can differ in length, so the source goes to the end of its own track rather
          // than to a common point.
          position = track->get_length();
        } else if (load_mode == LOADMODE_PASTE) {
          position = paste_position[destination];
          // Moves on by the source's length: with a start of 2 s and a source of 3 s, the next one
          // on this track lands at 5 s.
          paste_position[destination] += source->get_length();
        }
        // Overwriting first clears exactly the stretch the source will fill, and this has to come
        // before the insert.
        if (overwrite)
          track->clear(position, position + source->get_length(), 1,
                       edit_labels, edit_plugins, 1, nullptr);
        track->insert_track(source, position, i == 0 && need_new_tracks,
                            edit_plugins);
      }
      if (total_destinations)
        destination =
            destination + 1 < total_destinations ? destination + 1 : 0;
      else
        destination = 0;
    }
  }

  for (int i = 0; i < new_edls->total; i++) {
    EDL *new_edl = new_edls->values[i];
    // Clips are carried over in all load modes, including the one that places nothing on the
    // tracks.
    for (int j = 0; j < new_edl->clips.total; j++)
      edl->add_clip(new_edl->clips.values[j]);
    if (new_edl->vwindow_edl) {
      // A shared viewer EDL belongs to someone else, so it is only let go, not deleted. The
      // replacement is the project's own, hence the flag going back to 0.
      if (!edl->vwindow_edl_shared) delete edl->vwindow_edl;
      edl->vwindow_edl = new EDL(edl);
      edl->vwindow_edl_shared = 0;
      edl->vwindow_edl->create_objects();
      edl->vwindow_edl->copy_all(new_edl->vwindow_edl);
    }
  }

  // A preview range that covered the whole project keeps covering it.
  double preview_gap = original_length - original_preview_end;
  // With the project and its preview end both at 10 s, adding 5 s moves the end to 15 s. A preview
  // end at 6 s leaves a gap of 4 and stays where it is.
  if (preview_gap < 0.001 && preview_gap > -0.001)
    edl->local_session->preview_end = edl->tracks->total_playable_length();

  start_index_build();
  return 0;
}

// Reads the XML into a temporary EDL and pastes that at the position. The load flags have to be
// settled before load_xml() runs.
void MWindow::insert(double position, FileXML *file, int edit_labels,
                     int edit_plugins, EDL *parent_edl) {
  EDL *new_edl = new EDL(parent_edl);
  new_edl->create_objects();
  ArrayList<EDL *> new_edls;
  new_edls.append(new_edl);
  uint32_t load_flags = LOAD_ALL;
  // With a parent EDL the session part of the file is left out.
  if (parent_edl) load_flags &= ~LOAD_SESSION;
  if (!new_edl->session->autos_follow_edits) load_flags &= ~LOAD_PLUGINS;
  if (!new_edl->session->labels_follow_edits) load_flags &= ~LOAD_LABELS;
  new_edl->load_xml(plugindb, file, load_flags);
  paste_edls(&new_edls, LOADMODE_PASTE, nullptr, position, edit_labels,
             edit_plugins, 0);
  // The list is emptied first so that it no longer holds the EDL deleted on the next line.
  new_edls.total = 0;
  delete new_edl;
}

// Builds a separate EDL for each asset and hands them all to paste_edls() together. A null or
// empty asset list gives an empty set, which paste_edls() returns from at once.
void MWindow::load_assets(ArrayList<Asset *> *new_assets, double position,
                          int load_mode, Track *first_track,
                          ArrayList<double> *labels, int edit_labels,
                          int edit_plugins, int overwrite) {
  if (position < 0) position = edl->local_session->get_selectionstart(0);
  ArrayList<EDL *> new_edls;
  for (int i = 0; new_assets && i < new_assets->total; i++) {
    Asset *current = new_assets->values[i];
    // Anything cached for this asset is dropped before asset_to_edl() builds from it again.
    remove_asset_from_caches(current);
    EDL *new_edl = new EDL;
    new_edl->create_objects();
    // The temporary EDL takes the project's session settings before the asset is laid out in it.
    new_edl->copy_session(edl, 0);
    asset_to_edl(new_edl, current, nullptr);
    if (labels)
      for (int j = 0; j < labels->total; j++)
        new_edl->labels->toggle_label(labels->values[j], labels->values[j]);
    new_edls.append(new_edl);
  }
  paste_edls(&new_edls, load_mode, first_track, position, edit_labels,
             edit_plugins, overwrite);
  save_backup();
  // The pasting is finished and these EDLs were made here, so they are freed here.
  new_edls.remove_all_objects();
}

// Places the dragged assets and then the dragged clips, and returns 1 if there was either.
int MWindow::paste_assets(double position, Track *dest_track, int overwrite) {
  int result = 0;
  if (session && session->drag_assets && session->drag_assets->total) {
    load_assets(session->drag_assets, position, LOADMODE_PASTE, dest_track,
                nullptr, edl->session->labels_follow_edits,
                edl->session->plugins_follow_edits, overwrite);
    result = 1;
  }
  if (session && session->drag_clips && session->drag_clips->total) {
    // The dragged clips are EDLs already and go in directly. They belong to the session's drag
    // list, so they are not freed here.
    paste_edls(session->drag_clips, LOADMODE_PASTE, dest_track, position,
               edl->session->labels_follow_edits,
               edl->session->plugins_follow_edits, overwrite);
    result = 1;
  }
  save_backup();
  // Recorded after both pastes, so a single undo step covers the assets and the clips together.
  if (undo) undo->update_undo("paste assets", LOAD_EDITS);
  restart_brender();
  if (gui) gui->update(1, 2, 1, 0, 0, 1, 0);
  sync_parameters(CHANGE_EDL);
  return result;
}
