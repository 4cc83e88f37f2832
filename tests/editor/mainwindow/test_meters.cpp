// The meter column and the levels window: over indicators, rebuilding,
// hidden windows, widths, the recording scale, and the levels window
// following a real playback of a test tone into the ALSA file device.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "base/units.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/arender.h"
#include "editor/engine/module.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edlsession.h"
#include "editor/timeline/tracking.h"
#include "tests/editor/mainwindow/alsa_fixture.h"
#include "tests/editor/mainwindow/transport_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::alsa_file;
using vztest::ButtonBar;

TEST_F(ButtonBar, OverIndicatorLightsOnlyAboveFullScale) {
  MeterPanel panel(&mwindow, gui, 10, 300, 200, 2, 1, 0);
  locked([&] {
    panel.create_objects();
    gui->show_window();
    return 0;
  });
  ASSERT_EQ(panel.meters.total, 2);
  const struct {
    double level;
    bool over;
  } cases[] = {{0.5, false}, {1.0, false}, {1.0001, true}};
  for (const auto &c : cases) {
    double levels[2] = {c.level, 0.25};
    locked([&] {
      panel.stop_meters();
      panel.update(levels);
      return 0;
    });
    EXPECT_EQ(panel.meters.values[0]->over_count > 0, c.over) << c.level;
    EXPECT_EQ(panel.meters.values[1]->over_count, 0);
    EXPECT_NEAR(panel.meters.values[0]->level, 20 * log10(c.level), 0.01);
  }
  // Clearing the overs leaves the levels.
  locked([&] {
    panel.reset_meters();
    return 0;
  });
  EXPECT_EQ(panel.meters.values[0]->over_count, 0);
  EXPECT_NEAR(panel.meters.values[0]->level, 0, 0.01);
  // A hidden window ignores levels.
  double loud[2] = {0.9, 0.9};
  locked([&] {
    panel.stop_meters();
    gui->hide_window();
    panel.update(loud);
    return 0;
  });
  EXPECT_EQ(panel.meters.values[0]->level, panel.meters.values[0]->min);
}

TEST_F(ButtonBar, ColumnIsRebuiltOnlyForANewCountOrVisibility) {
  MeterPanel panel(&mwindow, gui, 10, 300, 200, 2, 1, 0);
  locked([&] {
    panel.create_objects();
    return 0;
  });
  ASSERT_EQ(panel.meters.total, 2);
  locked([&] {
    panel.set_meters(6, 1);
    return 0;
  });
  ASSERT_EQ(panel.meters.total, 6);
  MeterMeter *first = panel.meters.values[0];
  locked([&] {
    panel.set_meters(6, 1);
    return 0;
  });
  EXPECT_EQ(panel.meters.values[0], first);
  // Titles beside the first meter only, and the meters side by side.
  EXPECT_TRUE(panel.meters.values[0]->use_titles);
  EXPECT_FALSE(panel.meters.values[1]->use_titles);
  EXPECT_EQ(panel.meters.values[1]->get_x(), 10 + panel.get_meter_w(0));
  // The visibility flag maps and unmaps the rebuilt column.
  for (int visible : {0, 1, 0}) {
    for (int count : {6, 3}) {
      locked([&] {
        panel.set_meters(count, visible);
        return 0;
      });
      ASSERT_EQ(panel.meters.total, count);
      for (int i = 0; i < count; i++)
        EXPECT_EQ(panel.meters.values[i]->get_hidden(), !visible) << count << " " << visible;
    }
  }
  EXPECT_EQ(MeterPanel::get_meters_width(6, 0), 0);
  EXPECT_EQ(MeterPanel::get_meters_width(6, 1),
            GX_Meter::get_title_w() + 6 * GX_Meter::get_meter_w());
}

TEST_F(ButtonBar, RecordingScaleEndsAtZeroDecibels) {
  project.edl.session->max_meter_db = 6;
  MeterPanel playback(&mwindow, gui, 10, 300, 200, 1, 1, 0);
  MeterPanel recording(&mwindow, gui, 100, 300, 200, 1, 1, 1);
  locked([&] {
    playback.create_objects();
    recording.create_objects();
    return 0;
  });
  EXPECT_EQ(playback.meters.values[0]->max, 6);
  EXPECT_EQ(recording.meters.values[0]->max, 0);
  locked([&] {
    playback.change_format(METER_DB, -40, 12);
    recording.change_format(METER_DB, -40, 12);
    return 0;
  });
  EXPECT_EQ(playback.meters.values[0]->max, 12);
  EXPECT_EQ(recording.meters.values[0]->max, 0);
  EXPECT_EQ(recording.meters.values[0]->min, -40);
}

// The levels window's background is cleared to the size the session keeps
// for it and shown at once.
TEST_F(ButtonBar, LevelsWindowBackgroundClearsTheSessionSizeAndFlashes) {
  session->lwindow_x = session->lwindow_y = 0;
  session->lwindow_w = 300;
  session->lwindow_h = 300;
  project.edl.session->audio_channels = 1;
  LevelWindow levels(&mwindow);
  levels.create_objects();
  LevelWindowGUI *window = levels.gui;
  Display *display = window->get_display();
  window->lock_window("test");
  window->show_window();
  window->flush();
  window->unlock_window();
  ASSERT_TRUE(vztest::wait_until([&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window->win, &attributes) &&
           attributes.map_state == IsViewable;
  }));
  const int mark = 0xff00ff;
  // Right of the meter column, inside and outside the cleared area.
  int inside_x = 5 + MeterPanel::get_meters_width(1, 1) + 10;
  ASSERT_LT(inside_x, 190);
  auto at = [&](Drawable d, int x, int y) {
    XSync(display, False);
    vztest::Image p = vztest::read_drawable(display, d, x, y, 1, 1);
    return p.w ? p.at(0, 0) : -1;
  };
  window->lock_window("test");
  window->set_color(mark);
  window->draw_box(0, 0, 300, 300);
  window->flash();
  window->unlock_window();
  ASSERT_EQ(at(window->win, inside_x, 150), mark);

  session->lwindow_w = 200;
  session->lwindow_h = 250;
  window->lock_window("test");
  mwindow.theme->draw_lwindow_bg(window);
  window->unlock_window();
  Drawable pixmap = window->pixmap->get_pixmap();
  EXPECT_EQ(at(pixmap, inside_x, 150), window->get_bg_color());
  EXPECT_EQ(at(pixmap, 199, 249), window->get_bg_color());
  EXPECT_EQ(at(pixmap, 200, 150), mark);
  EXPECT_EQ(at(pixmap, inside_x, 250), mark);
  // What was cleared reached the window.
  EXPECT_EQ(at(window->win, inside_x, 150), window->get_bg_color());
  EXPECT_EQ(at(window->win, 250, 150), mark);
}

// "Show Levels" in the Window menu shows the levels window and ticks.
TEST_F(ButtonBar, ShowLevelsShowsTheLevelsWindow) {
  session->show_lwindow = 0;
  mwindow.init_lwindow();
  ASSERT_TRUE(mwindow.lwindow && mwindow.lwindow->gui);
  GX_MenuItem *item = gui->mainmenu->show_lwindow;
  LevelWindowGUI *window = mwindow.lwindow->gui;
  auto state = [&] {
    XWindowAttributes attributes;
    XGetWindowAttributes(window->get_display(), window->win, &attributes);
    return attributes.map_state;
  };
  EXPECT_EQ(state(), IsUnmapped);
  locked([&] {
    EXPECT_EQ(item->get_checked(), 0);
    return item->handle_event();
  });
  EXPECT_TRUE(vztest::wait_until([&] { return state() == IsViewable; }));
  EXPECT_EQ(session->show_lwindow, 1);
  EXPECT_EQ(locked([&] { return item->get_checked(); }), 1);
  delete mwindow.lwindow;
  mwindow.lwindow = nullptr;
}

// ---- Real playback into the ALSA file device ----

// The compositor's tracker as far as the meters go.
struct MeterTracking : Tracking {
  MeterTracking(MWindow *mwindow, PlaybackEngine *engine) : Tracking(mwindow), engine(engine) {}
  PlaybackEngine *get_playback_engine() override { return engine; }
  void update_tracker(double position) override {
    update_meters((int64_t)(position * mwindow->edl->session->sample_rate));
  }
  PlaybackEngine *engine;
};

class LevelsPlayback : public vztest::AudioPlayback {
 protected:
  // Plays from the start with the play button into the file device; the
  // tracker hands the engine's output levels to the levels window. The
  // file device keeps no time, so playback is over at once and the
  // tracker's last update, at the position playback reached, is read.
  std::pair<double, bool> play_and_read() {
    PlaybackEngine real(&mwindow, nullptr);
    real.create_objects();
    // The window side reads the rings and the tracking state all through
    // the playback, as the tracking thread does.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0}, out_of_range{0};
    std::thread reader([&] {
      double levels[16];
      while (reading) {
        if (real.get_output_levels(levels, 24000)) {
          reads++;
          if (levels[0] < 0 || levels[0] > 2) out_of_range++;
        }
        if (real.tracking_active < 0 || real.tracking_active > 2) out_of_range++;
      }
    });
    gui->mbuttons->transport->set_engine(&real);
    mwindow.init_lwindow();
    mwindow.show_lwindow();
    MeterTracking tracking(&mwindow, &real);
    tracking.start_playback(0);
    // A press made before the new window is mapped is lost: pressed again
    // until playback started.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; attempt++) {
      click(gui->mbuttons->transport->forward_play);
      started = vztest::wait_until(
          [&] { return real.get_playing_back() || real.get_tracking_position() > 0; }, 3000);
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(vztest::wait_until(
        [&] { return real.get_tracking_position() > 1.0 && real.get_playing_back() == 0; }, 20000));
    reading = false;
    reader.join();
    EXPECT_EQ(out_of_range, 0);
    tracking.update_meters((int64_t)(1.0 * 48000));
    MeterMeter *meter = mwindow.lwindow->gui->panel->meters.values[0];
    mwindow.lwindow->gui->lock_window("test");
    double level = meter->peak;
    bool over = meter->over_count > 0;
    mwindow.lwindow->gui->unlock_window();
    // A stop after the end only stops, and the meters drop.
    click(gui->mbuttons->transport->stop_button);
    tracking.stop_playback();
    mwindow.lwindow->gui->lock_window("test");
    EXPECT_EQ(meter->level, meter->min);
    mwindow.lwindow->gui->unlock_window();
    gui->mbuttons->transport->set_engine(&engine);
    delete mwindow.lwindow;
    mwindow.lwindow = nullptr;
    return {level, over};
  }
};

// What the playback threads write and the windows poll is atomic: the
// meter rings, the tracking state, the command's code and the status
// bar's cancel flag.
TEST(SharedFlags, PlaybackAndWindowsShareOnlyAtomics) {
  static_assert(
      std::is_same<decltype(ARender::level_history), std::atomic<double> *[MAXCHANNELS]>::value,
      "");
  static_assert(std::is_same<decltype(ARender::level_samples), std::atomic<int64_t> *>::value, "");
  static_assert(std::is_same<decltype(AModule::level_history), std::atomic<double> *>::value, "");
  static_assert(std::is_same<decltype(PlaybackEngine::tracking_active), std::atomic<int>>::value,
                "");
  static_assert(std::is_same<decltype(MainProgress::cancelled), std::atomic<int>>::value, "");
  SUCCEED();
}

TEST_F(LevelsPlayback, LevelsWindowShowsTheTonesPeak) {
  VZ_REQUIRE_PROGRAM("xdotool");
  tone(0.5);
  show_and_run();
  auto [level, over] = play_and_read();
  // A sine of half full scale peaks at -6 dB.
  EXPECT_NEAR(level, -6.02, 0.5);
  EXPECT_FALSE(over);
  // What was played went to the file device: sox finds the tone's peak.
  std::string stat;
  vztest::run_command(
      "sox " + vztest::shell_quote(alsa_file().played) + " -n stat 2>&1 | grep 'Maximum amplitude'",
      &stat);
  size_t colon = stat.find(':');
  ASSERT_NE(colon, std::string::npos) << stat;
  EXPECT_NEAR(atof(stat.c_str() + colon + 1), 0.5, 0.001) << stat;
}

TEST_F(LevelsPlayback, ClippingToneLightsTheOverIndicator) {
  VZ_REQUIRE_PROGRAM("xdotool");
  // Each track pans half of itself into each channel: four tracks of 0.8
  // reach 1.6 in the output.
  tone(0.8, 4);
  show_and_run();
  auto [level, over] = play_and_read();
  EXPECT_TRUE(over) << level;
  EXPECT_GT(level, 0);
}

}  // namespace
