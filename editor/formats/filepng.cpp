/*
 * Reads a PNG file into a newly allocated VFrame and writes an 8-bit RGB or RGBA frame out as a
 * PNG, through libpng. The reader has libpng convert the file's pixel layout to one of four colour
 * models; the writer takes its layout from the frame, whose model write_model chooses. libpng
 * reports errors by longjmp, so both directions set a jump point that releases what was opened and
 * returns failure.
 */
#include <png.h>
#include <stdio.h>

#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"

VFrame *FilePNG::read(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Assigned after setjmp, so it must be volatile: otherwise its value is indeterminate after a
  // longjmp and the delete below could act on garbage.
  VFrame *volatile frame = nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
    return nullptr;
  }
  if (setjmp(png_jmpbuf(png))) {
    delete frame;
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
    return nullptr;
  }
  png_init_io(png, in);
  png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  png_read_info(png, info);
  int w = png_get_image_width(png, info);
  int h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  // Everything becomes 8- or 16-bit RGB, with alpha when the file has any.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (depth < 8) png_set_packing(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  // A tRNS chunk gives transparency to a file whose colour type has no alpha channel, so it has to
  // count here too for the frame model to match the decoded rows.
  bool alpha =
      (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // PNG stores 16-bit samples high byte first; this puts the low byte first.
  if (depth == 16) png_set_swap(png);
  png_read_update_info(png, info);
  int model = depth == 16 ? (alpha ? GX_RGBA16161616 : GX_RGB161616)
                          : (alpha ? GX_RGBA8888 : GX_RGB888);
  frame = new VFrame(nullptr, w, h, model, -1);
  png_read_image(png, frame->get_rows());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(in);
  return frame;
}

int FilePNG::write_model(Asset *asset) {
  return asset->png_use_alpha ? GX_RGBA8888 : GX_RGB888;
}

int FilePNG::write(const char *path, VFrame *frame, Asset *asset) {
  FILE *out = fopen(path, "wb");
  if (!out) return 1;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(out);
    return 1;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, frame->get_w(), frame->get_h(), 8,
               frame->get_color_model() == GX_RGBA8888
                   ? PNG_COLOR_TYPE_RGB_ALPHA
                   : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, frame->get_rows());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show up only here.
  return fclose(out) != 0;
}
