// The shared RGB/YUV tables, the nearest-neighbour scaling tables and the
// hand-over of cmodel_transfer.
#include "colormodels/cmodel_private.h"
#include "colormodels/colormodels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<cmodel_tables> make_tables() {
  std::unique_ptr<cmodel_tables> t(new cmodel_tables());
  cmodel_init_yuv(t.get());
  return t;
}

// The product of the index and the double nearest the decimal coefficient,
// truncated toward zero. Long double has 11 more mantissa bits than double,
// enough to keep products that lie just below a whole number below it.
int32_t reference(long index, double coef) {
  return (int32_t)truncl((long double)index * (long double)coef);
}

struct TableCase {
  const char *name;
  const int32_t *(*table)(const cmodel_tables *);
  int first, count;  // index range
  double coef;
  int32_t offset;
};

#define FWD(field, coef, offset)                                                              \
  {                                                                                           \
#field, [](const cmodel_tables *t) -> const int32_t * { return t->field; }, 0, 256, coef, \
                                                                             offset           \
  }
#define FWD16(field, coef, offset)                                                              \
  {                                                                                             \
#field, [](const cmodel_tables *t) -> const int32_t * { return t->field; }, 0, 65536, coef, \
                                                                             offset             \
  }
#define INV(field, coef)                                                                           \
  {                                                                                                \
#field, [](const cmodel_tables *t) -> const int32_t * { return t->field; }, -128, 256, coef, 0 \
  }
#define INV16(field, coef)                                                                     \
  {                                                                                            \
#field, [](const cmodel_tables *t) -> const int32_t * { return t->field; }, -32768, 65536, \
                                                                             coef, 0           \
  }

const TableCase kTables[] = {
    FWD(r_to_y, 19595.264, 0),
    FWD(g_to_y, 38469.632, 0),
    FWD(b_to_y, 7471.104, 0),
    FWD(r_to_u, -11058.54464, 0),
    FWD(g_to_u, -21709.45536, 0),
    FWD(b_to_u, 32768, 0x800000),
    FWD(r_to_v, 32768, 0),
    FWD(g_to_v, -27439.26784, 0),
    FWD(b_to_v, -5328.73216, 0x800000),
    INV(v_to_r, 91881.472),
    INV(v_to_g, -46801.87904),
    INV(u_to_g, -22553.55904),
    INV(u_to_b, 116129.792),
    FWD16(r_to_y16, 76.544, 0),
    FWD16(g_to_y16, 150.272, 0),
    FWD16(b_to_y16, 29.184, 0),
    FWD16(r_to_u16, -43.19744, 0),
    FWD16(g_to_u16, -84.80256, 0),
    FWD16(b_to_u16, 128, 0x800000),
    FWD16(r_to_v16, 128, 0),
    FWD16(g_to_v16, -107.18464, 0),
    FWD16(b_to_v16, -20.81536, 0x800000),
    INV16(v_to_r16, 358.912),
    INV16(v_to_g16, -182.81984),
    INV16(u_to_g16, -88.09984),
    INV16(u_to_b16, 453.632),
};

TEST(CmodelTables, EveryFixedPointEntryIsTheTruncatedExactProduct) {
  auto t = make_tables();
  for (const TableCase &c : kTables) {
    const int32_t *table = c.table(t.get());
    int mismatches = 0;
    for (int k = 0; k < c.count; k++) {
      int index = c.first + k;
      int32_t want = reference(index, c.coef) + c.offset;
      if (table[index] != want && ++mismatches <= 3)
        ADD_FAILURE() << c.name << "[" << index << "] = " << table[index] << ", want " << want;
    }
  }
}

TEST(CmodelTables, NamedEntries) {
  auto t = make_tables();
  // White luma sums to one below 255 << 16, which is why white gives Y 254.
  EXPECT_EQ(t->r_to_y[255] + t->g_to_y[255] + t->b_to_y[255], 255 * 65536 - 1);
  EXPECT_EQ(t->b_to_u[0], 8388608);
  EXPECT_EQ(t->v_to_r[-128], -11760828);  // trunc(-128 * 91881.472)
  // 125 * 19595.264 and 125 * 76.544 are whole numbers in decimal; the exact
  // products with the double coefficients lie just below them.
  EXPECT_EQ(t->r_to_y[125], 2449408 - 1);
  EXPECT_EQ(t->r_to_y16[125], 9568 - 1);
  EXPECT_EQ(t->b_to_v16[0], 0x800000);
  // The centre pointers and the unsigned storage reach the same entries.
  EXPECT_EQ(t->v_to_r, t->vtor_tab + 128);
  EXPECT_EQ(t->u_to_b16, t->utob_tab16 + 32768);
  EXPECT_EQ(t->u_to_g_float, t->utog_float_tab + 128);
  EXPECT_EQ(t->v_to_g16_float, t->vtog_float_tab16 + 32768);
  EXPECT_EQ(t->v_to_r[0], 0);
  EXPECT_EQ(t->u_to_b[127], 14748483);  // trunc(127 * 116129.792)
}

TEST(CmodelTables, FloatEntries) {
  auto t = make_tables();
  const struct {
    const float *table;
    int centre;
    double coef, range;
  } cases[] = {
      {t->v_to_r_float, 128, 1.402, 255},          {t->v_to_g_float, 128, -0.71414, 255},
      {t->u_to_g_float, 128, -0.34414, 255},       {t->u_to_b_float, 128, 1.772, 255},
      {t->v_to_r16_float, 32768, 1.402, 65535},    {t->v_to_g16_float, 32768, -0.71414, 65535},
      {t->u_to_g16_float, 32768, -0.34414, 65535}, {t->u_to_b16_float, 32768, 1.772, 65535},
  };
  for (const auto &c : cases)
    for (int index = -c.centre; index < c.centre; index++)
      ASSERT_EQ(c.table[index], (float)(index * c.coef / c.range)) << index;
  EXPECT_FLOAT_EQ(t->u_to_b_float[127], 127 * 1.772f / 255);
  EXPECT_EQ(t->v_to_r_float[0], 0.0f);
}

TEST(CmodelTables, DeleteLeavesTheRecordAlone) {
  auto t = make_tables();
  int32_t before = t->g_to_y[200];
  cmodel_delete_yuv(t.get());
  cmodel_delete_yuv(nullptr);
  EXPECT_EQ(t->g_to_y[200], before);
}

// The shared record is created by the first cmodel_transfer of the process.
// Each test case runs in a process of its own, so here several threads make
// that first call at the same moment.
TEST(CmodelTables, ConcurrentFirstCallsShareOneCompleteRecord) {
  bool fresh = yuv_table == nullptr;
  const int kThreads = 8;
  std::vector<cmodel_tables *> seen(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int k = 0; k < kThreads; k++)
    threads.emplace_back([&, k] {
      unsigned char in[3] = {1, 2, 3}, out[3] = {0, 0, 0};
      unsigned char *in_rows[1] = {in}, *out_rows[1] = {out};
      ready++;
      while (ready.load() < kThreads) {
      }
      cmodel_transfer(out_rows, in_rows, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, GX_RGB888,
                      GX_BGR888, 0, 1, 1);
      seen[k] = yuv_table;
    });
  for (auto &th : threads) th.join();
  auto want = make_tables();
  ASSERT_NE(seen[0], nullptr);
  for (int k = 1; k < kThreads; k++) EXPECT_EQ(seen[k], seen[0]);
  const cmodel_tables *got = seen[0];
  EXPECT_EQ(memcmp(got->r_to_y, want->r_to_y, sizeof want->r_to_y * 9), 0);
  EXPECT_EQ(memcmp(got->vtor_tab, want->vtor_tab, sizeof want->vtor_tab * 4), 0);
  EXPECT_EQ(memcmp(got->r_to_y16, want->r_to_y16, sizeof want->r_to_y16 * 9), 0);
  EXPECT_EQ(
      memcmp(got->vtor_float_tab16, want->vtor_float_tab16, sizeof want->vtor_float_tab16 * 4), 0);
  EXPECT_EQ(got->v_to_r16, got->vtor_tab16 + 32768);
  if (!fresh) std::cout << "note: the record existed before the threads started\n";
}

std::vector<int> scale_table(int start, int in_size, int out_size) {
  std::vector<int> t(out_size);
  cmodel_fill_scale_table(t.data(), out_size, start, in_size, out_size);
  return t;
}

TEST(CmodelScaleTables, Examples) {
  // 720 / 352 as a float is 2.0454545021..., a hair below the true ratio.
  std::vector<int> t = scale_table(0, 720, 352);
  EXPECT_EQ(t[22], 44);
  int below = 0;
  for (int j = 0; j < 352; j++) {
    int exact = j * 720 / 352;
    EXPECT_TRUE(t[j] == exact || t[j] == exact - 1) << j;
    below += t[j] == exact - 1;
  }
  EXPECT_EQ(below, 15);

  EXPECT_EQ(scale_table(3, 14, 20)[10], 3 + 6);
  t = scale_table(7, 1920, 1280);
  for (int j = 0; j < 1280; j++) ASSERT_EQ(t[j], 7 + (int)(1.5 * j)) << j;
  t = scale_table(5, 64, 64);
  for (int j = 0; j < 64; j++) ASSERT_EQ(t[j], 5 + j);
  t = scale_table(2, 3, 9);  // enlarging repeats columns
  EXPECT_EQ(t, (std::vector<int>{2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

// The columns and rows cmodel_transfer picks, seen through a conversion: the
// input pixel at (r, c) holds c in R and G (low, high byte) and r in B.
struct Picked {
  std::vector<int> cols, rows;
};
Picked picked(int in_x, int in_y, int in_w, int in_h, int out_w, int out_h) {
  int frame_w = in_x + in_w, frame_h = in_y + in_h;
  std::vector<std::vector<unsigned char>> in(frame_h, std::vector<unsigned char>(frame_w * 3));
  std::vector<unsigned char *> in_rows;
  for (int r = 0; r < frame_h; r++) {
    for (int c = 0; c < frame_w; c++) {
      in[r][c * 3] = uint8_t(c);
      in[r][c * 3 + 1] = uint8_t(c >> 8);
      in[r][c * 3 + 2] = uint8_t(r);
    }
    in_rows.push_back(in[r].data());
  }
  std::vector<std::vector<unsigned char>> out(out_h, std::vector<unsigned char>(out_w * 3));
  std::vector<unsigned char *> out_rows;
  for (auto &row : out) out_rows.push_back(row.data());
  cmodel_transfer(out_rows.data(), in_rows.data(), 0, 0, 0, 0, 0, 0, in_x, in_y, in_w, in_h, 0, 0,
                  out_w, out_h, GX_RGB888, GX_RGB888, 0, 0, 0);
  Picked p;
  for (int j = 0; j < out_w; j++) p.cols.push_back(out[0][j * 3] + 256 * out[0][j * 3 + 1]);
  for (int i = 0; i < out_h; i++) p.rows.push_back(out[i][2]);
  return p;
}

TEST(CmodelScaleTables, ConversionsFollowTheTables) {
  Picked p = picked(0, 0, 720, 2, 352, 2);
  EXPECT_EQ(p.cols, scale_table(0, 720, 352));
  EXPECT_EQ(p.cols[22], 44);
  // Same width from column 0 but another height: no column table (scale 0),
  // yet rows still follow the row table.
  p = picked(0, 0, 6, 8, 6, 3);
  EXPECT_EQ(p.cols, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(p.rows, (std::vector<int>{0, 2, 5}));
  // Same width from column 5: the table is used and starts at 5.
  p = picked(5, 2, 6, 2, 6, 2);
  EXPECT_EQ(p.cols, (std::vector<int>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(p.rows, (std::vector<int>{2, 3}));
}

TEST(CmodelScaleTables, EmptyRectanglesWriteNothing) {
  unsigned char in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, out[12];
  unsigned char *in_rows[1] = {in}, *out_rows[1] = {out};
  const int sizes[][2] = {{0, 1}, {1, 0}, {-3, 1}, {1, -2}};
  for (const auto &s : sizes) {
    memset(out, 0xee, sizeof out);
    cmodel_transfer(out_rows, in_rows, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, s[0], s[1], GX_RGB888,
                    GX_RGB888, 0, 0, 0);
    for (unsigned char b : out) ASSERT_EQ(b, 0xee);
  }
}

}  // namespace
