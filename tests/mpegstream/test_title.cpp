// Titles and cells: program bytes mapped to positions in the title files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

// A handle whose main demultiplexer holds two titles: title 0 maps its bytes
// 0-100 to program bytes 0-100, title 1 its bytes 20-70 to 100-150.
struct TwoTitles : ::testing::Test {
  vztest::TempDir dir;
  pgst_t *file = nullptr;
  pgst_demuxer_t *d = nullptr;

  // Opens title 0 last because positioning needs a current title: with none open, pgst_seek_phys
  // fails.
  void SetUp() override {
    for (int i = 0; i < 2; i++) {
      Bytes b = counting(100, i * 50);
      ASSERT_TRUE(vztest::write_file(dir.file("t" + std::to_string(i)),
                                     b.data(), b.size()));
    }
    file = pgst_new(dir.file("t0").c_str());
    ASSERT_NE(file, nullptr);
    file->is_video_stream = 1;
    file->packet_size = 2048;
    d = file->demuxer;
    d->titles = (pgst_title_t **)calloc(2, sizeof(pgst_title_t *));
    d->titles_allocated = 2;
    for (int i = 0; i < 2; i++) {
      pgst_title_t *t =
          pgst_new_title(file, dir.file("t" + std::to_string(i)).c_str());
      // These fields count whole files laid end to end, so title 1 spans 100-200 here even though
      // its cell gives the program only 50 bytes.
      t->total_bytes = 100;
      t->start_byte = 100 * i;
      t->end_byte = t->start_byte + 100;
      d->titles[d->total_titles++] = t;
    }
    // The arguments are program start and end, then title start and end, then the program number.
    // Program byte p of title 1 lies at file byte p - 100 + 20, so 120 is at 40.
    pgst_new_cell(d->titles[0], 0, 100, 0, 100, 0);
    pgst_new_cell(d->titles[1], 100, 150, 20, 70, 0);
    ASSERT_EQ(pgstdemux_open_title(d, 0), 0);
  }
  void TearDown() override { pgst_delete(file); }
};

struct SeekCase {
  int reverse;
  int64_t program_byte;
  int result;
  int title;
  int64_t file_position;  // checked when result is 0
  // Equals program_byte except where a backward seek past the end is clamped, as 400 becomes 150.
  int64_t program_byte_after;
};

class TitleSeek : public TwoTitles,
                  public ::testing::WithParamInterface<SeekCase> {};

TEST_P(TitleSeek, MapsProgramBytesToTitleFiles) {
  const SeekCase &c = GetParam();
  d->reverse = c.reverse;
  // The target goes in through program_byte; pgst_seek_phys takes it from there, picks the title
  // and cell, and may change it.
  d->program_byte = c.program_byte;
  EXPECT_EQ(pgst_seek_phys(d), c.result);
  EXPECT_EQ(d->current_title, c.title);
  EXPECT_EQ(d->program_byte, c.program_byte_after);
  if (c.result == 0) {
    EXPECT_EQ(d->titles[d->current_title]->fs->current_byte, c.file_position);
  }
  if (c.result == 1 && !c.reverse) {
    EXPECT_EQ(d->title_cell, 0);  // the last (only) cell
  }
}

// Reading forward, a cell owns its start but not its end; backward, it owns its end but not its
// start. That is why byte 100 is file byte 20 of title 1 one way and file byte 100 of title 0 the
// other.
INSTANTIATE_TEST_SUITE_P(
    Cells, TitleSeek,
    ::testing::Values(
        SeekCase{0, 50, 0, 0, 50, 50},    // inside title 0
        SeekCase{0, 120, 0, 1, 40, 120},  // title 1 opens at file byte 40
        SeekCase{0, 100, 0, 1, 20,
                 100},                   // a cell's end is the next one's start
        SeekCase{0, 150, 1, 1, 0, 150},  // past the last cell: last title stays
        SeekCase{1, 100, 0, 0, 100, 100},  // backward: 100 ends title 0's cell
        SeekCase{1, 150, 0, 1, 70, 150},   // backward: end of the last cell
        SeekCase{1, 400, 0, 1, 70, 150},   // clamped to the last cell's end
        SeekCase{1, 0, 1, 0, 0, 0}));      // nothing before the first byte

TEST_F(TwoTitles, ReadsRunAcrossTitlesInProgramOrder) {
  pgst_demuxer_t *t = pgst_new_demuxer(file, 0, 1, -1);
  pgstdemux_copy_titles(t, d);
  EXPECT_EQ(t->total_titles, 2);
  // The size is the sum of the cells, 100 + 50, not the 200 bytes of the two files.
  EXPECT_EQ(pgstdemux_movie_size(t), 150);
  Bytes want = counting(100, 0);
  Bytes second = counting(100, 50);
  // Only bytes 20 to 69 of the second file belong to the program, the end of the cell being
  // exclusive.
  want.insert(want.end(), second.begin() + 20, second.begin() + 70);
  EXPECT_EQ(drain(t), want);
  EXPECT_EQ(pgst_read_next_packet(t), 1);
  pgst_delete_demuxer(t);
}

TEST_F(TwoTitles, TitleQueries) {
  EXPECT_STREQ(pgst_title_path(file, 1), dir.file("t1").c_str());
  EXPECT_EQ(pgst_title_path(file, 2), nullptr);
  EXPECT_EQ(pgstdemux_tell_program(d), 0);
  // Byte 130 lies in title 1, so the seek changes the current title. The size that follows is that
  // of its whole file, not of its 50-byte cell.
  d->program_byte = 130;
  ASSERT_EQ(pgst_seek_phys(d), 0);
  EXPECT_EQ(pgstdemuxer_title_bytes(d), 100);
  // Title 1 starts at 100 in the concatenation; its byte 60 is program 140.
  EXPECT_EQ(pgst_absolute_to_program(d, 160), 140);
}

TEST_F(TwoTitles, TitlesThatCannotBeOpened) {
  // A number out of range changes nothing.
  d->error_flag = 0;
  EXPECT_EQ(pgstdemux_open_title(d, 5), 0);
  EXPECT_EQ(d->current_title, 0);
  // A missing file leaves no title open, and positioning then fails.
  unlink(dir.file("t1").c_str());
  // SetUp opened only title 0, so title 1 must be opened by its path here, and that path is gone.
  // Title 0 does not stay current after the failure.
  EXPECT_EQ(pgstdemux_open_title(d, 1), 1);
  EXPECT_EQ(d->current_title, -1);
  EXPECT_EQ(pgst_seek_phys(d), 1);
  EXPECT_EQ(pgst_read_next_packet(d), 1);
}

// A program stream spread over two title files, of which the second
// contributes only its middle packs.
TEST(Titles, ProgramStreamAcrossTitlesBothWays) {
  vztest::TempDir dir;
  Bytes want, files[2];
  std::vector<int64_t> pack_starts[2];
  for (int t = 0; t < 2; t++) {
    for (int i = 0; i < 6; i++) {
      // Taken before the pack is appended, so each entry is the offset of a pack header.
      pack_starts[t].push_back((int64_t)files[t].size());
      Bytes v = counting(150 + 10 * i, 20 * t + i);
      put(files[t], pack_header());
      put(files[t], pes(0xE0, v));
      // Matches the cells made below: all six packs of the first file, but only packs 1, 2 and 3
      // of the second.
      if (t == 0 || (i >= 1 && i < 4)) put(want, v);
    }
    ASSERT_TRUE(vztest::write_file(dir.file("t" + std::to_string(t)),
                                   files[t].data(), files[t].size()));
  }
  pgst_t *file = pgst_new(dir.file("t0").c_str());
  file->is_program_stream = 1;
  pgst_demuxer_t *main = file->demuxer;
  main->titles = (pgst_title_t **)calloc(2, sizeof(pgst_title_t *));
  main->titles_allocated = 2;
  int64_t t0 = (int64_t)files[0].size();
  // Both ends fall on pack headers, so reading in either direction meets whole packs. The end is
  // the start of pack 4, which is left out.
  int64_t from = pack_starts[1][1], to = pack_starts[1][4];
  for (int t = 0; t < 2; t++) {
    pgst_title_t *title =
        pgst_new_title(file, dir.file("t" + std::to_string(t)).c_str());
    title->total_bytes = (int64_t)files[t].size();
    title->start_byte = t ? t0 : 0;
    title->end_byte = title->start_byte + title->total_bytes;
    main->titles[main->total_titles++] = title;
  }
  pgst_new_cell(main->titles[0], 0, t0, 0, t0, 0);
  pgst_new_cell(main->titles[1], t0, t0 + to - from, from, to, 0);
  pgstdemux_open_title(main, 0);

  // The last argument selects video stream 0, the low four bits of stream id 0xE0.
  pgst_demuxer_t *d = pgst_new_demuxer(file, 0, 1, 0);
  pgstdemux_copy_titles(d, main);
  EXPECT_EQ(drain(d), want);
  // Relies on the forward drain having left the demuxer at the end. Bytes come back last first,
  // hence the reversal before comparing.
  Bytes back = drain_backward(d);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, want);
  pgst_delete_demuxer(d);
  pgst_delete(file);
}

TEST(Titles, PlainFileIsOneCellCoveringIt) {
  vztest::TempDir dir;
  std::string path = dir.file("plain.m2v");
  // These four bytes are the MPEG sequence header start code, which marks the file as plain video.
  ASSERT_TRUE(vztest::write_file(path, Bytes{0, 0, 1, 0xB3}.data(), 4));
  // Extends the file with zeros to its full length without writing them out.
  ASSERT_EQ(truncate(path.c_str(), 10000000), 0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  ASSERT_EQ(pgst_total_vstreams(h.file), 1);
  pgst_demuxer_t *d = h.file->vtrack[0]->demuxer;
  ASSERT_EQ(d->total_titles, 1);
  pgst_title_t *t = d->titles[0];
  ASSERT_EQ(t->cell_table_size, 1);
  EXPECT_EQ(t->cell_table[0].title_start, 0);
  EXPECT_EQ(t->cell_table[0].title_end, 10000000);
  EXPECT_EQ(t->cell_table[0].program_start, 0);
  EXPECT_EQ(t->cell_table[0].program_end, 10000000);
  EXPECT_EQ(t->end_byte, 10000000);
  EXPECT_EQ(pgst_get_bytes(h.file), 10000000);
  d->program_byte = 5000;
  ASSERT_EQ(pgst_seek_phys(d), 0);
  EXPECT_EQ(t->fs->current_byte, 5000);
}

TEST(Titles, CellTableGrowsAndCopies) {
  vztest::TempDir dir;
  ASSERT_TRUE(vztest::write_file(dir.file("f"), "0123456789"));
  pgst_title_t *t = pgst_new_title(nullptr, dir.file("f").c_str());
  // One cell more than 64, which takes the table to 128 slots.
  for (int i = 0; i < 65; i++)
    pgst_new_cell(t, i * 10, i * 10 + 10, 0, 10, i % 2);
  EXPECT_EQ(t->cell_table_size, 65);
  EXPECT_EQ(t->cell_table_allocation, 128);
  // The path given here is replaced by the source's when the title is copied.
  pgst_title_t *copy = pgst_new_title(nullptr, "other");
  t->total_bytes = 10;
  pgst_copy_title(copy, t);
  EXPECT_STREQ(copy->fs->path, dir.file("f").c_str());
  EXPECT_EQ(copy->cell_table_size, 65);
  EXPECT_EQ(copy->cell_table_allocation, 128);
  // Cell 64 was made with program start 64 * 10 = 640 and program 64 % 2 = 0.
  EXPECT_EQ(copy->cell_table[64].program_start, 640);
  EXPECT_EQ(copy->cell_table[64].program, 0);
  EXPECT_EQ(pgst_total_bytes_gcc(copy), 10);
  pgst_delete_title(copy);
  pgst_delete_title(t);
}

// Packs of padding up to past 16 MiB, then a pack with audio.
Bytes late_audio_stream() {
  Bytes s;
  // Short enough for the 16-bit PES length field, which cannot count past 65535.
  Bytes pad(65000, 0xFF);
  put(s, pack_header());
  put(s, pes(0xE0, counting(100, 1)));
  // The extra 100000 bytes keep the audio pack clear of the 16 MiB mark (16777216 bytes), whatever
  // the size of the last padding pack.
  while (s.size() < 0x1000000 + 100000) {
    put(s, pack_header());
    put(s, pes(0xBE, pad));
  }
  put(s, pack_header());
  put(s, pes(0xC0, counting(100, 2)));
  return s;
}

TEST(Titles, OpeningScansTheFirst16MiBUnlessAskedForAll) {
  vztest::TempDir dir;
  Bytes s = late_audio_stream();
  std::string path = dir.file("long.mpg");
  ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
  {
    Handle h(path);
    ASSERT_NE(h.file, nullptr);
    EXPECT_EQ(pgst_total_vstreams(h.file), 1);
    EXPECT_EQ(pgst_total_astreams(h.file), 0);
    // The limit applies to the search for streams only; the size still covers the whole file.
    EXPECT_EQ(pgst_get_bytes(h.file), (int64_t)s.size());
  }
  pgst_t *file = pgst_new(path.c_str());
  ASSERT_EQ(pgstio_open_file(file->fs), 0);
  int a = 1 << 30, v = 1 << 30;
  ASSERT_EQ(pgst_get_file_type(file, nullptr, &a, &v), 0);
  // The 1 asks for a scan of the whole file, which reaches the audio pack at its end. The read_all
  // flag is expected to be 0 again afterwards.
  pgst_create_title(file->demuxer, 1);
  EXPECT_EQ(pgstdemux_stream_entry(file->demuxer, 0, 0), 1);
  EXPECT_EQ(file->demuxer->read_all, 0);
  pgst_delete(file);
}

}  // namespace

// Seeking near the ends: a last cell that stops short of its file's end is
// the end of the stream, and a seek to the start while reading backward
// places the stream there.
TEST(Titles, EndsOfAShortLastCell) {
  vztest::TempDir dir;
  Bytes file_bytes, first;
  std::vector<int64_t> pack_starts;
  for (int i = 0; i < 5; i++) {
    pack_starts.push_back((int64_t)file_bytes.size());
    Bytes v = counting(120 + 10 * i, i);
    if (i == 0) first = v;
    put(file_bytes, pack_header());
    put(file_bytes, pes(0xE0, v));
  }
  ASSERT_TRUE(
      vztest::write_file(dir.file("t0"), file_bytes.data(), file_bytes.size()));
  pgst_t *file = pgst_new(dir.file("t0").c_str());
  file->is_program_stream = 1;
  pgst_demuxer_t *main = file->demuxer;
  pgst_title_t *title = pgst_new_title(file, dir.file("t0").c_str());
  // The title covers all five packs, while the cell below stops at the start of pack 3, so the
  // last two packs are in the file but not in the stream.
  title->total_bytes = title->end_byte = (int64_t)file_bytes.size();
  ASSERT_EQ(pgst_append_title(main, title), 0);
  int64_t end = pack_starts[3];
  pgst_new_cell(title, 0, end, 0, end, 0);
  pgstdemux_open_title(main, 0);

  pgst_demuxer_t *d = pgst_new_demuxer(file, 0, 1, 0);
  pgstdemux_copy_titles(d, main);
  EXPECT_FALSE(pgstdemux_eof(d));
  drain(d);
  // The position stops at the cell's end, not at the file's, and the end-of-stream test must
  // agree.
  EXPECT_EQ(pgstdemux_tell_byte(d), end);
  EXPECT_TRUE(pgstdemux_eof(d));

  // Backward, nothing lies before byte 0, and pgst_seek_phys reports 1 there, as the last SeekCase
  // shows. pgstdemux_seek_byte must still succeed and leave the position at 0.
  pgstdemux_start_reverse(d);
  EXPECT_EQ(pgstdemux_seek_byte(d, 0), 0);
  EXPECT_EQ(pgstdemux_tell_byte(d), 0);
  // After turning forward, the next packet must be pack 0's payload, which shows that the seek
  // really placed the stream at the start.
  pgstdemux_start_forward(d);
  ASSERT_EQ(pgst_read_next_packet(d), 0);
  EXPECT_EQ(Bytes(d->data_buffer, d->data_buffer + d->data_size), first);
  pgst_delete_demuxer(d);
  pgst_delete(file);
}
