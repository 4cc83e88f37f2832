// Uncompressed, component YUV, run-length and PNG video: movies written
// here as QuickTime and as AVI decode bit-exactly in ffmpeg, and movies
// ffmpeg makes decode here as ffmpeg decodes them.
#include <cstring>
#include <functional>

#include "colormodels/colormodels.h"
#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// A frame in one of the library's colour models, with the row table the
// codecs take (plane starts for the planar models).
struct Frame {
  int width = 0, height = 0, model = 0;
  Bytes data;
  std::vector<unsigned char *> rows;
  Frame(int w, int h, int m) : width(w), height(h), model(m)
  {
    int pixel = cmodel_calculate_pixelsize(m);
    if(cmodel_is_planar(m)) {
      data.assign(cmodel_calculate_datasize(w, h, -1, m), 0);
      rows = {&data[0], &data[w * h], &data[w * h + w * h / 4]};
    } else {
      data.assign((size_t)w * h * pixel, 0);
      for(int i = 0; i < h; i++) rows.push_back(&data[(size_t)i * w * pixel]);
    }
  }
  unsigned char **table() { return rows.data(); }
};

// Bytes that differ from frame to frame and from pixel to pixel.
void fill_pattern(Bytes &data, int seed)
{
  uint32_t state = 2463534242u + seed * 7919u;
  for(auto &byte : data) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = (uint8_t)state;
  }
}

struct EncodeCase {
  const char *name;
  const char *fourcc;
  int depth;
  int model;            // the model the frames are handed in
  const char *pix_fmt;  // what ffmpeg is asked to decode to
  // What ffmpeg's decode of one of our input frames should be.
  std::function<Bytes(const Frame &)> expected;
};

void PrintTo(const EncodeCase &c, std::ostream *out) { *out << c.name; }

Bytes same(const Frame &frame) { return frame.data; }

// Packed components of N bytes a pixel as N planes.
Bytes planar(const Frame &frame, int components)
{
  size_t pixels = (size_t)frame.width * frame.height;
  Bytes out(pixels * components);
  for(size_t p = 0; p < pixels; p++)
    for(int c = 0; c < components; c++) out[c * pixels + p] = frame.data[p * components + c];
  return out;
}

// 16-bit Y, U, V words as the planes of 10-bit little-endian samples.
Bytes planar10(const Frame &frame)
{
  size_t pixels = (size_t)frame.width * frame.height;
  Bytes out(pixels * 6);
  const uint16_t *in = (const uint16_t *)frame.data.data();
  for(size_t p = 0; p < pixels; p++) {
    for(int c = 0; c < 3; c++) {
      uint16_t value = in[p * 3 + c] >> 6;
      out[(c * pixels + p) * 2] = value & 0xff;
      out[(c * pixels + p) * 2 + 1] = value >> 8;
    }
  }
  return out;
}

const EncodeCase encode_cases[] = {
  {"raw", "raw ", 24, GX_RGB888, "rgb24", same},
  {"png", "png ", 24, GX_RGB888, "rgb24", same},
  {"png_alpha", "png ", 32, GX_RGBA8888, "rgba", same},
  {"yuv422_2vuy", "2vuy", 24, GX_YUV422, "yuyv422", same},
  {"v308", "v308", 24, GX_YUV888, "yuv444p", [](const Frame &f) { return planar(f, 3); }},
  {"v408", "v408", 32, GX_YUVA8888, "yuva444p", [](const Frame &f) { return planar(f, 4); }},
  {"v410", "v410", 24, GX_YUV161616, "yuv444p10le", planar10},
};

const int kWidth = 16, kHeight = 8, kFrames = 3;

// Writes kFrames pattern frames through the codec; the frames handed in.
std::vector<Frame> write_movie(const std::string &path, const EncodeCase &c, bool avi)
{
  std::vector<Frame> frames;
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  if(!file) return frames;
  quicktime_set_video(file, 1, kWidth, kHeight, 25, c.fourcc);
  quicktime_set_depth(file, c.depth, 0);
  if(avi) {
    EXPECT_EQ(quicktime_set_avi(file, 1), 0);
  }
  quicktime_set_cmodel(file, c.model);
  for(int i = 0; i < kFrames; i++) {
    frames.emplace_back(kWidth, kHeight, c.model);
    fill_pattern(frames.back().data, i);
    EXPECT_EQ(quicktime_encode_video(file, frames.back().table(), 0), 0) << i;
  }
  EXPECT_EQ(quicktime_close(file), 0);
  return frames;
}

class EncodeTest : public ::testing::TestWithParam<std::tuple<EncodeCase, bool>> {
 protected:
  void SetUp() override
  {
    if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  }
  vztest::TempDir dir;
};

TEST_P(EncodeTest, FfmpegDecodesWhatWasStored)
{
  const EncodeCase &c = std::get<0>(GetParam());
  bool avi = std::get<1>(GetParam());
  std::string movie = dir.file(avi ? "made.avi" : "made.mov");
  std::vector<Frame> frames = write_movie(movie, c, avi);
  ASSERT_EQ(frames.size(), (size_t)kFrames);

  std::string decoded = dir.file("decoded.raw");
  ASSERT_TRUE(ffmpeg("-i " + vztest::shell_quote(movie) + " -f rawvideo -pix_fmt " + c.pix_fmt,
                     decoded));
  Bytes data;
  ASSERT_TRUE(vztest::read_file(decoded, data));
  Bytes first = c.expected(frames[0]);
  ASSERT_EQ(data.size(), first.size() * kFrames);
  for(int i = 0; i < kFrames; i++) {
    Bytes want = c.expected(frames[i]);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), data.begin() + i * want.size()))
      << "frame " << i;
  }
}

TEST_P(EncodeTest, ReadsBackInTheModelItWasWritten)
{
  const EncodeCase &c = std::get<0>(GetParam());
  bool avi = std::get<1>(GetParam());
  std::string movie = dir.file(avi ? "made.avi" : "made.mov");
  std::vector<Frame> frames = write_movie(movie, c, avi);
  ASSERT_EQ(frames.size(), (size_t)kFrames);

  quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(quicktime_video_length(file, 0), kFrames);
  EXPECT_EQ(quicktime_video_width(file, 0), kWidth);
  EXPECT_EQ(quicktime_video_height(file, 0), kHeight);
  quicktime_set_cmodel(file, c.model);
  for(int i = 0; i < kFrames; i++) {
    Frame out(kWidth, kHeight, c.model);
    EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
    if(c.model == GX_YUV161616) {
      // Ten bits are kept of each sixteen.
      for(size_t k = 0; k < out.data.size(); k += 2) {
        uint16_t got = out.data[k] | out.data[k + 1] << 8;
        uint16_t want = frames[i].data[k] | frames[i].data[k + 1] << 8;
        ASSERT_EQ(got >> 6, want >> 6) << i << " " << k;
      }
    } else {
      EXPECT_EQ(out.data, frames[i].data) << "frame " << i;
    }
  }
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Codecs, EncodeTest,
                         ::testing::Combine(::testing::ValuesIn(encode_cases), ::testing::Bool()),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_avi" : "_mov");
                         });

}  // namespace

namespace {

// Movies ffmpeg encodes, decoded here in the stored colour model and
// compared with ffmpeg's own decode of the same file.
struct DecodeCase {
  const char *name;
  const char *encode;   // ffmpeg's codec options
  const char *container;
  int model;            // decoded here in
  const char *pix_fmt;  // ffmpeg's decode, in the same layout
  int pixel;            // bytes a pixel of ffmpeg's decode
  std::function<Bytes(const Bytes &, int, int)> repack;  // ffmpeg's decode to ours
};

void PrintTo(const DecodeCase &c, std::ostream *out) { *out << c.name; }

Bytes as_is(const Bytes &data, int, int) { return data; }

// yuv444p10le planes packed as 10-bit model words: Y on top, Cb, Cr.
Bytes words10(const Bytes &data, int width, int height)
{
  size_t pixels = (size_t)width * height;
  Bytes out(pixels * 4);
  auto sample = [&](int c, size_t p) {
    return (uint32_t)(data[(c * pixels + p) * 2] | data[(c * pixels + p) * 2 + 1] << 8);
  };
  for(size_t p = 0; p < pixels; p++) {
    uint32_t word = sample(0, p) << 22 | sample(1, p) << 12 | sample(2, p) << 2;
    for(int b = 0; b < 4; b++) out[p * 4 + b] = (uint8_t)(word >> (8 * b));
  }
  return out;
}

const DecodeCase decode_cases[] = {
  // Key frames every third frame: the others update only changed lines.
  {"qtrle", "-c:v qtrle -pix_fmt rgb24 -g 3", "mov", GX_RGB888, "rgb24", 3, as_is},
  {"png", "-c:v png -pix_fmt rgb24", "mov", GX_RGB888, "rgb24", 3, as_is},
  {"png_alpha", "-c:v png -pix_fmt rgba", "mov", GX_RGBA8888, "rgba", 4, as_is},
  {"rawvideo", "-c:v rawvideo -pix_fmt rgb24", "mov", GX_RGB888, "rgb24", 3, as_is},
  {"v410", "-c:v v410", "mov", GX_YUV101010, "yuv444p10le", 6, words10},
  {"2vuy", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "mov", GX_YUV422, "yuyv422", 2, as_is},
  // Uncompressed RGB in AVI: B, G, R rows stored top-down (negative height).
  {"avi_bgr24", "-c:v rawvideo -pix_fmt bgr24", "avi", GX_BGR888, "bgr24", 3, as_is},
  {"avi_bgr24_to_rgb", "-c:v rawvideo -pix_fmt bgr24", "avi", GX_RGB888, "rgb24", 3, as_is},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {
 protected:
  void SetUp() override
  {
    if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  }
  vztest::TempDir dir;
};

TEST_P(DecodeTest, DecodesAsFfmpegDoes)
{
  const DecodeCase &c = GetParam();
  const int width = 32, height = 16, frames = 6;
  std::string movie = dir.file(std::string("made.") + c.container);
  ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=size=32x16:rate=10 -frames:v 6 " + std::string(c.encode),
                     movie));
  std::string decoded = dir.file("decoded.raw");
  ASSERT_TRUE(ffmpeg("-i " + vztest::shell_quote(movie) + " -f rawvideo -pix_fmt " + c.pix_fmt,
                     decoded));
  Bytes reference;
  ASSERT_TRUE(vztest::read_file(decoded, reference));
  size_t frame_bytes = (size_t)width * height * c.pixel;
  ASSERT_EQ(reference.size(), frame_bytes * frames);

  quicktime_t *file = quicktime_open(movie.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(quicktime_video_length(file, 0), frames);
  ASSERT_EQ(quicktime_video_width(file, 0), width);
  ASSERT_EQ(quicktime_video_height(file, 0), height);
  ASSERT_TRUE(quicktime_supported_video(file, 0));
  quicktime_set_cmodel(file, c.model);
  for(int i = 0; i < frames; i++) {
    Frame out(width, height, c.model);
    EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 0) << i;
    Bytes want = c.repack(
      Bytes(reference.begin() + i * frame_bytes, reference.begin() + (i + 1) * frame_bytes), width,
      height);
    EXPECT_EQ(out.data, want) << "frame " << i;
  }
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, DecodeTest, ::testing::ValuesIn(decode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
