// The headers of hand-made MPEG video streams, written through BitWriter,
// for what the encoders at hand do not make.
#ifndef VZ_TESTS_MPEGSTREAM_VIDEOBITS_H
#define VZ_TESTS_MPEGSTREAM_VIDEOBITS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mpegstream/pgstvideo.h"
#include "bitwriter.h"
#include "pgsttest.h"

namespace pgsttest {
namespace bits {

// DC size codes of luminance and chrominance for sizes 0 to 8.
inline const char *const kLumaDc[] = {
    "100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
inline const char *const kChromaDc[] = {
    "00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};

// An intra block holding only a DC differential, then end of block.
inline void dc_block(BitWriter &w, int diff, bool luma) {
  int size = 0;
  for (int m = diff < 0 ? -diff : diff; m; m >>= 1) size++;
  w.put(luma ? kLumaDc[size] : kChromaDc[size]);
  if (size) w.put((uint32_t)(diff > 0 ? diff : diff + (1 << size) - 1), size);
  w.put("10");
}

// A sequence header, for MPEG-2 its extension (with SPATIAL a sequence
// scalable extension for spatial scalability too), and a group of pictures.
inline void sequence(BitWriter &w, int width, int height, bool mpeg2,
                     bool spatial = false) {
  w.start_code(0xB3);
  w.put(width, 12);
  w.put(height, 12);
  w.put(1, 4);         // square pixels
  w.put(3, 4);         // 25 frames a second
  w.put(0x3FFFF, 18);  // bit rate
  w.put(1, 1);
  w.put(20, 10);  // buffer size
  w.put(0, 1);
  w.put(0, 2);  // default matrices
  if (mpeg2) {
    w.start_code(0xB5);
    w.put(1, 4);
    w.put(0x48, 8);  // main profile, main level
    w.put(0, 1);     // interlaced sequence
    w.put(1, 2);     // 4:2:0
    w.put(0, 4);
    w.put(0, 12);
    w.put(1, 1);
    w.put(0, 8);
    w.put(0, 1);
    w.put(0, 7);
  }
  if (mpeg2 && spatial) {
    w.start_code(0xB5);
    w.put(5, 4);
    w.put(1, 2);  // spatial scalability
    w.put(1, 4);  // layer 1
    w.put(width / 2, 14);
    w.put(1, 1);
    w.put(height / 2, 14);
    for (int f : {1, 2, 1, 2}) w.put(f, 5);  // subsampling 1/2 both ways
  }
  w.start_code(0xB8);
  w.put(0, 1);
  w.put(0, 11);
  w.put(1, 1);
  w.put(0, 12);
  w.put(1, 1);  // closed
  w.put(0, 1);
}

inline void picture(BitWriter &w, int temporal_reference, int type,
                    int f_code) {
  w.start_code(0x00);
  w.put(temporal_reference, 10);
  w.put(type, 3);
  w.put(0xFFFF, 16);
  if (type == 2 || type == 3) {
    w.put(0, 1);
    w.put(f_code, 3);
  }
  if (type == 3) {
    w.put(0, 1);
    w.put(f_code, 3);
  }
  w.put(0, 1);
}

inline void slice_start(BitWriter &w, int row) {
  w.start_code(row);
  w.put(8, 5);  // quantiser scale code
  w.put(0, 1);
}

// Our frames as packed 4:2:0 planes of WIDTH x HEIGHT.
inline Bytes decode_planes(const std::string &path, int width, int height,
                           int *frames) {
  Bytes out;
  Handle h(path);
  EXPECT_NE(h.file, nullptr);
  *frames = 0;
  if (!h.file) return out;
  pgstvideo_t *v = h.file->vtrack[0]->video;
  for (;;) {
    char *y, *u, *p;
    if (pgst_read_yuvframe_ptr(h.file, &y, &u, &p, 0) || !y) break;
    for (int r = 0; r < height; r++)
      out.insert(out.end(), y + r * v->coded_width,
                 y + r * v->coded_width + width);
    for (int r = 0; r < height / 2; r++)
      out.insert(out.end(), u + r * v->chroma_width,
                 u + r * v->chroma_width + width / 2);
    for (int r = 0; r < height / 2; r++)
      out.insert(out.end(), p + r * v->chroma_width,
                 p + r * v->chroma_width + width / 2);
    ++*frames;
  }
  return out;
}

}  // namespace bits
}  // namespace pgsttest

#endif
