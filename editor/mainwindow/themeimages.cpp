/*
 * Draws small icons in memory, encodes them as PNG and packs them into one archive that lives
 * until the process ends. Data runs from draw_mode_icon through encode_png_blob to
 * pack_picture_archive; overlay_mode_archive drives that chain on its first call and hands out the
 * same buffer afterwards. The length in front of a PNG is big-endian, while the numbers in the
 * archive's table are little-endian.
 */
#include "editor/mainwindow/themeimages.h"

#include <png.h>
#include <string.h>

#include <mutex>

#include "base/vframe.h"
#include "colormodels/colormodels.h"

namespace {

// libpng hands over its output in pieces, so each one is appended to the vector that
// png_set_write_fn was given.
void append_png_data(png_structp png, png_bytep data, png_size_t length) {
  auto *out = (std::vector<unsigned char> *)png_get_io_ptr(png);
  out->insert(out->end(), data, data + length);
}

// The bytes go straight to memory. With a null pointer in its place libpng would use its own
// flush, which takes the I/O pointer for a FILE.
void flush_png(png_structp) {}

void put_le32(std::vector<unsigned char> &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back((value >> (8 * i)) & 0xff);
}

// A 14 x 14 icon: a light disc with the operation's sign in dark strokes.
VFrame *draw_mode_icon(char sign) {
  const int size = 14;
  VFrame *frame = new VFrame(0, size, size, GX_RGBA8888, -1);
  // Alpha 0 everywhere first: what put does not touch stays transparent.
  memset(frame->get_data(), 0, size * size * 4);
  auto put = [&](int x, int y, int rgb) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    unsigned char *p = frame->get_rows()[y] + x * 4;
    p[0] = rgb >> 16;
    p[1] = (rgb >> 8) & 0xff;
    p[2] = rgb & 0xff;
    p[3] = 0xff;
  };
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // Doubled coordinates keep the centre, which lies between pixels 6 and 7, in whole numbers.
      // Pixel (1, 6) gives 121 + 1 = 122 and is in the disc; (0, 6) gives 169 + 1 = 170 and is
      // not.
      int dx = 2 * x - 13, dy = 2 * y - 13;
      if (dx * dx + dy * dy <= 169) put(x, y, 0xe0e0d0);
    }
  const int ink = 0x202020;
  for (int i = 3; i <= 10; i++) {
    switch (sign) {
      case '+':
        put(i, 7, ink);
        put(7, i, ink);
        break;
      case '-':
        put(i, 7, ink);
        break;
      case 'x':
        put(i, i, ink);
        put(13 - i, i, ink);
        break;
      case '/':
        put(13 - i, i, ink);
        break;
      case 'n':
        put(4, i, ink);
        put(9, i, ink);
        put(i / 2 + 2, i, ink);
        break;
      case 'r':
        put(4, i, ink);
        if (i < 7) put(i, 3, ink);
        put(i / 2 + 3, i, ink);
        break;
    }
  }
  return frame;
}

}  // namespace

std::vector<unsigned char> encode_png_blob(VFrame *frame) {
  // Four bytes are reserved for the length, which is known only after encoding.
  std::vector<unsigned char> out(4, 0);
  int model = frame->get_color_model();
  if (model != GX_RGB888 && model != GX_RGBA8888) return {};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // A libpng error jumps back to this point, where both structs are freed and an empty vector is
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_png_data, flush_png);
  png_set_IHDR(
      png, info, frame->get_w(), frame->get_h(), 8,
      model == GX_RGB888 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
      PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, frame->get_rows());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The length leaves out its own four bytes: a PNG of 300 bytes gets 00 00 01 2c in front.
  uint32_t length = out.size() - 4;
  for (int i = 0; i < 4; i++) out[i] = (length >> (24 - 8 * i)) & 0xff;
  return out;
}

std::vector<unsigned char> pack_picture_archive(
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>
        &pictures) {
  // The size includes its own four bytes, so it is also where the first picture starts. One
  // picture named "a.png" gives 4 + 5 + 1 + 4 = 14.
  size_t table = 4;
  for (auto &p : pictures) table += p.first.size() + 1 + 4;
  std::vector<unsigned char> out;
  put_le32(out, table);
  // Offsets count from the end of the table, so the first picture has offset 0.
  uint32_t offset = 0;
  for (auto &p : pictures) {
    out.insert(out.end(), p.first.begin(), p.first.end());
    out.push_back(0);
    put_le32(out, offset);
    offset += p.second.size();
  }
  for (auto &p : pictures)
    out.insert(out.end(), p.second.begin(), p.second.end());
  return out;
}

// The static vector keeps ownership, so callers must not free the pointer. call_once makes
// simultaneous first callers wait until the archive is complete.
unsigned char *overlay_mode_archive() {
  static std::vector<unsigned char> archive;
  static std::once_flag made;
  std::call_once(made, [] {
    const std::pair<const char *, char> icons[] = {
        {"mode_add.png", '+'},      {"mode_divide.png", '/'},
        {"mode_multiply.png", 'x'}, {"mode_normal.png", 'n'},
        {"mode_replace.png", 'r'},  {"mode_subtract.png", '-'}};
    std::vector<std::pair<std::string, std::vector<unsigned char>>> pictures;
    for (auto &icon : icons) {
      VFrame *frame = draw_mode_icon(icon.second);
      pictures.emplace_back(icon.first, encode_png_blob(frame));
      delete frame;
    }
    archive = pack_picture_archive(pictures);
  });
  return archive.data();
}

unsigned char *about_picture_png() { return vz_picture_about; }
