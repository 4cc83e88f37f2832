// A column of audio level meters, one per output channel, for the
// compositor, the viewer, the levels window and the recording monitor.
// A click on any meter clears the over indicators of every meter.
#ifndef EDITOR_MAINWINDOW_METERPANEL_H
#define EDITOR_MAINWINDOW_METERPANEL_H

#include "base/arraylist.h"
#include "toolkit/gxmeter.h"
#include "toolkit/gxtoggle.h"

class GX_WindowBase;
class MeterPanel;
class MWindow;

class MeterMeter : public GX_Meter {
 public:
  MeterMeter(MWindow *mwindow, MeterPanel *panel, int x, int y, int h,
             int titles);
  int button_press_event() override;

  MWindow *mwindow;
  MeterPanel *panel;
};

class MeterPanel {
 public:
  MeterPanel(MWindow *mwindow, GX_WindowBase *subwindow, int x, int y, int h,
             int meter_count, int visible, int use_recording);
  virtual ~MeterPanel();
  MeterPanel(const MeterPanel &) = delete;
  MeterPanel &operator=(const MeterPanel &) = delete;

  void create_objects();
  // Rebuilds the column for COUNT channels; nothing when neither changed.
  void set_meters(int count, int visible);
  // Maps or unmaps the meters as VISIBLE says.
  void show_meters(int visible);
  // One linear level per channel, 1.0 full scale.
  void update(double *levels);
  void stop_meters();
  void reset_meters();
  void change_format(int format, int min, int max);
  void reposition_window(int x, int y, int h);
  static int get_meters_width(int meter_count, int visible);
  int get_meter_w(int number);
  // After the show toggle changed.
  virtual int change_status_event();

  MWindow *mwindow;
  GX_WindowBase *subwindow;
  ArrayList<MeterMeter *> meters;
  int meter_count = 0;
  int visible;
  int x, y, h;
  int use_recording;
};

class MeterShow : public GX_Toggle {
 public:
  MeterShow(MWindow *mwindow, MeterPanel *panel, int x, int y);
  int handle_event() override;

  MWindow *mwindow;
  MeterPanel *panel;
};

#endif
