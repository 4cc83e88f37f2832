// Ogg Theora/Vorbis: files made by ffmpeg read through File, files written
// through the write-behind threads probed by ffprobe, and rendered parts
// joined into one file.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/fileogg.h"
#include "editor/model/asset.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

// Neither side is a multiple of 16, the block size Theora rounds coded frames up to. The picture
// is coded as 48x32 and must come back cropped to 40x24.
const int W = 40, H = 24;

// A smooth picture that moves with N, in RGB.
void fill_frame(VFrame *frame, int n) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      unsigned char *p = frame->get_rows()[y] + x * 3;
      // No channel wraps round for the frames used here. At n = 29, the highest, red reaches 156 +
      // 58 = 214 and blue 215, and green stops at 184. A wrap would make a hard edge, which lossy
      // coding keeps badly, and would lower the PSNR the tests ask for.
      p[0] = (unsigned char)(x * 4 + n * 2);
      p[1] = (unsigned char)(y * 8);
      p[2] = (unsigned char)(128 + n * 3);
    }
}

// Describes a file to be written. The caller owns the result and gives it up through
// Garbage::delete_object.
Asset *ogg_asset(const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  asset->format = FILE_OGG;
  asset->audio_data = 1;
  asset->channels = 2;
  asset->sample_rate = 44100;
  asset->video_data = 1;
  asset->layers = 1;
  asset->width = W;
  asset->height = H;
  asset->frame_rate = 25;
  asset->theora_fix_bitrate = 0;
  asset->theora_quality = 60;
  return asset;
}

// Writes FRAMES frames and the audio of the same time through the threads.
void write_ogg(Asset *asset, int first_frame, int frames) {
  // A failed ASSERT in here leaves only this helper, not the test that called it, and needs the
  // helper to return void.
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0);
  // 44100 / 25 = 1764 samples, the time of one frame, so each pass below writes equal lengths of
  // sound and picture.
  ASSERT_EQ(file.start_audio_thread(1764, 2), 0);
  ASSERT_EQ(file.start_video_thread(1, GX_RGB888, 2, 0), 0);
  for (int n = first_frame; n < first_frame + frames; n++) {
    double **audio = file.get_audio_buffer();
    for (int i = 0; i < 1764; i++) {
      // Time is counted from the frame number and not from the start of the file. A part that
      // begins at frame 10 begins at 0.4 seconds, so picture and tone both run on over the joins.
      double t = (n * 1764.0 + i) / 44100;
      audio[0][i] = sin(2 * M_PI * 440 * t) / 4;
      audio[1][i] = sin(2 * M_PI * 660 * t) / 4;
    }
    ASSERT_EQ(file.write_audio_buffer(1764), 0);
    VFrame ***video = file.get_video_buffer();
    fill_frame(video[0][0], n);
    ASSERT_EQ(file.write_video_buffer(1), 0);
  }
  ASSERT_EQ(file.stop_audio_thread(), 0);
  file.stop_video_thread();
  ASSERT_EQ(file.close_file(), 0);
}

// Gives the index of the first of two streams with that type, or -1 when neither has it, so the
// tests need not know which stream the writer put first.
int stream_of(const std::string &path, const char *type) {
  for (int s = 0; s < 2; s++)
    if (mediatest::ffprobe_field(path, s, "codec_type") == type) return s;
  return -1;
}

// Unlike a fixture with a ready file, this one only gives a directory; each test makes its own
// input there.
class Ogg : public ::testing::Test {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }
  vztest::TempDir dir;
};

TEST_F(Ogg, WrittenFilePlaysInFfmpeg) {
  std::string path = dir.file("out.ogg");
  Asset *asset = ogg_asset(path);
  write_ogg(asset, 0, 20);
  // The writer fills in these lengths on the asset it was given: 20 frames and 35280 samples.
  EXPECT_EQ(asset->video_length, 20);
  EXPECT_EQ(asset->audio_length, 20 * 1764);
  Garbage::delete_object(asset);
  // A new asset, so that the lengths checked come from the file and not from what the writer left
  // in the old one.
  Asset *back = new Asset(path.c_str());
  File reader;
  ASSERT_EQ(reader.open_file(nullptr, back, 1, 0), 0);
  EXPECT_EQ(back->audio_length, 20 * 1764) << "every sample written, none more";
  EXPECT_EQ(back->video_length, 20);
  reader.close_file();
  Garbage::delete_object(back);

  int video = stream_of(path, "video"), audio = stream_of(path, "audio");
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  EXPECT_EQ(mediatest::ffprobe_field(path, video, "codec_name"), "theora");
  EXPECT_EQ(mediatest::ffprobe_field(path, audio, "codec_name"), "vorbis");
  EXPECT_EQ(mediatest::ffprobe_field(path, video, "width"), std::to_string(W));
  EXPECT_EQ(mediatest::ffprobe_field(path, video, "height"), std::to_string(H));
  EXPECT_NEAR(atof(mediatest::ffprobe_field(path, -1, "duration").c_str()), 0.8,
              0.01);
  // ffmpeg's decoder leaves out a short start of the first block.
  std::vector<uint8_t> samples =
      mediatest::decode(path, "-map 0:a -f f32le -c:a pcm_f32le");
  // A stereo sample of 32-bit floats takes 8 bytes.
  EXPECT_NEAR(samples.size() / 8.0, 20 * 1764, 256);

  std::vector<uint8_t> frames =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24");
  ASSERT_EQ(frames.size(), 20u * W * H * 3);
  VFrame expect(nullptr, W, H, GX_RGB888, -1);
  for (int n = 0; n < 20; n++) {
    fill_frame(&expect, n);
    // Theora is lossy and the colours go to YUV and back, so the frames are compared by PSNR and
    // not byte for byte. Each one starts 2880 bytes after the last.
    EXPECT_GE(mediatest::psnr(expect.get_data(), frames.data() + n * W * H * 3,
                              W * H * 3),
              26)
        << n;
  }
}

TEST_F(Ogg, FfmpegFileMatchesFfmpegDecode) {
  // The size is that of one 48x32 picture: 1536 luma bytes and half as many again for 4:2:0, or
  // three full planes for 4:4:4.
  struct Case {
    const char *pix_fmt;
    int model;
    size_t size;
  } cases[] = {{"yuv420p", GX_YUV420P, 48 * 32 * 3 / 2},
               {"yuv444p", GX_YUV888, 48 * 32 * 3}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.pix_fmt);
    std::string path = dir.file("in.ogg");
    // With -g 4 key frames are at most four frames apart, so the ten frames hold several and the
    // seeks below have to find the right one.
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i testsrc=size=48x32:rate=10 -f lavfi -i sine=f=500:r=22050 "
        "-t 1 "
        "-c:v libtheora -q:v 7 -g 4 -c:a libvorbis -ac 1 -pix_fmt " +
            std::string(c.pix_fmt),
        path));
    Asset *asset = new Asset(path.c_str());
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    EXPECT_EQ(asset->format, FILE_OGG);
    EXPECT_EQ(asset->width, 48);
    EXPECT_EQ(asset->height, 32);
    EXPECT_DOUBLE_EQ(asset->frame_rate, 10);
    EXPECT_EQ(asset->video_length, 10);
    EXPECT_EQ(asset->channels, 1);
    EXPECT_EQ(asset->sample_rate, 22050);

    // The decoded pictures are the same as ffmpeg's, compared before any
    // colour conversion; read out of order to go back through the stream.
    std::vector<uint8_t> frames = mediatest::decode(
        path, "-map 0:v -f rawvideo -pix_fmt " + std::string(c.pix_fmt));
    const size_t size = c.size;
    ASSERT_EQ(frames.size(), size * 10);
    VFrame frame(nullptr, 48, 32, c.model, -1);
    // 0, 1, 2 read straight on, 7 jumps ahead, 3 goes back past a key frame, and 8 comes just
    // after the frame that follows it.
    for (int n : {0, 1, 2, 7, 3, 9, 8}) {
      file.set_video_position(n, 10);
      ASSERT_EQ(file.read_frame(&frame), 0) << n;
      std::vector<uint8_t> ours(frame.get_data(), frame.get_data() + size);
      if (c.model == GX_YUV888) {
        // Packed here, planar from ffmpeg.
        std::vector<uint8_t> planar(size);
        // Pixel 1 of plane 2, for example, moves from byte 5 to byte 2 * 1536 + 1 = 3073.
        for (int i = 0; i < 48 * 32; i++)
          for (int p = 0; p < 3; p++) planar[p * 48 * 32 + i] = ours[i * 3 + p];
        ours = planar;
      }
      // Theora defines its decoding exactly, so two right decoders agree in every byte.
      EXPECT_EQ(memcmp(ours.data(), frames.data() + n * size, size), 0) << n;
    }

    std::vector<uint8_t> raw =
        mediatest::decode(path, "-map 0:a -f f32le -c:a pcm_f32le");
    const float *reference = (const float *)raw.data();
    // The two decoders may differ a little in length, so only the samples both have are compared.
    // Mono floats take 4 bytes each.
    int64_t length = std::min<int64_t>(asset->audio_length, raw.size() / 4);
    // Keeps the comparison from passing on an almost empty file; a second holds 22050 samples.
    ASSERT_GT(length, 20000);
    std::vector<double> samples(length);
    file.set_audio_position(0, 22050);
    ASSERT_EQ(file.read_samples(samples.data(), length, 22050), 0);
    double worst = 0;
    for (int64_t i = 0; i < length; i++)
      worst = std::max(worst, fabs(samples[i] - reference[i]));
    EXPECT_LT(worst, 1e-4);
    file.close_file();
    Garbage::delete_object(asset);
  }
}

// A file with only a Vorbis stream is an audio file.
TEST_F(Ogg, VorbisOnlyFile) {
  std::string path = dir.file("a.ogg");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i sine=f=300:r=16000:d=0.5 -ac 2 -c:a libvorbis", path));
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  // The asset was given no format, so this one was found from the streams in the file.
  EXPECT_EQ(asset->format, FILE_VORBIS);
  EXPECT_EQ(asset->video_data, 0);
  EXPECT_EQ(asset->channels, 2);
  EXPECT_EQ(asset->sample_rate, 16000);
  std::vector<uint8_t> raw = mediatest::decode(path, "-f f32le -c:a pcm_f32le");
  const float *reference = (const float *)raw.data();
  int64_t length = std::min<int64_t>(asset->audio_length, raw.size() / 8);
  ASSERT_GT(length, 7000);
  std::vector<double> samples(length);
  // The second channel is read, which is why the reference below is taken at the odd indices.
  file.set_channel(1);
  file.set_audio_position(0, 16000);
  ASSERT_EQ(file.read_samples(samples.data(), length, 16000), 0);
  double worst = 0;
  for (int64_t i = 0; i < length; i++)
    worst = std::max(worst, fabs(samples[i] - reference[i * 2 + 1]));
  EXPECT_LT(worst, 1e-4);
  file.close_file();
  Garbage::delete_object(asset);
}

// Parts rendered one after the other join into one file as long as all of
// them; the parts go.
TEST_F(Ogg, JoinedPartsLastTheirSum) {
  std::string path = dir.file("joined.ogg");
  Asset *output = ogg_asset(path);
  PackagingEngineOGG engine;
  // The engine chooses the paths of the parts; they are written by the test and joined by
  // packages_are_done, which must come after all of them are closed.
  ASSERT_EQ(engine.create_packages(output, 3), 0);
  std::vector<std::string> parts;
  engine.get_package_paths(parts);
  ASSERT_EQ(parts.size(), 3u);
  // Uneven lengths put the joins at frames 10 and 17, so a part taken for the wrong length or out
  // of order shows in the pictures.
  const int lengths[] = {10, 7, 13};
  int first = 0;
  for (int i = 0; i < 3; i++) {
    Asset *part = ogg_asset(parts[i]);
    write_ogg(part, first, lengths[i]);
    first += lengths[i];
    Garbage::delete_object(part);
  }
  ASSERT_EQ(engine.packages_are_done(), 0);
  for (auto &part : parts) EXPECT_NE(access(part.c_str(), F_OK), 0) << part;
  Garbage::delete_object(output);

  int video = stream_of(path, "video"), audio = stream_of(path, "audio");
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  EXPECT_NEAR(atof(mediatest::ffprobe_field(path, -1, "duration").c_str()),
              30 / 25.0, 0.01);
  // The audio stream is measured by itself as well, since the length of the whole file could come
  // from the video alone.
  EXPECT_NEAR(atof(mediatest::ffprobe_field(path, audio, "duration").c_str()),
              30 / 25.0, 0.01);
  std::vector<uint8_t> frames =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24");
  ASSERT_EQ(frames.size(), 30u * W * H * 3);
  VFrame expect(nullptr, W, H, GX_RGB888, -1);
  for (int n = 0; n < 30; n++) {
    // Frame n of the joined file must be picture n of the whole run, whichever part it came from.
    fill_frame(&expect, n);
    EXPECT_GE(mediatest::psnr(expect.get_data(), frames.data() + n * W * H * 3,
                              W * H * 3),
              26)
        << n;
  }

  // Our own reader sees the whole length too.
  Asset *back = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, back, 1, 0), 0);
  EXPECT_EQ(back->video_length, 30);
  EXPECT_NEAR(back->audio_length, 30 * 1764, 1024);
  file.close_file();
  Garbage::delete_object(back);

  // A missing part fails the join and leaves no output behind.
  PackagingEngineOGG broken;
  Asset *other = ogg_asset(dir.file("other.ogg"));
  // Two parts are planned and neither is ever written, so the join has nothing to read.
  ASSERT_EQ(broken.create_packages(other, 2), 0);
  EXPECT_NE(broken.packages_are_done(), 0);
  EXPECT_NE(access(dir.file("other.ogg").c_str(), F_OK), 0);
  Garbage::delete_object(other);
}

}  // namespace
