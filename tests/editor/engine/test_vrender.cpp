// The video render thread and its graph, over frames ffmpeg makes: two-track
// composites against ffmpeg's overlay, blend, fade and scale filters, the
// direct read of a lone track, the source frame a position maps to, the
// graph's shape with shared tracks and effects, and the timing of frames
// against a clock the test drives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "colormodels/interlacemodes.h"
#include "editor/compositing/transfermodes.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/virtualnode.h"
#include "editor/engine/virtualvconsole.h"
#include "editor/model/automation.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/maskautos.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/vrender_fixture.h"

namespace {

using namespace vztest;

const int W = 64, H = 48;

// Sources: an opaque test card, colour bars whose alpha ramps from left to
// right, and two smooth ramps (opaque and translucent) for scaling, where
// interpolation methods agree; a three-frame source whose red counts the
// frame.
const struct {
  const char *name;
  const char *graph;
  int frames;
} kSources[] = {
    {"card", "testsrc2=s=64x48,format=rgba", 1},
    {"bars", "smptebars=s=64x48,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*4'", 1},
    {"ramp", "color=black:s=64x48,format=rgba,geq=r='X*3':g='Y*4':b='100+X-Y':a=255", 1},
    {"veil", "color=black:s=64x48,format=rgba,geq=r='250-X*3':g='Y*4+20':b=60:a='100+X*2'", 1},
    {"count", "color=black:s=64x48:r=10,format=rgba,geq=r='N*100':g=7:b=9:a=255", 3},
};

class VideoRender : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    EDLSession *session = project.edl.session;
    session->output_w = W;
    session->output_h = H;
    session->color_model = GX_RGBA8888;
    session->interpolation_type = INTERPOLATE_LINEAR_LINEAR;
    for (auto &s : kSources) {
      ASSERT_TRUE(
          make_source(dir, s.name, s.graph, W, H, s.frames, media.sources[dir.file(s.name)]))
          << s.name;
      Asset *asset = project.edl.assets->update(dir.file(s.name).c_str());
      asset->video_data = 1;
      asset->layers = 1;
      asset->width = W;
      asset->height = H;
      asset->frame_rate = session->frame_rate;
      // Edits may run past the frames there are.
      asset->video_length = 1000;
      assets[s.name] = asset;
    }
  }
  void TearDown() override { delete engine; }

  // A video track below the others with NAME from 0 for LENGTH seconds.
  VTrack *add_track(const char *name, double length = 1.0) {
    VTrack *track = project.edl.tracks->add_video_track(0, nullptr);
    track->track_w = W;
    track->track_h = H;
    track->insert_asset(assets[name], length, 0.0, 0);
    track->optimize();
    return track;
  }
  // An engine armed to render to a file (or realtime from the armed state).
  MediaEngine *arm(int code = TRANSPORT_PLAY) {
    TransportCommand command;
    command.get_edl()->copy_all(&project.edl);
    command.command = code;
    command.realtime = 0;
    command.set_playback_range(command.get_edl(), 0);
    engine = new MediaEngine(&preferences, &command, &media);
    engine->plugindb = plugindb;
    engine->set_vcache(&cache);
    engine->arm_command(&command);
    return engine;
  }
  // Renders the frame at POSITION of a freshly armed engine.
  void render(VFrame *frame, int64_t position = 0) {
    arm();
    ASSERT_NE(engine->video_thread(), nullptr);
    engine->video_thread()->process_buffer(frame, position, 0);
  }
  // ffmpeg's composite of the sources in INPUTS through GRAPH, as RGBA.
  std::vector<uint8_t> reference(const std::vector<std::string> &inputs, const std::string &graph) {
    std::string args;
    for (const std::string &name : inputs)
      args +=
          "-f rawvideo -pix_fmt rgba -s 64x48 -i " + shell_quote(dir.file(name) + ".rgba") + " ";
    std::string out = dir.file("reference.rgba");
    std::vector<uint8_t> data;
    if (!ffmpeg(args + "-filter_complex " + shell_quote(graph) +
                " -frames:v 1 -f rawvideo -pix_fmt rgba " + shell_quote(out)) ||
        !read_file(out, data))
      ADD_FAILURE() << "ffmpeg failed on " << graph;
    return data;
  }
  // The largest difference of the first CHANNELS channels of every pixel.
  // Pixels SKIP names are left out.
  static int max_difference(VFrame *frame, const std::vector<uint8_t> &ref, int channels,
                            std::function<bool(int, int)> skip = nullptr) {
    if (ref.size() != (size_t)W * H * 4) return 256;
    int worst = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        for (int c = 0; c < channels; c++) {
          int d = abs(frame->get_rows()[y][x * 4 + c] - ref[(y * W + x) * 4 + c]);
          if (d > worst && !(skip && skip(x, y))) worst = d;
        }
    return worst;
  }

  static void set_float(Track *track, int slot, float value) {
    ((FloatAuto *)track->automation->autos[slot]->default_keyframe)->value = value;
  }
  static void set_int(Track *track, int slot, int value) {
    ((IntAuto *)track->automation->autos[slot]->default_keyframe)->value = value;
  }
  // A rectangle mask from (X1, Y1) to (X2, Y2) acting after the effects.
  static void set_mask(Track *track, float x1, float y1, float x2, float y2, int value) {
    MaskAuto *mask = (MaskAuto *)track->automation->autos[AUTOMATION_MASK]->default_keyframe;
    mask->mode = MASK_MODE_MULTIPLY;
    mask->value = value;
    mask->feather = 0;
    mask->apply_before_plugins = 0;
    float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (auto &corner : corners) {
      MaskPoint *point = new MaskPoint;
      point->x = corner[0];
      point->y = corner[1];
      mask->get_submask(0)->points.append(point);
    }
  }

  EngineProject project;
  Preferences preferences;
  Media media;
  MediaCache cache{&media};
  TempDir dir;
  std::map<std::string, Asset *> assets;
  MediaEngine *engine = nullptr;
  ArrayList<PluginServer *> *plugindb = nullptr;
};

// The test plug-ins as the plug-in database: each probed once, as the
// program does at start-up.
struct TestPlugins {
  TestPlugins() {
    for (const char *name : {"invert", "dissolve"}) {
      std::string path = std::string(VZ_ENGINE_PLUGIN_DIR) + "/" + name + ".plugin";
      PluginServer *server = new PluginServer(path.c_str());
      if (server->open_plugin(1, nullptr, nullptr, nullptr, -1) == PLUGINSERVER_OK)
        server->close_plugin();
      db.append(server);
    }
  }
  ~TestPlugins() { db.remove_all_objects(); }
  ArrayList<PluginServer *> db;
};

TEST_F(VideoRender, TwoTracksMatchFfmpegComposites) {
  // Within a pixel of the outline of the rectangle (16, 12) - (48, 36).
  auto near = [](int v, int edge) { return v >= edge - 1 && v <= edge; };
  auto on_outline = [&](int x, int y) {
    bool in_x = x >= 15 && x <= 48, in_y = y >= 11 && y <= 36;
    return ((near(x, 16) || near(x, 48)) && in_y) || ((near(y, 12) || near(y, 36)) && in_x);
  };
  struct Case {
    const char *name;
    const char *top, *bottom;
    std::function<void(Track *top, Track *bottom)> setup;
    std::vector<std::string> inputs;
    const char *graph;
    int channels;
    // Where the mask engine's own edge rule decides how much of a pixel the
    // outline covers.
    std::function<bool(int, int)> skip;
  } cases[] = {
      {"upper Normal over the lower, which replaces",
       "bars",
       "card",
       [](Track *, Track *) {},
       {"card", "bars"},
       "[0][1]overlay=format=rgb",
       3},
      // The muted top contributes nothing; the bottom replaces the cleared
      // output, alpha and all.
      {"muted top, lone Normal track replaces",
       "card",
       "bars",
       [](Track *top, Track *) { set_int(top, AUTOMATION_MUTE, 1); },
       {"bars"},
       "[0]null",
       4},
      // Addition over the cleared output leaves the colour weighted by alpha.
      {"lower Addition adds to the cleared output",
       "card",
       "bars",
       [](Track *top, Track *bottom) {
         set_int(top, AUTOMATION_MUTE, 1);
         set_int(bottom, AUTOMATION_MODE, TRANSFER_ADDITION);
       },
       {"bars"},
       "[0]premultiply=inplace=1",
       3},
      {"upper Addition",
       "card",
       "bars",
       [](Track *top, Track *) { set_int(top, AUTOMATION_MODE, TRANSFER_ADDITION); },
       {"card", "bars"},
       "[0][1]blend=all_mode=addition",
       3},
      {"upper faded to 50",
       "bars",
       "card",
       [](Track *top, Track *) { set_float(top, AUTOMATION_FADE, 50); },
       {"card", "bars"},
       "[1]colorchannelmixer=aa=0.5[t];[0][t]overlay=format=rgb",
       3},
      {"lower camera zoom 2, upper projector zoom 0.5",
       "veil",
       "ramp",
       [](Track *top, Track *bottom) {
         set_float(bottom, AUTOMATION_CAMERA_Z, 2);
         set_float(top, AUTOMATION_PROJECTOR_Z, 0.5);
       },
       {"ramp", "veil"},
       "[0]crop=32:24:16:12,scale=64:48:flags=bilinear[b];"
       "[1]scale=32:24:flags=bilinear[t];[b][t]overlay=16:12:format=rgb",
       3},
      {"upper masked to a rectangle",
       "bars",
       "card",
       [](Track *top, Track *) { set_mask(top, 16, 12, 48, 36, 100); },
       {"card", "bars"},
       "[1]crop=32:24:16:12[t];[0][t]overlay=16:12:format=rgb",
       3,
       on_outline},
      {"mask of value 0 clears the upper track",
       "bars",
       "card",
       [](Track *top, Track *) { set_mask(top, 16, 12, 48, 36, 0); },
       {"card"},
       "[0]null",
       4},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    project.edl.tracks->delete_all_tracks();
    Track *top = add_track(c.top);
    Track *bottom = add_track(c.bottom);
    c.setup(top, bottom);
    VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
    render(&frame);
    EXPECT_EQ(engine->video_thread()->direct_reads, 0);
    EXPECT_LE(max_difference(&frame, reference(c.inputs, c.graph), c.channels, c.skip), 2);
    delete engine;
    engine = nullptr;
  }
}

// PNG pictures ffmpeg wrote, opened and decoded by the file layer through
// the open-file cache, composited by the engine's own render thread.
TEST_F(VideoRender, FilesReadThroughTheFileLayerComposite) {
  project.edl.tracks->delete_all_tracks();
  Asset *pictures[2];
  const char *names[2] = {"bars", "card"};
  for (int i = 0; i < 2; i++) {
    std::string png = dir.file(std::string(names[i]) + ".png");
    ASSERT_TRUE(ffmpeg("-f rawvideo -pix_fmt rgba -s 64x48 -i " +
                       shell_quote(dir.file(names[i]) + ".rgba") + " -frames:v 1 -pix_fmt rgba " +
                       shell_quote(png)));
    pictures[i] = project.edl.assets->update(png.c_str());
    File probe;
    ASSERT_EQ(probe.open_file(&preferences, pictures[i], 1, 0), 0) << png;
    probe.close_file();
    ASSERT_EQ(pictures[i]->width, W);
    VTrack *track = project.edl.tracks->add_video_track(0, nullptr);
    track->track_w = W;
    track->track_h = H;
    track->insert_asset(pictures[i], 1.0, 0.0, 0);
    track->optimize();
  }
  CICache files(&preferences);
  TransportCommand command;
  command.get_edl()->copy_all(&project.edl);
  command.command = TRANSPORT_PLAY;
  command.realtime = 0;
  command.set_playback_range(command.get_edl(), 0);
  RenderEngine plain(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  plain.set_vcache(&files);
  plain.arm_command(&command);
  VRender *vrender = dynamic_cast<VRender *>(plain.vrender);
  ASSERT_NE(vrender, nullptr);
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  for (int64_t position : {0, 3}) {
    vrender->process_buffer(&frame, position, 0);
    EXPECT_LE(max_difference(&frame, reference({"card", "bars"}, "[0][1]overlay=format=rgb"), 3), 2)
        << position;
  }
}

TEST_F(VideoRender, FadeScalesAlphaOnlyBetweenZeroAndAHundred) {
  struct Case {
    float fade;
    float intensity;
  } cases[] = {{50, 0.5}, {100, 1}, {150, 1}, {-10, 0}, {99.95f, 1}};
  const RawSource &bars = media.sources[dir.file("bars")];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fade);
    project.edl.tracks->delete_all_tracks();
    set_float(add_track("bars"), AUTOMATION_FADE, c.fade);
    VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
    render(&frame);
    int worst = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        int expected = (int)(bars.frames[0][(y * W + x) * 4 + 3] * c.intensity + 0.5);
        int d = abs(frame.get_rows()[y][x * 4 + 3] - expected);
        if (d > worst) worst = d;
      }
    // Within 0.001 of 1 the frame is left exactly as read.
    EXPECT_LE(worst, c.intensity == 1 ? 0 : 1);
    delete engine;
    engine = nullptr;
  }
}

TEST_F(VideoRender, NoPlayableTrackLeavesTheOutputCleared) {
  add_track("card", 0.5);
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  memset(frame.get_data(), 0xff, frame.get_data_size());
  render(&frame, 8);
  EXPECT_EQ(engine->video_thread()->vconsole->total_entry_nodes, 0);
  std::vector<uint8_t> black((size_t)W * H * 4, 0);
  EXPECT_EQ(max_difference(&frame, black, 4), 0);
}

TEST_F(VideoRender, BuffersStopAtTheNextChange) {
  VTrack *track = add_track("card", 0.5);
  track->insert_asset(assets["bars"], 0.5, 0.5, 0);
  track->optimize();
  arm();
  VirtualConsole *console = engine->video_thread()->vconsole;
  struct Case {
    int64_t length, cut;
    int last_playback;
  } cases[] = {{8, 5, 0}, {3, 3, 1}, {1, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    int64_t length = c.length;
    int last_playback = 1;
    EXPECT_EQ(console->test_reconfigure(0, length, last_playback), 0);
    EXPECT_EQ(length, c.cut);
    EXPECT_EQ(last_playback, c.last_playback);
  }

  // Unmuted from 0, muted from 3: the unmuted fragment ends there.
  Autos *mute = engine->edl->tracks->first->automation->autos[AUTOMATION_MUTE];
  ((IntAuto *)mute->insert_auto(0))->value = 0;
  ((IntAuto *)mute->insert_auto(3))->value = 1;
  VirtualNode *node = console->entry_nodes[0];
  struct Fragment {
    int64_t position;
    int length, mute, cut;
  } fragments[] = {{0, 100, 0, 3}, {0, 2, 0, 2}, {4, 100, 1, 100}};
  for (const Fragment &f : fragments) {
    SCOPED_TRACE(f.position);
    int muted = -1, length = f.length;
    node->get_mute_fragment(f.position, muted, length, mute, PLAY_FORWARD, 0);
    EXPECT_EQ(muted, f.mute);
    EXPECT_EQ(length, f.cut);
  }
}

TEST_F(VideoRender, LoneTrackOfTheOutputSizeIsReadDirectly) {
  Track *track = add_track("card");
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  render(&frame);
  EXPECT_EQ(engine->video_thread()->direct_reads, 1);
  EXPECT_EQ(max_difference(&frame, media.sources[dir.file("card")].frames[0], 4), 0);
  delete engine;
  engine = nullptr;

  // A camera one pixel off goes through the graph and the scaler.
  set_float(track, AUTOMATION_CAMERA_X, 1);
  render(&frame);
  EXPECT_EQ(engine->video_thread()->direct_reads, 0);
  EXPECT_LE(max_difference(&frame, reference({"card"}, "[0]crop=63:48:1:0,pad=64:48"), 3), 2);
}

TEST_F(VideoRender, InterlaceFixShiftsTheSourceByOneRow) {
  struct Case {
    int method;
    const char *graph;
    bool warns;
  } cases[] = {
      {GX_ILACEFIX_SHIFT_UPONE, "[0]crop=64:47:0:1,pad=64:48:0:0:color=black@0", false},
      {GX_ILACEFIX_SHIFT_DOWNONE, "[0]crop=64:47:0:0,pad=64:48:0:1:color=black@0", false},
      {7, "[0]null", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    project.edl.tracks->delete_all_tracks();
    add_track("card");
    Asset *asset = assets["card"];
    asset->interlace_autofix = GX_ILACEAUTOFIX_MANUAL;
    asset->interlace_fixmethod = c.method;
    VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
    testing::internal::CaptureStdout();
    render(&frame);
    std::string out = testing::internal::GetCapturedStdout();
    // A source needing a shift never takes the direct path.
    EXPECT_EQ(engine->video_thread()->direct_reads, 0);
    EXPECT_EQ(max_difference(&frame, reference({"card"}, c.graph), 4), 0);
    EXPECT_EQ(out.find("unknown fix method for interlacing") != std::string::npos, c.warns);
    delete engine;
    engine = nullptr;
  }
}

TEST_F(VideoRender, SourceFrameIsClampedToTheFile) {
  add_track("count", 2.0);
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  render(&frame);
  VModule *module = (VModule *)engine->video_thread()->modules[0];
  VEdit *edit = (VEdit *)module->track->edits->editof(0, PLAY_FORWARD, 0);
  ASSERT_NE(edit, nullptr);
  struct Case {
    int64_t position;
    int direction;
    int64_t frame;
  } cases[] = {
      {1, PLAY_FORWARD, 1},
      {1, PLAY_REVERSE, 0},
      // Played backwards from the edit's start the position is one before
      // the file: its first frame, not its last.
      {0, PLAY_REVERSE, 0},
      {15, PLAY_FORWARD, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " " << c.direction);
    media.reads.clear();
    EXPECT_EQ(module->import_frame(&frame, edit, c.position, 10, c.direction, 0), 0);
    ASSERT_EQ(media.reads.size(), 1u);
    EXPECT_EQ(media.reads[0].second, c.frame);
    EXPECT_EQ(frame.get_rows()[0][0], c.frame * 100);
  }
}

TEST_F(VideoRender, MissingTransitionPluginIsSkipped) {
  VTrack *track = add_track("card", 0.5);
  track->insert_asset(assets["bars"], 0.5, 0.5, 0);
  track->optimize();
  track->edits->editof(5, PLAY_FORWARD, 0)->insert_transition("No Such Transition");
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  render(&frame, 6);
  VModule *module = (VModule *)engine->video_thread()->modules[0];
  ASSERT_NE(module->transition, nullptr);
  EXPECT_EQ(module->transition_server, nullptr);
  // The incoming edit shows unmixed.
  EXPECT_EQ(max_difference(&frame, media.sources[dir.file("bars")].frames[0], 4), 0);
}

TEST_F(VideoRender, EffectsAndTransitionsRunTheirPlugins) {
  TestPlugins plugins;
  plugindb = &plugins.db;
  for (int i = 0; i < plugins.db.total; i++) ASSERT_NE(plugins.db.values[i]->title, nullptr) << i;

  // An effect on the upper track reads the track's media through its node.
  Track *top = add_track("bars");
  add_track("card");
  top->insert_effect("Invert", nullptr, nullptr, nullptr, 0.0, 1.0, PLUGIN_TYPE_EFFECT);
  VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
  render(&frame);
  EXPECT_LE(max_difference(&frame,
                           reference({"card", "bars"}, "[1]negate[t];[0][t]overlay=format=rgb"), 3),
            2);
  delete engine;
  engine = nullptr;

  // Halfway through a dissolve from the test card into the bars.
  project.edl.tracks->delete_all_tracks();
  VTrack *track = add_track("card", 0.5);
  track->insert_asset(assets["bars"], 0.5, 0.5, 0);
  track->optimize();
  Transition *dissolve = track->edits->editof(5, PLAY_FORWARD, 0)->insert_transition("Dissolve");
  dissolve->length = 4;
  render(&frame, 7);
  EXPECT_NE(((VModule *)engine->video_thread()->modules[0])->transition_server, nullptr);
  EXPECT_LE(
      max_difference(&frame, reference({"card", "bars"}, "[0][1]blend=all_expr='A*0.5+B*0.5'"), 4),
      2);
}

TEST_F(VideoRender, SharedTracksNeverLeadBackOnTheirPath) {
  struct Case {
    const char *name;
    int first_shares, second_shares;  // track numbers, -1 none
    int first_children, grandchildren;
  } cases[] = {
      {"two tracks sharing each other", 1, 0, 1, 0},
      {"a track sharing itself", 0, -1, 0, 0},
      {"one track sharing the other", 1, -1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    project.edl.tracks->delete_all_tracks();
    Track *tracks[2] = {add_track("card"), add_track("bars")};
    int shares[2] = {c.first_shares, c.second_shares};
    for (int i = 0; i < 2; i++) {
      if (shares[i] < 0) continue;
      SharedLocation location(shares[i], -1);
      tracks[i]->insert_effect("", &location, nullptr, nullptr, 0.0, 1.0, PLUGIN_TYPE_SHARED_TRACK);
    }
    arm();
    VirtualConsole *console = engine->video_thread()->vconsole;
    ASSERT_EQ(console->exit_nodes.total, 2);
    VirtualNode *first = console->entry_nodes[0];
    EXPECT_EQ(first->exit_node, 1);
    ASSERT_EQ(first->subnodes.total, c.first_children);
    if (c.first_children) {
      VirtualNode *child = first->subnodes.values[0];
      EXPECT_EQ(child->exit_node, 0);
      EXPECT_EQ(child->track, engine->edl->tracks->last);
      EXPECT_EQ(child->subnodes.total, c.grandchildren);
    }
    delete engine;
    engine = nullptr;
  }
}

TEST_F(VideoRender, AttachmentsFollowTheActiveEffects) {
  Track *first = add_track("card");
  Track *second = add_track("bars");
  // Three sets on the first track; only the middle one's effect is on.
  for (int i = 0; i < 3; i++) {
    Plugin *effect =
        first->insert_effect("Blur", nullptr, nullptr, nullptr, 0.0, 1.0, PLUGIN_TYPE_EFFECT);
    effect->on = i == 1;
  }
  SharedLocation shared(0, 1);
  second->insert_effect("", &shared, nullptr, nullptr, 0.0, 1.0, PLUGIN_TYPE_SHARED_EFFECT);

  // A multichannel plug-in runs one copy for both nodes, a single-channel
  // one a copy per node.
  for (int multichannel = 0; multichannel < 2; multichannel++) {
    SCOPED_TRACE(multichannel);
    PluginServer blur("Blur", 0, 1, 0);
    blur.multichannel = multichannel;
    ArrayList<PluginServer *> plugindb;
    plugindb.append(&blur);
    TransportCommand command;
    command.get_edl()->copy_all(&project.edl);
    command.command = TRANSPORT_PLAY;
    command.set_playback_range(command.get_edl(), 0);
    engine = new MediaEngine(&preferences, &command, &media);
    engine->plugindb = &plugindb;
    engine->set_vcache(&cache);
    testing::internal::CaptureStdout();
    engine->arm_command(&command);

    VRender *vrender = engine->video_thread();
    Module *module = vrender->modules[0];
    ASSERT_EQ(module->total_attachments, 3);
    EXPECT_EQ(module->attachments[0], nullptr);
    ASSERT_NE(module->attachments[1], nullptr);
    EXPECT_EQ(module->attachments[2], nullptr);
    // The track's own node attached first, the sharing track's second.
    AttachmentPoint *point = module->attachments[1];
    EXPECT_EQ(point->nodes.total, 2);
    VirtualNode *own = vrender->vconsole->entry_nodes[0]->subnodes.values[0];
    VirtualNode *sharing = vrender->vconsole->entry_nodes[1]->subnodes.values[0];
    EXPECT_EQ(own->channel_index, 0);
    EXPECT_EQ(sharing->channel_index, 1);
    EXPECT_EQ(sharing->attachment, point);
    ASSERT_EQ(point->servers.total, multichannel ? 1 : 2);
    EXPECT_EQ(module->test_plugins(), 0);

    // A rebuild with the same effects keeps the point and its copies.
    PluginServer *copy = point->servers.values[0];
    vrender->restart_playback();
    EXPECT_EQ(module->attachments[1], point);
    EXPECT_EQ(point->servers.values[0], copy);

    // An effect switched on in the model no longer matches the graph.
    ((Plugin *)module->track->plugin_set.values[2]->first)->on = 1;
    EXPECT_EQ(module->test_plugins(), 1);
    // Frames still render through effects whose plug-in did not open.
    VFrame frame(nullptr, W, H, GX_RGBA8888, -1);
    vrender->process_buffer(&frame, 0, 0);
    testing::internal::GetCapturedStdout();
    // The opaque upper track covers the lower.
    EXPECT_EQ(max_difference(&frame, media.sources[dir.file("card")].frames[0], 3), 0);
    delete engine;
    engine = nullptr;
  }
}

// The realtime loop from an armed engine, on the test's thread, against a
// clock the test gives. P is one frame in samples.
class FrameTiming : public VideoRender {
 protected:
  const int64_t P = 4800;
  struct Run {
    std::vector<int64_t> shown;
    std::vector<int64_t> delays;
  };
  Run play(std::function<int64_t(int64_t)> clock, int code = TRANSPORT_PLAY,
           std::function<int64_t()> framerate_ms = nullptr) {
    arm(code);
    engine->command->realtime = 1;
    ShowingDevice *device = new ShowingDevice;
    device->open_output(nullptr, 10, W, H, nullptr, 0);
    engine->video = device;
    MediaRender *vrender = engine->video_thread();
    Run run;
    device->shown = [&] { run.shown.push_back(vrender->current_position); };
    vrender->clock = clock;
    vrender->framerate_ms = framerate_ms;
    vrender->run();
    run.delays = vrender->delays;
    return run;
  }
};

TEST_F(FrameTiming, LateFramesSkipAndEarlyFramesWait) {
  add_track("card");
  struct Case {
    const char *name;
    int every_frame;
    std::map<int64_t, int64_t> clock;  // by frame count; else the frame's start
    std::vector<int64_t> shown, delays;
  } cases[] = {
      {"on time", 0, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      // Frames 2 and 3 come a frame early and wait for the frame before.
      {"early", 0, {{1, 0}, {2, 0}, {3, P}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {100, 100}},
      // Frame 3 is late and tolerated; frame 4 is late again and the next
      // frame is the one after the clock's frame 6; the first early frame
      // after the jump is shown at once, the next waits.
      {"late",
       0,
       {{1, 0}, {2, 0}, {3, 3 * P + 1}, {4, 6 * P + 1}, {7, 7 * P - 1}, {8, 7 * P - 1}},
       {0, 1, 2, 3, 4, 7, 8, 9},
       {100, 0}},
      {"late, every frame",
       1,
       {{3, 3 * P + 1}, {4, 6 * P + 1}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    project.edl.session->video_every_frame = c.every_frame;
    Run run = play([&](int64_t frame) {
      auto it = c.clock.find(frame);
      return it == c.clock.end() ? frame * P : it->second;
    });
    EXPECT_EQ(run.shown, c.shown);
    EXPECT_EQ(run.delays, c.delays);
    delete engine;
    engine = nullptr;
  }
}

TEST_F(FrameTiming, RealtimeRunOnItsThreadWaitsForTheClock) {
  add_track("card");
  TransportCommand command;
  command.get_edl()->copy_all(&project.edl);
  command.command = TRANSPORT_PLAY;
  command.realtime = 1;
  command.set_playback_range(command.get_edl(), 0);
  engine = new MediaEngine(&preferences, &command, &media);
  engine->set_vcache(&cache);
  engine->arm_command(&command);
  ASSERT_NE(engine->video, nullptr);
  Timer timer;
  engine->start_command();
  engine->join();
  // Ten frames at 10 per second: the last goes out no sooner than 0.8 s,
  // when the frame before it begins, whether it waited or came late.
  EXPECT_GE(timer.get_difference(), 750);
  EXPECT_EQ(engine->video_thread()->current_position, 10);
}

TEST_F(FrameTiming, FrameRateIsReportedOncePerSecondOfFrames) {
  add_track("card", 2.5);
  std::vector<int64_t> windows = {500, 2000};
  size_t window = 0;
  play([&](int64_t frame) { return frame * P; }, TRANSPORT_PLAY,
       [&] { return windows[window++ % windows.size()]; });
  // 25 frames at 10 per second: two reports, of 10 frames each.
  EXPECT_EQ(engine->framerates, (std::vector<float>{20, 5}));
}

TEST_F(FrameTiming, SingleFrameShowsOneFrameAndReportsNoRate) {
  add_track("card", 2.5);
  project.edl.local_session->set_selectionstart(0.5);
  project.edl.local_session->set_selectionend(0.5);
  Run run = play([&](int64_t frame) { return 100 * P; }, TRANSPORT_CURRENT_FRAME);
  EXPECT_EQ(run.shown.size(), 1u);
  EXPECT_EQ(engine->video_thread()->current_position, run.shown[0] + 1);
  EXPECT_TRUE(engine->framerates.empty());
}

}  // namespace
