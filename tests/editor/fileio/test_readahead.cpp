// The read-ahead thread and the decoded-frame cache, seen through a PNG
// sequence whose frame files are removed after they were read: what still
// reads came from memory.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

const int W = 512, H = 256;

class FrameMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    list = dir.file("seq.list");
    Asset *asset = new Asset(list.c_str());
    asset->format = FILE_PNG_LIST;
    asset->use_header = 1;
    asset->video_data = 1;
    asset->layers = 1;
    asset->width = W;
    asset->height = H;
    asset->frame_rate = 25;
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
    for (int n = 0; n < 8; n++) {
      VFrame frame(nullptr, W, H, GX_RGB888, -1);
      memset(frame.get_data(), n * 30, W * H * 3);
      frame.set_number(n);
      VFrame *row[1] = {&frame};
      VFrame **layers[1] = {row};
      ASSERT_EQ(file.write_frames(layers, 1), 0);
    }
    file.close_file();
    Garbage::delete_object(asset);
  }

  // The frames of the list lie beside it, its name with six digits.
  std::string frame_file(int n) {
    char name[32];
    snprintf(name, sizeof(name), "seq%06d.png", n);
    return dir.file(name);
  }

  // Reads frame N and checks it is the one written.
  void expect_frame(File &file, int n) {
    VFrame frame(nullptr, W, H, GX_RGB888, -1);
    file.set_video_position(n, 25);
    ASSERT_EQ(file.read_frame(&frame), 0) << n;
    EXPECT_EQ(frame.get_data()[W * H], n * 30) << n;
    EXPECT_EQ(frame.get_number(), n);
  }

  vztest::TempDir dir;
  std::string list;
};

TEST_F(FrameMemory, ReadAheadDecodesTheNextFrames) {
  Asset *asset = new Asset(list.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  ASSERT_EQ(asset->video_length, 8);
  file.start_video_decode_thread();
  expect_frame(file, 0);
  // Four frames of this size ahead are more than the floor of the usage.
  const int64_t ahead = 4LL * W * H * 3;
  for (int i = 0; i < 500 && file.get_memory_usage() < ahead; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(file.get_memory_usage(), ahead);
  for (int n = 1; n <= 4; n++) unlink(frame_file(n).c_str());
  for (int n = 1; n <= 4; n++) expect_frame(file, n);
  // Seeking back finds nothing ahead and reads from the files again.
  expect_frame(file, 0);
  file.stop_video_thread();
  VFrame frame(nullptr, W, H, GX_RGB888, -1);
  file.set_video_position(2, 25);
  EXPECT_NE(file.read_frame(&frame), 0) << "the frame was read ahead, not kept";
  file.close_file();
  Garbage::delete_object(asset);
}

TEST_F(FrameMemory, CacheKeepsFramesUntilPurged) {
  Asset *asset = new Asset(list.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(file.purge_cache(), 1) << "empty";
  file.set_cache_frames(1);
  expect_frame(file, 3);
  expect_frame(file, 5);
  file.set_cache_frames(0);
  unlink(frame_file(3).c_str());
  unlink(frame_file(5).c_str());
  expect_frame(file, 5);
  expect_frame(file, 3);
  // Frame 3 was used last, so 5 is the oldest and goes first.
  EXPECT_EQ(file.purge_cache(), 0);
  expect_frame(file, 3);
  VFrame frame(nullptr, W, H, GX_RGB888, -1);
  file.set_video_position(5, 25);
  EXPECT_NE(file.read_frame(&frame), 0);
  EXPECT_EQ(file.purge_cache(), 0);
  EXPECT_EQ(file.purge_cache(), 1);
  file.close_file();
  Garbage::delete_object(asset);
}

}  // namespace
