// The preferences window over a main window on a private X server, with a
// settings file in a temporary folder and a playback engine whose queue is
// looked at but never served, so that what Apply sends stays in its slot.
#ifndef VZ_TESTS_EDITOR_PREFERENCES_PREFS_FIXTURE_H
#define VZ_TESTS_EDITOR_PREFERENCES_PREFS_FIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/preferences/preferencesthread.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtoggle.h"

namespace vztest {

class PrefsFrame : public MainFrame {
 protected:
  void SetUp() override {
    MainFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    rc = dir.file("Vizavuv_rc");
    settings.reset(new GX_Hash(rc.c_str()));
    mwindow.defaults = settings.get();
    mwindow.compositor_engine = &engine;
    // Pages that switch background rendering on start the node: the real
    // program, not this test program run again with the node's arguments.
    mwindow.brender_program = VIZAVUV_PROGRAM;
    show_and_run();
    thread.reset(new PreferencesThread(&mwindow));
  }
  void TearDown() override {
    thread.reset();
    mwindow.compositor_engine = nullptr;
    mwindow.defaults = nullptr;
    MainFrame::TearDown();
  }
  // Opens the window on PAGE and waits until it runs its loop.
  bool open(int page) {
    settings->update("DEFAULTPREF", page);
    thread->open_window();
    return wait_until([&] { return thread->thread_running && thread->window; }, 20000);
  }
  // Runs F under the preferences window's lock.
  template <typename F>
  void in_window(F f) {
    thread->window->lock_window("test");
    f();
    thread->window->unlock_window();
  }
  // Ends the window as OK (0) or Cancel (1) would and waits for the thread.
  bool close(int result) {
    in_window([&] {
      if (result == 0)
        thread->window->ok->handle_event();
      else
        thread->window->cancel->handle_event();
    });
    return wait_until([&] { return !thread->window && !thread->running(); }, 20000);
  }
  // Clicks the middle of WIDGET of the preferences window with the pointer.
  void click(GX_WindowBase *widget, int dx = -1, int dy = -1) {
    int x = widget->get_x(), y = widget->get_y();
    for (GX_WindowBase *p = widget->get_parent(); p && p != thread->window; p = p->get_parent()) {
      x += p->get_x();
      y += p->get_y();
    }
    x += dx >= 0 ? dx : widget->get_w() / 2;
    y += dy >= 0 ? dy : widget->get_h() / 2;
    ASSERT_EQ(0, server.run("xdotool mousemove --window " + window_id(thread->window->win) + " " +
                            std::to_string(x) + " " + std::to_string(y) + " click 1"));
  }
  PreferencesDialog *page() { return thread->window->dialog; }

  TempDir dir;
  std::string rc;
  std::unique_ptr<GX_Hash> settings;
  QueueEngine engine;
  std::unique_ptr<PreferencesThread> thread;
};

// The widgets of PARENT of class T that PRED accepts, in creation order.
template <class T>
std::vector<T *> widgets_of(GX_WindowBase *parent, std::function<bool(T *)> pred = nullptr) {
  std::vector<T *> found;
  if (!parent->subwindows) return found;
  for (int i = 0; i < parent->subwindows->total; i++)
    if (T *w = dynamic_cast<T *>(parent->subwindows->values[i]))
      if (!pred || pred(w)) found.push_back(w);
  return found;
}

// The toggle captioned CAPTION in PARENT.
inline GX_Toggle *toggle(GX_WindowBase *parent, const std::string &caption) {
  auto found = widgets_of<GX_Toggle>(parent, [&](GX_Toggle *t) { return caption == t->caption; });
  return found.empty() ? nullptr : found[0];
}

// The titles shown in PARENT, in creation order.
inline std::vector<std::string> titles(GX_WindowBase *parent) {
  std::vector<std::string> texts;
  for (GX_Title *t : widgets_of<GX_Title>(parent)) texts.push_back(t->get_text());
  return texts;
}

}  // namespace vztest

#endif
