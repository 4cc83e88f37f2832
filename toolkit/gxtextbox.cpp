/*
 * Implements an editable text box with one or more rows, a cursor, a selection and an optional
 * mask of separators. The text lives in a fixed buffer, and the cursor, selection and drag anchors
 * are byte indexes into it that every edit must keep inside the text. Mouse and key events change
 * these indexes or go through insert_text and delete_selection, which reapply the mask; then
 * find_ibeam scrolls the view and draw repaints the box. text_x and text_y hold the scrolling as
 * the position of the text's first letter in the window. User edits end in handle_event, which
 * derived boxes override, whereas update changes the text without calling it.
 */
#include "toolkit/gxtextbox.h"

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "base/timer.h"
#include "toolkit/gxclipboard.h"
#include "toolkit/gxresources.h"

// Colour of the text of a disabled box.
static const int disabled_text = 0xafafaf;
// The longest text a box holds.
static const int max_text = GX_WIDGET_TEXT - 1;

// The cast matters: isalnum is undefined for negative values, which bytes above 127 can be as
// plain char.
static int is_word_letter(char c) { return isalnum((unsigned char)c); }

// The height is passed as 0, because initialize works it out from the rows and the font.
GX_TextBox::GX_TextBox(int x, int y, int w, int rows, const char *text,
                       int has_border, int font)
    : GX_SubWindow(x, y, w, 0, -1) {
  init_fields(rows, has_border, font);
  gx_copy_text(this->text, sizeof(this->text), text);
}

GX_TextBox::GX_TextBox(int x, int y, int w, int rows, int text, int has_border,
                       int font)
    : GX_SubWindow(x, y, w, 0, -1) {
  init_fields(rows, has_border, font);
  snprintf(this->text, sizeof(this->text), "%d", text);
}

GX_TextBox::GX_TextBox(int x, int y, int w, int rows, int64_t text,
                       int has_border, int font)
    : GX_SubWindow(x, y, w, 0, -1) {
  init_fields(rows, has_border, font);
  snprintf(this->text, sizeof(this->text), "%" PRId64, text);
}

GX_TextBox::GX_TextBox(int x, int y, int w, int rows, float text,
                       int has_border, int font, int precision)
    : GX_SubWindow(x, y, w, 0, -1) {
  init_fields(rows, has_border, font);
  // Has to follow init_fields, which sets 4. It is kept for update(float), so later values look
  // like the first: with 2, the value 1.5 shows as 1.50.
  this->precision = precision;
  snprintf(this->text, sizeof(this->text), "%0.*f", precision, text);
}

void GX_TextBox::init_fields(int rows, int has_border, int font) {
  clips_text = 1;
  text[0] = 0;
  // Zero or negative counts become one row, so the height worked out later is that of at least one
  // line.
  this->rows = rows > 0 ? rows : 1;
  this->has_border = has_border;
  this->font = font;
  ibeam_letter = 0;
  selection_start = selection_end = 0;
  anchor_start = anchor_end = 0;
  drag_letters = drag_words = 0;
  text_x = text_y = 0;
  ibeam_x = ibeam_y = 0;
  text_ascent = text_descent = text_height = 0;
  // The two vertical margins add up to 4 with a border and 0 without, the same amounts that
  // calculate_h and initialize add to the rows.
  if (has_border) {
    left_margin = right_margin = 4;
    top_margin = bottom_margin = 2;
  } else {
    left_margin = right_margin = 2;
    top_margin = bottom_margin = 0;
  }
  highlighted = 0;
  background = background_hi = current_background = 0;
  active = 0;
  enabled = 1;
  precision = 4;
  keypress_draw = 1;
  last_keypress = 0;
  separators = 0;
  edit_timer = 0;
}

GX_TextBox::~GX_TextBox() {
  // Undoes the set_repeat of activate when the box is destroyed while still active.
  if (active && top_level) unset_repeat(get_resources()->blink_rate);
  delete edit_timer;
}

int GX_TextBox::text_len() { return (int)strlen(text); }

// ------------------------------------------------------------------ sizes

int GX_TextBox::calculate_h(GX_WindowBase *window, int font, int has_border,
                            int rows) {
  // Must agree with initialize, which adds 1 to the ascent and 1 to the descent, hence the 2 here.
  // With ascent 12, descent 3, a border and 2 rows this is 4 + 2 * 17 = 38.
  return (has_border ? 4 : 0) + rows * (window->get_text_ascent(font) +
                                        window->get_text_descent(font) + 2);
}

int GX_TextBox::calculate_row_h(int rows, GX_WindowBase *window, int has_border,
                                int font) {
  return calculate_h(window, font, has_border, rows);
}

// Turns a height back into whole rows, rounding down, and takes off the 4 pixels of a border in
// every case. With 17 pixel rows, 38 and 50 pixels both give 2.
int GX_TextBox::pixels_to_rows(GX_WindowBase *window, int font, int pixels) {
  return (pixels - 4) /
         (window->get_text_ascent(font) + window->get_text_descent(font) + 2);
}

// Uses the measured text_height, so it gives the right height from initialize on; before that
// calculate_h serves.
int GX_TextBox::get_row_h(int rows) {
  return top_margin + bottom_margin + rows * text_height;
}

int GX_TextBox::initialize() {
  if (!edit_timer) edit_timer = new Timer;
  edit_timer->update();
  // The font is measured first: the height, the cursor's place and the window created below all
  // depend on it.
  text_ascent = get_text_ascent(font) + 1;
  text_descent = get_text_descent(font) + 1;
  text_height = text_ascent + text_descent;
  // Editing starts with the cursor behind the last letter.
  ibeam_letter = text_len();
  h = (has_border ? 4 : 0) + rows * text_height;
  text_x = left_margin;
  text_y = top_margin;
  // Scrolls a long text to its end without calling motion_event, as the window does not exist yet.
  find_ibeam(0);
  GX_SubWindow::initialize();
  GX_Resources *resources = get_resources();
  if (has_border) {
    background = resources->text_background;
    background_hi = resources->text_background_hi;
  } else {
    // Without a border the box takes its parent's colour and blends in with it.
    background = parent_window->get_bg_color();
    background_hi = resources->text_background_noborder_hi;
  }
  draw();
  set_cursor(IBEAM_CURSOR);
  return 0;
}

// ------------------------------------------------------------------- rows

// Calls ROW(index, start, end) for every row of TEXT, END being the index
// of the newline or the NUL that ends it; stops when ROW returns false.
template <class F>
static void for_each_row(const char *text, F row) {
  // A newline at the end opens one more, empty row: "ab\n" gives (0, 0, 2) and then (1, 3, 3). An
  // empty text still gives one row, (0, 0, 0).
  int index = 0, start = 0;
  for (int i = 0;; i++) {
    if (text[i] == '\n' || text[i] == 0) {
      if (!row(index, start, i)) return;
      if (text[i] == 0) return;
      index++;
      start = i + 1;
    }
  }
}

// Counts as for_each_row does: one row for an empty text and one more for each newline.
int GX_TextBox::get_text_rows() {
  int result = 1;
  for (const char *p = text; *p; p++)
    if (*p == '\n') result++;
  return result;
}

int GX_TextBox::get_text_row() {
  // text_y falls below top_margin as the text scrolls up. With margin 2, row height 17 and text_y
  // -32 the first visible row is (2 + 32) / 17 = 2. Before the font is measured the answer is 0.
  return text_height ? (top_margin - text_y) / text_height : 0;
}

int GX_TextBox::set_text_row(int row) {
  // The reverse of get_text_row. The cursor stays where it is, even if that leaves it out of view.
  text_y = top_margin - row * text_height;
  draw();
  return 0;
}

void GX_TextBox::get_ibeam_position(int &x, int &y) {
  x = y = 0;
  for_each_row(text, [&](int index, int start, int end) {
    // A cursor on a newline belongs to the row that the newline ends. The result is relative to
    // text_x and text_y, so scrolling does not alter it.
    if (ibeam_letter < start || ibeam_letter > end) return true;
    x = get_single_text_width(font, text + start, ibeam_letter - start);
    y = index * text_height;
    return false;
  });
}

void GX_TextBox::find_ibeam(int send_notification) {
  // Nothing to place before the font is known.
  if (text_height <= 0) return;
  int x, y;
  get_ibeam_position(x, y);
  int old_x = text_x, old_y = text_y;
  // When the cursor nears the right edge, the text jumps so far that the cursor lands about a
  // quarter of the width from it. With w 200, margins of 4, text_x 4 and x 190, text_x becomes -36
  // and the cursor stands at 154.
  if (text_x + left_margin + x >= w - right_margin - 2) {
    text_x = w + left_margin - x - w / 4;
    if (text_x > left_margin) text_x = left_margin;
  } else if (text_x + x < 0) {
    // A cursor off the left edge is brought a quarter of the width inside. The cap keeps the start
    // of the text from being pulled away from the margin.
    text_x = left_margin + w / 4 - x;
    if (text_x > left_margin) text_x = left_margin;
  }
  // Scrolls while the cursor's row does not fit above the bottom margin.
  while (text_y + y > h - text_height - bottom_margin) text_y -= text_height;
  // Scrolls back by whole rows for a cursor above the view, stopping once the first row is at the
  // margin.
  while (text_y + y < top_margin) {
    text_y += text_height;
    if (text_y >= top_margin) {
      text_y = top_margin;
      break;
    }
  }
  // Tells a derived box about scrolling, and just when the view has really moved.
  if (send_notification && (text_x != old_x || text_y != old_y)) motion_event();
}

// Turns a point in the window into an index in the text: above the text gives 0, right of a row
// gives that row's end, below the last row gives the text's length.
int GX_TextBox::get_cursor_letter(int x, int y) {
  int length = text_len();
  if (!length || y < text_y) return 0;
  int result = -1;
  for_each_row(text, [&](int index, int start, int end) {
    int top = text_y + index * text_height;
    if (y < top || y >= top + text_height) return true;
    result = end;
    for (int n = 0; n <= end - start; n++) {
      // The first prefix that reaches beyond the point ends with the letter under it, so the
      // result is one less. With letters 10 wide, text_x 4 and x 17, n stops at 2 and the result
      // is start + 1.
      if (x < text_x + get_single_text_width(font, text + start, n)) {
        result = start + n - 1;
        break;
      }
    }
    return false;
  });
  // Below the last row.
  if (result == -1 && y >= text_y) result = length;
  if (result < 0) result = 0;
  if (result > length) result = length;
  return result;
}

// ---------------------------------------------------------------- drawing

int GX_TextBox::draw() {
  // Lets the setters that end in a draw be called while there is no window.
  if (!win) return 0;
  GX_Resources *resources = get_resources();
  int fill = has_border ? background : highlighted ? background_hi : background;
  set_color(fill);
  draw_box(0, 0, w, h);
  current_background = fill;
  set_font(font);

  // The selection is shown in the strong colour while keys would go to this box, which is why
  // focus changes redraw it.
  int selection_color = active && enabled && get_has_focus()
                            ? resources->text_highlight
                            : resources->text_inactive_highlight;
  int found_ibeam = 0;
  for_each_row(text, [&](int index, int start, int end) {
    int y = text_y + index * text_height;
    // Rows below the window end the walk. Rows above it are skipped but still walked, since their
    // count gives the later rows their place.
    if (y >= h) return false;
    if (y > top_margin - text_height && y < h - bottom_margin) {
      if (selection_end > selection_start && start < selection_end &&
          selection_start < end) {
        // The defaults stand for a selection that runs on past this row. In "ab\ncd" with 1 to 4
        // selected, the first row is filled from behind the a to x2 = w, the second from 0 to
        // behind the c.
        int x1 = 0, x2 = w;
        if (selection_start >= start)
          x1 = get_single_text_width(font, text + start,
                                     selection_start - start);
        if (selection_end <= end)
          x2 = get_single_text_width(font, text + start, selection_end - start);
        set_color(selection_color);
        draw_box(text_x + x1, y, x2 - x1, text_height);
      }
      set_color(enabled ? resources->text_default : disabled_text);
      draw_text(text_x, y + text_ascent, text + start, end - start);
      if (ibeam_letter >= start && ibeam_letter <= end) {
        // Stored without the scrolling, which draw_cursor adds again.
        ibeam_y = y - text_y;
        ibeam_x =
            get_single_text_width(font, text + start, ibeam_letter - start);
        found_ibeam = 1;
      }
    }
    return true;
  });
  // The cursor's row is scrolled out of view, so there is no place to keep.
  if (!found_ibeam) ibeam_x = ibeam_y = 0;

  // Comes after the text, because the cursor inverts the pixels it finds there.
  if (active) draw_cursor();

  set_color(current_background);
  // Scrolled text may run into the side margins. Painting them afterwards covers it, and the
  // border has to come last or this would erase it.
  draw_box(0, 0, left_margin, h);
  draw_box(w - right_margin, 0, right_margin, h);
  draw_border();
  flash();
  flush();
  return 0;
}

// Drawn by exclusive or: a second draw erases it.
void GX_TextBox::draw_cursor() {
  set_color(0xffffff);
  set_inverse();
  draw_box(text_x + ibeam_x, text_y + ibeam_y, 2, text_height);
  // Back to plain drawing, or the boxes painted next would be inverted as well.
  set_opaque();
}

void GX_TextBox::draw_border() {
  if (!has_border) return;
  GX_Resources *r = get_resources();
  if (highlighted)
    draw_3d_border(0, 0, w, h, r->button_shadow, r->button_uphighlighted,
                   r->button_highlighted, r->button_light);
  else
    draw_3d_border(0, 0, w, h, r->text_border1, r->text_border2,
                   r->text_border3, r->text_border4);
}

// ------------------------------------------------------------- the value

int GX_TextBox::update(const char *new_text) {
  if (!new_text) new_text = "";
  // Cutting the new text to the buffer's size first makes the comparison fair: an overlong text
  // that was already cut to the same letters causes no redraw.
  char copy[GX_WIDGET_TEXT];
  gx_copy_text(copy, sizeof(copy), new_text);
  if (!strcmp(copy, text)) return 0;
  strcpy(text, copy);
  int length = text_len();
  // A shorter text can leave these positions beyond its end, so they are pulled back before
  // drawing. Neither the mask nor the scrolling is applied here.
  if (selection_start > length) selection_start = length;
  if (selection_end > length) selection_end = length;
  if (ibeam_letter > length) ibeam_letter = length;
  draw();
  return 0;
}

int GX_TextBox::update(int64_t value) {
  // The longest 64 bit number takes 20 characters with its sign, so 32 bytes are enough.
  char string[32];
  snprintf(string, sizeof(string), "%" PRId64, value);
  return update(string);
}

int GX_TextBox::update(float value) {
  char string[GX_WIDGET_TEXT];
  snprintf(string, sizeof(string), "%0.*f", precision, value);
  return update(string);
}

int GX_TextBox::set_precision(int precision) {
  this->precision = precision;
  return 0;
}

int GX_TextBox::set_separators(const char *separators) {
  // Keeps the pointer and not a copy, so the string must outlive the box. It takes effect at the
  // next edit; 0 turns the mask off.
  this->separators = separators;
  return 0;
}

int GX_TextBox::set_keypress_draw(int value) {
  // With 0, select_whole_text, end_move and end_edit leave the drawing to someone else;
  // default_keypress draws regardless.
  keypress_draw = value;
  return 0;
}

int GX_TextBox::set_selection(int start, int end, int ibeam) {
  // Whatever the caller asks, the positions stay inside the text.
  int length = text_len();
  start = inside_text(start, length);
  end = inside_text(end, length);
  // The ends may come in either order: 7 and 3 select 3 to 7. The rest of the code relies on start
  // not exceeding end.
  selection_start = start < end ? start : end;
  selection_end = start < end ? end : start;
  ibeam_letter = inside_text(ibeam, length);
  draw();
  return 0;
}

// 1 selects everything and puts the cursor at the start, -1 selects nothing and puts it at the
// end. Other values change nothing and just report the length of the selection.
int GX_TextBox::select_whole_text(int select) {
  int length = text_len();
  if (select == 1) {
    selection_start = 0;
    selection_end = length;
    ibeam_letter = 0;
  } else if (select == -1) {
    selection_start = selection_end = ibeam_letter = length;
  } else {
    return selection_end - selection_start;
  }
  drag_letters = drag_words = 0;
  find_ibeam(1);
  if (keypress_draw) draw();
  return selection_end - selection_start;
}

int GX_TextBox::set_ibeam_letter(int position, int redraw) {
  ibeam_letter = inside_text(position, text_len());
  if (redraw) draw();
  return 0;
}

// ---------------------------------------------------------------- editing

int GX_TextBox::insert_text(const char *string, int length) {
  // Inserted text replaces the selection. It is removed first so that the room it frees counts
  // towards what fits below.
  if (selection_end > selection_start) {
    delete_selection(selection_start, selection_end, text_len());
    ibeam_letter = selection_end = selection_start;
    anchor_start = anchor_end = selection_start;
  }
  if (!string) string = "";
  if (length < 0) length = (int)strlen(string);
  int old_length = text_len();
  ibeam_letter = inside_text(ibeam_letter, old_length);
  // What does not fit is cut, at a character boundary.
  length = (int)gx_utf8_fit(string, length, max_text - old_length);
  // Opens a gap at the cursor; the + 1 takes the closing NUL along. As the text moves before the
  // copy, string must not point into it.
  memmove(text + ibeam_letter + length, text + ibeam_letter,
          old_length - ibeam_letter + 1);
  memcpy(text + ibeam_letter, string, length);
  ibeam_letter += length;
  // With 1 the cursor is carried over separators that the mask removes or adds in front of it.
  apply_mask(1);
  return 0;
}

// The parameter hides the method text_len, hence the this-> further down. Out of range ends are
// cut, and an empty range leaves the text and the mask alone.
void GX_TextBox::delete_selection(int start, int end, int text_len) {
  if (start < 0) start = 0;
  if (end > text_len) end = text_len;
  if (end <= start) return;
  memmove(text + start, text + end, text_len - end + 1);
  // The cursor, the selection and its anchors keep their places in the
  // text: past the deleted letters they move back with the text after them,
  // inside them they go to where the letters were.
  int removed = end - start;
  for (int *position : text_positions()) {
    // Deleting 2 to 5 moves a position 7 to 4, while 3 and 5 both become 2 and 1 stays.
    if (*position > end)
      *position -= removed;
    else if (*position > start)
      *position = start;
  }
  // The positions have just been corrected, so the mask is told not to shift the cursor.
  apply_mask(0);
  // A mask may have changed the length: everything stays inside the text.
  int length = this->text_len();
  for (int *position : text_positions())
    *position = inside_text(*position, length);
  if (selection_start > selection_end) selection_start = selection_end;
}

int GX_TextBox::inside_text(int position, int length) {
  return position < 0 ? 0 : position > length ? length : position;
}

// Hands out pointers, so that the loops in delete_selection change the fields themselves.
std::array<int *, 5> GX_TextBox::text_positions() {
  return {&ibeam_letter, &selection_start, &selection_end, &anchor_start,
          &anchor_end};
}

// Rebuilds the text to fit the separators: everything but letters and digits is dropped, then the
// mask's separators go back in at their own indexes. With the mask "00:00:00", "12345" becomes
// "12:345", then "12:34:5", and is filled up to "12:34:50".
void GX_TextBox::apply_mask(int ibeam_adjust) {
  if (!separators) return;
  int mask_len = (int)strlen(separators);
  if (mask_len > max_text) mask_len = max_text;

  // The old cursor is kept for the comparison, because ibeam_letter itself moves back with each
  // character dropped in front of it.
  int length = 0, cursor = ibeam_letter;
  for (int i = 0; text[i]; i++) {
    if (is_word_letter(text[i]))
      text[length++] = text[i];
    else if (ibeam_adjust && i < cursor)
      ibeam_letter--;
  }
  text[length] = 0;

  for (int i = 0; i < mask_len; i++) {
    // A text shorter than the mask is filled up with the mask's own characters.
    if (i >= length) {
      text[length++] = separators[i];
      text[length] = 0;
    } else if (!is_word_letter(separators[i])) {
      // The last letter would be cut by the mask's length anyway.
      if (length == max_text) length--;
      memmove(text + i + 1, text + i, length - i);
      text[i] = separators[i];
      text[++length] = 0;
      // Typing 9 behind the 12 of "12:34:50" leaves the cursor at 3. The colon put back at index 2
      // moves it to 4, behind the 9 in "12:93:45".
      if (ibeam_adjust && i < ibeam_letter) ibeam_letter++;
    }
  }
  if (length > mask_len) text[mask_len] = 0;
  length = text_len();
  if (ibeam_letter > length) ibeam_letter = length;
}

// Selects the word at a letter along with one space behind it: letter 1 of "one two" gives 0 to 4.
// On a space the result is empty and lies behind it; on other characters it is empty at the
// letter.
void GX_TextBox::select_word(int &start, int &end, int letter) {
  int length = text_len();
  if (letter < 0) letter = 0;
  if (letter > length) letter = length;
  if (letter < length && is_word_letter(text[letter])) {
    start = end = letter;
    while (start > 0 && is_word_letter(text[start - 1])) start--;
    while (end < length && is_word_letter(text[end])) end++;
    if (end < length && text[end] == ' ') end++;
  } else if (letter < length && text[letter] == ' ') {
    start = end = letter + 1;
  } else {
    start = end = letter;
  }
  if (start > length) start = length;
  if (end > length) end = length;
}

void GX_TextBox::copy_selection(int clipboard_num) {
  int length = text_len();
  // An empty selection returns early, so that a plain click or drag back does not wipe the
  // clipboard.
  if (selection_start < 0 || selection_start >= length ||
      selection_end > length || selection_end <= selection_start)
    return;
  get_clipboard()->to_clipboard(text + selection_start,
                                selection_end - selection_start, clipboard_num);
}

void GX_TextBox::paste_selection(int clipboard_num) {
  // Another client's selection may be of any size: read a little more than
  // the box holds, so that the cut can keep whole characters.
  char buffer[GX_WIDGET_TEXT + 4];
  get_clipboard()->from_clipboard(buffer, sizeof(buffer) - 1, clipboard_num);
  // Leaves before insert_text, which would delete the selection even with nothing to insert.
  if (!buffer[0]) return;
  insert_text(buffer);
}

// ------------------------------------------------------------------- state

int GX_TextBox::activate() {
  // The blink timer is requested once per activation, to match the single unset_repeat in
  // deactivate or the destructor.
  if (!active) {
    active = 1;
    set_active_subwindow(this);
    set_repeat(get_resources()->blink_rate);
  }
  draw();
  return 0;
}

int GX_TextBox::deactivate() {
  if (active) {
    active = 0;
    unset_repeat(get_resources()->blink_rate);
  }
  draw();
  return 0;
}

int GX_TextBox::enable() {
  if (enabled) return 0;
  enabled = 1;
  draw();
  return 0;
}

int GX_TextBox::disable() {
  if (!enabled) return 0;
  // Done while the box is still enabled, so a disabled box is not left holding the cursor.
  if (active) top_level->deactivate();
  enabled = 0;
  draw();
  return 0;
}

// A negative width keeps the present one, and a row count of zero or less keeps both the rows and
// the height.
int GX_TextBox::reposition_window(int x, int y, int w, int rows) {
  int new_w = w < 0 ? this->w : w;
  int new_h = this->h;
  if (rows != -1 && rows > 0) {
    this->rows = rows;
    new_h = get_row_h(rows);
  }
  // Nothing is moved or redrawn when the geometry is already right.
  if (x != this->x || y != this->y || new_w != this->w || new_h != this->h) {
    gx_place_widget(this, x, y, new_w, new_h);
    draw();
  }
  return 0;
}

int GX_TextBox::cycle_textboxes(int amount) {
  top_level->cycle_textboxes(amount);
  return 0;
}

int GX_TextBox::uses_text() { return 1; }
// Called after the user's edits, and on Return in a box of one row; a derived class reads the new
// text here.
int GX_TextBox::handle_event() { return 0; }
// Called by find_ibeam when it has scrolled the text, so that a derived class can follow.
int GX_TextBox::motion_event() { return 0; }

// ------------------------------------------------------------------ events

int GX_TextBox::repeat_event(int64_t duration) {
  GX_Resources *resources = get_resources();
  if (duration == resources->tooltip_delay && tooltip_text[0] && highlighted) {
    show_tooltip(-1, -1);
    tooltip_done = 1;
    return 1;
  }
  if (duration == resources->blink_rate && active && get_has_focus()) {
    // Blinking pauses for one period after an edit, so the cursor stays visible while typing. Each
    // later call flips it.
    if (edit_timer->get_difference() >= resources->blink_rate) {
      draw_cursor();
      flash();
      flush();
    }
    return 1;
  }
  return 0;
}

int GX_TextBox::focus_in_event() {
  draw();
  return 1;
}

int GX_TextBox::focus_out_event() {
  draw();
  return 1;
}

int GX_TextBox::cursor_enter_event() {
  // A disabled box does not light up, nor does one the pointer has not entered.
  if (!is_event_win() || !enabled) return 0;
  tooltip_done = 0;
  if (!highlighted) {
    highlighted = 1;
    draw_border();
    flash();
  }
  return 0;
}

int GX_TextBox::cursor_leave_event() {
  if (highlighted) {
    highlighted = 0;
    draw_border();
    flash();
    hide_tooltip();
  }
  return 0;
}

int GX_TextBox::button_press_event() {
  int button = get_buttonpress();
  if ((button != 1 && button != 2) || !enabled) return 0;
  // A click elsewhere ends the editing here; 0 is returned since the click was not meant for this
  // box.
  if (!is_event_win()) {
    if (active) top_level->deactivate();
    return 0;
  }
  if (!active) {
    hide_tooltip();
    // Whatever was active gives up its state before this box takes over.
    top_level->deactivate();
    activate();
  }
  int letter = get_cursor_letter(get_cursor_x(), get_cursor_y());
  if (get_double_click()) {
    select_word(selection_start, selection_end, letter);
    drag_words = 1;
    drag_letters = 0;
    // The anchors hold the whole word, so a drag that follows extends the selection word by word
    // and keeps the first one selected.
    anchor_start = selection_start;
    anchor_end = selection_end;
    ibeam_letter = selection_end;
    copy_selection(PRIMARY_SELECTION);
  } else if (button == 2) {
    // The old selection is dropped before pasting, so the text goes in at the pointer and replaces
    // nothing.
    ibeam_letter = selection_start = selection_end = letter;
    anchor_start = anchor_end = letter;
    paste_selection(PRIMARY_SELECTION);
  } else {
    ibeam_letter = selection_start = selection_end = letter;
    anchor_start = anchor_end = letter;
    drag_letters = 1;
    drag_words = 0;
  }
  int length = text_len();
  if (ibeam_letter < 0) ibeam_letter = 0;
  if (ibeam_letter > length) ibeam_letter = length;
  draw();
  return 1;
}

int GX_TextBox::cursor_motion_event() {
  if (!active || (!drag_letters && !drag_words)) return 0;
  int letter = get_cursor_letter(get_cursor_x(), get_cursor_y());
  int start = letter, end = letter;
  if (drag_words) select_word(start, end, letter);
  // The selection grows from the anchor towards the pointer, and the cursor goes with the moving
  // end. From a click at 5, dragging to 2 selects 2 to 5 with the cursor at 2, and dragging to 8
  // selects 5 to 8.
  if (start <= anchor_start) {
    selection_start = start;
    selection_end = anchor_end;
    ibeam_letter = start;
  } else if (end >= anchor_end) {
    selection_start = anchor_start;
    selection_end = end;
    ibeam_letter = end;
  }
  copy_selection(PRIMARY_SELECTION);
  find_ibeam(1);
  draw();
  return 1;
}

int GX_TextBox::button_release_event() {
  if (!active) return 0;
  hide_tooltip();
  drag_letters = drag_words = 0;
  return 0;
}

// Adjusts the selection after ibeam_letter has moved away from old_position. Without shift it
// collapses to the cursor.
void GX_TextBox::move_selection(int old_position) {
  int q = ibeam_letter;
  if (!shift_down()) {
    selection_start = selection_end = q;
    return;
  }
  if (selection_start == selection_end) {
    selection_start = old_position < q ? old_position : q;
    selection_end = old_position < q ? q : old_position;
    return;
  }
  // The end where the cursor stood moves with it and the other stays. With 5 to 7 selected and the
  // cursor at 7, a move to 0 gives 5 to 0, which is then swapped to 0 to 5.
  if (selection_start == old_position)
    selection_start = q;
  else if (selection_end == old_position)
    selection_end = q;
  if (selection_start > selection_end) {
    int swap = selection_start;
    selection_start = selection_end;
    selection_end = swap;
  }
}

// Unlike end_edit it does not call handle_event, because the text has not changed.
int GX_TextBox::end_move() {
  find_ibeam(1);
  if (keypress_draw) draw();
  return 1;
}

int GX_TextBox::end_edit() {
  find_ibeam(1);
  if (keypress_draw) draw();
  // Restarts the pause in blinking that repeat_event measures.
  edit_timer->update();
  handle_event();
  return 1;
}

// Inserts what a key types: its text when that is longer than one byte,
// else a newline for Return or the low byte of the key code above 30.
int GX_TextBox::default_keypress() {
  char string[8];
  // At most 4 of the 8 bytes are filled below, so the zeros end the string.
  memset(string, 0, sizeof(string));
  int key = get_keypress();
  const char *key_text = top_level->key_text;
  // The key text is refreshed only for keys without a code of their own.
  int own_code = key >= 256 || key == RETURN || key == '_' || key == '~';
  int text_bytes = own_code ? 0 : (int)strnlen(key_text, 4);
  if (text_bytes > 1)
    memcpy(string, key_text, text_bytes);
  else if (key == RETURN)
    string[0] = '\n';
  else if (key > 30)
    string[0] = key & 0xff;
  insert_text(string);
  find_ibeam(1);
  draw();
  edit_timer->update();
  handle_event();
  return 1;
}

int GX_TextBox::keypress_event() {
  if (!active || !enabled) return 0;
  int key = get_keypress();
  last_keypress = key;
  int length = text_len();
  // Taken before any move, as move_selection needs to know which end of the selection the cursor
  // stood on.
  int old = ibeam_letter;

  // Moves: the new cursor by hit testing around the current one.
  auto move_to = [&](int position) {
    if (position < 0) position = 0;
    if (position > length) position = length;
    ibeam_letter = position;
    move_selection(old);
    return end_move();
  };
  // Finds the letter dy pixels above or below the cursor at the same horizontal place. Above the
  // first row this gives 0, below the last row the end of the text.
  auto hit = [&](int dy) {
    get_ibeam_position(ibeam_x, ibeam_y);
    return get_cursor_letter(text_x + ibeam_x, text_y + ibeam_y + dy);
  };
  auto row_bounds = [&](int &row_start, int &row_end) {
    row_start = 0;
    row_end = length;
    for_each_row(text, [&](int index, int start, int end) {
      if (ibeam_letter < start || ibeam_letter > end) return true;
      row_start = start;
      row_end = end;
      return false;
    });
  };
  auto delete_selected = [&]() {
    delete_selection(selection_start, selection_end, length);
    // The selection collapses to where the deleted text began.
    ibeam_letter = selection_end = selection_start;
  };

  switch (key) {
    case RETURN:
      // In a single row Return finishes the editing and reports it, where a taller box inserts a
      // newline.
      if (rows == 1) {
        top_level->deactivate();
        edit_timer->update();
        handle_event();
        return 0;
      }
      return default_keypress();
    case ESC:
      top_level->deactivate();
      return 0;
    case TAB:
      cycle_textboxes(1);
      return 1;
    case LEFTTAB:
      cycle_textboxes(-1);
      return 1;
    case LEFT: {
      int q = ibeam_letter;
      if (q > 0) {
        // One step is taken first even with ctrl, to get over the space before a word. In "one
        // two" ctrl moves from 7 to 4 and then to 0.
        q--;
        if (ctrl_down())
          while (q > 0 && is_word_letter(text[q - 1])) q--;
      }
      return move_to(q);
    }
    case RIGHT: {
      int q = ibeam_letter;
      if (q < length) {
        if (ctrl_down()) {
          while (q < length && is_word_letter(text[q])) q++;
          if (q < length) q++;
        } else {
          q++;
        }
      }
      return move_to(q);
    }
    case UP:
      return move_to(ibeam_letter > 0 ? hit(-text_height) : 0);
    case DOWN:
      return move_to(hit(text_height));
    // A page is the height of the box, so the point tested lies one full view above the cursor.
    case PGUP:
      return move_to(ibeam_letter > 0 ? hit(-h) : 0);
    case PGDN:
      return move_to(hit(h));
    case HOME: {
      int row_start, row_end;
      row_bounds(row_start, row_end);
      return move_to(row_start);
    }
    case END: {
      int row_start, row_end;
      row_bounds(row_start, row_end);
      return move_to(row_end);
    }
    case BACKSPACE:
      // A selection is deleted as a whole; the letter before the cursor goes when nothing is
      // selected.
      if (selection_end > selection_start) {
        delete_selected();
      } else if (ibeam_letter > 0) {
        // The cursor follows the text back over the deleted letter.
        delete_selection(ibeam_letter - 1, ibeam_letter, length);
      }
      return end_edit();
    case DELETE:
      if (selection_end > selection_start)
        delete_selected();
      else if (ibeam_letter < length)
        delete_selection(ibeam_letter, ibeam_letter + 1, length);
      return end_edit();
  }

  // Reached by keys that the switch above did not take, so ctrl with an arrow is already done.
  // Unlisted combinations return 0 here and do not type their letter.
  if (ctrl_down()) {
    switch (key) {
      case 'c':
      case 'C':
        if (selection_end <= selection_start) return 0;
        // The keyboard uses the secondary selection, so selecting with the mouse, which fills the
        // primary one, does not overwrite what was copied.
        copy_selection(SECONDARY_SELECTION);
        return 1;
      case 'v':
      case 'V':
        paste_selection(SECONDARY_SELECTION);
        return end_edit();
      case 'x':
      case 'X':
        if (selection_end > selection_start) {
          // Copied before it is deleted, since copy_selection reads straight from the text.
          copy_selection(SECONDARY_SELECTION);
          delete_selected();
        }
        return end_edit();
    }
    return 0;
  }
  return default_keypress();
}
