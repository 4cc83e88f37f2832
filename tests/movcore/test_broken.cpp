// Broken and hostile movies: every truncation and many corruptions of real
// movies either fail to open with a message or open into tables that stay
// inside their bounds.
#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// Touches what readers touch; the sanitizers catch any step outside a
// table.
void walk(quicktime_t *file)
{
  // An ASSERT in this helper leaves only walk(), so try_open() still closes the file. The failure
  // is remembered, and CorruptedHeaderFields asks for it with HasFatalFailure() to end its sweep.
  for(int t = 0; t < file->moov.total_tracks; t++) {
    quicktime_trak_t *trak = file->moov.trak[t];
    quicktime_minf_t *minf = &trak->mdia.minf;
    if(minf->is_audio || minf->is_video) {
      ASSERT_GE(minf->stbl.stsd.total_entries, 1);
    }
    int64_t samples = quicktime_track_samples(file, trak);
    for(int64_t s = -1; s < 40; s++) {
      // Probes both ends of the track and just outside the start: s from -1 to 19 is used as it
      // is, and s from 20 to 39 becomes samples - 20 to samples - 1. In a track of 5 samples the
      // second half runs from -15 to 4, so negative numbers are asked for as well.
      int64_t sample = s < 20 ? s : samples - 40 + s;
      int64_t first, chunk;
      quicktime_chunk_of_sample(&first, &chunk, trak, sample);
      quicktime_sample_to_offset(file, trak, sample);
      quicktime_sample_size(trak, sample);
      int64_t time = sample * 100;
      quicktime_time_to_sample(&minf->stbl.stts, &time);
    }
  }
}

// Opens DATA as a movie; returns whether it opened.
bool try_open(const vztest::TempDir &dir, const Bytes &data)
{
  std::string path = dir.file("broken.mov");
  vztest::write_file(path, std::string(data.begin(), data.end()));
  // The capture has to start before the open, since the refusal message is looked for in its text
  // afterwards.
  CaptureOutput quiet;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if(file) {
    walk(file);
    quicktime_close(file);
  }
  std::string text = quiet.finish();
  if(!file) {
    EXPECT_NE(text.find("quicktime_open: error in header"), std::string::npos);
  }
  return file != nullptr;
}

class BrokenMovies : public ::testing::Test {
 protected:
  void SetUp() override
  {
    std::string own = dir.file("own.mov");
    write_raw_movie(own, 5, 4, 4, 25);
    Bytes data;
    vztest::read_file(own, data);
    movies.push_back(data);
    // The ffmpeg movie is an extra. Without the program the tests run on the movie written here
    // alone.
    if(vztest::have_program("ffmpeg")) {
      std::string made = dir.file("made.mov");
      if(ffmpeg("-f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=r=8000 -t 0.12 "
                "-c:v mpeg4 -c:a aac -f mov",
                made)) {
        vztest::read_file(made, data);
        movies.push_back(data);
      }
    }
  }
  vztest::TempDir dir;
  std::vector<Bytes> movies;
};

TEST_F(BrokenMovies, EveryTruncation)
{
  for(const Bytes &movie : movies) {
    Atom moov = find_atom(movie, "moov");
    ASSERT_TRUE(moov.found);
    int opened = 0;
    // Steps coarsely through what precedes the movie atom and in 3-byte steps from there on. The
    // bound leaves out the full length, and the expected count of 0 relies on no cut falling
    // behind a complete movie atom.
    for(size_t cut = 0; cut < movie.size(); cut += cut < moov.start ? 97 : 3) {
      Bytes head(movie.begin(), movie.begin() + cut);
      opened += try_open(dir, head);
    }
    // A movie atom cut off anywhere is refused.
    EXPECT_EQ(opened, 0);
    // The uncut movie must open, or the refusals above would prove nothing about the cuts.
    EXPECT_TRUE(try_open(dir, movie));
  }
}

TEST_F(BrokenMovies, CorruptedHeaderFields)
{
  const uint32_t values[] = {0, 7, 0x7fffffff, 0xffffffffu};
  for(const Bytes &movie : movies) {
    Atom moov = find_atom(movie, "moov");
    // Four bytes are overwritten at steps of two, so a 32-bit field on any even offset from the
    // atom's start is replaced whole at one step and in halves at its neighbours. The bound keeps
    // the last write inside the atom.
    for(size_t at = moov.start; at + 4 <= moov.start + moov.size; at += 2) {
      for(uint32_t value : values) {
        Bytes broken = movie;
        // Atoms store numbers big-endian, so 7 is written as 00 00 00 07.
        for(int i = 0; i < 4; i++) broken[at + i] = (uint8_t)(value >> (24 - 8 * i));
        // The result is ignored because a corrupted field may or may not stop the open; try_open()
        // itself checks the message or walks the tables.
        try_open(dir, broken);
        if(HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(BrokenMovies, SurplusTracksAreRefused)
{
  Bytes tracks;
  for(int i = 0; i < 1025; i++) {
    Bytes t = atom("trak", {});
    tracks.insert(tracks.end(), t.begin(), t.end());
  }
  Bytes movie = atom("moov", concat({atom("mvhd", Bytes(100, 0)), tracks}));
  std::string path = dir.file("tracks.mov");
  vztest::write_file(path, std::string(movie.begin(), movie.end()));
  CaptureOutput capture;
  EXPECT_EQ(quicktime_open(path.c_str(), 1, 0), nullptr);
  EXPECT_NE(capture.finish().find("more than 1024 tracks"), std::string::npos);

  // 1024 empty tracks are still a movie (with no audio or video).
  Bytes fewer(tracks.begin(), tracks.end() - 8);
  // An empty atom is just its 8-byte header, so leaving off the last 8 bytes removes exactly one
  // of the 1025 tracks.
  movie = atom("moov", concat({atom("mvhd", Bytes(100, 0)), fewer}));
  vztest::write_file(path, std::string(movie.begin(), movie.end()));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->moov.total_tracks, 1024);
  EXPECT_EQ(file->total_vtracks + file->total_atracks, 0);
  quicktime_close(file);
}

TEST_F(BrokenMovies, MovieAtomPastTheEndOfTheFile)
{
  Bytes movie = atom("moov", atom("mvhd", Bytes(100, 0)));
  // Byte 3 is the low byte of the atom's big-endian size. The size is 8 + 8 + 100 = 116, and 216
  // still fits in that byte, so no carry is needed; the file itself stays 116 bytes long.
  movie[3] += 100;
  std::string path = dir.file("long.mov");
  vztest::write_file(path, std::string(movie.begin(), movie.end()));
  CaptureOutput capture;
  EXPECT_EQ(quicktime_open(path.c_str(), 1, 0), nullptr);
  EXPECT_NE(capture.finish().find("reaches past the end of the file"), std::string::npos);
}

}  // namespace
