// User preferences: defaults, channel layouts, the render-farm node table
// and the processor count.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/preferences.h"
#include "tests/support/testsupport.h"
#include "editor/model/preferencesfields.h"
#include "tests/editor/model/settings_fixture.h"

namespace {

// The row for N channels is at index N - 1 and only its first N entries are meaningful. CHANNELS
// must be at least 1.
std::vector<int> layout(Preferences &p, int channels) {
  return std::vector<int>(p.channel_positions[channels - 1],
                          p.channel_positions[channels - 1] + channels);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value removes the variable. The old value is copied into a string because the pointer
  // from getenv() may no longer be valid after setenv().
  ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    // Kept apart from the text so that a variable that was unset can be told from one that was set
    // to nothing.
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back the earlier state, removing the variable if it did not exist before. Objects for the
  // same variable in one scope unwind correctly, since the last one made is destroyed first.
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_;
};

TEST(Preferences, DefaultsWithoutKeys) {
  // A plugin directory set in the environment of the test run would otherwise replace the built-in
  // path expected below.
  ScopedEnv plugins("GLOBAL_PLUGIN_DIR", nullptr);
  Preferences p;
  GX_Hash empty;
  p.load_defaults(&empty);
  EXPECT_EQ(p.cache_size, 10485760);
  EXPECT_EQ(p.index_size, 3145728);
  EXPECT_EQ(p.index_count, 100);
  EXPECT_EQ(p.renderfarm_port, 400);
  EXPECT_EQ(p.renderfarm_job_count, 20);
  EXPECT_EQ(p.renderfarm_preroll, 0.5);
  EXPECT_STREQ(p.theme, "Z.I.Z.");
  EXPECT_STREQ(p.global_plugin_dir, "/usr/lib/vizavuv");
  EXPECT_EQ(p.use_thumbnails, 1);
  EXPECT_EQ(p.use_tipwindow, 1);
  EXPECT_EQ(p.brender_fragment, 1);
  EXPECT_EQ(p.renderfarm_nodes.total, 0);
  EXPECT_EQ(p.brender_asset->format, FILE_JPEG_LIST);
  EXPECT_EQ(p.brender_asset->jpeg_quality, 80);
  EXPECT_EQ(p.brender_asset->video_data, 1);
  EXPECT_EQ(p.brender_asset->audio_data, 0);

  ScopedEnv other("GLOBAL_PLUGIN_DIR", "/opt/plugins");
  // The same object is loaded again, which shows that the environment is read on each load and not
  // only at construction.
  p.load_defaults(&empty);
  EXPECT_STREQ(p.global_plugin_dir, "/opt/plugins");
}

// Background renders default to the per-user directory, and the path stays
// a setting.
TEST(Preferences, BackgroundRenderPathIsPerUser) {
  vztest::TempDir home;
  // HOME has to be changed before the object is created: the paths are checked straight after the
  // constructor, without a load in between.
  ScopedEnv env("HOME", home.path().c_str());
  Preferences p;
  EXPECT_EQ(std::string(p.brender_asset->path), home.path() + "/.razoz/brender");
  EXPECT_EQ(std::string(p.index_directory), home.path() + "/.razoz/");

  // A path stored in the defaults replaces the one derived from HOME, and saving writes that path
  // back.
  GX_Hash defaults;
  defaults.update("BRENDER_PATH", "/scratch/me/brender");
  p.load_defaults(&defaults);
  EXPECT_STREQ(p.brender_asset->path, "/scratch/me/brender");
  GX_Hash saved;
  p.save_defaults(&saved);
  char path[1024] = "";
  saved.get("BRENDER_PATH", path);
  EXPECT_STREQ(path, "/scratch/me/brender");
}

TEST(Preferences, LoadedValuesAreBounded) {
  // Each case sets one key and expects the other value at its default. A cache of 1000 is raised
  // to 1048576, while 20000000 is above that floor and stays; job counts of 0 and -4 both become
  // 1.
  struct Case {
    const char *key;
    const char *value;
    int64_t cache;
    int jobs;
  } cases[] = {
      {"CACHE_SIZE", "1000", 1048576, 20},
      {"CACHE_SIZE", "20000000", 20000000, 20},
      {"RENDERFARM_JOBS_COUNT", "0", 10485760, 1},
      {"RENDERFARM_JOBS_COUNT", "-4", 10485760, 1},
  };
  for (auto &c : cases) {
    // A new object for each case keeps a value loaded earlier from reaching the next one.
    Preferences p;
    GX_Hash defaults;
    defaults.update(c.key, c.value);
    p.load_defaults(&defaults);
    EXPECT_EQ(p.cache_size, c.cache) << c.key << " " << c.value;
    EXPECT_EQ(p.renderfarm_job_count, c.jobs) << c.key << " " << c.value;
  }
}

TEST(Preferences, ChannelLayouts) {
  Preferences p;
  EXPECT_EQ(layout(p, 1), (std::vector<int>{180}));
  EXPECT_EQ(layout(p, 2), (std::vector<int>{180, 0}));
  EXPECT_EQ(layout(p, 3), (std::vector<int>{180, 60, 300}));
  // Channels are spread evenly, counting down from 180 in steps of 360 / 6 = 60. Results below
  // zero wrap by 360, so -60 is listed as 300 and -120 as 240.
  EXPECT_EQ(layout(p, 6), (std::vector<int>{180, 120, 60, 0, 300, 240}));
  // Integer division makes 360 * 15 / 16 equal to 337, so the last of sixteen channels is at 180 -
  // 337 + 360 = 203.
  EXPECT_EQ(p.channel_positions[15][15], 180 - 360 * 15 / 16 + 360);

  char text[1024];
  Preferences::print_channels(text, p.channel_positions[1], 2);
  EXPECT_STREQ(text, "180,0");

  // A stored layout with fewer numbers changes only those.
  GX_Hash defaults;
  // The number in the key is the row index, one less than the channel count, so 5 is the layout
  // for six channels.
  defaults.update("CHANNEL_POSITIONS5", "0,90");
  p.load_defaults(&defaults);
  EXPECT_EQ(layout(p, 6), (std::vector<int>{0, 90, 60, 0, 300, 240}));

  int positions[3] = {1, 2, 3};
  Preferences::scan_channels("", positions, 3);
  EXPECT_EQ(std::vector<int>(positions, positions + 3), (std::vector<int>{1, 2, 3}));
  // The count limits what is stored: 7 and 8 are taken, 9 and 10 are ignored, and the third entry
  // keeps its 3.
  Preferences::scan_channels("7,8,9,10", positions, 2);
  EXPECT_EQ(std::vector<int>(positions, positions + 3), (std::vector<int>{7, 8, 3}));
}

// Everything saved comes back from a defaults file on disk.
TEST(Preferences, RoundTripsThroughTheDefaultsFile) {
  vztest::TempDir dir;
  std::string rc = dir.file("Vizavuv_rc");
  {
    // The objects that write live in their own block and are gone before the reading starts, so
    // the values checked later can come only from the file.
    Preferences p;
    strcpy(p.index_directory, "/idx/");
    // Needs more than 32 bits, which checks that the size is not narrowed on its way through the
    // text.
    p.index_size = 5000000000LL;
    p.index_count = 7;
    p.use_thumbnails = 0;
    strcpy(p.theme, "Blue Dot");
    // Above the 1048576 floor applied on loading, so it comes back unchanged.
    p.cache_size = 3000000;
    p.force_uniprocessor = 1;
    // Row 3 is the layout for four channels; one changed entry shows that edited layouts are
    // saved.
    p.channel_positions[3][2] = 77;
    p.use_tipwindow = 0;
    strcpy(p.brender_asset->path, "/b/out");
    p.brender_asset->jpeg_quality = 60;
    p.use_brender = 1;
    p.brender_fragment = 4;
    p.brender_preroll = 3;
    p.use_renderfarm = 1;
    p.renderfarm_port = 410;
    p.renderfarm_preroll = 1.25;
    p.renderfarm_job_count = 8;
    p.renderfarm_consolidate = 1;
    strcpy(p.renderfarm_mountpoint, "/mnt/farm");
    p.local_rate = 2.5f;
    p.add_node("alpha", 400, 1, 1.5f);
    // A node name may also be a path, and a disabled node must keep its row and its flag.
    p.add_node("/tmp/sock", 0, 0, 0);
    GX_Hash defaults(rc.c_str());
    // Two steps are needed: save_defaults() fills the table in memory, and only save() writes it
    // to disk.
    p.save_defaults(&defaults);
    ASSERT_EQ(defaults.save(), 0);
  }
  GX_Hash defaults(rc.c_str());
  defaults.load();
  Preferences p;
  p.load_defaults(&defaults);
  EXPECT_STREQ(p.index_directory, "/idx/");
  EXPECT_EQ(p.index_size, 5000000000LL);
  EXPECT_EQ(p.index_count, 7);
  EXPECT_EQ(p.use_thumbnails, 0);
  EXPECT_STREQ(p.theme, "Blue Dot");
  EXPECT_EQ(p.cache_size, 3000000);
  EXPECT_EQ(p.force_uniprocessor, 1);
  EXPECT_EQ(p.channel_positions[3][2], 77);
  EXPECT_EQ(p.use_tipwindow, 0);
  EXPECT_STREQ(p.brender_asset->path, "/b/out");
  EXPECT_EQ(p.brender_asset->jpeg_quality, 60);
  EXPECT_EQ(p.use_brender, 1);
  EXPECT_EQ(p.brender_fragment, 4);
  EXPECT_EQ(p.brender_preroll, 3);
  EXPECT_EQ(p.use_renderfarm, 1);
  EXPECT_EQ(p.renderfarm_port, 410);
  EXPECT_EQ(p.renderfarm_preroll, 1.25);
  EXPECT_EQ(p.renderfarm_job_count, 8);
  EXPECT_EQ(p.renderfarm_consolidate, 1);
  EXPECT_STREQ(p.renderfarm_mountpoint, "/mnt/farm");
  EXPECT_EQ(p.local_rate, 2.5f);
  // The four node lists run in parallel, so index 0 must give the name, port, flag and rate of the
  // same node.
  ASSERT_EQ(p.renderfarm_nodes.total, 2);
  EXPECT_STREQ(p.renderfarm_nodes.values[0], "alpha");
  EXPECT_EQ(p.renderfarm_ports.values[0], 400);
  EXPECT_EQ(p.renderfarm_enabled.values[0], 1);
  EXPECT_EQ(p.renderfarm_rate.values[0], 1.5f);
  EXPECT_STREQ(p.renderfarm_nodes.values[1], "/tmp/sock");
  EXPECT_EQ(p.renderfarm_enabled.values[1], 0);

  // The file's form of a few keys.
  char text[1024] = "";
  EXPECT_STREQ(defaults.get("RENDERFARM_TOTAL", text), "2");
  EXPECT_STREQ(defaults.get("CACHE_SIZE", text), "3000000");
  // Doubles are written with 16 decimals and floats with 6, as the rate in the next check shows.
  // Other programs or older files that use these keys depend on the text form.
  EXPECT_STREQ(defaults.get("RENDERFARM_PREROLL", text), "1.2500000000000000e+00");
  EXPECT_STREQ(defaults.get("RENDERFARM_RATE0", text), "1.500000e+00");
  EXPECT_STREQ(defaults.get("CHANNEL_POSITIONS1", text), "180,0");
}

TEST(Preferences, NodeCountFromTheFileIsBounded) {
  GX_Hash defaults;
  // The stored count is far larger than the nodes that have keys. It must not size the table or
  // add empty rows, so one node is all that results.
  defaults.update("RENDERFARM_TOTAL", "2000000000");
  defaults.update("RENDERFARM_NODE0", "solo");
  defaults.update("RENDERFARM_NODE2", "");
  Preferences p;
  p.load_defaults(&defaults);
  ASSERT_EQ(p.renderfarm_nodes.total, 1);
  EXPECT_STREQ(p.renderfarm_nodes.values[0], "solo");
  EXPECT_EQ(p.renderfarm_ports.values[0], 400);  // the farm's port by default
}

TEST(Preferences, EnabledNodesAndRates) {
  Preferences p;
  EXPECT_EQ(p.get_avg_rate(1), 0);  // empty table
  p.add_node("", 1, 1, 1);          // ignored
  p.add_node("first", 401, 1, 20);
  p.add_node("middle", 402, 0, 0);
  p.add_node("third", 403, 1, 30);
  EXPECT_EQ(p.renderfarm_nodes.total, 3);
  EXPECT_EQ(p.get_enabled_nodes(), 2);
  // Here nodes are counted among the enabled ones only. "middle" is disabled, so number 1 is
  // "third", which sits in row 2 of the table.
  EXPECT_STREQ(p.get_node_hostname(1), "third");
  EXPECT_EQ(p.get_node_port(1), 403);
  EXPECT_STREQ(p.get_node_hostname(2), "");
  // Number 2 is past the last enabled node, and the port reports that as -1.
  EXPECT_EQ(p.get_node_port(2), -1);

  p.local_rate = 10;
  // With 1 the master's own rate is included: (10 + 20 + 30) / 3 = 20. With 0 only the enabled
  // nodes count: (20 + 30) / 2 = 25.
  EXPECT_EQ(p.get_avg_rate(1), 20);
  EXPECT_EQ(p.get_avg_rate(0), 25);
  p.local_rate = 0;
  EXPECT_EQ(p.get_avg_rate(1), 0);   // the master's rate is still unknown
  EXPECT_EQ(p.get_avg_rate(0), 25);  // the disabled node does not count
  p.set_rate(0, 1);                  // the second enabled node: "third"
  EXPECT_EQ(p.renderfarm_rate.values[2], 0);
  // One enabled node without a known rate makes the whole average 0, not an average of the others.
  EXPECT_EQ(p.get_avg_rate(0), 0);
  // Node number -1 stands for the master itself, so the rate goes into local_rate.
  p.set_rate(4, -1);
  EXPECT_EQ(p.local_rate, 4);
  p.reset_rates();
  EXPECT_EQ(p.local_rate, 0);
  EXPECT_EQ(p.renderfarm_rate.values[0], 0);

  // Editing goes by table row, unlike set_rate(), which counts enabled nodes. Row 1 was disabled
  // and is enabled by this call, which brings the enabled count to 3.
  p.edit_node(1, "renamed", 500, 1);
  EXPECT_STREQ(p.renderfarm_nodes.values[1], "renamed");
  EXPECT_EQ(p.get_enabled_nodes(), 3);
  // A row outside the table is ignored.
  p.delete_node(7);
  EXPECT_EQ(p.renderfarm_nodes.total, 3);
  // The remaining rows move up by one in every list; if one list stayed behind, a name would be
  // paired with another node's port.
  p.delete_node(0);
  ASSERT_EQ(p.renderfarm_nodes.total, 2);
  EXPECT_STREQ(p.renderfarm_nodes.values[0], "renamed");
  EXPECT_EQ(p.renderfarm_ports.values[0], 500);
  EXPECT_EQ(p.renderfarm_ports.values[1], 403);
  p.delete_nodes();
  EXPECT_EQ(p.renderfarm_nodes.total, 0);
  EXPECT_EQ(p.renderfarm_rate.total, 0);
}

TEST(Preferences, SortingMovesWholeRows) {
  Preferences p;
  // Added in reverse order, with a different port and rate in each row, so a sort that moved only
  // the names would leave mismatched columns.
  p.add_node("c", 402, 1, 7);
  p.add_node("b", 401, 1, 5);
  p.add_node("a", 400, 0, 0);
  p.sort_nodes();
  const char *names[] = {"a", "b", "c"};
  const int ports[] = {400, 401, 402};
  const int enabled[] = {0, 1, 1};
  const float rates[] = {0, 5, 7};
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(p.renderfarm_nodes.values[i], names[i]);
    EXPECT_EQ(p.renderfarm_ports.values[i], ports[i]);
    EXPECT_EQ(p.renderfarm_enabled.values[i], enabled[i]);
    EXPECT_EQ(p.renderfarm_rate.values[i], rates[i]);
  }
}

TEST(Preferences, MeasuredRatesFromAnotherCopy) {
  Preferences master;
  // Two nodes share a host name and differ by port, so a match on the name alone would update the
  // wrong row.
  master.add_node("alpha", 400, 1, 0);
  master.add_node("alpha", 401, 1, 0);
  master.add_node("beta", 400, 1, 2);
  Preferences report;
  report.local_rate = 1;
  report.add_node("alpha", 401, 1, 9);
  report.add_node("beta", 400, 1, 0.0005f);  // still unknown: ignored
  report.add_node("/tmp/brender.sock", 0, 1, 6);
  report.add_node("gamma", 400, 1, 3);  // not in the table
  master.copy_rates_from(&report);
  // The master's rate comes from the report's row for /tmp/brender.sock, which has 6, and not from
  // the report's own local_rate of 1.
  EXPECT_EQ(master.local_rate, 6);
  // Only alpha on port 401 was measured, so port 400 stays unknown.
  EXPECT_EQ(master.renderfarm_rate.values[0], 0);
  EXPECT_EQ(master.renderfarm_rate.values[1], 9);
  // The reported 0.0005 is too small to count as a measurement, so the earlier rate of 2 survives.
  EXPECT_EQ(master.renderfarm_rate.values[2], 2);
}

TEST(Preferences, CopyFrom) {
  Preferences p;
  strcpy(p.index_directory, "/idx");
  strcpy(p.global_plugin_dir, "/plugins/x/..");
  // These two are set directly, below the limits applied on loading, to show that a copy applies
  // the same limits.
  p.cache_size = 100;
  p.renderfarm_job_count = 0;
  p.channel_positions[1][0] = 5;
  p.brender_asset->jpeg_quality = 12;
  p.local_rate = 3;
  p.add_node("n", 400, 1, 4);
  Preferences copy;
  // Gives the target a row of its own, which the assignment has to remove.
  copy.add_node("old", 1, 1, 1);
  copy = p;
  // Copying also tidies the directories: a closing slash is added, and "/plugins/x/.." is resolved
  // to "/plugins/".
  EXPECT_STREQ(copy.index_directory, "/idx/");
  EXPECT_STREQ(copy.global_plugin_dir, "/plugins/");
  EXPECT_EQ(copy.cache_size, 1048576);
  EXPECT_EQ(copy.renderfarm_job_count, 1);
  EXPECT_EQ(copy.channel_positions[1][0], 180);  // layouts are not copied
  EXPECT_EQ(copy.brender_asset->jpeg_quality, 12);
  // The asset and the node names are separate allocations, so changing or destroying one object
  // leaves the other's data intact.
  EXPECT_NE(copy.brender_asset, p.brender_asset);
  EXPECT_EQ(copy.local_rate, 3);
  ASSERT_EQ(copy.renderfarm_nodes.total, 1);
  EXPECT_STREQ(copy.renderfarm_nodes.values[0], "n");
  EXPECT_NE(copy.renderfarm_nodes.values[0], p.renderfarm_nodes.values[0]);
  EXPECT_EQ(copy.renderfarm_rate.values[0], 4);
}

// The farm's server threads report rates while the GUI edits the table.
TEST(Preferences, NodeTableUnderConcurrentUse) {
  Preferences p;
  Preferences report;
  report.add_node("node", 400, 1, 2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // The thread number is captured by value, since the loop variable changes while the threads
    // run. Odd threads edit the table and even ones read it and copy rates into it.
    threads.emplace_back([&p, &report, t] {
      for (int i = 0; i < 200; i++) {
        if (t % 2) {
          p.add_node("node", 400, 1, 1);
          // Every tenth round removes a row. By then this thread has added more rows than it has
          // removed, so row 0 exists whatever the other threads do.
          if (i % 10 == 9) p.delete_node(0);
        } else {
          p.get_avg_rate(0);
          p.copy_rates_from(&report);
        }
      }
    });
  }
  // All threads must have finished before the totals are read without any further coordination.
  for (auto &t : threads) t.join();
  // Each of the two editing threads adds 200 rows and deletes 20, which leaves 180 each and 360
  // together. A lost update would change the total or make the lists differ in length.
  EXPECT_EQ(p.renderfarm_nodes.total, 2 * (200 - 20));
  EXPECT_EQ(p.renderfarm_ports.total, p.renderfarm_nodes.total);
  EXPECT_EQ(p.renderfarm_rate.total, p.renderfarm_nodes.total);
}

// The count is what /proc/cpuinfo lists, no more than the processors the
// process may run on (nproc without --all).
TEST(Preferences, ProcessorCountMatchesCpuinfoAndAffinity) {
  VZ_REQUIRE_PROGRAM("nproc");
  std::string listed, allowed;
  // grep returns 0 only if at least one line matched, so the assertion also guards against an
  // empty listing.
  ASSERT_EQ(vztest::run_command("grep -ic '^processor' /proc/cpuinfo", &listed), 0);
  ASSERT_EQ(vztest::run_command("nproc", &allowed), 0);
  std::string out = std::to_string(std::min(atoi(listed.c_str()), atoi(allowed.c_str())));
  Preferences p;
  // Already filled in by the constructor; no defaults have been loaded at this point.
  EXPECT_EQ(p.real_processors, atoi(out.c_str()));
  EXPECT_EQ(p.calculate_processors(1), atoi(out.c_str()));
  EXPECT_EQ(p.processors, p.real_processors);
  p.force_uniprocessor = 1;
  // With argument 0 the single-processor setting is honored; with 1 it is ignored and the real
  // count is returned.
  EXPECT_EQ(p.calculate_processors(0), 1);
  EXPECT_EQ(p.calculate_processors(1), p.real_processors);
}

// Every key of the preferences' field list through the defaults file, and
// every field in a copy.
struct PreferencesFields {
  using Object = Preferences;
  static Preferences *fresh() {
    Preferences *p = new Preferences;
    GX_Hash empty;
    // Loading from a table without keys gives every object the same fallback values to start from,
    // rather than just what the constructor sets.
    p->load_defaults(&empty);
    return p;
  }
  static void destroy(Preferences *p) { delete p; }
  template <class V>
  static void walk(Preferences *p, V &v) {
    preferences_fields(p, v);
  }
  // Loading and copying limit some fields, so a test value must go through the same limits before
  // it is compared.
  static void normalize(Preferences *p) { p->boundaries(); }
  static std::string prefix() { return ""; }
  static void save_defaults(Preferences *p, GX_Hash *d) { p->save_defaults(d); }
  static void load_defaults(Preferences *p, GX_Hash *d) { p->load_defaults(d); }
  static void copy(Preferences *to, Preferences *from) { to->copy_from(from); }
};

TEST(PreferencesFields, EveryKeyRoundTripsThroughTheDefaultsFile) {
  vztest::expect_defaults_round_trip_every_key<PreferencesFields>();
}

TEST(PreferencesFields, CopiesTakeEveryField) {
  vztest::expect_copy_takes_every_field<PreferencesFields>();
}

}  // namespace
