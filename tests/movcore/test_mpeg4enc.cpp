// The built-in MPEG-4 encoder: its bit writer, headers, code writers,
// transforms, vector coding and rate control against hand-worked values,
// and whole streams decoded by ffmpeg against the encoder's own
// reconstruction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "colormodels/colormodels.h"
#include "movcore/mpeg4enc/encore.h"
#include "movcore/mpeg4enc/mpeg4enc.h"
#include "movcore/mpeg4vol.h"
#include "tests/movcore/movtest.h"
#include "tests/movcore/videotest.h"

using namespace movtest;
using videotest::psnr;

namespace {

// ----- helpers -----

// The bits a call writes into a fresh writer, as '0' and '1'.
std::string written(const std::function<void(Bitstream *)> &write)
{
  unsigned char buffer[256] = {0};
  Bitstream bs;
  Bitstream_Init(&bs, buffer, sizeof(buffer));
  write(&bs);
  std::string out;
  for(long i = 0; i < bs.bytes; i++)
    for(int b = 7; b >= 0; b--) out += (buffer[i] >> b) & 1 ? '1' : '0';
  for(int b = 7; b >= bs.free_bits; b--) out += (bs.pending >> b) & 1 ? '1' : '0';
  return out;
}

// Reads bits most significant first.
struct BitReader {
  const Bytes &data;
  size_t at = 0;  // in bits
  uint32_t get(int n)
  {
    uint32_t v = 0;
    for(int i = 0; i < n; i++, at++)
      v = v << 1 | ((at / 8 < data.size() ? data[at / 8] >> (7 - at % 8) : 0) & 1);
    return v;
  }
};

// The fields of a VOP header that the tests look at.
struct VopHeader {
  int type = -1, seconds = 0, increment = 0, rounding = -1, quantizer = 0, fcode = 0;
};

// The VOP header at the first VOP start code of DATA (time increments of
// 15 bits, as for a resolution of 30000).
VopHeader vop_header(const Bytes &data)
{
  VopHeader h;
  for(size_t i = 0; i + 4 < data.size(); i++) {
    if(data[i] || data[i + 1] || data[i + 2] != 1 || data[i + 3] != 0xB6) continue;
    BitReader r{data, (i + 4) * 8};
    h.type = (int)r.get(2);
    while(r.get(1)) h.seconds++;
    r.get(1);
    h.increment = (int)r.get(15);
    r.get(2);  // marker, vop_coded
    if(h.type == 1) h.rounding = (int)r.get(1);
    r.get(3);
    h.quantizer = (int)r.get(5);
    if(h.type == 1) h.fcode = (int)r.get(3);
    break;
  }
  return h;
}

// An encoder instance driven frame by frame: its coded frames and its
// reconstructions.
struct Encoder {
  int handle, width, height;
  std::vector<Bytes> coded, recon;
  std::vector<int> keys;
  Encoder(int handle, int width, int height, int bitrate = 400000, int max_key = 12,
          float rate = 25, int min_q = 2, int max_q = 31, int range = 15)
      : handle(handle), width(width), height(height)
  {
    encore_param p = {width, height, rate, bitrate, 50, 10, 45, max_key, max_q, min_q, range};
    encore(handle, ENCORE_CREATE, &p, nullptr);
  }
  ~Encoder() { encore(handle, ENCORE_DESTROY, nullptr, nullptr); }
  void encode(const Bytes &frame, int quantizer = 0)
  {
    Bytes out(encore_max_frame_bytes(width, height));
    encore_frame f = {(void *)frame.data(), out.data(), -1, quantizer};
    encore_result result = {-1};
    EXPECT_EQ(encore(handle, 0, &f, &result), 0);
    out.resize(f.length > 0 ? f.length : 0);
    coded.push_back(out);
    keys.push_back(result.is_key_frame);
    Bytes r(frame.size());
    EXPECT_EQ(encore_get_reconstruction(handle, r.data()), 0);
    recon.push_back(r);
  }
  Bytes stream() const
  {
    Bytes all;
    for(const Bytes &f : coded) all.insert(all.end(), f.begin(), f.end());
    return all;
  }
};

// Moving pictures from ffmpeg's test source, planar 4:2:0.
std::vector<Bytes> source_frames(const vztest::TempDir &dir, const std::string &filter, int width,
                                 int height, int count)
{
  std::string raw = dir.file("source.yuv");
  EXPECT_TRUE(ffmpeg("-f lavfi -i " + filter + "=size=" + std::to_string(width) + "x" +
                         std::to_string(height) + ":rate=25 -frames:v " + std::to_string(count) +
                         " -pix_fmt yuv420p -f rawvideo",
                     raw));
  Bytes all;
  vztest::read_file(raw, all);
  std::vector<Bytes> frames;
  size_t size = (size_t)width * height * 3 / 2;
  for(size_t at = 0; at + size <= all.size(); at += size)
    frames.emplace_back(all.begin() + at, all.begin() + at + size);
  EXPECT_EQ((int)frames.size(), count);
  return frames;
}

// ffmpeg's decode of an elementary stream, frame by frame.
std::vector<Bytes> ffmpeg_decode_stream(const vztest::TempDir &dir, const Bytes &stream, int width,
                                        int height)
{
  std::string in = dir.file("stream.m4v"), out = dir.file("decoded.yuv");
  EXPECT_TRUE(vztest::write_file(in, stream.data(), stream.size()));
  std::vector<Bytes> frames;
  if(!ffmpeg("-f m4v -i " + vztest::shell_quote(in) +
                 " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p",
             out))
    return frames;
  Bytes all;
  vztest::read_file(out, all);
  size_t size = (size_t)width * height * 3 / 2;
  for(size_t at = 0; at + size <= all.size(); at += size)
    frames.emplace_back(all.begin() + at, all.begin() + at + size);
  return frames;
}

Bytes grey_frame(int width, int height, uint8_t value = 128)
{
  return Bytes((size_t)width * height * 3 / 2, value);
}

// ----- bit writer and headers -----

TEST(Mpeg4EncBits, WriterPacksFromTheTopAndStuffs)
{
  struct Case {
    const char *name;
    std::function<void(Bitstream *)> write;
    const char *bits;
  };
  const Case cases[] = {
      {"3 then 5 bits",
       [](Bitstream *bs) { Bitstream_PutBits(bs, 3, 5), Bitstream_PutBits(bs, 5, 1); }, "10100001"},
      {"start code", [](Bitstream *bs) { Bitstream_PutBits(bs, 32, 0x1B6); },
       "00000000000000000000000110110110"},
      {"stuffing on a boundary", [](Bitstream *bs) { Bitstream_NextStartCode(bs); }, "01111111"},
      {"stuffing after 2 bits",
       [](Bitstream *bs) { Bitstream_PutBits(bs, 2, 3), Bitstream_NextStartCode(bs); }, "11011111"},
      {"close pads with ones",
       [](Bitstream *bs) { Bitstream_PutBits(bs, 3, 0), Bitstream_Close(bs); }, "00011111"},
      {"across bytes",
       [](Bitstream *bs) { Bitstream_PutBits(bs, 5, 0), Bitstream_PutBits(bs, 13, 0x1FFF); },
       "000001111111111111"},
  };
  for(const Case &c : cases) EXPECT_EQ(written(c.write), c.bits) << c.name;
}

// The writer never stores past the capacity it was given, however much is
// written, and says so.
TEST(Mpeg4EncBits, WriterStopsAtItsCapacity)
{
  unsigned char buffer[8];
  memset(buffer, 0xEE, sizeof(buffer));
  Bitstream bs;
  Bitstream_Init(&bs, buffer, 3);
  for(int i = 0; i < 10; i++) Bitstream_PutBits(&bs, 32, 0);
  Bitstream_Close(&bs);
  EXPECT_EQ(Bitstream_GetLength(&bs), 3);
  EXPECT_TRUE(bs.overflow);
  for(int i = 3; i < 8; i++) EXPECT_EQ(buffer[i], 0xEE) << i;

  Bitstream_Init(&bs, buffer, 3);
  Bitstream_PutBits(&bs, 24, 0xABCDEF);
  EXPECT_FALSE(bs.overflow) << "exactly full";
}

// Codes of every length from 1 to 32 bits, as the code writers mix them,
// come out the same whatever room is left: with plenty, with the last
// eight bytes reached part way, and with too little, where the writer
// keeps what fits, sets its overflow flag and leaves the rest of the
// buffer alone.
TEST(Mpeg4EncBits, WriterGivesTheSameBytesUpToItsEnd)
{
  struct Code {
    int n;
    uint32_t value;
  };
  std::vector<Code> codes;
  uint32_t state = 12345;
  for(int i = 0; i < 40; i++) {
    state = state * 1103515245u + 12345u;
    codes.push_back({1 + int(state >> 8) % 32, state ^ (state << 7)});
  }
  auto write = [&codes](unsigned char *buffer, long capacity, Bitstream &bs) {
    Bitstream_Init(&bs, buffer, capacity);
    for(const Code &c : codes) Bitstream_PutBits(&bs, c.n, c.value);
  };
  // The bits one at a time: no room question at all.
  std::string bits;
  for(const Code &c : codes)
    for(int b = c.n - 1; b >= 0; b--) bits += (c.value >> b) & 1 ? '1' : '0';
  const long whole = long(bits.size() / 8);
  for(long capacity :
      {whole + 16, whole + 8, whole + 7, whole + 1, whole, whole - 1, 9L, 8L, 7L, 1L}) {
    std::vector<unsigned char> buffer(size_t(whole + 32), 0xEE);
    Bitstream bs;
    write(buffer.data(), capacity, bs);
    const long kept = std::min(capacity, whole);
    ASSERT_EQ(bs.bytes, kept) << capacity;
    EXPECT_EQ(bs.overflow != 0, capacity < whole) << capacity;
    std::string out;
    for(long i = 0; i < kept; i++)
      for(int b = 7; b >= 0; b--) out += (buffer[size_t(i)] >> b) & 1 ? '1' : '0';
    EXPECT_EQ(out, bits.substr(0, size_t(8 * kept))) << capacity;
    if(capacity >= whole) {
      std::string pending;
      for(int b = 7; b >= bs.free_bits; b--) pending += (bs.pending >> b) & 1 ? '1' : '0';
      EXPECT_EQ(pending, bits.substr(size_t(8 * whole))) << capacity;
    }
    for(size_t i = size_t(capacity); i < buffer.size(); i++)
      ASSERT_EQ(buffer[i], 0xEE) << capacity << " byte " << i;
  }
}

TEST(Mpeg4EncBits, VoVolHeader)
{
  unsigned char buffer[64];
  Bitstream bs;
  Bitstream_Init(&bs, buffer, sizeof(buffer));
  PutVoVolHeader(&bs, 320, 240, 30000, 25);
  ASSERT_EQ(Bitstream_Close(&bs), 21) << "164 bits and four stuffing bits";
  Bytes data(buffer, buffer + 21);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), Bytes({0, 0, 1, 0, 0, 0, 1, 0x20}));
  EXPECT_EQ(data[20] & 0x0F, 0x07) << "stuffing 0111";
  BitReader r{data, 64};
  EXPECT_EQ(r.get(1), 0u);
  EXPECT_EQ(r.get(8), 1u) << "simple object";
  EXPECT_EQ(r.get(1), 1u);
  EXPECT_EQ(r.get(4), 2u) << "verid";
  r.get(3 + 4 + 1 + 2 + 1);
  EXPECT_EQ(r.get(16), 30000u);
  r.get(2);
  EXPECT_EQ(r.get(15), 1200u) << "fixed increment";
  r.get(1);
  EXPECT_EQ(r.get(13), 320u);
  r.get(1);
  EXPECT_EQ(r.get(13), 240u);

  // The visual object header before them: video in the full range.
  Bitstream_Init(&bs, buffer, sizeof(buffer));
  PutVisualObjectHeader(&bs);
  ASSERT_EQ(Bitstream_Close(&bs), 6);
  Bytes visual(buffer, buffer + 6);
  EXPECT_EQ(Bytes(visual.begin(), visual.begin() + 4), Bytes({0, 0, 1, 0xB5}));
  BitReader v{visual, 32};
  EXPECT_EQ(v.get(1), 0u) << "no identifier";
  EXPECT_EQ(v.get(4), 1u) << "video";
  EXPECT_EQ(v.get(1), 1u) << "signal type";
  v.get(3);
  EXPECT_EQ(v.get(1), 1u) << "full range";
  EXPECT_EQ(v.get(1), 0u) << "no colour description";
  EXPECT_EQ(v.get(5), 0x0Fu) << "stuffing 01111";

  // ffprobe reads the headers with a frame behind them, the range too.
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  Encoder e(1, 32, 16);
  e.encode(grey_frame(32, 16));
  EXPECT_EQ(Bytes(e.coded[0].begin(), e.coded[0].begin() + 6), visual);
  EXPECT_TRUE(quicktime_mpeg4_has_vol(e.coded[0].data() + 6));
  std::string path = dir.file("one.m4v"), out;
  ASSERT_TRUE(vztest::write_file(path, e.coded[0].data(), e.coded[0].size()));
  vztest::run_command(
      "ffprobe -v error -f m4v -show_entries stream=width,height,color_range -of csv=p=0 " +
          vztest::shell_quote(path),
      &out);
  EXPECT_EQ(out.substr(0, out.find('\n')), "32,16,pc");
}

// Frames at 25 per second: increments 0, 1200, 2400, ...; the frame at one
// second carries one modulo bit and increment 0.
TEST(Mpeg4EncBits, VopTimesAndModuloBits)
{
  Encoder e(2, 16, 16, 100000, 100);
  Bytes frame = grey_frame(16, 16);
  CaptureOutput quiet;  // "time modulo" notes
  for(int i = 0; i < 27; i++) e.encode(frame);
  quiet.finish();
  const struct {
    int frame, seconds, increment;
  } cases[] = {{0, 0, 0}, {1, 0, 1200}, {2, 0, 2400}, {24, 0, 28800}, {25, 1, 0}, {26, 0, 1200}};
  for(const auto &c : cases) {
    VopHeader h = vop_header(e.coded[c.frame]);
    EXPECT_EQ(h.seconds, c.seconds) << c.frame;
    EXPECT_EQ(h.increment, c.increment) << c.frame;
  }

  // Five hours into a 29.97 frames per second stream the increment is
  // still exact to the tick.
  Vop *vop = AllocVop(16, 16);
  init_vop(vop);
  VolConfig config;
  init_vol_config(&config);
  PutVolConfigModTimeBase(18000, &config);
  unsigned char buffer[32];
  Bitstream bs;
  Bitstream_Init(&bs, buffer, sizeof(buffer));
  BitstreamPutVopHeader(&bs, vop, 18000000 + 1000 / 29.97, &config);
  Bitstream_Close(&bs);
  VopHeader h = vop_header(Bytes(buffer, buffer + Bitstream_GetLength(&bs)));
  EXPECT_EQ(h.seconds, 0);
  EXPECT_EQ(h.increment, 1001);
  FreeVop(vop);
}

// ----- code writers -----

TEST(Mpeg4EncCodes, HeaderVectorAndDcCodes)
{
  struct Case {
    const char *name;
    std::function<void(Bitstream *)> write;
    const char *bits;
  };
  const Case cases[] = {
      {"CBPY 15 intra", [](Bitstream *bs) { PutCBPY(bs, 15, 1); }, "11"},
      {"CBPY 15 inter", [](Bitstream *bs) { PutCBPY(bs, 15, 0); }, "0011"},
      {"CBPY 0 intra", [](Bitstream *bs) { PutCBPY(bs, 0, 1); }, "0011"},
      {"MCBPC I intra", [](Bitstream *bs) { PutMCBPC_Intra(bs, 0, 3); }, "1"},
      {"MCBPC I intra cbpc 3", [](Bitstream *bs) { PutMCBPC_Intra(bs, 3, 3); }, "011"},
      {"MCBPC P inter", [](Bitstream *bs) { PutMCBPC_Inter(bs, 0, 0); }, "1"},
      {"MCBPC P four vectors", [](Bitstream *bs) { PutMCBPC_Inter(bs, 0, 2); }, "010"},
      {"MCBPC P intra", [](Bitstream *bs) { PutMCBPC_Inter(bs, 0, 3); }, "00011"},
      {"MCBPC P inter cbpc 3", [](Bitstream *bs) { PutMCBPC_Inter(bs, 3, 0); }, "000101"},
      {"MV 0", [](Bitstream *bs) { PutMV(bs, 0); }, "1"},
      {"MV +1", [](Bitstream *bs) { PutMV(bs, 1); }, "010"},
      {"MV -1", [](Bitstream *bs) { PutMV(bs, 64); }, "011"},
      {"MV +32", [](Bitstream *bs) { PutMV(bs, 32); },
       "000000000010"
       "0"},
      {"MV -24", [](Bitstream *bs) { PutMV(bs, 65 - 24); },
       "0000000100"
       "1"},
      {"DC size 0 luma", [](Bitstream *bs) { PutDCsize_lum(bs, 0); }, "011"},
      {"DC size 0 chroma", [](Bitstream *bs) { PutDCsize_chrom(bs, 0); }, "11"},
      {"DC -1 luma", [](Bitstream *bs) { IntraDC_dpcm(bs, -1, 1); }, "110"},
      {"DC 300 chroma, marker", [](Bitstream *bs) { IntraDC_dpcm(bs, 300, 0); },
       "000000001"
       "100101100"
       "1"},
      {"fcode 1, 33 half-pels as -31",
       [](Bitstream *bs) { EXPECT_EQ(WriteMVcomponent(bs, 1, 33), 13); },
       "000000000011"
       "1"},
      {"fcode 2, 5: code 3 and residual 0", [](Bitstream *bs) { WriteMVcomponent(bs, 2, 5); },
       "000100"},
  };
  for(const Case &c : cases) EXPECT_EQ(written(c.write), c.bits) << c.name;
}

TEST(Mpeg4EncCodes, CoefficientsAndEscapes)
{
  struct Case {
    const char *name;
    int first, mode;
    std::vector<std::pair<int, int>> levels;  // (scan position, level)
    const char *bits;
  };
  const Case cases[] = {
      {"inter last 1 run 0 level 1", 0, 1, {{0, 1}}, "01110"},
      {"inter negative", 0, 1, {{0, -1}}, "01111"},
      {"inter two levels",
       0,
       1,
       {{0, 2}, {3, 1}},
       "1111"
       "0"
       "001110"
       "0"},
      {"intra from position 1", 1, 0, {{0, 99}, {1, 1}}, "01110"},
      {"intra level 30: first escape",
       1,
       0,
       {{1, 30}, {2, 1}},
       "0000011"
       "0"
       "1111"
       "0"
       "01110"},
      {"intra run beyond the table: second escape",
       1,
       0,
       {{17, 1}, {18, 1}},
       "0000011"
       "10"
       "1110"
       "0"
       "01110"},
      {"inter level 100: third escape",
       0,
       1,
       {{0, 100}},
       "0000011"
       "11"
       "1"
       "000000"
       "1"
       "000001100100"
       "1"},
      {"inter level -100",
       0,
       1,
       {{0, -100}},
       "0000011"
       "11"
       "1"
       "000000"
       "1"
       "111110011100"
       "1"},
      {"empty block", 0, 1, {}, ""},
  };
  for(const Case &c : cases) {
    int levels[64] = {0};
    for(auto [at, level] : c.levels) levels[at] = level;
    int count = 0;
    std::string bits =
        written([&](Bitstream *bs) { count = CodeCoeff(bs, c.first, c.mode, levels); });
    EXPECT_EQ(bits, c.bits) << c.name;
    EXPECT_EQ(count, (int)bits.size()) << c.name;
    // The same levels in a raster block read through a scan (here the
    // reversal, its own inverse) code the same; FIRST counts in the scan.
    unsigned char reverse[64];
    int raster[64] = {0};
    for(int i = 0; i < 64; i++) reverse[i] = (unsigned char)(63 - i), raster[63 - i] = levels[i];
    std::string scanned = written([&](Bitstream *bs) {
      count = CodeCoeffScan(bs, c.first, c.mode, raster, reverse, reverse);
    });
    EXPECT_EQ(scanned, c.bits) << c.name << ", through a scan";
    EXPECT_EQ(count, (int)scanned.size()) << c.name << ", through a scan";
  }
}

// ----- transforms and quantisation -----

TEST(Mpeg4EncTransform, DcScalerAndQuantiser)
{
  const int scalers[][3] = {{4, 1, 8},   {5, 1, 10},  {8, 1, 16},  {9, 1, 17},
                            {24, 1, 32}, {25, 1, 34}, {31, 1, 46}, {4, 2, 8},
                            {5, 2, 9},   {24, 2, 18}, {25, 2, 19}, {31, 2, 25}};
  for(const auto &s : scalers) EXPECT_EQ(cal_dc_scaler(s[0], s[1]), s[2]) << s[0] << " " << s[1];

  // Inter quantisation at q 8 and dequantisation of one level.
  const int inter[][2] = {{19, 0}, {20, 1}, {-36, -2}, {4000, 249}};
  for(const auto &c : inter) {
    int coeff[64] = {c[0]}, levels[64];
    BlockQuantH263(coeff, 8, 1, 1, levels);
    EXPECT_EQ(levels[0], c[1]) << c[0];
  }
  const int dequant[][3] = {{1, 8, 23}, {1, 7, 21}, {-1, 8, -23}, {3000, 31, 2047}};
  for(const auto &c : dequant) {
    int levels[64] = {0}, coeff[64];
    levels[5] = c[0];
    BlockDequantH263(levels, c[1], 1, 1, coeff, 8);
    EXPECT_EQ(coeff[5], c[2]) << c[0] << " at q " << c[1];
  }
  // Intra DC levels stay within 1 to 254.
  int dark[64] = {0}, bright[64] = {2040}, levels[64];
  BlockQuantH263(dark, 31, 0, 1, levels);
  EXPECT_EQ(levels[0], 1);
  BlockQuantH263(bright, 1, 0, 1, levels);
  EXPECT_EQ(levels[0], 254);
}

TEST(Mpeg4EncTransform, FlatBlocksRoundTrip)
{
  int16_t block[64];
  for(auto &v : block) v = 128;
  fdct_enc(block);
  EXPECT_EQ(block[0], 1024);
  for(int i = 1; i < 64; i++) EXPECT_EQ(block[i], 0) << i;
  int coeff[64], levels[64];
  for(int i = 0; i < 64; i++) coeff[i] = block[i];
  BlockQuantH263(coeff, 4, 0, 1, levels);
  EXPECT_EQ(levels[0], 128);
  BlockDequantH263(levels, 4, 0, 1, coeff, 8);
  for(int i = 0; i < 64; i++) block[i] = (int16_t)coeff[i];
  idct_enc(block);
  for(int i = 0; i < 64; i++) EXPECT_EQ(block[i], 128) << i;

  int16_t dc[64] = {8};
  idct_enc(dc);
  for(int i = 0; i < 64; i++) EXPECT_EQ(dc[i], 1) << i;

  // A single coefficient reconstructs close to the exact inverse.
  int16_t one[64] = {0};
  one[9] = 200;
  idct_enc(one);
  for(int y = 0; y < 8; y++)
    for(int x = 0; x < 8; x++) {
      double exact = 200 * 0.25 * cos((2 * x + 1) * M_PI / 16) * cos((2 * y + 1) * M_PI / 16);
      EXPECT_LE(std::fabs(one[y * 8 + x] - exact), 1.0) << x << "," << y;
    }
}

// ----- planes -----

TEST(Mpeg4EncPlanes, PaddingInterpolationAndSizes)
{
  Vop *vop = AllocVop(33, 17);
  EXPECT_EQ(GetImageSizeX(GetVopU(vop)), 16u);
  EXPECT_EQ(GetImageSizeY(GetVopV(vop)), 8u);
  FreeVop(vop);

  Image *pad = AllocImage(4, 4, IMAGE_SHORT);
  int16_t *p = (int16_t *)GetImageData(pad);
  p[5] = 1, p[6] = 2, p[9] = 3, p[10] = 4;
  ImageRepetitivePadding(pad, 1);
  EXPECT_EQ(std::vector<int16_t>(p, p + 16),
            std::vector<int16_t>({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  FreeImage(pad);

  struct Case {
    std::vector<int16_t> in;
    int rounding;
    std::vector<int16_t> out;
  };
  const Case cases[] = {
      {{10, 20, 30, 40}, 0, {10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}},
      {{1, 2, 3, 4}, 0, {1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 3, 4, 4, 4}},
      {{1, 2, 3, 4}, 1, {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 3, 3, 4, 4}},
  };
  for(const Case &c : cases) {
    Image *in = AllocImage(2, 2, IMAGE_SHORT), *out = AllocImage(4, 4, IMAGE_SHORT);
    memcpy(GetImageData(in), c.in.data(), 8);
    InterpolateImage(in, out, c.rounding);
    int16_t *o = (int16_t *)GetImageData(out);
    EXPECT_EQ(std::vector<int16_t>(o, o + 16), c.out) << "rounding " << c.rounding;
    FreeImage(in);
    FreeImage(out);
  }
}

// ----- rate control and vectors -----

TEST(Mpeg4EncRateControl, QuantizerFollowsTheFrameSizes)
{
  RateControl rc;
  RateCtlInit(&rc, 8.0, 1000, 50, 10, 45);
  rc.min_quantizer = 2, rc.max_quantizer = 31;
  RateCtlUpdate(&rc, 1000);
  EXPECT_DOUBLE_EQ(rc.quantizer, 8.0) << "on target";
  RateCtlUpdate(&rc, 500);
  EXPECT_NEAR(rc.reaction_average, 950, 1e-9);
  EXPECT_NEAR(rc.quantizer, 7.8, 1e-9);
  EXPECT_EQ(RateCtlGetQ(&rc), 8);
  rc.quantizer = 7.49;
  EXPECT_EQ(RateCtlGetQ(&rc), 7);

  // Above the median (16) an oversized frame raises q by 1 + 0.1 / 45.
  rc.quantizer = 20;
  rc.reaction_average = rc.average = 1000;
  RateCtlUpdate(&rc, 3000);
  EXPECT_NEAR(rc.quantizer, 20 * (1 + 0.1 / 45), 1e-9);

  // A long run at twice the target ends at the highest quantizer, never
  // beyond it, and small frames never take it below the lowest.
  for(int i = 0; i < 500; i++) RateCtlUpdate(&rc, 2000);
  EXPECT_EQ(RateCtlGetQ(&rc), 31);
  for(int i = 0; i < 500; i++) RateCtlUpdate(&rc, 1);
  EXPECT_EQ(RateCtlGetQ(&rc), 2);
}

TEST(Mpeg4EncVectors, FcodesAndPredictors)
{
  const int fcodes[][2] = {{15, 1}, {16, 1}, {17, 2}, {64, 3}, {1024, 7}, {1025, -1}};
  for(const auto &f : fcodes) EXPECT_EQ(get_fcode(f[0]), f[1]) << f[0];

  const int scaled[][4] = {
      {2, 5, 3, 0}, {2, 4, 2, 1}, {2, -5, -3, 0}, {1, 33, -31, 0}, {3, 0, 0, 0}};
  for(const auto &s : scaled) {
    int residual, code;
    ScaleMVD(s[0], s[1], &residual, &code);
    EXPECT_EQ(code, s[2]) << s[1];
    EXPECT_EQ(residual, s[3]) << s[1];
  }

  // Three macroblocks by two; vectors in pixels on the 8 x 8 grid.
  Image *x = AllocImage(6, 4, IMAGE_FLOAT), *y = AllocImage(6, 4, IMAGE_FLOAT),
        *modes = AllocImage(3, 2, IMAGE_SHORT);
  float *vx = (float *)GetImageData(x), *vy = (float *)GetImageData(y);
  auto set = [&](int c, int r, float fx, float fy) {
    for(int k = 0; k < 4; k++) {
      int at = (2 * r + (k >> 1)) * 6 + 2 * c + (k & 1);
      vx[at] = fx, vy[at] = fy;
    }
  };
  set(0, 0, 1.5, -1), set(1, 0, 3, 2), set(2, 0, -2, 0.5), set(0, 1, 4, 4), set(1, 1, 7, 7),
      set(2, 1, 5, 5);
  const struct {
    int c, r, block, px, py;
  } cases[] = {
      {0, 0, 0, 0, 0},   // first macroblock
      {1, 0, 0, 3, -2},  // row 0: the left neighbour, in half-pels
      {0, 1, 0, 3, 0},   // column 0: median of 0, above (3, -2) and above right (6, 4)
      {2, 1, 0, 0, 1},   // last column: median of left (14, 14), above (-4, 1) and 0
  };
  for(const auto &c : cases) {
    int px, py;
    find_pmvs(x, y, modes, c.c, c.r, c.block, &px, &py);
    EXPECT_EQ(px, c.px) << c.c << "," << c.r;
    EXPECT_EQ(py, c.py) << c.c << "," << c.r;
  }
  FreeImage(x), FreeImage(y), FreeImage(modes);
}

// ----- motion -----

// A smooth textured picture against its reference moved by two pixels:
// every
// macroblock away from the left edge finds the move; the same picture
// finds the zero vector everywhere.
TEST(Mpeg4EncMotion, FindsTheMoveOfATexturedPicture)
{
  const int w = 64, h = 48;
  auto texture = [](int x, int y) {
    return int16_t(128 + 60 * std::sin(x * 0.35) * std::cos(y * 0.3) +
                   30 * std::sin(x * 0.11 + y * 0.17));
  };
  for(int shift : {0, 2}) {
    Vop *current = AllocVop(w, h), *reference = AllocVop(w + 32, h + 32),
        *prediction = AllocVop(w, h);
    init_vop(current), init_vop(reference), init_vop(prediction);
    current->sr_for = 15;
    current->rounding_type = 0;
    reference->hor_spat_ref = reference->ver_spat_ref = -16;
    int16_t *cur = (int16_t *)GetImageData(GetVopY(current)),
            *ref = (int16_t *)GetImageData(GetVopY(reference));
    for(int y = 0; y < h; y++)
      for(int x = 0; x < w; x++) {
        cur[y * w + x] = texture(x, y);
        ref[(y + 16) * (w + 32) + x + 16] = texture(x + shift, y);
      }
    ImageRepetitivePadding(GetVopY(reference), 16);
    float error = -1;
    Image *vx, *vy, *modes;
    MotionEstimationCompensation(current, reference, 1, 1, prediction, &error, &vx, &vy, &modes);
    const float *fx = (const float *)GetImageData(vx), *fy = (const float *)GetImageData(vy);
    for(int r = 0; r < h / 16; r++)
      for(int c = shift ? 1 : 0; c < w / 16; c++) {
        int at = 2 * r * (w / 8) + 2 * c;
        EXPECT_EQ(ModeMB(modes, c, r), MB_MODE_INTER) << c << "," << r;
        EXPECT_EQ(fx[at], -shift) << c << "," << r;
        EXPECT_EQ(fy[at], 0) << c << "," << r;
        // The prediction is the reference at that vector: the current
        // picture itself.
        const int16_t *pred = (const int16_t *)GetImageData(GetVopY(prediction));
        for(int i = 0; i < 16; i++)
          EXPECT_EQ(pred[(16 * r + i) * w + 16 * c + 7], cur[(16 * r + i) * w + 16 * c + 7]);
      }
    if(!shift) {
      EXPECT_EQ(error, 0);
    }
    FreeImage(vx), FreeImage(vy), FreeImage(modes);
    FreeVop(current), FreeVop(reference), FreeVop(prediction);
  }
}

// A macroblock whose quarters match the reference at four different
// vectors takes four vectors, each its quarter's; its neighbours, which
// match at the zero vector, keep one.
TEST(Mpeg4EncMotion, QuartersMovingApartTakeFourVectors)
{
  const int w = 48, h = 48, rw = w + 32;
  const int move[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
  Vop *current = AllocVop(w, h), *reference = AllocVop(w + 32, h + 32),
      *prediction = AllocVop(w, h);
  init_vop(current), init_vop(reference), init_vop(prediction);
  current->sr_for = 15;
  current->rounding_type = 0;
  reference->hor_spat_ref = reference->ver_spat_ref = -16;
  int16_t *cur = (int16_t *)GetImageData(GetVopY(current)),
          *ref = (int16_t *)GetImageData(GetVopY(reference));
  uint32_t state = 12345;
  for(int i = 0; i < rw * (h + 32); i++) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    ref[i] = int16_t(state % 256);
  }
  for(int y = 0; y < h; y++)
    for(int x = 0; x < w; x++) {
      int k = (y >= 24) * 2 + (x >= 24);
      bool inside = x >= 16 && x < 32 && y >= 16 && y < 32;
      int dx = inside ? move[k][0] : 0, dy = inside ? move[k][1] : 0;
      cur[y * w + x] = ref[(y + 16 + dy) * rw + x + 16 + dx];
    }
  float error = -1;
  Image *vx, *vy, *modes;
  MotionEstimationCompensation(current, reference, 1, 1, prediction, &error, &vx, &vy, &modes);
  const float *fx = (const float *)GetImageData(vx), *fy = (const float *)GetImageData(vy);
  EXPECT_EQ(ModeMB(modes, 1, 1), MB_MODE_INTER4V);
  for(int k = 0; k < 4; k++) {
    int at = (2 + (k >> 1)) * (w / 8) + 2 + (k & 1);
    EXPECT_EQ(fx[at], move[k][0]) << "quarter " << k;
    EXPECT_EQ(fy[at], move[k][1]) << "quarter " << k;
  }
  EXPECT_EQ(ModeMB(modes, 0, 0), MB_MODE_INTER);
  EXPECT_EQ(ModeMB(modes, 2, 2), MB_MODE_INTER);
  FreeImage(vx), FreeImage(vy), FreeImage(modes);
  FreeVop(current), FreeVop(reference), FreeVop(prediction);
}

// ----- whole streams -----

// All-intra streams decode in ffmpeg as the encoder reconstructed them,
// at fixed quantizers from fine to coarse and from rate control.
TEST(Mpeg4EncStreams, IntraStreamsMatchTheReconstruction)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::vector<Bytes> frames = source_frames(dir, "testsrc2", 176, 144, 6);
  // Noise, whose levels reach the escapes and the long codes.
  Bytes noise = frames[0];
  uint32_t state = 2463534242u;
  for(auto &byte : noise)
    state ^= state << 13, state ^= state >> 17, state ^= state << 5, byte = (uint8_t)state;
  frames.push_back(noise);
  for(int quantizer : {1, 4, 13, 31, 0}) {
    Encoder e(10 + quantizer, 176, 144, 800000, 1);
    for(const Bytes &f : frames) e.encode(f, quantizer);
    for(size_t i = 0; i < frames.size(); i++) {
      EXPECT_EQ(e.keys[i], 1) << i;
      // After the 6-byte visual object header.
      EXPECT_EQ(e.coded[i].size() > 14 && quicktime_mpeg4_has_vol(e.coded[i].data() + 6), i == 0)
          << "VOL opens the first frame only";
      EXPECT_LE((long)e.coded[i].size(), encore_max_frame_bytes(176, 144));
    }
    std::vector<Bytes> theirs = ffmpeg_decode_stream(dir, e.stream(), 176, 144);
    ASSERT_EQ(theirs.size(), frames.size()) << "q " << quantizer;
    for(size_t i = 0; i < frames.size(); i++)
      EXPECT_GE(psnr(theirs[i], e.recon[i]), 50) << "q " << quantizer << " frame " << i;
    if(quantizer == 4) {
      EXPECT_GT(psnr(frames[0], e.recon[0]), 35) << "close to the source";
    }
  }
}

// A grey frame at q 4 has DC differences of 0 and no coded blocks; the
// same frame again is a P-VOP of skipped macroblocks only.
TEST(Mpeg4EncStreams, StaticSceneSkipsEveryMacroblock)
{
  Encoder e(30, 176, 144, 400000, 12);
  Bytes grey = grey_frame(176, 144);
  e.encode(grey, 4);
  e.encode(grey, 4);
  e.encode(grey);
  for(const Bytes &r : e.recon) EXPECT_EQ(r, grey);
  EXPECT_EQ(vop_header(e.coded[0]).quantizer, 4) << "the caller's quantizer";
  EXPECT_EQ(vop_header(e.coded[1]).quantizer, 4);
  // 99 macroblocks of 1 (MCBPC) + 1 (ac_pred) + 4 (CBPY) + 4 x 3 + 2 x 2
  // (zero DC sizes) bits after a 61-bit VOP header, which the 6-byte
  // visual object header and the 21-byte VO and VOL headers precede.
  EXPECT_EQ(e.coded[0].size(), 6 + 21 + (61 + 99 * 22 + 1 + 7) / 8);
  for(int i = 1; i < 3; i++) {
    EXPECT_EQ(e.keys[i], 0);
    // A 65-bit header, one not_coded bit per macroblock and the stuffing.
    EXPECT_EQ(e.coded[i].size(), (size_t)(65 + 99 + 1 + 7) / 8) << i;
  }
}

// P-VOPs of moving pictures: the rounding types alternate, the key frames
// come every max key interval frames, a scene change inserts an I-VOP from
// which the count restarts, and ffmpeg decodes what was reconstructed.
TEST(Mpeg4EncStreams, PVopsCadenceAndSceneChange)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::vector<Bytes> frames = source_frames(dir, "testsrc2", 128, 96, 24);
  // A scene change at frame 9: unrelated noise.
  uint32_t state = 88172645u;
  for(int i = 9; i < 24; i++)
    for(size_t j = 0; j < frames[i].size(); j++)
      state ^= state << 13, state ^= state >> 17, state ^= state << 5,
          frames[i][j] = i == 9 ? (uint8_t)state : frames[9][j];
  Encoder e(31, 128, 96, 600000, 6);
  for(const Bytes &f : frames) e.encode(f);
  std::vector<int> keys(24, 0);
  keys[0] = keys[6] = keys[9] = keys[15] = keys[21] = 1;
  EXPECT_EQ(e.keys, keys);
  int rounding = 0;
  for(int i = 0; i < 24; i++) {
    VopHeader h = vop_header(e.coded[i]);
    EXPECT_EQ(h.type, keys[i] ? 0 : 1) << i;
    if(keys[i]) {
      rounding = 0;
      continue;
    }
    EXPECT_EQ(h.rounding, rounding) << i;
    EXPECT_EQ(h.fcode, 1) << i;
    rounding ^= 1;
  }
  std::vector<Bytes> theirs = ffmpeg_decode_stream(dir, e.stream(), 128, 96);
  ASSERT_EQ(theirs.size(), frames.size());
  for(size_t i = 0; i < frames.size(); i++) {
    EXPECT_GE(psnr(theirs[i], e.recon[i]), 45) << i;
    if(i < 9) {
      EXPECT_GT(psnr(frames[i], e.recon[i]), 28) << i;
    }
  }
}

// 720 x 576 at 2 Mbit/s: P-VOPs decode in ffmpeg within 45 dB of the
// reconstruction and the bit rate lands within 10 % of the target.
TEST(Mpeg4EncStreams, StandardDefinitionAtTwoMegabits)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  const int count = 300;
  std::vector<Bytes> frames = source_frames(dir, "testsrc2", 720, 576, count);
  Encoder e(32, 720, 576, 2000000, 45, 25, 2, 31, 15);
  CaptureOutput quiet;  // "time modulo" notes
  for(const Bytes &f : frames) e.encode(f);
  quiet.finish();
  double bits = 0;
  for(const Bytes &c : e.coded) bits += 8.0 * c.size();
  double rate = bits * 25 / count;
  EXPECT_NEAR(rate, 2000000, 200000);
  int p_vops = 0;
  for(int k : e.keys) p_vops += !k;
  EXPECT_GT(p_vops, count * 9 / 10);
  std::vector<Bytes> theirs = ffmpeg_decode_stream(dir, e.stream(), 720, 576);
  ASSERT_EQ((int)theirs.size(), count);
  double worst = 99;
  for(int i = 0; i < count; i++) worst = std::min(worst, psnr(theirs[i], e.recon[i]));
  EXPECT_GE(worst, 45);
  EXPECT_GT(psnr(frames[count - 1], e.recon[count - 1]), 30);
}

// Each instance keeps its own rate controller and bit writer: two
// instances interleaved, or run in two threads at once, code exactly what
// each codes alone.
TEST(Mpeg4EncStreams, InstancesAreIndependent)
{
  vztest::TempDir dir;
  std::vector<Bytes> a = source_frames(dir, "testsrc2", 64, 48, 12);
  std::vector<Bytes> b = source_frames(dir, "mandelbrot", 64, 48, 12);
  auto alone = [](int handle, const std::vector<Bytes> &frames, int bitrate) {
    Encoder e(handle, 64, 48, bitrate);
    for(const Bytes &f : frames) e.encode(f);
    return e.coded;
  };
  std::vector<Bytes> a_alone = alone(40, a, 100000), b_alone = alone(41, b, 300000);
  {
    Encoder ea(42, 64, 48, 100000), eb(43, 64, 48, 300000);
    for(int i = 0; i < 12; i++) ea.encode(a[i]), eb.encode(b[i]);
    EXPECT_EQ(ea.coded, a_alone);
    EXPECT_EQ(eb.coded, b_alone);
  }
  std::vector<Bytes> a_thread, b_thread;
  std::thread ta([&] { a_thread = alone(44, a, 100000); });
  std::thread tb([&] { b_thread = alone(45, b, 300000); });
  ta.join(), tb.join();
  EXPECT_EQ(a_thread, a_alone);
  EXPECT_EQ(b_thread, b_alone);
}

// Handles that were never made, made twice, or made with settings the
// encoder cannot use write nothing and touch no other instance.
TEST(Mpeg4EncStreams, UnknownAndRefusedHandles)
{
  Bytes frame = grey_frame(32, 32), out(encore_max_frame_bytes(32, 32), 0xEE);
  encore_frame f = {frame.data(), out.data(), -1, 0};
  encore_result result = {-1};
  EXPECT_EQ(encore(900, ENCORE_DESTROY, nullptr, nullptr), 0);
  EXPECT_EQ(encore(900, 0, &f, &result), 0);
  EXPECT_EQ(f.length, 0);
  EXPECT_EQ(out[0], 0xEE);

  CaptureOutput capture;
  const encore_param bad[] = {
      {30, 32, 25, 100000, 50, 10, 45, 12, 31, 2, 15},  // width not a multiple of 16
      {32, 32, 0, 100000, 50, 10, 45, 12, 31, 2, 15},   // no frame rate
      {32, 32, 25, 100000, 50, 10, 45, 0, 31, 2, 15},   // no key interval
      {32, 32, 25, 100000, 50, 10, 45, 12, 31, 2, 1025},
      {32, 32, 25, 100000, 0, 10, 45, 12, 31, 2, 15},
  };
  for(const encore_param &p : bad) {
    encore(901, ENCORE_CREATE, (void *)&p, nullptr);
    f.length = -1;
    encore(901, 0, &f, &result);
    EXPECT_EQ(f.length, 0) << p.width << " " << p.framerate << " " << p.max_key_interval;
  }
  EXPECT_NE(capture.finish().find("unusable parameters"), std::string::npos);

  Encoder e(902, 32, 32);
  encore_param other = {64, 64, 25, 100000, 50, 10, 45, 12, 31, 2, 15};
  encore(902, ENCORE_CREATE, &other, nullptr);  // ignored: the handle exists
  e.encode(frame);
  EXPECT_EQ(e.recon[0].size(), frame.size());
  EXPECT_EQ(vop_header(e.coded[0]).type, 0);
}

// DIVX movies are coded by the built-in encoder: ffprobe counts every
// frame, keyframes follow the key interval and ffmpeg's pictures are close
// to the source.
TEST(Mpeg4EncMovies, DivxTracksPlayInFfprobe)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  const int count = 20;
  // Planes one after the other, a size that is no multiple of 16, and
  // planes the caller keeps apart.
  const struct {
    int width, height;
    bool apart;
  } cases[] = {{64, 48, false}, {72, 40, false}, {48, 32, true}};
  for(auto [width, height, apart] : cases) {
    std::vector<Bytes> frames = source_frames(dir, "testsrc2", width, height, count);
    std::string path = dir.file("divx" + std::to_string(width) + ".mov");
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(file, nullptr);
    quicktime_set_video(file, 1, width, height, 25, (char *)"DIVX");
    int key_interval = 8, bitrate = 300000;
    quicktime_set_parameter(file, (char *)"divx_max_key_interval", &key_interval);
    quicktime_set_parameter(file, (char *)"divx_bitrate", &bitrate);
    quicktime_set_cmodel(file, GX_YUV420P);
    size_t luma = (size_t)width * height;
    CaptureOutput quiet;
    for(Bytes frame : frames) {
      Bytes u(frame.begin() + luma, frame.begin() + luma * 5 / 4),
          v(frame.begin() + luma * 5 / 4, frame.end());
      unsigned char *rows[3] = {&frame[0], apart ? u.data() : &frame[luma],
                                apart ? v.data() : &frame[luma * 5 / 4]};
      if(apart) memset(&frame[luma], 0, luma / 2);  // only the caller's planes count
      EXPECT_EQ(quicktime_encode_video(file, rows, 0), 0);
    }
    quiet.finish();
    EXPECT_EQ(quicktime_close(file), 0);

    EXPECT_EQ(ffprobe_stream_field(path, 0, "codec_name"), "mpeg4");
    EXPECT_EQ(ffprobe_stream_field(path, 0, "color_range"), "pc") << "full-range samples";
    std::string counted;
    vztest::run_command(
        "ffprobe -v error -count_frames -select_streams 0 -show_entries stream=nb_read_frames "
        "-of default=nw=1:nk=1 " +
            vztest::shell_quote(path),
        &counted);
    EXPECT_EQ(counted, std::to_string(count) + "\n") << width;
    std::string flags;
    vztest::run_command(
        "ffprobe -v error -select_streams 0 -show_entries packet=flags -of csv=p=0 " +
            vztest::shell_quote(path),
        &flags);
    std::string keys;
    for(size_t at = 0; at < flags.size(); at = flags.find('\n', at) + 1) {
      keys += flags[at] == 'K' ? 'K' : '_';
      if(flags.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(keys, "K_______K_______K___") << "every max key interval frames";
    std::string raw = dir.file("divx.yuv");
    ASSERT_TRUE(ffmpeg("-i " + vztest::shell_quote(path) + " -f rawvideo -pix_fmt yuv420p", raw));
    Bytes decoded;
    vztest::read_file(raw, decoded);
    int width_q = (width + 15) / 16 * 16, height_q = (height + 15) / 16 * 16;
    ASSERT_EQ(decoded.size(), (size_t)count * width_q * height_q * 3 / 2)
        << "coded at multiples of 16";
    if(width_q == width && height_q == height) {
      for(int i = 0; i < count; i++) {
        EXPECT_GT(psnr(&decoded[i * luma * 3 / 2], frames[i].data(), luma), 28) << "frame " << i;
      }
    }
  }
}

// The byte planes' border repeats their edges as the 16-bit planes' does:
// the encoder's border widths (16 for luminance, 8 for chrominance) and
// widths that are not whole words, on planes just wider and higher than
// twice the border, so each edge sample is repeated into every corner.
TEST(Mpeg4EncPlanes, BytePaddingMatchesThePlanes)
{
  for(int pad : {1, 3, 8, 9, 16, 21})
    for(int extra : {1, 6}) {
      const int w = 2 * pad + extra + 2, h = 2 * pad + extra;
      Image *plane = AllocImage(w, h, IMAGE_SHORT);
      int16_t *samples = (int16_t *)GetImageData(plane);
      std::vector<uint8_t> bytes(size_t(w) * h);
      for(int y = pad; y < h - pad; y++)
        for(int x = pad; x < w - pad; x++)
          samples[y * w + x] = bytes[size_t(y) * w + x] = uint8_t(17 * x + 31 * y + 3);
      ImageRepetitivePadding(plane, pad);
      BytePlaneRepetitivePadding(bytes.data(), w, h, pad);
      EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()),
                std::vector<int>(samples, samples + w * h))
          << "border " << pad << ", " << w << " x " << h;
      FreeImage(plane);
    }
}

// AllocLargePages: memory that comes zeroed, starts at a large page's
// boundary when it is a mapping of its own and can be written over its
// whole length, for lengths on both sides of whole large pages, which the
// mapping's trimming to that boundary must not cut into.
TEST(Mpeg4EncPlanes, LargePagesComeZeroedAndWhole)
{
  const size_t large = size_t(2) << 20;
  for(size_t bytes : {size_t(1), size_t(4096), large - 1, large, large + 1, 3 * large + 12345}) {
    size_t mapped = 0;
    uint8_t *p = static_cast<uint8_t *>(AllocLargePages(bytes, &mapped));
    ASSERT_NE(p, nullptr) << bytes << " bytes";
    if(mapped) {
      EXPECT_GE(mapped, bytes) << bytes << " bytes";
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % large, 0u) << bytes << " bytes";
    }
    EXPECT_EQ(size_t(std::count(p, p + bytes, 0)), bytes) << bytes << " bytes";
    std::memset(p, 0xa5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xa5) << bytes << " bytes";
    FreeLargePages(p, mapped);
  }
}

// A one-vector macroblock's header and vector as one word of at most 42
// bits, against PutInterHeader and the half-pel vector writer one after
// the other: vectors from -64 to 63 half-pels (differences past the
// word's range go to the writer, as the macroblock loop does), pictures
// one, two and many macroblocks wide, every pattern and count of pending
// bits, and buffers that end within the macroblocks, where the word goes
// out byte by byte and then overflows.
TEST(Mpeg4EncVectors, HeaderAndVectorWordMatchTheirWriters)
{
  struct Case {
    int cols, rows;
    long capacity;
  };
  for(const Case &k :
      {Case{1, 4, 4096}, Case{2, 3, 4096}, Case{45, 4, 4096}, Case{45, 4, 97}, Case{7, 5, 9}}) {
    const int line = 2 * k.cols, count = 4 * k.cols * k.rows;
    std::vector<int> hx(count), hy(count);
    uint32_t state = 12345u + uint32_t(k.cols);
    auto next = [&] { return state = state * 1664525u + 1013904223u, int(state >> 8); };
    for(int r = 0; r < k.rows; r++)
      for(int c = 0; c < k.cols; c++) {
        // Every other macroblock at an end of the range, so that
        // differences reach from -127 to 127.
        int x = next() % 128 - 64, y = next() % 128 - 64;
        if((c + r) % 2) x = x < 0 ? -64 : 63, y = y < 0 ? 63 : -64;
        for(int b = 0; b < 4; b++) {
          int at = (2 * r + (b >> 1)) * line + 2 * c + (b & 1);
          hx[at] = x, hy[at] = y;
        }
      }
    Image *modes = AllocImage(k.cols, k.rows, IMAGE_SHORT);
    ASSERT_NE(modes, nullptr);
    std::fill_n(static_cast<int16_t *>(modes->samples), k.cols * k.rows, int16_t(MB_MODE_INTER));
    std::vector<unsigned char> parts(size_t(k.capacity)), whole(size_t(k.capacity));
    Bitstream parts_bs, whole_bs;
    Bitstream_Init(&parts_bs, parts.data(), k.capacity);
    Bitstream_Init(&whole_bs, whole.data(), k.capacity);
    int words = 0, general = 0;
    for(int r = 0; r < k.rows; r++)
      for(int c = 0; c < k.cols; c++) {
        const int cbp = (7 * c + 13 * r) % 64, pending = (c + 3 * r) % 8;
        Bitstream_PutBits(&parts_bs, pending, 0x5a);
        Bitstream_PutBits(&whole_bs, pending, 0x5a);
        PutInterHeader(&parts_bs, cbp & 3, 0, cbp >> 2);
        const int bits =
            Bits_CountMB_MotionHalfPels(&parts_bs, hx.data(), hy.data(), modes, c, r, 1);
        const uint64_t vector = OneVectorWordFcode1(hx.data(), hy.data(), k.cols, c, r);
        if(vector) {
          uint32_t header;
          const int nh = InterHeaderWord(cbp & 3, 0, cbp >> 2, &header);
          const int nv = int(vector & 0xff);
          ASSERT_EQ(nv, bits) << k.cols << " columns, macroblock " << c << ", " << r;
          ASSERT_LE(nh + nv, 42);
          Bitstream_PutBits64Inline(&whole_bs, nh + nv, uint64_t(header) << nv | vector >> 8);
          words++;
        } else {
          PutInterHeader(&whole_bs, cbp & 3, 0, cbp >> 2);
          Bits_CountMB_MotionHalfPels(&whole_bs, hx.data(), hy.data(), modes, c, r, 1);
          general++;
        }
      }
    EXPECT_GT(words, 0) << k.cols << " columns";
    if(k.cols > 2) {
      EXPECT_GT(general, 0) << k.cols << " columns";
    }
    EXPECT_EQ(whole_bs.overflow, parts_bs.overflow) << k.cols << " columns";
    EXPECT_EQ(parts_bs.overflow != 0, k.capacity < 4096) << k.cols << " columns";
    const long parts_length = Bitstream_Close(&parts_bs), whole_length = Bitstream_Close(&whole_bs);
    ASSERT_EQ(whole_length, parts_length) << k.cols << " columns";
    EXPECT_TRUE(std::equal(parts.begin(), parts.begin() + parts_length, whole.begin()))
        << k.cols << " columns, capacity " << k.capacity;
    FreeImage(modes);
  }
}

}  // namespace
