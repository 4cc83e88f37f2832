// Still images and image sequences: files made by ffmpeg read through
// File and compared with ffmpeg's decode; sequences written here read by
// ImageMagick and ffmpeg; broken files refused.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <future>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/fileimages.h"
#include "editor/formats/filelist.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

struct ImageCase {
  const char *name;
  const char *file;
  const char *args;
  int format;
  // 0: exact, else the least PSNR.
  double psnr;
  // Compared at 16 bits a channel, as stored.
  bool deep;
};

void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

const ImageCase image_cases[] = {
    {"png", "a.png", "-pix_fmt rgb24", FILE_PNG, 0},
    {"png_alpha", "a.png", "-pix_fmt rgba", FILE_PNG, 0},
    {"png_16bit", "a.png", "-pix_fmt rgb48be", FILE_PNG, 0, true},
    {"jpeg", "a.jpg", "-q:v 2", FILE_JPEG, 30},
    {"tiff", "a.tif", "-pix_fmt rgb24", FILE_TIFF, 0},
    {"tiff_lzw", "a.tif", "-pix_fmt rgba -compression_algo lzw", FILE_TIFF, 0},
    {"tga", "a.tga", "-pix_fmt bgr24", FILE_TGA, 0},
    {"tga_rle", "a.tga", "-pix_fmt bgra -rle 1", FILE_TGA, 0},
};

// The frame's pixels as packed RGB bytes.
std::vector<uint8_t> rgb_bytes(VFrame *frame) {
  std::vector<uint8_t> out;
  for (int y = 0; y < frame->get_h(); y++)
    out.insert(out.end(), frame->get_rows()[y],
               frame->get_rows()[y] + frame->get_w() * 3);
  return out;
}

class StillImages : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    path = dir.file(GetParam().file);
    ASSERT_TRUE(
        mediatest::ffmpeg("-f lavfi -i testsrc=size=37x21 -frames:v 1 " +
                              std::string(GetParam().args),
                          path));
  }
  vztest::TempDir dir;
  std::string path;
};

TEST_P(StillImages, FramesMatchFfmpegInEveryModel) {
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(asset->format, GetParam().format);
  EXPECT_EQ(asset->width, 37);
  EXPECT_EQ(asset->height, 21);
  // Negative: the project gives a still its duration.
  EXPECT_EQ(asset->video_length, -1);
  EXPECT_EQ(asset->layers, 1);
  std::vector<uint8_t> reference =
      mediatest::decode(path, "-f rawvideo -pix_fmt rgb24");
  ASSERT_EQ(reference.size(), 37u * 21 * 3);

  if (GetParam().deep) {
    std::vector<uint8_t> deep =
        mediatest::decode(path, "-f rawvideo -pix_fmt rgb48le");
    VFrame frame(nullptr, 37, 21, GX_RGB161616, -1);
    ASSERT_EQ(file.read_frame(&frame), 0);
    std::vector<uint8_t> ours;
    for (int y = 0; y < 21; y++)
      ours.insert(ours.end(), frame.get_rows()[y],
                  frame.get_rows()[y] + 37 * 6);
    EXPECT_EQ(ours, deep);
  }
  VFrame rgb(nullptr, 37, 21, GX_RGB888, -1);
  ASSERT_EQ(file.read_frame(&rgb), 0);
  std::vector<uint8_t> ours = rgb_bytes(&rgb);
  if (GetParam().deep) {
    // 16 to 8 bits takes the high byte, where ffmpeg rounds.
    for (size_t i = 0; i < ours.size(); i++)
      ASSERT_NEAR(ours[i], reference[i], 1) << i;
  } else if (GetParam().psnr == 0) {
    EXPECT_EQ(ours, reference);
  } else {
    EXPECT_GE(mediatest::psnr(ours.data(), reference.data(), ours.size()),
              GetParam().psnr);
  }

  // Another model: RGBA with the same colours.
  VFrame rgba(nullptr, 37, 21, GX_RGBA8888, -1);
  ASSERT_EQ(file.read_frame(&rgba), 0);
  for (int y = 0; y < 21; y++)
    for (int x = 0; x < 37; x++)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(rgba.get_rows()[y][x * 4 + c], rgb.get_rows()[y][x * 3 + c])
            << x << "," << y;

  // Another size: twice as large, each pixel doubled.
  VFrame big(nullptr, 74, 42, GX_RGB888, -1);
  ASSERT_EQ(file.read_frame(&big), 0);
  for (int y = 0; y < 42; y++)
    for (int x = 0; x < 74; x++)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(big.get_rows()[y][x * 3 + c],
                  rgb.get_rows()[y / 2][(x / 2) * 3 + c]);

  // A still edit longer than a frame shows the one picture throughout.
  file.set_video_position(7, asset->frame_rate);
  VFrame later(nullptr, 37, 21, GX_RGB888, -1);
  ASSERT_EQ(file.read_frame(&later), 0);
  EXPECT_EQ(rgb_bytes(&later), rgb_bytes(&rgb));
  file.close_file();
  Garbage::delete_object(asset);
}

INSTANTIATE_TEST_SUITE_P(Formats, StillImages, ::testing::ValuesIn(image_cases),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// The files in FOLDER (and one level of subfolders), sorted, relative.
std::vector<std::string> files_in(const std::string &folder,
                                  const std::string &prefix = "") {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return names;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = folder + "/" + name;
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<std::string> inner = files_in(full, prefix + name + "/");
      names.insert(names.end(), inner.begin(), inner.end());
    } else {
      names.push_back(prefix + name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Frames of a sequence written without a list file are named from the
// asset's path by the render's numbering: the number replaces the run of
// digits starting at the first '0' of the file name when that run has at
// least six digits, else six digits are appended; frames without a number
// count on from the number the path carries.
TEST(ImageSequence, NumberedFileNames) {
  mediatest::init_globals();
  struct Case {
    const char *path;
    std::vector<int64_t> numbers;  // -1: the frame carries no number
    std::vector<std::string> expect;
  } cases[] = {
      {"out.png", {7}, {"out.png000007"}},
      {"out000000.png", {7, 8}, {"out000007.png", "out000008.png"}},
      // A wider run keeps its width; a number outgrowing it widens the name.
      {"take0000000.png", {45}, {"take0000045.png"}},
      {"f000000.png", {1234567}, {"f1234567.png"}},
      // Runs shorter than six digits, or digits not starting with '0', are
      // not numbers: the number is appended.
      {"out0100.png", {12}, {"out0100.png000012"}},
      {"clip7.png", {3}, {"clip7.png000003"}},
      // Only the run at the first '0' counts, and folders do not.
      {"v50_000000.png", {3}, {"v50_000000.png000003"}},
      {"r000000/frame.png", {3}, {"r000000/frame.png000003"}},
      // Unnumbered frames start at the path's own number.
      {"take000005.png", {-1, -1}, {"take000005.png", "take000006.png"}},
      {"shot.png", {-1}, {"shot.png000001"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    vztest::TempDir dir;
    std::string path = dir.file(c.path);
    size_t slash = std::string(c.path).rfind('/');
    if (slash != std::string::npos) {
      ASSERT_EQ(mkdir(dir.file(std::string(c.path, slash)).c_str(), 0700), 0);
    }
    Asset *asset = new Asset(path.c_str());
    asset->format = FILE_PNG_LIST;
    asset->use_header = 0;
    asset->video_data = 1;
    asset->layers = 1;
    asset->width = 4;
    asset->height = 2;
    asset->frame_rate = 25;
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
    for (int64_t number : c.numbers) {
      VFrame frame(nullptr, 4, 2, GX_RGB888, -1);
      memset(frame.get_data(), 0x40, 4 * 2 * 3);
      frame.set_number(number);
      VFrame *row[1] = {&frame};
      VFrame **layers[1] = {row};
      ASSERT_EQ(file.write_frames(layers, 1), 0);
    }
    file.close_file();
    Garbage::delete_object(asset);
    std::vector<std::string> expect = c.expect;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(files_in(dir.path()), expect);
  }
}

// A pattern frame that differs per frame number.
void fill_frame(VFrame *frame, int n) {
  for (int y = 0; y < frame->get_h(); y++)
    for (int x = 0; x < frame->get_w(); x++) {
      unsigned char *p = frame->get_rows()[y] + x * 3;
      p[0] = (unsigned char)(x * 20 + n * 50);
      p[1] = (unsigned char)(y * 30);
      p[2] = (unsigned char)(n * 70 + x * y);
    }
}

// Sequences written through the write-behind thread: without a list file
// each frame is named by its number; with one, the list opens back as the
// sequence. ImageMagick reads every frame written.
TEST(ImageSequence, WrittenSequencesReadBack) {
  mediatest::init_globals();
  if (!vztest::have_program("identify"))
    GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    const char *name;
    int format;
    const char *identify_type;
    bool lossless;
  } cases[] = {{"png", FILE_PNG_LIST, "PNG", true},
               {"jpg", FILE_JPEG_LIST, "JPEG", false},
               {"tif", FILE_TIFF_LIST, "TIFF", true},
               {"tga", FILE_TGA_LIST, "TGA", true}};
  for (auto &c : cases) {
    for (int use_header = 0; use_header < 2; use_header++) {
      SCOPED_TRACE(std::string(c.name) +
                   (use_header ? " with list" : " without list"));
      vztest::TempDir dir;
      std::string path = dir.file(
          use_header ? "seq.list" : std::string("frame000000.") + c.name);
      Asset *asset = new Asset(path.c_str());
      asset->format = c.format;
      asset->use_header = use_header;
      asset->video_data = 1;
      asset->layers = 1;
      asset->width = 12;
      asset->height = 8;
      asset->frame_rate = 25;
      asset->jpeg_quality = 100;
      File file;
      ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
      ASSERT_EQ(file.start_video_thread(2, GX_RGB888, 2, 0), 0);
      EXPECT_NE(file.write_video_buffer(3), 0) << "more than a buffer holds";
      for (int buffer = 0; buffer < 2; buffer++) {
        VFrame ***frames = file.get_video_buffer();
        int len = buffer ? 1 : 2;
        for (int i = 0; i < len; i++) {
          fill_frame(frames[0][i], buffer * 2 + i);
          frames[0][i]->set_number(100 + buffer * 2 + i);
        }
        ASSERT_EQ(file.write_video_buffer(len), 0);
      }
      file.close_file();
      EXPECT_EQ(asset->video_length, 3);
      Garbage::delete_object(asset);

      std::string base = use_header ? dir.file("seq") : dir.file("frame");
      for (int n = 0; n < 3; n++) {
        std::string frame_path =
            base + "000" + std::to_string(100 + n) + "." + c.name;
        std::string out;
        ASSERT_EQ(vztest::run_command("identify -format '%m %w %h' " +
                                          vztest::shell_quote(frame_path),
                                      &out),
                  0)
            << frame_path;
        EXPECT_EQ(out, std::string(c.identify_type) + " 12 8");
      }
      if (!use_header) continue;

      Asset *back = new Asset(path.c_str());
      File reader;
      ASSERT_EQ(reader.open_file(nullptr, back, 1, 0), 0);
      EXPECT_EQ(back->format, c.format);
      EXPECT_EQ(back->video_length, 3);
      EXPECT_EQ(back->width, 12);
      EXPECT_EQ(back->frame_rate, 25);
      VFrame frame(nullptr, 12, 8, GX_RGB888, -1),
          expect(nullptr, 12, 8, GX_RGB888, -1);
      for (int n = 0; n < 3; n++) {
        fill_frame(&expect, n);
        reader.set_video_position(n, 25);
        ASSERT_EQ(reader.read_frame(&frame), 0);
        std::vector<uint8_t> a = rgb_bytes(&frame), b = rgb_bytes(&expect);
        if (c.lossless) {
          EXPECT_EQ(a, b) << n;
        } else {
          // Our decode against ffmpeg's of the same file, and loosely
          // against what was written (a busy pattern on a tiny frame).
          std::string frame_path =
              base + "000" + std::to_string(100 + n) + "." + c.name;
          std::vector<uint8_t> theirs =
              mediatest::decode(frame_path, "-f rawvideo -pix_fmt rgb24");
          ASSERT_EQ(theirs.size(), a.size());
          EXPECT_GE(mediatest::psnr(a.data(), theirs.data(), a.size()), 35)
              << n;
          EXPECT_GE(mediatest::psnr(a.data(), b.data(), a.size()), 18) << n;
        }
      }
      reader.close_file();
      Garbage::delete_object(back);
    }
  }
}

// EXR keeps floats, beyond the 0..1 range too.
TEST(ImageSequence, ExrRoundTripKeepsFloats) {
  mediatest::init_globals();
  vztest::TempDir dir;
  std::string path = dir.file("a.exr");
  Asset *asset = new Asset(path.c_str());
  asset->format = FILE_EXR;
  asset->video_data = 1;
  asset->layers = 1;
  asset->width = 5;
  asset->height = 3;
  asset->frame_rate = 1;
  asset->exr_use_alpha = 1;
  asset->exr_compression = 1;
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
  VFrame frame(nullptr, 5, 3, GX_RGBA_FLOAT, -1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 20; x++)
      ((float *)frame.get_rows()[y])[x] = (x + 1) * 0.25f - y;
  VFrame *row[1] = {&frame};
  VFrame **layers[1] = {row};
  ASSERT_EQ(file.write_frames(layers, 1), 0);
  file.close_file();
  Garbage::delete_object(asset);

  Asset *back = new Asset(path.c_str());
  File reader;
  ASSERT_EQ(reader.open_file(nullptr, back, 1, 0), 0);
  EXPECT_EQ(back->format, FILE_EXR);
  VFrame in(nullptr, 5, 3, GX_RGBA_FLOAT, -1);
  ASSERT_EQ(reader.read_frame(&in), 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_FLOAT_EQ(((float *)in.get_rows()[y])[x], (x + 1) * 0.25f - y)
          << x << "," << y;
  reader.close_file();
  Garbage::delete_object(back);
  if (vztest::have_program("identify")) {
    std::string out;
    if (vztest::run_command(
            "identify -format '%m %w %h' " + vztest::shell_quote(path), &out) ==
        0) {
      EXPECT_EQ(out, "EXR 5 3");
    }
  }
}

// Broken and hostile images are refused without reading out of bounds.
TEST(ImageSequence, BrokenFilesAreRefused) {
  mediatest::init_globals();
  vztest::TempDir dir;
  auto tga = [](int type, int w, int h, int depth, const std::string &body) {
    std::string header(18, '\0');
    header[2] = (char)type;
    header[12] = (char)(w & 0xff);
    header[13] = (char)(w >> 8);
    header[14] = (char)(h & 0xff);
    header[15] = (char)(h >> 8);
    header[16] = (char)depth;
    return header + body;
  };
  struct Case {
    const char *name;
    std::string data;
  } cases[] = {
      {"short.tga", tga(2, 4, 4, 24, std::string(10, 'x'))},
      {"rle_overrun.tga",
       tga(10, 2, 2, 24, std::string("\xff\x01\x02\x03", 4))},
      {"rle_cut.tga", tga(10, 4, 4, 24, std::string("\x83\x01", 2))},
      {"huge.tga", tga(2, 65535, 65535, 24, "")},
      {"depth.tga", tga(2, 2, 2, 15, std::string(12, 'x'))},
      {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10", 20)},
      {"cut.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10)},
      {"cut.tif", std::string("II*\0\x08\0\0\0\xff\xff", 10)},
      {"cut.exr", std::string("\x76\x2f\x31\x01\x02\0\0\0", 8)},
      {"list.list", "PNGLIST\n25\n10\n10\nmissing.png\n"},
      {"emptylist.list", "PNGLIST\n25\n10\n10\n"},
      {"badsize.list", "PNGLIST\n25\n0\n10\nx.png\n"},
  };
  for (auto &c : cases) {
    std::string path = dir.file(c.name);
    vztest::write_file(path, c.data);
    Asset *asset = new Asset(path.c_str());
    File file;
    EXPECT_NE(file.open_file(nullptr, asset, 1, 0), 0) << c.name;
    Garbage::delete_object(asset);
  }
}

// Run-length pictures whose packets are all runs of 128 pixels, the most
// a packet covers, read whole; one pixel more than such data can hold is
// refused.
TEST(ImageSequence, RunLengthTgaAtTheMostItsDataHolds) {
  mediatest::init_globals();
  vztest::TempDir dir;
  struct Case {
    const char *name;
    int type, w, h, depth;
    std::string body;
    bool reads;
  } cases[] = {
      {"grey runs", 11, 128, 2, 8, std::string("\xff\x10\xff\x20", 4), true},
      {"grey, a pixel more", 11, 257, 1, 8, std::string("\xff\x10\xff\x20", 4),
       false},
      {"colour runs", 10, 256, 1, 24,
       std::string("\xff\x01\x02\x03\xff\x04\x05\x06", 8), true},
      {"colour, a row more", 10, 256, 2, 24,
       std::string("\xff\x01\x02\x03\xff\x04\x05\x06", 8), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string header(18, '\0');
    header[2] = (char)c.type;
    header[12] = (char)(c.w & 0xff);
    header[13] = (char)(c.w >> 8);
    header[14] = (char)(c.h & 0xff);
    header[15] = (char)(c.h >> 8);
    header[16] = (char)c.depth;
    header[17] = 0x20;  // top row first
    std::string path = dir.file("run.tga");
    vztest::write_file(path, header + c.body);
    VFrame *frame = FileTGA::read(path.c_str());
    EXPECT_EQ(frame != nullptr, c.reads);
    if (!frame) continue;
    // The first pixel comes from the first run, the last from the second.
    unsigned char *first = frame->get_rows()[0];
    unsigned char *last = frame->get_rows()[c.h - 1] + (c.w - 1) * 3;
    if (c.depth == 8) {
      EXPECT_EQ(first[0], 0x10);
      EXPECT_EQ(last[0], 0x20);
    } else {
      EXPECT_EQ(first[0], 0x03);
      EXPECT_EQ(last[2], 0x04);
    }
    delete frame;
  }
}

}  // namespace

namespace {

// Opens ASSET for reading on another thread and waits up to ten seconds.
// A reader stuck on a pipe is let go by opening the pipe's other end, so a
// blocking open fails the test instead of hanging it.
int open_with_deadline(File &file, Asset *asset, const std::string &fifo) {
  auto result = std::async(
      std::launch::async, [&] { return file.open_file(nullptr, asset, 1, 0); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ADD_FAILURE() << "the open blocked";
    result.wait();
    if (fd >= 0) close(fd);
    return -1;
  }
  return result.get();
}

// Pipes, devices and folders are refused at once, named directly or by an
// image list, at the open or at a later frame.
TEST(ImageList, RefusesWhatIsNotARegularFile) {
  mediatest::init_globals();
  vztest::TempDir dir;
  std::string fifo = dir.file("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  mkdir(dir.file("folder.png").c_str(), 0700);
  VFrame picture(nullptr, 4, 4, GX_RGB888, -1);
  memset(picture.get_data(), 0x80, picture.get_data_size());
  Asset *still = new Asset;
  ASSERT_EQ(FilePNG::write(dir.file("good.png").c_str(), &picture, still), 0);
  Garbage::delete_object(still);

  for (std::string bad :
       {fifo, std::string("/dev/zero"), dir.file("folder.png")}) {
    SCOPED_TRACE(bad);
    {
      Asset *asset = new Asset(bad.c_str());
      File file;
      EXPECT_EQ(open_with_deadline(file, asset, fifo), FILE_NOT_FOUND);
      Garbage::delete_object(asset);
    }
    for (bool first : {true, false}) {
      std::string list = dir.file("frames.list");
      vztest::write_file(
          list,
          "PNGLIST\n25\n4\n4\n" +
              (first ? bad + "\n" : dir.file("good.png") + "\n" + bad + "\n"));
      Asset *asset = new Asset(list.c_str());
      File file;
      int opened = open_with_deadline(file, asset, fifo);
      if (first) {
        EXPECT_NE(opened, FILE_OK);
      } else {
        ASSERT_EQ(opened, FILE_OK);
        VFrame frame(nullptr, 4, 4, GX_RGB888, -1);
        file.set_video_position(0, 25);
        EXPECT_EQ(file.read_frame(&frame), 0);
        auto read = std::async(std::launch::async, [&] {
          file.set_video_position(1, 25);
          return file.read_frame(&frame);
        });
        if (read.wait_for(std::chrono::seconds(10)) !=
            std::future_status::ready) {
          int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          ADD_FAILURE() << "the frame read blocked";
          read.wait();
          if (fd >= 0) close(fd);
        } else {
          EXPECT_NE(read.get(), 0);
        }
        file.close_file();
      }
      Garbage::delete_object(asset);
    }
  }
}

}  // namespace
