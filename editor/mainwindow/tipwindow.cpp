/*
 * Shows a window with one hint at a time and buttons to step through the hints. The position lives
 * in the session's current_tip, which holds the number of the tip to show next, not of the one on
 * screen. TipWindow creates the window and moves that number; the buttons in TipWindowGUI only
 * pass their clicks on to it or close the window. Fetching a tip through get_current_tip has side
 * effects, as it advances the number and saves the defaults.
 */
#include "editor/mainwindow/tipwindow.h"

#include <libintl.h>

#include "base/vframe.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/preferences.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

// The texts stay untranslated here and go through gettext when fetched. The array is sized by
// TIP_COUNT: an extra text fails to compile, but a missing one leaves a null pointer at the end.
const char *const tips[TIP_COUNT] = {
    "When configuring slow effects, disable playback for the track.  After "
    "configuring it,\nre-enable playback to process a single frame.",
    "Ctrl + any transport command causes playback to only cover\nthe region "
    "defined by the in/out points.",
    "Shift + clicking a patch causes all other patches except the\nselected "
    "one to toggle.",
    "Clicking on a patch and dragging across other tracks causes\nthe other "
    "patches to match the first one.",
    "Shift + clicking on an effect boundary causes dragging to affect\njust "
    "the one effect.",
    "Load multiple files by clicking on one file and shift + clicking "
    "on\nanother file.  Ctrl + clicking toggles individual files.",
    "Ctrl + left clicking on the time bar cycles forward a time "
    "format.\nCtrl + middle clicking on the time bar cycles backward a time "
    "format.",
    "Use the +/- keys in the Compositor window to zoom in and out.\n",
    "Pressing Alt while clicking in the cropping window causes translation "
    "of\nall 4 points.\n",
    "Pressing Tab over a track toggles the Record status.\nPressing Shift-Tab "
    "over a track toggles the Record status of all the other tracks.\n",
    "Audio->Map 1:1 maps each recordable audio track to a different "
    "channel.\nMap 5.1:1 maps 6 recordable AC3 tracks to 2 channels.\n",
    "Alt + left moves to the previous edit handle.\nAlt + right moves to the "
    "next edit handle.\n",
};

const int tip_w = 640, tip_h = 100;

}  // namespace

TipWindow::TipWindow(MWindow *mwindow) : mwindow(mwindow), gui(nullptr) {}

// The window and its buttons point back to this object, so the dialog is stopped before the object
// goes away.
TipWindow::~TipWindow() { stop_dialog(); }

// Unlike get_current_tip, this neither moves the session's number nor translates; a number out of
// range gives an empty string.
const char *TipWindow::tip_text(int number) {
  if (number < 0 || number >= TIP_COUNT) return "";
  return tips[number];
}

// The window opens at the mouse pointer. gui has to be set before next_tip or prev_tip runs, as
// both write to its title.
GX_WindowBase *TipWindow::new_gui() {
  GX_DisplayInfo info;
  gui = new TipWindowGUI(mwindow, this, info.get_abs_cursor_x(),
                         info.get_abs_cursor_y());
  gui->create_objects();
  return gui;
}

const char *TipWindow::get_current_tip() {
  // A reference, so the changes below land in the session itself. The number comes from stored
  // state and may not fit the array, hence the clamping before it is used as an index.
  int &current = mwindow->session->current_tip;
  if (current < 0) current = 0;
  if (current >= TIP_COUNT) current = TIP_COUNT - 1;
  const char *result = tips[current];
  // Wraps after the last tip: showing tip 11 stores 0.
  current = (current + 1) % TIP_COUNT;
  mwindow->save_defaults();
  return _(result);
}

void TipWindow::next_tip() { gui->tip_text->update(get_current_tip()); }

void TipWindow::prev_tip() {
  int &current = mwindow->session->current_tip;
  // The stored number is one past the tip on screen, so the previous tip is two back. With tip 0
  // on screen it is 1: (1 - 2) % 12 is -1 in C++, and adding 12 gives 11. get_current_tip then
  // shows tip 11 and stores 0.
  current = ((current - 2) % TIP_COUNT + TIP_COUNT) % TIP_COUNT;
  gui->tip_text->update(get_current_tip());
}

TipWindowGUI::TipWindowGUI(MWindow *mwindow, TipWindow *thread, int x, int y)
    : GX_Window(_("Vizavuv: Tip of the day"), x, y, tip_w, tip_h, tip_w, tip_h,
                0, 0, 1),
      mwindow(mwindow),
      thread(thread),
      tip_text(nullptr) {}

void TipWindowGUI::create_objects() {
  lock_window("TipWindowGUI::create_objects");
  // Building the title already counts as showing a tip, so the stored number moves on even if no
  // button is pressed.
  add_subwindow(tip_text = new GX_Title(10, 10, thread->get_current_tip()));
  add_subwindow(new TipDisable(mwindow, this, 10, get_h() - 30));
  // The buttons are placed from the right edge leftwards, 10 pixels apart, each x depending on the
  // one before. In a 640 pixel window a 50 pixel wide Close button lands at x = 580, and a 40
  // pixel wide Next button at 530. All three share the y worked out from the Close button's
  // height.
  int y = get_h() - TipClose::calculate_h(mwindow) - 10;
  int x = get_w() - TipClose::calculate_w(mwindow) - 10;
  add_subwindow(new TipClose(mwindow, this, x, y));
  x -= TipNext::calculate_w(mwindow) + 10;
  add_subwindow(new TipNext(mwindow, thread, x, y));
  x -= TipPrev::calculate_w(mwindow) + 10;
  add_subwindow(new TipPrev(mwindow, thread, x, y));
  show_window();
  raise_window();
  unlock_window();
}

int TipWindowGUI::keypress_event() {
  switch (get_keypress()) {
    case RETURN:
    case ESC:
    case 'w':
      set_done(0);
      break;
  }
  // The key is left to others as well.
  return 0;
}

namespace {

VFrame **theme_images(MWindow *mwindow, const char *name) {
  return mwindow->theme->get_image_set(name);
}

// Measures only the first image of the set. A missing set counts as width 0, so the layout still
// gets a number.
int image_w(MWindow *mwindow, const char *name) {
  VFrame **set = theme_images(mwindow, name);
  return set && set[0] ? set[0]->get_w() : 0;
}

}  // namespace

TipClose::TipClose(MWindow *mwindow, TipWindowGUI *gui, int x, int y)
    : GX_Button(x, y, theme_images(mwindow, "close_tip")), gui(gui) {
  set_tooltip(_("Close"));
}

// Ends the dialog the same way as the keys in keypress_event do, with result 0.
int TipClose::handle_event() {
  gui->set_done(0);
  return 1;
}

int TipClose::calculate_w(MWindow *mwindow) {
  return image_w(mwindow, "close_tip");
}

int TipClose::calculate_h(MWindow *mwindow) {
  VFrame **set = theme_images(mwindow, "close_tip");
  return set && set[0] ? set[0]->get_h() : 0;
}

TipNext::TipNext(MWindow *mwindow, TipWindow *thread, int x, int y)
    : GX_Button(x, y, theme_images(mwindow, "next_tip")), thread(thread) {
  set_tooltip(_("Next tip"));
}

int TipNext::handle_event() {
  thread->next_tip();
  return 1;
}

int TipNext::calculate_w(MWindow *mwindow) {
  return image_w(mwindow, "next_tip");
}

TipPrev::TipPrev(MWindow *mwindow, TipWindow *thread, int x, int y)
    : GX_Button(x, y, theme_images(mwindow, "prev_tip")), thread(thread) {
  set_tooltip(_("Previous tip"));
}

int TipPrev::handle_event() {
  thread->prev_tip();
  return 1;
}

int TipPrev::calculate_w(MWindow *mwindow) {
  return image_w(mwindow, "prev_tip");
}

TipDisable::TipDisable(MWindow *mwindow, TipWindowGUI *gui, int x, int y)
    : GX_CheckBox(x, y, mwindow->preferences->use_tipwindow,
                  _("Show tip of the day.")),
      mwindow(mwindow) {}

// A checked box means the tips are wanted, so the value is stored as it is. Only the field in
// memory changes here; saving is not part of this handler.
int TipDisable::handle_event() {
  mwindow->preferences->use_tipwindow = get_value();
  return 1;
}
