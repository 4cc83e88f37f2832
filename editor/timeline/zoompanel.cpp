/*
 * Keeps one zoom value in step with a popup menu and a tumbler. Filling the menu also fills
 * zoom_table, which pairs each value with its text, so a menu choice is found by text and a
 * tumbler step finds its text by value. Both paths store the new value first and then call the
 * panel's virtual handle_event(), where a derived panel can apply it. create_objects() has to come
 * before calls that move, measure or set the text, because they use the two widgets without a null
 * test.
 */
#include "editor/timeline/zoompanel.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <strings.h>

#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindowbase.h"

// Needs its own copy of the text: calculate_menu() passes the panel's shared string buffer, which
// the next entry overwrites.
ZoomHash::ZoomHash(double value, const char *text)
    : value(value), text(strdup(text)) {}

ZoomHash::~ZoomHash() { free(text); }

ZoomPanel::ZoomPanel(MWindow *mwindow, GX_WindowBase *subwindow, double value,
                     int x, int y, int w, double min, double max, int zoom_type)
    : mwindow(mwindow),
      subwindow(subwindow),
      x(x),
      y(y),
      w(w),
      value(value),
      min(min),
      max(max),
      zoom_type(zoom_type) {}

ZoomPanel::ZoomPanel(MWindow *mwindow, GX_WindowBase *subwindow, double value,
                     int x, int y, int w, double *user_table, int user_size,
                     int zoom_type)
    : mwindow(mwindow),
      subwindow(subwindow),
      x(x),
      y(y),
      w(w),
      value(value),
      user_table(user_table),
      user_size(user_size),
      zoom_type(zoom_type) {}

// The menu and tumbler belong to the window they were added to.
ZoomPanel::~ZoomPanel() {
  delete zoom_text;
  delete zoom_tumbler;
  zoom_table.remove_all_objects();
}

int ZoomPanel::handle_event() { return 1; }

void ZoomPanel::create_objects() {
  subwindow->add_subwindow(zoom_text = new ZoomPopup(mwindow, this, x, y));
  subwindow->add_subwindow(
      zoom_tumbler = new ZoomTumbler(mwindow, this, x + zoom_text->get_w(), y));
  calculate_menu();
}

void ZoomPanel::calculate_menu() {
  auto append = [&](double v) {
    const char *text = value_to_text(v, 0);
    zoom_text->add_item(new GX_MenuItem(text));
    zoom_table.append(new ZoomHash(v, text));
  };
  if (user_table) {
    for (int i = 0; i < user_size; i++) append(user_table[i]);
  } else if (min > 0) {
    // With a minimum of 1 and a maximum of 8 the entries are 1, 2, 4 and 8. The test for min > 0
    // matters because doubling zero never gets past the maximum.
    for (double v = min; v <= max; v *= 2) append(v);
  }
}

// Duration texts depend on the canvas width and the session's rate and format, so they go stale
// when those change. The value itself is left as it is.
void ZoomPanel::update_menu() {
  while (zoom_text->total_items()) zoom_text->remove_item();
  zoom_table.remove_all_objects();
  calculate_menu();
}

void ZoomPanel::update(double value) {
  this->value = value;
  zoom_text->set_text(value_to_text(value, 1));
}

void ZoomPanel::update(const char *value) { zoom_text->set_text(value); }

void ZoomPanel::set_text(const char *text) { zoom_text->set_text(text); }

char *ZoomPanel::get_text() { return zoom_text->get_text(); }

int ZoomPanel::get_w() { return zoom_text->get_w() + zoom_tumbler->get_w(); }

void ZoomPanel::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  zoom_text->reposition_window(x, y);
  zoom_tumbler->reposition_window(x + zoom_text->get_w(), y);
}

void ZoomPanel::set_tooltip(const char *text) {
  zoom_text->set_tooltip(text);
  zoom_tumbler->set_tooltip(text);
}

// The result points into a table entry, which a menu rebuild frees, or into the shared buffer,
// which the next formatting call overwrites.
char *ZoomPanel::value_to_text(double value, int use_table) {
  if (use_table) {
    for (int i = 0; i < zoom_table.total; i++)
      if (fabs(zoom_table.values[i]->value - value) < 0.001)
        return zoom_table.values[i]->text;
    if (zoom_table.total) return zoom_table.values[0]->text;
    string[0] = 0;
    return string;
  }
  switch (zoom_type) {
    case ZOOM_PERCENTAGE:
      snprintf(string, sizeof(string), "%d%%", (int)(value * 100));
      break;
    case ZOOM_FLOAT:
      snprintf(string, sizeof(string), "%.1f", value);
      break;
    case ZOOM_TIME: {
      EDLSession *session = mwindow->edl->session;
      // Samples per pixel times pixels gives samples: 1024 on a canvas 750 wide at 48000 Hz is
      // 768000 samples, or 16 seconds.
      double seconds =
          value * mwindow->edit_canvas_w() / (double)session->sample_rate;
      Units::totext(string, seconds, session->time_format,
                    (int)session->sample_rate, (float)session->frame_rate,
                    session->frames_per_foot);
      break;
    }
    default:
      snprintf(string, sizeof(string), "%ld", (long)value);
      break;
  }
  return string;
}

double ZoomPanel::text_to_zoom(const char *text, int use_table) {
  // Case is ignored and the first match wins. An unknown text yields the first entry, and an empty
  // table leaves the value unchanged.
  for (int i = 0; i < zoom_table.total; i++)
    if (!strcasecmp(zoom_table.values[i]->text, text))
      return zoom_table.values[i]->value;
  return zoom_table.total ? zoom_table.values[0]->value : value;
}

double ZoomPanel::step(int up) {
  // Without a table the step doubles or halves within the limits: from 6 with limits 1 and 8, up
  // gives 8 and down gives 3.
  if (!user_table) {
    double result = up ? value * 2 : value / 2;
    if (result < min) result = min;
    if (result > max) result = max;
    return result;
  }
  if (user_size <= 0) return value;
  int match = -1;
  for (int i = 0; i < user_size && match < 0; i++)
    if (fabs(user_table[i] - value) < 0.001) match = i;
  // A value missing from the table steps to its last entry either way.
  if (match < 0) return user_table[user_size - 1];
  if (up) return user_table[match + 1 < user_size ? match + 1 : match];
  return user_table[match > 0 ? match - 1 : 0];
}

// Formats without the table, which is still empty here as calculate_menu() runs after both widgets
// exist. The images are read here too, so they must be set before create_objects().
ZoomPopup::ZoomPopup(MWindow *mwindow, ZoomPanel *panel, int x, int y)
    : GX_PopupMenu(x, y, panel->w, panel->value_to_text(panel->value, 0), 1,
                   panel->menu_images, -1),
      panel(panel) {}

int ZoomPopup::handle_event() {
  panel->value = panel->text_to_zoom(get_text(), 1);
  panel->handle_event();
  return 1;
}

ZoomTumbler::ZoomTumbler(MWindow *mwindow, ZoomPanel *panel, int x, int y)
    : GX_Tumbler(x, y, panel->tumbler_images), panel(panel) {}

int ZoomTumbler::handle_up_event() {
  panel->value = panel->step(1);
  panel->zoom_text->set_text(panel->value_to_text(panel->value, 1));
  panel->handle_event();
  return 1;
}

int ZoomTumbler::handle_down_event() {
  panel->value = panel->step(0);
  panel->zoom_text->set_text(panel->value_to_text(panel->value, 1));
  panel->handle_event();
  return 1;
}
