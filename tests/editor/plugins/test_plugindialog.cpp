// The attach-effect dialog's choice and what applying it does to the
// project: a new effect over the selection, a changed effect, nothing
// without a choice; each change one undo step "attach effect".
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "editor/engine/transportque.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/plugins/plugindialog.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"
#include "tests/editor/plugins/ladspa_fixture.h"

namespace {

// The project of the edit-command tests with amp.so's mono amplifier as
// the one installed effect.
class PluginDialogApply : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_LADSPA("amp.so");
    master = new PluginServer(vztest::ladspa_library("amp.so").c_str());
    ASSERT_EQ(master->open_plugin(1, nullptr, nullptr, nullptr, 0),
              PLUGINSERVER_OK);
    // The controller's database owns it.
    project.mwindow.plugindb->append(master);
  }
  Plugin *first_plugin(Track *track, int set = 0) {
    if (set >= track->plugin_set.total) return nullptr;
    return (Plugin *)track->plugin_set.values[set]->first;
  }
  int count_sets(Track *track) { return track->plugin_set.total; }

  vztest::TempHome home;
  vztest::EditProject project{0};
  PluginServer *master = nullptr;
};

TEST_F(PluginDialogApply, NewEffectSpansTheSelectionInOneStep) {
  project.select(2.0, 5.0);
  PluginDialogThread thread(&project.mwindow);
  thread.track = project.audio1;
  snprintf(thread.plugin_title, sizeof(thread.plugin_title), "%s",
           "Mono Amplifier");
  thread.plugin_type = PLUGIN_TYPE_EFFECT;
  int before = project.steps();
  thread.apply();
  ASSERT_EQ(count_sets(project.audio1), 1);
  EXPECT_EQ(count_sets(project.audio2), 0);
  // The effect begins at the selection; the first piece of the set is the
  // silence before it.
  Plugin *plugin =
      project.audio1->get_current_plugin(3.0, 0, PLAY_FORWARD, 1, 0);
  ASSERT_TRUE(plugin);
  EXPECT_STREQ(plugin->title, "Mono Amplifier");
  EXPECT_EQ(plugin->plugin_type, PLUGIN_TYPE_EFFECT);
  EXPECT_EQ(plugin->startproject, 96000);
  EXPECT_EQ(plugin->length, 144000);
  EXPECT_EQ(project.steps(), before + 1);
  EXPECT_STREQ(project.last_step(), "attach effect");
  const auto &calls = project.mwindow.calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "backup"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "sync " + std::to_string(CHANGE_EDL)),
            calls.end());
}

TEST_F(PluginDialogApply, ChangeReplacesTheEffectAndNoChoiceChangesNothing) {
  SharedLocation none;
  Plugin *plugin =
      project.mwindow.insert_effect("Mono Amplifier", &none, project.audio1,
                                    nullptr, 0, 10, PLUGIN_TYPE_EFFECT);
  ASSERT_TRUE(plugin);
  std::string before_xml = project.xml();
  int before = project.steps();

  // Cancel or OK without a selection: the thread's choice stays none.
  PluginDialogThread thread(&project.mwindow);
  thread.track = project.audio1;
  thread.plugin = plugin;
  thread.plugin_type = PLUGIN_TYPE_NONE;
  thread.apply();
  EXPECT_EQ(project.xml(), before_xml);
  EXPECT_EQ(project.steps(), before);

  // Changed into the output of the second audio track: the same slot.
  thread.plugin_type = PLUGIN_TYPE_SHARED_TRACK;
  thread.shared_location =
      SharedLocation(project.edl->tracks->number_of(project.audio2), 0);
  thread.plugin_title[0] = 0;
  thread.apply();
  ASSERT_EQ(count_sets(project.audio1), 1);
  EXPECT_EQ(plugin->plugin_type, PLUGIN_TYPE_SHARED_TRACK);
  EXPECT_EQ(plugin->shared_location.module, 2);
  EXPECT_EQ(project.steps(), before + 1);
  EXPECT_STREQ(project.last_step(), "attach effect");

  // A plug-in detached while the dialog was open is not touched.
  project.audio1->detach_effect(plugin);
  std::string detached_xml = project.xml();
  thread.plugin_type = PLUGIN_TYPE_EFFECT;
  snprintf(thread.plugin_title, sizeof(thread.plugin_title), "%s",
           "Mono Amplifier");
  thread.apply();
  EXPECT_EQ(project.xml(), detached_xml);
}

// The dialog's lists without the theme's layout: the choice follows the
// one list with a selection, and rows outside a list choose nothing.
TEST(PluginDialogChoice, TheSelectedListDecidesAndRowsOutsideAreIgnored) {
  const char *display = getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  vztest::EditProject project(0);
  PluginDialogThread thread(&project.mwindow);
  PluginDialog dialog(&project.mwindow, &thread, "Vizavuv: Attach Effect", 0,
                      0);
  PluginServer gain("Gain", 1, 0, 0);
  dialog.plugindb.append(&gain);
  dialog.shared_effect_locations.append(new SharedLocation(1, 0));
  dialog.shared_track_locations.append(new SharedLocation(2, 0));
  struct Case {
    const char *name;
    PluginDialogList::Kind kind;
    int row;
    int type;
    int module;
  } cases[] = {
      {"new effect", PluginDialogList::NEW, 0, PLUGIN_TYPE_EFFECT, -1},
      {"shared effect", PluginDialogList::SHARED, 0, PLUGIN_TYPE_SHARED_EFFECT,
       1},
      {"shared track", PluginDialogList::MODULE, 0, PLUGIN_TYPE_SHARED_TRACK,
       2},
      {"row past the list", PluginDialogList::MODULE, 1, PLUGIN_TYPE_NONE, -1},
      {"negative row", PluginDialogList::NEW, -1, PLUGIN_TYPE_NONE, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every list had a row selected before: the new one clears the others.
    dialog.new_selection = dialog.shared_effect_selection =
        dialog.shared_track_selection = 0;
    thread.plugin_type = PLUGIN_TYPE_NONE;
    thread.shared_location = SharedLocation();
    thread.plugin_title[0] = 0;
    dialog.select_only(c.kind, c.row);
    EXPECT_EQ(dialog.new_selection,
              c.kind == PluginDialogList::NEW ? c.row : -1);
    EXPECT_EQ(dialog.shared_effect_selection,
              c.kind == PluginDialogList::SHARED ? c.row : -1);
    EXPECT_EQ(dialog.shared_track_selection,
              c.kind == PluginDialogList::MODULE ? c.row : -1);
    dialog.take_choice();
    EXPECT_EQ(thread.plugin_type, c.type);
    EXPECT_EQ(thread.shared_location.module, c.module);
    EXPECT_STREQ(thread.plugin_title,
                 c.type == PLUGIN_TYPE_EFFECT ? "Gain" : "");
  }
  dialog.plugindb.total = 0;
}

}  // namespace
