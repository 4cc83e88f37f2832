// The client classes plug-ins derive from, used directly: rate conversions,
// the temporary frame, the effect stacks, and what the host writes before
// a run over a selection.
#include <gtest/gtest.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/model/preferences.h"
#include "editor/plugins/pluginaclient.h"
#include "editor/plugins/pluginserver.h"
#include "editor/plugins/plugintclient.h"
#include "editor/plugins/pluginvclient.h"

namespace {

// These tests drive the audio, video and transition client classes directly, each built on a bare
// PluginServer with no plug-in file opened. A test first writes the fields a host would fill, such
// as rates, output frames or preferences, or makes the host's set-up call, and then checks what
// the client's queries answer from them. The fields are plain shared state, so a query reflects
// the last value written. Each server is declared before its clients, which take its address, so
// it outlives them.
TEST(PluginClient, AudioPositionsConvertBetweenRatesInIntegers) {
  struct Case {
    int project, rate;
    int64_t local, edl;
  } cases[] = {
      {48000, 96000, 96000, 48000},
      {48000, 96000, 96001, 48000},  // truncated
      {44100, 48000, 48000, 44100},
      {48000, 48000, 12345, 12345},
      // Far into a long project the product would overflow 64 bits.
      {48000, 96000, 1000000000000000LL, 500000000000000LL},
  };
  PluginServer server;
  PluginAClient client(&server);
  // The position is scaled by project rate over own rate: 96001 * 48000 / 96000 is 48000.5, cut to
  // 48000. In the last row 1e15 * 48000 would be 4.8e19, beyond the roughly 9.2e18 an int64_t can
  // hold.
  for (auto &c : cases) {
    client.project_sample_rate = c.project;
    client.sample_rate = c.rate;
    EXPECT_EQ(client.local_to_edl(c.local), c.edl) << c.local;
    // A negative position comes back unchanged at every pair of rates. Scaled at 48000 over 96000
    // it would be -0.5 and truncate to 0, a real position.
    EXPECT_EQ(client.local_to_edl(-1), -1);
  }
  client.project_sample_rate = 48000;
  client.sample_rate = 96000;
  EXPECT_EQ(client.edl_to_local(48000), 96000);
}

TEST(PluginClient, VideoPositionsConvertBetweenRatesRounded) {
  struct Case {
    double project, rate;
    int64_t local, edl;
  } cases[] = {
      {30, 60, 61, 31},  // 30.5 rounds away from zero
      {30, 60, 60, 30},
      {25, 25, 7, 7},
      {30, 29.97, 100, 100},
  };
  PluginServer server;
  PluginVClient client(&server);
  // Here the quotient is rounded: 61 * 30 / 60 is 30.5 and gives 31, while 100 * 30 / 29.97 is
  // about 100.1 and gives 100.
  for (auto &c : cases) {
    client.project_frame_rate = c.project;
    client.frame_rate = c.rate;
    EXPECT_EQ(client.local_to_edl(c.local), c.edl)
        << c.local << " at " << c.rate;
    EXPECT_EQ(client.local_to_edl(-5), -5);
  }
  client.project_frame_rate = 30;
  client.frame_rate = 60;
  // Rounding makes the round trip inexact: local frame 61 became 31 above, and 31 goes back to 62.
  EXPECT_EQ(client.edl_to_local(31), 62);
}

TEST(PluginClient, TemporaryFrameIsReusedWhileItsShapeStays) {
  PluginServer server;
  PluginVClient client(&server);
  VFrame *first = client.new_temp(16, 8, GX_RGB888);
  EXPECT_EQ(client.new_temp(16, 8, GX_RGB888), first);
  // Only the colour model differs from the last request, which is enough to need another frame.
  // The pointer is not compared with the first, since a new frame may be given an old address.
  VFrame *other = client.new_temp(16, 8, GX_RGBA8888);
  EXPECT_EQ(other->get_color_model(), GX_RGBA8888);
  EXPECT_EQ(client.get_temp(), other);
  VFrame *larger = client.new_temp(32, 8, GX_RGBA8888);
  EXPECT_EQ(larger->get_w(), 32);
  client.age_temp();  // small: kept
  EXPECT_EQ(client.get_temp(), larger);
}

TEST(PluginClient, EffectStacksOfTheFirstOutputFrame) {
  PluginServer server;
  PluginVClient client(&server);
  EXPECT_EQ(client.prev_effect_is(""), 1);  // outside a call: empty stacks
  VFrame frame(nullptr, 2, 2, GX_RGB888, -1);
  VFrame *frames[] = {&frame};
  // Set by hand in place of a host's call; the stacks consulted are those of the first frame in
  // this array.
  client.output = frames;
  EXPECT_EQ(client.next_effect_is(""), 1);
  frame.push_prev_effect("Blur");
  frame.push_prev_effect("Sharpen");
  frame.push_next_effect("Scale");
  EXPECT_EQ(client.prev_effect_is("Sharpen"), 1);
  EXPECT_EQ(client.prev_effect_is("Blur"), 0);     // only the top counts
  EXPECT_EQ(client.prev_effect_is("sharpen"), 0);  // and case matters
  EXPECT_EQ(client.next_effect_is("Scale"), 1);
  // The local array is destroyed before the client, so the pointer to it is cleared first.
  client.output = nullptr;
}

TEST(PluginClient, HostWritesTheRunBeforeEachStep) {
  PluginServer server;
  PluginAClient audio(&server);
  audio.project_sample_rate = 48000;
  // Differs from the project rate on purpose, so that the check below proves plugin_start_loop
  // overwrote it.
  audio.sample_rate = 22050;
  audio.plugin_start_loop(100, 350, 1024, 2);
  EXPECT_EQ(audio.sample_rate, 48000);  // back to the project rate
  EXPECT_EQ(audio.start, 100);
  EXPECT_EQ(audio.end, 350);
  EXPECT_EQ(audio.get_source_start(), 100);
  EXPECT_EQ(audio.get_total_len(), 250);
  EXPECT_EQ(audio.get_total_buffers(), 2);
  EXPECT_EQ(audio.total_out_buffers, 2);
  EXPECT_EQ(audio.get_buffer_size(), 1024);

  // The default steps finish at once: no samples, or the one frame.
  double samples[1];
  double *buffers[] = {samples};
  // Starts at -1 so that the 0 checked below must have been stored by the call.
  int64_t written = -1;
  EXPECT_EQ(audio.plugin_process_loop(buffers, written), 1);
  EXPECT_EQ(written, 0);
  PluginVClient video(&server);
  VFrame frame(nullptr, 2, 2, GX_RGB888, -1);
  VFrame *frames[] = {&frame};
  EXPECT_EQ(video.plugin_process_loop(frames, written), 1);
  EXPECT_EQ(written, 1);
}

TEST(PluginClient, RealtimeSetUpAndServices) {
  Preferences preferences;
  preferences.processors = 4;
  PluginServer server("Titled", 1, 0, 0);
  server.preferences = &preferences;
  PluginAClient client(&server);
  client.plugin_init_realtime(1, 3, 512);
  // With 4 processors get_project_smp answers 3, one fewer than the preference.
  EXPECT_EQ(client.show_initially, GUI_OFF);
  EXPECT_EQ(client.get_project_smp(), 3);
  EXPECT_EQ(client.realtime_priority, 1);
  EXPECT_EQ(client.get_total_buffers(), 3);
  EXPECT_EQ(client.in_buffer_size, 512);
  EXPECT_STREQ(client.get_defaultdir(), "~/.razoz/");
  client.update_display_title();
  EXPECT_STREQ(client.get_gui_string(), "Titled");
  client.set_string_client("Renamed");
  EXPECT_STREQ(client.get_gui_string(), "Renamed");
  float x = -1, y = -1, z = -1;
  client.get_camera(&x, &y, &z, 0);  // no effect on a track: centred, unscaled
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(client.get_red(), 0);
  // The server has no main window here, so the result is null and a caller has to allow for that.
  EXPECT_EQ(client.start_progress("Rendering", 10), nullptr);

  PluginTClient theme(&server);
  EXPECT_EQ(theme.is_theme(), 1);
  EXPECT_EQ(theme.new_theme(), nullptr);
  EXPECT_EQ(theme.is_audio() + theme.is_video(), 0);
}

}  // namespace
