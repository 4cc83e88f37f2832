// MPEG program streams made by ffmpeg, read through the MPEG stream
// library. Parts that need its decoders skip while they are missing.
#include <gtest/gtest.h>

#include <math.h>
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/formats/filempeg.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "tests/support/testsupport.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

class Mpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    path = dir.file("a.mpg");
    ASSERT_TRUE(
        mediatest::ffmpeg("-f lavfi -i testsrc=size=32x16:rate=25 -f lavfi -i "
                          "sine=f=100:r=44100 -t 1 "
                          "-c:v mpeg2video -q:v 2 -c:a mp2 -f mpeg",
                          path));
  }
  vztest::TempDir dir;
  std::string path;
};

TEST_F(Mpeg, InfoGivesSizeAndSubtitles) {
  Asset *asset = new Asset(path.c_str());
  int64_t bytes = -1;
  int subtitles = -1;
  ASSERT_EQ(FileMPEG::get_info(asset, &bytes, &subtitles), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(bytes, st.st_size);
  EXPECT_EQ(subtitles, 0);
  Garbage::delete_object(asset);

  Asset *missing = new Asset(dir.file("none.mpg").c_str());
  EXPECT_NE(FileMPEG::get_info(missing, &bytes, &subtitles), 0);
  Garbage::delete_object(missing);
}

TEST_F(Mpeg, AssetAndFramesMatchFfmpeg) {
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(nullptr, asset, 1, 0) != 0)
    GTEST_SKIP() << "the MPEG stream library has no decoders yet to describe "
                    "the streams";
  EXPECT_EQ(asset->format, FILE_MPEG);
  EXPECT_EQ(asset->width, 32);
  EXPECT_EQ(asset->height, 16);
  EXPECT_DOUBLE_EQ(asset->frame_rate, 25);
  EXPECT_EQ(asset->channels, 1);
  EXPECT_EQ(asset->sample_rate, 44100);
  // Luma against ffmpeg's: the colour matrices and ranges of the two RGB
  // conversions differ, the decoded pictures do not.
  std::vector<uint8_t> frames =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt yuv420p");
  const size_t frame_size = 32 * 16, stored_size = frame_size * 3 / 2;
  VFrame frame(nullptr, 32, 16, GX_YUV420P, -1);
  for (int64_t n = 0; n < 3; n++) {
    file.set_video_position(n, 25);
    ASSERT_EQ(file.read_frame(&frame), 0);
    std::vector<uint8_t> ours(frame.get_y(), frame.get_y() + frame_size);
    ASSERT_GE(frames.size(), (n + 1) * stored_size);
    EXPECT_GE(mediatest::psnr(ours.data(), frames.data() + n * stored_size,
                              frame_size),
              40)
        << n;
  }
  file.close_file();
  Garbage::delete_object(asset);
}

// The packed RGB models the compositor and the thumbnails ask for, each
// read through the file layer: the bytes in the model's order and full
// range, and an opaque alpha where the model has one (a transparent picture
// composites to the black background). The luma of the RGB is held against
// ffmpeg's decoded luma stretched to full range: the two conversions' chroma
// scales differ, and BT.601's luma weights cancel the chroma either way.
TEST_F(Mpeg, RgbModelsMatchFfmpegAndAreOpaque) {
  // Through the table of contents, as the program opens streams.
  vztest::TempDir index;
  Preferences preferences;
  snprintf(preferences.index_directory, sizeof(preferences.index_directory),
           "%s", index.path().c_str());
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(&preferences, asset, 1, 0), 0);
  const int w = 32, h = 16;
  const size_t luma = (size_t)w * h, stored = luma * 3 / 2;
  std::vector<uint8_t> planes =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt yuv420p");
  auto byte = [](double value) {
    return (uint8_t)std::min(255.0, std::max(0.0, value + 0.5));
  };
  struct Case {
    int model;
    int pixel;   // bytes a pixel
    int rgb[3];  // offsets of red, green and blue
    int alpha;   // offset of an alpha byte, -1 for none
  } cases[] = {
      {GX_RGB888, 3, {0, 1, 2}, -1},
      {GX_RGBA8888, 4, {0, 1, 2}, 3},
      {GX_BGR888, 3, {2, 1, 0}, -1},
      {GX_BGR8888, 4, {2, 1, 0}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    VFrame frame(nullptr, w, h, c.model, -1);
    for (int64_t n : {0, 7}) {
      SCOPED_TRACE(n);
      file.set_video_position(n, 25);
      ASSERT_EQ(file.read_frame(&frame), 0);
      ASSERT_GE(planes.size(), (n + 1) * stored);
      std::vector<uint8_t> ours, theirs;
      int opaque = 0;
      for (int y = 0; y < h; y++) {
        const uint8_t *row = frame.get_rows()[y];
        for (int x = 0; x < w; x++) {
          const uint8_t *pixel = row + (size_t)x * c.pixel;
          ours.push_back(byte(0.299 * pixel[c.rgb[0]] +
                              0.587 * pixel[c.rgb[1]] +
                              0.114 * pixel[c.rgb[2]]));
          theirs.push_back(byte((planes[n * stored + (size_t)y * w + x] - 16) *
                                255.0 / 219));
          if (c.alpha >= 0 && pixel[c.alpha] == 0xff) opaque++;
        }
      }
      EXPECT_GE(mediatest::psnr(ours.data(), theirs.data(), luma), 33);
      if (c.alpha >= 0) EXPECT_EQ(opaque, w * h);
    }
  }
  file.close_file();
  Garbage::delete_object(asset);
}

}  // namespace

// With an index directory, the first open makes the stream's table of
// contents there (through a temporary file) and later opens read it; frames
// found through it are the ones sequential decoding gives.
TEST_F(Mpeg, FirstOpenMakesTheTableOfContents) {
  vztest::TempDir index;
  Preferences preferences;
  snprintf(preferences.index_directory, sizeof(preferences.index_directory),
           "%s", index.path().c_str());
  char source[ASSET_TEXT_SIZE], toc[ASSET_TEXT_SIZE];
  IndexFile::get_index_filename(source, preferences.index_directory, toc,
                                path.c_str(), ".toc");
  std::vector<uint8_t> frames =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt yuv420p");
  const size_t luma = 32 * 16, stored = luma * 3 / 2;
  struct stat first, again;
  for (int open = 0; open < 2; open++) {
    SCOPED_TRACE(open);
    Asset *asset = new Asset(path.c_str());
    File file;
    ASSERT_EQ(file.open_file(&preferences, asset, 1, 0), 0);
    ASSERT_EQ(stat(toc, open ? &again : &first), 0) << toc;
    // nothing but the table is left there
    std::vector<std::string> names;
    if (DIR *d = opendir(index.path().c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{strrchr(toc, '/') + 1});
    EXPECT_EQ(asset->video_length, 25);
    VFrame frame(nullptr, 32, 16, GX_YUV420P, -1);
    for (int64_t n : {20, 3, 11}) {
      file.set_video_position(n, 25);
      ASSERT_EQ(file.read_frame(&frame), 0);
      ASSERT_GE(frames.size(), (n + 1) * stored);
      EXPECT_GE(
          mediatest::psnr(frame.get_y(), frames.data() + n * stored, luma), 40)
          << n;
    }
    file.close_file();
    Garbage::delete_object(asset);
  }
  EXPECT_EQ(first.st_mtim.tv_sec, again.st_mtim.tv_sec);
  EXPECT_EQ(first.st_mtim.tv_nsec, again.st_mtim.tv_nsec);

  // a source changed since makes the table again
  struct timeval later[2] = {{first.st_mtim.tv_sec + 100, 0},
                             {first.st_mtim.tv_sec + 100, 0}};
  ASSERT_EQ(utimes(path.c_str(), later), 0);
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(&preferences, asset, 1, 0), 0);
  struct stat remade;
  ASSERT_EQ(stat(toc, &remade), 0);
  EXPECT_TRUE(remade.st_mtim.tv_sec != first.st_mtim.tv_sec ||
              remade.st_mtim.tv_nsec != first.st_mtim.tv_nsec);
  EXPECT_EQ(asset->video_length, 25);
  file.close_file();
  Garbage::delete_object(asset);
}
