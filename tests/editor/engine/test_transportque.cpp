// Transport commands: what each code means, the playback range taken from
// the selection, and the one-slot queue that gathers changes by OR.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "base/condition.h"
#include "editor/engine/transportque.h"
#include "tests/editor/engine/engine_fixture.h"

namespace {

using vztest::EngineProject;

// Checks what a transport code means, how it turns the project's selection into a range to play,
// and how pending commands merge in the queue. A TransportCommand is tried first by itself,
// through its getters, then against a project whose selection, loop and in and out points shape
// start_position, end_position and playback_start. The queue tests then send commands into the
// single que.command slot and empty it with take(), which stands in for the engine's thread. The
// slot outlives each take, so what reset() clears or keeps decides what the next command carries.
TEST(TransportCommand, CodesGiveDirectionSpeedAndSingleFrame) {
  struct Case {
    int code;
    int reverse;
    float speed;  // 0: not a number
    int single_frame;
  } cases[] = {
      {TRANSPORT_CHANGE, 0, 0, 0},
      {TRANSPORT_FRAME_PLAY, 0, 1.0, 1},
      {TRANSPORT_PLAY, 0, 1.0, 0},
      {TRANSPORT_FAST_PLAY, 0, 2.0, 0},
      {TRANSPORT_FRAME_REVERSE, 1, 1.0, 1},
      {TRANSPORT_REVERSE, 1, 1.0, 0},
      {TRANSPORT_FAST_REVERSE, 1, 2.0, 0},
      {TRANSPORT_STOP, 0, 0, 0},
      {TRANSPORT_PAUSE, 0, 0, 0},
      {TRANSPORT_SLOW_PLAY, 0, 0.5, 0},
      {TRANSPORT_SLOW_REVERSE, 1, 0.5, 0},
      {TRANSPORT_REWIND, 0, 0, 0},
      {TRANSPORT_END, 0, 0, 0},
      {TRANSPORT_CURRENT_FRAME, 0, 1.0, 1},
      {99, 0, 0, 0},
      {-1, 0, 0, 0},
  };
  // One command serves all the rows, so the getters have to follow the code it holds now, with
  // nothing left over from the row before.
  TransportCommand command;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    command.command = c.code;
    EXPECT_EQ(command.get_direction(), c.reverse);
    EXPECT_EQ(command.single_frame(), c.single_frame);
    // NaN compares unequal even to itself, so the table marks it with 0 and the check goes through
    // isnan().
    if (c.speed == 0)
      EXPECT_TRUE(isnan(command.get_speed()));
    else
      EXPECT_FLOAT_EQ(command.get_speed(), c.speed);
  }
}

// A project whose longest playable track ends at 8 s; a muted longer track
// does not count.
class PlaybackRange : public testing::Test {
 protected:
  void SetUp() override {
    project.add_video(8.0);
    // Were the muted track counted, playing from the cursor would end at 12 instead of 8.
    project.add_video(12.0)->play = 0;
  }
  // The range of CODE with the given selection, starting from a command
  // whose range is 100..200.
  TransportCommand &range(int code, double start, double end, int use_inout = 0) {
    // The selection has to be in place before set_playback_range(), which reads it from the
    // project.
    project.select(start, end);
    command.command = code;
    // Both values lie far beyond the 8 s project, so a range that comes back as 100..200 was left
    // alone by the code.
    command.start_position = 100;
    command.end_position = 200;
    command.set_playback_range(&project.edl, use_inout);
    return command;
  }
  EngineProject project;
  TransportCommand command;
};

// One frame lasts 0.1 s here, so a frame forward from 2.0 ends at 2.1. A frame back from 3.0 gives
// start 3.0 and end 2.9, the one kind of row where the end lies below the start.
TEST_F(PlaybackRange, CodesTakeTheRangeFromTheSelection) {
  struct Case {
    const char *what;
    int code;
    double selection_start, selection_end;
    // The start and end stay in time order for reverse play over a range; only playback_start
    // moves to the far end. Reverse from a cursor at 3.0 covers 0..3 and begins at 3.
    double start, end, playback_start;
  } cases[] = {
      {"frame forward", TRANSPORT_FRAME_PLAY, 2.0, 2.0, 2.0, 2.1, 2.0},
      {"redraw", TRANSPORT_CURRENT_FRAME, 2.0, 5.0, 2.0, 2.1, 2.0},
      {"play from the cursor", TRANSPORT_PLAY, 2.0, 2.0, 2.0, 8.0, 2.0},
      {"play a selection", TRANSPORT_FAST_PLAY, 2.0, 5.0, 2.0, 5.0, 2.0},
      {"slow play a selection", TRANSPORT_SLOW_PLAY, 2.0, 5.0, 2.0, 5.0, 2.0},
      {"frame back", TRANSPORT_FRAME_REVERSE, 3.0, 3.0, 3.0, 2.9, 2.9},
      {"reverse from the cursor", TRANSPORT_REVERSE, 3.0, 3.0, 0.0, 3.0, 3.0},
      {"reverse a selection", TRANSPORT_SLOW_REVERSE, 1.0, 3.0, 1.0, 3.0, 3.0},
      {"change", TRANSPORT_CHANGE, 1.0, 3.0, 100, 200, 100},
      {"stop", TRANSPORT_STOP, 1.0, 3.0, 100, 200, 100},
      {"rewind", TRANSPORT_REWIND, 1.0, 3.0, 100, 200, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    range(c.code, c.selection_start, c.selection_end);
    EXPECT_DOUBLE_EQ(command.start_position, c.start);
    EXPECT_DOUBLE_EQ(command.end_position, c.end);
    // range() doesn't seed this field. The change row follows one that left 3.0 here, so its 100
    // must have been written anew from start_position.
    EXPECT_DOUBLE_EQ(command.playback_start, c.playback_start);
  }
}

TEST_F(PlaybackRange, SelectionShorterThanAMillisecondCountsAsEmpty) {
  range(TRANSPORT_PLAY, 2.0, 2.0009);
  EXPECT_DOUBLE_EQ(command.end_position, 8.0);
  range(TRANSPORT_PLAY, 2.0, 2.0015);
  EXPECT_DOUBLE_EQ(command.end_position, 2.0015);
}

TEST_F(PlaybackRange, LoopingMovesTheStartIntoTheLoop) {
  project.loop(1.0, 4.0);
  // Forward from after the loop's end starts at the loop.
  range(TRANSPORT_PLAY, 5.0, 5.0);
  EXPECT_DOUBLE_EQ(command.start_position, 1.0);
  // Only the start moves: the end stays at the project's end, not at the loop's end of 4.0.
  EXPECT_DOUBLE_EQ(command.end_position, 8.0);
  // Forward from inside it keeps the cursor.
  range(TRANSPORT_PLAY, 2.0, 2.0);
  EXPECT_DOUBLE_EQ(command.start_position, 2.0);
  // Reverse with the loop after the start plays from the loop's end.
  range(TRANSPORT_REVERSE, 3.0, 3.0);
  EXPECT_DOUBLE_EQ(command.start_position, 4.0);
  // The cursor at 3.0 alone would give 0..3; with the loop, both ends land on 4.0.
  EXPECT_DOUBLE_EQ(command.end_position, 4.0);
  EXPECT_DOUBLE_EQ(command.playback_start, 4.0);
  // Reverse with the loop before the start keeps the selection.
  range(TRANSPORT_REVERSE, 2.0, 6.0);
  EXPECT_DOUBLE_EQ(command.start_position, 2.0);
  EXPECT_DOUBLE_EQ(command.end_position, 6.0);
}

// A point that isn't set leaves its end as the selection gave it: with only the out point at 6.0,
// the range 2..8 becomes 2..6.
TEST_F(PlaybackRange, InAndOutPointsReplaceTheEndsThatAreSet) {
  project.edl.local_session->unset_inpoint();
  project.edl.local_session->set_outpoint(6.0);
  range(TRANSPORT_PLAY, 2.0, 2.0, 1);
  EXPECT_DOUBLE_EQ(command.start_position, 2.0);
  EXPECT_DOUBLE_EQ(command.end_position, 6.0);
  project.edl.local_session->set_inpoint(1.5);
  range(TRANSPORT_REVERSE, 2.0, 3.0, 1);
  EXPECT_DOUBLE_EQ(command.start_position, 1.5);
  EXPECT_DOUBLE_EQ(command.end_position, 6.0);
  // playback_start has to be worked out after the points are applied; taken from the selection it
  // would be 3.0.
  EXPECT_DOUBLE_EQ(command.playback_start, 6.0);
  // Without use_inout the points are ignored.
  range(TRANSPORT_PLAY, 2.0, 2.0, 0);
  EXPECT_DOUBLE_EQ(command.end_position, 8.0);
}

TEST_F(PlaybackRange, ProjectAndInOutRanges) {
  // The two methods tested here take no project argument and work on the command's own one, so it
  // must be filled first.
  command.get_edl()->copy_all(&project.edl);
  LocalSession *local = command.get_edl()->local_session;
  command.playback_range_project();
  EXPECT_DOUBLE_EQ(command.start_position, 0);
  EXPECT_DOUBLE_EQ(command.end_position, 8.0);

  local->unset_inpoint();
  local->unset_outpoint();
  command.start_position = 3;
  command.end_position = 4;
  // With neither point set the range stays exactly as it was, 3..4.
  command.playback_range_adjust_inout();
  EXPECT_DOUBLE_EQ(command.start_position, 3);
  EXPECT_DOUBLE_EQ(command.end_position, 4);
  local->set_inpoint(2.5);
  command.playback_range_adjust_inout();
  EXPECT_DOUBLE_EQ(command.start_position, 2.5);
  // Once one point is set, the missing out point stands for the project's end, so the earlier 4 is
  // not kept.
  EXPECT_DOUBLE_EQ(command.end_position, 8.0);
}

TEST(TransportCommand, CopyTakesTheProjectWholeAndResetKeepsAStopsChange) {
  EngineProject project;
  project.add_video(3.0);
  TransportCommand source, copy;
  source.get_edl()->copy_all(&project.edl);
  source.command = TRANSPORT_PLAY;
  source.change_type = CHANGE_EDL;
  source.start_position = 1;
  source.end_position = 2;
  source.playback_start = 1;
  source.realtime = 1;
  source.resume = 1;
  copy = source;
  EXPECT_EQ(copy.command, TRANSPORT_PLAY);
  EXPECT_EQ(copy.change_type, CHANGE_EDL);
  EXPECT_EQ(copy.realtime, 1);
  EXPECT_EQ(copy.resume, 1);
  EXPECT_DOUBLE_EQ(copy.end_position, 2);
  // Each command holds a project of its own. If both shared one, the track count below would prove
  // nothing about the copy.
  ASSERT_NE(copy.get_edl(), source.get_edl());
  EXPECT_EQ(copy.get_edl()->tracks->total_video_tracks(), 1);

  copy.reset();
  EXPECT_EQ(copy.command, 0);
  EXPECT_EQ(copy.change_type, 0);
  EXPECT_EQ(copy.realtime, 0);
  EXPECT_DOUBLE_EQ(copy.end_position, 0);

  // Reset clears the code either way, but a stop leaves change_type standing, whereas the play
  // above lost its CHANGE_EDL.
  copy.command = TRANSPORT_STOP;
  copy.change_type = CHANGE_PARAMS;
  copy.reset();
  EXPECT_EQ(copy.command, 0);
  EXPECT_EQ(copy.change_type, CHANGE_PARAMS);
}

// What the engine's thread does with the slot.
void take(TransportQue &que, TransportCommand &taken) {
  // Waits for a send before touching input_lock, so the slot isn't held while waiting. Call it
  // only after a send_command(), or the test hangs here.
  que.output_lock->lock("take");
  que.input_lock->lock("take");
  // The copy and the reset share one hold of input_lock, so that no change can slip in between and
  // be wiped untaken.
  taken.copy_from(&que.command);
  que.command.reset();
  que.input_lock->unlock();
}

// CHANGE_PARAMS with CHANGE_EDL gives plain CHANGE_EDL in either order, which under OR means the
// bits of the first lie within the second.
TEST(TransportQue, ChangesGatherByOrUntilTaken) {
  struct Case {
    const char *what;
    std::vector<int> changes;
    int gathered;
  } cases[] = {
      {"parameters", {CHANGE_PARAMS}, CHANGE_PARAMS},
      {"parameters then project", {CHANGE_PARAMS, CHANGE_EDL}, CHANGE_EDL},
      {"project then parameters", {CHANGE_EDL, CHANGE_PARAMS}, CHANGE_EDL},
      {"then everything", {CHANGE_PARAMS, CHANGE_EDL, CHANGE_ALL}, CHANGE_ALL},
      {"nothing", {CHANGE_NONE, CHANGE_NONE}, CHANGE_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh queue for each row keeps bits gathered in one from showing up in the next.
    TransportQue que;
    for (int change : c.changes) que.send_command(TRANSPORT_CURRENT_FRAME, change);
    TransportCommand taken;
    take(que, taken);
    EXPECT_EQ(taken.change_type, c.gathered);
    // Several sends wake the engine once.
    EXPECT_EQ(que.output_lock->get_value(), 0);
    EXPECT_EQ(que.command.change_type, CHANGE_NONE);
  }
}

TEST(TransportQue, LastSendWinsTheCodeAndRange) {
  EngineProject project;
  project.add_video(8.0);
  TransportQue que;
  project.select(1.0, 1.0);
  que.send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  project.select(2.0, 4.0);
  que.send_command(TRANSPORT_FAST_PLAY, CHANGE_NONE, &project.edl, 1, 1);
  TransportCommand taken;
  take(que, taken);
  EXPECT_EQ(taken.command, TRANSPORT_FAST_PLAY);
  // The code and range come from the second send, but its CHANGE_NONE doesn't erase the CHANGE_EDL
  // still pending from the first.
  EXPECT_EQ(taken.change_type, CHANGE_EDL);
  EXPECT_EQ(taken.resume, 1);
  EXPECT_DOUBLE_EQ(taken.start_position, 2.0);
  EXPECT_DOUBLE_EQ(taken.end_position, 4.0);
  EXPECT_EQ(taken.get_edl()->tracks->total_video_tracks(), 1);
}

TEST(TransportQue, ProjectIsCopiedOnlyForStructuralChanges) {
  EngineProject project;
  project.add_video(8.0);
  project.add_video(8.0);
  TransportQue que;
  // Parameters alone do not bring the tracks over.
  que.send_command(TRANSPORT_CURRENT_FRAME, CHANGE_PARAMS, &project.edl);
  EXPECT_EQ(que.command.get_edl()->tracks->total_video_tracks(), 0);
  que.send_command(TRANSPORT_CURRENT_FRAME, CHANGE_EDL, &project.edl);
  EXPECT_EQ(que.command.get_edl()->tracks->total_video_tracks(), 2);
  // The queue holds a copy, so this track reaches it only with the next structural send. The count
  // then goes from 2 to 3, which shows that the copy replaces the old tracks and doesn't add to
  // them.
  project.edl.tracks->add_video_track(0, nullptr);
  que.send_command(TRANSPORT_CURRENT_FRAME, CHANGE_ALL, &project.edl);
  EXPECT_EQ(que.command.get_edl()->tracks->total_video_tracks(), 3);
}

TEST(TransportQue, GatheredRebuildTakesTheSendersProject) {
  EngineProject project;
  project.add_video(8.0);
  // As an engine's queue starts, and after a change sent without a project.
  for (int gathered : {CHANGE_ALL, CHANGE_EDL}) {
    SCOPED_TRACE(gathered);
    TransportQue que;
    que.update_change_type(gathered);
    // The send itself asks for no change; the project is copied because of the type already
    // gathered in the slot.
    que.send_command(TRANSPORT_CURRENT_FRAME, CHANGE_NONE, &project.edl);
    EXPECT_EQ(que.command.get_edl()->tracks->total_video_tracks(), 1);
    EXPECT_EQ(que.command.change_type, gathered);
  }
}

// The stop replaces the redraw's code but not its CHANGE_EDL. The reset in take() keeps that
// change after a stop, so the following play, sent with CHANGE_NONE, still delivers it along with
// the project.
TEST(TransportQue, StopKeepsThePendingChangeForTheNextCommand) {
  EngineProject project;
  project.add_video(8.0);
  TransportQue que;
  que.send_command(TRANSPORT_CURRENT_FRAME, CHANGE_EDL, &project.edl);
  // The stop lands before the engine took the redraw.
  que.send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  TransportCommand taken;
  take(que, taken);
  EXPECT_EQ(taken.command, TRANSPORT_STOP);
  EXPECT_EQ(taken.realtime, 0);
  que.send_command(TRANSPORT_PLAY, CHANGE_NONE, &project.edl);
  take(que, taken);
  EXPECT_EQ(taken.command, TRANSPORT_PLAY);
  EXPECT_EQ(taken.change_type, CHANGE_EDL);
  EXPECT_EQ(taken.get_edl()->tracks->total_video_tracks(), 1);
  // After any other code the change starts again from nothing.
  que.send_command(TRANSPORT_PLAY, CHANGE_NONE, &project.edl);
  take(que, taken);
  EXPECT_EQ(taken.change_type, CHANGE_NONE);
}

// The gathered type just waits in the slot for the next send. The slot is read directly because
// take() would block with output_lock at 0.
TEST(TransportQue, UpdateChangeTypeDoesNotWakeTheEngine) {
  TransportQue que;
  que.update_change_type(CHANGE_PARAMS);
  que.update_change_type(CHANGE_EDL);
  EXPECT_EQ(que.output_lock->get_value(), 0);
  EXPECT_EQ(que.command.change_type, CHANGE_EDL);
}

}  // namespace
