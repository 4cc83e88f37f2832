// Dragging edit handles in each mode, and closing a cut between two pieces
// of one file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/model/floatautos.h"
#include "tests/editor/model/edits_fixture.h"

namespace {

using vztest::EditList;

// Seconds passed to the drags become frames at ten per second, so 10 and 20 name the cuts at
// frames 100 and 200.
class Handles : public EditList {
 protected:
  // A 0-100 from 0, B 100-200 from 50, A 200-300 from 500, and a fade
  // keyframe at 150. Sources are 1000 frames long.
  void SetUp() override {
    build({{'A', 0, 100}, {'B', 50, 100}, {'A', 500, 100}});
    fade()->add_auto(150, 50);
  }
  FloatAutos *fade() { return (FloatAutos *)track.automation->autos[AUTOMATION_FADE]; }
  // Gives -1 when no keyframe is left, so the table can tell a deleted keyframe from a moved one.
  int64_t keyframe() { return fade()->first ? fade()->first->position : -1; }
};

// In the expected strings "B30+120@80" is 120 frames of B, read from source frame 30 and placed at
// project frame 80. A closing silence of standard length is not printed. First row: the cut moves
// from 100 to 80, A shrinks to 80, and B grows backwards by 20, so its source goes from 50 to 30
// and its length from 100 to 120. In the second row B has only 50 source frames to give, so the
// cut stops at 50 instead of 20.
TEST_F(Handles, ModeTable) {
  struct Case {
    const char *what;
    int end;  // 1: the end handle, 0: the start handle
    double old_seconds, new_seconds;
    int mode;
    const char *expected;
    // When the following edits move, the keyframe at 150 moves with them: 10 frames added at 100
    // put it at 160, and 20 removed there put it at 130. It is -1 where the removed range contains
    // it, as when frames 150 to 200 go.
    int64_t keyframe;
  } cases[] = {
      {"end in, one edit", 1, 10, 8, DRAG_ONE_EDIT, "A0+80@0 B30+120@80 A500+100@200", 150},
      {"end in past the next source start", 1, 10, 2, DRAG_ONE_EDIT,
       "A0+50@0 B0+150@50 A500+100@200", 150},
      {"end in, all following", 1, 20, 15, DRAG_ALL_FOLLOWING, "A0+100@0 B50+50@100 A500+100@150",
       -1},
      {"end in to before the start, all following", 1, 20, 9, DRAG_ALL_FOLLOWING,
       "A0+100@0 A500+100@100", -1},
      {"end in, source only, source already at 0", 1, 10, 8, DRAG_SOURCE_ONLY,
       "A0+100@0 B50+100@100 A500+100@200", 150},
      {"end out, all following", 1, 10, 11, DRAG_ALL_FOLLOWING, "A0+110@0 B50+100@110 A500+100@210",
       160},
      {"end out, one edit", 1, 10, 11, DRAG_ONE_EDIT, "A0+110@0 B60+90@110 A500+100@200", 150},
      // The swallowed edit must not leave a hole that silence would fill
      // over the grown edit.
      {"end out over the whole next edit", 1, 10, 25, DRAG_ONE_EDIT, "A0+200@0 A500+100@200", 150},
      {"end out, source only", 1, 10, 11, DRAG_SOURCE_ONLY, "A10+100@0 B50+100@100 A500+100@200",
       150},
      {"start in, one edit", 0, 10, 12, DRAG_ONE_EDIT, "A0+120@0 B70+80@120 A500+100@200", 150},
      {"start in past the end, one edit", 0, 10, 25, DRAG_ONE_EDIT, "A0+200@0 A500+100@200", 150},
      {"start in, all following", 0, 10, 12, DRAG_ALL_FOLLOWING, "A0+100@0 B70+80@100 A500+100@180",
       130},
      {"start in, source only", 0, 10, 12, DRAG_SOURCE_ONLY, "A0+100@0 B70+100@100 A500+100@200",
       150},
      {"start out, one edit", 0, 10, 8, DRAG_ONE_EDIT, "A0+80@0 B30+120@80 A500+100@200", 150},
      {"start out past the source start, all following", 0, 10, 2, DRAG_ALL_FOLLOWING,
       "A0+100@0 B0+150@100 A500+100@250", 200},
      {"start out, source only", 0, 10, 2, DRAG_SOURCE_ONLY, "A0+100@0 B0+100@100 A500+100@200",
       150},
      {"no effect", 1, 10, 15, DRAG_NO_EFFECT, "A0+100@0 B50+100@100 A500+100@200", 150},
      {"an unknown mode", 0, 10, 15, 7, "A0+100@0 B50+100@100 A500+100@200", 150},
      {"no edit at that time", 1, 12.5, 15, DRAG_ALL_FOLLOWING, "A0+100@0 B50+100@100 A500+100@200",
       150},
      {"end of the last edit, one edit", 1, 30, 25, DRAG_ONE_EDIT,
       "A0+100@0 B50+100@100 A500+50@200", 150},
  };
  for (auto &c : cases) {
    // The rows change the list, so the starting state is built again for each. The keyframes are
    // deleted at the end of the loop body; otherwise this call would add to those the previous row
    // left.
    SetUp();
    edits->modify_handles(c.old_seconds, c.new_seconds, c.end, c.mode, 1, 0, 0, nullptr);
    EXPECT_EQ(state(), c.expected) << c.what;
    EXPECT_EQ(keyframe(), c.keyframe) << c.what;
    EXPECT_TRUE(canonical()) << c.what;
    while (fade()->last) delete fade()->last;
  }
}

// The length and place of the edit stay as they are; only the source start moves, and it is held
// between 0 and the last start that still leaves a full length of material.
TEST_F(Handles, SourceOnlyMovesTheSourceWithinItsLimits) {
  edits->modify_handles(10, 8, 1, DRAG_SOURCE_ONLY, 1, 0, 0, nullptr);
  EXPECT_EQ(state(), "A0+100@0 B50+100@100 A500+100@200") << "source at 0 cannot move back";
  edits->first->startsource = 30;
  // With 30 frames of source in front, the drag of 20 frames back fits: 30 - 20 = 10.
  edits->modify_handles(10, 8, 1, DRAG_SOURCE_ONLY, 1, 0, 0, nullptr);
  EXPECT_EQ(edits->first->startsource, 10);
  // Moving the end out stops where the source ends.
  edits->first->startsource = 895;
  // The drag asks for 895 + 10 = 905, but 100 frames must fit into a source of 1000, so the start
  // stops at 900.
  edits->modify_handles(10, 11, 1, DRAG_SOURCE_ONLY, 1, 0, 0, nullptr);
  EXPECT_EQ(edits->first->startsource, 900);
}

TEST_F(Handles, OneEditStopsAtTheSourceEnd) {
  // B runs to frame 1000 of its source after 40 more frames.
  edits->first->next->startsource = 860;
  // The drag asks for 100 more frames and gets 40. The next edit gives up just those: it starts at
  // 240, with its source moved from 500 to 540 and its length cut to 60.
  edits->modify_handles(20, 30, 1, DRAG_ONE_EDIT, 1, 0, 0, nullptr);
  EXPECT_EQ(state(), "A0+100@0 B860+140@100 A540+60@240");
  // Pulling A's start later can lengthen the edit before only up to its
  // source's end.
  build({{'A', 990, 10}, {'B', 0, 100}});
  // The cut at frame 10 is asked to move to 50, but the edit before it already ends at 990 + 10 =
  // 1000, the end of its source, so nothing changes.
  edits->modify_handles(1, 5, 0, DRAG_ONE_EDIT, 1, 0, 0, nullptr);
  EXPECT_EQ(state(), "A990+10@0 B0+100@10");
}

TEST_F(Handles, StartOfTheFirstEditGrowsASilenceBeforeIt) {
  // No earlier edit can grow into the 30 frames given up, so silence takes them. The material left
  // keeps its place in time: source frame 30 still plays at project frame 30.
  edits->modify_handles(0, 3, 0, DRAG_ONE_EDIT, 1, 0, 0, nullptr);
  EXPECT_EQ(state(), "S+30@0 A30+70@30 B50+100@100 A500+100@200");
  EXPECT_TRUE(canonical());
}

// The first piece stops at source frame 100 and the second starts at 150. Closing the cut brings
// back the 50 frames between them, which makes one edit of 250 and pushes B from 200 to 250.
TEST_F(Handles, ClearHandleClosesACut) {
  build({{'A', 0, 100}, {'A', 150, 100}, {'B', 0, 10}});
  fade()->add_auto(120, 1);
  // Starts at a value the call would not give, so that a distance of 0 below is seen to have been
  // written.
  double distance = -1;
  edits->clear_handle(10, 10, 0, distance);
  EXPECT_EQ(state(), "A0+250@0 B0+10@250");
  EXPECT_DOUBLE_EQ(distance, 5.0);
  // The keyframe added at 120 moves by the 50 restored frames to 170, and the one from SetUp at
  // 150 moves to 200.
  EXPECT_EQ(fade()->first->position, 170) << "keyframes from the cut on move too";
  EXPECT_EQ(fade()->last->position, 200);

  distance = -1;
  edits->clear_handle(10, 10, 0, distance);
  EXPECT_EQ(distance, 0) << "no cut there any more";
  EXPECT_TRUE(canonical());
}

}  // namespace

namespace {

using vztest::EditList;

// Any drag of any boundary in any mode leaves a canonical list whose
// material never starts before its source.
TEST_F(EditList, RandomDragsKeepTheListCanonical) {
  // The fixed seed gives the same drags on each run, so a failing run number can be repeated.
  std::mt19937 random(5);
  for (int run = 0; run < 300; run++) {
    std::vector<vztest::Piece> pieces;
    int count = 1 + random() % 5;
    for (int i = 0; i < count; i++)
      pieces.push_back(
          {"ABCS"[random() % 4], (int64_t)(random() % 200), 1 + (int64_t)(random() % 80)});
    build(pieces);
    // Merges pieces that happen to continue each other, so that the boundaries collected next are
    // those of a canonical list.
    edits->optimize();
    std::vector<int64_t> boundaries;
    // The start of the closing silence is among them, so the end of the material gets dragged too.
    for (Edit *e = edits->first; e; e = e->next) boundaries.push_back(e->startproject);
    int64_t old_units = boundaries[random() % boundaries.size()];
    // Moves the boundary by -60 to +60 frames; a target before the start of the project is raised
    // to 0.
    int64_t new_units = old_units + (int64_t)(random() % 121) - 60;
    if (new_units < 0) new_units = 0;
    int end = random() % 2;
    int mode = random() % 4;
    std::string before = state();
    edits->modify_handles(old_units / 10.0, new_units / 10.0, end, mode, 1, 0, 1, nullptr);
    ASSERT_TRUE(canonical()) << "run " << run << ": " << before << " / " << (end ? "end" : "start")
                             << " " << old_units << " -> " << new_units << " mode " << mode;
    for (Edit *e = edits->first; e; e = e->next) {
      // Silence has no source, so its startsource is not checked.
      if (e->asset) {
        ASSERT_GE(e->startsource, 0) << "run " << run << ": " << before << " -> " << state();
      }
    }
  }
}

}  // namespace
