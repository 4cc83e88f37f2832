// Transport packets built byte by byte: 188- and 192-byte packets, PIDs and
// stream ids, adaptation fields and clocks, broken lengths.
#include <gtest/gtest.h>

#include <algorithm>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

// Tests call open() first: h is null until then, and file() reads through it. h is declared after
// dir, so it is destroyed before the directory it reads from.
struct TransportStream : ::testing::Test {
  vztest::TempDir dir;
  std::unique_ptr<Handle> h;

  // Must stay a void function, because the fatal ASSERT macros return without a value.
  void open(const Bytes &stream, const char *name = "stream.ts") {
    std::string path = dir.file(name);
    ASSERT_TRUE(vztest::write_file(path, stream.data(), stream.size()));
    h.reset(new Handle(path));
    ASSERT_NE(h->file, nullptr);
    ASSERT_TRUE(h->file->is_transport_stream);
  }
  pgst_t *file() { return h->file; }
};

// Video on PID 0x100 (two PES packets, each over several transport packets)
// and MPEG audio on PID 0x44, with a PAT packet first.
struct Mux {
  Bytes stream, video, audio;
  // One counter per PID, handed to ts_stream in both rounds, since continuity is counted
  // separately for each PID.
  int cc_v = 0, cc_a = 0;
  Mux() {
    // After the pointer field 0x00 and table id 0x00 come the section length, 0xB00D & 0x0FFF =
    // 13, and the transport stream id 0x1234. StreamsAreFoundByPid checks both values.
    put(stream,
        ts_packet(0, true, 0, Bytes{0x00, 0x00, 0xB0, 0x0D, 0x12, 0x34}));
    for (int i = 0; i < 2; i++) {
      Bytes v = counting(500 + 100 * i, i), a = counting(150, 10 + i);
      put(video, v);
      put(audio, a);
      put(stream, ts_stream(0x100, pes(0xE0, v, 9000 * i), cc_v));
      put(stream, ts_stream(0x44, pes(0xC0, a, 9000 * i + 100), cc_a));
    }
  }
};

TEST_F(TransportStream, StreamsAreFoundByPidAndPayloadsJoinAcrossPackets) {
  Mux m;
  open(m.stream);
  EXPECT_EQ(file()->packet_size, 188);
  ASSERT_EQ(pgst_total_vstreams(file()), 1);
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(file()->vtrack[0]->pid, 0x100);
  EXPECT_EQ(file()->atrack[0]->pid, 0x44);
  EXPECT_EQ(pgstdemux_stream_entry(file()->demuxer, 0, 0x44), PGST_AUDIO_MPEG);
  EXPECT_STREQ(pgst_audio_format(file(), 0), "MPEG");
  EXPECT_EQ(drain(file()->vtrack[0]->demuxer), m.video);
  EXPECT_EQ(drain(file()->atrack[0]->demuxer), m.audio);
  // The second video PES packet is stamped 9000 ticks of the 90 kHz clock, so 9000 / 90000 = 0.1
  // s. The check follows the drain, when that packet has been read.
  EXPECT_DOUBLE_EQ(file()->vtrack[0]->demuxer->video_pts, 0.1);
  // The main demultiplexer counted the PAT and kept its header.
  EXPECT_GE(file()->demuxer->pat_packets, 1);
  EXPECT_EQ(file()->demuxer->transport_stream_id, 0x1234);
  EXPECT_EQ(file()->demuxer->section_length, 13);
}

TEST_F(TransportStream, EveryStreamOfAManySourceGetsATrackInPidOrder) {
  // 19 audio and 9 video PIDs, highest first: the track tables grow several
  // times while the streams are made into tracks in PID order
  struct Stream {
    int pid;
    bool audio;
    Bytes payload;
  };
  std::vector<Stream> streams;
  // The audio PIDs run from 0x300 down to 0x2CA, all below the video PIDs, 0x1F00 down to 0x1E80.
  // Lengths and contents differ from stream to stream, so a payload given to the wrong track
  // shows.
  for (int i = 0; i < 19; i++)
    streams.push_back({0x300 - 3 * i, true, counting(60 + (size_t)i, i)});
  for (int i = 0; i < 9; i++)
    streams.push_back(
        {0x1F00 - 0x10 * i, false, counting(90 + (size_t)i, 40 + i)});
  Bytes s = ts_packet(0, true, 0, Bytes{0x00, 0x00, 0xB0, 0x0D, 0x12, 0x34});
  for (const Stream &st : streams) {
    int cc = 0;
    // All audio shares stream id 0xC0 and all video 0xE0, so the PID alone tells streams of one
    // kind apart.
    put(s, ts_stream(st.pid, pes(st.audio ? 0xC0 : 0xE0, st.payload), cc));
  }
  open(s);
  ASSERT_EQ(pgst_total_astreams(file()), 19);
  ASSERT_EQ(pgst_total_vstreams(file()), 9);
  std::sort(streams.begin(), streams.end(),
            [](const Stream &a, const Stream &b) { return a.pid < b.pid; });
  int a = 0, v = 0;
  for (const Stream &st : streams) {
    SCOPED_TRACE(st.pid);
    // Taken before the check below, which moves a or v on to the next track.
    pgst_demuxer_t *d =
        st.audio ? file()->atrack[a]->demuxer : file()->vtrack[v]->demuxer;
    EXPECT_EQ(st.audio ? file()->atrack[a++]->pid : file()->vtrack[v++]->pid,
              st.pid);
    EXPECT_EQ(drain(d), st.payload);
    // each track's demultiplexer knows the streams the opening found
    EXPECT_EQ(pgstdemux_stream_entry(d, !st.audio, st.pid),
              st.audio ? PGST_AUDIO_MPEG : 1);
    // The table of the other kind must hold nothing under this PID.
    EXPECT_EQ(pgstdemux_stream_entry(d, st.audio, st.pid), 0);
  }
}

TEST_F(TransportStream, PrefixedPacketsOf192Bytes) {
  Mux m;
  Bytes bd;
  // Four bytes go before each packet, which puts its sync byte at offset 4 of every 192.
  for (size_t at = 0; at < m.stream.size(); at += 188) {
    put(bd, {0x12, 0x34, 0x56, 0x78});
    bd.insert(bd.end(), m.stream.begin() + (long)at,
              m.stream.begin() + (long)at + 188);
  }
  open(bd, "stream.m2ts");
  EXPECT_TRUE(file()->is_bd);
  EXPECT_EQ(file()->packet_size, 192);
  pgst_demuxer_t *d = file()->vtrack[0]->demuxer;
  Bytes got;
  // Read by hand instead of with drain, so each packet's place and size can be checked:
  // program_byte counts the prefixes, raw_size leaves them out.
  while (!pgst_read_next_packet(d)) {
    EXPECT_EQ(d->program_byte % 192, 0);
    EXPECT_EQ(d->raw_size, 188);
    got.insert(got.end(), d->data_buffer, d->data_buffer + d->data_size);
  }
  EXPECT_EQ(got, m.video);
  EXPECT_EQ(drain(file()->atrack[0]->demuxer), m.audio);
}

TEST_F(TransportStream, JunkBetweenPacketsIsSkippedToTheNextSyncByte) {
  Mux m;
  Bytes s(m.stream.begin(), m.stream.begin() + 188 * 3);
  // None of the five bytes is 0x47, so the search cannot stop inside the junk. The next packet
  // starts at 564 + 5 = 569, and all later ones are off the 188-byte grid too.
  put(s, {0x00, 0x11, 0x22, 0x33, 0x44});
  s.insert(s.end(), m.stream.begin() + 188 * 3, m.stream.end());
  open(s);
  EXPECT_EQ(drain(file()->vtrack[0]->demuxer), m.video);
  EXPECT_EQ(drain(file()->atrack[0]->demuxer), m.audio);
}

TEST_F(TransportStream, PrivateStreamIsAc3) {
  int cc = 0;
  Bytes ac3 = counting(400, 3);
  // Stream id 0xBD is private stream 1, and this is the only PID in the file.
  Bytes s = ts_stream(0x1100, pes(0xBD, ac3), cc);
  open(s);
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(file()->atrack[0]->pid, 0x1100);
  EXPECT_STREQ(pgst_audio_format(file(), 0), "AC3");
  EXPECT_EQ(drain(file()->atrack[0]->demuxer), ac3);
}

// A packet of PID 0x100 with an adaptation field carrying a PCR.
Bytes pcr_packet(uint64_t base, int extension, bool top_bit) {
  // Sync byte, PID 0x100, 0x20 for an adaptation field without payload, its length 183 = 188 - 5,
  // and the flag 0x10 that announces a PCR.
  Bytes b = {0x47, 0x01, 0x00, 0x20, 183, 0x10};
  // The base has 33 bits, and the first byte holds bits 32 to 25. top_bit sets bit 32 whatever
  // base says.
  uint8_t p0 = (uint8_t)(base >> 25);
  if (top_bit) p0 |= 0x80;
  // For base 180000 and extension 299 the bytes are 00 01 5F 90 7F 2B: the low base bit, six
  // reserved ones and the ninth extension bit share the fifth byte.
  put(b,
      {p0, (int)((base >> 17) & 0xFF), (int)((base >> 9) & 0xFF),
       (int)((base >> 1) & 0xFF),
       (int)(((base & 1) << 7) | 0x7E | (extension >> 8)), extension & 0xFF});
  // 176 stuffing bytes, with the flag byte and six PCR bytes, fill the 183 announced.
  b.resize(188, 0xFF);
  return b;
}

struct PcrCase {
  uint64_t base;
  int extension;
  bool top_bit;
  double seconds;
};

class PcrClock : public TransportStream,
                 public ::testing::WithParamInterface<PcrCase> {};

TEST_P(PcrClock, SetsTheTime) {
  int cc = 0;
  // The PCR packet has no payload, so a PES packet on the same PID comes first to give the file a
  // video track.
  Bytes s = ts_stream(0x100, pes(0xE0, counting(100, 1)), cc);
  put(s, pcr_packet(GetParam().base, GetParam().extension, GetParam().top_bit));
  open(s);
  pgst_demuxer_t *d = file()->vtrack[0]->demuxer;
  drain(d);
  EXPECT_DOUBLE_EQ(d->time, GetParam().seconds);
  EXPECT_GE(d->adaptation_fields, 1);
}

// 300 extension steps make one 90 kHz tick and less is dropped: 299 adds nothing to 180000, while
// 180001 with 300 gives 180002 ticks. With the top bit set, a base of 1 is expected to read as 0.
INSTANTIATE_TEST_SUITE_P(Clocks, PcrClock,
                         ::testing::Values(PcrCase{90000 * 2, 0, false, 2.0},
                                           PcrCase{90000 * 2, 299, false, 2.0},
                                           PcrCase{90000 * 2 + 1, 300, false,
                                                   2 + 2 / 90000.0},
                                           PcrCase{1, 0, true, 0.0}));

TEST_F(TransportStream, BrokenLengthsDropOnlyTheirPacket) {
  Mux m;
  Bytes s = m.stream;
  // Adaptation field longer than the packet.
  Bytes af = {0x47, 0x01, 0x00, 0x30, 200};
  af.resize(188, 0xAA);
  // PES header length past the end of the packet.
  Bytes pes_header = {0x47, 0x41, 0x00, 0x10, 0,    0,  1,
                      0xE0, 0,    0,    0x81, 0x80, 190};
  // The header would end at 4 + 9 + 190 = 203, past 188. The 0xBB fill would show in the drained
  // data if the packet were used.
  pes_header.resize(188, 0xBB);
  // Transport error indicator set: ignored whole.
  Bytes error = ts_packet(0x100, false, 0, counting(184, 8));
  error[1] |= 0x80;
  Bytes tail = ts_packet(0x100, false, 0, counting(184, 9));
  put(s, af);
  put(s, pes_header);
  put(s, error);
  put(s, tail);
  open(s);
  Bytes want = m.video;
  put(want,
      counting(184, 9));  // the last PES packet goes on in the good tail packet
  EXPECT_EQ(drain(file()->vtrack[0]->demuxer), want);
}

TEST_F(TransportStream, TruncatedLastPacketEndsReading) {
  Mux m;
  // Leaves 88 bytes of the final packet.
  Bytes s(m.stream.begin(), m.stream.end() - 100);
  open(s);
  Bytes got = drain(file()->atrack[0]->demuxer);
  // The last audio packet is cut: everything before it arrives.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), m.audio.begin()));
  EXPECT_LT(got.size(), m.audio.size());
}

TEST_F(TransportStream, ReadingBackwardAndSeekingByPacket) {
  Mux m;
  open(m.stream);
  pgst_demuxer_t *d = file()->vtrack[0]->demuxer;
  EXPECT_EQ(drain(d), m.video);
  // Starts where drain stopped, at the end, and collects the bytes last first, hence the reverse.
  Bytes back = drain_backward(d);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, m.video);
  // Seeks land on packet boundaries.
  EXPECT_EQ(pgstdemux_seek_byte(d, 188 * 3 + 100), 0);
  // 564 + 100 is rounded down to 564, the start of the fourth packet. The seek itself loads
  // nothing; the read after it takes that one packet and stops at 752.
  EXPECT_EQ(pgstdemux_tell_byte(d), 188 * 3);
  EXPECT_EQ(d->data_size, 0);
  ASSERT_EQ(pgst_read_next_packet(d), 0);
  EXPECT_EQ(pgstdemux_tell_byte(d), 188 * 4);
}

TEST_F(TransportStream, PidTableKeepsTheFirstContinuityCounter) {
  Mux m;
  open(m.stream);
  pgst_demuxer_t *d = file()->demuxer;
  // PIDs are listed in order of first appearance: PAT, video, audio. The video counter starts at 0
  // and rises later, so 0 at index 1 is that of its first packet.
  ASSERT_EQ(d->total_pids, 3);
  EXPECT_EQ(d->pid_table[0], 0);
  EXPECT_EQ(d->pid_table[1], 0x100);
  EXPECT_EQ(d->pid_table[2], 0x44);
  EXPECT_EQ(d->continuity_counters[1], 0);
}

}  // namespace
