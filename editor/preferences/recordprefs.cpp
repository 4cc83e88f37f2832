/*
 * Lays out one preferences page from top to bottom, with a running y that each block moves down,
 * so the order of the calls is also the layout. Each box starts with a value read from the session
 * of the preferences thread's EDL or from its capture configs, and carries a callback that parses
 * its text and writes it back there. Pulldowns and arrows hold pointers to text boxes and work
 * through them, so a box has to exist before its helpers.
 */
#include "editor/preferences/recordprefs.h"

#include <libintl.h>
#include <stdio.h>

#include <algorithm>

#include "editor/devices/audioinconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/filegui/formattools.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/preferences/adeviceprefs.h"
#include "editor/preferences/formatpopups.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/preferences/vdeviceprefs.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtumble.h"

#define _(text) gettext(text)

namespace {

// Arrows that step the box beside them by one, not below 1.
class CaptureLengthTumbler : public GX_Tumbler {
 public:
  // Keeps a plain pointer to the box and never deletes it, so the box has to stay alive as long as
  // its arrows.
  CaptureLengthTumbler(GX_TextBox *text, int x, int y) : GX_Tumbler(x, y), text(text) {}
  int handle_up_event() override { return step(1); }
  int handle_down_event() override { return step(-1); }
  // Works from the text now in the box, so a typed number counts as the starting point. A box
  // showing 1 stepped down gives 0, which is raised back to 1. Calling handle_event after update
  // hands the new text to the box's own callback, which stores it in the session.
  int step(int by) {
    int64_t value = prefs_text_int(text->get_text()) + by;
    if (value < 1) value = 1;
    text->update(value);
    text->handle_event();
    return 1;
  }
  GX_TextBox *text;
};

}  // namespace

RecordPrefs::RecordPrefs(MWindow *mwindow, PreferencesWindow *pwindow)
    : PreferencesDialog(mwindow, pwindow) {}

// Deletes just the helpers that were not given to add_subwindow. The video device prefs hold a
// pointer to recording_format, so they go before it. The members start as null, so a page whose
// create_objects never ran can be destroyed too.
RecordPrefs::~RecordPrefs() {
  delete video_in_device;
  delete audio_in_device;
  delete recording_format;
  delete channels;
}

int RecordPrefs::create_objects() {
  Theme *theme = mwindow->theme;
  // The callbacks below copy these pointers and use them long after this method returns, so the
  // session and its configs must outlive the page.
  EDLSession *s = pwindow->thread->edl->session;
  AudioInConfig *ain = s->aconfig_in;
  VideoInConfig *vin = s->vconfig_in;
  int x = theme->preferencesoptions_x, y = theme->preferencesoptions_y;
  char text[64];

  GX_Title *title = new GX_Title(x, y, _("File Format:"), LARGEFONT);
  add_subwindow(title);
  y += title->get_h() + 5;
  recording_format = new FormatTools(mwindow, this, s->recording_format);
  // The copy keeps x at the left margin whatever the call does to its first argument. The bar that
  // follows is placed at y as the call leaves it.
  int block_x = x;
  recording_format->create_objects(block_x, y, 1, 1, 1, 1, 0, 1, nullptr, 1, nullptr, 0);

  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;
  add_subwindow(title = new GX_Title(x, y, _("Audio In"), LARGEFONT));
  y += title->get_h() + 5;
  add_subwindow(new GX_Title(x, y, _("Record Driver:"), MEDIUMFONT));
  audio_in_device = new ADevicePrefs(x + 110, y, pwindow, this, nullptr, ain, ADEVICE_RECORD);
  audio_in_device->initialize(1);
  y += ADevicePrefs::get_h(1);

  const char *titles[] = {_("Samples to write to disk at a time:"), _("Sample rate for recording:"),
                          _("Channels to record:")};
  // Translated titles differ in width, so the box column starts 10 past the widest: widths of 240,
  // 180 and 130 put x2 at 250. The rows are 30 apart, matching the y, y + 30 and y + 60 of the
  // boxes and the step of 90 after them.
  int x2 = 0;
  for (int i = 0; i < 3; i++) {
    add_subwindow(title = new GX_Title(x, y + 30 * i, titles[i], MEDIUMFONT));
    x2 = std::max(x2, title->get_w());
  }
  x2 += 10;
  // The cast to int64_t selects the whole number form of the box; the frame rate and the still
  // duration pass a float instead.
  add_subwindow(write_length = new PrefsTextBox(x2, y, 100, (int64_t)s->record_write_length,
                                                [s](const char *t) {
                                                  s->record_write_length = prefs_text_int(t);
                                                  return 1;
                                                }));
  add_subwindow(sample_rate = new PrefsTextBox(x2, y + 30, 70, (int64_t)ain->in_samplerate,
                                               [ain](const char *t) {
                                                 ain->in_samplerate = (int)prefs_text_int(t);
                                                 return 1;
                                               }));
  add_subwindow(new SampleRatePulldown(theme, sample_rate, x2 + sample_rate->get_w(), y + 30));
  // Builds its own parts in create_objects and is not passed to add_subwindow, which is why the
  // destructor deletes it. The range is 1 to 16 channels.
  channels = new PrefsTumbleBox(this, (int64_t)ain->in_channels, (int64_t)1, (int64_t)16, x2,
                                y + 60, 100, [ain](const char *t) {
                                  ain->in_channels = (int)prefs_text_int(t);
                                  return 1;
                                });
  channels->create_objects();
  y += 90;
  // The check box gets the address of the session field, so it needs no callback here.
  add_subwindow(
      new PrefsCheckBox(x, y, &s->real_time_record, _("Record in realtime priority (root only)")));
  // Tighter than the other rows, so that the page fits the window.
  y += 30;

  x = 5;
  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;
  add_subwindow(new GX_Title(x, y, _("Video In"), LARGEFONT));
  y += 25;
  add_subwindow(new GX_Title(x, y, _("Record Driver:"), MEDIUMFONT));
  video_in_device = new VDevicePrefs(115, y, pwindow, this, nullptr, vin, VDEVICE_RECORD);
  // Set before initialize, so that the device prefs already know the format tools while they build
  // themselves.
  video_in_device->format_tools = recording_format;
  video_in_device->initialize(1);
  y += 55;

  add_subwindow(video_write_length = new PrefsTextBox(
                    260, y, 100, (int64_t)s->video_write_length, [s](const char *t) {
                      s->video_write_length = (int)prefs_text_int(t);
                      return 1;
                    }));
  add_subwindow(new CaptureLengthTumbler(video_write_length, 260 + video_write_length->get_w(), y));
  add_subwindow(new GX_Title(x, y, _("Frames to record to disk at a time:"), MEDIUMFONT));
  y += 27;
  add_subwindow(capture_length = new PrefsTextBox(260, y, 100, (int64_t)vin->capture_length,
                                                  [vin](const char *t) {
                                                    vin->capture_length = (int)prefs_text_int(t);
                                                    return 1;
                                                  }));
  add_subwindow(new CaptureLengthTumbler(capture_length, 260 + capture_length->get_w(), y));
  add_subwindow(new GX_Title(x, y, _("Frames to buffer in device:"), MEDIUMFONT));
  y += 27;

  add_subwindow(new PrefsCheckBox(x, y, &s->record_software_position,
                                  _("Use software for positioning information")));
  y += 27;
  add_subwindow(new PrefsCheckBox(x, y, &s->record_sync_drives, _("Sync drives automatically")));
  y += 35;

  add_subwindow(new GX_Title(x, y, _("Size of captured frame:"), MEDIUMFONT));
  add_subwindow(record_w = new PrefsTextBox(175, y, 70, (int64_t)vin->w, [vin](const char *t) {
                  vin->w = (int)prefs_text_int(t);
                  return 1;
                }));
  // Each position follows from the real width of the box before it. With boxes 70 wide, the "x"
  // stands at 247, the height box at 257 and the size list at 327.
  int xx = 175 + record_w->get_w() + 2;
  add_subwindow(new GX_Title(xx, y, "x", MEDIUMFONT));
  add_subwindow(record_h = new PrefsTextBox(xx + 10, y, 70, (int64_t)vin->h, [vin](const char *t) {
                  vin->h = (int)prefs_text_int(t);
                  return 1;
                }));
  add_subwindow(new FrameSizePulldown(theme, record_w, record_h, xx + 10 + record_h->get_w(), y));
  y += 30;

  add_subwindow(new GX_Title(x, y, _("Frame rate for recording:"), MEDIUMFONT));
  add_subwindow(frame_rate =
                    new PrefsTextBox(185, y, 70, vin->in_framerate, 4, [vin](const char *t) {
                      vin->in_framerate = (float)prefs_text_float(t);
                      return 1;
                    }));
  add_subwindow(new FrameRatePulldown(theme, frame_rate, 260, y));
  y += 30;

  add_subwindow(new GX_Title(x, y, _("Images"), LARGEFONT));
  y += 25;
  add_subwindow(new PrefsCheckBox(x, y, &s->si_useduration, _("Import images with a duration of")));
  // The duration is stored separately from the check box, so it can be edited and is kept while
  // the option is off.
  add_subwindow(still_duration =
                    new PrefsTextBox(265, y + 5, 70, s->si_duration, 4, [s](const char *t) {
                      s->si_duration = (float)prefs_text_float(t);
                      return 1;
                    }));
  snprintf(text, sizeof(text), "%s", _("Seconds"));
  add_subwindow(new GX_Title(345, y + 10, text, MEDIUMFONT));
  return 0;
}
