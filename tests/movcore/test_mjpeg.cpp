// The Motion JPEG engine: coded sizes, field coding on worker threads, the
// second-field searches, the field markers, and broken or hostile frames.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <jpeglib.h>

#include "colormodels/colormodels.h"
#include "movcore/mjpeg.h"
#include "tests/movcore/videotest.h"

using namespace videotest;

namespace {

// A frame in one of the planar models, chroma planes sized as the model
// lays them out.
struct Planar {
  Planar(int w, int h, int model, int frame = 0) : w(w), h(h), model(model)
  {
    cw = model == GX_YUV444P ? w : w / 2;
    ch = model == GX_YUV420P ? h / 2 : h;
    y.resize(size_t(w) * h);
    u.resize(size_t(cw) * ch);
    v.resize(size_t(cw) * ch);
    for(int j = 0; j < h; j++)
      for(int i = 0; i < w; i++) y[j * w + i] = pattern(0, i, j, frame);
    for(int j = 0; j < ch; j++)
      for(int i = 0; i < cw; i++) {
        u[j * cw + i] = pattern(1, i, j, frame);
        v[j * cw + i] = pattern(2, i, j, frame);
      }
  }
  int compress(mjpeg_t *m, int cpus)
  {
    return mjpeg_compress(m, nullptr, y.data(), u.data(), v.data(), model, cpus);
  }
  int decompress(mjpeg_t *m, const Bytes &data, int field2, int cpus = 1)
  {
    return mjpeg_decompress(m, const_cast<uint8_t *>(data.data()), int(data.size()), field2,
                            nullptr, y.data(), u.data(), v.data(), model, cpus);
  }
  bool operator==(const Planar &o) const { return y == o.y && u == o.u && v == o.v; }
  double worst_psnr(const Planar &o) const
  {
    return std::min({psnr(y, o.y), psnr(u, o.u), psnr(v, o.v)});
  }
  int w, h, model, cw, ch;
  Bytes y, u, v;
};

Bytes output_of(mjpeg_t *m)
{
  return Bytes(mjpeg_output_buffer(m), mjpeg_output_buffer(m) + mjpeg_output_size(m));
}

// One compressed frame of the given engine shape.
Bytes make_frame(int w, int h, int fields, int quality = 80, int frame = 0)
{
  mjpeg_t *m = mjpeg_new(w, h, fields);
  mjpeg_set_quality(m, quality);
  Planar in(w, h, fields == 2 ? GX_YUV422P : GX_YUV420P, frame);
  in.compress(m, 1);
  Bytes out = output_of(m);
  mjpeg_delete(m);
  return out;
}

}  // namespace

TEST(MjpegEngine, CodedAndFieldSizes)
{
  struct {
    int w, h, fields;
    int coded_w, coded_h, field_h, coded_field_h, jpeg_model;
  } cases[] = {
      {720, 480, 2, 720, 480, 240, 240, GX_YUV422P},
      {720, 486, 2, 720, 512, 243, 256, GX_YUV422P},
      {100, 50, 1, 112, 64, 50, 64, GX_YUV420P},
  };
  for(const auto &c : cases) {
    mjpeg_t *m = mjpeg_new(c.w, c.h, c.fields);
    EXPECT_EQ(m->coded_w, c.coded_w) << c.w << "x" << c.h;
    EXPECT_EQ(m->coded_h, c.coded_h) << c.w << "x" << c.h;
    EXPECT_EQ(mjpeg_get_fields(m), c.fields);
    EXPECT_EQ(m->quality, 80);
    EXPECT_EQ(m->color_model, GX_RGB888);
    EXPECT_EQ(m->compressors[0], nullptr) << "no worker before the first frame";
    Planar in(c.w, c.h, GX_YUV422P);
    in.compress(m, 2);
    EXPECT_EQ(m->jpeg_color_model, c.jpeg_model);
    for(int f = 0; f < c.fields; f++) {
      ASSERT_NE(m->compressors[f], nullptr);
      EXPECT_EQ(m->compressors[f]->field_h, c.field_h);
      EXPECT_EQ(m->compressors[f]->coded_field_h, c.coded_field_h);
    }
    int w = 0, h = 0;
    mjpeg_video_size(mjpeg_output_buffer(m), mjpeg_output_size(m), &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.field_h) << "each field is its own image";
    mjpeg_delete(m);
  }
}

// The typical tables the decoder falls back on are the ones libjpeg
// writes by default.
TEST(MjpegEngine, StandardHuffmanTablesMatchLibjpeg)
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_YCbCr;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  ASSERT_EQ(mjpeg_std_huffman[0], 0xFF);
  ASSERT_EQ(mjpeg_std_huffman[1], 0xC4);
  ASSERT_EQ((mjpeg_std_huffman[2] << 8) | mjpeg_std_huffman[3], 418);
  const uint8_t *p = mjpeg_std_huffman + 4;
  JHUFF_TBL *expected[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.dc_huff_tbl_ptrs[1],
                            cinfo.ac_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[1]};
  const int ids[4] = {0x00, 0x01, 0x10, 0x11};
  for(int t = 0; t < 4; t++) {
    ASSERT_EQ(*p, ids[t]);
    int count = 0;
    for(int i = 1; i <= 16; i++) {
      EXPECT_EQ(p[i], expected[t]->bits[i]) << "table " << t << " length " << i;
      count += p[i];
    }
    EXPECT_EQ(memcmp(p + 17, expected[t]->huffval, count), 0) << "table " << t;
    p += 17 + count;
  }
  EXPECT_EQ(p, mjpeg_std_huffman + sizeof(mjpeg_std_huffman));
  jpeg_destroy_compress(&cinfo);
}

// Frames survive coding in each engine shape; one or two processors give
// the same bytes; the frame is field 0's JPEG then field 1's.
TEST(MjpegEngine, RoundTripOnWorkerThreads)
{
  struct {
    int w, h, fields, model;
  } cases[] = {
      {64, 48, 1, GX_YUV420P},  // the coded size: no conversion
      {64, 64, 2, GX_YUV422P},  // two fields straight from the caller's planes
      {40, 24, 1, GX_YUV422P},  // converted through the temporary planes
      {48, 32, 2, GX_YUV444P},
  };
  for(const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " fields " +
                 std::to_string(c.fields));
    Planar in(c.w, c.h, c.model);
    mjpeg_t *one = mjpeg_new(c.w, c.h, c.fields), *two = mjpeg_new(c.w, c.h, c.fields);
    mjpeg_set_quality(one, 95);
    mjpeg_set_quality(two, 95);
    EXPECT_EQ(in.compress(one, 1), 0);
    EXPECT_EQ(in.compress(two, 2), 0);
    Bytes frame = output_of(one);
    EXPECT_EQ(frame, output_of(two));
    int field2 = mjpeg_output_field2(one);
    if(c.fields == 1) {
      EXPECT_EQ(field2, int(frame.size()));
    } else {
      EXPECT_EQ(mjpeg_get_field2(frame.data(), int(frame.size())), field2);
    }

    for(int cpus : {1, 2}) {
      mjpeg_t *d = mjpeg_new(c.w, c.h, c.fields);
      Planar out(c.w, c.h, c.model, 5);
      EXPECT_EQ(out.decompress(d, frame, c.fields == 2 ? field2 : 0, cpus), 0);
      EXPECT_GT(out.worst_psnr(in), 30) << "cpus " << cpus;
      // Later frames run the fields side by side once the planes exist.
      Planar again(c.w, c.h, c.model, 6);
      EXPECT_EQ(again.decompress(d, frame, c.fields == 2 ? field2 : 0, cpus), 0);
      EXPECT_TRUE(again == out) << "cpus " << cpus;
      mjpeg_delete(d);
    }
    mjpeg_delete(one);
    mjpeg_delete(two);
  }
}

// A worker thread starts only for a field coded beside the calling
// thread's: one processor, a one-field engine, or the first frame decoded
// (its first field makes the planes alone) start none.
TEST(MjpegEngine, ThreadsOnlyForFieldsSideBySide)
{
  Planar in(64, 64, GX_YUV422P);
  for(int fields : {1, 2}) {
    for(int cpus : {1, 2}) {
      SCOPED_TRACE("fields " + std::to_string(fields) + " cpus " + std::to_string(cpus));
      const bool side_by_side = fields == 2 && cpus == 2;
      mjpeg_t *m = mjpeg_new(64, 64, fields);
      ASSERT_EQ(in.compress(m, cpus), 0);
      EXPECT_EQ(m->compressors[0]->started != 0, side_by_side);
      // The last field is coded on the calling thread.
      if(fields == 2) EXPECT_EQ(m->compressors[1]->started, 0);
      Bytes frame = output_of(m);
      int field2 = mjpeg_output_field2(m);

      mjpeg_t *d = mjpeg_new(64, 64, fields);
      Planar first(64, 64, GX_YUV422P, 5), second(64, 64, GX_YUV422P, 6);
      ASSERT_EQ(first.decompress(d, frame, fields == 2 ? field2 : 0, cpus), 0);
      for(int i = 0; i < fields; i++) EXPECT_EQ(d->decompressors[i]->started, 0);
      ASSERT_EQ(second.decompress(d, frame, fields == 2 ? field2 : 0, cpus), 0);
      EXPECT_EQ(d->decompressors[0]->started != 0, side_by_side);
      if(fields == 2) EXPECT_EQ(d->decompressors[1]->started, 0);
      EXPECT_TRUE(first == second);
      mjpeg_delete(d);
      mjpeg_delete(m);
    }
  }
}

// libjpeg's own raw-data encoding of one field of a planar frame at the
// coded size, with the settings the engine gives its compressors: field F
// of a two-field frame holds lines F, F + 2, ... at 4:2:2, a one-field frame
// is the whole picture at 4:2:0.
Bytes libjpeg_field(const Planar &in, int fields, int field, int quality, bool use_float)
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  const int h = in.h / fields;
  cinfo.image_width = in.w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, FALSE);
  cinfo.dct_method = use_float ? JDCT_FLOAT : JDCT_IFAST;
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = fields == 1 ? 2 : 1;
  for(int c = 1; c < 3; c++)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.raw_data_in = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  const int chroma_h = fields == 1 ? h / 2 : h;
  JSAMPROW rows[3][16];
  JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
  while(cinfo.next_scanline < cinfo.image_height) {
    int line = int(cinfo.next_scanline);
    int chroma_line = fields == 1 ? line / 2 : line;
    for(int j = 0; j < 16; j++) {
      int l = std::min(line + j, h - 1) * fields + field;
      int cl = std::min(chroma_line + j, chroma_h - 1) * fields + field;
      rows[0][j] = const_cast<uint8_t *>(in.y.data()) + size_t(l) * in.w;
      rows[1][j] = const_cast<uint8_t *>(in.u.data()) + size_t(cl) * in.cw;
      rows[2][j] = const_cast<uint8_t *>(in.v.data()) + size_t(cl) * in.cw;
    }
    jpeg_write_raw_data(&cinfo, planes, 16);
  }
  jpeg_finish_compress(&cinfo);
  Bytes data(out, out + size);
  free(out);
  jpeg_destroy_compress(&cinfo);
  return data;
}

// Overwrites every plane with noise: a frame that compresses to more than
// the first output buffer holds.
void add_noise(Planar &p, unsigned seed)
{
  for(Bytes *plane : {&p.y, &p.u, &p.v})
    for(auto &b : *plane) {
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 16);
    }
}

// A run of frames of different sizes through one engine gives, frame by
// frame, exactly libjpeg's own bytes for each field, whether the fields run
// on one processor or two, and after the marker functions have regrown the
// engine's output buffer in place.
TEST(MjpegEngine, FramesAreLibjpegsOwnBytes)
{
  struct {
    int w, h, fields, quality;
    bool use_float;
  } cases[] = {
      {64, 48, 1, 80, false},
      {320, 256, 1, 100, true},
      {64, 64, 2, 80, false},
      {320, 256, 2, 95, true},
  };
  for(const auto &c : cases) {
    for(int cpus : {1, 2}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " fields " +
                   std::to_string(c.fields) + " cpus " + std::to_string(cpus));
      const int model = c.fields == 2 ? GX_YUV422P : GX_YUV420P;
      mjpeg_t *m = mjpeg_new(c.w, c.h, c.fields);
      mjpeg_set_quality(m, c.quality);
      mjpeg_set_float(m, c.use_float);
      bool grew = false;
      for(int frame = 0; frame < 4; frame++) {
        Planar in(c.w, c.h, model, frame);
        if(frame == 1 || frame == 3) add_noise(in, unsigned(frame));
        ASSERT_EQ(in.compress(m, cpus), 0);
        Bytes expected = libjpeg_field(in, c.fields, 0, c.quality, c.use_float);
        const int field2 = int(expected.size());
        if(c.fields == 2) {
          Bytes second = libjpeg_field(in, 2, 1, c.quality, c.use_float);
          expected.insert(expected.end(), second.begin(), second.end());
        }
        grew = grew || expected.size() > 65536;
        ASSERT_EQ(output_of(m), expected) << "frame " << frame;
        EXPECT_EQ(mjpeg_output_field2(m), field2) << "frame " << frame;
        EXPECT_GE(mjpeg_output_allocated(m), mjpeg_output_size(m));
        if(c.fields == 2 && frame % 2 == 0) {
          // As the AVI writer does: markers go into the engine's own buffer.
          int offset = 0;
          mjpeg_insert_avi_markers(&m->output_data, &m->output_size, &m->output_allocated, 2,
                                   &offset);
          EXPECT_EQ(mjpeg_output_size(m), int(expected.size()) + 36);
        }
      }
      if(c.w > 64) {
        EXPECT_TRUE(grew) << "the noisy frames outgrow the first buffer";
      }
      mjpeg_delete(m);
    }
  }
}

// Once the frames stop growing, compressing them allocates nothing: the
// frame stays in the same buffer.
TEST(MjpegEngine, SteadyFramesKeepTheirBuffer)
{
  for(int fields : {1, 2}) {
    const int model = fields == 2 ? GX_YUV422P : GX_YUV420P;
    Planar in(128, 64, model);
    add_noise(in, 9);
    mjpeg_t *m = mjpeg_new(128, 64, fields);
    in.compress(m, 2);
    const unsigned char *buffer = mjpeg_output_buffer(m);
    const Bytes first = output_of(m);
    for(int frame = 0; frame < 3; frame++) {
      in.compress(m, frame % 2 + 1);
      EXPECT_EQ(mjpeg_output_buffer(m), buffer) << "fields " << fields << " frame " << frame;
      EXPECT_EQ(output_of(m), first) << "fields " << fields << " frame " << frame;
    }
    mjpeg_delete(m);
  }
}

// Sizes libjpeg refuses give an error and an empty frame, on either
// thread, instead of ending the process.
TEST(MjpegEngine, CompressionErrorsAreReported)
{
  struct {
    const char *name;
    int w, h, fields, model;
  } cases[] = {
      {"a two-field frame of one line has empty fields", 16, 1, 2, GX_YUV422P},
      {"wider than JPEG allows", 70000, 16, 1, GX_YUV420P},
  };
  for(const auto &c : cases) {
    for(int cpus : {1, 2}) {
      Planar in(c.w, c.h, c.model);
      mjpeg_t *m = mjpeg_new(c.w, c.h, c.fields);
      movtest::CaptureOutput quiet;
      EXPECT_EQ(in.compress(m, cpus), 1) << c.name << ", cpus " << cpus;
      EXPECT_EQ(mjpeg_output_size(m), 0) << c.name;
      EXPECT_EQ(in.compress(m, cpus), 1) << c.name << ", again";
      EXPECT_NE(quiet.finish(), "") << "libjpeg's message is printed";
      mjpeg_delete(m);
    }
  }
}

TEST(MjpegEngine, DeinterlaceRepeatsTheFirstField)
{
  mjpeg_t *m = mjpeg_new(32, 32, 2);
  mjpeg_set_deinterlace(m, 1);
  Planar in(32, 32, GX_YUV422P);
  in.compress(m, 2);
  Bytes frame = output_of(m);
  int field2 = mjpeg_output_field2(m);
  ASSERT_EQ(size_t(field2) * 2, frame.size());
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + field2),
            Bytes(frame.begin() + field2, frame.end()));
  mjpeg_delete(m);
}

TEST(MjpegMarkers, SecondFieldSearch)
{
  struct {
    const char *name;
    Bytes data;
    int field2;
  } cases[] = {
      {"two images", {0, 0xFF, 0xD8, 1, 0xFF, 0xD9, 0xFF, 0xD8, 2}, 6},
      {"one image", {0, 0, 0, 0, 0, 0xFF, 0xD8, 3}, 5},
      {"none", {1, 2, 3, 0xFF, 0xFF, 4}, 0},
      {"a last 0xFF is not half a marker", {0xFF, 0xD8, 7, 0xFF}, 0},
      {"padding 0xFF before the code", {9, 0xFF, 0xFF, 0xD8, 0xFF, 0xFF, 0xD8}, 5},
  };
  for(auto &c : cases)
    EXPECT_EQ(mjpeg_get_field2(c.data.data(), int(c.data.size())), c.field2) << c.name;
}

TEST(MjpegMarkers, AviMarkers)
{
  Bytes frame = make_frame(32, 32, 2);
  int field2_plain = mjpeg_get_field2(frame.data(), int(frame.size()));
  int size = int(frame.size()), allocated = size, field2 = 0;
  auto *buffer = static_cast<unsigned char *>(malloc(size));
  memcpy(buffer, frame.data(), size);

  mjpeg_insert_avi_markers(&buffer, &size, &allocated, 2, &field2);
  EXPECT_EQ(size, int(frame.size()) + 36);
  EXPECT_EQ(field2, field2_plain + 18);
  EXPECT_EQ(memcmp(buffer + 2,
                   "\xFF\xE0\x00\x10"
                   "AVI1\x01",
                   9),
            0);
  EXPECT_EQ(memcmp(buffer + field2,
                   "\xFF\xD8\xFF\xE0\x00\x10"
                   "AVI1\x02",
                   11),
            0);
  int dominance = 0;
  EXPECT_EQ(mjpeg_get_avi_field2(buffer, size, &dominance), field2);
  EXPECT_EQ(dominance, 1);

  // Marked frames are left alone.
  int again = 0, before = size;
  mjpeg_insert_avi_markers(&buffer, &size, &allocated, 2, &again);
  EXPECT_EQ(again, -1);
  EXPECT_EQ(size, before);

  // A stored field size past the frame is not taken as the offset.
  buffer[2 + 10] = 0x7F;
  EXPECT_EQ(mjpeg_get_avi_field2(buffer, size, &dominance), field2);

  // The marked frame decodes like the plain one.
  mjpeg_t *a = mjpeg_new(32, 32, 2), *b = mjpeg_new(32, 32, 2);
  Planar pa(32, 32, GX_YUV422P, 3), pb(32, 32, GX_YUV422P, 4);
  EXPECT_EQ(pa.decompress(a, frame, field2_plain), 0);
  EXPECT_EQ(pb.decompress(b, Bytes(buffer, buffer + size), field2), 0);
  EXPECT_TRUE(pa == pb);
  mjpeg_delete(a);
  mjpeg_delete(b);
  free(buffer);
}

TEST(MjpegMarkers, QuicktimeMarkers)
{
  Bytes frame = make_frame(32, 32, 2);
  int field2_plain = mjpeg_get_field2(frame.data(), int(frame.size()));
  int size = int(frame.size()), allocated = size, field2 = 0;
  auto *buffer = static_cast<unsigned char *>(malloc(size));
  memcpy(buffer, frame.data(), size);

  // One field: nothing to mark.
  mjpeg_insert_quicktime_markers(&buffer, &size, &allocated, 1, &field2);
  EXPECT_EQ(field2, -1);
  EXPECT_EQ(size, int(frame.size()));

  mjpeg_insert_quicktime_markers(&buffer, &size, &allocated, 2, &field2);
  ASSERT_EQ(size, int(frame.size()) + 88);
  EXPECT_EQ(field2, field2_plain + 44);
  EXPECT_EQ(mjpeg_get_quicktime_field2(buffer, size), field2);

  // Each value points at what it names, counted from its field's start.
  struct {
    int index;
    int code;
  } pointers[] = {{3, 0xDB}, {4, 0xC4}, {5, 0xC0}, {6, 0xDA}};
  for(int f = 0; f < 2; f++) {
    int start = f ? field2 : 0;
    const uint8_t *marker = buffer + start + 2;
    ASSERT_EQ(memcmp(marker, "\xFF\xE1\x00\x2A\0\0\0\0mjpg", 12), 0) << f;
    auto value = [&](int i) { return int(movtest::be32(Bytes(marker + 12, marker + 44), i * 4)); };
    EXPECT_EQ(value(0), f ? size - field2 : field2) << "field size";
    EXPECT_EQ(value(1), value(0)) << "padded field size";
    EXPECT_EQ(value(2), f ? 0 : field2) << "offset to next field";
    for(const auto &p : pointers) {
      EXPECT_EQ(buffer[start + value(p.index)], 0xFF) << f << " " << p.index;
      EXPECT_EQ(buffer[start + value(p.index) + 1], p.code) << f << " " << p.index;
    }
    int sos = start + value(6);
    EXPECT_EQ(value(7), value(6) + 2 + ((buffer[sos + 2] << 8) | buffer[sos + 3])) << "scan data";
  }
  EXPECT_EQ(buffer[size - 2], 0xFF);
  EXPECT_EQ(buffer[size - 1], 0xD9);

  int again = 0, before = size;
  mjpeg_insert_quicktime_markers(&buffer, &size, &allocated, 2, &again);
  EXPECT_EQ(again, -1);
  EXPECT_EQ(size, before);
  free(buffer);
}

// A progressive frame (one image of the whole height, no second-field
// offset) decodes in a two-field engine as it does in a one-field one.
TEST(MjpegEngine, OneFieldFrameInTwoFieldEngine)
{
  Bytes frame = make_frame(32, 32, 1);
  mjpeg_t *one = mjpeg_new(32, 32, 1), *two = mjpeg_new(32, 32, 2);
  Planar a(32, 32, GX_YUV420P, 1), b(32, 32, GX_YUV420P, 2);
  EXPECT_EQ(a.decompress(one, frame, 0), 0);
  for(int field2 : {0, int(frame.size()), -5, int(frame.size()) + 100}) {
    Planar c(32, 32, GX_YUV420P, 2);
    EXPECT_EQ(c.decompress(two, frame, field2, 2), 0) << field2;
    EXPECT_TRUE(a == c) << field2;
  }
  EXPECT_EQ(b.decompress(two, Bytes(), 0), 1) << "no data";
  mjpeg_delete(one);
  mjpeg_delete(two);
}

// Broken and hostile frames give an error and leave the engine usable.
TEST(MjpegEngine, BadFramesAreRefused)
{
  Bytes good = make_frame(32, 32, 1);
  Bytes wide = make_frame(128, 32, 1);
  Bytes garbled = good;
  for(size_t i = garbled.size() / 3; i < garbled.size() - 2; i += 7) garbled[i] ^= 0x5A;
  Bytes header_only(good.begin(), good.begin() + 20);
  Bytes noise(300, 0xC3);
  noise[0] = 0xFF;
  noise[1] = 0xD8;

  mjpeg_t *reference = mjpeg_new(32, 32, 1);
  Planar expected(32, 32, GX_YUV420P, 1);
  ASSERT_EQ(expected.decompress(reference, good, 0), 0);

  mjpeg_t *m = mjpeg_new(32, 32, 1);
  struct {
    const char *name;
    const Bytes &data;
  } cases[] = {{"wider than the coded width", wide},
               {"cut after the header", header_only},
               {"noise after the start of image", noise}};
  for(const auto &c : cases) {
    movtest::CaptureOutput quiet;
    Planar out(32, 32, GX_YUV420P, 2);
    EXPECT_EQ(out.decompress(m, c.data, 0), 1) << c.name;
    EXPECT_EQ(m->error, 1) << c.name;
    quiet.finish();
    Planar next(32, 32, GX_YUV420P, 3);
    EXPECT_EQ(next.decompress(m, good, 0), 0) << "after " << c.name;
    EXPECT_TRUE(next == expected) << "after " << c.name;
  }
  {
    // Damaged entropy data decodes to something, with or without a warning.
    movtest::CaptureOutput quiet;
    Planar out(32, 32, GX_YUV420P, 2);
    out.decompress(m, garbled, 0);
  }
  mjpeg_delete(m);
  mjpeg_delete(reference);
}

// Fields without Huffman tables decode with the typical ones.
TEST(MjpegEngine, FieldWithoutHuffmanTables)
{
  Bytes frame = make_frame(32, 32, 1);
  Bytes stripped;
  size_t i = 0;
  bool removed = false;
  while(i < frame.size()) {
    if(i + 3 < frame.size() && frame[i] == 0xFF && frame[i + 1] == 0xC4) {
      i += 2 + ((frame[i + 2] << 8) | frame[i + 3]);
      removed = true;
      continue;
    }
    if(i + 1 < frame.size() && frame[i] == 0xFF && frame[i + 1] == 0xDA) {
      stripped.insert(stripped.end(), frame.begin() + i, frame.end());
      break;
    }
    stripped.push_back(frame[i++]);
  }
  ASSERT_TRUE(removed);
  mjpeg_t *a = mjpeg_new(32, 32, 1), *b = mjpeg_new(32, 32, 1);
  Planar pa(32, 32, GX_YUV420P, 1), pb(32, 32, GX_YUV420P, 2);
  EXPECT_EQ(pa.decompress(a, frame, 0), 0);
  EXPECT_EQ(pb.decompress(b, stripped, 0), 0);
  EXPECT_TRUE(pa == pb);
  mjpeg_delete(a);
  mjpeg_delete(b);
}

// Buffers too short to hold a start of image get no markers.
TEST(MjpegMarkers, ShortBuffersAreLeftAlone)
{
  for(int length : {0, 1}) {
    for(int quicktime : {0, 1}) {
      int size = length, allocated = 1, field2 = 0;
      auto *buffer = static_cast<unsigned char *>(malloc(1));
      buffer[0] = 0xFF;
      if(quicktime)
        mjpeg_insert_quicktime_markers(&buffer, &size, &allocated, 2, &field2);
      else
        mjpeg_insert_avi_markers(&buffer, &size, &allocated, 2, &field2);
      EXPECT_EQ(size, length) << quicktime;
      EXPECT_EQ(field2, -1) << quicktime;
      free(buffer);
    }
  }
}

namespace {

std::atomic<int> signals_caught{0};
void count_signal(int) { signals_caught++; }

// SIGUSR1 caught by a handler that does not restart calls, as a fuzzer's
// timer is: a wait it interrupts fails with EINTR.
struct InterruptingSignal {
  InterruptingSignal()
  {
    struct sigaction action = {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &old);
    signals_caught = 0;
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &old, nullptr); }
  // Signals THREAD and waits until its handler has run.
  void interrupt(pthread_t thread)
  {
    int before = signals_caught;
    pthread_kill(thread, SIGUSR1);
    while(signals_caught == before) std::this_thread::yield();
  }
  struct sigaction old = {};
};

// Whether thread TID sleeps in a futex wait on the word at ADDRESS (a
// semaphore's count); -1 when the kernel does not tell.
int waits_on(pid_t tid, const void *address)
{
  std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  FILE *f = fopen(path.c_str(), "r");
  if(!f) return 0;  // the thread has ended
  long number = -1;
  unsigned long first = 0;
  int got = fscanf(f, "%ld %lx", &number, &first);
  fclose(f);
  if(got == EOF) return -1;  // a running thread shows "running"
  return got == 2 && number == SYS_futex && first == reinterpret_cast<uintptr_t>(address);
}

// The thread of this process that waits on ADDRESS, 0 when none does within
// ten seconds, -1 when the kernel does not tell.
pid_t waiter_on(const void *address)
{
  for(int round = 0; round < 20000; round++) {
    std::vector<pid_t> tids;
    if(DIR *dir = opendir("/proc/self/task")) {
      while(dirent *entry = readdir(dir))
        if(entry->d_name[0] != '.') tids.push_back(pid_t(atoi(entry->d_name)));
      closedir(dir);
    }
    for(pid_t t : tids) {
      int w = waits_on(t, address);
      if(w == -1) return -1;
      if(w == 1) return t;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return 0;
}

}  // namespace

// A signal reaches the calling thread while it waits for the worker coding
// the first field. The frame is ready only once the worker is done: the test
// holds the worker back at the engine's lock, interrupts the wait, and only
// then lets the worker finish. The second field is broken, so the calling
// thread's own field ends before that lock.
TEST(MjpegEngine, SignalsDoNotEndTheWaitForAWorker)
{
  const int w = 64, h = 48;  // coded 64x64: decoded through the temporary planes
  Bytes before = make_frame(w, h, 2, 80, 0);
  Bytes frame = make_frame(w, h, 2, 80, 3);
  int field2 = mjpeg_get_field2(frame.data(), int(frame.size()));
  ASSERT_GT(field2, 0);
  frame[field2] = 0;  // the second field has no start of image
  frame[field2 + 1] = 0;

  movtest::CaptureOutput quiet;
  mjpeg_t *reference = mjpeg_new(w, h, 2);
  Planar expected(w, h, GX_YUV422P, 7);
  EXPECT_EQ(expected.decompress(reference, frame, field2, 1), 1);
  mjpeg_delete(reference);

  mjpeg_t *m = mjpeg_new(w, h, 2);
  Planar first(w, h, GX_YUV422P, 7), out(w, h, GX_YUV422P, 7);
  // The first frame makes the planes and the workers; the next one runs its
  // first field on a worker thread.
  ASSERT_EQ(first.decompress(m, before, mjpeg_get_field2(before.data(), int(before.size())), 2), 0);

  pid_t waiter;
  int result = -1;
  {
    InterruptingSignal signal;
    pthread_mutex_lock(&m->decompress_init);
    std::thread caller([&] { result = out.decompress(m, frame, field2, 2); });
    waiter = waiter_on(&m->decompressors[0]->output_lock);
    if(waiter > 0) signal.interrupt(caller.native_handle());
    pthread_mutex_unlock(&m->decompress_init);
    caller.join();
  }
  quiet.finish();
  if(waiter == -1) {
    mjpeg_delete(m);
    GTEST_SKIP() << "the kernel does not show what a thread waits for";
  }
  ASSERT_GT(waiter, 0) << "the calling thread never waited for the worker";

  EXPECT_EQ(result, 1);  // the broken second field
  EXPECT_EQ(m->error, 1);
  // The first field's lines are the worker's decoding of this frame, not
  // what the planes held from the frame before.
  for(int y = 0; y < h; y += 2)
    ASSERT_TRUE(
        std::equal(out.y.begin() + y * w, out.y.begin() + (y + 1) * w, expected.y.begin() + y * w))
        << "line " << y;
  mjpeg_delete(m);
}

// A signal reaching an idle worker leaves it waiting for its next field: it
// codes no field nobody handed it and reports none done, so the next frame's
// wait is for that frame's field.
TEST(MjpegEngine, SignalsDoNotWakeAnIdleWorker)
{
  const int w = 64, h = 64;
  Planar in(w, h, GX_YUV422P);
  for(bool decoder : {false, true}) {
    SCOPED_TRACE(decoder ? "decompressor" : "compressor");
    mjpeg_t *m = mjpeg_new(w, h, 2);
    Bytes frame = make_frame(w, h, 2);
    int field2 = mjpeg_get_field2(frame.data(), int(frame.size()));
    Planar out(w, h, GX_YUV422P, 5);
    if(decoder) {
      // The second frame starts the worker.
      ASSERT_EQ(out.decompress(m, frame, field2, 2), 0);
      ASSERT_EQ(out.decompress(m, frame, field2, 2), 0);
    } else {
      ASSERT_EQ(in.compress(m, 2), 0);
    }
    mjpeg_compressor_t *worker = decoder ? m->decompressors[0] : m->compressors[0];
    ASSERT_TRUE(worker->started);

    pid_t waiter, again = 0;
    {
      InterruptingSignal signal;
      waiter = waiter_on(&worker->input_lock);
      if(waiter > 0) {
        signal.interrupt(worker->tid);
        again = waiter_on(&worker->input_lock);
      }
    }
    if(waiter == -1) {
      mjpeg_delete(m);
      GTEST_SKIP() << "the kernel does not show what a thread waits for";
    }
    ASSERT_GT(waiter, 0);
    EXPECT_EQ(again, waiter) << "the worker does not wait for a field any more";
    int value = -1;
    sem_getvalue(&worker->output_lock, &value);
    EXPECT_EQ(value, 0) << "the worker reported a field done that was never handed to it";
    mjpeg_delete(m);
  }
}
