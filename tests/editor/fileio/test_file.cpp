// The format vocabulary and the frame calls of a file with nothing open.
#include <gtest/gtest.h>

#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"

namespace {

TEST(File, FormatNamesRoundTrip) {
  struct Case {
    int format;
    const char *name;
  } cases[] = {{FILE_MOV, "Movcore"},
               {FILE_JPEG_LIST, "JPEG Sequence"},
               {FILE_MPEG, "MPEG"},
               {FILE_AVI, "Microsoft AVI"}};
  for (auto &c : cases) {
    EXPECT_STREQ(File::formattostr(c.format), c.name);
    EXPECT_EQ(File::strtoformat(c.name), c.format);
  }
  EXPECT_EQ(File::strtoformat("jpeg sequence"), FILE_JPEG_LIST);
  EXPECT_EQ(File::strtoformat("No such format"), FILE_UNKNOWN);
  EXPECT_EQ(File::strtoformat(nullptr), FILE_UNKNOWN);
  EXPECT_EQ(File::strtoformat(File::formattostr(FILE_UNKNOWN)), FILE_UNKNOWN);
}

TEST(File, FrameCallsWithoutAnOpenFile) {
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  File file;
  EXPECT_EQ(file.set_layer(0), 1);
  EXPECT_NE(file.read_frame(nullptr), 0);
  Asset *asset = new Asset("/media/a.mov");
  asset->layers = 2;
  asset->frame_rate = 50;
  file.asset = asset;
  EXPECT_EQ(file.set_layer(1), 0);
  EXPECT_EQ(file.set_layer(2), 1);
  EXPECT_EQ(file.current_layer, 1);
  file.set_video_position(10, 25);  // frame 10 at 25 fps is frame 20 at 50
  EXPECT_EQ(file.current_frame, 20);
  file.asset = nullptr;
  Garbage::delete_object(asset);
}

}  // namespace
