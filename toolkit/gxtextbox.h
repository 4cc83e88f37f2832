// The text entry: one editable byte string of up to 2047 bytes in one or
// more rows (broken only at newlines), a blinking cursor, a selection made
// with keys or the mouse, the PRIMARY and CLIPBOARD selections, Tab travel,
// optional entry masks such as time codes and number formatting.
#ifndef TOOLKIT_GXTEXTBOX_H
#define TOOLKIT_GXTEXTBOX_H

#include <stdint.h>
#include <array>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class Timer;

class GX_TextBox : public GX_SubWindow {
 public:
  GX_TextBox(int x, int y, int w, int rows, const char *text,
             int has_border = 1, int font = MEDIUMFONT);
  GX_TextBox(int x, int y, int w, int rows, int text, int has_border = 1,
             int font = MEDIUMFONT);
  GX_TextBox(int x, int y, int w, int rows, int64_t text, int has_border = 1,
             int font = MEDIUMFONT);
  GX_TextBox(int x, int y, int w, int rows, float text, int has_border = 1,
             int font = MEDIUMFONT, int precision = 4);
  virtual ~GX_TextBox();

  int repeat_event(int64_t duration) override;
  int focus_in_event() override;
  int focus_out_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int keypress_event() override;
  int uses_text() override;
  int activate() override;
  int deactivate() override;
  int initialize() override;
  // Called after every change the user makes.
  virtual int handle_event();
  // Called when the text scrolled inside the box.
  virtual int motion_event();

  static int calculate_h(GX_WindowBase *window, int font, int has_border,
                         int rows);
  static int calculate_row_h(int rows, GX_WindowBase *window, int has_border,
                             int font);
  static int pixels_to_rows(GX_WindowBase *window, int font, int pixels);

  const char *get_text() { return text; }
  // The program's changes: no handle_event, no mask.
  int update(const char *text);
  int update(int value) { return update((int64_t)value); }
  int update(int64_t value);
  int update(float value);
  int set_precision(int precision);
  // The mask is the caller's and must outlive the box.
  int set_separators(const char *separators);
  int set_keypress_draw(int value);
  int get_last_keypress() { return last_keypress; }
  int get_enabled() { return enabled; }
  int get_ibeam_letter() { return ibeam_letter; }
  int get_text_rows();
  int get_text_row();
  int set_text_row(int row);
  int get_row_h(int rows);

  int set_selection(int start, int end, int ibeam);
  int select_whole_text(int select);
  int set_ibeam_letter(int position, int redraw = 1);

  int enable();
  int disable();
  int reposition_window(int x, int y, int w = -1, int rows = -1);
  int cycle_textboxes(int amount);
  int draw();

  // Editing steps, usable by derived boxes.
  int insert_text(const char *string, int length = -1);
  void delete_selection(int start, int end, int text_len);
  void select_word(int &start, int &end, int letter);
  int get_cursor_letter(int x, int y);
  void get_ibeam_position(int &x, int &y);
  void find_ibeam(int send_notification);
  void copy_selection(int clipboard_num);
  void paste_selection(int clipboard_num);

  char text[GX_WIDGET_TEXT];
  int rows;
  int has_border;
  int font;
  int ibeam_letter;
  int selection_start, selection_end;
  int anchor_start, anchor_end;
  int drag_letters, drag_words;
  int text_x, text_y;
  int ibeam_x, ibeam_y;
  int text_ascent, text_descent, text_height;
  int left_margin, right_margin, top_margin, bottom_margin;
  int highlighted;
  int background, background_hi, current_background;
  int active;
  int enabled;
  int precision;
  int keypress_draw;
  int last_keypress;
  const char *separators;
  Timer *edit_timer;

 private:
  void init_fields(int rows, int has_border, int font);
  void apply_mask(int ibeam_adjust);
  void draw_cursor();
  void draw_border();
  int default_keypress();
  // Collapses or extends the selection after the cursor moved from OLD.
  void move_selection(int old_position);
  int end_move();
  int end_edit();
  int text_len();
  // POSITION moved to the nearest place inside a text of LENGTH letters.
  static int inside_text(int position, int length);
  // The cursor, the selection ends and their anchors: every position into
  // the text that an edit must move with it.
  std::array<int *, 5> text_positions();
};

#endif
