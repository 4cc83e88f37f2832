/*
 * Keeps a project as a tree: a root EDL owns the asset list and the session, and its child EDLs,
 * the clips and the viewer's vwindow_edl, borrow both through parent_edl. Because of that sharing,
 * methods that touch assets or the session test parent_edl first and leave the work to the root.
 * An EDL is built in two steps, the constructor and then create_objects, and can be filled, copied
 * or loaded only after the second. Editing calls are passed down to the tracks and labels, while
 * the in/out points, the selection and the preview range are adjusted here. Saving and loading
 * recurse into the children, which are written inside the root's own tags.
 */
#include "editor/model/edl.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "base/mutex.h"
#include "base/units.h"
#include "editor/model/asset.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/panautos.h"
#include "editor/model/assets.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/tracks.h"

// Must point at a lock before the first EDL is built, because the constructor takes its id through
// next_id.
Mutex *EDL::id_lock = nullptr;

// Reads and advances the shared counter under the lock, so two threads building EDLs at once
// cannot get the same id. Copying an EDL does not copy its id.
int EDL::next_id() {
  id_lock->lock("EDL::next_id");
  int result = EDLSession::current_id++;
  id_lock->unlock();
  return result;
}

// Tells whether two positions in seconds count as the same point. With the cursor on frames the
// limit is half a frame: at 25 frames per second it is 0.02 s, so 1.00 and 1.01 match but 1.00 and
// 1.03 do not. Otherwise the limit is one sample. The comparison is strict, so a distance of
// exactly the limit does not match.
int EDL::equivalent(double position1, double position2) {
  double threshold;
  if (session->cursor_on_frames)
    threshold = 0.5 / session->frame_rate;
  else
    threshold = 1.0 / session->sample_rate;
  return fabs(position2 - position1) < threshold;
}

// Moves a position in seconds onto the frame grid by converting to frames, taking a whole number
// and converting back. With ROUND set at 25 frames per second, 1.03 s is 25.75 frames, which
// becomes 26 and so 1.04 s. When the cursor is not on frames the position comes back unchanged.
double EDL::align_to_frame(double position, int round) {
  if (!session->cursor_on_frames) return position;
  if (session->sample_rate == 0) printf("EDL::align_to_frame: sample_rate == 0\n");
  if (session->frame_rate == 0) printf("EDL::align_to_frame: frame_rate == 0\n");
  double frames = position * session->frame_rate;
  double whole = round ? (double)Units::round(frames) : (double)Units::to_int64(frames);
  return whole / session->frame_rate;
}

// The project tree.

EDL::EDL(EDL *parent_edl)
    : vwindow_edl(nullptr), vwindow_edl_shared(0), tracks(nullptr), labels(nullptr),
      id(EDL::next_id()), parent_edl(parent_edl), session(nullptr), local_session(nullptr),
      assets(nullptr), owns_parts(0) {
  // Folder names are allocated with new char[] in new_folder, so the list has to release them with
  // the array form of delete.
  folders.array_delete = 1;
  project_path[0] = 0;
  new_folder("Clips");
  new_folder("Media");
}

// Frees what this object owns. Tracks go before the assets because their edits hold pointers to
// them. A child leaves the assets and session alone, since they belong to its parent, and a shared
// vwindow_edl is left to its other owner.
EDL::~EDL() {
  if (owns_parts) {
    delete tracks;
    delete labels;
    delete local_session;
    if (!vwindow_edl_shared) delete vwindow_edl;
    if (!parent_edl) {
      delete assets;
      delete session;
    }
  }
  folders.remove_all_objects();
  for (int i = 0; i < clips.total; i++) delete clips.values[i];
}

// Second step of construction. Setting owns_parts is what makes the destructor free the parts;
// while it is 0 they are left untouched. A child takes the parent's asset and session pointers, so
// the parent must have run create_objects before and has to outlive the child.
void EDL::create_objects() {
  owns_parts = 1;
  tracks = new Tracks(this);
  if (!parent_edl) {
    assets = new Assets(this);
    session = new EDLSession(this);
  } else {
    assets = parent_edl->assets;
    session = parent_edl->session;
  }
  local_session = new LocalSession(this);
  labels = new Labels(this, "LABELS");
}

// The counts come from the session, so the session has to be filled in before this call.
void EDL::create_default_tracks() {
  for (int i = 0; i < session->video_tracks; i++) tracks->add_video_track(0, nullptr);
  for (int i = 0; i < session->audio_tracks; i++) tracks->add_audio_track(0, nullptr);
}

EDL &EDL::operator=(EDL &edl) {
  copy_all(&edl);
  return *this;
}

// Deep copy of another EDL into this one, whose parts must already exist. Edits point at assets,
// so the asset list is filled before the clips and tracks that refer to it.
void EDL::copy_all(EDL *edl) {
  copy_session(edl, 0);
  copy_assets(edl);
  copy_clips(edl);
  tracks->copy_from(edl->tracks);
  labels->copy_from(edl->labels);
}

// With SESSION_ONLY set, just the shared session is copied; the path, folders and local session
// stay as they are. On a child such a call changes nothing, because the session belongs to the
// root.
void EDL::copy_session(EDL *edl, int session_only) {
  if (!session_only) {
    strcpy(project_path, edl->project_path);
    folders.remove_all_objects();
    for (int i = 0; i < edl->folders.total; i++) new_folder(edl->folders.values[i]);
  }
  if (!parent_edl) session->copy(edl->session);
  if (!session_only) local_session->copy_from(edl->local_session);
}

void EDL::copy_assets(EDL *edl) {
  if (!parent_edl) assets->copy_from(edl->assets);
}

void EDL::copy_clips(EDL *edl) {
  // A shared viewer EDL is only let go of, not deleted. The replacement made below is a private
  // copy, so the shared flag is cleared whether or not the source has one.
  if (!vwindow_edl_shared) delete vwindow_edl;
  vwindow_edl = nullptr;
  vwindow_edl_shared = 0;
  if (edl->vwindow_edl) {
    vwindow_edl = new EDL(this);
    vwindow_edl->create_objects();
    vwindow_edl->copy_all(edl->vwindow_edl);
  }
  for (int i = 0; i < clips.total; i++) delete clips.values[i];
  clips.total = 0;
  for (int i = 0; i < edl->clips.total; i++) add_clip(edl->clips.values[i]);
}

// Appends a deep copy and returns it. The caller keeps its own EDL, while the returned clip
// belongs to this list. The copy is a child, so copy_assets does nothing for it; update_assets is
// the way to merge another project's assets into this one.
EDL *EDL::add_clip(EDL *edl) {
  EDL *clip = new EDL(this);
  clip->create_objects();
  clip->copy_all(edl);
  clips.append(clip);
  return clip;
}

// Writes the ASSETS block. With ALL set the whole list is written, including assets that no edit
// uses; otherwise the tracks armed for recording gather what they use between START and END.
void EDL::copy_assets(double start, double end, FileXML *file, int all,
                      ArrayList<PluginServer *> *plugindb, const char *output_path) {
  ArrayList<Asset *> used;
  if (all) {
    for (Asset *current = assets->first; current; current = current->next) used.append(current);
  } else {
    for (Track *current = tracks->first; current; current = current->next)
      if (current->record) current->copy_assets(start, end, &used);
  }
  file->tag.set_title("ASSETS");
  file->append_tag();
  file->append_newline();
  for (int i = 0; i < used.total; i++) used.values[i]->write(file, 0, output_path);
  file->tag.set_title("/ASSETS");
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

// Writes the range from START to END as text, for saving and for the clipboard. IS_CLIP and
// IS_VWINDOW choose the enclosing tag, and load_xml needs the matching closing tag to know where a
// child ends. Only the root form carries the version and the project path.
int EDL::copy(double start, double end, int all, int is_clip, int is_vwindow, FileXML *file,
              ArrayList<PluginServer *> *plugindb, const char *output_path, int rewind_it) {
  file->tag.set_title(is_clip ? "CLIP_EDL" : is_vwindow ? "VWINDOW_EDL" : "EDL");
  if (!is_clip && !is_vwindow) {
    file->tag.set_property("VERSION", "1.0");
    if (project_path[0]) file->tag.set_property("PROJECT_PATH", project_path);
  }
  file->append_tag();
  file->append_newline();

  // A partial copy records its length separately, since the material inside may be shorter than
  // the selected range. Copying 10 to 15 s stores 5, and load_xml puts that into clipboard_length.
  if (!all) {
    file->tag.set_title("CLIPBOARD");
    file->tag.set_property("LENGTH", end - start);
    file->append_tag();
    file->tag.set_title("/CLIPBOARD");
    file->append_tag();
    file->append_newline();
    file->append_newline();
  }

  local_session->save_xml(file, start);
  session->save_xml(file);
  session->save_video_config(file);
  session->save_audio_config(file);

  for (int i = 0; i < folders.total; i++) {
    file->tag.set_title("FOLDER");
    file->append_tag();
    file->encode_text(folders.values[i]);
    file->tag.set_title("/FOLDER");
    file->append_tag();
    file->append_newline();
  }

  // A clip shares the root's asset list, which the root has already written by the time it reaches
  // its clips.
  if (!is_clip) copy_assets(start, end, file, all, plugindb, output_path);

  // Children are written in full by save_xml, not cut to the range, and so only appear when
  // everything is being copied.
  if (all) {
    if (vwindow_edl) vwindow_edl->save_xml(plugindb, file, output_path, 0, 1);
    for (int i = 0; i < clips.total; i++)
      clips.values[i]->save_xml(plugindb, file, output_path, 1, 0);
  }

  file->append_newline();
  file->append_newline();
  labels->copy(start, end, file);
  tracks->copy(start, end, all, file, output_path);

  file->tag.set_title(is_clip ? "/CLIP_EDL" : is_vwindow ? "/VWINDOW_EDL" : "/EDL");
  file->append_tag();
  file->append_newline();
  // Ends and rewinds the text so the caller can read it back at once. Nested calls must pass 0, as
  // save_xml does, because the outer call is still appending to the same file.
  if (rewind_it) {
    file->terminate_string();
    file->rewind();
  }
  return 0;
}

int EDL::save_xml(ArrayList<PluginServer *> *plugindb, FileXML *file, const char *output_path,
                  int is_clip, int is_vwindow) {
  return copy(0, tracks->total_length(), 1, is_clip, is_vwindow, file, plugindb, output_path, 0);
}

// Reads a project, or one child of it, from the tags that follow. LOAD_FLAGS selects which parts
// are replaced; LOAD_ALL is compared as a whole value where only a complete load may discard
// clips. The result is 0 in every case.
int EDL::load_xml(ArrayList<PluginServer *> *plugindb, FileXML *file, uint32_t load_flags) {
  folders.remove_all_objects();

  // Only the root searches for its opening tag. For a child the parent's loop has just read
  // CLIP_EDL or VWINDOW_EDL, so that tag is still the current one and its contents come next.
  if (!parent_edl) {
    int found = 0;
    while (!file->read_tag()) {
      if (file->tag.title_is("XML") || file->tag.title_is("EDL")) {
        found = 1;
        break;
      }
    }
    // Without a project tag the tracks, labels and clips stay as they were, but the folders have
    // already been emptied.
    if (!found) {
      boundaries();
      return 0;
    }
  }

  project_path[0] = 0;
  file->tag.get_property("PROJECT_PATH", project_path);

  if (load_flags == LOAD_ALL || (load_flags & LOAD_EDITS)) tracks->delete_all_tracks();
  if (load_flags == LOAD_ALL) {
    for (int i = 0; i < clips.total; i++) delete clips.values[i];
    clips.total = 0;
  }
  // The in and out points go with the labels, so neither survives from the previous project when
  // labels are replaced.
  if (load_flags & LOAD_LABELS) {
    labels->delete_all();
    local_session->unset_inpoint();
    local_session->unset_outpoint();
  }

  int track_offset = 0;
  // Ends at a closing tag or when no tag is left. A child stops at its own closing tag, and the
  // parent's loop carries on right behind it.
  while (!file->read_tag()) {
    XMLTag &tag = file->tag;
    if (tag.title_is("/XML") || tag.title_is("/EDL") || tag.title_is("/CLIP_EDL") ||
        tag.title_is("/VWINDOW_EDL"))
      break;
    if (tag.title_is("CLIPBOARD")) {
      // The length sizes later pastes: anything but a sane number is none.
      double length = tag.get_property("LENGTH", (double)0);
      // A NaN fails both comparisons and so also ends up as 0.
      local_session->clipboard_length = length >= 0 && length < 1e9 ? length : 0;
    } else if (tag.title_is("VIDEO")) {
      if ((load_flags & LOAD_SESSION) && (load_flags & LOAD_VIDEO_CONFIG))
        session->load_video_config(file, 0, load_flags);
    } else if (tag.title_is("AUDIO")) {
      if ((load_flags & LOAD_SESSION) && (load_flags & LOAD_AUDIO_CONFIG))
        session->load_audio_config(file, 0, load_flags);
    } else if (tag.title_is("FOLDER")) {
      char folder[EDL_PATH_SIZE];
      snprintf(folder, sizeof(folder), "%s", file->read_text());
      new_folder(folder);
    } else if (tag.title_is("ASSETS")) {
      if (load_flags & LOAD_ASSETS) assets->load(plugindb, file, load_flags);
    } else if (tag.title_is(labels->xml_tag)) {
      if (load_flags & LOAD_LABELS) labels->load(file, load_flags);
    } else if (tag.title_is("LOCALSESSION")) {
      if ((load_flags & LOAD_LABELS) || (load_flags & LOAD_SESSION))
        local_session->load_xml(file, load_flags);
    } else if (tag.title_is("SESSION")) {
      if ((load_flags & LOAD_SESSION) && !parent_edl) session->load_xml(file, 0, load_flags);
    } else if (tag.title_is("TRACK")) {
      // Called whatever the flags are; they are passed on so that the tracks can decide what to
      // take.
      tracks->load(file, track_offset, load_flags);
    } else if ((tag.title_is("CLIP_EDL") || tag.title_is("VWINDOW_EDL")) && !parent_edl) {
      int is_clip = tag.title_is("CLIP_EDL");
      // A child reads no further children, so nesting cannot go deeper.
      EDL *child = new EDL(this);
      child->create_objects();
      // The child is read even when it will be thrown away. Its tags have to be consumed here, or
      // the TRACK tags inside it would be taken for tracks of the parent.
      child->load_xml(plugindb, file, LOAD_ALL);
      if (load_flags != LOAD_ALL) {
        delete child;
      } else if (is_clip) {
        // The child was built with this EDL as parent, so it goes into the list directly, without
        // the second copy that add_clip would make.
        clips.append(child);
      } else {
        if (!vwindow_edl_shared) delete vwindow_edl;
        vwindow_edl_shared = 0;
        vwindow_edl = child;
      }
    }
  }
  boundaries();
  return 0;
}

void EDL::boundaries() {
  session->boundaries();
  local_session->boundaries();
}

// Removes a time range from the tracks and, if asked, from the labels. Equal positions mean a
// different operation, joining at a cut, and not an empty removal.
void EDL::clear(double start, double end, int clear_labels, int clear_plugins) {
  if (start != end) {
    tracks->clear(start, end, clear_plugins);
    if (clear_labels) labels->clear(start, end, 1);
  } else {
    // A cut at one point closes up pieces of one file that meet there.
    double distance = 0;
    tracks->clear_handle(start, end, distance, clear_labels, clear_plugins);
    // Joining can bring back material that had been cut out, which lengthens the tracks. Labels
    // behind the cut move by the same amount: with a cut at 5 s and a distance of 2 s, silence is
    // pasted into the labels from 5 to 7 s.
    if (clear_labels && distance > 0) labels->paste_silence(start, start + distance);
  }
  // The old selection end may lie in removed material, so the selection collapses to its start.
  // The start is read once, before either end is changed.
  double position = local_session->get_selectionstart(0);
  local_session->set_selectionend(position);
  local_session->set_selectionstart(position);
}

void EDL::paste_silence(double start, double end, int edit_labels, int edit_plugins) {
  if (edit_labels) labels->paste_silence(start, end);
  tracks->paste_silence(start, end, edit_plugins);
}

// Brings the preview range back inside the project before tidying each track. A start past the end
// goes to 0, not to the end: with 60 s of material, a preview from 70 to 80 s becomes 0 to 60 s.
void EDL::optimize() {
  double length = tracks->total_length();
  if (local_session->preview_end > length) local_session->preview_end = length;
  if (local_session->preview_start > length || local_session->preview_start < 0)
    local_session->preview_start = 0;
  for (Track *current = tracks->first; current; current = current->next) current->optimize();
}

// Works as a toggle: setting the point again where it already is removes it. Values below 0 mean
// unset. The in point must stay before the out point, so an out point at or before the new
// position is dropped.
void EDL::set_inpoint(double position) {
  if (local_session->inpoint >= 0 && equivalent(local_session->inpoint, position)) {
    local_session->unset_inpoint();
    return;
  }
  local_session->inpoint = align_to_frame(position, 0);
  if (local_session->outpoint >= 0 && local_session->outpoint <= local_session->inpoint)
    local_session->unset_outpoint();
}

void EDL::set_outpoint(double position) {
  if (local_session->outpoint >= 0 && equivalent(local_session->outpoint, position)) {
    local_session->unset_outpoint();
    return;
  }
  // The new point is aligned before it is compared with the in point, because alignment can move
  // it onto or before that point.
  local_session->outpoint = align_to_frame(position, 0);
  if (local_session->inpoint >= 0 && local_session->inpoint >= local_session->outpoint)
    local_session->unset_inpoint();
}

// Names are unique without regard to case, so adding "clips" next to "Clips" does nothing. The
// list keeps its own copy of the text.
void EDL::new_folder(const char *folder) {
  for (int i = 0; i < folders.total; i++)
    if (!strcasecmp(folders.values[i], folder)) return;
  char *copy = new char[strlen(folder) + 1];
  strcpy(copy, folder);
  folders.append(copy);
}

void EDL::delete_folder(const char *folder) {
  for (int i = 0; i < folders.total; i++) {
    if (strcasecmp(folders.values[i], folder)) continue;
    folders.remove_object_number(i);
    // Stopping at the first match is enough because new_folder admits no duplicates; it also
    // avoids walking on through a list that has just shifted.
    return;
  }
}

// A null path clears the stored one, and a path longer than the buffer is cut to fit.
void EDL::set_project_path(const char *path) {
  snprintf(project_path, sizeof(project_path), "%s", path ? path : "");
}

// Lists the other tracks of the same data type. NUMBER also counts the tracks that are skipped, so
// each location holds an index into the complete track list. The locations are allocated here and
// passed to the caller's list.
void EDL::get_shared_tracks(Track *track, ArrayList<SharedLocation *> *module_locations) {
  int number = 0;
  for (Track *current = tracks->first; current; current = current->next, number++)
    if (current != track && current->data_type == track->data_type)
      module_locations->append(new SharedLocation(number, 0));
}

double EDL::get_aspect_ratio() { return session->aspect_w / session->aspect_h; }

void EDL::dump() {
  printf(parent_edl ? "CLIP\n" : "EDL\n");
  printf("  clip_title: %s parent_edl: %p\n", local_session->clip_title, parent_edl);
  printf("  selectionstart %f selectionend %f loop_start %f loop_end %f\n",
         local_session->selectionstart, local_session->selectionend, local_session->loop_start,
         local_session->loop_end);
  // The session and assets are shared, so they are printed once, by the root, and not again for
  // each clip.
  if (!parent_edl) {
    printf("  audio_channels: %d audio_tracks: %d sample_rate: %lld\n", session->audio_channels,
           session->audio_tracks, (long long)session->sample_rate);
    printf(
        "  video_channels: %d video_tracks: %d frame_rate: %.2f output_w: %d output_h: %d "
        "aspect_w: %f aspect_h: %f\n",
        session->video_channels, session->video_tracks, session->frame_rate, session->output_w,
        session->output_h, session->aspect_w, session->aspect_h);
    printf("  CLIPS\n");
    printf("   total: %d\n", clips.total);
    for (int i = 0; i < clips.total; i++) {
      printf("\n\n");
      clips.values[i]->dump();
      printf("\n\n");
    }
    printf("  ASSETS\n");
    assets->dump();
  }
  labels->dump();
  tracks->dump();
}

int EDL::get_tracks_height(TrackHeights *theme) {
  int total = 0;
  for (Track *current = tracks->first; current; current = current->next)
    total += current->vertical_span(theme);
  return total;
}

// Tracks are stacked vertically and overlap in time, so the width is the largest span, while
// get_tracks_height adds the heights up.
int64_t EDL::get_tracks_width() {
  int64_t total = 0;
  for (Track *current = tracks->first; current; current = current->next) {
    int64_t span = current->horizontal_span();
    if (span > total) total = span;
  }
  return total;
}

void EDL::trim_selection(double start, double end, int edit_labels, int edit_plugins) {
  if (start == end) return;
  clear(0, start, edit_labels, edit_plugins);
  // The first clear has moved everything left by START, so the tail now begins at END - START.
  // Keeping 10 to 15 s of 60 s removes 0 to 10, leaves 50 s, and then removes 5 to 50.
  clear(end - start, tracks->total_length(), edit_labels, edit_plugins);
}

void EDL::modify_edithandles(double oldposition, double newposition, int currentend,
                             int handle_mode, int edit_labels, int edit_plugins) {
  tracks->modify_edithandles(oldposition, newposition, currentend, handle_mode, edit_labels,
                             edit_plugins);
  labels->modify_handles(oldposition, newposition, currentend, handle_mode, edit_labels);
}

void EDL::modify_pluginhandles(double oldposition, double newposition, int currentend,
                               int handle_mode, int edit_labels, Edits *trim_edits) {
  tracks->modify_pluginhandles(oldposition, newposition, currentend, handle_mode, edit_labels,
                               trim_edits);
  optimize();
}

void EDL::insert_asset(Asset *new_asset, double position, Track *first_track,
                       ArrayList<double> *record_labels) {
  // From here on the entry returned by the project's own list is used, not NEW_ASSET, so the edits
  // point at an asset this project holds.
  Asset *asset = assets->update(new_asset);
  double frame = session->frame_rate > 0 ? 1.0 / session->frame_rate : 0;
  double length;
  // A negative video_length means the file gives no length of its own; the session then decides
  // between si_duration seconds and a single frame.
  if (asset->video_length < 0)
    length = session->si_useduration ? session->si_duration : frame;
  else
    length = asset->frame_rate > 0 ? (double)asset->video_length / asset->frame_rate : frame;

  int layer = 0;
  for (Track *current = first_track ? first_track : tracks->first; current && layer < asset->layers;
       current = current->next) {
    if (current->data_type != TRACK_VIDEO || !current->record) continue;
    // The layer number advances only when a track takes one. With two layers and the second of
    // three video tracks not armed, layer 0 goes to the first track and layer 1 to the third.
    // Layers left without a track are not inserted.
    current->insert_asset(asset, length, position, layer++);
  }
  int channel = 0;
  double audio_length =
      asset->sample_rate > 0 ? (double)asset->audio_length / asset->sample_rate : 0;
  // Audio starts at the top of the track list even when FIRST_TRACK is given; that argument
  // affects only the video pass. The length is worked out separately because sound and picture in
  // one file can differ in length.
  for (Track *current = tracks->first; current && channel < asset->channels;
       current = current->next) {
    if (current->data_type != TRACK_AUDIO || !current->record) continue;
    current->insert_asset(asset, audio_length, position, channel++);
  }
  if (record_labels)
    for (int i = 0; i < record_labels->total; i++)
      labels->toggle_label(record_labels->values[i], record_labels->values[i]);
}

// Works through the clips and the viewer first, since their edits refer to the same shared assets.
// Tracks drop their references before the entry leaves the list, and only the root changes that
// list. The parameter hides the member, hence this->assets.
void EDL::remove_from_project(ArrayList<Asset *> *assets) {
  if (!parent_edl)
    for (int i = 0; i < clips.total; i++) clips.values[i]->remove_from_project(assets);
  if (vwindow_edl) vwindow_edl->remove_from_project(assets);
  for (int i = 0; i < assets->total; i++) {
    for (Track *current = tracks->first; current; current = current->next)
      current->remove_asset(assets->values[i]);
    if (!parent_edl) this->assets->remove_asset(assets->values[i]);
  }
}

void EDL::remove_from_project(ArrayList<EDL *> *clips) {
  for (int i = 0; i < clips->total; i++) {
    for (int j = 0; j < this->clips.total; j++) {
      // Clips are matched by address, not by content, and an EDL that is not in the list is
      // ignored. A match is deleted, so the caller's pointer to it must not be used afterwards.
      if (this->clips.values[j] != clips->values[i]) continue;
      delete this->clips.values[j];
      for (int k = j; k < this->clips.total - 1; k++)
        this->clips.values[k] = this->clips.values[k + 1];
      this->clips.total--;
      break;
    }
  }
}

// Limited to one data type because video and audio tracks count in different units, and a change
// of frame rate must not move audio positions.
void EDL::resample(double old_rate, double new_rate, int data_type) {
  for (Track *current = tracks->first; current; current = current->next)
    if (current->data_type == data_type) current->resample(old_rate, new_rate);
}

void EDL::rechannel() {
  for (Track *current = tracks->first; current; current = current->next) {
    if (current->data_type != TRACK_AUDIO) continue;
    // The default keyframe has its own pointer and is updated apart from the loop over the list.
    // The casts rely on the pan slot holding nothing but PanAuto keyframes.
    Autos *pan = current->automation->autos[AUTOMATION_PAN];
    ((PanAuto *)pan->default_keyframe)->rechannel();
    for (Auto *keyframe = pan->first; keyframe; keyframe = keyframe->next)
      ((PanAuto *)keyframe)->rechannel();
  }
}

// Tracks are paired by their order in the two lists, so both EDLs should have the same layout. If
// one has more tracks, its extra ones are left alone.
void EDL::synchronize_params(EDL *edl) {
  local_session->synchronize_params(edl->local_session);
  Track *theirs = edl->tracks->first;
  for (Track *mine = tracks->first; mine && theirs; mine = mine->next, theirs = theirs->next)
    mine->synchronize_params(theirs);
}

void EDL::update_assets(EDL *edl) {
  for (Asset *current = edl->assets->first; current; current = current->next)
    assets->update(current);
}

void EDL::set_index_file(Asset *asset) { assets->update_index(asset); }

// Offers the effects found under the selection start on other tracks of the same type. Each
// location pairs the track's index in the complete list with the plugin set's index, and plugins
// of other types are passed over.
void EDL::get_shared_plugins(Track *source, ArrayList<SharedLocation *> *plugin_locations) {
  int number = 0;
  for (Track *current = tracks->first; current; current = current->next, number++) {
    if (current == source || current->data_type != source->data_type) continue;
    for (int i = 0; i < current->plugin_set.total; i++) {
      Plugin *plugin = current->get_current_plugin(
          align_to_frame(local_session->get_selectionstart(1), 0), i, PLAY_FORWARD, 1, 0);
      if (plugin && plugin->plugin_type == PLUGIN_TYPE_EFFECT)
        plugin_locations->append(new SharedLocation(number, i));
    }
  }
}

// Stretches one side of the output size until it has the display aspect, and never shrinks either.
// An output of 720 by 480 at 4:3 has the ratio 1.5, above 1.333, so the height grows to 540. At
// 16:9, 640 by 480 keeps its height and the width grows to about 853.
void EDL::calculate_conformed_dimensions(int single_channel, float &w, float &h) {
  w = session->output_w;
  h = session->output_h;
  double aspect = get_aspect_ratio();
  if ((double)w / h > aspect)
    h = w / aspect;
  else
    w = h * aspect;
}

void EDL::save_defaults(GX_Hash *defaults) {
  if (!parent_edl) session->save_defaults(defaults);
  local_session->save_defaults(defaults);
}

void EDL::load_defaults(GX_Hash *defaults) {
  if (!parent_edl) session->load_defaults(defaults);
  local_session->load_defaults(defaults);
}

// Returns the earliest position, in seconds, where the two projects may render differently, or -1
// when no difference is found. The session and then the tracks work on the same value, in which
// anything below 0 counts as unset.
double EDL::equivalent_output(EDL *edl) {
  double result = -1;
  session->equivalent_output(edl->session, &result);
  tracks->equivalent_output(edl->tracks, &result);
  return result;
}
