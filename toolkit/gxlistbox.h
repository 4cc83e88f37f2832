// Rows of text in titled columns, or a field of icons with captions, with
// expandable rows, scroll bars and a popup form in which the widget is a
// small button that opens the list in a window of its own. The caller owns
// the contents: one list of items per column, all of the same length.
#ifndef TOOLKIT_GXLISTBOX_H
#define TOOLKIT_GXLISTBOX_H

#include "base/arraylist.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxsubwindow.h"

class GX_DragWindow;
class GX_ListBox;
class GX_Pixmap;
class GX_Popup;
class VFrame;

#define LISTBOX_TEXT 0
#define LISTBOX_ICONS 1
#define LISTBOX_SINGLE 0
#define LISTBOX_MULTIPLE 1
#define ICON_LEFT 0
#define ICON_TOP 1
#define LISTBOX_UP 0
#define LISTBOX_DN 1

// The pointer operation in progress.
#define LISTBOX_NO_OPERATION 0
#define LISTBOX_BUTTON_OUTSIDE 1
#define LISTBOX_BUTTON_INSIDE 2
#define LISTBOX_COLUMN_RESIZE 3
#define LISTBOX_DRAG_ITEM 5
#define LISTBOX_SELECT 6
#define LISTBOX_RUBBER_BAND 7
#define LISTBOX_WHEEL 8
#define LISTBOX_TITLE_PRESS 9
#define LISTBOX_TITLE_DRAG 10
#define LISTBOX_EXPANDER_PRESS 11

// Size the widget has on its parent in popup form.
#define LISTBOX_POPUP_SIZE 25
#define LISTBOX_QUERY 2048

class GX_ListBoxXScroll : public GX_ScrollBar {
 public:
  explicit GX_ListBoxXScroll(GX_ListBox *listbox);
  int handle_event() override;
  GX_ListBox *listbox;
};

class GX_ListBoxYScroll : public GX_ScrollBar {
 public:
  explicit GX_ListBoxYScroll(GX_ListBox *listbox);
  int handle_event() override;
  GX_ListBox *listbox;
};

// The expander of one row, drawn into the list's window.
class GX_ListBoxToggle {
 public:
  GX_ListBoxToggle(GX_ListBox *listbox, GX_ListBoxItem *item, int x, int y);
  void update(GX_ListBoxItem *item, int x, int y, int flash);
  void draw(int flash);
  int inside(int cursor_x, int cursor_y);
  // Pointer motion; returns 1 when the state changed.
  int motion(int cursor_x, int cursor_y);
  // Release; returns 1 when the toggle took it.
  int release();
  void reset();

  GX_ListBox *listbox;
  GX_ListBoxItem *item;
  int value;
  int x, y;
  int state;
};

class GX_ListBox : public GX_SubWindow {
 public:
  GX_ListBox(int x, int y, int w, int h, int display_format,
             ArrayList<GX_ListBoxItem *> *data = 0, char **column_titles = 0,
             int *column_widths = 0, int columns = 1, int yposition = 0,
             int popup = 0, int selection_mode = LISTBOX_SINGLE,
             int icon_position = ICON_LEFT, int allow_drag = 0);
  virtual ~GX_ListBox();

  int get_w() override;
  int get_h() override;
  int repeat_event(int64_t duration) override;
  int focus_out_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int keypress_event() override;
  int translation_event() override;
  int drag_start_event() override;
  int drag_motion_event() override;
  int drag_stop_event() override;
  int activate() override;
  int deactivate() override;
  int initialize() override;

  // Hooks for programs.
  virtual int selection_changed();
  virtual int handle_event();
  virtual int column_resize_event();
  virtual int draw_background();
  virtual int sort_order_event();
  virtual int move_column_event();
  virtual int evaluate_query(int row, char *query);

  int set_columns(char **column_titles, int *column_widths, int columns);
  int update(ArrayList<GX_ListBoxItem *> *data, char **column_titles,
             int *column_widths, int columns, int xposition = 0,
             int yposition = 0, int highlighted_number = -1,
             int recalc_positions = 0, int draw = 1);
  int update_format(int display_format, int redraw);
  int set_master_column(int value, int redraw);
  int set_search_column(int value);
  int set_sort_column(int value, int redraw = 0);
  int set_sort_order(int value, int redraw = 0);
  int set_justify(int value) { return justify = value; }
  int set_allow_drag_column(int value) { return allow_drag_column = value; }
  int set_process_drag(int value) { return process_drag = value; }
  int set_drag_scroll(int value) { return drag_scroll = value; }
  int set_selection_mode(int mode) { return selection_mode = mode; }
  int get_sort_column() { return sort_column; }
  int get_sort_order() { return sort_order; }
  int get_display_mode() { return display_format; }
  int get_format() { return display_format; }
  int get_yposition() { return yposition; }
  int get_xposition() { return xposition; }
  int get_highlighted_item() { return highlighted_item; }
  int get_from_column() { return dragged_title; }
  int get_to_column() { return highlighted_title; }
  GX_Pixmap *get_bg_surface() { return bg_surface; }
  GX_DragWindow *get_drag_popup() { return drag_popup; }
  int get_view_h() { return view_h; }
  int get_view_w() { return view_w; }
  int get_title_h() { return title_h; }
  GX_WindowBase *get_gui() { return gui; }

  int set_xposition(int position);
  int set_yposition(int position, int draw_items = 1);
  int get_item_x(GX_ListBoxItem *item);
  int get_item_y(GX_ListBoxItem *item);
  int get_item_w(GX_ListBoxItem *item);
  int get_item_h(GX_ListBoxItem *item);
  int get_column_offset(int column);
  int get_column_width(int column, int clamp_right = 0);
  int reposition_window(int x, int y, int w = -1, int h = -1);
  int center_selection();
  int reposition_item(ArrayList<GX_ListBoxItem *> *data, int item_number, int x,
                      int y);
  int expand_item(GX_ListBoxItem *item, int expand);
  int enable();
  int disable();
  int move_vertical(int pixels) { return 0; }
  int move_horizontal(int pixels) { return 0; }
  void dump();

  // Selection over the tree; rows are numbered depth first in display
  // order, counting collapsed rows too.
  GX_ListBoxItem *get_selection(int column, int selection_number);
  int get_selection_number(int column, int selection_number);
  int get_total_items();
  void set_all_selected(ArrayList<GX_ListBoxItem *> *data, int value);
  void set_selected(ArrayList<GX_ListBoxItem *> *data, int item_number,
                    int value);
  int update_selection(ArrayList<GX_ListBoxItem *> *data, int item_number);
  void toggle_item_selection(ArrayList<GX_ListBoxItem *> *data,
                             int item_number);
  void select_range(ArrayList<GX_ListBoxItem *> *data, int start, int end);
  void promote_selections(ArrayList<GX_ListBoxItem *> *data, int old_value,
                          int new_value);
  int get_first_selection(ArrayList<GX_ListBoxItem *> *data);
  int get_last_selection(ArrayList<GX_ListBoxItem *> *data);
  GX_ListBoxItem *index_to_item(ArrayList<GX_ListBoxItem *> *data, int number,
                                int column);
  int item_to_index(ArrayList<GX_ListBoxItem *> *data, GX_ListBoxItem *item);
  int get_cursor_item(ArrayList<GX_ListBoxItem *> *data, int cursor_x,
                      int cursor_y, GX_ListBoxItem **item_return = 0);
  int deactivate_selection();
  int reset_query();
  // Type-ahead search over the top-level rows; 1 when the selection
  // changed.
  int query_list();
  // Moves the selection ROWS rows forward or back through the shown rows.
  int select_next(int rows);
  int select_previous(int rows);
  // Takes the selected rows out and puts them, in order, where the row
  // numbered DESTINATION is once they are gone; -1 appends them.
  void move_selection(int destination);

  int draw_items(int flash);
  int draw_button();
  void draw_titles(int flash);
  void draw_border(int flash);
  int calculate_item_coords();
  int clamp_positions();
  int update_scrollbars();
  int get_scrollbars();

  ArrayList<GX_ListBoxItem *> *data;
  int is_popup;
  int popup_w, popup_h;
  int yposition, xposition;
  int selection_mode;
  int display_format;
  int icon_position;
  GX_ListBoxXScroll *xscrollbar;
  GX_ListBoxYScroll *yscrollbar;
  ArrayList<GX_ListBoxToggle *> expanders;
  char query[LISTBOX_QUERY];
  GX_WindowBase *gui;
  char **column_titles;
  int *column_width;
  int default_column_width[1];
  int columns;
  int master_column;
  int search_column;
  int view_h, view_w;
  int title_h;
  int items_w, items_h;
  int new_value;
  int need_xscroll, need_yscroll;
  int process_drag;
  int allow_drag;
  int drag_scroll;
  int allow_drag_column;
  GX_Pixmap *button_images[4];
  GX_Pixmap *toggle_images[5];
  GX_Pixmap *bg_surface;
  VFrame *drag_icon, *drag_column_icon;
  GX_Pixmap *bg_pixmap;
  GX_Pixmap *column_bg[3];
  GX_Pixmap *column_sort_up, *column_sort_dn;
  int sort_column, sort_order;
  int current_operation;
  int button_highlighted, disabled;
  int list_highlighted;
  int highlighted_item;
  GX_ListBoxItem *highlighted_ptr;
  int highlighted_title, highlighted_division;
  int dragged_title;
  int selection_start, selection_end, selection_center;
  int selection_number, selection_number1, selection_number2;
  int active;
  int button_releases;
  int rect_x1, rect_y1, rect_x2, rect_y2;
  GX_DragWindow *drag_popup;
  int justify;

 private:
  // Starts the scroll repeat when the pointer is past the view while
  // selecting; the repeat scrolls by the overshoot.
  void check_scroll_repeat(int cursor_x, int cursor_y);
  void stop_scroll_repeat();
  int scroll_overshoot(int cursor_x, int cursor_y, int &dx, int &dy);
  int scroll_repeating;
  void set_autoplacement(ArrayList<GX_ListBoxItem *> *data, int do_icons,
                         int do_text);
  void draw_text_column(ArrayList<GX_ListBoxItem *> *data, int column,
                        int indent, int &toggle_number);
  void draw_icon_item(GX_ListBoxItem *item);
  int get_item_highlight(ArrayList<GX_ListBoxItem *> *data, int column,
                         int row);
  int get_item_color(ArrayList<GX_ListBoxItem *> *data, int column, int row);
  void expand_selection(int row);
  int test_column_divisions(int cursor_x, int cursor_y);
  int test_column_titles(int cursor_x, int cursor_y);
  int test_expanders(int cursor_x, int cursor_y);
  void center_item(GX_ListBoxItem *item);
  void update_rubber_band();
  void draw_rectangle_band();
  int popup_cursor_x();
  int popup_cursor_y();
  void close_popup();
};

#endif
