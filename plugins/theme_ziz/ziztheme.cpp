// The "Z.I.Z." theme: pictures drawn as SVG and compiled in as a picture
// archive (zizpictures.cpp), and layouts that follow the window size. Every
// picture name and picture field the windows ask for is filled.
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/plugins/pluginclient.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/vwindowgui.h"
#include "plugins/theme_ziz/zizpictures.h"
#include "toolkit/gxmeter.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

class ZIZTheme : public Theme {
 public:
  void initialize() override {
    ziz_load_pictures(this, ziz_archive, ziz_archive_size);
    recordgui_fixed_color = 0x000000;
    recordgui_variable_color = 0x0000a0;
    title_font = MEDIUMFONT;
    title_color = 0x000000;
    assetedit_color = 0x000000;
    loadfile_pad = 52;
    audio_color = 0x000000;
    // The main window's menu bar shows every menu; the viewer's transport
    // and clock share a row above its edit buttons.
    mwindow_min_w = 540;
    vwindow_min_w = 440;
  }

  void get_mwindow_sizes(MWindowGUI *gui, int w, int h) override {
    // Menu bar, button bar and time ruler along the top; the status bar,
    // the zoom bar and the horizontal scroll bar keep to the bottom; the
    // patch bay and the canvas with its vertical scroll bar take what is
    // left. A window too small for all of them keeps the bottom bars.
    const int menu_h = 25, buttons_h = 28, timebar_h = 24, zoom_h = 26,
              status_h = 26, scroll = 17;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // The clock at the right end of the button bar's row, the buttons
    // left of it.
    mclock_x = w > 200 ? w - 160 : 0;
    mbuttons_x = 0;
    mbuttons_y = menu_h;
    mbuttons_w = mclock_x > 0 ? mclock_x : w;
    mbuttons_h = buttons_h;
    mclock_y = mbuttons_y;
    mclock_w = w - mclock_x;
    mstatus_x = 0;
    mstatus_h = status_h;
    mstatus_y = h - status_h;
    mstatus_w = w;
    mzoom_x = 0;
    mzoom_h = zoom_h;
    mzoom_y = mstatus_y - zoom_h;
    mzoom_w = w;
    patchbay_x = 0;
    patchbay_y = mbuttons_y + buttons_h + timebar_h;
    patchbay_w = 240 < w / 3 ? 240 : w / 3;
    patchbay_h = mzoom_y - scroll - patchbay_y;
    if (patchbay_h < 0) patchbay_h = 0;
    mtimebar_x = patchbay_w;
    mtimebar_y = mbuttons_y + buttons_h;
    mtimebar_w = w - patchbay_w;
    mtimebar_h = timebar_h;
    mcanvas_x = patchbay_w;
    mcanvas_y = patchbay_y;
    mcanvas_w = w - patchbay_w - scroll;
    if (mcanvas_w < 0) mcanvas_w = 0;
    mcanvas_h = patchbay_h;
    mhscroll_x = mcanvas_x;
    mhscroll_y = mzoom_y - scroll;
    mhscroll_w = mcanvas_w;
    mvscroll_x = mcanvas_x + mcanvas_w;
    mvscroll_y = mcanvas_y;
    mvscroll_h = mcanvas_h;
    mstatus_message_x = 10;
    mstatus_message_y = 5;
    mstatus_progress_w = w / 3;
    mstatus_progress_x = w - mstatus_progress_w - 40;
    if (mstatus_progress_x < 0) mstatus_progress_x = 0;
    mstatus_progress_y = 2;
    mstatus_cancel_x = w > 36 ? w - 36 : 0;
    mstatus_cancel_y = 2;
  }

  void draw_mwindow_bg(MWindowGUI *gui) override {
    // The window's colour, a rule under the menu bar and one above the
    // status bar.
    gui->set_color(0xb4b487);
    gui->draw_box(0, 0, gui->get_w(), gui->get_h());
    gui->set_color(0x707048);
    gui->draw_line(0, mbuttons_y - 1, gui->get_w(), mbuttons_y - 1);
    gui->draw_line(0, mstatus_y - 1, gui->get_w(), mstatus_y - 1);
  }

  // The meters' column beside a canvas: room for two meters, and as much
  // again for each further channel of the project.
  int meters_w() {
    int channels =
        mwindow && mwindow->edl ? mwindow->edl->session->audio_channels : 2;
    return 60 + (channels > 2 ? (channels - 2) * GX_Meter::get_meter_w() : 0);
  }

  void get_cwindow_sizes(CWindowGUI *gui, int cwindow_controls) override {
    MainSession *session = mwindow ? mwindow->session : nullptr;
    int w = session ? session->cwindow_w : 640;
    int h = session ? session->cwindow_h : 480;
    // The controls' row along the bottom: transport, edit buttons, zoom
    // panel and status light. Where they do not fit side by side, the edit
    // buttons take a row of their own under the others, and the canvas
    // gives up that row's height.
    const int row_h = 30;
    ctransport_x = 10;
    cedit_x = 10;
    czoom_x = w - 140;
    cstatus_x = w - 30;
    int rows = gui && !gui->controls_fit_one_row() ? 2 : 1;
    const int bottom = 50 + rows * row_h, meter_w = meters_w();
    cpanel_x = 0;
    cpanel_y = 0;
    cpanel_w = cwindow_controls ? 30 : 0;
    cpanel_h = h - bottom;
    ccanvas_x = cpanel_w;
    ccanvas_y = 0;
    ccanvas_w = w - cpanel_w - meter_w;
    ccanvas_h = h - bottom;
    cmeter_x = w - meter_w;
    cmeter_y = 10;
    cmeter_h = h - bottom - 10;
    cslider_x = 5;
    cslider_y = h - bottom + 2;
    cslider_w = w - 10;
    ctimebar_x = 0;
    ctimebar_y = cslider_y + 24;
    ctimebar_w = w;
    ctimebar_h = 16;
    ctransport_y = h - rows * row_h;
    cedit_y = h - row_h;
    czoom_y = ctransport_y;
    cstatus_y = ctransport_y;
  }

  void get_vwindow_sizes(VWindowGUI *gui) override {
    MainSession *session = mwindow ? mwindow->session : nullptr;
    int w = session ? session->vwindow_w : 640;
    int h = session ? session->vwindow_h : 480;
    // The controls along the bottom: the edit buttons, the transport and
    // the clock in one row where they fit side by side; else the transport
    // and the clock take a row above the edit buttons, and the canvas gives
    // up that row's height.
    const int row_h = 30;
    vedit_x = 10;
    vtransport_x = 10;
    vclock_w = 140;
    vclock_x = w - vclock_w - 10;
    int rows = gui && !gui->controls_fit_one_row() ? 2 : 1;
    const int bottom = 50 + rows * row_h, meter_w = meters_w();
    vcanvas_x = 0;
    vcanvas_y = 0;
    vcanvas_w = w - meter_w;
    vcanvas_h = h - bottom;
    vmeter_x = w - meter_w;
    vmeter_y = 10;
    vmeter_h = h - bottom - 10;
    vslider_x = 5;
    vslider_y = h - bottom + 2;
    vslider_w = w - 10;
    vtimebar_x = 0;
    vtimebar_y = vslider_y + 24;
    vtimebar_w = w;
    vtimebar_h = 16;
    vtransport_y = h - rows * row_h;
    vedit_y = h - row_h;
    vclock_y = vtransport_y;
  }

  void get_preferences_sizes() override {
    preferencescategory_x = 5;
    preferencescategory_y = 5;
    preferencesoptions_x = 5;
    preferencesoptions_y = 40;
  }

  void get_new_sizes(NewWindow *gui) override {
    setformat_w = 600;
    setformat_h = 560;
    setformat_x1 = 10;
    setformat_x2 = 100;
    setformat_x3 = 310;
    setformat_x4 = 415;
    setformat_y1 = 20;
    setformat_y2 = 85;
    setformat_y3 = 125;
    setformat_margin = 30;
    setformat_channels_x = 25;
    setformat_channels_y = 242;
    setformat_channels_w = 250;
    setformat_channels_h = 250;
  }
};

class ZIZClient : public PluginClient {
 public:
  ZIZClient(PluginServer *server) : PluginClient(server) {}
  const char *plugin_title() override { return "Z.I.Z."; }
  int is_theme() override { return 1; }
  Theme *new_theme() override { return new ZIZTheme; }
};

PLUGIN_ENTRY(ZIZClient)
