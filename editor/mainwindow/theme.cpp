#include "editor/mainwindow/theme.h"

#include <stdio.h>
#include <string.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/themeimages.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxmeter.h"
#include "toolkit/gxresources.h"

namespace {

const char *const aspect_ratio_texts[] = {"3:2",    "4:3",    "16:9",
                                          "2.10:1", "2.20:1", "2.25:1",
                                          "2.30:1", "2.35:1", "2.66:1"};
const char *const frame_rate_texts[] = {"1",     "5",     "10", "12",    "15",
                                        "23.97", "24",    "25", "29.97", "30",
                                        "50",    "59.94", "60"};
const char *const frame_size_texts[] = {
    "160x120",  "240x180",   "320x240",  "360x240", "400x300",
    "512x384",  "640x480",   "720x480",  "720x576", "1280x720",
    "960x1080", "1920x1080", "1920x1088"};
const char *const sample_rate_texts[] = {"8000",  "16000", "22050", "32000",
                                         "44100", "48000", "96000", "192000"};
const char *const overlay_mode_names[] = {"mode_add",      "mode_divide",
                                          "mode_multiply", "mode_normal",
                                          "mode_replace",  "mode_subtract"};

template <size_t N>
void fill_list(ArrayList<GX_ListBoxItem *> &list,
               const char *const (&texts)[N]) {
  for (const char *text : texts) list.append(new GX_ListBoxItem(text));
}

// Frames of SIZE's size and RGBA, cleared to transparent.
VFrame *new_rgba(int w, int h) {
  VFrame *frame = new VFrame(0, w, h, GX_RGBA8888, -1);
  frame->clear_frame();
  return frame;
}

// Copies BG into FRAME when it has FRAME's size; RGB becomes opaque RGBA.
void copy_background(VFrame *frame, VFrame *bg) {
  if (bg->get_w() != frame->get_w() || bg->get_h() != frame->get_h()) return;
  if (bg->get_color_model() == GX_RGBA8888) {
    frame->copy_from(bg);
    return;
  }
  if (bg->get_color_model() != GX_RGB888) return;
  for (int y = 0; y < frame->get_h(); y++) {
    unsigned char *in = bg->get_rows()[y];
    unsigned char *out = frame->get_rows()[y];
    for (int x = 0; x < frame->get_w(); x++, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xff;
    }
  }
}

}  // namespace

Theme::Theme() {
  // Every layout field starts at 0 until a layout operation fills it.
  int *first = &mbuttons_x;
  int *last = &loadfile_pad;
  for (int *p = first; p <= last; p++) *p = 0;
  // The toolkit's least window width, until a theme knows its controls.
  mwindow_min_w = vwindow_min_w = 100;
  mwindow = nullptr;
  message_normal = 0x000000;
  message_error = 0xff0000;
  audio_color = 0x000000;
  loadmode_w = 350;
  mtransport_margin = 0;
  toggle_margin = 0;
  preferences_category_overlap = 0;
  patch_title_h = 23;
  patch_toggles_h = 22;
  patch_fader_h = 22;
  patch_meter_h = 17;
  patch_pan_h = 32;
  patch_mode_h = 30;
  about_bg = new VFrame(about_picture_png());
  statusbar_cancel_data = nullptr;
  append_data = insert_data = overwrite_data = splice_data = nullptr;
  lift_data = extract_data = transition_data = presentation_data = nullptr;
  in_point_data = out_point_data = label_toggle_data = nullptr;
  timebar_range_picture = nullptr;
  edithandle_data = edithandle2_data = nullptr;
  for (VFrame *&p : keyframe_pictures) p = nullptr;
  awindow_append_data = awindow_paste_data = awindow_view_data = nullptr;
  awindow_info_data = awindow_newfolder_data = nullptr;
  awindow_renamefolder_data = awindow_deletefolder_data = nullptr;
  awindow_deletedisk_data = awindow_deleteproject_data = nullptr;
  awindow_redrawindex_data = nullptr;
  reset_data = reset_translation_data = dc_offset_data = nullptr;
  channel_position_picture = nullptr;
  get_resources()->bg_color = 0xb4b487;
}

Theme::~Theme() {
  flush_images();
  aspect_ratios.remove_all_objects();
  frame_rates.remove_all_objects();
  frame_sizes.remove_all_objects();
  sample_rates.remove_all_objects();
  powers_of_two.remove_all_objects();
  delete about_bg;
}

void Theme::flush_images() {
  image_names.total = 0;
  image_data.total = 0;
  used.total = 0;
  last_image = nullptr;
  last_image_data = nullptr;
}

unsigned char *Theme::program_archive() { return overlay_mode_archive(); }

void Theme::initialize() {
  message_normal = 0x000000;
  message_error = 0xff0000;
  set_data(program_archive());
  for (const char *name : overlay_mode_names) {
    std::string file = std::string(name) + ".png";
    new_image(name, file.c_str());
  }
}

void Theme::build_menus() {
  fill_list(aspect_ratios, aspect_ratio_texts);
  fill_list(frame_rates, frame_rate_texts);
  fill_list(frame_sizes, frame_size_texts);
  fill_list(sample_rates, sample_rate_texts);
  for (int power = 1; power <= 16; power++) {
    char text[16];
    snprintf(text, sizeof(text), "%d", 1 << power);
    powers_of_two.append(new GX_ListBoxItem(text));
  }
}

void Theme::overlay(VFrame *dst, VFrame *src, int in_x1, int in_x2) {
  int w;
  if (in_x1 < 0) {
    w = dst->get_w() < src->get_w() ? dst->get_w() : src->get_w();
    in_x1 = 0;
  } else {
    w = in_x2 - in_x1;
  }
  int h = dst->get_h() < src->get_h() ? dst->get_h() : src->get_h();
  if (src->get_color_model() != GX_RGBA8888) return;
  int dst_model = dst->get_color_model();
  if (dst_model != GX_RGB888 && dst_model != GX_RGBA8888) return;
  // Columns outside either picture are left out.
  if (w > dst->get_w()) w = dst->get_w();
  if (in_x1 + w > src->get_w()) w = src->get_w() - in_x1;
  int dst_pixel = dst_model == GX_RGBA8888 ? 4 : 3;
  for (int y = 0; y < h; y++) {
    unsigned char *in = src->get_rows()[y] + in_x1 * 4;
    unsigned char *out = dst->get_rows()[y];
    for (int x = 0; x < w; x++, in += 4, out += dst_pixel) {
      int a = in[3];
      for (int c = 0; c < 3; c++)
        out[c] = (out[c] * (255 - a) + in[c] * a) / 255;
      if (dst_pixel == 4 && a > out[3]) out[3] = a;
    }
  }
}

void Theme::build_button(VFrame **&data, unsigned char *png_overlay, VFrame *up,
                         VFrame *hi, VFrame *dn) {
  if (!png_overlay || !up || !hi || !dn) return;
  VFrame foreground(png_overlay);
  VFrame *bgs[] = {up, hi, dn};
  VFrame *frames[3];
  for (int i = 0; i < 3; i++) {
    frames[i] = new_rgba(foreground.get_w(), foreground.get_h());
    copy_background(frames[i], bgs[i]);
    overlay(frames[i], &foreground);
  }
  data = new_image_set_images("", 3, frames[0], frames[1], frames[2]);
}

void Theme::build_toggle(VFrame **&data, unsigned char *png_overlay, VFrame *up,
                         VFrame *hi, VFrame *checked, VFrame *dn,
                         VFrame *checkedhi) {
  if (!png_overlay || !up || !hi || !checked || !dn || !checkedhi) return;
  VFrame foreground(png_overlay);
  VFrame *bgs[] = {up, hi, checked, dn, checkedhi};
  VFrame *frames[5];
  for (int i = 0; i < 5; i++) {
    frames[i] = new_rgba(foreground.get_w(), foreground.get_h());
    copy_background(frames[i], bgs[i]);
    overlay(frames[i], &foreground);
  }
  data = new_image_set_images("", 5, frames[0], frames[1], frames[2], frames[3],
                              frames[4]);
}

void Theme::build_patches(VFrame **&data, unsigned char *png_overlay,
                          VFrame **bg_data, int region) {
  if (!png_overlay || !bg_data) return;
  for (int i = 0; i < 5; i++)
    if (!bg_data[i]) return;
  VFrame foreground(png_overlay);
  VFrame *frames[5];
  for (int i = 0; i < 5; i++) {
    frames[i] = new_rgba(foreground.get_w(), foreground.get_h());
    overlay(frames[i], bg_data[i]);
    overlay(frames[i], &foreground);
  }
  data = new_image_set_images("", 5, frames[0], frames[1], frames[2], frames[3],
                              frames[4]);
}

void Theme::build_transport(const char *title, unsigned char *png_overlay,
                            VFrame **bg_data, int region) {
  if (!png_overlay) return;
  VFrame foreground(png_overlay);
  int w = foreground.get_w();
  VFrame *frames[3];
  for (int i = 0; i < 3; i++) frames[i] = new_rgba(w, foreground.get_h());
  for (int i = 0; i < 3 && bg_data && bg_data[i]; i++) {
    VFrame *bg = bg_data[i];
    int x1 = 0;
    if (region == 1) x1 = (int)(bg->get_w() * 0.33);
    if (region == 2) x1 = bg->get_w() - w;
    if (x1 < 0) x1 = 0;
    overlay(frames[i], bg, x1, x1 + w);
    overlay(frames[i], &foreground);
  }
  new_image_set_images(title, 3, frames[0], frames[1], frames[2]);
}

const char *Theme::resource_image_name(int zoom_track) {
  switch (zoom_track) {
    case 64:
      return "resource64";
    case 128:
      return "resource128";
    case 256:
      return "resource256";
    case 512:
      return "resource512";
    case 1024:
      return "resource1024";
  }
  return "resource32";
}

int Theme::get_audio_patch_h() {
  return patch_title_h + patch_toggles_h + patch_fader_h + patch_meter_h +
         patch_pan_h;
}

int Theme::track_image_h(const char *title) {
  VFrame *image = get_image(title);
  return image ? image->get_h() : 0;
}

int Theme::get_video_patch_h() {
  return patch_title_h + patch_toggles_h + patch_fader_h + patch_mode_h;
}

void Theme::get_mwindow_sizes(MWindowGUI *gui, int w, int h) {}
void Theme::get_vwindow_sizes(VWindowGUI *gui) {}
void Theme::get_cwindow_sizes(CWindowGUI *gui, int cwindow_controls) {}

void Theme::get_awindow_sizes(AWindowGUI *gui) {
  MainSession *session = mwindow ? mwindow->session : nullptr;
  int bins = session ? session->abins_w : 100;
  int w = session ? session->awindow_w : 0;
  int h = session ? session->awindow_h : 0;
  afolders_x = 0;
  afolders_y = 0;
  afolders_w = bins;
  afolders_h = h;
  adivider_x = bins;
  adivider_y = 0;
  adivider_w = 5;
  adivider_h = h;
  alist_x = bins + 5;
  alist_y = 0;
  alist_w = w - (bins + 5);
  alist_h = h;
}

void Theme::get_rmonitor_sizes(int do_audio, int do_video, int do_channel,
                               int do_interlace, int do_avc,
                               int audio_channels) {
  MainSession *session = mwindow ? mwindow->session : nullptr;
  int w = session ? session->rmonitor_w : 0;
  int h = session ? session->rmonitor_h : 0;
  if (do_avc) {
    rmonitor_canvas_y = 30;
    rmonitor_tx_x = 10;
    rmonitor_tx_y = 0;
  } else {
    rmonitor_canvas_y = 0;
    rmonitor_tx_x = 0;
    rmonitor_tx_y = 0;
  }
  if (do_channel) {
    rmonitor_channel_x = 10;
    rmonitor_channel_y = 5;
    rmonitor_canvas_y = 35;
    rmonitor_interlace_x = 245;
  } else {
    rmonitor_interlace_x = 10;
  }
  if (do_interlace) rmonitor_interlace_y = 4;
  if (do_audio) {
    int meters_w =
        GX_Meter::get_title_w() + audio_channels * GX_Meter::get_meter_w();
    rmonitor_meter_x = w - meters_w;
    rmonitor_meter_y = 40;
    rmonitor_meter_h = h - 50;
    rmonitor_canvas_x = 0;
    rmonitor_canvas_w = rmonitor_meter_x - 10;
  } else {
    rmonitor_canvas_x = 0;
    rmonitor_canvas_w = w;
    rmonitor_meter_x = w;
  }
  rmonitor_canvas_h = h - rmonitor_canvas_y;
}

void Theme::get_recordgui_sizes(RecordGUI *gui, int w, int h) {}

void Theme::get_batchrender_sizes(BatchRenderGUI *gui, int w, int h) {
  batchrender_x1 = 5;
  batchrender_x2 = 300;
  batchrender_x3 = 400;
}

void Theme::get_plugindialog_sizes() {
  MainSession *session = mwindow ? mwindow->session : nullptr;
  int w = session ? session->plugindialog_w : 510;
  int h = session ? session->plugindialog_h : 415;
  int t = w / 3;
  int tt = 2 * w / 3;
  plugindialog_new_x = 10;
  plugindialog_new_y = 30;
  plugindialog_new_w = t - 20;
  plugindialog_new_h = h - 100;
  plugindialog_shared_x = t;
  plugindialog_shared_y = 30;
  plugindialog_shared_w = tt - t - 10;
  plugindialog_shared_h = h - 100;
  plugindialog_module_x = tt;
  plugindialog_module_y = 30;
  plugindialog_module_w = w - 10 - tt;
  plugindialog_module_h = h - 100;
  plugindialog_newattach_x = 30;
  plugindialog_newattach_y = h - 60;
  plugindialog_sharedattach_x = t + 20;
  plugindialog_sharedattach_y = h - 60;
  plugindialog_moduleattach_x = tt + 20;
  plugindialog_moduleattach_y = h - 60;
}

int Theme::get_menueffect_sizes(int use_list) {
  MainSession *session = mwindow ? mwindow->session : nullptr;
  int w = session ? session->menueffect_w : 580;
  int h = session ? session->menueffect_h : 350;
  if (use_list) {
    menueffect_list_x = 10;
    menueffect_list_y = 10;
    menueffect_list_w = w - 400;
    menueffect_list_h = h - GX_OKButton::calculate_h() - 20;
    menueffect_file_x = menueffect_list_w + 20;
  } else {
    menueffect_list_x = 0;
    menueffect_list_y = 10;
    menueffect_list_w = 0;
    menueffect_list_h = 0;
    menueffect_file_x = 10;
  }
  menueffect_file_y = 10;
  menueffect_tools_x = menueffect_file_x;
  menueffect_tools_y = 30;
  return menueffect_file_x;
}

// The windows below are drawn by their own subsystems; until they exist
// there is nothing to paint.
void Theme::draw_rwindow_bg(RecordGUI *gui) {}
void Theme::draw_rmonitor_bg(RecordMonitorGUI *gui) {}
void Theme::draw_awindow_bg(AWindowGUI *gui) {}
void Theme::draw_cwindow_bg(CWindowGUI *gui) {}

// The levels window is cleared to the size the session keeps for it, which
// its resize handler updates before asking for the background.
void Theme::draw_lwindow_bg(LevelWindowGUI *gui) {
  MainSession *session = mwindow ? mwindow->session : nullptr;
  int w = session ? session->lwindow_w : gui->get_w();
  int h = session ? session->lwindow_h : gui->get_h();
  gui->clear_box(0, 0, w, h);
  gui->flash();
}

void Theme::draw_mwindow_bg(MWindowGUI *gui) {}
void Theme::draw_vwindow_bg(VWindowGUI *gui) {}

// The strip's background is one stretch laid over the whole edit, so its
// end caps sit at the edit's ends however the strip cuts it; only the
// columns x1 .. x2 of the strip are drawn.
void Theme::draw_resource_bg(TrackCanvas *canvas, ResourcePixmap *pixmap,
                             int edit_x, int edit_w, int pixmap_x, int x1,
                             int y1, int x2, int y2) {
  MWindow *owner = mwindow ? mwindow : canvas->mwindow;
  int zoom_track =
      owner && owner->edl ? owner->edl->local_session->zoom_track : 0;
  VFrame *picture = get_image(resource_image_name(zoom_track));
  if (!picture) return;
  canvas->draw_3segmenth(x1, y1, x2 - x1, edit_x - pixmap_x, edit_w, picture,
                         pixmap);
}
void Theme::get_preferences_sizes() {}
void Theme::draw_preferences_bg(PreferencesWindow *gui) {}
void Theme::get_new_sizes(NewWindow *gui) {}
void Theme::draw_new_bg(NewWindow *gui) {}
void Theme::draw_setformat_bg(SetFormatWindow *gui) {}
