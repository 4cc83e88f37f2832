/*
 * Fills the toolkit's shared table of defaults and finds out whether the X server can use shared
 * memory. The constructor takes the built-in images, nulls the image fields that have none, sets
 * colours, sizes and file box state, and derives the pot geometry from the pot image. Once a
 * window has a display, initialize_display runs init_shm, which settles use_shm by a trial attach
 * whose failure comes back through x_error_handler and the error flag. That flag, the icon table
 * and the signal handler are static and so shared by all instances, while the window id counter
 * belongs to the instance and has its own lock.
 */
#include "toolkit/gxresources.h"

#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <strings.h>
#include <X11/Xft/Xft.h>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxwindowbase.h"

// The names come in three notations: X core font patterns, font set lists and Xft patterns. The
// constructor starts with use_xft on and use_fontset off.
const char *GX_Resources::large_font = "-*-helvetica-bold-r-normal-*-18-*";
const char *GX_Resources::large_font2 = "-*-helvetica-bold-r-normal-*-20-*";
const char *GX_Resources::medium_font = "-*-helvetica-bold-r-normal-*-12-*";
const char *GX_Resources::medium_font2 = "-*-helvetica-bold-r-normal-*-12-*";
const char *GX_Resources::small_font = "-*-helvetica-medium-r-normal-*-10-*";
const char *GX_Resources::small_font2 = "-*-helvetica-medium-r-normal-*-11-*";
const char *GX_Resources::large_fontset = "8x16,*";
const char *GX_Resources::medium_fontset = "7x14,*";
const char *GX_Resources::small_fontset = "6x12,*";
const char *GX_Resources::large_font_xft = "Sans-12";
const char *GX_Resources::medium_font_xft = "Sans-9";
const char *GX_Resources::small_font_xft = "Sans-7";
// Suffixes are stored without the dot. The number of entries must match GX_TOTAL_SUFFIXES: a
// missing one would leave a null suffix that suffix_icon passes to strcasecmp.
const GX_SuffixType GX_Resources::suffix_to_type[GX_TOTAL_SUFFIXES] = {
    {"m2v", GX_ICON_FILM},  {"mov", GX_ICON_FILM},  {"mp2", GX_ICON_SOUND},
    {"mp3", GX_ICON_SOUND}, {"mpg", GX_ICON_FILM},  {"vob", GX_ICON_FILM},
    {"wav", GX_ICON_SOUND}, {"wma", GX_ICON_SOUND}, {"ogg", GX_ICON_SOUND},
    {"avi", GX_ICON_FILM},  {"wmv", GX_ICON_FILM},  {"ogm", GX_ICON_FILM},
    {"ogv", GX_ICON_FILM},  {"mkv", GX_ICON_FILM},  {"asf", GX_ICON_FILM},
    {"mp4", GX_ICON_FILM},  {"flv", GX_ICON_FILM},
};
// Null until a constructor runs assign_builtin_images.
VFrame *GX_Resources::type_to_icon[GX_TOTAL_ICONS] = {0};
VFrame *GX_Resources::bg_image = 0;
VFrame *GX_Resources::menu_bg = 0;
int GX_Resources::error = 0;
GX_Signals *GX_Resources::signal_handler = 0;

// The lock is built on the first call, so it is ready even for static initialisers elsewhere.
// Being recursive, it lets a thread that already holds it call a helper that takes it again.
std::recursive_mutex &GX_Resources::xft_lock() {
  static std::recursive_mutex lock;
  return lock;
}

GX_Resources::GX_Resources() {
  synchronous = 0;
  // The display info connects on first use, so that processes which never
  // open a window (render nodes, batch rendering) make no X connection.
  display_info = new GX_DisplayInfo("", 0);
  id_lock = new Mutex("GX_Resources::id_lock", 0);
  create_window_lock = new Mutex("GX_Resources::create_window_lock", 1);
  id = 0;
  for (int i = 0; i < GX_FILEBOX_HISTORY; i++) filebox_history[i][0] = 0;
  XftInitFtLibrary();
  use_xvideo = 1;

  // Must come before the pot geometry at the end of the constructor, which reads pot_images[0].
  // The image fields nulled below are ones this call leaves unset.
  assign_builtin_images();
  menu_popup_bg = 0;
  menu_title_bg = 0;
  menu_bar_bg = 0;
  popupmenu_images = 0;
  menu_item_bg = 0;
  toggle_highlight_bg = 0;
  generic_button_images = 0;
  checkbox_images = 0;
  radial_images = 0;
  label_images = 0;
  tumble_data = 0;
  vertical_slider_data = 0;
  horizontal_slider_data = 0;
  hscroll_data = 0;
  vscroll_data = 0;
  pan_data = 0;
  xmeter_images = 0;
  ymeter_images = 0;

  bg_color = 0xffdd76;
  bg_shadow1 = 0x4b4b4b;
  bg_shadow2 = 0x000000;
  bg_light1 = 0xffffff;
  bg_light2 = 0xffdd76;
  default_text_color = 0x000000;
  disabled_text_color = 0xafafaf;
  button_light = 0xffffff;
  button_highlighted = 0xffe000;
  button_down = 0x7d7d7d;
  button_up = 0xffc000;
  button_shadow = 0x4b4b4b;
  button_uphighlighted = 0xff0000;
  menu_light = 0x00cbcb;
  menu_highlighted = 0x9090ff;
  menu_down = 0x007e7e;
  menu_up = 0x009696;
  menu_shadow = 0x004949;
  menu_popup_min_w = 0;
  menu_title_text = 0x000000;
  popup_title_text = 0x000000;
  popupmenu_margin = 10;
  popupmenu_triangle_margin = 10;
  menu_item_text = 0x000000;
  progress_text = 0x000000;
  menu_highlighted_fontcolor = 0x000000;

  double_click = 300;
  blink_rate = 250;
  scroll_repeat = 150;
  tooltip_delay = 1000;
  tooltip_bg_color = 0xffff00;
  tooltips_enabled = 1;

  audiovideo_color = 0xff0000;
  text_default = 0x000000;
  text_border1 = 0x4b4b4b;
  text_border2 = 0x000000;
  text_background = 0xffffff;
  text_background_hi = 0xffffa0;
  text_background_noborder_hi = 0xe0e0e0;
  text_border3 = 0xafafaf;
  text_border4 = 0xffffff;
  text_highlight = 0x0000ff;
  text_inactive_highlight = 0xafafaf;
  toggle_text_margin = 0;
  generic_button_margin = 15;

  tumble_duration = 150;

  listbox_title_margin = 0;
  listbox_title_color = 0x000000;
  listbox_title_hotspot = 5;
  listbox_border1 = 0x4b4b4b;
  listbox_border2_hi = 0xff0000;
  listbox_border2 = 0x000000;
  listbox_border3_hi = 0xff0000;
  listbox_border3 = 0xafafaf;
  listbox_border4 = 0xffffff;
  listbox_selected = 0x0000ff;
  listbox_highlighted = 0xe0e0e0;
  listbox_inactive = 0xffffff;
  listbox_text = 0x000000;

  scroll_minhandle = 0;
  pan_text_color = 0xffff00;
  pot_needle_color = 0x000000;
  meter_font = 0x8001;
  meter_font_color = 0xff0000;
  meter_title_w = 20;
  meter_3d = 1;

  drag_radius = 10;

  filebox_mode = 0;
  strcpy(filebox_filter, "*");
  for (int i = 0; i < 16; i++) filebox_history[i][0] = 0;
  filebox_w = 640;
  filebox_h = 480;
  // Column i starts out showing type i; the widths that follow are indexed by the same position.
  for (int i = 0; i < 4; i++) filebox_columntype[i] = i;
  filebox_columnwidth[0] = 200;
  filebox_columnwidth[1] = 100;
  filebox_columnwidth[2] = 100;
  filebox_columnwidth[3] = 100;
  filebox_sortcolumn = 0;
  filebox_sortorder = 0;
  filebox_margin = 110;
  dirbox_margin = 90;
  directory_color = 0x0000ff;
  file_color = 0x000000;
  draw_clock_background = 1;

  use_fontset = 0;
  use_xft = 1;
  // Neither yes nor no until init_shm has run, which leaves 1 or 0 here.
  use_shm = -1;
  record_resizes = 1;

  // The pot's circle is inset from the edge of its image.
  pot_offset = 2;
  // The built-in pot image is 38 wide and high, so the centre is 38 / 2 - 2 = 17 on both axes and
  // the radius is 17, matching the circle drawn in pot_set. The radius is taken from the width
  // alone, so a pot image is expected to be square.
  pot_x1 = pot_images[0]->get_w() / 2 - pot_offset;
  pot_y1 = pot_images[0]->get_h() / 2 - pot_offset;
  pot_r = pot_x1;
}

// The locks and the display info live until the process ends: windows of
// other threads may still be going away during exit.
GX_Resources::~GX_Resources() {}

int GX_Resources::get_bg_color() { return bg_color; }
int GX_Resources::get_bg_shadow1() { return bg_shadow1; }
int GX_Resources::get_bg_shadow2() { return bg_shadow2; }
int GX_Resources::get_bg_light1() { return bg_light1; }
int GX_Resources::get_bg_light2() { return bg_light2; }

// Reading and raising the counter under one lock keeps two threads from getting the same id. The
// first id is 0.
int GX_Resources::get_id() {
  id_lock->lock("GX_Resources::get_id");
  int result = id++;
  id_lock->unlock();
  return result;
}

int GX_Resources::get_top_border() { return display_info->get_top_border(); }
int GX_Resources::get_left_border() { return display_info->get_left_border(); }
int GX_Resources::get_bottom_border() {
  return display_info->get_bottom_border();
}
int GX_Resources::get_right_border() {
  return display_info->get_right_border();
}

GX_Synchronous *GX_Resources::get_synchronous() { return synchronous; }
// Only the pointer is stored, and the destructor does not delete it, so the object stays the
// caller's.
void GX_Resources::set_synchronous(GX_Synchronous *value) {
  synchronous = value;
}
GX_Signals *GX_Resources::get_signals() { return signal_handler; }
void GX_Resources::set_signals(GX_Signals *value) { signal_handler = value; }

// The result is 0 whether or not shared memory works; the outcome is in use_shm.
int GX_Resources::initialize_display(GX_WindowBase *window) {
  init_shm(window);
  return 0;
}

// Whether the server can attach our shared memory; it cannot when the
// display is remote. The attach of a small test segment either succeeds or
// raises an error that the handler records.
int GX_Resources::init_shm(GX_WindowBase *window) {
  // The top-level window must already have its display, visual and default depth, since the test
  // image is made from them.
  Display *display = window->top_level->display;
  use_shm = 1;
  // Xlib's default handler ends the process on a protocol error, which a refused attach would
  // raise. The handler applies to the whole process and stays installed after the test.
  XSetErrorHandler(GX_Resources::x_error_handler);

  if (!XShmQueryExtension(display)) {
    use_shm = 0;
    return 0;
  }

  XShmSegmentInfo info;
  memset(&info, 0, sizeof(info));
  // No pixel memory is allocated here. The image is created first because its bytes_per_line gives
  // the segment size: at 32 bits per pixel, 5 pixels take 20 bytes and 5 rows take 100.
  XImage *test_image = XShmCreateImage(display, window->top_level->vis,
                                       window->top_level->default_depth,
                                       ZPixmap, 0, &info, 5, 5);
  if (!test_image) {
    use_shm = 0;
    return 0;
  }
  info.shmid =
      shmget(IPC_PRIVATE, 5 * test_image->bytes_per_line, IPC_CREAT | 0600);
  if (info.shmid < 0) {
    use_shm = 0;
    XDestroyImage(test_image);
    return 0;
  }
  info.shmaddr = (char *)shmat(info.shmid, 0, 0);
  test_image->data = info.shmaddr;
  info.readOnly = False;
  // Marking the segment for removal now means it disappears with its last detach, even if the
  // process dies or the shmat above failed. Linux still lets the server attach to it by id in the
  // meantime.
  shmctl(info.shmid, IPC_RMID, 0);
  // shmat reports failure as -1, not as null.
  if (info.shmaddr == (char *)-1) {
    use_shm = 0;
    test_image->data = 0;
    XDestroyImage(test_image);
    return 0;
  }

  // Cleared just before the request, so that an error recorded earlier is not taken for a failed
  // attach.
  __atomic_store_n(&error, 0, __ATOMIC_RELAXED);
  XShmAttach(display, &info);
  // Requests are buffered and errors arrive later, so the flag means nothing until this round trip
  // has made the server handle the attach.
  XSync(display, False);
  // After a failed attach the server holds nothing, so only a successful one is detached.
  if (__atomic_load_n(&error, __ATOMIC_RELAXED))
    use_shm = 0;
  else
    XShmDetach(display, &info);
  // Waits until the server has handled the detach before the local mapping goes away.
  XSync(display, False);

  // The pixels belong to the shared segment, which shmdt releases, so the image must not refer to
  // them when it is destroyed.
  test_image->data = 0;
  XDestroyImage(test_image);
  shmdt(info.shmaddr);
  return 0;
}

// Only the text after the last dot counts, in either case: "clip.final.MP4" gives "MP4", which
// matches "mp4" and yields GX_ICON_FILM. A name without a dot, or ending in one, is unknown. The
// search runs over the whole path, so "a.b/c" compares "b/c" and finds nothing. The path must not
// be null.
int GX_Resources::suffix_icon(const char *path) {
  const char *dot = strrchr(path, '.');
  if (!dot || !dot[1]) return GX_ICON_UNKNOWN;
  for (int i = 0; i < GX_TOTAL_SUFFIXES; i++)
    if (!strcasecmp(dot + 1, suffix_to_type[i].suffix))
      return suffix_to_type[i].icon_type;
  return GX_ICON_UNKNOWN;
}

// The flag is one for the process, set and tested by every thread that
// talks to a server, so it is read and written atomically.
int GX_Resources::x_error_handler(Display *display, XErrorEvent *event) {
  // The event is not examined, so any protocol error on any display sets the flag. Returning lets
  // the program carry on; Xlib ignores the value.
  __atomic_store_n(&error, 1, __ATOMIC_RELAXED);
  return 0;
}
