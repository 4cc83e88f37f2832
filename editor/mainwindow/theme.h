// The program's look: the pictures of buttons, toggles, patches and
// backgrounds, the colours of messages and waveforms, the lists of the
// format pulldowns and the position and size of the widgets of most
// windows. The program holds only this base: its defaults, the layouts it
// computes itself, the picture-composition operations and six overlay-mode
// icons of its own. A theme plug-in derives from it and supplies the rest.
// A window calls its layout operation (get_..._sizes) for its size, then
// reads the public fields.
#ifndef EDITOR_MAINWINDOW_THEME_H
#define EDITOR_MAINWINDOW_THEME_H

#include <string>
#include <vector>

#include "base/arraylist.h"
#include "editor/model/trackheights.h"
#include "toolkit/gxtheme.h"

class AWindowGUI;
class BatchRenderGUI;
class CWindowGUI;
class GX_ListBoxItem;
class LevelWindowGUI;
class MWindow;
class MWindowGUI;
class NewWindow;
class PreferencesWindow;
class RecordGUI;
class RecordMonitorGUI;
class ResourcePixmap;
class SetFormatWindow;
class TrackCanvas;
class VFrame;
class VWindowGUI;

class Theme : public GX_Theme, public TrackHeights {
 public:
  Theme();
  ~Theme() override;
  Theme(const Theme &) = delete;
  Theme &operator=(const Theme &) = delete;

  // The base version points the toolkit theme at the program's own
  // picture archive and sets the message colours; a plug-in's override
  // loads its pictures and sets its fields.
  virtual void initialize();
  virtual void get_mwindow_sizes(MWindowGUI *gui, int w, int h);
  virtual void get_vwindow_sizes(VWindowGUI *gui);
  virtual void get_cwindow_sizes(CWindowGUI *gui, int cwindow_controls);
  virtual void get_awindow_sizes(AWindowGUI *gui);
  virtual void get_rmonitor_sizes(int do_audio, int do_video, int do_channel,
                                  int do_interlace, int do_avc,
                                  int audio_channels);
  virtual void get_recordgui_sizes(RecordGUI *gui, int w, int h);
  virtual void get_batchrender_sizes(BatchRenderGUI *gui, int w, int h);
  virtual void get_plugindialog_sizes();
  // Returns the x of the output file's title.
  virtual int get_menueffect_sizes(int use_list);
  virtual void draw_rwindow_bg(RecordGUI *gui);
  virtual void draw_rmonitor_bg(RecordMonitorGUI *gui);
  virtual void draw_awindow_bg(AWindowGUI *gui);
  virtual void draw_cwindow_bg(CWindowGUI *gui);
  virtual void draw_lwindow_bg(LevelWindowGUI *gui);
  virtual void draw_mwindow_bg(MWindowGUI *gui);
  virtual void draw_vwindow_bg(VWindowGUI *gui);
  virtual void draw_resource_bg(TrackCanvas *canvas, ResourcePixmap *pixmap,
                                int edit_x, int edit_w, int pixmap_x, int x1,
                                int y1, int x2, int y2);
  virtual void get_preferences_sizes();
  virtual void draw_preferences_bg(PreferencesWindow *gui);
  virtual void get_new_sizes(NewWindow *gui);
  virtual void draw_new_bg(NewWindow *gui);
  virtual void draw_setformat_bg(SetFormatWindow *gui);
  // Fills the five lists.
  virtual void build_menus();

  // Picture sets composed from a foreground PNG over state backgrounds;
  // nothing happens when the foreground or a background is missing.
  void build_button(VFrame **&data, unsigned char *png_overlay, VFrame *up,
                    VFrame *hi, VFrame *dn);
  void build_toggle(VFrame **&data, unsigned char *png_overlay, VFrame *up,
                    VFrame *hi, VFrame *checked, VFrame *dn, VFrame *checkedhi);
  void build_patches(VFrame **&data, unsigned char *png_overlay,
                     VFrame **bg_data, int region);
  // A transport button cut from a row's wide backgrounds (region 0 first,
  // 1 middle, 2 last button), registered under TITLE.
  void build_transport(const char *title, unsigned char *png_overlay,
                       VFrame **bg_data, int region);
  // Blends the RGBA SRC over DST from source column IN_X1 (negative: the
  // common width from the left edge) up to IN_X2.
  void overlay(VFrame *dst, VFrame *src, int in_x1 = -1, int in_x2 = -1);
  // Frees the frames the composition operations made and forgets the
  // picture names.
  void flush_images();

  // The name of the waveform and thumbnail background for a track height.
  static const char *resource_image_name(int zoom_track);
  // The program's own picture archive (the six overlay-mode icons).
  static unsigned char *program_archive();

  // An expanded audio patch: title, switches, fader, meter and pan rows.
  int get_audio_patch_h() override;
  // An expanded video patch: title, switches, fader and overlay-mode rows.
  int get_video_patch_h() override;
  // The height of the image TITLE; 0 when the theme has none.
  int track_image_h(const char *title) override;

  MWindow *mwindow;
  std::string path;

  ArrayList<GX_ListBoxItem *> aspect_ratios;
  ArrayList<GX_ListBoxItem *> frame_rates;
  ArrayList<GX_ListBoxItem *> frame_sizes;
  ArrayList<GX_ListBoxItem *> sample_rates;
  ArrayList<GX_ListBoxItem *> powers_of_two;

  int message_normal;
  int message_error;
  int audio_color;
  int loadmode_w;
  int mtransport_margin;
  int toggle_margin;
  int preferences_category_overlap;
  int patch_title_h;
  int patch_toggles_h;
  int patch_fader_h;
  int patch_meter_h;
  int patch_pan_h;
  int patch_mode_h;
  VFrame *about_bg;

  // Main window.
  int mbuttons_x, mbuttons_y, mbuttons_w, mbuttons_h;
  int mtimebar_x, mtimebar_y, mtimebar_w, mtimebar_h;
  int patchbay_x, patchbay_y, patchbay_w, patchbay_h;
  int mcanvas_x, mcanvas_y, mcanvas_w, mcanvas_h;
  int mhscroll_x, mhscroll_y, mhscroll_w;
  int mvscroll_x, mvscroll_y, mvscroll_h;
  int mzoom_x, mzoom_y, mzoom_w, mzoom_h;
  int mstatus_x, mstatus_y, mstatus_w, mstatus_h;
  int mstatus_message_x, mstatus_message_y;
  int mstatus_progress_x, mstatus_progress_y, mstatus_progress_w;
  int mstatus_cancel_x, mstatus_cancel_y;
  int mclock_x, mclock_y, mclock_w;
  // The least widths the main window and the viewer let themselves be
  // made: their rows of controls fit there.
  int mwindow_min_w, vwindow_min_w;

  // Asset window, batch render window, attach dialog, effect render
  // window and recording monitor: computed here.
  int afolders_x, afolders_y, afolders_w, afolders_h;
  int adivider_x, adivider_y, adivider_w, adivider_h;
  int alist_x, alist_y, alist_w, alist_h;
  int batchrender_x1, batchrender_x2, batchrender_x3;
  int plugindialog_new_x, plugindialog_new_y, plugindialog_new_w,
      plugindialog_new_h;
  int plugindialog_shared_x, plugindialog_shared_y, plugindialog_shared_w,
      plugindialog_shared_h;
  int plugindialog_module_x, plugindialog_module_y, plugindialog_module_w,
      plugindialog_module_h;
  int plugindialog_newattach_x, plugindialog_newattach_y;
  int plugindialog_sharedattach_x, plugindialog_sharedattach_y;
  int plugindialog_moduleattach_x, plugindialog_moduleattach_y;
  int menueffect_list_x, menueffect_list_y, menueffect_list_w,
      menueffect_list_h;
  int menueffect_file_x, menueffect_file_y;
  int menueffect_tools_x, menueffect_tools_y;
  int rmonitor_canvas_x, rmonitor_canvas_y, rmonitor_canvas_w,
      rmonitor_canvas_h;
  int rmonitor_channel_x, rmonitor_channel_y;
  int rmonitor_interlace_x, rmonitor_interlace_y;
  int rmonitor_meter_x, rmonitor_meter_y, rmonitor_meter_h;
  int rmonitor_tx_x, rmonitor_tx_y;

  // Compositor and viewer.
  int ccanvas_x, ccanvas_y, ccanvas_w, ccanvas_h;
  int cpanel_x, cpanel_y, cpanel_w, cpanel_h;
  int cstatus_x, cstatus_y;
  int cedit_x, cedit_y;
  int cmeter_x, cmeter_y, cmeter_h;
  int cslider_x, cslider_y, cslider_w;
  int ctimebar_x, ctimebar_y, ctimebar_w, ctimebar_h;
  int ctransport_x, ctransport_y;
  int czoom_x, czoom_y;
  int vcanvas_x, vcanvas_y, vcanvas_w, vcanvas_h;
  int vedit_x, vedit_y;
  int vmeter_x, vmeter_y, vmeter_h;
  int vslider_x, vslider_y, vslider_w;
  int vtimebar_x, vtimebar_y, vtimebar_w, vtimebar_h;
  int vclock_x, vclock_y, vclock_w;
  int vtransport_x, vtransport_y;

  // Further windows, set by the theme.
  int recordgui_fixed_color, recordgui_variable_color;
  int preferencescategory_x, preferencescategory_y;
  int preferencesoptions_x, preferencesoptions_y;
  int setformat_x1, setformat_x2, setformat_x3, setformat_x4;
  int setformat_y1, setformat_y2, setformat_y3, setformat_margin;
  int setformat_w, setformat_h;
  int setformat_channels_x, setformat_channels_y, setformat_channels_w,
      setformat_channels_h;
  int title_font, title_color;
  int assetedit_color;
  int loadfile_pad;

  // Pictures held in fields, set by the theme plug-in.
  VFrame **statusbar_cancel_data;
  VFrame **append_data, **insert_data, **overwrite_data, **splice_data,
      **lift_data, **extract_data, **transition_data, **presentation_data;
  VFrame **in_point_data, **out_point_data, **label_toggle_data;
  VFrame *timebar_range_picture;
  VFrame **edithandle_data, **edithandle2_data;
  VFrame *keyframe_pictures[6];
  VFrame **awindow_append_data, **awindow_paste_data, **awindow_view_data,
      **awindow_info_data, **awindow_newfolder_data,
      **awindow_renamefolder_data, **awindow_deletefolder_data,
      **awindow_deletedisk_data, **awindow_deleteproject_data,
      **awindow_redrawindex_data;
  VFrame **reset_data, **reset_translation_data, **dc_offset_data;
  VFrame *channel_position_picture;
};

#endif
