// Truevision TGA: uncompressed and run-length true-colour and grey images
// of 8, 24 and 32 bits are read; 24- or 32-bit uncompressed ones written.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"

// Loads the whole file into memory, checks the 18-byte header, then unpacks the pixels to raw
// before turning them into an RGB or RGBA frame. Returns null on failure; otherwise the caller
// gets a frame made with new.
VFrame *FileTGA::read(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), in)) > 0)
    data.insert(data.end(), chunk, chunk + got);
  fclose(in);
  if (data.size() < 18) return nullptr;

  int id_length = data[0];
  int map_type = data[1];
  int type = data[2];
  // Two-byte fields are stored low byte first: bytes 0x80 and 0x02 give 640.
  int map_length = data[5] | (data[6] << 8);
  int map_depth = data[7];
  int w = data[12] | (data[13] << 8);
  int h = data[14] | (data[15] << 8);
  int depth = data[16];
  int descriptor = data[17];
  bool rle = type == 10 || type == 11;
  bool grey = type == 3 || type == 11;
  if (!(type == 2 || type == 3 || type == 10 || type == 11)) return nullptr;
  if (grey ? depth != 8 : (depth != 24 && depth != 32)) return nullptr;
  if (w <= 0 || h <= 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
    return nullptr;
  // Pixels start after the header, the id text and the colour map, which is skipped, not used.
  // With no id and a map of 256 entries of 24 bits, that is 18 + 256 * 3 = 786.
  size_t offset = 18 + id_length +
                  (map_type ? (size_t)map_length * ((map_depth + 7) / 8) : 0);
  if (offset > data.size()) return nullptr;

  int bytes = depth / 8;
  size_t pixels = (size_t)w * h;
  // Pixels the data cannot hold fail before the picture is allocated: a
  // packet covers at most 128 of them and takes a count byte and a pixel.
  size_t left = data.size() - offset;
  // A 100x100 run-length image of 24 bits needs at least 79 packets of 4 bytes, since 78 * 128 is
  // 9984, short of 10000 pixels. So fewer than 316 bytes are refused.
  if (rle ? pixels > (left / (1 + (size_t)bytes)) * 128 : left < pixels * bytes)
    return nullptr;
  std::vector<unsigned char> raw(pixels * bytes);
  size_t done = 0;
  if (!rle) {
    memcpy(raw.data(), data.data() + offset, raw.size());
  } else {
    while (done < pixels) {
      if (offset >= data.size()) return nullptr;
      int packet = data[offset++];
      // The low seven bits hold the count less one: 0x00 means 1 pixel and 0x7f means 128. The top
      // bit tells a repeated pixel from literal ones.
      size_t count = (packet & 0x7f) + 1;
      // A packet running past the last pixel would write beyond the end of raw.
      if (count > pixels - done) return nullptr;
      if (packet & 0x80) {
        if (data.size() - offset < (size_t)bytes) return nullptr;
        for (size_t i = 0; i < count; i++)
          memcpy(&raw[(done + i) * bytes], &data[offset], bytes);
        offset += bytes;
      } else {
        if (data.size() - offset < count * bytes) return nullptr;
        memcpy(&raw[done * bytes], &data[offset], count * bytes);
        offset += count * bytes;
      }
      done += count;
    }
  }

  bool alpha = depth == 32;
  bool top_down = descriptor & 0x20;
  bool right_left = descriptor & 0x10;
  VFrame *frame =
      new VFrame(nullptr, w, h, alpha ? GX_RGBA8888 : GX_RGB888, -1);
  for (int y = 0; y < h; y++) {
    // Without the 0x20 bit the file's first row is the bottom one: with h 100, frame row 0 comes
    // from file row 99.
    int source_y = top_down ? y : h - 1 - y;
    unsigned char *row = frame->get_rows()[y];
    for (int x = 0; x < w; x++) {
      int source_x = right_left ? w - 1 - x : x;
      const unsigned char *p = &raw[((size_t)source_y * w + source_x) * bytes];
      if (grey) {
        *row++ = p[0];
        *row++ = p[0];
        *row++ = p[0];
      } else {
        *row++ = p[2];
        *row++ = p[1];
        *row++ = p[0];
        // Colours are stored blue, green, red, hence the swapped order; alpha stays fourth.
        if (alpha) *row++ = p[3];
      }
    }
  }
  return frame;
}

int FileTGA::write_model(Asset *asset) { return GX_RGB888; }

int FileTGA::write(const char *path, VFrame *frame, Asset *asset) {
  FILE *out = fopen(path, "wb");
  if (!out) return 1;
  bool alpha = frame->get_color_model() == GX_RGBA8888;
  int w = frame->get_w(), h = frame->get_h();
  unsigned char header[18] = {0};
  header[2] = 2;
  header[12] = w & 0xff;
  header[13] = w >> 8;
  header[14] = h & 0xff;
  header[15] = h >> 8;
  header[16] = alpha ? 32 : 24;
  // Bit 0x20 marks the rows as top-down, matching the loop below, and the low bits give 8 bits of
  // alpha.
  header[17] = 0x20 | (alpha ? 8 : 0);
  int result = fwrite(header, 1, 18, out) != 18;
  std::vector<unsigned char> row((size_t)w * (alpha ? 4 : 3));
  for (int y = 0; y < h && !result; y++) {
    unsigned char *in = frame->get_rows()[y];
    unsigned char *p = row.data();
    for (int x = 0; x < w; x++) {
      *p++ = in[2];
      *p++ = in[1];
      *p++ = in[0];
      if (alpha) *p++ = in[3];
      in += alpha ? 4 : 3;
    }
    result = fwrite(row.data(), 1, row.size(), out) != row.size();
  }
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
  if (fclose(out)) result = 1;
  return result;
}
