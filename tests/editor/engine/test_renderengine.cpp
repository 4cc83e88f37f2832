// The render engine's preparation for a command: duties, the fragment the
// audio device gets, the video driver, and the lack of threads and devices
// when rendering to files.
#include <gtest/gtest.h>

#include "base/condition.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/cicache.h"
#include "editor/model/preferences.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/engine_render.h"

namespace {

using vztest::EngineProject;

// Each test edits the project first and then calls armed(), which copies it into a fresh command;
// edits made later would not reach that engine.
class Arming : public testing::Test {
 protected:
  Arming() {
    project.edl.session->playback_config->audio_config->fragment_size = 16384;
    project.edl.session->playback_config->video_config->driver = PLAYBACK_X11_XV;
  }
  // A render engine for CODE armed once; the caller deletes it.
  RenderEngine *armed(int code, int realtime) {
    TransportCommand command;
    command.get_edl()->copy_all(&project.edl);
    command.command = code;
    command.realtime = realtime;
    RenderEngine *engine =
        new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
    // The command is local and gone once this returns, while the tests go on using the engine.
    engine->arm_command(&command);
    return engine;
  }
  EngineProject project;
  Preferences preferences;
};

// Slow codes play at half speed, so the device gets a fragment twice as long: 16384 becomes 32768.
// fragment_len itself stays as configured, and fast codes do not shorten the device's fragment.
TEST_F(Arming, SlowPlayGivesTheDeviceALongerFragment) {
  project.add_audio(5.0);
  struct Case {
    int code;
    int64_t fragment;
  } cases[] = {{TRANSPORT_SLOW_PLAY, 32768},
               {TRANSPORT_SLOW_REVERSE, 32768},
               {TRANSPORT_PLAY, 16384},
               {TRANSPORT_FAST_PLAY, 16384},
               {TRANSPORT_FAST_REVERSE, 16384}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    RenderEngine *engine = armed(c.code, 0);
    EXPECT_EQ(engine->do_audio, 1);
    EXPECT_EQ(engine->fragment_len, 16384);
    EXPECT_EQ(engine->adjusted_fragment_len, c.fragment);
    // Rendering to files opens no device.
    EXPECT_EQ(engine->audio, nullptr);
    delete engine;
  }
}

// Sound needs an audio track, at least one output channel and a code that plays on; a single frame
// has none. Video needs just a video track here, so the redraw of an audio-only project has
// neither duty.
TEST_F(Arming, DutiesFollowThePlayableTracksAndOutputChannels) {
  struct Case {
    const char *what;
    int audio_tracks, video_tracks, channels, code;
    int do_audio, do_video;
  } cases[] = {
      {"both", 1, 1, 2, TRANSPORT_PLAY, 1, 1},
      {"a frame step has no sound", 1, 1, 2, TRANSPORT_FRAME_PLAY, 0, 1},
      {"a redraw has no sound", 1, 0, 2, TRANSPORT_CURRENT_FRAME, 0, 0},
      {"no output channels", 1, 1, 0, TRANSPORT_PLAY, 0, 1},
      {"audio only", 1, 0, 2, TRANSPORT_REVERSE, 1, 0},
      {"nothing", 0, 0, 2, TRANSPORT_PLAY, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // This local project hides the fixture's, so each case starts without tracks. armed() reads
    // the fixture's, hence the copy through this->project.
    EngineProject project;
    for (int i = 0; i < c.audio_tracks; i++) project.add_audio(2.0);
    for (int i = 0; i < c.video_tracks; i++) project.add_video(2.0);
    project.edl.session->audio_channels = c.channels;
    this->project.edl.copy_all(&project.edl);
    RenderEngine *engine = armed(c.code, 0);
    EXPECT_EQ(engine->do_audio, c.do_audio);
    EXPECT_EQ(engine->do_video, c.do_video);
    // The first audio buffer waits for a first frame only when there is video.
    EXPECT_EQ(engine->first_frame_lock->get_value(), c.do_video ? 0 : 1);
    delete engine;
  }
}

// Single frames on XV fall back to plain X11, while continuous playback keeps XV. Rendering to
// files ends with X11 even when OpenGL is set, and has no video device.
TEST_F(Arming, OnlyOpenGLDrawsSingleFramesItself) {
  project.add_video(2.0);
  struct Case {
    const char *what;
    int driver, code, realtime;
    int expected;
  } cases[] = {
      {"OpenGL frame step", PLAYBACK_X11_GL, TRANSPORT_FRAME_PLAY, 1, PLAYBACK_X11_GL},
      {"OpenGL redraw", PLAYBACK_X11_GL, TRANSPORT_CURRENT_FRAME, 1, PLAYBACK_X11_GL},
      {"XV frame step", PLAYBACK_X11_XV, TRANSPORT_FRAME_REVERSE, 1, PLAYBACK_X11},
      {"XV playback", PLAYBACK_X11_XV, TRANSPORT_PLAY, 1, PLAYBACK_X11_XV},
      {"OpenGL to a file", PLAYBACK_X11_GL, TRANSPORT_PLAY, 0, PLAYBACK_X11},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Set before armed(), since the engine takes its configuration from the copy made there.
    project.edl.session->playback_config->video_config->driver = c.driver;
    RenderEngine *engine = armed(c.code, c.realtime);
    EXPECT_EQ(engine->config->video_config->driver, c.expected);
    // The session's own settings stay.
    EXPECT_EQ(project.edl.session->playback_config->video_config->driver, c.driver);
    EXPECT_EQ(engine->video != nullptr, c.realtime);
    delete engine;
  }
}

TEST_F(Arming, BackgroundRenderAssetTakesTheSessionsFormat) {
  project.add_video(2.0);
  project.edl.session->output_w = 320;
  project.edl.session->output_h = 240;
  RenderEngine *engine = armed(TRANSPORT_PLAY, 0);
  // The asset is reached through the engine's preferences, which are a copy; the size set above
  // has arrived there by way of the command's EDL. The rate of 10 is the project's own.
  Asset *brender = engine->preferences->brender_asset;
  EXPECT_DOUBLE_EQ(brender->frame_rate, 10);
  EXPECT_EQ(brender->width, 320);
  EXPECT_EQ(brender->height, 240);
  EXPECT_EQ(brender->layers, 1);
  EXPECT_EQ(brender->video_data, 1);
  EXPECT_EQ(brender->use_header, 0);
  // The caller's preferences are not touched.
  EXPECT_NE(preferences.brender_asset->width, 320);
  delete engine;
}

TEST_F(Arming, FileRenderingStartsNoThreadAndUsesItsOwnCaches) {
  project.add_video(2.0);
  RenderEngine *engine = armed(TRANSPORT_PLAY, 0);
  // With realtime 0 the command does not start the engine's thread, so nothing has to be joined
  // before the delete.
  engine->start_command();
  EXPECT_EQ(engine->running(), 0);
  // The engine keeps pointers to these local caches, not copies, so it is deleted before they go
  // out of scope.
  CICache acache(&preferences), vcache(&preferences);
  engine->set_acache(&acache);
  engine->set_vcache(&vcache);
  EXPECT_EQ(engine->get_acache(), &acache);
  EXPECT_EQ(engine->get_vcache(), &vcache);
  // Without a playback engine nothing is asked about background frames.
  EXPECT_EQ(engine->brender_available(3, 0), 0);
  delete engine;
}

TEST_F(Arming, InterruptReachesTheOpenVideoDevice) {
  project.add_video(2.0);
  // Realtime is needed here, as otherwise there is no video device for the interrupt to reach.
  // interrupt_playback() sets the engine's own flag and the device's, and close_output() then
  // clears the pointer.
  RenderEngine *engine = armed(TRANSPORT_PLAY, 1);
  ASSERT_NE(engine->video, nullptr);
  EXPECT_EQ(engine->video->get_interrupted(), 0);
  engine->interrupt_playback();
  EXPECT_EQ(engine->get_interrupted(), 1);
  EXPECT_EQ(engine->video->get_interrupted(), 1);
  engine->close_output();
  EXPECT_EQ(engine->video, nullptr);
  delete engine;
}

}  // namespace
