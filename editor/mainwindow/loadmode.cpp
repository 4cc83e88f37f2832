/*
 * Offers the load modes as a title, a one-line text box and a drop-down list in a window, and
 * keeps the caller's integer in step with the choice. LoadMode owns the list items and hands its
 * array to LoadModeListBox; a selection there is written through the output pointer, and the text
 * box is then refreshed from that same integer. The mode number is the index into the name table
 * and the value in each item.
 */
#include "editor/mainwindow/loadmode.h"

#include <libintl.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

namespace {
// The list texts, by mode number.
const char *const mode_names[] = {
    "Insert nothing",
    "Replace current project",
    "Replace current project and concatenate tracks",
    "Append in new tracks",
    "Concatenate to existing tracks",
    "Paste at insertion point",
    "Create new resources only",
};
const int mode_count = sizeof(mode_names) / sizeof(mode_names[0]);
}  // namespace

// The number indexes the table directly, so its order must follow the LOADMODE_ values; a number
// outside 0 to 6 gives "Unknown".
const char *LoadMode::name(int mode) {
  if (mode < 0 || mode >= mode_count) return _("Unknown");
  return _(mode_names[mode]);
}

LoadModeItem::LoadModeItem(const char *text, int value)
    : GX_ListBoxItem(text), value(value) {}

LoadMode::LoadMode(MWindow *mwindow, GX_WindowBase *window, int x, int y,
                   int *output, int use_nothing)
    : mwindow(mwindow),
      window(window),
      x(x),
      y(y),
      output(output),
      use_nothing(use_nothing),
      title(nullptr),
      textbox(nullptr),
      listbox(nullptr) {
  // Without "Insert nothing" row 0 holds mode 1, so a row number is not a mode; the mode is read
  // from the item's value.
  for (int mode = use_nothing ? LOADMODE_NOTHING : LOADMODE_REPLACE;
       mode < mode_count; mode++)
    load_modes.append(new LoadModeItem(name(mode), mode));
}

LoadMode::~LoadMode() {
  // The widgets belong to the window.
  load_modes.remove_all_objects();
}

const char *LoadMode::mode_to_text() {
  for (int i = 0; i < load_modes.total; i++) {
    LoadModeItem *item = (LoadModeItem *)load_modes.values[i];
    if (output && item->value == *output) return item->get_text();
  }
  return _("Unknown");
}

static int loadmode_w(MWindow *mwindow) {
  // A missing window or theme gives the width 350.
  return mwindow && mwindow->theme ? mwindow->theme->loadmode_w : 350;
}

void LoadMode::create_objects() {
  window->add_subwindow(title = new GX_Title(x, y, _("Insertion strategy:")));
  int w = loadmode_w(mwindow);
  window->add_subwindow(textbox =
                            new GX_TextBox(x, y + 20, w, 1, mode_to_text()));
  window->add_subwindow(listbox =
                            new LoadModeListBox(window, this, x + w, y + 20));
}

int LoadMode::get_h() {
  int title_h = title ? title->get_h() : 0;
  int text_h = textbox ? textbox->get_h() : 0;
  return title_h > text_h ? title_h : text_h;
}

int LoadMode::calculate_h(GX_WindowBase *window) {
  return GX_TextBox::calculate_h(window, MEDIUMFONT, 1, 1);
}

void LoadMode::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  int w = loadmode_w(mwindow);
  if (title) title->reposition(x, y);
  if (textbox) textbox->reposition_window(x, y + 20);
  if (listbox) listbox->reposition_window(x + w, y + 20);
}

LoadModeListBox::LoadModeListBox(GX_WindowBase *window, LoadMode *loadmode,
                                 int x, int y)
    : GX_ListBox(x, y, loadmode_w(loadmode->mwindow), 150, LISTBOX_TEXT,
                 &loadmode->load_modes, nullptr, nullptr, 1, 0, 1),
      window(window),
      loadmode(loadmode) {}

int LoadModeListBox::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  if (!item) return 1;
  // The integer is written first because mode_to_text looks the text up from it; the other order
  // would show the previous mode.
  if (loadmode->output) *loadmode->output = ((LoadModeItem *)item)->value;
  loadmode->textbox->update(loadmode->mode_to_text());
  return 1;
}
