// Inter-coded video through libavcodec and x264: movies ffmpeg makes decode
// here exactly as ffmpeg decodes them, sequentially and after jumps; the
// decoded-frame cache; movies written here are read back by ffprobe and
// decoded by ffmpeg.
#include <cmath>
#include <cstring>
#include <random>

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

// ----- MPEG-4 headers -----

TEST(Mpeg4Headers, VolHeaderBits)
{
  unsigned char vol[64];
  const unsigned char expected[] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC8, 0x88,
                                    0xF5, 0x30, 0x60, 0xFA, 0x51, 0x68, 0x43, 0xC1, 0x41, 0x80};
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
    {intra, "DIVX", 1}, {intra, "mp4v", 1},      {intra, "KT60", 1},
    {inter, "mp4v", 0}, {intra, "XVID", 0},      {{0, 0, 1, 0xb6, 0}, "mp4v", 0},  // cut short
    {{0, 0, 1, 0xb3, 0, 0}, "DIVX", 0},
  };
  for(const Case &c : cases)
    EXPECT_EQ(quicktime_mpeg4_is_key(c.data.data(), (long)c.data.size(), c.fourcc), c.key)
      << c.fourcc << " " << c.data.size();
}

// ----- decoding movies ffmpeg made -----

struct InterCase {
  const char *name;
  const char *args;     // codec options of ffmpeg
  const char *size;
  const char *pix_fmt;  // what the codec decodes to
  // The model decoded into here: the decoder's own (planar 4:2:0), or
  // 4:4:4 for 4:1:0 pictures, whose chroma is then each sample of
  // ffmpeg's repeated over 4 x 4 pixels.
  int model;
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
  // A size that is not a whole number of macroblocks.
  {"h264_odd_size", kH264, "40x24", "yuv420p", GX_YUV420P},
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
    ASSERT_TRUE(ffmpeg("-i " + vztest::shell_quote(movie) + " -fps_mode passthrough -f rawvideo", raw));
    Bytes all;
    ASSERT_TRUE(vztest::read_file(raw, all));
    int shift = std::string(c.pix_fmt) == "yuv410p" ? 2 : 1;
    int in_cw = (width + (1 << shift) - 1) >> shift, in_ch = (height + (1 << shift) - 1) >> shift;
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
      if(c.model != GX_YUV444P) {
        reference.emplace_back(in, in + in_size);
        continue;
      }
      Bytes frame(in, in + width * height);
      for(int plane = 0; plane < 2; plane++) {
        const uint8_t *chroma = in + width * height + plane * in_cw * in_ch;
        for(int y = 0; y < height; y++)
          for(int x = 0; x < width; x++) frame.push_back(chroma[(y >> shift) * in_cw + (x >> shift)]);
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

// Stepping back inside a GOP comes from the cache the jump filled; a jump
// out of the cached span resets it.
TEST(DecodeCache, BackwardStepsComeFromTheCache)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string movie = dir.file("gop.mov");
  ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=size=32x32:rate=25 -frames:v 40 -c:v libx264 -preset ultrafast "
                     "-bf 0 -g 10 -keyint_min 10 -sc_threshold 0 -pix_fmt yuv420p -f mov",
                     movie));
  std::string raw = dir.file("gop.yuv");
  ASSERT_TRUE(ffmpeg("-i " + vztest::shell_quote(movie) + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p", raw));
  Bytes all;
  ASSERT_TRUE(vztest::read_file(raw, all));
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

}  // namespace
