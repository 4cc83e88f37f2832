/*
 * Shows the overlay switches as a column of check boxes and writes each change straight into the
 * project's session. One table drives the window's size, the creation of the boxes and the choice
 * of the field a box reads and writes. A click stores the value, has the main menu refresh its
 * checks and then redraws the timeline. Handlers that need the main window give up this window's
 * lock first and take it back afterwards, so the two locks are not held together.
 */
#include "editor/mainwindow/gwindowgui.h"

#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwidget.h"

// The first field says how the second is read: 1 makes it an index into the session's autos, 0 one
// of the NONAUTOTOGGLES numbers. The two ranges may overlap, so a target means nothing without its
// flag. Keep as many rows as GWINDOW_TOGGLES: a missing row would be zero-filled, which reads as
// the assets switch with a null text.
const GWindowSwitch GWindowGUI::switches[GWINDOW_TOGGLES] = {
    {0, NONAUTOTOGGLES_ASSETS, "Assets"},
    {0, NONAUTOTOGGLES_TITLES, "Titles"},
    {0, NONAUTOTOGGLES_TRANSITIONS, "Transitions"},
    {1, AUTOMATION_FADE, "Fade"},
    {1, AUTOMATION_MUTE, "Mute"},
    {1, AUTOMATION_MODE, "Mode"},
    {1, AUTOMATION_PAN, "Pan"},
    {0, NONAUTOTOGGLES_PLUGIN_AUTOS, "Plugin Autos"},
    {1, AUTOMATION_MASK, "Mask"},
    {1, AUTOMATION_CAMERA_X, "Camera X"},
    {1, AUTOMATION_CAMERA_Y, "Camera Y"},
    {1, AUTOMATION_CAMERA_Z, "Camera Z"},
    {1, AUTOMATION_PROJECTOR_X, "Projector X"},
    {1, AUTOMATION_PROJECTOR_Y, "Projector Y"},
    {1, AUTOMATION_PROJECTOR_Z, "Projector Z"},
};

GWindowGUI::GWindowGUI(MWindow *mwindow, int w, int h)
    : GX_Window("Vizavuv: Overlays", mwindow->session->gwindow_x,
                mwindow->session->gwindow_y, w, h, w, h, 0, 0, 1),
      mwindow(mwindow) {
  for (int i = 0; i < GWINDOW_TOGGLES; i++) toggles[i] = nullptr;
}

GWindowGUI::~GWindowGUI() {}

// The width is the widest box plus 20, the height the sum of the boxes with 5 after each, plus 10
// above and below. Fifteen boxes 20 high and at most 150 wide give 170 by 395.
void GWindowGUI::calculate_extents(GX_WindowBase *window, int *w, int *h) {
  *w = 10;
  *h = 10;
  for (int i = 0; i < GWINDOW_TOGGLES; i++) {
    int text_line, toggle_w, toggle_h, toggle_x, toggle_y, text_x, text_y,
        text_w, text_h;
    // The pictures the boxes will have: the theme's, else the built-in ones.
    VFrame **images = gx_widget_images(
        GX_WindowBase::get_resources()->checkbox_images, GX_CHECKBOX_IMAGES);
    GX_Toggle::calculate_extents(window, images, 0, &text_line, &toggle_w,
                                 &toggle_h, &toggle_x, &toggle_y, &text_x,
                                 &text_y, &text_w, &text_h, switches[i].text);
    if (toggle_w > *w) *w = toggle_w;
    *h += toggle_h + 5;
  }
  *h += 10;
  *w += 20;
}

void GWindowGUI::create_objects() {
  lock_window("GWindowGUI::create_objects");
  int y = 10;
  for (int i = 0; i < GWINDOW_TOGGLES; i++) {
    add_subwindow(toggles[i] =
                      new GWindowToggle(mwindow, this, 10, y, switches[i]));
    // The start at 10 and the step of 5 match calculate_extents; changed here alone, the last box
    // would be cut off or leave a gap.
    y += toggles[i]->get_h() + 5;
  }
  unlock_window();
}

void GWindowGUI::update_toggles(int use_lock) {
  if (use_lock) lock_window("GWindowGUI::update_toggles");
  // Boxes not made yet are null and are skipped, so an update may come before create_objects.
  for (int i = 0; i < GWINDOW_TOGGLES; i++)
    if (toggles[i]) toggles[i]->update();
  if (use_lock) unlock_window();
}

// Call this with the window's lock held; it is held again on return. In between other threads may
// change the window, so don't rely on state read before the call.
void GWindowGUI::update_mwindow() {
  unlock_window();
  if (mwindow->gui && mwindow->gui->mainmenu)
    mwindow->gui->mainmenu->update_toggles(1);
  lock_window("GWindowGUI::update_mwindow");
}

int GWindowGUI::translation_event() {
  mwindow->session->gwindow_x = get_x();
  mwindow->session->gwindow_y = get_y();
  return 0;
}

int GWindowGUI::close_event() {
  hide_window();
  mwindow->session->show_gwindow = 0;
  // Dropped before the main window's lock is taken: a thread holding that one while waiting for
  // this one would otherwise deadlock with us.
  unlock_window();
  if (mwindow->gui) {
    mwindow->gui->lock_window("GWindowGUI::close_event");
    MainMenu *mainmenu = mwindow->gui->mainmenu;
    if (mainmenu && mainmenu->show_gwindow)
      mainmenu->show_gwindow->set_checked(0);
    mwindow->gui->unlock_window();
  }
  lock_window("GWindowGUI::close_event");
  mwindow->save_defaults();
  return 1;
}

int GWindowGUI::keypress_event() {
  int key = get_keypress();
  if (key != 'w' && key != 'W') return 0;
  // Only Ctrl+W closes: a plain "w" is taken here, or the window's
  // default handling of unused keys would close it as well.
  if (ctrl_down()) close_event();
  return 1;
}

GWindowToggle::GWindowToggle(MWindow *mwindow, GWindowGUI *gui, int x, int y,
                             const GWindowSwitch &which)
    : GX_CheckBox(x, y, get_setting(mwindow, which), which.text),
      mwindow(mwindow),
      gui(gui),
      which(which) {}

// The automation flag is tested first, as the target is then an array index. Among the others, the
// default case stands for the plugin autos, so a new switch without a case of its own would
// silently share that field.
int GWindowToggle::get_setting(MWindow *mwindow, const GWindowSwitch &which) {
  EDLSession *s = mwindow->edl->session;
  if (which.is_automation) return s->auto_conf->autos[which.toggle_target];
  switch (which.toggle_target) {
    case NONAUTOTOGGLES_ASSETS:
      return s->show_assets;
    case NONAUTOTOGGLES_TITLES:
      return s->show_titles;
    case NONAUTOTOGGLES_TRANSITIONS:
      return s->auto_conf->transitions;
    default:
      return s->auto_conf->plugins;
  }
}

// Has to mirror get_setting case by case, or a box would show one field and change another.
void GWindowToggle::set_setting(MWindow *mwindow, const GWindowSwitch &which,
                                int value) {
  EDLSession *s = mwindow->edl->session;
  if (which.is_automation) {
    s->auto_conf->autos[which.toggle_target] = value;
    return;
  }
  switch (which.toggle_target) {
    case NONAUTOTOGGLES_ASSETS:
      s->show_assets = value;
      break;
    case NONAUTOTOGGLES_TITLES:
      s->show_titles = value;
      break;
    case NONAUTOTOGGLES_TRANSITIONS:
      s->auto_conf->transitions = value;
      break;
    default:
      s->auto_conf->plugins = value;
      break;
  }
}

int GWindowToggle::handle_event() {
  // Stored before anything else, because the redraw and the boxes' own update work from the
  // session and not from the box.
  set_setting(mwindow, which, get_value());
  gui->update_mwindow();
  gui->unlock_window();
  if (mwindow->gui) mwindow->gui->lock_window("GWindowToggle::handle_event");
  // Assets and titles go through edit_redraw, the rest only through draw_overlays. The flag has to
  // be part of the test: an automation type whose number is also 0 or 1 would otherwise be taken
  // for one of these two.
  int layout =
      !which.is_automation && (which.toggle_target == NONAUTOTOGGLES_ASSETS ||
                               which.toggle_target == NONAUTOTOGGLES_TITLES);
  if (layout)
    mwindow->edit_redraw(1, 1, 0, 0, 1, 0);
  else
    mwindow->draw_overlays();
  if (mwindow->gui) mwindow->gui->unlock_window();
  gui->lock_window("GWindowToggle::handle_event");
  return 1;
}

void GWindowToggle::update() {
  // The class name is needed: this update() hides the base's version that takes a value.
  GX_CheckBox::update(get_setting(mwindow, which));
}
