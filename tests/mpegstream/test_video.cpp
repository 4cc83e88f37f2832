// MPEG video decoding of streams made by ffmpeg and mpeg2enc, compared frame
// by frame with ffmpeg's own decode of the same file.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using pgsttest::Bytes;
using pgsttest::Handle;

namespace {

// One decoded frame as three tightly packed planes of the visible size.
struct Frame {
  // Cb is in u and Cr in v. Rows follow each other without padding, so row r of y starts at r *
  // width.
  Bytes y, u, v;
};

// The defaults mark a file that could not be read: zero sizes and no frames make the size and
// count checks in the tests fail.
struct Decoded {
  int width = 0, height = 0, chroma_w = 0, chroma_h = 0;
  int colormodel = -1;
  long total_frames = -1;
  std::vector<Frame> frames;
};

// Reads every frame of track 0 through the pointer read.
Decoded decode_all(const std::string &path, int cpus = 1) {
  Decoded out;
  Handle h(path);
  EXPECT_NE(h.file, nullptr) << path;
  // This function returns a value, so a fatal ASSERT cannot be used here; an empty result is
  // returned instead and the caller's checks stop the test.
  if (!h.file || !pgst_has_video(h.file)) return out;
  // Set before the first read below, since a new count takes effect at the next picture.
  pgst_set_cpus(h.file, cpus);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  out.colormodel = pgst_colormodel(h.file, 0);
  out.total_frames = pgst_video_frames(h.file, 0);
  out.width = pgst_video_width(h.file, 0);
  out.height = pgst_video_height(h.file, 0);
  // Format 1 is 4:2:0 with half the chroma rows; otherwise the rows are kept, as in 4:2:2. A
  // 128x96 picture has chroma planes of 64x48 or 64x96.
  int e = v->chroma_format == 1 ? 2 : 1;
  out.chroma_w = out.width / 2;
  out.chroma_h = out.height / e;
  // The bound ends the loop even if the reader never reports the end.
  for (int n = 0; n < 10000; n++) {
    char *y, *u, *p;
    if (pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0)) break;
    if (!y) break;
    Frame f;
    // The decoder's rows lie coded_width bytes apart, which may be more than the visible width, so
    // each row is copied on its own and the padding is left out.
    for (int r = 0; r < out.height; r++)
      f.y.insert(f.y.end(), y + (size_t)r * v->coded_width,
                 y + (size_t)r * v->coded_width + out.width);
    for (int r = 0; r < out.chroma_h; r++) {
      f.u.insert(f.u.end(), u + (size_t)r * v->chroma_width,
                 u + (size_t)r * v->chroma_width + out.chroma_w);
      f.v.insert(f.v.end(), p + (size_t)r * v->chroma_width,
                 p + (size_t)r * v->chroma_width + out.chroma_w);
    }
    out.frames.push_back(std::move(f));
  }
  return out;
}

// Compares the first n bytes, so both buffers must hold that many. If every byte is off by one the
// result is about 48.1 dB, if off by two about 42.1.
double psnr(const Bytes &a, const uint8_t *b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; i++) {
    double d = (double)a[i] - b[i];
    sum += d * d;
  }
  // Equal data would divide by zero below; 99 lies above every limit used here.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * (double)n / sum);
}

// One encoder run and how its decode is judged. make is a printf format with a single %s for the
// quoted output path, so a literal percent sign in it would have to be doubled.
struct Stream {
  // Also picks a check: names with .m1v or .m2v have their reported frame total compared, unless
  // display_rate is set.
  const char *name;
  // Makes "%s" in the fixture folder.
  const char *make;
  // Used twice: as the format ffmpeg writes the reference in, and to choose the colour model
  // expected of the decoder.
  const char *pix_fmt;
  // Lowest PSNR in dB that each plane must reach. 45 allows a mean squared error of about 2.1, 40
  // about 6.5.
  double min_psnr;
  // Repeated fields make repeated frames: compare with ffmpeg's output at
  // the display rate rather than with each decoded frame once.
  bool display_rate = false;
};

// 0.48 s at 25 frames a second gives 12 frames. The trailing space matters, because the encoder
// options are joined on as a string literal.
#define SRC "ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -t 0.48 "
// 0.64 s at 25 frames a second gives 16 frames, the count the thread tests expect.
#define SRC_MOVING \
  "ffmpeg -v error -y -f lavfi -i testsrc2=size=128x96:rate=25 -t 0.64 "
// Ends in a pipe, so the entry must go on with a command that reads YUV4MPEG from standard input.
// setfield only marks the frames as top field first.
#define Y4M_INTERLACED                                                        \
  "ffmpeg -v error -y -f lavfi -i testsrc2=size=176x128:rate=25 -t 0.48 -vf " \
  "setfield=tff "                                                             \
  "-pix_fmt yuv420p -f yuv4mpegpipe - | "
// Film rate, about 12 pictures in half a second; the pulldown entry lets mpeg2enc add the repeated
// fields.
#define Y4M_FILM                                                             \
  "ffmpeg -v error -y -f lavfi -i testsrc2=size=176x128:rate=24000/1001 -t " \
  "0.5 "                                                                     \
  "-pix_fmt yuv420p -f yuv4mpegpipe - | "

// Entries with intra pictures alone must reach 45 dB, those with predicted pictures 40. Both field
// orders occur, and the .mpg and .ts entries take the video through the demultiplexer as well.
const Stream kStreams[] = {
    {"intra1.m1v", SRC "-c:v mpeg1video -g 1 -q:v 2 -f mpeg1video %s",
     "yuv420p", 45},
    {"intra2.m2v", SRC "-c:v mpeg2video -g 1 -q:v 2 -f mpeg2video %s",
     "yuv420p", 45},
    {"intra422.m2v",
     SRC "-c:v mpeg2video -g 1 -q:v 2 -pix_fmt yuv422p -f mpeg2video %s",
     "yuv422p", 45},
    {"intra_alt.m2v",
     SRC "-c:v mpeg2video -g 1 -q:v 2 -intra_vlc 1 -alternate_scan 1 "
         "-non_linear_quant 1 "
         "-qmax 28 -dc 10 -f mpeg2video %s",
     "yuv420p", 45},
    {"ibbp1.m1v",
     SRC_MOVING "-c:v mpeg1video -g 12 -bf 2 -q:v 3 -f mpeg1video %s",
     "yuv420p", 40},
    {"ibbp2.m2v",
     SRC_MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video %s",
     "yuv420p", 40},
    {"ibbp422.m2v",
     SRC_MOVING
     "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -pix_fmt yuv422p -f mpeg2video %s",
     "yuv422p", 40},
    {"interlaced.m2v",
     SRC_MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 1 "
                "-f mpeg2video %s",
     "yuv420p", 40},
    {"interlaced422.mpg",
     SRC_MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 0 "
                "-pix_fmt yuv422p "
                "-f vob %s",
     "yuv422p", 40},
    {"program1.mpg", SRC_MOVING "-c:v mpeg1video -g 12 -bf 2 -q:v 3 -f mpeg %s",
     "yuv420p", 40},
    {"transport.ts",
     SRC_MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpegts %s", "yuv420p",
     40},
    {"frames_mpeg2enc.m2v",
     Y4M_INTERLACED "mpeg2enc -v 0 -f 3 -b 3000 -q 4 -I 1 -o %s", "yuv420p",
     40},
    // no B pictures: P pictures may predict with dual prime
    {"dual_prime.m2v",
     Y4M_INTERLACED "mpeg2enc -v 0 -f 3 -b 3000 -q 4 -I 1 -R 0 -o %s",
     "yuv420p", 40},
    {"pulldown.m2v",
     Y4M_FILM "mpeg2enc -v 0 -f 3 -b 3000 -q 4 -I 0 -p -F 4 -o %s", "yuv420p",
     40, true},
};

class VideoStream : public ::testing::TestWithParam<Stream> {
 protected:
  vztest::TempDir dir;
  std::string path;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    // Needed only by the entries whose command names it.
    if (strstr(GetParam().make, "mpeg2enc")) VZ_REQUIRE_PROGRAM("mpeg2enc");
    path = dir.file(GetParam().name);
    char cmd[2048];
    // The path is quoted before it goes into the command, since a shell runs the result.
    snprintf(cmd, sizeof(cmd), GetParam().make,
             vztest::shell_quote(path).c_str());
    // Runs inside the temporary directory, so anything the encoders write without a path lands
    // there.
    ASSERT_EQ(vztest::run_command("cd " + vztest::shell_quote(dir.path()) +
                                  " && " + cmd),
              0)
        << cmd;
  }

  // ffmpeg's decode: every decoded frame once, in display order.
  Bytes reference(bool display_rate) {
    // A second call overwrites this file, which is fine because the first result has already been
    // read into memory.
    std::string raw = dir.file("reference.yuv");
    // Without passthrough ffmpeg keeps a constant output rate and repeats frames to fill it, which
    // is what the display-rate count needs.
    std::string cmd = "ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                      (display_rate ? "" : " -fps_mode passthrough") +
                      " -f rawvideo -pix_fmt " + GetParam().pix_fmt + " " +
                      vztest::shell_quote(raw);
    EXPECT_EQ(vztest::run_command(cmd), 0) << cmd;
    Bytes data;
    EXPECT_TRUE(vztest::read_file(raw, data));
    return data;
  }
};

// PSNR of the three planes of F against the frame at R, the lowest of them.
double frame_psnr(const Frame &f, const uint8_t *r, size_t luma,
                  size_t chroma) {
  // The raw frame holds Y, Cb and Cr one after the other. For 128x96 in 4:2:0 they start at 0,
  // 12288 and 15360.
  double y = psnr(f.y, r, luma), u = psnr(f.u, r + luma, chroma),
         v = psnr(f.v, r + luma + chroma, chroma);
  return std::min(y, std::min(u, v));
}

TEST_P(VideoStream, MatchesFfmpegFrameByFrame) {
  Decoded ours = decode_all(path);
  // Stops here if the file did not open, before the sizes are used as divisors.
  ASSERT_GT(ours.width, 0);
  Bytes ref = reference(GetParam().display_rate);
  size_t luma = (size_t)ours.width * ours.height;
  size_t chroma = (size_t)ours.chroma_w * ours.chroma_h;
  size_t frame_bytes = luma + 2 * chroma;
  ASSERT_GT(ref.size(), 0u);
  // A remainder would mean that the two decoders disagree on picture size or chroma format, and
  // every later offset would be wrong.
  ASSERT_EQ(ref.size() % frame_bytes, 0u);
  ASSERT_EQ(ours.frames.size(), ref.size() / frame_bytes);
  // strcmp gives nonzero for a different string, so the first choice is the one for anything but
  // yuv422p.
  EXPECT_EQ(ours.colormodel, strcmp(GetParam().pix_fmt, "yuv422p")
                                 ? PGST_YUV420P
                                 : PGST_YUV422P);
  // an elementary stream counts its frames from its GOP time codes, which
  // count pictures, not the frames that repeated fields add
  if ((strstr(GetParam().name, ".m1v") || strstr(GetParam().name, ".m2v")) &&
      !GetParam().display_rate) {
    EXPECT_EQ(ours.total_frames, (long)ours.frames.size());
  }
  if (GetParam().display_rate) {
    // ffmpeg spreads the repeats by time stamp, so only the count is
    // compared at the display rate; each frame must be a decoded picture,
    // all of them shown, in their order.
    Bytes coded = reference(false);
    size_t pictures = coded.size() / frame_bytes;
    // Never moves back, and stays put after a match so that a repeated frame can match the same
    // picture again. Pictures A B C shown as A A B C C give 0, 0, 1, 2, 2.
    size_t at = 0;
    for (size_t i = 0; i < ours.frames.size(); i++) {
      while (at < pictures &&
             frame_psnr(ours.frames[i], coded.data() + at * frame_bytes, luma,
                        chroma) < GetParam().min_psnr)
        at++;
      // Fatal, because at has run past the last picture and no later frame could match.
      ASSERT_LT(at, pictures)
          << "frame " << i << " is no decoded picture in order";
    }
    // The last frame shown must be the last picture decoded.
    EXPECT_EQ(at, pictures - 1);
    return;
  }
  for (size_t i = 0; i < ours.frames.size(); i++) {
    const uint8_t *r = ref.data() + i * frame_bytes;
    const Frame &f = ours.frames[i];
    // Each plane is checked on its own so that a failure names the plane. EXPECT lets the loop go
    // on and report every bad frame.
    EXPECT_GE(psnr(f.y, r, luma), GetParam().min_psnr) << "Y of frame " << i;
    EXPECT_GE(psnr(f.u, r + luma, chroma), GetParam().min_psnr)
        << "Cb of frame " << i;
    EXPECT_GE(psnr(f.v, r + luma + chroma, chroma), GetParam().min_psnr)
        << "Cr of frame " << i;
  }
}

// Slices are taken by whichever thread is free: the pictures must not
// depend on how many there are.
TEST(VideoThreads, OneAndEightSliceThreadsGiveTheSameFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("threads.m2v");
  ASSERT_EQ(
      vztest::run_command(
          SRC_MOVING "-c:v mpeg2video -g 6 -bf 2 -q:v 4 -flags +ildct+ilme "
                     "-f mpeg2video " +
          vztest::shell_quote(path)),
      0);
  // Both decodes are kept whole, so the planes can be compared after the two files are closed.
  Decoded one = decode_all(path, 1), eight = decode_all(path, 8);
  // A fixed count, so that two empty results cannot pass as equal.
  ASSERT_EQ(one.frames.size(), 16u);
  ASSERT_EQ(eight.frames.size(), one.frames.size());
  for (size_t i = 0; i < one.frames.size(); i++) {
    // Compared inside EXPECT_TRUE so that a failure does not print whole planes.
    EXPECT_TRUE(one.frames[i].y == eight.frames[i].y) << "frame " << i;
    EXPECT_TRUE(one.frames[i].u == eight.frames[i].u) << "frame " << i;
    EXPECT_TRUE(one.frames[i].v == eight.frames[i].v) << "frame " << i;
  }
}

// Reads spaced further apart than the slice threads keep looking for work
// put them to sleep between pictures; each picture must wake them, and the
// frames must be those of one thread. A second reader on the same file
// reads at full speed alongside, with threads of its own.
TEST(VideoThreads, ThreadsThatSleptBetweenPicturesDecodeTheSameFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("sleep.m2v");
  ASSERT_EQ(vztest::run_command(SRC_MOVING "-c:v mpeg2video -g 6 -bf 2 -q:v 4 "
                                           "-f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  // The single-threaded decode both readers are measured against.
  Decoded one = decode_all(path, 1);
  ASSERT_EQ(one.frames.size(), 16u);
  // Two handles on one path, each with its own position and its own decoder.
  Handle slow(path), fast(path);
  ASSERT_NE(slow.file, nullptr);
  ASSERT_NE(fast.file, nullptr);
  pgst_set_cpus(slow.file, 4);
  pgst_set_cpus(fast.file, 3);
  // Its coded_width serves for the rows of both readers, since they read the same stream.
  pgstvideo_t *v = slow.file->vtrack[0]->video;
  for (size_t i = 0; i < one.frames.size(); i++) {
    char *y, *u, *p, *fy, *fu, *fp;
    ASSERT_EQ(pgst_read_yuvframe_ptr(fast.file, &fy, &fu, &fp, 0), 0);
    // 3 ms between one picture of the slow reader and its next, on top of the fast reader's
    // decode.
    usleep(3000);
    ASSERT_EQ(pgst_read_yuvframe_ptr(slow.file, &y, &u, &p, 0), 0) << i;
    ASSERT_NE(y, nullptr);
    for (int r = 0; r < one.height; r++) {
      // Rows are compared one by one: the decoder's are coded_width apart, the stored ones exactly
      // width.
      ASSERT_EQ(memcmp(y + (size_t)r * v->coded_width,
                       one.frames[i].y.data() + (size_t)r * one.width,
                       (size_t)one.width),
                0)
          << "frame " << i << " row " << r;
      ASSERT_EQ(memcmp(fy + (size_t)r * v->coded_width,
                       one.frames[i].y.data() + (size_t)r * one.width,
                       (size_t)one.width),
                0)
          << "frame " << i << " row " << r << " of the fast reader";
    }
  }
}

// The single-lookup code readers against the plain ones over whole
// streams: MPEG-1, interlaced 4:2:2, the intra table with the alternate
// scan and the non-linear quantiser, and a fine quantiser that leaves many
// long codes and escapes.
TEST(VideoFastPaths, PlainAndFastCodeReadersGiveTheSameFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const char *const kinds[] = {
      "-c:v mpeg1video -g 12 -bf 2 -q:v 3 -f mpeg1video",
      "-c:v mpeg2video -g 6 -bf 2 -q:v 4 -flags +ildct+ilme -pix_fmt yuv422p "
      "-f mpeg2video",
      "-c:v mpeg2video -g 6 -bf 2 -q:v 3 -qmax 28 -intra_vlc 1 "
      "-alternate_scan 1 -non_linear_quant 1 -f mpeg2video",
      "-c:v mpeg2video -g 6 -bf 2 -q:v 1 -qmin 1 -f mpeg2video",
  };
  vztest::TempDir dir;
  for (const char *kind : kinds) {
    // The same name for each kind; the -y in SRC_MOVING lets ffmpeg overwrite it.
    std::string path = dir.file("fast.mpv");
    ASSERT_EQ(vztest::run_command(SRC_MOVING + std::string(kind) + " " +
                                  vztest::shell_quote(path)),
              0)
        << kind;
    // The switch takes no file, so it holds for the whole process. It is set before the file is
    // opened, and put back to 0 before any fatal check can leave the test.
    pgst_set_plain(1);
    Decoded plain = decode_all(path);
    pgst_set_plain(0);
    Decoded fast = decode_all(path);
    // The source has 16 frames; a decode that stopped early on both paths would otherwise compare
    // equal.
    ASSERT_GT(plain.frames.size(), 10u) << kind;
    ASSERT_EQ(fast.frames.size(), plain.frames.size()) << kind;
    for (size_t i = 0; i < plain.frames.size(); i++) {
      EXPECT_TRUE(plain.frames[i].y == fast.frames[i].y)
          << kind << " frame " << i;
      EXPECT_TRUE(plain.frames[i].u == fast.frames[i].u)
          << kind << " frame " << i;
      EXPECT_TRUE(plain.frames[i].v == fast.frames[i].v)
          << kind << " frame " << i;
    }
  }
}

TEST(VideoThreads, ChangingTheCpuCountRecreatesTheThreadsAtTheNextPicture) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  // The decoder keeps to the processors the process may use: ask for no
  // more than those.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  // With six processors allowed this asks for 4, with three for 3.
  const int cpus = std::min(4, CPU_COUNT(&allowed));
  // With a single processor the count would be 1 before and after, and nothing could be seen to
  // change.
  if (cpus < 2) GTEST_SKIP() << "needs two processors";
  vztest::TempDir dir;
  std::string path = dir.file("cpus.m2v");
  ASSERT_EQ(vztest::run_command(SRC "-c:v mpeg2video -g 1 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  char *y, *u, *p;
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  // No count has been set on this handle yet, so one slice decoder does the work.
  EXPECT_EQ(v->slice_decoder_count, 1);
  pgst_set_cpus(h.file, cpus);
  // Setting the count only records it. The decoders in use stay as they are until the next picture
  // is read.
  EXPECT_EQ(v->slice_decoder_count, 1);
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  EXPECT_EQ(v->slice_decoder_count, cpus);
}

// No more slice threads than the processors the process may run on: more
// would only wait on each other.
TEST(VideoThreads, ThreadsFollowTheAffinityMask) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "needs two processors";
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the two lowest processors of the saved mask: from 0, 2 and 5 it picks 0 and 2.
  // Processors outside the mask are never chosen, since the process may not be allowed to use
  // them.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; cpu++)
    if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &two), taken++;
  vztest::TempDir dir;
  std::string path = dir.file("affinity.m2v");
  ASSERT_EQ(vztest::run_command(SRC "-c:v mpeg2video -g 1 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  char *y, *u, *p;
  // Narrowed before the count is set and the picture read, so the limit is in force whenever the
  // decoder looks. An id of 0 means the calling thread.
  ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
  pgst_set_cpus(h.file, 8);
  // Results are kept in variables and checked later, because a fatal check here would leave the
  // test with the mask still narrowed.
  int read = pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0);
  int decoders = v->slice_decoder_count;
  // Restored before the first check, so later tests in this process get all their processors back.
  sched_setaffinity(0, sizeof(saved), &saved);
  ASSERT_EQ(read, 0);
  // Eight were asked for and two are allowed.
  EXPECT_EQ(decoders, 2);
}

// The copying read crops each frame into the caller's planes, chroma rows
// half a row span apart.
TEST(VideoReads, YuvCopiesAreCropsOfFfmpegsFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("crop.m2v"), raw = dir.file("crop.yuv");
  ASSERT_EQ(vztest::run_command(
                SRC_MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video " +
                vztest::shell_quote(path)),
            0);
  ASSERT_EQ(vztest::run_command(
                "ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                " -f rawvideo -pix_fmt yuv420p " + vztest::shell_quote(raw)),
            0);
  Bytes ref;
  ASSERT_TRUE(vztest::read_file(raw, ref));
  // The crop offsets and sizes are even, so they halve exactly for chroma: 32x20 samples from (8,
  // 4). span is wider than w, so a reader that packed its rows by width would be caught.
  const int W = 128, H = 96, x0 = 16, y0 = 8, w = 64, h = 40, span = 80;
  // 4:2:0 has half as many chroma bytes as luma bytes: 128 * 96 * 3 / 2 = 18432.
  const size_t frame_bytes = W * H * 3 / 2;
  Handle handle(path);
  ASSERT_NE(handle.file, nullptr);
  // Must come before the reads, which place their rows by it.
  pgst_set_rowspan(handle.file, span, 0);
  size_t frames = 0;
  for (; frames < 100; frames++) {
    // 80 * 40 = 3200 bytes for luma and 40 * 20 = 800 for each chroma plane, zeroed afresh for
    // every frame so nothing is left over from the last one.
    Bytes y(span * h, 0), u(span / 2 * h / 2, 0), v(span / 2 * h / 2, 0);
    if (pgst_read_yuvframe(handle.file, (char *)y.data(), (char *)u.data(),
                           (char *)v.data(), x0, y0, w, h, 0))
      break;
    // Checked before r is formed, so an extra frame ends the test instead of reading past the
    // reference.
    ASSERT_LE((frames + 1) * frame_bytes, ref.size());
    const uint8_t *r = ref.data() + frames * frame_bytes;
    Bytes ours_y, theirs_y, ours_u, theirs_u;
    for (int row = 0; row < h; row++) {
      // Only the w bytes the crop fills are taken; the other 16 of each span are left out.
      ours_y.insert(ours_y.end(), y.begin() + row * span,
                    y.begin() + row * span + w);
      theirs_y.insert(theirs_y.end(), r + (y0 + row) * W + x0,
                      r + (y0 + row) * W + x0 + w);
    }
    for (int row = 0; row < h / 2; row++) {
      ours_u.insert(ours_u.end(), u.begin() + row * span / 2,
                    u.begin() + row * span / 2 + w / 2);
      // Cb follows the luma plane in rows of 64. The first row starts at 12288 + 4 * 64 + 8 =
      // 12552.
      const uint8_t *cb = r + W * H + (y0 / 2 + row) * (W / 2) + x0 / 2;
      theirs_u.insert(theirs_u.end(), cb, cb + w / 2);
    }
    EXPECT_GE(psnr(ours_y, theirs_y.data(), theirs_y.size()), 40)
        << "frame " << frames;
    EXPECT_GE(psnr(ours_u, theirs_u.data(), theirs_u.size()), 40)
        << "frame " << frames;
  }
  // The loop also ends on a failed read, so the count shows that every reference frame was
  // delivered.
  EXPECT_EQ(frames, ref.size() / frame_bytes);
}

// Zero bits in the middle of the second slice of the first picture end that
// slice; the picture's other slices, and the other pictures, decode as in
// the undamaged stream.
TEST(VideoErrors, ADamagedSliceLeavesTheRestOfThePicture) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string clean = dir.file("clean.m2v"), damaged = dir.file("damaged.m2v");
  ASSERT_EQ(
      vztest::run_command(SRC "-c:v mpeg2video -g 1 -q:v 2 -f mpeg2video " +
                          vztest::shell_quote(clean)),
      0);
  Bytes data;
  ASSERT_TRUE(vztest::read_file(clean, data));
  size_t second = 0;
  // Looks for the start code 00 00 01 02, the slice at vertical position 2. The search stops at
  // the first hit, which belongs to the first picture.
  for (size_t i = 0; i + 3 < data.size() && !second; i++)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 &&
        data[i + 3] == 0x02)
      second = i;
  // 0 stands for not found. It cannot be a real place, because a sequence header opens the stream.
  ASSERT_GT(second, 0u);
  // Starts 12 bytes in, well behind the four-byte start code, so the slice is still found and
  // begins to decode.
  for (size_t i = second + 12; i < second + 15; i++) data[i] = 0;
  // Ends the run of zeros with a byte other than 1, so that the zeros cannot become a new start
  // code together with the data behind them.
  data[second + 15] = 0x80;
  ASSERT_TRUE(vztest::write_file(damaged, data.data(), data.size()));

  Decoded good = decode_all(clean), bad = decode_all(damaged);
  ASSERT_EQ(bad.frames.size(), good.frames.size());
  ASSERT_GE(good.frames.size(), 2u);
  const Bytes &a = good.frames[0].y, &b = bad.frames[0].y;
  for (int row = 0; row < 64; row++) {
    bool same = std::equal(a.begin() + row * 96, a.begin() + row * 96 + 96,
                           b.begin() + row * 96);
    if (row < 16 || row >= 32) {
      EXPECT_TRUE(same) << "row " << row;
    }
  }
  // Some difference is required, or the damage had no effect and the checks above prove nothing.
  EXPECT_FALSE(std::equal(a.begin() + 16 * 96, a.begin() + 32 * 96,
                          b.begin() + 16 * 96));
  // With -g 1 every picture is coded on its own, so no later one can take the damage over by
  // prediction.
  for (size_t i = 1; i < good.frames.size(); i++)
    EXPECT_TRUE(good.frames[i].y == bad.frames[i].y);
}

TEST(VideoReads, TheFrameJustReadIsDeliveredAgainWithoutDecoding) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("again.m2v");
  ASSERT_EQ(
      vztest::run_command(SRC "-c:v mpeg2video -g 6 -bf 2 -f mpeg2video " +
                          vztest::shell_quote(path)),
      0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  char *y0, *u0, *p0, *y, *u, *p;
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y0, &u0, &p0, 0), 0);
  // The second read makes y0 point at frame 1, the one asked for again below.
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y0, &u0, &p0, 0), 0);
  // One copy is enough: 96 is a multiple of 16, so the coded rows are no wider than the visible
  // ones.
  Bytes first(y0, y0 + 96 * 64);
  int64_t position = pgstdemux_tell_byte(h.file->vtrack[0]->demuxer);
  pgst_set_frame(h.file, 1, 0);
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  // The same pointer, and below an unmoved demultiplexer, show that the frame was handed out again
  // and not decoded anew.
  EXPECT_EQ(y, y0);
  EXPECT_TRUE(Bytes(y, y + 96 * 64) == first);
  EXPECT_EQ(pgstdemux_tell_byte(h.file->vtrack[0]->demuxer), position);
  // Delivering frame 1 again still leaves frame 2 as the next.
  EXPECT_EQ(v->next_frame, 2);
  // an RGB read of it too
  std::vector<unsigned char> rgb(96 * 64 * 3);
  std::vector<unsigned char *> rows(64);
  // pgst_read_frame takes one pointer per row; with three bytes a pixel the rows are 288 bytes
  // apart.
  for (int i = 0; i < 64; i++) rows[(size_t)i] = rgb.data() + i * 96 * 3;
  pgst_set_frame(h.file, 1, 0);
  ASSERT_EQ(pgst_read_frame(h.file, rows.data(), 0, 0, 96, 64, 96, 64,
                            PGST_RGB888, 0),
            0);
  EXPECT_EQ(v->next_frame, 2);
  // Red worked out by hand in 16.16 fixed point: luma times 65536 plus the table entry for Cr,
  // shifted down and held to 0..255. The mask is needed because p0 points to char, which may be
  // signed.
  EXPECT_EQ(rgb[0],
            std::min(255, std::max(0, (int)((first[0] * 65536 +
                                             v->cr_to_red[p0[0] & 0xFF]) >>
                                            16))));
}

TEST(VideoReads, ByteSeekToTheStartReturnsTheFirstFrameNext) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("start.m2v");
  ASSERT_EQ(vztest::run_command(SRC_MOVING
                                "-c:v mpeg2video -g 6 -bf 2 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  char *y, *u, *p;
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  Bytes first(y, y + 128 * 96);
  // Leaves y at the fifth frame.
  for (int i = 0; i < 4; i++)
    ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  // The picture must have changed by now, or the comparison after the seek would pass without a
  // seek.
  EXPECT_FALSE(Bytes(y, y + 128 * 96) == first);
  pgst_seek_byte(h.file, 0);
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  EXPECT_TRUE(Bytes(y, y + 128 * 96) == first);
}

TEST(VideoReads, StepBackAtTheStartDoesNothing) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("back.m2v");
  ASSERT_EQ(vztest::run_command(SRC "-c:v mpeg2video -g 1 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgst_demuxer_t *d = h.file->vtrack[0]->demuxer;
  // Opening the file has already read from the stream, so the position is set to 0 explicitly.
  pgstdemux_seek_byte(d, 0);
  // 1 reports that there was nothing to step back to; a step that succeeds returns 0.
  EXPECT_EQ(pgst_previous_frame(h.file, 0), 1);
  EXPECT_EQ(pgstdemux_tell_byte(d), 0);
}

// Stepping back from the end of the data lands on the pictures before it:
// the next read gives one of the stream's last frames again.
TEST(VideoReads, StepBackFromTheEndGivesAnEarlierFrame) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("back.m2v");
  // With -g 1 every frame is an intra picture, so decoding can begin at whichever one the step
  // lands on.
  ASSERT_EQ(vztest::run_command("ffmpeg -v error -y -f lavfi -i "
                                "testsrc=size=96x64:rate=25 -frames:v 60 "
                                "-c:v mpeg2video -g 1 -q:v 2 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Decoded all = decode_all(path);
  ASSERT_EQ(all.frames.size(), 60u);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  char *y, *u, *p;
  // Reads all 60 frames, so the step starts from the end of the data.
  for (int i = 0; i < 60; i++)
    ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  ASSERT_EQ(pgst_previous_frame(h.file, 0), 0);
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  Bytes got(y, y + 96 * 64);
  // Stays -1 if the frame equals none of the 60, which fails the lower bound below. If several are
  // equal the last one counts.
  int match = -1;
  for (int i = 0; i < 60; i++)
    if (all.frames[(size_t)i].y == got) match = i;
  // The step need not land on one exact frame; any of the last 20 will do.
  EXPECT_GE(match, 40);
  EXPECT_LT(match, 60);
}

// Reads that ran into the end of the data leave the demultiplexer's error
// set; a rewind starts the stream afresh, so the search for the sequence
// header that begins the next decode finds it at the start.
TEST(VideoReads, ARewindAfterTheEndReadsFromTheStartAgain) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("rewind.m2v");
  ASSERT_EQ(vztest::run_command(SRC "-c:v mpeg2video -g 1 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  pgst_demuxer_t *d = v->vstream->demuxer;
  // Every picture code after the first frame the opening decoded, then a
  // read past the last byte.
  int pictures = 0;
  // next_code returns 0 when it finds the picture start code 0x100 and leaves it unread. Taking
  // its 32 bits moves the search on; without that the same code would be found each time. The
  // bound of 100 ends the loop in any case.
  while (pictures < 100 && !pgstvideo_next_code(v->vstream, 0x100)) {
    pgstbits_getbits(v->vstream, 32);
    pictures++;
  }
  ASSERT_GT(pictures, 5);
  // Asks for bits beyond the end, so that the error the rewind has to clear is certain to be set.
  pgstbits_getbits(v->vstream, 32);
  ASSERT_NE(d->error_flag, 0) << "the end was reached without an error";
  // Rewinds the stream and then resets the bit reader, both before the error flag is looked at.
  ASSERT_EQ(pgst_rewind_video(v), 0);
  pgstbits_reset(v->vstream);
  EXPECT_EQ(d->error_flag, 0);
  ASSERT_EQ(pgstvideo_next_code(v->vstream, 0x1B3), 0);
  // tell_byte gives the end of the loaded packet. Less its size and plus the place reached in it,
  // that is the read position, and 4 less is where the code just found begins: byte 0.
  EXPECT_EQ(pgstdemux_tell_byte(d) - d->data_size + d->data_position - 4, 0);
}

TEST(VideoReads, FrameSeekWithoutATableOfContentsSaysSoAndReadsOn) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("notoc.m2v");
  ASSERT_EQ(vztest::run_command(SRC "-c:v mpeg2video -g 1 -f mpeg2video " +
                                vztest::shell_quote(path)),
            0);
  Decoded all = decode_all(path);
  ASSERT_GE(all.frames.size(), 4u);
  Handle h(path);
  ASSERT_NE(h.file, nullptr);
  char *y, *u, *p;
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  // Frame 1 would be next in order; 3 asks for a real seek. The call succeeds quietly, and the
  // message comes with the read after it.
  pgst_set_frame(h.file, 3, 0);
  // Capturing starts just before the read, so the text looked for below must come from that read.
  testing::internal::CaptureStderr();
  ASSERT_EQ(pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0), 0);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      said.find(
          "pgstvideo_seek: frame accurate seeking without a table of contents"),
      std::string::npos);
  // Frame 1 and not 3: the seek is not carried out, and reading goes on where it was.
  EXPECT_TRUE(Bytes(y, y + 96 * 64) ==
              Bytes(all.frames[1].y.begin(), all.frames[1].y.end()));
}

INSTANTIATE_TEST_SUITE_P(Streams, VideoStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream> &info) {
                           // Test names may hold only letters, digits and underscores, so
                           // intra1.m1v becomes intra1_m1v. Names in kStreams must still differ
                           // after this change. The cast keeps a negative char out of isalnum,
                           // which is not defined for one.
                           std::string n = info.param.name;
                           for (char &c : n)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return n;
                         });

}  // namespace
