// DVD title sets authored by dvdauthor, opened through their IFO file: one
// program stream across the set's .vob files, cells laid over the files,
// the palette of the first program chain, and damaged IFO files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "mpegstream/libpgst.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a big-endian number: 00 00 01 02 gives 258. The caller must make sure that four bytes
// exist at the offset. The casts come before the shifts because a byte of 0x80 or more shifted by
// 24 would not fit an int.
uint32_t be32(const Bytes &b, size_t at) {
  return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 |
         (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// Authors a small PAL title set and then splits its title file in two. The IFO file is left as
// dvdauthor wrote it, so the library has to lay the cells over the two files by itself.
class TitleSet : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::string set, ifo;
  Bytes vob;  // the authored title file, before it is split

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("ffprobe");
    VZ_REQUIRE_PROGRAM("dvdauthor");
    std::string d = vztest::shell_quote(dir.path());
    std::ofstream palette(dir.file("palette.yuv"));
    // Sixteen different colours whose parts all stay within two hex digits: the first line is
    // 1028c8, the last d3cd41.
    for (int i = 0; i < 16; i++) {
      char line[16];
      snprintf(line, sizeof(line), "%02x%02x%02x\n", 16 + 13 * i, 40 + 11 * i,
               200 - 9 * i);
      palette << line;
    }
    // Closed here so that the lines are on disk before dvdauthor reads them.
    palette.close();
    ASSERT_EQ(vztest::run_command("cd " + d +
                                  " && ffmpeg -v error -y -f lavfi -i "
                                  "testsrc=size=352x288:rate=25 -f lavfi -i "
                                  "sine=sample_rate=48000 -t 2 -target pal-dvd "
                                  "-s 352x288 -b:v 1500k in.mpg && "
                                  "VIDEO_FORMAT=PAL dvdauthor -o out -t -p "
                                  "palette.yuv in.mpg >/dev/null 2>&1"),
              0);
    set = dir.file("out/VIDEO_TS");
    ifo = set + "/VTS_01_0.IFO";
    // Read before the split, as the tests compare against the whole file.
    ASSERT_TRUE(vztest::read_file(set + "/VTS_01_1.VOB", vob));
    ASSERT_GT(vob.size(), 8u * 2048);
    // the same set in two title files, split at a sector
    size_t half = vob.size() / 2048 / 2 * 2048;
    // The division is by sectors first: 101 sectors give 50, so the first file keeps 102400 bytes
    // and the second takes the other 51 sectors.
    ASSERT_TRUE(vztest::write_file(set + "/VTS_01_2.VOB", vob.data() + half,
                                   vob.size() - half));
    ASSERT_EQ(truncate((set + "/VTS_01_1.VOB").c_str(), (off_t)half), 0);
  }
};

TEST_F(TitleSet, OpensAsOneStreamAcrossItsFiles) {
  int error = -1;
  pgst_t *file = pgst_open(ifo.c_str(), &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->is_program_stream);
  EXPECT_TRUE(file->is_ifo_file);
  pgst_demuxer_t *d = file->demuxer;
  ASSERT_EQ(d->total_titles, 2);
  EXPECT_EQ(std::string(d->titles[0]->fs->path), set + "/VTS_01_1.VOB");
  EXPECT_EQ(std::string(d->titles[1]->fs->path), set + "/VTS_01_2.VOB");

  // the cells of program 0, in program order, give the title files' bytes
  Bytes program;
  // Not reset between titles: the first cell of the second file must start where the last one of
  // the first file ended, with no gap or overlap.
  int64_t next = 0;
  for (int t = 0; t < d->total_titles; t++) {
    Bytes title;
    ASSERT_TRUE(vztest::read_file(d->titles[t]->fs->path, title));
    for (int c = 0; c < d->titles[t]->cell_table_size; c++) {
      pgst_cell_t &cell = d->titles[t]->cell_table[c];
      if (cell.program) continue;
      EXPECT_EQ(cell.program_start, next);
      ASSERT_LE(cell.title_end, (int64_t)title.size());
      // title_start and title_end are offsets within the cell's own file, the end exclusive,
      // whereas program_start and program_end count through the whole program.
      program.insert(program.end(), title.begin() + cell.title_start,
                     title.begin() + cell.title_end);
      next = cell.program_end;
    }
  }
  EXPECT_EQ(program, vob);
  EXPECT_EQ(pgstdemux_movie_size(d), (int64_t)vob.size());

  // the video plays across the split, every frame ffprobe counts
  std::string out;
  vztest::run_command(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
      "stream=nb_read_frames -of csv=p=0 " +
          vztest::shell_quote(dir.file("in.mpg")),
      &out);
  ASSERT_EQ(pgst_total_vstreams(file), 1);
  EXPECT_GE(pgst_total_astreams(file), 1);
  int frames = 0;
  char *y, *u, *v;
  // Zero means success, and a null y also ends the loop. About 50 frames are expected from two
  // seconds, so the cap of 1000 just keeps a reader that finds no end from hanging the test.
  while (frames < 1000 && !pgst_read_yuvframe_ptr(file, &y, &u, &v, 0) && y)
    frames++;
  EXPECT_EQ(frames, std::stoi(out));
  pgst_close(file);
}

TEST_F(TitleSet, PaletteOfTheFirstProgramChain) {
  Bytes b;
  ASSERT_TRUE(vztest::read_file(ifo, b));
  // the colour table, found by the title set's layout
  size_t pgcit = (size_t)be32(b, 0xCC) * 2048;
  ASSERT_LT(pgcit + 16, b.size());
  // The pointer at 0xCC counts sectors, but the one 12 bytes into the table counts bytes from the
  // table's start. The colours lie 0xA4 bytes into the chain it leads to.
  size_t colours = pgcit + be32(b, pgcit + 12) + 0xA4;
  ASSERT_LE(colours + 64, b.size());

  int error = -1;
  pgst_t *file = pgst_open(ifo.c_str(), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->have_palette);
  for (int i = 0; i < 16; i++) {
    // An entry has four bytes, of which the last three are read as red, green and blue. The handle
    // must hold them converted to luma and two chroma values: black gives 0, 128, 128.
    double r = b[colours + 4 * i + 1], g = b[colours + 4 * i + 2],
           bl = b[colours + 4 * i + 3];
    // Cuts the fraction off instead of rounding, so 255.5 becomes 255; the exact comparison below
    // depends on the library doing the same.
    auto clamp = [](double x) {
      return (int)x < 0 ? 0 : (int)x > 255 ? 255 : (int)x;
    };
    EXPECT_EQ(file->palette[4 * i], clamp(0.299 * r + 0.587 * g + 0.114 * bl))
        << i;
    EXPECT_EQ(file->palette[4 * i + 1],
              clamp(-0.16874 * r - 0.33126 * g + 0.5 * bl + 128))
        << i;
    EXPECT_EQ(file->palette[4 * i + 2],
              clamp(0.5 * r - 0.41869 * g - 0.08131 * bl + 128))
        << i;
  }
  // each entry from its own bytes: the sixteen differ
  EXPECT_NE(memcmp(file->palette, file->palette + 4, 4), 0);
  // Offset 60 is the last entry, 15 times 4 bytes.
  EXPECT_NE(memcmp(file->palette + 4, file->palette + 60, 4), 0);
  pgst_close(file);
}

// A table of contents built from the IFO file keeps its titles, cells and
// palette, and plays the same frames.
TEST_F(TitleSet, TableOfContentsOfTheSet) {
  std::string toc = dir.file("set.toc");
  int64_t total = 0;
  pgst_t *scan = pgst_start_toc(ifo.c_str(), toc.c_str(), &total);
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(total, (int64_t)vob.size());
  // pgst_do_toc moves this forward through the pointer; the loop ends when it reaches the total.
  int64_t position = 0;
  while (position < total) pgst_do_toc(scan, &position);
  pgst_stop_toc(scan);

  int error = -1;
  // Opened from the IFO file as the reference for what the table of contents has kept.
  pgst_t *direct = pgst_open(ifo.c_str(), &error);
  pgst_t *file = pgst_open(toc.c_str(), &error);
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_EQ(file->demuxer->total_titles, 2);
  for (int t = 0; t < 2; t++) {
    pgst_title_t *a = direct->demuxer->titles[t], *b = file->demuxer->titles[t];
    EXPECT_STREQ(a->fs->path, b->fs->path);
    ASSERT_EQ(a->cell_table_size, b->cell_table_size);
    for (int c = 0; c < a->cell_table_size; c++) {
      EXPECT_EQ(a->cell_table[c].program_start, b->cell_table[c].program_start);
      EXPECT_EQ(a->cell_table[c].title_end, b->cell_table[c].title_end);
    }
  }
  EXPECT_EQ(memcmp(direct->palette, file->palette, 64), 0);
  int frames = 0;
  char *y, *u, *v;
  while (frames < 1000 && !pgst_read_yuvframe_ptr(direct, &y, &u, &v, 0) && y)
    frames++;
  // The count the table reports must equal the frames actually decoded through the IFO file.
  EXPECT_EQ(pgst_video_frames(file, 0), frames);
  pgst_close(direct);
  pgst_close(file);
}

TEST_F(TitleSet, DamagedInformationFilesAreRefused) {
  Bytes b;
  ASSERT_TRUE(vztest::read_file(ifo, b));
  struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
    bool opens;
  };
  const Case cases[] = {
      {"cut inside the header", [](Bytes &x) { x.resize(1000); }, false},
      {"a video manager's header",
       [](Bytes &x) { memcpy(&x[0], "DVDVIDEO-VMG", 12); }, false},
      // tables beyond the file are left out; the files still play
      {"cell table beyond the file", [](Bytes &x) { x[0xE0] = 0x7F; }, true},
      {"cell table too long",
       [&](Bytes &x) {
         // Overwrites the top byte of a big-endian 32-bit value, which makes it at least
         // 0x7F000000, some two thousand million and far beyond the file.
         size_t at = (size_t)be32(x, 0xE0) * 2048 + 4;
         x[at] = 0x7F;
       },
       true},
      {"program chain offset beyond the table",
       [&](Bytes &x) {
         size_t at = (size_t)be32(x, 0xCC) * 2048 + 12;
         x[at] = 0x7F;
       },
       true},
  };
  for (const Case &c : cases) {
    // Starts from the intact bytes again, so damage doesn't add up from case to case. The result
    // replaces the IFO file in place because the title files are looked for beside it.
    Bytes x = b;
    c.damage(x);
    std::string p = set + "/VTS_01_0.IFO";
    ASSERT_TRUE(vztest::write_file(p, x.data(), x.size()));
    int error = -1;
    pgst_t *file = pgst_open(p.c_str(), &error);
    EXPECT_EQ(file != nullptr, c.opens) << c.what;
    EXPECT_EQ(error, c.opens ? 0 : 1) << c.what;
    if (file) {
      // Leaving out a damaged table must not shorten the movie: both title files still count in
      // full.
      EXPECT_EQ(pgstdemux_movie_size(file->demuxer), (int64_t)vob.size())
          << c.what;
      pgst_close(file);
    }
  }
}

}  // namespace
