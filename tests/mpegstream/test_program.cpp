// Program stream packs built byte by byte: stream numbering, LPCM frames,
// subpicture units, broken headers and reading in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

struct ProgramStream : ::testing::Test {
  vztest::TempDir dir;
  std::string path;
  std::unique_ptr<Handle> h;

  void open(const Bytes &stream) {
    path = dir.file("stream.mpg");
    ASSERT_TRUE(vztest::write_file(path, stream.data(), stream.size()));
    h.reset(new Handle(path));
    ASSERT_NE(h->file, nullptr);
    ASSERT_TRUE(h->file->is_program_stream);
  }
  pgst_t *file() { return h->file; }
  pgst_demuxer_t *audio(int i = 0) { return file()->atrack[i]->demuxer; }
  pgst_demuxer_t *video(int i = 0) { return file()->vtrack[i]->demuxer; }
};

// A pack holding the given PES packets.
Bytes pack(std::initializer_list<Bytes> packets, uint64_t scr = 0) {
  Bytes b = pack_header(scr);
  for (auto &p : packets) put(b, p);
  return b;
}

// A private stream 1 packet of substream SUB: substream id, frame count,
// first access unit pointer, then PAYLOAD.
Bytes private1(int sub, const Bytes &payload) {
  Bytes b = {(uint8_t)sub, 1, 0, 1};
  put(b, payload);
  return pes(0xBD, b);
}

TEST_F(ProgramStream, AudioStreamIdsMapToTheirLowFourBits) {
  Bytes a = counting(300, 1), b = counting(200, 2), v = counting(400, 3);
  Bytes s = pack({pes(0xE2, v), pes(0xC3, a)});
  put(s, pack({pes(0xD3, b)}));
  open(s);
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(file()->atrack[0]->pid, 3);
  EXPECT_STREQ(pgst_audio_format(file(), 0), "MPEG");
  ASSERT_EQ(pgst_total_vstreams(file()), 1);
  EXPECT_EQ(file()->vtrack[0]->pid, 2);
  Bytes both = a;
  put(both, b);
  EXPECT_EQ(drain(audio()), both);
  EXPECT_EQ(drain(video()), v);
}

struct LpcmCase {
  int format_byte;
  int bits;
  int channels;
};

class LpcmFrames : public ProgramStream,
                   public ::testing::WithParamInterface<LpcmCase> {};

TEST_P(LpcmFrames, PacketBecomesAFrameWithItsOwnHeader) {
  const LpcmCase &c = GetParam();
  Bytes payload = {0x00, (uint8_t)c.format_byte, 0x80};  // private LPCM header
  Bytes samples = counting(1000, 9);
  put(payload, samples);
  open(pack({private1(0xA0, payload)}));
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(file()->atrack[0]->pid, 0xA0);
  EXPECT_STREQ(pgst_audio_format(file(), 0), "PCM");
  Bytes frame = drain(audio());
  ASSERT_EQ(frame.size(), payload.size() + 17);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4),
            (Bytes{0x7F, 0x7F, 0x80, 0x7F}));
  int32_t header[4];
  memcpy(header, frame.data() + 4, sizeof(header));
  EXPECT_EQ(header[0], 48000);
  EXPECT_EQ(header[1], c.bits);
  EXPECT_EQ(header[2], c.channels);
  EXPECT_EQ(header[3], (int32_t)(payload.size() + 17));
  EXPECT_EQ(Bytes(frame.begin() + PGST_LPCM_HEADER, frame.end()), samples);
  EXPECT_EQ(audio()->aformat, PGST_AUDIO_PCM);
}

INSTANTIATE_TEST_SUITE_P(Formats, LpcmFrames,
                         ::testing::Values(LpcmCase{0x01, 16, 2},
                                           LpcmCase{0x41, 20, 2},
                                           LpcmCase{0x81, 24, 2},
                                           LpcmCase{0xC0, 16, 1},
                                           LpcmCase{0x07, 16, 8}));

TEST_F(ProgramStream, LpcmPacketsThatDoNotFitAFrameAreDropped) {
  Bytes big = {0x00, 0x01, 0x80};
  put(big,
      counting(PGST_AUDIO_FRAME_MAX - 17 - 3 + 1, 4));  // one byte too many
  Bytes fits = {0x00, 0x01, 0x80};
  put(fits, counting(PGST_AUDIO_FRAME_MAX - 17 - 3, 5));  // exactly full
  Bytes s =
      pack({private1(0xA1, Bytes{0x00, 0x01})});  // shorter than its header
  put(s, pack({private1(0xA1, big)}));
  put(s, pack({private1(0xA1, fits)}));
  open(s);
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  Bytes frames = drain(audio());
  ASSERT_EQ(frames.size(), (size_t)PGST_AUDIO_FRAME_MAX);
  EXPECT_EQ(Bytes(frames.begin() + PGST_LPCM_HEADER, frames.end()),
            Bytes(fits.begin() + 3, fits.end()));
}

TEST_F(ProgramStream, Ac3SubstreamLosesItsFourByteHeader) {
  Bytes ac3 = counting(500, 6);
  open(pack({private1(0x81, ac3), pes(0xE0, counting(10, 1))}));
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(file()->atrack[0]->pid, 0x81);
  EXPECT_STREQ(pgst_audio_format(file(), 0), "AC3");
  EXPECT_EQ(drain(audio()), ac3);
  EXPECT_EQ(audio()->aformat, PGST_AUDIO_AC3);
}

// A subpicture unit: size, then bytes, ending with 0xFF.
Bytes subpicture(size_t size, int seed) {
  Bytes u = counting(size, seed);
  u[0] = (uint8_t)(size >> 8);
  u[1] = (uint8_t)size;
  for (size_t i = 2; i + 1 < size; i++)
    if (u[i] == 0xFF) u[i] = 0xFE;
  u[size - 1] = 0xFF;
  return u;
}

Bytes subpicture_packet(int sub, const Bytes &part) {
  Bytes b = {(uint8_t)sub};
  put(b, part);
  return pes(0xBD, b);
}

TEST_F(ProgramStream, SubpictureUnitSplitOverThreePacketsCompletesInTheThird) {
  Bytes unit = subpicture(900, 3);
  Bytes s =
      pack({pes(0xE0, counting(50, 1)),
            subpicture_packet(0x21, Bytes(unit.begin(), unit.begin() + 1))});
  put(s, pack({subpicture_packet(
             0x21, Bytes(unit.begin() + 1, unit.begin() + 500))}));
  // Collection is followed pack by pack: nothing is complete yet.
  Bytes two = s;
  put(s,
      pack({subpicture_packet(0x21, Bytes(unit.begin() + 500, unit.end()))}));

  open(two);
  EXPECT_EQ(pgst_subtitle_tracks(file()), 0);
  open(s);
  ASSERT_EQ(pgst_subtitle_tracks(file()), 1);
  pgst_strack_t *t = pgst_get_strack_id(file(), 0x21);
  ASSERT_NE(t, nullptr);
  // queued once, by the video track's search for a sequence header: the
  // scan at open leaves its units out
  ASSERT_EQ(t->total_subtitles, 1);
  pgst_subtitle_t *u = t->subtitles[0];
  EXPECT_TRUE(u->complete);
  EXPECT_EQ(u->id, 0x21);
  EXPECT_EQ(u->size, 900);
  EXPECT_EQ(Bytes(u->data, u->data + u->size), unit);
  EXPECT_EQ(u->offset, 0);  // program byte of the pack where it began
}

TEST_F(ProgramStream, SubpictureUnitsResynchroniseAndKeepTheirOrder) {
  // Zero sizes slide the search on by a byte; the false unit "00 03 03"
  // does not end with 0xFF, so its first byte is dropped and the size read
  // again, which lands on the real unit that starts with 03 40.
  Bytes a = subpicture(0x0340, 1), b = subpicture(60, 2);
  Bytes part = {0x00, 0x00, 0x00};
  put(part, a);
  put(part, b);
  open(pack({pes(0xE0, counting(10, 1)), subpicture_packet(0x20, part)}));
  pgst_strack_t *t = pgst_get_strack_id(file(), 0x20);
  ASSERT_NE(t, nullptr);
  // queued once, by the video track's search for a sequence header
  ASSERT_EQ(t->total_subtitles, 2);
  for (int i = 0; i < 2; i += 2) {
    EXPECT_EQ(Bytes(t->subtitles[i]->data,
                    t->subtitles[i]->data + t->subtitles[i]->size),
              a);
    EXPECT_EQ(Bytes(t->subtitles[i + 1]->data,
                    t->subtitles[i + 1]->data + t->subtitles[i + 1]->size),
              b);
  }
}

TEST_F(ProgramStream, SubtitleTracksStaySortedById) {
  Bytes s = pack({pes(0xE0, counting(10, 1)),
                  subpicture_packet(0x25, subpicture(10, 1)),
                  subpicture_packet(0x22, subpicture(10, 2)),
                  subpicture_packet(0x2F, subpicture(10, 3))});
  open(s);
  ASSERT_EQ(pgst_subtitle_tracks(file()), 3);
  EXPECT_EQ(pgst_get_strack(file(), 0)->id, 0x22);
  EXPECT_EQ(pgst_get_strack(file(), 1)->id, 0x25);
  EXPECT_EQ(pgst_get_strack(file(), 2)->id, 0x2F);
  EXPECT_EQ(pgst_get_strack(file(), 3), nullptr);
}

TEST_F(ProgramStream, BrokenHeaderLengthsDropOnlyTheirPacket) {
  Bytes good1 = counting(100, 1), good2 = counting(120, 2);
  // MPEG-2 header whose length runs past the packet.
  Bytes long_header = {0, 0, 1, 0xE0, 0, 6, 0x81, 0x80, 0xF0, 1, 2, 3};
  // MPEG-1 header with a byte that starts no field: ends the pack.
  Bytes bad_mpeg1 = {0, 0, 1, 0xE0, 0, 4, 0x07, 1, 2, 3};
  // Packet cut off by the end of the file: its header cannot be read.
  Bytes cut = {0, 0, 1, 0xE0, 0x40, 0x00, 0x81};
  Bytes s = pack({pes(0xE0, good1), long_header, pes(0xE0, good2)});
  put(s, pack({bad_mpeg1, pes(0xE0, counting(30, 7))}));
  put(s, pack({pes(0xE0, good1), cut}));
  open(s);
  Bytes want = good1;
  put(want, good2);
  put(want, good1);
  EXPECT_EQ(drain(video()), want);
}

TEST_F(ProgramStream, Mpeg1PacksAndHeadersWithStuffingAndTimeStamps) {
  Bytes s = {0, 0, 1, 0xBA};
  put(s, timestamp(90000 * 3, 2));  // MPEG-1 SCR: 3 seconds
  put(s, {0x80, 0x1B, 0x83});
  Bytes payload = counting(80, 2);
  Bytes pes1 = {0, 0, 1, 0xC0, 0, 0};
  Bytes header = {0xFF, 0xFF, 0x40, 0x20};  // stuffing, buffer field
  put(header, timestamp(90000 * 2, 3));     // PTS and DTS
  put(header, timestamp(90000 * 2, 1));
  put(header, payload);
  pes1[4] = (uint8_t)(header.size() >> 8);
  pes1[5] = (uint8_t)header.size();
  put(pes1, header);
  put(s, pes1);
  Bytes pes2 = {0, 0, 1, 0xE0, 0, 0x51, 0x0F};
  put(pes2, counting(80, 3));
  put(s, pes2);
  open(s);
  EXPECT_EQ(drain(audio()), payload);
  EXPECT_DOUBLE_EQ(audio()->time, 3.0);
  EXPECT_DOUBLE_EQ(audio()->audio_pts, 2.0);
  EXPECT_EQ(drain(video()), counting(80, 3));
}

TEST_F(ProgramStream, Mpeg2PackClockAndPesTimeStamp) {
  open(pack({pes(0xC0, counting(20, 1), 90000 * 5 / 2)}, 90000 * 7));
  drain(audio());
  EXPECT_DOUBLE_EQ(audio()->time, 7.0);
  EXPECT_DOUBLE_EQ(pgstdemux_audio_pts(audio()), 2.5);
  pgstdemux_reset_pts(audio());
  EXPECT_EQ(pgstdemux_audio_pts(audio()), -1);
}

TEST_F(ProgramStream, TimeStampSearch) {
  Bytes s;
  for (int i = 0; i < 8; i++)
    put(s, pack({pes(0xE0, counting(200, i)),
                 pes(0xC0, counting(50, i), 45000 * i)}));
  open(s);
  pgst_demuxer_t *d = audio();
  // The first stamp ahead, without moving.
  EXPECT_DOUBLE_EQ(pgstdemux_scan_pts(d), 0.0);
  EXPECT_EQ(pgstdemux_tell_byte(d), 0);
  // Going to 1.6 s stops at the pack whose stamp is the last one below it.
  pgstdemux_goto_pts(d, 1.6);
  EXPECT_LT(pgstdemux_audio_pts(d), 1.6);
  EXPECT_GE(pgstdemux_audio_pts(d), 1.0);
  EXPECT_EQ(Bytes(d->data_buffer, d->data_buffer + d->data_size),
            counting(50, (int)(pgstdemux_audio_pts(d) * 2)));
}

// A stream of many packs with two audio and one video stream.
Bytes busy_stream(Bytes &video_payload, Bytes &audio0, Bytes &audio1) {
  Bytes s;
  for (int i = 0; i < 12; i++) {
    Bytes v = counting(300 + 37 * i, i), a = counting(90 + i, 50 + i),
          b = counting(70, 90 + i);
    put(video_payload, v);
    put(audio0, a);
    put(audio1, b);
    put(s, pack({pes(0xE0, v), pes(0xC0, a), pes(0xBE, Bytes(33, 0xFF)),
                 pes(0xC1, b)}));
  }
  return s;
}

TEST_F(ProgramStream, TracksReadIndependently) {
  Bytes v, a0, a1;
  open(busy_stream(v, a0, a1));
  ASSERT_EQ(pgst_total_astreams(file()), 2);
  Bytes got0, got1;
  unsigned char buf[50];
  // Interleaved reads at different positions.
  for (int i = 0; i < 10; i++) {
    ASSERT_EQ(pgstdemux_read_data(audio(0), buf, 50), 0);
    got0.insert(got0.end(), buf, buf + 50);
    ASSERT_EQ(pgstdemux_read_data(audio(1), buf, 20), 0);
    got1.insert(got1.end(), buf, buf + 20);
  }
  EXPECT_EQ(got0, Bytes(a0.begin(), a0.begin() + 500));
  EXPECT_EQ(got1, Bytes(a1.begin(), a1.begin() + 200));
}

TEST_F(ProgramStream, PayloadsOfEveryLengthArriveWhole) {
  // packets from a few bytes to the longest a PES length allows, in both
  // kinds: each track's buffer grows to the longest and keeps every byte
  const size_t lengths[] = {5, 4000, 4097, 30000, 9000, 65535 - 3};
  Bytes v, a, s;
  int seed = 0;
  for (size_t n : lengths) {
    Bytes pv = counting(n, seed++), pa = counting(n / 2 + 4, seed++);
    put(v, pv);
    put(a, pa);
    put(s, pack({pes(0xE0, pv)}));
    put(s, pack({pes(0xC0, pa)}));
  }
  open(s);
  ASSERT_EQ(pgst_total_vstreams(file()), 1);
  ASSERT_EQ(pgst_total_astreams(file()), 1);
  EXPECT_EQ(drain(rewound(video())), v);
  EXPECT_EQ(drain(rewound(audio())), a);
}

TEST_F(ProgramStream, DemuxerWithoutSelectionTakesTheFirstStreamOfItsKind) {
  Bytes v, a0, a1;
  open(busy_stream(v, a0, a1));
  pgst_demuxer_t *d = pgst_new_demuxer(file(), 1, 0, -1);
  pgstdemux_copy_titles(d, file()->demuxer);
  EXPECT_EQ(drain(d), a0);
  EXPECT_EQ(d->astream_selected, 0);
  pgst_delete_demuxer(d);
}

TEST_F(ProgramStream, BytesReadBackwardAcrossPacksAndTurningAround) {
  Bytes v, a0, a1;
  open(busy_stream(v, a0, a1));
  pgst_demuxer_t *d = video();
  // Forward 2000 bytes, back 1500, forward to the end.
  Bytes seen;
  for (int i = 0; i < 2000; i++)
    seen.push_back((uint8_t)pgstdemux_read_char_packet(d));
  EXPECT_EQ(seen, Bytes(v.begin(), v.begin() + 2000));
  Bytes back;
  // The byte before the cursor is byte 1999: step over it first.
  for (int i = 0; i < 1500; i++)
    back.push_back((uint8_t)pgstdemux_read_prev_char_packet(d));
  EXPECT_EQ(back.front(), v[1999]);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, Bytes(v.begin() + 500, v.begin() + 2000));
  // The cursor is on byte 500: forward reading gives it again.
  Bytes rest;
  for (;;) {
    unsigned c = pgstdemux_read_char_packet(d);
    if (d->error_flag) break;
    rest.push_back((uint8_t)c);
  }
  ASSERT_EQ(rest.size(), v.size() - 500);
  EXPECT_EQ(std::mismatch(rest.begin(), rest.end(), v.begin() + 500).first -
                rest.begin(),
            (long)rest.size());
  // At the end of the last title the byte read gives 0xFF and an error.
  EXPECT_EQ(pgstdemux_read_char_packet(d), 0xFFu);
  EXPECT_EQ(d->error_flag, 1);
  EXPECT_TRUE(pgstdemux_eof(d));
  // And all the way back from the end.
  Bytes all = drain_backward(d);
  std::reverse(all.begin(), all.end());
  EXPECT_EQ(all, v);
}

TEST_F(ProgramStream, BlockReadsCrossPacks) {
  Bytes v, a0, a1;
  open(busy_stream(v, a0, a1));
  Bytes got(v.size());
  ASSERT_EQ(pgstdemux_read_data(video(), got.data(), (int)got.size()), 0);
  EXPECT_EQ(got, v);
  unsigned char extra[4];
  EXPECT_EQ(pgstdemux_read_data(video(), extra, 4), 1);
  EXPECT_EQ(video()->error_flag, 1);
}

TEST(DemuxerBuffer, AppendGrowsAndShiftDiscardsTheFront) {
  pgst_demuxer_t *d = pgst_new_demuxer(nullptr, 1, 0, -1);
  Bytes a = counting(600000, 1), b = counting(900000, 2);
  EXPECT_EQ(pgstdemux_append_data(d, a.data(), (int)a.size()), 0);
  EXPECT_EQ(pgstdemux_append_data(d, a.data(), -5), 0);  // nothing
  EXPECT_EQ(pgstdemux_append_data(d, b.data(), (int)b.size()), 0);
  ASSERT_EQ(d->data_size, (int)(a.size() + b.size()));
  EXPECT_GE(d->data_allocated, d->data_size);
  Bytes both = a;
  put(both, b);
  EXPECT_EQ(Bytes(d->data_buffer, d->data_buffer + d->data_size), both);
  d->data_position = 700000;
  pgstdemux_shift_data(d, 600000);
  pgstdemux_shift_data(d, -1);  // nothing
  EXPECT_EQ(d->data_position, 100000);
  EXPECT_EQ(Bytes(d->data_buffer, d->data_buffer + d->data_size), b);
  pgst_delete_demuxer(d);
}

TEST_F(ProgramStream, StreamTablesAreListed) {
  Bytes v, a0, a1;
  Bytes s = busy_stream(v, a0, a1);
  put(s, pack({private1(0x80, counting(10, 1))}));
  open(s);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  pgstdemux_print_streams(file()->demuxer, out);
  fclose(out);
  EXPECT_STREQ(text,
               "ASTREAM: 0 1\nVSTREAM: 0 1\nASTREAM: 1 1\nASTREAM: 128 2\n");
  free(text);
}

}  // namespace
