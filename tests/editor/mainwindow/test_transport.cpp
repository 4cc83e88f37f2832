// The transport row: its toggle rules on the engine's queue, its keys and
// buttons under Xvfb, and the main window's clock.
#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "base/condition.h"
#include "base/gxhash.h"
#include "base/units.h"
#include "editor/mainwindow/mainclock.h"
#include "editor/timeline/maincursor.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "tests/editor/mainwindow/alsa_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/mainwindow/transport_fixture.h"

namespace {

using vztest::ButtonBar;
using vztest::QueueEngine;

// What one command does after another: the slot's last command and its
// resume flag show the sequence (a stop followed by a redraw leaves the
// redraw; a stop followed by a resumed play leaves the play).
TEST(TransportRules, EachCodeAfterEachStateOfTheEngine) {
  vztest::TopEDL project;
  MWindow mwindow;
  mwindow.edl = &project.edl;
  QueueEngine engine;
  PlayTransport transport(&mwindow, nullptr, 0, 0);
  transport.set_engine(&engine);
  const struct {
    const char *what;
    int previous, code, refresh;
    int queued, resume;
  } cases[] = {
      {"play from rest", TRANSPORT_STOP, TRANSPORT_PLAY, 1, TRANSPORT_PLAY, 0},
      {"play while playing stops and redraws", TRANSPORT_PLAY, TRANSPORT_PLAY, 1,
       TRANSPORT_FRAME_REVERSE, 0},
      {"reverse twice redraws forward", TRANSPORT_REVERSE, TRANSPORT_REVERSE, 1,
       TRANSPORT_FRAME_PLAY, 0},
      {"reverse while playing resumes", TRANSPORT_PLAY, TRANSPORT_REVERSE, 1, TRANSPORT_REVERSE, 1},
      {"play while fast playing resumes", TRANSPORT_FAST_PLAY, TRANSPORT_PLAY, 1, TRANSPORT_PLAY,
       1},
      {"slow play toggles", TRANSPORT_SLOW_PLAY, TRANSPORT_SLOW_PLAY, 1, TRANSPORT_FRAME_REVERSE,
       0},
      {"frame steps repeat", TRANSPORT_FRAME_PLAY, TRANSPORT_FRAME_PLAY, 1, TRANSPORT_FRAME_PLAY,
       0},
      {"play after a step starts afresh", TRANSPORT_FRAME_REVERSE, TRANSPORT_PLAY, 1,
       TRANSPORT_PLAY, 0},
      {"play after a redraw command resumes", TRANSPORT_CURRENT_FRAME, TRANSPORT_PLAY, 1,
       TRANSPORT_PLAY, 1},
      {"stop redraws after forward play", TRANSPORT_PLAY, TRANSPORT_STOP, 1,
       TRANSPORT_FRAME_REVERSE, 0},
      {"stop redraws after reverse play", TRANSPORT_FAST_REVERSE, TRANSPORT_STOP, 1,
       TRANSPORT_FRAME_PLAY, 0},
      {"stop without refresh", TRANSPORT_PLAY, TRANSPORT_STOP, 0, TRANSPORT_STOP, 0},
      {"stop after playback ended", TRANSPORT_STOP, TRANSPORT_STOP, 1, TRANSPORT_STOP, 0},
      {"stop after a step", TRANSPORT_FRAME_PLAY, TRANSPORT_STOP, 1, TRANSPORT_STOP, 0},
      {"rewind only stops", TRANSPORT_PLAY, TRANSPORT_REWIND, 1, TRANSPORT_STOP, 0},
      {"end only stops", TRANSPORT_REVERSE, TRANSPORT_END, 1, TRANSPORT_STOP, 0},
      {"pause does nothing", TRANSPORT_PLAY, TRANSPORT_PAUSE, 1, TRANSPORT_CHANGE, 0},
      {"codes past the end do nothing", TRANSPORT_PLAY, TRANSPORT_CURRENT_FRAME, 1,
       TRANSPORT_CHANGE, 0},
  };
  for (const auto &c : cases) {
    engine.in_hand(c.previous);
    transport.handle_transport(c.code, 0, 0, c.refresh);
    EXPECT_EQ(engine.queued(), c.queued) << c.what;
    EXPECT_EQ(engine.que->command.resume, c.resume) << c.what;
  }

  // Without a project nothing is sent.
  mwindow.edl = nullptr;
  engine.in_hand(TRANSPORT_STOP);
  transport.handle_transport(TRANSPORT_PLAY, 0, 0, 1);
  EXPECT_EQ(engine.queued(), TRANSPORT_CHANGE);
  mwindow.edl = &project.edl;
}

// Ctrl plays between the in and out points.
TEST(TransportRules, InAndOutPointsBoundThePlayWhenAsked) {
  vztest::TopEDL project;
  project.edl.tracks->add_audio_track(0, nullptr);
  MWindow mwindow;
  mwindow.edl = &project.edl;
  QueueEngine engine;
  PlayTransport transport(&mwindow, nullptr, 0, 0);
  transport.set_engine(&engine);
  LocalSession *local = project.edl.local_session;
  local->set_inpoint(2.0);
  local->set_outpoint(5.0);
  local->set_selectionstart(1.0);
  local->set_selectionend(1.0);
  engine.in_hand(TRANSPORT_STOP);
  transport.handle_transport(TRANSPORT_PLAY, 0, 1, 1);
  EXPECT_DOUBLE_EQ(engine.que->command.start_position, 2.0);
  EXPECT_DOUBLE_EQ(engine.que->command.end_position, 5.0);
  engine.in_hand(TRANSPORT_STOP);
  transport.handle_transport(TRANSPORT_PLAY, 0, 0, 1);
  EXPECT_DOUBLE_EQ(engine.que->command.start_position, 1.0);
}

TEST_F(ButtonBar, NineButtonsInARowWithTheirTooltips) {
  PlayTransport *t = gui->mbuttons->transport;
  const struct {
    GX_WindowBase *button;
    const char *tooltip;
  } row[] = {
      {t->rewind_button, "Rewind ( Home )"},
      {t->fast_reverse, "Fast reverse ( + )"},
      {t->reverse_play, "Normal reverse ( 6 )"},
      {t->frame_reverse_play, "Frame reverse ( 4 )"},
      {t->stop_button, "Stop ( 0 )"},
      {t->frame_forward_play, "Frame forward ( 1 )"},
      {t->forward_play, "Normal forward ( 3 )"},
      {t->fast_play, "Fast forward ( Enter )"},
      {t->end_button, "Jump to end ( End )"},
  };
  int x = 3;
  for (const auto &b : row) {
    ASSERT_TRUE(b.button) << b.tooltip;
    EXPECT_STREQ(b.button->tooltip_text, b.tooltip);
    EXPECT_EQ(b.button->get_x(), x) << b.tooltip;
    x += b.button->get_w();
  }
  EXPECT_EQ(t->get_w(), x - 3);
  EXPECT_EQ(PlayTransport::get_transport_width(&mwindow), t->get_w());
  // The editing row follows the transport.
  EXPECT_EQ(gui->mbuttons->edit->x, t->get_w() + mwindow.theme->mtransport_margin + 3);
}

// The keys of the transport, typed into the main window.
TEST_F(ButtonBar, KeypadAndLetterKeysSendTheirCommands) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  const struct {
    const char *key;
    int code;
  } keys[] = {
      {"space", TRANSPORT_PLAY},
      {"KP_Next", TRANSPORT_PLAY},
      {"k", TRANSPORT_STOP},
      {"KP_Insert", TRANSPORT_STOP},
      {"KP_Add", TRANSPORT_FAST_REVERSE},
      {"KP_Enter", TRANSPORT_FAST_PLAY},
      {"KP_End", TRANSPORT_FRAME_PLAY},
      {"KP_Down", TRANSPORT_SLOW_PLAY},
      {"KP_Left", TRANSPORT_FRAME_REVERSE},
      {"KP_Begin", TRANSPORT_SLOW_REVERSE},
      {"KP_Right", TRANSPORT_REVERSE},
  };
  for (const auto &k : keys) {
    // From rest a stop only stops; every play code is queued as it is.
    locked([&] {
      engine.in_hand(k.code == TRANSPORT_STOP ? TRANSPORT_PLAY : TRANSPORT_STOP);
      return 0;
    });
    key(k.key);
    int expected = k.code == TRANSPORT_STOP ? TRANSPORT_FRAME_REVERSE : k.code;
    EXPECT_EQ(wait_queued(), expected) << k.key;
  }
  // Home and End go to the ends: a stop, and the insertion point moves.
  locked([&] {
    engine.in_hand(TRANSPORT_PLAY);
    project.edl.local_session->set_selectionstart(3);
    project.edl.local_session->set_selectionend(3);
    return 0;
  });
  key("Home");
  EXPECT_EQ(wait_queued(), TRANSPORT_STOP);
  EXPECT_TRUE(vztest::wait_until([&] {
    return locked([&] { return project.edl.local_session->get_selectionstart(1) == 0; });
  }));
  // A key the transport does not take is left to the window.
  locked([&] {
    engine.in_hand(TRANSPORT_STOP);
    return 0;
  });
  key("e");
  usleep(200000);
  EXPECT_EQ(engine.queued(), TRANSPORT_CHANGE);
}

// While playback runs its tracking is under way; the last update of the
// tracking thread, when a stop comes, takes the main window's lock before
// tracking counts as stopped. The ends of the transport, by key and by
// button, wait for that with the lock let go: otherwise the program hangs.
TEST_F(ButtonBar, GoingToTheEndsWaitsForTrackingWithoutTheWindowLock) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  PlayTransport *t = gui->mbuttons->transport;
  double length = locked([&] { return project.edl.tracks->total_length(); });
  const struct {
    const char *what;
    std::function<void()> press;
    double position;
  } ends[] = {
      {"Home", [&] { key("Home"); }, 0},
      {"End", [&] { key("End"); }, length},
      {"rewind button", [&] { click(t->rewind_button); }, 0},
      {"end button", [&] { click(t->end_button); }, length},
  };
  for (const auto &end : ends) {
    SCOPED_TRACE(end.what);
    locked([&] {
      engine.in_hand(TRANSPORT_PLAY);
      project.edl.local_session->set_selectionstart(3);
      project.edl.local_session->set_selectionend(3);
      return 0;
    });
    // Tracking runs until its thread has made its last update.
    engine.tracking_done->lock("GoingToTheEnds");
    std::atomic<bool> updated{false};
    std::thread tracking([&] {
      if (!vztest::wait_until([&] { return engine.queued() == TRANSPORT_STOP; }, 20000)) {
        engine.tracking_done->unlock();
        return;
      }
      gui->lock_window("GoingToTheEnds tracking");
      gui->unlock_window();
      updated = true;
      engine.tracking_done->unlock();
    });
    end.press();
    bool moved = vztest::wait_until(
        [&] {
          return updated && locked([&] {
                              return project.edl.local_session->get_selectionstart(1);
                            }) == end.position;
        },
        20000);
    if (!moved) {
      // Hung: the tracking thread waits for the lock the window holds.
      ADD_FAILURE() << "the transport waited for tracking under the window's lock";
      tracking.detach();
      return;
    }
    tracking.join();
  }
}

TEST_F(ButtonBar, PressesFollowTheToggleRules) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  PlayTransport *t = gui->mbuttons->transport;
  const struct {
    const char *what;
    GX_WindowBase *button;
    int previous, queued, resume;
  } presses[] = {
      {"play", t->forward_play, TRANSPORT_STOP, TRANSPORT_PLAY, 0},
      {"play again", t->forward_play, TRANSPORT_PLAY, TRANSPORT_FRAME_REVERSE, 0},
      {"reverse while playing", t->reverse_play, TRANSPORT_PLAY, TRANSPORT_REVERSE, 1},
      {"stop after reverse", t->stop_button, TRANSPORT_REVERSE, TRANSPORT_FRAME_PLAY, 0},
      {"frame forward", t->frame_forward_play, TRANSPORT_STOP, TRANSPORT_FRAME_PLAY, 0},
      {"frame reverse", t->frame_reverse_play, TRANSPORT_FRAME_PLAY, TRANSPORT_FRAME_REVERSE, 0},
      {"fast forward", t->fast_play, TRANSPORT_STOP, TRANSPORT_FAST_PLAY, 0},
      {"fast reverse", t->fast_reverse, TRANSPORT_FAST_PLAY, TRANSPORT_FAST_REVERSE, 1},
      {"stop after a step", t->stop_button, TRANSPORT_FRAME_REVERSE, TRANSPORT_STOP, 0},
      {"end", t->end_button, TRANSPORT_PLAY, TRANSPORT_STOP, 0},
  };
  for (const auto &p : presses) {
    locked([&] {
      engine.in_hand(p.previous);
      return 0;
    });
    click(p.button);
    EXPECT_EQ(wait_queued(), p.queued) << p.what;
    EXPECT_EQ(engine.que->command.resume, p.resume) << p.what;
  }
}

// The clock in every time format, with the project's timecode offset.
TEST_F(ButtonBar, ClockShowsThePositionInEveryTimeFormat) {
  EDLSession *session = project.edl.session;
  session->sample_rate = 48000;
  session->frame_rate = 25;
  session->frames_per_foot = 16;
  // 1 h 2 min 3.5 s
  const double position = 3723.5;
  const struct {
    int format;
    const char *text;
  } formats[] = {
      {TIME_HMS, "1:02:03.500"},      {TIME_HMSF, "1:02:03:12"},   {TIME_SAMPLES, "178728000"},
      {TIME_SAMPLES_HEX, "0aa72c40"}, {TIME_FRAMES, "093087"},     {TIME_FEET_FRAMES, "05817-15"},
      {TIME_H_MM_SS, "1:02:03"},      {TIME_HH_MM_SS, "01:02:03"}, {TIME_SECONDS, "3723.500"},
  };
  for (const auto &f : formats) {
    session->time_format = f.format;
    std::string text = locked([&] {
      gui->mainclock->update(position);
      return std::string(gui->mainclock->get_text());
    });
    EXPECT_EQ(text, f.text) << "format " << f.format;
  }
  // A timecode offset of one hour shows position 0 as one hour.
  session->time_format = TIME_HMS;
  session->timecode_offset[3] = 1;
  std::string text = locked([&] {
    gui->mainclock->set_frame_offset((double)session->get_frame_offset() / session->frame_rate);
    gui->mainclock->update(0);
    return std::string(gui->mainclock->get_text());
  });
  EXPECT_EQ(text, "1:00:00.000");
}

// The controller's own engine, made as at start-up, behind the main
// window's transport: playback through the session's audio device moves
// the insertion point, and stop ends it where it is.
class ControllerPlayback : public vztest::AudioPlayback {
 protected:
  explicit ControllerPlayback(const char *device = "vz_transport") : AudioPlayback(device) {}
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    AudioPlayback::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project.edl.session->frame_rate = 25;
    mwindow.init_playback();
    engine = mwindow.cwindow_engine();
    ASSERT_TRUE(engine);
  }
  void TearDown() override {
    // Deleting the engine stops it; the tracker needs the window.
    if (engine) mwindow.delete_playback();
    AudioPlayback::TearDown();
  }
  // Presses play until playback started: a press made before the window
  // is mapped is lost.
  bool press_play() {
    for (int attempt = 0; attempt < 3; attempt++) {
      click(gui->mbuttons->transport->forward_play);
      if (vztest::wait_until(
              [&] { return engine->get_playing_back() || engine->get_tracking_position() > 0; },
              3000))
        return true;
    }
    return false;
  }
  double cursor() {
    return locked([&] { return project.edl.local_session->get_selectionstart(1); });
  }
  std::string clock() {
    return locked([&] { return std::string(gui->mainclock->get_text()); });
  }
  std::string clock_at(double position) {
    char text[64];
    MainClock::text(&mwindow, position, 0, text);
    return text;
  }
  PlaybackEngine *engine = nullptr;
};

TEST_F(ControllerPlayback, PlayMovesTheCursorToWherePlaybackEnded) {
  tone(0.5);
  show_and_run();
  ASSERT_EQ(gui->mbuttons->transport->engine, engine);
  ASSERT_TRUE(press_play());
  // The file device keeps no time: the 2 s are over at once.
  ASSERT_TRUE(vztest::wait_until(
      [&] { return engine->get_playing_back() == 0 && engine->get_tracking_position() > 1.9; },
      20000))
      << engine->get_tracking_position();
  double end = engine->get_tracking_position();
  EXPECT_NEAR(end, 2.0, 0.05);
  // The tracker's last update leaves the cursor and the clock there.
  EXPECT_TRUE(vztest::wait_until([&] { return fabs(cursor() - end) < 1e-9; }))
      << cursor() << " " << end;
  EXPECT_EQ(clock(), clock_at(end));
  EXPECT_FALSE(locked([&] { return gui->cursor->playing_back; }));
  // The tone went to the configured device.
  std::string stat;
  vztest::run_command("sox " + vztest::shell_quote(vztest::alsa_file().played) +
                          " -n stat 2>&1 | grep 'Maximum amplitude'",
                      &stat);
  size_t colon = stat.find(':');
  ASSERT_NE(colon, std::string::npos) << stat;
  EXPECT_NEAR(atof(stat.c_str() + colon + 1), 0.5, 0.001) << stat;
}

class PacedPlayback : public ControllerPlayback {
 protected:
  PacedPlayback() : ControllerPlayback("vz_paced") {}
};

TEST_F(PacedPlayback, StopEndsPlaybackWhereItIs) {
  tone(0.5, 1, 10);
  show_and_run();
  // Stereo 16-bit samples at 48 kHz: real time.
  vztest::Pacer pacer(48000 * 2 * 2);
  ASSERT_TRUE(press_play());
  // While it plays the cursor follows and stays shown.
  ASSERT_TRUE(vztest::wait_until([&] { return cursor() > 0.5; }, 10000)) << cursor();
  EXPECT_TRUE(engine->get_playing_back());
  EXPECT_TRUE(locked([&] { return gui->cursor->playing_back; }));
  // Commands that act where playback is (a label toggled) read it there.
  double playing = -1;
  EXPECT_EQ(mwindow.edit_playing_position(playing), 1);
  EXPECT_GT(playing, 0.4);
  click(gui->mbuttons->transport->stop_button);
  ASSERT_TRUE(vztest::wait_until([&] { return engine->get_playing_back() == 0; }, 5000));
  double stopped = engine->get_tracking_position();
  EXPECT_GT(stopped, 0.5);
  EXPECT_LT(stopped, 5.0);
  // The redraw after the stop steps one frame back from there.
  EXPECT_TRUE(vztest::wait_until([&] { return fabs(cursor() - stopped) <= 0.041; }))
      << cursor() << " " << stopped;
  EXPECT_FALSE(locked([&] { return gui->cursor->playing_back; }));
  EXPECT_EQ(mwindow.edit_playing_position(playing), 0);
  // Nothing more is played: once the pipe has drained (64 KiB at most,
  // a third of a second), what was written stays put, about as much as
  // had been played.
  usleep(500000);
  long played = pacer.total;
  usleep(300000);
  EXPECT_EQ(pacer.total, played);
  EXPECT_LT(played, (stopped + 1.0) * 48000 * 2 * 2);
}

// The program itself: its transport plays the loaded file through the
// audio device its settings name.
TEST(ProgramPlayback, PlayKeyPlaysTheLoadedFileThroughTheSettingsDevice) {
  VZ_REQUIRE_PROGRAM("sox");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::AlsaFile &alsa = vztest::alsa_file();
  unlink(alsa.played.c_str());
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  std::string wav = home.file("tone.wav");
  ASSERT_EQ(0, vztest::run_command("sox -D -n -r 48000 -c 2 -b 16 " + vztest::shell_quote(wav) +
                                   " synth 1 sine 440 vol 0.25 2>/dev/null"));
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("AUDIO_OUT_DRIVER_0", AUDIO_ALSA);
    settings.update("ALSA_OUT_DEVICE", "vz_transport");
    settings.update("USE_TIPWINDOW", 0);
    ASSERT_EQ(0, settings.save());
  }
  pid_t pid = progdriver::start_program({wav}, home.path(), server.display());
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv", 60);
  ASSERT_TRUE(window);
  // The loaded file's backup marks the end of the start-up.
  std::string backup;
  for (int i = 0; i < 600 && !vztest::read_file(home.file(".razoz/backup.xml"), backup); i++)
    usleep(50000);
  // Space is the play key; pressed again until the device got the tone.
  std::string stat;
  for (int attempt = 0; attempt < 5 && stat.find("Maximum amplitude") == std::string::npos;
       attempt++) {
    ASSERT_EQ(0,
              vztest::run_command("DISPLAY=" + server.display() + " xdotool mousemove --window " +
                                  std::to_string(window) + " 400 300 sleep 0.2 key space"));
    for (int i = 0; i < 40 && stat.find("Maximum amplitude") == std::string::npos; i++) {
      usleep(100000);
      stat.clear();
      vztest::run_command(
          "sox " + vztest::shell_quote(alsa.played) + " -n stat 2>&1 | grep 'Maximum amplitude'",
          &stat);
    }
  }
  // The file is there from the first fragment on, which may still be the
  // device's silence: its peak is read again until the tone has reached it.
  vztest::wait_until(
      [&] {
        size_t at = stat.find(':');
        if (at != std::string::npos && atof(stat.c_str() + at + 1) > 0.2) return true;
        stat.clear();
        vztest::run_command(
            "sox " + vztest::shell_quote(alsa.played) + " -n stat 2>&1 | grep 'Maximum amplitude'",
            &stat);
        return false;
      },
      20000);
  size_t colon = stat.find(':');
  EXPECT_NE(colon, std::string::npos) << stat;
  if (colon != std::string::npos) EXPECT_NEAR(atof(stat.c_str() + colon + 1), 0.25, 0.001) << stat;
  // Quitting, the changes dropped, ends it cleanly.
  progdriver::send_close(display, window);
  Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
  ASSERT_TRUE(question);
  int x, y;
  Window child;
  XTranslateCoordinates(display, question, DefaultRootWindow(display), 30, 30, &x, &y, &child);
  ASSERT_EQ(0,
            vztest::run_command("DISPLAY=" + server.display() + " xdotool mousemove " +
                                std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 key n"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  XCloseDisplay(display);
}

}  // namespace
