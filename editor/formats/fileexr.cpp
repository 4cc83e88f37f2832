/*
 * Converts between OpenEXR's half-float RGBA pixels and the packed float rows of a frame. Both
 * directions go through a temporary pixel array of the whole picture. Library exceptions end here,
 * as a null frame from read or 1 from write. The asset chooses the model to write, but write
 * itself goes by the model of the frame it is given.
 */
#include "editor/formats/fileexr.h"

#include <ImfArray.h>
#include <ImfRgbaFile.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"

int FileEXR::get_best_colormodel(Asset *asset, int driver) {
  return asset->exr_use_alpha ? GX_RGBA_FLOAT : GX_RGB_FLOAT;
}

VFrame *FileEXR::read(const char *path) {
  try {
    Imf::RgbaInputFile in(path);
    Imath::Box2i window = in.dataWindow();
    // The corners of the data window are inclusive and need not start at zero: min.x 10 and max.x
    // 109 give a width of 100.
    int w = window.max.x - window.min.x + 1;
    int h = window.max.y - window.min.y + 1;
    if (w <= 0 || h <= 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
      return nullptr;
    Imf::Array2D<Imf::Rgba> pixels(h, w);
    // The library addresses pixels by window coordinates, so the base is shifted back until the
    // window's first pixel lands on pixels[0][0]. With min (10, 20) and w 100 the shift is 10 +
    // 2000 pixels.
    in.setFrameBuffer(&pixels[0][0] - window.min.x - (size_t)window.min.y * w,
                      1, w);
    in.readPixels(window.min.y, window.max.y);
    bool alpha = in.channels() & Imf::WRITE_A;
    VFrame *frame =
        new VFrame(nullptr, w, h, alpha ? GX_RGBA_FLOAT : GX_RGB_FLOAT, -1);
    for (int y = 0; y < h; y++) {
      float *row = (float *)frame->get_rows()[y];
      for (int x = 0; x < w; x++) {
        const Imf::Rgba &p = pixels[y][x];
        *row++ = p.r;
        *row++ = p.g;
        *row++ = p.b;
        if (alpha) *row++ = p.a;
      }
    }
    return frame;
  } catch (const std::exception &) {
    return nullptr;
  }
}

int FileEXR::write_model(Asset *asset) {
  return asset->exr_use_alpha ? GX_RGBA_FLOAT : GX_RGB_FLOAT;
}

int FileEXR::write(const char *path, VFrame *frame, Asset *asset) {
  static const Imf::Compression compressions[] = {
      Imf::NO_COMPRESSION,  Imf::ZIP_COMPRESSION, Imf::ZIPS_COMPRESSION,
      Imf::RLE_COMPRESSION, Imf::PIZ_COMPRESSION, Imf::PXR24_COMPRESSION,
      Imf::B44_COMPRESSION, Imf::B44A_COMPRESSION};
  // An index into the table above: 4 selects PIZ, while -1 or 8 falls back to entry 0, no
  // compression.
  int choice = asset->exr_compression;
  if (choice < 0 ||
      choice >= (int)(sizeof(compressions) / sizeof(compressions[0])))
    choice = 0;
  int w = frame->get_w(), h = frame->get_h();
  // A frame in another model than GX_RGBA_FLOAT is walked as three floats a pixel, so it must be
  // GX_RGB_FLOAT.
  bool alpha = frame->get_color_model() == GX_RGBA_FLOAT;
  try {
    Imf::Array2D<Imf::Rgba> pixels(h, w);
    for (int y = 0; y < h; y++) {
      float *row = (float *)frame->get_rows()[y];
      for (int x = 0; x < w; x++) {
        Imf::Rgba &p = pixels[y][x];
        p.r = *row++;
        p.g = *row++;
        p.b = *row++;
        p.a = alpha ? *row++ : 1.0f;
      }
    }
    Imf::RgbaOutputFile out(
        path, w, h, alpha ? Imf::WRITE_RGBA : Imf::WRITE_RGB, 1,
        Imath::V2f(0, 0), 1, Imf::INCREASING_Y, compressions[choice]);
    out.setFrameBuffer(&pixels[0][0], 1, w);
    out.writePixels(h);
    return 0;
  } catch (const std::exception &) {
    return 1;
  }
}
