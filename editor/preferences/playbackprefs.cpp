/*
 * Builds the page for audio output, video output and decoding settings, which act directly on the
 * session of the dialog thread's EDL. Widgets take a pointer to a session field or a callback that
 * stores the parsed text. Two check boxes also control a dependent box, which is ticked only while
 * both settings are on and is disabled while its parent is off. The scaling choices share one
 * session value, and update keeps that value and the three radials in step.
 */
#include "editor/preferences/playbackprefs.h"

#include <libintl.h>
#include <stdio.h>

#include "editor/devices/playbackconfig.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/preferences/adeviceprefs.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/preferences/vdeviceprefs.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// The scaling equations offered.
#define INTERPOLATE_NEAREST 0
// The numbers are stored in the session as they are. If it holds a value that is not offered, such
// as 1, none of the three radials starts selected.
#define INTERPOLATE_CUBIC_LINEAR 2
#define INTERPOLATE_LINEAR_LINEAR 3

PlaybackPrefs::PlaybackPrefs(MWindow *mwindow, PreferencesWindow *pwindow)
    : PreferencesDialog(mwindow, pwindow) {}

// Deletes the widgets that were not handed to add_subwindow: the two device sections and the two
// tumble boxes.
PlaybackPrefs::~PlaybackPrefs() {
  delete audio_device;
  delete video_device;
  delete audio_offset;
  delete subtitle_number;
}

// Looks the session up at each call, whereas the callbacks made in create_objects keep the pointer
// they were given. The thread's EDL and its session must therefore stay the same objects while the
// page is open.
EDLSession *PlaybackPrefs::session() { return pwindow->thread->edl->session; }

int PlaybackPrefs::create_objects() {
  EDLSession *s = session();
  playback_config = s->playback_config;
  AudioOutConfig *aconfig = playback_config->audio_config;
  Theme *theme = mwindow->theme;
  int x = theme->preferencesoptions_x, y = theme->preferencesoptions_y;
  char text[64];

  add_subwindow(new GX_Title(x, y, _("Audio Out"), LARGEFONT));
  y += get_text_height(LARGEFONT) + 5;

  GX_Title *title = new GX_Title(x, y, _("Playback buffer size:"), MEDIUMFONT);
  add_subwindow(title);
  std::vector<PrefsPopupMenu::Entry> sizes;
  // Doubling from 2048 to 262144 gives eight entries, each carrying its number both as text and as
  // the value passed to the callback.
  for (int size = 2048; size <= 262144; size *= 2) sizes.push_back({std::to_string(size), size});
  // The menu's text comes from the stored size, so a size outside the list is still shown as it
  // is.
  snprintf(text, sizeof(text), "%d", aconfig->fragment_size);
  add_subwindow(fragment =
                    new PrefsPopupMenu(title->get_w() + 10, y, 100, text, sizes,
                                       [aconfig](int size) { aconfig->fragment_size = size; }));
  fragment->create_objects();
  y += fragment->get_h() + 5;

  add_subwindow(title = new GX_Title(x, y, _("Audio offset (sec):"), MEDIUMFONT));
  // The offset is limited to ten seconds either way, shown with two decimals and stepped by 0.1.
  audio_offset = new PrefsTumbleBox(this, aconfig->audio_offset, -10.0f, 10.0f,
                                    x + title->get_w() + 5, y, 100, [aconfig](const char *t) {
                                      aconfig->audio_offset = (float)prefs_text_float(t);
                                      return 1;
                                    });
  audio_offset->set_precision(2);
  audio_offset->set_increment(0.1);
  audio_offset->create_objects();
  y += audio_offset->get_h() + 5;

  add_subwindow(new PrefsCheckBox(10, y, &s->view_follows_playback, _("View follows playback")));
  y += 30;
  add_subwindow(new PrefsCheckBox(10, y, &s->playback_software_position,
                                  _("Use software for positioning information")));
  y += 30;
  add_subwindow(new PrefsCheckBox(10, y, &s->real_time_playback,
                                  _("Audio playback in real time priority (root only)")));
  y += 40;

  add_subwindow(new GX_Title(x, y, _("Audio Driver:"), MEDIUMFONT));
  audio_device = new ADevicePrefs(x + 100, y, pwindow, this, aconfig, nullptr, ADEVICE_PLAYBACK);
  audio_device->initialize(1);
  // The height comes from the class rather than from the object just made, and everything below
  // the audio driver is placed by it.
  y += ADevicePrefs::get_h(0);

  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;
  add_subwindow(new GX_Title(x, y, _("Video Out"), LARGEFONT));
  int row = y + 30;
  // The callback uses the asynchronous box, which is created further down. Capturing this instead
  // of the pointer lets it find the box at the time of a click.
  add_subwindow(every_frame = new PrefsCheckBox(
                    x, row, &s->video_every_frame, _("Play every frame"), [this, s](int value) {
                      asynchronous->update(value && s->video_asynchronous);
                      if (value)
                        asynchronous->enable();
                      else
                        asynchronous->disable();
                    }));
  add_subwindow(new GX_Title(x + 200, row + 5, _("Framerate achieved:"), MEDIUMFONT));
  add_subwindow(framerate_title = new GX_Title(x + 350, row + 5, "--", MEDIUMFONT, 0xff0000));
  // Replaces the "--" placeholder at once with the session's last measured rate.
  draw_framerate();
  y = row + 5 + every_frame->get_h();

  add_subwindow(asynchronous = new PrefsCheckBox(x, y, &s->video_asynchronous,
                                                 _("Decode frames asynchronously")));
  // Applies the callback's rule to the initial state: with video_every_frame 0 and
  // video_asynchronous 1, the box starts unticked and disabled.
  asynchronous->update(s->video_every_frame && s->video_asynchronous, 0);
  if (!s->video_every_frame) asynchronous->disable();
  y += asynchronous->get_h() + 10;

  add_subwindow(new GX_Title(x, y, _("Scaling equation:"), MEDIUMFONT));
  y += 20;
  // Each radial passes its own constant to update, which touches all three. That works because the
  // pointers are all set before a click can arrive.
  add_subwindow(nearest = new PrefsRadial(10, y, s->interpolation_type == INTERPOLATE_NEAREST,
                                          _("Nearest neighbor enlarge and reduce"),
                                          [this] { update(INTERPOLATE_NEAREST); }));
  y += 20;
  add_subwindow(cubic_linear =
                    new PrefsRadial(10, y, s->interpolation_type == INTERPOLATE_CUBIC_LINEAR,
                                    _("Bicubic enlarge and bilinear reduce"),
                                    [this] { update(INTERPOLATE_CUBIC_LINEAR); }));
  y += 20;
  add_subwindow(linear_linear =
                    new PrefsRadial(10, y, s->interpolation_type == INTERPOLATE_LINEAR_LINEAR,
                                    _("Bilinear enlarge and bilinear reduce"),
                                    [this] { update(INTERPOLATE_LINEAR_LINEAR); }));
  y += 35;

  add_subwindow(new GX_Title(x, y, _("Preload buffer for Quicktime:"), MEDIUMFONT));
  add_subwindow(preload = new PrefsTextBox(x + 210, y, 100, (int64_t)(int32_t)s->playback_preload,
                                           [s](const char *t) {
                                             s->playback_preload = prefs_text_int(t);
                                             return 1;
                                           }));
  y += preload->get_h() + 5;

  add_subwindow(title = new GX_Title(x, y, _("DVD Subtitle to display:"), MEDIUMFONT));
  // The range 0 to 31 covers the 32 subtitle streams a DVD can have.
  subtitle_number = new PrefsTumbleBox(this, (int64_t)s->subtitle_number, (int64_t)0, (int64_t)31,
                                       x + 10 + title->get_w(), y, 50, [s](const char *t) {
                                         s->subtitle_number = (int)prefs_text_int(t);
                                         return 1;
                                       });
  subtitle_number->create_objects();
  add_subwindow(new PrefsCheckBox(x + title->get_w() + subtitle_number->get_w() + 20, y,
                                  &s->decode_subtitles, _("Enable subtitles")));
  y += subtitle_number->get_h();

  // White balance depends on interpolation in the same way as asynchronous decoding depends on
  // playing every frame. The dependent box is again created afterwards and reached through this.
  add_subwindow(interpolate_raw = new PrefsCheckBox(
                    x, y, &s->interpolate_raw, _("Interpolate CR2 images"), [this, s](int value) {
                      white_balance_raw->update(value && s->white_balance_raw);
                      if (value)
                        white_balance_raw->enable();
                      else
                        white_balance_raw->disable();
                    }));
  y += interpolate_raw->get_h();
  add_subwindow(white_balance_raw =
                    new PrefsCheckBox(x, y, &s->white_balance_raw, _("White balance CR2 images")));
  // A stored white balance setting shows as ticked only if interpolation is on too.
  white_balance_raw->update(s->interpolate_raw && s->white_balance_raw, 0);
  if (!s->interpolate_raw) white_balance_raw->disable();
  y += white_balance_raw->get_h() + 10;

  add_subwindow(new GX_Title(x, y, _("Timecode offset:"), MEDIUMFONT, 0));
  // Hours, minutes, seconds and frames, stored from the last slot down.
  for (int i = 0; i < 4; i++) {
    // The first box, for hours, edits slot 3 and the last, for frames, edits slot 0.
    int part = 3 - i;
    // Each callback captures its own pointer to a slot by value, since the loop variables are gone
    // by the time the user types.
    int *field = &s->timecode_offset[part];
    add_subwindow(timecode[i] = new PrefsTextBox(x + 120 + 40 * i, y, 30, (int64_t)*field,
                                                 [field](const char *t) {
                                                   *field = (int)prefs_text_int(t);
                                                   return 1;
                                                 }));
    // Boxes are 30 wide and start 40 apart, so the colon at offset 152 falls in the gap between
    // 150 and 160. The last box has none after it.
    if (i < 3) add_subwindow(new GX_Title(x + 152 + 40 * i, y, ":", MEDIUMFONT, 0));
  }
  y += 35;

  add_subwindow(title = new GX_Title(x, y, _("Video Driver:"), MEDIUMFONT));
  video_device = new VDevicePrefs(x + 10 + title->get_w(), y, pwindow, this,
                                  playback_config->video_config, nullptr, VDEVICE_PLAYBACK);
  video_device->initialize(0);
  return 0;
}

// Does nothing until create_objects has made the title. The rate is printed with four decimals, so
// 29.97 appears as 29.9700.
int PlaybackPrefs::draw_framerate() {
  if (!framerate_title) return 0;
  char text[64];
  snprintf(text, sizeof(text), "%.4f", session()->actual_frame_rate);
  framerate_title->update(text);
  return 0;
}

// Stores the chosen equation, then sets every radial by comparing it with its own constant. This
// switches the previous choice off, so at most one radial is on. Needs the radials that
// create_objects makes.
void PlaybackPrefs::update(int interpolation) {
  session()->interpolation_type = interpolation;
  nearest->update(interpolation == INTERPOLATE_NEAREST);
  cubic_linear->update(interpolation == INTERPOLATE_CUBIC_LINEAR);
  linear_linear->update(interpolation == INTERPOLATE_LINEAR_LINEAR);
}
