// Edits a time of day or a duration in seconds, optionally with a day of
// the week: a day text with arrows beside it and a time text, 200 pixels
// wide together. It places its widgets into a parent window.
#ifndef EDITOR_RECORD_TIMEENTRY_H
#define EDITOR_RECORD_TIMEENTRY_H

#include "toolkit/gxtextbox.h"
#include "toolkit/gxtumble.h"

class GX_WindowBase;
class Mutex;
class TimeEntry;

#define TIMEENTRY_DAYS 8

class DayText : public GX_TextBox {
 public:
  DayText(TimeEntry *entry, int x, int y, const char *text);
  int handle_event() override;
  TimeEntry *entry;
};

class DayTumbler : public GX_Tumbler {
 public:
  DayTumbler(TimeEntry *entry, int x, int y);
  int handle_up_event() override;
  int handle_down_event() override;
  TimeEntry *entry;
};

class TimeTextBox : public GX_TextBox {
 public:
  TimeTextBox(TimeEntry *entry, int x, int y, int w, const char *text);
  int handle_event() override;
  TimeEntry *entry;
};

class TimeEntry {
 public:
  // DAY null: no day part. TIME_FORMAT is TIME_HH_MM_SS for a time of day
  // or TIME_H_MM_SS for a duration.
  TimeEntry(GX_WindowBase *parent, int x, int y, int *day, double *time,
            int time_format);
  virtual ~TimeEntry();
  TimeEntry(const TimeEntry &) = delete;
  TimeEntry &operator=(const TimeEntry &) = delete;

  void create_objects();
  // Points at another day and time and shows them.
  void update(int *day, double *time);
  int get_w();
  int get_h();
  void reposition_window(int x, int y);
  // After every change of the day or the time.
  virtual int handle_event() { return 0; }

  // The day's number for a name, ignoring case; 0 for no day name.
  static int text_to_day(const char *text);
  void step_day(int delta);
  void time_changed(const char *text);
  const char *time_text(char *text);

  static const char *day_table[TIMEENTRY_DAYS];
  GX_WindowBase *parent;
  int x, y;
  int *day;
  double *time;
  int time_format;
  // Taken around every write of the day and the time when set: other
  // threads read the values the entry points at.
  Mutex *lock = nullptr;
  DayText *day_text;
  DayTumbler *tumbler;
  TimeTextBox *text;

 private:
  friend class DayText;
  // Writes VALUE to TARGET under lock, when one is set.
  template <class T>
  void set_value(T *target, T value, const char *title);
};

#endif
