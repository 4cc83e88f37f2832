/*
 * Connects small text boxes and a tumbler to a day and a time that belong to the caller. The entry
 * keeps pointers, not copies, so both values must outlive it or be replaced through update. An
 * edit in a widget is converted, written through set_value under the optional lock, and then
 * announced by the virtual handle_event.
 */
#include "editor/record/timeentry.h"

#include <strings.h>

#include "base/mutex.h"
#include "base/units.h"
#include "toolkit/gxwindowbase.h"

const char *TimeEntry::day_table[TIMEENTRY_DAYS] = {"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat", "*"};

template <class T>
void TimeEntry::set_value(T *target, T value, const char *title) {
  // The lock covers just the assignment. It is released before the callers run handle_event, so an
  // override does not start with it held by this write.
  if (lock) lock->lock(title);
  *target = value;
  if (lock) lock->unlock();
}

DayText::DayText(TimeEntry *entry, int x, int y, const char *text)
    : GX_TextBox(x, y, 50, 1, text, 1, MEDIUMFONT), entry(entry) {}

int DayText::handle_event() {
  // The day needs no null check here: create_objects makes this box only when there is a day.
  entry->set_value(entry->day, TimeEntry::text_to_day(get_text()),
                   "DayText::handle_event");
  entry->handle_event();
  return 1;
}

DayTumbler::DayTumbler(TimeEntry *entry, int x, int y)
    : GX_Tumbler(x, y), entry(entry) {}

int DayTumbler::handle_up_event() {
  entry->step_day(1);
  return 1;
}

int DayTumbler::handle_down_event() {
  entry->step_day(-1);
  return 1;
}

TimeTextBox::TimeTextBox(TimeEntry *entry, int x, int y, int w,
                         const char *text)
    : GX_TextBox(x, y, w, 1, text, 1, MEDIUMFONT), entry(entry) {}

int TimeTextBox::handle_event() {
  entry->time_changed(get_text());
  return 1;
}

TimeEntry::TimeEntry(GX_WindowBase *parent, int x, int y, int *day,
                     double *time, int time_format)
    : parent(parent),
      x(x),
      y(y),
      day(day),
      time(time),
      time_format(time_format),
      day_text(nullptr),
      tumbler(nullptr),
      text(nullptr) {}

TimeEntry::~TimeEntry() {
  delete day_text;
  delete tumbler;
  delete text;
}

int TimeEntry::text_to_day(const char *text) {
  for (int i = 0; i < TIMEENTRY_DAYS; i++)
    if (!strcasecmp(text, day_table[i])) return i;
  return 0;
}

void TimeEntry::step_day(int delta) {
  if (!day) return;
  // Adding TIMEENTRY_DAYS keeps the sum from going negative when stepping down from 0: (0 - 1 + 8)
  // % 8 is 7, the "*" entry, and a step up from 7 gives 0 again.
  set_value(day, (*day + delta + TIMEENTRY_DAYS) % TIMEENTRY_DAYS,
            "TimeEntry::step_day");
  if (day_text) day_text->update(day_table[*day]);
  handle_event();
}

void TimeEntry::time_changed(const char *text) {
  if (time) {
    // Parses with the same format and rate that time_text prints with, so text and value agree.
    set_value(time, Units::text_to_seconds(text, 48000, time_format, 0, 0),
              "TimeEntry::time_changed");
  }
  handle_event();
}

const char *TimeEntry::time_text(char *text) {
  return Units::totext(text, time ? *time : 0, time_format, 48000, 0, 0);
}

void TimeEntry::create_objects() {
  char string[64];
  int x1 = x;
  if (day) {
    parent->add_subwindow(day_text = new DayText(this, x1, y, day_table[*day]));
    x1 += day_text->get_w();
    parent->add_subwindow(tumbler = new DayTumbler(this, x1, y));
    x1 += tumbler->get_w();
  }
  // The time box takes what the day part leaves of the 200 pixels: after 50 and 20 it is 130 wide,
  // and without a day it gets all 200.
  parent->add_subwindow(
      text = new TimeTextBox(this, x1, y, 200 - (x1 - x), time_text(string)));
  text->set_separators(Units::format_to_separators(time_format));
}

void TimeEntry::update(int *day, double *time) {
  // A null time leaves the day unchanged too. A day is taken over only if the entry already has
  // one, since the day widgets are not created here.
  if (!time) return;
  char string[64];
  if (this->day && day) {
    this->day = day;
    if (day_text) day_text->update(day_table[*day]);
  }
  this->time = time;
  if (text) text->update(time_text(string));
}

int TimeEntry::get_w() {
  int w = 0;
  if (day_text) w += day_text->get_w();
  if (tumbler) w += tumbler->get_w();
  if (text) w += text->get_w();
  return w;
}

int TimeEntry::get_h() { return text ? text->get_h() : 0; }

void TimeEntry::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  int x1 = x;
  if (day_text) {
    day_text->reposition_window(x1, y);
    x1 += day_text->get_w();
  }
  if (tumbler) {
    tumbler->reposition_window(x1, y);
    x1 += tumbler->get_w();
  }
  if (text) text->reposition_window(x1, y, 200 - (x1 - x));
}
