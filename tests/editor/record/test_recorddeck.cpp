// The deck row of the video-in monitor when DV is recorded from a 1394
// deck, on a private X server and the in-process bus: each button and key
// sends its AV/C command to the deck, and the row shows the deck's
// timecode. Without a deck the row isn't there, and Escape in the
// recording window ends the run whatever the driver.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/mutex.h"
#include "editor/devices/avc1394transport.h"
#include "editor/devices/videoinconfig.h"
#include "editor/mainwindow/theme.h"
#include "editor/record/recorddeck.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edlsession.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordmonitor.h"
#include "tests/editor/devices/standin1394.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/editor/record/record_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using recordtest::RecordProject;

const char kWindow[] = "Vizavuv: Recording";
const char kMonitor[] = "Vizavuv: Video in";

// F with the monitor window locked, once the recording window is up.
template <class F>
bool with_monitor(Record &record, F f) {
  record.window_lock->lock("test");
  RecordMonitorGUI *w =
      record.record_window && record.record_window->batch_list && record.video_monitor
          ? record.video_monitor->window
          : nullptr;
  if (w) {
    w->lock_window("test");
    f(w);
    w->unlock_window();
  }
  record.window_lock->unlock();
  return w != nullptr;
}

// Waits up to 10 s.
template <class F>
bool wait_for(F f) {
  for (int i = 0; i < 1000; i++) {
    if (f()) return true;
    usleep(10000);
  }
  return f();
}

class RecordDeckWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
    project.mwindow.preferences = &project.preferences;
    testing::internal::CaptureStderr();
    project.mwindow.init_plugins();
    project.mwindow.init_theme();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(project.mwindow.theme);
    // DV goes into a movie with video.
    Asset *format = project.edl->session->recording_format;
    snprintf(format->path, sizeof(format->path), "%s", project.dir.file("take1.mov").c_str());
    format->format = FILE_MOV;
    format->video_data = 1;
  }
  void TearDown() override {
    delete project.mwindow.theme;
    project.mwindow.theme = nullptr;
  }
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> hold(bus.deck_lock);
    return bus.deck_commands;
  }
  // Waits for the deck's COUNT-th command; it, or "" when none came.
  std::string command(size_t count) {
    std::string last;
    wait_for([&] {
      std::vector<std::string> got = commands();
      if (got.size() >= count) last = got[count - 1];
      return got.size() >= count;
    });
    return last;
  }

  vztest::XvfbServer server;
  RecordProject project;
  StandIn1394 bus;
};

TEST_F(RecordDeckWindow, ButtonsAndKeysSendTheirDeckCommands) {
  bus.nodes = {{0, 0}, {AVC_NODE_TYPE, 1}};
  bus.deck_timecode = "01:02:03:04";
  project.edl->session->vconfig_in->driver = CAPTURE_DV1394;
  Record record(&project.mwindow, nullptr);
  record.start();
  std::string window = xdriver::find_window(kWindow);
  ASSERT_FALSE(window.empty());
  std::string id = xdriver::find_window(kMonitor);
  ASSERT_FALSE(id.empty());
  int x[8], y[8];
  std::string tooltips[8];
  ASSERT_TRUE(wait_for([&] {
    bool up = false;
    with_monitor(record, [&](RecordMonitorGUI *w) {
      up = w->deck != nullptr;
      if (!up) return;
      for (int i = 0; i < 8; i++) {
        AVC1394GUIButton *button = w->deck->transport->buttons[i];
        x[i] = button->get_x() + button->get_w() / 2;
        y[i] = button->get_y() + button->get_h() / 2;
        tooltips[i] = button->tooltip_text;
      }
    });
    return up;
  }));
  EXPECT_EQ("Rewind ( Home )", tooltips[0]);
  EXPECT_EQ("Jump to end ( End )", tooltips[7]);

  // The buttons left to right.
  const char *clicked[8] = {
      "seek 00:00:00:00", "rewind",          "reverse", "stop", "pause", "play",
      "forward",          "seek ff:ff:ff:ff"};
  size_t sent = 0;
  for (int i = 0; i < 8; i++) {
    xdriver::click(id, x[i], y[i]);
    EXPECT_EQ(clicked[i], command(++sent)) << "button " << i;
  }

  // The keys; after the last press (seek) the deck counts as stopped.
  const struct {
    const char *key;
    const char *command;
  } keys[] = {
      {"Home", "seek 00:00:00:00"}, {"KP_Add", "rewind"},    {"KP_6", "reverse"},
      {"KP_Right", "pause"},        {"KP_0", "stop"},        {"KP_3", "play"},
      {"KP_Next", "pause"},         {"KP_Enter", "forward"}, {"End", "seek ff:ff:ff:ff"},
  };
  for (const auto &k : keys) {
    xdriver::key(id, k.key);
    EXPECT_EQ(k.command, command(++sent)) << k.key;
  }
  EXPECT_EQ(sent, commands().size()) << "one command for each press";

  // The deck's timecode, shown beside the buttons.
  EXPECT_TRUE(wait_for([&] {
    bool shown = false;
    with_monitor(record, [&](RecordMonitorGUI *w) {
      shown = !strcmp(w->deck->timecode->get_text(), "01:02:03:04");
    });
    return shown;
  }));

  xdriver::key(window, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
}

TEST_F(RecordDeckWindow, NoRowWithoutADeckOrForOtherDrivers) {
  const struct {
    const char *what;
    int driver;
    std::vector<StandIn1394::Node> nodes;
    bool picker;
  } cases[] = {
      {"a 1394 driver without a deck", CAPTURE_IEC61883, {{0, 0}}, false},
      {"a deck but another driver", CAPTURE_V4L, {{AVC_NODE_TYPE, 1}}, true},
  };
  for (const auto &c : cases) {
    bus.nodes = c.nodes;
    project.edl->session->vconfig_in->driver = c.driver;
    Record record(&project.mwindow, nullptr);
    testing::internal::CaptureStderr();
    record.start();
    std::string id = xdriver::find_window(kWindow);
    ASSERT_FALSE(id.empty()) << c.what;
    ASSERT_FALSE(xdriver::find_window(kMonitor).empty()) << c.what;
    bool deck = true, picker = false;
    ASSERT_TRUE(wait_for([&] {
      return with_monitor(record, [&](RecordMonitorGUI *w) {
        deck = w->deck != nullptr;
        picker = w->channel_picker != nullptr;
      });
    }));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(deck) << c.what;
    // A tuned driver's channel picker stands in the monitor.
    EXPECT_EQ(c.picker, picker) << c.what;
    xdriver::key(id, "Escape");
    ASSERT_TRUE(wait_for([&] { return !record.running(); })) << c.what;
    record.join();
    ASSERT_TRUE(xdriver::window_gone(kWindow));
  }
}

}  // namespace
