// The coefficient readers of the MPEG-2 video decoder on their own: blocks
// of a non-intra picture read from one slice buffer by the single-lookup
// reader and by the plain one. The codes are drawn as often as their
// lengths make them in a coded stream (each bit longer, half as often),
// twelve or so to a block, as in a 20 Mbit/s 1080p stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstslice.h"
#include "mpegstream/pgstvlc.h"
#include "tests/mpegstream/bitwriter.h"

namespace {

constexpr int kBlocks = 100000;

struct Blocks {
  std::vector<uint8_t> bytes;
  int64_t coefficients = 0;
};

const Blocks &blocks() {
  static Blocks b = [] {
    pgst_init_vlc_tables();
    Blocks out;
    std::vector<const pgst_code_t *> codes;
    std::vector<double> weights;
    for (const pgst_code_t *c = pgst_dct_codes; c->bits[0]; c++) {
      if (c->a >= PGST_DCT_EOB) continue;
      int length = 0;
      for (const char *p = c->bits; *p; p++) length += *p != ' ';
      codes.push_back(c);
      weights.push_back(std::ldexp(1.0, -length));
    }
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::mt19937 random(1);
    pgsttest::bits::BitWriter w;
    for (int n = 0; n < kBlocks; n++) {
      int position = 0, count = 1 + (int)(random() % 25);
      for (int i = 0; i < count; i++) {
        const pgst_code_t *c = codes[(size_t)pick(random)];
        if (position + c->a > 63) break;
        // the first code writes run 0 level 1 as 1s
        w.put(i == 0 && c->a == 0 && c->b == 1 ? "1" : c->bits);
        w.put(random() % 2, 1);
        position += c->a + 1;
        out.coefficients++;
      }
      w.put("10");
    }
    out.bytes = w.bytes();
    return out;
  }();
  return b;
}

// Reads every block with the plain reader (ARG 1) or the fast one (0).
void BM_PgstCoefficients(benchmark::State &state) {
  const Blocks &b = blocks();
  static pgstvideo_t v;
  static pgst_slice_decoder_t d;
  static pgst_slice_buffer_t s;
  v.mpeg2 = 1;
  v.chroma_format = 1;
  v.scan_zigzag = pgst_zig_zag_scan_nommx;
  v.scan_alternate = pgst_alternate_scan_nommx;
  v.pict_type = PGST_P_TYPE;
  for (int i = 0; i < 64; i++) v.non_intra_matrix[i] = 16 + i % 8;
  d.video = &v;
  d.slice = &s;
  d.quantiser_scale = 8;
  d.plain_vlc = (int32_t)state.range(0);
  for (auto _ : state) {
    s.bytes = const_cast<unsigned char *>(b.bytes.data());
    s.filled = (int32_t)b.bytes.size();
    s.read_pos = 0;
    s.bits_left = 0;
    s.bit_word = 0;
    d.syntax_error = 0;
    for (int n = 0; n < kBlocks; n++) {
      memset(d.blocks[0], 0, sizeof(d.blocks[0]));
      d.block_ac[0] = 0;
      pgstvideo_getmpg2interblock(&d, &v, 0);
    }
    benchmark::DoNotOptimize(d.blocks[0][0]);
    if (d.syntax_error) {
      state.SkipWithError("the blocks did not read back");
      return;
    }
  }
  state.counters["ns/coefficient"] =
      benchmark::Counter((double)b.coefficients * (double)state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(state.range(0) ? "plain" : "fast");
}
BENCHMARK(BM_PgstCoefficients)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
