// The preferences window inside a main window: Apply hands the working
// settings to the program and refreshes the compositor only when playback
// would change, the OpenGL size warning, the page number kept between
// openings, a second opening raising the window, and OK writing the
// settings file while Cancel leaves it as it was.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include <algorithm>

#include "editor/devices/playbackconfig.h"
#include "editor/engine/transportque.h"
#include "editor/model/preferences.h"
#include "editor/preferences/playbackprefs.h"
#include "editor/preferences/prefswidgets.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/preferences/prefs_fixture.h"

namespace {

using vztest::PrefsFrame;

TEST_F(PrefsFrame, TheSettingsMenuOpensTheWindowOnce) {
  ASSERT_TRUE(mwindow.preferences_thread) << "the menu made no preferences thread";
  // The thread the menu made is the one the render engine reaches.
  PreferencesThread *menu_thread = mwindow.preferences_thread;
  menu_thread->open_window();
  ASSERT_NE(vztest::wait_for_window(server, "Vizavuv: Preferences"), "");
  ASSERT_TRUE(vztest::wait_until([&] { return menu_thread->thread_running != 0; }, 20000));
  PreferencesWindow *first = menu_thread->window;
  // A second choice raises the open window instead of making another.
  menu_thread->open_window();
  EXPECT_EQ(menu_thread->window, first);
  std::string out;
  server.run("xdotool search --name 'Vizavuv: Preferences'", &out);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  menu_thread->window->lock_window("test");
  menu_thread->window->set_done(1);
  menu_thread->window->unlock_window();
  EXPECT_TRUE(vztest::wait_until([&] { return !menu_thread->window; }, 20000));
}

TEST_F(PrefsFrame, AFragmentChangeSendsOneRefreshAndASecondApplyNone) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  PlaybackPrefs *playback = dynamic_cast<PlaybackPrefs *>(page());
  ASSERT_TRUE(playback);
  // Choosing "65536" in the buffer menu.
  in_window([&] { playback->fragment->get_item(5)->handle_event(); });
  EXPECT_STREQ(playback->fragment->get_text(), "65536");
  EXPECT_NE(project.edl.session->playback_config->audio_config->fragment_size, 65536);
  click(thread->window->apply);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->refreshes_sent > 0; }, 10000));
  EXPECT_EQ(project.edl.session->playback_config->audio_config->fragment_size, 65536);
  EXPECT_EQ(thread->refreshes_sent, 1);
  EXPECT_EQ(engine.queued(), TRANSPORT_CURRENT_FRAME);
  EXPECT_EQ(engine.que->command.change_type, CHANGE_ALL);
  // The slot is taken; a second Apply without changes sends nothing.
  engine.que->command.reset();
  in_window([&] { thread->window->apply->handle_event(); });
  EXPECT_EQ(thread->refreshes_sent, 1);
  EXPECT_EQ(engine.queued(), TRANSPORT_CHANGE);
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, SettingsThatPlaybackDoesNotReadSendNoRefresh) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  PlaybackPrefs *playback = dynamic_cast<PlaybackPrefs *>(page());
  ASSERT_TRUE(playback);
  int follows = project.edl.session->view_follows_playback;
  in_window([&] {
    GX_Toggle *box = vztest::toggle(playback, "View follows playback");
    ASSERT_TRUE(box);
    box->set_value(!follows);
    box->handle_event();
    playback->timecode[0]->update("1:30");
    playback->timecode[0]->handle_event();
    // An offset change below a thousandth of a second counts as none.
    playback->audio_offset->update("0.0004");
    playback->audio_offset->handle_event();
    thread->window->apply->handle_event();
  });
  EXPECT_EQ(project.edl.session->view_follows_playback, !follows);
  // The leading number of "1:30" goes into the hours.
  EXPECT_EQ(project.edl.session->timecode_offset[3], 1);
  EXPECT_EQ(thread->refreshes_sent, 0);
  EXPECT_EQ(engine.queued(), TRANSPORT_CHANGE);
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, TheOpenGLDriverWarnsOfSizesNotMultiplesOfFour) {
  struct Case {
    int w, h;
    bool warned;
  } cases[] = {{722, 480, true}, {720, 480, false}, {720, 482, true}};
  const std::string warning =
      "This project's dimensions are not multiples of 4 so\nit can't be "
      "rendered by OpenGL.";
  for (const Case &c : cases) {
    project.edl.session->output_w = c.w;
    project.edl.session->output_h = c.h;
    ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
    thread->edl->session->playback_config->video_config->driver = PLAYBACK_X11_GL;
    testing::internal::CaptureStdout();
    in_window([&] { thread->window->apply->handle_event(); });
    ASSERT_TRUE(close(0));
    std::string printed = testing::internal::GetCapturedStdout();
    // Apply and OK each warn.
    size_t first = printed.find(warning);
    EXPECT_EQ(first != std::string::npos, c.warned) << c.w << "x" << c.h << ": " << printed;
    if (c.warned) EXPECT_NE(printed.find(warning, first + 1), std::string::npos);
  }
}

TEST_F(PrefsFrame, ThePageShownLastOpensNext) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  click(thread->window->buttons[PREFERENCES_INTERFACE]);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->current_dialog == PREFERENCES_INTERFACE; }));
  ASSERT_TRUE(close(1));
  EXPECT_EQ(settings->get("DEFAULTPREF", -1), PREFERENCES_INTERFACE);
  thread->open_window();
  ASSERT_TRUE(vztest::wait_until([&] { return thread->window && thread->thread_running; }, 20000));
  EXPECT_EQ(thread->current_dialog, PREFERENCES_INTERFACE);
  EXPECT_TRUE(dynamic_cast<PreferencesDialog *>(page()));
  ASSERT_TRUE(close(1));
  // A number no page has opens no page; a page button recovers.
  ASSERT_TRUE(open(9));
  EXPECT_EQ(page(), nullptr);
  click(thread->window->buttons[PREFERENCES_ABOUT]);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->current_dialog == PREFERENCES_ABOUT; }));
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, CancelDropsTheWorkingCopiesAndOKSavesThem) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  in_window([&] {
    GX_Toggle *box = vztest::toggle(page(), "Use software for positioning information");
    ASSERT_TRUE(box);
    box->set_value(1);
    box->handle_event();
  });
  ASSERT_TRUE(close(1));
  EXPECT_EQ(project.edl.session->playback_software_position, 0);
  std::string file;
  // Cancel writes no settings file.
  EXPECT_FALSE(vztest::read_file(rc, file));
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  in_window([&] {
    GX_Toggle *box = vztest::toggle(page(), "Use software for positioning information");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->get_value(), 0);
    box->set_value(1);
    box->handle_event();
  });
  ASSERT_TRUE(close(0));
  EXPECT_EQ(project.edl.session->playback_software_position, 1);
  ASSERT_TRUE(vztest::read_file(rc, file));
  EXPECT_NE(file.find("PLAYBACK_SOFTWARE_POSITION 1\n"), std::string::npos) << file;
}

}  // namespace

namespace {

TEST(PlaybackSettings, TheBufferAndOffsetKeysHaveThePagesDefaults) {
  // A fresh settings file gives the page's defaults, and the settings
  // write both keys back.
  GX_Hash empty;
  AudioOutConfig config(0);
  config.fragment_size = 1;
  config.audio_offset = 3;
  GX_Hash fresh;
  AudioOutConfig defaults(0);
  defaults.load_defaults(&fresh);
  EXPECT_EQ(defaults.fragment_size, 16384);
  EXPECT_EQ(defaults.audio_offset, 0);
  config.fragment_size = 65536;
  config.audio_offset = -1.5;
  config.save_defaults(&empty);
  EXPECT_EQ(empty.get("FRAGMENT_SIZE", 0), 65536);
  EXPECT_EQ(empty.get("AUDIO_OFFSET", 0.0f), -1.5f);
  AudioOutConfig loaded(0);
  loaded.load_defaults(&empty);
  EXPECT_EQ(loaded.fragment_size, 65536);
  EXPECT_EQ(loaded.audio_offset, -1.5f);
}

TEST_F(PrefsFrame, TheAchievedFrameRateFollowsPlaybackOnThePlaybackPageOnly) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  PlaybackPrefs *playback = dynamic_cast<PlaybackPrefs *>(page());
  ASSERT_TRUE(playback);
  // Nothing was measured yet.
  EXPECT_STREQ(playback->framerate_title->get_text(), "-1.0000");
  project.edl.session->actual_frame_rate = 23.5;
  thread->update_framerate();
  EXPECT_STREQ(playback->framerate_title->get_text(), "23.5000");
  in_window([&] { thread->window->set_current_dialog(PREFERENCES_ABOUT); });
  project.edl.session->actual_frame_rate = 12;
  thread->update_framerate();
  EXPECT_EQ(thread->edl->session->actual_frame_rate, 23.5);
  ASSERT_TRUE(close(1));
}

}  // namespace
