// Uncompressed, component YUV, run-length and PNG video: movies written
// here as QuickTime and as AVI decode bit-exactly in ffmpeg, and movies
// ffmpeg makes decode here as ffmpeg decodes them.
#include <cstring>
#include <array>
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
  ASSERT_TRUE(
      ffmpeg("-i " + vztest::shell_quote(movie) + " -f rawvideo -pix_fmt " + c.pix_fmt, decoded));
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
  const char *encode;  // ffmpeg's codec options
  const char *container;
  int model;                                             // decoded here in
  const char *pix_fmt;                                   // ffmpeg's decode, in the same layout
  int pixel;                                             // bytes a pixel of ffmpeg's decode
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
  ASSERT_TRUE(
      ffmpeg("-f lavfi -i testsrc=size=32x16:rate=10 -frames:v 6 " + std::string(c.encode), movie));
  std::string decoded = dir.file("decoded.raw");
  ASSERT_TRUE(
      ffmpeg("-i " + vztest::shell_quote(movie) + " -f rawvideo -pix_fmt " + c.pix_fmt, decoded));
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
        Bytes(reference.begin() + i * frame_bytes, reference.begin() + (i + 1) * frame_bytes),
        width, height);
    EXPECT_EQ(out.data, want) << "frame " << i;
  }
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, DecodeTest, ::testing::ValuesIn(decode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ----- hand-made frames -----

class FrameTest : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::string path = dir.file("frames.mov");

  // A movie of one track whose frames are the given stored bytes.
  void write_stored(const char *fourcc, int width, int height, int depth,
                    const std::vector<Bytes> &frames)
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(file, nullptr);
    quicktime_set_video(file, 1, width, height, 25, fourcc);
    quicktime_set_depth(file, depth, 0);
    for(const Bytes &frame : frames) {
      ASSERT_EQ(quicktime_write_frame(file, (unsigned char *)frame.data(), frame.size(), 0), 0);
    }
    ASSERT_EQ(quicktime_close(file), 0);
  }
  // Encodes FRAMES (in MODEL) and returns the stored bytes of each.
  std::vector<Bytes> encode(const char *fourcc, int width, int height, int model,
                            std::vector<Frame> &frames, int depth = 24)
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_video(file, 1, width, height, 25, fourcc);
    quicktime_set_depth(file, depth, 0);
    quicktime_set_cmodel(file, model);
    for(Frame &frame : frames) EXPECT_EQ(quicktime_encode_video(file, frame.table(), 0), 0);
    EXPECT_EQ(quicktime_close(file), 0);
    std::vector<Bytes> stored;
    file = quicktime_open(path.c_str(), 1, 0);
    if(!file) return stored;
    for(size_t i = 0; i < frames.size(); i++) {
      Bytes data(quicktime_frame_size(file, i, 0));
      quicktime_read_frame(file, data.data(), 0);
      stored.push_back(data);
    }
    quicktime_close(file);
    return stored;
  }
};

Bytes rgb_line(const std::vector<std::array<uint8_t, 3>> &pixels)
{
  Bytes out;
  for(auto &p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Run-length frames: whole pictures, unchanged frames, partial updates,
// and runs that reach past the line or the frame's data.
TEST_F(FrameTest, RunLengthFrames)
{
  const int width = 5, height = 12;
  std::array<uint8_t, 3> p1{10, 11, 12}, p2{20, 21, 22}, p3{30, 31, 32}, grey{7, 7, 7};
  // A whole grey picture: each line a skip byte of 1, 5 pixels, end.
  Bytes whole{0, 0, 0, 0, 0, 0};
  for(int line = 0; line < height; line++) {
    whole.insert(whole.end(), {1, 5});
    for(int i = 0; i < width; i++) whole.insert(whole.end(), grey.begin(), grey.end());
    whole.push_back(0xff);
  }
  // Lines 10 and 11: p1, p2, then three copies of p3.
  Bytes partial{0, 0, 0, 0, 0, 8, 0, 10, 0, 0, 0, 2, 0, 0};
  for(int line = 0; line < 2; line++) {
    partial.insert(partial.end(), {1, 2});
    partial.insert(partial.end(), p1.begin(), p1.end());
    partial.insert(partial.end(), p2.begin(), p2.end());
    partial.push_back(0xfd);  // -3
    partial.insert(partial.end(), p3.begin(), p3.end());
    partial.push_back(0xff);
  }
  // Line 0: skip 3 pixels in, then a run of 128 and a copy of 100 pixels,
  // cut at the line's end; the data ends inside a pixel.
  Bytes overrun{0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0x80};
  overrun.insert(overrun.end(), p3.begin(), p3.end());
  overrun.insert(overrun.end(), {0, 200, 100, 1, 2});
  write_stored("rle ", width, height, 24, {whole, Bytes(8, 0), partial, overrun});

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  Frame picture(width, height, GX_RGB888);
  auto line = [&](int y) { return Bytes(picture.rows[y], picture.rows[y] + width * 3); };
  Bytes grey_line = rgb_line({grey, grey, grey, grey, grey});
  ASSERT_EQ(quicktime_decode_video(file, picture.table(), 0), 0);
  for(int y = 0; y < height; y++) EXPECT_EQ(line(y), grey_line) << y;

  // Nothing changed: the caller's picture is left as it is.
  Frame marked(width, height, GX_RGB888);
  std::fill(marked.data.begin(), marked.data.end(), 0x55);
  ASSERT_EQ(quicktime_decode_video(file, marked.table(), 0), 0);
  EXPECT_EQ(marked.data, Bytes(marked.data.size(), 0x55));

  ASSERT_EQ(quicktime_decode_video(file, picture.table(), 0), 0);
  for(int y = 0; y < 10; y++) EXPECT_EQ(line(y), grey_line) << y;
  EXPECT_EQ(line(10), rgb_line({p1, p2, p3, p3, p3}));
  EXPECT_EQ(line(11), rgb_line({p1, p2, p3, p3, p3}));

  ASSERT_EQ(quicktime_decode_video(file, picture.table(), 0), 0);
  EXPECT_EQ(line(0), rgb_line({grey, grey, grey, p3, p3}));
  for(int y = 1; y < 10; y++) EXPECT_EQ(line(y), grey_line) << y;
  quicktime_close(file);
}

// Stored raw frames longer or shorter than the picture: the first fills
// it and no more, the second fails with the rest of the picture black.
TEST_F(FrameTest, RawFramesOfTheWrongSize)
{
  const int width = 4, height = 3;
  Bytes picture(width * height * 3);
  fill_pattern(picture, 1);
  Bytes longer = picture;
  longer.insert(longer.end(), 100, 0xee);
  Bytes shorter(picture.begin(), picture.end() - 5);
  write_stored("raw ", width, height, 24, {longer, shorter});

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  for(bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "into the caller's frame" : "through the conversion");
    quicktime_set_cmodel(file, direct ? GX_RGB888 : GX_RGBA8888);
    Frame out(width, height, direct ? GX_RGB888 : GX_RGBA8888);
    quicktime_set_video_position(file, 0, 0);
    EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
    if(direct) {
      EXPECT_EQ(out.data, picture);
    }
    EXPECT_NE(quicktime_decode_video(file, out.table(), 0), 0);
    if(direct) {
      EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), out.data.begin()));
      EXPECT_EQ(Bytes(out.data.end() - 5, out.data.end()), Bytes(5, 0));
    }
  }
  quicktime_close(file);
}

// Broken PNG frames and images of another size fail the call.
TEST_F(FrameTest, PngFramesThatCannotBeDecoded)
{
  const int width = 8, height = 4;
  std::vector<Frame> frames;
  frames.emplace_back(width, height, GX_RGB888);
  fill_pattern(frames[0].data, 2);
  std::vector<Bytes> good = encode("png ", width, height, GX_RGB888, frames);
  ASSERT_EQ(good.size(), 1u);
  Bytes cut(good[0].begin(), good[0].begin() + good[0].size() / 2);
  Bytes garbled = good[0];
  for(size_t i = 40; i < garbled.size(); i += 3) garbled[i] ^= 0x5a;
  std::vector<Frame> small;
  small.emplace_back(width / 2, height, GX_RGB888);
  std::vector<Bytes> other = encode("png ", width / 2, height, GX_RGB888, small);
  write_stored("png ", width, height, 24, {cut, garbled, other[0], Bytes(3, 1), good[0]});

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  CaptureOutput quiet;
  for(int i = 0; i < 4; i++) {
    for(int model : {GX_RGB888, GX_RGBA8888}) {
      Frame out(width, height, model);
      quicktime_set_cmodel(file, model);
      quicktime_set_video_position(file, i, 0);
      EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 1) << i;
    }
  }
  quiet.finish();
  Frame out(width, height, GX_RGB888);
  quicktime_set_cmodel(file, GX_RGB888);
  EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
  EXPECT_EQ(out.data, frames[0].data);
  quicktime_close(file);
}

TEST_F(FrameTest, PngCompressionLevel)
{
  const int width = 64, height = 64;
  auto stored_size = [&](std::function<void(quicktime_t *)> set) {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_video(file, 1, width, height, 25, "png ");
    set(file);
    Frame frame(width, height, GX_RGB888);
    EXPECT_EQ(quicktime_encode_video(file, frame.table(), 0), 0);
    quicktime_close(file);
    file = quicktime_open(path.c_str(), 1, 0);
    long size = quicktime_frame_size(file, 0, 0);
    quicktime_close(file);
    return size;
  };
  long level9 = stored_size([](quicktime_t *) {});
  int zero = 0;
  long by_key =
      stored_size([&](quicktime_t *f) { quicktime_set_parameter(f, "COMPRESSION_LEVEL", &zero); });
  long by_call = stored_size([](quicktime_t *f) { quicktime_set_png(f, 0); });
  // Level 0 stores the rows: more bytes than the picture holds.
  EXPECT_LT(level9, 1000);
  EXPECT_GT(by_key, width * height * 3);
  EXPECT_EQ(by_call, by_key);
}

TEST_F(FrameTest, PackedYuv420Values)
{
  struct Case {
    const char *name;
    std::array<uint8_t, 3> rgb;
    Bytes stored;
  } cases[] = {
      {"white", {255, 255, 255}, {0, 0, 0xfe, 0xfe, 0xfe, 0xfe}},
      {"grey", {128, 128, 128}, {0, 0, 127, 127, 127, 127}},
      {"red", {255, 0, 0}, {(uint8_t)-43, 127, 76, 76, 76, 76}},
  };
  for(const Case &c : cases) {
    std::vector<Frame> frames;
    frames.emplace_back(2, 2, GX_RGB888);
    for(size_t i = 0; i < 12; i++) frames[0].data[i] = c.rgb[i % 3];
    std::vector<Bytes> stored = encode("yuv4", 2, 2, GX_RGB888, frames);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], c.stored) << c.name;
  }
  // Odd sizes: the last block repeats the pixels inside the frame.
  std::vector<Frame> frames;
  frames.emplace_back(3, 3, GX_RGB888);
  std::vector<Bytes> stored = encode("yuv4", 3, 3, GX_RGB888, frames);
  EXPECT_EQ(stored[0].size(), 2u * (3 * 3 + 3));

  write_stored("yuv4", 2, 2, 24, {{0, 0, 255, 255, 255, 255}});
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  Frame out(2, 2, GX_RGB888);
  ASSERT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
  EXPECT_EQ(out.data, Bytes(12, 255));
  quicktime_close(file);
}

// Stored sizes of odd frames, and the no-colour value of each 4:2:2 code.
TEST_F(FrameTest, YuvLayoutsOfOddSizes)
{
  std::vector<Frame> frames;
  frames.emplace_back(721, 481, GX_RGB888);
  EXPECT_EQ(encode("yv12", 721, 481, GX_RGB888, frames)[0].size(), 345600u + 86400 + 86400);

  // Width 5: two groups a row, the last padded from the last whole pair.
  for(const char *fourcc : {"yuv2", "2vuy"}) {
    SCOPED_TRACE(fourcc);
    std::vector<Frame> grey;
    grey.emplace_back(5, 2, GX_YUV422);
    for(size_t i = 0; i < grey[0].data.size(); i++) grey[0].data[i] = i % 2 ? 128 : 60;
    std::vector<Bytes> stored = encode(fourcc, 5, 2, GX_YUV422, grey);
    ASSERT_EQ(stored[0].size(), 2u * 16);
    bool is_2vuy = !strcmp(fourcc, "2vuy");
    EXPECT_EQ(stored[0][is_2vuy ? 0 : 1], is_2vuy ? 0x80 : 0x00);
    EXPECT_EQ(stored[0][is_2vuy ? 1 : 0], 60);

    quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    quicktime_set_cmodel(file, GX_YUV422);
    Frame out(5, 2, GX_YUV422);
    EXPECT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
    EXPECT_TRUE(std::equal(out.data.begin(), out.data.begin() + 8, grey[0].data.begin()));
    quicktime_close(file);
  }
}

// PNG frames handed in another colour model are converted to RGB first,
// as the colour converter makes them.
TEST_F(FrameTest, PngFromAnotherModel)
{
  const int width = 8, height = 4;
  std::vector<Frame> frames;
  frames.emplace_back(width, height, GX_YUV420P);
  fill_pattern(frames[0].data, 5);
  Frame expected(width, height, GX_RGB888);
  cmodel_transfer(expected.table(), nullptr, nullptr, nullptr, nullptr, frames[0].rows[0],
                  frames[0].rows[1], frames[0].rows[2], 0, 0, width, height, 0, 0, width, height,
                  GX_YUV420P, GX_RGB888, 0, width, width);
  ASSERT_EQ(encode("png ", width, height, GX_YUV420P, frames).size(), 1u);
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  Frame out(width, height, GX_RGB888);
  ASSERT_EQ(quicktime_decode_video(file, out.table(), 0), 0);
  EXPECT_EQ(out.data, expected.data);
  quicktime_close(file);
}

}  // namespace
