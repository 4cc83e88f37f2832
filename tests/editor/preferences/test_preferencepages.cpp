// The pages of the preferences window: the driver forms show the fields of
// the chosen driver only, the ALSA device list is the one the ALSA tools
// give, the render-farm node table follows its rules, background rendering
// switches on Apply, typed values are bounded as the pages say, index files
// are deleted by name only, and the About page shows what the libraries
// report.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>

#include "base/gxsignals.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/channeledit.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/preferences.h"
#include "editor/preferences/aboutprefs.h"
#include "editor/preferences/adeviceprefs.h"
#include "editor/preferences/interfaceprefs.h"
#include "editor/preferences/performanceprefs.h"
#include "editor/preferences/playbackprefs.h"
#include "editor/preferences/prefschannelpicker.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/preferences/recordprefs.h"
#include "editor/preferences/vdeviceprefs.h"
#include "movcore/quicktime.h"
#include "mpegstream/libpgst.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/preferences/prefs_fixture.h"
#include "toolkit/gxlistboxitem.h"

namespace {

using vztest::PrefsFrame;

void type(GX_TextBox *box, const char *text) {
  box->update(text);
  box->handle_event();
}
void type(GX_TumbleTextBox *box, const char *text) {
  box->update(text);
  box->handle_event();
}

// What a driver form shows: its titles and check boxes, in order.
template <class Form>
std::vector<std::string> shown(Form *form) {
  std::vector<std::string> texts;
  for (GX_WindowBase *w : form->widgets) {
    if (GX_Title *t = dynamic_cast<GX_Title *>(w)) texts.push_back(t->get_text());
    if (GX_Toggle *t = dynamic_cast<GX_Toggle *>(w)) texts.push_back(t->caption);
  }
  return texts;
}

// Chooses the entry for DRIVER in a driver menu.
template <class Menu>
bool choose(Menu *menu, int driver) {
  for (int i = 0; i < menu->total_items(); i++) {
    auto *audio_item = dynamic_cast<ADriverItem *>(menu->get_item(i));
    auto *video_item = dynamic_cast<VDriverItem *>(menu->get_item(i));
    if ((audio_item && audio_item->driver == driver) ||
        (video_item && video_item->driver == driver)) {
      menu->get_item(i)->handle_event();
      return true;
    }
  }
  return false;
}

using Names = std::vector<std::string>;

TEST_F(PrefsFrame, DriverFormsShowTheFieldsOfTheChosenDriverOnly) {
  struct Case {
    int page;
    int video;
    int driver;
    Names fields;
  } cases[] = {
      {PREFERENCES_PLAYBACK, 0, AUDIO_ALSA, {"Device:", "Bits:", "Stop playback locks up."}},
      {PREFERENCES_RECORD, 0, AUDIO_ALSA, {"Device:", "Bits:"}},
      {PREFERENCES_PLAYBACK, 0, AUDIO_OSS, {"Device path:", "Bits:"}},
      {PREFERENCES_PLAYBACK, 0, AUDIO_IEC61883, {"Port:", "Channel:"}},
      {PREFERENCES_RECORD, 0, AUDIO_IEC61883, {"Port:", "Channel:"}},
      {PREFERENCES_PLAYBACK, 0, AUDIO_1394, {"Device Path:", "Port:", "Channel:", "Syt Offset:"}},
      {PREFERENCES_RECORD, 0, AUDIO_DV1394, {"Device Path:", "Port:", "Channel:"}},
      {PREFERENCES_PLAYBACK, 0, AUDIO_DVB, {}},
      {PREFERENCES_PLAYBACK, 1, PLAYBACK_BUZ, {"Device path:", "Swap fields", "Output channel:"}},
      {PREFERENCES_RECORD, 1, CAPTURE_BUZ, {"Device path:"}},
      {PREFERENCES_PLAYBACK, 1, PLAYBACK_X11_GL, {"Display for compositor:"}},
      {PREFERENCES_PLAYBACK, 1, PLAYBACK_X11, {"Display for compositor:"}},
      {PREFERENCES_PLAYBACK, 1, PLAYBACK_IEC61883, {"Port:", "Channel:"}},
      {PREFERENCES_RECORD, 1, CAPTURE_DVB, {"Host:", "Port:", "Adaptor:"}},
      {PREFERENCES_RECORD, 1, CAPTURE_SCREEN, {"Display:"}},
  };
  for (int page : {PREFERENCES_PLAYBACK, PREFERENCES_RECORD}) {
    ASSERT_TRUE(open(page));
    for (const Case &c : cases) {
      if (c.page != page) continue;
      SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.driver));
      in_window([&] {
        if (page == PREFERENCES_PLAYBACK) {
          PlaybackPrefs *p = dynamic_cast<PlaybackPrefs *>(this->page());
          if (c.video) {
            ASSERT_TRUE(choose(p->video_device->menu, c.driver));
            EXPECT_EQ(shown(p->video_device), c.fields);
            // The Buz output channel is chosen with a channel picker.
            EXPECT_EQ(p->video_device->channel_picker != nullptr, c.driver == PLAYBACK_BUZ);
            EXPECT_EQ(thread->edl->session->playback_config->video_config->driver, c.driver);
          } else {
            ASSERT_TRUE(choose(p->audio_device->menu, c.driver));
            EXPECT_EQ(shown(p->audio_device), c.fields);
            EXPECT_EQ(thread->edl->session->playback_config->audio_config->driver, c.driver);
          }
        } else {
          RecordPrefs *p = dynamic_cast<RecordPrefs *>(this->page());
          if (c.video) {
            ASSERT_TRUE(choose(p->video_in_device->menu, c.driver));
            EXPECT_EQ(shown(p->video_in_device), c.fields);
          } else {
            ASSERT_TRUE(choose(p->audio_in_device->menu, c.driver));
            EXPECT_EQ(shown(p->audio_in_device), c.fields);
          }
        }
      });
    }
    ASSERT_TRUE(close(1));
  }
}

// The Buz form closes its channel editor when the driver changes, under the
// window's lock, while the editor, just ended with OK, needs that lock to
// show its list in the picker: the form lets the lock go meanwhile, and the
// edited list is kept.
TEST_F(PrefsFrame, ADriverChangeClosesAChannelEditorThatEndedWithOK) {
  ASSERT_TRUE(open(PREFERENCES_PLAYBACK));
  PlaybackPrefs *p = nullptr;
  ChannelEditThread *editor = nullptr;
  in_window([&] {
    p = dynamic_cast<PlaybackPrefs *>(page());
    ASSERT_TRUE(choose(p->video_device->menu, PLAYBACK_BUZ));
    ASSERT_TRUE(p->video_device->channel_picker);
    editor = p->video_device->channel_picker->channel_button->thread;
    editor->start_editor();
  });
  // The editor's window is made before its thread starts.
  ASSERT_TRUE(editor && editor->window);
  ChannelEditWindow *window = editor->window;
  window->lock_window("test");
  Channel *added = new Channel;
  snprintf(added->title, sizeof(added->title), "%s", "Added");
  editor->new_channels->append(added);
  window->unlock_window();

  // The lock table tells when the editor waits for the window's lock.
  static GX_Signals *signals = new GX_Signals;
  signals->initialize();
  auto editor_waits = [] {
    testing::internal::CaptureStdout();
    GX_Signals::dump_locks();
    return testing::internal::GetCapturedStdout().find(
               "Vizavuv: Preferences ChannelEditThread::run \n") != std::string::npos;
  };
  // The user's OK in the editor reaches it while the window's loop is busy
  // with a click on the driver menu.
  std::atomic<bool> changed{false};
  bool waited = false;
  std::thread user([&] {
    in_window([&] {
      window->set_done(0);
      waited = vztest::wait_until(editor_waits, 20000);
      choose(p->video_device->menu, PLAYBACK_X11);
    });
    changed = true;
  });
  if (!vztest::wait_until([&] { return changed.load(); }, 60000)) {
    // Both sides wait for each other: nothing can end the test otherwise.
    ADD_FAILURE() << "the driver form and the channel editor wait for each other";
    fflush(stdout);
    _exit(1);
  }
  user.join();
  ASSERT_TRUE(waited) << "the editor that ended with OK never asked for the window's lock";
  // The picker went with its editor.
  in_window([&] { EXPECT_EQ(p->video_device->channel_picker, nullptr); });
  ChannelDB *db = mwindow.channeldb_buz;
  ASSERT_GT(db->size(), 0);
  EXPECT_STREQ(db->get(db->size() - 1)->title, "Added");
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, AStoredDriverTheMenuDoesNotOfferStillShowsItsFields) {
  project.edl.session->aconfig_in->driver = AUDIO_ESOUND;
  ASSERT_TRUE(open(PREFERENCES_RECORD));
  RecordPrefs *p = dynamic_cast<RecordPrefs *>(page());
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->audio_in_device->menu->get_text(), "ESound");
  EXPECT_EQ(shown(p->audio_in_device), (Names{"Server:", "Port:"}));
  // A number box stores the leading number of what is typed, 0 without one.
  in_window([&] {
    PrefsTextBox *port = nullptr;
    for (GX_WindowBase *w : p->audio_in_device->widgets)
      if (auto *b = dynamic_cast<PrefsTextBox *>(w)) port = b;
    ASSERT_TRUE(port);
    type(port, "4711x");
    EXPECT_EQ(thread->edl->session->aconfig_in->esound_in_port, 4711);
    type(port, "abc");
    EXPECT_EQ(thread->edl->session->aconfig_in->esound_in_port, 0);
  });
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, ADVCaptureDriverFitsTheRecordingFormat) {
  Asset *format = project.edl.session->recording_format;
  format->format = FILE_WAV;
  snprintf(format->vcodec, sizeof(format->vcodec), "%s", "yuv2");
  ASSERT_TRUE(open(PREFERENCES_RECORD));
  Asset *working = thread->edl->session->recording_format;
  // Building the page leaves the format as it was.
  EXPECT_EQ(working->format, FILE_WAV);
  in_window([&] {
    RecordPrefs *p = dynamic_cast<RecordPrefs *>(page());
    ASSERT_TRUE(choose(p->video_in_device->menu, CAPTURE_DV1394));
    EXPECT_EQ(working->format, FILE_MOV);
    EXPECT_STREQ(working->vcodec, "dvsd");
    // Built again with the DV driver, the page changes nothing.
    working->format = FILE_WAV;
    thread->window->set_current_dialog(PREFERENCES_PLAYBACK);
    thread->window->set_current_dialog(PREFERENCES_RECORD);
    EXPECT_EQ(working->format, FILE_WAV);
  });
  ASSERT_TRUE(close(1));
  EXPECT_EQ(format->format, FILE_WAV);
}

// The names the ALSA tool lists: its lines that do not start with a blank.
Names tool_names(const std::string &tool) {
  std::string out;
  if (vztest::run_command(tool + " -L 2>/dev/null", &out) != 0) return {"(failed)"};
  Names names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') names.push_back(line);
  return names;
}

TEST_F(PrefsFrame, TheALSADeviceListIsTheOneTheALSAToolsGive) {
  VZ_REQUIRE_PROGRAM("aplay");
  VZ_REQUIRE_PROGRAM("arecord");
  struct Case {
    int page;
    const char *tool;
  } cases[] = {{PREFERENCES_PLAYBACK, "aplay"}, {PREFERENCES_RECORD, "arecord"}};
  for (const Case &c : cases) {
    Names expected = tool_names(c.tool);
    ASSERT_TRUE(open(c.page));
    ADevicePrefs *form = c.page == PREFERENCES_PLAYBACK
                             ? dynamic_cast<PlaybackPrefs *>(page())->audio_device
                             : dynamic_cast<RecordPrefs *>(page())->audio_in_device;
    in_window([&] { ASSERT_TRUE(choose(form->menu, AUDIO_ALSA)); });
    Names listed;
    for (int i = 0; i < form->alsa_names.total; i++)
      listed.push_back(form->alsa_names.values[i]->get_text());
    EXPECT_EQ(listed, expected) << c.tool;
    // The stored name shows whether or not it is listed.
    EXPECT_STREQ(form->alsa_device->get_text(), "default");
    ASSERT_TRUE(close(1));
  }
}

struct Node {
  std::string host;
  int port, enabled;
  float rate;
  bool operator==(const Node &o) const {
    return host == o.host && port == o.port && enabled == o.enabled && rate == o.rate;
  }
};
std::ostream &operator<<(std::ostream &out, const Node &n) {
  return out << n.host << ":" << n.port << (n.enabled ? " on " : " off ") << n.rate;
}
std::vector<Node> nodes_of(Preferences *p) {
  std::vector<Node> nodes;
  for (int i = 0; i < p->renderfarm_nodes.total; i++)
    nodes.push_back({p->renderfarm_nodes.values[i], p->renderfarm_ports.values[i],
                     p->renderfarm_enabled.values[i], p->renderfarm_rate.values[i]});
  return nodes;
}

TEST_F(PrefsFrame, TheNodeTableFollowsItsRules) {
  preferences.delete_nodes();
  preferences.add_node("b", 401, 1, 2.5);
  preferences.add_node("a", 402, 1, 1.5);
  preferences.add_node("c", 403, 0, 3.5);
  preferences.local_rate = 7;
  ASSERT_TRUE(open(PREFERENCES_PERFORMANCE));
  PerformancePrefs *p = dynamic_cast<PerformancePrefs *>(page());
  ASSERT_TRUE(p);
  Preferences *working = thread->preferences;
  in_window([&] {
    EXPECT_EQ(p->nodes[0].total, 3);
    EXPECT_STREQ(p->nodes[0].values[2]->get_text(), " ");
    EXPECT_STREQ(p->nodes[3].values[0]->get_text(), "2.500");
    p->sort_nodes();
    EXPECT_EQ(nodes_of(working),
              (std::vector<Node>{{"a", 402, 1, 1.5}, {"b", 401, 1, 2.5}, {"c", 403, 0, 3.5}}));
    EXPECT_STREQ(p->nodes[1].values[0]->get_text(), "a");
    // Add Node with an empty host adds nothing but resets the rates.
    p->add_node();
    EXPECT_EQ(nodes_of(working),
              (std::vector<Node>{{"a", 402, 1, 0}, {"b", 401, 1, 0}, {"c", 403, 0, 0}}));
    EXPECT_EQ(working->local_rate, 0);
    type(p->edit_node, "d");
    type(p->edit_port, "500");
    p->add_node();
    EXPECT_EQ(nodes_of(working).back(), (Node{"d", 500, 1, 0}));
    EXPECT_EQ(p->hot_node, -1);
    // Apply Changes and Delete Node need a chosen row.
    p->replace_node();
    p->delete_node();
    EXPECT_EQ(nodes_of(working).size(), 4u);
  });
  // Clicking a host name chooses the row; clicking the "On" column of a
  // row also turns it on or off.
  int row_h = 0;
  in_window([&] { row_h = p->node_list->get_item_h(p->nodes[1].values[0]); });
  ASSERT_GT(row_h, 0);
  int first_row_y = 0;
  in_window([&] { first_row_y = p->node_list->get_item_y(p->nodes[1].values[0]) + row_h / 2; });
  click(p->node_list, 80, first_row_y + row_h);
  ASSERT_TRUE(vztest::wait_until([&] { return p->hot_node == 1; }, 10000));
  in_window([&] {
    EXPECT_STREQ(p->edit_node->get_text(), "b");
    EXPECT_STREQ(p->edit_port->get_text(), "401");
    EXPECT_EQ(working->renderfarm_enabled.values[1], 1);
  });
  click(p->node_list, 10, first_row_y + 2 * row_h);
  ASSERT_TRUE(vztest::wait_until([&] { return p->hot_node == 2; }, 10000));
  ASSERT_TRUE(
      vztest::wait_until([&] { return working->renderfarm_enabled.values[2] == 1; }, 10000));
  in_window([&] {
    EXPECT_STREQ(p->nodes[0].values[2]->get_text(), "X");
    // Apply Changes takes the host box and the default port.
    type(p->edit_node, "e");
    p->replace_node();
    EXPECT_EQ(nodes_of(working)[2], (Node{"e", 500, 1, 0}));
    EXPECT_EQ(p->hot_node, 2);
    p->delete_node();
    EXPECT_EQ(nodes_of(working).size(), 3u);
    EXPECT_EQ(p->hot_node, -1);
    // A second Delete Node with the host box still filled does nothing.
    p->delete_node();
    EXPECT_EQ(nodes_of(working).size(), 3u);
  });
  // The running table changes on OK only.
  EXPECT_EQ(nodes_of(&preferences).size(), 3u);
  EXPECT_EQ(nodes_of(&preferences)[0].host, "b");
  ASSERT_TRUE(close(0));
  EXPECT_EQ(nodes_of(&preferences),
            (std::vector<Node>{{"a", 402, 1, 0}, {"b", 401, 1, 0}, {"d", 500, 1, 0}}));
}

TEST_F(PrefsFrame, BackgroundRenderingSwitchesOnApply) {
  preferences.use_brender = 0;
  ASSERT_TRUE(open(PREFERENCES_PERFORMANCE));
  GX_Toggle *box = nullptr;
  in_window([&] { box = vztest::toggle(page(), "Use background rendering"); });
  ASSERT_TRUE(box);
  click(box, 8);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->preferences->use_brender == 1; }, 10000));
  EXPECT_EQ(thread->redraw_overlays, 1);
  EXPECT_EQ(thread->redraw_times, 1);
  EXPECT_EQ(preferences.use_brender, 0);
  in_window([&] { thread->window->apply->handle_event(); });
  EXPECT_EQ(preferences.use_brender, 1);
  click(box, 8);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->preferences->use_brender == 0; }, 10000));
  in_window([&] { thread->window->apply->handle_event(); });
  EXPECT_EQ(preferences.use_brender, 0);
  ASSERT_TRUE(close(1));
}

TEST_F(PrefsFrame, TypedValuesAreBoundedAsThePagesSay) {
  ASSERT_TRUE(open(PREFERENCES_PERFORMANCE));
  PerformancePrefs *perf = dynamic_cast<PerformancePrefs *>(page());
  in_window([&] {
    type(perf->cache_size, "512");
    EXPECT_EQ(thread->preferences->cache_size, 536870912);
    type(perf->cache_size, "0");
    EXPECT_EQ(thread->preferences->cache_size, 1048576);
    type(perf->cache_size, "-3");
    EXPECT_EQ(thread->preferences->cache_size, 1048576);
    // A node's port is 1..65535: more is the highest, shown so; a box
    // emptied to type anew keeps the port it had.
    type(perf->edit_port, "106500");
    EXPECT_EQ(thread->preferences->renderfarm_port, 65535);
    EXPECT_STREQ(perf->edit_port->get_text(), "65535");
    type(perf->edit_port, "");
    EXPECT_EQ(thread->preferences->renderfarm_port, 65535);
    type(perf->edit_port, "0");
    EXPECT_EQ(thread->preferences->renderfarm_port, 65535);
    type(perf->edit_port, "8080");
    EXPECT_EQ(thread->preferences->renderfarm_port, 8080);
    thread->window->set_current_dialog(PREFERENCES_INTERFACE);
  });
  InterfacePrefs *iface = dynamic_cast<InterfacePrefs *>(page());
  ASSERT_TRUE(iface);
  EDLSession *s = thread->edl->session;
  in_window([&] {
    type(iface->frames_per_foot, "0.5");
    EXPECT_EQ(s->frames_per_foot, 1);
    type(iface->index_size, "1000");
    EXPECT_EQ(thread->preferences->index_size, 64000);
    type(iface->index_count, "0");
    EXPECT_EQ(thread->preferences->index_count, 1);
    struct {
      const char *caption;
      int format;
    } formats[] = {{"Use Frames", 4}, {"Use Seconds", 8}, {"Use Hex Samples", 3}};
    for (auto f : formats) {
      GX_Toggle *radio = vztest::toggle(iface, f.caption);
      ASSERT_TRUE(radio);
      radio->set_value(1);
      radio->handle_event();
      EXPECT_EQ(s->time_format, f.format);
      for (PrefsRadial *other : iface->time_formats)
        EXPECT_EQ(other->get_value(), other == radio) << other->caption;
    }
    EXPECT_EQ(thread->redraw_times, 1);
    EXPECT_EQ(thread->redraw_meters, 0);
    type(iface->min_db, "-60");
    EXPECT_EQ(s->min_meter_db, -60);
    EXPECT_EQ(thread->redraw_meters, 1);
  });
  ASSERT_TRUE(close(1));
}

TEST(DeleteAllIndexes, OnlyIndexFilesOfTheDirectoryGo) {
  vztest::TempDir dir;
  std::string inside = dir.file("indexes"), outside = dir.file("a.idx");
  ASSERT_EQ(mkdir(inside.c_str(), 0755), 0);
  for (const char *name : {"a.idx", "b.toc", "c.IDX", "d.txt", "e.idx.bak"})
    ASSERT_TRUE(vztest::write_file(inside + "/" + name, "x"));
  ASSERT_TRUE(vztest::write_file(outside, "x"));
  // Directories named like index files go only when they are empty.
  ASSERT_EQ(mkdir((inside + "/empty.idx").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((inside + "/full.toc").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(inside + "/full.toc/f.idx", "x"));
  testing::internal::CaptureStdout();
  // Without a trailing slash.
  EXPECT_EQ(DeleteAllIndexes::delete_indexes(inside.c_str()), 3);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("DeleteAllIndexes::run " + inside + "/a.idx\n"), std::string::npos)
      << printed;
  struct stat st;
  for (const char *gone : {"a.idx", "b.toc", "empty.idx"})
    EXPECT_NE(stat((inside + "/" + gone).c_str(), &st), 0) << gone;
  for (const char *kept : {"c.IDX", "d.txt", "e.idx.bak", "full.toc", "full.toc/f.idx"})
    EXPECT_EQ(stat((inside + "/" + kept).c_str(), &st), 0) << kept;
  EXPECT_EQ(stat(outside.c_str(), &st), 0);
  // A directory that cannot be listed deletes nothing.
  EXPECT_EQ(DeleteAllIndexes::delete_indexes(dir.file("missing").c_str()), 0);
}

TEST_F(PrefsFrame, DeletingIndexesAsksFirst) {
  std::string index_dir = dir.file("idx");
  ASSERT_EQ(mkdir(index_dir.c_str(), 0755), 0);
  snprintf(preferences.index_directory, sizeof(preferences.index_directory), "%s",
           index_dir.c_str());
  ASSERT_TRUE(open(PREFERENCES_INTERFACE));
  InterfacePrefs *iface = dynamic_cast<InterfacePrefs *>(page());
  ASSERT_TRUE(iface);
  struct stat st;
  for (const char *answer : {"Escape", "Return"}) {
    ASSERT_TRUE(vztest::write_file(index_dir + "/a.idx", "x"));
    click(iface->delete_indexes);
    std::string id = vztest::wait_for_window(server, "Vizavuv: Delete All Indexes");
    ASSERT_NE(id, "");
    testing::internal::CaptureStdout();
    ASSERT_EQ(server.run("xdotool mousemove --window " + id + " 200 100 key " + answer), 0);
    ASSERT_TRUE(vztest::wait_until([&] { return !iface->delete_indexes->running(); }, 10000));
    iface->delete_indexes->join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stat((index_dir + "/a.idx").c_str(), &st) == 0, answer[0] == 'E') << answer;
  }
  ASSERT_TRUE(close(1));
}

TEST(AboutPrefs, TheLibraryLinesAreWhatTheLibrariesReport) {
  char expected[256];
  snprintf(expected, sizeof(expected),
           "Movcore version %d.%d.%d (Internal ffmpeg)\nLibpgst version %d.%d.%d\n",
           quicktime_major(), quicktime_minor(), quicktime_release(), pgst_major(), pgst_minor(),
           pgst_release());
  EXPECT_EQ(AboutPrefs::versions_text(), expected);
  EXPECT_EQ(AboutPrefs::versions_text(),
            "Movcore version 2.3.0 (Internal ffmpeg)\nLibpgst version 1.8.0\n");
  EXPECT_EQ(AboutPrefs::title_text(), "Vizavuv 1.0 (a Morvane mockup with some experiments)");
  // The date command's form: weekday, month, day padded to two, time, zone,
  // year.
  EXPECT_TRUE(std::regex_match(AboutPrefs::build_date(),
                               std::regex("\nBuild date: [A-Z][a-z]{2} [A-Z][a-z]{2} [ "
                                          "123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                          "[A-Z+0-9-]+ [0-9]{4}")))
      << AboutPrefs::build_date();
}

}  // namespace
