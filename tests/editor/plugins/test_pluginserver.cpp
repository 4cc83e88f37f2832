// Loading plug-in files: the scan of the plug-in directory, the flags and
// titles the entry points report, masters and the instances copied from
// them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/preferences.h"
#include "editor/model/atrack.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginclient.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/plugins/plugins_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::Master;
using vztest::plugin_path;

// The loader's own words for a file it refuses.
std::string loader_error(const std::string &path) {
  // RTLD_NOW resolves every symbol at once, so a file with unresolved functions is refused here
  // and not at a later call.
  void *handle = dlopen(path.c_str(), RTLD_NOW);
  if (handle) {
    dlclose(handle);
    return "";
  }
  // Has to follow the failed dlopen directly, as another dl call could replace the message. The
  // returned string is a copy of the loader's text.
  return dlerror();
}

std::vector<std::string> titles(ArrayList<PluginServer *> &list) {
  std::vector<std::string> result;
  // Keeps the list's order, so comparing the result checks the sorting as well as the contents.
  for (int i = 0; i < list.total; i++) result.push_back(list.values[i]->title);
  return result;
}

// The program's start-up scan with the preferences read from the
// environment.
struct Scan {
  Scan() {
    // With nothing saved in the table, load_defaults falls back to its defaults and the
    // environment, not to a user's settings.
    GX_Hash empty;
    preferences.load_defaults(&empty);
    mwindow.preferences = &preferences;
  }
  // Captures both streams around the scan alone, since refused files are reported on either one
  // and the tests compare the texts.
  void run() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    mwindow.init_plugins();
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  // Declared before the main window, which keeps a pointer to it, so it is destroyed later.
  Preferences preferences;
  MWindow mwindow;
  std::string out, err;
};

TEST(PluginScan, KeepsPluginsAndDropsOtherFilesWithTheirMessages) {
  // A value inherited from the shell would add that directory's plug-ins to the list.
  unsetenv("LADSPA_PATH");
  Scan scan;
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // directory begins with the test's own. Without it the scan could be reading installed plug-ins.
  ASSERT_EQ(std::string(scan.preferences.global_plugin_dir)
                .rfind(vztest::plugin_dir(), 0),
            0u);
  scan.run();

  EXPECT_EQ(titles(*scan.mwindow.plugindb),
            (std::vector<std::string>{"Bare", "Crossfade", "Downmix", "Gain",
                                      "Pass Through"}));
  // A file that loads but lacks the entry point is reported on stderr; one the loader refuses is
  // reported on stdout.
  EXPECT_EQ(scan.err, "PluginServer::open_plugin: new_plugin undefined in " +
                          plugin_path("noentry") + "\n");
  // Asked of the loader itself, because the wording belongs to the C library and may differ
  // between systems.
  std::string refused = loader_error(plugin_path("notes"));
  ASSERT_NE(refused, "");
  EXPECT_EQ(scan.out, "PluginServer::open_plugin: " + refused + "\n");
  // Masters stay closed, with their paths.
  for (int i = 0; i < scan.mwindow.plugindb->total; i++) {
    PluginServer *server = scan.mwindow.plugindb->values[i];
    EXPECT_EQ(server->plugin_open, 0) << server->title;
    EXPECT_EQ(server->client, nullptr) << server->title;
    EXPECT_EQ(access(server->path, R_OK), 0) << server->path;
  }
}

TEST(PluginScan, ReadsEachLadspaDirectoryAfterThePluginDirectory) {
  vztest::TempDir extra;
  std::string data;
  ASSERT_TRUE(vztest::read_file(plugin_path("gain"), data));
  ASSERT_TRUE(vztest::write_file(extra.file("copy.so"), data));
  ASSERT_TRUE(vztest::write_file(extra.file("copy.plugin"),
                                 data));  // not "*.so": not listed
  std::string missing = extra.file("missing");
  // The leading, doubled and trailing colons make empty entries, which have to be skipped, and the
  // missing directory must not keep the one after it from being read.
  setenv("LADSPA_PATH", ("::" + missing + "::" + extra.path() + ":").c_str(),
         1);
  Scan scan;
  scan.run();
  // The environment is shared by the whole test process, so the setting is removed as soon as the
  // scan is over.
  unsetenv("LADSPA_PATH");

  EXPECT_EQ(titles(*scan.mwindow.plugindb),
            (std::vector<std::string>{"Bare", "Crossfade", "Downmix", "Gain",
                                      "Pass Through", "Gain"}));
  // The copy carries the same title as the original, so only its path and its place at the end
  // tell the two apart.
  EXPECT_STREQ(scan.mwindow.plugindb->values[5]->path,
               extra.file("copy.so").c_str());
  // Searched for, not compared whole, because stderr also holds the message about the file without
  // an entry point.
  EXPECT_NE(scan.err.find("MWindow::init_plugins: couldn't open " + missing +
                          " directory\n"),
            std::string::npos)
      << scan.err;
}

TEST(PluginServer, FlagsAndTitlesComeFromTheEntryPoints) {
  struct Case {
    const char *name, *title;
    int realtime, multichannel, audio, video, uses_gui, transition, icon;
  } cases[] = {
      {"passthrough", "Pass Through", 1, 0, 0, 1, 1, 0, 1},
      {"gain", "Gain", 1, 0, 1, 0, 1, 0, 0},
      {"downmix", "Downmix", 1, 1, 1, 0, 0, 0, 0},
      {"crossfade", "Crossfade", 1, 0, 1, 0, 0, 1, 0},
      // Nothing but a title: a windowed, non-realtime client of no kind.
      {"bare", "Bare", 0, 0, 0, 0, 1, 0, 0},
  };
  for (auto &c : cases) {
    Master master(c.name);
    PluginServer &s = master.server;
    ASSERT_EQ(master.result, PLUGINSERVER_OK) << c.name;
    // Closed again, the master still answers.
    EXPECT_EQ(s.plugin_open, 0);
    EXPECT_STREQ(s.title, c.title);
    EXPECT_EQ(std::string(s.path), plugin_path(c.name));
    // Collected into one vector so that a failure prints all flags together; the last three are 0
    // for every test plug-in.
    std::vector<int> flags = {s.realtime, s.multichannel, s.audio,
                              s.video,    s.uses_gui,     s.transition,
                              s.fileio,   s.synthesis,    s.theme};
    EXPECT_EQ(flags,
              (std::vector<int>{c.realtime, c.multichannel, c.audio, c.video,
                                c.uses_gui, c.transition, 0, 0, 0}))
        << c.name;
    EXPECT_EQ(s.picon != nullptr, c.icon != 0) << c.name;
    // Guards the width check, since a plug-in without an icon leaves the pointer null and EXPECT
    // does not stop the test.
    if (s.picon) {
      EXPECT_EQ(s.picon->get_w(), 4);
    }
    EXPECT_EQ(s.close_plugin(), 0);  // a second close is harmless
    EXPECT_STREQ(s.title, c.title);
  }
}

TEST(PluginServer, BareClientIsKeptButListedByNoQuery) {
  Scan scan;
  unsetenv("LADSPA_PATH");
  scan.run();
  // The program's queries ask for audio or video plug-ins; together they
  // list all but the bare client once, sorted.
  ArrayList<PluginServer *> listed;
  // Four queries add to one list: audio and video in turn, each with and without transitions. A
  // realtime value of -1 accepts either kind. The result is sorted as a whole, so Crossfade comes
  // first although its query runs last.
  for (int audio = 0; audio < 2; audio++)
    for (int transition = 0; transition < 2; transition++)
      scan.mwindow.create_plugindb(audio, !audio, -1, transition, 0, listed);
  EXPECT_EQ(titles(listed), (std::vector<std::string>{"Crossfade", "Downmix",
                                                      "Gain", "Pass Through"}));
  struct Case {
    int audio, video, realtime, transition;
    std::vector<std::string> titles;
  } cases[] = {
      {1, 0, 1, 0, {"Downmix", "Gain"}},
      {1, 0, 1, 1, {"Crossfade"}},
      {1, 0, 0, 0, {}},
      {0, 1, -1, 0, {"Pass Through"}},
      {0, 1, -1, 1, {}},
  };
  for (auto &c : cases) {
    ArrayList<PluginServer *> query;
    scan.mwindow.create_plugindb(c.audio, c.video, c.realtime, c.transition, 0,
                                 query);
    EXPECT_EQ(titles(query), c.titles)
        << c.audio << c.video << c.realtime << c.transition;
  }
  // The title matches regardless of case, and index 3 is Gain in the sorted scan.
  EXPECT_EQ(scan.mwindow.scan_plugindb("gAIN", 0),
            scan.mwindow.plugindb->values[3]);
  // Fails because of the kind asked for and not the spelling: 1 rules out the audio plug-in that 0
  // just found.
  EXPECT_EQ(scan.mwindow.scan_plugindb("gain", 1), nullptr);
  EXPECT_EQ(scan.mwindow.scan_plugindb("Bare", 0), nullptr);
}

TEST(PluginServer, InstanceReusesTheMastersLoadedFile) {
  // A master loaded from a copy that is gone by the time the instance opens.
  vztest::TempDir dir;
  std::string data;
  ASSERT_TRUE(vztest::read_file(plugin_path("crossfade"), data));
  std::string path = dir.file("crossfade.plugin");
  ASSERT_TRUE(vztest::write_file(path, data));
  PluginServer master(path.c_str());
  ASSERT_EQ(master.open_plugin(1, nullptr, nullptr, nullptr, -1),
            PLUGINSERVER_OK);
  master.close_plugin();
  // With the file gone, opening the instance can succeed only through the library the master still
  // holds after its close.
  ASSERT_EQ(unlink(path.c_str()), 0);

  PluginServer instance(master);
  EXPECT_EQ(instance.transition, 0);  // not copied: known once opened
  EXPECT_EQ(instance.audio, 1);
  EXPECT_EQ(instance.picon, nullptr);
  ASSERT_EQ(instance.open_plugin(0, nullptr, nullptr, nullptr, -1),
            PLUGINSERVER_OK);
  EXPECT_EQ(instance.transition, 1);
  // The same handle, not a second load, so closing a master must leave the library in place for
  // its instances.
  EXPECT_EQ(instance.library, master.library);
  EXPECT_NE(instance.client, nullptr);
  PluginClient *client = instance.client;
  // Opening again must keep the client, or pointers to it held elsewhere would dangle.
  EXPECT_EQ(instance.open_plugin(0, nullptr, nullptr, nullptr, -1),
            PLUGINSERVER_OK);
  EXPECT_EQ(instance.client, client);  // a second open does nothing
  EXPECT_EQ(instance.picon, nullptr);  // only masters make the icon
}

TEST(PluginServer, FilesThatDoNotLoadFailQuietlyWhenTheyArePrograms) {
  struct Case {
    std::string path;
    bool printed;
  } cases[] = {
      {"/bin/true", false},  // a program: no message
      {plugin_path("notes"), true},
      {plugin_path("absent"), true},
  };
  for (auto &c : cases) {
    // Skips only the program where a system lacks it; the absent plug-in is meant to be missing
    // and must still be tried.
    if (access(c.path.c_str(), R_OK) && c.path == "/bin/true") continue;
    PluginServer server(c.path.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(server.open_plugin(1, nullptr, nullptr, nullptr, -1),
              PLUGINSERVER_NOT_RECOGNIZED);
    std::string out = testing::internal::GetCapturedStdout();
    // Only whether something was printed is checked, since the text comes from the loader.
    EXPECT_EQ(!out.empty(), c.printed) << c.path << ": " << out;
    EXPECT_STREQ(server.title,
                 c.path.c_str());  // a failed load is named by its path
    EXPECT_EQ(server.library, nullptr);
  }
}

TEST(PluginServer, LadspaLibraryAsksForAnIndex) {
  const char *path = "/usr/lib/ladspa/amp.so";
  if (access(path, R_OK)) GTEST_SKIP() << "no " << path;
  // No index (-1) and one the library does not serve (1000) get the same answer, which tells the
  // caller that this is a LADSPA library to be opened again by index.
  for (int index : {-1, 1000}) {
    PluginServer server(path);
    EXPECT_EQ(server.open_plugin(1, nullptr, nullptr, nullptr, index),
              PLUGINSERVER_IS_LAD)
        << index;
    EXPECT_EQ(server.is_lad, 1);
    EXPECT_EQ(server.library, nullptr);  // unloaded again
    EXPECT_EQ(server.plugin_open, 0);
  }
}

TEST(PluginServer, DisplayTitleAndWindowStatusFollowTheEffect) {
  vztest::TopEDL project;
  Track *track = project.edl.tracks->add_audio_track(0, nullptr);
  snprintf(track->title, sizeof(track->title), "Audio 1");
  Plugin *effect = track->insert_effect("Gain", nullptr, nullptr, nullptr, 0,
                                        1.0, PLUGIN_TYPE_EFFECT);
  Master master("gain");
  // Not opened yet, so it knows no effect and its display title is the plug-in's name alone.
  PluginServer instance(master.server);
  char title[PLUGINCLIENT_STRING_SIZE];
  instance.generate_display_title(title);
  EXPECT_STREQ(title, "Gain");
  EXPECT_EQ(instance.get_gui_status(), GUI_OFF);

  ASSERT_EQ(instance.open_plugin(0, nullptr, &project.edl, effect, -1), 0);
  instance.generate_display_title(title);
  EXPECT_STREQ(title, "Audio 1: Gain");
  EXPECT_EQ(instance.get_gui_status(), GUI_OFF);
  // Set straight on the effect with no call to the instance: the status is read from the effect
  // each time it is asked for.
  effect->show = 1;
  EXPECT_EQ(instance.get_gui_status(), GUI_ON);
  instance.close_plugin();  // the instance no longer serves the effect
  EXPECT_EQ(instance.get_gui_status(), GUI_OFF);
}

TEST(PluginServer, RatesFallBackWithTheirMessages) {
  Master master("passthrough");
  PluginServer instance(master.server);
  EXPECT_EQ(instance.get_framerate(), 0);  // closed
  ASSERT_EQ(instance.open_plugin(0, nullptr, nullptr, nullptr, -1), 0);
  struct Case {
    // Wraps calls of different return types so that one table can hold them; the theme query is
    // turned into 1 or 0 for whether a theme was returned.
    std::function<double()> query;
    double value;
    const char *message;
  } cases[] = {
      {[&] { return instance.get_project_framerate(); }, 1.0,
       "PluginServer::get_project_framerate mwindow and edl are NULL.\n"},
      {[&] { return (double)instance.get_project_samplerate(); }, 1,
       "PluginServer::get_project_samplerate mwindow and edl are NULL.\n"},
      {[&] { return (double)instance.get_samplerate(); }, 1,
       "PluginServer::get_samplerate audio and mwindow == NULL\n"},
      {[&] { return instance.get_theme() ? 1.0 : 0.0; }, 0,
       "PluginServer::get_theme mwindow not set\n"},
  };
  for (auto &c : cases) {
    testing::internal::CaptureStdout();
    // The query runs here, between the start and end of the capture, and not when the table is
    // built.
    EXPECT_EQ(c.query(), c.value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  // A video plug-in answers its own output rate; the main window's project
  // gives the rest.
  vztest::TopEDL project;
  MWindow mwindow;
  mwindow.edl = &project.edl;
  instance.set_mwindow(&mwindow);
  // Stays at 1 even though the project now runs at 10: attaching a main window does not change the
  // rate the client already has.
  EXPECT_EQ(instance.get_framerate(),
            1.0);  // the client's, made without an EDL
  EXPECT_EQ(instance.get_project_framerate(), 10);
  EXPECT_EQ(instance.get_samplerate(), 48000);
}

}  // namespace
