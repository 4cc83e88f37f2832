// Tables of contents built for ffmpeg-made sources: frame and sample counts
// against ffprobe and ffmpeg's own decode, the file's byte layout read by
// an independent parser, the peak index, damaged and moved files, and frame
// seeking through the table against sequential decoding.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>

#include "mpegstream/libpgst.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Source {
  const char *name;
  const char *make;  // "%s" is the output path
  int type_tag;      // the type record of its table
  int channels;
};

#define AV_IN                                                              \
  "ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -f lavfi -i " \
  "sine=frequency=440:sample_rate=48000 -t 2.2 -g 12 -bf 2 "

const Source kSources[] = {
    {"mpeg1.mpg", AV_IN "-c:v mpeg1video -c:a mp2 -f mpeg %s", 0, 1},
    {"dvd.vob", AV_IN "-c:v mpeg2video -c:a ac3 -ac 2 -f vob %s", 0, 2},
    {"broadcast.ts", AV_IN "-c:v mpeg2video -c:a mp2 -f mpegts %s", 1, 1},
};

// Scans SOURCE into TOC; false when the builder refuses it.
bool build_toc(const std::string &source, const std::string &toc) {
  int64_t total = 0;
  pgst_t *file = pgst_start_toc(source.c_str(), toc.c_str(), &total);
  if (!file) return false;
  int64_t position = 0;
  for (int steps = 0; position < total && steps < 10000000; steps++)
    pgst_do_toc(file, &position);
  pgst_stop_toc(file);
  return true;
}

struct Handle {
  pgst_t *file = nullptr;
  int error = -1;
  explicit Handle(const std::string &path) {
    file = pgst_open(path.c_str(), &error);
  }
  ~Handle() {
    if (file) pgst_close(file);
  }
};

std::string probe(const std::string &args) {
  std::string out;
  vztest::run_command("ffprobe -v error " + args + " 2>/dev/null", &out);
  while (!out.empty() && isspace((unsigned char)out.back())) out.pop_back();
  return out;
}

// ffmpeg's decode of the first audio stream as 32-bit floats, one channel.
std::vector<float> ffmpeg_audio(const std::string &path,
                                const std::string &dir) {
  std::string raw = dir + "/audio.f32";
  vztest::run_command("ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                      " -map 0:a:0 -af 'pan=mono|c0=c0' -f f32le " +
                      vztest::shell_quote(raw));
  Bytes data;
  vztest::read_file(raw, data);
  std::vector<float> samples(data.size() / 4);
  memcpy(samples.data(), data.data(), samples.size() * 4);
  return samples;
}

// A reader of the table's layout, written from the format alone.
struct Parser {
  const Bytes &b;
  size_t p = 0;
  bool ok = true;
  explicit Parser(const Bytes &bytes) : b(bytes) {}
  uint32_t u32() {
    if (p + 4 > b.size()) {
      ok = false;
      return 0;
    }
    uint32_t x = (uint32_t)b[p] << 24 | (uint32_t)b[p + 1] << 16 |
                 (uint32_t)b[p + 2] << 8 | b[p + 3];
    p += 4;
    return x;
  }
  int64_t i64() {
    uint64_t h = u32();
    return (int64_t)(h << 32 | u32());
  }
  std::string path() {
    if (p + 1024 > b.size()) {
      ok = false;
      return "";
    }
    std::string s((const char *)&b[p], strnlen((const char *)&b[p], 1024));
    for (size_t i = s.size(); i < 1024; i++)
      if (b[p + i]) ok = false;  // the field is padded with zeros
    p += 1024;
    return s;
  }
};

struct Layout {
  int type = -1;
  std::string source;
  int64_t date = 0;
  std::vector<std::pair<int, int>> audio_streams, video_streams;
  std::vector<std::string> titles;
  std::vector<int64_t> title_sizes;
  struct Audio {
    int64_t eof;
    int channels;
    int64_t samples;
    std::vector<int64_t> offsets;
    int size, zoom;
    std::vector<std::vector<float>> peaks;
  };
  std::vector<Audio> audio;
  std::vector<std::vector<int64_t>> frames, keyframes;
  int palette_at = -1;
};

Layout parse(const Bytes &b) {
  Layout l;
  Parser r(b);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "TOC ");
  r.p = 4;
  EXPECT_EQ(r.u32(), 0xFAu);
  uint32_t tag = r.u32();
  if (tag <= 3) {
    l.type = (int)tag;
    tag = r.u32();
  }
  EXPECT_EQ(tag, 14u);
  l.source = r.path();
  l.date = r.i64();
  for (tag = r.u32(); tag == 4 || tag == 5; tag = r.u32()) {
    int number = (int)r.u32(), value = (int)r.u32();
    (tag == 4 ? l.audio_streams : l.video_streams).emplace_back(number, value);
  }
  for (; tag == 12; tag = r.u32()) {
    l.titles.push_back(r.path());
    l.title_sizes.push_back(r.i64());
    uint32_t cells = r.u32();
    for (uint32_t i = 0; i < cells && r.ok; i++) {
      r.i64(), r.i64(), r.i64(), r.i64();
      r.u32();
    }
  }
  EXPECT_EQ(tag, 9u);
  uint32_t tracks = r.u32();
  for (uint32_t i = 0; i < tracks && r.ok; i++) {
    Layout::Audio a;
    a.eof = r.i64();
    a.channels = (int)r.u32();
    uint32_t n = r.u32();
    a.samples = r.i64();
    for (uint32_t j = 0; j < n && r.ok; j++) a.offsets.push_back(r.i64());
    a.size = (int)r.u32();
    a.zoom = (int)r.u32();
    for (int c = 0;
         c < a.channels && a.size > 0 && r.p + 8 * (size_t)a.size <= b.size();
         c++) {
      std::vector<float> peaks(2 * (size_t)a.size);
      memcpy(peaks.data(), &b[r.p], 8 * (size_t)a.size);
      r.p += 8 * (size_t)a.size;
      a.peaks.push_back(peaks);
    }
    l.audio.push_back(a);
  }
  EXPECT_EQ(r.u32(), 10u);
  tracks = r.u32();
  for (uint32_t i = 0; i < tracks && r.ok; i++) {
    r.i64();
    std::vector<int64_t> f, k;
    uint32_t n = r.u32();
    for (uint32_t j = 0; j < n && r.ok; j++) f.push_back(r.i64());
    n = r.u32();
    for (uint32_t j = 0; j < n && r.ok; j++) k.push_back(r.i64());
    l.frames.push_back(f);
    l.keyframes.push_back(k);
  }
  EXPECT_EQ(r.u32(), 11u);
  tracks = r.u32();
  for (uint32_t i = 0; i < tracks && r.ok; i++) {
    r.u32();
    uint32_t n = r.u32();
    r.p += 8 * (size_t)n;
  }
  EXPECT_EQ(r.u32(), 13u);
  l.palette_at = (int)r.p;
  r.p += 64;
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.p, b.size()) << "bytes after the palette record";
  return l;
}

class TocSource : public ::testing::TestWithParam<Source> {
 protected:
  vztest::TempDir dir;
  std::string path, toc;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("ffprobe");
    path = dir.file(GetParam().name);
    toc = dir.file("table.toc");
    char cmd[2048];
    snprintf(cmd, sizeof(cmd), GetParam().make,
             vztest::shell_quote(path).c_str());
    ASSERT_EQ(vztest::run_command(cmd), 0) << cmd;
    ASSERT_TRUE(build_toc(path, toc));
  }
};

TEST_P(TocSource, CountsMatchFfprobeAndFfmpegDecode) {
  int frames =
      std::stoi(probe("-select_streams v:0 -count_frames -show_entries "
                      "stream=nb_read_frames -of csv=p=0 " +
                      vztest::shell_quote(path)));
  std::vector<float> theirs = ffmpeg_audio(path, dir.path());
  ASSERT_GT(theirs.size(), 48000u);

  Handle h(toc);
  ASSERT_NE(h.file, nullptr) << "error " << h.error;
  EXPECT_TRUE(pgst_has_toc(h.file));
  ASSERT_EQ(pgst_total_vstreams(h.file), 1);
  EXPECT_EQ(pgst_video_frames(h.file, 0), frames);
  ASSERT_EQ(pgst_total_astreams(h.file), 1);
  EXPECT_EQ(pgst_audio_channels(h.file, 0), GetParam().channels);
  // every sample to the end of the stream, as ffmpeg decodes it
  EXPECT_EQ(pgst_audio_samples(h.file, 0), (long)theirs.size());

  // the peak index covers the samples and holds their extremes
  ASSERT_EQ(pgst_index_tracks(h.file), 1);
  int zoom = pgst_index_zoom(h.file), size = pgst_index_size(h.file, 0);
  ASSERT_GE(zoom, 1);
  EXPECT_GE((int64_t)size * zoom, (int64_t)theirs.size());
  EXPECT_LE((int64_t)(size - 2) * zoom, (int64_t)theirs.size());
  const float *peaks = pgst_index_data(h.file, 0, 0);
  ASSERT_NE(peaks, nullptr);
  // (the encoders pad the last frame differently)
  for (int j = 0;
       j + 1 < size && (int64_t)(j + 1) * zoom + 2048 < (int64_t)theirs.size();
       j += 97) {
    float mx = -2, mn = 2;
    for (int64_t k = (int64_t)j * zoom;
         k < (int64_t)(j + 1) * zoom && k < (int64_t)theirs.size(); k++) {
      mx = std::max(mx, theirs[k]);
      mn = std::min(mn, theirs[k]);
    }
    if (mx < mn) continue;
    EXPECT_NEAR(peaks[2 * j], mx, 0.02) << "entry " << j;
    EXPECT_NEAR(peaks[2 * j + 1], mn, 0.02) << "entry " << j;
  }
}

TEST_P(TocSource, FileLayoutIsExact) {
  Bytes b;
  ASSERT_TRUE(vztest::read_file(toc, b));
  Layout l = parse(b);
  EXPECT_EQ(l.type, GetParam().type_tag);
  EXPECT_EQ(l.source, path);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(l.date, (int64_t)st.st_mtime);
  ASSERT_EQ(l.titles.size(), 1u);
  EXPECT_EQ(l.titles[0], path);
  EXPECT_EQ(l.title_sizes[0], (int64_t)st.st_size);
  ASSERT_EQ(l.audio.size(), 1u);
  ASSERT_EQ(l.frames.size(), 1u);
  ASSERT_EQ(l.audio_streams.size(), 1u);
  ASSERT_EQ(l.video_streams.size(), 1u);

  // frame offsets ascend inside the file and keyframes are frames of it
  const auto &f = l.frames[0];
  ASSERT_FALSE(f.empty());
  for (size_t i = 1; i < f.size(); i++) EXPECT_LE(f[i - 1], f[i]);
  EXPECT_LT(f.back(), (int64_t)st.st_size);
  ASSERT_FALSE(l.keyframes[0].empty());
  EXPECT_EQ(l.keyframes[0][0], 0);
  for (int64_t k : l.keyframes[0]) EXPECT_LT(k, (int64_t)f.size());

  // one sample offset per block of 65536 samples and two closing ones
  const auto &a = l.audio[0];
  EXPECT_EQ((int64_t)a.offsets.size(), a.samples / 65536 + 3);
  for (size_t i = 1; i < a.offsets.size(); i++)
    EXPECT_LE(a.offsets[i - 1], a.offsets[i])
        << "offset " << i << " of " << a.offsets.size();
  EXPECT_EQ(a.channels, GetParam().channels);
  EXPECT_EQ((int)a.peaks.size(), a.channels);

  // the handle read from it holds the same tables
  Handle h(toc);
  ASSERT_NE(h.file, nullptr);
  pgst_vtrack_t *v = h.file->vtrack[0];
  ASSERT_EQ(v->total_frame_offsets, (int)f.size());
  EXPECT_EQ(std::vector<int64_t>(v->frame_offsets, v->frame_offsets + f.size()),
            f);
  pgst_atrack_t *t = h.file->atrack[0];
  ASSERT_EQ(t->total_sample_offsets, (int)a.offsets.size());
  EXPECT_EQ(std::vector<int64_t>(t->sample_offsets,
                                 t->sample_offsets + a.offsets.size()),
            a.offsets);
  ASSERT_EQ(pgst_index_size(h.file, 0), a.size);
  EXPECT_EQ(memcmp(pgst_index_data(h.file, 0, 0), a.peaks[0].data(),
                   8 * (size_t)a.size),
            0);
}

// Frame seeks through the table give the pictures sequential decoding gives.
TEST_P(TocSource, RandomFrameSeeksMatchSequentialDecoding) {
  Handle h(toc);
  ASSERT_NE(h.file, nullptr);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  int w = pgst_video_width(h.file, 0), ht = pgst_video_height(h.file, 0);
  auto picture = [&](pgst_t *file) {
    char *y, *u, *p;
    std::string out;
    if (pgst_read_yuvframe_ptr(file, &y, &u, &p, 0) || !y) return (size_t)0;
    for (int r = 0; r < ht; r++)
      out.append(y + (size_t)r * v->coded_width, (size_t)w);
    for (int r = 0; r < ht / 2; r++)
      out.append(u + (size_t)r * v->chroma_width, (size_t)w / 2);
    return std::hash<std::string>()(out);
  };
  long frames = pgst_video_frames(h.file, 0);
  std::vector<size_t> sequential;
  for (long i = 0; i < frames; i++) sequential.push_back(picture(h.file));
  ASSERT_EQ((long)sequential.size(), frames);
  for (long i = 0; i < frames; i++)
    ASSERT_NE(sequential[i], 0u) << "frame " << i;

  Handle s(toc);
  ASSERT_NE(s.file, nullptr);
  std::mt19937 random(28);
  for (int i = 0; i < 200; i++) {
    long frame = (long)(random() % (unsigned)frames);
    ASSERT_EQ(pgst_set_frame(s.file, frame, 0), 0);
    size_t got = picture(s.file);
    ASSERT_EQ(got, sequential[frame])
        << "seek " << i << " to frame " << frame << " gave frame "
        << (std::find(sequential.begin(), sequential.end(), got) -
            sequential.begin());
  }
  // a dropped run lands on the frame after it
  ASSERT_EQ(pgst_set_frame(s.file, 3, 0), 0);
  ASSERT_EQ(picture(s.file), sequential[3]);
  ASSERT_EQ(pgst_drop_frames(s.file, 5, 0), 0);
  EXPECT_EQ(picture(s.file), sequential[9]);
}

std::string source_name(const ::testing::TestParamInfo<Source> &info) {
  std::string n = info.param.name;
  for (char &c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Sources, TocSource, ::testing::ValuesIn(kSources),
                         source_name);

}  // namespace

// One small table of contents, damaged, moved and reordered.
class TocFile : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::string path, toc;
  Bytes bytes;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    path = dir.file("source.mpg");
    toc = dir.file("source.toc");
    ASSERT_EQ(
        vztest::run_command(
            "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f "
            "lavfi -i "
            "sine=sample_rate=48000 -t 1 -c:v mpeg1video -c:a mp2 -f mpeg " +
            vztest::shell_quote(path)),
        0);
    ASSERT_TRUE(build_toc(path, toc));
    ASSERT_TRUE(vztest::read_file(toc, bytes));
  }

  // Opens BYTES written as NAME; the error of pgst_open, 0 when it opened,
  // with the frame count through FRAMES.
  int open_bytes(const Bytes &b, const std::string &name,
                 long *frames = nullptr) {
    std::string p = dir.file(name);
    EXPECT_TRUE(vztest::write_file(p, b.data(), b.size()));
    Handle h(p);
    if (h.file && frames) *frames = pgst_video_frames(h.file, 0);
    return h.file ? 0 : h.error;
  }

  // Offset of the first path field holding STRING.
  size_t find_path(const Bytes &b, const std::string &s, size_t from = 0) {
    for (size_t i = from; i + s.size() < b.size(); i++)
      if (!memcmp(&b[i], s.data(), s.size()) && b[i + s.size()] == 0) return i;
    return std::string::npos;
  }
};

TEST_F(TocFile, DamagedFilesGiveErrors) {
  long frames = 0;
  ASSERT_EQ(open_bytes(bytes, "whole.toc", &frames), 0);
  EXPECT_EQ(frames, 25);
  // cut anywhere: inside the header, a path, a count, the tables, the
  // peak index, or just before the last record
  const size_t cuts[] = {6,
                         12,
                         500,
                         1040,
                         1100,
                         bytes.size() / 2,
                         bytes.size() - 100,
                         bytes.size() - 68,
                         bytes.size() - 1};
  for (size_t cut : cuts) {
    Bytes b(bytes.begin(), bytes.begin() + (long)cut);
    EXPECT_EQ(open_bytes(b, "cut.toc"), 1) << "cut at " << cut;
  }
  Bytes version = bytes;
  version[7] = 0xFB;
  EXPECT_EQ(open_bytes(version, "version.toc"), 2);
  // a frame count far beyond the file's bytes
  Bytes counts = bytes;
  Layout l = parse(bytes);
  size_t video = 0;
  for (size_t i = 0; i + 8 < counts.size(); i++)
    if (counts[i] == 0 && counts[i + 1] == 0 && counts[i + 2] == 0 &&
        counts[i + 3] == 10 && counts[i + 7] == 1 &&
        (int64_t)(counts[i + 16] << 24 | counts[i + 17] << 16 |
                  counts[i + 18] << 8 | counts[i + 19]) ==
            (int64_t)l.frames[0].size())
      video = i;
  ASSERT_NE(video, 0u);
  counts[video + 16] = 0x7F;
  EXPECT_EQ(open_bytes(counts, "counts.toc"), 1);
}

TEST_F(TocFile, SourceChangesAndMoves) {
  // a touched source
  struct timeval times[2] = {{time(nullptr) + 100, 0},
                             {time(nullptr) + 100, 0}};
  std::string moved_dir = dir.file("moved");
  ASSERT_EQ(mkdir(moved_dir.c_str(), 0755), 0);
  ASSERT_EQ(vztest::run_command("cp -p " + vztest::shell_quote(path) + " " +
                                vztest::shell_quote(moved_dir + "/source.mpg")),
            0);
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  EXPECT_EQ(open_bytes(bytes, "touched.toc"), 3);

  // relative paths are looked up next to the table of contents
  Bytes relative = bytes;
  for (size_t at = find_path(relative, path); at != std::string::npos;
       at = find_path(relative, path, at + 1)) {
    memset(&relative[at], 0, 1024);
    memcpy(&relative[at], "source.mpg", 10);
  }
  long frames = 0;
  EXPECT_EQ(open_bytes(relative, "moved/source.toc", &frames), 0);
  EXPECT_EQ(frames, 25);

  // an absolute title path that is gone
  EXPECT_EQ(remove(path.c_str()), 0);
  Bytes gone = bytes;
  size_t source = find_path(gone, path);
  ASSERT_NE(source, std::string::npos);
  memset(&gone[source], 0, 1024);
  memcpy(&gone[source], "source.mpg",
         10);  // the source record no longer names it
  EXPECT_EQ(open_bytes(gone, "moved/gone.toc"), 1);
}

TEST_F(TocFile, RecordsInAnyOrder) {
  // the palette record moved in front of all others
  Bytes b(bytes.begin(), bytes.begin() + 8);
  b.insert(b.end(), bytes.end() - 68, bytes.end());
  b.insert(b.end(), bytes.begin() + 8, bytes.end() - 68);
  long frames = 0;
  EXPECT_EQ(open_bytes(b, "reordered.toc", &frames), 0);
  EXPECT_EQ(frames, 25);
}

TEST_F(TocFile, StepBackAndTheStart) {
  Handle h(toc);
  ASSERT_NE(h.file, nullptr);
  char *y, *u, *v;
  // at the start there is nothing before
  EXPECT_EQ(pgst_previous_frame(h.file, 0), 1);
  std::vector<std::string> seen;
  int w = pgst_video_width(h.file, 0), ht = pgst_video_height(h.file, 0);
  pgstvideo_t *video = h.file->vtrack[0]->video;
  auto luma = [&](const char *p) {
    std::string s;
    for (int r = 0; r < ht; r++)
      s.append(p + (size_t)r * video->coded_width, (size_t)w);
    return s;
  };
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &v, 0), 0);
    seen.push_back(luma(y));
  }
  ASSERT_EQ(pgst_previous_frame(h.file, 0), 0);
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &v, 0), 0);
  // a frame a little before the last one read
  auto at = std::find(seen.begin(), seen.end(), luma(y));
  ASSERT_NE(at, seen.end());
  EXPECT_GE(at - seen.begin(), 10);
  EXPECT_LT(at - seen.begin(), 20);
}

// A sample seek through the table lands where the frame holding the sample
// starts, never after it: the samples read from there are ffmpeg's own,
// at most the frames of one packet early.
TEST(TocSampleSeek, LandsAtTheFrameThatHoldsTheSample) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const char *formats[] = {"-f mpeg", "-f mpegts"};
  for (const char *format : formats) {
    vztest::TempDir dir;
    std::string path = dir.file("chirp.mpg"), toc = dir.file("chirp.toc");
    // a chirp, so that no two stretches of it look alike
    ASSERT_EQ(vztest::run_command(
                  "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 "
                  "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(100+300*t)*t):s=48000' "
                  "-t 4 -c:v mpeg1video -c:a mp2 " +
                  std::string(format) + " " + vztest::shell_quote(path)),
              0);
    ASSERT_TRUE(build_toc(path, toc));
    std::vector<float> theirs = ffmpeg_audio(path, dir.path());
    Handle h(toc);
    ASSERT_NE(h.file, nullptr);
    for (long block = 1; block * 65536 + 8192 < (long)theirs.size(); block++) {
      long sample = block * 65536;
      std::vector<float> ours(4096);
      ASSERT_EQ(pgst_set_sample(h.file, sample, 0), 0);
      pgst_read_audio(h.file, ours.data(), nullptr, 0, (long)ours.size(), 0);
      // the stretch of ffmpeg's decode ours matches: ours[i] is theirs[sample -
      // early + i]
      long best = 0;
      double best_error = 1e30;
      for (long early = -4096; early <= 4096; early++) {
        double error = 0;
        for (size_t i = 2048; i < ours.size() && error < best_error; i += 3) {
          double d = ours[i] - theirs[(size_t)(sample - early + (long)i)];
          error += d * d;
        }
        if (error < best_error) best_error = error, best = early;
      }
      EXPECT_LT(best_error, 0.05) << format << " block " << block;
      EXPECT_GE(best, 0) << format << " block " << block << ": landed late";
      EXPECT_LE(best, 2304) << format << " block " << block;
    }
  }
}

// Audio read through the table of contents starts at the sample asked for,
// wherever the seek lands in the table's blocks: on the samples a plain open
// gives reading from the start, and on ffmpeg's own (a chirp, so that no
// two stretches of it look alike). MPEG audio decodes the same after a
// seek; AC-3 carries the overlap of the block before, so its first block
// after a seek differs.
TEST(TocAudioSeek, StartsAtTheSampleOfAPlainRead) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const struct {
    const char *args;
    bool exact;
  } formats[] = {
      {"-c:v mpeg1video -c:a mp2 -f mpeg", true},
      {"-c:v mpeg2video -c:a mp2 -f mpegts", true},
      {"-c:v mpeg2video -c:a ac3 -f vob", false},
  };
  for (const auto &format : formats) {
    SCOPED_TRACE(format.args);
    vztest::TempDir dir;
    std::string path = dir.file("chirp.mpg"), toc = dir.file("chirp.toc");
    ASSERT_EQ(vztest::run_command(
                  "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 "
                  "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(100+300*t)*t):s=48000' "
                  "-t 3 -ac 1 " +
                  std::string(format.args) + " " + vztest::shell_quote(path)),
              0);
    ASSERT_TRUE(build_toc(path, toc));
    std::vector<float> theirs = ffmpeg_audio(path, dir.path());
    Handle plain(path), table(toc);
    ASSERT_NE(plain.file, nullptr);
    ASSERT_NE(table.file, nullptr);
    const long total = pgst_audio_samples(table.file, 0);
    ASSERT_EQ(total, (long)theirs.size());
    std::vector<float> sequential((size_t)total);
    for (long at = 0; at < total; at += 4096)
      pgst_read_audio(plain.file, sequential.data() + at, nullptr, 0,
                      std::min(4096L, total - at), 0);

    const long kLength = 4096, kWarmUp = 512;
    for (long sample : {0L, 1151L, 40000L, 65535L, 65536L, 65536L + 1153,
                        100000L, 131072L + 2000, total - kLength}) {
      SCOPED_TRACE(sample);
      std::vector<float> ours((size_t)kLength);
      ASSERT_EQ(pgst_set_sample(table.file, sample, 0), 0);
      ASSERT_EQ(
          pgst_read_audio(table.file, ours.data(), nullptr, 0, kLength, 0), 0);
      double worst = 0;
      for (long i = format.exact ? 0 : kWarmUp; i < kLength; i++)
        worst = std::max(worst,
                         (double)std::fabs(ours[i] - sequential[sample + i]));
      EXPECT_LE(worst, format.exact ? 0.0 : 0.002);
      // against ffmpeg: no other alignment fits better
      long best = 0;
      double best_error = 1e30;
      for (long shift = -2304; shift <= 2304; shift++) {
        double error = 0;
        for (long i = kWarmUp; i < kLength && error < best_error; i += 3) {
          long k = sample + i + shift;
          double d = k >= 0 && k < total ? ours[i] - theirs[k] : 1;
          error += d * d;
        }
        if (error < best_error) best_error = error, best = shift;
      }
      EXPECT_EQ(best, 0);
    }
  }
}
