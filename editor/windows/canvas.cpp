/*
 * Fits or scrolls a video frame into a drawing window, converts points between frame and window
 * pixels, and switches the drawing between a subwindow and a full-screen window. Input events and
 * menu choices arrive in small window classes that forward them to the Canvas, whose virtual
 * methods let a subclass supply zoom, scroll position and full-screen state. The geometry rests on
 * get_zooms and the two offset methods, which the point conversions and the scrolled case of
 * get_transfers share. create_objects must run before the menus and windows exist, and later mode
 * changes go through create_canvas, which carries the video state from one window to the other.
 */
#include "editor/windows/canvas.h"

#include <libintl.h>

#include "base/mutex.h"
#include "base/vframe.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"

#define _(text) gettext(text)

// ---- The drawing windows ----

CanvasOutput::CanvasOutput(Canvas *canvas, int x, int y, int w, int h)
    : GX_SubWindow(x, y, w, h, 0), canvas(canvas) {}

// Press, enter and leave pass through the _base methods, which check the window or the recorded
// cursor state before the overridable handler runs. Release and motion go straight to the handler.
int CanvasOutput::button_press_event() { return canvas->button_press_event_base(this); }
int CanvasOutput::button_release_event() { return canvas->button_release_event(); }
int CanvasOutput::cursor_motion_event() { return canvas->cursor_motion_event(); }
int CanvasOutput::cursor_enter_event() { return canvas->cursor_enter_event_base(this); }
int CanvasOutput::cursor_leave_event() { return canvas->cursor_leave_event_base(this); }
int CanvasOutput::keypress_event() { return canvas->keypress_event(this); }

CanvasFullScreen::CanvasFullScreen(Canvas *canvas, int w, int h)
    : GX_FullScreen(canvas->parent_window, w, h, 0, 0, 0, nullptr), canvas(canvas) {}

CanvasXScroll::CanvasXScroll(EDL *edl, Canvas *canvas, int x, int y, int length, int position,
                             int handle_length, int pixels)
    : GX_ScrollBar(x, y, SCROLL_HORIZ, pixels, length, position, handle_length), canvas(canvas) {}

int CanvasXScroll::handle_event() {
  // Only the horizontal position comes from the bar; the vertical position and the zoom are read
  // back from the owner and passed through unchanged. The owner is told before the redraw, so that
  // the redraw can use the new position.
  canvas->update_zoom(get_value(), canvas->get_yscroll(), canvas->get_zoom());
  canvas->draw_refresh();
  return 1;
}

CanvasYScroll::CanvasYScroll(EDL *edl, Canvas *canvas, int x, int y, int length, int position,
                             int handle_length, int pixels)
    : GX_ScrollBar(x, y, SCROLL_VERT, pixels, length, position, handle_length), canvas(canvas) {}

int CanvasYScroll::handle_event() {
  canvas->update_zoom(canvas->get_xscroll(), get_value(), canvas->get_zoom());
  canvas->draw_refresh();
  return 1;
}

// ---- Menus ----

CanvasMenuItem::CanvasMenuItem(Canvas *canvas, const char *text, const char *hotkey_text,
                               int hotkey, void (*action)(CanvasMenuItem *))
    : GX_MenuItem(text, hotkey_text, hotkey), canvas(canvas), action(action) {}

int CanvasMenuItem::handle_event() {
  action(this);
  return 1;
}

// Shows the state as it is now, so the caller has to toggle first and set the text second.
static void controls_text(CanvasMenuItem *item) {
  item->set_text(item->canvas->get_cwindow_controls() ? _("Hide controls") : _("Show controls"));
}

CanvasPopup::CanvasPopup(Canvas *canvas)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1), canvas(canvas) {}

void CanvasPopup::create_objects() {
  // sizes and texts are paired by index, and the loop count below must match both. Index 2, for
  // example, gives "Zoom 50%" and 0.5.
  static const float sizes[] = {0.25, 0.33, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
  static const char *texts[] = {"Zoom 25%",  "Zoom 33%",  "Zoom 50%",  "Zoom 75%", "Zoom 100%",
                                "Zoom 150%", "Zoom 200%", "Zoom 300%", "Zoom 400%"};
  for (int i = 0; i < 9; i++) {
    CanvasMenuItem *item = new CanvasMenuItem(
        canvas, _(texts[i]), nullptr, 0,
        [](CanvasMenuItem *item) { item->canvas->zoom_resize_window(item->percentage); });
    // The actions are plain function pointers, and a lambda can turn into one only if it captures
    // nothing. The zoom factor therefore travels in the item itself.
    item->percentage = sizes[i];
    add_item(item);
  }
  // The use_ flags are read once, while the menu is built. Changing one later adds or removes no
  // entries.
  if (canvas->use_cwindow) {
    add_item(new CanvasMenuItem(canvas, _("Zoom Auto"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->zoom_auto(); }));
    add_item(new CanvasMenuItem(canvas, _("Reset camera"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->reset_camera(); }));
    add_item(new CanvasMenuItem(canvas, _("Reset projector"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->reset_projector(); }));
    CanvasMenuItem *controls = new CanvasMenuItem(canvas, "", nullptr, 0, [](CanvasMenuItem *item) {
      item->canvas->toggle_controls();
      controls_text(item);
    });
    controls_text(controls);
    add_item(controls);
  }
  if (canvas->use_rwindow)
    add_item(new CanvasMenuItem(canvas, _("Reset translation"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->reset_translation(); }));
  if (canvas->use_vwindow)
    add_item(new CanvasMenuItem(canvas, _("Close source"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->close_source(); }));
  add_item(new CanvasMenuItem(canvas, _("Fullscreen"), "f", 'f', [](CanvasMenuItem *item) {
    GX_WindowBase *parent = item->canvas->parent_window;
    // start_fullscreen ends in create_canvas, which takes canvas_lock and then window locks.
    // Keeping the parent's lock here would reverse that order and could deadlock with a thread
    // already holding canvas_lock.
    parent->unlock_window();
    item->canvas->start_fullscreen();
    parent->lock_window("CanvasFullScreenItem::handle_event");
  }));
}

CanvasFullScreenPopup::CanvasFullScreenPopup(Canvas *canvas)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1), canvas(canvas) {}

void CanvasFullScreenPopup::create_objects() {
  if (canvas->use_cwindow)
    add_item(new CanvasMenuItem(canvas, _("Zoom Auto"), nullptr, 0,
                                [](CanvasMenuItem *item) { item->canvas->zoom_auto(); }));
  add_item(new CanvasMenuItem(canvas, _("Windowed"), "f", 'f', [](CanvasMenuItem *item) {
    GX_WindowBase *parent = item->canvas->parent_window;
    // The menu is a subwindow of the parent even in full screen, so the parent's lock is the one
    // released and retaken here.
    parent->unlock_window();
    item->canvas->stop_fullscreen();
    parent->lock_window("CanvasSubWindowItem::handle_event");
  }));
}

// ---- The canvas ----

Canvas::Canvas(MWindow *mwindow, GX_WindowBase *parent_window, int x, int y, int w, int h,
               int output_w, int output_h, int use_scrollbars, int use_cwindow, int use_rwindow,
               int use_vwindow)
    : mwindow(mwindow),
      parent_window(parent_window),
      x(x),
      y(y),
      w(w < 10 ? 10 : w),
      h(h < 10 ? 10 : h),
      view_x(x),
      view_y(y),
      view_w(this->w),
      view_h(this->h),
      use_scrollbars(use_scrollbars),
      use_cwindow(use_cwindow),
      use_rwindow(use_rwindow),
      use_vwindow(use_vwindow),
      default_output_w(output_w),
      default_output_h(output_h),
      canvas_lock(new Mutex("Canvas::canvas_lock", 1)) {
  // The root window's size is kept for create_canvas, which may make the full-screen window much
  // later. Without a parent both values stay 0. The view rectangle starts from the clamped
  // members: a width of 4 gives 10 for both w and view_w.
  if (parent_window) {
    root_w = parent_window->get_root_w(1, 0);
    root_h = parent_window->get_root_h(0);
  }
}

// Deletes whatever frame last_frame's callers left in refresh_frame. Windows that were never made
// are null, and deleting null does nothing. The mutex goes last.
Canvas::~Canvas() {
  delete refresh_frame;
  delete canvas_menu;
  delete yscroll;
  delete xscroll;
  delete output_window;
  delete fullscreen_window;
  delete canvas_lock;
}

// Defaults for owners that do not need a feature. With these, get_fullscreen stays 0 whatever
// set_fullscreen is given, so create_canvas keeps to the subwindow; a subclass that wants full
// screen overrides both.
void Canvas::status_event() {}
void Canvas::reset_camera() {}
void Canvas::reset_projector() {}
void Canvas::zoom_resize_window(float percentage) {}
void Canvas::zoom_auto() {}
int Canvas::cursor_leave_event() { return 0; }
int Canvas::cursor_enter_event() { return 0; }
int Canvas::button_release_event() { return 0; }
void Canvas::draw_overlays() {}
void Canvas::toggle_controls() {}
int Canvas::get_cwindow_controls() { return 0; }
int Canvas::get_fullscreen() { return 0; }
void Canvas::set_fullscreen(int value) {}
void Canvas::reset_translation() {}
void Canvas::close_source() {}
void Canvas::update_zoom(int x, int y, float zoom) {}
int Canvas::get_xscroll() { return 0; }
int Canvas::get_yscroll() { return 0; }
float Canvas::get_zoom() { return 0; }
void Canvas::draw_refresh() {}
int Canvas::cursor_motion_event() { return 0; }

// get_transfers reads the frame size through these two, so an override changes the area it
// reports. A null edl gives 0.
int Canvas::get_output_w(EDL *edl) { return edl ? edl->session->output_w : 0; }
int Canvas::get_output_h(EDL *edl) { return edl ? edl->session->output_h : 0; }

// Only button 3 is handled, and it counts as handled even before the menus exist. Which menu opens
// follows the full-screen state at the time of the press.
int Canvas::button_press_event() {
  GX_WindowBase *window = get_canvas();
  if (window && window->get_buttonpress() == 3) {
    GX_PopupMenu *menu =
        get_fullscreen() ? (GX_PopupMenu *)fullscreen_menu : (GX_PopupMenu *)canvas_menu;
    if (menu) menu->activate_menu();
    return 1;
  }
  return 0;
}

void Canvas::create_objects(EDL *edl) {
  view_x = x;
  view_y = y;
  view_w = w;
  view_h = h;
  // The bars come first because they shrink the view rectangle, from which create_canvas then
  // builds the output window. parent_window must be set by now, as the calls below use it
  // unchecked.
  get_scrollbars(edl, view_x, view_y, view_w, view_h);
  create_canvas();
  parent_window->add_subwindow(canvas_menu = new CanvasPopup(this));
  canvas_menu->create_objects();
  parent_window->add_subwindow(fullscreen_menu = new CanvasFullScreenPopup(this));
  fullscreen_menu->create_objects();
}

void Canvas::reposition_window(EDL *edl, int x, int y, int w, int h) {
  this->x = view_x = x;
  this->y = view_y = y;
  this->w = view_w = w;
  this->h = view_h = h;
  get_scrollbars(edl, view_x, view_y, view_w, view_h);
  if (output_window) {
    output_window->reposition_window(view_x, view_y, view_w, view_h);
    // The picture may leave bands of the resized window uncovered, so with video on the whole new
    // area is painted before the redraw is asked for.
    if (output_window->get_video_on()) {
      output_window->set_color(0);
      output_window->draw_box(0, 0, view_w, view_h);
      output_window->flash();
    }
  }
  draw_refresh();
}

// Takes the full area by reference and returns what is left of it for the picture, making, moving
// or deleting the bars on the way. The needed and visible sizes it stores are in output pixels,
// and update_scrollbars uses them later.
void Canvas::get_scrollbars(EDL *edl, int &x, int &y, int &w, int &h) {
  if (edl) {
    w_needed = w_visible = edl->session->output_w;
    h_needed = h_visible = edl->session->output_h;
  }
  // The rectangle is left whole when there are no bars. The pointers are cleared so that a later
  // call with an edl makes new bars instead of using deleted ones.
  if (!use_scrollbars || !edl) {
    delete xscroll;
    delete yscroll;
    xscroll = nullptr;
    yscroll = nullptr;
    return;
  }
  w_needed = edl->session->output_w;
  h_needed = edl->session->output_h;
  float zoom_x, zoom_y, conformed_w, conformed_h;
  get_zooms(edl, 0, zoom_x, zoom_y, conformed_w, conformed_h);
  h -= GX_ScrollBar::get_span(SCROLL_HORIZ);
  w -= GX_ScrollBar::get_span(SCROLL_VERT);
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  // Converts the view size into output pixels: a view 800 wide at a zoom_x of 0.5 shows 1600 of
  // them, which becomes the length of the bar's handle.
  w_visible = (int)(w / zoom_x);
  h_visible = (int)(h / zoom_y);
  if (!parent_window) return;
  if (!xscroll) {
    parent_window->add_subwindow(
        xscroll = new CanvasXScroll(edl, this, x, y + h, w_needed, get_xscroll(), w_visible, w));
  } else {
    xscroll->reposition_window(x, y + h, w);
  }
  // The bar is updated only when its length or handle has changed. A move of the scroll position
  // alone is sent by update_scrollbars.
  if (xscroll->get_length() != w_needed || xscroll->get_handlelength() != w_visible)
    xscroll->update_length(w_needed, get_xscroll(), w_visible);
  if (!yscroll) {
    parent_window->add_subwindow(
        yscroll = new CanvasYScroll(edl, this, x + w, y, h_needed, get_yscroll(), h_visible, h));
  } else {
    yscroll->reposition_window(x + w, y, h);
  }
  if (yscroll->get_length() != h_needed || yscroll->get_handlelength() != h_visible)
    yscroll->update_length(h_needed, get_yscroll(), h_visible);
}

// Sends the owner's scroll position along with the sizes from the last get_scrollbars call.
// Nothing is measured again, so after a change of zoom get_scrollbars has to run first.
void Canvas::update_scrollbars() {
  if (!use_scrollbars) return;
  if (xscroll) xscroll->update_length(w_needed, get_xscroll(), w_visible);
  if (yscroll) yscroll->update_length(h_needed, get_yscroll(), h_visible);
}

void Canvas::lock_canvas(const char *location) { canvas_lock->lock(location); }
void Canvas::unlock_canvas() { canvas_lock->unlock(); }

// Falls back to the output window while the full-screen one has not been made. The result is null
// before the first create_canvas, which is why callers here test it.
GX_WindowBase *Canvas::get_canvas() {
  if (get_fullscreen() && fullscreen_window) return fullscreen_window;
  return output_window;
}

int Canvas::drawing_w() {
  GX_WindowBase *window = get_canvas();
  return window ? window->get_w() : view_w;
}

int Canvas::drawing_h() {
  GX_WindowBase *window = get_canvas();
  return window ? window->get_h() : view_h;
}

void Canvas::start_video() {
  // Without a drawing window nothing starts, and the owner gets no status event either.
  if (GX_WindowBase *window = get_canvas()) {
    window->start_video();
    status_event();
  }
}

void Canvas::stop_video() {
  if (GX_WindowBase *window = get_canvas()) {
    window->stop_video();
    status_event();
  }
}

void Canvas::start_single() {
  is_processing = 1;
  status_event();
}

void Canvas::stop_single() {
  is_processing = 0;
  status_event();
}

// Gives out the pointer by reference, so a caller can put another frame in its place. The canvas
// deletes the one it finds at the end, so that frame must come from new and have no other owner.
VFrame *&Canvas::last_frame() { return refresh_frame; }

int Canvas::has_scrollbars() { return use_scrollbars; }

// Gives window pixels per output pixel on each axis, and hands back the conformed size for the
// offset methods. edl must not be null.
void Canvas::get_zooms(EDL *edl, int single_channel, float &zoom_x, float &zoom_y,
                       float &conformed_w, float &conformed_h) {
  edl->calculate_conformed_dimensions(single_channel, conformed_w, conformed_h);
  float ow = edl->session->output_w, oh = edl->session->output_h;
  // The zooms differ when the frame is stretched for display: a 1440x1080 frame conformed to
  // 1920x1080 at zoom 0.5 gets zoom_x 0.667 and zoom_y 0.5.
  if (use_scrollbars) {
    zoom_x = get_zoom() * conformed_w / ow;
    zoom_y = get_zoom() * conformed_h / oh;
    return;
  }
  float cw = drawing_w(), ch = drawing_h();
  float ratio = conformed_w / conformed_h;
  float picture_w, picture_h;
  // A window wider than the picture limits it by height, otherwise width limits it. For a
  // 1920x1080 frame conformed to the same size in an 800x600 window, 1.33 is below 1.78, so the
  // picture is 800x450 and both zooms are about 0.417.
  if (cw / ch > ratio) {
    picture_w = (int)(ch * conformed_w / conformed_h + 0.5);
    picture_h = ch;
  } else {
    picture_w = cw;
    picture_h = (int)(cw / ratio + 0.5);
  }
  zoom_x = picture_w / ow;
  zoom_y = picture_h / oh;
}

// The offset is the output coordinate at the window's left edge, in output pixels. It is negative
// when the picture starts to the right of that edge.
float Canvas::get_x_offset(EDL *edl, int single_channel, float zoom_x, float conformed_w,
                           float conformed_h) {
  float cw = drawing_w(), ch = drawing_h();
  if (use_scrollbars) {
    if (xscroll) return get_xscroll();
    // With scrolling in use but no bar made, the frame is centred: half of what does not fit lies
    // off each side.
    return ((float)edl->session->output_w - cw / zoom_x) * 0.5;
  }
  if (cw / ch > conformed_w / conformed_h) {
    int picture = (int)(ch * conformed_w / conformed_h + 0.5);
    // A 16:9 picture in a 1000x450 window is 800 wide, leaving 100 pixels on each side. With a
    // zoom_x of about 0.417 the offset is -240.
    if (picture < cw) return (float)((picture - (int)cw) / 2) / zoom_x;
  }
  return 0;
}

float Canvas::get_y_offset(EDL *edl, int single_channel, float zoom_y, float conformed_w,
                           float conformed_h) {
  float cw = drawing_w(), ch = drawing_h();
  if (use_scrollbars) {
    if (yscroll) return get_yscroll();
    return ((float)edl->session->output_h - ch / zoom_y) * 0.5;
  }
  if (conformed_w / conformed_h >= cw / ch) {
    int picture = (int)(cw / (conformed_w / conformed_h) + 0.5);
    // The vertical counterpart: a 450 high picture in a 600 high window leaves 75 pixels above it,
    // which at a zoom_y of about 0.417 gives -180.
    if (picture < ch) return (ch - picture) * -0.5 / zoom_y;
  }
  return 0;
}

// Scales first and then adds the offset, which is already in output pixels. In the 800x600
// example, y = 75 becomes 180 - 180 = 0, the top row of the frame. A point outside the picture
// gives coordinates outside the frame, as nothing is clamped.
void Canvas::canvas_to_output(EDL *edl, int single_channel, float &x, float &y) {
  float zoom_x, zoom_y, conformed_w, conformed_h;
  get_zooms(edl, single_channel, zoom_x, zoom_y, conformed_w, conformed_h);
  x = x / zoom_x + get_x_offset(edl, single_channel, zoom_x, conformed_w, conformed_h);
  y = y / zoom_y + get_y_offset(edl, single_channel, zoom_y, conformed_w, conformed_h);
}

// The exact reverse order of canvas_to_output: the offset comes off while the value is still in
// output pixels, and the scaling follows.
void Canvas::output_to_canvas(EDL *edl, int single_channel, float &x, float &y) {
  float zoom_x, zoom_y, conformed_w, conformed_h;
  get_zooms(edl, single_channel, zoom_x, zoom_y, conformed_w, conformed_h);
  x = (x - get_x_offset(edl, single_channel, zoom_x, conformed_w, conformed_h)) * zoom_x;
  y = (y - get_y_offset(edl, single_channel, zoom_y, conformed_w, conformed_h)) * zoom_y;
}

// Finds the part of the frame that shows and the part of the canvas it fills, as two matching
// rectangles. A negative canvas size means the current drawing window's; any other value is used
// as given.
void Canvas::get_transfers(EDL *edl, float &output_x1, float &output_y1, float &output_x2,
                           float &output_y2, float &canvas_x1, float &canvas_y1, float &canvas_x2,
                           float &canvas_y2, int canvas_w, int canvas_h) {
  if (canvas_w < 0) canvas_w = drawing_w();
  if (canvas_h < 0) canvas_h = drawing_h();
  if (!use_scrollbars || !edl) {
    canvas_x1 = 0;
    canvas_y1 = 0;
    canvas_x2 = canvas_w;
    canvas_y2 = canvas_h;
    output_x1 = 0;
    output_y1 = 0;
    // Without an edl there is no aspect ratio to fit, so the default frame size is spread over the
    // whole canvas.
    if (!edl) {
      output_x2 = default_output_w;
      output_y2 = default_output_h;
    } else {
      float aspect = edl->get_aspect_ratio();
      float cw = canvas_w, ch = canvas_h;
      if (cw / ch > aspect) {
        int picture = (int)(ch * aspect + 0.5);
        canvas_x1 = (canvas_w / 2) - picture * 0.5;
        canvas_x2 = canvas_x1 + picture;
      } else {
        // In an 800x600 canvas at 16:9 the picture is 450 high, so it runs from 300 - 225 = 75
        // down to 525 and the full width is used.
        int picture = (int)(cw / aspect + 0.5);
        canvas_y1 = (canvas_h / 2) - picture * 0.5;
        canvas_y2 = canvas_y1 + picture;
      }
      output_x2 = get_output_w(edl);
      output_y2 = get_output_h(edl);
    }
  } else {
    // The corners converted to output pixels, with the zooms and offsets
    // worked out once: this runs for every shown frame.
    float zoom_x, zoom_y, conformed_w, conformed_h;
    get_zooms(edl, 0, zoom_x, zoom_y, conformed_w, conformed_h);
    float x_offset = get_x_offset(edl, 0, zoom_x, conformed_w, conformed_h);
    float y_offset = get_y_offset(edl, 0, zoom_y, conformed_w, conformed_h);
    output_x1 = x_offset;
    output_y1 = y_offset;
    output_x2 = canvas_w / zoom_x + x_offset;
    output_y2 = canvas_h / zoom_y + y_offset;
    canvas_x1 = 0;
    canvas_y1 = 0;
    canvas_x2 = canvas_w;
    canvas_y2 = canvas_h;
    // A negative start means the canvas begins before the frame does. The empty strip is moved to
    // the canvas side: an output_x1 of -100 at zoom 0.5 puts canvas_x1 at 50 and output_x1 at 0.
    if (output_x1 < 0) {
      canvas_x1 = -output_x1 * zoom_x;
      output_x1 = 0;
    }
    if (output_y1 < 0) {
      canvas_y1 = -output_y1 * zoom_y;
      output_y1 = 0;
    }
    float ow = get_output_w(edl), oh = get_output_h(edl);
    // The same at the far edge. A 1200 wide canvas at zoom 0.5 with no scroll reaches output 2400;
    // for a 1920 frame the 480 beyond it take 240 canvas pixels off, so canvas_x2 is 960.
    if (output_x2 > ow) {
      canvas_x2 = canvas_w - (output_x2 - ow) * zoom_x;
      output_x2 = ow;
    }
    if (output_y2 > oh) {
      canvas_y2 = canvas_h - (output_y2 - oh) * zoom_y;
      output_y2 = oh;
    }
  }
  // Keeps both rectangles from turning inside out. Scrolled to 2000 on a 1920 wide frame,
  // output_x2 was cut to 1920 and is raised to 2000 here, which leaves an empty area instead of a
  // negative width.
  if (output_x1 < 0) output_x1 = 0;
  if (output_y1 < 0) output_y1 = 0;
  if (output_x2 < output_x1) output_x2 = output_x1;
  if (output_y2 < output_y1) output_y2 = output_y1;
  if (canvas_x1 < 0) canvas_x1 = 0;
  if (canvas_y1 < 0) canvas_y1 = 0;
  if (canvas_x2 < canvas_x1) canvas_x2 = canvas_x1;
  if (canvas_y2 < canvas_y1) canvas_y2 = canvas_y1;
}

// Keeps the frame dimension that needs no shrinking and widens the other to reach the aspect
// ratio. For a 1440x1080 frame at ratio 2.0 and 0.5, the height is 540 and the width 1080; at
// ratio 1.0 the width of 720 is kept and the height becomes 720. Fractions are cut off.
void Canvas::calculate_sizes(float aspect_ratio, int output_w, int output_h, float percentage,
                             int &w, int &h) {
  if (aspect_ratio >= (float)output_w / output_h) {
    w = (int)(percentage * (aspect_ratio * output_h));
    h = (int)(percentage * output_h);
  } else {
    h = (int)(percentage * (output_w / aspect_ratio));
    w = (int)(percentage * output_w);
  }
}

int Canvas::get_buttonpress() {
  GX_WindowBase *window = get_canvas();
  return window ? window->get_buttonpress() : 0;
}

int Canvas::get_cursor_x() {
  GX_WindowBase *window = get_canvas();
  return window ? window->get_cursor_x() : 0;
}

int Canvas::get_cursor_y() {
  GX_WindowBase *window = get_canvas();
  return window ? window->get_cursor_y() : 0;
}

void Canvas::set_cursor(int cursor) {
  if (GX_WindowBase *window = get_canvas()) window->set_cursor(cursor);
}

int Canvas::button_press_event_base(GX_WindowBase *window) {
  // Events meant for another window, or with the cursor outside this one, are left unhandled by
  // returning 0.
  if (window->is_event_win() && window->cursor_inside()) return button_press_event();
  return 0;
}

int Canvas::cursor_enter_event_base(GX_WindowBase *window) {
  if (window->is_event_win() && window->cursor_inside()) {
    cursor_inside = 1;
    return cursor_enter_event();
  }
  return 0;
}

int Canvas::cursor_leave_event_base(GX_WindowBase *window) {
  int result = 0;
  // A leave is passed on only if an enter was recorded before it, so the subclass sees them in
  // pairs. The flag is cleared in either case.
  if (cursor_inside) result = cursor_leave_event();
  cursor_inside = 0;
  return result;
}

// The window's lock is released around the switch because create_canvas takes canvas_lock first
// and window locks after it. It is retaken before returning, as the caller expects. ESC counts as
// handled even when the canvas is not in full screen.
int Canvas::keypress_event(GX_WindowBase *window) {
  int key = window->get_keypress();
  if (key == 'f') {
    window->unlock_window();
    if (get_fullscreen())
      stop_fullscreen();
    else
      start_fullscreen();
    window->lock_window("Canvas::keypress_event 1");
    return 1;
  }
  if (key == ESC) {
    window->unlock_window();
    if (get_fullscreen()) stop_fullscreen();
    window->lock_window("Canvas::keypress_event 2");
    return 1;
  }
  return 0;
}

void Canvas::start_fullscreen() {
  // create_canvas picks the window by asking get_fullscreen, so the state has to change before the
  // call.
  set_fullscreen(1);
  create_canvas();
}

void Canvas::stop_fullscreen() {
  set_fullscreen(0);
  create_canvas();
}

// Brings up the drawing window that matches the full-screen state and stops video on the one being
// left. canvas_lock is held throughout, so others that take it cannot draw halfway through the
// switch. The old window's lock is released before the new one's is taken.
void Canvas::create_canvas() {
  lock_canvas("Canvas::create_canvas");
  int video_on = 0;
  GX_WindowBase *now = nullptr;
  if (get_fullscreen()) {
    if (output_window) {
      output_window->lock_window("Canvas::create_canvas 1");
      // Remembers whether video was running, so that it can be started again in the other window.
      // The output window is not hidden, only covered.
      video_on = output_window->get_video_on();
      if (video_on) output_window->stop_video();
      output_window->unlock_window();
    }
    if (fullscreen_window) {
      fullscreen_window->lock_window("Canvas::create_canvas 2");
      fullscreen_window->show_window();
      fullscreen_window->raise_window();
      fullscreen_window->unlock_window();
    } else {
      // Made on the first switch to full screen and kept afterwards, so later switches only show
      // and raise it.
      fullscreen_window = new CanvasFullScreen(this, root_w, root_h);
    }
    now = fullscreen_window;
  } else {
    if (fullscreen_window) {
      fullscreen_window->lock_window("Canvas::create_canvas 3");
      video_on = fullscreen_window->get_video_on();
      if (video_on) fullscreen_window->stop_video();
      fullscreen_window->hide_window();
      fullscreen_window->unlock_window();
    }
    // Usually made by the first call, from the view rectangle already reduced for the scroll bars.
    // If the canvas started in full screen, it is made on the first return from it.
    if (!output_window)
      parent_window->add_subwindow(output_window =
                                       new CanvasOutput(this, view_x, view_y, view_w, view_h));
    now = output_window;
  }
  now->lock_window("Canvas::create_canvas 4");
  // start_video finds its window through get_canvas, so the pointers must already be set here.
  // Without running video, the new window gets its picture from a redraw instead.
  if (video_on)
    start_video();
  else
    draw_refresh();
  now->unlock_window();
  unlock_canvas();
}
