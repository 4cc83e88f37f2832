// The project check used by the editing tests finds each kind of fault it
// names, in a small project that passes it before the fault is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/plugin.h"
#include "editor/model/tracks.h"
#include "tests/editor/model/edl_check.h"
#include "tests/editor/model/edl_fixture.h"

namespace {

// Two video tracks: the first holds 0-20 of asset A and an effect with two
// keyframes, the second shares that effect; two labels.
struct SmallProject {
  SmallProject() {
    a = project.edl.assets->update("/media/a.mov");
    a->video_data = 1;
    a->layers = 1;
    // A rate of 10 turns the 2.0 seconds inserted below into units 0 to 20, well inside the
    // asset's length of 100.
    a->frame_rate = 10;
    a->video_length = 100;
    first = project.edl.tracks->add_video_track(0, nullptr);
    second = project.edl.tracks->add_video_track(0, nullptr);
    first->insert_asset(a, 2.0, 0, 0);
    first->optimize();
    effect = first->insert_effect("Blur", nullptr, nullptr, nullptr, 0, 2.0, PLUGIN_TYPE_EFFECT);
    // These positions must ascend. The keyframe case moves the first from 5 to 20, which leaves 10
    // after 20, the very numbers its expected message quotes.
    effect->keyframes->insert_auto(5);
    effect->keyframes->insert_auto(10);
    // Module 0 and plugin 0 name the first track and its first plug-in set, where the Blur effect
    // was just inserted, so that effect has to exist before this one.
    SharedLocation shared(0, 0);
    second->insert_effect("", &shared, nullptr, nullptr, 0, 2.0, PLUGIN_TYPE_SHARED_EFFECT);
    Labels *labels = project.edl.labels;
    labels->append(new Label(&project.edl, labels, 1.0));
    labels->append(new Label(&project.edl, labels, 2.0));
  }
  // The body runs before the members are destroyed, so the project is still whole here. The edit
  // gets its own asset back first, otherwise it would point at a deleted object while the project
  // is torn down.
  ~SmallProject() {
    if (!stray) return;
    first->edits->first->asset = a;
    Garbage::delete_object(stray);
  }
  Plugin *sharer() { return second->plugin_set.values[0]->get_first_plugin(); }
  vztest::TopEDL project;
  Asset *a;
  Track *first, *second;
  Plugin *effect;
  Asset *stray = nullptr;
};

TEST(EdlCheck, FindsEachFault) {
  struct Case {
    const char *fault;
    const char *reported;
    std::function<void(SmallProject &)> make;
  } cases[] = {
      {"gap", "but the next starts at", [](SmallProject &p) { p.first->edits->first->length--; }},
      {"overlap", "but the next starts at",
       [](SmallProject &p) { p.first->edits->first->next->startproject--; }},
      {"negative length", "negative length",
       [](SmallProject &p) {
         Edit *e = p.first->edits->first;
         // Both values move together: with a start of 0 the next edit begins at -5 and the length
         // is -5, so the end still meets the next start and the gap message does not hide the
         // negative length.
         e->next->startproject = e->startproject - 5;
         e->length = -5;
       }},
      {"late start", "starts at", [](SmallProject &p) { p.first->edits->first->startproject = 3; }},
      {"asset outside the project", "asset not in the project",
       [](SmallProject &p) {
         // Kept in the fixture because the project's asset list does not hold it; the destructor
         // deletes it.
         p.stray = new Asset("/media/stray.mov");
         p.first->edits->first->asset = p.stray;
       }},
      {"missing shared set", "shares missing plug-in set",
       [](SmallProject &p) { p.sharer()->shared_location.plugin = 4; }},
      {"missing shared track", "shares missing track",
       [](SmallProject &p) { p.sharer()->shared_location.module = 7; }},
      {"sharing itself", "shares its own track",
       [](SmallProject &p) {
         // The sharer sits on track 1, so module 1 refers back to its own track.
         p.sharer()->plugin_type = PLUGIN_TYPE_SHARED_TRACK;
         p.sharer()->shared_location = SharedLocation(1, -1);
       }},
      {"keyframes out of order", "keyframe at 10 after one at 20",
       [](SmallProject &p) { p.effect->keyframes->first->position = 20; }},
      {"labels out of order", "labels out of order",
       [](SmallProject &p) { p.project.edl.labels->first->position = 9; }},
      {"edit on another track", "points at another track",
       [](SmallProject &p) { p.first->edits->first->track = p.second; }},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.fault);
    // A new project for each case keeps faults from adding up, and the check before the change
    // proves that a later failure comes from that change.
    SmallProject p;
    ASSERT_TRUE(vztest::edl_consistent(&p.project.edl));
    c.make(p);
    ::testing::AssertionResult r = vztest::edl_consistent(&p.project.edl);
    EXPECT_FALSE(r);
    // A failed check alone could stem from some other fault, so the message must also contain the
    // expected words.
    EXPECT_NE(std::string(r.message()).find(c.reported), std::string::npos) << r.message();
  }
}

}  // namespace
