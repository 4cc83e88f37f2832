// Offset tables of audio and video tracks and tracks built on tables that
// belong to the handle.
#include <gtest/gtest.h>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

// Each test gets a fresh handle on a tiny program stream: a pack header, one video packet (0xE0)
// and one audio packet (0xC0). The handle is declared after dir, so it is destroyed first, while
// dir still exists.
struct Tracks : ::testing::Test {
  vztest::TempDir dir;
  std::unique_ptr<Handle> h;
  void SetUp() override {
    Bytes s = pack_header();
    put(s, pes(0xE0, counting(100, 1)));
    put(s, pes(0xC0, counting(100, 2)));
    std::string path = dir.file("av.mpg");
    ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
    h.reset(new Handle(path));
    ASSERT_NE(h->file, nullptr);
    // The tests index atrack[0] and vtrack[0] unchecked; a failed assertion here keeps their
    // bodies from running.
    ASSERT_EQ(pgst_total_astreams(h->file), 1);
    ASSERT_EQ(pgst_total_vstreams(h->file), 1);
  }
};

TEST_F(Tracks, SampleOffsetsGrowPast1024) {
  pgst_atrack_t *t = h->file->atrack[0];
  // The table grows on the append that finds it full, not on the one that fills it: 1024 entries
  // still fit, and the 1025th raises the allocation to 2048.
  for (int i = 0; i < 1024; i++) ASSERT_EQ(pgst_append_samples(t, i * 10), 0);
  EXPECT_EQ(t->sample_offsets_allocated, 1024);
  ASSERT_EQ(pgst_append_samples(t, 10240), 0);
  EXPECT_EQ(t->sample_offsets_allocated, 2048);
  EXPECT_EQ(t->total_sample_offsets, 1025);
  EXPECT_EQ(t->sample_offsets[1024], 10240);
  EXPECT_EQ(t->private_offsets, 1);
}

TEST_F(Tracks, KeyframeNumbersTrailTheFrameCount) {
  pgst_vtrack_t *t = h->file->vtrack[0];
  // Keyframes sit at indices 0, 4 and 6. Each is stored as its index minus one, but not below
  // zero, giving 0, 3 and 5.
  const bool key[] = {true, false, false, false, true, false, true};
  for (int i = 0; i < 7; i++) pgst_append_frame(t, 1000 + i, key[i]);
  EXPECT_EQ(t->total_frame_offsets, 7);
  ASSERT_EQ(t->total_keyframe_numbers, 3);
  EXPECT_EQ(t->keyframe_numbers[0], 0);  // first frame
  EXPECT_EQ(t->keyframe_numbers[1], 3);  // fifth frame
  EXPECT_EQ(t->keyframe_numbers[2], 5);
  // Frame offsets are not shifted: index 6 holds 1000 + 6.
  EXPECT_EQ(t->frame_offsets[6], 1006);
}

TEST_F(Tracks, TracksOnTheHandlesTablesLeaveThemToTheHandle) {
  pgst_t *f = h->file;
  // Tables as a table of contents leaves them, for one track of each kind.
  f->sample_offsets = (int64_t **)calloc(1, sizeof(int64_t *));
  f->sample_offsets[0] = (int64_t *)calloc(3, sizeof(int64_t));
  // A nonzero marker among calloc's zeros, read back after the tracks are deleted.
  f->sample_offsets[0][2] = 55;
  f->total_sample_offsets = (int32_t *)calloc(1, sizeof(int32_t));
  f->total_sample_offsets[0] = 3;
  f->total_samples = (int64_t *)calloc(1, sizeof(int64_t));
  f->total_samples[0] = 196608;
  f->audio_eof = (int64_t *)calloc(1, sizeof(int64_t));
  f->audio_eof[0] = 150;
  f->channel_counts = (int32_t *)calloc(1, sizeof(int32_t));
  f->channel_counts[0] = 2;
  f->frame_offsets = (int64_t **)calloc(1, sizeof(int64_t *));
  f->frame_offsets[0] = (int64_t *)calloc(2, sizeof(int64_t));
  f->keyframe_numbers = (int64_t **)calloc(1, sizeof(int64_t *));
  f->keyframe_numbers[0] = (int64_t *)calloc(1, sizeof(int64_t));
  f->total_frame_offsets = (int32_t *)calloc(1, sizeof(int32_t));
  f->total_frame_offsets[0] = 2;
  f->total_keyframe_numbers = (int32_t *)calloc(1, sizeof(int32_t));
  f->total_keyframe_numbers[0] = 1;
  f->video_eof = (int64_t *)calloc(1, sizeof(int64_t));
  // Differs from the audio end of 150, so a track that picked up the other kind's end would fail
  // below.
  f->video_eof[0] = 120;

  pgst_atrack_t *a = pgst_new_atrack(f, 0, PGST_AUDIO_MPEG, f->demuxer, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->channels, 2);
  EXPECT_EQ(a->total_samples, 196608);
  // Compares pointers, not contents: the track borrows the handle's array instead of copying it,
  // and private_offsets of 0 records that.
  EXPECT_EQ(a->sample_offsets, f->sample_offsets[0]);
  EXPECT_EQ(a->private_offsets, 0);
  EXPECT_EQ(a->demuxer->stream_end, 150);
  // The tables of a table of contents stay as they are.
  EXPECT_EQ(pgst_append_samples(a, 99), 1);
  pgst_vtrack_t *v = pgst_new_vtrack(f, 0, f->demuxer, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->total_frame_offsets, 2);
  EXPECT_EQ(v->demuxer->stream_end, 120);
  // The demultiplexer stops at the table's end of the stream.
  v->demuxer->program_byte = 120;
  // The end is exclusive: standing exactly on byte 120 already counts as the end.
  EXPECT_EQ(pgst_seek_phys(v->demuxer), 1);
  pgst_delete_atrack(f, a);
  pgst_delete_vtrack(f, v);
  EXPECT_EQ(f->sample_offsets[0][2],
            55);  // still the handle's, freed by pgst_close
}

}  // namespace
