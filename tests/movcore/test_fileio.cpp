// The file layer: integer and fixed-point codings, the read-ahead ring and
// the write-behind buffer, and failures that must not pass for success.
#include <cmath>
#include <cstring>
#include <ctime>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// A handle over a scratch file holding DATA, opened for reading.
class ReadHandle {
 public:
  ReadHandle(const vztest::TempDir &dir, const Bytes &data) : path_(dir.file("data.bin"))
  {
    vztest::write_file(path_, std::string(data.begin(), data.end()));
    quicktime_init(&file);
    ok = quicktime_file_open(&file, path_.c_str(), 1, 0) == 0;
  }
  ~ReadHandle()
  {
    if(ok) quicktime_file_close(&file);
    quicktime_set_preload(&file, 0);
    quicktime_delete(&file);
  }
  // Overwrites bytes of the file underneath the handle.
  void poke(int64_t at, uint8_t value)
  {
    FILE *f = fopen(path_.c_str(), "r+b");
    fseeko(f, at, SEEK_SET);
    fputc(value, f);
    fclose(f);
  }
  quicktime_t file;
  bool ok = false;

 private:
  std::string path_;
};

// A handle writing a scratch file; contents() closes it and reads it back.
class WriteHandle {
 public:
  explicit WriteHandle(const vztest::TempDir &dir) : path_(dir.file("out.bin"))
  {
    quicktime_init(&file);
    file.wr = 1;
    ok = quicktime_file_open(&file, path_.c_str(), 0, 1) == 0;
  }
  ~WriteHandle()
  {
    if(file.stream) quicktime_file_close(&file);
    quicktime_delete(&file);
  }
  Bytes contents()
  {
    quicktime_file_close(&file);
    Bytes data;
    vztest::read_file(path_, data);
    return data;
  }
  quicktime_t file;
  bool ok = false;

 private:
  std::string path_;
};

TEST(FileIO, IntegerAndFixedPointReaders)
{
  vztest::TempDir dir;
  struct Case {
    const char *name;
    Bytes data;
    double (*read)(quicktime_t *);
    double expected;
  } cases[] = {
      {"int24", {1, 2, 3}, [](quicktime_t *f) { return (double)quicktime_read_int24(f); }, 66051},
      {"int16 unsigned",
       {0xff, 0xfe},
       [](quicktime_t *f) { return (double)quicktime_read_int16(f); },
       65534},
      {"int16_le",
       {0xfe, 0xff},
       [](quicktime_t *f) { return (double)quicktime_read_int16_le(f); },
       65534},
      {"char signed", {0xff}, [](quicktime_t *f) { return (double)quicktime_read_char(f); }, -1},
      {"int32 signed",
       {0xff, 0xff, 0xff, 0xfe},
       [](quicktime_t *f) { return (double)quicktime_read_int32(f); },
       -2},
      {"uint32",
       {0xff, 0xff, 0xff, 0xfe},
       [](quicktime_t *f) { return (double)quicktime_read_uint32(f); },
       4294967294.0},
      {"int32_le",
       {0xfe, 0xff, 0xff, 0x7f},
       [](quicktime_t *f) { return (double)quicktime_read_int32_le(f); },
       2147483646},
      {"int64",
       {0, 0, 0, 1, 0, 0, 0, 2},
       [](quicktime_t *f) { return (double)quicktime_read_int64(f); },
       4294967298.0},
      {"int64_le",
       {2, 0, 0, 0, 1, 0, 0, 0},
       [](quicktime_t *f) { return (double)quicktime_read_int64_le(f); },
       4294967298.0},
      {"fixed32 1.5",
       {0, 1, 0x80, 0},
       [](quicktime_t *f) { return (double)quicktime_read_fixed32(f); },
       1.5},
      {"fixed32 unsigned",
       {0xff, 0xff, 0, 0},
       [](quicktime_t *f) { return (double)quicktime_read_fixed32(f); },
       65535},
      {"fixed16",
       {0, 0xc0},
       [](quicktime_t *f) { return (double)quicktime_read_fixed16(f); },
       0.75},
  };
  for(const Case &c : cases) {
    ReadHandle h(dir, c.data);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(c.read(&h.file), c.expected) << c.name;
    EXPECT_EQ(quicktime_position(&h.file), (int64_t)c.data.size()) << c.name;
  }
}

TEST(FileIO, PascalStringsRoundTrip)
{
  vztest::TempDir dir;
  std::string long_text(300, 'x');
  WriteHandle w(dir);
  ASSERT_TRUE(w.ok);
  quicktime_write_pascal(&w.file, "Linux Video Media Handler");
  quicktime_write_pascal(&w.file, "");
  quicktime_write_pascal(&w.file, long_text.c_str());
  Bytes data = w.contents();
  // The length byte is the length modulo 256.
  ASSERT_EQ(data.size(), 1u + 25 + 1 + 1 + 44);
  EXPECT_EQ(data[0], 25);
  EXPECT_EQ(data[26], 0);
  EXPECT_EQ(data[27], 44);

  ReadHandle r(dir, data);
  char text[256];
  quicktime_read_pascal(&r.file, text);
  EXPECT_STREQ(text, "Linux Video Media Handler");
  quicktime_read_pascal(&r.file, text);
  EXPECT_STREQ(text, "");
}

TEST(FileIO, WritersEncodeBigAndLittleEndian)
{
  vztest::TempDir dir;
  WriteHandle w(dir);
  ASSERT_TRUE(w.ok);
  quicktime_write_fixed32(&w.file, 1.5);
  quicktime_write_fixed16(&w.file, 0.75);
  quicktime_write_int24(&w.file, 0x010203);
  quicktime_write_int16_le(&w.file, 0x0102);
  quicktime_write_int32_le(&w.file, 0x01020304);
  quicktime_write_int64(&w.file, 0x0102030405060708LL);
  quicktime_write_int64_le(&w.file, 0x0102030405060708LL);
  quicktime_write_fixed32(&w.file, 16384);  // the matrix's last entry
  Bytes expected = {0, 1, 0x80, 0, 0, 0xc0, 1, 2, 3, 2, 1, 4, 3, 2,    1, 1, 2, 3,
                    4, 5, 6,    7, 8, 8,    7, 6, 5, 4, 3, 2, 1, 0x40, 0, 0, 0};
  EXPECT_EQ(w.contents(), expected);
}

TEST(FileIO, Utilities)
{
  EXPECT_EQ(quicktime_quantize16(17), 32);
  EXPECT_EQ(quicktime_quantize16(32), 32);
  EXPECT_EQ(quicktime_quantize16(0), 0);
  EXPECT_EQ(quicktime_quantize32(33), 64);
  EXPECT_TRUE(quicktime_match_32("moov", "moov"));
  EXPECT_FALSE(quicktime_match_32("moov", "mooV"));
  EXPECT_TRUE(quicktime_match_24("abcd", "abcx"));
  EXPECT_EQ(quicktime_copy(0x12345), 0x2345);
  // Seconds since 1904.
  uint32_t now = (uint32_t)((uint64_t)time(NULL) + 2082844800u);
  EXPECT_LE(now - quicktime_current_time(), 2u);
}

// The read-ahead ring: the window grows while reads move forward, serves
// bytes it holds without the file, and reloads when a read falls outside.
TEST(FileIO, ReadAheadWindow)
{
  vztest::TempDir dir;
  Bytes data(4 << 20);
  for(size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 7 + (i >> 12));
  ReadHandle h(dir, data);
  ASSERT_TRUE(h.ok);
  quicktime_set_preload(&h.file, 1 << 20);
  char buf[16];

  quicktime_set_position(&h.file, 100);
  ASSERT_TRUE(quicktime_read_data(&h.file, buf, 8));
  EXPECT_EQ(h.file.preload_start, 0);
  EXPECT_EQ(h.file.preload_end, 108);
  EXPECT_EQ(memcmp(buf, &data[100], 8), 0);

  ASSERT_TRUE(quicktime_read_data(&h.file, buf, 8));
  EXPECT_EQ(h.file.preload_end, 116);
  EXPECT_EQ(memcmp(buf, &data[108], 8), 0);

  // Bytes already in the window come from memory: a change to the file
  // underneath is not seen.
  h.poke(50, (uint8_t)~data[50]);
  quicktime_set_position(&h.file, 50);
  ASSERT_TRUE(quicktime_read_data(&h.file, buf, 8));
  EXPECT_EQ(memcmp(buf, &data[50], 8), 0);
  EXPECT_EQ(h.file.preload_end, 116);

  // Far ahead: the window is reloaded with exactly the bytes asked for.
  quicktime_set_position(&h.file, 2 << 20);
  ASSERT_TRUE(quicktime_read_data(&h.file, buf, 16));
  EXPECT_EQ(h.file.preload_start, 2 << 20);
  EXPECT_EQ(h.file.preload_end, (2 << 20) + 16);
  quicktime_set_position(&h.file, 1 << 20);
  ASSERT_TRUE(quicktime_read_data(&h.file, buf, 8));
  EXPECT_EQ(h.file.preload_start, 1 << 20);
  EXPECT_EQ(h.file.preload_end, (1 << 20) + 8);
  EXPECT_EQ(memcmp(buf, &data[1 << 20], 8), 0);
}

// Reading forward through the ring in uneven pieces wraps the ring many
// times and must give the file's bytes in order.
TEST(FileIO, ReadAheadWrapsAround)
{
  vztest::TempDir dir;
  Bytes data(100000);
  for(size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 13 + (i >> 8));
  ReadHandle h(dir, data);
  ASSERT_TRUE(h.ok);
  quicktime_set_preload(&h.file, 4096);
  Bytes got;
  size_t piece = 1;
  while(got.size() < data.size()) {
    size_t n = std::min(piece, data.size() - got.size());
    char buf[4096];
    ASSERT_TRUE(quicktime_read_data(&h.file, buf, n));
    got.insert(got.end(), buf, buf + n);
    piece = piece * 3 % 4001 + 1;
  }
  EXPECT_EQ(got, data);
  EXPECT_LE(h.file.preload_end - h.file.preload_start, 4096);
}

// Reads going on where the last ended skip the seek; whatever mix of reads,
// writes and seeks comes, each lands where it belongs, in a file opened for
// both: a write straight after a read, a read straight after a write, small
// writes through the stream and blocks beside it.
TEST(FileIO, ReadsAndWritesInAnyOrderMatchTheFile)
{
  struct Step {
    char op;     // 'r' read, 'w' write
    int64_t at;  // -1: on from where the last step ended
    int64_t size;
  } steps[] = {
      {'r', 0, 100},      {'r', -1, 300},    {'r', -1, 5000},    {'w', -1, 10},
      {'r', -1, 50},      {'r', -1, 7000},   {'w', 100, 8},      {'r', 96, 20},
      {'r', -1, 4},       {'w', -1, 3},      {'w', -1, 5},       {'r', -1, 9000},
      {'w', -1, 100000},  {'r', -1, 64},     {'r', 20000, 4096}, {'w', -1, 70000},
      {'w', -1, 6},       {'r', 150000, 64}, {'r', -1, 200000},  {'r', 0, 30000},
      {'r', 29990, 1000}, {'w', 29000, 10},  {'r', 28995, 20},   {'r', 0, 100},
      {'w', 500, 8},      {'r', 500, 40},    {'r', -1, 1 << 20},
  };
  vztest::TempDir dir;
  Bytes model(200000);
  for(size_t i = 0; i < model.size(); i++) model[i] = (uint8_t)(i * 11 + (i >> 10));
  std::string path = dir.file("both.bin");
  vztest::write_file(path, std::string(model.begin(), model.end()));
  quicktime_t file;
  quicktime_init(&file);
  file.wr = 1;
  ASSERT_EQ(quicktime_file_open(&file, path.c_str(), 1, 1), 0);
  int serial = 0;
  for(const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << serial << " " << step.op << " at " << step.at);
    serial++;
    if(step.at >= 0) quicktime_set_position(&file, step.at);
    int64_t at = quicktime_position(&file);
    if(step.op == 'w') {
      Bytes block(step.size);
      for(size_t i = 0; i < block.size(); i++) block[i] = (uint8_t)(serial * 53 + i * 7);
      ASSERT_TRUE(quicktime_write_data(&file, (char *)block.data(), (int)block.size()));
      if((int64_t)model.size() < at + step.size) model.resize(at + step.size);
      std::copy(block.begin(), block.end(), model.begin() + at);
    } else {
      Bytes got(step.size, 0xee), expected(step.size, 0);
      bool whole = at + step.size <= (int64_t)model.size();
      int64_t have = std::max<int64_t>(0, std::min<int64_t>(step.size, model.size() - at));
      std::copy(model.begin() + at, model.begin() + at + have, expected.begin());
      EXPECT_EQ(quicktime_read_data(&file, (char *)got.data(), step.size), whole ? 1 : 0);
      ASSERT_TRUE(got == expected);
    }
    EXPECT_EQ(quicktime_position(&file), at + step.size);
  }
  quicktime_file_close(&file);
  quicktime_delete(&file);
  Bytes written;
  vztest::read_file(path, written);
  EXPECT_TRUE(written == model);
}

// Reads past the end fail and give zeros rather than old bytes; so does a
// read whose seek is refused, with or without the ring.
TEST(FileIO, ReadsOutsideTheFileFail)
{
  vztest::TempDir dir;
  Bytes data(64, 0x55);
  for(int64_t preload : {0, 32, 4096}) {
    ReadHandle h(dir, data);
    ASSERT_TRUE(h.ok);
    quicktime_set_preload(&h.file, preload);
    char buf[16];
    memset(buf, 1, sizeof(buf));
    quicktime_set_position(&h.file, 60);
    EXPECT_FALSE(quicktime_read_data(&h.file, buf, 8)) << preload;
    EXPECT_EQ(memcmp(buf, "\x55\x55\x55\x55\0\0\0\0", 8), 0) << preload;
    EXPECT_EQ(quicktime_position(&h.file), 68) << preload;

    memset(buf, 1, sizeof(buf));
    quicktime_set_position(&h.file, 1000);
    EXPECT_FALSE(quicktime_read_data(&h.file, buf, 8)) << preload;
    EXPECT_EQ(memcmp(buf, "\0\0\0\0\0\0\0\0", 8), 0) << preload;
    quicktime_set_position(&h.file, -5);
    EXPECT_FALSE(quicktime_read_data(&h.file, buf, 4)) << preload;
    EXPECT_EQ(quicktime_fseek(&h.file, 65), 1);
    EXPECT_EQ(quicktime_fseek(&h.file, 64), 0);
  }
}

// A handle gets the buffers of what it does, sized by the file: reading
// makes no write buffer, and the read-ahead window of a short file is the
// file's size, however large a window is asked for.
TEST(FileIO, BuffersFitTheHandle)
{
  vztest::TempDir dir;
  Bytes data(1000);
  for(size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 7);
  ReadHandle h(dir, data);
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.file.presave_buffer, nullptr);
  quicktime_set_preload(&h.file, 1 << 20);
  EXPECT_EQ(h.file.preload_size, 1000);
  Bytes got(data.size());
  quicktime_set_position(&h.file, 0);
  ASSERT_TRUE(quicktime_read_data(&h.file, (char *)got.data(), (int64_t)got.size()));
  EXPECT_EQ(got, data);

  WriteHandle w(dir);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.file.presave_buffer, nullptr);
  quicktime_set_presave(&w.file, 1);
  EXPECT_NE(w.file.presave_buffer, nullptr);
  ASSERT_TRUE(quicktime_write_data(&w.file, "abcd", 4));
  quicktime_set_presave(&w.file, 0);
  EXPECT_EQ(w.contents(), Bytes({'a', 'b', 'c', 'd'}));
}

TEST(FileIO, WriteBehindPatchesEarlierBytes)
{
  vztest::TempDir dir;
  WriteHandle w(dir);
  ASSERT_TRUE(w.ok);
  quicktime_set_presave(&w.file, 1);
  Bytes first(16, 0xaa), second(8, 0xbb);
  quicktime_write_data(&w.file, (char *)first.data(), 16);
  quicktime_set_position(&w.file, 8);
  quicktime_write_data(&w.file, (char *)second.data(), 8);
  quicktime_set_presave(&w.file, 0);
  EXPECT_EQ(quicktime_position(&w.file), 16);
  EXPECT_EQ(w.file.file_length, 16);
  Bytes expected(8, 0xaa);
  expected.insert(expected.end(), 8, 0xbb);
  EXPECT_EQ(w.contents(), expected);
}

TEST(FileIO, LargeWritesPassThroughTheBuffer)
{
  vztest::TempDir dir;
  for(int presave : {0, 1}) {
    WriteHandle w(dir);
    ASSERT_TRUE(w.ok);
    Bytes data((3 << 20) + 123);
    for(size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 31 + (i >> 16));
    quicktime_set_presave(&w.file, presave);
    quicktime_write_data(&w.file, "head", 4);
    EXPECT_TRUE(quicktime_write_data(&w.file, (char *)data.data(), (int)data.size()));
    quicktime_set_presave(&w.file, 0);
    EXPECT_EQ(w.file.file_length, (int64_t)data.size() + 4);
    Bytes got = w.contents();
    ASSERT_EQ(got.size(), data.size() + 4) << presave;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + 4)) << presave;
  }
}

// Media blocks go to the file straight from the caller's memory while small
// writes pass through the stream's buffer; in any mix, with seeks back to
// patch earlier bytes, the file holds what a plain sequence of writes
// gives. With write-through the steps (small here) are pushed to the disk,
// waited for and dropped from the cache as the file grows; the content is
// the same.
TEST(FileIO, BlocksAndSmallWritesLandInOrder)
{
  struct Write {
    int64_t at;  // -1: at the end of the file
    int64_t size;
  } writes[] = {{-1, 4},          {-1, 100000}, {-1, 10},     {-1, 70000}, {2, 2},
                {100010, 3},      {-1, 300000}, {-1, 5},      {-1, 65536}, {-1, 65535},
                {200000, 100000}, {-1, 7},      {-1, 1 << 20}};
  vztest::TempDir dir;
  for(int through : {0, 1}) {
    SCOPED_TRACE(through ? "write-through" : "buffered");
    WriteHandle w(dir);
    ASSERT_TRUE(w.ok);
    if(through) {
      quicktime_set_write_through(&w.file, 1);
      w.file.flush_step = 65536;
    }
    Bytes expected;
    int serial = 0;
    for(const Write &write : writes) {
      int64_t at = write.at < 0 ? (int64_t)expected.size() : write.at;
      Bytes block(write.size);
      serial++;
      for(size_t i = 0; i < block.size(); i++)
        block[i] = (uint8_t)(serial * 37 + i * 13 + (i >> 9));
      // Writes in a row go on from where the last one ended, as media does.
      if(at != quicktime_position(&w.file)) quicktime_set_position(&w.file, at);
      ASSERT_TRUE(quicktime_write_data(&w.file, (char *)block.data(), (int)block.size()));
      if((int64_t)expected.size() < at + write.size) expected.resize(at + write.size);
      std::copy(block.begin(), block.end(), expected.begin() + at);
    }
    Bytes got = w.contents();
    EXPECT_EQ(w.file.write_error, 0);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

TEST(FileIO, FailedWritesAreReported)
{
  if(access("/dev/full", W_OK)) GTEST_SKIP() << "no /dev/full";
  for(int presave : {0, 1}) {
    quicktime_t file;
    quicktime_init(&file);
    ASSERT_EQ(quicktime_file_open(&file, "/dev/full", 0, 1), 0);
    Bytes data(2 << 20, 1);
    quicktime_set_presave(&file, presave);
    int result = quicktime_write_data(&file, (char *)data.data(), (int)data.size());
    quicktime_set_presave(&file, 0);
    EXPECT_EQ(result, 0) << presave;
    EXPECT_EQ(file.write_error, 1) << presave;
    quicktime_file_close(&file);
    quicktime_delete(&file);
  }
}

TEST(FileIO, OpenNeedsAMode)
{
  vztest::TempDir dir;
  quicktime_t file;
  quicktime_init(&file);
  CaptureOutput capture;
  EXPECT_EQ(quicktime_file_open(&file, dir.file("x").c_str(), 0, 0), 1);
  EXPECT_NE(capture.finish().find("quicktime_file_open"), std::string::npos);
  quicktime_delete(&file);
}

}  // namespace
