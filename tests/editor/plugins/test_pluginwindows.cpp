// The plug-in's parameters as keyframe text between the program and the
// plug-in: windows that read the keyframe at the cursor and store changes
// as undo steps, windows of removed effects closing, render-side data
// reaching the open window, and the one keyframe of a render-effect
// instance.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/atrack.h"
#include "editor/model/autoconf.h"
#include "editor/model/autos.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginclient.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/plugins/plugins_fixture.h"

namespace {

using vztest::Master;
using vztest::RampNode;

// The gain a keyframe's text holds, read as the program would read any
// XML; -1 without one.
double gain_of(const char *text) {
  FileXML xml;
  xml.read_from_string(text);
  while (!xml.read_tag())
    if (xml.tag.title_is("GAIN")) return xml.tag.get_property("VALUE", -1.0);
  return -1;
}

int steps(MainUndo &undo) {
  int count = 0;
  for (UndoStackItem *item = undo.undo_stack.first; item; item = item->next)
    count++;
  return count;
}

// A controller whose hand-over of changes to playback is recorded.
class RecordingMWindow : public MWindow {
 public:
  void sync_parameters(int change_type) override {
    changes.push_back(change_type);
  }
  void restart_brender() override { brender_restarts++; }
  void draw_overlays() override { overlay_draws++; }
  std::vector<int> changes;
  int brender_restarts = 0;
  int overlay_draws = 0;
};

// A project with a Gain effect on an audio track and a controller whose
// plug-in database holds the test plug-ins.
struct Session {
  Session() : undo(&project.edl) {
    GX_Hash empty;
    preferences.load_defaults(&empty);
    mwindow.preferences = &preferences;
    mwindow.edl = &project.edl;
    mwindow.undo = &undo;
    unsetenv("LADSPA_PATH");
    mwindow.init_plugins();
    track = project.edl.tracks->add_audio_track(0, nullptr);
    effect = track->insert_effect("Gain", nullptr, nullptr, nullptr, 0, 2.0,
                                  PLUGIN_TYPE_EFFECT);
    vztest::set_text(effect->keyframes->insert_auto(0),
                     "<GAIN VALUE=\"0.25\"></GAIN>");
    project.edl.session->auto_keyframes = 1;
  }
  PluginServer *window() {
    return mwindow.plugin_guis->total ? mwindow.plugin_guis->values[0]
                                      : nullptr;
  }
  vztest::TopEDL project;
  Preferences preferences;
  MainUndo undo;
  RecordingMWindow mwindow;
  ATrack *track;
  Plugin *effect;
};

TEST(PluginWindows,
     WindowReadsTheKeyframeAtTheCursorAndStoresChangesAsOneStep) {
  Session s;
  s.project.edl.session->auto_conf->plugins = 1;
  s.project.edl.local_session->set_selectionstart(1.0);
  s.project.edl.local_session->set_selectionend(1.0);
  s.mwindow.show_plugin(s.effect);
  PluginServer *window = s.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(s.effect->show, 1);
  EXPECT_EQ(window->client->get_source_position(),
            48000);  // the cursor in samples
  EXPECT_EQ(window->client->get_total_len(), 96000);

  // The window saves what it read at the cursor into a keyframe made there.
  window->client->send_configure_change();
  KeyFrame *stored = (KeyFrame *)s.effect->keyframes->last;
  ASSERT_EQ(stored->position, 48000);
  EXPECT_EQ(gain_of(stored->data), 0.25);
  ASSERT_NE(s.undo.undo_stack.last, nullptr);
  EXPECT_STREQ(s.undo.undo_stack.last->description, "tweek");
  EXPECT_EQ(s.mwindow.changes, std::vector<int>{CHANGE_PARAMS});
  EXPECT_EQ(s.mwindow.brender_restarts,
            0);  // audio leaves rendered video alone
  EXPECT_EQ(s.mwindow.overlay_draws, 1);

  // Another change from the same window merges into the same step.
  int recorded = steps(s.undo);
  window->client->send_configure_change();
  EXPECT_EQ(steps(s.undo), recorded);

  // The program changes the keyframe; the window follows, and stores what
  // it now shows at a new cursor.
  vztest::set_text(stored, "<GAIN VALUE=\"0.75\"></GAIN>");
  s.project.edl.local_session->set_selectionstart(1.5);
  s.project.edl.local_session->set_selectionend(1.5);
  s.mwindow.update_plugin_guis();
  window->client->send_configure_change();
  stored = (KeyFrame *)s.effect->keyframes->last;
  EXPECT_EQ(stored->position, 72000);
  EXPECT_EQ(gain_of(stored->data), 0.75);
}

TEST(PluginWindows, UpdateClosesTheWindowsOfEffectsAnEditRemoved) {
  Session s;
  Plugin *kept = s.track->insert_effect("Gain", nullptr, nullptr, nullptr, 3.0,
                                        1.0, PLUGIN_TYPE_EFFECT);
  s.mwindow.show_plugin(s.effect);
  s.mwindow.show_plugin(kept);
  ASSERT_EQ(s.mwindow.plugin_guis->total, 2);
  // The range of the first effect is cleared: its plug-in object is
  // deleted, and refreshing the windows must not reach it.
  s.project.edl.clear(0, 2.0, 1, 1);
  s.mwindow.update_plugin_guis();
  ASSERT_EQ(s.mwindow.plugin_guis->total, 1);
  EXPECT_EQ(s.window()->plugin, kept);
  EXPECT_EQ(kept->show, 1);
}

// A plug-in object made after another was deleted may take its address
// (the allocator gives freed blocks out again): the window of the deleted
// effect is not the new one's. Here the new effect at the old address is
// the same object given a new id, as a new object there would have.
TEST(PluginWindows, AWindowIsNotTakenForAnotherEffectAtItsEffectsAddress) {
  Session s;
  s.mwindow.show_plugin(s.effect);
  ASSERT_EQ(s.mwindow.plugin_guis->total, 1);
  PluginServer *old_window = s.window();
  s.effect->id = EDL::next_id();
  // showing the effect now at that address opens its own window
  s.mwindow.show_plugin(s.effect);
  ASSERT_EQ(s.mwindow.plugin_guis->total, 2);
  EXPECT_EQ(s.mwindow.plugin_guis->values[1]->plugin_id, s.effect->id);
  // and a refresh closes the old effect's window, not the new one's
  s.mwindow.update_plugin_guis();
  ASSERT_EQ(s.mwindow.plugin_guis->total, 1);
  EXPECT_NE(s.mwindow.plugin_guis->values[0], old_window);
  EXPECT_EQ(s.mwindow.plugin_guis->values[0]->plugin_id, s.effect->id);
}

TEST(PluginWindows, RenderSideDataReachesTheOpenWindowOfTheSameEffect) {
  Session s;
  RenderEngine engine(s.mwindow.plugindb, &s.mwindow);
  AttachmentPoint point(&engine, s.effect);
  PluginServer render(*s.mwindow.scan_plugindb("Gain", 0));
  render.set_attachmentpoint(&point);
  ASSERT_EQ(render.open_plugin(0, &s.preferences, &s.project.edl, s.effect, -1),
            0);
  RampNode node(1);  // samples 1, 2, 3, 4 at position 0
  render.append_node(&node);
  render.init_realtime(0, 1, 4);
  std::vector<double> samples(4);
  double *buffers[] = {samples.data()};

  EXPECT_EQ(render.gui_open(), 0);
  render.process_buffer(buffers, 0, 4, 48000, 96000,
                        PLAY_FORWARD);  // no window: dropped

  s.mwindow.show_plugin(s.effect);
  PluginServer *window = s.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(render.gui_open(), 1);
  EXPECT_EQ(render.client->get_gui_status(), GUI_ON);
  render.process_buffer(buffers, 0, 4, 48000, 96000, PLAY_FORWARD);
  EXPECT_STREQ(window->client->gui_string, "peak 1");  // 4 samples at 0.25

  // The user closes the window: the instance goes, the effect is no longer
  // shown, and data sent later is dropped.
  window->client->client_side_close();
  EXPECT_EQ(s.mwindow.plugin_guis->total, 0);
  EXPECT_EQ(s.effect->show, 0);
  EXPECT_EQ(render.gui_open(), 0);
  render.process_buffer(buffers, 0, 4, 48000, 96000, PLAY_FORWARD);
}

TEST(PluginWindows, RenderEffectInstanceUsesItsOneKeyframeEverywhere) {
  Master master("gain");
  PluginServer instance(master.server);
  KeyFrame keyframe;
  vztest::set_text(&keyframe, "<GAIN VALUE=\"3\">");
  instance.set_keyframe(&keyframe);
  ASSERT_EQ(instance.open_plugin(0, nullptr, nullptr, nullptr, -1), 0);
  for (int64_t position : {0LL, 1LL, 1000000000LL}) {
    EXPECT_EQ(instance.get_prev_keyframe(position), &keyframe);
    EXPECT_EQ(instance.get_next_keyframe(position), &keyframe);
  }
  RampNode node(1);
  instance.append_node(&node);
  instance.init_realtime(0, 1, 2);
  double samples[2];
  double *buffers[] = {samples};
  instance.process_buffer(buffers, 5000, 2, 48000, 2, PLAY_FORWARD);
  EXPECT_EQ(samples[0], 3 * 5001);

  // Without a main window the change is stored, with no undo step to make.
  vztest::set_text(&keyframe, "");
  EXPECT_EQ(instance.client->send_configure_change(), 0);
  EXPECT_EQ(gain_of(keyframe.data), 3);
}

TEST(PluginWindows, NewEffectStartsWithThePluginsDefaults) {
  Session s;
  Plugin *effect = s.mwindow.insert_effect("gain", nullptr, s.track, nullptr, 0,
                                           1.0, PLUGIN_TYPE_EFFECT);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(gain_of(((KeyFrame *)effect->keyframes->default_keyframe)->data),
            1);
  // An effect the database does not know keeps an empty default.
  Plugin *unknown = s.mwindow.insert_effect(
      "Unknown", nullptr, s.track, nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);
  ASSERT_NE(unknown, nullptr);
  EXPECT_STREQ(((KeyFrame *)unknown->keyframes->default_keyframe)->data, "");
}

TEST(PluginWindows, WindowsOpenOnlyForPluginsThatHaveOne) {
  Session s;
  Plugin *downmix = s.track->insert_effect("Downmix", nullptr, nullptr, nullptr,
                                           0, 1.0, PLUGIN_TYPE_EFFECT);
  s.mwindow.show_plugin(downmix);  // no window of its own
  EXPECT_EQ(s.mwindow.plugin_guis->total, 0);
  EXPECT_EQ(downmix->show, 0);
  s.mwindow.show_plugin(s.effect);
  s.mwindow.show_plugin(s.effect);  // raised, not opened twice
  EXPECT_EQ(s.mwindow.plugin_guis->total, 1);
  EXPECT_EQ(s.mwindow.plugin_gui_open(s.effect), 1);
  EXPECT_EQ(s.mwindow.plugin_gui_open(downmix), 0);
}

}  // namespace
