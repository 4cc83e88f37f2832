// The video decoder's pixel kernels in their vector and plain forms: the
// half-sample predictions, the inverse transform and the residual add must
// give the same bytes either way, alone and over whole ffmpeg-made streams.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstslice.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using pgsttest::Bytes;
using pgsttest::Handle;

namespace {

// Runs the kernels in their vector form unless told otherwise, and leaves
// the library so whatever a test does.
class Kernels : public ::testing::Test {
 protected:
  void TearDown() override { pgst_set_plain(0); }
};

struct PredictCase {
  int w, h;
  int lx, lx2;  // in plane widths: the row below, the next row
};

// Every width with the heights and row layouts the decoder asks for: frame
// rows, one field of a frame, fields of a field picture, both fields as one.
const PredictCase kPredictCases[] = {
    {16, 8, 1, 2}, {16, 8, 2, 2}, {16, 16, 2, 2}, {16, 16, 1, 1}, {8, 4, 1, 2},
    {8, 8, 2, 2},  {8, 8, 1, 1},  {8, 16, 1, 2},  {8, 4, 2, 2},   {16, 4, 1, 2},
};

TEST_F(Kernels, EveryPredictionMatchesThePlainLoop) {
  const int W = 64, H = 80;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes plane(W * H);
  for (const PredictCase &c : kPredictCases)
    for (int xh = 0; xh < 2; xh++)
      for (int yh = 0; yh < 2; yh++)
        for (int avg = 0; avg < 2; avg++)
          for (int trial = 0; trial < 4; trial++) {
            // the last trial is all 255: the four-sample sum at its largest
            for (auto &p : plane) p = (uint8_t)(trial == 3 ? 255 : byte(rng));
            Bytes before(W * H);
            for (auto &p : before) p = (uint8_t)(trial == 3 ? 255 : byte(rng));
            const int lx = c.lx * W, lx2 = c.lx2 * W;
            // odd offsets, so that no load is aligned
            const uint8_t *s = plane.data() + 3 + W;
            Bytes fast = before, plain = before;
            pgst_set_plain(0);
            pgstvideo_predict_block(s, fast.data() + 5, lx, lx2, c.w, c.h, xh,
                                    yh, avg);
            pgst_set_plain(1);
            pgstvideo_predict_block(s, plain.data() + 5, lx, lx2, c.w, c.h, xh,
                                    yh, avg);
            ASSERT_TRUE(fast == plain)
                << "w " << c.w << " h " << c.h << " lx " << lx << " lx2 " << lx2
                << " xh " << xh << " yh " << yh << " avg " << avg << " trial "
                << trial;
          }
}

// A small frame picture's decoder with random reference frames: each
// macroblock predicted with vectors that reach past every edge, where the
// sources are clamped, through the vector path and the plain one.
class Reconstruct : public Kernels {
 protected:
  pgst_t file{};
  pgst_vtrack_t track{};
  pgstvideo_t *v = nullptr;

  void make(int chroma_format) {
    v = pgstvideo_allocate_struct(&file, &track);
    v->horizontal_size = 48;
    v->vertical_size = 32;
    v->mpeg2 = 1;
    v->prog_seq = 1;
    v->chroma_format = chroma_format;
    ASSERT_EQ(pgstvideo_initdecoder(v), 0);
    v->pict_struct = PGST_FRAME_PICTURE;
    v->pict_type = PGST_B_TYPE;
    memcpy(v->current_base, v->bframe_buf, sizeof(v->current_base));
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int c = 0; c < 3; c++)
      for (size_t i = 0; i < plane_size(c); i++) {
        v->forward_ref[c][i] = (unsigned char)byte(rng);
        v->backward_ref[c][i] = (unsigned char)byte(rng);
      }
  }
  void TearDown() override {
    if (v) pgstvideo_delete(v);
    Kernels::TearDown();
  }
  size_t plane_size(int c) const {
    return c ? (size_t)v->chroma_width * v->chroma_height
             : (size_t)v->coded_width * v->coded_height;
  }
  // The three planes of the current picture after predicting the
  // macroblock at (BX, BY) over a grey one.
  Bytes predict(int plain, int bx, int by, const pgst_mb_state_t &m) {
    for (int c = 0; c < 3; c++) memset(v->current_base[c], 128, plane_size(c));
    pgst_set_plain(plain);
    pgstvideo_reconstruct(v, bx, by, &m);
    Bytes out;
    for (int c = 0; c < 3; c++)
      out.insert(out.end(), v->current_base[c],
                 v->current_base[c] + plane_size(c));
    return out;
  }
};

TEST_F(Reconstruct, FrameAndFieldPredictionsPastTheEdgesMatchThePlainPath) {
  const int formats[] = {1, 2};
  for (int format : formats) {
    make(format);
    struct Motion {
      int type, types;  // motion type, macroblock type
    };
    const Motion motions[] = {
        {PGST_MC_FRAME, PGST_MB_FORWARD},
        {PGST_MC_FRAME, PGST_MB_FORWARD | PGST_MB_BACKWARD},
        {PGST_MC_FIELD, PGST_MB_FORWARD | PGST_MB_BACKWARD},
    };
    for (const Motion &mo : motions)
      for (int by = 0; by < 32; by += 16)
        for (int bx = 0; bx < 48; bx += 16)
          for (int dy = -40; dy <= 40; dy += 3)
            for (int dx = -36; dx <= 36; dx += 5) {
              pgst_mb_state_t m{};
              m.mb_type = mo.types;
              m.motion_type = mo.type;
              // the backward vector a little off the forward one, both
              // fields from the other field's rows
              m.PMV[0][0][0] = m.PMV[1][0][0] = dx;
              m.PMV[0][0][1] = m.PMV[1][0][1] = dy;
              m.PMV[0][1][0] = m.PMV[1][1][0] = -dx + 1;
              m.PMV[0][1][1] = m.PMV[1][1][1] = dy + 1;
              m.mvfs[0][0] = m.mvfs[0][1] = 1;
              Bytes fast = predict(0, bx, by, m), plain = predict(1, bx, by, m);
              ASSERT_TRUE(fast == plain)
                  << "4:2:" << (format == 1 ? 0 : 2) << " motion " << mo.type
                  << " at " << bx << "," << by << " vector " << dx << "," << dy;
            }
    pgstvideo_delete(v);
    v = nullptr;
  }
}

using Block = std::vector<int16_t>;

// Blocks at and beyond what the coefficient reader lets through: random ones
// in the 12-bit range, full and sparse, any 16-bit values, and the corners.
std::vector<Block> transform_blocks() {
  std::vector<Block> out;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coef(-2048, 2047), any(-32768, 32767),
      small(-20, 20);
  for (int b = 0; b < 3000; b++) {
    Block k(64);
    for (int i = 0; i < 64; i++) {
      switch (b % 4) {
        case 0: k[i] = (int16_t)coef(rng); break;
        case 1: k[i] = (int16_t)(i < 10 ? coef(rng) : 0); break;
        case 2: k[i] = (int16_t)any(rng); break;
        default: k[i] = (int16_t)small(rng); break;
      }
    }
    out.push_back(k);
  }
  const int16_t corners[] = {2047, -2048, 32767, -32768};
  for (int16_t c : corners) {
    out.push_back(Block(64, c));
    Block checker(64), lone(64, 0), dc_only(64, 0);
    for (int i = 0; i < 64; i++)
      checker[i] = (int16_t)(((i >> 3) + i) & 1 ? c : -c - (c < 0));
    out.push_back(checker);
    dc_only[0] = c;
    out.push_back(dc_only);
    for (int at = 1; at < 64; at++) {
      lone.assign(64, 0);
      lone[at] = c;
      out.push_back(lone);
    }
  }
  return out;
}

// The vector forms: the widest the processor has, and 128-bit registers.
const int kVectorForms[] = {0, 2};

TEST_F(Kernels, TransformMatchesThePlainOneToTheBit) {
  for (int form : kVectorForms)
    for (const Block &b : transform_blocks()) {
      Block fast = b, plain = b;
      pgst_set_plain(form);
      pgstvideo_idct_conversion(fast.data());
      pgst_set_plain(1);
      pgstvideo_idct_conversion(plain.data());
      ASSERT_TRUE(fast == plain) << "form " << form << " first coefficients "
                                 << b[0] << " " << b[1] << " " << b[8];
    }
}

// The transform stored over or added to a prediction and clipped, with the
// block in the middle of a wider plane, so that a write past the eight
// columns or rows shows.
TEST_F(Kernels, StoredAndAddedBlocksMatchThePlainOnes) {
  const int stride = 24;
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Block> blocks = transform_blocks();
  for (int form : kVectorForms)
    for (size_t n = 0; n < blocks.size(); n++)
      for (int intra = 0; intra < 2; intra++) {
        Bytes before(stride * 12);
        for (auto &p : before) p = (uint8_t)byte(rng);
        Bytes fast = before, plain = before;
        Block bf = blocks[n], bp = blocks[n];
        pgst_set_plain(form);
        pgstvideo_idct_put(bf.data(), fast.data() + 2 * stride + 7, stride,
                           intra);
        pgst_set_plain(1);
        pgstvideo_idct_put(bp.data(), plain.data() + 2 * stride + 7, stride,
                           intra);
        ASSERT_TRUE(fast == plain)
            << "form " << form << " block " << n << " intra " << intra;
      }
  const int values[] = {-4096, -300, -256, -1, 0, 1, 127, 128, 255, 4095};
  for (int value : values)
    for (int intra = 0; intra < 2; intra++) {
      Bytes before(stride * 12);
      for (auto &p : before) p = (uint8_t)byte(rng);
      Bytes fast = before, plain = before;
      pgst_set_plain(0);
      pgstvideo_flat_put(value, fast.data() + stride + 3, stride, intra);
      pgst_set_plain(1);
      pgstvideo_flat_put(value, plain.data() + stride + 3, stride, intra);
      ASSERT_TRUE(fast == plain) << "value " << value << " intra " << intra;
    }
}

// Every frame of track 0 at its coded size, the three planes one after
// another, decoded on one slice thread.
Bytes decode_frames(const std::string &path, int plain, int *frames) {
  pgst_set_plain(plain);
  Bytes out;
  *frames = 0;
  Handle h(path);
  EXPECT_NE(h.file, nullptr) << path;
  if (!h.file || !pgst_has_video(h.file)) return out;
  pgst_set_cpus(h.file, 1);
  pgstvideo_t *v = h.file->vtrack[0]->video;
  char *y, *u, *p;
  while (!pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0) && y) {
    size_t luma = (size_t)v->coded_width * v->coded_height;
    size_t chroma = (size_t)v->chroma_width * v->chroma_height;
    out.insert(out.end(), y, y + luma);
    out.insert(out.end(), u, u + chroma);
    out.insert(out.end(), p, p + chroma);
    ++*frames;
  }
  return out;
}

struct StreamCase {
  const char *name;
  const char *make;  // "%s" is the file
};

#define MOVING \
  "ffmpeg -v error -y -f lavfi -i testsrc2=size=176x128:rate=25 -t 0.6 "

// B pictures predicting both ways at half samples, frame and field
// prediction of interlaced pictures, 4:2:2 chrominance, MPEG-1, and the
// field and dual-prime predictions mpeg2enc makes.
const StreamCase kStreamCases[] = {
    {"ibbp.m2v", MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video %s"},
    {"interlaced.m2v",
     MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 1 "
            "-f mpeg2video %s"},
    {"interlaced422.m2v",
     MOVING "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 0 "
            "-pix_fmt yuv422p -f mpeg2video %s"},
    {"ibbp.m1v", MOVING "-c:v mpeg1video -g 12 -bf 2 -q:v 3 -f mpeg1video %s"},
    {"dual_prime.m2v",
     MOVING "-vf setfield=tff -pix_fmt yuv420p -f yuv4mpegpipe - | "
            "mpeg2enc -v 0 -f 3 -b 3000 -q 4 -I 1 -R 0 -o %s"},
};

class KernelStreams : public ::testing::TestWithParam<StreamCase> {
 protected:
  void TearDown() override { pgst_set_plain(0); }
};

TEST_P(KernelStreams, PlainAndVectorDecodesAreByteEqual) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  if (strstr(GetParam().make, "mpeg2enc")) VZ_REQUIRE_PROGRAM("mpeg2enc");
  vztest::TempDir dir;
  std::string path = dir.file(GetParam().name);
  char cmd[1024];
  snprintf(cmd, sizeof(cmd), GetParam().make,
           vztest::shell_quote(path).c_str());
  ASSERT_EQ(vztest::run_command(cmd), 0) << cmd;
  int fast_frames = 0, plain_frames = 0;
  Bytes fast = decode_frames(path, 0, &fast_frames);
  Bytes plain = decode_frames(path, 1, &plain_frames);
  ASSERT_EQ(fast_frames, 15);
  ASSERT_EQ(plain_frames, fast_frames);
  ASSERT_EQ(fast.size(), plain.size());
  size_t frame = fast.size() / (size_t)fast_frames;
  for (int f = 0; f < fast_frames; f++)
    EXPECT_EQ(memcmp(fast.data() + f * frame, plain.data() + f * frame, frame),
              0)
        << "frame " << f;
}

INSTANTIATE_TEST_SUITE_P(Streams, KernelStreams,
                         ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase> &i) {
                           std::string n = i.param.name;
                           for (char &c : n)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return n;
                         });

}  // namespace
