/*
 * Carries a New Project request from the menu click to the replaced project. New::handle_event()
 * fills a scratch EDL from the defaults and starts NewThread, whose run() opens NewWindow; the
 * widgets there write into the scratch session. On OK, create_new_project() makes that EDL the
 * main window's project, and otherwise it is deleted. window_lock guards nwindow, which is null
 * while no dialog exists, so that other threads can raise or close the dialog.
 */
#include "editor/preferences/newproject.h"

#include <libintl.h>
#include <stdio.h>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/units.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/preferences/formatpopups.h"
#include "editor/preferences/prefswidgets.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

NewThread::NewThread(MWindow *mwindow, New *new_project)
    : Thread(1, 0, 0), mwindow(mwindow), new_project(new_project) {
  window_lock = new Mutex("NewThread::window_lock");
}

NewThread::~NewThread() {
  window_lock->lock("NewThread::~NewThread");
  if (nwindow) {
    nwindow->lock_window("NewThread::~NewThread");
    // The result 1 counts as a cancel in run(), so closing the dialog this way creates no project.
    nwindow->set_done(1);
    nwindow->unlock_window();
  }
  // The lock must be free before the join: run() takes it to clear nwindow, and holding it here
  // would leave the two threads waiting for each other.
  window_lock->unlock();
  if (running()) join();
  delete window_lock;
}

void NewThread::run() {
  GX_Hash *defaults = mwindow->defaults;
  auto_aspect = defaults ? defaults->get("AUTOASPECT", 0) : 0;
  // Stands in for the screen size when there is no main window. The dialog is 600 by 400, so half
  // the screen less 300 and 200 centres it: 1024 by 768 gives 212, 184.
  int root_w = 1024, root_h = 768;
  if (mwindow->gui) {
    mwindow->gui->lock_window("NewThread::run");
    root_w = mwindow->gui->get_root_w(0, 0);
    root_h = mwindow->gui->get_root_h(0);
    mwindow->gui->unlock_window();
  }
  // Held until the widgets exist, so that no other thread meets a half-built window. It is
  // released before run_window(), since New::handle_event() would otherwise block for as long as
  // the dialog is open.
  window_lock->lock("NewThread::run 1");
  nwindow = new NewWindow(mwindow, this, root_w / 2 - 300, root_h / 2 - 200);
  nwindow->create_objects();
  window_lock->unlock();
  int result = nwindow->run_window();
  window_lock->lock("NewThread::run 2");
  // Deleting and clearing under one lock keeps others from seeing a pointer to a deleted window.
  delete nwindow;
  nwindow = nullptr;
  window_lock->unlock();

  // The dialog's values become the defaults, OK or not.
  if (defaults) {
    // This must come before create_new_project(), which gives new_edl away and leaves it null.
    new_project->new_edl->save_defaults(defaults);
    defaults->update("AUTOASPECT", auto_aspect);
    defaults->save();
  }
  // 0 is OK. After either branch new_edl is null: it has been handed over or deleted.
  if (!result) {
    new_project->create_new_project();
  } else {
    delete new_project->new_edl;
    new_project->new_edl = nullptr;
  }
}

void NewThread::update_aspect() {
  // With the option off, the ratio stays as typed.
  if (!auto_aspect || !nwindow) return;
  EDLSession *s = new_project->new_edl->session;
  // The session gets the new ratio first, and the two boxes are then filled from it.
  MWindow::create_aspect_ratio(s->aspect_w, s->aspect_h, s->output_w, s->output_h);
  char text[64];
  snprintf(text, sizeof(text), "%.02f", s->aspect_w);
  nwindow->aspect_w->update(text);
  snprintf(text, sizeof(text), "%.02f", s->aspect_h);
  nwindow->aspect_h->update(text);
}

New::New(MWindow *mwindow) : GX_MenuItem(_("New..."), "n", 'n'), mwindow(mwindow) {}

// The thread goes first, as its destructor waits for run(), which may still be using new_edl.
New::~New() {
  delete thread;
  delete new_edl;
}

void New::create_objects() { thread = new NewThread(mwindow, this); }

int New::handle_event() {
  // While a dialog is open, the menu item raises it and starts no second one. nwindow can be null
  // even though the thread runs, just before the window is made or after it is deleted, and there
  // is then nothing to raise.
  if (thread->running()) {
    thread->window_lock->lock("New::handle_event");
    if (thread->nwindow) {
      thread->nwindow->lock_window("New::handle_event");
      thread->nwindow->raise_window();
      thread->nwindow->unlock_window();
    }
    thread->window_lock->unlock();
    return 1;
  }
  thread->join();
  // The current project's settings go out to the defaults and come back into the new EDL below, so
  // the dialog opens with the settings in use.
  if (mwindow->defaults) mwindow->edl->save_defaults(mwindow->defaults);
  delete new_edl;
  new_edl = new EDL(nullptr);
  new_edl->create_objects();
  if (mwindow->defaults) new_edl->load_defaults(mwindow->defaults);
  // Started last, because the thread and its window read new_edl without waiting for it.
  thread->start();
  return 1;
}

void New::create_new_project() {
  // Playback is stopped before the caches are reset and the old project is deleted further down.
  if (PlaybackEngine *engine = mwindow->cwindow_engine()) {
    engine->que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr);
    engine->interrupt_playback(0);
  }
  MWindowGUI *gui = mwindow->gui;
  // The window stays locked until the end, so that the swap of projects looks like one step to
  // whatever else takes this lock.
  if (gui) gui->lock_window("New::create_new_project");
  mwindow->reset_caches();
  EDLSession *s = new_edl->session;
  // The channel count may have been typed freely and serves as an index just below, so
  // boundaries() goes over it first. A count of 2 reads row 1 of channel_positions.
  s->boundaries();
  if (mwindow->preferences)
    for (int i = 0; i < EDLSESSION_CHANNELS; i++)
      s->achannel_positions[i] = mwindow->preferences->channel_positions[s->audio_channels - 1][i];
  s->boundaries();
  // Tracks are made at this point because the session now has its final settings.
  new_edl->create_default_tracks();
  mwindow->set_filename("");
  mwindow->hide_plugins();
  // Whatever pointed into the old project goes with it.
  if (mwindow->session) {
    mwindow->session->track_highlighted = nullptr;
    mwindow->session->edit_highlighted = nullptr;
    mwindow->session->pluginset_highlighted = nullptr;
    mwindow->session->plugin_highlighted = nullptr;
  }
  delete mwindow->edl;
  // Ownership moves to the main window. Clearing new_edl keeps this class from deleting the live
  // project later.
  mwindow->edl = new_edl;
  new_edl = nullptr;
  // The step holds the old project as its state before and the new one
  // after.
  if (mwindow->undo) {
    // The undo list has its own pointer, which would still lead to the deleted project, so it is
    // moved before the step is recorded.
    mwindow->undo->edl = mwindow->edl;
    mwindow->undo->update_undo(_("New"), LOAD_ALL, nullptr, 1);
  }
  mwindow->save_defaults();
  mwindow->update_project(1);
  // Cleared after the steps above, so that the fresh project starts out as unchanged.
  if (mwindow->session) mwindow->session->changes_made = 0;
  if (gui) gui->unlock_window();
}

NewPresets::NewPresets(MWindow *mwindow, NewWindow *gui, int x, int y)
    : FormatPresets(mwindow, gui, nullptr, x, y), gui(gui) {}

int NewPresets::handle_event() {
  gui->update();
  return 1;
}

// Presets are applied to the scratch EDL, so the open project is not touched before OK.
EDL *NewPresets::get_edl() { return gui->new_edl; }

// new_edl is borrowed from the New object, and this window does not delete it.
NewWindow::NewWindow(MWindow *mwindow, NewThread *thread, int x, int y)
    : GX_Window(_("Vizavuv: New Project"), x, y, 600, 400, 600, 400, 0, 0, 1),
      mwindow(mwindow),
      thread(thread),
      new_edl(thread->new_project->new_edl) {}

NewWindow::~NewWindow() { delete format_presets; }

void NewWindow::create_objects() {
  Theme *theme = mwindow->theme;
  EDLSession *s = new_edl->session;
  // A capture list cannot name a member, so this local copy lets callbacks hold the thread pointer
  // without capturing this.
  NewThread *thread = this->thread;
  theme->draw_new_bg(this);
  add_subwindow(new GX_Title(10, 10, _("Parameters for the new project:")));
  format_presets = new NewPresets(mwindow, this, 10, 30);
  format_presets->create_objects();
  // The presets start at 30 and move their y to 50, so the headings stand at 90 and the first row
  // of boxes at 120.
  int x0 = 10, y0 = format_presets->y;
  add_subwindow(new GX_Title(x0, y0 + 40, _("Audio"), LARGEFONT));
  add_subwindow(new GX_Title(x0 + 250, y0 + 40, _("Video"), LARGEFONT));

  // A row: label, box and what stands right of the box.
  auto int_field = [&](int x, int &y, const char *label, int *field) {
    add_subwindow(new GX_Title(x, y, label));
    // The typed number is stored as it is; create_new_project() later runs boundaries() over the
    // session.
    PrefsTextBox *box = new PrefsTextBox(x + 100, y, 90, (int64_t)*field, [field](const char *t) {
      *field = (int)prefs_text_int(t);
      return 1;
    });
    add_subwindow(box);
    return box;
  };
  // Expects a box that is already in place, since the arrows take their position from it. A step
  // may be negative; boundaries() is applied to the result before update() shows it, so the boxes
  // follow the session and not the raw sum.
  auto tumbler = [&](PrefsTextBox *box, int *field) {
    add_subwindow(
        new PrefsTumbler(box->get_x() + box->get_w(), box->get_y(), [this, s, field](int by) {
          *field += by;
          s->boundaries();
          update();
        }));
  };

  int y = y0 + 70;
  atracks = int_field(x0, y, _("Tracks:"), &s->audio_tracks);
  tumbler(atracks, &s->audio_tracks);
  y += atracks->get_h() + 5;
  achannels = int_field(x0, y, _("Channels:"), &s->audio_channels);
  tumbler(achannels, &s->audio_channels);
  y += achannels->get_h() + 5;
  add_subwindow(new GX_Title(x0, y, _("Samplerate:")));
  add_subwindow(sample_rate =
                    new PrefsTextBox(x0 + 100, y, 90, (int64_t)s->sample_rate, [s](const char *t) {
                      s->sample_rate = prefs_text_int(t);
                      return 1;
                    }));
  add_subwindow(new SampleRatePulldown(theme, sample_rate, x0 + 100 + sample_rate->get_w(), y));

  int x1 = x0 + 250;
  y = y0 + 70;
  vtracks = int_field(x1, y, _("Tracks:"), &s->video_tracks);
  tumbler(vtracks, &s->video_tracks);
  y += vtracks->get_h() + 5;
  add_subwindow(new GX_Title(x1, y, _("Framerate:")));
  add_subwindow(frame_rate =
                    new PrefsTextBox(x1 + 100, y, 90, (float)s->frame_rate, 4, [s](const char *t) {
                      s->frame_rate = Units::atoframerate(t);
                      return 1;
                    }));
  add_subwindow(new FrameRatePulldown(theme, frame_rate, x1 + 100 + frame_rate->get_w(), y));
  y += frame_rate->get_h() + 5;

  add_subwindow(new GX_Title(x1, y, _("Canvas size:")));
  auto size_box = [&](int x, int *field) {
    // Placed at the y of the moment, which the lambda reads by reference. Sizes below 1 are stored
    // as 1, so update_aspect() works with positive numbers.
    PrefsTextBox *box = new PrefsTextBox(x, y, 70, (int64_t)*field, [thread, field](const char *t) {
      int64_t value = prefs_text_int(t);
      *field = value < 1 ? 1 : (int)value;
      thread->update_aspect();
      return 1;
    });
    add_subwindow(box);
    return box;
  };
  output_w = size_box(x1 + 100, &s->output_w);
  int xx = x1 + 100 + output_w->get_w() + 2;
  add_subwindow(new GX_Title(xx, y, "x"));
  output_h = size_box(xx + 10, &s->output_h);
  xx += 10 + output_h->get_w();
  FrameSizePulldown *sizes = new FrameSizePulldown(theme, output_w, output_h, xx, y);
  add_subwindow(sizes);
  xx += sizes->get_w() + 5;
  add_subwindow(new PrefsButton(xx, y, theme->get_image_set("swap_extents"), _("Swap dimensions"),
                                [this, s, thread] {
                                  // 1920 by 1080 becomes 1080 by 1920. The session is changed
                                  // first, then the boxes, and the ratio is worked out last from
                                  // the swapped size.
                                  int w = s->output_w;
                                  s->output_w = s->output_h;
                                  s->output_h = w;
                                  output_w->update((int64_t)s->output_w);
                                  output_h->update((int64_t)s->output_h);
                                  thread->update_aspect();
                                }));
  y += output_w->get_h() + 5;

  add_subwindow(new GX_Title(x1, y, _("Aspect ratio:")));
  // A typed ratio stands until update_aspect() next runs with the automatic option on.
  auto aspect_box = [&](int x, float *field) {
    PrefsTextBox *box = new PrefsTextBox(x, y, 70, *field, 2, [field](const char *t) {
      *field = (float)prefs_text_float(t);
      return 1;
    });
    add_subwindow(box);
    return box;
  };
  aspect_w = aspect_box(x1 + 100, &s->aspect_w);
  xx = x1 + 100 + aspect_w->get_w() + 2;
  add_subwindow(new GX_Title(xx, y, ":"));
  aspect_h = aspect_box(xx + 10, &s->aspect_h);
  xx += 10 + aspect_h->get_w();
  add_subwindow(new AspectPulldown(theme, aspect_w, aspect_h, xx, y));
  y += aspect_w->get_h() + 5;
  // The flag lives in the thread because run() saves it to the defaults after this window is gone.
  add_subwindow(auto_aspect =
                    new PrefsCheckBox(x1 + 100, y, &thread->auto_aspect, _("Auto aspect ratio"),
                                      [thread](int) { thread->update_aspect(); }));
  y += 40;

  add_subwindow(new GX_Title(x1, y, _("Color model:")));
  add_subwindow(colormodel_text = new GX_TextBox(x1 + 100, y, 200, 1, ""));
  add_subwindow(colormodel = new ColormodelPulldown(&s->color_model, colormodel_text,
                                                    x1 + 100 + colormodel_text->get_w(), y));
  // Storing the number it already has changes nothing in the session, but it fills the empty box
  // with the model's name.
  colormodel->update(s->color_model);
  y += colormodel_text->get_h() + 5;
  add_subwindow(new GX_Title(x1, y, _("Interlace mode:")));
  add_subwindow(interlace_text = new GX_TextBox(x1 + 100, y, 140, 1, ""));
  add_subwindow(interlace = new InterlacemodePulldown(&s->interlace_mode, interlace_text,
                                                      x1 + 100 + interlace_text->get_w(), y));
  interlace->update(s->interlace_mode);

  add_subwindow(new GX_OKButton(this, theme->get_image_set("new_ok_images")));
  add_subwindow(new GX_CancelButton(this, theme->get_image_set("new_cancel_images")));
  // update() uses the boxes without null tests, so it has to wait until they have all been made.
  update();
  show_window();
  flush();
}

// Copies from the session to the boxes, so whoever changes the session directly, such as a preset
// or a tumbler, calls this afterwards.
void NewWindow::update() {
  EDLSession *s = new_edl->session;
  char text[64];
  atracks->update((int64_t)s->audio_tracks);
  achannels->update((int64_t)s->audio_channels);
  sample_rate->update((int64_t)s->sample_rate);
  vtracks->update((int64_t)s->video_tracks);
  frame_rate->update((float)s->frame_rate);
  output_w->update((int64_t)s->output_w);
  output_h->update((int64_t)s->output_h);
  snprintf(text, sizeof(text), "%.02f", s->aspect_w);
  aspect_w->update(text);
  snprintf(text, sizeof(text), "%.02f", s->aspect_h);
  aspect_h->update(text);
  interlace->update(s->interlace_mode);
  // The title is looked up again, so a tumbler step away from a preset turns it into "User
  // Defined". The text box is null until the presets have built their widgets.
  if (format_presets->text) format_presets->text->update(format_presets->get_preset_text(new_edl));
}
