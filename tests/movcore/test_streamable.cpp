// Moving the movie atom ahead of the media data.
#include <unistd.h>

#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

std::vector<std::string> top_level(const Bytes &data)
{
  // The file itself has no enclosing atom, so one is made up that spans it, with its body at byte
  // 0. child_types then lists the outermost atoms as if they were children.
  Atom whole;
  whole.start = 0;
  whole.size = data.size();
  whole.body = 0;
  return child_types(data, whole);
}

// Every packet's stream, size and data checksum, as ffprobe reads them.
std::string packet_hashes(const std::string &path)
{
  std::string out;
  vztest::run_command(
      "ffprobe -v error -show_data_hash MD5 -show_entries "
      "packet=stream_index,size,pts,data_hash -of csv " +
          vztest::shell_quote(path),
      &out);
  return out;
}

std::vector<int64_t> chunk_offsets(const std::string &path, int track)
{
  std::vector<int64_t> offsets;
  CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  quiet.finish();
  // A movie that cannot be opened gives an empty list, so callers check the number of offsets
  // before they index it. The track number is not checked and must exist in the movie.
  if(!file) return offsets;
  quicktime_stco_t *stco = &file->moov.trak[track]->mdia.minf.stbl.stco;
  for(int i = 0; i < stco->total_entries; i++) offsets.push_back(stco->table[i].offset);
  quicktime_close(file);
  return offsets;
}

TEST(MakeStreamable, OwnMovieGetsItsHeaderFirst)
{
  vztest::TempDir dir;
  std::string in = dir.file("in.mov"), out = dir.file("out.mov"), again = dir.file("again.mov");
  write_raw_movie(in, 3, 4, 4, 25);
  CaptureOutput capture;
  EXPECT_EQ(quicktime_make_streamable(in.c_str(), out.c_str()), 0);
  std::string text = capture.finish();
  Bytes before, after;
  vztest::read_file(in, before);
  vztest::read_file(out, after);
  EXPECT_EQ(top_level(before), (std::vector<std::string>{"mdat", "moov"}));
  ASSERT_EQ(top_level(after), (std::vector<std::string>{"moov", "mdat"}));
  Atom moov = find_atom(after, "moov");
  // The two atoms just swap places, so nothing is added or lost.
  EXPECT_EQ(after.size(), before.size());
  char expected[64];
  snprintf(expected, sizeof(expected), "make_streamable 0x%llx 0x0", (unsigned long long)moov.size);
  EXPECT_NE(text.find(expected), std::string::npos) << text;

  std::vector<int64_t> old_offsets = chunk_offsets(in, 0), new_offsets = chunk_offsets(out, 0);
  ASSERT_EQ(old_offsets.size(), 3u);
  ASSERT_EQ(new_offsets.size(), 3u);
  // Chunk offsets count from the start of the file. The media data now sits behind the movie atom,
  // so each offset grows by that atom's size; left as they were, they would point into the header.
  for(int i = 0; i < 3; i++) EXPECT_EQ(new_offsets[i], old_offsets[i] + (int64_t)moov.size);
  // The media bytes moved whole.
  Atom old_mdat = find_atom(before, "mdat"), new_mdat = find_atom(after, "mdat");
  // The comparison takes in the atom's own header as well as its contents.
  EXPECT_TRUE(std::equal(before.begin() + old_mdat.start,
                         before.begin() + old_mdat.start + old_mdat.size,
                         after.begin() + new_mdat.start));

  CaptureOutput second;
  // A movie that already starts with its header counts as success, but no output is written. A
  // caller cannot take a result of 0 as proof that the second file exists.
  EXPECT_EQ(quicktime_make_streamable(out.c_str(), again.c_str()), 0);
  EXPECT_NE(second.finish().find("header already at 0 offset"), std::string::npos);
  EXPECT_NE(access(again.c_str(), F_OK), 0);

  if(vztest::have_program("ffprobe")) {
    EXPECT_EQ(packet_hashes(out), packet_hashes(in));
  }
}

TEST(MakeStreamable, FfmpegMovieKeepsItsPackets)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string in = dir.file("in.mov"), out = dir.file("out.mov");
  // AAC audio has packets of varying duration in ffmpeg's tables.
  ASSERT_TRUE(
      ffmpeg("-f lavfi -i testsrc=size=32x32:rate=25 -f lavfi -i sine=r=8000 -t 0.4 "
             "-c:v mpeg4 -g 5 -c:a aac -f mov",
             in));
  CaptureOutput capture;
  EXPECT_EQ(quicktime_make_streamable(in.c_str(), out.c_str()), 0);
  capture.finish();
  Bytes before, after;
  vztest::read_file(in, before);
  vztest::read_file(out, after);
  // This guards the test itself: had ffmpeg put the header first, there would be nothing to move.
  ASSERT_EQ(top_level(before).back(), "moov");
  std::vector<std::string> layout = top_level(after);
  // At least three atoms are needed for the three lookups below. The ftyp atom must stay in front,
  // so the movie atom goes behind it and not to byte 0.
  ASSERT_GE(layout.size(), 3u);
  EXPECT_EQ(layout[0], "ftyp");
  EXPECT_EQ(layout[1], "moov");
  EXPECT_EQ(layout[2], "mdat");

  std::string warnings;
  // The order of the redirections matters: stderr is first sent to where stdout goes, which is
  // captured, and then stdout alone is discarded. The other way round, the warnings would be lost
  // too.
  vztest::run_command(
      "ffprobe -v warning -show_packets " + vztest::shell_quote(out) + " 2>&1 >/dev/null",
      &warnings);
  EXPECT_EQ(warnings, "");
  std::string hashes = packet_hashes(in);
  // If ffprobe failed on both files, two empty strings would compare equal, so the list of the
  // input must hold something.
  EXPECT_FALSE(hashes.empty());
  EXPECT_EQ(packet_hashes(out), hashes);
}

TEST(MakeStreamable, ReportsEveryFailure)
{
  vztest::TempDir dir;
  std::string good = dir.file("good.mov");
  write_raw_movie(good, 2, 4, 4, 25);
  Bytes moov_only = atom("moov", atom("mvhd", Bytes(100, 0)));
  std::string no_mdat = dir.file("nomdat.mov");
  vztest::write_file(no_mdat, std::string(moov_only.begin(), moov_only.end()));
  std::string no_moov = dir.file("nomoov.mov");
  Bytes mdat_only = atom("mdat", Bytes(10, 1));
  vztest::write_file(no_moov, std::string(mdat_only.begin(), mdat_only.end()));
  // The media-data atom, last in the file, claims more bytes than it holds.
  Bytes original;
  vztest::read_file(good, original);
  Atom moov = find_atom(original, "moov");
  // The empty free atom keeps the movie atom away from byte 0. Without it the input would pass as
  // already streamable, and the copying of media data would not be reached.
  Bytes cut = atom("free", {});
  cut.insert(cut.end(), original.begin() + moov.start, original.begin() + moov.start + moov.size);
  Bytes media = atom("mdat", Bytes(100, 3));
  // Byte 3 is the lowest byte of the big-endian atom size. The true size is 8 + 100 = 108, and
  // adding 0x40 makes it claim 172, which is 64 bytes past the end of the file.
  media[3] += 0x40;
  cut.insert(cut.end(), media.begin(), media.end());
  std::string truncated = dir.file("cut.mov");
  vztest::write_file(truncated, std::string(cut.begin(), cut.end()));

  struct Case {
    const char *name;
    std::string in, out;
    const char *message;
  } cases[] = {
      {"missing input", dir.file("none.mov"), dir.file("o1.mov"), "quicktime_make_streamable"},
      {"no movie atom", no_moov, dir.file("o2.mov"), "no moov atom"},
      {"no media data", no_mdat, dir.file("o3.mov"), "no mdat atom"},
      {"output cannot be made", good, dir.file("missing/dir/o4.mov"), "quicktime_make_streamable"},
      {"media data cut off", truncated, dir.file("o5.mov"), "cut off"},
      {"disk full", good, "/dev/full", "writing /dev/full failed"},
  };
  for(const Case &c : cases) {
    // The device /dev/full accepts being opened but fails writes as a full disk would. Not every
    // system has it, so the case is skipped where it cannot be written.
    if(c.out == "/dev/full" && access("/dev/full", W_OK)) continue;
    CaptureOutput capture;
    EXPECT_EQ(quicktime_make_streamable(c.in.c_str(), c.out.c_str()), 1) << c.name;
    std::string text = capture.finish();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
  }
}

}  // namespace
