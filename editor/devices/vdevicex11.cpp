/*
 * Shows rendered frames on a canvas, through OpenGL or a bitmap, and can also capture the screen.
 * For playback, open_output decides whether OpenGL is usable, new_output_buffer lends the renderer
 * a frame, write_buffer puts it on the window, and close_all keeps the last picture as the
 * canvas's refresh frame before freeing the rest. On the bitmap path the lent frame lies in the
 * bitmap's memory or is converted into it at write time; on the OpenGL path render steps go to the
 * OpenGL thread. Locks are taken canvas first, then window, and released before that thread is
 * called.
 */
#include "editor/devices/vdevicex11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/videocanvas.h"
#include "editor/compositing/zoririvi3d.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxcapture.h"
#include "toolkit/gxwindowbase.h"

VDeviceX11::VDeviceX11(VideoDevice *device, VideoCanvas *output)
    : VDeviceBase(device), output(output) {
  reset_parameters();
}

VDeviceX11::~VDeviceX11() { close_all(); }

// Drops the pointers without freeing anything, so it suits only a new object or close_all after it
// has deleted what they point to.
void VDeviceX11::reset_parameters() {
  bitmap = nullptr;
  output_frame = nullptr;
  bitmap_mode = BITMAP_SHARED;
  bitmap_chosen = 0;
  output_x1 = output_y1 = output_x2 = output_y2 = 0;
  canvas_x1 = canvas_y1 = canvas_x2 = canvas_y2 = 0;
  screen_capture = nullptr;
  output_cleared = 0;
  opengl_ok = 0;
}

// Worked out anew on each call, because the OpenGL loop may end during playback; the answer can
// then change from PLAYBACK_X11_GL to PLAYBACK_X11 between two frames. Without an output
// configuration it is PLAYBACK_X11.
int VDeviceX11::driver() {
  int number = device->out_config ? device->out_config->driver : PLAYBACK_X11;
  // Without a command server or pixel buffers, and once the OpenGL loop has
  // ended, the OpenGL number shows frames through a bitmap.
  return number == PLAYBACK_X11_GL && !(opengl_ok && server()) ? PLAYBACK_X11
                                                               : number;
}

int VDeviceX11::use_opengl() { return driver() == PLAYBACK_X11_GL; }

// Null for a null device, for another kind of driver and while OpenGL is not usable, so a caller
// needs a single test before using the OpenGL steps below.
VDeviceX11 *VDeviceX11::opengl_output(VideoDevice *device) {
  VDeviceX11 *driver =
      device ? dynamic_cast<VDeviceX11 *>(device->get_output_base()) : nullptr;
  return driver && driver->use_opengl() ? driver : nullptr;
}

Zoririvi3D *VDeviceX11::server() { return Zoririvi3D::running(); }

int VDeviceX11::open_input() {
  VideoInConfig *config = device->in_config;
  screen_capture =
      new GX_Capture(config->w, config->h, config->screencapture_display);
  return 0;
}

int VDeviceX11::read_buffer(VFrame *frame) {
  // Before open_input there is nothing to capture with, and the read fails.
  if (!screen_capture) return 1;
  screen_capture->capture_frame(frame, device->input_x, device->input_y);
  return 0;
}

int VDeviceX11::get_best_colormodel(Asset *asset) { return GX_RGB888; }

int VDeviceX11::open_output() {
  if (!output) return 0;
  output->lock_canvas("VDeviceX11::open_output");
  if (GX_WindowBase *window = output->get_canvas()) {
    window->lock_window("VDeviceX11::open_output");
    // OpenGL needs the setting, a running server and pixel buffers on this window's display. The
    // result is kept until close_all; driver() adds the test that the server is still running.
    opengl_ok = device->out_config &&
                device->out_config->driver == PLAYBACK_X11_GL && server() &&
                Zoririvi3D::pbuffers_available(window->get_display());
    if (device->single_frame)
      output->start_single();
    else
      output->start_video();
    window->unlock_window();
  } else if (device->single_frame) {
    output->start_single();
  }
  output->unlock_canvas();
  return 0;
}

// Single frames are left out here and in stop_playback, because open_output starts them and
// close_all stops them.
int VDeviceX11::start_playback() {
  if (output && !device->single_frame) {
    output->lock_canvas("VDeviceX11::start_playback");
    GX_WindowBase *window = output->get_canvas();
    if (window) window->lock_window("VDeviceX11::start_playback");
    output->start_video();
    if (window) window->unlock_window();
    output->unlock_canvas();
  }
  return 0;
}

int VDeviceX11::stop_playback() {
  if (output && !device->single_frame) {
    output->lock_canvas("VDeviceX11::stop_playback");
    GX_WindowBase *window = output->get_canvas();
    if (window) window->lock_window("VDeviceX11::stop_playback");
    output->stop_video();
    if (window) window->unlock_window();
    output->unlock_canvas();
  }
  return 0;
}

int VDeviceX11::output_visible() {
  if (!output) return 0;
  output->lock_canvas("VDeviceX11::output_visible");
  GX_WindowBase *window = output->get_canvas();
  int result = window && !window->get_hidden();
  output->unlock_canvas();
  return result;
}

void *VDeviceX11::get_bitmap() { return bitmap; }

// The OpenGL path takes six packed models as they are and turns the rest into GX_RGB888. On the
// bitmap path the first three YUV models are kept only for running playback, where
// new_output_buffer may find an Xv bitmap for them; a single frame gets the window's own model
// instead.
int VDeviceX11::get_best_colormodel(int colormodel) {
  if (driver() == PLAYBACK_X11_GL) {
    switch (colormodel) {
      case GX_RGB888:
      case GX_RGBA8888:
      case GX_YUV888:
      case GX_YUVA8888:
      case GX_RGB_FLOAT:
      case GX_RGBA_FLOAT:
        return colormodel;
    }
    return GX_RGB888;
  }
  switch (colormodel) {
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV422:
      if (!device->single_frame) return colormodel;
      break;
    case GX_RGB888:
    case GX_RGBA8888:
    case GX_YUV888:
    case GX_YUVA8888:
      return colormodel;
  }
  GX_WindowBase *window = output ? output->get_canvas() : nullptr;
  return window ? window->get_color_model() : GX_RGB888;
}

// In shared mode the frame has no pixels of its own, only the addresses of the bitmap's planes.
// They are taken afresh for each frame lent out, so that the renderer writes where the bitmap's
// data lies now.
void VDeviceX11::point_frame_at_bitmap() {
  output_frame->reallocate(bitmap->get_data(), bitmap->get_y_offset(),
                           bitmap->get_u_offset(), bitmap->get_v_offset(),
                           device->output_w, device->output_h,
                           bitmap->get_color_model(), -1);
}

// The renderer draws straight into this bitmap, and write_buffer has no pixels to copy. The bitmap
// therefore has the size of the output, not of the window, and is scaled when drawn. Returns 0
// with nothing made if the window has no acceleration for the model.
int VDeviceX11::make_shared_xv(int model) {
  GX_WindowBase *window = output->get_canvas();
  if (!window->accel_available(model, 0)) return 0;
  bitmap = new GX_Bitmap(window, device->output_w, device->output_h, model, 1);
  output_frame = new VFrame(bitmap->get_data(), bitmap->get_y_offset(),
                            bitmap->get_u_offset(), bitmap->get_v_offset(),
                            device->output_w, device->output_h, model, -1);
  bitmap_mode = BITMAP_SHARED;
  return 1;
}

// Makes only the bitmap. new_output_buffer adds a frame with its own memory in the model the
// renderer asked for, and write_buffer converts that into the bitmap.
int VDeviceX11::make_separate_xv(int model) {
  GX_WindowBase *window = output->get_canvas();
  if (!window->accel_available(model, 0)) return 0;
  bitmap = new GX_Bitmap(window, device->output_w, device->output_h, model, 1);
  bitmap_mode = BITMAP_SEPARATE;
  return 1;
}

// The frame remains this object's property: the caller must not delete it, and the next call or
// close_all may replace or free it.
int VDeviceX11::new_output_buffer(VFrame **frame, int colormodel) {
  int w = device->output_w > 0 ? device->output_w : 1;
  int h = device->output_h > 0 ? device->output_h : 1;
  GX_WindowBase *window = output ? output->get_canvas() : nullptr;
  if (!window) {
    // Nothing to show into: a frame of the device's own.
    if (!output_frame || !output_frame->params_match(w, h, colormodel)) {
      delete output_frame;
      output_frame = new VFrame(nullptr, w, h, colormodel, -1);
    }
    *frame = output_frame;
    return 0;
  }
  output->lock_canvas("VDeviceX11::new_output_buffer");
  window->lock_window("VDeviceX11::new_output_buffer");
  int best = get_best_colormodel(colormodel);

  if (driver() == PLAYBACK_X11_GL) {
    if (output_frame && !output_frame->params_match(w, h, colormodel)) {
      delete output_frame;
      output_frame = nullptr;
    }
    if (!output_frame) output_frame = new VFrame(nullptr, w, h, colormodel, -1);
    // Marks the pixels as lying in main memory at the start of each frame, whatever the last one
    // left behind. close_all looks for VFrame::SCREEN to learn that OpenGL composed the picture.
    output_frame->set_opengl_state(VFrame::RAM);
  } else {
    int reuse = 0;
    if (bitmap && bitmap_chosen) {
      // A bitmap scaled by hardware survives a change of window size; any other must match the
      // window exactly. If a 640x480 window grows to 800x600, a plain bitmap is made anew.
      int size_ok =
          bitmap->hardware_scaling() || (bitmap->get_w() == window->get_w() &&
                                         bitmap->get_h() == window->get_h());
      if (size_ok && output_frame->get_color_model() == colormodel) {
        reuse = 1;
        if (bitmap_mode == BITMAP_SHARED) point_frame_at_bitmap();
      }
    }
    if (!reuse) {
      if (bitmap) {
        // Compared before the bitmap is deleted. After a change of size the new picture may not
        // cover all of the old one, so the window is painted over.
        int resized = bitmap->get_w() != window->get_w() ||
                      bitmap->get_h() != window->get_h();
        delete bitmap;
        delete output_frame;
        bitmap = nullptr;
        output_frame = nullptr;
        if (resized) {
          window->set_color(0);
          window->draw_box(0, 0, window->get_w(), window->get_h());
          window->flash();
        }
      }
      if (driver() == PLAYBACK_X11_XV) {
        int no_scroll = !output->has_scrollbars();
        // A frame inside the bitmap is possible only without scrollbars. If that fails, a 4:2:2
        // model tries the other 4:2:2 layout with separate memory, packed for planar and planar
        // for packed. GX_YUV420P has no second try and ends at the window-sized bitmap below.
        switch (best) {
          case GX_YUV422P:
            if (!(no_scroll && make_shared_xv(GX_YUV422P)))
              make_separate_xv(GX_YUV422);
            break;
          case GX_YUV422:
            if (!(no_scroll && make_shared_xv(GX_YUV422)))
              make_separate_xv(GX_YUV422P);
            break;
          case GX_YUV420P:
            if (no_scroll) make_shared_xv(GX_YUV420P);
            break;
        }
      }
      // Reached with the plain X11 driver, and with Xv when no accelerated bitmap could be made.
      // The frame is then converted to the window's own model at write time.
      if (!bitmap) {
        bitmap = new GX_Bitmap(window, window->get_w(), window->get_h(),
                               window->get_color_model(), 1);
        bitmap_mode = BITMAP_SEPARATE;
      }
      if (bitmap_mode == BITMAP_SEPARATE)
        output_frame = new VFrame(nullptr, w, h, colormodel, -1);
      bitmap_chosen = 1;
    }
    // A frame with its own memory must not carry an offset into the bitmap's shared segment, so it
    // gets 0.
    output_frame->set_shm_offset(
        bitmap_mode == BITMAP_SHARED ? bitmap->get_shm_offset() : 0);
  }
  *frame = output_frame;
  window->unlock_window();
  output->unlock_canvas();
  return 0;
}

// Takes FRAME to be the one new_output_buffer lent out: the OpenGL path sends output_frame itself,
// and a shared bitmap already holds the pixels. Single frames are not drawn here; close_all stores
// them as the refresh frame and has the canvas draw that.
int VDeviceX11::write_buffer(VFrame *frame, EDL *edl) {
  if (device->single_frame || !output) return 0;
  output->lock_canvas("VDeviceX11::write_buffer");
  GX_WindowBase *window = output->get_canvas();
  Zoririvi3D *gl = server();
  if (window && use_opengl()) {
    window->lock_window("VDeviceX11::write_buffer");
    // The rectangles are kept in members because close_all uses the last ones to read the picture
    // back from the window.
    output->get_transfers(edl, output_x1, output_y1, output_x2, output_y2,
                          canvas_x1, canvas_y1, canvas_x2, canvas_y2, -1, -1);
    if (window->get_video_on() && output_frame && gl) {
      // The OpenGL thread takes both locks itself.
      window->unlock_window();
      output->unlock_canvas();
      gl->write_buffer(output, output_frame, output_x1, output_y1, output_x2,
                       output_y2, canvas_x1, canvas_y1, canvas_x2, canvas_y2,
                       output_cleared);
      // The mark holds for one frame; the next needs a new clear_output to be passed on as
      // cleared.
      output_cleared = 0;
      output->lock_canvas("VDeviceX11::write_buffer");
      // While the canvas was unlocked its window may have changed or gone, so the pointer from
      // before is not used again.
      window = output->get_canvas();
      if (window) window->lock_window("VDeviceX11::write_buffer");
    }
    if (window) window->unlock_window();
    output->unlock_canvas();
    return 0;
  }
  if (!window || !bitmap) {
    output->unlock_canvas();
    return 0;
  }
  window->lock_window("VDeviceX11::write_buffer");
  int hardware = bitmap->hardware_scaling();
  int size_w = -1, size_h = -1;
  // An unscaled bitmap is copied to the window pixel for pixel, and the window may have been
  // resized since new_output_buffer made it. The bitmap's own size is therefore passed for the
  // rectangles; the other cases pass -1.
  if (bitmap_mode == BITMAP_SEPARATE && !hardware) {
    size_w = bitmap->get_w();
    size_h = bitmap->get_h();
  }
  output->get_transfers(edl, output_x1, output_y1, output_x2, output_y2,
                        canvas_x1, canvas_y1, canvas_x2, canvas_y2, size_w,
                        size_h);
  // ow and oh measure the visible part of the output, cw and ch the area it fills on the canvas.
  // With a 720x480 output shown at half size, ow is 720 and cw is 360.
  int cw = (int)(canvas_x2 - canvas_x1), ch = (int)(canvas_y2 - canvas_y1);
  int ow = (int)(output_x2 - output_x1), oh = (int)(output_y2 - output_y1);
  // A side shorter than one whole pixel leaves nothing to draw.
  if (cw > 0 && ch > 0 && ow > 0 && oh > 0) {
    if (bitmap_mode == BITMAP_SEPARATE) {
      // With hardware scaling the whole frame goes into the bitmap, and draw_bitmap picks and
      // scales the visible part. Otherwise read_frame does both: in the half-size example it
      // shrinks 720x480 to 360x240 in the bitmap's corner, and draw_bitmap copies just those
      // 360x240 pixels.
      if (hardware)
        bitmap->read_frame(frame, 0, 0, frame->get_w(), frame->get_h(), 0, 0,
                           bitmap->get_w(), bitmap->get_h());
      else
        bitmap->read_frame(frame, (int)output_x1, (int)output_y1, ow, oh, 0, 0,
                           cw, ch);
    }
    if (hardware)
      window->draw_bitmap(bitmap, 1, (int)canvas_x1, (int)canvas_y1, cw, ch,
                          (int)output_x1, (int)output_y1, ow, oh);
    else
      window->draw_bitmap(bitmap, 1, (int)canvas_x1, (int)canvas_y1, cw, ch, 0,
                          0, cw, ch);
    // Outside video mode the bitmap went into the window's back buffer.
    if (!window->get_video_on())
      window->flash((int)canvas_x1, (int)canvas_y1, cw, ch);
  }
  window->unlock_window();
  output->unlock_canvas();
  return 0;
}

// Works in a fixed order: save the last picture for the canvas, free the buffers, stop the canvas,
// reset the fields. The picture has to come first, as its pixels are in the buffers freed next or
// still on the window.
int VDeviceX11::close_all() {
  if (output && output_frame) {
    output->lock_canvas("VDeviceX11::close_all 1");
    GX_WindowBase *window = output->get_canvas();
    if (window) window->lock_window("VDeviceX11::close_all 1");
    // A picture the OpenGL path composed in the output frame's own buffer
    // comes back as RGB through the OpenGL thread, one composed on the
    // canvas window is read from the window. Once the OpenGL loop has ended
    // nothing can be read: the refresh frame then stays as it was.
    int on_screen =
        use_opengl() && output_frame->get_opengl_state() == VFrame::SCREEN;
    Zoririvi3D *gl = server();
    int on_window = on_screen && !output_frame->get_pbuffer();
    int model = on_screen ? GX_RGB888 : output_frame->get_color_model();
    int w = device->output_w, h = device->output_h;
    if (output_frame->get_w() == w && output_frame->get_h() == h &&
        !(on_screen && !gl)) {
      // last_frame gives access to the canvas's own pointer, so the new frame belongs to the
      // canvas and outlives this object's buffers. It is replaced only when size or model differ.
      if (!output->last_frame() ||
          !output->last_frame()->params_match(w, h, model)) {
        delete output->last_frame();
        output->last_frame() = new VFrame(nullptr, w, h, model, -1);
      }
      if (on_window) {
        if (window) read_window(window, output->last_frame());
      } else if (on_screen) {
        // The OpenGL thread takes both locks itself, so holding them across copy_from would block
        // it. The window is fetched again afterwards, as it may have changed.
        if (window) window->unlock_window();
        output->unlock_canvas();
        gl->copy_from(output, output->last_frame(), output_frame, 0);
        output->lock_canvas("VDeviceX11::close_all 1");
        window = output->get_canvas();
        if (window) window->lock_window("VDeviceX11::close_all 1");
      } else {
        output->last_frame()->copy_from(output_frame);
      }
    }
    // For a single frame this is the step that draws the picture, since write_buffer passed it
    // over.
    if (device->single_frame) output->draw_refresh();
    if (window) window->unlock_window();
    output->unlock_canvas();
  }
  // Not before the copy above: in shared mode the pixels of output_frame lie inside the bitmap.
  delete bitmap;
  delete output_frame;
  delete screen_capture;
  bitmap = nullptr;
  output_frame = nullptr;
  screen_capture = nullptr;
  if (output && device->output_requested) {
    output->lock_canvas("VDeviceX11::close_all 2");
    GX_WindowBase *window = output->get_canvas();
    if (window) window->lock_window("VDeviceX11::close_all 2");
    if (device->single_frame)
      output->stop_single();
    else
      output->stop_video();
    if (window) window->unlock_window();
    output->unlock_canvas();
  }
  reset_parameters();
  return 0;
}

// The last picture on the canvas window, from the canvas rectangle of the
// last write back onto the visible part of the output; the rest of REFRESH
// is black.
void VDeviceX11::read_window(GX_WindowBase *window, VFrame *refresh) {
  // Blackened first, so that the early returns and the parts outside the visible area leave black
  // rather than old memory.
  memset(refresh->get_data(), 0, refresh->get_data_size());
  int cx = (int)canvas_x1, cy = (int)canvas_y1;
  int cw = (int)(canvas_x2 - canvas_x1), ch = (int)(canvas_y2 - canvas_y1);
  float ow = output_x2 - output_x1, oh = output_y2 - output_y1;
  // The negated tests also catch values that are not numbers. A hidden window is left out because
  // XGetImage raises a BadMatch error for a window that is not viewable.
  if (cw <= 0 || ch <= 0 || !(ow > 0) || !(oh > 0) || window->get_hidden())
    return;
  XImage *image = XGetImage(window->top_level->display, window->win, cx, cy, cw,
                            ch, AllPlanes, ZPixmap);
  if (!image) return;
  // Counts the zero bits below a colour's mask: 0xff0000 gives 16 and 0x07e0 gives 5. A mask of 0
  // gives 0 instead of looping forever.
  auto shift_of = [](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      shift++;
    }
    return shift;
  };
  int shifts[3] = {shift_of(image->red_mask), shift_of(image->green_mask),
                   shift_of(image->blue_mask)};
  unsigned long masks[3] = {image->red_mask, image->green_mask,
                            image->blue_mask};
  // The visible part may reach past the refresh frame, so it is cut to the frame's edges on all
  // four sides before rows are written.
  int x1 = (int)output_x1, y1 = (int)output_y1;
  int x2 = (int)output_x2, y2 = (int)output_y2;
  if (x2 > refresh->get_w()) x2 = refresh->get_w();
  if (y2 > refresh->get_h()) y2 = refresh->get_h();
  for (int y = y1 < 0 ? 0 : y1; y < y2; y++) {
    // Maps the middle of each output row back onto the captured image, whose rows count from
    // canvas_y1. Columns work the same way: with 720 output columns on 360 canvas pixels, column 0
    // reads pixel 0 and column 719 reads pixel 359. A position outside the image leaves the pixel
    // black.
    int sy = (int)((y + 0.5f - output_y1) * ch / oh);
    if (sy < 0 || sy >= ch) continue;
    unsigned char *row = refresh->get_rows()[y];
    for (int x = x1 < 0 ? 0 : x1; x < x2; x++) {
      int sx = (int)((x + 0.5f - output_x1) * cw / ow);
      if (sx < 0 || sx >= cw) continue;
      unsigned long pixel = XGetPixel(image, sx, sy);
      for (int c = 0; c < 3; c++) {
        unsigned long value = (pixel & masks[c]) >> shifts[c];
        // The largest value of the colour is scaled to 255 whatever its number of bits. For the
        // 6-bit mask 0x07e0 top is 63, so 63 becomes 255 and 32 becomes 129. An empty mask gives
        // top 0, which must not be divided by.
        unsigned long top = masks[c] >> shifts[c];
        row[x * 3 + c] = top ? (unsigned char)(value * 255 / top) : 0;
      }
    }
  }
  XDestroyImage(image);
}

// The OpenGL forms of the render graph's steps.

void VDeviceX11::copy_frame(VFrame *dst, VFrame *src) {
  // Without a canvas or a running OpenGL thread, this step and the ones after it do nothing; there
  // is no software form of them here.
  Zoririvi3D *gl = server();
  if (output && gl) gl->copy_from(output, dst, src, 1);
}

// 0 also stands for a plugin that was not run because there is no canvas or OpenGL thread.
int VDeviceX11::run_plugin(PluginClient *client) {
  Zoririvi3D *gl = server();
  return output && gl ? gl->run_plugin(output, client) : 0;
}

void VDeviceX11::do_mask(VFrame *frame, int64_t start_position,
                         MaskAutos *keyframe_set, MaskAuto *keyframe,
                         MaskAuto *default_auto) {
  Zoririvi3D *gl = server();
  if (output && gl)
    gl->do_mask(output, frame, start_position, keyframe_set, keyframe,
                default_auto);
}

void VDeviceX11::do_fade(VFrame *frame, float fade) {
  Zoririvi3D *gl = server();
  if (output && gl) gl->do_fade(output, frame, fade);
}

// The parameter output_frame hides the member of that name: the picture is drawn into the caller's
// frame, not the one lent out by new_output_buffer.
void VDeviceX11::do_camera(VFrame *output_frame, VFrame *input, float in_x1,
                           float in_y1, float in_x2, float in_y2, float out_x1,
                           float out_y1, float out_x2, float out_y2) {
  Zoririvi3D *gl = server();
  if (output && gl)
    gl->do_camera(output, output_frame, input, in_x1, in_y1, in_x2, in_y2,
                  out_x1, out_y1, out_x2, out_y2);
}

void VDeviceX11::clear_input(VFrame *frame) {
  Zoririvi3D *gl = server();
  if (output && gl) gl->clear_input(output, frame);
}

void VDeviceX11::clear_output() {
  // Set before the checks below, so write_buffer hands the mark on with the next OpenGL frame even
  // if nothing could be cleared now.
  output_cleared = 1;
  // The server is read once: the OpenGL loop may end while the canvas is
  // locked below, and an ended server only answers its requests with 0.
  Zoririvi3D *gl = server();
  if (!output || !gl) return;
  output->lock_canvas("VDeviceX11::clear_output");
  GX_WindowBase *window = output->get_canvas();
  int video_on = 0;
  if (window) {
    window->lock_window("VDeviceX11::clear_output");
    video_on = window->get_video_on();
    window->unlock_window();
  }
  output->unlock_canvas();
  // A single frame is composed in the output frame's own buffer.
  gl->clear_output(output, video_on ? nullptr : output_frame);
}

// Draws one layer of the picture. A single frame is composed in OUTPUT_TEMP with the coordinates
// as given; running video goes straight to the canvas window, so the coordinates are first carried
// from output to canvas and cut to what is visible. Both locks are released before the OpenGL
// thread is called.
void VDeviceX11::overlay(VFrame *output_temp, VFrame *input, float in_x1,
                         float in_y1, float in_x2, float in_y2, float out_x1,
                         float out_y1, float out_x2, float out_y2, float alpha,
                         int mode, EDL *edl) {
  // Read once, as in clear_output.
  Zoririvi3D *gl = server();
  if (!output || !gl) return;
  int interpolation = edl ? edl->session->interpolation_type : 0;
  output->lock_canvas("VDeviceX11::overlay");
  GX_WindowBase *window = output->get_canvas();
  if (!window) {
    output->unlock_canvas();
    return;
  }
  window->lock_window("VDeviceX11::overlay");
  output->get_transfers(edl, output_x1, output_y1, output_x2, output_y2,
                        canvas_x1, canvas_y1, canvas_x2, canvas_y2, -1, -1);
  window->unlock_window();
  output->unlock_canvas();

  if (device->single_frame) {
    gl->overlay(output, input, in_x1, in_y1, in_x2, in_y2, out_x1, out_y1,
                out_x2, out_y2, alpha, mode, interpolation, output_temp);
    return;
  }

  // Straight onto the window: the part of the input that falls on the
  // visible part of the output, drawn where that part lands.
  if (in_x2 <= in_x1 || in_y2 <= in_y1 || output_x2 <= output_x1 ||
      output_y2 <= output_y1)
    return;
  // sx and sy are output pixels per input pixel, cx and cy canvas pixels per output pixel. A
  // distance in the input thus becomes a canvas distance when multiplied by both.
  float sx = (out_x2 - out_x1) / (in_x2 - in_x1);
  float sy = (out_y2 - out_y1) / (in_y2 - in_y1);
  float cx = (canvas_x2 - canvas_x1) / (output_x2 - output_x1);
  float cy = (canvas_y2 - canvas_y1) / (output_y2 - output_y1);
  // The next lines divide by both scales, so a layer that is mirrored or has no size in the output
  // is not drawn.
  if (!(sx > 0) || !(sy > 0)) return;
  // Carries the corners of the visible output back into the input. A 720 wide input placed
  // unscaled at 100 to 820 of a fully visible 720 wide output gives x1 = -100 and x2 = 620: it
  // begins 100 pixels inside the picture and loses its last 100.
  float x1 = (output_x1 - out_x1) / sx + in_x1;
  float y1 = (output_y1 - out_y1) / sy + in_y1;
  float x2 = (output_x2 - out_x2) / sx + in_x2;
  float y2 = (output_y2 - out_y2) / sy + in_y2;
  float dx1 = canvas_x1, dy1 = canvas_y1, dx2 = canvas_x2, dy2 = canvas_y2;
  // The input has nothing before 0, so the canvas edge moves in by the same distance. In that
  // example, with cx 0.5, x1 of -100 moves dx1 by 50, and input 0 to 620 lands on canvas 50 to
  // 360, still at half size.
  if (x1 < 0) {
    dx1 += -x1 * sx * cx;
    x1 = 0;
  }
  if (y1 < 0) {
    dy1 += -y1 * sy * cy;
    y1 = 0;
  }
  // The same cut at the far edge. The 720 wide input placed at -100 to 620 gives x2 = 820, which
  // is 100 too far, so dx2 goes back by 50 to 310 and x2 becomes 720.
  if (x2 > input->get_w()) {
    dx2 -= (x2 - input->get_w()) * sx * cx;
    x2 = input->get_w();
  }
  if (y2 > input->get_h()) {
    dy2 -= (y2 - input->get_h()) * sy * cy;
    y2 = input->get_h();
  }
  // After the cuts a layer wholly outside the visible part has an empty or reversed rectangle, and
  // nothing is sent.
  if (x2 <= x1 || y2 <= y1 || dx2 <= dx1 || dy2 <= dy1) return;
  gl->overlay(output, input, x1, y1, x2, y2, dx1, dy1, dx2, dy2, alpha, mode,
              interpolation, nullptr);
}
