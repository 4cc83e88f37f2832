// The toolkit's one table of look-and-feel defaults and process-wide state:
// colours, timings, font names, rendering switches, the window-id counter and
// the window-creation lock. Themes overwrite fields before the first window.
#ifndef TOOLKIT_GXRESOURCES_H
#define TOOLKIT_GXRESOURCES_H

#include <X11/Xlib.h>

class GX_DisplayInfo;
class GX_Signals;
class GX_Synchronous;
class GX_WindowBase;
class Mutex;
class VFrame;

class GX_Resources {
 public:
  GX_Resources();
  ~GX_Resources();

  int get_bg_color();
  int get_bg_shadow1();
  int get_bg_shadow2();
  int get_bg_light1();
  int get_bg_light2();
  int get_id();
  int get_top_border();
  int get_left_border();
  int get_bottom_border();
  int get_right_border();
  GX_Synchronous *get_synchronous();
  void set_synchronous(GX_Synchronous *synchronous);
  static GX_Signals *get_signals();
  static void set_signals(GX_Signals *signal_handler);
  int initialize_display(GX_WindowBase *window);
  int init_shm(GX_WindowBase *window);
  static int x_error_handler(Display *display, XErrorEvent *event);

  int bg_color;
  int bg_shadow1;
  int bg_shadow2;
  int bg_light1;
  int bg_light2;
  int default_text_color;
  int disabled_text_color;
  int button_light;
  int button_highlighted;
  int button_down;
  int button_up;
  int button_shadow;
  int button_uphighlighted;
  int menu_light;
  int menu_highlighted;
  int menu_down;
  int menu_up;
  int menu_shadow;
  int menu_popup_min_w;
  int menu_title_text;
  int popup_title_text;
  int popupmenu_margin;
  int popupmenu_triangle_margin;
  int menu_item_text;
  int progress_text;
  int menu_highlighted_fontcolor;

  int double_click;
  int blink_rate;
  int scroll_repeat;
  int tooltip_delay;
  int tooltip_bg_color;
  int tooltips_enabled;

  int audiovideo_color;
  int text_default;
  int text_border1;
  int text_border2;
  int text_background;
  int text_background_hi;
  int text_background_noborder_hi;
  int text_border3;
  int text_border4;
  int text_highlight;
  int text_inactive_highlight;
  int toggle_text_margin;
  int generic_button_margin;

  int drag_radius;

  // File-box state, kept in the defaults file.
  int filebox_mode;
  char filebox_filter[2048];
  char filebox_history[16][2048];
  int filebox_w;
  int filebox_h;
  int filebox_columntype[4];
  int filebox_columnwidth[4];
  int filebox_sortcolumn;
  int filebox_sortorder;
  int filebox_margin;
  int dirbox_margin;
  int directory_color;
  int file_color;

  int use_fontset;
  int use_xft;
  int use_shm;
  int record_resizes;
  int use_xvideo;
  Mutex *create_window_lock;
  GX_DisplayInfo *display_info;
  Mutex *id_lock;
  GX_Synchronous *synchronous;
  int id;

  static const char *large_font;
  static const char *large_font2;
  static const char *medium_font;
  static const char *medium_font2;
  static const char *small_font;
  static const char *small_font2;
  static const char *large_fontset;
  static const char *medium_fontset;
  static const char *small_fontset;
  static const char *large_font_xft;
  static const char *medium_font_xft;
  static const char *small_font_xft;

  // Background tile of new main windows given neither a pixmap nor a
  // colour; none by default.
  static VFrame *bg_image;

  // Set by the X error handler; code that expects an error clears it
  // before a request and tests it after a synchronisation.
  static int error;
  static GX_Signals *signal_handler;
};

#endif
