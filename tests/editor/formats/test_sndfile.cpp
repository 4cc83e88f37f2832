// Sound files made by ffmpeg read through File, and files written here
// read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <math.h>
#include <sndfile.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "editor/fileio/file.h"
#include "editor/formats/filesndfile.h"
#include "editor/model/asset.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

struct SoundCase {
  const char *name;
  const char *file;
  const char *args;
  int format;
  int bits;
};

const SoundCase sound_cases[] = {
    {"wav16", "a.wav", "-c:a pcm_s16le", FILE_WAV, 16},
    {"wav24", "a.wav", "-c:a pcm_s24le", FILE_WAV, 24},
    {"wavfloat", "a.wav", "-c:a pcm_f32le", FILE_WAV, BITSFLOAT},
    {"aiff", "a.aiff", "-c:a pcm_s16be", FILE_AIFF, 16},
    {"au", "a.au", "-c:a pcm_s16be", FILE_AU, 16},
};

void PrintTo(const SoundCase &c, std::ostream *os) { *os << c.name; }

class SoundFiles : public ::testing::TestWithParam<SoundCase> {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    path = dir.file(GetParam().file);
    // Two different tones, so that swapped channels show.
    ASSERT_TRUE(
        mediatest::ffmpeg("-f lavfi -i sine=f=440:r=22050:d=0.5 -f lavfi -i "
                          "sine=f=1000:r=22050:d=0.5 "
                          "-filter_complex amerge=inputs=2 " +
                              std::string(GetParam().args),
                          path));
  }
  vztest::TempDir dir;
  std::string path;
};

TEST_P(SoundFiles, AssetAndSamplesMatchFfmpeg) {
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(asset->format, GetParam().format);
  EXPECT_EQ(asset->bits, GetParam().bits);
  EXPECT_EQ(asset->audio_data, 1);
  EXPECT_EQ(asset->video_data, 0);
  EXPECT_EQ(std::to_string(asset->channels),
            mediatest::ffprobe_field(path, 0, "channels"));
  EXPECT_EQ(std::to_string(asset->sample_rate),
            mediatest::ffprobe_field(path, 0, "sample_rate"));
  std::vector<uint8_t> raw = mediatest::decode(path, "-f f64le -c:a pcm_f64le");
  ASSERT_EQ((size_t)asset->audio_length * 2 * 8, raw.size());
  const double *reference = (const double *)raw.data();

  // Each channel read in two uneven pieces, the second from a seek.
  int64_t length = asset->audio_length;
  for (int channel = 0; channel < 2; channel++) {
    std::vector<double> samples(length);
    ASSERT_EQ(file.set_channel(channel), 0);
    file.set_audio_position(0, 22050);
    ASSERT_EQ(file.read_samples(samples.data(), 1000, 22050), 0);
    file.set_audio_position(1000, 22050);
    ASSERT_EQ(file.read_samples(samples.data() + 1000, length - 1000, 22050),
              0);
    double worst = 0;
    for (int64_t i = 0; i < length; i++)
      worst = std::max(worst, fabs(samples[i] - reference[i * 2 + channel]));
    EXPECT_LE(worst, 1.0 / 32768) << "channel " << channel;
  }
  EXPECT_EQ(file.get_audio_length(44100), length * 2);
  EXPECT_EQ(file.set_channel(2), 1);
  file.close_file();
  Garbage::delete_object(asset);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFiles, ::testing::ValuesIn(sound_cases),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Whatever type the samples are read in, they are libsndfile's own doubles
// bit for bit: read on from where the last read ended, again inside the
// last read for the other channel, after a jump back, and across the end.
TEST(SoundFile, SamplesAreLibsndfilesDoublesInEveryReadOrder) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  vztest::TempDir dir;
  struct Case {
    const char *file, *args;
  } cases[] = {
      {"u8.wav", "-c:a pcm_u8"},      {"s16.wav", "-c:a pcm_s16le"},
      {"s24.wav", "-c:a pcm_s24le"},  {"s32.wav", "-c:a pcm_s32le"},
      {"f32.wav", "-c:a pcm_f32le"},  {"f64.wav", "-c:a pcm_f64le"},
      {"s8.aiff", "-c:a pcm_s8"},     {"s24.aiff", "-c:a pcm_s24be"},
      {"mulaw.au", "-c:a pcm_mulaw"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir.file(c.file);
    // Three channels of different tones, loud enough to reach the top bits.
    ASSERT_TRUE(
        mediatest::ffmpeg("-f lavfi -i sine=f=440:r=8000:d=0.5 -f lavfi -i "
                          "sine=f=1000:r=8000:d=0.5 "
                          "-f lavfi -i sine=f=97:r=8000:d=0.5 -filter_complex "
                          "amerge=inputs=3,volume=7 " +
                              std::string(c.args),
                          path));
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    SNDFILE *reference_file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(reference_file, nullptr);
    ASSERT_EQ(info.channels, 3);
    std::vector<double> reference((size_t)info.frames * 3);
    ASSERT_EQ(sf_readf_double(reference_file, reference.data(), info.frames),
              info.frames);
    sf_close(reference_file);

    Asset *asset = new Asset(path.c_str());
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    int64_t length = asset->audio_length;
    ASSERT_EQ(length, info.frames);
    // (channel, position, length) in order: on from the last end, the same
    // range of another channel, a jump back, and past the end.
    const int64_t reads[][3] = {
        {0, 0, 1000},  {0, 1000, 1500}, {2, 1000, 1500},       {1, 2500, 700},
        {1, 300, 999}, {2, 1299, 2000}, {0, length - 100, 300}};
    for (auto &read : reads) {
      SCOPED_TRACE(read[1]);
      int channel = (int)read[0];
      std::vector<double> samples(read[2], -9);
      ASSERT_EQ(file.set_channel(channel), 0);
      file.set_audio_position(read[1], asset->sample_rate);
      file.read_samples(samples.data(), read[2], asset->sample_rate);
      for (int64_t i = 0; i < read[2]; i++) {
        int64_t at = read[1] + i;
        double expected = at < length ? reference[at * 3 + channel] : 0;
        ASSERT_EQ(memcmp(&samples[i], &expected, sizeof(double)), 0)
            << "sample " << at << ": " << samples[i] << " for " << expected;
      }
    }
    file.close_file();
    Garbage::delete_object(asset);
  }
}

// Headerless PCM is read as the asset describes it, after its header bytes.
TEST(SoundFile, RawPcmWithHeaderBytes) {
  mediatest::init_globals();
  vztest::TempDir dir;
  std::string path = dir.file("a.pcm");
  std::string data = "HEADER";
  const int16_t values[] = {0, 16384, -16384, 32767, -32768, 1};
  for (int16_t v : values) {
    data += (char)((uint16_t)v >> 8);  // big-endian
    data += (char)(v & 0xff);
  }
  vztest::write_file(path, data);
  Asset *asset = new Asset(path.c_str());
  asset->format = FILE_PCM;
  asset->channels = 1;
  asset->sample_rate = 8000;
  asset->bits = 16;
  asset->is_signed = 1;
  asset->byte_order = 0;
  asset->header = 6;
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(asset->audio_length, 6);
  double out[8];
  ASSERT_EQ(file.read_samples(out, 8, 8000), 0);
  for (int i = 0; i < 6; i++)
    EXPECT_DOUBLE_EQ(out[i], values[i] / 32768.0) << i;
  EXPECT_EQ(out[6], 0.0) << "past the end reads as silence";
  file.close_file();
  Garbage::delete_object(asset);
}

// Reading at another base rate gives the base rate's length and the same
// waveform; seeking at that rate lands where reading would have.
TEST(SoundFile, ResamplesToTheBaseRate) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  vztest::TempDir dir;
  std::string path = dir.file("a.wav");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i sine=f=200:r=32000:d=0.25 -c:a pcm_s16le", path));
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  const int base = 48000;
  int64_t length = file.get_audio_length(base);
  EXPECT_EQ(length, asset->audio_length * 3 / 2);
  std::vector<double> all(length), part(length);
  file.set_audio_position(0, base);
  ASSERT_EQ(file.read_samples(all.data(), length, base), 0);
  // ffmpeg's sine source has amplitude 1/8.
  double worst = 0;
  for (int64_t i = 0; i < length - 2; i++)
    worst = std::max(worst, fabs(all[i] - sin(2 * M_PI * 200 * i / base) / 8));
  EXPECT_LT(worst, 0.002);
  file.set_audio_position(777, base);
  ASSERT_EQ(file.read_samples(part.data(), 500, base), 0);
  for (int i = 0; i < 500; i++) ASSERT_NEAR(part[i], all[777 + i], 1e-12) << i;
  file.close_file();
  Garbage::delete_object(asset);
}

// Written through the write-behind thread in buffers that are not all
// full, the file has every sample in order.
TEST(SoundFile, WriteBehindMakesACompleteFile) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  vztest::TempDir dir;
  struct Case {
    const char *file;
    int format;
    int bits;
    double lsb;
  } cases[] = {{"out.wav", FILE_WAV, 16, 1.0 / 32768},
               {"out8.wav", FILE_WAV, 8, 1.0 / 128},
               {"out.aiff", FILE_AIFF, 24, 1.0 / 32768},
               {"out8.aiff", FILE_AIFF, 8, 1.0 / 128},
               {"out.au", FILE_AU, 16, 1.0 / 32768},
               {"float.wav", FILE_WAV, BITSFLOAT, 1e-7}};
  for (auto &c : cases) {
    std::string path = dir.file(c.file);
    Asset *asset = new Asset(path.c_str());
    asset->format = c.format;
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 16000;
    asset->bits = c.bits;
    // Signed as render settings usually say; 8-bit WAV is unsigned anyway.
    asset->is_signed = 1;
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 0, 1), 0) << c.file;
    ASSERT_EQ(file.start_audio_thread(1000, 2), 0);
    // More than a buffer holds is refused, not read past its end.
    EXPECT_NE(file.write_audio_buffer(1001), 0);
    EXPECT_NE(file.write_audio_buffer(-1), 0);
    int64_t written = 0;
    const int64_t lengths[] = {1000, 1000, 300, 1000, 700};
    for (int64_t len : lengths) {
      double **buffer = file.get_audio_buffer();
      for (int64_t i = 0; i < len; i++) {
        buffer[0][i] = ((written + i) % 100) / 200.0;
        buffer[1][i] = -buffer[0][i];
      }
      ASSERT_EQ(file.write_audio_buffer(len), 0);
      written += len;
    }
    ASSERT_EQ(file.stop_audio_thread(), 0);
    file.close_file();
    EXPECT_EQ(asset->audio_length, written);
    Garbage::delete_object(asset);

    EXPECT_EQ(mediatest::ffprobe_field(path, 0, "duration_ts"),
              std::to_string(written))
        << c.file;
    std::vector<uint8_t> raw =
        mediatest::decode(path, "-f f64le -c:a pcm_f64le");
    ASSERT_EQ(raw.size(), (size_t)written * 16) << c.file;
    const double *back = (const double *)raw.data();
    for (int64_t i = 0; i < written; i++) {
      double expect = (i % 100) / 200.0;
      ASSERT_NEAR(back[i * 2], expect, c.lsb) << c.file << " " << i;
      ASSERT_NEAR(back[i * 2 + 1], -expect, c.lsb) << c.file << " " << i;
    }
  }
}

}  // namespace

namespace {
// Channel CHANNEL of PATH read as READS lists them (position, length), with
// 16-bit samples mapped or read through libsndfile; CUT, when not negative,
// cuts the file to that many bytes after it was opened.
std::vector<double> read_all(
    const std::string &path, int map, int channel,
    const std::vector<std::pair<int64_t, int64_t>> &reads, int64_t cut = -1) {
  FileSndFile::map_samples = map;
  std::vector<double> result;
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(nullptr, asset, 1, 0) == 0) {
    if (cut >= 0) {
      EXPECT_EQ(truncate(path.c_str(), cut), 0);
    }
    file.set_channel(channel);
    for (auto &read : reads) {
      std::vector<double> samples(read.second, -9);
      file.set_audio_position(read.first, asset->sample_rate);
      file.read_samples(samples.data(), read.second, asset->sample_rate);
      result.insert(result.end(), samples.begin(), samples.end());
    }
    file.close_file();
  }
  Garbage::delete_object(asset);
  FileSndFile::map_samples = 1;
  return result;
}
}  // namespace

// 16-bit samples read from the mapped file are those read through
// libsndfile, for every layout of WAV ffmpeg writes and every read order,
// and a file cut short while open is read as far as it goes, not past it.
TEST(SoundFile, MappedSamplesAreThoseReadThroughLibsndfile) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  vztest::TempDir dir;
  struct Case {
    const char *name, *args;
    int channels;
    int64_t cut;
  } cases[] = {
      {"mono.wav", "-ac 1", 1, -1},
      {"stereo.wav", "-ac 2", 2, -1},
      // More than two channels is WAVE_FORMAT_EXTENSIBLE.
      {"extensible.wav", "", 3, -1},
      // A LIST chunk before the samples moves them.
      {"tagged.wav", "-ac 2 -metadata title=x -metadata artist=yz", 2, -1},
      {"rf64.wav", "-ac 2 -rf64 always", 2, -1},
      {"cut.wav", "-ac 2", 2, 4000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i sine=f=440:r=8000:d=0.5 -f lavfi -i sine=f=1000:r=8000:d=0.5 "
        "-f lavfi -i sine=f=97:r=8000:d=0.5 -filter_complex amerge=inputs=3,volume=3 "
        "-c:a pcm_s16le " +
            std::string(c.args),
        path));
    const std::vector<std::pair<int64_t, int64_t>> reads = {
        {0, 1000},   {1000, 1500}, {300, 999},
        {3900, 300}, {-50, 100},   {4000, 10}};
    for (int channel = 0; channel < c.channels; channel++) {
      SCOPED_TRACE(channel);
      std::string copy = dir.file("copy.wav");
      ASSERT_EQ(system(("cp '" + path + "' '" + copy + "'").c_str()), 0);
      std::vector<double> plain = read_all(copy, 0, channel, reads, c.cut);
      ASSERT_EQ(system(("cp '" + path + "' '" + copy + "'").c_str()), 0);
      std::vector<double> mapped = read_all(copy, 1, channel, reads, c.cut);
      ASSERT_EQ(plain.size(), (size_t)3909);
      ASSERT_EQ(mapped.size(), plain.size());
      EXPECT_EQ(
          memcmp(mapped.data(), plain.data(), plain.size() * sizeof(double)),
          0);
      // Loud enough that the samples are not all silence.
      EXPECT_NE(*std::max_element(plain.begin(), plain.end()), 0.0);
    }
  }
}
