/*
 * Runs the settings dialog on its own thread against private copies of the preferences and the
 * session, and hands those copies to the program when the user accepts them. A menu choice starts
 * the thread; run() makes the copies, builds the window, waits in its event loop and frees
 * everything once the loop returns. The buttons steer that loop through set_done(): 0 leads to
 * apply_settings(), 1 skips it, while Apply calls it without ending the loop. Calls from outside
 * the thread reach the window under window_lock, then take the window's own lock.
 */
#include "editor/preferences/preferencesthread.h"

#include <libintl.h>
#include <stdio.h>

#include "base/condition.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/preferences/aboutprefs.h"
#include "editor/preferences/interfaceprefs.h"
#include "editor/preferences/performanceprefs.h"
#include "editor/preferences/playbackprefs.h"
#include "editor/preferences/recordprefs.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"

#define _(text) gettext(text)

PreferencesThread::PreferencesThread(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {
  window_lock = new Mutex("PreferencesThread::window_lock");
}

// Ends an open window with result 1, so run() drops the working copies without applying them.
// window_lock has to be free again before join(), because run() takes it to delete the window;
// holding it here would leave both threads waiting for each other. The mutex goes last, after the
// thread that uses it has ended.
PreferencesThread::~PreferencesThread() {
  window_lock->lock("PreferencesThread::~PreferencesThread");
  if (window) {
    window->lock_window("PreferencesThread::~PreferencesThread");
    window->set_done(1);
    window->unlock_window();
  }
  window_lock->unlock();
  if (running()) join();
  delete window_lock;
}

void PreferencesThread::open_window() {
  if (running()) {
    window_lock->lock("PreferencesMenuitem::handle_event");
    // A running thread may not have built its window yet, or may have deleted it already, so the
    // pointer is tested under the lock.
    if (window) {
      window->lock_window("PreferencesMenuitem::handle_event");
      window->raise_window(1);
      window->unlock_window();
    }
    window_lock->unlock();
    // A thread that still ends leaves the window closed; the next choice
    // opens it again.
    return;
  }
  // The thread of the last window has ended; collect it.
  join();
  start();
}

// The text belongs to gettext or is a literal, so callers must not free it. An unknown number
// gives an empty string, not null.
const char *PreferencesThread::category_to_text(int number) {
  switch (number) {
    case PREFERENCES_PLAYBACK:
      return _("Playback");
    case PREFERENCES_RECORD:
      return _("Recording");
    case PREFERENCES_PERFORMANCE:
      return _("Performance");
    case PREFERENCES_INTERFACE:
      return _("Interface");
    case PREFERENCES_ABOUT:
      return _("About");
  }
  return "";
}

void PreferencesThread::run() {
  preferences = new Preferences;
  edl = new EDL(nullptr);
  edl->create_objects();
  // The page shown last comes back. Without a settings table or a stored number it is 0, the
  // Playback page.
  current_dialog = mwindow->defaults ? mwindow->defaults->get("DEFAULTPREF", 0) : 0;
  preferences->copy_from(mwindow->preferences);
  edl->copy_session(mwindow->edl, 0);
  // The same thread object serves each opening of the window, so flags left by an earlier one are
  // cleared here.
  redraw_meters = redraw_times = redraw_overlays = rerender = 0;

  // These stand in for the screen size when there is no main window to ask. With them the window
  // lands at x = 512 - 375 = 137 and y = 384 - 372 = 12; 372 is half the height of 745, rounded
  // down.
  int root_w = 1024, root_h = 768;
  if (mwindow->gui) {
    mwindow->gui->lock_window("PreferencesThread::run");
    root_w = mwindow->gui->get_root_w(0, 0);
    root_h = mwindow->gui->get_root_h(0);
    mwindow->gui->unlock_window();
  }
  // The lock is held until the widgets exist, so that open_window() and update_framerate() can't
  // meet a half-built window.
  window_lock->lock("PreferencesThread::run 1");
  window = new PreferencesWindow(mwindow, this, root_w / 2 - PREFERENCES_W / 2, root_h / 2 - 372);
  window->create_objects();
  window_lock->unlock();

  thread_running = 1;
  int result = window->run_window();
  thread_running = 0;
  // The settings table is the main window's: it is written under its lock.
  MWindowGUI *gui = mwindow->gui;
  // Zero is what OK passes to set_done(). apply_settings() runs before the main window is locked,
  // because it takes that lock itself and locks the other windows one at a time.
  if (!result) {
    apply_settings();
    if (gui) gui->lock_window("PreferencesThread::run 3");
    mwindow->save_defaults();
    if (gui) gui->unlock_window();
  }

  // The window goes before the working copies, because its open page still holds pointers to them.
  window_lock->lock("PreferencesThread::run 2");
  delete window;
  window = nullptr;
  window_lock->unlock();
  delete preferences;
  preferences = nullptr;
  delete edl;
  edl = nullptr;
  if (gui) gui->lock_window("PreferencesThread::run 4");
  // The last page is remembered whichever button closed the window.
  if (mwindow->defaults) mwindow->defaults->update("DEFAULTPREF", current_dialog);
  if (gui) gui->unlock_window();
}

int PreferencesThread::apply_settings() {
  EDLSession *working = edl->session;
  EDLSession *project = mwindow->edl->session;
  // This comparison has to come before the copying below; afterwards both sides would match and no
  // change would be found. One difference in the session, the audio or video output settings or
  // the background render asset is enough.
  rerender = working->need_rerender(project) ||
             *working->playback_config->audio_config != *project->playback_config->audio_config ||
             *working->playback_config->video_config != *project->playback_config->video_config ||
             !preferences->brender_asset->equivalent(*mwindow->preferences->brender_asset, 0, 1);

  // The project pointer was fetched before this call and is read again below, so copy_session()
  // must fill the existing session and not replace it.
  mwindow->edl->copy_session(edl, 1);
  mwindow->preferences->copy_from(preferences);
  // Background rendering starts, restarts or stops as the new settings say.
  mwindow->init_brender();

  // This is only a message: the settings are already applied and stay so. A 1366 x 768 project
  // triggers it, as 1366 % 4 is 2, while 1920 x 1080 does not, as both sides divide evenly.
  if (((project->output_w % 4) || (project->output_h % 4)) &&
      project->playback_config->video_config->driver == PLAYBACK_X11_GL)
    MainError::show_error(
        _("This project's dimensions are not multiples of 4 so\n"
          "it can't be rendered by OpenGL."));

  MWindowGUI *gui = mwindow->gui;
  if (redraw_meters) {
    // Each window's meters take the new scale under that window's lock
    // alone: compositor, viewer, main window, levels window.
    auto change_meters = [project](GX_Window *window, MeterPanel *panel) {
      if (!window || !panel) return;
      window->lock_window("PreferencesThread::apply_settings");
      panel->change_format(project->meter_format, project->min_meter_db, project->max_meter_db);
      window->unlock_window();
    };
    if (CWindow *cwindow = mwindow->cwindow)
      change_meters(cwindow->gui, cwindow->gui ? cwindow->gui->meters : nullptr);
    if (VWindow *vwindow = mwindow->vwindow)
      change_meters(vwindow->gui, vwindow->gui ? vwindow->gui->meters : nullptr);
    if (gui && gui->patchbay) {
      gui->lock_window("PreferencesThread::apply_settings 1");
      gui->patchbay->change_meter_format(project->meter_format, project->min_meter_db,
                                         project->max_meter_db);
      gui->unlock_window();
    }
    if (LevelWindow *lwindow = mwindow->lwindow)
      change_meters(lwindow->gui, lwindow->gui ? lwindow->gui->panel : nullptr);
  }
  if (redraw_overlays && gui && gui->canvas) {
    gui->lock_window("PreferencesThread::apply_settings 2");
    gui->canvas->draw_overlays();
    gui->canvas->flash();
    gui->unlock_window();
  }
  if (redraw_times && gui) {
    gui->lock_window("PreferencesThread::apply_settings 3");
    gui->update(0, 0, 1, 0, 0, 1, 0);
    gui->redraw_time_dependancies();
    gui->unlock_window();
  }
  // The compositor's engine is asked for its current frame again, with the session just copied.
  // Without an engine or its command queue nothing is sent and the counter stays unchanged.
  if (rerender) {
    PlaybackEngine *engine = mwindow->cwindow_engine();
    if (engine && engine->que) {
      engine->que->send_command(TRANSPORT_CURRENT_FRAME, CHANGE_ALL, mwindow->edl, 1, 0, 0);
      refreshes_sent++;
    }
  }
  if ((redraw_times || redraw_overlays) && gui) {
    gui->lock_window("PreferencesThread::apply_settings 4");
    gui->flush();
    gui->unlock_window();
  }
  return 0;
}

// A rate that arrives while the event loop isn't running is dropped. Holding window_lock across
// the call keeps run() from deleting the window in the middle of it.
int PreferencesThread::update_framerate() {
  window_lock->lock("PreferencesThread::update_framerate");
  if (thread_running && window) window->update_framerate();
  window_lock->unlock();
  return 0;
}

PreferencesMenuitem::PreferencesMenuitem(MWindow *mwindow)
    : GX_MenuItem(_("Preferences..."), "Shift+P", 'P'), mwindow(mwindow) {
  set_shift(1);
  thread = new PreferencesThread(mwindow);
}

// Deleting the thread closes an open window and waits for run() to finish, so this can block for a
// while.
PreferencesMenuitem::~PreferencesMenuitem() { delete thread; }

int PreferencesMenuitem::handle_event() {
  thread->open_window();
  return 1;
}

// The height makes the page end where the bottom row of buttons begins. If a button is 25 high,
// the page is 745 - 25 - 50 = 670 high and ends at 40 + 670 = 710, which is also the buttons' 745
// - 25 - 10. The preferences pointer is borrowed and holds only until run() deletes the copy.
PreferencesDialog::PreferencesDialog(MWindow *mwindow, PreferencesWindow *pwindow)
    : GX_SubWindow(10, 40, pwindow->get_w() - 20,
                   pwindow->get_h() - GX_GenericButton::calculate_h() - 50),
      mwindow(mwindow),
      pwindow(pwindow),
      preferences(pwindow->thread->preferences) {}

int PreferencesDialog::create_objects() { return 0; }

int PreferencesDialog::draw_framerate() { return 0; }

PreferencesButton::PreferencesButton(MWindow *mwindow, PreferencesThread *thread, int x, int y,
                                     int category, const char *text, VFrame **images)
    : GX_GenericButton(x, y, text, images), mwindow(mwindow), thread(thread), category(category) {}

int PreferencesButton::handle_event() {
  thread->window->set_current_dialog(category);
  return 1;
}

PreferencesOK::PreferencesOK(PreferencesWindow *gui)
    : GX_GenericButton(10, gui->get_h() - GX_GenericButton::calculate_h() - 10, _("OK")),
      gui(gui) {}

// Return acts as a click on OK; for other keys the result 0 reports them as not handled.
int PreferencesOK::keypress_event() {
  if (get_keypress() == RETURN) return handle_event();
  return 0;
}

// Nothing is applied here: run() does that after the event loop has returned 0.
int PreferencesOK::handle_event() {
  gui->set_done(0);
  return 1;
}

PreferencesApply::PreferencesApply(PreferencesWindow *gui)
    : GX_GenericButton(gui->get_w() / 2 - GX_GenericButton::calculate_w(gui, _("Apply")) / 2,
                       gui->get_h() - GX_GenericButton::calculate_h() - 10, _("Apply")),
      gui(gui) {}

int PreferencesApply::handle_event() {
  gui->thread->apply_settings();
  return 1;
}

PreferencesCancel::PreferencesCancel(PreferencesWindow *gui)
    : GX_GenericButton(gui->get_w() - GX_GenericButton::calculate_w(gui, _("Cancel")) - 10,
                       gui->get_h() - GX_GenericButton::calculate_h() - 10, _("Cancel")),
      gui(gui) {}

int PreferencesCancel::keypress_event() {
  if (get_keypress() == ESC) return handle_event();
  return 0;
}

// Result 1 makes run() skip both applying and saving. Whatever an earlier Apply copied into the
// program stays there.
int PreferencesCancel::handle_event() {
  gui->set_done(1);
  return 1;
}

PreferencesWindow::PreferencesWindow(MWindow *mwindow, PreferencesThread *thread, int x, int y)
    : GX_Window(_("Vizavuv: Preferences"), x, y, PREFERENCES_W, PREFERENCES_H, PREFERENCES_W,
                PREFERENCES_H, 0, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

PreferencesWindow::~PreferencesWindow() {
  // A page is deleted under the window's lock, as on a change of page.
  lock_window("PreferencesWindow::~PreferencesWindow");
  delete dialog;
  dialog = nullptr;
  unlock_window();
}

// The category buttons have to exist before set_current_dialog() is called, since it gives each of
// them a new face.
int PreferencesWindow::create_objects() {
  Theme *theme = mwindow->theme;
  theme->get_preferences_sizes();
  theme->draw_preferences_bg(this);
  flash();
  int x = theme->preferencescategory_x, y = theme->preferencescategory_y;
  for (int i = 0; i < PREFERENCES_CATEGORIES; i++) {
    add_subwindow(buttons[i] = new PreferencesButton(
                      mwindow, thread, x, y, i, PreferencesThread::category_to_text(i),
                      theme->get_image_set(i == thread->current_dialog ? "category_button_checked"
                                                                       : "category_button")));
    // Neighbouring buttons overlap: one that is 140 wide with an overlap of 20 puts the next one
    // 120 further right.
    x += buttons[i]->get_w() - theme->preferences_category_overlap;
  }
  add_subwindow(ok = new PreferencesOK(this));
  add_subwindow(apply = new PreferencesApply(this));
  add_subwindow(cancel = new PreferencesCancel(this));
  set_current_dialog(thread->current_dialog);
  show_window();
  flush();
  return 0;
}

// This also opens the first page, when dialog is still null and the delete does nothing. A number
// that matches no case leaves dialog null, with no button checked and no page shown.
int PreferencesWindow::set_current_dialog(int number) {
  thread->current_dialog = number;
  // The page goes out of reach before it is deleted: its driver forms let
  // the window's lock go while they close their channel editors.
  PreferencesDialog *old = dialog;
  dialog = nullptr;
  delete old;
  Theme *theme = mwindow->theme;
  for (int i = 0; i < PREFERENCES_CATEGORIES; i++) {
    buttons[i]->set_images(
        theme->get_image_set(i == number ? "category_button_checked" : "category_button"));
    buttons[i]->draw_face();
  }
  switch (number) {
    case PREFERENCES_PLAYBACK:
      dialog = new PlaybackPrefs(mwindow, this);
      break;
    case PREFERENCES_RECORD:
      dialog = new RecordPrefs(mwindow, this);
      break;
    case PREFERENCES_PERFORMANCE:
      dialog = new PerformancePrefs(mwindow, this);
      break;
    case PREFERENCES_INTERFACE:
      dialog = new InterfacePrefs(mwindow, this);
      break;
    case PREFERENCES_ABOUT:
      dialog = new AboutPrefs(mwindow, this);
      break;
  }
  // The page is attached to the window first, and only then draws its background and creates its
  // own widgets inside it.
  if (dialog) {
    add_subwindow(dialog);
    dialog->draw_top_background(this, 0, 0, dialog->get_w(), dialog->get_h());
    dialog->flash();
    dialog->create_objects();
  }
  return 0;
}

int PreferencesWindow::update_framerate() {
  lock_window("PreferencesWindow::update_framerate");
  // The number alone isn't enough: during a change of page it is already set while dialog is still
  // null, and deleting the old page may release the window's lock in that gap.
  if (thread->current_dialog == PREFERENCES_PLAYBACK && dialog) {
    // The measured rate arrives in the program's session, so it is brought into the working
    // session before the page redraws it.
    thread->edl->session->actual_frame_rate = mwindow->edl->session->actual_frame_rate;
    dialog->draw_framerate();
    flash();
  }
  unlock_window();
  return 0;
}
