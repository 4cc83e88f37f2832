// Movies made by ffmpeg, read here and compared with what ffprobe reads
// from the same files: time scales, codes, sample counts, sizes and
// offsets.
#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// One movie recipe: args go to ffmpeg ahead of "-f mov", and name becomes the test's suffix. Names
// must stay distinct once punctuation and spaces have turned into underscores.
struct Fixture {
  const char *name;
  const char *args;
};

// The rows are chosen to reach both sample layouts tested below: PCM and ulaw audio has samples of
// one fixed size, while AAC and the compressed video list a size per sample. -g 4 and -g 3 limit
// the keyframe distance, so those two movies have several keyframes among other frames.
const Fixture fixtures[] = {
    {"raw video and twos audio",
     "-f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=r=8000 -t 0.2 -c:v rawvideo "
     "-pix_fmt rgb24 -c:a pcm_s16be"},
    {"mpeg4 and aac",
     "-f lavfi -i testsrc=size=32x32:rate=25 -f lavfi -i sine=r=8000 -t 0.3 "
     "-c:v mpeg4 -g 4 -c:a aac"},
    {"h264 at 30000/1001",
     "-f lavfi -i testsrc=size=32x32:rate=30000/1001 -t 0.3 -c:v libx264 "
     "-preset ultrafast -g 3 -bf 0"},
    {"mjpeg and ulaw stereo",
     "-f lavfi -i testsrc=size=16x16:rate=10 -f lavfi -i sine=r=11025 "
     "-t 0.3 -c:v mjpeg -c:a pcm_mulaw -ac 2"},
};

class FfmpegMovies : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override
  {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
    // rely on path naming a finished movie.
    if(!vztest::have_program("ffmpeg") || !vztest::have_program("ffprobe"))
      GTEST_SKIP() << "no ffmpeg";
    path = dir.file("made.mov");
    ASSERT_TRUE(ffmpeg(std::string(GetParam().args) + " -f mov", path));
  }
  vztest::TempDir dir;
  std::string path;
};

// Track s here is taken to be stream s in ffprobe, so both must number them in the same order.
TEST_P(FfmpegMovies, TablesMatchFfprobe)
{
  CaptureOutput quiet;  // codecs not in the registry say so
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(file, nullptr);
  int streams = file->moov.total_tracks;
  ASSERT_GE(streams, 1);
  // Streams count from 0, so index "streams" is one past the last: with two tracks it asks for
  // stream 2, and an empty answer means there is none.
  EXPECT_EQ(ffprobe_stream_field(path, streams, "index"), "") << "ffprobe sees more streams";

  for(int s = 0; s < streams; s++) {
    quicktime_trak_t *trak = file->moov.trak[s];
    quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
    ASSERT_GE(stbl->stsd.total_entries, 1);
    std::string type = ffprobe_stream_field(path, s, "codec_type");
    EXPECT_EQ(trak->mdia.minf.is_video, type == "video") << s;
    EXPECT_EQ(trak->mdia.minf.is_audio, type == "audio") << s;
    EXPECT_EQ(ffprobe_stream_field(path, s, "time_base"),
              "1/" + std::to_string(trak->mdia.mdhd.time_scale))
        << s;
    // The explicit length takes exactly four characters, with no need for a terminating zero.
    EXPECT_EQ(ffprobe_stream_field(path, s, "codec_tag_string"),
              std::string(stbl->stsd.table[0].format, 4))
        << s;
    // An edit that starts inside the media (audio priming) shortens what
    // ffprobe reports.
    if(!trak->edts.elst.total_entries || trak->edts.elst.table[0].time == 0) {
      EXPECT_EQ(ffprobe_stream_field(path, s, "duration_ts"),
                std::to_string(trak->mdia.mdhd.duration));
    }

    // The decoder set-up data (esds, avcC) is what ffprobe hands its decoder.
    std::string extradata = ffprobe_stream_field(path, s, "extradata_size");
    // An empty field counts as 0. Adding the two sizes serves esds and avcC entries alike, as long
    // as the one not in use is 0.
    EXPECT_EQ(extradata.empty() ? "0" : extradata,
              std::to_string(stbl->stsd.table[0].esds.mpeg4_header_size +
                             stbl->stsd.table[0].avcc.data_size))
        << s;

    std::vector<Packet> packets = ffprobe_packets(path, s);
    ASSERT_FALSE(packets.empty());
    if(type == "video") {
      EXPECT_EQ(std::to_string(stbl->stsd.table[0].width), ffprobe_stream_field(path, s, "width"));
      EXPECT_EQ(std::to_string((int)trak->tkhd.track_height),
                ffprobe_stream_field(path, s, "height"));
    }
    // Video is tested for by type because raw frames may share one size too: 16x16 in rgb24 is 768
    // bytes each time. A sample_size of 0 means that sizes are listed per sample.
    if(type == "video" || stbl->stsz.sample_size == 0) {
      // Frames and compressed samples: one packet each.
      ASSERT_EQ(quicktime_stts_total_samples(file, &stbl->stts), (int64_t)packets.size()) << s;
      EXPECT_EQ(std::to_string(quicktime_stts_total_samples(file, &stbl->stts)),
                ffprobe_stream_field(path, s, "nb_frames"));
      // Sample numbers start at 0 here, unlike those in the sync-sample table. The asserted count
      // keeps i within both lists.
      for(size_t i = 0; i < packets.size(); i++) {
        EXPECT_EQ(quicktime_sample_size(trak, i), packets[i].size) << s << " " << i;
        EXPECT_EQ(quicktime_sample_to_offset(file, trak, i), packets[i].pos) << s << " " << i;
      }
    } else {
      // Uncompressed audio: packets of whole samples, each starting where
      // its first sample lies.
      int64_t bytes_per_sample = quicktime_samples_to_bytes(trak, 1);
      // This is a divisor below. It covers all channels: 2 bytes for mono 16-bit audio, and also
      // for stereo ulaw.
      ASSERT_GT(bytes_per_sample, 0);
      EXPECT_EQ(std::to_string(quicktime_track_samples(file, trak)),
                ffprobe_stream_field(path, s, "nb_frames"));
      EXPECT_EQ(ffprobe_stream_field(path, s, "channels"),
                std::to_string(stbl->stsd.table[0].channels));
      EXPECT_EQ(ffprobe_stream_field(path, s, "sample_rate"),
                std::to_string((int)stbl->stsd.table[0].sample_rate));
      int64_t sample = 0;
      for(const Packet &p : packets) {
        EXPECT_EQ(quicktime_sample_to_offset(file, trak, sample), p.pos) << s << " " << sample;
        // A packet of 2048 bytes at 2 bytes per sample moves on by 1024, so the next offset is
        // looked up for sample 1024.
        sample += p.size / bytes_per_sample;
      }
      // Ending on the track's total shows that the packets cover the samples with none left over.
      EXPECT_EQ(sample, quicktime_track_samples(file, trak));
    }
  }
  quicktime_close(file);
}

// Keyframes: the sync-sample table lists what ffprobe flags as key.
TEST_P(FfmpegMovies, SyncSamplesAreTheKeyframes)
{
  std::string out;
  vztest::run_command(
      "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 " +
          vztest::shell_quote(path),
      &out);
  if(out.empty()) GTEST_SKIP() << "no video";
  std::vector<int64_t> keys;
  int64_t index = 0;
  // One line per packet, of which only the first character matters: "K__", "___", "K__" gives keys
  // 1 and 3 and leaves index at 3, the packet count used below.
  for(size_t at = 0; at < out.size(); index++) {
    size_t end = out.find('\n', at);
    if(end == std::string::npos) end = out.size();
    // Sync-sample tables number samples from 1, hence the added one.
    if(out.compare(at, 1, "K") == 0) keys.push_back(index + 1);
    at = end + 1;
  }
  CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(file, nullptr);
  ASSERT_GE(file->total_vtracks, 1);
  quicktime_stss_t *stss = &file->vtracks[0].track->mdia.minf.stbl.stss;
  if(stss->total_entries == 0) {
    // No table: every frame is a keyframe.
    EXPECT_EQ((int64_t)keys.size(), index);
  } else {
    std::vector<int64_t> table;
    for(int i = 0; i < stss->total_entries; i++) table.push_back(stss->table[i].sample);
    EXPECT_EQ(table, keys);
  }
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Made, FfmpegMovies, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<Fixture> &info) {
                           std::string name;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "h264 at 30000/1001" becomes "h264_at_30000_1001". The cast
                           // matters because isalnum is undefined for negative char values.
                           for(const char *c = info.param.name; *c; c++)
                             name += isalnum((unsigned char)*c) ? *c : '_';
                           return name;
                         });

// Audio tracks get maps in track order; a text track gets none.
TEST(FfmpegTracks, TwoAudioTracksAndText)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string srt = dir.file("s.srt");
  vztest::write_file(srt, std::string("1\n00:00:00,000 --> 00:00:00,100\nhi\n"));
  std::string path = dir.file("tracks.mov");
  // The -map options fix the track order, and -ac:a:0 2 makes only the first audio track stereo,
  // so the channel counts tell the two apart.
  ASSERT_TRUE(ffmpeg(
      "-f lavfi -i sine=r=8000 -f lavfi -i sine=r=8000:f=300 -i " + vztest::shell_quote(srt) +
          " -t 0.2 -map 0 -map 1 -map 2 -ac:a:0 2 -c:a pcm_s16be -c:s mov_text -f mov",
      path));
  CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->moov.total_tracks, 3);
  ASSERT_EQ(file->total_atracks, 2);
  EXPECT_EQ(file->total_vtracks, 0);
  // Pointers are compared: the map must refer to the movie's own track, not to a copy.
  EXPECT_EQ(file->atracks[0].track, file->moov.trak[0]);
  EXPECT_EQ(file->atracks[0].channels, 2);
  EXPECT_EQ(file->atracks[1].track, file->moov.trak[1]);
  EXPECT_EQ(file->atracks[1].channels, 1);
  for(int i = 0; i < 2; i++) {
    // A newly opened track stands at its start, which is sample 0 but chunk 1, since chunks count
    // from 1.
    EXPECT_EQ(file->atracks[i].current_position, 0);
    EXPECT_EQ(file->atracks[i].current_chunk, 1);
    ASSERT_NE(file->atracks[i].codec, nullptr);
    EXPECT_STREQ(file->atracks[i].codec->fourcc, "twos");
  }
  quicktime_close(file);
}

}  // namespace
