/*
 * Runs the project format dialog in a thread of its own, on a private EDL that takes a copy of the
 * project's session. Most widgets write straight into that working session, but the canvas size
 * and its ratios live in the thread object and reach the project only in apply_changes. A size or
 * ratio box stores its value negated, and update_window finds the negative one and recomputes its
 * counterpart. The window pointer is shared with callers of open_window and the destructor, so it
 * is created and deleted under window_lock. OK and Apply both go through apply_changes, which
 * copies the session, converts the project to the new rates and refreshes the other windows.
 */
#include "editor/preferences/setformat.h"

#include <libintl.h>
#include <stdio.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/rotateframe.h"
#include "base/units.h"
#include "base/vframe.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/preferences/formatpopups.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

// Compares in 64 bits before narrowing, so an oversized number typed by the user ends at max:
// 5000000000 with a max of 10000 gives 10000, not a wrapped value.
int clamp_int(int64_t value, int min, int max) {
  return value < min ? min : value > max ? max : (int)value;
}

}  // namespace

SetFormatThread::SetFormatThread(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {
  window_lock = new Mutex("SetFormatThread::window_lock");
}

// Closes an open dialog and waits for its thread. set_done(1) gives run a nonzero result, so
// nothing is applied. window_lock has to be released before join, because run takes it to delete
// the window and the two would otherwise wait for each other forever.
SetFormatThread::~SetFormatThread() {
  window_lock->lock("SetFormatThread::~SetFormatThread");
  if (window) {
    window->lock_window("SetFormatThread::~SetFormatThread");
    window->set_done(1);
    window->unlock_window();
  }
  window_lock->unlock();
  if (running()) join();
  delete window_lock;
}

void SetFormatThread::open_window() {
  if (running()) {
    window_lock->lock("SetFormat::handle_event");
    // The thread can be running while window is null, just before the window is made or just after
    // it is deleted. The request then does nothing.
    if (window) {
      window->lock_window("SetFormat::handle_event");
      window->raise_window();
      window->unlock_window();
    }
    window_lock->unlock();
    return;
  }
  // The earlier run has ended by now; it is joined before the same thread object is started again.
  join();
  start();
}

void SetFormatThread::run() {
  EDLSession *project = mwindow->edl->session;
  // orig_dimension stays fixed for the whole life of the dialog, even after Apply. A ratio of 0.5
  // therefore means half the size the project had when the dialog opened.
  orig_dimension[0] = dimension[0] = project->output_w;
  orig_dimension[1] = dimension[1] = project->output_h;
  ratio[0] = ratio[1] = 1;
  auto_aspect = mwindow->defaults ? mwindow->defaults->get("AUTOASPECT", 0) : 0;
  // The widgets edit this copy, so leaving the dialog without Apply or OK keeps the project's
  // session as it was.
  new_settings = new EDL(nullptr);
  new_settings->create_objects();
  new_settings->copy_session(mwindow->edl, 0);

  Theme *theme = mwindow->theme;
  theme->get_new_sizes(nullptr);
  // The sizes from the theme count only when above 0; otherwise built-in values are used.
  int w = theme->setformat_w > 0 ? theme->setformat_w : 600;
  int h = theme->setformat_h > 0 ? theme->setformat_h : 560;
  int x = 0, y = 0;
  // Centres the dialog on the pointer: a cursor at 1000 and a width of 600 give x = 700. Without a
  // main window it opens at 0, 0.
  if (mwindow->gui) {
    x = mwindow->gui->get_abs_cursor_x(1) - w / 2;
    y = mwindow->gui->get_abs_cursor_y(1) - h / 2;
  }
  // Held until create_objects is done, so other threads holding the lock see either no window or a
  // finished one. It is released before run_window, which blocks until the dialog closes; holding
  // it there would stall open_window and the destructor.
  window_lock->lock("SetFormatThread::run 1");
  window = new SetFormatWindow(mwindow, this, x, y, w, h);
  window->create_objects();
  window_lock->unlock();

  int result = window->run_window();

  window_lock->lock("SetFormatThread::run 2");
  delete window;
  window = nullptr;
  window_lock->unlock();
  // A result of 0 means OK. This must come before new_settings is deleted, since apply_changes
  // reads it. The Auto choice is saved below however the dialog was closed.
  if (!result) apply_changes();
  if (mwindow->defaults) mwindow->defaults->update("AUTOASPECT", auto_aspect);
  delete new_settings;
  new_settings = nullptr;
}

// Does nothing unless Auto is on, so an aspect typed by hand then stays. The session gets the
// computed ratio itself, while the boxes show it rounded to two decimals. Reads dimension, so any
// negated value must have been resolved first.
void SetFormatThread::update_aspect() {
  if (!auto_aspect) return;
  EDLSession *s = new_settings->session;
  MWindow::create_aspect_ratio(s->aspect_w, s->aspect_h, dimension[0], dimension[1]);
  if (!window) return;
  char text[64];
  snprintf(text, sizeof(text), "%.02f", s->aspect_w);
  window->aspect_w->update(text);
  snprintf(text, sizeof(text), "%.02f", s->aspect_h);
  window->aspect_h->update(text);
}

// Handles one change per call and stops at the first negative entry. The box being edited is not
// rewritten, so the user's typing is left alone. With a 1920x1080 original, dimension[0] = -1280
// becomes 1280 and the ratios become 0.6667 and 1.
void SetFormatThread::update_window() {
  for (int i = 0; i < 2; i++) {
    if (dimension[i] < 0) {
      dimension[i] = -dimension[i];
      for (int j = 0; j < 2; j++) {
        // An original size of 0 gives a ratio of 0 instead of a division by zero.
        ratio[j] = orig_dimension[j] ? (float)dimension[j] / orig_dimension[j] : 0;
        if (window) window->ratio[j]->update(ratio[j]);
      }
      break;
    }
    if (ratio[i] < 0) {
      ratio[i] = -ratio[i];
      // The cast drops the fraction: a height of 1080 at ratio 0.3333 gives 359. Index !i below is
      // the other axis, whose ratio box is refreshed as well.
      dimension[i] = (int)(orig_dimension[i] * ratio[i]);
      if (window) {
        window->dimension[i]->update((int64_t)dimension[i]);
        window->ratio[!i]->update(ratio[!i]);
      }
      break;
    }
  }
  update_aspect();
}

// Only reads the working session, so the preset's values must already be in it. Auto is switched
// off first, so that the preset's own aspect ratio is not replaced by a computed one.
void SetFormatThread::update() {
  EDLSession *s = new_settings->session;
  auto_aspect = 0;
  if (!window) return;
  window->sample_rate->update((int64_t)s->sample_rate);
  window->channels->update((int64_t)s->audio_channels);
  window->frame_rate->update((float)s->frame_rate);
  window->auto_aspect->update(0);
  // The size has to be copied out of the session here, because apply_changes later writes
  // dimension over the session's size; without this the preset's size would be lost.
  dimension[0] = s->output_w;
  dimension[1] = s->output_h;
  for (int i = 0; i < 2; i++) {
    window->dimension[i]->update((int64_t)dimension[i]);
    ratio[i] = orig_dimension[i] ? (float)dimension[i] / orig_dimension[i] : 0;
    window->ratio[i]->update(ratio[i]);
  }
  char text[64];
  snprintf(text, sizeof(text), "%.02f", s->aspect_w);
  window->aspect_w->update(text);
  snprintf(text, sizeof(text), "%.02f", s->aspect_h);
  window->aspect_h->update(text);
  window->interlace->update(s->interlace_mode);
  window->canvas->draw();
}

// Can run several times while the dialog is open, and once more on OK. It uses the working session
// and dimension but no dialog widget, so it also works after the window is deleted.
void SetFormatThread::apply_changes() {
  EDLSession *working = new_settings->session;
  EDL *edl = mwindow->edl;
  // The old rates must be read before copy_session overwrites them, since resample needs both ends
  // of the conversion. A later OK with no further edits finds the new rates already in the project
  // and passes equal values.
  double new_samplerate = working->sample_rate, old_samplerate = edl->session->sample_rate;
  double new_framerate = working->frame_rate, old_framerate = edl->session->frame_rate;
  // Clamped because it picks a row of the preferences table, one row per channel count: 6 channels
  // use row 5.
  int channels = clamp_int(working->audio_channels, 1, MAX_CHANNELS);
  if (mwindow->preferences)
    for (int i = 0; i < MAX_CHANNELS; i++)
      mwindow->preferences->channel_positions[channels - 1][i] = working->achannel_positions[i];

  edl->copy_session(new_settings, 1);
  // Must follow copy_session. The size boxes never touch the working session, so the size it
  // brings along can be out of date.
  edl->session->output_w = dimension[0];
  edl->session->output_h = dimension[1];
  // Runs after the copy, when the project's session already holds the new channel count.
  edl->rechannel();
  edl->resample(old_samplerate, new_samplerate, TRACK_AUDIO);
  edl->resample(old_framerate, new_framerate, TRACK_VIDEO);
  mwindow->save_backup();
  if (mwindow->undo) mwindow->undo->update_undo(_("set format"), LOAD_ALL, nullptr, 1);
  mwindow->restart_brender();

  // Every window follows the new format under its own lock alone; the
  // compositor and the viewer lay themselves out again first, because
  // their meters take the width the new channel count needs.
  EDLSession *s = edl->session;
  if (MWindowGUI *gui = mwindow->gui) {
    gui->lock_window("SetFormatThread::apply_changes");
    gui->update(1, 1, 1, 1, 1, 1, 0);
    gui->unlock_window();
  }
  if (mwindow->cwindow && mwindow->cwindow->gui) {
    CWindowGUI *compositor = mwindow->cwindow->gui;
    compositor->lock_window("SetFormatThread::apply_changes");
    // Passing the window its own current size repeats the layout without resizing it.
    compositor->resize_event(compositor->get_w(), compositor->get_h());
    compositor->meters->set_meters(s->audio_channels, s->cwindow_meter);
    compositor->slider->set_position();
    compositor->unlock_window();
  }
  if (mwindow->vwindow && mwindow->vwindow->gui) {
    VWindowGUI *viewer = mwindow->vwindow->gui;
    viewer->lock_window("SetFormatThread::apply_changes");
    viewer->resize_event(viewer->get_w(), viewer->get_h());
    viewer->meters->set_meters(s->audio_channels, s->vwindow_meter);
    viewer->unlock_window();
  }
  if (mwindow->lwindow && mwindow->lwindow->gui) {
    LevelWindowGUI *levels = mwindow->lwindow->gui;
    levels->lock_window("SetFormatThread::apply_changes");
    // The level window can exist without a panel, so this is checked apart from the window itself.
    if (levels->panel) levels->panel->set_meters(s->audio_channels, 1);
    levels->unlock_window();
  }

  // Only warns: the format is already applied at this point. With the OpenGL driver, a width of
  // 1918 leaves 2 and brings up the message, while 1920x1080 does not.
  if (((s->output_w % 4) || (s->output_h % 4)) &&
      s->playback_config->video_config->driver == PLAYBACK_X11_GL)
    MainError::show_error(
        _("This project's dimensions are not multiples of 4 so\n"
          "it can't be rendered by OpenGL."));

  // Playback starts over with the new format.
  mwindow->sync_parameters(CHANGE_ALL);
}

// Creates the thread object together with the menu item, but the thread itself starts only when
// the item is chosen. set_shift belongs with the "Shift-F" shown in the menu.
SetFormat::SetFormat(MWindow *mwindow)
    : GX_MenuItem(_("Format..."), "Shift-F", 'F'), mwindow(mwindow) {
  set_shift(1);
  thread = new SetFormatThread(mwindow);
}

// Also closes a dialog that is still open and waits for it, through the thread's destructor.
SetFormat::~SetFormat() { delete thread; }

// Returns without waiting for the dialog, which lives in the other thread.
int SetFormat::handle_event() {
  thread->open_window();
  return 1;
}

SetFormatPresets::SetFormatPresets(MWindow *mwindow, SetFormatWindow *gui, int x, int y)
    : FormatPresets(mwindow, nullptr, gui, x, y), gui(gui) {}

int SetFormatPresets::handle_event() {
  gui->thread->update();
  return 1;
}

// Hands out the working copy, so a chosen preset is subject to Apply or OK like any other edit.
EDL *SetFormatPresets::get_edl() { return gui->thread->new_settings; }

SetChannelsCanvas::SetChannelsCanvas(MWindow *mwindow, SetFormatThread *thread, int x, int y, int w,
                                     int h)
    : GX_SubWindow(x, y, w, h), mwindow(mwindow), thread(thread) {
  VFrame *picture = mwindow->theme->channel_position_picture;
  // Half the width of a speaker image. Without a theme picture it is 10, so the speakers still get
  // a 20x20 area for their number and for the mouse.
  box_r = picture ? picture->get_w() / 2 : 10;
  if (picture) {
    // One buffer, shaped like the theme's picture, receives each rotated speaker in turn. The
    // picture itself is the theme's and is not deleted here.
    temp_picon =
        new VFrame(nullptr, picture->get_w(), picture->get_h(), picture->get_color_model(), -1);
    rotater = new RotateFrame(mwindow->preferences ? mwindow->preferences->processors : 1,
                              picture->get_w(), picture->get_h());
  }
}

SetChannelsCanvas::~SetChannelsCanvas() {
  delete temp_picon;
  delete rotater;
}

// Works out the top-left corner so that the middle of the image lies on a circle around the canvas
// centre, 5 clear of the sides. For w = 250 and half = 10 the radius is 110 and x is 115 + dx, so
// the image's middle is at 125 + dx. The radius comes from the width alone; h only sets the
// vertical centre.
void SetChannelsCanvas::speaker_position(int angle, int w, int h, int half, int &x, int &y) {
  if (angle < 0) angle += 360;
  int r = (w - half * 2 - 10) / 2;
  int dx, dy;
  Units::polar_to_xy((float)angle, r, dx, dy);
  x = r + 5 + dx;
  y = (h - half * 2 - 10) / 2 + 5 + dy;
}

// Used for drawing as well as for finding the speaker under the mouse, so the two always agree.
int SetChannelsCanvas::get_dimensions(int channel_position, int &x, int &y, int &w, int &h) {
  speaker_position(channel_position, get_w(), get_h(), box_r, x, y);
  w = h = box_r * 2;
  return 0;
}

int SetChannelsCanvas::draw(int angle) {
  draw_top_background(get_top_level(), 0, 0, get_w(), get_h());
  EDLSession *s = thread->new_settings->session;
  VFrame *picture = mwindow->theme->channel_position_picture;
  set_font(MEDIUMFONT);
  char text[64];
  // Bounded by the length of the positions array as well as by the channel count.
  for (int i = 0; i < s->audio_channels && i < EDLSESSION_CHANNELS; i++) {
    int x, y, w, h;
    get_dimensions(s->achannel_positions[i], x, y, w, h);
    if (picture && temp_picon && rotater) {
      // The picture turns opposite to the channel's angle, and the result is brought into 0 to
      // below 360: a speaker at 90 gives -90 and then 270.
      double turn = -s->achannel_positions[i];
      while (turn < 0) turn += 360;
      while (turn >= 360) turn -= 360;
      rotater->rotate(temp_picon, picture, turn, 0);
      draw_vframe(temp_picon, x, y);
    }
    set_color(get_resources()->default_text_color);
    snprintf(text, sizeof(text), "%d", i + 1);
    draw_text(x + 2, y + box_r * 2 - 2, text);
  }
  if (angle >= 0) {
    set_color(get_resources()->default_text_color);
    snprintf(text, sizeof(text), _("%d degrees"), angle);
    draw_text(get_w() / 2 - 40, get_h() / 2, text);
  }
  flash();
  return 0;
}

// Starts a drag on the first channel whose image contains the pointer; where images overlap, the
// lowest channel number wins.
int SetChannelsCanvas::button_press_event() {
  if (!cursor_inside()) return 0;
  EDLSession *s = thread->new_settings->session;
  int cx = get_cursor_x(), cy = get_cursor_y();
  for (int i = 0; i < s->audio_channels && i < EDLSESSION_CHANNELS; i++) {
    int x, y, w, h;
    get_dimensions(s->achannel_positions[i], x, y, w, h);
    if (cx > x && cx < x + w && cy > y && cy < y + h) {
      active_channel = i;
      // Adding 90 turns the angle from xy_to_polar into the scale used for channel positions. The
      // difference to the speaker's own angle is kept, so it does not jump when grabbed off
      // centre: a pointer at 100 on a speaker at 90 gives an offset of 10.
      int pointer = (int)Units::xy_to_polar(cx - get_w() / 2, cy - get_h() / 2) + 90;
      if (pointer >= 360) pointer -= 360;
      degree_offset = pointer - s->achannel_positions[i];
      draw(s->achannel_positions[i]);
      return 1;
    }
  }
  return 0;
}

int SetChannelsCanvas::cursor_motion_event() {
  if (active_channel < 0) return 0;
  EDLSession *s = thread->new_settings->session;
  int angle = (int)Units::xy_to_polar(get_cursor_x() - get_w() / 2, get_cursor_y() - get_h() / 2);
  // Undoes the offset taken at the press, then wraps into 0 to 359. Grabbing a speaker at 358 with
  // the pointer at 2 gives an offset of -356; an unmoved pointer (272 from xy_to_polar) yields
  // 718, which wraps to 358.
  angle = angle - degree_offset + 90;
  angle %= 360;
  if (angle < 0) angle += 360;
  // Motion that leaves the whole degree unchanged causes no store and no redraw.
  if (angle != s->achannel_positions[active_channel]) {
    s->achannel_positions[active_channel] = angle;
    int channels = clamp_int(s->audio_channels, 1, MAX_CHANNELS);
    // The layout is the user's at once, whatever the dialog's end.
    if (mwindow->preferences)
      for (int i = 0; i < MAX_CHANNELS; i++)
        mwindow->preferences->channel_positions[channels - 1][i] = s->achannel_positions[i];
    draw(angle);
  }
  return 1;
}

int SetChannelsCanvas::button_release_event() {
  if (active_channel < 0) return 0;
  active_channel = -1;
  // Drawn without an angle, which removes the degrees shown during the drag.
  draw();
  return 1;
}

SetFormatWindow::SetFormatWindow(MWindow *mwindow, SetFormatThread *thread, int x, int y, int w,
                                 int h)
    : GX_Window(_("Vizavuv: Set Format"), x, y, w, h, w, h, 0, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

// The presets object is not passed to add_subwindow, so it is deleted by hand.
SetFormatWindow::~SetFormatWindow() { delete presets; }

void SetFormatWindow::create_objects() {
  Theme *theme = mwindow->theme;
  // A local copy of the member, so that the callbacks can capture the pointer by value.
  SetFormatThread *thread = this->thread;
  EDLSession *s = thread->new_settings->session;
  theme->draw_setformat_bg(this);
  // The margin is also the height of one row in both columns.
  int margin = theme->setformat_margin > 0 ? theme->setformat_margin : 30;
  int x1 = theme->setformat_x1, x2 = theme->setformat_x2 > 0 ? theme->setformat_x2 : 100;
  int x3 = theme->setformat_x3 > 0 ? theme->setformat_x3 : 310;
  int x4 = theme->setformat_x4 > 0 ? theme->setformat_x4 : 415;
  int y = theme->setformat_y1 > 0 ? theme->setformat_y1 : 20;

  presets = new SetFormatPresets(mwindow, this, x1 > 0 ? x1 : 10, y);
  presets->create_objects();
  y = presets->y + margin + 20;

  // Audio, left.
  int ya = y;
  add_subwindow(new GX_Title(x1, ya, _("Samplerate:")));
  add_subwindow(sample_rate =
                    new PrefsTextBox(x2, ya, 100, (int64_t)s->sample_rate, [s](const char *t) {
                      // The lower limit keeps a typed 0 from reaching resample as a rate. Only the
                      // stored value is limited; the text stays as typed.
                      s->sample_rate = clamp_int(prefs_text_int(t), 1, 1000000);
                      return 1;
                    }));
  add_subwindow(new SampleRatePulldown(theme, sample_rate, x2 + sample_rate->get_w(), ya));
  ya += margin;
  add_subwindow(new GX_Title(x1, ya, _("Channels:")));
  // Shared by the channel box and its arrows. A new count loads the speaker positions remembered
  // for it. Since dragging a speaker also stores into the preferences, going from 6 channels to 2
  // and back brings the dragged layout of 6 back. The canvas is tested for null because it is
  // created further down.
  auto set_channels = [this, s, thread](int64_t value) {
    s->audio_channels = clamp_int(value, 1, MAX_CHANNELS);
    if (mwindow->preferences)
      for (int i = 0; i < EDLSESSION_CHANNELS; i++)
        s->achannel_positions[i] =
            mwindow->preferences->channel_positions[s->audio_channels - 1][i];
    if (canvas) canvas->draw();
  };
  add_subwindow(channels = new PrefsTextBox(x2, ya, 100, (int64_t)s->audio_channels,
                                            [set_channels](const char *t) {
                                              set_channels(prefs_text_int(t));
                                              return 1;
                                            }));
  // The box is refreshed from the stored count, not from the requested one: stepping down from 1
  // asks for 0, stores 1 and shows 1.
  add_subwindow(new PrefsTumbler(x2 + channels->get_w(), ya, [this, s, set_channels](int by) {
    set_channels(s->audio_channels + by);
    channels->update((int64_t)s->audio_channels);
  }));
  ya += margin;
  add_subwindow(new GX_Title(x1, ya, _("Channel positions:")));
  // A width above 0 tells whether the theme places the canvas at all, so that an x or y of 0 from
  // the theme remains valid.
  int cx = theme->setformat_channels_w > 0 ? theme->setformat_channels_x : 25;
  int cy = theme->setformat_channels_w > 0 ? theme->setformat_channels_y : ya + 25;
  int cw = theme->setformat_channels_w > 0 ? theme->setformat_channels_w : 250;
  int ch = theme->setformat_channels_h > 0 ? theme->setformat_channels_h : 250;
  add_subwindow(canvas = new SetChannelsCanvas(mwindow, thread, cx, cy, cw, ch));

  // Video, right.
  int yv = y;
  add_subwindow(new GX_Title(x3, yv, _("Frame rate:")));
  add_subwindow(frame_rate =
                    new PrefsTextBox(x4, yv, 100, (float)s->frame_rate, 4, [s](const char *t) {
                      s->frame_rate = Units::atoframerate(t);
                      return 1;
                    }));
  add_subwindow(new FrameRatePulldown(theme, frame_rate, x4 + frame_rate->get_w(), yv));
  yv += margin;
  add_subwindow(new GX_Title(x3, yv, _("Canvas size:")));
  yv += margin;
  const char *size_titles[] = {_("Width:"), _("Height:")};
  for (int i = 0; i < 2; i++) {
    add_subwindow(new GX_Title(x3, yv, size_titles[i]));
    add_subwindow(dimension[i] = new PrefsTextBox(
                      x4, yv, 100, (int64_t)thread->dimension[i], [thread, i](const char *t) {
                        // Clearing the lowest bit makes the size even: 1081 becomes 1080, and 1
                        // becomes 0, which is raised to 2. Being at least 2, the value is sure to
                        // be negative once negated, which is how update_window recognises it.
                        int value = clamp_int(prefs_text_int(t) & ~1LL, 2, 10000);
                        thread->dimension[i] = -value;
                        thread->update_window();
                        return 1;
                      }));
    yv += margin;
  }
  // The size list beside the width fills both boxes; the swap button
  // follows it.
  int list_x = x4 + dimension[0]->get_w();
  FrameSizePulldown *sizes =
      new FrameSizePulldown(theme, dimension[0], dimension[1], list_x, dimension[0]->get_y());
  add_subwindow(sizes);
  add_subwindow(new PrefsButton(list_x + sizes->get_w() + 5, dimension[0]->get_y(),
                                theme->get_image_set("swap_extents"), _("Swap dimensions"), [this] {
                                  // Both texts are copied before either box changes, as the first
                                  // update would otherwise destroy a value still needed. Each box
                                  // then runs its own handle_event, because update_window resolves
                                  // a single change per call.
                                  std::string w = dimension[0]->get_text(),
                                              h = dimension[1]->get_text();
                                  dimension[0]->update(h.c_str());
                                  dimension[1]->update(w.c_str());
                                  dimension[0]->handle_event();
                                  dimension[1]->handle_event();
                                }));
  const char *ratio_titles[] = {_("W Ratio:"), _("H Ratio:")};
  for (int i = 0; i < 2; i++) {
    add_subwindow(new GX_Title(x3, yv, ratio_titles[i]));
    add_subwindow(
        ratio[i] = new PrefsTextBox(x4, yv, 100, thread->ratio[i], 4, [thread, i](const char *t) {
          double value = prefs_text_float(t);
          if (value > 10000) value = 10000;
          if (value < -10000) value = -10000;
          // A ratio of 0 or below changes no
          // size.
          if (value <= 0) return 1;
          thread->ratio[i] = -(float)value;
          thread->update_window();
          return 1;
        }));
    yv += margin;
  }
  add_subwindow(new GX_Title(x3, yv, _("Color model:")));
  add_subwindow(colormodel_text = new GX_TextBox(x4, yv, 100, 1, ""));
  add_subwindow(colormodel = new ColormodelPulldown(&s->color_model, colormodel_text,
                                                    x4 + colormodel_text->get_w(), yv));
  // The text box was created empty; this makes it show the current colour model. The interlace
  // list below is set up the same way.
  colormodel->update(s->color_model);
  yv += margin;
  add_subwindow(new GX_Title(x3, yv, _("Aspect ratio:")));
  yv += margin;
  // Typing an aspect does not switch Auto off, so with Auto on the next change of size replaces
  // it.
  add_subwindow(aspect_w = new PrefsTextBox(x3, yv, 70, s->aspect_w, 4, [s](const char *t) {
                  s->aspect_w = (float)prefs_text_float(t);
                  return 1;
                }));
  add_subwindow(new GX_Title(x3 + aspect_w->get_w() + 2, yv, ":"));
  add_subwindow(aspect_h = new PrefsTextBox(x3 + aspect_w->get_w() + 12, yv, 70, s->aspect_h, 4,
                                            [s](const char *t) {
                                              s->aspect_h = (float)prefs_text_float(t);
                                              return 1;
                                            }));
  int ax = x3 + aspect_w->get_w() + 12 + aspect_h->get_w();
  add_subwindow(new AspectPulldown(theme, aspect_w, aspect_h, ax, yv));
  // Turning Auto on computes the aspect at once from the current size. Turning it off leaves the
  // last aspect in place.
  add_subwindow(auto_aspect = new PrefsCheckBox(ax + 30, yv, &thread->auto_aspect, _("Auto"),
                                                [thread](int) { thread->update_aspect(); }));
  yv += margin;
  add_subwindow(new GX_Title(x3, yv, _("Interlace mode:")));
  yv += margin;
  add_subwindow(interlace_text = new GX_TextBox(x3, yv, 140, 1, ""));
  add_subwindow(interlace = new InterlacemodePulldown(&s->interlace_mode, interlace_text,
                                                      x3 + interlace_text->get_w(), yv));
  interlace->update(s->interlace_mode);

  add_subwindow(new GX_OKTextButton(this));
  add_subwindow(new GX_CancelTextButton(this));
  // Applies while the dialog stays open and records an undo step for each press. Cancel afterwards
  // does not take back what was applied.
  add_subwindow(
      new PrefsTextButton(get_w() / 2 - GX_GenericButton::calculate_w(this, _("Apply")) / 2,
                          get_h() - GX_GenericButton::calculate_h() - 10, _("Apply"),
                          [thread] { thread->apply_changes(); }));
  show_window();
  canvas->draw();
  flush();
}
