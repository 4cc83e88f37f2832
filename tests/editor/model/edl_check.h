// The form every editing operation, undo and redo must leave a project in:
// on every track the edits and each plug-in set's plug-ins lie in order from
// 0, end to end, without gaps or overlaps, with lengths and source starts
// that are not negative and ends that do not overflow; every edit's asset is in
// the project's asset list; every shared plug-in or shared track names a track
// and plug-in set that exist, on another track; every keyframe list is in
// time order and its keyframes point back at it; labels are in time order.
// Each list item also points back at the list, track and project it is in.
#ifndef VZ_TESTS_EDITOR_MODEL_EDL_CHECK_H
#define VZ_TESTS_EDITOR_MODEL_EDL_CHECK_H

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/labels.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"

namespace vztest {

namespace edl_check_detail {

inline std::string where(const std::string &place, const std::string &what) {
  return place + ": " + what;
}

// Keyframes in time order, pointing back at their list.
inline std::string check_autos(Autos *autos, const std::string &place) {
  if (!autos) return "";
  int64_t last = std::numeric_limits<int64_t>::min();
  for (Auto *a = autos->first; a; a = a->next) {
    if (a->autos != autos || a->owner != autos)
      return where(place, "a keyframe points at another list");
    if (a->next && a->next->previous != a) return where(place, "broken keyframe links");
    if (a->position < last)
      return where(place, "keyframe at " + std::to_string(a->position) + " after one at " +
                              std::to_string(last));
    last = a->position;
  }
  if (autos->default_keyframe && autos->default_keyframe->owner)
    return where(place, "the default keyframe is in the list");
  return "";
}

// Edits (or plug-ins) of EDITS on TRACK, end to end from 0. ASSETS is the
// list every edit's asset must be in; null where edits carry none.
inline std::string check_edits(Edits *edits, Track *track, Assets *assets,
                               const std::string &place) {
  if (!edits) return where(place, "no edit list");
  if (edits->first && edits->first->previous) return where(place, "open start");
  if (edits->last && edits->last->next) return where(place, "open end");
  if (edits->first && edits->first->startproject != 0)
    return where(place, "starts at " + std::to_string(edits->first->startproject));
  for (Edit *e = edits->first; e; e = e->next) {
    std::string at = place + " edit at " + std::to_string(e->startproject);
    if (e->owner != edits || e->edits != edits) return where(at, "not owned by its list");
    if (e->track != track) return where(at, "points at another track");
    if (e->length < 0) return where(at, "negative length");
    // Silence reads no source, so only an asset's start must lie in it.
    if (e->asset && e->startsource < 0) return where(at, "starts before its source");
    if (e->startproject > std::numeric_limits<int64_t>::max() - e->length)
      return where(at, "end overflows");
    if (e->next) {
      if (e->next->previous != e) return where(at, "broken links");
      if (e->next->startproject != e->end())
        return where(at, "ends at " + std::to_string(e->end()) + " but the next starts at " +
                             std::to_string(e->next->startproject));
    }
    if (e->asset && (!assets || !assets->get_asset(e->asset->path) ||
                     assets->get_asset(e->asset->path) != e->asset))
      return where(at, std::string("asset not in the project: ") + e->asset->path);
    if (e->transition) {
      if (e->transition->edit != e) return where(at, "its transition points elsewhere");
      if (e->transition->length < 0) return where(at, "negative transition length");
    }
  }
  return "";
}

// A shared plug-in's or shared track's reference, on track OWN of TRACKS.
inline std::string check_reference(Plugin *plugin, Tracks *tracks, int own,
                                   const std::string &place) {
  int type = plugin->plugin_type;
  if (type != PLUGIN_TYPE_SHARED_EFFECT && type != PLUGIN_TYPE_SHARED_TRACK) return "";
  const SharedLocation &l = plugin->shared_location;
  if (!tracks) return where(place, "a shared reference outside a project");
  Track *target = tracks->number(l.module);
  if (l.module < 0 || !target)
    return where(place, "shares missing track " + std::to_string(l.module));
  if (l.module == own) return where(place, "shares its own track");
  if (type == PLUGIN_TYPE_SHARED_EFFECT && (l.plugin < 0 || l.plugin >= target->plugin_set.total))
    return where(place, "shares missing plug-in set " + std::to_string(l.plugin) + " of track " +
                            std::to_string(l.module));
  return "";
}

inline std::string check_track(Track *track, EDL *edl, Tracks *tracks, int number) {
  std::string place = std::string("track ") + std::to_string(number) + " \"" + track->title + "\"";
  if (track->edl != edl) return where(place, "belongs to another project");
  std::string fault = check_edits(track->edits, track, edl->assets, place);
  if (!fault.empty()) return fault;
  for (int i = 0; i < track->plugin_set.total; i++) {
    PluginSet *set = track->plugin_set.values[i];
    std::string set_place = place + " plug-in set " + std::to_string(i);
    fault = check_edits(set, track, nullptr, set_place);
    if (!fault.empty()) return fault;
    for (Plugin *p = (Plugin *)set->first; p; p = (Plugin *)p->next) {
      std::string at = set_place + " plug-in at " + std::to_string(p->startproject);
      if (p->plugin_set != set) return where(at, "points at another set");
      fault = check_reference(p, tracks, number, at);
      if (!fault.empty()) return fault;
      fault = check_autos(p->keyframes, at + " keyframes");
      if (!fault.empty()) return fault;
    }
  }
  if (track->automation) {
    for (int i = 0; i < AUTOMATION_TOTAL; i++) {
      fault = check_autos(track->automation->autos[i], place + " automation " + std::to_string(i));
      if (!fault.empty()) return fault;
    }
  }
  return "";
}

inline ::testing::AssertionResult result(const std::string &fault) {
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault;
}

}  // namespace edl_check_detail

// The whole project EDL.
inline ::testing::AssertionResult edl_consistent(EDL *edl) {
  using namespace edl_check_detail;
  if (!edl->tracks) return ::testing::AssertionSuccess();
  int number = 0, audio = 0, video = 0;
  for (Track *t = edl->tracks->first; t; t = t->next, number++) {
    if (t->owner != edl->tracks || t->tracks != edl->tracks)
      return result("track " + std::to_string(number) + ": not owned by the track list");
    if (t->next && t->next->previous != t) return result("broken track links");
    std::string fault = check_track(t, edl, edl->tracks, number);
    if (!fault.empty()) return result(fault);
    (t->data_type == TRACK_AUDIO ? audio : video)++;
  }
  // The list keeps its totals as tracks come and go.
  if (edl->tracks->total_audio_tracks() != audio || edl->tracks->total_video_tracks() != video)
    return result("the track totals " + std::to_string(edl->tracks->total_audio_tracks()) + "/" +
                  std::to_string(edl->tracks->total_video_tracks()) + " are not the " +
                  std::to_string(audio) + " audio and " + std::to_string(video) +
                  " video tracks listed");
  if (edl->labels) {
    double last = -std::numeric_limits<double>::infinity();
    for (Label *l = edl->labels->first; l; l = l->next) {
      if (l->position < last) return result("labels out of order");
      last = l->position;
    }
  }
  return ::testing::AssertionSuccess();
}

// One track outside a project's track list (the edit-list tests' own).
inline ::testing::AssertionResult track_consistent(Track *track) {
  return edl_check_detail::result(edl_check_detail::check_track(track, track->edl, nullptr, -1));
}

// One plug-in set outside a track's list (the plug-in set tests' own).
inline ::testing::AssertionResult plugins_consistent(PluginSet *set) {
  using namespace edl_check_detail;
  std::string fault = check_edits(set, set->track, nullptr, "plug-in set");
  for (Plugin *p = (Plugin *)set->first; fault.empty() && p; p = (Plugin *)p->next)
    fault = check_autos(p->keyframes, "plug-in at " + std::to_string(p->startproject));
  return result(fault);
}

}  // namespace vztest

// At the line of the check, with what is wrong.
#define EXPECT_EDL_CONSISTENT(edl) EXPECT_TRUE(vztest::edl_consistent(edl))

#endif
