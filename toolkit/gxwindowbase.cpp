// Construction, creation, colours, cursors, geometry and destruction of
// windows. The event loop is in gxwindowdispatch.cpp, the lock, repeaters and
// tooltips in gxwindowlock.cpp, drawing in gxwindowdraw.cpp.
#include "toolkit/gxwindowbase.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include "base/condition.h"
#include "base/gxhash.h"
#include "base/gxsignals.h"
#include "base/mutex.h"
#include "base/timer.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxclipboard.h"
#include "toolkit/gxpointer.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxrepeater.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxvidmode.h"
#include "toolkit/gxwidgetgrid.h"
#include "toolkit/gxwindowevents.h"
#include "toolkit/gxxv.h"

// Creates X11 windows and manages their colours, cursors, place, size and destruction, for main
// windows, popups, full-screen windows and subwindows. create_window() is the central path: a main
// window opens the connection and makes the colour map, fonts, graphics context and cursors, which
// popups and subwindows then borrow through top_level. The constructor just fills in empty values,
// so calls that talk to the X server need create_window() to have run first. Hourglass count,
// pointer state and the Xv port also live in the top-level window, while resources is one object
// for the whole process. Destruction goes the other way, with children deleted before the parent's
// X window and before the connection is given up.
GX_Resources GX_WindowBase::resources;
// X id of the first main window created with group_it set, 0 until then. Later grouped windows
// name it as their leader, and set_icon() puts it into the window manager hints.
Window GX_WindowBase::XGroupLeader = 0;

// Shapes of the cursor-font cursors 0-13; 14 is the invisible pointer.
static const unsigned int cursor_shapes[TOTAL_CURSORS - 1] = {
    XC_top_left_arrow,
    XC_xterm,
    XC_sb_v_double_arrow,
    XC_sb_h_double_arrow,
    XC_fleur,
    XC_sb_left_arrow,
    XC_sb_right_arrow,
    XC_arrow,
    XC_top_left_corner,
    XC_top_right_corner,
    XC_bottom_left_corner,
    XC_bottom_right_corner,
    XC_crosshair,
    XC_watch,
};

// Standard colours of an 8-bit display, in the order they enter the table.
static const int standard_colors[] = {
    0x000000, 0xffffff, 0xe0e0e0, 0xafafaf, 0x7d7d7d, 0x4b4b4b, 0x00cbcb,
    0x009696, 0x007e7e, 0x004949, 0xc0ffc0, 0x00ff00, 0x009000, 0xffc0c0,
    0xff8080, 0xff0000, 0x9090ff, 0x0000ff, 0x000090, 0xffffa0, 0xffff00,
    0xffffd2, 0xffffb4, 0xffc0ff, 0xff00ff, 0xc000c0, 0xa000a0, 0xe3e3e3,
    0x003cff, 0xffdd76, 0xbcbcbc,
};

// Colour model of a main window by bits per pixel and byte order.
struct ColorModelChoice {
  // Storage size of a pixel as an XImage reports it, padding included. It can exceed the depth: a
  // 24-bit visual is commonly stored in 32 bits.
  int bits_per_pixel;
  int byte_order;    // 1: least significant first, 0: most, -1: any
  int same_as_host;  // for 16 bits: 1 when the server's order is the host's
  // The result for a row whose other three fields match; -1 in byte_order or same_as_host means
  // that field is not compared.
  int color_model;
};

// evaluate_color_model() takes the first row that fits. With 32 bits and a least-significant-first
// server, the 8, 16 and 24 bit rows are passed over and {32, 1, -1} gives GX_BGR8888, since the
// blue byte comes first in memory.
static const ColorModelChoice color_model_table[] = {
    {8, -1, -1, GX_RGB8},     {16, -1, 1, GX_RGB565}, {16, -1, 0, GX_BGR565},
    {24, 1, -1, GX_BGR888},   {24, 0, -1, GX_RGB888}, {32, 1, -1, GX_BGR8888},
    {32, 0, -1, GX_ARGB8888},
};

// Looks at the first byte in memory of a 16-bit 1. It is 1 where the low byte is stored first and
// 0 where the high byte is.
static int host_is_lsb_first() {
  const uint16_t probe = 1;
  return *(const uint8_t *)&probe == 1;
}

// Cuts the text to 2047 characters and accepts null as empty. strncpy() writes no terminator when
// the source fills the limit, hence the explicit zero; dst must have room for 2048 bytes.
static void copy_title(char *dst, const char *src) {
  if (!src) src = "";
  strncpy(dst, src, 2047);
  dst[2047] = 0;
}

// The three pointers are zeroed before initialize() because it deletes what they hold before
// making new objects. The lists are made here, outside initialize(), so they survive a repeated
// call.
GX_WindowBase::GX_WindowBase() {
  repeaters = new ArrayList<GX_Repeater *>;
  resize_history = new ArrayList<GX_ResizeCall *>;
  common_events = new ArrayList<XEvent *>;
  event_lock = 0;
  event_condition = 0;
  cursor_timer = 0;
  GX_WindowBase::initialize();
}

// Every field to its empty value; the three lists made by the constructor
// are kept.
void GX_WindowBase::reset_fields() {
  input_method = 0;
  input_context = 0;
  im_tried = 0;
  debug = 0;
  top_level = 0;
  parent_window = 0;
  subwindows = 0;
  widgetgrids = 0;
  x = y = w = h = 0;
  // -1 stands for "no colour chosen". add_subwindow() replaces it with the parent's colour, and
  // create_window() replaces it with the resources' default for main, popup and full-screen
  // windows.
  bg_color = -1;
  // Until create_window() sets the real type, the destructor treats the object as a main window
  // and so skips the steps that leave a parent. With top_level still null, free_window_resources()
  // returns at once.
  window_type = MAIN_WINDOW;
  active_menubar = 0;
  active_popup_menu = 0;
  active_subwindow = 0;
  allow_resize = 0;
  hidden = 0;
  private_color = 0;
  clips_text = 0;
  bits_per_pixel = 0;
  color_model = 0;
  server_byte_order = 0;
  client_byte_order = 0;
  total_colors = 0;
  last_lookup_rgb = 0;
  last_lookup_pixel = 0;
  memset(color_table, 0, sizeof(color_table));
  video_on = 0;
  done = 0;
  return_value = 0;
  motion_events = 0;
  last_motion_x = last_motion_y = 0;
  last_motion_win = 0;
  resize_events = 0;
  last_resize_w = last_resize_h = 0;
  translation_events = 0;
  last_translate_x = last_translate_y = 0;
  prev_x = prev_y = 0;
  translation_count = 0;
  x_correction = y_correction = 0;
  ctrl_mask = shift_mask = alt_mask = 0;
  cursor_x = cursor_y = 0;
  button_down = 0;
  button_number = 0;
  button_time1 = button_time2 = 0;
  double_click = 0;
  last_button = 0;
  key_pressed = 0;
  memset(key_text, 0, sizeof(key_text));
  toggle_value = toggle_drag = 0;
  has_focus = 0;
  tooltip_text[0] = 0;
  tooltip_on = 0;
  tooltip_popup = 0;
  tooltip_done = 0;
  largefontset = mediumfontset = smallfontset = curr_fontset = 0;
  current_font = MEDIUMFONT;
  largefont = mediumfont = smallfont = 0;
  largefont_xft = mediumfont_xft = smallfont_xft = 0;
  current_color = 0;
  drag_x = drag_y = 0;
  drag_x1 = drag_x2 = drag_y1 = drag_y2 = 0;
  is_dragging = 0;
  shared_bg_pixmap = 0;
  title[0] = 0;
  screen = 0;
  rootwin = 0;
  event_win = 0;
  drag_win = 0;
  vis = 0;
  cmap = 0;
  display = 0;
  win = 0;
  gl_context = 0;
  window_lock = 0;
  gc = 0;
  default_depth = 0;
  delete_window_atom = protocols_atom = repeat_atom = done_atom = 0;
  hourglass_total = 0;
  current_cursor = ARROW_CURSOR;
  is_hourglass = 0;
  cursor_hidden = 0;
  memset(cursors, 0, sizeof(cursors));
  custom_cursor = 0;
  // Negative means no port is held; 0 is a possible value for a held port as far as grab_port_id()
  // is concerned.
  xvideo_port_id = -1;
  pixmap = 0;
  bg_pixmap = 0;
  icon_window = 0;
  icon_pixmap = 0;
  temp_bitmap = 0;
  clipboard = 0;
  vm_switched = 0;
  memset(&vm_original, 0, sizeof(vm_original));
  event_thread = 0;
  window_deleting = 0;
  id = 0;
}

// Can run more than once on an object: the mutex, condition and timer of the previous run are
// deleted and made afresh, while the fields go back to their empty values.
int GX_WindowBase::initialize() {
  reset_fields();
  delete event_lock;
  delete event_condition;
  delete cursor_timer;
  event_lock = new Mutex("GX_WindowBase::event_lock", 0);
  event_condition = new Condition(0, "GX_WindowBase::event_condition", 0);
  cursor_timer = new Timer;
  return 0;
}

// The order matters throughout. Repeaters stop first, the mode is restored while the display can
// still be used, and children go while top_level and its connection are valid for their own
// destructors.
GX_WindowBase::~GX_WindowBase() {
  // Repeater threads take this window's lock: stop them while the
  // connection is still open.
  if (repeaters) unset_all_repeaters();

  // 1. Undo the mode switch; no tooltip outlives its window.
  if (window_type == VIDMODE_SCALED_WINDOW && vm_switched) restore_vm();
  if (top_level && win) hide_tooltip();

  // 2. Leave the parent.
  if (window_type != MAIN_WINDOW && top_level) {
    // The top-level window keeps plain pointers to the active menu bar, popup and subwindow.
    // Clearing those that point here keeps deactivate() from calling a deleted object.
    if (top_level->active_menubar == (GX_MenuBar *)this)
      top_level->active_menubar = 0;
    if (top_level->active_popup_menu == this) top_level->active_popup_menu = 0;
    if (top_level->active_subwindow == this) top_level->active_subwindow = 0;
  }
  if (window_type != MAIN_WINDOW && parent_window &&
      parent_window->subwindows) {
    // Compacts the parent's list in place: entries other than this window slide down over the gap
    // and keep their order. For {A, this, B}, k ends at 2 and the list reads {A, B}. The parent's
    // deletion loop depends on this removal.
    GX_SubWindowList *list = parent_window->subwindows;
    int k = 0;
    for (int i = 0; i < list->total; i++)
      if (list->values[i] != this) list->values[k++] = list->values[i];
    list->total = k;
  }

  // 3. The subtree, grids and back pixmap.
  window_deleting = 1;
  // Each child's destructor takes it out of this list, so deleting entry 0 again and again empties
  // it. An index that counted upwards would skip children as the rest moved down.
  if (subwindows) {
    while (subwindows->total) delete subwindows->values[0];
    delete subwindows;
    subwindows = 0;
  }
  // Grids are deleted from the end, and the count is lowered here after each one, in contrast to
  // subwindows, whose count is lowered by the child's own destructor.
  if (widgetgrids) {
    while (widgetgrids->total) {
      delete widgetgrids->values[widgetgrids->total - 1];
      widgetgrids->total--;
    }
    delete widgetgrids;
    widgetgrids = 0;
  }
  delete pixmap;
  pixmap = 0;

  // Has to follow the loop over the subwindows, because a child's destructor sends its requests
  // over the connection that a main window gives up here.
  free_window_resources();

  // 7. Bookkeeping of the queue.
  delete repeaters;
  resize_history->remove_all_objects();
  delete resize_history;
  common_events->remove_all_objects();
  delete common_events;
  delete event_lock;
  delete event_condition;
  delete cursor_timer;
  GX_Signals::unset_all_locks(this);
}

// Steps 4-5 of destruction: the X window, owned images and, for a main
// window, the connection.
void GX_WindowBase::free_window_resources() {
  Display *dpy = top_level ? top_level->display : 0;
  if (!dpy) return;
  delete temp_bitmap;
  temp_bitmap = 0;
  // A window with an OpenGL context is destroyed by the OpenGL thread,
  // which must make the context current on it first.
  GX_Synchronous *synchronous = get_synchronous();
  int opengl_owns = gl_context && synchronous;
  if (win && !opengl_owns) XDestroyWindow(dpy, win);
  // A background passed to create_window() stays with the caller. One made from the resources'
  // image or by set_background() belongs to this window and is deleted here.
  if (!shared_bg_pixmap) delete bg_pixmap;
  bg_pixmap = 0;
  delete icon_window;
  icon_window = 0;
  delete icon_pixmap;
  icon_pixmap = 0;
  // Fonts, graphics context, cursors, colour map and connection are shared through top_level, so a
  // popup or subwindow must leave them for the main window to free.
  if (window_type != MAIN_WINDOW) {
    XFlush(dpy);
    hand_to_opengl(opengl_owns);
    return;
  }
  // An input context belongs to its input method, so the context is destroyed before the method is
  // closed.
  if (input_context) XDestroyIC(input_context);
  if (input_method) XCloseIM(input_method);
  if (gc) XFreeGC(dpy, gc);
  {
    std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
    if (largefont_xft) XftFontClose(dpy, largefont_xft);
    if (mediumfont_xft) XftFontClose(dpy, mediumfont_xft);
    if (smallfont_xft) XftFontClose(dpy, smallfont_xft);
  }
  if (largefont) XFreeFont(dpy, largefont);
  if (mediumfont) XFreeFont(dpy, mediumfont);
  if (smallfont) XFreeFont(dpy, smallfont);
  if (largefontset) XFreeFontSet(dpy, largefontset);
  if (mediumfontset) XFreeFontSet(dpy, mediumfontset);
  if (smallfontset) XFreeFontSet(dpy, smallfontset);
  for (int i = 0; i < TOTAL_CURSORS; i++)
    if (cursors[i]) XFreeCursor(dpy, cursors[i]);
  if (custom_cursor) XFreeCursor(dpy, custom_cursor);
  // private_color alone does not prove that a colour map was created: init_colors() makes one just
  // for the 8-bit model and otherwise uses the screen's default map, which this window must not
  // free.
  if (private_color && cmap && cmap != DefaultColormap(dpy, DefaultScreen(dpy)))
    XFreeColormap(dpy, cmap);
  XFlush(dpy);
  hand_to_opengl(opengl_owns);
  // Deletions still queued for the OpenGL thread use this connection; it
  // is then closed there, after them.
  if (!synchronous || !synchronous->delete_display(dpy)) {
    // Closing a connection drops Xft's record of it from a list all
    // connections share.
    std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
    XCloseDisplay(dpy);
  }
  display = 0;
  // The clipboard was built from the display name and not from this Display pointer, so it can be
  // stopped after the connection has been given up.
  if (clipboard) {
    clipboard->stop_clipboard();
    delete clipboard;
    clipboard = 0;
  }
}

// Without OpenGL ownership the X window was already destroyed by the caller and just the id is
// forgotten. Otherwise the whole window object is passed to the OpenGL side, so win and gl_context
// are cleared after that call and not before it.
void GX_WindowBase::hand_to_opengl(int opengl_owns) {
  if (!opengl_owns) {
    win = 0;
    return;
  }
  printf(
      "GX_WindowBase::~GX_WindowBase window deleted but opengl deletion is "
      "not\nimplemented for GX_Pixmap.\n");
  get_synchronous()->delete_window(this);
  win = 0;
  gl_context = 0;
}

// Three type-specific blocks share one start and one end. The creation lock is held from before
// the fields are filled until the window is drawn and mapped, so creations in different threads
// run one after another. A popup or subwindow needs a parent whose top_level is already set up.
int GX_WindowBase::create_window(GX_WindowBase *parent_window,
                                 const char *title, int x, int y, int w, int h,
                                 int minw, int minh, int allow_resize,
                                 int private_color, int hide, int bg_color,
                                 const char *display_name, int window_type,
                                 GX_Pixmap *bg_pixmap, int group_it) {
  XSetWindowAttributes attr;
  unsigned long mask;
  int vm = -1;
  const int requested_x = x;
  // Kept because bg_color in the object may be replaced by the default below, and the choice of
  // the background image depends on whether the caller named a colour.
  const int requested_bg_color = bg_color;

  id = resources.get_id();
  resources.create_window_lock->lock("GX_WindowBase::create_window");

  if (parent_window) top_level = parent_window->top_level;
  // Runs after top_level is set, since the mode query needs its connection, and before the fields
  // are filled, since it may widen w and h to the chosen mode. vm stays -1 when no switch is
  // wanted.
  if (window_type == VIDMODE_SCALED_WINDOW) closest_vm(&vm, &w, &h);

  // The parameters hide the fields of the same names, so the object's values must be reached
  // through this-> for the rest of the method.
  this->parent_window = parent_window;
  this->x = x;
  this->y = y;
  this->w = w;
  this->h = h;
  this->bg_color = bg_color;
  this->window_type = window_type;
  this->allow_resize = allow_resize;
  this->hidden = hide;
  this->private_color = private_color;
  this->bg_pixmap = bg_pixmap;
  copy_title(this->title, gettext(title ? title : ""));
  // Marks the pixmap as the caller's property, which keeps the destructor and set_background()
  // from deleting it.
  if (bg_pixmap) shared_bg_pixmap = 1;
  subwindows = new GX_SubWindowList;
  widgetgrids = new GX_WidgetGridList;

  if (window_type == MAIN_WINDOW) {
    top_level = this;
    // Must come before the connection is opened: Xlib gives a Display its locks only if threads
    // have been enabled by then.
    XInitThreads();
    display = init_display(display_name);

    // Needs the connection, because it asks for the screen size. It works on the fields, so later
    // steps must use this->x and this->w and not the parameters.
    keep_on_screen(this->x, this->y, this->w, this->h, allow_resize);

    screen = DefaultScreen(display);
    rootwin = RootWindow(display, screen);
    vis = DefaultVisual(display, screen);
    default_depth = DefaultDepth(display, screen);
    client_byte_order = host_is_lsb_first();
    server_byte_order = ImageByteOrder(display) == LSBFirst;
    // Depends on the visual, depth and both byte orders set just above. It must precede the calls
    // to get_color() and init_cursors(), which use the colour model and the colour map.
    init_colors();

    // A negative use_shm marks resources that have not yet been set up for a display, so a main
    // window that finds it already decided skips this step. The border sizes are read after it.
    if (resources.use_shm < 0) resources.initialize_display(this);
    x_correction = resources.get_left_border();
    y_correction = resources.get_top_border();

    if (this->bg_color == -1) this->bg_color = resources.bg_color;
    init_fonts();
    init_gc();
    init_cursors();

    mask = CWBackPixel | CWEventMask | CWColormap | CWCursor;
    attr.background_pixel = get_color(this->bg_color);
    attr.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                      EnterWindowMask | LeaveWindowMask | PointerMotionMask |
                      StructureNotifyMask | FocusChangeMask;
    attr.colormap = cmap;
    attr.cursor = get_cursor_struct(ARROW_CURSOR);
    win = XCreateWindow(display, rootwin, this->x, this->y, this->w, this->h, 0,
                        default_depth, InputOutput, vis, mask, &attr);

    XSizeHints size_hints;
    long supplied = 0;
    memset(&size_hints, 0, sizeof(size_hints));
    XGetWMNormalHints(display, win, &size_hints, &supplied);
    // Replaces whatever flags were read back, so the window manager sees just the hints filled in
    // here. For a window of fixed size, minimum and maximum are both set to the current size.
    size_hints.flags = PSize | PMinSize | PMaxSize;
    size_hints.width = this->w;
    size_hints.height = this->h;
    if (allow_resize) {
      size_hints.min_width = minw;
      size_hints.min_height = minh;
      size_hints.max_width = 32767;
      size_hints.max_height = 32767;
    } else {
      size_hints.min_width = size_hints.max_width = this->w;
      size_hints.min_height = size_hints.max_height = this->h;
    }
    // Tests the x that was asked for, because keep_on_screen() has already altered the field. A
    // request for 65536 with w 400 on a 1920-wide screen has become 1520 by now, yet gets no
    // position hint and leaves placement to the window manager.
    if (requested_x > -65536 && requested_x < 65536) {
      size_hints.flags |= PPosition;
      size_hints.x = this->x;
      size_hints.y = this->y;
    }
    // The class goes on before the title, so that whoever finds the window
    // by its title also finds its class.
    if (group_it) {
      if (!XGroupLeader) XGroupLeader = win;
      XClassHint *class_hints = XAllocClassHint();
      class_hints->res_name = (char *)"vizavuv";
      class_hints->res_class = (char *)"Vizavuv";
      XSetClassHint(display, win, class_hints);
      XFree(class_hints);
      // True asks for the atom only if it already exists, so None is a normal answer and the
      // leader property is then left out.
      Atom leader_atom = XInternAtom(display, "WM_CLIENT_LEADER", True);
      if (leader_atom != None)
        XChangeProperty(display, win, leader_atom, XA_WINDOW, 32,
                        PropModeReplace, (unsigned char *)&XGroupLeader, 1);
    }
    XSetStandardProperties(display, win, title ? title : "", title ? title : "",
                           None, 0, 0, &size_hints);

    get_atoms();

    clipboard = new GX_Clipboard(display_name);
    clipboard->start_clipboard();
  }

  // Both types are children of the root window but use the main window's connection, visual, depth
  // and colour map. Override-redirect keeps the window manager from placing or decorating them.
  if (window_type == POPUP_WINDOW || window_type == VIDMODE_SCALED_WINDOW) {
    // The mode is switched before the window is made, and vm_switched records that the destructor
    // has a mode to restore. When the current width already matches a mode exactly, vm is -1 and
    // neither happens.
    if (window_type == VIDMODE_SCALED_WINDOW && vm >= 0) {
      scale_vm(vm);
      vm_switched = 1;
    }
    if (this->bg_color == -1) this->bg_color = resources.bg_color;
    mask = CWBackPixel | CWOverrideRedirect | CWSaveUnder | CWEventMask |
           CWColormap | CWCursor;
    attr.background_pixel = get_color(this->bg_color);
    attr.override_redirect = True;
    attr.save_under = True;
    attr.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                      EnterWindowMask | LeaveWindowMask | PointerMotionMask |
                      FocusChangeMask;
    attr.colormap = top_level->cmap;
    attr.cursor = get_cursor_struct(top_level->is_hourglass ? HOURGLASS_CURSOR
                                                            : ARROW_CURSOR);
    win = XCreateWindow(top_level->display, top_level->rootwin, this->x,
                        this->y, this->w, this->h, 0, top_level->default_depth,
                        InputOutput, top_level->vis, mask, &attr);
  }

  if (window_type == SUB_WINDOW) {
    mask = CWBackPixel | CWEventMask | CWCursor;
    attr.background_pixel = get_color(this->bg_color);
    // Key presses are not selected here, so X passes them up to an ancestor window that does
    // select them. Button and motion events are reported with this subwindow as their window.
    attr.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                      LeaveWindowMask | PointerMotionMask | FocusChangeMask;
    attr.cursor = get_cursor_struct(top_level->is_hourglass ? HOURGLASS_CURSOR
                                                            : ARROW_CURSOR);
    win = XCreateWindow(top_level->display, parent_window->win, this->x,
                        this->y, this->w, this->h, 0, top_level->default_depth,
                        InputOutput, top_level->vis, mask, &attr);
    // The shape is set before the window is mapped, so the unshaped rectangle never appears on
    // screen.
    init_window_shape();
    XMapWindow(top_level->display, win);
  }

  // The back pixmap has the final size of the window and must exist before draw_background() and
  // flash() below.
  pixmap = new GX_Pixmap(this, this->w, this->h);

  if (window_type == MAIN_WINDOW) {
    // The default image is used when the caller gave neither a pixmap nor a colour.
    // shared_bg_pixmap stays 0, so this window owns the new pixmap and deletes it.
    if (GX_Resources::bg_image && !bg_pixmap && requested_bg_color < 0)
      this->bg_pixmap = new GX_Pixmap(this, GX_Resources::bg_image);
    if (!hidden) {
      XMapWindow(top_level->display, win);
      XFlush(top_level->display);
    }
  }

  draw_background(0, 0, this->w, this->h);
  flash(1);

  // Popups are mapped after their background has been drawn and their shape set, so they do not
  // show up unfinished.
  if (window_type == POPUP_WINDOW || window_type == VIDMODE_SCALED_WINDOW) {
    init_window_shape();
    if (!hidden) {
      XMapWindow(top_level->display, win);
      XFlush(top_level->display);
    }
  }

  resources.create_window_lock->unlock();
  return 0;
}

// Never returns null. An empty name becomes null, which makes Xlib use DISPLAY; if the first
// attempt fails and DISPLAY is set, the default server is tried once more. Failing that, the whole
// process exits with status 1.
Display *GX_WindowBase::init_display(const char *display_name) {
  if (display_name && !display_name[0]) display_name = 0;
  Display *result = gx_open_display(display_name);
  if (!result) {
    printf("GX_WindowBase::init_display: cannot connect to X server %s\n",
           display_name ? display_name : "");
    if (getenv("DISPLAY")) {
      result = gx_open_display(0);
      if (!result)
        printf(
            "GX_WindowBase::init_display: cannot connect to default X "
            "server.\n");
    } else {
      printf("'DISPLAY' environment variable not set.\n");
    }
  }
  if (!result) exit(1);
  return result;
}

// Uses the alpha mask of the background pixmap as the window's bounding shape, so pixels left out
// of the mask are neither drawn nor clickable. Without an alpha channel the window stays
// rectangular.
int GX_WindowBase::init_window_shape() {
  if (bg_pixmap && bg_pixmap->use_alpha())
    XShapeCombineMask(top_level->display, win, ShapeBounding, 0, 0,
                      bg_pixmap->get_alpha(), ShapeSet);
  return 0;
}

// ----------------------------------------------------------------- colours

int GX_WindowBase::evaluate_color_model(int client_byte_order,
                                        int server_byte_order,
                                        int bits_per_pixel) {
  const int n = sizeof(color_model_table) / sizeof(color_model_table[0]);
  for (int i = 0; i < n; i++) {
    const ColorModelChoice &c = color_model_table[i];
    if (c.bits_per_pixel != bits_per_pixel) continue;
    if (c.byte_order >= 0 && c.byte_order != server_byte_order) continue;
    if (c.same_as_host >= 0 &&
        c.same_as_host != (server_byte_order == client_byte_order))
      continue;
    return c.color_model;
  }
  return -1;
}

int GX_WindowBase::init_colors() {
  total_colors = 0;
  last_lookup_rgb = 0;
  last_lookup_pixel = 0;

  // A 16 by 16 image without data is made merely to learn how many bits this server uses per
  // pixel, which the depth alone does not tell.
  XImage *test_image =
      XCreateImage(display, vis, default_depth, ZPixmap, 0, 0, 16, 16, 8, 0);
  bits_per_pixel = test_image ? test_image->bits_per_pixel : 0;
  if (test_image) XDestroyImage(test_image);
  color_model = evaluate_color_model(client_byte_order, server_byte_order,
                                     bits_per_pixel);

  // Only the 8-bit model needs a table of allocated colours. The table must be filled before
  // allocate_color_table(), which turns its RGB values into pixels of cmap.
  if (color_model == GX_RGB8) {
    if (private_color) {
      cmap = XCreateColormap(display, rootwin, vis, AllocNone);
      create_private_colors();
    } else {
      cmap = DefaultColormap(display, screen);
      create_shared_colors();
    }
    allocate_color_table();
    XInstallColormap(display, cmap);
    // Xft draws through the Render extension, which an 8-bit colour map
    // does not serve well.
    resources.use_xft = 0;
  } else {
    cmap = DefaultColormap(display, screen);
  }
  return 0;
}

// Fills entries so that index and colour match the packing of get_color_rgb8(). Index 0xe2 gives
// red 0xc0, green 0x20 << 2 = 0x80 and blue 2 << 5 = 0x40, so 0xc08040. With total_colors at 256,
// create_shared_colors() then overwrites the nearest cells instead of adding new ones, and this
// also supplies entry 255.
int GX_WindowBase::create_private_colors() {
  total_colors = 256;
  for (int i = 0; i < 255; i++) {
    int r = (i & 0xc0);
    int g = (i & 0x38) << 2;
    int b = (i & 0x7) << 5;
    color_table[i].rgb = (r << 16) | (g << 8) | b;
  }
  create_shared_colors();
  return 0;
}

int GX_WindowBase::create_shared_colors() {
  const int n = sizeof(standard_colors) / sizeof(standard_colors[0]);
  for (int i = 0; i < n; i++) create_color(standard_colors[i]);
  return 0;
}

// A full table of 256 means the private layout, where the colour replaces the entry at its own
// packed index. A shorter table grows by one, so the shared case ends with the 31 standard
// colours.
int GX_WindowBase::create_color(int color) {
  if (total_colors == 256) {
    color_table[get_color_rgb8(color)].rgb = color;
  } else if (total_colors < 256) {
    color_table[total_colors].rgb = color;
    total_colors++;
  }
  return 0;
}

int GX_WindowBase::allocate_color_table() {
  for (int i = 0; i < total_colors; i++) {
    XColor col;
    int color = color_table[i].rgb;
    // X colour components have 16 bits. Multiplying by 257 repeats the byte, so 0xff becomes
    // 0xffff and 0x80 becomes 0x8080, and full intensity stays full.
    col.red = ((color >> 16) & 0xff) * 257;
    col.green = ((color >> 8) & 0xff) * 257;
    col.blue = (color & 0xff) * 257;
    col.flags = DoRed | DoGreen | DoBlue;
    // If the allocation is refused, the pixel stays at this 0.
    col.pixel = 0;
    XAllocColor(display, cmap, &col);
    color_table[i].pixel = col.pixel;
  }
  return 0;
}

// Packs a colour into two red, three green and three blue bits. 0xff8040 gives 0xc0, 0x20 and
// 0x02, together 0xe2. create_private_colors() lays its table out by the same bits, so the two
// must change together.
int GX_WindowBase::get_color_rgb8(int color) {
  int result = (color >> 16) & 0xc0;  // red's top 2 bits into 7-6
  result |= (color >> 10) & 0x38;     // green's top 3 bits into 5-3
  result |= (color >> 5) & 0x7;       // blue's top 3 bits into 2-0
  return result;
}

// Keeps the top five red, six green and five blue bits, red highest. 0xff8040 gives 0xf800, 0x0400
// and 0x0008, together 0xfc08.
int64_t GX_WindowBase::get_color_rgb16(int color) {
  int64_t result = (color >> 8) & 0xf800;
  result |= (color >> 5) & 0x7e0;
  result |= (color >> 3) & 0x1f;
  return result;
}

// The same bit counts with red and blue exchanged: 0xff8040 gives blue 0x4000, green 0x0400 and
// red 0x001f, together 0x441f.
int64_t GX_WindowBase::get_color_bgr16(int color) {
  int64_t result = (color << 8) & 0xf800;
  result |= (color >> 5) & 0x7e0;
  result |= (color >> 19) & 0x1f;
  return result;
}

// Swaps the outer bytes and leaves green in place, so 0xff8040 becomes 0x4080ff.
int64_t GX_WindowBase::get_color_bgr24(int color) {
  int64_t result = (color & 0xff) << 16;
  result |= color & 0xff00;
  result |= (color >> 16) & 0xff;
  return result;
}

// Turns an RGB value into a pixel for this display. Bits above the lower 24 are dropped, and the
// model is read from the top-level window, with the window itself standing in until top_level is
// set.
int GX_WindowBase::get_color(int64_t color) {
  GX_WindowBase *top = top_level ? top_level : this;
  int rgb = (int)(color & 0xffffff);
  switch (top->color_model) {
    case GX_RGB8: {
      // In the private layout the packed index is used directly as the pixel, without searching
      // the table.
      if (top->private_color) return get_color_rgb8(rgb);
      if (rgb == top->last_lookup_rgb) return top->last_lookup_pixel;
      top->last_lookup_rgb = rgb;
      int best = -1;
      int best_difference = 0;
      for (int i = 0; i < top->total_colors; i++) {
        // The distance is taken between the packed numbers, so a step in red weighs 65536 times a
        // step in blue. An exact match ends the search; among equal distances the earlier entry
        // wins. The result is remembered for the next request of the same colour.
        int difference = abs(top->color_table[i].rgb - rgb);
        if (difference == 0) {
          best = i;
          break;
        }
        if (best < 0 || difference < best_difference) {
          best = i;
          best_difference = difference;
        }
      }
      if (best >= 0) top->last_lookup_pixel = top->color_table[best].pixel;
      return top->last_lookup_pixel;
    }
    case GX_RGB565:
      return (int)get_color_rgb16(rgb);
    case GX_BGR565:
      return (int)get_color_bgr16(rgb);
    case GX_BGR888:
    case GX_RGB888:
      // A server of the other byte order sees the three bytes reversed.
      if (top->server_byte_order == top->client_byte_order) return rgb;
      return (int)get_color_bgr24(rgb);
    default:
      return rgb;
  }
}

int64_t GX_WindowBase::get_color() { return top_level->current_color; }
int GX_WindowBase::get_color_model() { return top_level->color_model; }
int GX_WindowBase::get_bg_color() { return bg_color; }
int GX_WindowBase::get_bgcolor() { return bg_color; }

// ------------------------------------------------------------------- tree

GX_WindowBase *GX_WindowBase::add_subwindow(GX_WindowBase *subwindow) {
  subwindows->append(subwindow);
  if (subwindow->bg_color == -1) subwindow->bg_color = this->bg_color;
  subwindow->parent_window = this;
  subwindow->top_level = this->top_level;
  subwindow->initialize();
  return subwindow;
}

GX_WindowBase *GX_WindowBase::add_tool(GX_WindowBase *subwindow) {
  return add_subwindow(subwindow);
}

// Links the bar as add_subwindow() does, but does not pass on the parent's background colour. The
// bar joins the subwindow list and is deleted with it.
GX_MenuBar *GX_WindowBase::add_menubar(GX_MenuBar *menu_bar) {
  // Menu bars are windows; the class itself comes with the menus.
  GX_WindowBase *bar = (GX_WindowBase *)menu_bar;
  subwindows->append(bar);
  bar->parent_window = this;
  bar->top_level = this->top_level;
  bar->initialize();
  return menu_bar;
}

GX_WidgetGrid *GX_WindowBase::add_widgetgrid(GX_WidgetGrid *grid) {
  widgetgrids->append(grid);
  return grid;
}

// Also true when an ancestor is being deleted, because window_deleting is set on a parent before
// its children are destroyed.
int GX_WindowBase::get_deleting() {
  for (GX_WindowBase *w = this; w; w = w->parent_window)
    if (w->window_deleting) return 1;
  return 0;
}

// -------------------------------------------------------- default handlers

int GX_WindowBase::reposition_widget(int x, int y, int w, int h) {
  reposition_window(x, y, w, h);
  return 0;
}
int GX_WindowBase::get_w() { return w; }
int GX_WindowBase::get_h() { return h; }
int GX_WindowBase::close_event() {
  set_done(1);
  return 1;
}
// Only a main window takes over the reported size here; other types keep theirs unless their class
// handles the event.
int GX_WindowBase::resize_event(int w, int h) {
  if (window_type == MAIN_WINDOW) {
    this->w = w;
    this->h = h;
  }
  return 0;
}
int GX_WindowBase::repeat_event(int64_t duration) { return 0; }
int GX_WindowBase::focus_in_event() { return 0; }
int GX_WindowBase::focus_out_event() { return 0; }
int GX_WindowBase::button_press_event() { return 0; }
int GX_WindowBase::button_release_event() { return 0; }
int GX_WindowBase::cursor_motion_event() { return 0; }
int GX_WindowBase::cursor_leave_event() { return 0; }
int GX_WindowBase::cursor_enter_event() { return 0; }
int GX_WindowBase::keypress_event() { return 0; }
int GX_WindowBase::translation_event() { return 0; }
int GX_WindowBase::drag_start_event() { return 0; }
int GX_WindowBase::drag_motion_event() { return 0; }
int GX_WindowBase::drag_stop_event() { return 0; }
int GX_WindowBase::uses_text() { return 0; }
int GX_WindowBase::expose_event() { return 0; }
int GX_WindowBase::get_x() { return x; }
int GX_WindowBase::get_y() { return y; }
int GX_WindowBase::reposition_widgets() { return 0; }
int GX_WindowBase::activate() { return 0; }
int GX_WindowBase::recieve_custom_xatoms(xatom_event *event) { return 0; }

// Does nothing except on a main window. The active objects are told first and forgotten
// afterwards; a missing one is skipped.
int GX_WindowBase::deactivate() {
  if (window_type != MAIN_WINDOW) return 0;
  if (active_menubar) ((GX_WindowBase *)active_menubar)->deactivate();
  if (active_popup_menu) active_popup_menu->deactivate();
  if (active_subwindow) active_subwindow->deactivate();
  active_menubar = 0;
  active_popup_menu = 0;
  active_subwindow = 0;
  return 0;
}

int GX_WindowBase::set_active_subwindow(GX_WindowBase *subwindow) {
  top_level->active_subwindow = subwindow;
  return 0;
}

// ------------------------------------------------------ showing and moving

int GX_WindowBase::hide_window(int flush) {
  XUnmapWindow(top_level->display, win);
  if (flush) XFlush(top_level->display);
  hidden = 1;
  return 0;
}

int GX_WindowBase::show_window(int flush) {
  XMapWindow(top_level->display, win);
  if (flush) XFlush(top_level->display);
  hidden = 0;
  return 0;
}

// Sends a request only when the wanted state differs from the hidden flag, so repeated calls cost
// no traffic.
void GX_WindowBase::set_shown(int shown, int flush) {
  if (shown && hidden)
    show_window(flush);
  else if (!shown && !hidden)
    hide_window(flush);
}

int GX_WindowBase::raise_window(int flush) {
  XRaiseWindow(top_level->display, win);
  if (flush) XFlush(top_level->display);
  return 0;
}

// The old contents are lost, so whatever should stay visible has to be drawn again after this.
void GX_WindowBase::replace_back_pixmap(int w, int h) {
  delete pixmap;
  pixmap = new GX_Pixmap(this, w, h);
}

// Changes its arguments in place and leaves them alone if the screen size is unknown. The left and
// top limits are applied last, so they win for a window larger than the screen: a fixed width of
// 2500 at x 100 on a 1920 screen first gives x = -580, then 0.
void GX_WindowBase::keep_on_screen(int &x, int &y, int &w, int &h,
                                   int can_resize) {
  int root_w = get_root_w(1, 0);
  int root_h = get_root_h(0);
  if (root_w <= 0 || root_h <= 0) return;
  // A window that may change its size is made to fit a smaller screen.
  if (can_resize && w > root_w) w = root_w;
  if (can_resize && h > root_h) h = root_h;
  if (x + w > root_w) x = root_w - w;
  if (y + h > root_h) y = root_h - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
}

// A width or height of zero or less means "keep the present one". Position and size go out in a
// single request; the back pixmap and the subwindows are dealt with just when the size really
// changed.
int GX_WindowBase::reposition_window(int x, int y, int w, int h) {
  int resized = 0;
  // A top-level window stays wholly on its screen wherever it is asked to go.
  if (window_type == MAIN_WINDOW && top_level == this) {
    int new_w = w > 0 ? w : this->w, new_h = h > 0 ? h : this->h;
    keep_on_screen(x, y, new_w, new_h, allow_resize);
    // Lets a shrink by keep_on_screen() through even if no new size was asked for. With w = -1, a
    // resizable window 2000 wide and a 1920 screen, new_w is 1920 and the window is resized to it.
    if (w > 0 || new_w != this->w) w = new_w;
    if (h > 0 || new_h != this->h) h = new_h;
  }
  this->x = x;
  this->y = y;
  if (w > 0 && w != this->w) {
    this->w = w;
    resized = 1;
  }
  if (h > 0 && h != this->h) {
    this->h = h;
    resized = 1;
  }
  if (this->w <= 0)
    printf("GX_WindowBase::reposition_window this->w == %d\n", this->w);
  if (this->h <= 0)
    printf("GX_WindowBase::reposition_window this->h == %d\n", this->h);

  // The fields keep the position as requested; only what is sent is corrected, once
  // translation_count is above zero. With a left border of 4 and auto_reposition_x of 10, an x of
  // 100 is sent as 94.
  int send_x = x, send_y = y;
  if (window_type == MAIN_WINDOW && translation_count > 0) {
    send_x =
        x + GX_DisplayInfo::left_border - GX_DisplayInfo::auto_reposition_x;
    send_y = y + GX_DisplayInfo::top_border - GX_DisplayInfo::auto_reposition_y;
  }
  // X rejects a width or height of zero with an error, so at least 1 is sent.
  XMoveResizeWindow(top_level->display, win, send_x, send_y,
                    this->w > 0 ? this->w : 1, this->h > 0 ? this->h : 1);

  if (resized) {
    replace_back_pixmap(this->w, this->h);
    // The children get the parent's new size and work out their own place from it.
    for (int i = 0; i < subwindows->total; i++)
      subwindows->values[i]->dispatch_resize_event(this->w, this->h);
  }
  return 0;
}

// Resizes in place, redraws the background and passes the new size to the subwindows. On a
// top-level window it also notes the call in resize_history while resources.record_resizes is set.
int GX_WindowBase::resize_window(int w, int h) {
  Display *dpy = top_level->display;
  // A fixed-size window has minimum and maximum hints equal to its old size. They are moved to the
  // new size first, or a window manager that honours them could refuse the resize.
  if (window_type == MAIN_WINDOW && !allow_resize) {
    XSizeHints size_hints;
    memset(&size_hints, 0, sizeof(size_hints));
    size_hints.flags = PSize | PMinSize | PMaxSize;
    size_hints.width = size_hints.min_width = size_hints.max_width = w;
    size_hints.height = size_hints.min_height = size_hints.max_height = h;
    XSetNormalHints(dpy, win, &size_hints);
  }
  XResizeWindow(dpy, win, w > 0 ? w : 1, h > 0 ? h : 1);
  this->w = w;
  this->h = h;
  replace_back_pixmap(w, h);
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_resize_event(w, h);
  draw_background(0, 0, w, h);
  if (top_level == this && resources.record_resizes) {
    GX_ResizeCall *call = new GX_ResizeCall;
    call->w = w;
    call->h = h;
    resize_history->append(call);
  }
  return 0;
}

// Changes the field alone: no request is sent and the back pixmap keeps its size. resize_window()
// is the call that does the full job.
int GX_WindowBase::set_w(int w) {
  this->w = w;
  return 0;
}

int GX_WindowBase::set_h(int h) {
  this->h = h;
  return 0;
}

// Null counts as an empty title. The size hints are passed as null, so those set by
// create_window() stay in force.
int GX_WindowBase::set_title(const char *text) {
  if (!text) text = "";
  XSetStandardProperties(top_level->display, top_level->win, text, text, None,
                         0, 0, 0);
  copy_title(title, gettext(text));
  XFlush(top_level->display);
  return 0;
}

char *GX_WindowBase::get_title() { return title; }

// The popup made last time was given the icon pixmap as its background, so it is deleted before
// that pixmap. The new pixmap is stored in the top-level window, which frees it in its destructor.
int GX_WindowBase::set_icon(VFrame *frame) {
  delete icon_window;
  icon_window = 0;
  delete top_level->icon_pixmap;
  top_level->icon_pixmap = new GX_Pixmap(top_level, frame, PIXMAP_ALPHA, 1);
  GX_Pixmap *icon = top_level->icon_pixmap;
  icon_window = new GX_Popup(this, 65536, 65536, icon->get_w(), icon->get_h(),
                             -1, 1, icon);

  XWMHints hints;
  memset(&hints, 0, sizeof(hints));
  hints.flags =
      IconPixmapHint | IconWindowHint | IconMaskHint | WindowGroupHint;
  hints.icon_pixmap = icon->get_pixmap();
  hints.icon_mask = icon->get_alpha();
  hints.icon_window = icon_window->win;
  hints.window_group = XGroupLeader;
  XSetWMHints(top_level->display, top_level->win, &hints);
  XSync(top_level->display, 0);
  return 0;
}

// Frees the old background just when this window owns it. The replacement is owned here, so the
// shared flag is cleared, and the result is drawn into the window at once.
int GX_WindowBase::set_background(VFrame *frame) {
  if (!shared_bg_pixmap) delete bg_pixmap;
  bg_pixmap = new GX_Pixmap(this, frame, PIXMAP_OPAQUE);
  shared_bg_pixmap = 0;
  draw_background(0, 0, w, h);
  return 0;
}

// ---------------------------------------------------------------- cursors

int GX_WindowBase::init_cursors() {
  for (int i = 0; i < TOTAL_CURSORS - 1; i++)
    cursors[i] = XCreateFontCursor(display, cursor_shapes[i]);

  // The invisible pointer of a window showing video.
  static char empty_bits[8] = {0};
  // The one bitmap serves as both shape and mask. No bit is set in the mask, so no pixel of the
  // pointer is drawn. X lets the bitmap be freed as soon as the cursor exists.
  Pixmap empty = XCreateBitmapFromData(display, rootwin, empty_bits, 8, 8);
  XColor black, exact;
  memset(&black, 0, sizeof(black));
  XAllocNamedColor(display, cmap, "black", &black, &exact);
  cursors[TRANSPARENT_CURSOR] =
      XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return 0;
}

// Cursors are held by the top-level window. A number out of range gives 0, which in X means that
// the window shows its parent's cursor.
Cursor GX_WindowBase::get_cursor_struct(int cursor) {
  if (cursor < 0 || cursor >= TOTAL_CURSORS) return 0;
  return top_level->cursors[cursor];
}

// With an hourglass or a hidden pointer, a plain call just records the cursor, which
// restore_cursor() or unhide_cursor() applies later. With override the cursor is shown at once but
// not recorded, so the next restoration returns to the earlier one.
int GX_WindowBase::set_cursor(int cursor, int override) {
  if (!top_level->is_hourglass && !cursor_hidden) {
    XDefineCursor(top_level->display, win, get_cursor_struct(cursor));
    if (!override) current_cursor = cursor;
    XFlush(top_level->display);
  } else if (override) {
    XDefineCursor(top_level->display, win, get_cursor_struct(cursor));
    XFlush(top_level->display);
  } else {
    current_cursor = cursor;
  }
  return 0;
}

int GX_WindowBase::set_x_cursor(int cursor) {
  // A window keeps at most one custom cursor, so the previous one is freed before the next is
  // made.
  if (custom_cursor) XFreeCursor(top_level->display, custom_cursor);
  custom_cursor = XCreateFontCursor(top_level->display, cursor);
  XDefineCursor(top_level->display, win, custom_cursor);
  current_cursor = cursor;
  XFlush(top_level->display);
  return 0;
}

int GX_WindowBase::get_cursor() { return current_cursor; }

// Walks down the subwindows, since each has its own cursor set on its X window. Windows with a
// hidden pointer are skipped and get the hourglass from unhide_cursor() when the pointer returns.
static void define_hourglass(GX_WindowBase *window) {
  if (!window->cursor_hidden)
    XDefineCursor(window->top_level->display, window->win,
                  window->get_cursor_struct(HOURGLASS_CURSOR));
  for (int i = 0; i < window->subwindows->total; i++)
    define_hourglass(window->subwindows->values[i]);
}

static void restore_cursor(GX_WindowBase *window) {
  if (!window->cursor_hidden)
    XDefineCursor(window->top_level->display, window->win,
                  window->get_cursor_struct(window->current_cursor));
  for (int i = 0; i < window->subwindows->total; i++)
    restore_cursor(window->subwindows->values[i]);
}

// Calls nest by a count in the top-level window: after two starts and one stop the hourglass is
// still shown, and the second stop brings back each window's own cursor.
int GX_WindowBase::start_hourglass() {
  top_level->hourglass_total++;
  top_level->is_hourglass = 1;
  define_hourglass(top_level);
  XFlush(top_level->display);
  return 0;
}

int GX_WindowBase::stop_hourglass() {
  // A stop without a start is ignored, which keeps the count from going below zero.
  if (top_level->hourglass_total == 0) return 0;
  top_level->hourglass_total--;
  if (top_level->hourglass_total == 0) {
    top_level->is_hourglass = 0;
    restore_cursor(top_level);
    XFlush(top_level->display);
  }
  return 0;
}

int GX_WindowBase::start_video() {
  // Restarts the idle time, so that the pointer is not hidden at once on account of time that
  // passed before the video began.
  cursor_timer->update();
  video_on = 1;
  return 0;
}

int GX_WindowBase::stop_video() {
  video_on = 0;
  unhide_cursor();
  return 0;
}

// Meant to be called repeatedly. The pointer is hidden once the timer has passed 2000 since its
// last restart; without video, or with the pointer already hidden, the timer is just restarted.
int GX_WindowBase::update_video_cursor() {
  if (video_on && !cursor_hidden) {
    if (cursor_timer->get_difference() > 2000) {
      cursor_hidden = 1;
      XDefineCursor(top_level->display, win,
                    get_cursor_struct(TRANSPARENT_CURSOR));
      cursor_timer->update();
    }
  } else {
    cursor_timer->update();
  }
  return 0;
}

// Picks the hourglass if one was started while the pointer was hidden, otherwise the recorded
// cursor. The timer restarts even if nothing was hidden, so calling this on pointer activity
// postpones the hiding.
int GX_WindowBase::unhide_cursor() {
  if (cursor_hidden) {
    cursor_hidden = 0;
    int cursor = top_level->is_hourglass ? HOURGLASS_CURSOR : current_cursor;
    XDefineCursor(top_level->display, win, get_cursor_struct(cursor));
  }
  cursor_timer->update();
  return 0;
}

// ------------------------------------------------------ pointer and screen

int GX_WindowBase::get_abs_cursor_x(int lock_window) {
  // The parameter hides the method of the same name, hence this->. Passing zero skips the lock,
  // for a caller that already holds it.
  if (lock_window) this->lock_window("GX_WindowBase::get_abs_cursor_x");
  int x = gx_query_pointer(top_level->display, top_level->rootwin).x;
  if (lock_window) this->unlock_window();
  return x;
}

int GX_WindowBase::get_abs_cursor_y(int lock_window) {
  if (lock_window) this->lock_window("GX_WindowBase::get_abs_cursor_y");
  int y = gx_query_pointer(top_level->display, top_level->rootwin).y;
  if (lock_window) this->unlock_window();
  return y;
}

// The pointer's place in WINDOW's own coordinates.
static void relative_cursor(GX_WindowBase *window, int *x, int *y) {
  GX_WindowBase *top_level = window->top_level;
  GX_PointerPosition pointer =
      gx_query_pointer(top_level->display, top_level->rootwin);
  Window child;
  XTranslateCoordinates(top_level->display, top_level->rootwin, window->win,
                        pointer.x, pointer.y, x, y, &child);
}

int GX_WindowBase::get_relative_cursor_x() {
  int x, y;
  relative_cursor(this, &x, &y);
  return x;
}

int GX_WindowBase::get_relative_cursor_y() {
  int x, y;
  relative_cursor(this, &x, &y);
  return y;
}

void GX_WindowBase::translate_coordinates(Window src_w, Window dest_w,
                                          int src_x, int src_y,
                                          int *dest_x_return,
                                          int *dest_y_return) {
  // Within one window the numbers are already right, and the shortcut saves a round trip to the
  // server.
  if (src_w == dest_w) {
    *dest_x_return = src_x;
    *dest_y_return = src_y;
    return;
  }
  Window child;
  XTranslateCoordinates(top_level->display, src_w, dest_w, src_x, src_y,
                        dest_x_return, dest_y_return, &child);
}

// Converts the position stored with the last event from event_win to the window pov. In contrast
// to get_relative_cursor_x(), it does not ask the server where the pointer is now.
int GX_WindowBase::relative_cursor_x(GX_WindowBase *pov) {
  int x, y;
  translate_coordinates(top_level->event_win, pov->win, top_level->cursor_x,
                        top_level->cursor_y, &x, &y);
  return x;
}

int GX_WindowBase::relative_cursor_y(GX_WindowBase *pov) {
  int x, y;
  translate_coordinates(top_level->event_win, pov->win, top_level->cursor_x,
                        top_level->cursor_y, &x, &y);
  return y;
}

// The right and bottom edges are outside: with w = 100 the accepted x runs from 0 to 99. The
// stored event position is compared as it stands, without translation between windows.
int GX_WindowBase::cursor_inside() {
  int cx = top_level->cursor_x, cy = top_level->cursor_y;
  return cx >= 0 && cy >= 0 && cx < w && cy < h;
}

// Searches this window and its whole subtree, so an id of a deeply nested subwindow also counts as
// a match.
int GX_WindowBase::match_window(Window window) {
  if (this->win == window) return 1;
  for (int i = 0; i < subwindows->total; i++)
    if (subwindows->values[i]->match_window(window)) return 1;
  return 0;
}

int GX_WindowBase::get_cursor_over_window() {
  return match_window(
      gx_query_pointer(top_level->display, top_level->rootwin).child);
}

int GX_WindowBase::get_root_w(int ignore_two_screens, int lock_display) {
  if (lock_display) lock_window("GX_WindowBase::get_root_w");
  Screen *screen_ptr = XDefaultScreenOfDisplay(top_level->display);
  int result = WidthOfScreen(screen_ptr);
  int height = HeightOfScreen(screen_ptr);
  // A screen more than 1.8 times as wide as it is high is taken for two side by side and half its
  // width is returned. 3840 by 1080 has a ratio of about 3.56 and gives 1920; 1920 by 1080, about
  // 1.78, stays whole.
  if (!ignore_two_screens && (double)result / height > 1.8) result /= 2;
  if (lock_display) unlock_window();
  return result;
}

int GX_WindowBase::get_root_h(int lock_display) {
  if (lock_display) lock_window("GX_WindowBase::get_root_h");
  Screen *screen_ptr = XDefaultScreenOfDisplay(top_level->display);
  int result = HeightOfScreen(screen_ptr);
  if (lock_display) unlock_window();
  return result;
}

// ------------------------------------------------------- full-screen mode

int GX_WindowBase::closest_vm(int *vm, int *w, int *h) {
  Display *dpy = top_level->display;
  int event_base, error_base;
  *vm = -1;
  if (!gx_vidmode_ops->query_extension(dpy, &event_base, &error_base)) return 0;
  int count = 0;
  XF86VidModeModeInfo **modes = 0;
  if (!gx_vidmode_ops->get_all_mode_lines(dpy, XDefaultScreen(dpy), &count,
                                          &modes) ||
      count <= 0 || !modes)
    return 0;
  int best = -1;
  for (int i = 0; i < count; i++) {
    if (modes[i]->hdisplay < *w) continue;
    if (best < 0 || modes[i]->hdisplay < modes[best]->hdisplay) best = i;
  }
  if (best >= 0 && modes[best]->hdisplay != *w) {
    *vm = best;
    *w = modes[best]->hdisplay;
    *h = modes[best]->vdisplay;
  }
  gx_vidmode_ops->free_mode_lines(modes, count);
  return 0;
}

// vm is an index from closest_vm(), applied to a newly fetched list, so it is checked against the
// new count. The current mode is saved before the switch, as restore_vm() has nothing else to go
// by.
int GX_WindowBase::scale_vm(int vm) {
  Display *dpy = top_level->display;
  int event_base, error_base;
  if (!gx_vidmode_ops->query_extension(dpy, &event_base, &error_base)) return 0;
  int count = 0;
  XF86VidModeModeInfo **modes = 0;
  if (!gx_vidmode_ops->get_all_mode_lines(dpy, XDefaultScreen(dpy), &count,
                                          &modes) ||
      !modes)
    return 0;
  if (vm >= 0 && vm < count) {
    gx_vidmode_ops->get_mode_line(dpy, XDefaultScreen(dpy),
                                  &vm_original.dotclock, &vm_original.line);
    // The private data of the saved line is not kept: switching back does
    // not need it.
    if (vm_original.line.privsize && vm_original.line.c_private)
      XFree(vm_original.line.c_private);
    vm_original.line.privsize = 0;
    vm_original.line.c_private = 0;
    gx_vidmode_ops->switch_to_mode(dpy, XDefaultScreen(dpy), modes[vm]);
    // Moves the visible part to the top left corner of the desktop, which may be larger than the
    // new mode.
    gx_vidmode_ops->set_view_port(dpy, XDefaultScreen(dpy), 0, 0);
    XFlush(dpy);
  }
  gx_vidmode_ops->free_mode_lines(modes, count);
  return 0;
}

// The saved mode line and dot clock are copied into the other structure that switching takes. The
// zeroed remainder tells the server that there is no private data. Needs a mode saved earlier by
// scale_vm().
int GX_WindowBase::restore_vm() {
  Display *dpy = top_level->display;
  XF86VidModeModeInfo mode;
  memset(&mode, 0, sizeof(mode));
  const XF86VidModeModeLine &line = vm_original.line;
  mode.dotclock = vm_original.dotclock;
  mode.hdisplay = line.hdisplay;
  mode.hsyncstart = line.hsyncstart;
  mode.hsyncend = line.hsyncend;
  mode.htotal = line.htotal;
  mode.hskew = line.hskew;
  mode.vdisplay = line.vdisplay;
  mode.vsyncstart = line.vsyncstart;
  mode.vsyncend = line.vsyncend;
  mode.vtotal = line.vtotal;
  mode.flags = line.flags;
  gx_vidmode_ops->switch_to_mode(dpy, XDefaultScreen(dpy), &mode);
  XFlush(dpy);
  vm_switched = 0;
  return 0;
}

// ------------------------------------------------------------------- Xv

int GX_WindowBase::grab_port_id(GX_WindowBase *window, int color_model) {
  GX_WindowBase *top = top_level;
  Display *dpy = top->display;
  if (!resources.use_xvideo || !resources.use_shm) return -1;
  if (top->xvideo_port_id >= 0) return top->xvideo_port_id;
  unsigned int version, release, request_base, event_base, error_base;
  if (gx_xv_ops->query_extension(dpy, &version, &release, &request_base,
                                 &event_base, &error_base) != Success)
    return -1;
  unsigned int adaptors = 0;
  XvAdaptorInfo *info = 0;
  if (gx_xv_ops->query_adaptors(dpy, DefaultRootWindow(dpy), &adaptors,
                                &info) != Success ||
      adaptors == 0 || !info) {
    if (info) gx_xv_ops->free_adaptor_info(info);
    return -1;
  }
  int x_color_model = cmodel_gx_to_x(color_model);
  for (unsigned int i = 0; i < adaptors && top->xvideo_port_id < 0; i++) {
    if (!(info[i].type & XvImageMask)) continue;
    int formats = 0;
    XvImageFormatValues *list =
        gx_xv_ops->list_image_formats(dpy, info[i].base_id, &formats);
    for (int j = 0; j < formats && top->xvideo_port_id < 0; j++) {
      if (list[j].id != x_color_model) continue;
      for (unsigned long k = 0; k < info[i].num_ports; k++) {
        // The ports of an adaptor are numbered consecutively from base_id. One that cannot be
        // grabbed, because another client holds it for example, is passed over for the next.
        XvPortID port = info[i].base_id + k;
        if (gx_xv_ops->grab_port(dpy, port, CurrentTime) == Success) {
          top->xvideo_port_id = port;
          break;
        }
      }
    }
    if (list) XFree(list);
  }
  gx_xv_ops->free_adaptor_info(info);
  return top->xvideo_port_id;
}

// Not a pure query: a positive answer means that the port has been grabbed and stays with the
// top-level window. Models other than these two are refused without asking the server.
int GX_WindowBase::accel_available(int color_model, int lock_it) {
  if (color_model != GX_YUV420P && color_model != GX_YUV422) return 0;
  if (lock_it) lock_window("GX_WindowBase::accel_available");
  int result = grab_port_id(this, color_model) >= 0;
  if (lock_it) unlock_window();
  return result;
}

// ---------------------------------------------------------------- defaults

int GX_WindowBase::load_defaults(GX_Hash *defaults) {
  char key[32];
  for (int i = 0; i < 16; i++) {
    snprintf(key, sizeof(key), "FILEBOX_HISTORY%d", i);
    // Emptied before the lookup, so an entry that get() does not write stays empty instead of
    // keeping older text.
    resources.filebox_history[i][0] = 0;
    defaults->get(key, resources.filebox_history[i]);
  }
  resources.filebox_mode =
      defaults->get("FILEBOX_MODE", resources.filebox_mode);
  resources.filebox_w = defaults->get("FILEBOX_W", resources.filebox_w);
  resources.filebox_h = defaults->get("FILEBOX_H", resources.filebox_h);
  defaults->get("FILEBOX_FILTER", resources.filebox_filter);
  return 0;
}

// Uses the same keys as load_defaults(), history numbers 0 to 15 included. A key changed in one
// method must be changed in the other, or the value is no longer found.
int GX_WindowBase::save_defaults(GX_Hash *defaults) {
  char key[32];
  for (int i = 0; i < 16; i++) {
    snprintf(key, sizeof(key), "FILEBOX_HISTORY%d", i);
    defaults->update(key, resources.filebox_history[i]);
  }
  defaults->update("FILEBOX_MODE", resources.filebox_mode);
  defaults->update("FILEBOX_W", resources.filebox_w);
  defaults->update("FILEBOX_H", resources.filebox_h);
  defaults->update("FILEBOX_FILTER", resources.filebox_filter);
  return 0;
}

// --------------------------------------------------------------- accessors

Display *GX_WindowBase::get_display() { return top_level->display; }
int GX_WindowBase::get_screen() { return top_level->screen; }
GX_WindowBase *GX_WindowBase::get_top_level() { return top_level; }
GX_WindowBase *GX_WindowBase::get_parent() { return parent_window; }
int GX_WindowBase::get_x2() { return x + w; }
int GX_WindowBase::get_y2() { return y + h; }
int GX_WindowBase::get_hidden() { return hidden; }
int GX_WindowBase::get_video_on() { return video_on; }
GX_Pixmap *GX_WindowBase::get_bg_pixmap() { return bg_pixmap; }
GX_Clipboard *GX_WindowBase::get_clipboard() { return top_level->clipboard; }
int GX_WindowBase::get_id() { return id; }
GX_Resources *GX_WindowBase::get_resources() { return &resources; }
// May be null when there is no OpenGL thread object; free_window_resources() tests for that before
// handing anything over.
GX_Synchronous *GX_WindowBase::get_synchronous() {
  return resources.synchronous;
}
// Toggle state is kept once per top-level window, so any window of the tree reads the same value,
// while is_dragging below belongs to the single window.
int GX_WindowBase::get_toggle_value() { return top_level->toggle_value; }
int GX_WindowBase::get_toggle_drag() { return top_level->toggle_drag; }
int GX_WindowBase::get_dragging() { return is_dragging; }
int GX_WindowBase::set_dragging(int value) {
  is_dragging = value;
  return 0;
}
