// The variable-bit-rate sample buffer on its own: the ring of decoded
// samples across its wrap, the 16-bit conversion at the edges, the input
// buffer's shift, and where a request re-seeks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "movcore/quicktime.h"
#include "tests/movcore/movtest.h"

namespace {

// A map with a time-to-sample table of frames of the given durations.
struct Track {
  quicktime_trak_t trak{};
  quicktime_audio_map_t map{};
  std::vector<quicktime_stts_table_t> table;

  explicit Track(const std::vector<std::pair<int, int>> &runs)
  {
    for(auto [count, duration] : runs) {
      quicktime_stts_table_t row{};
      row.count = count;
      row.duration = duration;
      table.push_back(row);
    }
    trak.mdia.minf.stbl.stts.table = table.data();
    trak.mdia.minf.stbl.stts.total_entries = (int)table.size();
    map.track = &trak;
    map.channels = 2;
  }
  ~Track() { quicktime_clear_vbr(&map.vbr); }
};

TEST(VbrBuffer, RingKeepsTheNewestSamplesAcrossItsWrap)
{
  Track t({{1, 1024}});
  quicktime_init_vbr(&t.map.vbr, 2);
  // Fill to just short of the end, then store across the wrap.
  const int ring = QUICKTIME_VBR_RING, chunk = 4096;
  std::vector<float> frames(2 * chunk);
  for(int stored = 0; stored < ring - 100; stored += chunk)
    quicktime_store_vbr_float(&t.map, frames.data(), std::min(chunk, ring - 100 - stored));
  std::vector<int16_t> values(2 * 300);
  for(int i = 0; i < 300; i++) {
    values[2 * i] = (int16_t)(i * 10);
    values[2 * i + 1] = (int16_t)(-i * 10);
  }
  quicktime_store_vbr_int16(&t.map, values.data(), 300);
  EXPECT_EQ(quicktime_vbr_end(&t.map.vbr), ring + 200);
  EXPECT_EQ(t.map.vbr.output_size, ring);

  std::vector<int16_t> out(300);
  quicktime_copy_vbr_int16(&t.map.vbr, ring - 100, 300, out.data(), 1);
  for(int i = 0; i < 300; i++) {
    // Stored as value / 32768, read back times 32767 and truncated.
    int expected = (int)(-i * 10 / 32768.0 * 32767);
    ASSERT_EQ(out[i], expected) << i;
  }
}

// The ring of a short track stays small: it grows with the samples stored,
// in uneven pieces, and every sample keeps its place across the growths.
TEST(VbrBuffer, RingGrowsKeepingTheSamples)
{
  Track t({{1, 1024}});
  quicktime_init_vbr(&t.map.vbr, 2);
  const int pieces[] = {1000, 3000, 7000, 20000, 1, 68999};
  int64_t total = 0;
  auto value = [](int64_t i) { return (float)i / 4194304.0f; };
  for(int n : pieces) {
    std::vector<float> frames(2 * n);
    for(int i = 0; i < n; i++) {
      frames[2 * i] = value(total + i);
      frames[2 * i + 1] = -value(total + i);
    }
    quicktime_store_vbr_float(&t.map, frames.data(), n);
    total += n;
  }
  ASSERT_EQ(total, 100000);
  EXPECT_EQ(t.map.vbr.output_size, total);
  EXPECT_GE(t.map.vbr.ring_size, total);
  EXPECT_LT(t.map.vbr.ring_size, QUICKTIME_VBR_RING / 8);
  std::vector<float> out(total);
  for(int channel = 0; channel < 2; channel++) {
    quicktime_copy_vbr_float(&t.map.vbr, 0, (int)total, out.data(), channel);
    for(int64_t i = 0; i < total; i++)
      ASSERT_EQ(out[i], channel ? -value(i) : value(i)) << channel << " " << i;
  }
}

TEST(VbrBuffer, SixteenBitValuesAtTheEdges)
{
  struct Case {
    float stored;
    int16_t read;
  };
  const Case cases[] = {
      {1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16383}, {1.5f, 32767}, {-1.5f, -32768}};
  Track t({{1, 1024}});
  quicktime_init_vbr(&t.map.vbr, 1);
  t.map.vbr.channels = 1;
  for(const Case &c : cases) {
    quicktime_store_vbr_float(&t.map, &c.stored, 1);
    int16_t out = 0;
    quicktime_copy_vbr_int16(&t.map.vbr, quicktime_vbr_end(&t.map.vbr) - 1, 1, &out, 0);
    EXPECT_EQ(out, c.read) << c.stored;
  }
}

TEST(VbrBuffer, ShiftRemovesBytesFromTheFront)
{
  Track t({{1, 1024}});
  quicktime_vbr_t &vbr = t.map.vbr;
  vbr.input_buffer = (unsigned char *)malloc(8);
  vbr.input_allocated = 8;
  vbr.input_size = 6;
  memcpy(vbr.input_buffer, "abcdef", 6);
  quicktime_shift_vbr(&t.map, 2);
  ASSERT_EQ(quicktime_vbr_input_size(&vbr), 4);
  EXPECT_EQ(std::string((char *)quicktime_vbr_input(&vbr), 4), "cdef");
  quicktime_shift_vbr(&t.map, 9);
  EXPECT_EQ(quicktime_vbr_input_size(&vbr), 0);
}

// Frames of 1024, 1024 and then 512 samples: a request inside what the
// ring holds changes nothing, one outside it re-seeks to the frame whose
// time span holds its start.
TEST(VbrBuffer, AlignKeepsHeldSpansAndReSeeksOthers)
{
  Track t({{2, 1024}, {3, 512}});
  quicktime_init_vbr(&t.map.vbr, 2);
  quicktime_vbr_t &vbr = t.map.vbr;
  vbr.output_end = 3072;
  vbr.output_size = 1024;
  vbr.next_frame = 4;

  struct Case {
    int64_t position;
    int64_t next_frame;
    int64_t output_end;
    int output_size;
  };
  const Case cases[] = {
      {3072, 4, 3072, 1024},                      // exactly at the end: continues
      {2048, 4, 3072, 1024},                      // the oldest sample held
      {2047, 1, 1024, 0},                         // just before the held span: frame 1
      {100, 0, 0, 0},        {3100, 4, 3072, 0},  // past the end: the frame holding it
  };
  for(const Case &c : cases) {
    vbr.output_end = 3072;
    vbr.output_size = 1024;
    vbr.next_frame = 4;
    t.map.current_position = c.position;
    ASSERT_EQ(quicktime_align_vbr(&t.map, 100), 0);
    EXPECT_EQ(vbr.next_frame, c.next_frame) << c.position;
    EXPECT_EQ(vbr.output_end, c.output_end) << c.position;
    EXPECT_EQ(vbr.output_size, c.output_size) << c.position;
  }
  movtest::CaptureOutput capture;
  EXPECT_EQ(quicktime_align_vbr(&t.map, QUICKTIME_VBR_RING + 1), 1);
  EXPECT_NE(capture.finish().find("can't decode more than 0x200000 samples"), std::string::npos);
}

}  // namespace
