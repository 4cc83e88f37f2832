// Images drawn into a window: frames converted through the window's bitmap,
// bitmaps, and images stretched by tiling their middle in three or nine
// segments.
#include <stdio.h>

#include <functional>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

static int min_of(int a, int b) { return a < b ? a : b; }
static int max_of(int a, int b) { return a > b ? a : b; }

// Copies a piece of a segment source, w x h from (src_x, src_y) of the
// source to (dest_x, dest_y) of the destination.
typedef std::function<void(int src_x, int src_y, int w, int h, int dest_x,
                           int dest_y)>
    GX_PieceCopy;

void GX_WindowBase::draw_vframe(VFrame *frame, int dest_x, int dest_y,
                                int dest_w, int dest_h, int src_x, int src_y,
                                int src_w, int src_h, GX_Pixmap *pixmap) {
  int fw = frame->get_w(), fh = frame->get_h();
  if (fw <= 0 || fh <= 0) return;
  if (dest_w <= 0) dest_w = fw - src_x;
  if (dest_h <= 0) dest_h = fh - src_y;
  if (src_w <= 0) src_w = fw - src_x;
  if (src_h <= 0) src_h = fh - src_y;
  if (src_x < 0) src_x = 0;
  if (src_x > fw - 1) src_x = fw - 1;
  if (src_y < 0) src_y = 0;
  if (src_y > fh - 1) src_y = fh - 1;
  if (src_x + src_w > fw) src_w = fw - src_x;
  if (src_y + src_h > fh) src_h = fh - src_y;
  if (dest_w <= 0 || dest_h <= 0 || src_w <= 0 || src_h <= 0) return;

  if (!temp_bitmap)
    temp_bitmap = new GX_Bitmap(this, dest_w, dest_h, get_color_model(), 1);
  else
    temp_bitmap->match_params(dest_w, dest_h, get_color_model(), 1);
  temp_bitmap->set_bg_color(bg_color);
  temp_bitmap->read_frame(frame, src_x, src_y, src_w, src_h, 0, 0, dest_w,
                          dest_h);
  draw_bitmap(temp_bitmap, 0, dest_x, dest_y, dest_w, dest_h, 0, 0, -1, -1,
              pixmap);
}

void GX_WindowBase::draw_bitmap(GX_Bitmap *bitmap, int dont_wait, int dest_x,
                                int dest_y, int dest_w, int dest_h, int in_x,
                                int in_y, int in_w, int in_h,
                                GX_Pixmap *pixmap) {
  update_video_cursor();
  if (dest_w <= 0 || dest_h <= 0) {
    // The server scales planar video to the window.
    if (bitmap->get_color_model() == GX_YUV420P) {
      dest_w = w;
      dest_h = h;
    } else {
      dest_w = bitmap->get_w();
      dest_h = bitmap->get_h();
    }
  }
  if (in_w <= 0 || in_h <= 0) {
    in_w = bitmap->get_w();
    in_h = bitmap->get_h();
  }
  GC gc = top_level->gc;
  if (video_on) {
    Drawable target = win;
    bitmap->write_drawable(target, gc, in_x, in_y, in_w, in_h, dest_x, dest_y,
                           dest_w, dest_h, dont_wait);
    XFlush(top_level->display);
  } else {
    Drawable target =
        pixmap ? pixmap->opaque_pixmap : this->pixmap->opaque_pixmap;
    bitmap->write_drawable(target, gc, dest_x, dest_y, in_x, in_y, dest_w,
                           dest_h, dont_wait);
  }
}

// The frame forms of the segment images convert the whole frame once into
// the window's bitmap and copy every piece out of the same ring image.
static GX_PieceCopy frame_pieces(GX_WindowBase *window, VFrame *frame, int x,
                                 int y, GX_Pixmap *dst) {
  int fw = frame->get_w(), fh = frame->get_h();
  if (!window->temp_bitmap)
    window->temp_bitmap =
        new GX_Bitmap(window, fw, fh, window->get_color_model(), 0);
  else
    window->temp_bitmap->match_params(fw, fh, window->get_color_model(),
                                      window->temp_bitmap->use_shm);
  GX_Bitmap *bitmap = window->temp_bitmap;
  bitmap->set_bg_color(window->bg_color);
  bitmap->read_frame(frame, 0, 0, fw, fh, 0, 0, fw, fh);
  return [=](int sx, int sy, int w, int h, int dx, int dy) {
    if (w <= 0 || h <= 0) return;
    window->draw_bitmap(bitmap, 0, x + dx, y + dy, w, h, sx, sy, w, h, dst);
    bitmap->rewind_ring();
  };
}

static GX_PieceCopy pixmap_pieces(GX_WindowBase *window, GX_Pixmap *src, int x,
                                  int y, GX_Pixmap *dst) {
  return [=](int sx, int sy, int w, int h, int dx, int dy) {
    if (w <= 0 || h <= 0) return;
    window->draw_pixmap(src, x + dx, y + dy, w, h, sx, sy, dst);
  };
}

// Left cap, tiled middle third and right cap along one axis of length
// `length` from a source `size` long; `along_x` picks the axis.
static void three_segments(const GX_PieceCopy &copy, int length, int size,
                           int thickness, int along_x) {
  auto piece = [&](int src, int len, int dest) {
    if (along_x)
      copy(src, 0, len, thickness, dest, 0);
    else
      copy(0, src, thickness, len, 0, dest);
  };
  int third = size / 3;
  int half = length / 2;
  int left = min_of(third, half);
  int right_pos, right_len, right_src;
  if (length - third >= half) {
    right_len = third;
    right_src = size - third;
    right_pos = length - third;
  } else {
    right_len = length - half;
    right_src = size + half - length;
    right_pos = half;
  }
  piece(0, left, 0);
  if (third > 0)
    for (int i = left; i < right_pos; i += third)
      piece(third, min_of(third, right_pos - i), i);
  piece(right_src, right_len, right_pos);
}

void GX_WindowBase::draw_3segmenth(int x, int y, int w, GX_Pixmap *src,
                                   GX_Pixmap *dst) {
  if (w <= 0 || !src) return;
  three_segments(pixmap_pieces(this, src, x, y, dst), w, src->get_w(),
                 src->get_h(), 1);
}

void GX_WindowBase::draw_3segmentv(int x, int y, int h, GX_Pixmap *src,
                                   GX_Pixmap *dst) {
  if (h <= 0 || !src) return;
  three_segments(pixmap_pieces(this, src, x, y, dst), h, src->get_h(),
                 src->get_w(), 0);
}

void GX_WindowBase::draw_3segmenth(int x, int y, int w, VFrame *src,
                                   GX_Pixmap *dst) {
  draw_3segmenth(x, y, w, x, w, src, dst);
}

void GX_WindowBase::draw_3segmentv(int x, int y, int h, VFrame *src,
                                   GX_Pixmap *dst) {
  if (h <= 0 || !src) return;
  three_segments(frame_pieces(this, src, x, y, dst), h, src->get_h(),
                 src->get_w(), 0);
}

// A bar spanning total_x .. total_x + total_w of which only x .. x + w is
// drawn: caps `cap` wide at both ends, the middle tiled with pieces
// `piece` wide from source column `middle_src`.
static void partial_bar(const GX_PieceCopy &copy, int x, int w, int total_x,
                        int total_w, int sw, int sh, int cap, int piece,
                        int middle_src) {
  int clip1 = x, clip2 = x + w;
  auto clipped = [&](int pos, int len, int src) {
    int x1 = max_of(pos, clip1), x2 = min_of(pos + len, clip2);
    if (x2 > x1) copy(src + x1 - pos, 0, x2 - x1, sh, x1 - x, 0);
  };
  clipped(total_x, cap, 0);
  int start = max_of(total_x + cap, clip1);
  int end = min_of(total_x + total_w - cap, clip2);
  if (piece > 0)
    for (int i = start; i < end; i += piece)
      copy(middle_src, 0, min_of(piece, end - i), sh, i - x, 0);
  clipped(total_x + total_w - cap, cap, sw - cap);
}

void GX_WindowBase::draw_3segmenth(int x, int y, int w, int total_x,
                                   int total_w, GX_Pixmap *src,
                                   GX_Pixmap *dst) {
  if (!src) {
    printf("GX_WindowBase::draw_3segmenth src=0\n");
    return;
  }
  if (w <= 0 || total_w <= 0) return;
  int sw = src->get_w();
  partial_bar(pixmap_pieces(this, src, x, y, dst), x, w, total_x, total_w, sw,
              src->get_h(), sw / 4, sw / 2, sw / 4);
}

void GX_WindowBase::draw_3segmenth(int x, int y, int w, int total_x,
                                   int total_w, VFrame *src, GX_Pixmap *dst) {
  if (!src) {
    printf("GX_WindowBase::draw_3segmenth src=0\n");
    return;
  }
  if (w <= 0 || total_w <= 0) return;
  int sw = src->get_w();
  partial_bar(frame_pieces(this, src, x, y, dst), x, w, total_x, total_w, sw,
              src->get_h(), sw / 3, sw / 2, sw / 3);
}

// Three separate images; each gives all its columns but the last.
static void three_images(const GX_PieceCopy &left, const GX_PieceCopy &middle,
                         const GX_PieceCopy &right, int w, int h, int lw,
                         int mw, int rw) {
  if (lw > 0) left(0, 0, lw, h, 0, 0);
  if (mw > 0)
    for (int i = lw; i < w - rw; i += mw)
      middle(0, 0, min_of(mw, w - rw - i), h, i, 0);
  int start = max_of(lw, w - rw);
  int len = min_of(rw, w - start);
  if (len > 0) right(0, 0, len, h, start, 0);
}

void GX_WindowBase::draw_3segment(int x, int y, int w, int h, GX_Pixmap *left,
                                  GX_Pixmap *middle, GX_Pixmap *right,
                                  GX_Pixmap *dst) {
  if (w <= 0 || h <= 0 || !left || !middle || !right) return;
  three_images(pixmap_pieces(this, left, x, y, dst),
               pixmap_pieces(this, middle, x, y, dst),
               pixmap_pieces(this, right, x, y, dst), w, h, left->get_w() - 1,
               middle->get_w() - 1, right->get_w() - 1);
}

static GX_PieceCopy vframe_pieces(GX_WindowBase *window, VFrame *frame, int x,
                                  int y, GX_Pixmap *dst) {
  return [=](int sx, int sy, int w, int h, int dx, int dy) {
    window->draw_vframe(frame, x + dx, y + dy, w, h, sx, sy, w, h, dst);
  };
}

void GX_WindowBase::draw_3segment(int x, int y, int w, int h, VFrame *left,
                                  VFrame *middle, VFrame *right,
                                  GX_Pixmap *dst) {
  if (w <= 0 || h <= 0 || !left || !middle || !right) return;
  three_images(vframe_pieces(this, left, x, y, dst),
               vframe_pieces(this, middle, x, y, dst),
               vframe_pieces(this, right, x, y, dst), w, h, left->get_w() - 1,
               middle->get_w() - 1, right->get_w() - 1);
}

// Corners unscaled, edges and centre tiled. The frame form tiles its right
// edge in steps of a third of the source height and its bottom edge in
// steps of a third of the width (`frame_steps`).
static void nine_segments(const GX_PieceCopy &copy, int w, int h, int sw,
                          int sh, int frame_steps) {
  int third_x = sw / 3, third_y = sh / 3;
  int left = min_of(third_x, w / 2);
  int top = min_of(third_y, h / 2);
  int right_x = max_of(w - third_x, w - w / 2);
  int bottom_y = max_of(h - third_y, h - h / 2);
  int src_right = sw - (w - right_x);
  int src_bottom = sh - (h - bottom_y);
  int mid_w = src_right - left;
  int mid_h = src_bottom - top;
  int right_step = frame_steps ? third_y : mid_h;
  int bottom_step = frame_steps ? third_x : mid_w;
  int right_w = w - right_x, bottom_h = h - bottom_y;

  copy(0, 0, left, top, 0, 0);
  if (mid_w > 0)
    for (int i = left; i < right_x; i += mid_w)
      copy(left, 0, min_of(mid_w, right_x - i), top, i, 0);
  copy(src_right, 0, right_w, top, right_x, 0);

  if (top < bottom_y) {
    if (mid_h > 0)
      for (int j = top; j < bottom_y; j += mid_h)
        copy(0, top, left, min_of(mid_h, bottom_y - j), 0, j);
    if (mid_w > 0 && mid_h > 0)
      for (int j = top; j < bottom_y; j += mid_h)
        for (int i = left; i < right_x; i += mid_w)
          copy(left, top, min_of(mid_w, right_x - i),
               min_of(mid_h, bottom_y - j), i, j);
    if (right_step > 0)
      for (int j = top; j < bottom_y; j += right_step)
        copy(src_right, top, right_w, min_of(right_step, bottom_y - j), right_x,
             j);
  }

  copy(0, src_bottom, left, bottom_h, 0, bottom_y);
  if (bottom_step > 0)
    for (int i = left; i < right_x; i += bottom_step)
      copy(left, src_bottom, min_of(bottom_step, right_x - i), bottom_h, i,
           bottom_y);
  copy(src_right, src_bottom, right_w, bottom_h, right_x, bottom_y);
}

void GX_WindowBase::draw_9segment(int x, int y, int w, int h, GX_Pixmap *src,
                                  GX_Pixmap *dst) {
  if (w <= 0 || h <= 0 || !src) return;
  nine_segments(pixmap_pieces(this, src, x, y, dst), w, h, src->get_w(),
                src->get_h(), 0);
}

void GX_WindowBase::draw_9segment(int x, int y, int w, int h, VFrame *src,
                                  GX_Pixmap *dst) {
  if (w <= 0 || h <= 0 || !src) return;
  nine_segments(frame_pieces(this, src, x, y, dst), w, h, src->get_w(),
                src->get_h(), 1);
}
