// AAC audio: movies made by ffmpeg decoded here against ffmpeg's own
// decode, and movies written here played by ffmpeg and faad.
#include <algorithm>
#include <cmath>

#include "tests/movcore/audiotest.h"
#include "tests/movcore/packetaudio.h"

using namespace audiotest;

namespace {

struct MadeCase {
  const char *name;
  int rate;
  int channels;
};

// 22050 Hz shares no tables with 44.1/48 kHz: it decodes right only when
// the decoder is set up from the track's AudioSpecificConfig.
const MadeCase made_cases[] = {
    {"stereo44100", 44100, 2},
    {"mono22050", 22050, 1},
    {"stereo32000", 32000, 2},
};

class AacMadeByFfmpeg : public ::testing::TestWithParam<MadeCase> {};

TEST_P(AacMadeByFfmpeg, DecodesLikeFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const MadeCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("made.mov");
  ASSERT_TRUE(packetaudio::make_tone(path, c.rate, c.channels, "-c:a aac -b:a 192k"));
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  std::vector<int16_t> ours = decode_movie(path, 4000, true);
  ASSERT_FALSE(ours.empty());
  // ffmpeg drops the encoder's priming samples through the edit list; we
  // give the track as stored.
  EXPECT_GE(packetaudio::best_snr(theirs, ours, c.channels, 2048), 60.0);
  // Channel by channel over the whole track gives the same samples.
  EXPECT_EQ(decode_movie(path, 1500, false), ours);
}

INSTANTIATE_TEST_SUITE_P(Aac, AacMadeByFfmpeg, ::testing::ValuesIn(made_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct WrittenCase {
  const char *name;
  int rate;
  int channels;
  int samples;
  int block;
  // How closely our decode follows ffmpeg's; a track shorter than a frame
  // is all decoder start-up, where decoders differ most.
  double agree_db;
};

// Short tracks still give their samples: the flush pads the last frame
// and drains the encoder's delay.
const WrittenCase written_cases[] = {
    {"stereo44100", 44100, 2, 44100, 4000, 60},
    {"mono48000", 48000, 1, 30000, 1024, 60},
    {"short", 44100, 2, 500, 500, 35},
};

class AacWrittenHere : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(AacWrittenHere, PlaysInFfmpegAndFaad)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  const WrittenCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("written.mov");
  Channels input = packetaudio::tone(c.channels, c.samples, c.rate);
  ASSERT_TRUE(write_movie(path, "mp4a", c.rate, 16, input, c.block));

  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "codec_name"), "aac");
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "channels"), std::to_string(c.channels));
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  // Every input sample is there, behind at most the encoder's delay and
  // the padding of the last frame.
  ASSERT_GE(theirs.size(), input[0].size() * c.channels);
  EXPECT_LE(theirs.size(), (input[0].size() + 3 * 1024) * c.channels);
  std::vector<int16_t> flat = interleave(input);
  EXPECT_GE(packetaudio::best_snr(flat, theirs, c.channels, 2048), 25.0);

  // Our own decode of what we wrote agrees with ffmpeg's.
  std::vector<int16_t> ours = decode_movie(path, 3000, true);
  EXPECT_GE(packetaudio::best_snr(theirs, ours, c.channels, 2048), c.agree_db);

  if(vztest::have_program("faad")) {
    std::string m4a = dir.file("copy.m4a"), wav = dir.file("faad.wav");
    ASSERT_TRUE(movtest::ffmpeg("-i " + vztest::shell_quote(path) + " -c:a copy", m4a));
    ASSERT_EQ(vztest::run_command("faad -q -o " + vztest::shell_quote(wav) + " " +
                                  vztest::shell_quote(m4a) + " 2>&1"),
              0);
    std::vector<int16_t> faad = packetaudio::decode_file(dir, wav, c.channels);
    EXPECT_GE(packetaudio::best_snr(flat, faad, c.channels, 4096), 25.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Aac, AacWrittenHere, ::testing::ValuesIn(written_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AacWrittenHere, SampleDescriptionCarriesTheEncoderConfig)
{
  vztest::TempDir dir;
  std::string path = dir.file("config.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  ASSERT_TRUE(file);
  quicktime_set_audio(file, 2, 44100, 16, "mp4a");
  int rate = 128000;
  quicktime_set_parameter(file, "MP4A_BITRATE", &rate);
  Channels input = packetaudio::tone(2, 1024, 44100);
  int16_t *rows[2] = {input[0].data(), input[1].data()};
  ASSERT_EQ(quicktime_encode_audio(file, rows, nullptr, 1024), 0);
  quicktime_stsd_table_t *desc = &file->atracks[0].track->mdia.minf.stbl.stsd.table[0];
  EXPECT_EQ(desc->version, 1);
  EXPECT_EQ(desc->compression_id, -2);
  // AAC-LC (object type 2), 44.1 kHz (index 4), two channels.
  ASSERT_GE(desc->esds.mpeg4_header_size, 2);
  EXPECT_EQ((unsigned char)desc->esds.mpeg4_header[0], 0x12);
  EXPECT_EQ((unsigned char)desc->esds.mpeg4_header[1], 0x10);
  // 1024 frames are not coded yet: the encoder keeps up to a whole frame.
  EXPECT_EQ(file->atracks[0].track->mdia.minf.stbl.stco.total_entries, 0);
  ASSERT_EQ(quicktime_close(file), 0);
}

TEST(AacDecode, OversizedRequestFails)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("made.mov");
  ASSERT_TRUE(packetaudio::make_tone(path, 44100, 1, "-c:a aac"));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  std::vector<float> out(2097153);
  movtest::CaptureOutput capture;
  EXPECT_EQ(quicktime_decode_audio(file, nullptr, out.data(), 2097153, 0), 1);
  EXPECT_NE(capture.finish().find("can't decode more than 0x200000 samples"), std::string::npos);
  quicktime_close(file);
}

// Frames that decode to nothing, with durations no frame can have (a
// damaged time table): a read still moves on by a frame's worth of
// silence for each, so it ends after about as many frames as its samples
// take instead of trying every frame of the track.
TEST(AacDecode, DamagedFramesOfNoTimeStillMoveTheReadOn)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("made.mov"), patched = dir.file("patched.mov");
  ASSERT_TRUE(packetaudio::make_tone(path, 44100, 1, "-c:a aac"));
  movtest::Bytes data;
  ASSERT_TRUE(vztest::read_file(path, data));
  // Every frame one byte long, and 3,000 of them in the time table, each
  // lasting 1,685,586,944 samples.
  movtest::Atom stsz = movtest::find_atom(data, "moov/trak/mdia/minf/stbl/stsz");
  movtest::Atom stts = movtest::find_atom(data, "moov/trak/mdia/minf/stbl/stts");
  ASSERT_TRUE(stsz.found && stts.found);
  movtest::set32(data, stsz.body + 4, 1);
  movtest::set32(data, stts.body + 8, 3000);
  movtest::set32(data, stts.body + 12, 1685586944);
  ASSERT_TRUE(vztest::write_file(patched, data.data(), data.size()));

  movtest::CaptureOutput quiet;
  quicktime_t *file = quicktime_open(patched.c_str(), 1, 0);
  ASSERT_TRUE(file);
  std::vector<int16_t> piece(4000, 1);
  ASSERT_EQ(quicktime_decode_audio(file, piece.data(), nullptr, 4000, 0), 0);
  EXPECT_EQ(std::count(piece.begin(), piece.end(), 0), 4000);
  EXPECT_LE(file->atracks[0].vbr.next_frame, 8);
  quicktime_close(file);
}

}  // namespace
