// Sources made by ffmpeg and mplex: the detected type, the stream numbers
// and the demultiplexed payloads must agree with what ffprobe and
// "ffmpeg -c copy" make of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using pgsttest::Bytes;

namespace {

// Picks the expected packet size in TypeAndStreamsMatchFfprobe and, through stream_number, how
// ffprobe's ids are read. Both elementary kinds also get a comparison with the stored file.
enum Kind { PROGRAM, TRANSPORT, TRANSPORT_BD, VIDEO, AUDIO };

// One row makes one file and is the parameter of the three tests below. The make text is used as a
// printf format with a single argument, so a literal percent sign in it would have to be doubled.
struct Source {
  const char *name;
  // Makes the file: "%s" stands for the output path; run in the fixture dir.
  const char *make;
  Kind kind;
  int signature;             // what pgst_check_sig says of the name
  // Serves both as ffmpeg's "-f" value and as the extension of the copied file. Null skips the
  // stream copy comparison for that medium.
  const char *video_format;  // raw format of "ffmpeg -c copy", or null
  const char *audio_format;
};

// A macro, so that it joins the string literals next to it; the trailing space keeps the next
// option apart. The lavfi sources have no end of their own, so "-t 0.4" ends the file: 10 frames
// at 25 per second and 19200 samples at 48000.
#define AV_IN                                                              \
  "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i " \
  "sine=frequency=440:sample_rate=48000 -t 0.4 "
#define V_IN "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 0.4 "
#define A_IN                                                                \
  "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t " \
  "0.4 "

const Source kSources[] = {
    {"mpeg1.mpg", AV_IN "-c:v mpeg1video -c:a mp2 -f mpeg %s", PROGRAM, 1,
     "mpeg1video", "mp2"},
    {"dvd.vob", AV_IN "-c:v mpeg2video -c:a ac3 -f vob %s", PROGRAM, 1,
     "mpeg2video", "ac3"},
    {"broadcast.ts", AV_IN "-c:v mpeg2video -c:a mp2 -f mpegts %s", TRANSPORT,
     0, "mpeg2video", "mp2"},
    {"bluray.m2ts",
     AV_IN "-c:v mpeg2video -c:a ac3 -f mpegts -mpegts_m2ts_mode 1 %s",
     TRANSPORT_BD, 1, "mpeg2video", "ac3"},
    {"video.m2v", V_IN "-c:v mpeg2video -f mpeg2video %s", VIDEO, 1,
     "mpeg2video", nullptr},
    {"audio.mp2", A_IN "-c:a mp2 -f mp2 %s", AUDIO, 1, nullptr, "mp2"},
    {"tagged.mp3",
     A_IN "-c:a libmp3lame -metadata title=tagged -id3v2_version 3 -f mp3 %s",
     AUDIO, 1, nullptr, nullptr},
    {"audio.ac3", A_IN "-c:a ac3 -f ac3 %s", AUDIO, 1, nullptr, "ac3"},
    {"mplex.mpg",
     V_IN "-c:v mpeg2video -f mpeg2video v.m2v && " A_IN
          "-c:a mp2 -f mp2 a.mp2 && mplex -v 0 -f 3 -r 3000 -o %s v.m2v a.mp2",
     PROGRAM, 1, "mpeg2video", "mp2"},
};

// googletest builds a new fixture object for each test, so the source is made afresh in its own
// directory and no test sees another's files.
class FfmpegSource : public ::testing::TestWithParam<Source> {
 protected:
  vztest::TempDir dir;
  std::string path;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("ffprobe");
    // Asked for just by the row whose command names it, so that the other rows don't depend on
    // mplex being installed.
    if (strstr(GetParam().make, "mplex")) VZ_REQUIRE_PROGRAM("mplex");
    path = dir.file(GetParam().name);
    char cmd[2048];
    // The path is quoted before it goes into the command, because the result is run by a shell.
    snprintf(cmd, sizeof(cmd), GetParam().make,
             vztest::shell_quote(path).c_str());
    // Changing the directory first puts relative outputs such as v.m2v in the temporary directory;
    // with "&&" a failed cd fails the whole command.
    ASSERT_EQ(vztest::run_command("cd " + vztest::shell_quote(dir.path()) +
                                  " && " + cmd),
              0)
        << cmd;
  }

  // "codec_type,id" lines of ffprobe, one per stream.
  std::vector<std::pair<std::string, std::string>> probe_streams() {
    std::string out;
    EXPECT_EQ(vztest::run_command(
                  "ffprobe -v error -show_entries stream=codec_type,id -of "
                  "csv=p=0 " +
                      vztest::shell_quote(path) + " 2>/dev/null",
                  &out),
              0);
    std::vector<std::pair<std::string, std::string>> streams;
    // Holds whole lines, so two streams of one type stay apart as long as their ids differ.
    std::set<std::string> seen;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
      if (line.empty() || !seen.insert(line).second)
        continue;  // programs repeat streams
      std::string type = line.substr(0, line.find(','));
      std::string id = line.substr(line.find(',') + 1);
      // With the comma left on, "N/A," would miss the test in stream_number and be parsed as 0
      // instead of giving -1.
      if (!id.empty() && id.back() == ',') id.pop_back();
      streams.emplace_back(type, id);
    }
    return streams;
  }

  // Trims the line end that ffprobe prints, so that callers can compare the name with "mpeg" or
  // "mpegts" directly. The cast is needed because isspace is undefined for negative char values.
  std::string probe_format() {
    std::string out;
    vztest::run_command(
        "ffprobe -v error -show_entries format=format_name -of csv=p=0 " +
            vztest::shell_quote(path),
        &out);
    while (!out.empty() && isspace((unsigned char)out.back())) out.pop_back();
    return out;
  }

  // Takes one stream, chosen by a map such as "0:v:0", out of the source without decoding it. The
  // format in the file name (copy.ac3, copy.mp2) keeps the video and audio copies apart. A failed
  // command is reported but doesn't stop the caller, which therefore asserts that the result isn't
  // empty.
  Bytes ffmpeg_copy(const char *map, const char *format) {
    std::string out = dir.file(std::string("copy.") + format);
    std::string cmd = "ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                      " -map " + map + " -c copy -f " + format + " " +
                      vztest::shell_quote(out);
    EXPECT_EQ(vztest::run_command(cmd), 0) << cmd;
    Bytes data;
    vztest::read_file(out, data);
    return data;
  }
};

// Our number for a stream as ffprobe names it: program streams give the
// PES stream id (0x1e0, 0x1c0: low four bits) or the private substream id
// (0x80), transport streams the PID, elementary streams nothing (-1).
int stream_number(const std::string &id, Kind kind) {
  if (id.empty() || id == "N/A") return -1;
  int value = (int)strtol(id.c_str(), nullptr, 16);
  // 0x1e0 and 0x1c0 both become 0, while 0x80 is below the limit and stays 128. A transport PID
  // such as 0x100 must keep its full value, hence the test of the kind.
  if (kind == PROGRAM && value > 0xFF) return value & 0x0F;
  return value;
}

TEST_P(FfmpegSource, TypeAndStreamsMatchFfprobe) {
  const Source &s = GetParam();
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  EXPECT_EQ(h.error, 0);
  pgst_t *f = h.file;

  std::string format = probe_format();
  EXPECT_EQ(f->is_program_stream, format == "mpeg") << format;
  EXPECT_EQ(f->is_transport_stream, format == "mpegts") << format;
  EXPECT_EQ(f->is_video_stream, format == "mpegvideo") << format;
  // ffprobe calls its MPEG audio demuxer "mp3" for layer II as well, so audio.mp2 belongs here
  // too.
  EXPECT_EQ(f->is_audio_stream, format == "mp3" || format == "ac3") << format;
  // Taken from the row, since ffprobe says "mpegts" for 188-byte and 192-byte packets alike.
  EXPECT_EQ(f->is_bd, s.kind == TRANSPORT_BD);
  EXPECT_EQ(f->packet_size, s.kind == TRANSPORT      ? 188
                            : s.kind == TRANSPORT_BD ? 192
                            : s.kind == PROGRAM      ? 0
                                                     : 2048);

  std::vector<int> want_video, want_audio, got_video, got_audio;
  for (auto &st : probe_streams()) {
    if (st.first == "video")
      want_video.push_back(stream_number(st.second, s.kind));
    if (st.first == "audio")
      want_audio.push_back(stream_number(st.second, s.kind));
  }
  for (int i = 0; i < pgst_total_vstreams(f); i++)
    got_video.push_back(f->vtrack[i]->pid);
  for (int i = 0; i < pgst_total_astreams(f); i++)
    got_audio.push_back(f->atrack[i]->pid);
  // Track order isn't part of the contract here, so both sides are sorted. Duplicates stay in the
  // lists, so the counts must agree as well as the numbers.
  std::sort(want_video.begin(), want_video.end());
  std::sort(want_audio.begin(), want_audio.end());
  EXPECT_EQ(got_video, want_video);
  EXPECT_EQ(got_audio, want_audio);
  EXPECT_EQ(pgst_has_video(f), !want_video.empty());
  EXPECT_EQ(pgst_has_audio(f), !want_audio.empty());
  // ".ts" is not among the names the signature test accepts, though the
  // stream opens.
  EXPECT_EQ(pgst_check_sig(path.c_str()), s.signature);
}

TEST_P(FfmpegSource, PayloadsEqualFfmpegStreamCopy) {
  const Source &s = GetParam();
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  Bytes file_bytes;
  ASSERT_TRUE(vztest::read_file(path, file_bytes));
  if (s.video_format) {
    ASSERT_GE(pgst_total_vstreams(h.file), 1);
    // The video demuxer is rewound first, as opening may have read ahead in it. The audio demuxer
    // below is drained as it stands, which also requires opening to leave it at its first payload
    // byte.
    Bytes ours = pgsttest::drain(pgsttest::rewound(h.file->vtrack[0]->demuxer));
    Bytes theirs = ffmpeg_copy("0:v:0", s.video_format);
    ASSERT_FALSE(theirs.empty());
    // Compared apart from the contents, so that a mismatch shows two sizes instead of a dump of
    // both buffers.
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
  }
  if (s.audio_format) {
    ASSERT_GE(pgst_total_astreams(h.file), 1);
    Bytes ours = pgsttest::drain(h.file->atrack[0]->demuxer);
    Bytes theirs = ffmpeg_copy("0:a:0", s.audio_format);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
  }
  if (s.kind == VIDEO || s.kind == AUDIO) {
    // An elementary stream is delivered as it is stored, tag and all.
    pgsttest::Handle again(path);
    // A second handle, because the demuxer of the first has already been drained when the row
    // names a copy format.
    ASSERT_NE(again.file, nullptr);
    pgst_demuxer_t *d = s.kind == VIDEO ? again.file->vtrack[0]->demuxer
                                        : again.file->atrack[0]->demuxer;
    EXPECT_TRUE(pgsttest::drain(pgsttest::rewound(d)) == file_bytes);
  }
}

TEST_P(FfmpegSource, BackwardReadingGivesThePayloadReversed) {
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgst_demuxer_t *d = h.file->total_vstreams ? h.file->vtrack[0]->demuxer
                                             : h.file->atrack[0]->demuxer;
  // This order matters: the forward drain leaves the demuxer at the end, which is where the
  // backward one has to start.
  Bytes forward = pgsttest::drain(pgsttest::rewound(d));
  ASSERT_FALSE(forward.empty());
  Bytes backward = pgsttest::drain_backward(d);
  // Bytes arrive last first, so a payload A B C is read as C B A and turned round here before the
  // comparison.
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward.size(), forward.size());
  EXPECT_TRUE(backward == forward);
}

// DVD linear PCM: each packet ffmpeg reads (its 3-byte private header and
// the samples) must come out as one frame with our 20-byte header.
TEST(FfmpegLpcm, PacketsBecomeFramesWithTheirFormat) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("lpcm.vob");
  ASSERT_EQ(
      vztest::run_command(AV_IN "-c:v mpeg2video -c:a pcm_dvd -ac 2 -f vob " +
                          vztest::shell_quote(path)),
      0);
  // The "data" format writes the packets back to back with no boundaries; the sizes ffprobe lists
  // below are what cuts them apart again.
  std::string raw = dir.file("lpcm.raw"), sizes;
  ASSERT_EQ(vztest::run_command(
                "ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                " -map 0:a -c copy -f data " + vztest::shell_quote(raw)),
            0);
  ASSERT_EQ(vztest::run_command(
                "ffprobe -v error -select_streams a -show_entries packet=size "
                "-of csv=p=0 " +
                    vztest::shell_quote(path),
                &sizes),
            0);
  Bytes packets;
  ASSERT_TRUE(vztest::read_file(raw, packets));

  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  ASSERT_EQ(pgst_total_astreams(h.file), 1);
  EXPECT_EQ(h.file->atrack[0]->pid, 0xA0);
  EXPECT_STREQ(pgst_audio_format(h.file, 0), "PCM");
  Bytes frames = pgsttest::drain(h.file->atrack[0]->demuxer);

  std::istringstream lines(sizes);
  // "in" walks ffmpeg's packets and "out" our frames. A packet of 2013 bytes loses its 3-byte
  // header and gains 20, so its frame takes 2030 bytes, the size plus 17.
  size_t in = 0, out = 0;
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    size_t size = (size_t)atoi(line.c_str());
    ASSERT_LE(in + size, packets.size());
    ASSERT_LE(out + PGST_LPCM_HEADER, frames.size());
    // Four marker bytes come first, then four 32-bit integers in host byte order: rate, bits,
    // channels and the frame's length with its header. They are copied out because the offset need
    // not be aligned.
    int32_t header[4];
    memcpy(header, frames.data() + out + 4, sizeof(header));
    EXPECT_EQ(Bytes(frames.begin() + (long)out, frames.begin() + (long)out + 4),
              (Bytes{0x7F, 0x7F, 0x80, 0x7F}));
    EXPECT_EQ(header[0], 48000);
    EXPECT_EQ(header[1], 16);
    EXPECT_EQ(header[2], 2);
    // Fatal, unlike the checks before it, because the step to the next frame relies on this
    // length.
    ASSERT_EQ(header[3], (int32_t)(size + 17)) << "packet " << count;
    ASSERT_LE(out + size + 17, frames.size());
    EXPECT_TRUE(std::equal(packets.begin() + (long)in + 3,
                           packets.begin() + (long)(in + size),
                           frames.begin() + (long)out + PGST_LPCM_HEADER))
        << "packet " << count;
    in += size;
    out += size + 17;
    count++;
  }
  // Keeps an empty or very short packet list from passing; the two checks after it require that
  // neither side has bytes left over.
  EXPECT_GT(count, 5);
  EXPECT_EQ(in, packets.size());
  EXPECT_EQ(out, frames.size());
}

// googletest accepts just letters, digits and underscores in these names, so "broadcast.ts"
// becomes "broadcast_ts".
std::string source_name(const ::testing::TestParamInfo<Source> &info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), '.', '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Sources, FfmpegSource, ::testing::ValuesIn(kSources),
                         source_name);

}  // namespace
