// The "Z.I.Z." theme: flat olive pictures drawn in code, and layouts that
// follow the window size. Every picture name and picture field the windows
// ask for is filled.
#include <string.h>

#include <iterator>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/plugins/pluginclient.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

namespace {

// Colours of the states of a button or toggle: up, highlighted, on, down,
// on and highlighted.
const int state_colors[] = {0xa8a878, 0xc4c494, 0x7c7c50, 0x686840, 0x909064};

VFrame *tile(int w, int h, int color, int mark) {
  VFrame *frame = new VFrame(0, w, h, GX_RGBA8888, -1);
  for (int y = 0; y < h; y++) {
    unsigned char *row = frame->get_rows()[y];
    for (int x = 0; x < w; x++) {
      bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // A small mark in the middle tells the pictures apart.
      bool dot = mark && x >= w / 2 - 2 && x <= w / 2 + 1 &&
                 y >= h / 2 - 2 && y <= h / 2 + 1;
      int c = edge ? 0x404028 : dot ? mark : color;
      row[x * 4 + 0] = c >> 16;
      row[x * 4 + 1] = (c >> 8) & 0xff;
      row[x * 4 + 2] = c & 0xff;
      row[x * 4 + 3] = 0xff;
    }
  }
  return frame;
}

struct SetName {
  const char *name;
  int states;
  int w, h;
};

const char *const single_images[] = {
    "mwindow_icon", "cwindow_icon", "vwindow_icon", "awindow_icon",
    "record_icon", "cwindow_active", "cwindow_inactive", "clip_icon",
    "title_bg_data", "plugin_bg_data", "timebar_brender", "resource32",
    "resource64", "resource128", "resource256", "resource512",
    "resource1024", "mode_max"};

const SetName named_sets[] = {
    {"mode_popup", 3, 40, 20},
    {"playpatch_data", 5, 16, 16},
    {"recordpatch_data", 5, 16, 16},
    {"gangpatch_data", 5, 16, 16},
    {"drawpatch_data", 5, 16, 16},
    {"mutepatch_data", 5, 16, 16},
    {"expandpatch_data", 5, 16, 16},
    {"rewind", 3, 28, 24},    {"fastrev", 3, 28, 24},
    {"reverse", 3, 28, 24},   {"framerev", 3, 28, 24},
    {"pause", 3, 28, 24},     {"stop", 3, 28, 24},
    {"framefwd", 3, 28, 24},  {"play", 3, 28, 24},
    {"fastfwd", 3, 28, 24},   {"end", 3, 28, 24},
    {"record", 3, 28, 24},    {"recframe", 3, 28, 24},
    {"stoprec", 3, 28, 24},
    {"arrow", 5, 24, 24},     {"ibeam", 5, 24, 24},
    {"autokeyframe", 5, 24, 24}, {"locklabels", 5, 24, 24},
    {"inbutton", 3, 24, 24},  {"outbutton", 3, 24, 24},
    {"goto", 3, 24, 24},      {"toclip", 3, 24, 24},
    {"cut", 3, 24, 24},       {"copy", 3, 24, 24},
    {"paste", 3, 24, 24},     {"undo", 3, 24, 24},
    {"redo", 3, 24, 24},      {"labelbutton", 3, 24, 24},
    {"prevlabel", 3, 24, 24}, {"nextlabel", 3, 24, 24},
    {"fit", 3, 24, 24},       {"fitautos", 3, 24, 24},
    {"meters", 5, 24, 24},
    {"protect", 5, 24, 24},   {"magnify", 5, 24, 24},
    {"mask", 5, 24, 24},      {"camera", 5, 24, 24},
    {"projector", 5, 24, 24}, {"crop", 5, 24, 24},
    {"eyedrop", 5, 24, 24},   {"tool", 5, 24, 24},
    {"titlesafe", 5, 24, 24},
    {"left_justify", 3, 24, 24},   {"center_justify", 3, 24, 24},
    {"right_justify", 3, 24, 24},  {"top_justify", 3, 24, 24},
    {"middle_justify", 3, 24, 24}, {"bottom_justify", 3, 24, 24},
    {"zoombar_menu", 3, 40, 20},   {"zoombar_tumbler", 4, 16, 20},
    {"plugin_show", 5, 16, 16},    {"plugin_on", 5, 16, 16},
    {"swap_extents", 3, 24, 24},   {"wrench", 3, 24, 24},
    {"magnify_button", 3, 24, 24}, {"channel", 3, 24, 24},
    {"new_ok_images", 3, 60, 28},  {"new_cancel_images", 3, 60, 28},
    {"category_button", 3, 100, 24},
    {"category_button_checked", 3, 100, 24},
    {"close_tip", 3, 24, 24},      {"prev_tip", 3, 24, 24},
    {"next_tip", 3, 24, 24},
};

}  // namespace

class ZIZTheme : public Theme {
 public:
  // A picture set of STATES frames under NAME (unnamed when null).
  VFrame **new_set(const char *name, int states, int w, int h, int mark) {
    VFrame *f[5];
    for (int i = 0; i < 5; i++)
      f[i] = i < states ? tile(w, h, state_colors[i], mark) : nullptr;
    VFrame **set = nullptr;
    switch (states) {
      case 3: set = new_image_set_images(name ? name : "", 3, f[0], f[1], f[2]); break;
      case 4: set = new_image_set_images(name ? name : "", 4, f[0], f[1], f[2], f[3]); break;
      default: set = new_image_set_images(name ? name : "", 5, f[0], f[1], f[2], f[3], f[4]);
    }
    return set;
  }

  VFrame *new_single(const char *name, int w, int h, int color) {
    VFrame *frame = tile(w, h, color, 0);
    new_image_set_images(name, 1, frame);
    return frame;
  }

  void initialize() override {
    int mark = 0x202010;
    for (const char *name : single_images) {
      bool resource = !strncmp(name, "resource", 8);
      new_single(name, resource ? 64 : 16, resource ? 32 : 16, 0x989868);
    }
    for (const SetName &s : named_sets) new_set(s.name, s.states, s.w, s.h, mark);

    statusbar_cancel_data = new_set(nullptr, 3, 24, 20, mark);
    VFrame ***edit_sets[] = {&append_data, &insert_data,     &overwrite_data,
                             &splice_data, &lift_data,       &extract_data,
                             &transition_data, &presentation_data,
                             &awindow_append_data, &awindow_paste_data,
                             &awindow_view_data, &awindow_info_data,
                             &awindow_newfolder_data, &awindow_renamefolder_data,
                             &awindow_deletefolder_data, &awindow_deletedisk_data,
                             &awindow_deleteproject_data,
                             &awindow_redrawindex_data, &reset_data,
                             &reset_translation_data, &dc_offset_data};
    for (VFrame ***set : edit_sets) *set = new_set(nullptr, 3, 24, 24, mark);
    in_point_data = new_set(nullptr, 5, 16, 16, 0x40a040);
    out_point_data = new_set(nullptr, 5, 16, 16, 0xa04040);
    label_toggle_data = new_set(nullptr, 5, 16, 16, 0x4040a0);
    edithandle_data = new_set(nullptr, 3, 8, 16, mark);
    edithandle2_data = new_set(nullptr, 3, 8, 16, mark);
    timebar_range_picture = new_single("", 64, 20, 0x8c8c5c);
    for (VFrame *&picture : keyframe_pictures)
      picture = new_single("", 11, 11, 0xe0e060);
    channel_position_picture = new_single("", 100, 100, 0x989868);

    recordgui_fixed_color = 0x000000;
    recordgui_variable_color = 0x0000a0;
    title_font = MEDIUMFONT;
    title_color = 0x000000;
    assetedit_color = 0x000000;
    loadfile_pad = 52;
    audio_color = 0x000000;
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
    mbuttons_x = 0;
    mbuttons_y = menu_h;
    mbuttons_w = w;
    mbuttons_h = buttons_h;
    mclock_x = w > 200 ? w - 160 : 0;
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

  void get_cwindow_sizes(CWindowGUI *gui, int cwindow_controls) override {
    MainSession *session = mwindow ? mwindow->session : nullptr;
    int w = session ? session->cwindow_w : 640;
    int h = session ? session->cwindow_h : 480;
    const int bottom = 80, meter_w = 60;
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
    ctransport_x = 10;
    ctransport_y = h - 30;
    cedit_x = 10;
    cedit_y = ctransport_y;
    czoom_x = w - 140;
    czoom_y = ctransport_y;
    cstatus_x = w - 30;
    cstatus_y = ctransport_y;
  }

  void get_vwindow_sizes(VWindowGUI *gui) override {
    MainSession *session = mwindow ? mwindow->session : nullptr;
    int w = session ? session->vwindow_w : 640;
    int h = session ? session->vwindow_h : 480;
    const int bottom = 80, meter_w = 60;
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
    vtransport_x = 10;
    vtransport_y = h - 30;
    vedit_x = 10;
    vedit_y = vtransport_y;
    vclock_x = w - 160;
    vclock_y = vtransport_y;
    vclock_w = 150;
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
