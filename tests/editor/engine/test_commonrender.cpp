// The render thread base: buffers cut to the range or the loop, the
// position's advance and wrap-around, arming, and which tracks play.
#include <gtest/gtest.h>

#include "editor/engine/playabletracks.h"
#include "editor/model/edits.h"
#include "editor/model/preferences.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/engine_render.h"

namespace {

using vztest::EngineProject;
using vztest::TestRender;

// A render engine for a command with a range in seconds, and a render
// thread at 1000 units per second, so a second is 1000 units.
class Boundaries : public testing::Test {
 protected:
  Boundaries() {
    project.add_video(10.0);
    command.get_edl()->copy_all(&project.edl);
    engine = new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
    render = new TestRender(engine, TRACK_VIDEO, 1000);
  }
  // The arming test replaces both pointers, so this frees whichever pair is current, the thread
  // before its engine.
  ~Boundaries() override {
    delete render;
    delete engine;
  }
  // Writes into the engine's own command and EDL, not the fixture's, so one engine serves a whole
  // table of cases.
  void set(int code, double start, double end, int looping = 0, double loop_start = 0,
           double loop_end = 0) {
    engine->command->command = code;
    engine->command->start_position = start;
    engine->command->end_position = end;
    LocalSession *local = engine->edl->local_session;
    local->loop_playback = looping;
    local->loop_start = loop_start;
    local->loop_end = loop_end;
  }
  EngineProject project;
  Preferences preferences;
  TransportCommand command;
  RenderEngine *engine;
  TestRender *render;
};

// get_boundaries() shortens the length in place and raises last_playback once the buffer reaches
// the range's edge. Forward from 900 with the end at 1000 leaves 100 of 4096 units; in reverse the
// edge is the start, so 1500 down to 1000 leaves 500. A loop replaces the range and leaves
// last_playback at 0. Single frames give a length of 1, even at the very end, and ignore the loop.
TEST_F(Boundaries, BuffersEndAtTheRangeOrTheLoop) {
  struct Case {
    const char *what;
    int code;
    double start, end;
    int looping;
    double loop_start, loop_end;
    int64_t position, length;
    int64_t limited;
    int last;
  } cases[] = {
      {"forward inside", TRANSPORT_PLAY, 0, 5, 0, 0, 0, 100, 4096, 4096, 0},
      {"forward to the end", TRANSPORT_PLAY, 0, 1, 0, 0, 0, 900, 4096, 100, 1},
      {"forward exactly at the end", TRANSPORT_PLAY, 0, 1, 0, 0, 0, 0, 1000, 1000, 1},
      {"forward past the end", TRANSPORT_PLAY, 0, 1, 0, 0, 0, 1200, 4096, 0, 1},
      {"reverse to the start", TRANSPORT_REVERSE, 1, 5, 0, 0, 0, 1500, 4096, 500, 1},
      {"reverse inside", TRANSPORT_REVERSE, 0, 5, 0, 0, 0, 4500, 100, 100, 0},
      {"loop forward", TRANSPORT_PLAY, 0, 9, 1, 2, 6, 5000, 4096, 1000, 0},
      {"loop ignores the range", TRANSPORT_PLAY, 0, 1, 1, 2, 6, 2000, 100, 100, 0},
      {"loop reverse", TRANSPORT_REVERSE, 0, 9, 1, 2, 6, 3000, 4096, 1000, 0},
      {"single frame", TRANSPORT_FRAME_PLAY, 0, 1, 0, 0, 0, 500, 1, 1, 0},
      {"single frame of any length", TRANSPORT_FRAME_PLAY, 0, 9, 0, 0, 0, 500, 4096, 1, 0},
      {"single frame at the end", TRANSPORT_CURRENT_FRAME, 0, 1, 1, 2, 6, 1000, 4096, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(c.code, c.start, c.end, c.looping, c.loop_start, c.loop_end);
    render->current_position = c.position;
    // All cases share one render thread, so a 1 left by an earlier case has to be cleared or it
    // would pass for this one's result.
    render->last_playback = 0;
    int64_t length = c.length;
    render->get_boundaries(length);
    EXPECT_EQ(length, c.limited);
    EXPECT_EQ(render->last_playback, c.last);
  }
}

// Reaching the edge exactly already wraps: 5000 + 1000 is the loop end 6000 and becomes 2000.
// Forward, the excess is kept, so 5900 + 300 = 6200 becomes 2000 + 200. In reverse, 2100 - 300 =
// 1800 becomes 6000 itself, not 5800.
TEST_F(Boundaries, AdvanceWrapsAroundTheLoop) {
  struct Case {
    const char *what;
    int code;
    int looping;
    int64_t position, length, after;
  } cases[] = {
      {"forward", TRANSPORT_PLAY, 0, 100, 50, 150},
      {"reverse", TRANSPORT_REVERSE, 0, 100, 50, 50},
      {"forward onto the loop end", TRANSPORT_PLAY, 1, 5000, 1000, 2000},
      {"forward overshoot carries over", TRANSPORT_PLAY, 1, 5900, 300, 2200},
      {"forward inside the loop", TRANSPORT_PLAY, 1, 3000, 1000, 4000},
      {"reverse onto the loop start", TRANSPORT_REVERSE, 1, 3000, 1000, 6000},
      {"reverse overshoot is dropped", TRANSPORT_REVERSE, 1, 2100, 300, 6000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(c.code, 0, 9, c.looping, 2, 6);
    render->current_position = c.position;
    render->advance_position(c.length);
    EXPECT_EQ(render->current_position, c.after);
  }
}

TEST_F(Boundaries, LoopedBufferEndsAtTheLoopAndNextStartsAtItsStart) {
  set(TRANSPORT_PLAY, 0, 9, 1, 2, 6);
  render->current_position = 5000;
  int64_t length = 4096;
  // The order matters: advance_position() must get the length already cut to 1000, so that 5000 +
  // 1000 lands exactly on the loop end and wraps to 2000 without any excess.
  render->get_boundaries(length);
  render->advance_position(length);
  EXPECT_EQ(length, 1000);
  EXPECT_EQ(render->current_position, 2000);
  EXPECT_EQ(render->last_playback, 0);
}

TEST_F(Boundaries, ArmingStartsAtThePlaybackStartWithModulesOfItsType) {
  project.add_audio(4.0);
  project.add_video(4.0);
  // The fixture's engine was built while the project had one track, so both objects are made again
  // from the enlarged project.
  delete render;
  delete engine;
  command.get_edl()->copy_all(&project.edl);
  command.command = TRANSPORT_REVERSE;
  // At 1000 units per second this is 1234.5, a value at which truncating and rounding up give
  // different results.
  command.playback_start = 1.2345;
  engine = new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  engine->command->copy_from(&command);
  render = new TestRender(engine, TRACK_VIDEO, 1000);
  render->done = 1;
  render->arm_command();
  // Truncated, not rounded.
  EXPECT_EQ(render->current_position, 1234);
  EXPECT_EQ(render->done, 0);
  ASSERT_EQ(render->total_modules, 2);
  Track *first_video = engine->edl->tracks->first;
  // The audio track was added between the two video tracks, so the second one is two steps on.
  Track *second_video = first_video->next->next;
  EXPECT_EQ(render->module_tracks, std::vector<Track *>({first_video, second_video}));
  EXPECT_EQ(render->modules[0]->track, first_video);
  // Arming again keeps the modules.
  render->arm_command();
  EXPECT_EQ(render->module_tracks.size(), 2u);
}

// Tracks of a project at 10 frames per second: positions are frames.
class Playable : public testing::Test {
 protected:
  // Track numbers follow the order of creation, 0 to 4. Five seconds are 50 frames; the last track
  // has 30 frames of silence before its 20 of media. The copy comes last so that the engine sees
  // the mute, the nudge and the silence.
  Playable() {
    media = project.add_video(5.0);
    muted = project.add_video(5.0);
    muted->play = 0;
    nudged = project.add_video(5.0);
    nudged->nudge = -20;
    sound = project.add_audio(5.0);
    later = project.add_video(2.0);
    later->edits->paste_silence(0, 30);
    command.get_edl()->copy_all(&project.edl);
    engine = new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  }
  ~Playable() override { delete engine; }
  // The numbers of the engine's tracks that are listed.
  std::vector<int> listed(int64_t position, int type, int use_nudge) {
    // Numbers are compared because the engine's tracks are copies, so the fixture's track pointers
    // would not match them.
    PlayableTracks tracks(engine, position, type, use_nudge);
    std::vector<int> result;
    for (int i = 0; i < tracks.total; i++)
      result.push_back(engine->edl->tracks->number_of(tracks.values[i]));
    return result;
  }
  EngineProject project;
  Preferences preferences;
  TransportCommand command;
  RenderEngine *engine;
  Track *media, *muted, *nudged, *sound, *later;
};

// Track 1 is absent throughout because its play flag is off. With nudge, track 2 at position 60 is
// read at 40, inside its 50 frames, while at 10 it is read at -10, before its start, and drops
// out.
TEST_F(Playable, TracksPlayWhereTheirMediaIs) {
  struct Case {
    int64_t position;
    int type, use_nudge;
    std::vector<int> tracks;
  } cases[] = {
      {10, TRACK_VIDEO, 0, {0, 2}},
      {10, TRACK_AUDIO, 0, {3}},
      // Silence first, media after it.
      {40, TRACK_VIDEO, 0, {0, 2, 4}},
      // The nudged track is read 20 frames earlier, only with nudge.
      {60, TRACK_VIDEO, 0, {}},
      {60, TRACK_VIDEO, 1, {2}},
      {10, TRACK_VIDEO, 1, {0}},
      {80, TRACK_VIDEO, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.position << " type " << c.type << " nudge " << c.use_nudge);
    EXPECT_EQ(listed(c.position, c.type, c.use_nudge), c.tracks);
  }
  PlayableTracks tracks(engine, 10, TRACK_VIDEO, 0);
  EXPECT_TRUE(tracks.is_listed(engine->edl->tracks->first));
  EXPECT_FALSE(tracks.is_listed(engine->edl->tracks->number(1)));
}

}  // namespace
