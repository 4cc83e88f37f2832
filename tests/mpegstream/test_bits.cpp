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

}  // namespace
