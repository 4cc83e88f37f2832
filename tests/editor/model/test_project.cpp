// The whole project tree: saving and loading project XML under load masks,
// plug-in sets, shared references across track changes, labels and undo.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/panautos.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"
#include "editor/engine/renderengine.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/editor/model/edl_check.h"

namespace {

using vztest::set_text;
using vztest::TopEDL;

// Every kind of element: tracks of both kinds, edits of an asset, a
// transition, an effect with keyframes, a shared effect and a shared
// track, float automation keyframes, labels, a clip and the viewer EDL.
void build_full_project(EDL &edl) {
  // The asset describes ten seconds of both kinds of media: 100 frames at 10 per second and 480000
  // samples at 48000 per second. The edits below take at most eight seconds, so they stay inside
  // it.
  Asset *asset = edl.assets->update("/media/a.mov");
  asset->video_data = 1;
  asset->layers = 1;
  asset->frame_rate = 10;
  asset->video_length = 100;
  asset->audio_data = 1;
  asset->channels = 2;
  asset->sample_rate = 48000;
  asset->audio_length = 480000;

  // The order of these three calls fixes the track numbers used by the shared references below:
  // the video track is 0, audio1 is 1 and audio2 is 2.
  VTrack *video = edl.tracks->add_video_track(0, nullptr);
  ATrack *audio1 = edl.tracks->add_audio_track(0, nullptr);
  ATrack *audio2 = edl.tracks->add_audio_track(0, nullptr);
  // Two edits of the same asset sit end to end, five seconds from 0 and three seconds from 5. Both
  // tracks therefore end at eight seconds.
  video->insert_asset(asset, 5.0, 0.0, 0);
  video->insert_asset(asset, 3.0, 5.0, 0);
  audio1->insert_asset(asset, 8.0, 0.0, 0);
  video->optimize();
  audio1->optimize();
  // Relies on optimize having kept the two video edits apart, since first->next is used without a
  // null check and must be the second edit. The round-trip test looks for the transition in the
  // same place.
  video->edits->first->next->insert_transition("Dissolve");

  // Starts at one second and lasts two. In the video track's units, at 10 frames per second, that
  // is position 10 and length 20, so the keyframes at 15 and 20 fall inside it.
  Plugin *effect =
      video->insert_effect("Blur", nullptr, nullptr, nullptr, 1.0, 2.0, PLUGIN_TYPE_EFFECT);
  set_text(effect->keyframes->default_keyframe, "BLUR RADIUS=3");
  set_text(effect->keyframes->insert_auto(15), "BLUR RADIUS=5");
  // This text is itself markup, unlike the two before it, so saving and loading also have to bring
  // tags nested in a keyframe back unchanged.
  set_text(effect->keyframes->insert_auto(20), "<BLUR RADIUS=\"7\"></BLUR>");
  Plugin *gain =
      audio1->insert_effect("Gain", nullptr, nullptr, nullptr, 0.0, 4.0, PLUGIN_TYPE_EFFECT);
  // Track 1, plug-in set 0, which is the Gain effect just inserted on audio1. The effect has to
  // exist before something can refer to it.
  SharedLocation shared(1, 0);
  // Puts the selection at 0, inside Gain's four seconds, before the shared effect is inserted with
  // a start and length of 0. The length that results is Gain's own, 4 * 48000 samples, as the
  // round-trip test checks.
  edl.local_session->set_selectionstart(0);
  audio2->insert_effect("", &shared, nullptr, nullptr, 0, 0, PLUGIN_TYPE_SHARED_EFFECT);
  // A plug-in number of -1 stands for the output of the whole track and not one of its sets. Its
  // first second overlaps the shared effect above, so audio2 ends up with two plug-in sets.
  SharedLocation whole(1, -1);
  audio2->insert_effect("", &whole, nullptr, nullptr, 0.0, 1.0, PLUGIN_TYPE_SHARED_TRACK);
  (void)gain;

  Autos *fade = video->automation->autos[AUTOMATION_FADE];
  fade->insert_auto(10);
  fade->insert_auto(40);

  // No labels exist yet, so toggling adds one at each of the two times. The load mask table counts
  // on finding exactly two.
  edl.labels->toggle_label(1.0, 2.5);
  edl.new_folder("Rushes");

  // The clip is made from the project itself, so this has to come after the tracks are filled. The
  // viewer EDL below is copied from the clip in turn and is expected to hold two audio tracks.
  EDL *clip = edl.add_clip(&edl);
  snprintf(clip->local_session->clip_title, sizeof(clip->local_session->clip_title), "Clip one");
  edl.vwindow_edl = new EDL(&edl);
  // The new EDL has its objects created before copy_all fills it from the clip.
  edl.vwindow_edl->create_objects();
  edl.vwindow_edl->copy_all(clip);
}

// Saves, loads into an empty project and saves again. Equal texts show that loading understood
// what saving wrote, but something dropped by both would go unnoticed, so single values are
// checked as well.
TEST(ProjectXml, FullProjectSavesLoadsAndSavesAgainIdentically) {
  TopEDL original;
  build_full_project(original.edl);
  std::string first = original.save();

  TopEDL loaded;
  loaded.load(first);
  std::string second = loaded.save();
  EXPECT_EQ(first, second);

  // What was saved came back, not only the same text.
  EXPECT_EQ(loaded.edl.tracks->total_video_tracks(), 1);
  EXPECT_EQ(loaded.edl.tracks->total_audio_tracks(), 2);
  EXPECT_EQ(loaded.edl.clips.total, 1);
  // An ASSERT and not an EXPECT, because the next line goes through the pointer and a null would
  // end the whole test program. The other ASSERT lines before a dereference are there for the same
  // reason.
  ASSERT_NE(loaded.edl.vwindow_edl, nullptr);
  EXPECT_EQ(loaded.edl.vwindow_edl->tracks->total_audio_tracks(), 2);
  Track *video = loaded.edl.tracks->first;
  ASSERT_EQ(video->plugin_set.total, 1);
  Plugin *effect = video->plugin_set.values[0]->get_first_plugin();
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->title, "Blur");
  // One second at 10 frames per second gives 10, and two seconds give a length of 20.
  EXPECT_EQ(effect->startproject, 10);
  EXPECT_EQ(effect->length, 20);
  // The last keyframe is the one at 20, whose text contains tags.
  EXPECT_STREQ(((KeyFrame *)effect->keyframes->last)->data, "<BLUR RADIUS=\"7\"></BLUR>");
  Track *audio2 = loaded.edl.tracks->last;
  // The shared effect and the shared track overlap in time, so each has a set of its own. Set 0
  // holds the shared effect because it was inserted first.
  ASSERT_EQ(audio2->plugin_set.total, 2);
  Plugin *shared = audio2->plugin_set.values[0]->get_first_plugin();
  EXPECT_EQ(shared->plugin_type, PLUGIN_TYPE_SHARED_EFFECT);
  EXPECT_TRUE(shared->shared_location == SharedLocation(1, 0));
  // Audio positions count samples, so Gain's four seconds appear as 4 * 48000 and not in video
  // frames.
  EXPECT_EQ(shared->length, 4 * 48000);
  EXPECT_NE(video->edits->first->next->transition, nullptr);

  // An outside reader accepts the file.
  VZ_REQUIRE_PROGRAM("xmllint");
  vztest::TempDir dir;
  std::string path = dir.path() + "/project.xml";
  FileXML file;
  original.edl.save_xml(nullptr, &file, path.c_str(), 0, 0);
  // The buffer is terminated once everything has been written to it and before it is used as a
  // finished text.
  file.terminate_string();
  ASSERT_EQ(file.write_to_file(path.c_str()), 0);
  std::string output;
  // With --noout xmllint prints just its complaints and exits with 0 when the file is well formed.
  // Sending stderr to stdout puts those complaints in output, which the failure message then
  // shows.
  EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(path) + " 2>&1", &output),
            0)
      << output;
}

// Copies part of a project as the clipboard does. The range from 1.0 to 3.5 gives a length of 2.5,
// and the project's clip must stay out of the copied text.
TEST(ProjectXml, RangeCopyCarriesClipboardLength) {
  TopEDL project;
  build_full_project(project.edl);
  FileXML file;
  project.edl.copy(1.0, 3.5, 0, 0, 0, &file, nullptr, "", 1);
  std::string text = file.buffer;
  EXPECT_NE(text.find("<CLIPBOARD LENGTH=\"2.5000000000000000e+00\">"), std::string::npos);
  EXPECT_EQ(text.find("CLIP_EDL"), std::string::npos);

  // The same text is loaded under two masks. Without LOAD_SESSION the clipboard length is taken
  // over as 2.5; with LOAD_ALL it stays 0, so a full load does not pick up a clipboard's length.
  TopEDL without_session;
  without_session.load(text, LOAD_ALL & ~LOAD_SESSION);
  EXPECT_DOUBLE_EQ(without_session.edl.local_session->clipboard_length, 2.5);
  TopEDL with_session;
  with_session.load(text, LOAD_ALL);
  EXPECT_DOUBLE_EQ(with_session.edl.local_session->clipboard_length, 0);
}

// What each load mask replaces in a project that already has content.
TEST(ProjectXml, LoadMaskTable) {
  TopEDL source;
  build_full_project(source.edl);
  // Turns the saved title "Video 1" into "Xideo 1". A track made in the target starts with V, so
  // the first letter alone tells which title it has.
  source.edl.tracks->first->title[0] = 'X';
  // The viewer EDL is always read in full into the shared asset list, so
  // it would hide what the mask does to the project's own ASSETS element.
  delete source.edl.vwindow_edl;
  // Cleared because save() follows directly and must not reach the deleted EDL through the old
  // pointer.
  source.edl.vwindow_edl = nullptr;
  std::string text = source.save();

  // Each row loads the same text into a target that has one empty video track. LOAD_ALL and
  // LOAD_EDITS replace the track list, giving 3; the other masks keep the one track but still give
  // it the saved title. Clips arrive just with LOAD_ALL, and LOAD_EDITS brings the edits without
  // merging the saved asset.
  struct Case {
    uint32_t mask;
    int tracks;       // tracks after the load
    int clips;        // clips after the load
    int labels;       // labels after the load
    bool titles_new;  // the first track took the saved title
    bool assets;      // the saved asset was merged
  } cases[] = {
      {LOAD_ALL, 3, 1, 2, true, true},      {LOAD_EDITS, 3, 0, 0, true, false},
      {LOAD_PLUGINS, 1, 0, 0, true, false}, {LOAD_LABELS, 1, 0, 2, true, false},
      {LOAD_ASSETS, 1, 0, 0, true, true},   {LOAD_SESSION, 1, 0, 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    TopEDL target;
    // The track that is already there makes the difference visible between replacing the list,
    // which gives 3 and not 4, and updating it in place, which leaves 1.
    target.edl.tracks->add_video_track(0, nullptr);
    target.load(text, c.mask);
    int tracks = 0;
    for (Track *t = target.edl.tracks->first; t; t = t->next) tracks++;
    EXPECT_EQ(tracks, c.tracks);
    EXPECT_EQ(target.edl.clips.total, c.clips);
    int labels = 0;
    for (Label *l = target.edl.labels->first; l; l = l->next) labels++;
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(target.edl.tracks->first->title[0] == 'X', c.titles_new);
    // The path serves as the key: a null result means the ASSETS element was not merged into this
    // project.
    EXPECT_EQ(target.edl.assets->get_asset("/media/a.mov") != nullptr, c.assets);
  }
}

// Loads a project fully, changes one keyframe and loads the plug-ins alone. The changed text must
// go back to the saved one and the complete save must match, which would fail if the sets were
// added a second time or filled in another order.
TEST(ProjectXml, LoadPluginsOnlyRefillsExistingSetsInOrder) {
  TopEDL source;
  build_full_project(source.edl);
  std::string text = source.save();

  TopEDL target;
  target.load(text);
  Plugin *effect = target.edl.tracks->first->plugin_set.values[0]->get_first_plugin();
  // A change that occurs nowhere in the saved text, so the later check can pass only if the second
  // load wrote the default keyframe again.
  set_text(effect->keyframes->default_keyframe, "BLUR CHANGED");
  target.load(text, LOAD_PLUGINS);
  EXPECT_EQ(target.edl.tracks->total_audio_tracks(), 2);
  // Looked up again and not reused, so the checks do not depend on the old plug-in object
  // surviving the load.
  effect = target.edl.tracks->first->plugin_set.values[0]->get_first_plugin();
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(((KeyFrame *)effect->keyframes->default_keyframe)->data, "BLUR RADIUS=3");
  EXPECT_EQ(target.save(), text);
}

// Shared references follow tracks as they are added, deleted and moved.
class SharedReferences : public testing::Test {
 protected:
  // Four audio tracks; track 3 shares the effect of track 1 and track 0
  // shares the output of track 2.
  void SetUp() override {
    // Gives tracks 0 to 3, titled "Audio 1" to "Audio 4". Track numbers start at 0 while titles
    // start at 1.
    for (int i = 0; i < 4; i++) project.edl.tracks->add_audio_track(0, nullptr);
    Tracks *tracks = project.edl.tracks;
    tracks->number(1)->insert_effect("Gain", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
    // The first location is plug-in set 0 of track 1; the second, with -1, is the whole output of
    // track 2. One reference of each kind lets every test see both being renumbered.
    SharedLocation effect(1, 0), output(2, -1);
    tracks->number(3)->insert_effect("", &effect, nullptr, nullptr, 0, 1.0,
                                     PLUGIN_TYPE_SHARED_EFFECT);
    tracks->number(0)->insert_effect("", &output, nullptr, nullptr, 0, 1.0,
                                     PLUGIN_TYPE_SHARED_TRACK);
    // Kept as pointers because adding, deleting and moving tracks changes their numbers. The tests
    // can then ask the same track what it refers to afterwards.
    sharer_of_effect = tracks->number(3);
    sharer_of_output = tracks->number(0);
    // Checked before a test begins, so an inconsistency found later comes from the operation under
    // test and not from the setup.
    EXPECT_EDL_CONSISTENT(&project.edl);
  }
  // Reads the first plug-in of the track's first set, which is enough because each sharer here has
  // one set. A track without a set or plug-in gives a default-constructed location, so a lost
  // reference shows up as a failed comparison and not a null dereference.
  SharedLocation location_on(Track *track) {
    if (!track->plugin_set.total) return SharedLocation();
    Plugin *plugin = track->plugin_set.values[0]->get_first_plugin();
    return plugin ? plugin->shared_location : SharedLocation();
  }
  TopEDL project;
  Track *sharer_of_effect = nullptr;
  Track *sharer_of_output = nullptr;
};

TEST_F(SharedReferences, AddingATrackAboveShiftsEveryReference) {
  // With 1 and no track given, the new track goes above all others. Each existing track moves down
  // by one, so (1, 0) becomes (2, 0) and (2, -1) becomes (3, -1); the plug-in part does not
  // change.
  project.edl.tracks->add_audio_track(1, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_TRUE(location_on(sharer_of_effect) == SharedLocation(2, 0));
  EXPECT_TRUE(location_on(sharer_of_output) == SharedLocation(3, -1));
  // The title counts the audio tracks, now five, and not the position, so the topmost track is
  // "Audio 5".
  EXPECT_STREQ(project.edl.tracks->first->title, "Audio 5");
}

TEST_F(SharedReferences, DeletingATrackDetachesItsSharersAndRenumbersTheRest) {
  // Track 2 is the one whose output is shared. Its sharer loses the whole plug-in set, while the
  // reference to track 1 stays (1, 0) because that track lies above the deleted one.
  project.edl.tracks->delete_track(project.edl.tracks->number(2));
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(sharer_of_output->plugin_set.total, 0);
  EXPECT_TRUE(location_on(sharer_of_effect) == SharedLocation(1, 0));
  // Track 0 is sharer_of_output itself, so that pointer must not be used after this call. The Gain
  // track moves from 1 to 0 and the remaining reference follows it.
  project.edl.tracks->delete_track(project.edl.tracks->number(0));
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_TRUE(location_on(sharer_of_effect) == SharedLocation(0, 0));
}

TEST_F(SharedReferences, MovingTracksExchangesReferences) {
  Tracks *tracks = project.edl.tracks;
  // Tracks 1 and 0 change places. The Gain track becomes number 0, and the reference to it goes
  // from (1, 0) to (0, 0).
  tracks->move_track_up(tracks->number(1));
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_TRUE(location_on(sharer_of_effect) == SharedLocation(0, 0));
  // The first track moves up by changing places with the last one.
  Track *first = tracks->first;
  tracks->move_track_up(first);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Comparing pointers shows that the track object itself went to the end of the list, so pointers
  // held to it stay good across a move.
  EXPECT_EQ(tracks->last, first);
}

TEST_F(SharedReferences, RemovingAPluginSetRenamesLaterSets) {
  Tracks *tracks = project.edl.tracks;
  Track *owner = tracks->number(1);
  // The setup already put Gain on this track. All three effects cover the same second, so each
  // takes a set of its own: Gain 0, Echo 1 and Pitch 2.
  owner->insert_effect("Echo", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  owner->insert_effect("Pitch", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Refers to Pitch, the third set of track 1.
  SharedLocation third(1, 2);
  Track *sharer = tracks->number(2);
  sharer->insert_effect("", &third, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_SHARED_EFFECT);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Removing Gain's set closes the gap: Echo becomes set 0 and Pitch set 1. The reference has to
  // go from (1, 2) to (1, 1) to keep meaning Pitch.
  owner->remove_pluginset(owner->plugin_set.values[0]);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_TRUE(location_on(sharer) == SharedLocation(1, 1));
  EXPECT_STREQ(owner->plugin_set.values[1]->get_first_plugin()->title, "Pitch");
}

TEST(PluginSets, InsertShiftAndCopyRanges) {
  TopEDL project;
  Track *track = project.edl.tracks->add_video_track(0, nullptr);
  // In every row 50 units are inserted at 150. An effect from 100 to 200 contains that point and
  // grows to 250. One that starts exactly there moves as a whole, from 150 to 200. One that ends
  // exactly there, from 50 to 150, is extended to 200.
  struct Case {
    int64_t start, length;  // the effect
    int64_t at, inserted;   // shift_effects
    int64_t new_start, new_end;
  } cases[] = {
      {100, 100, 150, 50, 100, 250},
      {150, 50, 150, 50, 200, 250},
      {50, 100, 150, 50, 50, 200},
  };
  for (const Case &c : cases) {
    // A new set for every row, held on the stack and not added to the track's own plugin_set, so
    // one row's shift cannot affect the next.
    PluginSet set(&project.edl, track);
    Plugin *effect =
        set.insert_plugin("Blur", c.start, c.length, PLUGIN_TYPE_EFFECT, nullptr, nullptr, 1);
    EXPECT_TRUE(vztest::plugins_consistent(&set));
    int count = 0;
    for (Edit *e = set.first; e; e = e->next) count++;
    // The set covers the time around the effect too: one item before it, the effect itself, and a
    // closing item after it. Every row starts past 0, so the leading item is present each time.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(set.last->length, EDITS_CLOSING_LENGTH);
    set.shift_effects(c.at, c.inserted);
    EXPECT_TRUE(vztest::plugins_consistent(&set));
    EXPECT_EQ(effect->startproject, c.new_start);
    EXPECT_EQ(effect->end(), c.new_end);
  }

  // The written length is the part inside the copied range.
  struct Range {
    // The plug-in covers 100 to 200. The range 150 to 300 overlaps it by 50, the range 0 to 120 by
    // 20, and the range 250 to 300 not at all, in which case nothing may be written.
    int64_t start, end;
    const char *length;  // nullptr: not written
  } ranges[] = {{150, 300, "LENGTH=\"50\""}, {0, 120, "LENGTH=\"20\""}, {250, 300, nullptr}};
  for (const Range &r : ranges) {
    Plugin plugin(&project.edl, track, "Blur");
    plugin.startproject = 100;
    plugin.length = 100;
    plugin.plugin_type = PLUGIN_TYPE_EFFECT;
    FileXML file;
    plugin.copy(r.start, r.end, &file);
    file.terminate_string();
    // The buffer is tested first because building a std::string from a null pointer is undefined,
    // and the last range writes nothing.
    std::string text = file.buffer ? file.buffer : "";
    if (r.length)
      EXPECT_NE(text.find(r.length), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
  }
}

// Two adjoining Blur plug-ins become one of length 200 that keeps the keyframes of both. Their
// differing keyframe lists do not prevent the merge, but a different on state does.
TEST(PluginSets, OptimizeMergesIdenticalNeighboursAndDropsStrayKeyframes) {
  TopEDL project;
  Track *track = project.edl.tracks->add_video_track(0, nullptr);
  PluginSet set(&project.edl, track);
  Plugin *a = set.insert_plugin("Blur", 0, 100, PLUGIN_TYPE_EFFECT, nullptr, nullptr, 0);
  Plugin *b = set.insert_plugin("Blur", 100, 100, PLUGIN_TYPE_EFFECT, nullptr, nullptr, 0);
  a->keyframes->insert_auto(50);
  b->keyframes->insert_auto(150);
  b->keyframes->insert_auto(300);  // outside its plug-in
  EXPECT_TRUE(vztest::plugins_consistent(&set));
  set.optimize();
  EXPECT_TRUE(vztest::plugins_consistent(&set));
  // Fetched from the set and not taken from a or b, since one plug-in now stands for both and the
  // other pointer may no longer be valid.
  Plugin *merged = set.get_first_plugin();
  EXPECT_EQ(merged->length, 200);
  std::vector<int64_t> positions;
  for (Auto *k = merged->keyframes->first; k; k = k->next) positions.push_back(k->position);
  // 50 comes from the first plug-in and 150 from the second. 300 is gone because it lay beyond the
  // second one's end at 200.
  EXPECT_EQ(positions, (std::vector<int64_t>{50, 150}));

  Plugin *c = set.insert_plugin("Blur", 200, 100, PLUGIN_TYPE_EFFECT, nullptr, nullptr, 0);
  // The title matches and the ranges touch, so being switched off is what has to keep this one
  // separate.
  c->on = 0;
  set.optimize();
  EXPECT_TRUE(vztest::plugins_consistent(&set));
  // The merged plug-in is followed directly by c, so optimize neither joined nor removed it.
  EXPECT_EQ(set.get_first_plugin()->next, c);
}

TEST(PluginSets, PastedKeyframesGoToTheMatchingSet) {
  TopEDL project;
  // Set before the copy and paste, which are both expected to carry plug-in keyframes here.
  project.edl.session->auto_conf->plugins = 1;
  Track *source = project.edl.tracks->add_video_track(0, nullptr);
  Plugin *blur =
      source->insert_effect("Blur", nullptr, nullptr, nullptr, 0, 10.0, PLUGIN_TYPE_EFFECT);
  set_text(blur->keyframes->default_keyframe, "BLUR 1");
  set_text(blur->keyframes->insert_auto(20), "BLUR 2");

  // The target has an unrelated effect on its first set, Blur on the next.
  Track *target = project.edl.tracks->add_video_track(0, nullptr);
  Plugin *other =
      target->insert_effect("Sharpen", nullptr, nullptr, nullptr, 0, 10.0, PLUGIN_TYPE_EFFECT);
  set_text(other->keyframes->default_keyframe, "SHARPEN 1");
  Plugin *target_blur =
      target->insert_effect("Blur", nullptr, nullptr, nullptr, 0, 10.0, PLUGIN_TYPE_EFFECT);
  set_text(target_blur->keyframes->default_keyframe, "BLUR 0");
  EXPECT_EDL_CONSISTENT(&project.edl);

  // The record flags choose the tracks that take part: just the source during the copy, then just
  // the target during the paste. Without the switch, the source would receive its own keyframes
  // back.
  target->record = 0;
  FileXML clipboard;
  project.edl.tracks->copy_automation(0, 5.0, &clipboard, 0, 0);
  source->record = 0;
  target->record = 1;
  FileXML paste;
  // The text is read into a second object, so that pasting parses it from the beginning.
  paste.read_from_string(clipboard.buffer);
  // Pasting at three seconds adds 30 frames, so the source keyframe at 20 lands at 50.
  project.edl.tracks->paste_automation(3.0, &paste, 0);
  EXPECT_EDL_CONSISTENT(&project.edl);

  // Sharpen is the target's first set, as Blur is on the source. It must stay without keyframes,
  // because sets are matched by their effect and not by their number.
  EXPECT_EQ(other->keyframes->first, nullptr);
  ASSERT_NE(target_blur->keyframes->first, nullptr);
  EXPECT_EQ(target_blur->keyframes->first->position, 50);
  EXPECT_STREQ(((KeyFrame *)target_blur->keyframes->first)->data, "BLUR 2");
}

// A new track's title counts the tracks of its kind, and a new audio track
// pans to the output channel after the audio tracks above it, wherever it
// goes and whatever went before it.
TEST(Tracks, NewTracksTakeTitleAndChannelFromTheList) {
  TopEDL project;
  // Three channels make the count wrap early: the fourth audio track, with three above it, returns
  // to channel 0.
  project.edl.session->audio_channels = 3;
  Tracks *tracks = project.edl.tracks;
  // Finds the channel a track pans to as the first one at full level in its default pan keyframe.
  // It gives -1 when no channel is at exactly 1.0.
  auto channel_of = [](Track *track) {
    PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
    for (int i = 0; i < MAXCHANNELS; i++)
      if (pan->values[i] == 1.0f) return i;
    return -1;
  };
  // One change to the track list and what the new track must look like. The steps build on each
  // other, so their order is part of the test and a step cannot be moved or left out alone.
  struct Step {
    const char *what;
    std::function<Track *()> run;
    const char *title;
    int channel;  // -1: a video track
  };
  // Filled in by the fourth step and read by the "above one" step. The lambdas capture by
  // reference, so the later one sees the value that was set while the steps ran.
  Track *middle = nullptr;
  const Step steps[] = {
      {"append", [&] { return (Track *)tracks->add_audio_track(0, nullptr); }, "Audio 1", 0},
      {"append", [&] { return (Track *)tracks->add_audio_track(0, nullptr); }, "Audio 2", 1},
      {"video", [&] { return (Track *)tracks->add_video_track(0, nullptr); }, "Video 1", -1},
      {"append", [&] { return middle = tracks->add_audio_track(0, nullptr); }, "Audio 3", 2},
      {"wraps", [&] { return (Track *)tracks->add_audio_track(0, nullptr); }, "Audio 4", 0},
      {"at the top", [&] { return (Track *)tracks->add_audio_track(1, nullptr); }, "Audio 5", 0},
      {"above one", [&] { return (Track *)tracks->add_audio_track(1, middle); }, "Audio 6", 0},
      {"after a deletion",
       [&] {
         // Five audio tracks are left after this deletion. The appended one is therefore "Audio 6"
         // although another track already has that title, and its channel is 5 modulo 3, which is
         // 2.
         tracks->delete_track(tracks->first);
         return (Track *)tracks->add_audio_track(0, nullptr);
       },
       "Audio 6", 2},
      {"video after a deletion",
       [&] {
         // Number 2 is the video track because the deletion in the step before moved it up from 3.
         // With no video track left, counting starts again at "Video 1".
         tracks->delete_track(tracks->number(2));  // the video track
         return (Track *)tracks->add_video_track(0, nullptr);
       },
       "Video 1", -1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    Track *track = step.run();
    EXPECT_STREQ(track->title, step.title);
    if (step.channel >= 0) EXPECT_EQ(channel_of(track), step.channel);
    EXPECT_EDL_CONSISTENT(&project.edl);
  }
  tracks->delete_all_tracks();
  EXPECT_EQ(tracks->total_audio_tracks(), 0);
  EXPECT_EQ(tracks->total_video_tracks(), 0);
}

TEST(Labels, EditingFollowsTheProject) {
  TopEDL project;
  Labels *labels = project.edl.labels;
  auto times = [&] {
    std::vector<double> result;
    for (Label *l = labels->first; l; l = l->next) result.push_back(l->position);
    return result;
  };
  // The times are given in ascending order because append puts each label at the end of the list.
  for (double t : {1.0, 2.0, 3.0, 4.0, 6.0}) labels->append(new Label(&project.edl, labels, t));
  // With 1 as the third argument the cleared two seconds are closed up, so the label at 6 lands on
  // 4. The one at 3 disappears and a single label remains at 2.
  labels->clear(2, 4, 1);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(times(), (std::vector<double>{1, 2, 4}));
  labels->toggle_label(2, 5);  // removes the one at 2, adds one at 5
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(times(), (std::vector<double>{1, 4, 5}));
  // The search looks strictly after the given time: asked at 4, where a label stands, it returns
  // the one at 5. The search backwards also works from a time beyond the last label.
  EXPECT_EQ(labels->next_label(4)->position, 5);
  EXPECT_EQ(labels->prev_label(9)->position, 5);
  // Everything after 0.5 moves by the three seconds inserted: 1, 4 and 5 become 4, 7 and 8.
  labels->paste_silence(0.5, 3.5);  // 1 lands on 4
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(times(), (std::vector<double>{4, 7, 8}));

  FileXML file;
  labels->copy(3, 7.5, &file);
  file.terminate_string();
  // Copied times count from the start of the range, so the label at 4 is written as 4 - 3 = 1.
  EXPECT_NE(std::string(file.buffer).find("TIME=\"1\""), std::string::npos) << file.buffer;
}

// Labels load in time order whatever order the file has them in; of two at
// one time, the one read later comes first, as a toggle at an existing time
// would place it.
TEST(Labels, LoadSortsWhatTheFileHoldsOutOfOrder) {
  TopEDL project;
  FileXML file;
  file.read_from_string(
      "<LABELS><LABEL TIME=\"1\" TEXTSTR=\"a\"><LABEL TIME=\"3\" TEXTSTR=\"b\">"
      "<LABEL TIME=\"2\" TEXTSTR=\"c\"><LABEL TIME=\"3\" TEXTSTR=\"d\">"
      "<LABEL TIME=\"4\" TEXTSTR=\"e\"></LABELS>");
  // Reads the opening LABELS tag, so that load begins with the first LABEL.
  file.read_tag();
  project.edl.labels->load(&file, LOAD_ALL);
  std::string order;
  for (Label *l = project.edl.labels->first; l; l = l->next) order += l->textstr;
  EXPECT_EQ(order, "acdbe");
  EXPECT_EDL_CONSISTENT(&project.edl);
}

// An injected clock so the merge rule is tested without sleeping.
int64_t fake_now = 0;
// Returns whatever fake_now holds at the moment of the call, so a test moves time by assigning to
// it. The variable is shared by the undo tests, and each sets it before its first push.
int64_t fake_clock() { return fake_now; }

TEST(MainUndo, UndoRedoAndMergingOfRapidPushes) {
  TopEDL project;
  project.edl.tracks->add_audio_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  Undo undo_item;
  Redo redo_item;
  // The history is set up before the first edit, since undoing the earliest step has to lead back
  // to the project as it stood without any push.
  MainUndo history(&project.edl, &undo_item, &redo_item);
  history.clock = fake_clock;
  std::string initial = project.save();
  // Its address is all that is passed on, the same for every push; the value plays no part.
  int creator = 0;

  fake_now = 1000;
  project.edl.tracks->add_video_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Called after the change has been made, so a step leads to the project as it is at this moment.
  history.update_undo("add track", LOAD_ALL, &creator);
  EXPECT_EDL_CONSISTENT(&project.edl);
  std::string one = project.save();
  fake_now = 1100;  // 100 ms later: merged
  project.edl.tracks->add_video_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  history.update_undo("add track", LOAD_ALL, &creator);
  EXPECT_EDL_CONSISTENT(&project.edl);
  std::string two = project.save();
  fake_now = 1400;  // 300 ms later: a step of its own
  project.edl.tracks->add_video_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  history.update_undo("add track", LOAD_ALL, &creator);
  EXPECT_EDL_CONSISTENT(&project.edl);
  std::string three = project.save();
  EXPECT_STREQ(undo_item.get_text(), "Undo add track");

  // Goes back over the third push alone, since that one was not merged.
  history.undo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(project.save(), two);
  // The merged pushes come off together: this passes over the state with one video track and
  // arrives at the project before either of them.
  history.undo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(project.save(), initial);
  // No step is left to undo, so the menu text has no description after the word.
  EXPECT_STREQ(undo_item.get_text(), "Undo ");
  EXPECT_STREQ(redo_item.get_text(), "Redo add track");
  history.redo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(project.save(), two);
  history.redo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(project.save(), three);

  // A push right after an undo is never merged, and drops the redo steps.
  history.undo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Just 50 ms after the last push, with the same description and creator, so by time alone it
  // would merge. The undo in between has to prevent that.
  fake_now = 1450;
  history.update_undo("add track", LOAD_ALL, &creator);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(history.redo_stack.first, nullptr);
  history.undo();
  EXPECT_EDL_CONSISTENT(&project.edl);
  // The push recorded the project unchanged, so undoing it gives the same state again. Had it
  // merged with the earlier step, this undo would have gone all the way back to the initial
  // project.
  EXPECT_EQ(project.save(), two);
}

// Every snapshot read back into the project, by undo or redo, is handed
// to the controller once it is in, with the project as it now is.
TEST(MainUndo, ReloadedProjectsAreHandedOn) {
  TopEDL project;
  MainUndo history(&project.edl);
  history.clock = fake_clock;
  std::vector<int> tracks_seen;
  // Counts the tracks at the moment of the call. The undo must report 0 and the redo 1, which
  // holds only if the callback runs after the snapshot has been loaded.
  history.reloaded = [&] { tracks_seen.push_back(project.edl.tracks->total_audio_tracks()); };
  fake_now = 5000;
  project.edl.tracks->add_audio_track(0, nullptr);
  history.update_undo("add track", LOAD_ALL);
  EXPECT_TRUE(tracks_seen.empty()) << "recording a step reloads nothing";
  history.undo();
  history.redo();
  EXPECT_EQ(tracks_seen, (std::vector<int>{0, 1}));
}

// A broken project file gives a partial project, never a crash.
TEST(ProjectXml, BrokenProjectsLoadWithoutCrashing) {
  // The texts combine missing closing tags, negative lengths, lengths at the top of the 64-bit
  // range that overflow when added, a track number too large for 32 bits, times that are NaN or
  // enormous, keyframes out of order, nested clips and an empty file.
  const char *broken[] = {
      "<EDL><TRACK TYPE=\"AUDIO\"><PLUGINSET><PLUGIN LENGTH=\"-5\" TYPE=\"9\"></PLUGINSET>",
      "<EDL><TRACK><PLUGINSET><PLUGIN LENGTH=\"9223372036854775807\" TYPE=\"1\"></PLUGIN>"
      "<PLUGIN LENGTH=\"9223372036854775807\"></PLUGIN></PLUGINSET></TRACK></EDL>",
      "<EDL><TRACK TYPE=\"VIDEO\"><PLUGINSET><PLUGIN TYPE=\"2\" LENGTH=\"10\">"
      "<SHARED_LOCATION SHARED_MODULE=\"99999999999\" SHARED_PLUGIN=\"-7\"></PLUGIN>"
      "</PLUGINSET></TRACK></EDL>",
      "<EDL><TRACK><PLUGINSET><PLUGIN LENGTH=\"100\" TYPE=\"1\"><KEYFRAME>a</KEYFRAME>"
      "<KEYFRAME POSITION=\"50\">b</KEYFRAME><KEYFRAME POSITION=\"-9000000000000000\">c"
      "</KEYFRAME><KEYFRAME POSITION=\"10\">d</KEYFRAME></PLUGIN></PLUGINSET></TRACK></EDL>",
      "<EDL><CLIP_EDL><CLIP_EDL><VWINDOW_EDL><TRACK TYPE=\"VIDEO\"></EDL>",
      "<EDL><AUDIO CHANNELS=\"100000\"><TRACK TYPE=\"AUDIO\"></TRACK></EDL>",
      "<EDL><LABELS><LABEL TIME=\"nan\"><LABEL TIME=\"1e300\"><LABEL SAMPLE=\"5\"></LABELS>",
      "<EDL><TRACK NUDGE=\"9223372036854775807\"><EDITS><EDIT LENGTH=\"-1\"></EDITS></TRACK>",
      "<EDL><CLIPBOARD LENGTH=\"nan\"></CLIPBOARD><CLIPBOARD LENGTH=\"1e300\"></CLIPBOARD>",
      "<EDL><TRACK TYPE=\"VIDEO\"><EDITS><EDIT LENGTH=\"10\"><TRANSITION "
      "LENGTH=\"9223372036854775807\"></TRANSITION></EDIT></EDITS></TRACK></EDL>",
      "",
  };
  for (const char *text : broken) {
    SCOPED_TRACE(text);
    TopEDL project;
    project.load(text);
    std::string saved = project.save();
    // Also catches NaN, because any ordered comparison with NaN is false and the check would fail.
    EXPECT_GE(project.edl.local_session->clipboard_length, 0);
    EXPECT_GE(project.edl.tracks->total_length(), 0);
    TopEDL again;
    again.load(saved);
    // The first save may differ from the broken input, but it must itself be sound: loading it and
    // saving again may change nothing more.
    EXPECT_EQ(again.save(), saved);
  }
}

TEST(ProjectXml, KeyframesOutOfOrderAreDropped) {
  TopEDL project;
  // The first KEYFRAME has no position and becomes the default, so it is not in the list. The one
  // at 50 is kept, and the one at 10 is dropped because it comes after a later position.
  project.load(
      "<EDL><TRACK TYPE=\"VIDEO\"><PLUGINSET><PLUGIN LENGTH=\"100\" TYPE=\"1\" TITLE=\"Blur\">"
      "<ON/><KEYFRAME>x</KEYFRAME><KEYFRAME POSITION=\"50\">b</KEYFRAME>"
      "<KEYFRAME POSITION=\"10\">d</KEYFRAME></PLUGIN></PLUGINSET></TRACK></EDL>");
  ASSERT_EQ(project.edl.tracks->first->plugin_set.total, 1);
  Plugin *plugin = project.edl.tracks->first->plugin_set.values[0]->get_first_plugin();
  ASSERT_NE(plugin, nullptr);
  ASSERT_NE(plugin->keyframes->first, nullptr);
  EXPECT_EQ(plugin->keyframes->first->position, 50);
  EXPECT_EQ(plugin->keyframes->first->next, nullptr);
}

}  // namespace

namespace {

using vztest::set_text;
using vztest::TopEDL;

TEST(Transitions, ParametersTravelInTheDefaultKeyframe) {
  TopEDL project;
  Track *track = project.edl.tracks->add_video_track(0, nullptr);
  // A new track already has an edit in its list, so first can be used with nothing inserted.
  Edit *edit = track->edits->first;
  Transition *transition = edit->insert_transition("Dissolve");
  EXPECT_EDL_CONSISTENT(&project.edl);
  set_text(transition->keyframes->default_keyframe, "<DISSOLVE SOFT=\"1\"></DISSOLVE>");
  transition->length = 12;
  EXPECT_EDL_CONSISTENT(&project.edl);
  FileXML file;
  transition->save_xml(&file);
  file.terminate_string();
  std::string text = file.buffer;
  // Written twice, both at position 0.
  std::string keyframe = "<KEYFRAME POSITION=\"0\"><DISSOLVE SOFT=\"1\"></DISSOLVE></KEYFRAME>\n";
  // Searching for the text doubled shows that the two copies stand next to each other with nothing
  // in between.
  EXPECT_NE(text.find(keyframe + keyframe), std::string::npos) << text;

  // Starts with an empty title and a length of 99 on purpose. The identical check below compares
  // lengths, so it passes only if loading replaced 99 with 12.
  Transition loaded(&project.edl, edit, "", 99);
  FileXML in;
  in.read_from_string(text.c_str());
  // Reads the TRANSITION tag itself, which load_xml needs as the current tag to take its
  // attributes from.
  ASSERT_EQ(in.read_tag(), 0);
  loaded.load_xml(&in);
  EXPECT_TRUE(loaded.identical(transition));
  EXPECT_STREQ(loaded.get_keyframe()->data, "<DISSOLVE SOFT=\"1\"></DISSOLVE>");

  // No ON: off; no LENGTH: the length given at construction stays.
  Transition bare(&project.edl, edit, "Wipe", 5);
  FileXML bare_in;
  bare_in.read_from_string("<TRANSITION TITLE=\"Wipe\"></TRANSITION>");
  ASSERT_EQ(bare_in.read_tag(), 0);
  bare.load_xml(&bare_in);
  EXPECT_EQ(bare.on, 0);
  EXPECT_EQ(bare.length, 5);

  // Titles do not take part, lengths do.
  Transition a(&project.edl, edit, "Dissolve", 10), b(&project.edl, edit, "Wipe", 10);
  EXPECT_TRUE(a.identical(&b));
  b.length = 11;
  EXPECT_FALSE(a.identical(&b));
}

TEST(Plugins, KeyframeSearchesAndEditing) {
  TopEDL project;
  Track *track = project.edl.tracks->add_video_track(0, nullptr);
  Plugin *plugin =
      track->insert_effect("Blur", nullptr, nullptr, nullptr, 0, 10.0, PLUGIN_TYPE_EFFECT);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // With no keyframe inserted the search falls back to the default one. Once there are keyframes,
  // the same position gives the first of them, as the table below shows.
  EXPECT_EQ(plugin->get_prev_keyframe(5, PLAY_FORWARD), plugin->keyframes->default_keyframe);
  Auto *k10 = plugin->keyframes->insert_auto(10);
  Auto *k20 = plugin->keyframes->insert_auto(20);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // Direction decides whether a keyframe exactly at the position counts. Searching back from 20
  // finds k20 when playing forward and k10 in reverse; searching on from 10 finds k20 forward and
  // k10 in reverse. Beyond either end the nearest keyframe is returned: 5 gives k10 and 25 gives
  // k20.
  struct Case {
    bool next;
    int64_t position;
    int direction;
    Auto *expected;
  } cases[] = {
      {false, 20, PLAY_FORWARD, k20}, {false, 20, PLAY_REVERSE, k10}, {false, 5, PLAY_FORWARD, k10},
      {true, 10, PLAY_FORWARD, k20},  {true, 10, PLAY_REVERSE, k10},  {true, 25, PLAY_FORWARD, k20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    Auto *found = c.next ? plugin->get_next_keyframe(c.position, c.direction)
                         : plugin->get_prev_keyframe(c.position, c.direction);
    EXPECT_EQ(found, c.expected);
  }

  // With keyframing on, editing between keyframes makes one there, once.
  set_text(k10, "BLUR 10");
  project.edl.session->auto_keyframes = 1;
  // Start and end are both set to 1.5 seconds, a single point that corresponds to frame 15.
  // get_keyframe takes no position, so the selection is how the test tells it where to edit.
  project.edl.local_session->set_selectionstart(1.5);
  project.edl.local_session->set_selectionend(1.5);
  KeyFrame *made = plugin->get_keyframe();
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(made->position, 15);
  // The new keyframe begins with the text in force at that point, which is that of k10.
  EXPECT_STREQ(made->data, "BLUR 10");
  EXPECT_EQ(plugin->get_keyframe(), made);
  // Off: the keyframe in force is edited.
  project.edl.session->auto_keyframes = 0;
  // Frame 12 lies between the keyframes at 10 and 15, so the one at 10 is in force and no new one
  // is made.
  project.edl.local_session->set_selectionstart(1.2);
  project.edl.local_session->set_selectionend(1.2);
  EXPECT_EQ(plugin->get_keyframe(), k10);

  // Texts compare ignoring case.
  KeyFrame a(&project.edl, nullptr), b(&project.edl, nullptr);
  set_text(&a, "Blur 1");
  set_text(&b, "BLUR 1");
  EXPECT_TRUE(a.identical(&b));
}

TEST(Plugins, SharedLocationAndSynthesis) {
  TopEDL project;
  for (int i = 0; i < 3; i++) project.edl.tracks->add_video_track(0, nullptr);
  Track *third = project.edl.tracks->number(2);
  third->insert_effect("Blur", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  Plugin *generator =
      third->insert_effect("Colour bars", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  EXPECT_EDL_CONSISTENT(&project.edl);
  SharedLocation location;
  // Gives the reference another track would need to share this effect: track 2 and set 1, as Blur
  // already occupies set 0.
  generator->get_shared_location(&location);
  EXPECT_TRUE(location == SharedLocation(2, 1));

  // The name is in capitals while the effect is titled "Colour bars", so finding the server has to
  // ignore case. The servers differ in their last argument, and just the first is expected to
  // count as synthesis.
  PluginServer bars("COLOUR BARS", 0, 1, 1), blur("Blur", 0, 1, 0);
  ArrayList<PluginServer *> plugindb;
  // The list holds the addresses of local objects. They are declared before the list and the
  // engine, so they are destroyed after both.
  plugindb.append(&bars);
  plugindb.append(&blur);
  RenderEngine engine(&plugindb);
  EXPECT_EQ(generator->is_synthesis(&engine, 0, PLAY_FORWARD), 1);
  EXPECT_EQ(third->plugin_set.values[0]->get_first_plugin()->is_synthesis(&engine, 0, 0), 0);

  // A shared effect answers for the effect it uses; a dangling one is none.
  Track *first = project.edl.tracks->first;
  Plugin *shared =
      first->insert_effect("", &location, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_SHARED_EFFECT);
  EXPECT_EQ(shared->is_synthesis(&engine, 0, PLAY_FORWARD), 1);
  char title[1024] = "";
  shared->calculate_title(title, 0);
  // The title is made of the track and the effect referred to, not of the shared plug-in's own
  // empty title. Track number 2 is the one titled "Video 3".
  EXPECT_STREQ(title, "Video 3: Colour bars");
  // There is no track 7, so the reference leads nowhere. It must answer 0 and give a placeholder
  // title and not follow a null track.
  shared->shared_location = SharedLocation(7, 0);
  EXPECT_EQ(shared->is_synthesis(&engine, 0, PLAY_FORWARD), 0);
  shared->calculate_title(title, 0);
  EXPECT_STREQ(title, "None: None");
  // Two shared effects pointing at each other do not loop for ever.
  Track *second = project.edl.tracks->number(1);
  SharedLocation to_first(0, 0);
  Plugin *back =
      second->insert_effect("", &to_first, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_SHARED_EFFECT);
  // Closes the circle: the plug-in on track 0 refers to track 1, whose plug-in refers back to
  // track 0. The call has to return, and with no real effect found the answer is 0.
  shared->shared_location = SharedLocation(1, 0);
  EXPECT_EQ(back->is_synthesis(&engine, 0, PLAY_FORWARD), 0);
}

TEST(Plugins, TitlesFromLongNamesAreCutToTheBuffer) {
  TopEDL project;
  project.edl.tracks->add_video_track(0, nullptr);
  Track *track = project.edl.tracks->first;
  // One character less than each title array, the longest name that still leaves room for the
  // terminator.
  std::string long_track(TRACK_TITLE_SIZE - 1, 't');
  std::string long_plugin(PLUGIN_TITLE_SIZE - 1, 'p');
  snprintf(track->title, sizeof(track->title), "%s", long_track.c_str());
  track->insert_effect(long_plugin.c_str(), nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  SharedLocation location(0, 0);
  Plugin *shared =
      track->insert_effect("", &location, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_SHARED_EFFECT);
  Plugin *effect = track->plugin_set.values[0]->get_first_plugin();

  // Both names whole in a buffer that holds them.
  std::vector<char> whole(TRACK_TITLE_SIZE + PLUGIN_TITLE_SIZE + 2);
  // The size is passed here because a pointer carries none. The calls below hand over a real array
  // and are still expected to stop at its 32 bytes.
  shared->calculate_title(whole.data(), whole.size(), 0);
  EXPECT_EQ(std::string(whole.data()), long_track + ": " + long_plugin);

  // Cut, terminated, and nothing written past a small one.
  struct Guarded {
    char title[32];
    char guard[16];
  } small;
  // Fills title and guard alike with a known character. A missing terminator would then show as
  // extra text, and a write past the title as a changed guard.
  memset(&small, 'x', sizeof(small));
  shared->calculate_title(small.title, 0);
  // Of 32 bytes one is kept for the terminator, leaving 31 characters, all from the track's name.
  EXPECT_EQ(std::string(small.title), long_track.substr(0, 31));
  // Built with an explicit length because the guard holds no terminator.
  EXPECT_EQ(std::string(small.guard, sizeof(small.guard)), std::string(16, 'x'));
  // An effect that is not shared shows its own title, without a track name in front.
  effect->calculate_title(small.title, 0);
  EXPECT_EQ(std::string(small.title), long_plugin.substr(0, 31));
  EXPECT_EQ(std::string(small.guard, sizeof(small.guard)), std::string(16, 'x'));
}

}  // namespace

namespace {

// A step that claims a size without holding the memory.
class SizedStep : public UndoStackItem {
 public:
  explicit SizedStep(int size) : size(size) {}
  // Gives the claimed figure, so large steps can be tried without using the memory.
  int get_size() override { return size; }
  int size;
};

TEST(MainUndo, HistoryStaysWithinItsBudget) {
  // The number left includes the new step. Of eight steps claiming 20000000 each, four remain
  // beside it; of eight claiming 1000, all remain, making nine.
  struct Case {
    int step_size;
    int steps_left;
  } cases[] = {{20000000, 5}, {1000, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step_size);
    vztest::TopEDL project;
    MainUndo history(&project.edl);
    // Appended straight to the stack, so nothing is trimmed while it fills. The update_undo call
    // that follows is what has to cut it down.
    for (int i = 0; i < 8; i++) history.undo_stack.append(new SizedStep(c.step_size));
    history.update_undo("edit", LOAD_ALL, nullptr);
    int count = 0;
    for (UndoStackItem *s = history.undo_stack.first; s; s = s->next) count++;
    EXPECT_EQ(count, c.steps_left);
    // Trimming has to take older steps and leave the one just recorded at the end of the stack.
    EXPECT_STREQ(history.undo_stack.last->description, "edit");
  }
}

}  // namespace
