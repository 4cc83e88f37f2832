// File layer: positions, forward and backward refills, paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using pgsttest::Bytes;

namespace {

struct FsFixture : ::testing::Test {
  vztest::TempDir dir;
  pgst_fs_t *fs = nullptr;
  Bytes data;

  void open_file(size_t size) {
    data = pgsttest::counting(size, 3);
    std::string path = dir.file("data.bin");
    ASSERT_TRUE(vztest::write_file(path, data.data(), data.size()));
    fs = pgst_new_fs(path.c_str());
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(pgstio_open_file(fs), 0);
  }
  void TearDown() override {
    if (fs) {
      pgstio_close_file(fs);
      pgst_delete_fs(fs);
    }
  }
};

TEST_F(FsFixture, SeekBoundsAndReadAtTheEnd) {
  open_file(5000);
  EXPECT_EQ(fs->total_bytes, 5000);
  EXPECT_EQ(pgstio_seek(fs, 5000), 0);
  uint8_t buf[8] = {0};
  EXPECT_EQ(pgstio_read_data(buf, 1, fs), 1);
  EXPECT_EQ(pgstio_seek(fs, 5001), 1);
  EXPECT_EQ(fs->current_byte, 5001);  // kept, so the next read reports the end
  EXPECT_EQ(pgstio_read_data(buf, 1, fs), 1);
  EXPECT_EQ(pgstio_seek(fs, -1), 1);
  EXPECT_EQ(pgstio_read_data(buf, 1, fs), 1);
  EXPECT_EQ(pgstio_seek(fs, 4996), 0);
  EXPECT_EQ(pgstio_read_data(buf, 4, fs), 0);
  EXPECT_EQ(Bytes(buf, buf + 4), Bytes(data.end() - 4, data.end()));
  EXPECT_EQ(pgstio_read_data(buf, 0, fs), 0);
  EXPECT_EQ(pgstio_seek(fs, 4998), 0);
  EXPECT_EQ(pgstio_read_data(buf, 4, fs), 1);  // ends first
}

TEST_F(FsFixture, BlockReadsCrossBufferRefills) {
  open_file(3 * 1024 * 1024 + 17);
  Bytes out(data.size());
  ASSERT_EQ(pgstio_seek(fs, 0), 0);
  ASSERT_EQ(pgstio_read_data(out.data(), 1000, fs), 0);
  ASSERT_EQ(pgstio_read_data(out.data() + 1000, (int64_t)out.size() - 1000, fs),
            0);
  EXPECT_EQ(out, data);
  EXPECT_EQ(pgstio_tell_gcc(fs), (int64_t)data.size());
  // Big-endian word readers.
  pgstio_seek(fs, 10);
  EXPECT_EQ(pgstio_read_char(fs), data[10]);
  EXPECT_EQ(pgstio_read_int16(fs), (uint32_t)(data[11] << 8 | data[12]));
  EXPECT_EQ(pgstio_read_int24(fs),
            (uint32_t)(data[13] << 16 | data[14] << 8 | data[15]));
  EXPECT_EQ(pgstio_read_int32(fs), (uint32_t)data[16] << 24 |
                                       (uint32_t)data[17] << 16 |
                                       data[18] << 8 | data[19]);
}

TEST_F(FsFixture, BackwardByteWalkRefillsInHalfMegabyteSteps) {
  open_file(3 * 1024 * 1024);
  int64_t last_position = fs->buffer_position;
  int refills = 0;
  for (int64_t i = (int64_t)data.size() - 1; i >= 0; i--) {
    pgstio_seek(fs, i);
    unsigned c = pgstio_read_char(fs);
    ASSERT_EQ(c, data[(size_t)i]) << "at " << i;
    if (fs->buffer_position != last_position) {
      refills++;
      // A refill happens one byte before the buffer and starts one step
      // before that byte; the last one is clipped at 0.
      if (refills > 1 && fs->buffer_position > 0) {
        EXPECT_EQ(last_position - fs->buffer_position, PGST_BACK_STEP + 1);
      }
      last_position = fs->buffer_position;
    }
  }
  EXPECT_EQ(fs->buffer_position, 0);
  // One forward refill at the last byte, then one per 512 KiB.
  EXPECT_EQ(refills, 1 + 6);
}

TEST_F(FsFixture, BackwardRefillNearTheStartShrinksTheBuffer) {
  open_file(2 * 1024 * 1024);
  pgstio_seek(fs, 300000);
  pgstio_read_char(fs);
  ASSERT_EQ(fs->buffer_position, 300000);
  pgstio_seek(fs, 299999);
  EXPECT_EQ(pgstio_read_char(fs), data[299999]);
  EXPECT_EQ(fs->buffer_position, 0);
  // A full buffer of 1 MiB from 300000, moved to start at 0.
  EXPECT_EQ(fs->buffer_size, PGST_BUFFER_SIZE - (PGST_BACK_STEP - 299999));
  Bytes out(600000);
  pgstio_seek(fs, 0);
  ASSERT_EQ(pgstio_read_data(out.data(), (int64_t)out.size(), fs), 0);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 600000));
}

// The scans that skip to the next start code prefix or past the next byte
// of a value must stop where reading byte by byte would: also when the
// prefix straddles a refill of the 1 MiB buffer, lies in the last bytes, or
// is missing, and in files smaller than one backward step.
TEST_F(FsFixture, ScansStopWhereByteReadsWould) {
  const int64_t kMiB = PGST_BUFFER_SIZE;
  struct Case {
    size_t size;
    std::vector<int64_t> prefixes;  // positions of planted 00 00 01
    std::vector<int64_t> starts;
  } cases[] = {
      {3 * (size_t)kMiB,
       {kMiB - 2, kMiB - 1, 2 * kMiB + 5},
       {0, kMiB - 3, kMiB - 1, 2 * kMiB}},
      {3 * (size_t)kMiB,
       {3 * kMiB - 3},
       {2 * kMiB + 10, 3 * kMiB - 3, 3 * kMiB - 2}},
      {4000, {100, 3997}, {0, 101, 3996, 3999, 4000}},
      {4000, {}, {0, 3990}},
  };
  for (const Case &c : cases) {
    data = pgsttest::counting(c.size, 5);
    for (uint8_t &b : data)
      if (b < 2) b = 2;  // no prefix but the planted ones
    for (int64_t p : c.prefixes) {
      data[(size_t)p] = data[(size_t)p + 1] = 0;
      data[(size_t)p + 2] = 1;
    }
    std::string path = dir.file("scan.bin");
    ASSERT_TRUE(vztest::write_file(path, data.data(), data.size()));
    pgst_fs_t *f = pgst_new_fs(path.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(pgstio_open_file(f), 0);
    const int64_t total = (int64_t)data.size();
    for (int64_t start : c.starts) {
      SCOPED_TRACE("size " + std::to_string(c.size) + " from " +
                   std::to_string(start));
      int64_t want = total;
      for (int64_t i = start; i + 2 < total; i++)
        if (!data[(size_t)i] && !data[(size_t)i + 1] &&
            data[(size_t)i + 2] == 1) {
          want = i;
          break;
        }
      // walk backward first, so that the buffer stands after the start
      pgstio_seek(f, total - 1);
      pgstio_read_char(f);
      pgstio_seek(f, start);
      pgstio_skip_to_prefix(f);
      EXPECT_EQ(f->current_byte, want);
      if (want < total) {
        EXPECT_EQ(pgstio_read_int24(f), 1u);
      }

      // past the next 0: the byte after the prefix's first
      int64_t zero = -1;
      for (int64_t i = start; i < total && zero < 0; i++)
        if (!data[(size_t)i]) zero = i;
      pgstio_seek(f, start);
      int result = pgstio_skip_past_byte(f, 0);
      if (zero >= 0 && zero + 1 < total) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(f->current_byte, zero + 1);
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(f->current_byte, start >= total ? start + 1 : total);
      }
    }
    pgstio_close_file(f);
    pgst_delete_fs(f);
  }
}

TEST_F(FsFixture, SmallFileGetsABufferOfItsSize) {
  open_file(5000);
  pgstio_seek(fs, 4999);
  EXPECT_EQ(pgstio_read_char(fs), data[4999]);
  EXPECT_EQ(fs->buffer_allocated, 5000);
  // walking back from the end reads the whole file into it
  for (int64_t i = 4998; i >= 0; i--) {
    pgstio_seek(fs, i);
    ASSERT_EQ(pgstio_read_char(fs), data[(size_t)i]) << "at " << i;
  }
  EXPECT_EQ(fs->buffer_position, 0);
  EXPECT_EQ(fs->buffer_allocated, 5000);
}

TEST(FileLayer, EmptyAndMissingFilesDoNotOpen) {
  vztest::TempDir dir;
  std::string empty = dir.file("empty");
  ASSERT_TRUE(vztest::write_file(empty, ""));
  pgst_fs_t *fs = pgst_new_fs(empty.c_str());
  EXPECT_EQ(pgstio_open_file(fs), 1);
  EXPECT_EQ(fs->fd, -1);
  pgst_delete_fs(fs);
  fs = pgst_new_fs(dir.file("missing").c_str());
  EXPECT_EQ(pgstio_open_file(fs), 1);
  pgst_delete_fs(fs);
  EXPECT_EQ(pgstio_path_total_bytes(dir.file("missing").c_str()), 0);
  // A path longer than the record holds is refused rather than cut.
  EXPECT_EQ(pgst_new_fs(std::string(PGST_PATH_MAX, 'a').c_str()), nullptr);
}

TEST(FileLayer, PathHelpers) {
  char out[PGST_PATH_MAX];
  pgstio_complete_path(out, "/abs/name.vob");
  EXPECT_STREQ(out, "/abs/name.vob");
  char cwd[PGST_PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  pgstio_complete_path(out, "rel/name.vob");
  EXPECT_EQ(std::string(out), std::string(cwd) + "/rel/name.vob");
  pgstio_joinpath(out, "/dvd/VIDEO_TS", "VTS_01_1.VOB");
  EXPECT_STREQ(out, "/dvd/VIDEO_TS/VTS_01_1.VOB");
  strcpy(out, "untouched");
  pgstio_get_directory(out, "noslash");
  EXPECT_STREQ(out, "untouched");
  pgstio_get_directory(out, "/dvd/VIDEO_TS/VTS_01_0.IFO");
  EXPECT_STREQ(out, "/dvd/VIDEO_TS");
  pgstio_get_filename(out, "/dvd/VIDEO_TS/VTS_01_0.IFO");
  EXPECT_STREQ(out, "VTS_01_0.IFO");
  pgstio_get_filename(out, "plain");
  EXPECT_STREQ(out, "plain");
}

}  // namespace
