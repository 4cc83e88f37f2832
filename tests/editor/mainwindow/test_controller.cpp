// Controller services that keep windows in step with the project: open
// plug-in windows after the project changed under them, and the status
// bar's word on the time format.
#include <gtest/gtest.h>

#include <stdio.h>

#include "base/units.h"
#include "editor/mainwindow/statusbar.h"
#include "editor/model/atrack.h"
#include "editor/model/edlsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::MainFrame;

// Windows open for three effects; then one effect leaves the project (as
// an undo would take it), one becomes another effect, one stays.
TEST(ControllerServices, PluginWindowsCloseWhenTheirEffectGoesOrChanges) {
  vztest::TopEDL project;
  Track *track = project.edl.tracks->add_audio_track(0, nullptr);
  Plugin *plugins[3];
  const char *titles[] = {"Gain", "Delay", "Pan"};
  for (int i = 0; i < 3; i++)
    plugins[i] =
        track->insert_effect(titles[i], nullptr, nullptr, nullptr, i, 1.0, PLUGIN_TYPE_EFFECT);
  MWindow mwindow;
  mwindow.edl = &project.edl;
  for (int i = 0; i < 3; i++) {
    PluginServer *server = new PluginServer(titles[i], 1, 0, 0);
    server->plugin = plugins[i];
    server->plugin_id = plugins[i]->id;
    plugins[i]->show = 1;
    mwindow.plugin_guis->append(server);
  }
  // Nothing changed: every window stays.
  mwindow.update_plugin_states();
  ASSERT_EQ(mwindow.plugin_guis->total, 3);

  // The first effect is gone; its plug-in object no longer exists and must
  // not be touched. The second is now another effect.
  PluginSet *set = plugins[0]->plugin_set;
  set->remove(plugins[0]);
  snprintf(plugins[1]->title, sizeof(plugins[1]->title), "%s", "Reverb");
  mwindow.update_plugin_states();
  ASSERT_EQ(mwindow.plugin_guis->total, 1);
  EXPECT_EQ(mwindow.plugin_guis->values[0]->plugin, plugins[2]);
  EXPECT_EQ(plugins[1]->show, 0);
  EXPECT_EQ(plugins[2]->show, 1);
  mwindow.edl = nullptr;
}

// A change of the project reaches the compositor's engine: a stopped
// engine draws its frame again with it; a playing one takes new
// parameters into the copy it plays without stopping, and plays a project
// whose edits changed on with a new copy.
TEST(ControllerServices, ProjectChangesReachTheCompositorEngine) {
  struct Case {
    const char *what;
    int playing, change;
    // What the engine's slot holds afterwards, and whether the copy being
    // played has the change.
    int queued, queued_change, played_copy_changed;
  } cases[] = {
      {"stopped, parameters", 0, CHANGE_PARAMS, TRANSPORT_CURRENT_FRAME, CHANGE_PARAMS, 0},
      {"stopped, edits", 0, CHANGE_EDL, TRANSPORT_CURRENT_FRAME, CHANGE_EDL, 0},
      {"playing, parameters", 1, CHANGE_PARAMS, TRANSPORT_CHANGE, CHANGE_NONE, 1},
      {"playing, edits", 1, CHANGE_EDL, TRANSPORT_REVERSE, CHANGE_EDL, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vztest::TopEDL project;
    Track *track = project.edl.tracks->add_audio_track(0, nullptr);
    vztest::QueueEngine engine;
    engine.command->get_edl()->copy_all(&project.edl);
    engine.in_hand(c.playing ? TRANSPORT_REVERSE : TRANSPORT_STOP);
    engine.set_playing_back(c.playing);
    track->nudge = 480;
    MWindow mwindow;
    mwindow.edl = &project.edl;
    mwindow.compositor_engine = &engine;
    mwindow.sync_parameters(c.change);
    mwindow.compositor_engine = nullptr;
    mwindow.edl = nullptr;
    EXPECT_EQ(engine.queued(), c.queued);
    EXPECT_EQ(engine.que->command.change_type, c.queued_change);
    EXPECT_EQ(engine.command->get_edl()->tracks->first->nudge, c.played_copy_changed ? 480 : 0);
    // A new copy goes with a change of the edits.
    if (c.change == CHANGE_EDL) {
      Track *queued = engine.que->command.get_edl()->tracks->first;
      ASSERT_TRUE(queued);
      EXPECT_EQ(queued->nudge, 480);
    }
  }
}

TEST_F(MainFrame, TimeFormatChangesAreToldInTheStatusBar) {
  struct Case {
    int from;
    bool next;
    int to;
    const char *message;
  } cases[] = {
      {TIME_HMS, true, TIME_HMSF, "Using Hours:Minutes:Seconds:Frames."},
      {TIME_FEET_FRAMES, true, TIME_SECONDS, "Using Seconds."},
      {TIME_SECONDS, true, TIME_HMS, "Using Hours:Minutes:Seconds.xxx."},
      {TIME_HMS, false, TIME_SECONDS, "Using Seconds."},
      {TIME_SAMPLES, false, TIME_HMSF, "Using Hours:Minutes:Seconds:Frames."},
  };
  for (const Case &c : cases) {
    project.edl.session->time_format = c.from;
    if (c.next)
      mwindow.next_time_format();
    else
      mwindow.prev_time_format();
    EXPECT_EQ(project.edl.session->time_format, c.to);
    EXPECT_STREQ(gui->statusbar->status_text->get_text(), c.message);
  }
}

}  // namespace
