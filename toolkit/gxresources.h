// The toolkit's one table of look-and-feel defaults and process-wide state:
// colours, timings, font names, rendering switches, the window-id counter and
// the window-creation lock. Themes overwrite fields before the first window.
#ifndef TOOLKIT_GXRESOURCES_H
#define TOOLKIT_GXRESOURCES_H

#include <X11/Xlib.h>

#include <mutex>

class GX_DisplayInfo;
class GX_Signals;
class VFrame;
class GX_Synchronous;
class GX_WindowBase;
class Mutex;
class VFrame;

// A file-name extension and the icon type the file box shows for it.
struct GX_SuffixType {
  const char *suffix;
  int icon_type;
};

#define GX_ICON_FOLDER 0
#define GX_ICON_UNKNOWN 1
#define GX_ICON_FILM 2
#define GX_ICON_SOUND 3
#define GX_ICON_COLUMN 4
#define GX_TOTAL_ICONS 5
#define GX_TOTAL_SUFFIXES 17

#define GX_FILEBOX_HISTORY 16
#define GX_FILEBOX_COLUMNS 4
#define GX_FILEBOX_TEXT 2048

class GX_Resources {
 public:
  GX_Resources();
  ~GX_Resources();

  // Held around every Xft call that opens, closes, measures or draws with
  // a font. Xft shares one FreeType face per font file among all the
  // program's display connections, and loading glyphs into a face from
  // two window threads at once frees glyphs under the other.
  static std::recursive_mutex &xft_lock();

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
  // Icon type of a file name by its extension (a directory is
  // GX_ICON_FOLDER, which the caller decides).
  static int suffix_icon(const char *path);
  // Gives the image fields the compiled-in images, made on first use.
  void assign_builtin_images();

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
  VFrame *menu_popup_bg;
  VFrame **menu_title_bg;
  VFrame *menu_bar_bg;
  VFrame **popupmenu_images;
  int menu_popup_min_w;
  int menu_title_text;
  int popup_title_text;
  int popupmenu_margin;
  int popupmenu_triangle_margin;
  int menu_item_text;
  VFrame **menu_item_bg;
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
  VFrame *toggle_highlight_bg;
  int toggle_text_margin;

  VFrame **ok_images;
  VFrame **cancel_images;
  VFrame **filebox_text_images;
  VFrame **filebox_icons_images;
  VFrame **filebox_updir_images;
  VFrame **filebox_newfolder_images;
  VFrame **filebox_ok_images;
  VFrame **filebox_delete_images;
  VFrame **filebox_reload_images;
  VFrame **generic_button_images;
  int generic_button_margin;
  VFrame **usethis_button_images;
  VFrame **checkbox_images;
  VFrame **radial_images;
  VFrame **label_images;
  VFrame **tumble_data;
  int tumble_duration;
  VFrame *bar_data;

  VFrame *listbox_bg;
  VFrame **listbox_button;
  VFrame **listbox_expand;
  VFrame **listbox_column;
  VFrame *listbox_up;
  VFrame *listbox_dn;
  int listbox_title_margin;
  int listbox_title_color;
  int listbox_title_hotspot;
  int listbox_border1;
  int listbox_border2_hi;
  int listbox_border2;
  int listbox_border3_hi;
  int listbox_border3;
  int listbox_border4;
  int listbox_selected;
  int listbox_highlighted;
  int listbox_inactive;
  int listbox_text;

  VFrame **vertical_slider_data;
  VFrame **horizontal_slider_data;
  VFrame **hscroll_data;
  VFrame **vscroll_data;
  int scroll_minhandle;
  VFrame **pan_data;
  int pan_text_color;
  VFrame **pot_images;
  int pot_x1;
  int pot_y1;
  int pot_r;
  int pot_offset;
  int pot_needle_color;
  VFrame **xmeter_images;
  VFrame **ymeter_images;
  int meter_font;
  int meter_font_color;
  int meter_title_w;
  int meter_3d;
  VFrame **progress_images;

  int drag_radius;

  // File-box state, saved in the defaults file.
  int filebox_mode;
  char filebox_filter[GX_FILEBOX_TEXT];
  char filebox_history[GX_FILEBOX_HISTORY][GX_FILEBOX_TEXT];
  int filebox_w;
  int filebox_h;
  int filebox_columntype[GX_FILEBOX_COLUMNS];
  int filebox_columnwidth[GX_FILEBOX_COLUMNS];
  int filebox_sortcolumn;
  int filebox_sortorder;
  int filebox_margin;
  int dirbox_margin;
  int directory_color;
  int file_color;

  VFrame **medium_7segment;
  int draw_clock_background;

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
  static const GX_SuffixType suffix_to_type[GX_TOTAL_SUFFIXES];
  static VFrame *type_to_icon[GX_TOTAL_ICONS];
  // Window background of every menu bar.
  static VFrame *menu_bg;

  // Background tile of new main windows given neither a pixmap nor a
  // colour; none by default.
  static VFrame *bg_image;

  // Set by the X error handler; code that expects an error clears it
  // before a request and tests it after a synchronisation.
  static int error;
  static GX_Signals *signal_handler;
};

#endif
