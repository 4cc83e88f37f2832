// Sample and chunk arithmetic beyond the forward lookups: offsets back to
// chunks and samples, track totals, and the tables that chunk writing
// keeps.
#include <climits>

#include "tests/movcore/audiotest.h"

using movtest::CaptureOutput;

namespace {

// A track whose tables are filled the way a writer fills them.
struct TableTrack {
  explicit TableTrack(bool video)
  {
    memset(&trak, 0, sizeof(trak));
    quicktime_trak_init(&trak);
    if(video)
      quicktime_trak_init_video(nullptr, &trak, 8, 8, 25, "raw ");
    else
      quicktime_trak_init_audio(nullptr, &trak, 2, 8000, 16, "twos");
  }
  ~TableTrack() { quicktime_trak_delete(&trak); }
  quicktime_stbl_t &stbl() { return trak.mdia.minf.stbl; }
  // Chunk n (from 1) at OFFSETS[n-1] holding SAMPLES[n-1] samples.
  void chunks(const std::vector<int64_t> &offsets, const std::vector<int> &samples)
  {
    for(size_t i = 0; i < offsets.size(); i++) {
      quicktime_update_stco(&stbl().stco, i + 1, offsets[i]);
      quicktime_update_stsc(&stbl().stsc, i + 1, samples[i]);
    }
  }
  quicktime_trak_t trak;
};

TEST(OffsetLookups, SampleAndChunkAtAnOffset)
{
  TableTrack v(true);
  v.chunks({1000}, {3});
  for(int64_t size : {100, 200, 300})
    quicktime_update_stsz(&v.stbl().stsz, v.stbl().stsz.total_entries, size);
  struct {
    int64_t offset;
    int sample;
  } cases[] = {{1000, 0}, {1099, 1}, {1100, 1}, {1150, 2}, {1300, 2}, {1700, 3}, {9999, 3}};
  for(const auto &c : cases)
    EXPECT_EQ(quicktime_offset_to_sample(&v.trak, c.offset), c.sample) << c.offset;

  int64_t at = 0;
  TableTrack a(false);
  a.chunks({100, 500, 900}, {10, 10, 10});
  EXPECT_EQ(quicktime_offset_to_chunk(&at, &a.trak, 950), 3);
  EXPECT_EQ(at, 900);
  EXPECT_EQ(quicktime_offset_to_chunk(&at, &a.trak, 500), 2);
  EXPECT_EQ(at, 500);
  // Before the first chunk: chunk 1 right behind a media-data header.
  EXPECT_EQ(quicktime_offset_to_chunk(&at, &a.trak, 50), 1);
  EXPECT_EQ(at, 16);
  // Uncompressed audio of a constant size counts in frames of 4 bytes, the
  // inverse of the offset of a sample.
  a.stbl().stsz.sample_size = 1;
  a.stbl().stsz.changes++;
  EXPECT_EQ(quicktime_offset_to_sample(&a.trak, 520), 15);
  EXPECT_EQ(quicktime_sample_to_offset(nullptr, &a.trak, 15), 520);
}

TEST(TrackTotals, DurationsEndsAndAverages)
{
  TableTrack v(true);
  quicktime_stts_t *stts = &v.stbl().stts;
  EXPECT_EQ(quicktime_sample_duration(&v.trak), 24) << "600 / 25";
  stts->table = (quicktime_stts_table_t *)realloc(stts->table, 3 * sizeof(quicktime_stts_table_t));
  stts->table[0] = {2, 1001};
  stts->table[1] = {5, 1000};
  stts->table[2] = {5, 999};
  stts->total_entries = 3;
  EXPECT_EQ(quicktime_sample_duration(&v.trak), 1000) << "the first of the largest runs";
  quicktime_stts_delete(stts);
  EXPECT_EQ(quicktime_sample_duration(&v.trak), 1);

  v.chunks({100, 300}, {1, 1});
  quicktime_update_stsz(&v.stbl().stsz, 0, 200);
  quicktime_update_stsz(&v.stbl().stsz, 1, 50);
  EXPECT_EQ(quicktime_track_end(&v.trak), 350);

  TableTrack a(false);
  a.chunks({16, 416, 816}, {100, 100, 60});
  a.stbl().stsz.sample_size = 1;
  EXPECT_EQ(quicktime_track_end(&a.trak), 816 + 60 * 4);
  quicktime_t file;
  quicktime_init(&file);
  // The first sample of the last chunk but one, over the chunks.
  EXPECT_EQ(quicktime_avg_chunk_samples(&file, &a.trak), 100 / 3);
  file.wr = 1;
  EXPECT_EQ(quicktime_track_samples(&file, &a.trak), 260);
  quicktime_delete(&file);
}

// A read audio track's samples are its time runs' counts times durations,
// kept within an int; runs of a damaged table whose sum passes 64 bits
// (each run fits them) saturate instead of overflowing.
TEST(TrackTotals, ReadAudioSamplesSaturate)
{
  const struct {
    const char *name;
    std::vector<quicktime_stts_table_t> runs;
    int samples;
  } cases[] = {
      {"ordinary", {{3, 1024}, {1, 512}}, 3 * 1024 + 512},
      {"past an int", {{65536, 65536}}, INT_MAX},
      {"past 64 bits", {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}}, INT_MAX},
      {"negative past 64 bits",
       {{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}},
       INT_MIN},
  };
  for(const auto &c : cases) {
    TableTrack a(false);
    quicktime_stts_t *stts = &a.stbl().stts;
    stts->table = (quicktime_stts_table_t *)realloc(stts->table,
                                                    c.runs.size() * sizeof(quicktime_stts_table_t));
    std::copy(c.runs.begin(), c.runs.end(), stts->table);
    stts->total_entries = (int)c.runs.size();
    quicktime_t file;
    quicktime_init(&file);
    EXPECT_EQ(quicktime_track_samples(&file, &a.trak), c.samples) << c.name;
    quicktime_delete(&file);
  }
}

// Frames written one chunk each: offsets, sizes and one-sample runs, and
// the counts completed when the header is written.
TEST(ChunkWriting, FramesEnterTheTables)
{
  vztest::TempDir dir;
  std::string path = dir.file("frames.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 4, 4, 25, "raw ");
  std::vector<unsigned char> data(30, 7);
  for(int64_t bytes : {10, 20, 30})
    ASSERT_EQ(quicktime_write_frame(file, data.data(), bytes, 0), 0);
  quicktime_trak_t *trak = file->vtracks[0].track;
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  ASSERT_EQ(stbl->stco.total_entries, 3);
  EXPECT_EQ(stbl->stco.table[0].offset, 16);
  EXPECT_EQ(stbl->stco.table[1].offset, 26);
  EXPECT_EQ(stbl->stco.table[2].offset, 46);
  ASSERT_EQ(stbl->stsz.total_entries, 3);
  EXPECT_EQ(stbl->stsz.table[2].size, 30);
  for(int chunk = 1; chunk <= 3; chunk++) EXPECT_EQ(quicktime_chunk_samples(trak, chunk), 1);
  EXPECT_EQ(file->mdat.atom.size, 76);
  EXPECT_EQ(quicktime_video_length(file, 0), 3);
  EXPECT_EQ(file->vtracks[0].current_chunk, 4);
  quicktime_close(file);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_video_length(file, 0), 3);
  EXPECT_EQ(quicktime_frame_size(file, 1, 0), 20);
  quicktime_close(file);
}

// Compressed audio packets: a chunk, a run and a size each, and a duration
// per packet.
TEST(ChunkWriting, VariableBitRatePackets)
{
  vztest::TempDir dir;
  std::string path = dir.file("vbr.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 1, 8000, 16, "twos");
  char packet[40] = {};
  struct {
    int size, samples;
  } packets[] = {{10, 1024}, {40, 1024}, {25, 512}};
  for(const auto &p : packets)
    ASSERT_EQ(quicktime_write_vbr_frame(file, 0, packet, p.size, p.samples), 0);
  quicktime_stbl_t *stbl = &file->atracks[0].track->mdia.minf.stbl;
  EXPECT_TRUE(stbl->stts.vbr_table);
  ASSERT_EQ(stbl->stts.total_entries, 2);
  EXPECT_EQ(stbl->stts.table[0].count, 2);
  EXPECT_EQ(stbl->stts.table[1].duration, 512);
  ASSERT_EQ(stbl->stco.total_entries, 3);
  EXPECT_EQ(stbl->stco.table[2].offset, 16 + 50);
  EXPECT_EQ(stbl->stsz.table[1].size, 40);
  EXPECT_EQ(quicktime_chunk_samples(file->atracks[0].track, 3), 1);
  quicktime_close(file);
}

// ffmpeg packs several raw frames of one size into a chunk; each frame must
// be found at its own place, not at the chunk's start.
TEST(ConstantSizeFrames, FfmpegRawVideoWithSeveralFramesPerChunk)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("raw.mov"), frames = dir.file("frames.rgb");
  ASSERT_TRUE(movtest::ffmpeg(
      "-f lavfi -i testsrc=size=8x6:rate=10 -t 1 -c:v rawvideo -pix_fmt rgb24 -f mov", path));
  ASSERT_TRUE(
      movtest::ffmpeg("-i " + vztest::shell_quote(path) + " -f rawvideo -pix_fmt rgb24", frames));
  std::vector<uint8_t> theirs;
  vztest::read_file(frames, theirs);
  const size_t frame_bytes = 8 * 6 * 3;
  ASSERT_EQ(theirs.size(), 10 * frame_bytes);

  CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(file, nullptr);
  quicktime_trak_t *trak = file->vtracks[0].track;
  ASSERT_EQ(trak->mdia.minf.stbl.stsz.sample_size, (int64_t)frame_bytes);
  ASSERT_LT(trak->mdia.minf.stbl.stco.total_entries, 10) << "the fixture must share chunks";
  ASSERT_EQ(quicktime_video_length(file, 0), 10);
  std::vector<unsigned char> frame(frame_bytes);
  // Backwards, so that every frame is sought.
  for(int i = 9; i >= 0; i--) {
    quicktime_set_video_position(file, i, 0);
    ASSERT_EQ(quicktime_read_frame(file, frame.data(), 0), (long)frame_bytes);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), theirs.begin() + i * frame_bytes))
        << "frame " << i;
  }
  quicktime_close(file);
}

}  // namespace
