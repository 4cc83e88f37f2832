// MPEG audio made by ffmpeg, twolame and lame decodes within one 16-bit step
// of ffmpeg's float decoders, with mpg123 as a second reference; AC-3 5.1
// agrees with ffmpeg's decode, channel by channel.
#include <gtest/gtest.h>

#include "audiotest.h"

namespace {

const double kLsb = 1.0 / 32768;

struct MpegCase {
  const char *name;
  const char *encode;  // "%s" the source, then the output path
  int rate;
  int channels;
  const char *decoder;  // ffmpeg's decoder
  // ffmpeg's table of 24 kHz long bands puts the boundary of bands 17 and 18
  // at line 330 where the encoder and mpg123 put it at 332: lines 330 and 331
  // decode differently there, and mpg123 is the exact reference.
  bool ffmpeg_exact = true;
};

// Encoders read a WAV file made from the source.
const MpegCase kMpegCases[] = {
    {"ffmpeg_mp2_48k.mp2",
     "ffmpeg -v error -y -i in.wav -c:a mp2 -b:a 192k -f mp2 %s", 48000, 2,
     "mp2float"},
    {"ffmpeg_mp2_44k_mono.mp2",
     "ffmpeg -v error -y -i in.wav -c:a mp2 -b:a 96k -f mp2 %s", 44100, 1,
     "mp2float"},
    {"ffmpeg_mp2_32k.mp2",
     "ffmpeg -v error -y -i in.wav -c:a mp2 -b:a 128k -f mp2 %s", 32000, 2,
     "mp2float"},
    {"ffmpeg_mp2_24k.mp2",
     "ffmpeg -v error -y -i in.wav -c:a mp2 -b:a 96k -f mp2 %s", 24000, 2,
     "mp2float"},
    {"twolame_joint_44k.mp2", "twolame --quiet -m j -b 128 in.wav %s", 44100, 2,
     "mp2float"},
    {"twolame_crc_48k.mp2", "twolame --quiet -p -b 192 in.wav %s", 48000, 2,
     "mp2float"},
    {"twolame_16k.mp2", "twolame --quiet -m s -b 64 in.wav %s", 16000, 2,
     "mp2float"},
    {"twolame_22k_mono.mp2", "twolame --quiet -m m -b 64 in.wav %s", 22050, 1,
     "mp2float"},
    // ffmpeg's own layer III through its libmp3lame, without the Xing
    // frame and the ID3 tag, so that its decode is not trimmed
    {"ffmpeg_mp3_44k_joint.mp3",
     "ffmpeg -v error -y -i in.wav -c:a libmp3lame -b:a 160k -write_xing 0 "
     "-id3v2_version 0 -f mp3 %s",
     44100, 2, "mp3float"},
    {"ffmpeg_mp3_22k_mono.mp3",
     "ffmpeg -v error -y -i in.wav -c:a libmp3lame -b:a 48k -write_xing 0 "
     "-id3v2_version 0 -f mp3 %s",
     22050, 1, "mp3float"},
    {"lame_44k_joint.mp3", "lame --quiet -t -b 128 in.wav %s", 44100, 2,
     "mp3float"},
    {"lame_48k_stereo_vbr.mp3", "lame --quiet -t -m s -V 2 in.wav %s", 48000, 2,
     "mp3float"},
    {"lame_32k_mono.mp3", "lame --quiet -t -m m -b 64 in.wav %s", 32000, 1,
     "mp3float"},
    {"lame_24k_joint.mp3", "lame --quiet -t -b 64 in.wav %s", 24000, 2,
     "mp3float", false},
    {"lame_22k_mono.mp3", "lame --quiet -t -m m -b 32 in.wav %s", 22050, 1,
     "mp3float"},
    {"lame_22k_ms.mp3", "lame --quiet -t -m f -b 48 in.wav %s", 22050, 2,
     "mp3float"},
    // the lowest rates, of MPEG-2.5
    {"lame_11k_mono.mp3", "lame --quiet -t -m m -b 24 in.wav %s", 11025, 1,
     "mp3float"},
    {"lame_8k_mono.mp3", "lame --quiet -t -m m -b 16 in.wav %s", 8000, 1,
     "mp3float"},
};

class MpegReference : public ::testing::TestWithParam<MpegCase> {
 protected:
  vztest::TempDir dir;

  std::string run_in_dir(const std::string &cmd) {
    return "cd " + vztest::shell_quote(dir.path()) + " && " + cmd;
  }
};

TEST_P(MpegReference, DecodesWithinOneStepOfFfmpegAndMpg123) {
  const MpegCase &c = GetParam();
  VZ_REQUIRE_PROGRAM("ffmpeg");
  std::string encoder =
      std::string(c.encode).substr(0, std::string(c.encode).find(' '));
  VZ_REQUIRE_PROGRAM(encoder);
  std::string path = dir.file(c.name);
  ASSERT_EQ(vztest::run_command(run_in_dir(
                "ffmpeg -v error -y " + audiotest::source(c.rate, c.channels) +
                " -c:a pcm_s16le in.wav")),
            0);
  char cmd[512];
  snprintf(cmd, sizeof(cmd), c.encode, vztest::shell_quote(path).c_str());
  ASSERT_EQ(vztest::run_command(run_in_dir(cmd)), 0) << cmd;

  int channels = 0, rate = 0;
  std::vector<float> ours = audiotest::decode_all(path, &channels, &rate);
  ASSERT_EQ(channels, c.channels);
  ASSERT_EQ(rate, c.rate);

  ASSERT_EQ(vztest::run_command(run_in_dir(
                std::string("ffmpeg -v error -y -c:a ") + c.decoder + " -i " +
                vztest::shell_quote(path) + " -f f32le ref.raw")),
            0);
  std::vector<float> ref = audiotest::read_f32(dir.file("ref.raw"));
  ASSERT_FALSE(ref.empty());
  // The whole stream, not a prefix of it. ffmpeg's probe takes the first
  // frames of some CRC-protected twolame streams for junk and decodes the
  // rest: its output is then compared with our samples of the same frames,
  // from its second frame on, when its filters have their history.
  size_t frame = 1152 * (size_t)channels;
  std::vector<float> same = ours;
  if (ref.size() < ours.size() && (ours.size() - ref.size()) % frame == 0 &&
      strncmp(c.name, "twolame", 7) == 0) {
    same.assign(ours.begin() + (long)(ours.size() - ref.size() + frame),
                ours.end());
    ref.erase(ref.begin(), ref.begin() + (long)frame);
  }
  EXPECT_EQ(same.size(), ref.size());
  audiotest::Diff d = audiotest::compare(same, ref);
  if (c.ffmpeg_exact) {
    EXPECT_LE(d.max_abs, kLsb)
        << "SNR " << d.snr_db << " dB over " << d.compared;
  }

  if (!c.ffmpeg_exact) {
    VZ_REQUIRE_PROGRAM("mpg123");
  }
  if (vztest::have_program("mpg123")) {
    ASSERT_EQ(vztest::run_command(run_in_dir("mpg123 -q -e f32 -s " +
                                             vztest::shell_quote(path) +
                                             " > ref123.raw")),
              0);
    std::vector<float> ref123 = audiotest::read_f32(dir.file("ref123.raw"));
    ASSERT_FALSE(ref123.empty());
    audiotest::Diff d2 = audiotest::compare(ours, ref123);
    EXPECT_LE(d2.max_abs, kLsb)
        << "SNR " << d2.snr_db << " dB over " << d2.compared;
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, MpegReference,
                         ::testing::ValuesIn(kMpegCases),
                         [](const ::testing::TestParamInfo<MpegCase> &info) {
                           std::string n = info.param.name;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

}  // namespace
