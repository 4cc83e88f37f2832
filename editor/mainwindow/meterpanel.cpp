/*
 * Builds and drives a row of level meters inside a window that belongs to someone else. set_meters
 * makes the meters and places them side by side, update feeds them levels, and the show toggle
 * hides them without destroying them. The panel owns its meters and keeps the position and height
 * it was last given, so a rebuild puts new ones in the same place.
 */
#include "editor/mainwindow/meterpanel.h"

#include <libintl.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

// Updates an over indicator and a peak stay lit for.
#define METER_OVER_HOLD 240
#define METER_PEAK_HOLD 24

namespace {
// The scale's top: a recording panel ends at 0 dB.
int scale_max(MeterPanel *panel, int max) {
  return panel->use_recording ? 0 : max;
}
}  // namespace

// The meter is 5 pixels shorter than the panel's height; reposition_window takes off the same 5.
MeterMeter::MeterMeter(MWindow *mwindow, MeterPanel *panel, int x, int y, int h,
                       int titles)
    : GX_Meter(x, y, METER_VERT, h - 5, mwindow->edl->session->min_meter_db,
               scale_max(panel, mwindow->edl->session->max_meter_db),
               mwindow->edl->session->meter_format, titles, METER_OVER_HOLD,
               METER_PEAK_HOLD),
      mwindow(mwindow),
      panel(panel) {}

// A press outside this meter returns 0 and stays open to other widgets. The panel clears its own
// meters first, then the main object is asked to do so for the rest.
int MeterMeter::button_press_event() {
  if (!cursor_inside() || !is_event_win()) return 0;
  panel->reset_meters();
  mwindow->reset_meters();
  return 1;
}

MeterPanel::MeterPanel(MWindow *mwindow, GX_WindowBase *subwindow, int x, int y,
                       int h, int meter_count, int visible, int use_recording)
    : mwindow(mwindow),
      subwindow(subwindow),
      meter_count(meter_count),
      visible(visible),
      x(x),
      y(y),
      h(h),
      use_recording(use_recording) {}

MeterPanel::~MeterPanel() { meters.remove_all_objects(); }

// No meters exist yet, so any count but 0 differs from the total and gets the row built.
void MeterPanel::create_objects() { set_meters(meter_count, visible); }

// The count is compared with the meters that exist and not with meter_count, which the constructor
// has already set before anything is built.
void MeterPanel::set_meters(int count, int visible) {
  if (count == meters.total && visible == this->visible) return;
  meters.remove_all_objects();
  this->visible = visible;
  meter_count = count;
  if (count <= 0) return;
  // The first meter also carries the scale's titles and is wider, so x advances by each meter's
  // own width.
  int x1 = x;
  for (int i = 0; i < count; i++) {
    MeterMeter *meter = new MeterMeter(mwindow, this, x1, y, h, i == 0);
    subwindow->add_subwindow(meter);
    meters.append(meter);
    x1 += get_meter_w(i);
  }
  show_meters(visible);
}

// The column is kept while hidden, so showing it again needs no rebuild.
void MeterPanel::show_meters(int visible) {
  for (int i = 0; i < meters.total; i++)
    meters.values[i]->set_shown(visible, 0);
  subwindow->flush();
}

// LEVELS needs an entry for each meter in use. A level of exactly 1.0 is not over; 1.01 is.
void MeterPanel::update(double *levels) {
  if (subwindow->get_hidden()) return;
  for (int i = 0; i < meter_count && i < meters.total; i++)
    meters.values[i]->update((float)levels[i], levels[i] > 1.0);
}

// Resets the meters entirely, while reset_meters below clears just the over indicators.
void MeterPanel::stop_meters() {
  for (int i = 0; i < meters.total; i++) meters.values[i]->reset();
}

void MeterPanel::reset_meters() {
  for (int i = 0; i < meters.total; i++) meters.values[i]->reset_over();
}

void MeterPanel::change_format(int format, int min, int max) {
  for (int i = 0; i < meters.total; i++)
    meters.values[i]->change_format(format, min, scale_max(this, max));
}

// The new geometry is stored as well as applied, because set_meters places rebuilt meters by it.
void MeterPanel::reposition_window(int x, int y, int h) {
  this->x = x;
  this->y = y;
  this->h = h;
  int x1 = x;
  for (int i = 0; i < meters.total; i++) {
    meters.values[i]->reposition_window(x1, y, h - 5);
    x1 += get_meter_w(i);
  }
}

// One title width plus one meter width per channel, the sum that get_meter_w gives when added up
// over the row. A hidden row takes no space.
int MeterPanel::get_meters_width(int meter_count, int visible) {
  if (!visible) return 0;
  return GX_Meter::get_title_w() + meter_count * GX_Meter::get_meter_w();
}

int MeterPanel::get_meter_w(int number) {
  return GX_Meter::get_meter_w() + (number == 0 ? GX_Meter::get_title_w() : 0);
}

int MeterPanel::change_status_event() { return 1; }

MeterShow::MeterShow(MWindow *mwindow, MeterPanel *panel, int x, int y)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("meters"), panel->visible),
      mwindow(mwindow),
      panel(panel) {
  set_tooltip(_("Show meters"));
}

// The panel's flag and meters are changed before change_status_event, so an override sees the new
// state.
int MeterShow::handle_event() {
  panel->visible = get_value();
  panel->show_meters(panel->visible);
  panel->change_status_event();
  return 1;
}
