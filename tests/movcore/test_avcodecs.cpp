// Inter-coded video through libavcodec and x264: movies ffmpeg makes decode
// here exactly as ffmpeg decodes them, sequentially and after jumps; the
// decoded-frame cache; movies written here are read back by ffprobe and
// decoded by ffmpeg.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "colormodels/colormodels.h"
#include "movcore/avbridge.h"
#include "movcore/mpeg4vol.h"
#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// ----- the frame cache -----

TEST(FrameCache, KeepsCopiesByFrameNumberAndReusesBuffersAfterReset)
{
  quicktime_cache_t *cache = quicktime_new_cache();
  unsigned char y[64], u[16], v[16];
  // More frames than the first table holds, so the table grows.
  for(int i = 0; i < 40; i++) {
    memset(y, i, sizeof(y));
    memset(u, i + 100, sizeof(u));
    memset(v, i + 200, sizeof(v));
    quicktime_put_frame(cache, i * 3, y, u, v, sizeof(y), sizeof(u), sizeof(v));
  }
  // A frame number already held is not stored twice.
  memset(y, 0xee, sizeof(y));
  quicktime_put_frame(cache, 9, y, u, v, sizeof(y), sizeof(u), sizeof(v));
  EXPECT_EQ(cache->total, 40);
  EXPECT_EQ(quicktime_cache_usage(cache), 40 * 96);

  unsigned char *cy, *cu, *cv;
  ASSERT_TRUE(quicktime_get_frame(cache, 39 * 3, &cy, &cu, &cv));
  EXPECT_EQ(cy[63], 39);
  EXPECT_EQ(cu[0], 139);
  EXPECT_EQ(cv[15], 239);
  ASSERT_TRUE(quicktime_get_frame(cache, 9, &cy, &cu, &cv));
  EXPECT_EQ(cy[0], 3) << "the first copy stays";
  EXPECT_FALSE(quicktime_has_frame(cache, 10));

  // A reset forgets the frames but keeps the buffers, which still count.
  quicktime_reset_cache(cache);
  EXPECT_FALSE(quicktime_has_frame(cache, 0));
  EXPECT_EQ(quicktime_cache_usage(cache), 40 * 96);
  // Planes may be absent.
  quicktime_put_frame(cache, 5, y, nullptr, nullptr, sizeof(y), 0, 0);
  ASSERT_TRUE(quicktime_get_frame(cache, 5, &cy, &cu, &cv));
  EXPECT_EQ(cy[0], 0xee);
  quicktime_delete_cache(cache);
  quicktime_delete_cache(quicktime_new_cache());  // never used
}

// A seek through a long run of frames keeps the frames nearest its end:
// a cache of every frame on the way would grow with the run (by the
// hundred thousand for a hostile file of tiny frames). The bounds are by
// count and by bytes; the frames given up are the earliest of the seek.
TEST(FrameCache, ALongSeekKeepsTheFramesNearestItsEnd)
{
  struct Case {
    const char *name;
    int frames, y_bytes, kept;
  } cases[] = {{"small frames, bounded by count", 1000, 64, 256},
               {"large frames, bounded by bytes", 70, 4 << 20, 64}};
  for(const Case &c : cases) {
    SCOPED_TRACE(c.name);
    quicktime_cache_t *cache = quicktime_new_cache();
    std::vector<unsigned char> y(c.y_bytes);
    for(int i = 0; i < c.frames; i++) {
      y[0] = (unsigned char)i;
      y[c.y_bytes - 1] = (unsigned char)(i >> 8);
      quicktime_put_frame(cache, i, y.data(), nullptr, nullptr, c.y_bytes, 0, 0);
    }
    EXPECT_EQ(cache->total, c.kept);
    EXPECT_EQ(quicktime_cache_usage(cache), (int64_t)c.kept * c.y_bytes);
    for(int i = 0; i < c.frames; i++) {
      unsigned char *cy, *cu, *cv;
      bool held = quicktime_get_frame(cache, i, &cy, &cu, &cv);
      ASSERT_EQ(held, i >= c.frames - c.kept) << "frame " << i;
      if(held) {
        EXPECT_EQ(cy[0], (unsigned char)i);
        EXPECT_EQ(cy[c.y_bytes - 1], (unsigned char)(i >> 8));
      }
    }
    // After a reset the next seek fills the entries again from the first.
    quicktime_reset_cache(cache);
    for(int i = 0; i < 3; i++)
      quicktime_put_frame(cache, 5000 + i, y.data(), nullptr, nullptr, c.y_bytes, 0, 0);
    EXPECT_EQ(cache->total, 3);
    EXPECT_TRUE(quicktime_has_frame(cache, 5002));
    EXPECT_FALSE(quicktime_has_frame(cache, c.frames - 1));
    quicktime_delete_cache(cache);
  }
}

// ----- MPEG-4 headers -----

TEST(Mpeg4Headers, VolHeaderBits)
{
  unsigned char vol[64];
  const unsigned char expected[] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                    0x20, 0x00, 0xC8, 0x88, 0xF5, 0x30, 0x60,
                                    0xFA, 0x51, 0x68, 0x43, 0xC1, 0x41, 0x80};
  ASSERT_EQ(quicktime_mpeg4_write_vol(vol, 720, 480, 60000, 30000.0 / 1001), (int)sizeof(expected));
  EXPECT_EQ(Bytes(vol, vol + sizeof(expected)), Bytes(expected, expected + sizeof(expected)));
  EXPECT_TRUE(quicktime_mpeg4_has_vol(vol));
  vol[7] = 0x21;
  EXPECT_FALSE(quicktime_mpeg4_has_vol(vol));
}

TEST(Mpeg4Headers, IntraVopsOfTheMpeg4CodesOnly)
{
  struct Case {
    Bytes data;
    const char *fourcc;
    int key;
  };
  const Bytes intra = {0, 0, 1, 0xb3, 0, 0, 0, 1, 0xb6, 0x10, 0, 0};
  const Bytes inter = {0, 0, 1, 0xb6, 0x50, 0, 0};
  const Case cases[] = {
      {intra, "DIVX", 1},
      {intra, "mp4v", 1},
      {intra, "KT60", 1},
      {inter, "mp4v", 0},
      {intra, "XVID", 0},
      {{0, 0, 1, 0xb6, 0}, "mp4v", 0},  // cut short
      {{0, 0, 1, 0xb3, 0, 0}, "DIVX", 0},
  };
  for(const Case &c : cases)
    EXPECT_EQ(quicktime_mpeg4_is_key(c.data.data(), (long)c.data.size(), c.fourcc), c.key)
        << c.fourcc << " " << c.data.size();
}

// ----- decoding movies ffmpeg made -----

struct InterCase {
  const char *name;
  const char *args;  // codec options of ffmpeg
  const char *size;
  const char *pix_fmt;  // what the codec decodes to
  // The model decoded into here: the decoder's own, or 4:4:4 for 4:1:0
  // pictures, whose chroma is then each sample of ffmpeg's repeated over
  // 4 x 4 pixels.
  int model;
  int cpus = 1;  // decoding threads
};

void PrintTo(const InterCase &c, std::ostream *out) { *out << c.name; }

const char *const kH264 = "-c:v libx264 -preset ultrafast -bf 0 -g 5";

const InterCase inter_cases[] = {
    {"h264", kH264, "48x32", "yuv420p", GX_YUV420P},
    {"mp4v", "-c:v mpeg4 -g 5", "48x32", "yuv420p", GX_YUV420P},
    {"divx", "-c:v mpeg4 -g 5 -tag:v DIVX", "48x32", "yuv420p", GX_YUV420P},
    {"xvid", "-c:v mpeg4 -g 5 -tag:v XVID", "48x32", "yuv420p", GX_YUV420P},
    {"dx50", "-c:v mpeg4 -g 5 -tag:v DX50", "48x32", "yuv420p", GX_YUV420P},
    {"div3", "-c:v msmpeg4 -g 5 -tag:v DIV3", "48x32", "yuv420p", GX_YUV420P},
    {"mp42", "-c:v msmpeg4v2 -g 5 -tag:v MP42", "48x32", "yuv420p", GX_YUV420P},
    {"h263", "-c:v h263 -g 5", "128x96", "yuv420p", GX_YUV420P},
    {"svq1", "-c:v svq1 -g 5", "64x32", "yuv410p", GX_YUV444P},
    {"h264_444", kH264, "48x32", "yuv444p", GX_YUV444P},
    {"h264_422", kH264, "48x32", "yuv422p", GX_YUV422P},
    // A size that is not a whole number of macroblocks.
    {"h264_odd_size", kH264, "40x24", "yuv420p", GX_YUV420P},
    // Every frame a keyframe: the movie has no keyframe table.
    {"mp4v_intra_only", "-c:v mpeg4 -g 1", "48x32", "yuv420p", GX_YUV420P},
    {"h264_sliced", "-c:v libx264 -preset ultrafast -bf 0 -g 5 -x264-params slices=4", "64x64",
     "yuv420p", GX_YUV420P, 4},
};

const int kDecodeFrames = 16;

class InterDecode : public ::testing::TestWithParam<InterCase> {
 protected:
  void SetUp() override
  {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    const InterCase &c = GetParam();
    sscanf(c.size, "%dx%d", &width, &height);
    movie = dir.file("made.mov");
    ASSERT_TRUE(ffmpeg(std::string("-f lavfi -i testsrc=size=") + c.size + ":rate=25 -frames:v " +
                           std::to_string(kDecodeFrames) + " " + c.args + " -pix_fmt " + c.pix_fmt +
                           " -strict -2 -f mov",
                       movie));
    std::string raw = dir.file("made.yuv");
    ASSERT_TRUE(
        ffmpeg("-i " + vztest::shell_quote(movie) + " -fps_mode passthrough -f rawvideo", raw));
    Bytes all;
    ASSERT_TRUE(vztest::read_file(raw, all));
    std::string format = c.pix_fmt;
    bool expand = format == "yuv410p";
    int sx = expand ? 2 : format == "yuv444p" ? 0 : 1;
    int sy = expand ? 2 : format == "yuv420p" ? 1 : 0;
    int in_cw = (width + (1 << sx) - 1) >> sx, in_ch = (height + (1 << sy) - 1) >> sy;
    size_t in_size = (size_t)width * height + 2 * (size_t)in_cw * in_ch;
    ASSERT_EQ(all.size(), in_size * kDecodeFrames);
    if(c.model == GX_YUV444P) {
      chroma_w = width;
      chroma_h = height;
    } else {
      chroma_w = in_cw;
      chroma_h = in_ch;
    }
    frame_size = (size_t)width * height + 2 * (size_t)chroma_w * chroma_h;
    for(int i = 0; i < kDecodeFrames; i++) {
      const uint8_t *in = &all[i * in_size];
      if(!expand) {
        reference.emplace_back(in, in + in_size);
        continue;
      }
      Bytes frame(in, in + width * height);
      for(int plane = 0; plane < 2; plane++) {
        const uint8_t *chroma = in + width * height + plane * in_cw * in_ch;
        for(int y = 0; y < height; y++)
          for(int x = 0; x < width; x++) frame.push_back(chroma[(y >> sy) * in_cw + (x >> sx)]);
      }
      reference.push_back(frame);
    }
  }

  // Decodes the frame at the track's position.
  Bytes decode(quicktime_t *file)
  {
    Bytes frame(frame_size, 0x55);
    unsigned char *rows[3] = {&frame[0], &frame[width * height],
                              &frame[width * height + chroma_w * chroma_h]};
    EXPECT_EQ(quicktime_decode_video(file, rows, 0), 0);
    return frame;
  }

  vztest::TempDir dir;
  std::string movie;
  int width = 0, height = 0, chroma_w = 0, chroma_h = 0;
  size_t frame_size = 0;
  std::vector<Bytes> reference;
};

TEST_P(InterDecode, SequentialAndJumpsMatchFfmpeg)
{
  CaptureOutput quiet;  // "MP42" is not in the registry
  quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(quicktime_video_length(file, 0), kDecodeFrames);
  if(!file->vtracks[0].codec && std::string(GetParam().name) == "mp42") {
    // Its initialiser is there for callers that name the codec.
    quicktime_video_map_t *map = &file->vtracks[0];
    map->codec = (quicktime_codec_t *)calloc(1, sizeof(quicktime_codec_t));
    quicktime_codec_defaults(map->codec);
    quicktime_init_codec_div3v2(map);
  }
  ASSERT_TRUE(quicktime_supported_video(file, 0));
  quicktime_set_cpus(file, GetParam().cpus);
  quicktime_set_cmodel(file, GetParam().model);
  for(int i = 0; i < kDecodeFrames; i++) ASSERT_EQ(decode(file), reference[i]) << "frame " << i;

  // Random positions, backwards and forwards, and the same frame twice.
  std::mt19937 random(26);
  for(int n = 0; n < 100; n++) {
    int frame = (int)(random() % kDecodeFrames);
    quicktime_set_video_position(file, frame, 0);
    ASSERT_EQ(decode(file), reference[frame]) << "jump " << n << " to " << frame;
    if(n % 10 == 0) {
      quicktime_set_video_position(file, frame, 0);
      ASSERT_EQ(decode(file), reference[frame]) << "again " << frame;
    }
  }
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Codecs, InterDecode, ::testing::ValuesIn(inter_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ffmpeg's 4:2:0 pictures of MOVIE, each frame as it was stored, one after
// another in ALL.
bool ffmpeg_pictures(const vztest::TempDir &dir, const std::string &movie, Bytes &all)
{
  std::string raw = dir.file("pictures.yuv");
  return ffmpeg("-i " + vztest::shell_quote(movie) +
                    " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p",
                raw) &&
         vztest::read_file(raw, all);
}

// Stepping back inside a GOP comes from the cache the jump filled; a jump
// out of the cached span resets it.
TEST(DecodeCache, BackwardStepsComeFromTheCache)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string movie = dir.file("gop.mov");
  ASSERT_TRUE(
      ffmpeg("-f lavfi -i testsrc=size=32x32:rate=25 -frames:v 40 -c:v libx264 -preset ultrafast "
             "-bf 0 -g 10 -keyint_min 10 -sc_threshold 0 -pix_fmt yuv420p -f mov",
             movie));
  Bytes all;
  ASSERT_TRUE(ffmpeg_pictures(dir, movie, all));
  const size_t size = 32 * 32 * 3 / 2;
  ASSERT_EQ(all.size(), size * 40);

  quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_set_cmodel(file, GX_YUV420P);
  quicktime_cache_t *cache = file->vtracks[0].frame_cache;
  auto decode_at = [&](int frame) {
    Bytes out(size);
    unsigned char *rows[3] = {&out[0], &out[1024], &out[1024 + 256]};
    quicktime_set_video_position(file, frame, 0);
    EXPECT_EQ(quicktime_decode_video(file, rows, 0), 0);
    EXPECT_EQ(out, Bytes(all.begin() + frame * size, all.begin() + (frame + 1) * size)) << frame;
  };
  // A jump to 29 decodes from keyframe 20 and keeps 21 ... 29.
  decode_at(29);
  for(int i = 21; i <= 29; i++) EXPECT_TRUE(quicktime_has_frame(cache, i)) << i;
  EXPECT_FALSE(quicktime_has_frame(cache, 20));
  int64_t usage = quicktime_memory_usage(file);
  EXPECT_GE(usage, 9 * (int64_t)size);
  // Steps back come from the cache: nothing is added.
  decode_at(28);
  decode_at(25);
  EXPECT_EQ(file->vtracks[0].frame_cache->total, 9);
  // A jump out of the cached span resets the cache.
  decode_at(5);
  EXPECT_FALSE(quicktime_has_frame(cache, 29));
  for(int i = 1; i <= 5; i++) EXPECT_TRUE(quicktime_has_frame(cache, i)) << i;
  EXPECT_EQ(quicktime_memory_usage(file), usage) << "buffers are kept after a reset";
  // A jump forwards within the GOP goes on from the last frame decoded.
  decode_at(10);
  for(int i = 7; i <= 10; i++) EXPECT_TRUE(quicktime_has_frame(cache, i)) << i;
  EXPECT_FALSE(quicktime_has_frame(cache, 6));
  EXPECT_FALSE(quicktime_has_frame(cache, 5));
  // A jump back to a keyframe just before a cached span keeps the span and
  // decodes from the keyframe before the target.
  decode_at(29);
  decode_at(20);
  for(int i = 11; i <= 29; i++) EXPECT_TRUE(quicktime_has_frame(cache, i)) << i;
  quicktime_close(file);
}

// A window of the picture (a corner, a part away from the corner, the whole
// scaled down) is the whole decoded frame converted with that window, in
// each planar model the decoder gives, asked for again of the frame the
// stream holds.
TEST(InterDecoding, WindowsOfThePicture)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const int w = 48, h = 32;
  const struct {
    const char *pix_fmt;
    int model;
  } models[] = {{"yuv420p", GX_YUV420P}, {"yuv422p", GX_YUV422P}, {"yuv444p", GX_YUV444P}};
  const struct {
    const char *name;
    int x, y, in_w, in_h, out_w, out_h;
  } windows[] = {
      {"top left corner", 0, 0, 24, 16, 24, 16},
      {"part away from the corner", 8, 6, 16, 12, 16, 12},
      {"whole scaled down", 0, 0, w, h, 24, 16},
  };
  // Planes of a picture of W x H with room for every model.
  struct Planes {
    Bytes y, u, v;
    std::vector<unsigned char *> rows;
    explicit Planes(int width, int height)
        : y(width * height, 0x55), u(width * height, 0x55), v(width * height, 0x55)
    {
      for(int i = 0; i < height; i++) rows.push_back(&y[i * width]);
      rows[1] = &u[0];
      rows[2] = &v[0];
    }
  };
  for(const auto &m : models) {
    SCOPED_TRACE(m.pix_fmt);
    vztest::TempDir dir;
    std::string movie = dir.file("window.mov");
    ASSERT_TRUE(ffmpeg(std::string("-f lavfi -i testsrc=size=48x32:rate=25 -frames:v 4 ") + kH264 +
                           " -pix_fmt " + m.pix_fmt + " -f mov",
                       movie));
    quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    quicktime_set_cmodel(file, m.model);
    Planes whole(w, h);
    quicktime_set_video_position(file, 2, 0);
    ASSERT_EQ(quicktime_decode_video(file, whole.rows.data(), 0), 0);
    // Whole rows and planes as the caller's layout has them: the input
    // rows of the expected conversion.
    std::vector<unsigned char *> whole_rows(h);
    for(int i = 0; i < h; i++) whole_rows[i] = &whole.y[i * w];
    for(const auto &c : windows) {
      SCOPED_TRACE(c.name);
      Planes expected(c.out_w, c.out_h), got(c.out_w, c.out_h);
      cmodel_transfer(expected.rows.data(), whole_rows.data(), &expected.y[0], &expected.u[0],
                      &expected.v[0], &whole.y[0], &whole.u[0], &whole.v[0], c.x, c.y, c.in_w,
                      c.in_h, 0, 0, c.out_w, c.out_h, m.model, m.model, 0, w, c.out_w);
      quicktime_set_window(file, c.x, c.y, c.in_w, c.in_h, c.out_w, c.out_h);
      quicktime_set_video_position(file, 2, 0);
      ASSERT_EQ(quicktime_decode_video(file, got.rows.data(), 0), 0);
      EXPECT_EQ(got.y, expected.y);
      EXPECT_EQ(got.u, expected.u);
      EXPECT_EQ(got.v, expected.v);
      quicktime_set_window(file, 0, 0, 0, 0, 0, 0);
    }
    quicktime_close(file);
  }
}

// ----- pictures a decoder gives back in another order -----

// Movies with B-frames (H.264 as ffmpeg makes it by default, and MPEG-4 in
// closed groups of pictures): their frames are stored in decoding order,
// and the decoder gives their pictures frames late in presentation order. Frame N read here is
// ffmpeg's N-th picture, however it is reached; with the cache and without it.
struct ReorderCase {
  const char *name;
  const char *args;  // codec options of ffmpeg
};

void PrintTo(const ReorderCase &c, std::ostream *out) { *out << c.name; }

const ReorderCase reorder_cases[] = {
    {"h264", "-c:v libx264 -bf 3 -sc_threshold 0"},
    {"mp4v", "-c:v mpeg4 -bf 2 -flags +cgop -sc_threshold 1000000000"},
};

class ReorderedDecode : public ::testing::TestWithParam<ReorderCase> {
 protected:
  static constexpr int kWidth = 64, kHeight = 48, kFrames = 60, kKeyInterval = 12;
  static constexpr size_t kSize = kWidth * kHeight * 3 / 2;

  void SetUp() override
  {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    movie = dir.file("reordered.mov");
    ASSERT_TRUE(
        ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " + std::to_string(kFrames) +
                   " " + GetParam().args + " -g " + std::to_string(kKeyInterval) + " -keyint_min " +
                   std::to_string(kKeyInterval) + " -pix_fmt yuv420p -movflags +faststart -f mov",
               movie));
    Bytes all;
    ASSERT_TRUE(ffmpeg_pictures(dir, movie, all));
    ASSERT_EQ(all.size(), kSize * kFrames);
    for(int i = 0; i < kFrames; i++)
      reference.emplace_back(all.begin() + i * kSize, all.begin() + (i + 1) * kSize);
  }

  // The movie opened for 4:2:0 reads, with its track's cache or without one.
  quicktime_t *open(bool cached)
  {
    quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
    if(!file) return nullptr;
    quicktime_set_cmodel(file, GX_YUV420P);
    if(!cached) {
      quicktime_delete_cache(file->vtracks[0].frame_cache);
      file->vtracks[0].frame_cache = nullptr;
    }
    return file;
  }

  // Reads frame N of FILE: it must be ffmpeg's picture N.
  ::testing::AssertionResult reads(quicktime_t *file, int n)
  {
    Bytes frame(kSize, 0x55);
    unsigned char *rows[3] = {&frame[0], &frame[kWidth * kHeight],
                              &frame[kWidth * kHeight * 5 / 4]};
    quicktime_set_video_position(file, n, 0);
    int result = quicktime_decode_video(file, rows, 0);
    if(result != 0) return ::testing::AssertionFailure() << "frame " << n << " gives " << result;
    if(frame != reference[n])
      return ::testing::AssertionFailure() << "frame " << n << " is not ffmpeg's picture " << n;
    return ::testing::AssertionSuccess();
  }

  vztest::TempDir dir;
  std::string movie;
  std::vector<Bytes> reference;
};

TEST_P(ReorderedDecode, ForwardsAndBackwardsMatchFfmpeg)
{
  for(bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "cached" : "no cache");
    quicktime_t *file = open(cached);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(quicktime_video_length(file, 0), kFrames);
    ASSERT_TRUE(quicktime_has_keyframes(file, 0));
    for(int i = 0; i < kFrames; i++) ASSERT_TRUE(reads(file, i)) << "forwards";
    for(int i = kFrames - 1; i >= 0; i--) ASSERT_TRUE(reads(file, i)) << "backwards";
    quicktime_close(file);
  }
}

TEST_P(ReorderedDecode, JumpsMatchFfmpeg)
{
  const struct {
    const char *name;
    std::vector<int> frames;  // read one after the other
  } cases[] = {
      {"to a keyframe and on", {24, 25, 26}},
      {"just after a keyframe", {25}},
      {"the last frame", {kFrames - 1}},
      {"frame 0 after the last", {kFrames - 1, 0}},
      {"the last frames from a jump", {kFrames - 3, kFrames - 2, kFrames - 1}},
      {"forwards inside a group", {13, 19, 20}},
      {"forwards past a keyframe", {20, 30}},
      {"back across a keyframe", {26, 23}},
      {"the same frame again", {30, 30, 31}},
      {"back to the keyframe of the group", {29, 24}},
  };
  for(bool cached : {true, false}) {
    for(const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (cached ? ", cached" : ", no cache"));
      quicktime_t *file = open(cached);
      ASSERT_NE(file, nullptr);
      for(int n : c.frames) ASSERT_TRUE(reads(file, n));
      quicktime_close(file);
    }
  }
}

// The movie cut short inside a frame of its third group of pictures: the
// groups before it decode as before, a frame of that group whose picture
// needs a stored frame that is not there is reported missing, never given
// as another picture, and the frames after the group are missing.
TEST_P(ReorderedDecode, CutShortMovie)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  std::vector<Packet> packets = ffprobe_packets(movie, 0);
  ASSERT_EQ(packets.size(), (size_t)kFrames);
  Bytes data;
  ASSERT_TRUE(vztest::read_file(movie, data));
  const int kCut = 2 * kKeyInterval + 6;
  data.resize(packets[kCut].pos + packets[kCut].size / 2);
  std::string cut = dir.file("cut.mov");
  ASSERT_TRUE(vztest::write_file(cut, data.data(), data.size()));
  quicktime_t *file = quicktime_open(cut.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_set_cmodel(file, GX_YUV420P);
  int missing_in_group = 0;
  for(int i = 0; i < kFrames; i++) {
    Bytes frame(kSize);
    unsigned char *rows[3] = {&frame[0], &frame[kWidth * kHeight],
                              &frame[kWidth * kHeight * 5 / 4]};
    CaptureOutput quiet;
    int result = quicktime_decode_video(file, rows, 0);
    quiet.finish();
    bool in_cut_group = i >= 2 * kKeyInterval && i < 3 * kKeyInterval;
    if(i < 2 * kKeyInterval || (in_cut_group && result == 0)) {
      EXPECT_EQ(result, 0) << i;
      EXPECT_TRUE(frame == reference[i]) << i;
    } else {
      EXPECT_EQ(result, -1) << i;
      missing_in_group += in_cut_group;
    }
  }
  EXPECT_GT(missing_in_group, 0);
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ReorderedDecode, ::testing::ValuesIn(reorder_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A long H.264 movie with B-frames whose stored frames after the fourth
// are damaged (zeroed): the decoder gives no picture for them. A read of a
// damaged frame gives up once its picture is later than a decoder holds
// one back; it fed the decoder the whole rest of the track instead, so a
// read cost time growing with the track's length (a few thousand damaged
// frames took minutes to read 24 frames of).
TEST(ReorderedDecodeCost, DamagedFramesCostAFewPacketsARead)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  const int kFrames = 3000, kRead = 24, kSize = 32 * 32 * 3 / 2;
  vztest::TempDir dir;
  std::string movie = dir.file("damaged.mov");
  ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=32x32:rate=25 -frames:v " +
                         std::to_string(kFrames) +
                         " -c:v libx264 -preset ultrafast -bf 3 -g 3000 -pix_fmt yuv420p -f mov",
                     movie));
  std::vector<Packet> packets = ffprobe_packets(movie, 0);
  ASSERT_EQ(packets.size(), (size_t)kFrames);
  Bytes data;
  ASSERT_TRUE(vztest::read_file(movie, data));
  for(int i = 4; i < kFrames; i++) std::fill_n(data.begin() + packets[i].pos, packets[i].size, 0);
  ASSERT_TRUE(vztest::write_file(movie, data.data(), data.size()));
  quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_set_cmodel(file, GX_YUV420P);
  Bytes frame(kSize);
  unsigned char *rows[3] = {&frame[0], &frame[32 * 32], &frame[32 * 32 * 5 / 4]};
  int64_t before = quicktime_ffmpeg_packets_sent();
  int pictures = 0;
  {
    CaptureOutput quiet;
    for(int i = 0; i < kRead; i++) {
      quicktime_set_video_position(file, i, 0);
      pictures += quicktime_decode_video(file, rows, 0) == 0;
    }
    quiet.finish();
  }
  int64_t sent = quicktime_ffmpeg_packets_sent() - before;
  EXPECT_GE(pictures, 1);
  EXPECT_LT(pictures, kRead);
  // About the frames read and as many again as a decoder can hold back.
  EXPECT_LE(sent, 2 * kRead + 64);
  quicktime_close(file);
}

// ----- movies written here -----

// Planar 4:2:0 frames of W x H.
struct Yuv {
  int width, height;
  std::vector<Bytes> frames;
  size_t luma() const { return (size_t)width * height; }
};

// Moving test pictures from ffmpeg, or noise that does not compress.
Yuv test_frames(const vztest::TempDir &dir, int width, int height, int count, bool noise = false)
{
  Yuv yuv{width, height, {}};
  size_t size = (size_t)width * height * 3 / 2;
  if(noise) {
    uint32_t state = 2463534242u;
    for(int i = 0; i < count; i++) {
      Bytes frame(size);
      for(auto &byte : frame) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = (uint8_t)state;
      }
      yuv.frames.push_back(frame);
    }
    return yuv;
  }
  std::string raw = dir.file("source.yuv");
  EXPECT_TRUE(ffmpeg("-f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
                         std::to_string(height) + ":rate=25 -frames:v " + std::to_string(count) +
                         " -pix_fmt yuv420p -f rawvideo",
                     raw));
  Bytes all;
  vztest::read_file(raw, all);
  for(size_t at = 0; at + size <= all.size(); at += size)
    yuv.frames.emplace_back(all.begin() + at, all.begin() + at + size);
  EXPECT_EQ((int)yuv.frames.size(), count);
  return yuv;
}

// Luma PSNR of B against A, both frames of YUV.
double luma_psnr(const Yuv &yuv, const Bytes &a, const Bytes &b)
{
  double error = 0;
  for(size_t i = 0; i < yuv.luma(); i++) error += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
  if(error == 0) return 99;
  return 10 * log10(255.0 * 255.0 * yuv.luma() / error);
}

struct Setting {
  const char *key;
  int value;
};

// Writes the frames through the codec FOURCC; the results of the encode
// calls.
std::vector<int> write_movie(const std::string &path, const char *fourcc, const Yuv &yuv,
                             std::vector<Setting> settings = {}, int cpus = 1)
{
  std::vector<int> results;
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  if(!file) return results;
  quicktime_set_cpus(file, cpus);
  quicktime_set_video(file, 1, yuv.width, yuv.height, 25, fourcc);
  for(const Setting &setting : settings) quicktime_set_parameter(file, setting.key, &setting.value);
  quicktime_set_cmodel(file, GX_YUV420P);
  for(const Bytes &frame : yuv.frames) {
    Bytes copy = frame;
    unsigned char *rows[3] = {&copy[0], &copy[yuv.luma()], &copy[yuv.luma() * 5 / 4]};
    results.push_back(quicktime_encode_video(file, rows, 0));
  }
  EXPECT_EQ(quicktime_close(file), 0);
  return results;
}

// ffmpeg's decode of the movie at PATH as planar 4:2:0 frames.
std::vector<Bytes> ffmpeg_decode(const vztest::TempDir &dir, const std::string &path,
                                 const Yuv &yuv)
{
  std::vector<Bytes> frames;
  std::string raw = dir.file("decoded.yuv");
  // The samples as stored: H.264 streams say they use the full range, which
  // ffmpeg would otherwise squeeze into the video range on the way out.
  if(!ffmpeg("-i " + vztest::shell_quote(path) +
                 " -fps_mode passthrough -vf scale=in_range=full:out_range=full -pix_fmt yuv420p "
                 "-f rawvideo",
             raw))
    return frames;
  Bytes all;
  vztest::read_file(raw, all);
  size_t size = yuv.luma() * 3 / 2;
  for(size_t at = 0; at + size <= all.size(); at += size)
    frames.emplace_back(all.begin() + at, all.begin() + at + size);
  return frames;
}

// Our own decode of every frame of the movie at PATH.
std::vector<Bytes> own_decode(const std::string &path, const Yuv &yuv)
{
  std::vector<Bytes> frames;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if(!file) return frames;
  quicktime_set_cmodel(file, GX_YUV420P);
  for(long i = 0; i < quicktime_video_length(file, 0); i++) {
    Bytes frame(yuv.luma() * 3 / 2);
    unsigned char *rows[3] = {&frame[0], &frame[yuv.luma()], &frame[yuv.luma() * 5 / 4]};
    EXPECT_EQ(quicktime_decode_video(file, rows, 0), 0) << i;
    frames.push_back(frame);
  }
  quicktime_close(file);
  return frames;
}

struct EncodeCase {
  const char *name;
  const char *fourcc;
  int width, height;
  const char *codec_name;  // as ffprobe names it
  bool ffmpeg_reads;       // false for the two-stream codes of this library only
  int cpus = 1;            // encoding threads
};

void PrintTo(const EncodeCase &c, std::ostream *out) { *out << c.name; }

const EncodeCase encode_cases[] = {
    {"avc1", "avc1", 64, 48, "h264", true},
    {"avc1_odd_size", "avc1", 40, 24, "h264", true},
    {"avc1_four_cpus", "avc1", 64, 64, "h264", true, 4},
    {"kt64", "KT64", 64, 48, "", false},
    {"mp4v", "mp4v", 64, 48, "mpeg4", true},
    {"xvid", "XVID", 64, 48, "mpeg4", true},
    {"dx50", "DX50", 64, 48, "mpeg4", true},
    {"kt60", "KT60", 64, 48, "", false},
    {"div3", "DIV3", 64, 48, "msmpeg4v3", true},
    {"h263", "h263", 128, 96, "h263", true},
};

class InterEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(InterEncode, WrittenMoviesDecodeInFfmpegAndHere)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  const EncodeCase &c = GetParam();
  vztest::TempDir dir;
  const int count = 10;
  Yuv yuv = test_frames(dir, c.width, c.height, count);
  std::string path = dir.file("written.mov");
  CaptureOutput quiet;  // the encoders' notes
  std::vector<int> results = write_movie(path, c.fourcc, yuv, {}, c.cpus);
  quiet.finish();
  EXPECT_EQ(results, std::vector<int>(count, 0));

  std::vector<Bytes> ours = own_decode(path, yuv);
  ASSERT_EQ((int)ours.size(), count);
  for(int i = 0; i < count; i++)
    EXPECT_GT(luma_psnr(yuv, yuv.frames[i], ours[i]), 28) << "frame " << i;

  // Jumps (for the two-stream codes, within each stream) give the frames
  // of sequential decoding.
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_set_cmodel(file, GX_YUV420P);
  std::mt19937 random(60);
  for(int n = 0; n < 30; n++) {
    int frame = (int)(random() % count);
    Bytes out(yuv.luma() * 3 / 2);
    unsigned char *rows[3] = {&out[0], &out[yuv.luma()], &out[yuv.luma() * 5 / 4]};
    quicktime_set_video_position(file, frame, 0);
    EXPECT_EQ(quicktime_decode_video(file, rows, 0), 0);
    EXPECT_EQ(out, ours[frame]) << "jump to " << frame;
  }
  // A frame asked for again after the one behind it is the same picture:
  // a step back for the one-stream codes, and for the two-stream codes the
  // picture its own stream still holds while the other stream decoded.
  for(int frame = 0; frame + 1 < count; frame++)
    for(int step : {frame, frame + 1, frame}) {
      Bytes out(yuv.luma() * 3 / 2);
      unsigned char *rows[3] = {&out[0], &out[yuv.luma()], &out[yuv.luma() * 5 / 4]};
      quicktime_set_video_position(file, step, 0);
      EXPECT_EQ(quicktime_decode_video(file, rows, 0), 0);
      EXPECT_EQ(out, ours[step]) << "frame " << step << " around " << frame;
    }
  // Positions before the first frame are refused.
  {
    Bytes out(yuv.luma() * 3 / 2);
    unsigned char *rows[3] = {&out[0], &out[yuv.luma()], &out[yuv.luma() * 5 / 4]};
    quicktime_set_video_position(file, -3, 0);
    EXPECT_EQ(quicktime_decode_video(file, rows, 0), -1);
  }
  quicktime_close(file);
  if(!c.ffmpeg_reads) return;
  if(std::string(c.fourcc) == "mp4v" || std::string(c.fourcc) == "avc1") {
    EXPECT_NE(ffprobe_stream_field(path, 0, "extradata_size"), "0") << "esds or avcC";
  }

  EXPECT_EQ(ffprobe_stream_field(path, 0, "codec_name"), c.codec_name);
  std::string counted;
  vztest::run_command(
      "ffprobe -v error -count_frames -select_streams 0 -show_entries stream=nb_read_frames "
      "-of default=nw=1:nk=1 " +
          vztest::shell_quote(path),
      &counted);
  EXPECT_EQ(counted, std::to_string(count) + "\n");
  std::vector<Bytes> theirs = ffmpeg_decode(dir, path, yuv);
  ASSERT_EQ((int)theirs.size(), count);
  // ffmpeg's decode and ours are the same pictures.
  for(int i = 0; i < count; i++) EXPECT_EQ(theirs[i], ours[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Codecs, InterEncode, ::testing::ValuesIn(encode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every stored H.264 frame is NAL units behind 4-byte lengths, the avcC
// holds the first SPS and PPS, and a frame larger than the first packet
// buffer (noise at the finest quantiser) is stored whole.
TEST(H264Writing, LengthPrefixedNalsAndAvcc)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  Yuv yuv = test_frames(dir, 16, 16, 4, true);
  std::string path = dir.file("noise.mov");
  EXPECT_EQ(write_movie(path, "avc1", yuv, {{"h264_quantizer", 1}}), std::vector<int>(4, 0));

  Bytes data;
  ASSERT_TRUE(vztest::read_file(path, data));
  Atom avcc = find_atom(data, "moov/trak/mdia/minf/stbl/stsd");
  ASSERT_TRUE(avcc.found);
  size_t at = avcc.start;
  while(at + 4 < data.size() && memcmp(&data[at], "avcC", 4)) at++;
  ASSERT_LT(at + 12, data.size());
  const uint8_t *config = &data[at + 4];
  EXPECT_EQ(config[0], 0x01);
  EXPECT_EQ(config[1], 0x4D) << "Main profile";
  EXPECT_EQ(config[2], 0x40);
  EXPECT_EQ(config[4], 0xFF);
  EXPECT_EQ(config[5], 0xE1);
  EXPECT_EQ(config[8] & 0x1f, 7) << "an SPS";
  EXPECT_NE(ffprobe_stream_field(path, 0, "extradata_size"), "0");

  std::vector<Packet> packets = ffprobe_packets(path, 0);
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_GT(packets[0].size, 3 * 16 * 16) << "larger than the first packet buffer";
  for(const Packet &packet : packets) {
    int64_t offset = 0;
    while(offset + 4 <= packet.size) offset += 4 + be32(data, packet.pos + offset);
    EXPECT_EQ(offset, packet.size) << "NAL lengths cover the sample at " << packet.pos;
  }
  std::vector<Bytes> theirs = ffmpeg_decode(dir, path, yuv);
  ASSERT_EQ(theirs.size(), 4u);
  for(int i = 0; i < 4; i++) EXPECT_GT(luma_psnr(yuv, yuv.frames[i], theirs[i]), 45) << i;
}

// The MPEG-4 bit rate setting is in bits per second.
TEST(Mpeg4Writing, BitRateInBitsPerSecond)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  Yuv yuv = test_frames(dir, 128, 96, 25);
  auto total = [&](int bitrate) {
    std::string path = dir.file("rate" + std::to_string(bitrate) + ".mov");
    EXPECT_EQ(write_movie(path, "mp4v", yuv, {{"ffmpeg_bitrate", bitrate}}),
              std::vector<int>(25, 0));
    int64_t bytes = 0;
    for(const Packet &packet : ffprobe_packets(path, 0)) bytes += packet.size;
    return bytes;
  };
  // Bit rates taken as thousands of bits per second would both end at the
  // coarsest quantiser and give movies of one size.
  int64_t low = total(50000), high = total(1000000);
  EXPECT_GT(high, 2 * low) << low;
}

// Tracks whose encoder is missing or refuses the frame size write nothing
// and say why, frame after frame.
TEST(InterWriting, EncodersThatCannotStartFailEveryFrame)
{
  struct Case {
    const char *fourcc;
    int width, height;
    const char *message;
  };
  const Case cases[] = {
      {"h263", 48, 48, "avcodec_open failed"},  // not an H.263 picture size
      {"SVQ3", 64, 48, "avcodec_find_encoder returned NULL"},
  };
  vztest::TempDir dir;
  for(const Case &c : cases) {
    Yuv yuv = test_frames(dir, c.width, c.height, 3, true);
    std::string path = dir.file(std::string(c.fourcc) + ".mov");
    CaptureOutput capture;
    std::vector<int> results = write_movie(path, c.fourcc, yuv);
    std::string said = capture.finish();
    EXPECT_EQ(results, std::vector<int>(3, 1)) << c.fourcc;
    int times = 0;
    for(size_t at = said.find(c.message); at != std::string::npos;
        at = said.find(c.message, at + 1))
      times++;
    EXPECT_EQ(times, 3) << c.fourcc << ": " << said;
    quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(quicktime_video_length(file, 0), 0) << c.fourcc;
    quicktime_close(file);
  }
}

// Tracks closed without frames still get the decoder set-up data their
// codec builds at the end.
TEST(InterWriting, EmptyTracksGetTheirSetUpData)
{
  vztest::TempDir dir;
  Yuv none{64, 48, {}};
  std::string avc1 = dir.file("avc1.mov"), mp4v = dir.file("mp4v.mov");
  EXPECT_TRUE(write_movie(avc1, "avc1", none).empty());
  EXPECT_TRUE(write_movie(mp4v, "mp4v", none).empty());

  quicktime_t *file = quicktime_open(avc1.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_stsd_table_t *desc = &file->vtracks[0].track->mdia.minf.stbl.stsd.table[0];
  ASSERT_GT(desc->avcc.data_size, 8);
  EXPECT_EQ((uint8_t)desc->avcc.data[0], 0x01);
  EXPECT_EQ(desc->avcc.data[8] & 0x1f, 7);
  EXPECT_EQ(quicktime_video_length(file, 0), 0);
  quicktime_close(file);

  file = quicktime_open(mp4v.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  desc = &file->vtracks[0].track->mdia.minf.stbl.stsd.table[0];
  const Bytes vos = {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5, 0x89, 0x13};
  ASSERT_GT(desc->esds.mpeg4_header_size, (int)vos.size() + 8);
  EXPECT_EQ(Bytes(desc->esds.mpeg4_header, desc->esds.mpeg4_header + vos.size()), vos);
  EXPECT_TRUE(quicktime_mpeg4_has_vol((const unsigned char *)desc->esds.mpeg4_header + vos.size()));
  EXPECT_STREQ(quicktime_get_info(file), "QuickTime 6.0 or greater");
  quicktime_close(file);
}

// A movie cut short: the frames still there decode as before, the missing
// ones are reported, and nothing is read past the end.
TEST(InterDecoding, TruncatedMovie)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string whole = dir.file("whole.mov"), cut = dir.file("cut.mov");
  ASSERT_TRUE(ffmpeg(
      "-f lavfi -i testsrc=size=32x32:rate=25 -frames:v 12 -c:v libx264 -preset ultrafast -bf 0 "
      "-g 4 -pix_fmt yuv420p -movflags +faststart -f mov",
      whole));
  Bytes data;
  ASSERT_TRUE(vztest::read_file(whole, data));
  std::vector<Packet> packets = ffprobe_packets(whole, 0);
  ASSERT_EQ(packets.size(), 12u);
  // Cut inside frame 6.
  data.resize(packets[6].pos + packets[6].size / 2);
  ASSERT_TRUE(vztest::write_file(cut, data.data(), data.size()));

  Yuv yuv{32, 32, {}};
  std::vector<Bytes> reference = own_decode(whole, yuv);
  ASSERT_EQ(reference.size(), 12u);
  quicktime_t *file = quicktime_open(cut.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_set_cmodel(file, GX_YUV420P);
  for(int i = 0; i < 12; i++) {
    Bytes frame(32 * 32 * 3 / 2);
    unsigned char *rows[3] = {&frame[0], &frame[1024], &frame[1280]};
    CaptureOutput quiet;
    int result = quicktime_decode_video(file, rows, 0);
    quiet.finish();
    if(i < 6) {
      EXPECT_EQ(result, 0) << i;
      EXPECT_EQ(frame, reference[i]) << i;
    } else {
      EXPECT_EQ(result, -1) << i;
    }
  }
  quicktime_close(file);
}

// Eight 32x32 H.264 frames, keyframes four apart, as a movie at PATH, and
// its bytes.
bool eight_frame_movie(const std::string &path, Bytes &data)
{
  return ffmpeg(
             "-f lavfi -i testsrc=size=32x32:rate=25 -frames:v 8 -c:v libx264 -preset ultrafast "
             "-bf 0 -g 4 -pix_fmt yuv420p -movflags +faststart -f mov",
             path) &&
         vztest::read_file(path, data);
}

// The offset of the body of the first atom named TAG (just past its name);
// 0 when there is none.
size_t atom_body(const Bytes &data, const char *tag)
{
  auto found = std::search(data.begin(), data.end(), tag, tag + 4);
  return found == data.end() ? 0 : (size_t)(found - data.begin()) + 4;
}

// A frame whose stored size is more than the whole file holds: it is
// reported as missing, and the frames before it decode as before. Its
// size moves the frames after it in the chunk past the end too.
TEST(InterDecoding, FrameLargerThanTheFile)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string whole = dir.file("whole.mov"), patched = dir.file("patched.mov");
  Bytes data;
  ASSERT_TRUE(eight_frame_movie(whole, data));
  // The sample size table: version and flags, a common size of 0, the
  // count, then one size per frame.
  size_t table = atom_body(data, "stsz");
  ASSERT_NE(table, 0u);
  ASSERT_EQ(be32(data, table + 4), 0u);
  ASSERT_EQ(be32(data, table + 8), 8u);
  const int kBig = 3;
  for(uint32_t claim : {(uint32_t)data.size() + 1, (uint32_t)1 << 27}) {
    Bytes copy = data;
    movtest::set32(copy, table + 12 + 4 * kBig, claim);
    ASSERT_TRUE(vztest::write_file(patched, copy.data(), copy.size()));

    Yuv yuv{32, 32, {}};
    std::vector<Bytes> reference = own_decode(whole, yuv);
    ASSERT_EQ(reference.size(), 8u);
    quicktime_t *file = quicktime_open(patched.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(quicktime_frame_size(file, kBig, 0), (long)claim);
    quicktime_set_cmodel(file, GX_YUV420P);
    for(int i = 0; i < 8; i++) {
      Bytes frame(32 * 32 * 3 / 2);
      unsigned char *rows[3] = {&frame[0], &frame[1024], &frame[1280]};
      CaptureOutput quiet;
      int result = quicktime_decode_video(file, rows, 0);
      quiet.finish();
      if(i < kBig) {
        EXPECT_EQ(result, 0) << claim << " " << i;
        EXPECT_EQ(frame, reference[i]) << claim << " " << i;
      } else {
        EXPECT_EQ(result, -1) << claim << " " << i;
      }
    }
    quicktime_close(file);
  }
}

// A track whose times claim far more frames than it stores sizes for: the
// frames it stores decode as before, and a read past them fails at once
// rather than decoding the last stored frame again for every frame on the
// way there.
TEST(InterDecoding, FramesPastTheStoredSizesAreMissing)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string whole = dir.file("whole.mov"), patched = dir.file("patched.mov");
  Bytes data;
  ASSERT_TRUE(eight_frame_movie(whole, data));
  // The time table: version and flags, one entry of 8 frames.
  size_t table = atom_body(data, "stts");
  ASSERT_NE(table, 0u);
  ASSERT_EQ(be32(data, table + 4), 1u);
  ASSERT_EQ(be32(data, table + 8), 8u);
  const uint32_t kClaimed = 2000000;
  movtest::set32(data, table + 8, kClaimed);
  ASSERT_TRUE(vztest::write_file(patched, data.data(), data.size()));

  Yuv yuv{32, 32, {}};
  std::vector<Bytes> reference = own_decode(whole, yuv);
  ASSERT_EQ(reference.size(), 8u);
  quicktime_t *file = quicktime_open(patched.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_video_length(file, 0), (long)kClaimed);
  quicktime_set_cmodel(file, GX_YUV420P);
  auto decode = [&](int64_t n, Bytes &frame) {
    frame.assign(32 * 32 * 3 / 2, 0);
    unsigned char *rows[3] = {&frame[0], &frame[1024], &frame[1280]};
    quicktime_set_video_position(file, n, 0);
    CaptureOutput quiet;
    int result = quicktime_decode_video(file, rows, 0);
    quiet.finish();
    return result;
  };
  Bytes frame;
  for(int64_t n : {(int64_t)kClaimed - 1, (int64_t)8, (int64_t)100000})
    EXPECT_EQ(decode(n, frame), -1) << n;
  for(int i : {7, 2, 5}) {
    ASSERT_EQ(decode(i, frame), 0) << i;
    EXPECT_EQ(frame, reference[i]) << i;
  }
  quicktime_close(file);
}

}  // namespace
