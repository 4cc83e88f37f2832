// Reading a video edit's frame through the file cache: which source frame
// is asked for, and that the file always goes back.
#include <gtest/gtest.h>

#include "editor/engine/cicache.h"
#include "editor/fileio/file.h"
#include "tests/editor/model/edits_fixture.h"

namespace {

// Lends one file whose asset is the edit's.
class OneFileCache : public CICache {
 public:
  // The request is counted before it can be refused, so a test can tell a refused file from one
  // that was never asked for.
  File *check_out(Asset *asset, EDL *edl, int block) override {
    checked_out++;
    last_block = block;
    if (!asset || !available) return nullptr;
    file.asset = asset;
    return &file;
  }
  int check_in(Asset *asset) override {
    checked_in++;
    return 0;
  }
  File file;
  int available = 1;
  int checked_out = 0, checked_in = 0, last_block = -1;
};

class VideoEditRead : public vztest::EditList {
 protected:
  void SetUp() override {
    // Fifty frames of silence come first, so the edit under test starts at project frame 50 and
    // source frame 100. Mixing up the two positions would show in the results.
    build({{'S', 0, 50}, {'A', 100, 200}});
    asset('A')->layers = 2;
    edit = (VEdit *)edits->first->next;
    edit->channel = 1;
  }
  VEdit *edit;
  OneFileCache cache;
};

// The source frame is the position - 50 + 100, so 120 gives 170. Reverse playback takes one off
// and the nudge adds 5.
TEST_F(VideoEditRead, SourceFrameByDirectionAndNudge) {
  struct Case {
    const char *what;
    int64_t position;
    int direction;
    int nudge;
    int64_t frame;
  } cases[] = {
      {"forward", 50, PLAY_FORWARD, 0, 100},
      {"reverse shows the frame before", 50, PLAY_REVERSE, 0, 99},
      {"nudged 5 frames", 50, PLAY_FORWARD, 5, 105},
      {"later in the edit", 120, PLAY_FORWARD, 0, 170},
  };
  for (auto &c : cases) {
    // The track is nudged in every case, so the cases without the flag prove that the nudge is
    // then ignored.
    track.nudge = 5;
    cache.file.current_frame = -1;
    int result = edit->read_frame(nullptr, c.position, c.direction, &cache, c.nudge != 0, 0, 0);
    EXPECT_EQ(result, 1) << c.what << ": the file's read result is passed on";
    EXPECT_EQ(cache.file.current_frame, c.frame) << c.what;
    EXPECT_EQ(cache.file.current_layer, 1) << c.what;
  }
  EXPECT_EQ(cache.checked_out, 4);
  EXPECT_EQ(cache.checked_in, 4) << "checked in after every read";
  EXPECT_EQ(cache.last_block, 1);
}

TEST_F(VideoEditRead, FileRateCacheAndReadAhead) {
  asset('A')->frame_rate = 25;  // the project runs at 10
  edit->read_frame(nullptr, 50, PLAY_FORWARD, &cache, 0, 3, 1);
  // Source frame 100 at the project's 10 fps is 10 s, which is frame 250 in a file of 25 fps.
  EXPECT_EQ(cache.file.current_frame, 250);
  EXPECT_EQ(cache.file.cache_frames, 0) << "frame caching is switched off again";
  EXPECT_EQ(cache.file.video_thread_running, 1);
  // The second read asks for no read-ahead and must stop the thread that the first one started.
  edit->read_frame(nullptr, 50, PLAY_FORWARD, &cache, 0, 0, 0);
  EXPECT_EQ(cache.file.video_thread_running, 0);
}

TEST_F(VideoEditRead, NoFileNothingCheckedIn) {
  cache.available = 0;
  EXPECT_EQ(edit->read_frame(nullptr, 50, PLAY_FORWARD, &cache, 0, 0, 0), 1);
  EXPECT_EQ(cache.checked_out, 1);
  // Nothing was lent, so nothing may be returned: a check-in here would have no matching
  // check-out.
  EXPECT_EQ(cache.checked_in, 0);
  CICache empty;
  EXPECT_EQ(edit->read_frame(nullptr, 50, PLAY_FORWARD, &empty, 0, 0, 0), 1);
}

}  // namespace
