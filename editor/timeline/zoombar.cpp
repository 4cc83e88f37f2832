/*
 * Builds and serves the bar that shows and sets the timeline's zoom, the automation range and the
 * selection's times. The state itself lives in the EDL's local session and in the main window's
 * zoombar_showautotype. Handlers change it there, directly or through the main window, and update,
 * update_autozoom and update_clocks copy it back into the widgets. create_objects has to run
 * first, because these methods use the widgets without testing them. place_widgets then decides
 * positions and hides what does not fit, and runs again when the theme's layout changes.
 */
#include "editor/timeline/zoombar.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

// ---- The three zoom panels ----

SampleZoomPanel::SampleZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x,
                                 int y)
    : ZoomPanel(mwindow, zoombar,
                (double)mwindow->edl->local_session->zoom_sample, x, y, 110, 1,
                1048576, ZOOM_TIME),
      zoombar(zoombar) {}

int SampleZoomPanel::handle_event() {
  mwindow->zoom_sample((int64_t)get_value(), -1);
  return 1;
}

AmpZoomPanel::AmpZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
    : ZoomPanel(mwindow, zoombar, (double)mwindow->edl->local_session->zoomy, x,
                y, 80, 8, 262144, ZOOM_LONG),
      zoombar(zoombar) {}

int AmpZoomPanel::handle_event() {
  mwindow->zoom_amp((int64_t)get_value());
  return 1;
}

TrackZoomPanel::TrackZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
    : ZoomPanel(mwindow, zoombar,
                (double)mwindow->edl->local_session->zoom_track, x, y, 70, 32,
                1024, ZOOM_LONG),
      zoombar(zoombar) {}

int TrackZoomPanel::handle_event() {
  mwindow->zoom_track((int64_t)get_value());
  // The controller rescales the waveforms with the track height.
  zoombar->amp_zoom->update((double)mwindow->edl->local_session->zoomy);
  return 1;
}

// ---- The automation range ----

namespace {
// The groups the menu offers, in menu order.
const char *const auto_group_names[] = {
    "Audio Fade:", "Video Fade:", "Zoom:", "X:", "Y:"};
// An index in this table also serves as the group number for automation_mins and automation_maxs,
// so the order of the names must match the AUTOGROUPTYPE values.
const int auto_group_count =
    sizeof(auto_group_names) / sizeof(auto_group_names[0]);
}  // namespace

AutoTypeMenu::AutoTypeMenu(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
    : GX_PopupMenu(x, y, 120, to_text(mwindow->zoombar_showautotype), 1),
      mwindow(mwindow),
      zoombar(zoombar) {
  set_tooltip(_("Automation Type"));
}

void AutoTypeMenu::create_objects() {
  for (int i = 0; i < auto_group_count; i++)
    add_item(new GX_MenuItem(to_text(i)));
}

const char *AutoTypeMenu::to_text(int group) {
  if (group < 0 || group >= auto_group_count) return "??";
  return _(auto_group_names[group]);
}

// The inverse of to_text. It compares translated names because the menu's items carry those, and
// text that matches none of them selects the audio fade.
int AutoTypeMenu::from_text(const char *text) {
  for (int i = 0; i < auto_group_count; i++)
    if (!strcmp(text, to_text(i))) return i;
  return AUTOGROUPTYPE_AUDIO_FADE;
}

int AutoTypeMenu::handle_event() {
  // The new group is stored first, because update_autozoom reads it to pick the limits to show.
  mwindow->zoombar_showautotype = from_text(get_text());
  zoombar->update_autozoom();
  return 1;
}

// changemax chooses the limit this tumbler moves: 1 for the maximum, 0 for the minimum.
AutoZoom::AutoZoom(MWindow *mwindow, ZoomBar *zoombar, int x, int y,
                   int changemax)
    : GX_Tumbler(x, y, mwindow->theme->get_image_set("zoombar_tumbler")),
      mwindow(mwindow),
      zoombar(zoombar),
      changemax(changemax) {
  set_tooltip(changemax ? _("Automation range maximum")
                        : _("Automation range minimum"));
}

int AutoZoom::handle_up_event() {
  // The middle argument is the direction: 1 here, 0 in the down handler.
  mwindow->change_currentautorange(mwindow->zoombar_showautotype, 1, changemax);
  zoombar->redraw_autos();
  return 1;
}

int AutoZoom::handle_down_event() {
  mwindow->change_currentautorange(mwindow->zoombar_showautotype, 0, changemax);
  zoombar->redraw_autos();
  return 1;
}

ZoomTextBox::ZoomTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y,
                         const char *text)
    : GX_TextBox(x, y, 130, 1, text), mwindow(mwindow), zoombar(zoombar) {
  set_tooltip(_("Automation range"));
}

int ZoomTextBox::handle_event() {
  float min, max;
  // Both numbers are needed. "-40 to 6" gives -40 and 6, while a half-typed "-40 to" gives one
  // number and is ignored.
  if (sscanf(get_text(), "%f to%f", &min, &max) < 2) return 0;
  int group = mwindow->zoombar_showautotype;
  // Zoom factors are kept from going below zero. "-1 to 4" becomes 0 to 4, and "-2 to -1" becomes
  // 0 to 0, which the next test turns down.
  if (group == AUTOGROUPTYPE_ZOOM) {
    if (min < 0) min = 0;
    if (max < 0) max = 0;
  }
  // Equal or reversed limits leave the old range in place, so a stored range from here is never
  // empty.
  if (max > min && group >= 0 && group < AUTOGROUPTYPE_COUNT) {
    LocalSession *local = mwindow->edl->local_session;
    local->automation_mins[group] = min;
    local->automation_maxs[group] = max;
    zoombar->redraw_autos();
  }
  return 0;
}

int ZoomTextBox::button_press_event() {
  int button = get_buttonpress();
  // Buttons 4 and 5 are the mouse wheel; the others keep the text box's normal behaviour.
  if (button != 4 && button != 5) {
    GX_TextBox::button_press_event();
    return 0;
  }
  if (!is_event_win()) return 0;
  // The pointer's half of the box picks the limit. In a box 130 wide, column 64 changes the
  // minimum and column 65 the maximum.
  int changemax = get_relative_cursor_x() >= get_w() / 2;
  mwindow->change_currentautorange(mwindow->zoombar_showautotype, button == 4,
                                   changemax);
  zoombar->redraw_autos();
  return 1;
}

// ---- The selection boxes ----

SelectionTextBox::SelectionTextBox(MWindow *mwindow, ZoomBar *zoombar, int x,
                                   int y, int which)
    : GX_TextBox(x, y, 90, 1, "", 1, MEDIUMFONT),
      mwindow(mwindow),
      zoombar(zoombar),
      which(which) {
  // which must be 1, 2 or 3, as it indexes this table less one and selects the case in
  // ZoomBar::set_selection. The static strings stay untranslated and are translated when used.
  static const char *const tooltips[] = {
      "Selection start time", "Selection length", "Selection end time"};
  set_tooltip(_(tooltips[which - 1]));
}

// Typing alone leaves the selection as it is; the Return key applies it, in keypress_event.
int SelectionTextBox::handle_event() { return 0; }

int SelectionTextBox::keypress_event() {
  // Return is taken just while this box has the focus; other keys go to ordinary text editing.
  if (get_keypress() == RETURN && active) {
    zoombar->set_selection(which);
    return 1;
  }
  return GX_TextBox::keypress_event();
}

// ---- The bar ----

ZoomBar::ZoomBar(MWindow *mwindow, MWindowGUI *gui)
    : GX_SubWindow(mwindow->theme->mzoom_x, mwindow->theme->mzoom_y,
                   mwindow->theme->mzoom_w, mwindow->theme->mzoom_h),
      mwindow(mwindow),
      gui(gui) {}

ZoomBar::~ZoomBar() {
  // In create_objects the zoom panels are not handed to add_subwindow as the other widgets are, so
  // they are deleted here.
  delete sample_zoom;
  delete amp_zoom;
  delete track_zoom;
}

void ZoomBar::create_objects() {
  Theme *theme = mwindow->theme;
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  VFrame **menu = theme->get_image_set("zoombar_menu");
  VFrame **tumbler = theme->get_image_set("zoombar_tumbler");
  // Centres a row as high as the menu picture: a bar of 30 and a picture of 20 give 5. Without
  // pictures the row starts at the middle.
  int y = get_h() / 2 - (menu ? menu[0]->get_h() : 0) / 2;
  int x = 3;

  // Finishes a panel and moves x past it. The panel is constructed in the call's argument, so it
  // still gets the old x, and the next one gets the advanced x.
  auto panel = [&](ZoomPanel *zoom, const char *tooltip) {
    zoom->set_menu_images(menu);
    zoom->set_tumbler_images(tumbler);
    zoom->create_objects();
    zoom->set_tooltip(tooltip);
    x += zoom->get_w();
  };
  panel(sample_zoom = new SampleZoomPanel(mwindow, this, x, y),
        _("Duration visible in the timeline"));
  panel(amp_zoom = new AmpZoomPanel(mwindow, this, x, y),
        _("Audio waveform scale"));
  panel(track_zoom = new TrackZoomPanel(mwindow, this, x, y),
        _("Height of tracks in the timeline"));

  x += 10;
  // The menu has the toolkit's pictures, not the zoom panels': centred on
  // its own height.
  add_subwindow(auto_type = new AutoTypeMenu(
                    mwindow, this, x,
                    std::max(0, (get_h() - GX_PopupMenu::calculate_h()) / 2)));
  auto_type->create_objects();
  x += auto_type->get_w() + 10;

  add_subwindow(auto_min = new AutoZoom(mwindow, this, x, y, 0));
  x += auto_min->get_w();
  add_subwindow(auto_text =
                    new ZoomTextBox(mwindow, this, x, y, "000.00 to 000.00"));
  x += auto_text->get_w() + 5;
  add_subwindow(auto_max = new AutoZoom(mwindow, this, x, y, 1));
  x += auto_max->get_w() + 5;
  // Needs auto_text, and replaces its placeholder with the current range.
  update_autozoom();

  add_subwindow(from_value = new FromTextBox(mwindow, this, x, y));
  x += from_value->get_w() + 5;
  add_subwindow(length_value = new LengthTextBox(mwindow, this, x, y));
  x += length_value->get_w() + 5;
  add_subwindow(to_value = new ToTextBox(mwindow, this, x, y));
  update_formatting(from_value);
  update_formatting(length_value);
  update_formatting(to_value);
  place_widgets();

  update();
}

// Left to right after the zoom panels: the automation range controls, then
// the selection's time boxes. Where the bar is too narrow for both, the
// range controls, a view setting seldom changed, give way, and the time
// boxes, which show and edit the selection, follow the panels.
void ZoomBar::place_widgets() {
  // Starts from the panels' actual widths, laid side by side from column 3, so it must run again
  // whenever a panel is replaced.
  int x = 3 + sample_zoom->get_w() + amp_zoom->get_w() + track_zoom->get_w();
  int autos_w = 10 + auto_type->get_w() + 10 + auto_min->get_w() +
                auto_text->get_w() + 5 + auto_max->get_w() + 5;
  int times_w =
      from_value->get_w() + 5 + length_value->get_w() + 5 + to_value->get_w();
  // If the panels end at 263, the range controls take 400 and the time boxes 280, then 943 are
  // needed. A bar of 1000 shows both; one of 900 hides the range controls and the first time box
  // starts at 273.
  bool autos = x + autos_w + times_w <= get_w();
  GX_WindowBase *range[] = {auto_type, auto_min, auto_text, auto_max};
  for (GX_WindowBase *widget : range) widget->set_shown(autos, 0);
  // The time boxes take their row from auto_min too, which keeps its y even while hidden.
  int y = auto_min->get_y();
  if (autos) {
    x += 10;
    auto_type->reposition_window(x, auto_type->get_y());
    x += auto_type->get_w() + 10;
    auto_min->reposition_window(x, y);
    x += auto_min->get_w();
    auto_text->reposition_window(x, y);
    x += auto_text->get_w() + 5;
    auto_max->reposition_window(x, y);
    x += auto_max->get_w() + 5;
  } else {
    x += 10;
  }
  from_value->reposition_window(x, y);
  x += from_value->get_w() + 5;
  length_value->reposition_window(x, y);
  x += length_value->get_w() + 5;
  to_value->reposition_window(x, y);
  // Narrower still: the time boxes give way from the right.
  GX_WindowBase *times[] = {from_value, length_value, to_value};
  // A box is shown when its right edge lies within the bar. From 273, boxes of 90 with gaps of 5
  // end at 363, 458 and 553, so a bar of 400 keeps just the first.
  for (GX_WindowBase *box : times)
    box->set_shown(box->get_x() + box->get_w() <= get_w(), 0);
}

void ZoomBar::update() {
  LocalSession *local = mwindow->edl->local_session;
  sample_zoom->update((double)local->zoom_sample);
  amp_zoom->update((double)local->zoomy);
  track_zoom->update((double)local->zoom_track);
  update_autozoom();
  update_clocks();
}

int ZoomBar::draw() {
  update();
  return 0;
}

// The separators follow the session's time format, so this is called again after that format
// changes.
void ZoomBar::update_formatting(GX_TextBox *box) {
  box->set_separators(
      Units::format_to_separators(mwindow->edl->session->time_format));
}

void ZoomBar::update_clocks() {
  EDLSession *session = mwindow->edl->session;
  LocalSession *local = mwindow->edl->local_session;
  // The frame offset in seconds moves the start and end shown, but not the length. With 50 frames
  // at 25 per second, a selection from 3 to 5 shows as 5, 2 and 7.
  double offset = (double)session->get_frame_offset() / session->frame_rate;
  double start = local->get_selectionstart(1);
  double end = local->get_selectionend(1);
  char string[1024];
  // The three texts share one buffer, so each is handed to its box before the next is made.
  auto text = [&](double seconds) {
    return Units::totext(string, seconds, session->time_format,
                         (int)session->sample_rate, (float)session->frame_rate,
                         session->frames_per_foot);
  };
  from_value->update(text(start + offset));
  length_value->update(text(end - start));
  to_value->update(text(end + offset));
}

// Refreshes what depends on the time format or the rates. The separators are set before
// update_clocks writes times in the new format.
void ZoomBar::redraw_time_dependancies() {
  sample_zoom->update_menu();
  sample_zoom->update((double)mwindow->edl->local_session->zoom_sample);
  update_formatting(from_value);
  update_formatting(length_value);
  update_formatting(to_value);
  update_autozoom();
  update_clocks();
}

void ZoomBar::update_autozoom() {
  int group = mwindow->zoombar_showautotype;
  // A number outside the groups leaves the text as it is and keeps the arrays from being read out
  // of bounds.
  if (group < 0 || group >= AUTOGROUPTYPE_COUNT) return;
  LocalSession *local = mwindow->edl->local_session;
  double min = local->automation_mins[group];
  double max = local->automation_maxs[group];
  char string[1024];
  // The precision follows the kind of value: a fade reads like "-40.0 to 6.0", a zoom like "0.000
  // to 4.000", and the remaining groups show whole numbers. The word "to" must stay, since
  // ZoomTextBox::handle_event scans for it.
  switch (group) {
    case AUTOGROUPTYPE_AUDIO_FADE:
    case AUTOGROUPTYPE_VIDEO_FADE:
      snprintf(string, sizeof(string), "%0.01f to %0.01f\n", min, max);
      break;
    case AUTOGROUPTYPE_ZOOM:
      snprintf(string, sizeof(string), "%0.03f to %0.03f\n", min, max);
      break;
    default:
      snprintf(string, sizeof(string), "%0.0f to %.0f\n", min, max);
      break;
  }
  auto_text->update(string);
}

// Call it after a change of the automation range. The canvas is flashed last, once the curves have
// been redrawn to the new scale.
void ZoomBar::redraw_autos() {
  update_autozoom();
  if (gui && gui->canvas) gui->canvas->draw_overlays();
  // The patches' faders take the new range.
  if (gui && gui->patchbay) gui->patchbay->update();
  if (gui && gui->canvas) gui->canvas->flash();
}

// Takes the bar's place from the theme, so the theme's layout must be up to date before the call.
int ZoomBar::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mzoom_x, theme->mzoom_y, theme->mzoom_w,
                    theme->mzoom_h);
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  // Its durations depend on the canvas width: a new one.
  delete sample_zoom;
  sample_zoom = new SampleZoomPanel(mwindow, this, 3, 1);
  sample_zoom->set_menu_images(theme->get_image_set("zoombar_menu"));
  sample_zoom->set_tumbler_images(theme->get_image_set("zoombar_tumbler"));
  sample_zoom->create_objects();
  // The new panel may have another width, which shifts everything to its right and can change what
  // fits.
  place_widgets();
  flash();
  return 0;
}

// Keeps the bar's height and sets it along the bottom edge over the full width: in a window 600
// high, a bar of 30 goes to row 570.
int ZoomBar::resize_event(int w, int h) {
  reposition_window(0, h - get_h(), w, get_h());
  return 0;
}

// which names the box that was edited, and that box wins when the times contradict each other: the
// other end gives way, so the start never lies after the end.
int ZoomBar::set_selection(int which) {
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  LocalSession *local = edl->local_session;
  auto seconds = [&](GX_TextBox *box) {
    return Units::text_to_seconds(
        box->get_text(), (int)session->sample_rate, session->time_format,
        (float)session->frame_rate, session->frames_per_foot);
  };
  double start, end;
  switch (which) {
    case 1:
      start = seconds(from_value);
      end = seconds(to_value);
      // A start of 8 typed before an end of 5 moves the end to 8, leaving an empty selection
      // there.
      if (start > end) end = start;
      break;
    case 2:
      start = seconds(from_value);
      end = start + seconds(length_value);
      // A negative length moves both ends: a start of 5 and a length of -2 give an empty selection
      // at 3.
      if (end < start) start = end;
      break;
    case 3:
      start = seconds(from_value);
      end = seconds(to_value);
      // An end of 2 typed with a start of 5 pulls the start back to 2.
      if (start > end) start = end;
      break;
    // Another number keeps the present selection, which is still aligned to frames below.
    default:
      start = local->get_selectionstart(1);
      end = local->get_selectionend(1);
      break;
  }
  local->set_selectionstart(edl->align_to_frame(start, 1));
  local->set_selectionend(edl->align_to_frame(end, 1));
  if (gui && gui->timebar) gui->timebar->update_highlights();
  if (gui && gui->cursor) {
    // Hiding and showing the cursor again redraws it at the new selection.
    gui->cursor->hide(1);
    gui->cursor->show(1);
  }
  // Writes the frame-aligned times back into the boxes, so they can differ slightly from what was
  // typed.
  update();
  mwindow->edit_update_position();
  mwindow->sync_parameters(CHANGE_PARAMS);
  mwindow->edit_update_cwindow(1, 0, 0, 0, 1);
  if (gui && gui->canvas) gui->canvas->flash();
  return 1;
}
