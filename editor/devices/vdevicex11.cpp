#include "editor/devices/vdevicex11.h"

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/windows/canvas.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxcapture.h"
#include "toolkit/gxwindowbase.h"

VDeviceX11::VDeviceX11(VideoDevice *device, Canvas *output)
    : VDeviceBase(device), output(output) {
  reset_parameters();
}

VDeviceX11::~VDeviceX11() { close_all(); }

void VDeviceX11::reset_parameters() {
  bitmap = nullptr;
  output_frame = nullptr;
  bitmap_mode = BITMAP_SHARED;
  bitmap_chosen = 0;
  output_x1 = output_y1 = output_x2 = output_y2 = 0;
  canvas_x1 = canvas_y1 = canvas_x2 = canvas_y2 = 0;
  screen_capture = nullptr;
  output_cleared = 0;
}

int VDeviceX11::driver() {
  int number = device->out_config ? device->out_config->driver : PLAYBACK_X11;
  // The OpenGL output comes with the OpenGL command server; until then its
  // number shows frames through the shared-memory bitmap.
  return number == PLAYBACK_X11_GL ? PLAYBACK_X11 : number;
}

int VDeviceX11::open_input() {
  VideoInConfig *config = device->in_config;
  screen_capture =
      new GX_Capture(config->w, config->h, config->screencapture_display);
  return 0;
}

int VDeviceX11::read_buffer(VFrame *frame) {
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

void VDeviceX11::point_frame_at_bitmap() {
  output_frame->reallocate(bitmap->get_data(), bitmap->get_y_offset(),
                           bitmap->get_u_offset(), bitmap->get_v_offset(),
                           device->output_w, device->output_h,
                           bitmap->get_color_model(), -1);
}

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

int VDeviceX11::make_separate_xv(int model) {
  GX_WindowBase *window = output->get_canvas();
  if (!window->accel_available(model, 0)) return 0;
  bitmap = new GX_Bitmap(window, device->output_w, device->output_h, model, 1);
  bitmap_mode = BITMAP_SEPARATE;
  return 1;
}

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
    if (!output_frame) output_frame = new VFrame(nullptr, w, h, colormodel, -1);
    output_frame->set_opengl_state(1);
  } else {
    int reuse = 0;
    if (bitmap && bitmap_chosen) {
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
        int no_scroll = !output->use_scrollbars;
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
      if (!bitmap) {
        bitmap = new GX_Bitmap(window, window->get_w(), window->get_h(),
                               window->get_color_model(), 1);
        bitmap_mode = BITMAP_SEPARATE;
      }
      if (bitmap_mode == BITMAP_SEPARATE)
        output_frame = new VFrame(nullptr, w, h, colormodel, -1);
      bitmap_chosen = 1;
    }
    output_frame->set_shm_offset(
        bitmap_mode == BITMAP_SHARED ? bitmap->get_shm_offset() : 0);
  }
  *frame = output_frame;
  window->unlock_window();
  output->unlock_canvas();
  return 0;
}

int VDeviceX11::write_buffer(VFrame *frame, EDL *edl) {
  if (device->single_frame || !output) return 0;
  output->lock_canvas("VDeviceX11::write_buffer");
  GX_WindowBase *window = output->get_canvas();
  if (!window || !bitmap || driver() == PLAYBACK_X11_GL) {
    // The OpenGL forms come with the OpenGL command server; until then a
    // frame without a bitmap is not shown.
    output->unlock_canvas();
    return 0;
  }
  window->lock_window("VDeviceX11::write_buffer");
  int hardware = bitmap->hardware_scaling();
  int size_w = -1, size_h = -1;
  if (bitmap_mode == BITMAP_SEPARATE && !hardware) {
    size_w = bitmap->get_w();
    size_h = bitmap->get_h();
  }
  output->get_transfers(edl, output_x1, output_y1, output_x2, output_y2,
                        canvas_x1, canvas_y1, canvas_x2, canvas_y2, size_w,
                        size_h);
  int cw = (int)(canvas_x2 - canvas_x1), ch = (int)(canvas_y2 - canvas_y1);
  int ow = (int)(output_x2 - output_x1), oh = (int)(output_y2 - output_y1);
  if (cw > 0 && ch > 0 && ow > 0 && oh > 0) {
    if (bitmap_mode == BITMAP_SEPARATE) {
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

int VDeviceX11::close_all() {
  if (output && output_frame) {
    output->lock_canvas("VDeviceX11::close_all 1");
    GX_WindowBase *window = output->get_canvas();
    if (window) window->lock_window("VDeviceX11::close_all 1");
    int model = output_frame->get_color_model();
    int w = device->output_w, h = device->output_h;
    if (output_frame->get_w() == w && output_frame->get_h() == h) {
      if (!output->refresh_frame ||
          !output->refresh_frame->params_match(w, h, model)) {
        delete output->refresh_frame;
        output->refresh_frame = new VFrame(nullptr, w, h, model, -1);
      }
      output->refresh_frame->copy_from(output_frame);
    }
    if (device->single_frame) output->draw_refresh();
    if (window) window->unlock_window();
    output->unlock_canvas();
  }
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
