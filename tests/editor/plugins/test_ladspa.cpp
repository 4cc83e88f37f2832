// LADSPA libraries as realtime audio effects: the scan of Debian's
// libraries, parameters from port hints, keyframe text and defaults files,
// and processing compared with the SDK's own host.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "editor/engine/virtualnode.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/preferences.h"
#include "tests/editor/plugins/ladspa_fixture.h"

namespace {

using vztest::LadInstance;
using vztest::TempHome;
using vztest::Wav;

// The plug-in names the SDK's lister finds in DIR, one per descriptor.
std::vector<std::string> listed_names(const std::string &dir) {
  std::string out;
  // The lister's exit status is ignored. A failed run leaves the output short or empty, so a
  // caller must check the size of the list before trusting a comparison with it.
  vztest::run_command(
      "LADSPA_PATH=" + vztest::shell_quote(dir) + " listplugins 2>/dev/null",
      &out);
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Names stand on lines that start with a tab, so every other line is passed over.
    if (line.empty() || line[0] != '\t') continue;
    // "\tName (id/label)"
    size_t open = line.rfind(" (");
    // The search runs from the right because a name may hold " (" itself. For "\tGain (1/g)" open
    // is 5, and substr(1, 4) drops the tab and gives "Gain".
    names.push_back(line.substr(1, open - 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the whole plug-in scan over the LADSPA directory and compares the titles it registered with
// the SDK lister's names. Both lists are sorted and keep duplicates, so a descriptor registered
// twice or left out shows as a difference.
TEST(LadspaScan, OneMasterPerDescriptorOfEveryLibrary) {
  VZ_REQUIRE_PROGRAM("listplugins");
  VZ_REQUIRE_LADSPA("amp.so");
  TempHome home;
  // The variable is process-wide and is removed again after the scan. No ASSERT stands between the
  // two calls, since an early return would leave the path set for later tests.
  setenv("LADSPA_PATH", vztest::ladspa_dir().c_str(), 1);
  GX_Hash empty;
  Preferences preferences;
  preferences.load_defaults(&empty);
  MWindow mwindow;
  mwindow.preferences = &preferences;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mwindow.init_plugins();
  // Fetching the text also ends the capture. It comes before the checks so that their own messages
  // reach the real streams.
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  unsetenv("LADSPA_PATH");

  std::vector<std::string> titles;
  for (int i = 0; i < mwindow.plugindb->total; i++) {
    PluginServer *s = mwindow.plugindb->values[i];
    // The database can hold plug-ins of other kinds as well, and only the LADSPA masters are to be
    // compared with the lister.
    if (!s->is_lad) continue;
    titles.push_back(s->title);
    SCOPED_TRACE(s->title);
    // The scan must leave each master closed: it keeps the description it read, not an open
    // plug-in.
    EXPECT_EQ(s->plugin_open, 0);
    std::vector<int> flags = {s->realtime, s->audio,     s->video,
                              s->uses_gui, s->synthesis, s->transition,
                              s->theme};
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 1, 1, 0, 0}));
    ASSERT_NE(s->picon, nullptr);
    EXPECT_EQ(s->picon->get_w(), 50);
    EXPECT_EQ(s->picon->get_h(), 50);
  }
  std::sort(titles.begin(), titles.end());
  std::vector<std::string> listed = listed_names(vztest::ladspa_dir());
  // Two empty lists would compare as equal, so the test first demands that the lister found a
  // substantial set.
  ASSERT_GT(listed.size(), 100u);
  EXPECT_EQ(titles, listed);
  EXPECT_EQ(err.find("not supported"), std::string::npos) << err;

  // Every adapter the scan made wrote its defaults file; a title with '/'
  // stays in the settings directory.
  GX_Hash amp(home.settings_file("Mono_Amplifier.rc").c_str());
  ASSERT_EQ(access(amp.filename, R_OK), 0);
  amp.load();
  // The fallback of -1 tells a missing key from a stored gain of 1.
  EXPECT_FLOAT_EQ(amp.get("GAIN", -1.0f), 1.0f);
  if (std::count(listed.begin(), listed.end(), "L/C/R Delay")) {
    EXPECT_EQ(access(home.settings_file("L_C_R_Delay.rc").c_str(), R_OK), 0);
    // A '/' taken as a path separator would have made a directory "L" below the settings
    // directory.
    EXPECT_NE(access((home.path() + "/.razoz/L").c_str(), F_OK), 0);
  }
}

// More than one audio port on either side makes a plug-in multichannel. The splitter has a single
// input, yet its two outputs are enough to set the flag.
TEST(LadspaAdapter, ChannelLayoutFollowsTheAudioPorts) {
  struct Case {
    const char *library;
    int index;
    const char *title;
    int multichannel;
  } cases[] = {
      {"amp.so", 0, "Mono Amplifier", 0},
      {"amp.so", 1, "Stereo Amplifier", 1},
      {"split_1406.so", 0, "Mono to Stereo splitter", 1},  // one in, two out
      {"delay.so", 0, "Simple Delay Line", 0},
  };
  // Declared before any instance, so it is destroyed after them: an adapter writes its defaults
  // file when it is deleted, and that must still land in the temporary home.
  TempHome home;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library);
    // A library that is not installed is passed over and the rest of the table still runs.
    if (access(vztest::ladspa_library(c.library).c_str(), R_OK)) continue;
    LadInstance lad(vztest::ladspa_library(c.library), c.index);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    EXPECT_STREQ(lad.server.title, c.title);
    EXPECT_EQ(lad.server.multichannel, c.multichannel);
  }
}

// Keys become tag and attribute names in keyframe text, where a space or an angle bracket would
// break the syntax, so each of these turns into one underscore. In "<gain> (dB)" the '>' and the
// space after it give two in a row. Slashes and parentheses stay.
TEST(LadspaAdapter, NamesBecomeKeys) {
  struct Case {
    const char *in, *string, *upper;
  } cases[] = {
      {"Delay Time", "Delay_Time", "DELAY_TIME"},
      {"Dry/Wet", "Dry/Wet", "DRY/WET"},
      {"<gain> (dB)", "_gain__(dB)", "_GAIN__(DB)"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    char out[64];
    lad_to_string(out, c.in);
    EXPECT_STREQ(out, c.string);
    lad_to_upper(out, c.in);
    EXPECT_STREQ(out, c.upper);
  }
}

// The rules differ from those for keys: '/' becomes an underscore here because it would separate
// directories, while angle brackets are kept. Two dots in a row refuse the title wherever they
// stand, even inside "a..b", but a single dot is accepted. The '~' is left unexpanded in the
// result.
TEST(LadspaAdapter, DefaultsFileNameStaysInTheSettingsDirectory) {
  struct Case {
    const char *title, *path;
  } cases[] = {
      {"Simple Delay Line", "~/.razoz/Simple_Delay_Line.rc"},
      {"L/C/R Delay", "~/.razoz/L_C_R_Delay.rc"},
      {"/etc/passwd", "~/.razoz/_etc_passwd.rc"},
      {"Case <Kept>", "~/.razoz/Case_<Kept>.rc"},
      {"../../escape", ""},
      {"a..b", ""},
      {"One.Dot", "~/.razoz/One.Dot.rc"},
  };
  for (const Case &c : cases) {
    char path[256];
    PluginAClientLAD::defaults_path(path, sizeof(path), c.title);
    EXPECT_STREQ(path, c.path) << c.title;
  }
}

// A descriptor of 0 makes a port without hints, as the tests below use for audio ports and output
// controls. The bounds count only when the descriptor carries the bounded flags.
LADSPA_PortRangeHint hint(int descriptor, float low, float high) {
  LADSPA_PortRangeHint h;
  h.HintDescriptor = descriptor;
  h.LowerBound = low;
  h.UpperBound = high;
  return h;
}

// Low, middle and high lie a quarter, half and three quarters of the way between the bounds,
// measured on logarithms for a logarithmic port. From 1 to 10000, low is 0.75 * 1 + 0.25 * 10000 =
// 2500.75 linearly and 10000 to the power 0.25 = 10 logarithmically. Kinds are 0 for a plain
// value, 1 for a frequency, 2 for a toggle and 3 for an integer. Without a default hint the value
// is 0, even where the bounds are 5 and 9.
TEST(LadspaAdapter, InitialValuesAndKindsFromTheHints) {
  const int B = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
  const int LOG = LADSPA_HINT_LOGARITHMIC;
  struct Case {
    const char *name;
    LADSPA_PortRangeHint hint;
    float value;
    int kind;
  } cases[] = {
      {"low, log", hint(B | LOG | LADSPA_HINT_DEFAULT_LOW, 1, 10000), 10, 0},
      {"low, linear", hint(B | LADSPA_HINT_DEFAULT_LOW, 1, 10000), 2500.75, 0},
      {"middle, log", hint(B | LOG | LADSPA_HINT_DEFAULT_MIDDLE, 1, 100), 10,
       0},
      {"middle", hint(B | LADSPA_HINT_DEFAULT_MIDDLE, -1, 3), 1, 0},
      {"high, log", hint(B | LOG | LADSPA_HINT_DEFAULT_HIGH, 1, 10000), 1000,
       0},
      {"high", hint(B | LADSPA_HINT_DEFAULT_HIGH, 0, 4), 3, 0},
      {"minimum", hint(B | LADSPA_HINT_DEFAULT_MINIMUM, -70, 20), -70, 0},
      {"maximum", hint(B | LADSPA_HINT_DEFAULT_MAXIMUM, -70, 20), 20, 0},
      {"zero", hint(LADSPA_HINT_DEFAULT_0, 0, 0), 0, 0},
      {"one, toggled", hint(LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0),
       1, 2},
      {"hundred, integer",
       hint(LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_100, 0, 0), 100, 3},
      {"440", hint(LADSPA_HINT_DEFAULT_440, 0, 0), 440, 0},
      // Frequency ports keep fractions of the sample rate.
      {"440, sample rate",
       hint(LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_DEFAULT_440, 0, 0.5),
       440 / 44100.0, 1},
      {"middle, sample rate",
       hint(B | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_DEFAULT_MIDDLE, 0, 0.5),
       0.25, 1},
      {"no default", hint(B | LADSPA_HINT_INTEGER, 5, 9), 0, 3},
      // The frequency kind wins over the others.
      {"sample rate, toggled, integer",
       hint(LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_TOGGLED | LADSPA_HINT_INTEGER,
            0, 1),
       0, 1},
  };
  for (const Case &c : cases) {
    // The tolerance is relative to the expected value, so an expected 0 must be met exactly.
    EXPECT_NEAR(PluginAClientConfig::default_value(c.hint), c.value,
                fabs(c.value) * 1e-5)
        << c.name;
    EXPECT_EQ(PluginAClientConfig::kind_of(c.hint), c.kind) << c.name;
  }
}

// Covers the rules that decide when a running instance may be kept: which ports have a value, when
// two sets count as equal, and that values are not blended between keyframes.
TEST(LadspaAdapter, ConfigCopiesAndComparesWithinAThousandth) {
  PluginAClientConfig a, b;
  LADSPA_PortDescriptor ports[] = {LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT,
                                   LADSPA_PORT_AUDIO | LADSPA_PORT_INPUT,
                                   LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT};
  LADSPA_PortRangeHint hints[] = {hint(LADSPA_HINT_DEFAULT_1, 0, 0),
                                  hint(0, 0, 0), hint(0, 0, 0)};
  LADSPA_Descriptor d = {};
  d.PortCount = 3;
  d.PortDescriptors = ports;
  d.PortRangeHints = hints;
  // Values are numbered by control port, not by port. The audio port in the middle is skipped, so
  // value[0] belongs to port 0 and value[1] to port 2.
  a.initialize(&d);
  ASSERT_EQ(a.total, 2);  // input and output control ports
  float *arrays = a.value;
  a.initialize(&d);
  EXPECT_EQ(a.value, arrays);  // kept: an instance points into them
  // A set that was never initialized has no ports and so differs from one with two.
  EXPECT_EQ(b.equivalent(a), 0);
  b.copy_from(a);
  EXPECT_EQ(b.equivalent(a), 1);
  b.value[0] += 0.0009;
  EXPECT_EQ(b.equivalent(a), 1);
  // The offset is now 0.0011 in total, just past the thousandth that still counts as equal.
  b.value[0] += 0.0002;
  EXPECT_EQ(b.equivalent(a), 0);
  PluginAClientConfig next;
  // Position 5 lies halfway between the keyframes at 0 and 10, yet b takes the values of a
  // unchanged.
  b.interpolate(a, next, 0, 10, 5);  // steps: the earlier set holds
  EXPECT_EQ(b.equivalent(a), 1);
}

// A plug-in made in the test: out = (in1 + 2 in2) * gain; it reports 7 on
// its output control port and counts its instances.
struct Mixer {
  // Shared by all mixers because the plug-in's callbacks are static functions. A test that counts
  // must reset it first.
  static int instances;
  struct Instance {
    // Indexed by port number: 0 gain, 1 level, 2 and 3 the inputs, 4 the output. The pointers are
    // null until connect() sets them, and run() uses all five without a check, so every port must
    // be connected first.
    LADSPA_Data *port[5];
  };
  static LADSPA_Handle instantiate(const LADSPA_Descriptor *, unsigned long) {
    instances++;
    return new Instance();
  }
  // Only the address is kept. run() reads through it each time, so the host can change a value or
  // refill a buffer without connecting again, but the memory must stay valid for as long as the
  // instance runs.
  static void connect(LADSPA_Handle h, unsigned long port, LADSPA_Data *data) {
    ((Instance *)h)->port[port] = data;
  }
  // Samples that are 1 on both inputs give (1 + 2) * 0.5 = 1.5 at a gain of 0.5. The unequal
  // weights make swapped inputs visible when their signals differ.
  static void run(LADSPA_Handle h, unsigned long n) {
    Instance *i = (Instance *)h;
    for (unsigned long s = 0; s < n; s++)
      i->port[4][s] = (i->port[2][s] + 2 * i->port[3][s]) * *i->port[0];
    *i->port[1] = 7;
  }
  static void cleanup(LADSPA_Handle h) { delete (Instance *)h; }

  // The descriptor points into this object's own arrays, so a mixer must outlive every instance
  // made from it. A copy would still point at the arrays of the original.
  Mixer() {
    d.UniqueID = 1;
    d.Label = "mixer";
    d.Name = "Test Mixer";
    d.Maker = "Nobody";
    d.Copyright = "None";
    d.PortCount = 5;
    d.PortDescriptors = ports;
    d.PortNames = names;
    d.PortRangeHints = hints;
    d.instantiate = instantiate;
    d.connect_port = connect;
    d.run = run;
    d.cleanup = cleanup;
  }
  LADSPA_PortDescriptor ports[5] = {LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT,
                                    LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT,
                                    LADSPA_PORT_AUDIO | LADSPA_PORT_INPUT,
                                    LADSPA_PORT_AUDIO | LADSPA_PORT_INPUT,
                                    LADSPA_PORT_AUDIO | LADSPA_PORT_OUTPUT};
  const char *names[5] = {"Gain <x>", "Level", "In 1", "In 2", "Out"};
  LADSPA_PortRangeHint hints[5] = {hint(LADSPA_HINT_DEFAULT_1, 0, 0),
                                   hint(0, 0, 0), hint(0, 0, 0), hint(0, 0, 0),
                                   hint(0, 0, 0)};
  // Zeroed, so that the callbacks the constructor does not set, such as activate and deactivate,
  // are null, which LADSPA reads as not provided.
  LADSPA_Descriptor d = {};
};
int Mixer::instances = 0;

// Drives the adapter directly through a series of keyframes. A new plug-in instance may appear
// only when the parameters really change, because a replaced instance loses its internal state.
TEST(LadspaProcessing, InstancesLastUntilTheParametersChange) {
  TempHome home;
  Mixer mixer;
  LadInstance lad(&mixer.d);
  ASSERT_EQ(lad.result, PLUGINSERVER_OK);
  EXPECT_EQ(lad.server.multichannel, 1);
  PluginAClientLAD *adapter = lad.adapter();
  ASSERT_NE(adapter, nullptr);
  // One host channel for two inputs: it feeds both.
  lad.server.init_realtime(0, 1, 4);
  // The angle brackets and the space in the port name "Gain <x>" become underscores, which makes
  // the attribute GAIN__X_.
  vztest::set_text(&lad.keyframe, "<TEST_MIXER GAIN__X_=\"0.5\">");

  struct Step {
    const char *keyframe;  // null: unchanged
    double gain;
    int instances;
  } steps[] = {
      {nullptr, 0.5, 1},
      {nullptr, 0.5, 1},
      {"<TEST_MIXER GAIN__X_=\"2\">", 2, 2},
      {"<TEST_MIXER GAIN__X_=\"2.0004\">", 2, 2},  // equivalent
      {"<OTHER GAIN__X_=\"3\">", 1, 3},            // another title: the default
  };
  // Counting starts here, so instances made during the set-up are left out.
  Mixer::instances = 0;
  std::vector<double> samples(1000);
  for (const Step &step : steps) {
    if (step.keyframe) vztest::set_text(&lad.keyframe, step.keyframe);
    // Refilled for every step, since the same buffer serves as input and output and the previous
    // step overwrote it.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = i * 0.001;
    double *buffers[] = {samples.data()};
    EXPECT_EQ(adapter->process_realtime(samples.size(), buffers, buffers),
              (int)samples.size());
    // Both inputs carry the same channel, so the result is 3 * input * gain: sample 333 at gain
    // 0.5 is 3 * 0.333 * 0.5 = 0.4995. The tolerance leaves room for single-precision samples but
    // not for a gain of 2.0004, so the equivalent keyframe must leave the old value of 2 in use.
    for (size_t i = 0; i < samples.size(); i += 333)
      EXPECT_NEAR(samples[i], 3 * i * 0.001 * step.gain, 1e-4) << i;
    EXPECT_EQ(Mixer::instances, step.instances);
    EXPECT_EQ(adapter->instances_made, step.instances);
  }
  // The output control port wrote into the dummy, not into the parameters.
  EXPECT_EQ(adapter->output_dummy, 7);
  // The second value belongs to the output port "Level" and keeps its initial 0 although run()
  // reported 7.
  EXPECT_EQ(adapter->config.value[1], 0);
  // Buffers grow to the largest fragment and stay.
  EXPECT_EQ(adapter->buffer_allocation, 1000);
  // A fragment smaller than the allocation must reuse the buffers rather than shrink them.
  double small[10] = {};
  double *buffers[] = {small};
  adapter->process_realtime(10, buffers, buffers);
  EXPECT_EQ(adapter->buffer_allocation, 1000);
}

TEST(LadspaKeyframes, TextRoundTripsAndMissingValuesTakeTheDefaults) {
  VZ_REQUIRE_LADSPA("delay.so");
  TempHome home;
  LadInstance lad(vztest::ladspa_library("delay.so"), 0);
  ASSERT_EQ(lad.result, PLUGINSERVER_OK);
  PluginAClientLAD *adapter = lad.adapter();
  ASSERT_EQ(adapter->config.total, 2);
  // Both values differ from the descriptor's defaults of 1 and 0.5, so a value that was not saved
  // would show.
  adapter->config.value[0] = 0.25;
  adapter->config.value[1] = 1;
  KeyFrame keyframe;
  adapter->save_data(&keyframe);
  EXPECT_STREQ(keyframe.data,
               "<SIMPLE_DELAY_LINE DELAY_(SECONDS)=\"2.500000e-01\" "
               "DRY/WET_BALANCE=\"1\">");

  struct Case {
    const char *text;
    float delay, balance;
  } cases[] = {
      {keyframe.data, 0.25, 1},
      {"<simple_delay_line DRY/WET_BALANCE=\"0.125\">", 1, 0.125},
      {"<OTHER_DELAY DELAY_(SECONDS)=\"3\">", 1, 0.5},
      {"", 1, 0.5},
      {"<SIMPLE_DELAY_LINE DELAY_(SECONDS)=\"4\"><SIMPLE_DELAY_LINE "
       "DRY/WET_BALANCE=\"0\">",
       4, 0},
  };
  // One adapter reads all the cases in turn, so each read has to start from the descriptor's
  // defaults. The second case expects a delay of 1 although the first left 0.25. Tag names match
  // in any case, tags with another title are ignored, and a second matching tag adds its values
  // without resetting those of the first.
  LadInstance other(vztest::ladspa_library("delay.so"), 0);
  for (const Case &c : cases) {
    KeyFrame input;
    vztest::set_text(&input, c.text);
    other.adapter()->read_data(&input);
    EXPECT_FLOAT_EQ(other.adapter()->config.value[0], c.delay) << c.text;
    EXPECT_FLOAT_EQ(other.adapter()->config.value[1], c.balance) << c.text;
  }
}

TEST(LadspaDefaults, FileFollowsTheLastAdapterDeleted) {
  VZ_REQUIRE_LADSPA("delay.so");
  TempHome home;
  std::string file = home.settings_file("Simple_Delay_Line.rc");
  {
    // The end of this block deletes the adapter, and that deletion writes the changed values to
    // the defaults file read below.
    LadInstance first(vztest::ladspa_library("delay.so"), 0);
    ASSERT_EQ(first.result, PLUGINSERVER_OK);
    EXPECT_FLOAT_EQ(first.adapter()->config.value[0], 1);  // descriptor's
    first.adapter()->config.value[0] = 2.5;
    first.adapter()->config.value[1] = 0.75;
  }
  GX_Hash saved(file.c_str());
  ASSERT_EQ(saved.load(), 0);
  EXPECT_FLOAT_EQ(saved.get("DELAY_(SECONDS)", -1.0f), 2.5f);
  EXPECT_FLOAT_EQ(saved.get("DRY/WET_BALANCE", -1.0f), 0.75f);

  // A new adapter starts from the file; a keyframe read starts from the
  // descriptor instead.
  LadInstance second(vztest::ladspa_library("delay.so"), 0);
  EXPECT_FLOAT_EQ(second.adapter()->config.value[0], 2.5);
  EXPECT_FLOAT_EQ(second.adapter()->config.value[1], 0.75);
  KeyFrame fresh;
  second.adapter()->save_data(&fresh);
  second.adapter()->read_data(&fresh);
  EXPECT_FLOAT_EQ(second.adapter()->config.value[0], 2.5);
  // A keyframe without the plug-in's tag gives the descriptor's delay of 1, not the 2.5 that this
  // adapter loaded from the file.
  KeyFrame empty;
  second.adapter()->read_data(&empty);
  EXPECT_FLOAT_EQ(second.adapter()->config.value[0], 1);
}

TEST(LadspaDefaults, TitleNamingAnotherDirectoryKeepsNoFile) {
  TempHome home;
  Mixer mixer;
  // The name is changed before the adapter is made, since the title and the file path derive from
  // it.
  mixer.d.Name = "../../Escape";
  testing::internal::CaptureStderr();
  {
    LadInstance lad(&mixer.d);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    // A changed value gives the adapter something to save when the block ends.
    lad.adapter()->config.value[0] = 3;
  }
  // Read after the block, so that messages from the adapter's deletion are included.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no defaults file for \"../../Escape\""),
            std::string::npos)
      << err;
  std::string out;
  // Two levels above the settings directory is the parent of the temporary home, so the search
  // looks in /tmp as well as in the home itself. That find fails on a path that does not exist is
  // expected, and only its output counts.
  vztest::run_command("find " + vztest::shell_quote(home.path()) +
                          " /tmp/Escape.rc -name '*.rc' 2>/dev/null",
                      &out);
  EXPECT_EQ(out, "");
}

// Feeds channel CHANNEL of a WAV to the plug-in as doubles.
class WavNode : public VirtualANode {
 public:
  // Keeps a reference, so the Wav must outlive the node.
  WavNode(const Wav &wav, int channel) : wav(wav), channel(channel) {}
  int read_data(double *output, int64_t start, int64_t len,
                int64_t rate) override {
    for (int64_t i = 0; i < len; i++) {
      // The unsigned index also turns a position before the start into a huge one, so reads on
      // either side of the recording give silence.
      size_t frame = start + i;
      output[i] = frame < wav.frames()
                      ? wav.samples[frame * wav.channels + channel] / 32768.0
                      : 0;
    }
    return 0;
  }
  const Wav &wav;
  int channel;
};

// A second of a chirp and a little noise, at most half of full scale.
Wav test_signal(int channels) {
  Wav wav;
  wav.channels = channels;
  // A fixed seed gives the same noise on every run. The generator relies on unsigned overflow
  // wrapping round.
  uint32_t seed = 12345;
  for (int i = 0; i < wav.rate; i++)
    for (int c = 0; c < channels; c++) {
      seed = seed * 1664525 + 1013904223;
      double t = (double)i / wav.rate;
      // The frequency is multiplied by the channel number plus one, so the channels differ and a
      // swap would be noticed. The peak is 0.4 + 0.025 = 0.425, which stays below full scale even
      // at the stereo amplifier's gain of 1.5 (about 0.64).
      double v = 0.4 * sin(2 * M_PI * (100 + 2000 * t) * t * (c + 1)) +
                 0.05 * ((seed >> 8) / 16777216.0 - 0.5);
      wav.samples.push_back((int16_t)lrint(v * 32767));
    }
  return wav;
}

// Runs the same signal and settings through the SDK's applyplugin and through the server's own
// render path, then compares the 16-bit results sample by sample.
TEST(LadspaProcessing, MatchesTheSdkHostWithinOneStep) {
  VZ_REQUIRE_PROGRAM("applyplugin");
  VZ_REQUIRE_LADSPA("amp.so");
  TempHome home;
  vztest::TempDir dir;
  struct Case {
    const char *library;
    int index;
    const char *label;
    int channels;
    const char *controls;  // as the SDK host takes them
    const char *keyframe;  // the same settings as our keyframe
  } cases[] = {
      {"amp.so", 0, "amp_mono", 1, "0.5", "<MONO_AMPLIFIER GAIN=\"0.5\">"},
      {"amp.so", 1, "amp_stereo", 2, "1.5", "<STEREO_AMPLIFIER GAIN=\"1.5\">"},
      {"delay.so", 0, "delay_5s", 1, "0.01 0.3",
       "<SIMPLE_DELAY_LINE DELAY_(SECONDS)=\"0.01\" "
       "DRY/WET_BALANCE=\"0.3\">"},
      // A frequency port: the keyframe holds a fraction of the rate.
      {"filter.so", 0, "lpf", 1, "1000",
       "<SIMPLE_LOW_PASS_FILTER CUTOFF_FREQUENCY_(HZ)=\"0.0226757\">"},
      {"amp_1181.so", 0, "amp", 1, "-6",
       "<SIMPLE_AMPLIFIER AMPS_GAIN_(DB)=\"-6\">"},
      {"tap_tremolo.so", 0, "tap_tremolo", 1, "5 50 0",
       "<TAP_TREMOLO FREQUENCY_[HZ]=\"5\" DEPTH_[%]=\"50\" GAIN_[DB]=\"0\">"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::string library = vztest::ladspa_library(c.library);
    if (access(library.c_str(), R_OK)) continue;
    Wav input = test_signal(c.channels);
    std::string in_path = dir.file(std::string(c.label) + "_in.wav");
    std::string ref_path = dir.file(std::string(c.label) + "_ref.wav");
    ASSERT_TRUE(vztest::write_wav(in_path, input));
    ASSERT_EQ(
        vztest::run_command("applyplugin " + vztest::shell_quote(in_path) +
                            " " + vztest::shell_quote(ref_path) + " " +
                            vztest::shell_quote(library) + " " + c.label + " " +
                            c.controls + " >/dev/null 2>&1"),
        0);
    Wav ref;
    ASSERT_TRUE(vztest::read_wav(ref_path, ref));
    ASSERT_EQ(ref.channels, c.channels);
    // Equal channel and frame counts are required here because the comparison below indexes both
    // recordings with one counter.
    ASSERT_EQ(ref.frames(), input.frames());

    LadInstance lad(library, c.index);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    vztest::set_text(&lad.keyframe, c.keyframe);
    std::vector<WavNode> nodes;
    for (int ch = 0; ch < c.channels; ch++) nodes.emplace_back(input, ch);
    // The addresses are taken in a second loop, after the vector has reached its full size:
    // growing it would move the nodes and leave the server with dangling pointers.
    for (auto &node : nodes) lad.server.append_node(&node);
    // The SDK host runs blocks of 2048 samples, and the tremolo's output
    // depends on where blocks begin; the last fragment here is partial.
    const int fragment = 2048;
    lad.server.init_realtime(0, c.channels, fragment);
    std::vector<std::vector<double>> out(c.channels,
                                         std::vector<double>(fragment));
    // Copied for its size and layout. Every sample is overwritten below.
    Wav ours = input;
    for (size_t start = 0; start < input.frames(); start += fragment) {
      // The last fragment takes what remains: 44100 frames make 21 full fragments and one of 1092.
      int64_t len = std::min<size_t>(fragment, input.frames() - start);
      std::vector<double *> buffers;
      for (auto &b : out) buffers.push_back(b.data());
      // The server pulls its input from the appended nodes, so only output buffers are passed. The
      // sample rate matters to frequency ports: the filter's 0.0226757 is 1000 / 44100.
      lad.server.process_buffer(buffers.data(), start, len, input.rate,
                                input.frames(), PLAY_FORWARD);
      for (int64_t i = 0; i < len; i++)
        for (int ch = 0; ch < c.channels; ch++) {
          // Scales by the same 32768 that WavNode divides by. A value of 1.0 would give 32768, one
          // more than 16 bits can hold, hence the clamp before rounding.
          double v = std::max(-32768.0, std::min(32767.0, out[ch][i] * 32768));
          ours.samples[(start + i) * c.channels + ch] = (int16_t)lrint(v);
        }
    }
    // All fragments must pass through one instance, since a delay line or filter would lose its
    // history if it were made anew between them.
    EXPECT_EQ(lad.adapter()->instances_made, 1);
    int worst = 0, moved = 0;
    for (size_t i = 0; i < ref.samples.size(); i++) {
      // One step of difference is allowed for, as the two hosts may round to 16 bits differently.
      worst = std::max(worst, abs(ref.samples[i] - ours.samples[i]));
      moved += ref.samples[i] != input.samples[i];
    }
    EXPECT_LE(worst, 1);
    // The plug-in did something, so the comparison means something.
    EXPECT_GT(moved, (int)ref.samples.size() / 2);
  }
}

}  // namespace
