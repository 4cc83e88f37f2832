// The viewer's clock adds the source's start time code: an hour's worth
// of frames or samples shows as one hour in time code.
#include <gtest/gtest.h>

#include <string>

#include "base/units.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/windows/vwindow.h"

namespace {

TEST(ViewerClock, StartTimeCodeBecomesTheClockOffset) {
  struct Case {
    const char *name;
    int video, audio;
    int64_t tcstart;
    double position;
    const char *shown;
  } cases[] = {
      {"90000 frames at 25 fps", 1, 0, 90000, 0, "1:00:00:00"},
      {"frames counted with video and audio", 1, 1, 90000, 2.5, "1:00:02:12"},
      {"an hour of samples at 48 kHz", 0, 1, 48000LL * 3600, 0, "1:00:00:00"},
      {"no start time code", 1, 0, 0, 0, "0:00:00:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EDL edl;
    edl.create_objects();
    Asset *asset = new Asset("/tmp/source.mov");
    asset->video_data = c.video;
    asset->audio_data = c.audio;
    asset->frame_rate = 25;
    asset->sample_rate = 48000;
    asset->tcstart = c.tcstart;
    edl.assets->update(asset);
    Garbage::delete_object(asset);
    double offset = VWindow::timecode_offset(&edl);
    char text[1024];
    Units::totext(text, c.position + offset, TIME_HMSF, 48000, 25, 16);
    EXPECT_EQ(std::string(text), c.shown);
  }
  // Without a source nothing is added.
  EXPECT_EQ(VWindow::timecode_offset(nullptr), 0);
  EDL empty;
  empty.create_objects();
  EXPECT_EQ(VWindow::timecode_offset(&empty), 0);
}

}  // namespace
