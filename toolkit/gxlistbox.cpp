/*
 * Draws and drives a list of text rows or icons, shown in place or in a popup opened by a button.
 * Rows live in lists supplied by the caller, one per column, and an item may carry a sublist of
 * the same shape. A full redraw goes through draw_items(), which places items, settles the scroll
 * bars and then paints. Pointer handling is a state machine on current_operation: a press picks
 * the operation, motion follows it, and a release or drop ends it. gui is the window drawn into
 * and is null while a popup is closed. Subclasses react through the hooks at the end.
 */
#include "toolkit/gxlistbox.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/vframe.h"
#include "toolkit/gxdragwindow.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxresources.h"

// The data of a list is an array of these, one per column; row i of the table is element i of
// each.
typedef ArrayList<GX_ListBoxItem *> ItemList;

// ------------------------------------------------------------ tree walks

namespace {

// One row met by a walk: the lists of its level, its index there, its row
// number and whether every parent is expanded.
struct Row {
  // Start of the level's column array, so that lists[c].values[index] is this row's item in column
  // c.
  ItemList *lists;
  int index;
  // Counts rows inside closed sublists too, so it can differ from the row's position on the
  // screen.
  int number;
  int shown;
};

// Calls F for every row depth first, in display order; F returns true to
// stop. Returns true when F stopped the walk.
bool walk(ItemList *data, int master, int &number, int shown,
          const std::function<bool(const Row &)> &f) {
  // A list without data counts as having no rows, which spares the callers a test of their own.
  if (!data) return false;
  ItemList &list = data[master];
  for (int i = 0; i < list.total; i++) {
    // The number is taken before it grows, and it is a reference shared by the recursion, so
    // children continue their parent's count. With A holding B and C, followed by D, the numbers
    // are A 0, B 1, C 2 and D 3. If A is closed, B and C keep their numbers but arrive with shown
    // 0.
    if (f(Row{data, i, number++, shown})) return true;
    GX_ListBoxItem *item = list.values[i];
    // A sublist with too few columns to include the master one is skipped, and its rows get no
    // numbers.
    if (item->sublist && item->columns > master &&
        walk(item->sublist, master, number, shown && item->expand, f))
      return true;
  }
  return false;
}

// Starts a walk at the top level, where no parent can hide a row, so shown begins as 1.
bool walk(ItemList *data, int master,
          const std::function<bool(const Row &)> &f) {
  int number = 0;
  return walk(data, master, number, 1, f);
}

// Every item of every column and level.
void each_item(ItemList *data, int columns,
               const std::function<void(GX_ListBoxItem *)> &f) {
  if (!data) return;
  for (int c = 0; c < columns; c++)
    for (int i = 0; i < data[c].total; i++) {
      GX_ListBoxItem *item = data[c].values[i];
      f(item);
      // The column count comes from the item here, since a sublist is an array with a length of
      // its own.
      if (item->sublist) each_item(item->sublist, item->columns, f);
    }
}

// Element I out of LIST without freeing it, and VALUE put in at I.
void remove_at(ItemList &list, int i) {
  // The caller must fetch the pointer first, because the slot is taken over by the next element.
  for (int j = i; j < list.total - 1; j++) list.values[j] = list.values[j + 1];
  list.total--;
}

void insert_at(ItemList &list, GX_ListBoxItem *value, int i) {
  // Appending first makes the list one longer; the shift then overwrites that copy. Putting V at 1
  // into A B C goes through A B C V, A B C C and A B B C to A V B C.
  list.append(value);
  for (int j = list.total - 1; j > i; j--) list.values[j] = list.values[j - 1];
  list.values[i] = value;
}

// Passes a missing resource image on as a null pixmap, which the drawing code tests for before
// use.
GX_Pixmap *alpha_pixmap(GX_WindowBase *parent, VFrame *frame) {
  return frame ? new GX_Pixmap(parent, frame, PIXMAP_ALPHA) : 0;
}

}  // namespace

// ------------------------------------------------------------ scroll bars

GX_ListBoxXScroll::GX_ListBoxXScroll(GX_ListBox *listbox)
    : GX_ScrollBar(0, 0, SCROLL_HORIZ, 10, listbox->items_w, listbox->xposition,
                   listbox->view_w) {
  // The base class has read items_w, xposition and view_w by now, so the list must have measured
  // its content before it makes a bar.
  this->listbox = listbox;
  bound_to = listbox;
}

// The redraw in set_xposition() runs get_scrollbars(), which clamps the value the bar gave.
int GX_ListBoxXScroll::handle_event() {
  listbox->set_xposition(get_value());
  return 1;
}

GX_ListBoxYScroll::GX_ListBoxYScroll(GX_ListBox *listbox)
    : GX_ScrollBar(0, 0, SCROLL_VERT, 10, listbox->items_h, listbox->yposition,
                   listbox->view_h) {
  this->listbox = listbox;
  bound_to = listbox;
}

int GX_ListBoxYScroll::handle_event() {
  listbox->set_yposition(get_value(), 1);
  return 1;
}

// ------------------------------------------------------------ expanders

GX_ListBoxToggle::GX_ListBoxToggle(GX_ListBox *listbox, GX_ListBoxItem *item,
                                   int x, int y) {
  this->listbox = listbox;
  this->item = item;
  this->x = x;
  this->y = y;
  value = item->get_expand();
  // States 0 and 2 are closed and open at rest, 1 and 4 the same two under the pointer, 3 is
  // pressed, and 5 is pressed with the pointer moved off.
  state = value ? 2 : 0;
}

void GX_ListBoxToggle::update(GX_ListBoxItem *item, int x, int y, int flash) {
  this->item = item;
  this->x = x;
  this->y = y;
  int expand = item->get_expand();
  // The toggle may have been handed another row since the last draw, or its row was opened or
  // closed. The state is swapped 0 with 2 and 1 with 4, so the hover look survives; a press, 3 or
  // 5, is left alone.
  if (expand != value) {
    if (state == 0)
      state = 2;
    else if (state == 2)
      state = 0;
    else if (state == 1)
      state = 4;
    else if (state == 4)
      state = 1;
    value = expand;
  }
  draw(flash);
}

void GX_ListBoxToggle::draw(int flash) {
  GX_WindowBase *gui = listbox->gui;
  if (!gui) return;
  // toggle_images has entries 0 to 4, so state 5 must not index it. It shows the image at rest
  // instead, because letting go off the toggle changes nothing.
  int image = state == 5 ? (value ? 2 : 0) : state;
  GX_Pixmap *pixmap = listbox->toggle_images[image];
  if (pixmap) gui->draw_pixmap(pixmap, x, y);
  if (flash) gui->flash(0);
}

int GX_ListBoxToggle::inside(int cursor_x, int cursor_y) {
  // Image 0 gives the hit area for all states, so without it the expanders can't be clicked.
  GX_Pixmap *pixmap = listbox->toggle_images[0];
  if (!pixmap) return 0;
  return cursor_x >= x && cursor_y >= y && cursor_x < x + pixmap->get_w() &&
         cursor_y < y + pixmap->get_h();
}

// Returns whether the state changed, which tells the list box if a redraw is due. States 3 and 5
// turn into each other as the pointer leaves and comes back, so a press is remembered until
// release().
int GX_ListBoxToggle::motion(int cursor_x, int cursor_y) {
  int in = inside(cursor_x, cursor_y);
  int old = state;
  switch (state) {
    case 0:
      if (in) state = 1;
      break;
    case 2:
      if (in) state = 4;
      break;
    case 1:
      if (!in) state = 0;
      break;
    case 4:
      if (!in) state = 2;
      break;
    case 3:
      if (!in) state = 5;
      break;
    case 5:
      if (in) state = 3;
      break;
  }
  return state != old;
}

int GX_ListBoxToggle::release() {
  if (state == 3) {
    // The pointer is still on the toggle, so the new state is a hover one: 1 after closing, 4
    // after opening. value is flipped before expand_item(), because the redraw in there calls
    // update(), which compares against it and would swap the state a second time. Nothing may
    // touch the toggle after expand_item(), since that redraw can give it to another row or drop
    // it.
    state = value ? 1 : 4;
    value = !value;
    listbox->expand_item(item, value);
    return 1;
  }
  // Let go outside the toggle: it returns to rest and the item stays as it was.
  if (state == 5) {
    state = value ? 2 : 0;
    draw(1);
    return 1;
  }
  return 0;
}

void GX_ListBoxToggle::reset() { state = value ? 2 : 0; }

// ------------------------------------------------------------ construction

GX_ListBox::GX_ListBox(int x, int y, int w, int h, int display_format,
                       ItemList *data, char **column_titles, int *column_widths,
                       int columns, int yposition, int popup,
                       int selection_mode, int icon_position, int allow_drag)
    : GX_SubWindow(x, y, w, h, -1) {
  clips_text = 1;
  // Kept by pointer and not freed here, so the caller's lists must stay alive until update()
  // replaces them or the list box goes.
  this->data = data;
  is_popup = popup;
  // The full size asked for, scroll bars included. The window's own w and h shrink when bars
  // appear, and these two are what the layout starts from.
  popup_w = w;
  popup_h = h;
  this->yposition = yposition;
  xposition = 0;
  this->selection_mode = selection_mode;
  this->display_format = display_format;
  this->icon_position = icon_position;
  this->allow_drag = allow_drag;
  xscrollbar = 0;
  yscrollbar = 0;
  query[0] = 0;
  gui = 0;
  // set_columns() below frees what these two point to, so they must be null before it runs.
  this->column_titles = 0;
  column_width = 0;
  default_column_width[0] = 5;
  this->columns = 1;
  master_column = 0;
  search_column = 0;
  view_h = view_w = title_h = 0;
  items_w = items_h = 0;
  new_value = 0;
  need_xscroll = need_yscroll = 0;
  process_drag = 1;
  drag_scroll = 1;
  allow_drag_column = 0;
  for (auto &p : button_images) p = 0;
  for (auto &p : toggle_images) p = 0;
  for (auto &p : column_bg) p = 0;
  bg_surface = 0;
  drag_icon = drag_column_icon = 0;
  bg_pixmap = 0;
  column_sort_up = column_sort_dn = 0;
  sort_column = -1;
  sort_order = 0;
  current_operation = LISTBOX_NO_OPERATION;
  button_highlighted = disabled = 0;
  list_highlighted = 0;
  highlighted_item = -1;
  highlighted_ptr = 0;
  highlighted_title = highlighted_division = -1;
  dragged_title = -1;
  selection_start = selection_end = selection_center = 0;
  selection_number = selection_number1 = selection_number2 = -1;
  active = 0;
  button_releases = 0;
  rect_x1 = rect_y1 = rect_x2 = rect_y2 = 0;
  drag_popup = 0;
  justify = 1;
  scroll_repeating = 0;
  if ((column_titles == 0) != (column_widths == 0))
    printf(
        "GX_ListBox::GX_ListBox either column_titles or column_widths == "
        "NULL but not both.\n");
  set_columns(column_titles, column_widths, columns);
  // The drawing code reads data[0] and loops over the columns, so there is at least one. A list
  // without titles has a single column of the default width.
  this->columns = std::max(1, this->columns);
  if (!this->column_titles) this->columns = 1;
}

GX_ListBox::~GX_ListBox() {
  // The repeat goes first, so that it can't fire into a list box that is being taken apart.
  stop_scroll_repeat();
  expanders.remove_all_objects();
  delete drag_popup;
  if (is_popup && gui) {
    // The bars are children of the popup window and have to go before it. Clearing the pointers
    // turns the second pair of deletes below into no-ops.
    delete xscrollbar;
    delete yscrollbar;
    xscrollbar = 0;
    yscrollbar = 0;
    delete gui;
    gui = 0;
  }
  // Outside popup mode the bars are the parent's children; deleting them
  // takes them out of its list.
  delete xscrollbar;
  delete yscrollbar;
  delete bg_surface;
  delete bg_pixmap;
  for (auto p : button_images) delete p;
  for (auto p : toggle_images) delete p;
  for (auto p : column_bg) delete p;
  delete column_sort_up;
  delete column_sort_dn;
  if (column_titles) {
    for (int i = 0; i < columns; i++) delete[] column_titles[i];
    delete[] column_titles;
  }
  delete[] column_width;
}

int GX_ListBox::initialize() {
  GX_Resources *resources = get_resources();
  if (is_popup) {
    for (int i = 0; i < 4; i++)
      button_images[i] =
          resources->listbox_button
              ? alpha_pixmap(parent_window, resources->listbox_button[i])
              : 0;
    // While closed, a popup list is just its button, so the subwindow takes the button's size.
    w = button_images[0] ? button_images[0]->get_w() : LISTBOX_POPUP_SIZE;
    h = button_images[0] ? button_images[0]->get_h() : LISTBOX_POPUP_SIZE;
    gui = 0;
  } else {
    gui = this;
  }
  for (int i = 0; i < 3; i++)
    column_bg[i] =
        resources->listbox_column
            ? alpha_pixmap(parent_window, resources->listbox_column[i])
            : 0;
  for (int i = 0; i < 5; i++)
    toggle_images[i] =
        resources->listbox_expand
            ? alpha_pixmap(parent_window, resources->listbox_expand[i])
            : 0;
  column_sort_up = alpha_pixmap(parent_window, resources->listbox_up);
  column_sort_dn = alpha_pixmap(parent_window, resources->listbox_dn);
  drag_icon = GX_Resources::type_to_icon[GX_ICON_UNKNOWN];
  drag_column_icon = GX_Resources::type_to_icon[GX_ICON_COLUMN];

  GX_SubWindow::initialize();
  // Passing our own title and width arrays back makes update() keep them. Drawing is off because
  // the background picture is loaded only after this.
  update(data, column_titles, column_width, columns, xposition, yposition,
         highlighted_item, 0, 0);
  // Has to exist before the first draw_items(): the background is composed when get_scrollbars()
  // makes bg_surface, and later redraws reuse that copy.
  if (resources->listbox_bg)
    bg_pixmap = new GX_Pixmap(this, resources->listbox_bg, PIXMAP_OPAQUE);
  draw_button();
  draw_items(0);
  flash(1);
  return 0;
}

// For a list shown in place, callers see the size asked for and not that of the window, which
// get_scrollbars() reduces to make room for the bars.
int GX_ListBox::get_w() { return is_popup ? LISTBOX_POPUP_SIZE : popup_w; }
int GX_ListBox::get_h() { return is_popup ? LISTBOX_POPUP_SIZE : popup_h; }

int GX_ListBox::set_columns(char **column_titles, int *column_widths,
                            int columns) {
  // Titles and widths come as a pair. A mismatch leaves the present columns untouched and returns
  // 1.
  if ((column_titles == 0) != (column_widths == 0)) {
    printf(
        "GX_ListBox::set_columns either column_titles or column_width == "
        "NULL but not both.\n");
    return 1;
  }
  // The new copies first: the caller may pass our own arrays back.
  char **titles = 0;
  int *widths = 0;
  if (column_titles) {
    titles = new char *[columns];
    widths = new int[columns];
    for (int i = 0; i < columns; i++) {
      // A null title is stored as an empty string, so drawing never meets a null one.
      const char *t = column_titles[i] ? column_titles[i] : "";
      titles[i] = new char[strlen(t) + 1];
      strcpy(titles[i], t);
      widths[i] = column_widths[i];
    }
  }
  if (this->column_titles) {
    for (int i = 0; i < this->columns; i++) delete[] this->column_titles[i];
    delete[] this->column_titles;
  }
  delete[] column_width;
  this->column_titles = titles;
  column_width = widths;
  // Without titles the count drops to 1, whatever was passed, as there are no widths for more.
  this->columns = titles ? columns : 1;
  return 0;
}

int GX_ListBox::update(ItemList *data, char **column_titles, int *column_widths,
                       int columns, int xposition, int yposition,
                       int highlighted_number, int recalc_positions, int draw) {
  // Compared by pointer: handing back the current arrays keeps them as they are, including widths
  // the user has dragged.
  if (column_titles != this->column_titles || column_widths != column_width)
    set_columns(column_titles, column_widths, columns);
  this->data = data;
  this->xposition = xposition;
  this->yposition = yposition;
  highlighted_item = highlighted_number;
  highlighted_ptr = index_to_item(data, highlighted_number, 0);
  // Without this the items keep their coordinates, and the next draw places only those whose own
  // flags ask for it.
  if (recalc_positions) set_autoplacement(data, 1, 1);
  // Default width: the widest first-column text plus 8.
  default_column_width[0] = 5;
  if (data && top_level) {
    for (int i = 0; i < data[0].total; i++) {
      int w = get_text_width(MEDIUMFONT, data[0].values[i]->get_text()) + 8;
      default_column_width[0] = std::max(default_column_width[0], w);
    }
  }
  if (draw && gui) {
    draw_background();
    draw_items(1);
    update_scrollbars();
  }
  return 0;
}

int GX_ListBox::update_format(int display_format, int redraw) {
  this->display_format = display_format;
  if (redraw && gui) draw_items(1);
  return 0;
}

int GX_ListBox::set_master_column(int value, int redraw) {
  master_column = value;
  if (redraw && gui) draw_items(1);
  return 0;
}

int GX_ListBox::set_search_column(int value) { return search_column = value; }

int GX_ListBox::set_sort_column(int value, int redraw) {
  sort_column = value;
  if (redraw && gui) draw_titles(1);
  return 0;
}

int GX_ListBox::set_sort_order(int value, int redraw) {
  sort_order = value;
  if (redraw && gui) draw_titles(1);
  return 0;
}

void GX_ListBox::set_autoplacement(ItemList *data, int do_icons, int do_text) {
  // Only raises flags. The coordinates change in the next calculate_item_coords(), which lowers
  // the flags of the items it places.
  each_item(data, columns, [&](GX_ListBoxItem *item) {
    if (do_icons) item->autoplace_icon = 1;
    if (do_text) item->autoplace_text = 1;
  });
}

int GX_ListBox::set_xposition(int position) {
  xposition = position;
  draw_items(1);
  return 0;
}

int GX_ListBox::set_yposition(int position, int draw) {
  yposition = position;
  if (draw) draw_items(1);
  return 0;
}

int GX_ListBox::reposition_window(int x, int y, int w, int h) {
  // A size of -1 keeps the present width or height.
  if (w != -1) popup_w = w;
  if (h != -1) popup_h = h;
  if (!is_popup) {
    // Must come first: it works out view_w and view_h for the new size. The window is those plus a
    // 2-pixel border on each side and the title bar, which leaves room for the scroll bars beside
    // it.
    get_scrollbars();
    GX_WindowBase::reposition_window(x, y, view_w + 4, view_h + title_h + 4);
  } else {
    GX_WindowBase::reposition_window(x, y);
  }
  draw_button();
  draw_items(1);
  return 0;
}

int GX_ListBox::enable() {
  disabled = 0;
  draw_button();
  return 0;
}

int GX_ListBox::disable() {
  disabled = 1;
  draw_button();
  return 0;
}

// ------------------------------------------------------------ metrics

int GX_ListBox::get_column_offset(int column) {
  int offset = 0;
  // Stops at the last column, so a number equal to columns or above gives the total width.
  for (int i = 0; i < column && i < columns; i++)
    offset += column_width ? column_width[i] : default_column_width[0];
  return offset;
}

int GX_ListBox::get_column_width(int column, int clamp_right) {
  int width = column_width ? column_width[column] : default_column_width[0];
  // Stretches the last column to the right end of the list, so that highlights and titles leave no
  // gap. With popup_w 200, no scrolling and an offset of 120, a last column 50 wide is reported as
  // 80.
  if (clamp_right && column == columns - 1)
    width = std::max(width, popup_w + xposition - get_column_offset(column));
  return width;
}

// Items store list coordinates; taking off the scroll position and adding the 2-pixel border gives
// window coordinates.
int GX_ListBox::get_item_x(GX_ListBoxItem *item) {
  int x = display_format == LISTBOX_TEXT ? item->text_x : item->icon_x;
  return x - xposition + 2;
}

// Like get_item_x(), with the title bar's height added, since rows begin below it. A row at 60
// under a title 20 high, scrolled by 30, is drawn at 52.
int GX_ListBox::get_item_y(GX_ListBoxItem *item) {
  int y = display_format == LISTBOX_TEXT ? item->text_y : item->icon_y;
  return y + title_h - yposition + 2;
}

namespace {

struct IconMasks {
  int ix, iy, iw, ih;  // icon mask
  int tx, ty, tw, th;  // caption mask
};

// Gives the two boxes of an item in window coordinates. Hit tests, highlighting and measuring
// share them, so they agree on what belongs to the item. Each box leaves a pixel of margin around
// its contents.
IconMasks icon_masks(GX_ListBox *list, GX_ListBoxItem *item) {
  IconMasks m;
  int text_h = list->get_text_height(MEDIUMFONT);
  m.ix = list->get_item_x(item);
  m.iy = list->get_item_y(item);
  m.iw = item->icon ? item->get_icon_w() + 2 : 2;
  m.ih = item->icon ? item->get_icon_h() + 2 : 2;
  if (list->icon_position == ICON_LEFT) {
    // The caption starts right of the icon box and the bottoms line up: ty plus th is iy plus the
    // icon height plus 2, which is where the box of an existing icon ends.
    m.tx = m.ix + item->get_icon_w() + 2;
    m.ty = m.iy + item->get_icon_h() - text_h;
  } else {
    m.tx = m.ix;
    // The caption box begins on the last pixel row of the icon box, so their borders overlap by
    // one. An icon 32 high with iy 10 has a box covering rows 10 to 43, and ty is 43.
    m.ty = m.iy + item->get_icon_h() + 1;
  }
  m.tw = list->get_text_width(MEDIUMFONT, item->get_text()) + 2;
  m.th = text_h + 2;
  return m;
}

bool in_box(int x, int y, int bx, int by, int bw, int bh) {
  return x >= bx && y >= by && x < bx + bw && y < by + bh;
}

}  // namespace

int GX_ListBox::get_item_w(GX_ListBoxItem *item) {
  if (display_format == LISTBOX_TEXT)
    return get_text_width(MEDIUMFONT, item->get_text()) + 8;
  IconMasks m = icon_masks(this, item);
  return icon_position == ICON_TOP ? std::max(m.iw, m.tw) : m.iw + m.tw;
}

int GX_ListBox::get_item_h(GX_ListBoxItem *item) {
  if (display_format == LISTBOX_TEXT) return get_text_height(MEDIUMFONT);
  IconMasks m = icon_masks(this, item);
  return icon_position == ICON_TOP ? m.ih + m.th : std::max(m.ih, m.th);
}

// ------------------------------------------------------------ placement

int GX_ListBox::calculate_item_coords() {
  // Placing needs the font, which the window brings.
  if (!data || !top_level) return 0;
  int text_h = get_text_height(MEDIUMFONT);
  // What the fixed items take.
  int lowest_text = 0;
  // Rows waiting for a place go below those that keep theirs, so the lowest bottom edge of the
  // fixed ones is where placing starts.
  each_item(data, columns, [&](GX_ListBoxItem *item) {
    if (!item->autoplace_text)
      lowest_text = std::max(lowest_text, item->text_y + text_h);
  });
  int icon_x = 0, right_edge = 0, bottom = 0;
  ItemList &master = data[master_column];
  // The same for icons: placing continues in the rightmost column in use, below the lowest of all
  // fixed icons and not just those of that column.
  for (int i = 0; i < master.total; i++) {
    GX_ListBoxItem *item = master.values[i];
    if (item->autoplace_icon) continue;
    icon_x = std::max(icon_x, item->icon_x);
    right_edge = std::max(right_edge, item->icon_x + get_item_w(item));
    bottom = std::max(bottom, item->icon_y + get_item_h(item));
  }

  // Icons fill a column down to the list's height, then start the next one
  // right of the widest so far.
  int x = icon_x, y = bottom;
  for (int i = 0; i < master.total; i++) {
    GX_ListBoxItem *item = master.values[i];
    if (!item->autoplace_icon) continue;
    int item_h = get_item_h(item);
    // In a list 100 high, icons 40 high land at 0 and 40; the third would end at 120, so it opens
    // a new column. The test for y above 0 keeps an item at the top of its column even if it is
    // taller than the list.
    if (y + item_h >= get_h() && y > 0) {
      x = right_edge;
      y = 0;
    }
    item->icon_x = x;
    item->icon_y = y;
    // Lowered so that later redraws leave the icon where it is, or where the user has dropped it.
    item->autoplace_icon = 0;
    y += item_h;
    right_edge = std::max(right_edge, x + get_item_w(item));
  }

  // Text rows depth first through expanded sublists.
  int row_y = lowest_text;
  std::function<void(ItemList *)> place = [&](ItemList *lists) {
    for (int i = 0; i < lists[master_column].total; i++) {
      int placed = 0;
      for (int c = 0; c < columns; c++) {
        // Columns may differ in length; a missing item is passed over while the rest of the row
        // shares row_y.
        if (i >= lists[c].total) continue;
        GX_ListBoxItem *item = lists[c].values[i];
        if (!item->autoplace_text) continue;
        item->text_x = get_column_offset(c);
        item->text_y = row_y;
        item->autoplace_text = 0;
        placed = 1;
        // The last column grows to its widest text, so that the horizontal bar can reach all of
        // it. This changes column_width and therefore has to happen before get_scrollbars()
        // measures the content.
        if (c == columns - 1 && column_width) {
          int w = get_item_w(item);
          if (w > column_width[c]) column_width[c] = w;
        }
      }
      // A row that was already fixed takes no space here, as lowest_text covers it.
      if (placed) row_y += text_h;
      GX_ListBoxItem *item = lists[master_column].values[i];
      // Rows in closed sublists keep their flags and are placed once the parent is opened.
      if (item->expand && item->sublist && item->columns >= columns)
        place(item->sublist);
    }
  };
  place(data);
  return 0;
}

// Measures the whole content, in view or not, for the bars and the clamping. Text mode needs only
// the column widths and the number of shown rows; icon mode takes the farthest edges of the item
// boxes, as icons can lie anywhere.
static void content_size(GX_ListBox *list, int &items_w, int &items_h) {
  items_w = items_h = 0;
  if (list->display_format == LISTBOX_TEXT) {
    for (int c = 0; c < list->columns; c++)
      items_w += list->get_column_width(c);
    int rows = 0;
    if (list->data)
      walk(list->data, list->master_column, [&](const Row &row) {
        if (row.shown) rows++;
        return false;
      });
    items_h = 4 + rows * list->get_text_height(MEDIUMFONT);
    return;
  }
  if (!list->data) return;
  ItemList &master = list->data[list->master_column];
  for (int i = 0; i < master.total; i++) {
    GX_ListBoxItem *item = master.values[i];
    IconMasks m = icon_masks(list, item);
    int right = list->icon_position == ICON_TOP
                    ? item->icon_x + std::max(m.iw, m.tw)
                    : item->icon_x + m.iw + m.tw;
    items_w = std::max(items_w, right);
    // Back to list coordinates.
    int dy = list->title_h - list->yposition + 2;
    // Taking off what get_item_y() added makes the height the same however far the list is
    // scrolled.
    items_h = std::max(items_h, std::max(m.iy + m.ih, m.ty + m.th) - dy);
  }
  items_h += list->title_h + 2;
}

int GX_ListBox::clamp_positions() {
  content_size(this, items_w, items_h);
  // The upper bound is applied before the 0, so content smaller than the view ends up at 0. With
  // items_h 300 and view_h 100 the position stays within 0 to 200.
  yposition = std::min(yposition, std::max(0, items_h - view_h));
  yposition = std::max(0, yposition);
  xposition = std::min(xposition, std::max(0, items_w - view_w));
  xposition = std::max(0, xposition);
  return 0;
}

int GX_ListBox::get_scrollbars() {
  GX_Resources *resources = get_resources();
  title_h = 0;
  // In the other cases title_h stays 0, and the hit tests for titles and column borders then fail
  // by themselves.
  if (display_format == LISTBOX_TEXT && column_titles && column_bg[0])
    title_h = column_bg[0]->get_h();
  view_h = popup_h - title_h - 4;
  view_w = popup_w - 4;
  content_size(this, items_w, items_h);
  int bar_h = GX_ScrollBar::get_span(SCROLL_HORIZ);
  int bar_w = GX_ScrollBar::get_span(SCROLL_VERT);
  need_xscroll = need_yscroll = 0;
  // One bar takes space that can make the other necessary, hence two passes. In a list of 200 by
  // 100 with bars 16 thick, no titles and content of 190 by 120, the first pass finds only the
  // height too large and cuts view_w from 196 to 180. The second then finds 190 too wide, adds the
  // horizontal bar and cuts view_h to 80.
  for (int pass = 0; pass < 2; pass++) {
    if (items_w > view_w) {
      need_xscroll = 1;
      view_h = popup_h - title_h - bar_h - 4;
    }
    if (items_h > view_h) {
      need_yscroll = 1;
      view_w = popup_w - bar_w - 4;
    }
  }
  (void)resources;
  // A closed popup has sizes but no window, so no bar is made or moved for it.
  if (!gui) return 0;
  clamp_positions();

  // A list shown in place puts its bars beside itself, as children of its parent and in the
  // parent's coordinates. A popup holds them inside its own window, so its offsets start at 0.
  GX_WindowBase *bar_parent = is_popup ? gui : parent_window;
  if (!is_popup) {
    int new_w = popup_w - (need_yscroll ? bar_w : 0);
    int new_h = popup_h - (need_xscroll ? bar_h : 0);
    // Resized only on a real change, since this method runs in every draw_items().
    if (new_w != w || new_h != h)
      GX_WindowBase::reposition_window(x, y, new_w, new_h);
  }
  int hx = is_popup ? 0 : x;
  int hy = (is_popup ? popup_h : y + popup_h) - bar_h;
  int hw = popup_w - (need_yscroll ? bar_w : 0);
  int vx = (is_popup ? popup_w : x + popup_w) - bar_w;
  int vy = is_popup ? 0 : y;
  int vh = popup_h - (need_xscroll ? bar_h : 0);
  if (need_xscroll) {
    if (xscrollbar) {
      xscrollbar->update_length(items_w, xposition, view_w);
      xscrollbar->reposition_window(hx, hy, hw);
    } else {
      // The constructor puts the bar at 0, 0, so its place and length are filled in here before it
      // joins the window.
      xscrollbar = new GX_ListBoxXScroll(this);
      xscrollbar->x = hx;
      xscrollbar->y = hy;
      xscrollbar->pixels = hw;
      bar_parent->add_subwindow(xscrollbar);
    }
  } else if (xscrollbar) {
    // Without a bar the user could not scroll back, so the position returns to 0.
    delete xscrollbar;
    xscrollbar = 0;
    xposition = 0;
  }
  if (need_yscroll) {
    if (yscrollbar) {
      yscrollbar->update_length(items_h, yposition, view_h);
      yscrollbar->reposition_window(vx, vy, vh);
    } else {
      yscrollbar = new GX_ListBoxYScroll(this);
      yscrollbar->x = vx;
      yscrollbar->y = vy;
      yscrollbar->pixels = vh;
      bar_parent->add_subwindow(yscrollbar);
    }
  } else if (yscrollbar) {
    delete yscrollbar;
    yscrollbar = 0;
    yposition = 0;
  }

  // The surface is rebuilt and repainted only when the view changes size; other redraws just copy
  // from it.
  if (!bg_surface || bg_surface->get_w() != view_w + 4 ||
      bg_surface->get_h() != view_h + 4) {
    delete bg_surface;
    // X has no empty pixmaps, so a list squeezed to nothing still gets a surface of 1 pixel.
    bg_surface =
        new GX_Pixmap(gui, std::max(1, view_w + 4), std::max(1, view_h + 4));
    draw_background();
  }
  return 0;
}

// Moves bars that exist but makes none, which is left to get_scrollbars(). A changed length or
// handle needs update_length(); for plain scrolling the new value is enough.
int GX_ListBox::update_scrollbars() {
  clamp_positions();
  if (xscrollbar) {
    if (xscrollbar->get_length() != items_w ||
        xscrollbar->get_handlelength() != view_w)
      xscrollbar->update_length(items_w, xposition, view_w);
    else
      xscrollbar->update_value(xposition);
  }
  if (yscrollbar) {
    if (yscrollbar->get_length() != items_h ||
        yscrollbar->get_handlelength() != view_h)
      yscrollbar->update_length(items_h, yposition, view_h);
    else
      yscrollbar->update_value(yposition);
  }
  return 0;
}

// ------------------------------------------------------------ drawing

int GX_ListBox::draw_background() {
  if (!gui || !bg_surface) return 0;
  GX_Resources *resources = get_resources();
  gui->set_color(resources->listbox_inactive);
  gui->draw_box(0, 0, bg_surface->get_w(), bg_surface->get_h(), bg_surface);
  // The picture starts at the top-right corner and repeats leftwards and
  // downwards, so that a list larger than it shows no band of the bare
  // colour.
  if (bg_pixmap && bg_pixmap->get_w() > 0 && bg_pixmap->get_h() > 0) {
    int surface_w = bg_surface->get_w(), surface_h = bg_surface->get_h();
    // With a surface 100 wide and a picture 40 wide, x takes the values 60, 20 and -20; the last
    // copy is cut by the left edge.
    for (int y = 0; y < surface_h; y += bg_pixmap->get_h())
      for (int x = surface_w - bg_pixmap->get_w(); x + bg_pixmap->get_w() > 0;
           x -= bg_pixmap->get_w())
        gui->draw_pixmap(bg_pixmap, x, y, -1, -1, 0, 0, bg_surface);
  }
  return 0;
}

int GX_ListBox::draw_button() {
  if (!is_popup || !top_level) return 0;
  // Disabled wins over pressed, and pressed over hover. Both button operations count as pressed,
  // so the button stays down while the pointer is dragged from it into the open list.
  int image = disabled ? 3
              : (current_operation == LISTBOX_BUTTON_INSIDE ||
                 current_operation == LISTBOX_BUTTON_OUTSIDE)
                  ? 2
              : button_highlighted ? 1
                                   : 0;
  draw_top_background(parent_window, 0, 0, w, h);
  if (button_images[image]) draw_pixmap(button_images[image], 0, 0);
  flash(1);
  return 0;
}

int GX_ListBox::get_item_highlight(ItemList *data, int column, int row) {
  GX_Resources *resources = get_resources();
  // Selection is tested first, so a selected row keeps its colour under the pointer.
  if (data[0].values[row]->selected) return resources->listbox_selected;
  if (highlighted_item >= 0 && highlighted_ptr &&
      data[master_column].values[row] == highlighted_ptr)
    return resources->listbox_highlighted;
  return resources->listbox_inactive;
}

int GX_ListBox::get_item_color(ItemList *data, int column, int row) {
  int color = data[column].values[row]->color;
  if (color == -1) color = get_resources()->listbox_text;
  // Text in the colour of its own row would vanish, so black replaces it.
  if (color == get_item_highlight(data, column, row)) color = 0x000000;
  return color;
}

// Draws one column of a level and descends into open sublists row by row. toggle_number runs on
// across the levels, so the nth expandable row drawn uses the nth entry of expanders.
void GX_ListBox::draw_text_column(ItemList *data, int column, int indent,
                                  int &toggle_number) {
  int text_h = get_text_height(MEDIUMFONT);
  int ascent = get_text_ascent(MEDIUMFONT);
  int shift = 0;
  // If any row of this level can expand, all of them move right by the width of a toggle, which
  // keeps their texts lined up.
  if (column == 0 && toggle_images[0])
    for (int i = 0; i < data[master_column].total; i++)
      if (data[master_column].values[i]->sublist) {
        shift = toggle_images[0]->get_w();
        break;
      }
  for (int i = 0; i < data[column].total; i++) {
    GX_ListBoxItem *item = data[column].values[i];
    int cx = get_item_x(item), cy = get_item_y(item);
    // Lets through a row that is partly above the view; draw_titles() runs later and paints over
    // the part under the title bar.
    if (cy >= title_h - text_h && cy < title_h + view_h) {
      int highlight = get_item_highlight(data, column, i);
      int width = get_column_width(column, 1);
      if (cx + width > view_w + 4) width = view_w + 4 - cx;
      if (highlight != get_resources()->listbox_inactive) {
        gui->set_color(highlight);
        gui->draw_box(cx, cy, width, text_h);
        gui->set_color(0x000000);
        gui->draw_line(cx, cy, cx + width - 1, cy);
        gui->draw_line(cx, cy + text_h, cx + width - 1, cy + text_h);
      }
      gui->set_color(get_item_color(data, column, i));
      gui->set_font(MEDIUMFONT);
      gui->draw_text(cx + 6 + (column == 0 ? indent + shift : 0), cy + ascent,
                     item->get_text());
      GX_ListBoxItem *master = data[master_column].values[i];
      if (column == 0 && master->sublist && master->columns > 0) {
        // Toggles are reused in drawing order and not tied to items, which carries their hover and
        // press state from one redraw to the next. New ones are made only when the list runs
        // short.
        if (toggle_number < expanders.total)
          expanders.values[toggle_number]->update(master, cx + indent + 6, cy,
                                                  0);
        else
          expanders
              .append(new GX_ListBoxToggle(this, master, cx + indent + 6, cy))
              ->draw(0);
        toggle_number++;
      }
    }
    // Stands outside the visibility test, because the children of a row scrolled off the top may
    // still be in view.
    GX_ListBoxItem *master = data[master_column].values[i];
    if (master->expand && master->sublist && master->columns > column)
      draw_text_column(master->sublist, column, indent + 10, toggle_number);
  }
}

void GX_ListBox::draw_icon_item(GX_ListBoxItem *item) {
  GX_Resources *resources = get_resources();
  IconMasks m = icon_masks(this, item);
  int item_w = get_item_w(item), item_h = get_item_h(item);
  if (m.ix < -item_w || m.ix >= view_w || m.iy < title_h - item_h ||
      m.iy >= title_h + view_h)
    return;
  int highlighted = item->selected || item == highlighted_ptr;
  if (highlighted) {
    int color = item->selected ? resources->listbox_selected
                               : resources->listbox_highlighted;
    gui->set_color(color);
    gui->draw_box(m.ix, m.iy, m.iw, m.ih);
    gui->draw_box(m.tx, m.ty, m.tw, m.th);
    gui->set_color(0x000000);
    gui->draw_rectangle(m.ix, m.iy, m.iw, m.ih);
    gui->draw_rectangle(m.tx, m.ty, m.tw, m.th);
    gui->set_color(color);
    // Paints out the borders where the two boxes meet, so that icon and caption share one outline.
    if (icon_position == ICON_LEFT)
      gui->draw_box(m.tx, m.ty + 1, 2, m.th - 2);
    else
      gui->draw_line(m.ix + 1, m.ty, m.ix + m.iw - 2, m.ty);
    // With the caption below, the line above also removed the icon's bottom border to the right of
    // a narrower caption; this puts that piece back.
    if (m.tw < m.iw) {
      gui->set_color(0x000000);
      gui->draw_line(m.tx + m.tw, m.iy + m.ih - 1, m.ix + m.iw - 1,
                     m.iy + m.ih - 1);
    }
  }
  if (item->icon) gui->draw_pixmap(item->icon, m.ix + 1, m.iy + 1);
  int color = item->color == -1 ? resources->listbox_text : item->color;
  gui->set_color(color);
  gui->set_font(MEDIUMFONT);
  gui->draw_text(m.tx + 1, m.ty + get_text_ascent(MEDIUMFONT) + 1,
                 item->get_text());
}

void GX_ListBox::draw_titles(int flash) {
  if (!gui) return;
  if (display_format == LISTBOX_TEXT && column_titles && column_bg[0]) {
    GX_Resources *resources = get_resources();
    for (int c = 0; c < columns; c++) {
      // Image 0 is plain, 1 is under the pointer and 2 is pressed.
      int image = c == highlighted_title
                      ? (current_operation == LISTBOX_TITLE_PRESS ? 2 : 1)
                      : 0;
      int tx = get_column_offset(c) - xposition + 2;
      int width = get_column_width(c, 1);
      if (column_bg[image]) gui->draw_3segmenth(tx, 2, width, column_bg[image]);
      if (c == sort_column) {
        GX_Pixmap *arrow = sort_order ? column_sort_up : column_sort_dn;
        if (arrow) {
          // The last title is stretched over free space, so the arrow is kept at the end of the
          // content instead. Columns of 100 and 50 in a list 300 wide end at 302 when stretched,
          // but the arrow is measured back from 150.
          int ax = std::min(tx + width, items_w) - 5 - arrow->get_w();
          int ay = title_h / 2 - arrow->get_h() / 2 + 2;
          gui->draw_pixmap(arrow, ax, ay);
        }
      }
      gui->set_color(resources->listbox_title_color);
      gui->set_font(MEDIUMFONT);
      gui->draw_text(tx + resources->listbox_title_margin + 6,
                     get_text_ascent(MEDIUMFONT) + 6, column_titles[c]);
    }
  }
  // Runs in icon mode too, where it is all that this method does.
  draw_border(flash);
}

void GX_ListBox::draw_border(int flash) {
  if (!gui) return;
  GX_Resources *r = get_resources();
  gui->draw_3d_border(
      0, 0, view_w + 4, view_h + title_h + 4, r->listbox_border1,
      list_highlighted ? r->listbox_border2_hi : r->listbox_border2,
      list_highlighted ? r->listbox_border3_hi : r->listbox_border3,
      r->listbox_border4);
  if (flash) {
    gui->flash(0);
    gui->flush();
  }
}

int GX_ListBox::draw_items(int flash) {
  if (!gui) return 0;
  // The order matters: placing can widen the last column and gives icons their coordinates,
  // get_scrollbars() measures both and clamps the position, and only then can anything be painted
  // where it belongs.
  calculate_item_coords();
  get_scrollbars();
  if (display_format == LISTBOX_ICONS) {
    if (bg_surface)
      gui->draw_pixmap(bg_surface, 2, title_h + 2, view_w, view_h, 2,
                       title_h + 2);
    if (data)
      for (int i = 0; i < data[master_column].total; i++)
        draw_icon_item(data[master_column].values[i]);
  } else {
    // Starts again at 0 on each draw. Toggles beyond the final count belonged to rows no longer
    // visible and are removed after the loop.
    int toggle_number = 0;
    // Each column first wipes its own strip, so text running over from the column on its left is
    // cut off at the border.
    for (int c = 0; c < columns; c++) {
      int cx = get_column_offset(c) - xposition + 2;
      int width = get_column_width(c, 1);
      if (bg_surface)
        gui->draw_pixmap(bg_surface, cx, title_h + 2, width, view_h, cx,
                         title_h + 2);
      if (data) draw_text_column(data, c, 0, toggle_number);
    }
    while (expanders.total > toggle_number) expanders.remove_object();
  }
  draw_titles(0);
  // With both bars in a popup, the corner between them is covered by neither, so it is filled
  // here.
  if (is_popup && xscrollbar && yscrollbar) {
    gui->draw_top_background(parent_window, popup_w - yscrollbar->get_w(),
                             popup_h - xscrollbar->get_h(), yscrollbar->get_w(),
                             xscrollbar->get_h());
  }
  draw_border(0);
  // The band goes on top of everything and needs no erasing, since each move repaints the whole
  // list.
  if (current_operation == LISTBOX_RUBBER_BAND) draw_rectangle_band();
  if (flash) {
    gui->flash(0);
    gui->flush();
  }
  return 0;
}

void GX_ListBox::draw_rectangle_band() {
  int x1 = std::min(rect_x1, rect_x2), x2 = std::max(rect_x1, rect_x2);
  int y1 = std::min(rect_y1, rect_y2), y2 = std::max(rect_y1, rect_y2);
  if (x2 == x1 || y2 == y1) return;
  // Inverting keeps the band visible on light and dark rows alike. Normal drawing has to be
  // restored, because later calls on the same window rely on it.
  gui->set_inverse();
  gui->set_color(0xffffff);
  gui->draw_rectangle(x1, y1, x2 - x1, y2 - y1);
  gui->set_opaque();
}

void GX_ListBox::dump() {
  printf("GX_ListBox::dump 1\n");
  // Prints closed sublists as well, with four more blanks of indent per level.
  std::function<void(ItemList *, int)> print = [&](ItemList *lists, int level) {
    for (int i = 0; i < lists[master_column].total; i++) {
      printf("%*s", level * 4, "");
      for (int c = 0; c < columns; c++) {
        GX_ListBoxItem *item = lists[c].values[i];
        printf("%d,%d,%d=%s ", item->text_x, item->text_y, item->autoplace_text,
               item->get_text());
      }
      printf("\n");
      GX_ListBoxItem *item = lists[master_column].values[i];
      if (item->sublist) print(item->sublist, level + 1);
    }
  };
  if (data) print(data, 0);
}

// ------------------------------------------------------------ rows

int GX_ListBox::get_total_items() {
  int total = 0;
  each_item(data, 1, [&](GX_ListBoxItem *) { total++; });
  return total;
}

GX_ListBoxItem *GX_ListBox::index_to_item(ItemList *data, int number,
                                          int column) {
  GX_ListBoxItem *result = 0;
  if (number < 0) return 0;
  walk(data, master_column, [&](const Row &row) {
    if (row.number != number) return false;
    // A row can exist while this column is too short to have an item in it; the result is null
    // then, as it is for a number past the end.
    if (column < columns && row.index < row.lists[column].total)
      result = row.lists[column].values[row.index];
    return true;
  });
  return result;
}

// Accepts an item from any column and returns the number of its row, or -1 if it isn't in the
// tree.
int GX_ListBox::item_to_index(ItemList *data, GX_ListBoxItem *item) {
  int result = -1;
  walk(data, master_column, [&](const Row &row) {
    for (int c = 0; c < columns; c++)
      if (row.index < row.lists[c].total &&
          row.lists[c].values[row.index] == item) {
        result = row.number;
        return true;
      }
    return false;
  });
  return result;
}

GX_ListBoxItem *GX_ListBox::get_selection(int column, int selection_number) {
  GX_ListBoxItem *result = 0;
  walk(data, master_column, [&](const Row &row) {
    if (!row.lists[master_column].values[row.index]->selected) return false;
    // Skips as many selected rows as asked. With rows 2, 5 and 7 selected and selection_number 1,
    // row 2 uses up the 1 and row 5 is the result.
    if (selection_number-- > 0) return false;
    if (column < columns && row.index < row.lists[column].total)
      result = row.lists[column].values[row.index];
    return true;
  });
  return result;
}

// Counts like get_selection() but returns the row number. A result of -1 means there are no more,
// so a caller can count selection_number up from 0 until then.
int GX_ListBox::get_selection_number(int column, int selection_number) {
  int result = -1;
  walk(data, master_column, [&](const Row &row) {
    if (!row.lists[master_column].values[row.index]->selected) return false;
    if (selection_number-- > 0) return false;
    result = row.number;
    return true;
  });
  return result;
}

void GX_ListBox::set_all_selected(ItemList *data, int value) {
  each_item(data, columns,
            [&](GX_ListBoxItem *item) { item->selected = value; });
}

// The flag goes to all columns of the row, and they have to agree: drawing text reads it from
// column 0, while the searches read it from the master column.
void GX_ListBox::set_selected(ItemList *data, int item_number, int value) {
  walk(data, master_column, [&](const Row &row) {
    if (row.number != item_number) return false;
    for (int c = 0; c < columns; c++)
      if (row.index < row.lists[c].total)
        row.lists[c].values[row.index]->selected = value;
    return true;
  });
}

// Makes one row the only selection; -1 clears them all. The result says whether any flag really
// changed, which lets button_release_event() leave out a needless selection_changed().
int GX_ListBox::update_selection(ItemList *data, int item_number) {
  int changed = 0;
  walk(data, master_column, [&](const Row &row) {
    int value = row.number == item_number;
    for (int c = 0; c < columns; c++) {
      if (row.index >= row.lists[c].total) continue;
      GX_ListBoxItem *item = row.lists[c].values[row.index];
      if ((item->selected != 0) != value) changed = 1;
      item->selected = value;
    }
    return false;
  });
  return changed;
}

void GX_ListBox::toggle_item_selection(ItemList *data, int item_number) {
  walk(data, master_column, [&](const Row &row) {
    if (row.number != item_number) return false;
    // The master column decides the new value for the whole row, so the columns can't drift apart.
    int value = !row.lists[master_column].values[row.index]->selected;
    for (int c = 0; c < columns; c++)
      if (row.index < row.lists[c].total)
        row.lists[c].values[row.index]->selected = value;
    return true;
  });
}

// Adds rows start to end - 1 and leaves other selections alone, so a caller that wants exactly
// this range clears first. Rows inside closed sublists are included.
void GX_ListBox::select_range(ItemList *data, int start, int end) {
  walk(data, master_column, [&](const Row &row) {
    if (row.number >= end) return true;
    if (row.number >= start)
      for (int c = 0; c < columns; c++)
        if (row.index < row.lists[c].total)
          row.lists[c].values[row.index]->selected = 1;
    return false;
  });
}

// Serves the rubber band. A Shift press in empty space turns 1 into 2, update_rubber_band() leaves
// the 2s alone, and the release turns them back into 1, so the earlier selection survives the
// band.
void GX_ListBox::promote_selections(ItemList *data, int old_value,
                                    int new_value) {
  each_item(data, columns, [&](GX_ListBoxItem *item) {
    if (item->selected == old_value) item->selected = new_value;
  });
}

int GX_ListBox::get_first_selection(ItemList *data) {
  int result = -1;
  walk(data, master_column, [&](const Row &row) {
    if (!row.lists[master_column].values[row.index]->selected) return false;
    result = row.number;
    return true;
  });
  return result;
}

// Returns one past the last selected row, ready for use as the open end of select_range(), or -1
// without a selection. With rows 3 to 6 selected the result is 7.
int GX_ListBox::get_last_selection(ItemList *data) {
  int result = -1;
  walk(data, master_column, [&](const Row &row) {
    if (row.lists[master_column].values[row.index]->selected)
      result = row.number + 1;
    return false;
  });
  return result;
}

int GX_ListBox::get_cursor_item(ItemList *data, int cursor_x, int cursor_y,
                                GX_ListBoxItem **item_return) {
  if (item_return) *item_return = 0;
  if (!data || !gui) return -1;
  if (display_format == LISTBOX_ICONS) {
    ItemList &master = data[master_column];
    // Goes backwards because later icons are painted over earlier ones; where two overlap, the one
    // on top is hit.
    for (int i = master.total - 1; i >= 0; i--) {
      IconMasks m = icon_masks(this, master.values[i]);
      if (in_box(cursor_x, cursor_y, m.ix, m.iy, m.iw, m.ih) ||
          in_box(cursor_x, cursor_y, m.tx, m.ty, m.tw, m.th)) {
        if (item_return) *item_return = master.values[i];
        return i;
      }
    }
    return -1;
  }
  int right = gui->get_w();
  // The bar lies inside the popup window, so its width doesn't belong to the rows.
  if (is_popup && yscrollbar) right -= yscrollbar->get_w();
  if (cursor_x < 0 || cursor_x >= right) return -1;
  // While selecting, the pointer may be above or below the view and still hit the rows scrolled
  // out there. Otherwise the title bar and anything outside the window are excluded.
  if (current_operation != LISTBOX_SELECT &&
      (cursor_y < title_h + 2 || cursor_y >= gui->get_h()))
    return -1;
  int text_h = get_text_height(MEDIUMFONT);
  int result = -1;
  walk(data, master_column, [&](const Row &row) {
    if (!row.shown) return false;
    GX_ListBoxItem *item = row.lists[master_column].values[row.index];
    int y = get_item_y(item);
    // A row that isn't selectable behaves like empty space.
    if (cursor_y >= y && cursor_y < y + text_h && item->selectable) {
      result = row.number;
      if (item_return) *item_return = item;
      return true;
    }
    return false;
  });
  return result;
}

int GX_ListBox::deactivate_selection() {
  current_operation = LISTBOX_NO_OPERATION;
  return 0;
}

int GX_ListBox::reset_query() {
  query[0] = 0;
  return 0;
}

// Moves whichever end lies on the row's side of the centre. With rows 3 to 6 selected, start is 3,
// end is 7 and the centre is 5. Row 2 then gives 2 to 6, row 9 gives 3 to 9, and row 4 shrinks the
// range to 4 to 6, provided the caller has cleared the old flags.
void GX_ListBox::expand_selection(int row) {
  if (row < selection_center)
    selection_start = row;
  else
    selection_end = row + 1;
  select_range(data, selection_start, selection_end);
}

int GX_ListBox::expand_item(GX_ListBoxItem *item, int expand) {
  if (!item) return 0;
  item->expand = expand;
  // All levels below are closed too, so opening the item shows one level of children only.
  if (item->sublist)
    each_item(item->sublist, item->columns,
              [](GX_ListBoxItem *child) { child->expand = 0; });
  // The rows after this one move, so all text is placed again; icons stay where they are.
  set_autoplacement(data, 0, 1);
  draw_items(1);
  return 0;
}

int GX_ListBox::reposition_item(ItemList *data, int item_number, int x, int y) {
  // Works on the top level only: item_number is an index there, not a number from walk().
  if (!data || item_number < 0 || item_number >= data[master_column].total)
    return 0;
  GX_ListBoxItem *item = data[master_column].values[item_number];
  item->icon_x = x;
  item->icon_y = y;
  return 1;
}

// Scrolls only if the item is outside the view, and sets no limits: with the first row at 0,
// bringing up a row at 20 in a view 100 high asks for a yposition of -30. Callers therefore run
// calculate_item_coords() before it, for valid coordinates, and clamp_positions() at some point
// after it.
void GX_ListBox::center_item(GX_ListBoxItem *item) {
  if (!top_level) return;
  int text_h = get_text_height(MEDIUMFONT);
  if (display_format == LISTBOX_TEXT) {
    int y = item->text_y - yposition;
    if (y < 0 || y > view_h - text_h) {
      int first = data && data[master_column].total
                      ? data[master_column].values[0]->text_y
                      : 0;
      yposition = item->text_y - view_h / 2 - first;
    }
  } else {
    int y = item->icon_y - yposition;
    if (y < 0 || y > view_h - text_h) yposition = item->icon_y - view_h / 2;
    int x = item->icon_x - xposition;
    if (x < 0 || x > view_w) xposition = item->icon_x - view_w / 2;
  }
}

int GX_ListBox::center_selection() {
  GX_ListBoxItem *item = get_selection(master_column, 0);
  if (item) {
    calculate_item_coords();
    center_item(item);
    clamp_positions();
  }
  draw_items(1);
  update_scrollbars();
  return 0;
}

// The shown rows in display order: their master item and row number.
static std::vector<std::pair<GX_ListBoxItem *, int>> shown_rows(
    GX_ListBox *list) {
  std::vector<std::pair<GX_ListBoxItem *, int>> rows;
  walk(list->data, list->master_column, [&](const Row &row) {
    if (row.shown)
      rows.push_back(
          {row.lists[list->master_column].values[row.index], row.number});
    return false;
  });
  return rows;
}

int GX_ListBox::select_next(int steps) {
  auto rows = shown_rows(this);
  if (rows.empty()) return 0;
  int total = rows.size();
  int target = -1;
  for (int i = 0; i < total; i++)
    if (rows[i].first->selected) {
      set_selected(data, rows[i].second, 0);
      // Steps from the first selected row that is shown, and wraps at the end: in a list of 5, one
      // step from row 4 gives 0.
      target = (i + steps) % total;
      break;
    }
  // With nothing selected, the count starts before the first row: one step picks the first, and a
  // page longer than the list picks the last.
  if (target < 0) target = std::min(steps - 1, total - 1);
  // target counts shown rows only, while set_selected() wants the number that includes closed
  // ones, so it is looked up in the pair.
  set_selected(data, rows[target].second, 1);
  calculate_item_coords();
  center_item(rows[target].first);
  return 1;
}

int GX_ListBox::select_previous(int steps) {
  auto rows = shown_rows(this);
  if (rows.empty()) return 0;
  int total = rows.size();
  int target = -1;
  for (int i = 0; i < total; i++)
    if (rows[i].first->selected) {
      set_selected(data, rows[i].second, 0);
      // In C++ the remainder of a negative number is negative, hence the added total. In a list of
      // 5, one step back from row 0 gives -1 and then 4.
      target = ((i - steps) % total + total) % total;
      break;
    }
  // With nothing selected, one step back picks the last row, and a step longer than the list picks
  // the first.
  if (target < 0) target = std::max(0, total - steps);
  set_selected(data, rows[target].second, 1);
  calculate_item_coords();
  center_item(rows[target].first);
  return 1;
}

int GX_ListBox::evaluate_query(int row, char *query) {
  GX_ListBoxItem *item = data[search_column].values[row];
  // True for a row whose text is the query or sorts after it, so the first hit is a prefix match
  // only where the rows are sorted. With bat, cat and dog, the query ca stops at cat. The
  // comparison is case-sensitive.
  return strcmp(query, item->get_text()) <= 0 && item->searchable;
}

int GX_ListBox::query_list() {
  if (!query[0] || !data) return 0;
  int selected = -1;
  // Looks at the top level only. If no row fits, the present selection stays.
  for (int i = 0; i < data[0].total; i++)
    if (evaluate_query(i, query)) {
      selected = i;
      break;
    }
  if (selected < 0) return 0;
  int changed = 0;
  for (int i = 0; i < data[0].total; i++) {
    int value = i == selected;
    for (int c = 0; c < columns; c++) {
      if (i >= data[c].total) continue;
      if ((data[c].values[i]->selected != 0) != value) changed = 1;
      data[c].values[i]->selected = value;
    }
  }
  calculate_item_coords();
  center_item(data[master_column].values[selected]);
  return changed;
}

void GX_ListBox::move_selection(int destination) {
  if (!data) return;
  // Takes every selected row out, keeping their order.
  std::vector<std::vector<GX_ListBoxItem *>> taken;
  std::function<void(ItemList *)> take = [&](ItemList *lists) {
    for (int i = 0; i < lists[master_column].total;) {
      GX_ListBoxItem *item = lists[master_column].values[i];
      // A selected row leaves with its sublist attached, so its children aren't searched. i stays
      // put, because the next row has slid into this slot.
      if (item->selected) {
        std::vector<GX_ListBoxItem *> row;
        for (int c = 0; c < columns; c++) {
          row.push_back(lists[c].values[i]);
          remove_at(lists[c], i);
        }
        taken.push_back(row);
        continue;
      }
      if (item->sublist && item->columns >= columns) take(item->sublist);
      i++;
    }
  };
  take(data);
  if (taken.empty()) return;
  // Where the noted row number falls in the tree without them; without
  // such a row the rows go to the end of the top level.
  ItemList *lists = data;
  int index = data[master_column].total;
  // With A B C D, B selected and destination 2, the remaining tree is A C D; number 2 there is D,
  // and the result is A C B D. The number can also fall inside a sublist, and the rows then join
  // that level.
  if (destination >= 0)
    walk(data, master_column, [&](const Row &row) {
      if (row.number != destination) return false;
      lists = row.lists;
      index = row.index;
      return true;
    });
  // Each row goes one place after the one before it, which keeps their order.
  for (size_t r = 0; r < taken.size(); r++)
    for (int c = 0; c < columns; c++)
      insert_at(lists[c], taken[r][c], index + r);
  // The text coordinates still describe the old order, so the next draw has to place all rows
  // again.
  set_autoplacement(data, 0, 1);
}

// ------------------------------------------------------------ activity

int GX_ListBox::activate() {
  // A repeated call must not make a second popup or restart the count of releases.
  if (active) return 0;
  active = 1;
  set_active_subwindow(this);
  // Counts the releases since the list was opened. The first ends the click that opened a popup
  // and leaves it up; with the second it closes.
  button_releases = 0;
  if (is_popup) {
    // justify lines up the right edges of list and button; without it the left edges match.
    int px = justify ? x + LISTBOX_POPUP_SIZE - popup_w : x;
    int py = y + LISTBOX_POPUP_SIZE;
    int rx = 0, ry = 0;
    Window child;
    // The popup is placed in root window coordinates, so the point below the button is converted
    // from those of the parent.
    XTranslateCoordinates(top_level->display, parent_window->win,
                          top_level->rootwin, px, py, &rx, &ry, &child);
    if (rx < 0) rx = 0;
    // No room below: the popup goes above the button, so its own height and the button's are both
    // taken off.
    if (ry + popup_h > get_root_h(0)) ry = ry - popup_h - LISTBOX_POPUP_SIZE;
    gui = new GX_Popup(this, rx, ry, popup_w, popup_h, -1, 0, 0);
    draw_items(1);
  }
  return 0;
}

// Frees what was made for the popup before the window itself, as the bars are its children and
// bg_surface was made on it. The scroll position, data and selection remain for the next opening,
// when draw_items() builds the rest anew.
void GX_ListBox::close_popup() {
  delete xscrollbar;
  delete yscrollbar;
  xscrollbar = 0;
  yscrollbar = 0;
  delete bg_surface;
  bg_surface = 0;
  expanders.remove_all_objects();
  delete gui;
  gui = 0;
}

int GX_ListBox::deactivate() {
  if (!active) return 0;
  active = 0;
  if (is_popup) {
    close_popup();
    highlighted_item = -1;
    highlighted_ptr = 0;
  }
  // Another subwindow may hold the place by now, so only our own claim is cleared.
  if (top_level->active_subwindow == this) top_level->active_subwindow = 0;
  return 0;
}

int GX_ListBox::focus_out_event() {
  deactivate();
  return 0;
}

int GX_ListBox::translation_event() {
  // The popup is a window of its own and doesn't move along with the top level, so it is shifted
  // by the distance that one has moved.
  if (is_popup && gui) {
    GX_Resources *r = get_resources();
    int nx = gui->x + top_level->x - top_level->prev_x - r->get_left_border();
    int ny = gui->y + top_level->y - top_level->prev_y - r->get_top_border();
    gui->reposition_window(nx, ny);
  }
  return 0;
}

// ------------------------------------------------------------ pointer

// The pointer in the drawing window's coordinates.
int GX_ListBox::popup_cursor_x() {
  return gui ? gui->get_relative_cursor_x() : -1;
}
int GX_ListBox::popup_cursor_y() {
  return gui ? gui->get_relative_cursor_y() : -1;
}

static int cursor_in(GX_WindowBase *window, int cx, int cy) {
  return window && cx >= 0 && cy >= 0 && cx < window->get_w() &&
         cy < window->get_h();
}

int GX_ListBox::test_column_divisions(int cx, int cy) {
  if (!column_titles || cy < 0 || cy >= title_h || cx < 0 || cx >= gui->get_w())
    return -1;
  int hotspot = get_resources()->listbox_title_hotspot;
  // Returns the column to the right of the border, so never 0; a resize changes the width of the
  // column before it. The catch area begins 5 pixels left of the border.
  for (int i = 1; i < columns; i++) {
    int edge = get_column_offset(i) - xposition;
    if (cx >= edge - 5 && cx < edge + hotspot) return i;
  }
  return -1;
}

int GX_ListBox::test_column_titles(int cx, int cy) {
  if (!column_titles || cy < 0 || cy >= title_h || cx < 0 || cx >= gui->get_w())
    return -1;
  for (int i = 0; i < columns; i++) {
    int start = get_column_offset(i) - xposition;
    // The last title reaches to the edge of the window, in line with how it is drawn.
    int end =
        i == columns - 1 ? gui->get_w() : get_column_offset(i + 1) - xposition;
    if (cx >= start && cx < end) return i;
  }
  return -1;
}

int GX_ListBox::test_expanders(int cx, int cy) {
  for (int i = 0; i < expanders.total; i++)
    if (expanders.values[i]->inside(cx, cy)) return i;
  return -1;
}

int GX_ListBox::button_press_event() {
  hide_tooltip();
  if (is_popup && is_event_win() && cursor_inside()) {
    current_operation = LISTBOX_BUTTON_INSIDE;
    // The order counts: calling top_level->deactivate() after activate() would close this list
    // again.
    if (!active && !disabled) {
      top_level->deactivate();
      activate();
    }
    draw_button();
    return 1;
  }
  // A press on a bar is the bar's own business; returning 0 leaves it to be passed on.
  if ((xscrollbar && xscrollbar->is_event_win()) ||
      (yscrollbar && yscrollbar->is_event_win()))
    return 0;
  if (gui && gui->is_event_win()) {
    int cx = get_cursor_x(), cy = get_cursor_y();
    if (!active) {
      top_level->deactivate();
      activate();
    }
    int button = get_buttonpress();
    int result = 0;
    query[0] = 0;
    // Buttons 4 and 5 are the wheel in X11. A turn scrolls by a tenth of the window's height, and
    // it is ignored while another operation is running.
    if (button == 4 || button == 5) {
      if (current_operation != LISTBOX_NO_OPERATION) return 0;
      current_operation = LISTBOX_WHEEL;
      if (!yscrollbar) return 0;
      yposition += (button == 4 ? -1 : 1) * (gui->get_h() / 10);
      clamp_positions();
      update_scrollbars();
      // Scrolling brings another row under a pointer that hasn't moved, so the highlight is looked
      // up again.
      highlighted_item = get_cursor_item(data, cx, cy, &highlighted_ptr);
      draw_items(1);
      return 1;
    }
    // Tested before the titles, because the catch area of a border lies on the titles to either
    // side of it.
    int division = test_column_divisions(cx, cy);
    if (division >= 0) {
      highlighted_division = division;
      current_operation = LISTBOX_COLUMN_RESIZE;
      return 0;
    }
    int title = test_column_titles(cx, cy);
    if (title >= 0) {
      highlighted_title = title;
      current_operation = LISTBOX_TITLE_PRESS;
      list_highlighted = 1;
      draw_items(1);
      return 1;
    }
    int toggle = test_expanders(cx, cy);
    if (toggle >= 0) {
      // Only marks the toggle as pressed; the item opens or closes on release, if the pointer is
      // still on the toggle.
      expanders.values[toggle]->state = 3;
      current_operation = LISTBOX_EXPANDER_PRESS;
      draw_items(1);
      return 1;
    }
    int row = get_cursor_item(data, cx, cy);
    if (row < 0) {
      if (button == 1 && selection_mode == LISTBOX_MULTIPLE && data &&
          data[master_column].total) {
        current_operation = LISTBOX_RUBBER_BAND;
        rect_x1 = rect_x2 = cx;
        rect_y1 = rect_y2 = cy;
        // Shift keeps the present selection by marking it with 2; otherwise it is cleared before
        // the band grows.
        if (shift_down()) {
          promote_selections(data, 1, 2);
          return 0;
        }
        if (get_first_selection(data) >= 0) {
          set_all_selected(data, 0);
          draw_items(1);
          selection_changed();
          return 1;
        }
      }
      return 0;
    }
    // Keeps the row where the last click ended, for the double-click test on release.
    selection_number2 = selection_number1;
    selection_number1 = row;
    selection_start = selection_end = -1;
    int shift = shift_down(), ctrl = ctrl_down();
    if (selection_mode == LISTBOX_SINGLE || (!shift && !ctrl)) {
      GX_ListBoxItem *item = index_to_item(data, row, master_column);
      // A plain press on a row that is already selected keeps the whole selection, so that several
      // rows can be dragged together.
      if (item && !item->selected) {
        set_all_selected(data, 0);
        set_selected(data, row, 1);
      }
      new_value = 1;
    } else if (ctrl || display_format == LISTBOX_ICONS) {
      toggle_item_selection(data, row);
      GX_ListBoxItem *item = index_to_item(data, row, master_column);
      // Remembers what the press did to its row, so that a drag with Ctrl does the same to the
      // rows it crosses.
      new_value = item ? item->selected : 0;
    } else {
      // A Shift click starts from the outer bounds of the present selection, so gaps inside them
      // are filled. If nothing is selected, the row itself becomes the range.
      selection_start = get_first_selection(data);
      selection_end = get_last_selection(data);
      if (selection_start >= 0 && selection_start < selection_end)
        selection_center = (selection_start + selection_end) / 2;
      else {
        selection_center = row;
        selection_start = row;
        selection_end = row + 1;
      }
      set_all_selected(data, 0);
      expand_selection(row);
      new_value = 1;
    }
    current_operation = LISTBOX_SELECT;
    highlighted_item = row;
    highlighted_ptr = index_to_item(data, row, master_column);
    list_highlighted = 1;
    draw_items(1);
    selection_changed();
    result = 1;
    return result;
  }
  if (is_popup && active) {
    // A press anywhere else closes the open list.
    top_level->deactivate();
    draw_button();
    return 1;
  }
  return 0;
}

int GX_ListBox::button_release_event() {
  new_value = 0;
  switch (current_operation) {
    case LISTBOX_BUTTON_OUTSIDE:
    case LISTBOX_SELECT: {
      stop_scroll_repeat();
      current_operation = LISTBOX_NO_OPERATION;
      int row = -1;
      // Read while the popup is still open, since closing it clears gui.
      if (gui) row = get_cursor_item(data, popup_cursor_x(), popup_cursor_y());
      selection_number = row;
      int previous = selection_number1;
      selection_number1 = row;
      if (is_popup) {
        button_releases++;
        if (row >= 0) {
          // The row under the pointer is the choice, even when no motion
          // over it came before the release.
          if (update_selection(data, row)) selection_changed();
          // Closed before handle_event(), so the handler runs with the popup already gone.
          top_level->deactivate();
          draw_button();
          handle_event();
        } else if (button_releases >= 2) {
          top_level->deactivate();
          draw_button();
        }
        return 0;
      }
      // A double click counts only if it stayed on one row: selection_number2 is where the
      // previous click ended, previous is the row of this press, and row is where it was let go.
      if (get_double_click() && row >= 0 && row == selection_number2 &&
          row == previous)
        handle_event();
      return 1;
    }
    case LISTBOX_BUTTON_INSIDE:
      hide_tooltip();
      button_releases++;
      current_operation = LISTBOX_NO_OPERATION;
      if (button_releases >= 2) top_level->deactivate();
      draw_button();
      return 1;
    case LISTBOX_COLUMN_RESIZE:
    case LISTBOX_WHEEL:
      current_operation = LISTBOX_NO_OPERATION;
      return 1;
    case LISTBOX_RUBBER_BAND:
      stop_scroll_repeat();
      promote_selections(data, 2, 1);
      current_operation = LISTBOX_NO_OPERATION;
      draw_items(1);
      return 1;
    case LISTBOX_TITLE_PRESS:
      current_operation = LISTBOX_NO_OPERATION;
      // Titles sort only once sort_column has been set. A click on the same title reverses the
      // order; another title takes over and keeps the order as it was.
      if (sort_column >= 0) {
        if (highlighted_title == sort_column)
          sort_order = !sort_order;
        else if (highlighted_title >= 0)
          sort_column = highlighted_title;
        if (!sort_order_event()) draw_titles(1);
      } else {
        draw_titles(1);
      }
      return 1;
    case LISTBOX_EXPANDER_PRESS: {
      current_operation = LISTBOX_NO_OPERATION;
      // Stops at the toggle that was pressed, also because its release redraws the list and may
      // shorten expanders.
      for (int i = 0; i < expanders.total; i++)
        if (expanders.values[i]->release()) return 1;
      draw_items(1);
      return 1;
    }
  }
  return 0;
}

void GX_ListBox::update_rubber_band() {
  int x1 = std::min(rect_x1, rect_x2), x2 = std::max(rect_x1, rect_x2);
  int y1 = std::min(rect_y1, rect_y2), y2 = std::max(rect_y1, rect_y2);
  int text_h = get_text_height(MEDIUMFONT);
  walk(data, master_column, [&](const Row &row) {
    GX_ListBoxItem *item = row.lists[master_column].values[row.index];
    int inside = 0;
    if (row.shown) {
      if (display_format == LISTBOX_TEXT) {
        int iy = get_item_y(item);
        inside = y2 >= iy && y1 < iy + text_h && x2 >= 0 && x1 < view_w + 4;
      } else if (row.lists == data) {
        IconMasks m = icon_masks(this, item);
        auto overlap = [&](int bx, int by, int bw, int bh) {
          return x2 >= bx && x1 < bx + bw && y2 >= by && y1 < by + bh;
        };
        inside =
            overlap(m.ix, m.iy, m.iw, m.ih) || overlap(m.tx, m.ty, m.tw, m.th);
      }
    }
    // Inside the band 0 becomes 1, and outside it 1 becomes 0, so shrinking the band lets rows go
    // again. A 2, kept from before the band, matches neither test. Rows in closed sublists count
    // as outside.
    int value = item->selected;
    if (inside && value == 0)
      value = 1;
    else if (!inside && value == 1)
      value = 0;
    if (value != item->selected)
      for (int c = 0; c < columns; c++)
        if (row.index < row.lists[c].total)
          row.lists[c].values[row.index]->selected = value;
    return false;
  });
}

int GX_ListBox::cursor_motion_event() {
  selection_number = -1;
  switch (current_operation) {
    case LISTBOX_NO_OPERATION: {
      if (!gui) return 0;
      int cx = popup_cursor_x(), cy = popup_cursor_y();
      if (!cursor_in(gui, cx, cy) || !gui->get_cursor_over_window()) {
        // list_highlighted makes this run once when the pointer has left, and not on each motion
        // elsewhere.
        if (list_highlighted) {
          list_highlighted = 0;
          highlighted_item = -1;
          highlighted_ptr = 0;
          highlighted_title = -1;
          highlighted_division = -1;
          for (int i = 0; i < expanders.total; i++)
            expanders.values[i]->reset();
          draw_items(1);
        }
        return 0;
      }
      int division = test_column_divisions(cx, cy);
      gui->set_cursor(division >= 0 ? HSEPARATE_CURSOR : ARROW_CURSOR);
      // A border takes precedence over the title under it, so only one of the two is active.
      int title = division >= 0 ? -1 : test_column_titles(cx, cy);
      int old_item = highlighted_item;
      int redraw_titles =
          title != highlighted_title || division != highlighted_division;
      highlighted_division = division;
      highlighted_title = title;
      int toggles = 0;
      if (division < 0 && title < 0) {
        for (int i = 0; i < expanders.total; i++)
          toggles |= expanders.values[i]->motion(cx, cy);
        highlighted_item = get_cursor_item(data, cx, cy, &highlighted_ptr);
      }
      int border = !list_highlighted;
      list_highlighted = 1;
      // draw_items() repaints the titles, toggles and border as well, so a single call for the
      // largest change is enough.
      if (highlighted_item != old_item)
        draw_items(1);
      else if (redraw_titles)
        draw_titles(1);
      else if (toggles)
        draw_items(1);
      else if (border)
        draw_border(1);
      return 1;
    }
    // The button was pressed and the pointer has left it with the mouse button held. Over the open
    // list it selects each row it passes; back on the button the state returns to
    // LISTBOX_BUTTON_INSIDE.
    case LISTBOX_BUTTON_OUTSIDE: {
      if (is_popup &&
          cursor_in(this, get_relative_cursor_x(), get_relative_cursor_y())) {
        current_operation = LISTBOX_BUTTON_INSIDE;
        draw_button();
        return 1;
      }
      if (gui) {
        int row = get_cursor_item(data, popup_cursor_x(), popup_cursor_y());
        if (row >= 0 && row != highlighted_item) {
          update_selection(data, row);
          highlighted_item = row;
          highlighted_ptr = index_to_item(data, row, master_column);
          draw_items(1);
          selection_changed();
        }
      }
      return 1;
    }
    case LISTBOX_BUTTON_INSIDE:
      if (!cursor_in(this, get_relative_cursor_x(), get_relative_cursor_y())) {
        current_operation = LISTBOX_BUTTON_OUTSIDE;
        return 1;
      }
      return 0;
    case LISTBOX_COLUMN_RESIZE: {
      if (!column_width || highlighted_division < 1) return 1;
      int c = highlighted_division - 1;
      // The width is the distance from the column's start to the pointer in list coordinates. With
      // the pointer at 150, a scroll of 20 and an offset of 60 it becomes 110.
      column_width[c] = popup_cursor_x() + xposition - get_column_offset(c);
      for (int i = 0; i < columns; i++)
        column_width[i] = std::max(10, column_width[i]);
      // Items hold their column's offset in text_x, so moved columns need new coordinates.
      set_autoplacement(data, 0, 1);
      column_resize_event();
      clamp_positions();
      draw_items(1);
      update_scrollbars();
      return 1;
    }
    case LISTBOX_SELECT: {
      int cx = popup_cursor_x(), cy = popup_cursor_y();
      if (drag_scroll) check_scroll_repeat(cx, cy);
      GX_ListBoxItem *ptr = 0;
      int row = get_cursor_item(data, cx, cy, &ptr);
      selection_number = row;
      int old = highlighted_item;
      // Where dragging is allowed, the press may still turn into a drag, so motion moves only the
      // highlight.
      if (row >= 0 && !allow_drag) {
        if (selection_mode == LISTBOX_SINGLE ||
            (!shift_down() && !ctrl_down())) {
          update_selection(data, row);
        } else if (display_format == LISTBOX_ICONS || ctrl_down()) {
          set_selected(data, row, new_value);
        } else {
          // Cleared first, so that the range can shrink when the pointer turns back.
          set_all_selected(data, 0);
          expand_selection(row);
        }
      }
      // Off the rows, the last one stays highlighted.
      if (row >= 0) {
        highlighted_item = row;
        highlighted_ptr = ptr;
      }
      if (highlighted_item != old) {
        clamp_positions();
        draw_items(1);
        update_scrollbars();
        selection_changed();
      }
      return 1;
    }
    case LISTBOX_RUBBER_BAND: {
      int cx = popup_cursor_x(), cy = popup_cursor_y();
      check_scroll_repeat(cx, cy);
      rect_x2 = cx;
      rect_y2 = cy;
      update_rubber_band();
      draw_items(1);
      selection_changed();
      return 1;
    }
    case LISTBOX_EXPANDER_PRESS: {
      int changed = 0;
      int cx = popup_cursor_x(), cy = popup_cursor_y();
      for (int i = 0; i < expanders.total; i++)
        changed |= expanders.values[i]->motion(cx, cy);
      if (changed) draw_items(1);
      return 1;
    }
  }
  return 0;
}

int GX_ListBox::cursor_enter_event() {
  if (current_operation == LISTBOX_NO_OPERATION && is_popup && is_event_win()) {
    button_highlighted = 1;
    draw_button();
    return 1;
  }
  if (current_operation == LISTBOX_BUTTON_OUTSIDE && is_event_win()) {
    current_operation = LISTBOX_BUTTON_INSIDE;
    draw_button();
    return 1;
  }
  if (current_operation == LISTBOX_NO_OPERATION && gui && gui->is_event_win()) {
    list_highlighted = 1;
    draw_border(1);
    return 1;
  }
  return 0;
}

int GX_ListBox::cursor_leave_event() {
  // During a title drag, drag_motion_event() looks after highlighted_title, so leaving the window
  // must not clear it.
  if (current_operation == LISTBOX_TITLE_DRAG) return 0;
  if (button_highlighted) {
    button_highlighted = 0;
    hide_tooltip();
    draw_button();
  }
  // The event's window isn't checked here, so the pointer's position decides whether the list
  // itself was left.
  if (list_highlighted && gui &&
      !cursor_in(gui, popup_cursor_x(), popup_cursor_y())) {
    list_highlighted = 0;
    highlighted_item = -1;
    highlighted_ptr = 0;
    highlighted_title = -1;
    for (int i = 0; i < expanders.total; i++) expanders.values[i]->reset();
    draw_items(1);
  }
  return 0;
}

// Gives the signed distance beyond the view, which is also the scroll step, so scrolling speeds up
// as the pointer moves farther out. With title_h 20 and view_h 100, cy 130 gives 6 and cy 10 gives
// -10.
int GX_ListBox::scroll_overshoot(int cx, int cy, int &dx, int &dy) {
  dx = dy = 0;
  if (cy < title_h)
    dy = cy - title_h;
  else if (cy > title_h + view_h + 3)
    dy = cy - title_h - view_h - 4;
  if (cx < 2)
    dx = cx - 2;
  else if (cx > view_w + 1)
    dx = cx - view_w - 2;
  return dx || dy;
}

void GX_ListBox::check_scroll_repeat(int cx, int cy) {
  int dx, dy;
  // The flag pairs each set_repeat() with one unset_repeat(), however many motion events arrive
  // outside the view.
  if (scroll_repeating || !scroll_overshoot(cx, cy, dx, dy)) return;
  scroll_repeating = 1;
  set_repeat(get_resources()->scroll_repeat);
}

// Does nothing without a running repeat, so callers needn't check first.
void GX_ListBox::stop_scroll_repeat() {
  if (!scroll_repeating) return;
  scroll_repeating = 0;
  if (top_level) unset_repeat(get_resources()->scroll_repeat);
}

int GX_ListBox::repeat_event(int64_t duration) {
  GX_Resources *resources = get_resources();
  // The duration tells this repeat from others that arrive here, such as the tooltip's below.
  if (scroll_repeating && duration == resources->scroll_repeat && gui &&
      (current_operation == LISTBOX_SELECT ||
       current_operation == LISTBOX_RUBBER_BAND)) {
    int cx = popup_cursor_x(), cy = popup_cursor_y();
    int dx, dy;
    // Back inside the view the scrolling ends; check_scroll_repeat() starts it again if the
    // pointer leaves once more.
    if (!scroll_overshoot(cx, cy, dx, dy)) {
      stop_scroll_repeat();
      return 1;
    }
    // The old position is kept because clamping can shorten the step. At yposition 95 with a limit
    // of 100, a dy of 10 moves the content by 5, and the band's corner may follow by 5 only.
    int old_x = xposition, old_y = yposition;
    xposition += dx;
    yposition += dy;
    clamp_positions();
    if (current_operation == LISTBOX_SELECT) {
      highlighted_item = get_cursor_item(data, cx, cy, &highlighted_ptr);
      draw_items(1);
      update_scrollbars();
      selection_changed();
    } else {
      // The band's first corner stays on the content it started on.
      rect_x1 -= xposition - old_x;
      rect_y1 -= yposition - old_y;
      rect_x2 = cx;
      rect_y2 = cy;
      update_rubber_band();
      selection_changed();
      draw_items(1);
      update_scrollbars();
    }
    return 1;
  }
  if (duration == resources->tooltip_delay && tooltip_text[0] &&
      current_operation == LISTBOX_NO_OPERATION && is_popup &&
      button_highlighted)
    return gx_tooltip_repeat(this, duration, 1);
  return 0;
}

// ------------------------------------------------------------ keys

int GX_ListBox::keypress_event() {
  if (!active) return 0;
  int key = get_keypress();
  int text_h = get_text_height(MEDIUMFONT);
  int page = text_h > 0 ? view_h / text_h : 1;
  // A page is one row less than fits, so a row of the old page stays in view: with view_h 100 and
  // rows 16 high, 6 fit and the step is 5. It is at least 1.
  int steps = std::max(1, page - 1);
  int selected = 0;
  int selection_key = 0;
  switch (key) {
    case RETURN:
    case ESC:
      top_level->deactivate();
      if (is_popup) draw_button();
      selection_changed();
      return 0;
    case UP:
      selected = select_previous(1);
      selection_key = 1;
      break;
    case DOWN:
      selected = select_next(1);
      selection_key = 1;
      break;
    case PGUP:
      selected = select_previous(steps);
      selection_key = 1;
      break;
    case PGDN:
      selected = select_next(steps);
      selection_key = 1;
      break;
    case LEFT:
      xposition -= 10;
      break;
    case RIGHT:
      xposition += 10;
      break;
    case BACKSPACE: {
      // Shortens the query and searches again, so the selection follows the text back. An empty
      // query leaves it alone.
      size_t len = strlen(query);
      if (len) query[len - 1] = 0;
      query_list();
      break;
    }
    default:
      // Ctrl combinations aren't text for the query; returning 0 leaves them to others.
      if (ctrl_down()) {
        selection_changed();
        return 0;
      }
      if (key >= 31 && key <= 126) {
        size_t len = strlen(query);
        // A full query keeps its text; the character is dropped.
        if (len + 1 < sizeof(query)) {
          query[len] = key;
          query[len + 1] = 0;
        }
        query_list();
      }
      break;
  }
  // The arrow keys, the selection steps and the search all may have left the position out of
  // range.
  clamp_positions();
  draw_items(1);
  update_scrollbars();
  // A selection key in an empty list changes nothing and stays silent; the other keys report each
  // time.
  if (!selection_key || selected) selection_changed();
  return 1;
}

// ------------------------------------------------------------ dragging

int GX_ListBox::drag_start_event() {
  if (current_operation == LISTBOX_SELECT && allow_drag && gui &&
      cursor_in(gui, popup_cursor_x(), popup_cursor_y())) {
    GX_ListBoxItem *item = 0;
    selection_number =
        get_cursor_item(data, popup_cursor_x(), popup_cursor_y(), &item);
    if (selection_number < 0) return 0;
    int rx = get_abs_cursor_x(0), ry = get_abs_cursor_y(0);
    delete drag_popup;
    // The dragged picture is the item's frame, else its icon, else drag_icon, each centred on the
    // pointer.
    if (item && item->icon_vframe) {
      drag_popup = new GX_DragWindow(this, item->icon_vframe,
                                     rx - item->icon_vframe->get_w() / 2,
                                     ry - item->icon_vframe->get_h() / 2);
    } else if (item && item->icon) {
      drag_popup =
          new GX_DragWindow(this, item->icon, rx - item->icon->get_w() / 2,
                            ry - item->icon->get_h() / 2);
    } else if (drag_icon) {
      drag_popup =
          new GX_DragWindow(this, drag_icon, rx - drag_icon->get_w() / 2,
                            ry - drag_icon->get_h() / 2);
    } else {
      return 0;
    }
    current_operation = LISTBOX_DRAG_ITEM;
    return 1;
  }
  if (current_operation == LISTBOX_TITLE_PRESS && allow_drag_column &&
      drag_column_icon) {
    int rx = get_abs_cursor_x(0), ry = get_abs_cursor_y(0);
    delete drag_popup;
    drag_popup = new GX_DragWindow(this, drag_column_icon,
                                   rx - drag_column_icon->get_w() / 2,
                                   ry - drag_column_icon->get_h() / 2);
    // Remembers the source, since highlighted_title follows the pointer from here on.
    dragged_title = highlighted_title;
    current_operation = LISTBOX_TITLE_DRAG;
    draw_titles(1);
    return 1;
  }
  return 0;
}

int GX_ListBox::drag_motion_event() {
  if (current_operation == LISTBOX_DRAG_ITEM && gui) {
    GX_ListBoxItem *ptr = 0;
    int row = get_cursor_item(data, popup_cursor_x(), popup_cursor_y(), &ptr);
    // The highlight marks where the rows would land, and the list is redrawn only when that
    // changes.
    if (row != highlighted_item) {
      highlighted_item = row;
      highlighted_ptr = ptr;
      draw_items(1);
    }
    if (drag_popup) drag_popup->cursor_motion_event();
    return 1;
  }
  if (current_operation == LISTBOX_TITLE_DRAG && gui) {
    int title = test_column_titles(popup_cursor_x(), popup_cursor_y());
    if (title != highlighted_title) {
      highlighted_title = title;
      draw_titles(1);
    }
    if (drag_popup) drag_popup->cursor_motion_event();
    return 1;
  }
  return 0;
}

int GX_ListBox::drag_stop_event() {
  if (current_operation == LISTBOX_TITLE_DRAG) {
    int title =
        gui ? test_column_titles(popup_cursor_x(), popup_cursor_y()) : -1;
    // A title dropped on itself changes nothing. The list box moves no column on its own; an
    // override of move_column_event() does that and can read the source from dragged_title.
    if (title != dragged_title) {
      if (title < 0) {
        if (drag_popup) drag_popup->drag_failure_event();
      } else if (!move_column_event()) {
        draw_titles(1);
      }
    }
    current_operation = LISTBOX_NO_OPERATION;
    delete drag_popup;
    drag_popup = 0;
    return 1;
  }
  if (current_operation != LISTBOX_DRAG_ITEM) return 0;
  int cx = popup_cursor_x(), cy = popup_cursor_y();
  int half_w = drag_popup ? drag_popup->get_w() / 2 : 0;
  int half_h = drag_popup ? drag_popup->get_h() / 2 : 0;
  // The right and bottom limits are drawn in by half the dragged picture, so a drop close to those
  // edges counts as outside.
  int inside = gui && cx > 0 && cy > 0 && cx < gui->get_w() - half_w &&
               cy < gui->get_h() - half_h;
  if (inside) {
    if (display_format == LISTBOX_ICONS) {
      GX_ListBoxItem *item =
          data ? index_to_item(data, selection_number, master_column) : 0;
      if (item && drag_popup) {
        // Adding the scroll position turns window coordinates into the list coordinates that items
        // store.
        item->icon_x = cx + xposition + drag_popup->get_offset_x() - 6;
        item->icon_y = cy + yposition + drag_popup->get_offset_y() - 6;
      }
    } else if (process_drag) {
      // Below the last row get_cursor_item() gives -1, and the rows go to the end of the top
      // level. With process_drag off, nothing is moved here.
      move_selection(get_cursor_item(data, cx, cy));
    }
    draw_items(1);
  } else if (drag_popup) {
    drag_popup->drag_failure_event();
  }
  delete drag_popup;
  drag_popup = 0;
  current_operation = LISTBOX_NO_OPERATION;
  new_value = 0;
  return 1;
}

// ------------------------------------------------------------ hooks

int GX_ListBox::selection_changed() { return 0; }
// Called for a definite choice, by a release on a row of a popup or a double click in a list shown
// in place; selection_changed() also comes for each row passed while the button is held.
int GX_ListBox::handle_event() { return 0; }
int GX_ListBox::column_resize_event() { return 0; }
// Returning 0 here or from move_column_event() makes the caller redraw the titles; an override
// that has redrawn the list itself can return 1.
int GX_ListBox::sort_order_event() { return 0; }
int GX_ListBox::move_column_event() { return 0; }
