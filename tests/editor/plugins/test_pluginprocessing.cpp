// Running loaded plug-ins: single-channel and multichannel audio, audio
// transitions and video effects, with their input read through stand-ins
// for the render graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/model/atrack.h"
#include "editor/model/autos.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginaclient.h"
#include "editor/plugins/pluginserver.h"
#include "editor/plugins/pluginvclient.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/plugins/plugins_fixture.h"

namespace {

using vztest::FillNode;
using vztest::Master;
using vztest::RampModule;
using vztest::RampNode;

// An instance of a test plug-in, opened as the render graph opens one.
struct Instance {
  // Copies the server out of a master and opens the copy. The EDL and effect are optional; tests
  // that need neither keyframes nor positions on a track leave them null.
  explicit Instance(const std::string &name, EDL *edl = nullptr,
                    Plugin *plugin = nullptr)
      : master(name), server(master.server) {
    result = server.open_plugin(0, nullptr, edl, plugin, -1);
  }
  // Must stay above the server: members are built in declaration order, and the server is copied
  // from the master's.
  Master master;
  PluginServer server;
  // Kept instead of checked here, because a constructor cannot use ASSERT; tests compare it with 0
  // before relying on the client.
  int result;
};

TEST(PluginProcessing, SingleChannelEffectReadsItsInputAndKeyframeInPlace) {
  vztest::TopEDL project;
  ATrack *track = project.edl.tracks->add_audio_track(0, nullptr);
  Plugin *effect = track->insert_effect("Gain", nullptr, nullptr, nullptr, 0,
                                        2.0, PLUGIN_TYPE_EFFECT);
  vztest::set_text(effect->keyframes->insert_auto(0),
                   "<GAIN VALUE=\"0.5\"></GAIN>");
  // Half a second into the track at the project's 48000 samples per second.
  vztest::set_text(effect->keyframes->insert_auto(24000),
                   "<GAIN VALUE=\"2\"></GAIN>");
  Instance gain("gain", &project.edl, effect);
  ASSERT_EQ(gain.result, 0);
  RampNode node(0);
  gain.server.append_node(&node);
  gain.server.init_realtime(0, 1, 4);

  struct Case {
    int64_t position, rate;
    double gain;
  } cases[] = {
      {0, 48000, 0.5},
      {23990, 48000, 0.5},
      {24000, 48000, 2},
      // At twice the project rate the keyframe is met at twice the position.
      {47990, 96000, 0.5},
      {48000, 96000, 2},
  };
  // Keyframes are looked up in project samples: position 47990 at 96000 is 23995, still before the
  // keyframe at 24000, while 48000 is exactly 24000 and takes the gain of 2.
  for (auto &c : cases) {
    // The ramp yields no negative values here, so a sample the call failed to write would still
    // show -1.
    std::vector<double> samples(4, -1);
    double *buffers[] = {samples.data()};
    // The node outlives the loop's passes, so its log is emptied to count the reads of one call
    // alone.
    node.reads.clear();
    gain.server.process_buffer(buffers, c.position, 4, c.rate, 96000,
                               PLAY_FORWARD);
    ASSERT_EQ(node.reads.size(), 1u);
    EXPECT_EQ(node.reads[0].start, c.position);
    EXPECT_EQ(node.reads[0].rate, c.rate);
    // The ramp's value equals its position, so at 23990 with gain 0.5 the first sample is 11995.
    // One gain holds for the whole buffer.
    for (int i = 0; i < 4; i++)
      EXPECT_DOUBLE_EQ(samples[i], (c.position + i) * c.gain) << i;
  }
  EXPECT_EQ(gain.server.client->get_total_len(), 96000);
}

TEST(PluginProcessing, MultichannelEffectReadsEveryChannelBeforeOneCall) {
  Instance downmix("downmix");
  ASSERT_EQ(downmix.result, 0);
  // The ramps start 1000 apart, so at position 10 the channels read 10, 1010 and 2010, whose mean
  // is 1010. A channel left out or read twice would shift that mean.
  RampNode left(0), centre(1000), right(2000);
  for (RampNode *node : {&left, &centre, &right})
    downmix.server.append_node(node);
  downmix.server.init_realtime(0, 3, 4);
  std::vector<std::vector<double>> samples(3, std::vector<double>(4, -1));
  double *buffers[] = {samples[0].data(), samples[1].data(), samples[2].data()};
  downmix.server.process_buffer(buffers, 10, 4, 48000, 100, PLAY_FORWARD);
  // Exactly one read per node: the effect works in place on the same buffers, so every input has
  // to be there before its single call overwrites any.
  for (RampNode *node : {&left, &centre, &right}) {
    ASSERT_EQ(node->reads.size(), 1u);
    EXPECT_EQ(node->reads[0].start, 10);
    EXPECT_EQ(node->reads[0].len, 4);
  }
  // The mean of all three channels lands in each.
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < 4; i++)
      EXPECT_DOUBLE_EQ(samples[c][i], 1000 + 10 + i) << c << " " << i;
}

TEST(PluginProcessing, SingleChannelInstanceReadsChannelZeroForAnyChannel) {
  Instance gain("gain");
  RampNode first(0), second(500);
  gain.server.append_node(&first);
  gain.server.append_node(&second);
  // The server holds its client through the base class; the cast gives access to the audio calls
  // and yields null for a client of another kind.
  auto *client = dynamic_cast<PluginAClient *>(gain.server.client);
  ASSERT_NE(client, nullptr);
  double samples[2] = {-1, -1};
  // Channel 3 lies past both nodes, yet the read succeeds because a single-channel client is
  // always served from the first. The second node would have given 507 instead of 7.
  EXPECT_EQ(client->read_samples(samples, 3, 48000, 7, 2), 0);
  EXPECT_EQ(samples[0], 7);
  EXPECT_EQ(second.reads.size(), 0u);
}

TEST(PluginProcessing, ChannelWithoutInputIsRefusedWithItsMessage) {
  struct Case {
    const char *what;
    int nodes, modules, channel, project_rate;
  } cases[] = {
      {"past the nodes", 2, 0, 2, 0},
      {"negative", 2, 0, -1, 0},
      {"past the modules", 0, 1, 1, 0},
      {"past the modules at the project rate", 0, 1, 1, 1},
      {"nothing to read", 0, 0, 0, 0},
  };
  for (auto &c : cases) {
    Instance downmix("downmix");
    // Sized in one go, because the server is handed the elements' addresses and a growing vector
    // would move them.
    std::vector<RampNode> nodes(c.nodes, RampNode(0));
    for (auto &node : nodes) downmix.server.append_node(&node);
    std::vector<RampModule> modules(c.modules);
    for (auto &module : modules) downmix.server.append_module(&module);
    double samples[2] = {-1, -1};
    testing::internal::CaptureStdout();
    // The overload without a rate reads at the project rate; both forms must refuse a bad channel
    // alike.
    int result =
        c.project_rate
            ? downmix.server.read_samples(samples, c.channel, 0, 2)
            : downmix.server.read_samples(samples, c.channel, 48000, 0, 2);
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PluginServer::read_samples no object available for channel=" +
                  std::to_string(c.channel) + "\n")
        << c.what;
    EXPECT_EQ(samples[0], -1) << c.what;  // left as it was
  }

  // Channels inside the lists read as usual; modules at the rate asked.
  Instance downmix("downmix");
  RampModule first, second;
  downmix.server.append_module(&first);
  downmix.server.append_module(&second);
  double samples[2] = {-1, -1};
  EXPECT_EQ(downmix.server.read_samples(samples, 1, 22050, 5, 2), 0);
  // The value is 100 plus position 6, that is start 5 and index 1. The rate recorded by the second
  // module confirms that channel 1 reached it.
  EXPECT_EQ(samples[1], 106);
  EXPECT_EQ(second.rate, 22050);

  Instance pass("passthrough");
  // No node or module is attached, so the read must fail, and the empty next stack below shows
  // that it leaves no effect title behind on the frame.
  VFrame frame(nullptr, 2, 2, GX_RGB888, -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pass.server.read_frame(&frame, 0, 0, 10.0, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "PluginServer::read_frame no object available for channel=0\n");
  EXPECT_STREQ(frame.get_next_effect(0), "");
}

TEST(PluginProcessing, TransitionMixesTheInputIntoTheOutput) {
  Instance crossfade("crossfade");
  ASSERT_EQ(crossfade.result, 0);
  double outgoing[4] = {1, 1, 1, 1}, incoming[4] = {0, 0, 0, 0};
  // The call starts at sample 2 of a transition 8 long, so sample i keeps 1 - (2 + i) / 8 of the
  // outgoing sound: 0.75 for i = 0 and 0.375 for i = 3. The incoming side is silent and adds
  // nothing, and its buffer also receives the result.
  crossfade.server.process_transition(outgoing, incoming, 2, 4, 8);
  const double expected[4] = {0.75, 0.625, 0.5, 0.375};
  for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(incoming[i], expected[i]) << i;
  EXPECT_EQ(crossfade.server.client->get_source_start(), 0);
}

TEST(PluginProcessing, VideoEffectLeavesItsTitleOnTheFrame) {
  vztest::TopEDL project;  // 10 frames per second
  VTrack *track = project.edl.tracks->add_video_track(0, nullptr);
  Plugin *effect = track->insert_effect("Pass Through", nullptr, nullptr,
                                        nullptr, 0.5, 1.0, PLUGIN_TYPE_EFFECT);
  // Half a second at 10 frames per second.
  ASSERT_EQ(effect->startproject, 5);
  Instance pass("passthrough", &project.edl, effect);
  ASSERT_EQ(pass.result, 0);
  FillNode node(77);
  pass.server.append_node(&node);
  pass.server.init_realtime(0, 1, 1);
  pass.server.set_use_opengl(1, nullptr);

  VFrame frame(nullptr, 8, 8, GX_RGB888, -1);
  // Zeroed first, so that every 77 found later must come from the node.
  frame.clear_frame();
  // An older title lets the test see that the new one is pushed on top and nothing below it is
  // lost.
  frame.push_prev_effect("Earlier");
  VFrame *frames[] = {&frame};
  // Position 3 and the rate of 5 belong to the requested output, which is half the project's rate.
  pass.server.process_buffer(frames, 3, 5.0, 20, PLAY_FORWARD);

  // Walks the whole image from the first row's pointer, which relies on the rows lying one after
  // another in memory.
  for (long i = 0; i < frame.get_data_size(); i++)
    ASSERT_EQ(frame.get_rows()[0][i], 77) << i;
  EXPECT_EQ(node.consumer, "Pass Through");    // named while its input was read
  EXPECT_STREQ(frame.get_next_effect(0), "");  // and taken off again
  EXPECT_STREQ(frame.get_prev_effect(0), "Pass Through");
  EXPECT_STREQ(frame.get_prev_effect(1), "Earlier");
  auto *client = dynamic_cast<PluginVClient *>(pass.server.client);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->get_source_start(),
            2);  // 5 frames at half the rate, truncated
  EXPECT_EQ(client->get_framerate(), 5.0);
  EXPECT_EQ(client->get_input(0), nullptr);  // the call's arrays are gone
  // OpenGL was requested before the call, yet the flag reads 0 once it is over.
  EXPECT_EQ(pass.server.get_use_opengl(), 0);
}

// A multichannel video effect built into the test: it sees every layer's
// frame during the call and swaps the first two layers' first bytes.
class SwapLayers : public PluginVClient {
 public:
  SwapLayers(PluginServer *server) : PluginVClient(server) {}
  int is_multichannel() override { return 1; }
  using PluginVClient::process_realtime;
  // Overriding this overload would hide the base class's other process_realtime forms, hence the
  // using-declaration above it.
  int process_realtime(VFrame **input, VFrame **output) override {
    // Recorded during the call, because the arrays behind get_input and get_output are not
    // available after it.
    seen_second = get_input(1) == input[1] && get_output(1) == output[1];
    past_last = get_input(2);
    // Saved before any write: the host passes the same frames as input and output, so storing into
    // output[0] destroys the first layer's byte.
    unsigned char first = input[0]->get_rows()[0][0];
    output[0]->get_rows()[0][0] = input[1]->get_rows()[0][0];
    output[1]->get_rows()[0][0] = first;
    return 0;
  }
  bool seen_second = false;
  // Null is also the starting value, so this proves something only together with seen_second,
  // which shows that the call took place.
  VFrame *past_last = nullptr;
};

TEST(PluginProcessing, MultichannelVideoEffectGetsEveryLayer) {
  PluginServer server("Swap Layers", 0, 1, 0);
  SwapLayers *client = new SwapLayers(&server);
  server.client = client;  // as open_plugin does with a plug-in's client
  // The flags are set by hand because open_plugin never runs here; a server that is not open would
  // skip the processing altogether.
  server.plugin_open = 1;
  // Makes the server pass all layers in one call, which SwapLayers needs since it touches
  // input[1].
  server.multichannel = 1;
  FillNode top(10), bottom(20);
  server.append_node(&top);
  server.append_node(&bottom);
  server.init_realtime(0, 2, 1);
  VFrame a(nullptr, 2, 2, GX_RGB888, -1), b(nullptr, 2, 2, GX_RGB888, -1);
  VFrame *frames[] = {&a, &b};
  server.process_buffer(frames, 0, 10.0, 1, PLAY_FORWARD);
  EXPECT_TRUE(client->seen_second);
  EXPECT_EQ(client->past_last, nullptr);
  EXPECT_EQ(a.get_rows()[0][0], 20);
  EXPECT_EQ(b.get_rows()[0][0], 10);
  EXPECT_EQ(top.consumer, "Swap Layers");
  EXPECT_EQ(bottom.consumer, "Swap Layers");
  EXPECT_STREQ(a.get_prev_effect(0), "Swap Layers");
  EXPECT_STREQ(b.get_prev_effect(0), "Swap Layers");
}

TEST(PluginProcessing, LargeTemporaryFramesAreReleasedAfterEachCall) {
  struct Case {
    int w, h;
    bool kept;
  } cases[] = {{1920, 1080, true}, {2048, 1080, false}, {2048, 1000, true}};
  // Area decides, not width: 1920x1080 has 2,073,600 pixels and is kept, 2048x1080 has 2,211,840
  // and is released, and 2048x1000 with 2,048,000 is kept again.
  for (auto &c : cases) {
    // A fresh instance for each size, so no temporary frame carries over from the case before.
    Instance pass("passthrough");
    FillNode node(1);
    pass.server.append_node(&node);
    pass.server.init_realtime(0, 1, 1);
    VFrame frame(nullptr, c.w, c.h, GX_RGB888, -1);
    VFrame *frames[] = {&frame};
    pass.server.process_buffer(frames, 0, 10.0, 1, PLAY_FORWARD);
    auto *client = dynamic_cast<PluginVClient *>(pass.server.client);
    EXPECT_EQ(client->get_temp() != nullptr, c.kept) << c.w << "x" << c.h;
  }
}

TEST(PluginProcessing, ClosedServerDoesNothing) {
  Master master("gain");
  // Copied from the master but never opened, so it has no client to call.
  PluginServer closed(master.server);
  RampNode node(0);
  closed.append_node(&node);
  double samples[1] = {-1};
  double *buffers[] = {samples};
  closed.process_buffer(buffers, 0, 1, 48000, 1, PLAY_FORWARD);
  closed.process_transition(samples, samples, 0, 1, 1);
  int64_t written = -1;
  EXPECT_EQ(closed.process_loop(buffers, written), 1);  // finished at once
  // Unlike an open client's default step, a closed server reports the end without storing a count,
  // so a caller must not read one.
  EXPECT_EQ(written, -1);
  EXPECT_EQ(closed.get_keyframe(), nullptr);
  EXPECT_EQ(samples[0], -1);
  EXPECT_TRUE(node.reads.empty());
}

TEST(PluginProcessing, ClientOfAnotherKindGetsNoProcessingCalls) {
  Instance bare("bare");
  ASSERT_EQ(bare.result, 0);
  RampNode ramp(0);
  bare.server.append_node(&ramp);
  // Set-up on a client that is neither audio nor video has to be harmless as well, since the host
  // may make this call before it processes anything.
  bare.server.init_realtime(0, 1, 1);
  double samples[1] = {-1};
  double *buffers[] = {samples};
  bare.server.process_buffer(buffers, 0, 1, 48000, 1, PLAY_FORWARD);
  bare.server.process_transition(samples, samples, 0, 1, 1);
  VFrame frame(nullptr, 4, 4, GX_RGB888, -1);
  VFrame *frames[] = {&frame};
  bare.server.process_buffer(frames, 0, 10.0, 1, PLAY_FORWARD);
  EXPECT_EQ(samples[0], -1);
  EXPECT_TRUE(ramp.reads.empty());
  // No title is pushed for an effect that did not run.
  EXPECT_STREQ(frame.get_prev_effect(0), "");
}

}  // namespace
