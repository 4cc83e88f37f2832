// The movie handle: opening, recognising the kind of file, writing new
// movies, and the checks against ffprobe of what is written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// gtest builds a new fixture object for each test, so every test has its own directory and a file
// name used in one cannot meet a leftover of another.
class MovieTest : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::string path(const char *name) { return dir.file(name); }
  // The outcome of read_file is not passed on, so a test that indexes into the data asserts its
  // size first.
  Bytes bytes(const std::string &file)
  {
    Bytes data;
    vztest::read_file(file, data);
    return data;
  }
};

// ffprobe's complaints about a file: everything it prints at warning level.
std::string ffprobe_warnings(const std::string &file)
{
  std::string out;
  // The order of the redirections matters: stderr is first joined to the captured output, then
  // stdout alone goes to /dev/null. Swapped, both would be thrown away and every file would seem
  // free of warnings. Listing the packets makes ffprobe walk the sample tables as well as the
  // headers.
  vztest::run_command("ffprobe -v warning -show_streams -show_packets " +
                          vztest::shell_quote(file) + " 2>&1 >/dev/null",
                      &out);
  return out;
}

TEST_F(MovieTest, EmptyMovieIsMediaHeaderThenMovieAtom)
{
  std::string file = path("empty.mov");
  quicktime_t *movie = quicktime_open(file.c_str(), 0, 1);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(quicktime_close(movie), 0);

  Bytes data = bytes(file);
  // Stops the test here on a short file, since the checks below index the first 16 bytes directly.
  ASSERT_GE(data.size(), 16u);
  // 64-bit media-data header of size 16: nothing inside.
  EXPECT_EQ(be32(data, 0), 1u);
  EXPECT_EQ(std::string((char *)&data[4], 4), "mdat");
  // A 32-bit size of 1 means that the real size follows the type as 64 bits: 4 + 4 + 8 = 16 bytes,
  // the header alone.
  EXPECT_EQ(be64(data, 8), 16u);

  Atom moov = find_atom(data, "moov");
  ASSERT_TRUE(moov.found);
  EXPECT_EQ(moov.start, 16u);
  // The movie atom must reach exactly to the end of the file, with nothing behind it.
  EXPECT_EQ(moov.start + moov.size, data.size());
  EXPECT_EQ(child_types(data, moov), (std::vector<std::string>{"mvhd", "udta"}));
  Atom mvhd = find_atom(data, "moov/mvhd");
  // 8 bytes of atom header and 100 of body. In the body, version and flags, creation time and
  // modification time take 4 bytes each, which puts the time scale at 12 and the duration at 16.
  EXPECT_EQ(mvhd.size, 108u);
  EXPECT_EQ(be32(data, mvhd.body + 12), 600u);  // time scale
  EXPECT_EQ(be32(data, mvhd.body + 16), 0u);    // duration
  Atom udta = find_atom(data, "moov/udta");
  EXPECT_EQ(child_types(data, udta), (std::vector<std::string>{"\251inf"}));
  Atom info = find_atom(data, "moov/udta/\251inf");
  // The text entry is a 16-bit length, a 16-bit language code and then the characters without a
  // closing zero, so the length has to come from the file.
  EXPECT_EQ(std::string((char *)&data[info.body + 4], be16(data, info.body)), "Made with Movcore");

  // Only this check depends on ffprobe; the rest of the test runs without it.
  if(vztest::have_program("ffprobe")) {
    EXPECT_EQ(ffprobe_warnings(file), "");
  }

  // It reads back as a movie without tracks.
  movie = quicktime_open(file.c_str(), 1, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->moov.total_tracks, 0);
  EXPECT_EQ(movie->mdat.atom.start, 0);
  EXPECT_EQ(movie->mdat.atom.size, 16);
  EXPECT_STREQ(movie->moov.udta.info, "Made with Movcore");
  quicktime_close(movie);
}

TEST_F(MovieTest, OneTrackMovieMatchesFfprobe)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  std::string file = path("raw.mov");
  std::vector<int> sizes = write_raw_movie(file, 3, 8, 6, 25);
  ASSERT_EQ(sizes.size(), 3u);

  EXPECT_EQ(ffprobe_warnings(file), "");
  EXPECT_EQ(ffprobe_stream_field(file, 0, "codec_tag_string"), "raw ");
  EXPECT_EQ(ffprobe_stream_field(file, 0, "width"), "8");
  EXPECT_EQ(ffprobe_stream_field(file, 0, "height"), "6");
  EXPECT_EQ(ffprobe_stream_field(file, 0, "time_base"), "1/600");
  EXPECT_EQ(ffprobe_stream_field(file, 0, "nb_frames"), "3");
  std::vector<Packet> packets = ffprobe_packets(file, 0);
  ASSERT_EQ(packets.size(), 3u);
  for(int i = 0; i < 3; i++) {
    // A frame is 8 x 6 pixels of 3 bytes, 144 in all, and the first follows the 16-byte media-data
    // header: offsets 16, 160 and 304.
    EXPECT_EQ(packets[i].pos, 16 + i * 144) << i;
    EXPECT_EQ(packets[i].size, 144) << i;
  }

  quicktime_t *movie = quicktime_open(file.c_str(), 1, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->total_vtracks, 1);
  EXPECT_EQ(movie->total_atracks, 0);
  EXPECT_EQ(movie->moov.mvhd.duration, 72);  // 3 frames of 24 units
  quicktime_trak_t *trak = movie->vtracks[0].track;
  EXPECT_EQ(trak->mdia.mdhd.time_scale, 600);
  EXPECT_EQ(trak->mdia.mdhd.duration, 72);
  EXPECT_EQ(movie->vtracks[0].current_position, 0);
  // Chunks count from 1, while positions and the samples passed to quicktime_sample_to_offset
  // count from 0.
  EXPECT_EQ(movie->vtracks[0].current_chunk, 1);
  EXPECT_EQ(quicktime_position(movie), 0);
  for(int i = 0; i < 3; i++) EXPECT_EQ(quicktime_sample_to_offset(movie, trak, i), 16 + i * 144);
  quicktime_close(movie);
}

TEST_F(MovieTest, MissingFileFailsToReadAndIsCreatedForWriting)
{
  std::string file = path("missing.mov");
  CaptureOutput capture;
  // Reading has to be tried first, because the open for writing below creates the file.
  EXPECT_EQ(quicktime_open(file.c_str(), 1, 0), nullptr);
  std::string text = capture.finish();
  EXPECT_NE(text.find("quicktime_file_open"), std::string::npos) << text;

  quicktime_t *movie = quicktime_open(file.c_str(), 0, 1);
  ASSERT_NE(movie, nullptr);
  // Checked before the close: opening alone already makes the file.
  EXPECT_EQ(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(quicktime_close(movie), 0);
}

TEST_F(MovieTest, ReadingAndWritingAtOnceIsRefused)
{
  std::string file = path("existing.mov");
  write_raw_movie(file, 2, 4, 4, 25);
  Bytes before = bytes(file);
  CaptureOutput capture;
  EXPECT_EQ(quicktime_open(file.c_str(), 1, 1), nullptr);
  EXPECT_NE(capture.finish().find("quicktime_open"), std::string::npos);
  // The refusal must leave the file as it was; an open that truncated it before refusing would
  // show here.
  EXPECT_EQ(bytes(file), before);
}

TEST_F(MovieTest, FilesWithoutMovieAtomFailInHeader)
{
  // A well-formed atom that is no movie atom, no data at all, and an atom whose size of 3 is less
  // than its own 8-byte header.
  struct Case {
    const char *name;
    Bytes data;
  } cases[] = {
      {"only mdat", atom("mdat", Bytes(32, 7))},
      {"empty file", Bytes()},
      {"garbage", Bytes{0, 0, 0, 3, '1', '2', '3', '4', 9, 9}},
  };
  for(const Case &c : cases) {
    std::string file = path("broken.mov");
    vztest::write_file(file, std::string(c.data.begin(), c.data.end()));
    CaptureOutput capture;
    EXPECT_EQ(quicktime_open(file.c_str(), 1, 0), nullptr) << c.name;
    EXPECT_NE(capture.finish().find("quicktime_open: error in header"), std::string::npos)
        << c.name;
    EXPECT_EQ(quicktime_check_sig(file.c_str()), 0) << c.name;
  }
}

// Recognition reads the start of the file: AVI by its RIFF form type even
// when QuickTime atoms follow, ASF by its header GUID.
TEST_F(MovieTest, RecognisesAviAndAsf)
{
  static const uint8_t asf_guid[16] = {0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                       0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c};
  Bytes moov_atom = atom("moov", atom("mvhd", Bytes(100, 0)));
  // The RIFF size, little-endian, is 4 and covers just the form type, so the movie atom appended
  // next lies outside the RIFF chunk.
  Bytes avi = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  avi.insert(avi.end(), moov_atom.begin(), moov_atom.end());
  Bytes asf(asf_guid, asf_guid + 16);
  asf.resize(64, 0);

  struct Case {
    const char *name;
    Bytes data;
    int avi, asf;
  } cases[] = {
      {"avi", avi, 1, 0},
      {"asf", asf, 0, 1},
      {"quicktime", moov_atom, 0, 0},
  };
  for(const Case &c : cases) {
    std::string file = path("probe.bin");
    vztest::write_file(file, c.data.data(), c.data.size());
    quicktime_t handle;
    // The steps of opening are called one by one so that use_avi and use_asf can still be looked
    // at when reading the header fails, as it does for ASF.
    quicktime_init(&handle);
    ASSERT_EQ(quicktime_file_open(&handle, file.c_str(), 1, 0), 0);
    CaptureOutput capture;
    int result = quicktime_read_info(&handle);
    std::string text = capture.finish();
    EXPECT_EQ(handle.use_avi, c.avi) << c.name;
    EXPECT_EQ(handle.use_asf, c.asf) << c.name;
    // ASF is recognised but never opens.
    EXPECT_EQ(result, c.asf ? 1 : 0) << c.name;
    if(c.asf) {
      EXPECT_NE(text.find("quicktime_read_info: Got ASF"), std::string::npos);
    }
    EXPECT_EQ(handle.preload_size, 0) << c.name;
    quicktime_file_close(&handle);
    quicktime_delete(&handle);
    EXPECT_EQ(quicktime_check_sig(file.c_str()), c.asf ? 0 : 1) << c.name;
  }
}

TEST_F(MovieTest, CheckSigFindsMovieAtomBehindLargeMediaData)
{
  // A sparse 64 MiB media-data atom, then a movie atom.
  std::string file = path("large.mov");
  Bytes head;
  put32(head, 1);
  put_type(head, "mdat");
  // The size includes the 16-byte header, so the atom ends at byte 67108864, just where the seek
  // below places the movie atom.
  put64(head, 64 << 20);
  Bytes moov_atom = atom("moov", atom("mvhd", Bytes(100, 0)));
  FILE *f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(head.data(), 1, head.size(), f);
  fseeko(f, 64 << 20, SEEK_SET);
  fwrite(moov_atom.data(), 1, moov_atom.size(), f);
  // Closing flushes the buffered movie atom to disk before the library opens the file by name.
  fclose(f);
  EXPECT_EQ(quicktime_check_sig(file.c_str()), 1);

  quicktime_t *movie = quicktime_open(file.c_str(), 1, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->mdat.atom.size, 64 << 20);
  quicktime_close(movie);
}

TEST_F(MovieTest, SetCpusKeepsPositiveCounts)
{
  quicktime_t handle;
  quicktime_init(&handle);
  EXPECT_EQ(handle.cpus, 1);
  EXPECT_EQ(handle.color_model, 9);
  quicktime_set_cpus(&handle, 4);
  // The valid count is set first, so a setter that stored 0 or -2, or fell back to the initial 1,
  // would not leave 4.
  quicktime_set_cpus(&handle, 0);
  quicktime_set_cpus(&handle, -2);
  EXPECT_EQ(handle.cpus, 4);
  quicktime_delete(&handle);
  EXPECT_EQ(quicktime_major() * 100 + quicktime_minor() * 10 + quicktime_release(), 230);
}

// Failed writes are reported by close instead of passing for success.
TEST_F(MovieTest, CloseReportsFailedWrites)
{
  // Linux's /dev/full can be opened for writing, but each write to it fails for lack of space.
  if(access("/dev/full", W_OK)) GTEST_SKIP() << "no /dev/full";
  quicktime_t *movie = quicktime_open("/dev/full", 0, 1);
  ASSERT_NE(movie, nullptr);
  char frame[4096] = {0};
  quicktime_write_data(movie, frame, sizeof(frame));
  CaptureOutput capture;
  EXPECT_EQ(quicktime_close(movie), 1);
  EXPECT_NE(capture.finish().find("quicktime_close"), std::string::npos);
}

}  // namespace

namespace {

// The debugging listing walks every record of a movie; on a movie with
// audio set-up data, a colour table and edit lists it must print them
// without reading past any of them.
TEST_F(MovieTest, DumpListsTheWholeMovie)
{
  std::string file = path("dump.mov");
  // Without ffmpeg a plain raw movie stands in; it has no audio track, so the labels looked for
  // below are ones that both movies print.
  if(vztest::have_program("ffmpeg")) {
    ASSERT_TRUE(
        ffmpeg("-f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=r=8000 -t 0.1 "
               "-c:v mpeg4 -c:a aac -f mov",
               file));
  } else {
    write_raw_movie(file, 2, 4, 4, 25);
  }
  // Messages from opening are caught separately, so the text searched below comes from the dump
  // alone.
  CaptureOutput quiet;
  quicktime_t *movie = quicktime_open(file.c_str(), 1, 0);
  quiet.finish();
  ASSERT_NE(movie, nullptr);
  CaptureOutput capture;
  EXPECT_EQ(quicktime_dump(movie), 0);
  std::string text = capture.finish();
  quicktime_close(movie);
  // The leading spaces are part of each label and grow with the depth of the record: one for the
  // movie header, three for the media header, five for the sample tables.
  for(const char *label : {"quicktime_dump", "movie data", " movie header", "  time_scale ",
                           " user data (udta)", " track", "   media header", "    sample table",
                           "     time to sample (stts)", "     chunk offset (stco)"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
}

}  // namespace
