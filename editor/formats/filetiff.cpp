/*
 * Reads and writes TIFF images through libtiff. Reading lets the library convert the file to
 * packed 32-bit pixels, which are then split into the bytes of an RGB or RGBA frame. Writing sets
 * the tags from the frame and the asset's compression, then hands over the frame's rows as they
 * are. Both silence libtiff's messages first and report failure through their return value.
 */
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"

// Compressions of Asset::tiff_compression.
enum {
  TIFF_STORE_NONE = 0,
  TIFF_STORE_LZW = 1,
  TIFF_STORE_PACKBITS = 2,
  TIFF_STORE_DEFLATE = 3
};

// Takes the place of libtiff's own handlers, which print to standard error. The handlers are
// global to the process, so other users of libtiff are silenced too.
static void tiff_quiet(const char *, const char *, va_list) {}

VFrame *FileTIFF::read(const char *path) {
  TIFFSetWarningHandler(tiff_quiet);
  TIFFSetErrorHandler(tiff_quiet);
  TIFF *tiff = TIFFOpen(path, "r");
  if (!tiff) return nullptr;
  uint32_t w = 0, h = 0;
  uint16_t samples = 3, extra = 0;
  uint16_t *extra_types = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extra_types);
  // The sizes start at 0, so a file lacking either tag is refused here, before the raster is
  // allocated.
  if (w == 0 || h == 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE) {
    TIFFClose(tiff);
    return nullptr;
  }
  std::vector<uint32_t> raster((size_t)w * h);
  // The orientation argument puts the top row first in the raster whatever the file's own order.
  // The last argument, 0, tells libtiff not to stop at the first read error.
  if (!TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT,
                                 0)) {
    TIFFClose(tiff);
    return nullptr;
  }
  TIFFClose(tiff);
  // The frame gets an alpha channel when the file declares at least one extra sample, whatever its
  // type.
  bool alpha = extra > 0;
  VFrame *frame =
      new VFrame(nullptr, (int)w, (int)h, alpha ? GX_RGBA8888 : GX_RGB888, -1);
  for (uint32_t y = 0; y < h; y++) {
    unsigned char *row = frame->get_rows()[y];
    for (uint32_t x = 0; x < w; x++) {
      uint32_t pixel = raster[(size_t)y * w + x];
      *row++ = TIFFGetR(pixel);
      *row++ = TIFFGetG(pixel);
      *row++ = TIFFGetB(pixel);
      if (alpha) *row++ = TIFFGetA(pixel);
    }
  }
  return frame;
}

int FileTIFF::write_model(Asset *asset) {
  return asset->tiff_cmodel == GX_RGBA8888 ? GX_RGBA8888 : GX_RGB888;
}

int FileTIFF::write(const char *path, VFrame *frame, Asset *asset) {
  TIFFSetWarningHandler(tiff_quiet);
  TIFFSetErrorHandler(tiff_quiet);
  TIFF *tiff = TIFFOpen(path, "w");
  if (!tiff) return 1;
  int components = frame->get_color_model() == GX_RGBA8888 ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, frame->get_w());
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, frame->get_h());
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, components);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  if (components == 4) {
    // Tells readers that the colours are not multiplied by the fourth sample.
    uint16_t type = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &type);
  }
  // Stays in force for TIFF_STORE_NONE and for any value the switch does not know.
  int compression = COMPRESSION_NONE;
  switch (asset->tiff_compression) {
    case TIFF_STORE_LZW:
      compression = COMPRESSION_LZW;
      break;
    case TIFF_STORE_PACKBITS:
      compression = COMPRESSION_PACKBITS;
      break;
    case TIFF_STORE_DEFLATE:
      compression = COMPRESSION_ADOBE_DEFLATE;
      break;
  }
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  // The default strip size is worked out from the row size, so width, samples and bits must be set
  // before this.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  int result = 0;
  for (int y = 0; y < frame->get_h() && !result; y++)
    if (TIFFWriteScanline(tiff, frame->get_rows()[y], y, 0) < 0) result = 1;
  TIFFClose(tiff);
  return result;
}
