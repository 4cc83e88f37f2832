/*
 * Builds three compound controls from simpler widgets: a scrolled text, a text box with a popup
 * list, and a number box with a tumbler. create_objects makes the parts and adds them to the
 * parent window, and the methods that read, update or move the parts rely on it having run. Events
 * arrive at the parts, which keep each other in step and pass the change on to the owner's
 * handle_event. A text part and its owner point at each other, and that link is cut before either
 * deletes the other, so destruction can start from either side.
 */
#include "toolkit/gxcompositetextbox.h"

#include "base/vframe.h"
#include "toolkit/gxresources.h"

static int vscroll_span() { return GX_ScrollBar::get_span(SCROLL_VERT); }

static int listbox_button_w() {
  // Without a button image the width falls back to LISTBOX_POPUP_SIZE.
  VFrame **images = GX_WindowBase::get_resources()->listbox_button;
  return images && images[0] ? images[0]->get_w() : LISTBOX_POPUP_SIZE;
}

// ------------------------------------------------------------ scroll text

GX_ScrollTextBoxText::GX_ScrollTextBoxText(GX_ScrollTextBox *owner,
                                           const char *text)
    : GX_TextBox(owner->x, owner->y, owner->w - vscroll_span(), owner->rows,
                 text, 1, MEDIUMFONT) {
  this->owner = owner;
}

// Deleting the text part, for instance along with its window, deletes the owner too, so the owner
// must have been made with new. owner->text is cleared first, or the owner's destructor would
// delete this object again. When the owner started the destruction, owner is already 0 here.
GX_ScrollTextBoxText::~GX_ScrollTextBoxText() {
  if (owner) {
    owner->text = 0;
    delete owner;
  }
}

// An edit can change the number of rows, so the scrollbar is brought up to date before the owner
// hears of it. yscroll is tested because the text is created before the scrollbar.
int GX_ScrollTextBoxText::handle_event() {
  if (owner->yscroll)
    owner->update_scrollbar(owner->yscroll->get_handlelength());
  return owner->handle_event();
}

// The visible row may have moved, so the scrollbar follows; the owner's handle_event is not called
// for this.
int GX_ScrollTextBoxText::motion_event() {
  if (owner->yscroll)
    owner->update_scrollbar(owner->yscroll->get_handlelength());
  return 1;
}

// Reads the row count from owner->text, so the text part has to exist already. The handle is as
// long as the number of visible rows.
GX_ScrollTextBoxYScroll::GX_ScrollTextBoxYScroll(GX_ScrollTextBox *owner)
    : GX_ScrollBar(owner->x + owner->w - vscroll_span(), owner->y, SCROLL_VERT,
                   GX_TextBox::calculate_row_h(
                       owner->rows, owner->parent_window, 1, MEDIUMFONT),
                   owner->text->get_text_rows(), 0, owner->rows) {
  this->owner = owner;
}

// Unlike the text part, the scrollbar only unlinks itself and leaves the owner alive.
GX_ScrollTextBoxYScroll::~GX_ScrollTextBoxYScroll() {
  if (owner) owner->yscroll = 0;
}

// Carries a scrollbar move to the text; update_scrollbar carries changes the other way.
int GX_ScrollTextBoxYScroll::handle_event() {
  owner->text->set_text_row(get_position());
  return 1;
}

GX_ScrollTextBox::GX_ScrollTextBox(GX_WindowBase *parent_window, int x, int y,
                                   int w, int rows, const char *default_text) {
  this->parent_window = parent_window;
  this->x = x;
  this->y = y;
  this->w = w;
  this->rows = rows;
  this->default_text = default_text;
  text = 0;
  yscroll = 0;
}

// Each part's owner is set to 0 before the delete. Otherwise the text part's destructor would
// delete this object a second time.
GX_ScrollTextBox::~GX_ScrollTextBox() {
  if (yscroll) {
    yscroll->owner = 0;
    delete yscroll;
    yscroll = 0;
  }
  if (text) {
    text->owner = 0;
    delete text;
    text = 0;
  }
}

// The order is fixed, since the scrollbar's constructor asks the text for its rows.
int GX_ScrollTextBox::create_objects() {
  parent_window->add_subwindow(
      text = new GX_ScrollTextBoxText(this, default_text));
  parent_window->add_subwindow(yscroll = new GX_ScrollTextBoxYScroll(this));
  return 0;
}

// The length and position come from the text; the caller supplies the handle length, which is the
// current one after an edit and the new row count after a resize.
void GX_ScrollTextBox::update_scrollbar(int64_t handlelength) {
  yscroll->update_length(text->get_text_rows(), text->get_text_row(),
                         handlelength);
}

int GX_ScrollTextBox::update(const char *new_text) {
  text->update(new_text);
  update_scrollbar(yscroll->get_handlelength());
  return 0;
}

// w covers both parts: with w 300 and a scrollbar 16 wide, the text gets 284 and the scrollbar
// starts at x + 284.
int GX_ScrollTextBox::reposition_window(int x, int y, int w, int rows) {
  this->x = x;
  this->y = y;
  this->w = w;
  this->rows = rows;
  int span = yscroll->get_span();
  text->reposition_window(x, y, w - span, rows);
  yscroll->reposition_window(
      x + w - span, y,
      GX_TextBox::calculate_row_h(rows, parent_window, 1, MEDIUMFONT));
  update_scrollbar(rows);
  return 0;
}

const char *GX_ScrollTextBox::get_text() { return text->get_text(); }

// ------------------------------------------------------------ combo box

GX_PopupTextBoxText::GX_PopupTextBoxText(GX_PopupTextBox *owner, int x, int y)
    : GX_TextBox(x, y, owner->text_w, 1, owner->default_text, 1, MEDIUMFONT) {
  this->owner = owner;
}

// Works like the scroll text's destructor: it takes the owner along unless the owner has cut the
// link first.
GX_PopupTextBoxText::~GX_PopupTextBoxText() {
  if (owner) {
    owner->textbox = 0;
    delete owner;
  }
}

int GX_PopupTextBoxText::handle_event() {
  owner->handle_event();
  return 1;
}

// The list is given the width of the text and the button together, although the widget itself is
// placed to the right of the text.
GX_PopupTextBoxList::GX_PopupTextBoxList(GX_PopupTextBox *owner, int x, int y)
    : GX_ListBox(x, y, owner->text_w + listbox_button_w(), owner->list_h,
                 LISTBOX_TEXT, owner->list_items, 0, 0, 1, 0, 1, LISTBOX_SINGLE,
                 ICON_LEFT, 0) {
  this->owner = owner;
}

GX_PopupTextBoxList::~GX_PopupTextBoxList() {
  if (owner) owner->listbox = 0;
}

// A picked item is copied into the text box and then reported through the same owner hook as typed
// text. With no selection nothing changes.
int GX_PopupTextBoxList::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  if (item && owner->textbox) {
    owner->textbox->update(item->get_text());
    owner->handle_event();
  }
  return 1;
}

GX_PopupTextBox::GX_PopupTextBox(GX_WindowBase *parent_window,
                                 ArrayList<GX_ListBoxItem *> *list_items,
                                 const char *default_text, int x, int y,
                                 int text_w, int list_h) {
  this->parent_window = parent_window;
  // The array stays the caller's: it is used for the list box here and not deleted by the
  // destructor.
  this->list_items = list_items;
  this->default_text = default_text;
  this->x = x;
  this->y = y;
  this->text_w = text_w;
  this->list_h = list_h;
  textbox = 0;
  listbox = 0;
}

// The links are cut first, as in GX_ScrollTextBox, so that deleting the text box does not come
// back to this destructor.
GX_PopupTextBox::~GX_PopupTextBox() {
  if (listbox) {
    listbox->owner = 0;
    delete listbox;
    listbox = 0;
  }
  if (textbox) {
    textbox->owner = 0;
    delete textbox;
    textbox = 0;
  }
}

// The text box is made first because its width decides where the list box goes.
int GX_PopupTextBox::create_objects() {
  parent_window->add_subwindow(textbox = new GX_PopupTextBoxText(this, x, y));
  parent_window->add_subwindow(
      listbox = new GX_PopupTextBoxList(this, x + textbox->get_w(), y));
  return 0;
}

const char *GX_PopupTextBox::get_text() { return textbox->get_text(); }
int GX_PopupTextBox::update(const char *text) { return textbox->update(text); }
// This is the list's selection, which typing or update does not change, so it need not match the
// text shown.
int GX_PopupTextBox::get_number() {
  return listbox->get_selection_number(0, 0);
}

int GX_PopupTextBox::update_list(ArrayList<GX_ListBoxItem *> *data) {
  list_items = data;
  listbox->update(data, 0, 0, 1, 0, 0, -1, 0, 1);
  return 0;
}

int GX_PopupTextBox::get_w() { return textbox->get_w() + listbox->get_w(); }
int GX_PopupTextBox::get_h() { return textbox->get_h(); }

int GX_PopupTextBox::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  textbox->reposition_window(x, y);
  listbox->reposition_window(x + textbox->get_w(), y);
  return 0;
}

// Only the position is used; w and h are ignored.
int GX_PopupTextBox::reposition_widget(int x, int y, int w, int h) {
  reposition_window(x, y);
  return 0;
}

// ------------------------------------------------------------ tumble box

GX_TumbleTextBoxText::GX_TumbleTextBoxText(GX_TumbleTextBox *owner,
                                           int64_t value, int x, int y)
    : GX_TextBox(x, y, owner->text_w, 1, value, 1, MEDIUMFONT) {
  this->owner = owner;
}

GX_TumbleTextBoxText::GX_TumbleTextBoxText(GX_TumbleTextBox *owner, float value,
                                           int x, int y)
    : GX_TextBox(x, y, owner->text_w, 1, value, 1, MEDIUMFONT,
                 owner->precision) {
  // The base constructor has just been given the owner's precision, so a different one must be set
  // before create_objects.
  this->owner = owner;
}

GX_TumbleTextBoxText::~GX_TumbleTextBoxText() {
  if (owner) {
    owner->textbox = 0;
    delete owner;
  }
}

int GX_TumbleTextBoxText::handle_event() {
  owner->handle_event();
  return 1;
}

// X reports the wheel as buttons 4 and 5, which step the value up and down through the tumbler.
// Buttons 1 to 3 keep their text box behavior, and others return 0. The tumbler is tested because
// the text box exists before it.
int GX_TumbleTextBoxText::button_press_event() {
  if (!is_event_win()) return 0;
  int button = get_buttonpress();
  if (button >= 1 && button <= 3) return GX_TextBox::button_press_event();
  if (!owner->tumbler) return 0;
  if (button == 4)
    owner->tumbler->handle_up_event();
  else if (button == 5)
    owner->tumbler->handle_down_event();
  else
    return 0;
  return 1;
}

// Gives the three constructors a common starting state; each then fills in the integer or the
// float fields. The zeroed part pointers let the destructor and the setters run before
// create_objects.
void GX_TumbleTextBox::reset(GX_WindowBase *parent_window, int x, int y,
                             int text_w) {
  this->parent_window = parent_window;
  this->x = x;
  this->y = y;
  this->text_w = text_w;
  default_value = min = max = 0;
  default_value_f = min_f = max_f = 0;
  use_float = 0;
  precision = 4;
  increment = 1.0;
  log_floatincrement = 0;
  textbox = 0;
  tumbler = 0;
}

GX_TumbleTextBox::GX_TumbleTextBox(GX_WindowBase *parent_window,
                                   float default_value, float min, float max,
                                   int x, int y, int text_w) {
  reset(parent_window, x, y, text_w);
  default_value_f = default_value;
  min_f = min;
  max_f = max;
  // Makes create_objects use the float fields and a GX_FTumbler; the other two constructors leave
  // it 0 and get a GX_ITumbler.
  use_float = 1;
}

GX_TumbleTextBox::GX_TumbleTextBox(GX_WindowBase *parent_window,
                                   int default_value, int min, int max, int x,
                                   int y, int text_w) {
  reset(parent_window, x, y, text_w);
  this->default_value = default_value;
  this->min = min;
  this->max = max;
}

GX_TumbleTextBox::GX_TumbleTextBox(GX_WindowBase *parent_window,
                                   long long default_value, long long min,
                                   long long max, int x, int y, int text_w) {
  reset(parent_window, x, y, text_w);
  this->default_value = default_value;
  this->min = min;
  this->max = max;
}

// The tumbler was constructed with the text box, so it is deleted before it. The text box is
// unlinked first so that it does not delete this object again.
GX_TumbleTextBox::~GX_TumbleTextBox() {
  if (tumbler) {
    delete tumbler;
    tumbler = 0;
  }
  if (textbox) {
    textbox->owner = 0;
    delete textbox;
    textbox = 0;
  }
}

int GX_TumbleTextBox::create_objects() {
  if (use_float)
    textbox = new GX_TumbleTextBoxText(this, default_value_f, x, y);
  else
    textbox = new GX_TumbleTextBoxText(this, default_value, x, y);
  parent_window->add_subwindow(textbox);
  // The tumbler touches the right edge of the text box, so the text box must already have its
  // width.
  int tx = x + textbox->get_w();
  if (use_float)
    tumbler = new GX_FTumbler(textbox, min_f, max_f, tx, y);
  else
    tumbler = new GX_ITumbler(textbox, min, max, tx, y);
  parent_window->add_subwindow(tumbler);
  // Values given to the setters before the tumbler existed were only stored, and they are applied
  // here.
  tumbler->set_increment(increment);
  tumbler->set_log_floatincrement(log_floatincrement);
  return 0;
}

// Only stores the value: a text box that already exists keeps the precision it was created with.
// Returns the new precision, unlike the setters below, which return 0.
int GX_TumbleTextBox::set_precision(int precision) {
  return this->precision = precision;
}

// Can be called before or after create_objects, since the value is kept for a tumbler made later.
int GX_TumbleTextBox::set_increment(float value) {
  increment = value;
  if (tumbler) tumbler->set_increment(value);
  return 0;
}

int GX_TumbleTextBox::set_log_floatincrement(int value) {
  log_floatincrement = value;
  if (tumbler) tumbler->set_log_floatincrement(value);
  return 0;
}

// This overload sets the integer limits and the one below the float limits, so the argument type
// should match the constructor that was used.
int GX_TumbleTextBox::set_boundaries(long long min, long long max) {
  this->min = min;
  this->max = max;
  if (tumbler) tumbler->set_boundaries((int64_t)min, (int64_t)max);
  return 0;
}

int GX_TumbleTextBox::set_boundaries(float min, float max) {
  min_f = min;
  max_f = max;
  if (tumbler) tumbler->set_boundaries(min, max);
  return 0;
}

int GX_TumbleTextBox::update(const char *text) { return textbox->update(text); }
int GX_TumbleTextBox::update(float value) { return textbox->update(value); }
// On 64-bit Linux int64_t is long, a type distinct from long long, so the cast settles which text
// box overload is called.
int GX_TumbleTextBox::update(long long value) {
  return textbox->update((int64_t)value);
}
const char *GX_TumbleTextBox::get_text() { return textbox->get_text(); }

int GX_TumbleTextBox::get_w() { return textbox->get_w() + tumbler->get_w(); }
int GX_TumbleTextBox::get_h() { return textbox->get_h(); }

int GX_TumbleTextBox::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  // The text box is placed first, at its original width and one row, and the tumbler is then put
  // at its right edge.
  textbox->reposition_window(x, y, text_w, 1);
  tumbler->reposition_window(x + textbox->get_w(), y);
  return 0;
}

int GX_TumbleTextBox::reposition_widget(int x, int y, int w, int h) {
  reposition_window(x, y);
  return 0;
}
