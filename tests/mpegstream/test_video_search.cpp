// The start code searches of the video decoder, forward and backward, over
// an elementary stream whose codes sit at every offset around the edges of
// the units it is read in: each search must stop at the next code as a
// byte-by-byte look at the file finds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "videobits.h"
#include "tests/support/testsupport.h"

using pgsttest::Handle;
using pgsttest::bits::BitWriter;

namespace {

// A sequence header, then bytes mostly zero or small, with the codes
// 00 00 01 B8 and 00 00 01 00 put near every multiple of the 2048-byte
// unit: from six bytes before it to six after, and some twice in a row.
std::vector<uint8_t> stream_bytes() {
  BitWriter w;
  pgsttest::bits::sequence(w, 64, 48, false);
  std::vector<uint8_t> bytes = w.bytes();
  std::mt19937 random(3);
  const size_t size = 60 * 2048 + 517;
  while (bytes.size() < size) {
    uint32_t r = random() % 8;
    bytes.push_back(r < 4 ? 0 : (uint8_t)(r == 7 ? random() : r - 2));
  }
  // the random bytes hold 00 00 01 of their own: they stay, as codes or not
  int shift = 0;
  for (size_t unit = 2048; unit + 16 < size; unit += 2048) {
    size_t at = unit - 6 + (size_t)(shift++ % 13);
    const uint8_t code = shift % 3 ? 0xB8 : 0x00;
    for (uint8_t b : {0, 0, 1}) bytes[at++] = b;
    bytes[at++] = code;
    if (shift % 4 == 0)
      for (uint8_t b : {0, 0, 1, 0xB8}) bytes[at++] = b;
  }
  return bytes;
}

// Where CODE starts in BYTES, in order.
std::vector<int64_t> code_offsets(const std::vector<uint8_t> &bytes,
                                  uint32_t code) {
  std::vector<int64_t> at;
  for (size_t i = 0; i + 4 <= bytes.size(); i++) {
    uint32_t window = (uint32_t)bytes[i] << 24 | (uint32_t)bytes[i + 1] << 16 |
                      (uint32_t)bytes[i + 2] << 8 | bytes[i + 3];
    if (window == code) at.push_back((int64_t)i);
  }
  return at;
}

TEST(VideoStartCodes, SearchesStopAtEveryCodeAcrossUnitEdges) {
  vztest::TempDir dir;
  std::string path = dir.file("codes.m2v");
  std::vector<uint8_t> bytes = stream_bytes();
  ASSERT_TRUE(vztest::write_file(path, bytes.data(), bytes.size()));
  for (uint32_t code : {0x1B8u, 0x100u}) {
    std::vector<int64_t> want = code_offsets(bytes, code);
    ASSERT_GT(want.size(), 12u);
    Handle h(path);
    ASSERT_NE(h.file, nullptr);
    ASSERT_GE(pgst_total_vstreams(h.file), 1);
    pgstvideo_t *v = h.file->vtrack[0]->video;
    pgst_demuxer_t *d = v->vstream->demuxer;

    // forward: the reader holds the code, the next byte is the one after
    // it; the opening's decode of the bytes after the sequence header ran
    // into the end and left the read error set
    pgst_rewind_video(v);
    pgstbits_reset(v->vstream);
    d->error_flag = 0;
    std::vector<int64_t> forward;
    while (!pgstvideo_next_code(v->vstream, code)) {
      EXPECT_EQ(pgstbits_showbits(v->vstream, 32), code);
      // the unit read last ends at the demultiplexer's byte
      forward.push_back(pgstdemux_tell_byte(d) - d->data_size +
                        d->data_position - 4);
      pgstbits_getbits(v->vstream, 32);
      if (forward.size() > want.size()) break;
    }
    EXPECT_EQ(forward, want) << std::hex << code;

    // backward from the end: the demultiplexer stands on the code's first
    // byte, in the unit that begins at its byte
    pgstdemux_seek_byte(d, pgstdemux_movie_size(d));
    pgstdemux_start_reverse(d);
    std::vector<int64_t> backward;
    while (!pgstvideo_prev_code(d, code)) {
      backward.insert(backward.begin(),
                      pgstdemux_tell_byte(d) + d->data_position);
      if (backward.size() > want.size()) break;
    }
    EXPECT_EQ(backward, want) << std::hex << code;
  }
}

}  // namespace
