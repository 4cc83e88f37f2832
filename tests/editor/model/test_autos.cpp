// Keyframe lists: searching in both directions with and without hints,
// inserting, clearing, shifting, copying to and from XML, and comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "editor/model/floatautos.h"
#include "tests/editor/model/project_fixture.h"

namespace {

using vztest::FrameTrack;
using vztest::Project;

// A fade list with keyframes at the given positions, each valued by its
// position so that copies can be told apart.
class KeyframeList : public testing::Test {
 protected:
  // The third argument of a FloatAutos is the value of its default keyframe, here 100.
  KeyframeList() : track(&project.edl, TRACK_VIDEO), autos(&project.edl, &track, 100) {
    // Each list in these tests gets this call before its default keyframe is read or changed.
    autos.create_objects();
  }
  // Appends without sorting, so callers pass rising positions unless they want a list out of
  // order, as the optimize test does.
  FloatAuto *add(int64_t position, float value) {
    FloatAuto *result = (FloatAuto *)autos.append_auto();
    result->position = position;
    result->value = value;
    return result;
  }
  void add_all(std::initializer_list<int64_t> positions) {
    for (int64_t p : positions) add(p, (float)p);
  }
  std::vector<int64_t> positions() {
    std::vector<int64_t> result;
    for (Auto *a = autos.first; a; a = a->next) result.push_back(a->position);
    return result;
  }
  // Matches the exact position and returns null when there is none; with duplicates the first one
  // wins.
  Auto *at(int64_t position) {
    for (Auto *a = autos.first; a; a = a->next)
      if (a->position == position) return a;
    return nullptr;
  }

  // Members are built in the order declared: the track needs the project's edl, and the list needs
  // both. They are destroyed in reverse, so the list goes first.
  Project project;
  FrameTrack track;
  FloatAutos autos;
};

// What a search returns: a keyframe by position, the default keyframe, or
// nothing.
const int64_t DEFAULT = -1000;
// Both markers lie far below any keyframe position used with describe, so neither can be taken for
// a real one.
const int64_t NONE = -2000;

// The default keyframe is recognised by address, because its position, usually 0, could equally
// belong to a listed keyframe.
int64_t describe(Autos &autos, Auto *result) {
  if (!result) return NONE;
  if (result == autos.default_keyframe) return DEFAULT;
  return result->position;
}

TEST_F(KeyframeList, EmptyListFallsBackToDefaultOrNothing) {
  for (int direction : {PLAY_FORWARD, PLAY_REVERSE}) {
    Auto *hint = nullptr;
    EXPECT_EQ(autos.get_prev_auto(5, direction, hint, 1), autos.default_keyframe);
    // Each search writes its result into the hint, so the hint now holds the default keyframe and
    // has to be cleared for the next unhinted search.
    hint = nullptr;
    EXPECT_EQ(autos.get_next_auto(5, direction, hint, 1), autos.default_keyframe);
    hint = nullptr;
    EXPECT_EQ(autos.get_prev_auto(5, direction, hint, 0), nullptr);
    EXPECT_EQ(hint, nullptr);
    EXPECT_EQ(autos.get_next_auto(5, direction, hint, 0), nullptr);
  }
  EXPECT_EQ(autos.default_keyframe->is_default, 1);
  EXPECT_EQ(autos.get_length(), 0);
}

// Two keyframes are enough to reach each branch: between them, on one, before both and after both,
// with and without a hint.
TEST_F(KeyframeList, SearchTable) {
  add_all({10, 20});
  struct Case {
    const char *what;
    int next;  // 0 get_prev_auto, 1 get_next_auto
    // Previous and next follow the direction of play. In reverse, the previous keyframe of 15 is
    // the later one, 20, and the next is 10.
    int direction;
    int64_t position;
    int64_t hint;  // keyframe position, or NONE
    // When keyframes exist, 1 falls back to the nearest end of the list and not to the default
    // keyframe: forward from 5, the previous one is 10. With 0 the same search returns null.
    int use_default;
    // Lying on a keyframe is the special case for the forward next search: at 10 without a hint it
    // moves on to 20, but with the hint at 10 it stays there.
    int64_t expected;
  } cases[] = {
      {"prev fwd between", 0, PLAY_FORWARD, 15, NONE, 1, 10},
      {"prev fwd on a keyframe", 0, PLAY_FORWARD, 10, NONE, 1, 10},
      {"prev fwd before all, default", 0, PLAY_FORWARD, 5, NONE, 1, 10},
      {"prev fwd before all, none", 0, PLAY_FORWARD, 5, NONE, 0, NONE},
      {"prev fwd after all", 0, PLAY_FORWARD, 25, NONE, 0, 20},
      {"prev fwd hinted from the end", 0, PLAY_FORWARD, 15, 20, 1, 10},
      {"next fwd between", 1, PLAY_FORWARD, 15, NONE, 1, 20},
      {"next fwd on a keyframe, no hint", 1, PLAY_FORWARD, 10, NONE, 1, 20},
      {"next fwd on a keyframe, hinted", 1, PLAY_FORWARD, 10, 10, 1, 10},
      {"next fwd after all, default", 1, PLAY_FORWARD, 25, NONE, 1, 20},
      {"next fwd after all, none", 1, PLAY_FORWARD, 25, NONE, 0, NONE},
      {"prev rev between", 0, PLAY_REVERSE, 15, NONE, 1, 20},
      {"prev rev after all falls back", 0, PLAY_REVERSE, 25, NONE, 1, 20},
      {"prev rev after all, none", 0, PLAY_REVERSE, 25, NONE, 0, NONE},
      {"next rev between", 1, PLAY_REVERSE, 15, NONE, 1, 10},
      {"next rev before all falls back", 1, PLAY_REVERSE, 5, NONE, 1, 10},
      {"next rev hinted", 1, PLAY_REVERSE, 15, 20, 1, 10},
  };
  for (auto &c : cases) {
    Auto *hint = c.hint == NONE ? nullptr : at(c.hint);
    Auto *result = c.next ? autos.get_next_auto(c.position, c.direction, hint, c.use_default)
                          : autos.get_prev_auto(c.position, c.direction, hint, c.use_default);
    EXPECT_EQ(describe(autos, result), c.expected) << c.what;
    EXPECT_EQ(hint, result) << c.what << ": the result goes back into the hint";
  }
}

TEST_F(KeyframeList, UnknownDirectionReturnsTheHint) {
  add_all({10, 20});
  Auto *hint = at(20);
  // For a value that is neither direction nothing is searched: 20 comes back although 5 lies
  // before both keyframes.
  EXPECT_EQ(autos.get_prev_auto(5, 7, hint, 1), at(20));
  EXPECT_EQ(autos.get_next_auto(5, -1, hint, 1), at(20));
}

// During playback the hint is whatever the last search returned, often far
// from the new position, and sometimes the default keyframe.
TEST_F(KeyframeList, HintedSearchesMatchUnhintedOnes) {
  std::mt19937 random(7);
  // The random part stays below 5 and the step is 10, so positions rise strictly and plain
  // appending keeps the list sorted.
  for (int i = 0; i < 200; i++) add(i * 10 + (int64_t)(random() % 5), 0);
  std::vector<Auto *> hints = {nullptr, autos.default_keyframe};
  for (Auto *a = autos.first; a; a = a->next)
    if (random() % 8 == 0) hints.push_back(a);
  for (int round = 0; round < 2000; round++) {
    // Runs from -50 to 2049, past both ends of a list that lies within 0 to 1994, so the fallbacks
    // are tried too.
    int64_t position = (int64_t)(random() % 2100) - 50;
    int direction = random() % 2;
    Auto *hint = hints[random() % hints.size()];
    for (int use_default : {0, 1}) {
      // Copies, because each search overwrites its hint; the original must still be there for the
      // second use_default pass and for the test of the exception below.
      Auto *fresh = nullptr, *hinted = hint;
      EXPECT_EQ(autos.get_prev_auto(position, direction, hinted, use_default),
                autos.get_prev_auto(position, direction, fresh, use_default))
          << "prev " << position << " dir " << direction;
      // get_next_auto stops on a keyframe lying on the position only when
      // walking from a hint; elsewhere both answers agree.
      fresh = nullptr;
      hinted = hint;
      Auto *a = autos.get_next_auto(position, direction, hinted, use_default);
      Auto *b = autos.get_next_auto(position, direction, fresh, use_default);
      // The exception needs a listed hint and a forward search that stopped on the position
      // itself. The unhinted search then gives the keyframe after it, so the two answers differ by
      // design.
      if (!(direction == PLAY_FORWARD && a && a->position == position && hint &&
            hint != autos.default_keyframe)) {
        EXPECT_EQ(a, b) << "next " << position << " dir " << direction;
      }
    }
  }
}

// The plain rules, scanning the whole list.
Auto *scan_last_at_or_before(Autos &autos, int64_t position) {
  // Needs a sorted list: only then is the last match also the nearest one.
  Auto *result = nullptr;
  for (Auto *a = autos.first; a; a = a->next)
    if (a->position <= position) result = a;
  return result;
}
// strictly follows the search compared against: the forward next search without a hint skips a
// keyframe on the position, while the reverse previous search and the right neighbour accept it.
Auto *scan_first_at_or_after(Autos &autos, int64_t position, bool strictly) {
  for (Auto *a = autos.first; a; a = a->next)
    if (strictly ? a->position > position : a->position >= position) return a;
  return nullptr;
}

// Searches go through an index that keyframes added, deleted and moved
// since it was built must not mislead.
TEST_F(KeyframeList, SearchesMatchAPlainScanWhileTheListChanges) {
  std::mt19937 random(11);
  // Drawing a position twice adds nothing, so the list may start with fewer than 300 keyframes.
  for (int i = 0; i < 300; i++) autos.insert_auto((int64_t)(random() % 3000));
  // Carried from round to round, like a hint during playback. It must never point at a deleted
  // keyframe, which is why the cases that delete look at it first.
  Auto *hint = nullptr;
  for (int round = 0; round < 3000; round++) {
    // The draws 4 and 5 change nothing, so some rounds search a list that is the same as in the
    // round before.
    switch (random() % 6) {
      case 0:
        autos.insert_auto((int64_t)(random() % 3000));
        break;
      case 1:
        if (autos.first) {
          Auto *victim = autos.autoof((int64_t)(random() % 3000));
          // autoof can find nothing past the last keyframe, and the hint is spared because the
          // searches below still read it. Deleting a keyframe also takes it out of the list.
          if (victim && victim != hint) delete victim;
        }
        break;
      case 2: {
        int64_t at = (int64_t)(random() % 3000);
        // Moves up to 19 frames of keyframes along without adding or removing one, so their
        // addresses stay valid while their positions change.
        autos.paste_silence(at, at + (int64_t)(random() % 20));
        break;
      }
      case 3: {
        int64_t at = (int64_t)(random() % 3000);
        // The length is drawn after this test, so the hint is dropped for the longest range
        // possible, 24 frames, even if the actual one turns out shorter.
        if (hint && hint->position >= at && hint->position < at + 25) hint = nullptr;
        autos.clear(at, at + (int64_t)(random() % 25), 1);
        break;
      }
      default:
        break;
    }
    // From -100 to 3099, so searches also start before the first keyframe and near or past the
    // last.
    int64_t position = (int64_t)(random() % 3200) - 100;
    Auto *fresh = nullptr;
    Auto *expected = scan_last_at_or_before(autos, position);
    EXPECT_EQ(autos.get_prev_auto(position, PLAY_FORWARD, fresh, 0), expected) << round;
    // This call also moves the hint on to its result, which is null when no keyframe lies at or
    // before the position.
    EXPECT_EQ(autos.get_prev_auto(position, PLAY_FORWARD, hint, 0), expected) << round;
    // Gives the next round a listed hint again; it stays null only if the list is empty.
    if (!hint) hint = autos.first;
    fresh = nullptr;
    EXPECT_EQ(autos.get_prev_auto(position, PLAY_REVERSE, fresh, 0),
              scan_first_at_or_after(autos, position, false))
        << round;
    fresh = nullptr;
    EXPECT_EQ(autos.get_next_auto(position, PLAY_FORWARD, fresh, 0),
              scan_first_at_or_after(autos, position, true))
        << round;
    Auto *left = nullptr, *right = nullptr;
    autos.get_neighbors(position, position + 50, &left, &right);
    EXPECT_EQ(left, scan_last_at_or_before(autos, position)) << round;
    EXPECT_EQ(right, scan_first_at_or_after(autos, position + 50, false)) << round;
    // Strictly before, unlike the scan used for the left neighbour: a keyframe on the position
    // itself does not count.
    Auto *before = nullptr;
    for (Auto *a = autos.first; a; a = a->next)
      if (a->position < position) before = a;
    EXPECT_EQ(autos.nearest_before(position), before) << round;
    if (round % 500 == 0) {
      std::vector<int64_t> p = positions();
      // The scans used as the measure hold for a sorted list only, so the test stops here if the
      // order was lost.
      ASSERT_TRUE(std::is_sorted(p.begin(), p.end()));
    }
  }
}

// Render threads may search one list at the same time.
TEST_F(KeyframeList, ConcurrentSearchesAgree) {
  for (int i = 0; i < 5000; i++) add(i * 3, 0);
  std::vector<std::thread> threads;
  // The threads share the list, which they only search, and this counter; each has its own
  // generator and hints.
  std::atomic<int> wrong(0);
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([this, t, &wrong] {
      std::mt19937 random(t);
      Auto *hint = nullptr;
      for (int i = 0; i < 20000; i++) {
        int64_t position = (int64_t)(random() % 15100);
        Auto *fresh = nullptr;
        // Both operands are variables of the same type, so the expression yields the variable
        // itself and the search can write to it. Odd turns go on from the last hinted result; even
        // turns start from null.
        Auto *found = autos.get_prev_auto(position, PLAY_FORWARD, i % 2 ? hint : fresh, 0);
        // Keyframes lie at multiples of 3, so integer division rounds down to the right one: 100 /
        // 3 * 3 = 99. The last is 4999 * 3 = 14997, which holds for the positions after it.
        int64_t expected = position >= 14997 ? 14997 : position / 3 * 3;
        if (!found || found->position != expected) wrong++;
      }
    });
  }
  // The counter is final only when all threads have ended.
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(KeyframeList, NeighboursAndLength) {
  add_all({10, 20, 30});
  struct Case {
    // left is the last keyframe at or before start and right the first at or after end; those
    // inside are passed over, as 20 is for 15 to 25. With an empty range on a keyframe, both are
    // that keyframe.
    int64_t start, end, left, right;
  } cases[] = {{15, 25, 10, 30}, {5, 35, NONE, NONE}, {10, 30, 10, 30}, {20, 20, 20, 20}};
  for (auto &c : cases) {
    Auto *left = nullptr, *right = nullptr;
    autos.get_neighbors(c.start, c.end, &left, &right);
    EXPECT_EQ(describe(autos, left), c.left) << c.start << "-" << c.end;
    EXPECT_EQ(describe(autos, right), c.right) << c.start << "-" << c.end;
  }
  EXPECT_EQ(autos.get_length(), 31);
  // autoof takes the keyframe on the position or the next one after it, while nearest_before and
  // nearest_after exclude the position itself.
  EXPECT_EQ(describe(autos, autos.autoof(15)), 20);
  EXPECT_EQ(describe(autos, autos.nearest_before(20)), 10);
  EXPECT_EQ(describe(autos, autos.nearest_after(20)), 30);
  EXPECT_EQ(autos.nearest_after(30), nullptr);
}

TEST_F(KeyframeList, InsertCopiesTheKeyframeInForce) {
  EXPECT_EQ(autos.first, nullptr);
  ((FloatAuto *)autos.default_keyframe)->value = 42;
  FloatAuto *only = (FloatAuto *)autos.insert_auto(50);
  EXPECT_EQ(only->value, 42) << "an empty list copies the default keyframe";
  // The flag is not carried over with the copied value: a listed keyframe must not pass for the
  // default one.
  EXPECT_EQ(only->is_default, 0);

  only->value = 7;
  FloatAuto *before = (FloatAuto *)autos.insert_auto(20);
  EXPECT_EQ(before->value, 7) << "before the first keyframe, the first is the template";
  EXPECT_EQ(autos.first, before);

  FloatAuto *between = (FloatAuto *)autos.insert_auto(30);
  // Changed after the copy was taken, so the 7 below shows that the new keyframe holds its own
  // value.
  before->value = 1;
  EXPECT_EQ(between->value, 7);
  EXPECT_EQ(autos.insert_auto(30), between) << "an existing position adds nothing";
  EXPECT_EQ(positions(), (std::vector<int64_t>{20, 30, 50}));
  FloatAuto *after = (FloatAuto *)autos.insert_auto(90);
  EXPECT_EQ(autos.last, after);
  EXPECT_EQ(after->owner, &autos);
}

TEST_F(KeyframeList, EditingFollowsTheAutoKeyframesSetting) {
  add(0, 0);
  add(100, 100);
  // 5 seconds is frame 50 at 10 frames per second.
  project.edl.session->auto_keyframes = 0;
  // With the setting off, editing falls to the keyframe in force, the one at 0, and nothing is
  // inserted.
  EXPECT_EQ(describe(autos, autos.get_auto_for_editing(5.0)), 0);
  EXPECT_EQ(positions().size(), 2u);
  // The setting changes what counts as existing: off, a keyframe in force is enough; on, one has
  // to lie on the frame itself.
  EXPECT_EQ(autos.auto_exists_for_editing(5.0), 1);

  project.edl.session->auto_keyframes = 1;
  EXPECT_EQ(autos.auto_exists_for_editing(5.0), 0);
  Auto *made = autos.get_auto_for_editing(5.0);
  EXPECT_EQ(made->position, 50);
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 50, 100}));
  EXPECT_EQ(autos.auto_exists_for_editing(5.0), 1);
  EXPECT_EQ(autos.get_auto_at_position(5.0), made);

  // A negative time means the selection start, aligned to a frame.
  project.edl.local_session->set_selectionstart(7.04);
  project.edl.local_session->set_selectionend(7.04);
  // 7.04 seconds are 70.4 frames at 10 frames per second, aligned to 70.
  EXPECT_EQ(autos.get_auto_for_editing(-1)->position, 70);
}

TEST_F(KeyframeList, ClearTable) {
  struct Case {
    // The range takes in its start and leaves out its end, so 10 to 20 removes 10 and 15 but not
    // 20. An empty range still removes a keyframe lying on it, as 10 to 10 does.
    int64_t start, end;
    // 1 also closes the gap. For 16 to 19 nothing is removed, but 20 and 30 move 3 frames back to
    // 17 and 27.
    int shift;
    std::vector<int64_t> left;
  } cases[] = {
      {10, 10, 0, {15, 20, 30}}, {10, 20, 0, {20, 30}},         {10, 20, 1, {10, 20}},
      {0, 100, 0, {}},           {16, 19, 1, {10, 15, 17, 27}},
  };
  for (auto &c : cases) {
    while (autos.last) delete autos.last;
    add_all({10, 15, 20, 30});
    autos.clear(c.start, c.end, c.shift);
    EXPECT_EQ(positions(), c.left) << c.start << "-" << c.end << " shift " << c.shift;
  }
  // Works on what the last row of the table left, 10, 15, 17 and 27, so adding a row at the end
  // changes this part too.
  autos.clear_auto(17);
  EXPECT_EQ(positions(), (std::vector<int64_t>{10, 15, 27})) << "no keyframe exactly at 17";
  autos.clear_auto(15);
  EXPECT_EQ(positions(), (std::vector<int64_t>{10, 27}));
}

TEST_F(KeyframeList, ShiftingResamplingAndScaling) {
  add_all({10, 20, 30});
  // The keyframe on the start position moves as well: 20 goes to 25.
  autos.paste_silence(20, 25);
  EXPECT_EQ(positions(), (std::vector<int64_t>{10, 25, 35}));
  autos.insert(0, 5);
  EXPECT_EQ(positions(), (std::vector<int64_t>{15, 30, 40}));
  // Scales by 25 / 10: 15 becomes 37.5 and is stored as 38, so resampling there and back need not
  // restore a position.
  autos.resample(10, 25);
  EXPECT_EQ(positions(), (std::vector<int64_t>{38, 75, 100}));
  autos.default_keyframe->position = 3;
  // Positions are scaled about the start, 20: 38 goes to 20 + 18 * 0.5 = 29, 75 to 47.5, stored as
  // 48, and 100 to 60. The end, 30, does not keep the later keyframes from moving.
  autos.scale_time(0.5f, 0, 1, 20, 30);
  EXPECT_EQ(positions(), (std::vector<int64_t>{29, 48, 60}));
  EXPECT_EQ(autos.default_keyframe->position, 3) << "the default keyframe is not moved";
  // The third argument switches the scaling of keyframes; at 0 nothing moves even with a scale of
  // 2.
  autos.scale_time(2, 1, 0, 0, 0);
  EXPECT_EQ(positions(), (std::vector<int64_t>{29, 48, 60}));
}

TEST_F(KeyframeList, InsertTrackPastesAnotherList) {
  add_all({10, 50});
  FloatAutos source(&project.edl, &track, 100);
  source.create_objects();
  ((FloatAuto *)source.default_keyframe)->value = 3;
  for (int64_t p : {0, 5}) {
    FloatAuto *a = (FloatAuto *)source.append_auto();
    a->position = p;
    a->value = 500 + (float)p;
  }
  // First 50 moves by the length 10 to 60, then the source's 0 and 5 land at 20 and 25. The last
  // argument, 1, has the default keyframe replaced as well, hence the 3 below.
  autos.insert_track(&source, 20, 10, 1);
  EXPECT_EQ(positions(), (std::vector<int64_t>{10, 20, 25, 60}));
  EXPECT_EQ(((FloatAuto *)at(25))->value, 505);
  EXPECT_EQ(((FloatAuto *)autos.default_keyframe)->value, 3);
}

TEST_F(KeyframeList, OptimizeRemovesOneKeyframePerCall) {
  for (int64_t p : {0, 10, 20, 30, 40}) add(p, 5);
  // One call stops after its first removal, so a caller that wants a fully reduced list has to
  // call again.
  autos.optimize();
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 10, 30, 40}))
      << "the fourth equal keyframe in a row drops its predecessor";

  while (autos.last) delete autos.last;
  // Appended in the order 0, 20, 10, 5, so the list is out of order from 10 on.
  add(0, 1);
  add(20, 2);
  add(10, 3);
  add(5, 4);
  autos.default_keyframe->position = 9;
  autos.optimize();
  EXPECT_EQ(autos.default_keyframe->position, 0);
  // Of the pair out of order, the later one, 10, was dropped. 5 is still misplaced because the
  // call ended there.
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 20, 5}));
  // Drops the keyframe it is given, not its neighbour: 5 follows 20 in the list but lies before
  // it. The pointer passed in is dead once 1 comes back.
  EXPECT_EQ(autos.remove_nonsequential(at(20)), 1);
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 5}));
  EXPECT_EQ(autos.remove_nonsequential(at(5)), 0);
}

TEST_F(KeyframeList, CopyFromReusesAndTrims) {
  FloatAutos other(&project.edl, &track, 100);
  other.create_objects();
  for (int64_t p : {1, 2, 3}) ((FloatAuto *)other.append_auto())->position = p;
  ((FloatAuto *)other.default_keyframe)->value = 11;
  add_all({7});
  Auto *reused = autos.first;
  autos.copy_from(&other);
  EXPECT_EQ(positions(), (std::vector<int64_t>{1, 2, 3}));
  // The keyframe already there is overwritten instead of replaced. A pointer to it stays valid but
  // now describes the other list's keyframe.
  EXPECT_EQ(autos.first, reused);
  EXPECT_EQ(((FloatAuto *)autos.default_keyframe)->value, 11);
  // Copying values into the default keyframe must leave it marked as the default.
  EXPECT_EQ(autos.default_keyframe->is_default, 1);
  delete other.last;
  delete other.last;
  // With two keyframes gone from the source, the surplus ones here have to go too.
  autos.copy_from(&other);
  EXPECT_EQ(positions(), (std::vector<int64_t>{1}));
}

TEST_F(KeyframeList, CopyWritesTheRangeRelativeToItsStart) {
  add_all({5, 10, 15, 20, 25});
  FileXML xml;
  // Both ends belong to the range: the keyframe at 20 is written, whereas clear would leave it
  // standing.
  autos.copy(10, 20, &xml, 0, 1);
  std::string text = vztest::xml_text(xml);
  EXPECT_EQ(text.find("VALUE=\"5\""), std::string::npos) << "5 lies before the range";
  EXPECT_EQ(text.find("VALUE=\"25\""), std::string::npos) << "25 lies after it";
  EXPECT_NE(text.find("POSITION=\"0\" VALUE=\"10\""), std::string::npos) << text;
  EXPECT_NE(text.find("POSITION=\"10\" VALUE=\"20\""), std::string::npos) << text;

  // Pasted at 100 with scale 2, the copy lands at 100, 110, 120.
  FloatAutos pasted(&project.edl, &track, 100);
  pasted.create_objects();
  FileXML in;
  in.read_from_string(("<FADEAUTOS>" + text + "</FADEAUTOS>").c_str());
  // Takes the opening tag, so that paste starts at the first AUTO inside the element.
  ASSERT_EQ(in.read_tag(), 0);
  // autos_only leaves out the default keyframe, so the first element read
  // becomes the default.
  pasted.paste(100, 0, 2.0, &in, 0);
  // Offsets are scaled and then added to the start: 100 + 5 * 2 = 110 and 100 + 10 * 2 = 120. The
  // element at 0 went into the default keyframe, so two remain in the list.
  std::vector<int64_t> got;
  for (Auto *a = pasted.first; a; a = a->next) got.push_back(a->position);
  EXPECT_EQ(got, (std::vector<int64_t>{110, 120}));
  EXPECT_EQ(((FloatAuto *)pasted.default_keyframe)->value, 10);
}

TEST_F(KeyframeList, DefaultOnlyWritesTheDefaultTwice) {
  add_all({5});
  ((FloatAuto *)autos.default_keyframe)->value = 33;
  FileXML xml;
  autos.copy(0, 100, &xml, 1, 0);
  std::string text = vztest::xml_text(xml);
  // The space after the name keeps closing tags out of the search.
  size_t first = text.find("<AUTO ");
  size_t second = text.find("<AUTO ", first + 1);
  // The substr calls below would throw on a missing second element, so the test stops here
  // instead.
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.find("<AUTO ", second + 1), std::string::npos);
  EXPECT_EQ(text.substr(first, text.find('>', first) - first),
            text.substr(second, text.find('>', second) - second));
  EXPECT_NE(text.find("POSITION=\"0\" VALUE=\"33\""), std::string::npos);

  // Pasting the second element only; the first is skipped.
  std::string edited = text.substr(0, second) + "<AUTO POSITION=\"0\" VALUE=\"44\"></AUTO>";
  FloatAutos target(&project.edl, &track, 100);
  target.create_objects();
  FileXML in;
  in.read_from_string(edited.c_str());
  // With the last argument at 1 only the default keyframe is filled, and from the second element:
  // 44 arrives, not 33.
  target.paste(0, 0, 1, &in, 1);
  EXPECT_EQ(((FloatAuto *)target.default_keyframe)->value, 44);
  EXPECT_EQ(target.first, nullptr);
}

// Any closing tag other than /AUTO ends the list, so only exact AUTO tags
// and unknown opening tags may appear inside it.
TEST_F(KeyframeList, LoadKeepsFileOrderAndStopsAtTheClosingTag) {
  const char *text =
      "<FADEAUTOS><AUTO POSITION=\"9\" VALUE=\"1\"></AUTO>"
      "<AUTO POSITION=\"30\" VALUE=\"2\"></AUTO><auto POSITION=\"1\">"
      "<OTHER><AUTO POSITION=\"20\" VALUE=\"3\"></AUTO><AUTO VALUE=\"4\"></AUTO>"
      "</FADEAUTOS><AUTO POSITION=\"99\"></AUTO>";
  // Loading must replace these two, not add to them.
  add_all({1, 2});
  FileXML in;
  vztest::open_xml(in, text);
  autos.load(&in);
  // The first AUTO fills the default keyframe, whose position is stored as 0 and not 9. The rest
  // keep the order of the file, unsorted, and an AUTO without a position gets 0. The lower-case
  // tag is skipped, and 99 lies beyond the closing tag.
  EXPECT_EQ(positions(), (std::vector<int64_t>{30, 20, 0}));
  EXPECT_EQ(autos.default_keyframe->position, 0);
  EXPECT_EQ(((FloatAuto *)autos.default_keyframe)->value, 1);
}

TEST_F(KeyframeList, EquivalentOutput) {
  struct Case {
    const char *what;
    std::vector<std::pair<int64_t, float>> mine, theirs;
    // A difference is dated from the last keyframe that still agrees, since the curve may change
    // right after it: a change at 20 gives 10. An extra keyframe in either list counts the same
    // way. If the first keyframes differ, the start passed in, 500, is reported.
    int64_t expected;
  } cases[] = {
      {"same", {{10, 1}, {20, 2}}, {{10, 1}, {20, 2}}, -1},
      {"value differs at the second", {{10, 1}, {20, 2}}, {{10, 1}, {20, 3}}, 10},
      {"differs at the first", {{10, 1}}, {{10, 2}}, 500},
      {"mine has more", {{10, 1}, {20, 2}, {40, 0}}, {{10, 1}, {20, 2}}, 20},
      {"theirs has more", {{10, 1}}, {{10, 1}, {30, 0}}, 10},
      {"both empty", {}, {}, -1},
  };
  for (auto &c : cases) {
    FloatAutos a(&project.edl, &track, 100), b(&project.edl, &track, 100);
    a.create_objects();
    b.create_objects();
    for (auto &k : c.mine) {
      FloatAuto *x = (FloatAuto *)a.append_auto();
      x->position = k.first;
      x->value = k.second;
    }
    for (auto &k : c.theirs) {
      FloatAuto *x = (FloatAuto *)b.append_auto();
      x->position = k.first;
      x->value = k.second;
    }
    int64_t result = -1;
    a.equivalent_output(&b, 500, &result);
    EXPECT_EQ(result, c.expected) << c.what;
  }
  // Empty lists with different defaults differ from the start.
  FloatAutos a(&project.edl, &track, 100), b(&project.edl, &track, 0);
  a.create_objects();
  b.create_objects();
  // The result already holds a later difference and is lowered to 300, so one variable can gather
  // the earliest difference over several lists; -1 counts as none yet.
  int64_t result = 800;
  a.equivalent_output(&b, 300, &result);
  EXPECT_EQ(result, 300);
}

}  // namespace
