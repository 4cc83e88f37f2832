// The audio render thread, its console and the audio track module over WAV
// files sox makes: three-track renders (to files, and played in real time
// through an ALSA file PCM) against sox mixes of the same sources with the
// same fades, pans, mutes, edits, transitions, direction and speed; the
// meters of a real-time play; the graph's pieces, boundaries and faults.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/units.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/arender.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualaconsole.h"
#include "editor/engine/virtualnode.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/panautos.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace vztest;

const int kRate = 48000;
// Half a second: every render covers this much of the project.
const int64_t kLength = 24000;

// Mono sources of one second, 16 bits, a quarter of full scale.
const struct {
  const char *name;
  const char *synth;
} kSources[] = {
    {"a", "sine 440"},
    {"b", "sine 660"},
    {"c", "sine 300-3000"},
    {"d", "sine 880"},
};

// The pan gains of the three tracks into the two output channels.
const double kPan[3][2] = {{1.0, 0.5}, {0.3, 1.0}, {0.7, 0.7}};

// One ALSA configuration per test program: the library reads it once per
// process. The file PCM writes what is played into a WAV file.
struct AlsaFile {
  AlsaFile() {
    played = dir.file("played.wav");
    std::string conf =
        "</usr/share/alsa/alsa.conf>\n"
        "pcm.vz_engine { type file slave.pcm \"null\" file \"" +
        played +
        "\" format \"wav\" }\n"
        "pcm.vz_engine_null { type null }\n";
    std::string path = dir.file("asound.conf");
    write_file(path, conf);
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }
  TempDir dir;
  std::string played;
};

AlsaFile &alsa_file() {
  static AlsaFile setup;
  return setup;
}

const char *kAmplifier = "/usr/lib/ladspa/amp_1181.so";

// The test transition and a LADSPA amplifier of Debian's, probed once as
// the program does at start-up.
struct Plugins {
  Plugins() {
    probe(std::string(VZ_ENGINE_PLUGIN_DIR) + "/crossfade.plugin", -1);
    if (!access(kAmplifier, R_OK)) amplifier = probe(kAmplifier, 0);
  }
  PluginServer *probe(const std::string &path, int index) {
    PluginServer *server = new PluginServer(path.c_str());
    if (server->open_plugin(1, nullptr, nullptr, nullptr, index) == PLUGINSERVER_OK)
      server->close_plugin();
    db.append(server);
    return server;
  }
  PluginServer *amplifier = nullptr;
  ~Plugins() { db.remove_all_objects(); }
  ArrayList<PluginServer *> db;
};

class AudioRender : public testing::Test {
 public:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("sox");
    EDLSession *session = project.edl.session;
    session->sample_rate = kRate;
    session->audio_channels = 2;
    for (auto &s : kSources) {
      ASSERT_TRUE(sox(std::string("-n -r 48000 -c 1 -b 16 ") + s.name + ".wav synth 1 " + s.synth +
                      " vol 0.25"))
          << s.name;
      Asset *asset = project.edl.assets->update(dir.file(std::string(s.name) + ".wav").c_str());
      asset->audio_data = 1;
      asset->channels = 1;
      asset->sample_rate = kRate;
      asset->audio_length = kRate;
      assets[s.name] = asset;
    }
  }
  void TearDown() override { delete engine; }

  // Runs sox in the test's folder; true on success.
  bool sox(const std::string &args) {
    return run_command("cd " + shell_quote(dir.path()) + " && sox -D " + args + " 2>/dev/null") ==
           0;
  }

  // An audio track below the others playing SOURCE from 0 for a second,
  // panned as track NUMBER of kPan.
  ATrack *add_track(const char *source, int number) {
    ATrack *track = project.edl.tracks->add_audio_track(0, nullptr);
    track->insert_asset(assets[source], 1.0, 0.0, 0);
    track->optimize();
    PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
    for (int c = 0; c < MAXCHANNELS; c++) pan->values[c] = c < 2 ? kPan[number][c] : 0;
    tracks.push_back(track);
    return track;
  }
  void add_tracks() {
    add_track("a", 0);
    add_track("b", 1);
    add_track("c", 2);
  }
  Edit *edit_at(Track *track, int64_t position) {
    return track->edits->editof(position, PLAY_FORWARD, 0);
  }
  // TRACK plays NEXT from START (samples) on, from SOURCE_START of NEXT.
  void split(Track *track, const char *next, int64_t start, int64_t source_start) {
    Edit *edit = edit_at(track, 0);
    Asset *first = edit->asset;
    edit->asset = assets[next];
    edit->startsource = source_start;
    track->insert_asset(first, (double)start / kRate, 0.0, 0);
    track->optimize();
  }

  // Fills COMMAND for CODE over the range.
  void make_command(TransportCommand &command, int code, int realtime) {
    command.get_edl()->copy_all(&project.edl);
    command.command = code;
    command.realtime = realtime;
    command.set_playback_range(command.get_edl(), 0);
    command.start_position = 0;
    command.end_position = (double)kLength / kRate;
    command.playback_start = command.get_direction() == PLAY_REVERSE ? command.end_position : 0;
  }
  RenderEngine *arm(int code, int realtime) {
    delete engine;
    TransportCommand command;
    make_command(command, code, realtime);
    engine = new RenderEngine(nullptr, &preferences, &command, nullptr, &plugins.db, nullptr);
    engine->set_acache(&cache);
    engine->arm_command(&command);
    return engine;
  }
  ARender *audio_thread() { return (ARender *)engine->arender; }

  // Renders the range to files in buffers of BUFFER samples, as the file
  // renderer pulls them: one vector per output channel.
  std::vector<std::vector<double>> render(int code, int64_t buffer = 4096) {
    arm(code, 0);
    std::vector<std::vector<double>> out(2, std::vector<double>(kLength));
    int reverse = code == TRANSPORT_REVERSE;
    for (int64_t done = 0; done < kLength; done += buffer) {
      int64_t n = std::min(buffer, kLength - done);
      double *buffers[MAXCHANNELS] = {out[0].data() + done, out[1].data() + done};
      audio_thread()->process_buffer(buffers, n, reverse ? kLength - done : done,
                                     done + n >= kLength);
    }
    return out;
  }

  // Plays the range in real time through the ALSA file PCM: the WAV's
  // samples, one vector per channel.
  std::vector<std::vector<double>> play(int code) {
    AlsaFile &alsa = alsa_file();
    remove(alsa.played.c_str());
    AudioOutConfig *config = project.edl.session->playback_config->audio_config;
    config->driver = AUDIO_ALSA;
    snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "vz_engine");
    config->alsa_out_bits = 16;
    config->fragment_size = 4096;
    arm(code, 1);
    EXPECT_NE(engine->audio, nullptr);
    engine->start_command();
    engine->join();
    return read_wav(alsa.played, 2);
  }

  // The samples of a WAV of CHANNELS channels, through sox.
  std::vector<std::vector<double>> read_wav(const std::string &path, int channels) {
    std::vector<std::vector<double>> result(channels);
    std::string raw = dir.file("read.raw");
    std::vector<uint8_t> data;
    if (!sox(shell_quote(path) + " -t f32 " + shell_quote(raw)) || !read_file(raw, data)) {
      ADD_FAILURE() << "sox could not read " << path;
      return result;
    }
    const float *samples = (const float *)data.data();
    size_t frames = data.size() / sizeof(float) / channels;
    for (int c = 0; c < channels; c++)
      for (size_t i = 0; i < frames; i++) result[c].push_back(samples[i * channels + c]);
    return result;
  }

  // sox's mix into CHANNEL of the tracks' reference signals t0.wav ..
  // t2.wav with the gains, cut to the range, then EFFECTS, written with
  // OUTPUT's options.
  std::vector<double> reference(int channel, const std::string &output, const std::string &effects,
                                std::function<double(int, int)> gain) {
    std::string args = "-m";
    for (int t = 0; t < 3; t++) {
      char text[64];
      snprintf(text, sizeof(text), " -v %.9f t%d.wav", gain(t, channel), t);
      args += text;
    }
    std::string out = "ref" + std::to_string(channel) + ".wav";
    if (!sox(args + " -e floating-point -b 32 " + output + " " + out + " trim 0 " +
             std::to_string(kLength) + "s " + effects))
      ADD_FAILURE() << "sox failed on " << args << " " << effects;
    return read_wav(dir.file(out), 1)[0];
  }

  // After a play of the three tracks: the output meter of the first
  // buffer's second window holds the largest sample played there, and
  // every track meter the peak of its sine.
  void check_meters(const std::vector<std::vector<double>> &played) {
    double levels[MAXCHANNELS] = {0};
    ASSERT_EQ(engine->get_output_levels(levels, 4096 + 2048), 1);
    for (int ch = 0; ch < 2; ch++) {
      double peak = 0;
      for (int64_t i = 4096 + 1024; i < 4096 + 2048 && i < (int64_t)played[ch].size(); i++)
        peak = std::max(peak, fabs(played[ch][i]));
      EXPECT_NEAR(levels[ch], peak, 2.0 / 32768) << ch;
    }
    ArrayList<double> module_levels;
    ASSERT_EQ(engine->get_module_levels(&module_levels, 8192), 1);
    ASSERT_EQ(module_levels.total, 3);
    for (int t = 0; t < 3; t++) EXPECT_NEAR(module_levels.values[t], 0.25, 0.002) << t;
  }

  EngineProject project;
  Preferences preferences;
  Plugins plugins;
  CICache cache{&preferences};
  TempDir dir;
  std::map<std::string, Asset *> assets;
  std::vector<Track *> tracks;
  RenderEngine *engine = nullptr;
};

// One comparison: the project change, the sox commands making each
// track's reference signal (t0.wav .. t2.wav; by default its source) and
// the effects applied to sox's mix.
struct MixCase {
  const char *name;
  int code;
  int realtime;
  std::function<void(AudioRender *, std::vector<Track *> &)> setup;
  std::map<int, std::vector<std::string>> track_commands;
  // sox's output options and effects after the mix.
  std::string output, effects;
  // Commands run before the mix of the right channel only.
  std::vector<std::string> right_commands;
  // The gain of TRACK into CHANNEL when not kPan's.
  std::function<double(int track, int channel)> gain;
  int64_t played_length;
};

const char *kFloat = " -e floating-point -b 32 ";

TEST_F(AudioRender, ThreeTrackMixesMatchSox) {
  const MixCase cases[] = {
      {"fade of -6 dB on the second track",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *, std::vector<Track *> &t) {
         ((FloatAuto *)t[1]->automation->autos[AUTOMATION_FADE]->default_keyframe)->value = -6;
       },
       {{1, {std::string("b.wav") + kFloat + "t1.wav vol -6dB"}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"pan of the first track into the right channel ramping up",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *, std::vector<Track *> &t) {
         Autos *pan = t[0]->automation->autos[AUTOMATION_PAN];
         PanAuto *start = (PanAuto *)pan->insert_auto(0);
         PanAuto *end = (PanAuto *)pan->insert_auto(kLength);
         start->values[0] = end->values[0] = 1;
         start->values[1] = 0;
         end->values[1] = 1;
       },
       {},
       "",
       "",
       {std::string("a.wav") + kFloat + "t0.wav fade t 24000s"},
       // The ramp is in the right channel's t0.wav.
       [](int t, int channel) { return t == 0 ? 1.0 : kPan[t][channel]; },
       kLength},
      {"mute of the last track from sample 10000",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *, std::vector<Track *> &t) {
         Autos *mute = t[2]->automation->autos[AUTOMATION_MUTE];
         ((IntAuto *)mute->insert_auto(0))->value = 0;
         ((IntAuto *)mute->insert_auto(10000))->value = 1;
       },
       {{2, {std::string("c.wav") + kFloat + "t2.wav trim 0 10000s pad 0 38000s"}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"edit boundary at 12000 into the fourth source from 5000",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *r, std::vector<Track *> &t) { r->split(t[0], "d", 12000, 5000); },
       {{0,
         {std::string("a.wav") + kFloat + "x.wav trim 0 12000s",
          std::string("d.wav") + kFloat + "y.wav trim 5000s", std::string("x.wav y.wav t0.wav")}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"crossfade of 8000 samples at an edit boundary at 12000",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *r, std::vector<Track *> &t) {
         r->split(t[0], "d", 12000, 0);
         r->edit_at(t[0], 12000)->insert_transition("Crossfade")->length = 8000;
       },
       {{0,
         {std::string("a.wav") + kFloat + "x.wav trim 0 12000s",
          std::string("a.wav") + kFloat + "out.wav trim 12000s 8000s fade t 0 8000s 8000s",
          std::string("d.wav") + kFloat + "in.wav trim 0 8000s fade t 8000s",
          std::string("-m -v 1 out.wav -v 1 in.wav") + kFloat + "y.wav",
          std::string("d.wav") + kFloat + "z.wav trim 8000s",
          std::string("x.wav y.wav z.wav t0.wav")}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"nudge of 100 samples on the first track",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *, std::vector<Track *> &t) { t[0]->nudge = 100; },
       {{0, {std::string("a.wav") + kFloat + "t0.wav trim 100s"}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"LADSPA amplifier of -6 dB on the second track",
       TRANSPORT_PLAY,
       0,
       [](AudioRender *r, std::vector<Track *> &t) {
         ASSERT_NE(r->plugins.amplifier, nullptr);
         Plugin *effect = t[1]->insert_effect(r->plugins.amplifier->title, nullptr, nullptr,
                                              nullptr, 0.0, 1.0, PLUGIN_TYPE_EFFECT);
         ASSERT_NE(effect, nullptr);
         set_text(effect->keyframes->default_keyframe, "<SIMPLE_AMPLIFIER AMPS_GAIN_(DB)=\"-6\">");
       },
       {{1, {std::string("b.wav") + kFloat + "t1.wav vol -6dB"}}},
       "",
       "",
       {},
       nullptr,
       kLength},
      {"reverse", TRANSPORT_REVERSE, 0, nullptr, {}, "", "reverse", {}, nullptr, kLength},
      {"played in real time", TRANSPORT_PLAY, 1, nullptr, {}, "", "", {}, nullptr, kLength},
      {"played at speed 2",
       TRANSPORT_FAST_PLAY,
       1,
       nullptr,
       {},
       "-r 24000",
       "fir 0.5 0.5 trim 1s downsample 2",
       {},
       nullptr,
       kLength / 2},
      {"played at speed 0.5",
       TRANSPORT_SLOW_PLAY,
       1,
       nullptr,
       {},
       "-r 96000",
       "upsample 2 fir 1 1",
       {},
       nullptr,
       kLength * 2},
  };
  for (const MixCase &c : cases) {
    SCOPED_TRACE(c.name);
    project.edl.tracks->delete_all_tracks();
    tracks.clear();
    add_tracks();
    if (c.setup) c.setup(this, tracks);

    std::map<int, std::vector<std::string>> commands = c.track_commands;
    const char *names[] = {"a", "b", "c"};
    for (int t = 0; t < 3; t++)
      if (!commands.count(t))
        commands[t] = {std::string(names[t]) + ".wav" + kFloat + "t" + std::to_string(t) + ".wav"};
    for (auto &entry : commands)
      for (const std::string &command : entry.second) ASSERT_TRUE(sox(command)) << command;

    // Our samples and sox's in 16-bit steps: rendered to files both are
    // compared as they are; played, sox's mix goes through the device's
    // conversion (scaled by 32767 and truncated).
    std::vector<std::vector<double>> ours;
    if (c.realtime) {
      ours = play(c.code);
      if (c.code == TRANSPORT_PLAY) check_meters(ours);
    } else {
      ours = render(c.code);
    }
    for (int ch = 0; ch < 2; ch++) {
      SCOPED_TRACE(ch);
      if (ch == 1) {
        for (const std::string &command : c.right_commands) ASSERT_TRUE(sox(command)) << command;
      }
      std::vector<double> ref = reference(ch, c.output, c.effects, [&](int t, int channel) {
        return c.gain ? c.gain(t, channel) : kPan[t][channel];
      });
      ASSERT_EQ((int64_t)ours[ch].size(), c.played_length);
      ASSERT_EQ(ref.size(), ours[ch].size());
      double worst = 0;
      size_t where = 0;
      for (size_t i = 0; i < ref.size(); i++) {
        double d = c.realtime ? fabs(ours[ch][i] * 32768 - (int)(ref[i] * 32767))
                              : fabs(ours[ch][i] - ref[i]) * 32768;
        if (d > worst) {
          worst = d;
          where = i;
        }
      }
      EXPECT_LE(worst, 1) << "at sample " << where;
    }
  }
}

}  // namespace

namespace {

using namespace vztest;

// A node asked for samples at half the project rate, with mute and pan
// keyframes one project sample apart: every piece of the walks is at least
// one sample, so the walks end, and each sample takes the mute state of its
// own project position.
TEST_F(AudioRender, WalksAtALowerRateMoveOnOverKeyframesOneSampleApart) {
  ATrack *track = add_track("a", 0);
  Autos *mute = track->automation->autos[AUTOMATION_MUTE];
  ((IntAuto *)mute->insert_auto(0))->value = 0;
  ((IntAuto *)mute->insert_auto(1))->value = 1;
  ((IntAuto *)mute->insert_auto(3))->value = 0;
  Autos *pan = track->automation->autos[AUTOMATION_PAN];
  for (int64_t position : {0, 1, 2}) {
    PanAuto *keyframe = (PanAuto *)pan->insert_auto(position);
    keyframe->values[0] = 1;
    keyframe->values[1] = 0.5;
  }
  arm(TRANSPORT_PLAY, 0);
  VirtualConsole *console = audio_thread()->vconsole;
  ASSERT_EQ(console->exit_nodes.total, 1);
  VirtualANode *node = (VirtualANode *)console->exit_nodes.values[0];

  const int64_t n = 64;
  std::vector<double> work(n), left(n, 0), right(n, 0);
  audio_thread()->audio_out[0] = left.data();
  audio_thread()->audio_out[1] = right.data();
  node->render(work.data(), 0, n, kRate / 2);
  audio_thread()->audio_out[0] = audio_thread()->audio_out[1] = nullptr;

  // Sample k lies at project sample 2k: only sample 1 (project 2) is muted.
  EXPECT_NE(work[5], 0);
  for (int64_t k = 0; k < n; k++) {
    SCOPED_TRACE(k);
    double expected = k == 1 ? 0 : work[k];
    EXPECT_DOUBLE_EQ(left[k], expected);
    EXPECT_DOUBLE_EQ(right[k], expected * 0.5);
  }
}

// Speed changes in place: groups averaged above speed 1 (a short last
// group from its rendered samples only), samples repeated below it.
TEST(AudioSpeed, GroupsAndRepeatsUseOnlyRenderedSamples) {
  const double stale = 1000;
  struct Case {
    double speed;
    std::vector<double> rendered, played;
  } cases[] = {
      {2, {1, 2, 3, 4}, {1.5, 3.5}},        {2, {1, 2, 3, 4, 5}, {1.5, 3.5, 5}},
      {3, {3, 6, 9, 1, 2}, {6, 1.5}},       {1, {1, 2, 3}, {1, 2, 3}},
      {0.5, {1, 2, 3}, {1, 1, 2, 2, 3, 3}}, {0.25, {1, -1}, {1, 1, 1, 1, -1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.speed);
    SCOPED_TRACE(c.rendered.size());
    // The buffer holds stale samples past the rendered ones, as the
    // thread's buffers do, and room for slow play.
    std::vector<double> left(32, stale), right(32, stale);
    std::copy(c.rendered.begin(), c.rendered.end(), left.begin());
    for (size_t i = 0; i < c.rendered.size(); i++) right[i] = -c.rendered[i];
    double *buffers[2] = {left.data(), right.data()};
    int64_t played = VirtualAConsole::change_speed(buffers, 2, c.rendered.size(), c.speed);
    ASSERT_EQ(played, (int64_t)c.played.size());
    for (size_t i = 0; i < c.played.size(); i++) {
      EXPECT_DOUBLE_EQ(left[i], c.played[i]) << i;
      EXPECT_DOUBLE_EQ(right[i], -c.played[i]) << i;
    }
  }
}

// A transition whose outgoing file will not open mixes in silence, even
// after the transition buffer held samples of a readable outgoing edit.
TEST_F(AudioRender, UnreadableOutgoingEditMixesSilenceIntoTheTransition) {
  ATrack *track = add_track("a", 0);
  split(track, "d", 12000, 0);
  edit_at(track, 12000)->insert_transition("Crossfade")->length = 8000;
  arm(TRANSPORT_PLAY, 0);
  AModule *module = (AModule *)audio_thread()->modules[0];
  const int n = 4096;
  std::vector<double> mixed(n), silent(n);
  EXPECT_EQ(module->render(mixed.data(), 12000, n, PLAY_FORWARD, kRate, 0), 0);
  ASSERT_NE(module->transition_server, nullptr);

  Asset *missing = engine->edl->assets->update(dir.file("missing.wav").c_str());
  missing->audio_data = 1;
  missing->channels = 1;
  missing->sample_rate = kRate;
  Edit *incoming = engine->edl->tracks->first->edits->editof(12000, PLAY_FORWARD, 0);
  incoming->previous->asset = missing;
  testing::internal::CaptureStdout();
  EXPECT_EQ(module->render(silent.data(), 12000, n, PLAY_FORWARD, kRate, 0), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Couldn't open " + dir.file("missing.wav")), std::string::npos) << printed;

  // The incoming edit alone, faded in: d.wav times k / 8000.
  std::vector<double> d = read_wav(dir.file("d.wav"), 1)[0];
  ASSERT_GE(d.size(), (size_t)n);
  double mixed_difference = 0;
  for (int k = 0; k < n; k++) {
    ASSERT_NEAR(silent[k], d[k] * k / 8000.0, 1e-9) << k;
    mixed_difference = std::max(mixed_difference, fabs(mixed[k] - silent[k]));
  }
  // The first render did mix the outgoing edit in.
  EXPECT_GT(mixed_difference, 0.1);
}

// The meter ring: windows of at most a 24th of a second, halved from the
// fragment, sixteen fragments long; the slot nearest a position answers,
// the lower one on ties.
TEST_F(AudioRender, MeterRingSizeAndNearestSlot) {
  struct Case {
    int rate;
    int64_t fragment, window;
    int peaks;
  } cases[] = {{44100, 2048, 1024, 32}, {48000, 16384, 1024, 256}, {48000, 1000, 1000, 16}};
  add_track("a", 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    SCOPED_TRACE(c.fragment);
    project.edl.session->sample_rate = c.rate;
    project.edl.session->playback_config->audio_config->fragment_size = (int)c.fragment;
    arm(TRANSPORT_PLAY, 0);
    EXPECT_EQ(audio_thread()->meter_render_fragment, c.window);
    EXPECT_EQ(audio_thread()->total_peaks, c.peaks);
    // Kept at the next arm.
    audio_thread()->arm_command();
    EXPECT_EQ(audio_thread()->total_peaks, c.peaks);
  }
  ARender *render = audio_thread();
  std::vector<int64_t> positions(render->total_peaks, -1);
  positions[3] = 1000;
  positions[4] = 2000;
  EXPECT_EQ(render->get_history_number(positions.data(), 1400), 3);
  EXPECT_EQ(render->get_history_number(positions.data(), 1600), 4);
  EXPECT_EQ(render->get_history_number(positions.data(), 1500), 3);
  std::vector<int64_t> empty(render->total_peaks, -1);
  EXPECT_EQ(render->get_history_number(empty.data(), 1500), 0);
  EXPECT_EQ(render->get_next_peak(render->total_peaks - 1), 0);
}

// A fade that changes over the buffer follows its keyframes' curve at
// every sample, curved or straight, and silences the track from -40 dB on.
TEST_F(AudioRender, ChangingFadeFollowsTheCurveAtEverySample) {
  ATrack *track = add_track("a", 0);
  FloatAutos *fade = (FloatAutos *)track->automation->autos[AUTOMATION_FADE];
  FloatAuto *top = fade->add_auto(0, 0);
  FloatAuto *middle = fade->add_auto(9000, -12);
  fade->add_auto(20000, -60);
  // The first stretch bends, the second is straight.
  top->control_out_value = -8;
  top->control_out_position = 3000;
  middle->control_in_value = 5;
  middle->control_in_position = -3000;
  std::vector<std::vector<double>> out = render(TRANSPORT_PLAY, 1000);
  std::vector<double> a = read_wav(dir.file("a.wav"), 1)[0];
  FloatAuto *previous = nullptr, *next = nullptr;
  int silent = 0;
  for (int64_t k = 0; k < kLength; k++) {
    double level = fade->get_value(k, PLAY_FORWARD, previous, next);
    double gain = level <= -40 ? 0 : DB::fromdb((float)level);
    silent += gain == 0;
    // Levels are single precision: within a few of their steps.
    ASSERT_NEAR(out[0][k], a[k] * gain, 3e-6 * fabs(a[k] * gain) + 1e-12) << k;
  }
  EXPECT_GT(silent, 4000);
}

// The one-pass mix of fragments whose mute and pans stay constant, with
// the fade's gains computed once per fragment, gives the samples of the
// general walk bit for bit: fragments wholly constant, muted, silenced at
// -40 dB, crossed by keyframes, under changing fades, in reverse, into
// outputs sharing one buffer, and mixed from either channel of a file.
TEST_F(AudioRender, OnePassMixEqualsTheGeneralWalk) {
  struct Case {
    const char *name;
    int code;
    std::function<void(std::vector<Track *> &)> setup;
    bool shared_output;
  } cases[] = {
      {"constant fades and pans", TRANSPORT_PLAY,
       [](std::vector<Track *> &t) {
         ((FloatAuto *)t[0]->automation->autos[AUTOMATION_FADE]->default_keyframe)->value = -3.3;
         ((FloatAuto *)t[2]->automation->autos[AUTOMATION_FADE]->default_keyframe)->value = 4;
       },
       false},
      {"fade at -40 dB and a track muted throughout", TRANSPORT_PLAY,
       [](std::vector<Track *> &t) {
         ((FloatAuto *)t[1]->automation->autos[AUTOMATION_FADE]->default_keyframe)->value = -40;
         ((IntAuto *)t[2]->automation->autos[AUTOMATION_MUTE]->default_keyframe)->value = 1;
       },
       false},
      {"fade, mute and pan keyframes inside some fragments", TRANSPORT_PLAY,
       [](std::vector<Track *> &t) {
         FloatAutos *fade = (FloatAutos *)t[0]->automation->autos[AUTOMATION_FADE];
         fade->add_auto(5000, -2);
         fade->add_auto(9000, -9);
         Autos *mute = t[1]->automation->autos[AUTOMATION_MUTE];
         ((IntAuto *)mute->insert_auto(0))->value = 0;
         ((IntAuto *)mute->insert_auto(13000))->value = 1;
         Autos *pan = t[2]->automation->autos[AUTOMATION_PAN];
         PanAuto *start = (PanAuto *)pan->insert_auto(17000);
         PanAuto *end = (PanAuto *)pan->insert_auto(20000);
         start->values[0] = 0.2;
         end->values[0] = 0.9;
         start->values[1] = end->values[1] = 0.4;
       },
       false},
      {"fades changing over the whole range, straight and bent", TRANSPORT_PLAY,
       [](std::vector<Track *> &t) {
         // Handles of a sixth of the step make the curve a straight line.
         FloatAutos *straight = (FloatAutos *)t[0]->automation->autos[AUTOMATION_FADE];
         straight->add_auto(0, 0)->control_out_value = -5;
         straight->add_auto(kLength, -30)->control_in_value = 5;
         FloatAutos *bent = (FloatAutos *)t[1]->automation->autos[AUTOMATION_FADE];
         FloatAuto *top = bent->add_auto(0, 2);
         bent->add_auto(15000, -45);
         top->control_out_value = -20;
         top->control_out_position = 5000;
         // A pan keyframe inside a fragment of a changing fade.
         Autos *pan = t[2]->automation->autos[AUTOMATION_PAN];
         ((PanAuto *)pan->insert_auto(4000))->values[0] = 0.6;
         FloatAutos *third = (FloatAutos *)t[2]->automation->autos[AUTOMATION_FADE];
         third->add_auto(0, -1)->control_out_value = -1;
         third->add_auto(kLength, -7)->control_in_value = 1;
       },
       false},
      {"reverse with a fade keyframe", TRANSPORT_REVERSE,
       [](std::vector<Track *> &t) {
         FloatAutos *fade = (FloatAutos *)t[1]->automation->autos[AUTOMATION_FADE];
         fade->add_auto(7000, -5);
         fade->add_auto(7001, -1);
       },
       false},
      {"both outputs in one buffer", TRANSPORT_PLAY, nullptr, true},
      {"channels of a stereo file", TRANSPORT_PLAY,
       [this](std::vector<Track *> &t) {
         ASSERT_TRUE(sox("-M a.wav d.wav ad.wav"));
         Asset *stereo = project.edl.assets->update(dir.file("ad.wav").c_str());
         stereo->audio_data = 1;
         stereo->channels = 2;
         stereo->sample_rate = kRate;
         stereo->audio_length = kRate;
         for (int i : {0, 2}) {
           Edit *edit = edit_at(t[i], 0);
           edit->asset = stereo;
           edit->channel = i ? 0 : 1;
         }
         ((FloatAuto *)t[2]->automation->autos[AUTOMATION_FADE]->default_keyframe)->value = -2;
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    project.edl.tracks->delete_all_tracks();
    tracks.clear();
    add_tracks();
    if (c.setup) c.setup(tracks);
    std::vector<std::vector<double>> outputs[2];
    for (int fast : {1, 0}) {
      VirtualANode::fast_mix = fast;
      if (c.shared_output) {
        arm(c.code, 0);
        std::vector<double> both(kLength);
        for (int64_t done = 0; done < kLength; done += 3000) {
          int64_t n = std::min<int64_t>(3000, kLength - done);
          double *buffers[MAXCHANNELS] = {both.data() + done, both.data() + done};
          audio_thread()->process_buffer(buffers, n, done, done + n >= kLength);
        }
        outputs[fast] = {both};
      } else {
        // Fragments of 3000 samples: keyframes fall inside some, not others.
        outputs[fast] = render(c.code, 3000);
      }
    }
    VirtualANode::fast_mix = 1;
    ASSERT_EQ(outputs[1].size(), outputs[0].size());
    for (size_t ch = 0; ch < outputs[0].size(); ch++) {
      SCOPED_TRACE(ch);
      double loudest = 0;
      for (int64_t i = 0; i < kLength; i++) {
        ASSERT_EQ(outputs[1][ch][i], outputs[0][ch][i]) << i;
        loudest = std::max(loudest, fabs(outputs[0][ch][i]));
      }
      EXPECT_GT(loudest, 0.1);
    }
  }
}

// The file renderer's pull of 10000 samples across an edit boundary at
// 6000 renders the two parts into the same caller buffers.
class PartsRender : public ARender {
 public:
  using ARender::ARender;
  using ARender::process_buffer;
  int process_buffer(int64_t len, int64_t position) override {
    parts.push_back({position, len});
    return ARender::process_buffer(len, position);
  }
  std::vector<std::pair<int64_t, int64_t>> parts;
};

class PartsEngine : public RenderEngine {
 public:
  using RenderEngine::RenderEngine;
  CommonRender *new_arender() override { return new PartsRender(this); }
};

TEST_F(AudioRender, FileRenderSplitsAtEditBoundaries) {
  ATrack *track = add_track("a", 0);
  split(track, "d", 6000, 0);
  TransportCommand command;
  make_command(command, TRANSPORT_PLAY, 0);
  PartsEngine parts(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  parts.set_acache(&cache);
  parts.arm_command(&command);
  PartsRender *render = (PartsRender *)parts.arender;
  std::vector<double> left(10000), right(10000);
  double *buffers[MAXCHANNELS] = {left.data(), right.data()};
  render->parts.clear();
  render->process_buffer(buffers, 10000, 0, 1);
  EXPECT_EQ(render->parts, (std::vector<std::pair<int64_t, int64_t>>{{0, 6000}, {6000, 4000}}));
  std::vector<double> a = read_wav(dir.file("a.wav"), 1)[0];
  std::vector<double> d = read_wav(dir.file("d.wav"), 1)[0];
  EXPECT_NEAR(left[5999], a[5999], 1e-9);
  EXPECT_NEAR(left[6000], d[0], 1e-9);
  EXPECT_NEAR(right[9999], d[3999] * 0.5, 1e-9);
  // The caller's buffers are not kept.
  for (int i = 0; i < MAXCHANNELS; i++) EXPECT_EQ(render->audio_out[i], nullptr);
}

// A track nudged later starts before position 0 of its own time: a buffer
// that spans that 0 and, past a leading silence, the track's first media
// edit renders the media from where it starts, not silence throughout.
TEST_F(AudioRender, BufferFromBeforeATracksStartReachesItsFirstMediaEdit) {
  std::vector<double> a = read_wav(dir.file("a.wav"), 1)[0];
  for (int64_t nudge : {-1000, -4000}) {
    SCOPED_TRACE(nudge);
    project.edl.tracks->delete_all_tracks();
    ATrack *track = project.edl.tracks->add_audio_track(0, nullptr);
    // Silence to 2000, then the source.
    track->insert_asset(assets["a"], 1.0, 2000.0 / kRate, 0);
    track->nudge = nudge;
    PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
    for (int c = 0; c < MAXCHANNELS; c++) pan->values[c] = c < 2 ? kPan[0][c] : 0;
    arm(TRANSPORT_PLAY, 0);
    std::vector<double> left(10000), right(10000);
    double *buffers[MAXCHANNELS] = {left.data(), right.data()};
    audio_thread()->process_buffer(buffers, 10000, 0, 1);
    int64_t start = 2000 - nudge;
    for (int64_t k = 0; k < start; k++) ASSERT_EQ(left[k], 0) << k;
    for (int64_t k = start; k < 10000; k++) ASSERT_NEAR(left[k], a[k - start], 1e-9) << k;
    EXPECT_NEAR(right[9999], a[9999 - start] * 0.5, 1e-9);
  }
}

// A stop during a long real-time play ends the run early, with the
// position where the thread stopped.
TEST_F(AudioRender, InterruptEndsARealtimePlay) {
  add_tracks();
  alsa_file();
  AudioOutConfig *config = project.edl.session->playback_config->audio_config;
  config->driver = AUDIO_ALSA;
  snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "vz_engine_null");
  config->alsa_out_bits = 16;
  config->fragment_size = 4096;
  TransportCommand command;
  make_command(command, TRANSPORT_PLAY, 1);
  // Ten minutes, mostly past the sources' end.
  command.end_position = 600;
  engine = new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  engine->set_acache(&cache);
  engine->arm_command(&command);
  ASSERT_NE(engine->audio, nullptr);
  engine->start_command();
  usleep(20000);
  engine->interrupt_playback();
  engine->join();
  EXPECT_EQ(engine->get_interrupted(), 1);
  EXPECT_LT(audio_thread()->current_position, (int64_t)600 * kRate);
}

// A playback engine that counts the ends of its runs.
class CountingPlayback : public PlaybackEngine {
 public:
  CountingPlayback() : PlaybackEngine(nullptr, nullptr) {}
  ~CountingPlayback() override { stop_engine(); }
  void stop_tracking() override {
    PlaybackEngine::stop_tracking();
    ends++;
  }
  void audio_unavailable(const char *text) override { failures++; }
  std::atomic<int> ends{0};
  std::atomic<int> failures{0};
};

// A device that cannot be opened leaves sound-only playback to the system
// clock: the position moves, a play runs to the end of its range, the
// meters show what was rendered, and a stop ends a long play at once.
TEST_F(AudioRender, WithoutADeviceSoundOnlyPlaybackFollowsTheSystemClock) {
  add_tracks();
  alsa_file();
  AudioOutConfig *config = project.edl.session->playback_config->audio_config;
  config->driver = AUDIO_ALSA;
  snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "vz_no_such_device");
  config->fragment_size = 4096;
  CountingPlayback playback;
  playback.create_objects();

  // Half a second to its end.
  project.select(0, (double)kLength / kRate);
  playback.que->send_command(TRANSPORT_PLAY, CHANGE_ALL, &project.edl, 1, 0, 0);
  ASSERT_TRUE(wait_until([&] { return playback.ends == 1; }, 20000));
  EXPECT_EQ(playback.failures, 1);
  EXPECT_DOUBLE_EQ(playback.get_tracking_position(), (double)kLength / kRate);
  EXPECT_EQ(load_shared(playback.command->command), TRANSPORT_STOP);
  ArrayList<double> module_levels;
  ASSERT_EQ(playback.get_module_levels(&module_levels, 8192), 1);
  ASSERT_EQ(module_levels.total, 3);
  for (int t = 0; t < 3; t++) EXPECT_NEAR(module_levels.values[t], 0.25, 0.002) << t;

  // Ten minutes, stopped once the position has moved.
  project.select(0, 600);
  playback.que->send_command(TRANSPORT_PLAY, CHANGE_NONE, &project.edl, 1, 0, 0);
  ASSERT_TRUE(wait_until(
      [&] { return playback.tracking_active == 2 && playback.get_tracking_position() > 0.1; },
      20000))
      << playback.get_tracking_position();
  playback.que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  playback.interrupt_playback(1);
  ASSERT_TRUE(wait_until([&] { return playback.ends == 2; }, 20000));
  EXPECT_LT(playback.get_tracking_position(), 600);
}

// The windows' meters and tracking poll the levels and the tracking state
// all through a row of real-time plays, each arming the engine anew and
// every other one replacing it: every level read is one the audio thread
// wrote, and the state one of its three values. Under ThreadSanitizer a read
// of the rings unordered with their making at the arm fails.
TEST_F(AudioRender, MetersPolledThroughPlaybacksReadOnlyWrittenLevels) {
  add_tracks();
  alsa_file();
  AudioOutConfig *config = project.edl.session->playback_config->audio_config;
  config->driver = AUDIO_ALSA;
  snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "vz_engine_null");
  config->alsa_out_bits = 16;
  config->fragment_size = 4096;
  CountingPlayback playback;
  playback.create_objects();

  std::atomic<bool> reading{true};
  std::atomic<int> reads{0}, wild{0};
  std::thread reader([&] {
    auto level_ok = [](double level) { return level >= 0 && level <= 2; };
    while (reading) {
      double levels[MAXCHANNELS] = {0};
      if (playback.get_output_levels(levels, 4096 + 2048)) {
        reads++;
        for (int ch = 0; ch < 2; ch++)
          if (!level_ok(levels[ch])) wild++;
      }
      ArrayList<double> module_levels;
      playback.get_module_levels(&module_levels, 8192);
      for (int t = 0; t < module_levels.total; t++)
        if (!level_ok(module_levels.values[t])) wild++;
      int state = playback.tracking_active;
      if (state < 0 || state > 2) wild++;
      if (!std::isfinite(playback.get_tracking_position())) wild++;
    }
  });
  const int kRuns = 6;
  for (int run = 0; run < kRuns; run++) {
    playback.que->send_command(TRANSPORT_PLAY, run % 2 ? CHANGE_EDL : CHANGE_NONE, &project.edl, 1,
                               0, 0);
    ASSERT_TRUE(wait_until([&] { return playback.ends == run + 1; }, 60000)) << run;
  }
  reading = false;
  reader.join();
  EXPECT_EQ(wild, 0);
  EXPECT_GT(reads, 0);
  // The last play's track meters hold each sine's peak.
  ArrayList<double> module_levels;
  ASSERT_EQ(playback.get_module_levels(&module_levels, 8192), 1);
  ASSERT_EQ(module_levels.total, 3);
  for (int t = 0; t < 3; t++) EXPECT_NEAR(module_levels.values[t], 0.25, 0.002) << t;
}

}  // namespace

namespace {

int count_autos(Autos *autos) {
  int total = 0;
  for (Auto *a = autos->first; a; a = a->next) total++;
  return total;
}

// A window changes the parameters of a project while it plays: fade
// keyframes come and go (the copy's lists grow and shrink), the loop turns on
// and off, the nudge moves. The playing copy takes every change, at once or
// before the render threads' next pass, and ends with the last one. Under
// ThreadSanitizer a change written while the audio thread reads the copy
// fails.
TEST_F(AudioRender, ParameterChangesReachTheCopyAPlayReads) {
  add_tracks();
  alsa_file();
  AudioOutConfig *config = project.edl.session->playback_config->audio_config;
  config->driver = AUDIO_ALSA;
  snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "vz_no_such_device");
  config->fragment_size = 1024;
  LocalSession *local = project.edl.local_session;
  local->loop_start = 0;
  local->loop_end = (double)kLength / kRate;
  CountingPlayback playback;
  playback.create_objects();
  project.select(0, 600);
  playback.que->send_command(TRANSPORT_PLAY, CHANGE_ALL, &project.edl, 1, 0, 0);
  ASSERT_TRUE(wait_until([&] { return playback.tracking_active == 2; }, 20000));

  Track *track = project.edl.tracks->first;
  Autos *fade = track->automation->autos[AUTOMATION_FADE];
  const int kChanges = 300;
  for (int i = 1; i <= kChanges; i++) {
    if (i % 3)
      ((FloatAuto *)fade->insert_auto(100 * i))->value = -i % 40;
    else
      delete fade->first;
    local->loop_playback = i % 2;
    track->nudge = i;
    playback.sync_parameters(&project.edl);
  }
  int keyframes = count_autos(fade);
  ASSERT_GT(keyframes, 1);
  RenderEngine *render = playback.render_engine;
  auto copy_is_current = [&] {
    std::shared_lock<std::shared_mutex> reading(render->edl_lock);
    Track *copy = render->edl->tracks->first;
    return copy->nudge == kChanges &&
           count_autos(copy->automation->autos[AUTOMATION_FADE]) == keyframes &&
           render->edl->local_session->loop_playback == kChanges % 2;
  };
  EXPECT_TRUE(wait_until(copy_is_current, 20000));
  EXPECT_EQ(playback.ends, 0);
  playback.que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  playback.interrupt_playback(1);
  ASSERT_TRUE(wait_until([&] { return playback.ends == 1; }, 20000));
}

}  // namespace
