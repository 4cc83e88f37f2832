// The window proper: one X window with its back pixmap, its children and the
// virtual event handlers the event loop calls. Main windows (GX_Window) own the
// X connection, the event queue, the repeaters and the lock that every other
// window of their tree shares.
#ifndef TOOLKIT_GXWINDOWBASE_H
#define TOOLKIT_GXWINDOWBASE_H

#include <stdint.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
#include <X11/extensions/xf86vmode.h>

#include "base/arraylist.h"
#include "toolkit/gxrelocatablewidget.h"

class Condition;
class Mutex;
class Timer;
class VFrame;
class GX_Bitmap;
class GX_Clipboard;
class GX_Hash;
class GX_MenuBar;
class GX_Pixmap;
class GX_Popup;
class GX_Repeater;
class GX_Resources;
class GX_Synchronous;
class GX_WidgetGrid;
class GX_WindowBase;
class GX_WindowEvents;

// Window types (field window_type).
#define MAIN_WINDOW 0
#define SUB_WINDOW 1
#define POPUP_WINDOW 2
#define VIDMODE_SCALED_WINDOW 3

// Cursor numbers for set_cursor and get_cursor_struct.
#define ARROW_CURSOR 0
#define IBEAM_CURSOR 1
#define VSEPARATE_CURSOR 2
#define HSEPARATE_CURSOR 3
#define MOVE_CURSOR 4
#define LEFT_CURSOR 5
#define RIGHT_CURSOR 6
#define UPRIGHT_ARROW_CURSOR 7
#define UPLEFT_RESIZE 8
#define UPRIGHT_RESIZE 9
#define DOWNLEFT_RESIZE 10
#define DOWNRIGHT_RESIZE 11
#define CROSS_CURSOR 12
#define HOURGLASS_CURSOR 13
#define TRANSPARENT_CURSOR 14
#define TOTAL_CURSORS 15

// Toolkit key codes (key_pressed). Keys not listed give the low 8 bits of
// their key symbol.
#define RETURN 13
#define UP 256
#define DOWN 257
#define LEFT 258
#define RIGHT 259
#define PGUP 260
#define PGDN 261
#define BACKSPACE 262
#define ESC 263
#define TAB 264
#define KPPLUS 265
#define KPENTER 266
#define KP1 267
#define KP2 268
#define KP3 269
#define KP4 270
#define KP5 271
#define KP6 272
#define KPINS 273
#define KPDEL 274
#define DELETE 275
#define END 276
#define HOME 277
#define LEFTTAB 278

// Font numbers; SHADOW_FONT added to a number draws text with a shadow.
#define LARGEFONT 0
#define SMALLFONT 1
#define MEDIUMFONT 2
#define CLOCKFONT 4
#define SHADOW_FONT 0x8000

// A client message as the toolkit posts it into a main window's own queue.
// Same layout as XClientMessageEvent; only message_type, format and data
// travel.
typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display *display;
  Window window;
  Atom message_type;
  int format;
  union {
    char b[20];
    short s[10];
    long l[5];
  } data;
} xatom_event;

// A size the program itself asked for with resize_window; the configure
// event it causes is then not dispatched as a user resize.
struct GX_ResizeCall {
  int w;
  int h;
};

class GX_SubWindowList : public ArrayList<GX_WindowBase *> {};
class GX_WidgetGridList : public ArrayList<GX_WidgetGrid *> {};

// One entry of the 8-bit colour table.
struct GX_ColorEntry {
  int rgb;
  int pixel;
};

// The XFree86 mode line in force before a full-screen switch.
struct GX_VidModeLine {
  int dotclock;
  XF86VidModeModeLine line;
};

class GX_WindowBase : public GX_RelocatableWidget {
 public:
  GX_WindowBase();

  // Slots after the three of GX_RelocatableWidget, in this order.
  int reposition_widget(int x, int y, int w, int h) override;
  int get_w() override;
  int get_h() override;
  virtual ~GX_WindowBase();
  virtual int close_event();
  virtual int resize_event(int w, int h);
  virtual int repeat_event(int64_t duration);
  virtual int focus_in_event();
  virtual int focus_out_event();
  virtual int button_press_event();
  virtual int button_release_event();
  virtual int cursor_motion_event();
  virtual int cursor_leave_event();
  virtual int cursor_enter_event();
  virtual int keypress_event();
  virtual int translation_event();
  virtual int drag_start_event();
  virtual int drag_motion_event();
  virtual int drag_stop_event();
  virtual int uses_text();
  virtual int expose_event();
  virtual int get_x();
  virtual int get_y();
  virtual int reposition_widgets();
  virtual int activate();
  virtual int deactivate();
  virtual int create_window(GX_WindowBase *parent_window, const char *title,
                            int x, int y, int w, int h, int minw, int minh,
                            int allow_resize, int private_color, int hide,
                            int bg_color, const char *display_name,
                            int window_type, GX_Pixmap *bg_pixmap,
                            int group_it);
  virtual int initialize();
  virtual int recieve_custom_xatoms(xatom_event *event);

  // Tree
  GX_WindowBase *add_subwindow(GX_WindowBase *subwindow);
  GX_WindowBase *add_tool(GX_WindowBase *subwindow);
  GX_MenuBar *add_menubar(GX_MenuBar *menu_bar);
  GX_WidgetGrid *add_widgetgrid(GX_WidgetGrid *grid);
  int get_deleting();

  // Showing, moving, titles
  int hide_window(int flush = 1);
  int show_window(int flush = 1);
  // Shows the window when SHOWN and hides it otherwise; does nothing when
  // it is already in that state.
  void set_shown(int shown, int flush = 1);
  int raise_window(int flush = 1);
  int reposition_window(int x, int y, int w = -1, int h = -1);
  // Moves X and Y, and when CAN_RESIZE shrinks W and H, so that the
  // rectangle lies wholly on the screen.
  void keep_on_screen(int &x, int &y, int &w, int &h, int can_resize);
  int resize_window(int w, int h);
  int set_w(int w);
  int set_h(int h);
  int set_title(const char *title);
  char *get_title();
  int set_icon(VFrame *frame);
  int set_background(VFrame *frame);

  // Event loop (main windows)
  int run_window();
  int set_done(int return_value);
  int put_event(XEvent *event);
  XEvent *get_event();
  int get_event_count();
  int dispatch_event();
  int dispatch_keypress_event();
  int dispatch_button_press();
  int dispatch_button_release();
  int dispatch_motion_event();
  int dispatch_cursor_enter();
  int dispatch_cursor_leave();
  int dispatch_focus_in();
  int dispatch_focus_out();
  int dispatch_expose_event();
  int dispatch_translation_event();
  int dispatch_resize_event(int w, int h);
  int dispatch_repeat_event(int64_t duration);
  int dispatch_drag_start();
  int dispatch_drag_motion();
  int dispatch_drag_stop();
  int cycle_textboxes(int amount);
  void find_next_textbox(GX_WindowBase **first_textbox,
                         GX_WindowBase **next_textbox, int &result);
  void find_prev_textbox(GX_WindowBase **last_textbox,
                         GX_WindowBase **prev_textbox, int &result);

  // Input state, read from the main window
  int get_keypress();
  int get_keypress_0();
  int get_keypress_1();
  int get_keypress_2();
  int get_keypress_3();
  int ctrl_down();
  int shift_down();
  int alt_down();
  int get_buttonpress();
  int get_button_down();
  int get_double_click();
  int get_cursor_x();
  int get_cursor_y();
  int get_drag_x();
  int get_drag_y();
  int get_has_focus();
  int is_event_win();
  int get_dragging();
  int set_dragging(int value);
  int get_toggle_value();
  int get_toggle_drag();

  // Window lock, repeaters, tooltips, client messages
  int lock_window(const char *location);
  int unlock_window();
  int get_window_lock();
  int set_repeat(int64_t duration);
  int unset_repeat(int64_t duration);
  int unset_all_repeaters();
  int arm_repeat(int64_t duration);
  int set_tooltip(const char *text);
  int show_tooltip(int w = -1, int h = -1);
  int hide_tooltip();
  static int set_tooltips(int enabled);
  Atom create_xatom(const char *atom_name);
  int send_custom_xatom(xatom_event *event);
  int get_atoms();

  // Pointer and screen
  int get_abs_cursor_x(int lock_window);
  int get_abs_cursor_y(int lock_window);
  int get_relative_cursor_x();
  int get_relative_cursor_y();
  int relative_cursor_x(GX_WindowBase *pov);
  int relative_cursor_y(GX_WindowBase *pov);
  void translate_coordinates(Window src_w, Window dest_w, int src_x, int src_y,
                             int *dest_x_return, int *dest_y_return);
  int cursor_inside();
  int get_cursor_over_window();
  int match_window(Window window);
  int get_root_w(int ignore_two_screens, int lock_display = 0);
  int get_root_h(int lock_display);

  // Cursors
  int set_cursor(int cursor, int override = 0);
  int set_x_cursor(int cursor);
  int get_cursor();
  Cursor get_cursor_struct(int cursor);
  int start_hourglass();
  int stop_hourglass();
  int start_video();
  int stop_video();
  int update_video_cursor();
  int unhide_cursor();

  // Colours
  int get_color(int64_t color);
  int64_t get_color();
  int get_color_rgb8(int color);
  int64_t get_color_rgb16(int color);
  int64_t get_color_bgr16(int color);
  int64_t get_color_bgr24(int color);
  int get_color_model();
  int get_bg_color();
  int get_bgcolor();
  int set_color(int64_t color);
  int set_inverse();
  int set_opaque();

  // Video acceleration
  int accel_available(int color_model, int lock_it);
  int grab_port_id(GX_WindowBase *window, int color_model);

  // Drawing (see gxwindowdraw.cpp)
  int set_font(int font);
  int set_fontset(int font);
  XFontSet get_curr_fontset();
  XFontStruct *get_font_struct(int font);
  XftFont *get_xft_struct(int font);
  XFontSet get_fontset(int font);
  int get_text_ascent(int font);
  int get_text_descent(int font);
  int get_text_height(int font, const char *text = 0);
  int get_text_width(int font, const char *text, int length = -1);
  int get_single_text_width(int font, const char *text, int length);
  void draw_text(int x, int y, const char *text, int length = -1,
                 GX_Pixmap *pixmap = 0);
  void draw_center_text(int x, int y, const char *text, int length = -1);
  void draw_tooltip();
  void draw_box(int x, int y, int w, int h, GX_Pixmap *pixmap = 0);
  void clear_box(int x, int y, int w, int h, GX_Pixmap *pixmap = 0);
  void draw_rectangle(int x, int y, int w, int h);
  void draw_line(int x1, int y1, int x2, int y2, GX_Pixmap *pixmap = 0);
  void draw_pixel(int x, int y, GX_Pixmap *pixmap = 0);
  void draw_background(int x, int y, int w, int h);
  void draw_tiles(GX_Pixmap *tile, int origin_x, int origin_y, int x, int y,
                  int w, int h);
  void draw_pixmap(GX_Pixmap *pixmap, int dest_x = 0, int dest_y = 0,
                   int dest_w = -1, int dest_h = -1, int src_x = 0,
                   int src_y = 0, GX_Pixmap *dst = 0);
  void copy_area(int x1, int y1, int x2, int y2, int w, int h,
                 GX_Pixmap *pixmap = 0);
  void draw_xft_text(int x, int y, const char *text, int length,
                     GX_Pixmap *pixmap);
  void draw_border(const char *text, int x, int y, int w, int h);
  void draw_polygon(ArrayList<int> *x, ArrayList<int> *y,
                    GX_Pixmap *pixmap = 0);
  void draw_disc(int x, int y, int w, int h, GX_Pixmap *pixmap = 0);
  void draw_circle(int x, int y, int w, int h, GX_Pixmap *pixmap = 0);
  void draw_check(int x, int y);
  void draw_triangle_down_flat(int x, int y, int w, int h);
  void draw_triangle_right(int x, int y, int w, int h, int light1, int light2,
                           int middle, int shadow1, int shadow2);
  void draw_triangle_left(int x, int y, int w, int h, int light1, int light2,
                          int middle, int shadow1, int shadow2);
  void draw_triangle_up(int x, int y, int w, int h, int light1, int light2,
                        int middle, int shadow1, int shadow2);
  void draw_triangle_down(int x, int y, int w, int h, int light1, int light2,
                          int middle, int shadow1, int shadow2);
  void draw_3d_box(int x, int y, int w, int h, int light1, int light2,
                   int middle, int shadow1, int shadow2, GX_Pixmap *pixmap = 0);
  void draw_3d_border(int x, int y, int w, int h, int light1, int light2,
                      int shadow1, int shadow2);
  void draw_colored_box(int x, int y, int w, int h, int down, int highlighted);
  void draw_vframe(VFrame *frame, int dest_x = 0, int dest_y = 0,
                   int dest_w = -1, int dest_h = -1, int src_x = 0,
                   int src_y = 0, int src_w = 0, int src_h = 0,
                   GX_Pixmap *pixmap = 0);
  void draw_bitmap(GX_Bitmap *bitmap, int dont_wait, int dest_x = 0,
                   int dest_y = 0, int dest_w = -1, int dest_h = -1,
                   int in_x = 0, int in_y = 0, int in_w = -1, int in_h = -1,
                   GX_Pixmap *pixmap = 0);
  void draw_3segmenth(int x, int y, int w, GX_Pixmap *src, GX_Pixmap *dst = 0);
  void draw_3segmenth(int x, int y, int w, int total_x, int total_w,
                      GX_Pixmap *src, GX_Pixmap *dst = 0);
  void draw_3segmentv(int x, int y, int h, GX_Pixmap *src, GX_Pixmap *dst = 0);
  void draw_3segment(int x, int y, int w, int h, GX_Pixmap *left,
                     GX_Pixmap *middle, GX_Pixmap *right, GX_Pixmap *dst = 0);
  void draw_9segment(int x, int y, int w, int h, GX_Pixmap *src,
                     GX_Pixmap *dst = 0);
  void draw_3segmenth(int x, int y, int w, VFrame *src, GX_Pixmap *dst = 0);
  void draw_3segmenth(int x, int y, int w, int total_x, int total_w,
                      VFrame *src, GX_Pixmap *dst = 0);
  void draw_3segmentv(int x, int y, int h, VFrame *src, GX_Pixmap *dst = 0);
  void draw_3segment(int x, int y, int w, int h, VFrame *left, VFrame *middle,
                     VFrame *right, GX_Pixmap *dst = 0);
  void draw_9segment(int x, int y, int w, int h, VFrame *src,
                     GX_Pixmap *dst = 0);
  void draw_top_tiles(GX_WindowBase *parent, int x, int y, int w, int h);
  void draw_top_background(GX_WindowBase *parent, int x, int y, int w, int h,
                           GX_Pixmap *pixmap = 0);
  void slide_left(int distance);
  void slide_right(int distance);
  void slide_up(int distance);
  void slide_down(int distance);
  int flash(int flush = 1);
  int flash(int x, int y, int w, int h, int flush = 1);
  int flush();
  int sync_display();

  // OpenGL, on the OpenGL thread only (see gxwindowopengl.cpp)
  int enable_opengl();
  int flip_opengl();
  int disable_opengl();
  void put_shader(unsigned int handle, char *source);
  unsigned int get_shader(char *source, int *got_it);

  // File-box state of the resources in the defaults file
  static int load_defaults(GX_Hash *defaults);
  static int save_defaults(GX_Hash *defaults);

  // Accessors
  Display *get_display();
  int get_screen();
  GX_WindowBase *get_top_level();
  GX_WindowBase *get_parent();
  int get_x2();
  int get_y2();
  int get_hidden();
  int get_video_on();
  GX_Pixmap *get_bg_pixmap();
  GX_Clipboard *get_clipboard();
  int get_id();
  int set_active_subwindow(GX_WindowBase *subwindow);
  static GX_Resources *get_resources();
  static GX_Synchronous *get_synchronous();

  // Window creation helpers (gxwindowbase.cpp)
  static Display *init_display(const char *display_name);
  int init_colors();
  int evaluate_color_model(int client_byte_order, int server_byte_order,
                           int depth);
  int create_private_colors();
  int create_shared_colors();
  int create_color(int color);
  int allocate_color_table();
  int init_cursors();
  int init_window_shape();
  int init_fonts();
  int init_xft();
  int init_gc();
  int closest_vm(int *vm, int *w, int *h);
  int scale_vm(int vm);
  int restore_vm();

  // The one table of toolkit defaults.
  static GX_Resources resources;

  // Input method, top level only
  XIM input_method;
  XIC input_context;
  int debug;

  // Tree
  GX_WindowBase *top_level;
  GX_WindowBase *parent_window;
  GX_SubWindowList *subwindows;
  GX_WidgetGridList *widgetgrids;

  int x, y, w, h;
  int bg_color;
  int window_type;

  // Receivers of events before the tree, top level only
  GX_MenuBar *active_menubar;
  GX_WindowBase *active_popup_menu;
  GX_WindowBase *active_subwindow;

  int allow_resize;
  int hidden;
  int private_color;
  // 1 for widgets that scroll their text and so cut it by design (lists,
  // text boxes): the layout log leaves their texts out.
  int clips_text;

  // Visual, top level only
  int bits_per_pixel;
  int color_model;
  int server_byte_order;
  int client_byte_order;

  // 8-bit colour table, top level only
  int total_colors;
  int last_lookup_rgb;
  int last_lookup_pixel;
  GX_ColorEntry color_table[256];

  int video_on;

  // Event loop state, top level only
  int done;
  int return_value;
  int motion_events;
  int last_motion_x;
  int last_motion_y;
  Window last_motion_win;
  int resize_events;
  int last_resize_w;
  int last_resize_h;
  int translation_events;
  int last_translate_x;
  int last_translate_y;
  int prev_x;
  int prev_y;
  int translation_count;
  int x_correction;
  int y_correction;

  // Input state, top level only
  int ctrl_mask;
  int shift_mask;
  int alt_mask;
  int cursor_x;
  int cursor_y;
  int button_down;
  int button_number;
  int64_t button_time1;
  int64_t button_time2;
  int double_click;
  int last_button;
  int key_pressed;
  char key_text[4];
  int toggle_value;
  int toggle_drag;
  int has_focus;

  ArrayList<GX_Repeater *> *repeaters;

  // Tooltip
  char tooltip_text[2048];
  int tooltip_on;
  GX_Popup *tooltip_popup;
  int tooltip_done;

  // Fonts, top level only
  XFontSet largefontset;
  XFontSet mediumfontset;
  XFontSet smallfontset;
  XFontSet curr_fontset;
  int current_font;
  XFontStruct *largefont;
  XFontStruct *mediumfont;
  XFontStruct *smallfont;
  XftFont *largefont_xft;
  XftFont *mediumfont_xft;
  XftFont *smallfont_xft;

  int64_t current_color;

  // Drag state
  int drag_x, drag_y;
  int drag_x1, drag_x2, drag_y1, drag_y2;
  int is_dragging;

  int shared_bg_pixmap;
  char title[2048];

  // X identifiers
  int screen;
  Window rootwin;
  Window event_win;
  Window drag_win;
  Visual *vis;
  Colormap cmap;
  Display *display;
  Window win;
  void *gl_context;
  int window_lock;
  GC gc;
  int default_depth;

  // Atoms, top level only
  Atom delete_window_atom;
  Atom protocols_atom;
  Atom repeat_atom;
  Atom done_atom;

  // Cursors
  int hourglass_total;
  int current_cursor;
  int is_hourglass;
  int cursor_hidden;
  Cursor cursors[TOTAL_CURSORS];
  Cursor custom_cursor;

  int xvideo_port_id;
  ArrayList<GX_ResizeCall *> *resize_history;

  // Pixmaps
  GX_Pixmap *pixmap;
  GX_Pixmap *bg_pixmap;
  GX_Popup *icon_window;
  GX_Pixmap *icon_pixmap;
  GX_Bitmap *temp_bitmap;

  GX_Clipboard *clipboard;

  // Full screen
  int vm_switched;
  GX_VidModeLine vm_original;

  // Event queue, top level only
  ArrayList<XEvent *> *common_events;
  Mutex *event_lock;
  Condition *event_condition;
  GX_WindowEvents *event_thread;

  int window_deleting;
  Timer *cursor_timer;
  int id;

  // The first main window created with group_it; grouped windows name it
  // as their client leader.
  static Window XGroupLeader;

 private:
  int im_tried;
  void reset_fields();
  void replace_back_pixmap(int w, int h);
  int dispatch_pending_motion();
  void free_window_resources();
  void hand_to_opengl(int opengl_owns);
};

#endif
