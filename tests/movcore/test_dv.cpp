// DV: movies made by ffmpeg decoded here against ffmpeg's decode, movies
// and raw frames written here read by ffmpeg, and the wrapper's handling
// of frames and audio.
#include <cstring>

#include "colormodels/colormodels.h"
#include "movcore/dv.h"
#include "tests/movcore/videotest.h"

using namespace videotest;

namespace {

// One DV television norm, used as the parameter of the DvNorms tests. The height also selects the
// norm in the helpers below, which take 576 lines as PAL and anything else as NTSC.
struct Norm {
  const char *name;
  int height;
  const char *rate;
  const char *pix_fmt;
  const char *fourcc;
  int frame_bytes;
  const char *three_frames;  // a duration the raw DV muxer fills with three frames
};

// Three PAL frames last 3 / 25 = 0.12 seconds exactly; three NTSC frames last 3 * 1001 / 30000 =
// 0.1001 seconds, so 0.11 covers them.
const Norm norms[] = {
    {"PAL", 576, "25", "yuv420p", "dvcp", DV_PAL_SIZE, "0.12"},
    {"NTSC", 480, "30000/1001", "yuv411p", "dvc ", DV_NTSC_SIZE, "0.11"},
};

// Our packed 4:2:2 frames against ffmpeg's planar decode of the same DV,
// luma and chroma apart, each chroma sample of ours compared with the
// stored sample it was widened from: 4:1:1 columns are doubled, and 4:2:0
// chroma rows serve the two lines of their own field.
void compare_with_native(const Bytes &ours, const Bytes &native, int height, int frames)
{
  const int w = 720, pal = height == 576;
  // The stored chroma planes are 360 by 288 for PAL (4:2:0) and 180 by 480 for NTSC (4:1:1). A
  // native frame is thus 622,080 or 518,400 bytes, against 829,440 or 691,200 for our packed
  // frame.
  const int cw = pal ? w / 2 : w / 4, ch = pal ? height / 2 : height;
  const size_t native_frame = size_t(w) * height + size_t(cw) * ch * 2;
  // Both sizes must be exact, since the loops below walk raw pointers through the buffers without
  // further checks. A failure leaves this helper only.
  ASSERT_EQ(ours.size(), size_t(w) * height * 2 * frames);
  ASSERT_EQ(native.size(), native_frame * frames);
  Bytes ya, yb, ca, cb;
  for(int f = 0; f < frames; f++) {
    const uint8_t *a = ours.data() + size_t(f) * w * height * 2;
    const uint8_t *planes = native.data() + f * native_frame;
    const uint8_t *u = planes + size_t(w) * height, *v = u + size_t(cw) * ch;
    for(int y = 0; y < height; y++) {
      int row = pal ? y / 4 * 2 + y % 2 : y;
      for(int x = 0; x < w; x++) {
        // Packed pixels come as Y U Y V, so luma sits on the even bytes, U on byte 1 and V on byte
        // 3 of each pair of pixels.
        ya.push_back(a[(size_t(y) * w + x) * 2]);
        yb.push_back(planes[size_t(y) * w + x]);
      }
      for(int pair = 0; pair < w / 2; pair++) {
        // For NTSC, pairs 0 and 1 share stored column 0, and pair 359 ends on column 179, the last
        // one.
        int column = pal ? pair : pair / 2;
        ca.push_back(a[(size_t(y) * w + pair * 2) * 2 + 1]);
        cb.push_back(u[size_t(row) * cw + column]);
        ca.push_back(a[(size_t(y) * w + pair * 2) * 2 + 3]);
        cb.push_back(v[size_t(row) * cw + column]);
      }
    }
  }
  // The samples of all frames are pooled, so this is one figure for the whole clip; U and V
  // likewise share the chroma figure.
  EXPECT_GE(psnr(ya, yb), 40) << "luma";
  EXPECT_GE(psnr(ca, cb), 40) << "chroma";
}

// Every frame of track 0 decoded here into contiguous 720-pixel rows.
Bytes decode_movie(const std::string &path, int model, int *frames)
{
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  Bytes all;
  // A movie that does not open gives an empty result and leaves *frames alone, so callers set it
  // to 0 beforehand and then check the count.
  if(!file) return all;
  int w = quicktime_video_width(file, 0), h = quicktime_video_height(file, 0);
  int bytes = cmodel_calculate_pixelsize(model);
  long n = quicktime_video_length(file, 0);
  quicktime_set_cmodel(file, model);
  Bytes frame(size_t(w) * h * bytes);
  std::vector<unsigned char *> rows(h);
  // The row pointers lead into one block without gaps, so the whole frame can be appended in one
  // piece after decoding.
  for(int y = 0; y < h; y++) rows[y] = frame.data() + size_t(y) * w * bytes;
  for(long i = 0; i < n; i++) {
    // No position is set between calls: decoding a frame moves the track on to the next one. A
    // failed frame is reported but still appended, which keeps the byte offsets of later frames
    // right.
    EXPECT_EQ(quicktime_decode_video(file, rows.data(), 0), 0) << i;
    all.insert(all.end(), frame.begin(), frame.end());
  }
  *frames = int(n);
  quicktime_close(file);
  return all;
}

class DvNorms : public ::testing::TestWithParam<Norm> {
 protected:
  void SetUp() override
  {
    // A skip in SetUp() also keeps the test body from running, so the tests of this class need not
    // look for ffmpeg themselves.
    if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  }
  vztest::TempDir dir;
};

TEST_P(DvNorms, MadeByFfmpegDecodesAsFfmpegDoes)
{
  const Norm &n = GetParam();
  std::string path = dir.file("made.mov"), raw = dir.file("made.dv");
  // One description serves both the movie and the raw stream, so the frames of the two can be
  // compared with each other further down.
  std::string source = "-f lavfi -i testsrc2=size=720x" + std::to_string(n.height) +
                       ":rate=" + n.rate +
                       " -f lavfi -i sine=f=440:r=48000 -c:v dvvideo -pix_fmt " + n.pix_fmt +
                       " -c:a pcm_s16le -ac 2";
  ASSERT_TRUE(movtest::ffmpeg(source + " -frames:v 3 -f mov", path));
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "codec_tag_string"), n.fourcc);

  int frames = 0;
  Bytes ours = decode_movie(path, GX_YUV422, &frames);
  ASSERT_EQ(frames, 3);
  // ffmpeg delivers its decode in the stored pixel format, so no chroma conversion of its own
  // enters the comparison.
  compare_with_native(ours, ffmpeg_raw(path, n.pix_fmt), n.height, frames);

  // The same frames through the wrapper, raw: the picture equals the
  // codec's, and the audio is ffmpeg's samples exactly.
  ASSERT_TRUE(movtest::ffmpeg(source + " -t " + n.three_frames + " -f dv", raw));
  Bytes stream;
  ASSERT_TRUE(vztest::read_file(raw, stream));
  // More than three frames are accepted, because the duration may not end exactly on a frame; the
  // loop reads the first three.
  ASSERT_GE(stream.size(), size_t(n.frame_bytes) * 3);
  std::string pcm_path = dir.file("audio.raw");
  ASSERT_TRUE(movtest::ffmpeg("-i " + vztest::shell_quote(raw) + " -f s16le -ac 2", pcm_path));
  Bytes pcm;
  ASSERT_TRUE(vztest::read_file(pcm_path, pcm));

  dv_t *dv = dv_new();
  Bytes frame(size_t(720) * n.height * 2);
  // Sized for PAL, the taller norm; with NTSC the last 96 pointers stay unset and must not be
  // used.
  unsigned char *rows[576];
  for(int y = 0; y < n.height; y++) rows[y] = frame.data() + size_t(y) * 1440;
  size_t sample_pos = 0;
  for(int f = 0; f < 3; f++) {
    unsigned char *data = stream.data() + size_t(f) * n.frame_bytes;
    ASSERT_EQ(dv_read_video(dv, rows, data, n.frame_bytes, GX_YUV422), 0);
    EXPECT_GE(
        psnr(frame, Bytes(ours.begin() + f * frame.size(), ours.begin() + (f + 1) * frame.size())),
        45)
        << f;
    // Leaves room for four channels of 2048 samples, the most that the call for six channels
    // further down fills in.
    int16_t samples[2048 * 4];
    // The count is in samples per channel, so two 16-bit channels take count * 4 bytes. At 48000
    // Hz a PAL frame carries 1920 samples, or 7680 bytes, and an NTSC frame about 1602 on average.
    int count = dv_read_audio(dv, samples, data, n.frame_bytes, 2, 16);
    ASSERT_GT(count, 1500) << f;
    // Keeps the comparison below inside ffmpeg's samples; sample_pos is an offset in bytes, not in
    // samples.
    ASSERT_LE(sample_pos + count * 4, pcm.size());
    EXPECT_EQ(memcmp(samples, pcm.data() + sample_pos, count * 4), 0) << f;
    sample_pos += count * 4;

    // Six channels asked for: four are filled, the first two as before.
    int16_t wide[2048 * 4];
    ASSERT_EQ(dv_read_audio(dv, wide, data, n.frame_bytes, 6, 16), count);
    // The samples are interleaved by the four channels filled, not by the six asked for, so sample
    // i starts at i * 4.
    for(int i = 0; i < count; i++) {
      ASSERT_EQ(wide[i * 4], samples[i * 2]) << i;
      ASSERT_EQ(wide[i * 4 + 1], samples[i * 2 + 1]) << i;
    }
  }

  // Another colour model goes through the wrapper's own frame.
  Bytes rgb(size_t(720) * n.height * 3);
  unsigned char *rgb_rows[576];
  for(int y = 0; y < n.height; y++) rgb_rows[y] = rgb.data() + size_t(y) * 2160;
  EXPECT_EQ(dv_read_video(dv, rgb_rows, stream.data(), n.frame_bytes, GX_RGB888), 0);
  // A weak check on purpose of range only: some byte must have changed from zero. The picture
  // itself was compared in the packed format above.
  EXPECT_NE(rgb, Bytes(rgb.size(), 0));
  dv_delete(dv);
}

// Frames written here: straight from 720-pixel rows and through the
// conversion of a smaller RGB frame; ffmpeg decodes them without errors.
TEST_P(DvNorms, WrittenHereDecodesInFfmpeg)
{
  const Norm &n = GetParam();
  // DV frames are 720 pixels wide, so 640-pixel RGB rows differ from the coded frame in both width
  // and colour model.
  struct {
    const char *name;
    int w, model;
  } layouts[] = {{"straight", 720, GX_YUV422}, {"converted", 640, GX_RGB888}};
  for(const auto &l : layouts) {
    SCOPED_TRACE(l.name);
    std::string path = dir.file(std::string(l.name) + ".mov");
    int bytes = cmodel_calculate_pixelsize(l.model);
    Bytes frame(size_t(l.w) * n.height * bytes);
    std::vector<unsigned char *> rows(n.height);
    for(int y = 0; y < n.height; y++) rows[y] = frame.data() + size_t(y) * l.w * bytes;
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(file, nullptr);
    quicktime_set_video(file, 1, l.w, n.height, n.height == 576 ? 25 : 29.97, "dvsd");
    quicktime_set_cmodel(file, l.model);
    for(int f = 0; f < 3; f++) {
      for(size_t k = 0; k < frame.size(); k++) {
        // Byte k belongs to pixel k / bytes, from which column and row follow. In the packed
        // format luma runs from 16 to 215 and chroma from 96 to 159, so the pattern stays inside
        // the video range; f shifts it so that the frames differ.
        int x = int(k / bytes % l.w), y = int(k / bytes / l.w);
        frame[k] = l.model == GX_YUV422
                       ? (k % 2 ? 128 + ((x / 2 + f * 9) % 64) - 32 : 16 + (x + y + f) % 200)
                       : uint8_t((x * (k % 3 + 1) + y + f * 5) & 0xff);
      }
      EXPECT_EQ(quicktime_encode_video(file, rows.data(), 0), 0);
    }
    quicktime_close(file);

    std::string out;
    // Error output is merged into the captured text, and both the exit status and the text are
    // checked, so an error that ffmpeg prints without failing is noticed too.
    EXPECT_EQ(vztest::run_command("ffmpeg -nostdin -v error -xerror -i " +
                                      vztest::shell_quote(path) + " -f null - 2>&1",
                                  &out),
              0)
        << out;
    EXPECT_EQ(out, "");
    std::vector<movtest::Packet> packets = movtest::ffprobe_packets(path, 0);
    ASSERT_EQ(packets.size(), 3u);
    // DV frames have a fixed size for their norm, so the movie with 640-pixel pictures must hold
    // packets just as large as the other.
    for(const auto &p : packets) EXPECT_EQ(p.size, n.frame_bytes);
    int frames = 0;
    Bytes ours = decode_movie(path, GX_YUV422, &frames);
    ASSERT_EQ(frames, 3);
    // The comparison assumes 720-pixel rows, so the 640-pixel movie has only its frame count and
    // decode results checked.
    if(l.w == 720) compare_with_native(ours, ffmpeg_raw(path, n.pix_fmt), n.height, frames);
  }
}

// Raw frames and audio written through the wrapper play in ffmpeg: the
// audio comes back sample for sample.
TEST_P(DvNorms, WrapperWritesFramesAndAudio)
{
  const Norm &n = GetParam();
  int norm = n.height == 576 ? 1 : 0;
  dv_t *dv = dv_new();
  Bytes picture(size_t(720) * n.height * 3);
  unsigned char *rows[576];
  for(int y = 0; y < n.height; y++) {
    rows[y] = picture.data() + size_t(y) * 2160;
    // The three bytes of a pixel get the same value, x / 3 + y modulo 256, so the picture is grey
    // and loses nothing to the reduced chroma resolution.
    for(int x = 0; x < 2160; x++) rows[y][x] = uint8_t(x / 3 + y);
  }
  Bytes stream;
  std::vector<int16_t> sent;
  int16_t samples[2048 * 2];
  for(int f = 0; f < 3; f++) {
    Bytes frame(n.frame_bytes, 0);
    // The picture and the sound go into the same frame buffer, first the picture and then the
    // audio for the same norm.
    dv_write_video(dv, frame.data(), rows, GX_RGB888, norm);
    for(int i = 0; i < 2048; i++) {
      // Values run from -10000 to 9999 and the second channel is the first one negated, so swapped
      // channels would show up in the comparison.
      samples[i * 2] = int16_t((f * 2048 + i) * 37 % 20000 - 10000);
      samples[i * 2 + 1] = int16_t(-samples[i * 2]);
    }
    int taken = dv_write_audio(dv, frame.data(), samples, 2048, 2, 16, 48000, norm);
    ASSERT_GT(taken, 1500);
    // A frame takes fewer samples than the 2048 offered, about 1920 for PAL, so only those taken
    // count as sent. The rest is dropped and the next frame starts its own stretch of the pattern.
    sent.insert(sent.end(), samples, samples + taken * 2);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  dv_delete(dv);

  std::string raw = dir.file("written.dv"), pcm_path = dir.file("audio.raw");
  ASSERT_TRUE(vztest::write_file(raw, stream.data(), stream.size()));
  std::string out;
  EXPECT_EQ(vztest::run_command("ffmpeg -nostdin -v error -xerror -i " + vztest::shell_quote(raw) +
                                    " -f null - 2>&1",
                                &out),
            0)
      << out;
  ASSERT_TRUE(movtest::ffmpeg("-i " + vztest::shell_quote(raw) + " -f s16le -ac 2", pcm_path));
  Bytes pcm;
  ASSERT_TRUE(vztest::read_file(pcm_path, pcm));
  // ffmpeg may return more audio than was sent, but not less; sent holds 16-bit values, hence two
  // bytes for each.
  ASSERT_GE(pcm.size(), sent.size() * 2);
  EXPECT_EQ(memcmp(pcm.data(), sent.data(), sent.size() * 2), 0);
  Bytes video = ffmpeg_raw(raw, "rgb24");
  // The same picture was written three times, so three frames are expected, and the first stands
  // for them below. The limit of 30 allows for DV's lossy coding and the conversion from RGB and
  // back.
  ASSERT_EQ(video.size(), picture.size() * 3);
  EXPECT_GE(psnr(Bytes(video.begin(), video.begin() + picture.size()), picture), 30);
}

INSTANTIATE_TEST_SUITE_P(Norms, DvNorms, ::testing::ValuesIn(norms),
                         [](const ::testing::TestParamInfo<Norm> &info) {
                           // The norm's name becomes the end of the test's name, so it may contain
                           // only letters, digits and underscores and must differ between entries.
                           return info.param.name;
                         });

// Frames of the wrong size or without the header block are rejected, and
// the decode lock is free again for the next frame.
TEST(DvWrapper, RejectedFrames)
{
  if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  vztest::TempDir dir;
  std::string raw = dir.file("one.dv");
  ASSERT_TRUE(
      movtest::ffmpeg("-f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v 1 "
                      "-c:v dvvideo -pix_fmt yuv411p -f dv",
                      raw));
  Bytes good;
  ASSERT_TRUE(vztest::read_file(raw, good));
  ASSERT_EQ(good.size(), size_t(DV_NTSC_SIZE));
  Bytes short_frame(good.begin(), good.begin() + 100000);
  Bytes no_header = good;
  no_header[0] = 0x3F;
  Bytes pal_sized = good;
  pal_sized.resize(DV_PAL_SIZE, 0);  // an NTSC frame passed as a PAL-sized buffer still decodes

  dv_t *dv = dv_new();
  // Filled with a marker value and sized for 576 lines, so that the checks at the end can tell
  // rows that were written from rows that were not.
  Bytes frame(size_t(720) * 576 * 2, 0xAA);
  unsigned char *rows[576];
  for(int y = 0; y < 576; y++) rows[y] = frame.data() + size_t(y) * 1440;
  int16_t samples[2048 * 4];
  struct {
    const char *name;
    Bytes &data;
    int video;
  } cases[] = {{"100 000 bytes", short_frame, 1},
               {"no header block", no_header, 1},
               {"good", good, 0},
               {"good in a larger buffer", pal_sized, 0}};
  // The order matters: the rejected frames go first through the same dv_t, so the good frames
  // after them show that a refusal leaves it usable.
  for(auto &c : cases) {
    EXPECT_EQ(dv_read_video(dv, rows, c.data.data(), int(c.data.size()), GX_YUV422), c.video)
        << c.name;
    if(c.video) {
      // No audio comes from a rejected frame either: the count is 0, and there is no separate
      // error value.
      EXPECT_EQ(dv_read_audio(dv, samples, c.data.data(), int(c.data.size()), 2, 16), 0) << c.name;
    }
  }
  EXPECT_EQ(frame[480 * 1440], 0xAA) << "a 480-line frame leaves the rows below alone";
  EXPECT_NE(frame[0], 0xAA);
  dv_delete(dv);
}

// The codec refuses stored frames larger than its frame buffer or with a
// broken header, and rebuilds its decoder when a parameter changes.
TEST(DvCodec, StoredFramesAndParameters)
{
  if(!vztest::have_program("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  vztest::TempDir dir;
  std::string path = dir.file("pal.mov");
  ASSERT_TRUE(
      movtest::ffmpeg("-f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 2 -c:v dvvideo "
                      "-pix_fmt yuv420p -f mov",
                      path));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(quicktime_vcodec_title("dvcp"), "DV");
  EXPECT_TRUE(quicktime_reads_cmodel(file, GX_YUV888, 0));
  EXPECT_FALSE(quicktime_reads_cmodel(file, GX_YUV420P, 0));
  quicktime_set_cmodel(file, GX_YUV888);
  Bytes frame(size_t(720) * 576 * 3);
  std::vector<unsigned char *> rows(576);
  for(int y = 0; y < 576; y++) rows[y] = frame.data() + size_t(y) * 2160;

  // Reaches into the codec's private state, since a rebuilt decoder cannot be told from the decode
  // results checked here. The decoder is looked at only after a first decode.
  auto *codec = static_cast<quicktime_dv_codec_t *>(file->vtracks[0].codec->priv);
  quicktime_set_video_position(file, 0, 0);
  ASSERT_EQ(quicktime_decode_video(file, rows.data(), 0), 0);
  EXPECT_EQ(codec->decoder->clamp_luma, 0);
  int on = 1;
  quicktime_set_parameter(file, "DV_Clamp_Luma", &on);
  // Setting the parameter just marks the change; the next decode makes the new decoder and clears
  // the mark.
  EXPECT_EQ(codec->parameters_changed, 1);
  ASSERT_EQ(quicktime_decode_video(file, rows.data(), 0), 0);
  EXPECT_EQ(codec->parameters_changed, 0);
  EXPECT_EQ(codec->decoder->clamp_luma, 1) << "decoder rebuilt with the new clamp";

  // A window reaching past the DV frame reads only the frame's own pixels.
  Bytes full = frame;
  // The copy above holds frame 1, because the second decode ran without setting the position back.
  // The windowed decode therefore goes to position 1 to get the same picture.
  Bytes part(size_t(60) * 40 * 3);
  std::vector<unsigned char *> part_rows(40);
  for(int y = 0; y < 40; y++) part_rows[y] = part.data() + size_t(y) * 60 * 3;
  // The window spans columns 660 to 779 and rows 540 to 619, past the frame's 720 by 576, and is
  // halved to 60 by 40. Its first output pixel is input pixel (660, 540), found in the full
  // picture at byte (540 * 720 + 660) * 3 = 1,168,380.
  quicktime_set_window(file, 660, 540, 120, 80, 60, 40);
  quicktime_set_video_position(file, 1, 0);
  ASSERT_EQ(quicktime_decode_video(file, part_rows.data(), 0), 0);
  EXPECT_EQ(part[0], full[(540 * 720 + 660) * 3]) << "top left of the window";
  // The decodes below pass full-size rows again, so the window is taken back first.
  quicktime_set_window(file, -1, 0, 0, 0, 0, 0);

  quicktime_stsz_t *stsz = &file->vtracks[0].track->mdia.minf.stbl.stsz;
  int64_t saved = stsz->sample_size;
  // A non-zero sample_size in this table stands for the size of every sample, so changing this one
  // field in memory changes the length of the stored frame without touching the file.
  stsz->sample_size = 200000;
  quicktime_set_video_position(file, 0, 0);
  EXPECT_EQ(quicktime_decode_video(file, rows.data(), 0), 1) << "larger than a DV frame";
  stsz->sample_size = saved;

  // A frame cut short is an error, not a decode of what the buffer held.
  stsz->sample_size = 1000;
  // The position is set back so that this attempt, like the one before it, is made on frame 0.
  quicktime_set_video_position(file, 0, 0);
  EXPECT_EQ(quicktime_decode_video(file, rows.data(), 0), 1) << "a cut frame";
  quicktime_close(file);
}

}  // namespace
