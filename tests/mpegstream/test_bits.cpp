// Bit reader over memory and over a track's demultiplexer.
#include <gtest/gtest.h>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

TEST(BitReader, MemoryBitsAlignAndRefill) {
  unsigned char data[] = {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x42};
  pgst_bits_t *b = pgstbits_new_stream(nullptr, nullptr);
  pgstbits_use_ptr(b, data);
  EXPECT_EQ(pgstbits_getbits(b, 3), 0x5u);  // 101
  EXPECT_EQ(b->bit_number, 5);
  EXPECT_EQ(pgstbits_getbitoffset(b), 5);
  pgstbits_byte_align(b);
  EXPECT_EQ(b->bit_number, 8);
  EXPECT_EQ(pgstbits_getbits(b, 8), 0xA5u);  // the partly read byte again
  EXPECT_EQ(pgstbits_showbits(b, 12), 0x3CFu);
  EXPECT_EQ(pgstbits_getbits(b, 12), 0x3CFu);
  EXPECT_EQ(pgstbits_getbits(b, 20), 0x00F81u);
  EXPECT_EQ(b->bfr_size, 32);

  pgstbits_use_ptr(b, data);
  EXPECT_EQ(b->bit_number, 0);
  pgstbits_refill(b);
  EXPECT_EQ(b->bfr, 0xA53CF00Fu);
  EXPECT_EQ(b->bit_number, 32);
  EXPECT_EQ(pgstbits_getbits(b, 32), 0xA53CF00Fu);
  // Backward: the first byte stepped over becomes the low byte.
  pgstbits_refill_backwards(b);
  EXPECT_EQ(b->bfr, 0xA53CF00Fu);
  EXPECT_EQ(b->bit_number, 0);
  pgstbits_delete_stream(b);
}

struct DemuxerBits : ::testing::Test {
  vztest::TempDir dir;
  Bytes payload;
  std::unique_ptr<Handle> h;
  pgst_bits_t *bits = nullptr;

  void SetUp() override {
    Bytes s;
    for (int i = 0; i < 6; i++) {
      Bytes v = counting(123 + i, i);
      put(payload, v);
      put(s, pack_header());
      put(s, pes(0xE0, v));
    }
    std::string path = dir.file("v.mpg");
    ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
    h.reset(new Handle(path));
    ASSERT_NE(h->file, nullptr);
    ASSERT_EQ(pgst_total_vstreams(h->file), 1);
    bits = h->file->vtrack[0]->video->vstream;
  }
};

TEST_F(DemuxerBits, BitsFollowThePayloadAcrossPackets) {
  Bytes got;
  for (size_t i = 0; i < payload.size(); i++)
    got.push_back((uint8_t)pgstbits_getbits(bits, 8));
  EXPECT_EQ(got, payload);
  EXPECT_TRUE(pgstbits_eof(bits));
}

TEST_F(DemuxerBits, BlockReadStepsBackOverUnreadBits) {
  pgstbits_getbits(bits, 4);
  pgstbits_showbits(bits, 12);
  ASSERT_EQ(bits->bit_number, 12);  // two bytes loaded, 12 bits unread
  Bytes block(300);
  ASSERT_EQ(pgstbits_read_buffer(bits, block.data(), (int)block.size()), 0);
  EXPECT_EQ(block, Bytes(payload.begin(), payload.begin() + 300));
  EXPECT_EQ(bits->bit_number, 0);
  EXPECT_EQ(pgstbits_getbits(bits, 8), payload[300]);
}

TEST_F(DemuxerBits, ReverseAndForwardAgain) {
  // Read 400 bytes, turn round: the window's bytes are stepped back over,
  // then 4 bytes backward come newest first.
  for (int i = 0; i < 400; i++) pgstbits_getbits(bits, 8);
  pgstdemux_start_reverse(bits->demuxer);
  pgstbits_start_reverse(bits);
  pgstbits_refill_backwards(bits);
  uint32_t want = payload[392] << 24 | payload[393] << 16 | payload[394] << 8 |
                  payload[395];
  EXPECT_EQ(bits->bfr, want);
  // Seeking back to the start reads from the first byte.
  pgstdemux_start_forward(bits->demuxer);
  EXPECT_EQ(pgstbits_seek_byte(bits, 0), 0);
  EXPECT_EQ(pgstbits_getbits(bits, 16),
            (uint32_t)(payload[0] << 8 | payload[1]));
  EXPECT_GT(pgstbits_tell(bits), 0);
}

// The start code search over a payload cut into packets finds every code
// a byte-at-a-time scan finds, and leaves the reader on it: codes at a
// packet's start, split across packets, behind longer runs of zeros, next
// to a 1 behind a single zero, and one whose last byte ends the stream.
TEST(StartCodes, SearchMatchesAByteScan) {
  struct Case {
    const char *name;
    std::vector<Bytes> packets;
  } cases[] = {
      {"one packet", {{7, 0, 1, 0, 0, 1, 0xB2, 5, 0, 0, 0, 1, 0xB8, 9, 1, 1}}},
      {"code at the start", {{0, 0, 1, 0xB2, 4, 4}, {0, 0, 1, 0xB5, 1}}},
      {"split after a zero", {{9, 9, 0}, {0, 1, 0xB2, 3}, {8, 8, 8, 8, 8}}},
      {"split after two zeros", {{9, 9, 0, 0}, {1, 0xB8, 3, 3}, {6, 6, 6, 6}}},
      {"split before the value", {{9, 0, 0, 1}, {0xB5, 1, 2, 3}, {1, 1, 1, 1}}},
      {"a 1 behind one zero",
       {{5, 0, 1, 0, 1, 2}, {0, 1, 7, 0, 0, 1, 0x01, 2}}},
      {"zeros across packets", {{0, 0}, {0}, {0, 0, 1, 0xB2, 1}, {2, 2}}},
      {"a code without its value", {{4, 4, 4, 4}, {0, 0, 1, 0xB2, 6, 0, 0, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    vztest::TempDir dir;
    Bytes s, payload;
    for (const Bytes &p : c.packets) {
      put(payload, p);
      put(s, pack_header());
      put(s, pes(0xE0, p));
    }
    std::string path = dir.file("v.mpg");
    ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
    Handle h(path);
    ASSERT_NE(h.file, nullptr);
    ASSERT_EQ(pgst_total_vstreams(h.file), 1);
    pgst_bits_t *bits = h.file->vtrack[0]->video->vstream;
    // Back to the start; the header search of the open, which found no
    // picture, left the demultiplexer's error set.
    pgst_rewind_video(h.file->vtrack[0]->video);
    bits->demuxer->error_flag = 0;

    size_t at = 0;
    for (int found = 0; found < 16; found++) {
      size_t i = at;
      while (i + 2 < payload.size() &&
             !(payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 1))
        i++;
      uint32_t want = i + 3 < payload.size()
                          ? (uint32_t)(1u << 8 | payload[i + 3])
                          : 0xFFFFFFFFu;
      ASSERT_EQ(pgstbits_next_startcode(bits), want) << "code " << found;
      if (want == 0xFFFFFFFFu) break;
      // The reader stands on the code: its four bytes, then the next byte.
      EXPECT_EQ(pgstbits_getbits(bits, 32), want);
      if (i + 4 < payload.size())
        EXPECT_EQ(pgstbits_getbits(bits, 8), payload[i + 4]);
      at = i + 5;
    }
  }
}

}  // namespace
