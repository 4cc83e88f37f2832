// The single-lookup code readers held against the plain ones. Coefficients:
// every 16-bit start of a code in every block kind, and long runs of random
// blocks read back to back, must give the same coefficients, the same
// flags and errors, and leave the reader at the same bit. Macroblock codes:
// each entry of a single-lookup table must be what the plain reader's
// tables give for the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstslice.h"
#include "mpegstream/pgstvlc.h"
#include "videobits.h"

using pgsttest::bits::BitWriter;

namespace {

struct Kind {
  const char *name;
  bool mpeg2, intra, intra_vlc, alternate;
  int chroma_format;
  int block;  // which block of the macroblock: the chroma ones of 4:2:2
              // have matrices of their own
};

const Kind kKinds[] = {
    {"mpeg1 non-intra", false, false, false, false, 1, 0},
    {"mpeg1 intra", false, true, false, false, 1, 0},
    {"mpeg2 non-intra", true, false, false, false, 1, 0},
    {"mpeg2 non-intra alternate scan 4:2:2 chroma", true, false, false, true, 2,
     5},
    {"mpeg2 intra", true, true, false, false, 1, 0},
    {"mpeg2 intra vlc", true, true, true, false, 1, 0},
    {"mpeg2 intra vlc 4:2:2 chroma", true, true, true, true, 2, 6},
};

// A video decoder's picture state and one slice decoder reading BYTES.
class Reader {
 public:
  Reader(const Kind &k, const std::vector<uint8_t> &bytes) : kind_(k) {
    pgst_init_vlc_tables();
    memset(&v_, 0, sizeof(v_));
    memset(&d_, 0, sizeof(d_));
    memset(&s_, 0, sizeof(s_));
    v_.mpeg2 = k.mpeg2;
    v_.intra_vlc_format = k.intra_vlc;
    v_.alternate_scan = k.alternate;
    v_.chroma_format = k.chroma_format;
    v_.scan_zigzag = pgst_zig_zag_scan_nommx;
    v_.scan_alternate = pgst_alternate_scan_nommx;
    v_.pict_type = k.intra ? PGST_I_TYPE : PGST_P_TYPE;
    // uneven weights, the chroma ones apart, up to the largest
    for (int i = 0; i < 64; i++) {
      v_.intra_matrix[i] = 8 + (i * 37) % 248;
      v_.non_intra_matrix[i] = 16 + (i * 53) % 240;
      v_.chroma_intra_matrix[i] = 255 - (i * 29) % 200;
      v_.chroma_non_intra_matrix[i] = 1 + (i * 71) % 255;
    }
    bytes_ = bytes;
    s_.bytes = bytes_.data();
    s_.filled = (int32_t)bytes_.size();
    d_.video = &v_;
    d_.slice = &s_;
  }
  void set_plain(bool plain) { d_.plain_vlc = plain; }
  void set_quantiser(int q) { d_.quantiser_scale = q; }

  // One block; the coefficients, the flag of AC ones and the error.
  void block() {
    const int k = kind_.block;
    memset(d_.blocks[k], 0, sizeof(d_.blocks[k]));
    d_.block_ac[k] = 0;
    d_.dc_pred[0] = d_.dc_pred[1] = d_.dc_pred[2] = 0;
    if (kind_.mpeg2 && kind_.intra)
      pgstvideo_getmpg2intrablock(&d_, &v_, k);
    else if (kind_.mpeg2)
      pgstvideo_getmpg2interblock(&d_, &v_, k);
    else if (kind_.intra)
      pgstvideo_getintrablock(&d_, &v_, k);
    else
      pgstvideo_getinterblock(&d_, &v_, k);
  }
  // The coded blocks of one macroblock of BPM blocks, CBP's bit BPM - 1 - K
  // standing for block K (MPEG-2 only); the DC predictors carry over.
  void macroblock(int cbp, int bpm) {
    memset(d_.blocks, 0, sizeof(d_.blocks));
    memset(d_.block_ac, 0, sizeof(d_.block_ac));
    if (kind_.intra)
      pgstvideo_getmpg2intrablocks(&d_, &v_, cbp, bpm);
    else
      pgstvideo_getmpg2interblocks(&d_, &v_, cbp, bpm);
  }
  const int16_t *block_coefficients(int k) const { return d_.blocks[k]; }
  int block_ac(int k) const { return d_.block_ac[k]; }
  int dc_pred(int cc) const { return d_.dc_pred[cc]; }
  const int16_t *coefficients() const { return d_.blocks[kind_.block]; }
  int ac() const { return d_.block_ac[kind_.block]; }
  int error() const { return d_.syntax_error; }
  // Bits of the slice taken so far.
  long bit_position() const { return 8L * s_.read_pos - s_.bits_left; }

 private:
  Kind kind_;
  pgstvideo_t v_;
  pgst_slice_decoder_t d_;
  pgst_slice_buffer_t s_;
  std::vector<uint8_t> bytes_;
};

bool same(const Reader &a, const Reader &b) {
  return a.error() == b.error() && a.ac() == b.ac() &&
         a.bit_position() == b.bit_position() &&
         memcmp(a.coefficients(), b.coefficients(), 64 * sizeof(int16_t)) == 0;
}

// What a reader left after a block, as text for a failure.
std::string state(const Reader &r) {
  std::string out = "error " + std::to_string(r.error()) + " ac " +
                    std::to_string(r.ac()) + " at bit " +
                    std::to_string(r.bit_position()) + " coefficients";
  for (int i = 0; i < 64; i++) out += " " + std::to_string(r.coefficients()[i]);
  return out;
}

// The DC size codes of 0 come first in intra blocks, so that the bits
// under test start the AC codes.
void dc_of_size_zero(BitWriter &w, const Kind &k) {
  if (k.intra) w.put(k.block < 4 ? "100" : "00");
}

TEST(VideoCoefficients, FastReaderMatchesPlainOnEveryCodePrefix) {
  const int quantisers[] = {1, 2, 8, 31, 62, 112};
  for (const Kind &k : kKinds) {
    int differing = 0;
    for (uint32_t prefix = 0; prefix < 65536 && differing < 5; prefix++) {
      // the prefix, then bits that differ from prefix to prefix; the
      // slice ends early for some, so that codes run into its end
      BitWriter w;
      dc_of_size_zero(w, k);
      w.put(prefix, 16);
      uint32_t tail = prefix * 2654435761u;
      w.put(tail >> 8, 24);
      w.put("10");
      std::vector<uint8_t> bytes = w.bytes();
      if (prefix % 7 == 0) bytes.resize(bytes.size() - 3);
      Reader plain(k, bytes), fast(k, bytes);
      plain.set_plain(true);
      fast.set_plain(false);
      const int q = quantisers[prefix % 6];
      plain.set_quantiser(q);
      fast.set_quantiser(q);
      plain.block();
      fast.block();
      if (!same(plain, fast)) {
        differing++;
        ADD_FAILURE() << k.name << " prefix " << prefix << " q " << q
                      << "\nplain: " << state(plain)
                      << "\nfast:  " << state(fast);
      }
    }
  }
}

// Run-and-level codes of a table, as text, with their run and level.
using CodeList = std::vector<std::pair<std::string, std::pair<int, int>>>;

// The AC part of a random block of kind K after its DC, end of block
// included: codes of every length from CODES, escapes with levels up to the
// limits of both formats, runs out to the last position.
void write_random_block(BitWriter &w, const Kind &k, const CodeList &codes,
                        std::mt19937 &random) {
  int position = k.intra ? 1 : 0;
  // a non-intra block holds one coefficient at least
  int length = (k.intra ? 0 : 1) + (int)(random() % 24);
  for (int c = 0; c < length; c++) {
    int choice = (int)(random() % 16);
    int run, level;
    if (choice == 0) {  // escape
      run = (int)(random() % 8);
      level = 1 + (int)(random() % (k.mpeg2 ? 2047 : 255));
      if (position + run > 63) break;
      w.put("0000 01");
      w.put(run, 6);
      bool negative = random() % 2;
      if (k.mpeg2) {
        w.put(negative ? 4096 - level : level, 12);
      } else if (level < 128) {
        w.put(negative ? 256 - level : level, 8);
      } else if (negative) {
        w.put(128, 8);
        w.put(256 - level, 8);
      } else {
        w.put(0, 8);
        w.put(level, 8);
      }
    } else {
      const auto &code = codes[random() % codes.size()];
      run = code.second.first;
      level = code.second.second;
      if (position + run > 63) break;
      // the first code of a non-intra block writes 0 1 as 1s
      if (!k.intra && position == 0 && c == 0 && run == 0 && level == 1)
        w.put("1");
      else
        w.put(code.first.c_str());
      w.put(random() % 2, 1);
    }
    position += run + 1;
  }
  w.put(k.intra_vlc ? "0110" : "10");
}

// The codes of the non-intra (B14) and intra (B15) tables.
void code_lists(CodeList &b14, CodeList &b15) {
  for (const pgst_code_t *c = pgst_dct_codes; c->bits[0]; c++)
    if (c->a < PGST_DCT_EOB) b14.push_back({c->bits, {c->a, c->b}});
  for (const pgst_code_t *c = pgst_dct_intra_codes; c->bits[0]; c++)
    if (c->a < PGST_DCT_EOB) b15.push_back({c->bits, {c->a, c->b}});
  // the intra table shares the codes that begin 0000 000
  for (const pgst_code_t *c = pgst_dct_codes; c->bits[0]; c++) {
    std::string bits;
    for (const char *b = c->bits; *b; b++)
      if (*b != ' ') bits += *b;
    if (c->a < PGST_DCT_EOB && bits.compare(0, 7, "0000000") == 0)
      b15.push_back({c->bits, {c->a, c->b}});
  }
}

// Random blocks back to back in one slice: codes of every length, escapes
// with levels up to the limits of both formats, runs out to the last
// position, in blocks long enough to take many refills of the word.
TEST(VideoCoefficients, FastReaderMatchesPlainOverManyBlocks) {
  CodeList b14, b15;
  code_lists(b14, b15);
  std::mt19937 random(7);
  for (const Kind &k : kKinds) {
    const auto &codes = k.intra_vlc ? b15 : b14;
    BitWriter w;
    const int blocks = 400;
    for (int n = 0; n < blocks; n++) {
      dc_of_size_zero(w, k);
      write_random_block(w, k, codes, random);
    }
    std::vector<uint8_t> bytes = w.bytes();
    Reader plain(k, bytes), fast(k, bytes);
    plain.set_plain(true);
    fast.set_plain(false);
    for (int n = 0; n < blocks; n++) {
      int q = 1 + n % 112;
      plain.set_quantiser(q);
      fast.set_quantiser(q);
      plain.block();
      fast.block();
      ASSERT_TRUE(same(plain, fast))
          << k.name << " block " << n << "\nplain: " << state(plain)
          << "\nfast:  " << state(fast);
      ASSERT_EQ(plain.error(), 0) << k.name << " block " << n;
    }
  }
}

// The macroblock readers, which keep the bit word in registers from block
// to block, against the plain readers block by block: random MPEG-2
// macroblocks back to back (intra ones with DC differentials of every
// size), then macroblocks that end in random bits, where the readers must
// stop at the same error and leave the same state.
TEST(VideoCoefficients, MacroblockReadersMatchPlainBlockByBlock) {
  CodeList b14, b15;
  code_lists(b14, b15);
  std::mt19937 random(11);
  for (const Kind &k : kKinds) {
    if (!k.mpeg2) continue;
    const auto &codes = k.intra_vlc ? b15 : b14;
    const int bpm = k.chroma_format == 2 ? 8 : 6;
    // one slice of good macroblocks, then slices whose last one is damaged
    for (int slice = 0; slice < 40; slice++) {
      const bool damaged = slice > 0;
      const int macroblocks = damaged ? 2 : 150;
      BitWriter w;
      std::vector<int> cbps;
      for (int n = 0; n < macroblocks; n++) {
        int cbp = (int)(random() % (1u << bpm));
        if (!cbp) cbp = 1 << (random() % bpm);
        cbps.push_back(cbp);
        if (damaged && n == macroblocks - 1) {
          for (int i = 0; i < 8; i++) w.put((uint32_t)random(), 32);
          break;
        }
        for (int b = 0; b < bpm; b++) {
          if (!(cbp & (1 << (bpm - 1 - b)))) continue;
          if (k.intra) {
            const pgst_code_t *sizes =
                b < 4 ? pgst_dclum_codes : pgst_dcchrom_codes;
            int size = (int)(random() % 12);
            w.put(sizes[size].bits);
            if (size) w.put((uint32_t)random() & ((1u << size) - 1), size);
          }
          write_random_block(w, k, codes, random);
        }
      }
      std::vector<uint8_t> bytes = w.bytes();
      Reader plain(k, bytes), fast(k, bytes);
      plain.set_plain(true);
      fast.set_plain(false);
      for (int n = 0; n < macroblocks; n++) {
        int q = 1 + (slice + n) % 112;
        plain.set_quantiser(q);
        fast.set_quantiser(q);
        plain.macroblock(cbps[n], bpm);
        fast.macroblock(cbps[n], bpm);
        std::string where = std::string(k.name) + " slice " +
                            std::to_string(slice) + " macroblock " +
                            std::to_string(n);
        ASSERT_EQ(plain.error(), fast.error()) << where;
        ASSERT_EQ(plain.bit_position(), fast.bit_position()) << where;
        for (int cc = 0; cc < 3; cc++)
          ASSERT_EQ(plain.dc_pred(cc), fast.dc_pred(cc)) << where;
        for (int b = 0; b < bpm; b++) {
          ASSERT_EQ(plain.block_ac(b), fast.block_ac(b)) << where;
          ASSERT_EQ(memcmp(plain.block_coefficients(b),
                           fast.block_coefficients(b), 64 * sizeof(int16_t)),
                    0)
              << where << " block " << b;
        }
        if (!damaged || n < macroblocks - 1)
          ASSERT_EQ(plain.error(), 0) << where;
        if (plain.error()) break;
      }
    }
  }
}

// The plain reader's entry for a peek, picked as pgstvlc.h describes its
// tables, beside the single lookup's.
struct TableCase {
  const char *name;
  const pgst_vlc_t *single;
  int peek_bits;
  pgst_vlc_t (*plain)(unsigned peek);
};

pgst_vlc_t plain_cbp(unsigned p) {
  return p >= 128 ? pgst_CBPtab0[p >> 4]
                  : (p >= 8 ? pgst_CBPtab1[p >> 1] : pgst_CBPtab2[p]);
}
pgst_vlc_t plain_pmb(unsigned p) {
  return p >= 8 ? pgst_PMBtab0[p >> 3] : pgst_PMBtab1[p];
}
pgst_vlc_t plain_bmb(unsigned p) {
  return p >= 8 ? pgst_BMBtab0[p >> 2] : pgst_BMBtab1[p];
}
// Motion codes: 1 alone is 0; the others are looked up by the 9 bits
// after their 0.
pgst_vlc_t plain_mv(unsigned p) {
  if (p >= 1024) return pgst_vlc_t{0, 1};
  unsigned tail = p >> 1;
  pgst_vlc_t e = tail >= 64   ? pgst_MVtab0[tail >> 6]
                 : tail >= 24 ? pgst_MVtab1[tail >> 3]
                 : tail >= 12 ? pgst_MVtab2[tail - 12]
                              : pgst_vlc_t{0, 0};
  if (e.len) e.len++;
  return e;
}

TEST(VideoMacroblockCodes, SingleLookupsGiveThePlainTablesEntries) {
  pgst_init_vlc_tables();
  const TableCase cases[] = {
      {"coded block pattern", pgst_cbp_table, 9, plain_cbp},
      {"P macroblock type", pgst_pmb_table, 6, plain_pmb},
      {"B macroblock type", pgst_bmb_table, 6, plain_bmb},
      {"motion code", pgst_mv_table, 11, plain_mv},
  };
  for (const TableCase &c : cases) {
    int codes = 0;
    for (unsigned p = 0; p < (1u << c.peek_bits); p++) {
      pgst_vlc_t want = c.plain(p);
      EXPECT_EQ(c.single[p].len, want.len) << c.name << " peek " << p;
      if (want.len) {
        EXPECT_EQ(c.single[p].val, want.val) << c.name << " peek " << p;
        codes++;
      }
    }
    EXPECT_GT(codes, 0) << c.name;
  }
}

}  // namespace
