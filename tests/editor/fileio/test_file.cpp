// The format vocabulary, the frame calls of a file with nothing open, what
// opening tells about a path, and write buffers kept from take to take.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "base/mutex.h"
#include "base/vframe.h"
#include "editor/fileio/file.h"
#include "editor/fileio/videoframepool.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "colormodels/colormodels.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

TEST(File, FormatNamesRoundTrip) {
  // These cases use the FILE_ constants, so they check that name and number map to each other
  // whatever the numbers are. FormatTableIsPinned fixes the numbers themselves.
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
  // The first letter is compared ignoring its case too.
  EXPECT_EQ(File::strtoformat("mICROSOFT avi"), FILE_AVI);
  EXPECT_EQ(File::strtoformat("movcore"), FILE_MOV);
  // A bare prefix of several names must match none of them; the lookup wants the whole name.
  EXPECT_EQ(File::strtoformat("M"), FILE_UNKNOWN);
  EXPECT_EQ(File::strtoformat(""), FILE_UNKNOWN);
  EXPECT_EQ(File::strtoformat("No such format"), FILE_UNKNOWN);
  EXPECT_EQ(File::strtoformat(nullptr), FILE_UNKNOWN);
  // The text given for an unknown format is not a name of its own: it leads back to FILE_UNKNOWN.
  EXPECT_EQ(File::strtoformat(File::formattostr(FILE_UNKNOWN)), FILE_UNKNOWN);
}

TEST(File, FrameCallsWithoutAnOpenFile) {
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  File file;
  // With no asset there are no layers to choose from, so even layer 0 is refused with 1.
  EXPECT_EQ(file.set_layer(0), 1);
  EXPECT_NE(file.read_frame(nullptr), 0);
  Asset *asset = new Asset("/media/a.mov");
  asset->layers = 2;
  asset->frame_rate = 50;
  file.asset = asset;
  EXPECT_EQ(file.set_layer(1), 0);
  // Two layers make 0 and 1 the valid numbers. The refused call must leave current_layer at the 1
  // chosen just before.
  EXPECT_EQ(file.set_layer(2), 1);
  EXPECT_EQ(file.current_layer, 1);
  file.set_video_position(10, 25);  // frame 10 at 25 fps is frame 20 at 50
  EXPECT_EQ(file.current_frame, 20);
  // The pointer was set by hand rather than by open_file, so it is taken back before the asset
  // goes. The File lives until the end of the test and must not be left holding a deleted asset.
  file.asset = nullptr;
  Garbage::delete_object(asset);
}

// Project files store these numbers and names: a change breaks every
// project written before it.
TEST(File, FormatTableIsPinned) {
  // The numbers are written out instead of using the FILE_ constants, so renumbering a constant
  // fails here. A new format needs its own row, and the out-of-range checks on 34 below must then
  // move up.
  struct Case {
    int format;
    const char *name;
    int audio, video;
  } cases[] = {
      {1, "Raw PCM", 1, 0},
      {2, "Microsoft WAV", 1, 0},
      {3, "Movcore", 1, 1},
      {4, "PNG", 0, 1},
      {5, "JPEG", 0, 1},
      {6, "TIFF", 0, 1},
      {7, "GIF", 0, 1},
      {8, "JPEG Sequence", 0, 1},
      {9, "Sun/NeXT AU", 1, 0},
      {10, "Apple/SGI AIFF", 1, 0},
      {11, "SND", 1, 0},
      {12, "MPEG Audio", 1, 0},
      {13, "AC3", 1, 0},
      {14, "MPEG Video", 0, 1},
      {15, "MPEG", 1, 1},
      {16, "PNG Sequence", 0, 1},
      {17, "TGA Sequence", 0, 1},
      {18, "TGA", 0, 1},
      {19, "TIFF Sequence", 0, 1},
      {20, "Ogg Theora/Vorbis", 1, 1},
      {21, "Ogg Vorbis", 1, 0},
      {22, "Raw DV", 1, 1},
      {23, "EXR", 0, 1},
      {24, "Microsoft AVI", 1, 1},
      {25, "EXR Sequence", 0, 1},
      {26, "YUV4MPEG Stream", 0, 1},
      {27, "Raw Camera", 0, 1},
      {28, "GIF Sequence", 0, 1},
      {29, "FLAC", 1, 0},
      {30, "Matroska", 1, 1},
      {31, "WebM", 1, 1},
      {32, "MPEG-4", 1, 1},
      {33, "FFMPEG", 1, 1},
  };
  for (auto &c : cases) {
    EXPECT_STREQ(File::formattostr(c.format), c.name) << c.format;
    EXPECT_EQ(File::strtoformat(c.name), c.format) << c.name;
    EXPECT_EQ(File::supports_audio(c.format), c.audio) << c.name;
    EXPECT_EQ(File::supports_video(c.format), c.video) << c.name;
  }
  // These are the values just outside the table at both ends, plus a negative one: they must give
  // a text, not an index out of bounds.
  EXPECT_STREQ(File::formattostr(0), "Unknown");
  EXPECT_STREQ(File::formattostr(34), "Unknown");
  EXPECT_STREQ(File::formattostr(-1), "Unknown");
  // The OR is 0 only when both calls return 0.
  EXPECT_EQ(File::supports_audio(34) | File::supports_video(34), 0);
}

TEST(File, BitsTexts) {
  // Linear formats are coded by their bit count and the others by 252 to 255. The last three rows
  // cover zero, a count between valid ones and the first value past the top code.
  struct Case {
    int bits;
    const char *text;
  } cases[] = {
      {8, "8 Bit Linear"},   {16, "16 Bit Linear"}, {24, "24 Bit Linear"},
      {32, "32 Bit Linear"}, {252, "ADPCM"},        {253, "Float"},
      {254, "u Law"},        {255, "IMA 4"},        {0, "Unknown"},
      {12, "Unknown"},       {256, "Unknown"}};
  for (auto &c : cases) EXPECT_STREQ(File::bitstostr(c.bits), c.text) << c.bits;
}

TEST(File, BestColormodelByFormat) {
  mediatest::init_globals();
  // The codec decides the model in the MOV rows, while the alpha column decides between RGB and
  // RGBA for PNG and EXR. A format without pictures, such as WAV, still gets GX_RGB888.
  struct Case {
    int format;
    const char *vcodec;
    int alpha;
    int model;
  } cases[] = {
      {FILE_MOV, "raw ", 0, GX_RGB888},     {FILE_MOV, "yuv2", 0, GX_YUV422},
      {FILE_AVI, "yv12", 0, GX_YUV420P},    {FILE_MPEG, "", 0, GX_YUV420P},
      {FILE_PNG, "", 1, GX_RGBA8888},       {FILE_PNG_LIST, "", 0, GX_RGB888},
      {FILE_JPEG_LIST, "", 0, GX_RGB888},   {FILE_EXR, "", 1, GX_RGBA_FLOAT},
      {FILE_EXR_LIST, "", 0, GX_RGB_FLOAT}, {FILE_OGG, "", 0, GX_YUV420P},
      {FILE_WAV, "", 0, GX_RGB888},         {FILE_UNKNOWN, "", 0, GX_RGB888},
  };
  for (auto &c : cases) {
    Asset *asset = new Asset("/media/x");
    asset->format = c.format;
    strcpy(asset->vcodec, c.vcodec);
    // One column feeds both flags, so a row need not say which of them its format reads.
    asset->png_use_alpha = asset->exr_use_alpha = c.alpha;
    EXPECT_EQ(File::get_best_colormodel(asset, 0), c.model)
        << c.format << " " << c.vcodec;
    Garbage::delete_object(asset);
  }
}

// Opening tells a missing file, a file of no known format and a project
// file apart, and leaves the caller's asset alone when it fails.
TEST(File, OpenResults) {
  mediatest::init_globals();
  vztest::TempDir dir;
  vztest::write_file(dir.file("noise.bin"), std::string(300, '\x17'));
  vztest::write_file(dir.file("project.xml"),
                     "<?xml version=\"1.0\"?>\n<EDL VERSION=\"1\">\n");
  vztest::write_file(dir.file("empty"), "");
  struct Case {
    std::string path;
    int result;
  } cases[] = {{dir.file("missing.wav"), FILE_NOT_FOUND},
               {dir.file("noise.bin"), FILE_UNRECOGNIZED_CODEC},
               {dir.file("empty"), FILE_UNRECOGNIZED_CODEC},
               {dir.file("project.xml"), FILE_IS_XML}};
  // Each path gets a fresh asset and File, so no result depends on the case before it.
  for (auto &c : cases) {
    Asset *asset = new Asset(c.path.c_str());
    File file;
    EXPECT_EQ(file.open_file(nullptr, asset, 1, 0), c.result) << c.path;
    // A failed open must leave no asset in the File, which is still alive when the asset is
    // deleted below.
    EXPECT_EQ(file.asset, nullptr);
    EXPECT_EQ(asset->format, FILE_UNKNOWN);
    Garbage::delete_object(asset);
  }
}

// A take's write buffers are kept for the next take of the same picture
// size and colour model, which writes its own pictures from them; another
// size gets frames of its own and the pool keeps both sets.
TEST(File, WriteBuffersCarryOverToTheNextTake) {
  mediatest::init_globals();
  vztest::TempDir dir;
  // Declared outside the loop because it has to outlive each take's File for frames to carry over.
  VideoFramePool pool;
  struct Take {
    int w, h;
    bool reuses;
  } takes[] = {{16, 8, false}, {16, 8, true}, {32, 8, false}};
  // Frames are compared by address. The set starts empty, so the first take cannot count as
  // reusing anything.
  std::set<VFrame *> previous;
  int n = 0;
  for (const Take &t : takes) {
    SCOPED_TRACE(n);
    // The counter goes up here, after the trace was made: trace 0 belongs to take1.mov, whose
    // pixels start at 50.
    std::string path = dir.file("take" + std::to_string(++n) + ".mov");
    Asset *asset = new Asset(path.c_str());
    asset->format = FILE_MOV;
    asset->video_data = 1;
    asset->layers = 1;
    asset->width = t.w;
    asset->height = t.h;
    asset->frame_rate = 20;
    strcpy(asset->vcodec, "raw ");
    std::set<VFrame *> used;
    {
      File file;
      // The pool is handed over before the video thread starts, so that the write buffers can come
      // from it.
      file.set_video_frame_pool(&pool);
      ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
      ASSERT_EQ(file.start_video_thread(2, GX_RGB888, 2, 0), 0);
      // Three writes of two frames: the ring of two buffers turns over.
      for (int b = 0; b < 3; b++) {
        VFrame ***video = file.get_video_buffer();
        for (int f = 0; f < 2; f++) {
          used.insert(video[0][f]);
          // Every picture gets its own byte value: 50 to 55 in the first take, 100 to 105 in the
          // second, 150 to 155 in the third. A picture left over in a reused frame would therefore
          // show up in the decode.
          memset(video[0][f]->get_data(), n * 50 + b * 2 + f,
                 (size_t)t.w * t.h * 3);
        }
        ASSERT_EQ(file.write_video_buffer(2), 0);
      }
      // The thread is stopped before the file is closed, and the File is gone before the result is
      // decoded.
      file.stop_video_thread();
      file.close_file();
    }
    // Six pictures pass through two buffers of two frames, so the third write gets the first one's
    // frames again and only four addresses are seen.
    EXPECT_EQ(used.size(), 4u);
    EXPECT_EQ(used == previous, t.reuses);
    previous = used;
    std::vector<uint8_t> rgb =
        mediatest::decode(path, "-f rawvideo -pix_fmt rgb24");
    size_t size = (size_t)t.w * t.h * 3;
    // A 16x8 picture is 384 bytes of RGB, so that take must decode to 2304 bytes. The assertion
    // also guards the indexing below.
    ASSERT_EQ(rgb.size(), 6 * size);
    // The first byte of a picture stands for the whole, as it was filled with one value. Picture 2
    // of the first take was written with b = 1 and f = 0, so it reads 52.
    for (int i = 0; i < 6; i++) EXPECT_EQ(rgb[i * size], n * 50 + i) << i;
    Garbage::delete_object(asset);
  }
  // Four frames of 16x8, shared by the first two takes, and four of 32x8.
  EXPECT_EQ(pool.size(), 8);
  pool.clear();
  EXPECT_EQ(pool.size(), 0);
}

}  // namespace
