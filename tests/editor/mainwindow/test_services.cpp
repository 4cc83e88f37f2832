// The controller's services on a project: the report of effects and
// transitions that are not installed, the loop boundaries, and the title
// of the main window that follows the project's file name.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/atrack.h"
#include "editor/model/edits.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Runs the controller's services on projects built in memory, with MWindow holding borrowed
// pointers to objects on each test's stack. The first test scans a private LADSPA folder into
// plugindb and then compares the printed report for a project mixing known, unknown and wrongly
// typed effects. The second moves the loop through toggling and a selection. The last needs an X
// server, because it reads the title from a real window. Pointers to the project and the session
// are cleared before MWindow is destroyed.
TEST(MWindowServices, MissingEffectsAreReportedOncePerPlugin) {
  const char *amp = "/usr/lib/ladspa/amp.so";
  if (access(amp, R_OK)) GTEST_SKIP() << "no " << amp;
  vztest::TempDir ladspa;
  ASSERT_EQ(symlink(amp, ladspa.file("amp.so").c_str()), 0);
  // The variable has to be set before init_plugins(), which scans this folder. It is unset
  // afterwards so that later tests in the same process do not scan it too.
  setenv("LADSPA_PATH", ladspa.path().c_str(), 1);
  GX_Hash empty;
  Preferences preferences;
  preferences.load_defaults(&empty);
  MWindow mwindow;
  mwindow.preferences = &preferences;
  testing::internal::CaptureStderr();
  mwindow.init_plugins();
  testing::internal::GetCapturedStderr();
  unsetenv("LADSPA_PATH");
  // Debian's amp.so holds two plug-ins: both are listed with its path.
  PluginServer *installed = nullptr;
  int from_amp = 0;
  for (int i = 0; i < mwindow.plugindb->total; i++) {
    PluginServer *server = mwindow.plugindb->values[i];
    // The path may be null, so it is tested before a std::string is built from it.
    if (server->path && std::string(server->path).find("amp.so") != std::string::npos) {
      from_amp++;
      // The first audio plug-in found lends its title to both tracks below: a match on the audio
      // track, a type mismatch on the video track.
      if (!installed && server->audio) installed = server;
    }
  }
  EXPECT_GE(from_amp, 2);
  ASSERT_TRUE(installed);

  vztest::TopEDL project;
  Track *track = project.edl.tracks->add_audio_track(0, nullptr);
  track->insert_effect(installed->title, nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  track->insert_effect("Not Installed", nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  // A video track does not find an audio effect of the same title.
  Track *video = project.edl.tracks->add_video_track(0, nullptr);
  video->insert_effect(installed->title, nullptr, nullptr, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  testing::internal::CaptureStdout();
  mwindow.test_plugins(&project.edl, "/p/project.xml");
  std::string out = testing::internal::GetCapturedStdout();
  std::string missing =
      "The effect 'Not Installed' in file '/p/project.xml' is not part of your "
      "installation of Vizavuv.\nThe project won't be rendered as it was "
      "meant and Vizavuv might crash.\n";
  std::string wrong_type = std::string("The effect '") + installed->title +
                           "' in file '/p/project.xml' is not part of your "
                           "installation of Vizavuv.\nThe project won't be "
                           "rendered as it was meant and Vizavuv might crash.\n";
  // The whole output is compared, so the installed effect on the audio track must print nothing,
  // and the audio track's message must come before the video track's.
  EXPECT_EQ(out, missing + wrong_type);
}

TEST(MWindowServices, LoopFollowsTheSelectionOrTheWholeProject) {
  vztest::TopEDL project;
  MWindow mwindow;
  mwindow.edl = &project.edl;
  LocalSession *local = project.edl.local_session;
  // -1 is a mark no real boundary has: if it is still there after the toggle, nothing was written.
  local->loop_start = local->loop_end = -1;
  // Off: toggling turns it on and takes the (empty) project's range, which
  // is empty too, so nothing is set.
  mwindow.toggle_loop_playback();
  EXPECT_EQ(local->loop_playback, 1);
  EXPECT_EQ(local->loop_start, -1);
  local->set_selectionstart(2.0);
  local->set_selectionend(5.0);
  mwindow.set_loop_boundaries();
  EXPECT_EQ(local->loop_start, 2.0);
  EXPECT_EQ(local->loop_end, 5.0);
  mwindow.toggle_loop_playback();
  EXPECT_EQ(local->loop_playback, 0);
  // mwindow is destroyed before project, so the borrowed pointer is taken back while both still
  // exist.
  mwindow.edl = nullptr;
}

}  // namespace

namespace {

TEST(MWindowServices, TitleFollowsTheProjectFileName) {
  vztest::XvfbServer server;
  if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", server.display().c_str(), 1);
  MWindow mwindow;
  MainSession session(&mwindow);
  session.default_window_positions(1024, 768, 0, 0, 0, 0);
  mwindow.session = &session;
  mwindow.gui = new MWindowGUI(&mwindow);
  EXPECT_STREQ(mwindow.gui->get_title(), "Vizavuv: Program");
  struct Case {
    const char *path;
    const char *title;
  } cases[] = {{"/home/a/film.xml", "Vizavuv: film.xml"},
               {"relative.xml", "Vizavuv: relative.xml"},
               {"", "Vizavuv"}};
  // Only the last part of the path reaches the title, while the session keeps the path whole. The
  // empty name leaves the bare program name, without a colon.
  for (const Case &c : cases) {
    mwindow.set_filename(c.path);
    EXPECT_EQ(session.filename, c.path);
    EXPECT_STREQ(mwindow.gui->get_title(), c.title);
  }
  delete mwindow.gui;
  mwindow.gui = nullptr;
  // session was declared after mwindow and is destroyed first, so the pointer would dangle while
  // mwindow is being destroyed.
  mwindow.session = nullptr;
}

}  // namespace
