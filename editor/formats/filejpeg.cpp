/*
 * Reads and writes JPEG stills as packed GX_RGB888 frames through libjpeg. The library works on a
 * stdio stream, scanline by scanline, straight from or into the frame's rows. A fatal library
 * error jumps back to the setjmp of the running reader or writer, which releases what it holds and
 * reports failure.
 */
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"

namespace {
// libjpeg reports errors through a long jump back into the reader.
struct JpegError {
  // Must stay the first member: jpeg_error_exit casts the library's pointer to it back to the
  // whole JpegError.
  jpeg_error_mgr manager;
  jmp_buf escape;
};

// libjpeg requires that this handler does not return; the default one would end the program.
void jpeg_error_exit(j_common_ptr info) {
  JpegError *error = (JpegError *)info->err;
  longjmp(error->escape, 1);
}

void jpeg_quiet(j_common_ptr info, int level) {}
}  // namespace

VFrame *FileJPEG::read(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  jpeg_decompress_struct info;
  JpegError error;
  // Fills in the default handlers, so the replacements have to come after it.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  error.manager.emit_message = jpeg_quiet;
  // Volatile because it is assigned after setjmp and read after the jump; an ordinary local could
  // then hold an indeterminate value.
  VFrame *volatile frame = nullptr;
  if (setjmp(error.escape)) {
    delete frame;
    jpeg_destroy_decompress(&info);
    fclose(in);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  // Set between reading the header, which picks a default, and starting decompression, which uses
  // it.
  info.out_color_space = JCS_RGB;
  if (info.image_width > IMAGE_MAX_SIDE || info.image_height > IMAGE_MAX_SIDE) {
    jpeg_destroy_decompress(&info);
    fclose(in);
    return nullptr;
  }
  jpeg_start_decompress(&info);
  frame =
      new VFrame(nullptr, info.output_width, info.output_height, GX_RGB888, -1);
  unsigned char **rows = frame->get_rows();
  // One call may deliver fewer rows than asked for; output_scanline counts those done, so each
  // turn continues from there.
  while (info.output_scanline < info.output_height)
    jpeg_read_scanlines(&info, rows + info.output_scanline,
                        info.output_height - info.output_scanline);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(in);
  return frame;
}

int FileJPEG::write_model(Asset *asset) { return GX_RGB888; }

int FileJPEG::write(const char *path, VFrame *frame, Asset *asset) {
  FILE *out = fopen(path, "wb");
  if (!out) return 1;
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  if (setjmp(error.escape)) {
    jpeg_destroy_compress(&info);
    fclose(out);
    return 1;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = frame->get_w();
  info.image_height = frame->get_h();
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // A quality of 0 or 101 becomes 80; 1 to 100 are kept.
  int quality = asset->jpeg_quality > 0 && asset->jpeg_quality <= 100
                    ? asset->jpeg_quality
                    : 80;
  jpeg_set_quality(&info, quality, TRUE);
  // At high qualities the colour keeps full resolution too.
  if (quality >= 90)
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  jpeg_write_scanlines(&info, frame->get_rows(), frame->get_h());
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Closing flushes buffered data, so a write error such as a full disk may only show here.
  return fclose(out) != 0;
}
