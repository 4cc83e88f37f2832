// Helpers of the drawing tests: small RGBA frames with a known colour at
// every pixel, the pixels of a drawable read back with XGetImage, and a
// screenshot of a window taken by xwd and decoded by ImageMagick.
#ifndef VZ_TESTS_TOOLKIT_DRAW_FIXTURE_H
#define VZ_TESTS_TOOLKIT_DRAW_FIXTURE_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpixmap.h"

namespace vztest {

// An image of 0xRRGGBB values.
struct Image {
  int w = 0, h = 0;
  std::vector<int> pixels;
  int at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};

inline std::string window_id(Window w) {
  char text[32];
  snprintf(text, sizeof(text), "0x%lx", (unsigned long)w);
  return text;
}

// A frame of MODEL whose RGBA pixel at (x, y) is COLOR(x, y) (0xRRGGBBAA).
inline std::unique_ptr<VFrame> rgba_frame(
    int w, int h, const std::function<unsigned(int, int)> &color) {
  std::unique_ptr<VFrame> frame(new VFrame(0, w, h, GX_RGBA8888, -1));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned c = color(x, y);
      unsigned char *p = frame->get_rows()[y] + x * 4;
      p[0] = c >> 24;
      p[1] = c >> 16;
      p[2] = c >> 8;
      p[3] = c;
    }
  return frame;
}

// Pixels of a drawable of a 24-bit server, read in the server's own words.
inline Image read_drawable(Display *display, Drawable d, int x, int y, int w,
                           int h) {
  Image image;
  XImage *x_image = XGetImage(display, d, x, y, w, h, AllPlanes, ZPixmap);
  if (!x_image) return image;
  image.w = w;
  image.h = h;
  image.pixels.resize((size_t)w * h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      image.pixels[(size_t)j * w + i] = XGetPixel(x_image, i, j) & 0xffffff;
  XDestroyImage(x_image);
  return image;
}

// What xwd sees of a window (or "-root"), decoded by ImageMagick.
inline Image xwd_image(const ToolkitServer &server, const std::string &target,
                       int w, int h) {
  Image image;
  std::string out;
  std::string cmd = "xwd -silent " + target + " | convert xwd:- -crop " +
                    std::to_string(w) + "x" + std::to_string(h) +
                    "+0+0 -depth 8 rgb:-";
  if (server.run("sh -c " + shell_quote(cmd), &out) != 0) return image;
  if (out.size() != (size_t)w * h * 3) return image;
  image.w = w;
  image.h = h;
  image.pixels.resize((size_t)w * h);
  for (size_t i = 0; i < image.pixels.size(); i++)
    image.pixels[i] = ((unsigned char)out[i * 3] << 16) |
                      ((unsigned char)out[i * 3 + 1] << 8) |
                      (unsigned char)out[i * 3 + 2];
  return image;
}

inline Image xwd_window(const ToolkitServer &server, GX_WindowBase *window) {
  return xwd_image(server, "-id " + window_id(window->win), window->get_w(),
                   window->get_h());
}

inline std::string hex(int value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%06x", value);
  return text;
}

}  // namespace vztest

#endif
