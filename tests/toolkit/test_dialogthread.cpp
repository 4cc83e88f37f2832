// Dialogs on threads of their own: one window at a time, results reported
// in order, cancelled by deleting the thread object.
#include <gtest/gtest.h>

#include <mutex>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxdialogthread.h"

using namespace vztest;

namespace {

// Opens small windows through GX_DialogThread and records what its handlers see. A start makes the
// window with new_gui; when the window closes, handle_done_event runs while it still exists and
// handle_close_event after it is gone. The handlers append to events under lock, because the test
// reads the log from another thread.
class Dialog : public GX_DialogThread {
 public:
  explicit Dialog(const std::string &display) : display_(display) {}
  ~Dialog() override {}
  GX_WindowBase *new_gui() override {
    guis++;
    return new GX_Window("Vizavuv: Dialog", 0, 0, 60, 40, -1, -1, 0, 0, 0, -1,
                         display_.c_str(), 0);
  }
  void handle_done_event(int result) override {
    std::lock_guard<std::mutex> guard(lock);
    // The window still exists here.
    events.push_back("done " + std::to_string(result) +
                     (get_gui() ? " window" : " gone"));
  }
  void handle_close_event(int result) override {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back("close " + std::to_string(result) +
                     (get_gui() ? " window" : " gone"));
  }
  // Returns a copy taken under the lock, so the caller can compare it while the handlers go on
  // appending.
  std::vector<std::string> get_events() {
    std::lock_guard<std::mutex> guard(lock);
    return events;
  }

  std::atomic<int> guis{0};
  std::mutex lock;
  std::vector<std::string> events;

 private:
  std::string display_;
};

// Sends WM_DELETE_WINDOW as a window manager's close button does.
void close_by_manager(const ToolkitServer &server, Window win) {
  Display *other = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(other);
  XEvent event;
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = win;
  event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib take the data from the longs in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(other, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // With an event mask of 0 the server delivers the event to the client that created the window,
  // here the dialog's own connection.
  XSendEvent(other, win, False, 0, &event);
  // Closing the connection also flushes the event queued above, so no XSync is needed.
  XCloseDisplay(other);
}

TEST(DialogThread, SecondStartRaisesTheOpenDialog) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Dialog dialog(server.display());
  dialog.start();
  ASSERT_TRUE(dialog.get_gui());
  GX_WindowBase *first = dialog.get_gui();
  // Starts from other threads while it is open only raise it.
  std::thread other([&] { dialog.start(); });
  dialog.start();
  other.join();
  EXPECT_EQ(1, dialog.guis);
  EXPECT_EQ(first, dialog.get_gui());

  close_by_manager(server, first->win);
  ASSERT_TRUE(wait_until([&] { return dialog.get_events().size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{"done 1 window", "close 1 gone"}),
            dialog.get_events());

  // Closed: the next start opens a new window.
  ASSERT_TRUE(wait_until([&] { return !dialog.running(); }));
  // The two events alone don't show that the dialog has ended, since the second is logged from
  // inside the close handler; hence the wait for running() before this start.
  dialog.start();
  EXPECT_EQ(2, dialog.guis);
  EXPECT_TRUE(dialog.get_gui());
}

// Keeps what the handlers saw past the object's deletion.
class KeptDialog : public Dialog {
 public:
  KeptDialog(const std::string &display, std::vector<std::string> *out)
      : Dialog(display), out_(out) {}
  // The dialog must stop here: once this destructor has finished, virtual calls no longer reach
  // this class's handler and the log would not be copied out.
  ~KeptDialog() override { stop_dialog(); }
  void handle_close_event(int result) override {
    // Runs first so that the copy includes the close entry. It has released the lock on return,
    // which matters because get_events takes the same non-recursive mutex.
    Dialog::handle_close_event(result);
    *out_ = get_events();
  }

 private:
  std::vector<std::string> *out_;
};

TEST(DialogThread, DestructorEndsTheLoopWithCancelAndRunsBothHandlers) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  std::vector<std::string> seen;
  KeptDialog *dialog = new KeptDialog(server.display(), &seen);
  dialog->start();
  ASSERT_TRUE(dialog->get_gui());
  // Must not return before both handlers have run, as seen is compared right after it without a
  // wait.
  delete dialog;
  EXPECT_EQ((std::vector<std::string>{"done 1 window", "close 1 gone"}), seen);
}

TEST(DialogThread, DialogWithoutWindowEndsQuietly) {
  // Leaves new_gui as inherited; that version prints the line expected below and gives no window.
  class NoWindow : public GX_DialogThread {};
  NoWindow dialog;
  testing::internal::CaptureStdout();
  dialog.start();
  EXPECT_EQ("GX_DialogThread::new_gui called\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(nullptr, dialog.get_gui());
}

}  // namespace
