// The JPEG video codecs: movies made by ffmpeg decoded here and compared
// with ffmpeg's own decode, and movies written here read back by ffmpeg.
#include <cstring>

#include "colormodels/colormodels.h"
#include "movcore/mjpeg.h"
#include "tests/movcore/videotest.h"

using namespace videotest;
using movtest::CaptureOutput;

namespace {

// Planes (or one packed frame in planes[0]) of one frame in MODEL.
struct Frame {
  Frame(int w, int h, int model) : w(w), h(h), model(model)
  {
    int cw = model == GX_YUV420P || model == GX_YUV422P ? w / 2 : w;
    int ch = model == GX_YUV420P ? h / 2 : h;
    if(cmodel_is_planar(model)) {
      planes[0].assign(size_t(w) * h, 0);
      planes[1].assign(size_t(cw) * ch, 0);
      planes[2].assign(size_t(cw) * ch, 0);
    } else {
      planes[0].assign(size_t(w) * h * cmodel_calculate_pixelsize(model), 0);
    }
  }
  // Row pointers as the codecs take them: the plane starts for planar
  // models, else one pointer per row.
  unsigned char **rows()
  {
    row_table.clear();
    if(cmodel_is_planar(model)) {
      for(auto &p : planes) row_table.push_back(p.data());
    } else {
      int bytes = w * cmodel_calculate_pixelsize(model);
      for(int y = 0; y < h; y++) row_table.push_back(planes[0].data() + size_t(y) * bytes);
    }
    return row_table.data();
  }
  Bytes all() const
  {
    Bytes out;
    for(const auto &p : planes) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  int w, h, model;
  Bytes planes[3];
  std::vector<unsigned char *> row_table;
};

// Every frame of video track 0 decoded here in MODEL, back to back.
Bytes decode_all(const std::string &path, int model, int *frames = nullptr,
                 std::string *log = nullptr)
{
  CaptureOutput out;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  Bytes all;
  if(file) {
    int w = quicktime_video_width(file, 0), h = quicktime_video_height(file, 0);
    long n = quicktime_video_length(file, 0);
    quicktime_set_cmodel(file, model);
    for(long i = 0; i < n; i++) {
      Frame f(w, h, model);
      EXPECT_EQ(quicktime_decode_video(file, f.rows(), 0), 0) << "frame " << i;
      Bytes b = f.all();
      all.insert(all.end(), b.begin(), b.end());
    }
    if(frames) *frames = int(n);
    quicktime_close(file);
  }
  std::string text = out.finish();
  if(log) *log = text;
  return all;
}

// Packed Y, U, V from three full-size planes.
Bytes interleave444(const Bytes &planar, int w, int h, int frames)
{
  Bytes out(planar.size());
  size_t n = size_t(w) * h;
  for(int f = 0; f < frames; f++)
    for(size_t i = 0; i < n; i++)
      for(int c = 0; c < 3; c++) out[f * n * 3 + i * 3 + c] = planar[f * n * 3 + c * n + i];
  return out;
}

struct Made {
  const char *name;
  const char *args;
  int w, h;
  int model;            // read here in
  const char *pix_fmt;  // ffmpeg's decode for the comparison
  bool packed444;       // ffmpeg's planes are interleaved to compare
  const char *fourcc;
  bool fyi;  // two-field track without markers
  const char *container = "mov";
};

const Made made[] = {
    {"jpeg 4:2:0", "-pix_fmt yuvj420p", 48, 32, GX_YUV420P, "yuvj420p", false, "jpeg", false},
    // ffmpeg labels 4:2:2 luma 2x2 and chroma 1x2
    {"jpeg 4:2:2", "-pix_fmt yuvj422p", 48, 32, GX_YUV422P, "yuvj422p", false, "jpeg", false},
    {"MJPG 4:4:4 at a size off the blocks", "-pix_fmt yuvj444p -tag:v MJPG -strict unofficial", 40,
     24, GX_YUV888, "yuvj444p", true, "MJPG", false},
    {"Motion JPEG A, one field with its APP1 marker",
     "-pix_fmt yuvj422p -bsf:v mjpegadump -tag:v mjpa", 48, 32, GX_YUV422P, "yuvj422p", false,
     "mjpa", true},
    {"Motion JPEG A, one field without markers", "-pix_fmt yuvj422p -tag:v mjpa", 48, 32,
     GX_YUV422P, "yuvj422p", false, "mjpa", true},
    {"MJPG AVI 4:2:0", "-pix_fmt yuvj420p", 48, 32, GX_YUV420P, "yuvj420p", false, "MJPG", false,
     "avi"},
    {"MJPG AVI 4:2:2 at a size off the blocks", "-pix_fmt yuvj422p", 40, 24, GX_YUV422P, "yuvj422p",
     false, "MJPG", false, "avi"},
    // The two-field track of an AVI takes the field sizes from the first
    // APP0, here ffmpeg's JFIF segment; the frame holds one field all the same.
    {"Motion JPEG A AVI, one field", "-pix_fmt yuvj422p -tag:v mjpa", 48, 32, GX_YUV422P,
     "yuvj422p", false, "mjpa", false, "avi"},
};

class JpegMadeByFfmpeg : public ::testing::TestWithParam<Made> {};

TEST_P(JpegMadeByFfmpeg, DecodesAsFfmpegDoes)
{
  if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const Made &m = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file(std::string("made.") + m.container);
  ASSERT_TRUE(movtest::ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(m.w) + "x" +
                                  std::to_string(m.h) + ":rate=10 -t 0.3 -c:v mjpeg -q:v 3 " +
                                  m.args + " -f " + m.container,
                              path));
  int frames = 0;
  std::string log;
  Bytes ours = decode_all(path, m.model, &frames, &log);
  ASSERT_EQ(frames, 3);
  Bytes theirs = ffmpeg_raw(path, m.pix_fmt);
  if(m.packed444) theirs = interleave444(theirs, m.w, m.h, frames);
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_GE(psnr(ours, theirs), 45);
  EXPECT_EQ(log.find("FYI field2_offset=0") != std::string::npos, m.fyi) << log;

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_is_avi(file), std::string(m.container) == "avi");
  EXPECT_STREQ(quicktime_video_compressor(file, 0), m.fourcc);
  EXPECT_STREQ(quicktime_vcodec_title(m.fourcc),
               std::string(m.fourcc) == "mjpa" ? "Motion JPEG A" : "JPEG Photo");
  EXPECT_TRUE(quicktime_reads_cmodel(file, m.model, 0));
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Movies, JpegMadeByFfmpeg, ::testing::ValuesIn(made),
                         [](const ::testing::TestParamInfo<Made> &info) {
                           return "case" + std::to_string(info.index);
                         });

struct Written {
  const char *fourcc;
  int model;
  int w, h;
  const char *pix_fmt;
  const char *container = "mov";
};

const Written written[] = {
    {"jpeg", GX_YUV420P, 64, 48, "yuvj420p"},
    {"mjpa", GX_YUV422P, 64, 64, "yuvj422p"},
    {"MJPG", GX_RGB888, 40, 30, "rgb24"},
    {"MJPG", GX_YUV420P, 48, 32, "yuvj420p", "avi"},
    // fields of 24 lines, coded in 32
    {"mjpa", GX_YUV422P, 64, 48, "yuvj422p", "avi"},
};

// The AVI1 marker behind the start of image of one field: polarity, and
// the size of the field it opens (-1 when its two size values differ).
struct AviMarker {
  bool found = false;
  int polarity = 0, size = 0;
};

AviMarker avi_marker(const uint8_t *field)
{
  AviMarker m;
  if(memcmp(field,
            "\xFF\xD8\xFF\xE0\x00\x10"
            "AVI1",
            10) != 0 ||
     field[11] != 0)
    return m;
  Bytes sizes(field + 12, field + 20);
  m.found = true;
  m.polarity = field[10];
  m.size = movtest::be32(sizes, 0) == movtest::be32(sizes, 4) ? int(movtest::be32(sizes, 0)) : -1;
  return m;
}

class JpegWrittenHere : public ::testing::TestWithParam<Written> {};

// Frames written here decode in ffmpeg without errors and match what we
// read back from the same file; Motion JPEG A frames carry APP1 markers in
// front of both fields, or AVI1 APP0 markers in an AVI file.
TEST_P(JpegWrittenHere, DecodesInFfmpeg)
{
  if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const Written &c = GetParam();
  vztest::TempDir dir;
  const bool avi = std::string(c.container) == "avi";
  const bool fields = std::string(c.fourcc) == "mjpa";
  std::string path = dir.file(std::string("written.") + c.container);
  const int frames = 3;
  Bytes source;
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(file, nullptr);
    quicktime_set_video(file, 1, c.w, c.h, 25, c.fourcc);
    if(avi) {
      ASSERT_EQ(quicktime_set_avi(file, 1), 0);
    }
    quicktime_set_cpus(file, 2);
    quicktime_set_cmodel(file, c.model);
    int quality = 92;
    quicktime_set_parameter(file, "JPEG_Quality", &quality);
    for(int i = 0; i < frames; i++) {
      Frame f(c.w, c.h, c.model);
      if(c.model == GX_RGB888) {
        for(size_t k = 0; k < f.planes[0].size(); k++) {
          int x = int(k / 3 % c.w), y = int(k / 3 / c.w);
          f.planes[0][k] = uint8_t(k % 3 == 0 ? x * 5 + i : k % 3 == 1 ? y * 7 : (x + y) * 3);
        }
      } else {
        for(int p = 0; p < 3; p++)
          for(size_t k = 0; k < f.planes[p].size(); k++)
            f.planes[p][k] = pattern(p, int(k % c.w), int(k / c.w), i);
      }
      Bytes b = f.all();
      source.insert(source.end(), b.begin(), b.end());
      EXPECT_EQ(quicktime_encode_video(file, f.rows(), 0), 0);
    }
    quicktime_close(file);
  }

  std::string out;
  int status = vztest::run_command(
      "ffmpeg -nostdin -v error -xerror -i " + vztest::shell_quote(path) + " -f null - 2>&1", &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");

  // Marked fields are found through their markers, with no note.
  std::string log;
  Bytes ours = decode_all(path, c.model, nullptr, &log);
  EXPECT_EQ(log, "");
  Bytes theirs = ffmpeg_raw(path, c.pix_fmt);
  ASSERT_EQ(ours.size(), source.size());
  EXPECT_GE(psnr(ours, source), 30) << "coding loss";
  // As many frames of the full height as were written. RGB goes through
  // two different colour conversions on the way out.
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_GE(psnr(ours, theirs), c.model == GX_RGB888 ? 40 : 45) << "ffmpeg reads what we read";

  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "codec_tag_string"), c.fourcc);
  Bytes data;
  ASSERT_TRUE(vztest::read_file(path, data));
  std::vector<movtest::Packet> packets = movtest::ffprobe_packets(path, 0);
  ASSERT_EQ(packets.size(), size_t(frames));
  for(const auto &p : packets) {
    const uint8_t *frame = data.data() + p.pos;
    bool app1 = !memcmp(frame + 2, "\xFF\xE1\x00\x2A\0\0\0\0mjpg", 12);
    EXPECT_EQ(app1, fields && !avi);
    AviMarker first = avi_marker(frame);
    EXPECT_EQ(first.found, fields && avi);
    if(first.found) {
      // Each field opens with its marker and ends with its end of image.
      EXPECT_EQ(first.polarity, 1);
      int field2 = first.size;
      ASSERT_GT(field2, 20);
      ASSERT_LT(field2 + 20, p.size);
      EXPECT_EQ(memcmp(frame + field2 - 2, "\xFF\xD9", 2), 0);
      AviMarker second = avi_marker(frame + field2);
      ASSERT_TRUE(second.found);
      EXPECT_EQ(second.polarity, 2);
      EXPECT_EQ(second.size, p.size - field2);
      EXPECT_EQ(memcmp(frame + p.size - 2, "\xFF\xD9", 2), 0);
      int dominance = 0;
      EXPECT_EQ(mjpeg_get_avi_field2(const_cast<uint8_t *>(frame), int(p.size), &dominance),
                field2);
      EXPECT_EQ(dominance, 1);
    }
    if(!app1) continue;
    int field2 = mjpeg_get_quicktime_field2(const_cast<uint8_t *>(frame), int(p.size));
    ASSERT_GT(field2, 0);
    ASSERT_LT(field2, p.size);
    EXPECT_EQ(memcmp(frame + field2, "\xFF\xD8\xFF\xE1\x00\x2A\0\0\0\0mjpg", 14), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Movies, JpegWrittenHere, ::testing::ValuesIn(written),
                         [](const ::testing::TestParamInfo<Written> &info) {
                           std::string name = info.param.fourcc;
                           return name + (std::string(info.param.container) == "avi" ? "_avi" : "");
                         });

// A window smaller than the frame is scaled from the full decode; the
// engine keeps the quality it was created with.
TEST(JpegCodec, WindowAndSettings)
{
  vztest::TempDir dir;
  std::string path = dir.file("settings.mov");
  const int w = 32, h = 32;
  std::vector<int> sizes;
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_video(file, 1, w, h, 25, "jpeg");
    quicktime_set_cmodel(file, GX_YUV420P);
    quicktime_set_jpeg(file, 20, 0);
    Frame f(w, h, GX_YUV420P);
    for(int p = 0; p < 3; p++)
      for(size_t k = 0; k < f.planes[p].size(); k++)
        f.planes[p][k] = pattern(p, int(k % w), int(k / w), 0);
    for(int i = 0; i < 2; i++) {
      EXPECT_EQ(quicktime_encode_video(file, f.rows(), 0), 0);
      quicktime_set_jpeg(file, 100, 1);  // too late for this track
    }
    quicktime_close(file);
  }
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_frame_size(file, 0, 0), quicktime_frame_size(file, 1, 0));

  quicktime_set_cmodel(file, GX_YUV888);
  Frame full(w, h, GX_YUV888), half(w / 2, h / 2, GX_YUV888);
  quicktime_set_video_position(file, 0, 0);
  ASSERT_EQ(quicktime_decode_video(file, full.rows(), 0), 0);
  quicktime_set_window(file, 0, 0, w, h, w / 2, h / 2);
  quicktime_set_video_position(file, 0, 0);
  ASSERT_EQ(quicktime_decode_video(file, half.rows(), 0), 0);
  for(int y = 0; y < h / 2; y++)
    for(int x = 0; x < w / 2; x++)
      for(int c = 0; c < 3; c++)
        ASSERT_EQ(half.planes[0][(y * (w / 2) + x) * 3 + c],
                  full.planes[0][(y * 2 * w + x * 2) * 3 + c])
            << x << "," << y;

  // A stored frame size past the end of the file is refused untouched.
  quicktime_stsz_t *stsz = &file->vtracks[0].track->mdia.minf.stbl.stsz;
  if(stsz->sample_size)
    stsz->sample_size = 0x7FFFFF00;
  else
    stsz->table[0].size = 0x7FFFFF00;
  Frame untouched(w / 2, h / 2, GX_YUV888);
  quicktime_set_video_position(file, 0, 0);
  EXPECT_EQ(quicktime_decode_video(file, untouched.rows(), 0), 1);
  EXPECT_EQ(untouched.planes[0], Bytes(untouched.planes[0].size(), 0));
  quicktime_close(file);
}

// Two-field frames stored without markers are split at the second start
// of image, with a note saying so.
// A frame the engine cannot compress fails the encode call and leaves no
// frame in the movie.
TEST(JpegCodec, RefusedFrameIsNotWritten)
{
  vztest::TempDir dir;
  std::string path = dir.file("refused.mov");
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(file, nullptr);
    quicktime_set_video(file, 1, 16, 1, 25, "mjpa");
    quicktime_set_cmodel(file, GX_YUV422P);
    Frame f(16, 1, GX_YUV422P);
    movtest::CaptureOutput quiet;
    EXPECT_NE(quicktime_encode_video(file, f.rows(), 0), 0);
    quiet.finish();
    quicktime_close(file);
  }
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_video_length(file, 0), 0);
  quicktime_close(file);
}

TEST(JpegCodec, TwoFieldsWithoutMarkers)
{
  vztest::TempDir dir;
  std::string path = dir.file("plain.mov");
  const int w = 32, h = 32;
  Frame source(w, h, GX_YUV422P);
  for(int p = 0; p < 3; p++)
    for(size_t k = 0; k < source.planes[p].size(); k++)
      source.planes[p][k] = pattern(p, int(k % w), int(k / w), 1);
  mjpeg_t *m = mjpeg_new(w, h, 2);
  unsigned char **planes = source.rows();
  mjpeg_compress(m, nullptr, planes[0], planes[1], planes[2], GX_YUV422P, 1);
  Bytes frame(mjpeg_output_buffer(m), mjpeg_output_buffer(m) + mjpeg_output_size(m));
  int field2 = mjpeg_output_field2(m);
  mjpeg_delete(m);
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_video(file, 1, w, h, 25, "mjpa");
    EXPECT_EQ(quicktime_write_frame(file, frame.data(), int64_t(frame.size()), 0), 0);
    quicktime_close(file);
  }
  std::string log;
  Bytes ours = decode_all(path, GX_YUV422P, nullptr, &log);
  EXPECT_NE(log.find("decode: FYI field2_offset=0\n"), std::string::npos) << log;

  mjpeg_t *d = mjpeg_new(w, h, 2);
  Frame expected(w, h, GX_YUV422P);
  unsigned char **out = expected.rows();
  ASSERT_EQ(mjpeg_decompress(d, frame.data(), int(frame.size()), field2, nullptr, out[0], out[1],
                             out[2], GX_YUV422P, 1),
            0);
  mjpeg_delete(d);
  EXPECT_EQ(ours, expected.all());
  EXPECT_GT(psnr(ours, source.all()), 30);
}

}  // namespace
