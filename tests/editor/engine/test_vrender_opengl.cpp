// The video render graph on the OpenGL path: two tracks composed by the
// OpenGL command server through the X11 driver's OpenGL output (camera,
// fade, mask, projector), read back when the driver closes and compared
// with ffmpeg's composites of the same sources; a frame under way when the
// OpenGL loop ends finishes without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "editor/devices/playbackconfig.h"
#include "editor/devices/vdevicex11.h"
#include "editor/engine/virtualvconsole.h"
#include "editor/model/automation.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/maskautos.h"
#include "tests/editor/compositing/opengl_fixture.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/vrender_fixture.h"

namespace {

using namespace vztest;

// The lavfi graphs, the 64x48 passed to ffmpeg and the crop and overlay numbers of the cases
// repeat this size, so they must change along with it.
const int W = 64, H = 48;

// Opaque sources and one whose alpha rises from left to right; smooth ramps
// where interpolation methods agree.
const struct {
  // Serves as the file stem under the temporary directory, the key into assets and the input name
  // a case hands to reference().
  const char *name;
  const char *graph;
} kSources[] = {
    {"card", "testsrc2=s=64x48,format=rgba"},
    {"bars", "smptebars=s=64x48,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*4'"},
    {"ramp", "color=black:s=64x48,format=rgba,geq=r='X*3':g='Y*4':b='100+X-Y':a=255"},
    {"veil", "color=black:s=64x48,format=rgba,geq=r='250-X*3':g='Y*4+20':b=60:a='100+X*2'"},
};

// SetUp makes one frame per source and an asset for each; a test then builds tracks, sets their
// automation and calls render(), which leaves its engine in the member for the test or TearDown to
// delete.
class OpenGLRender : public gltest::OpenGLServer {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    gltest::OpenGLServer::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be checked here before going on without a server.
    if (IsSkipped() || HasFatalFailure()) return;
    EDLSession *session = graph.edl.session;
    session->output_w = W;
    session->output_h = H;
    session->color_model = GX_RGBA8888;
    // Linear in both directions, to agree with the flags=bilinear scaling in the zoom case's
    // reference.
    session->interpolation_type = INTERPOLATE_LINEAR_LINEAR;
    session->playback_config->video_config->driver = PLAYBACK_X11_GL;
    for (auto &s : kSources) {
      // The frame is stored under the path without ".rgba", the same string the asset gets below,
      // because MediaCache and Media::read look sources up by asset path. The .rgba file stays on
      // disk for reference(), so both composites start from the same bytes.
      ASSERT_TRUE(make_source(dir, s.name, s.graph, W, H, 1, media.sources[dir.file(s.name)]))
          << s.name;
      Asset *asset = graph.edl.assets->update(dir.file(s.name).c_str());
      asset->video_data = 1;
      asset->layers = 1;
      asset->width = W;
      asset->height = H;
      asset->frame_rate = session->frame_rate;
      // Longer than the single frame made above; render() only asks for position 0, and
      // Media::read refuses any later frame.
      asset->video_length = 1000;
      assets[s.name] = asset;
    }
  }
  void TearDown() override {
    // Frees an engine left by a test that returned early or never deleted it; after a completed
    // loop the pointer is null and this does nothing.
    delete engine;
    gltest::OpenGLServer::TearDown();
  }
  VTrack *add_track(const char *name) {
    VTrack *track = graph.edl.tracks->add_video_track(0, nullptr);
    track->track_w = W;
    track->track_h = H;
    // The name must be one of kSources: operator[] would quietly add a null asset for any other.
    track->insert_asset(assets[name], 1.0, 0.0, 0);
    track->optimize();
    return track;
  }
  // The picture at position 0 as the OpenGL driver composes a single frame:
  // in the output frame's buffer, read back as RGB into the canvas's
  // refresh frame when the driver closes.
  VFrame *render(gltest::LoopEndingCanvas *arm = nullptr) {
    TransportCommand command;
    // The command works on its own copy of the EDL, so tracks and automation must be complete
    // before render() is called. The copy also has to precede the playback range, which is set
    // from it.
    command.get_edl()->copy_all(&graph.edl);
    command.command = TRANSPORT_PLAY;
    command.realtime = 0;
    command.set_playback_range(command.get_edl(), 0);
    // Overwrites the member without freeing it, so a caller that renders twice must delete the
    // previous engine in between.
    engine = new MediaEngine(&preferences, &command, &media);
    engine->set_vcache(&cache);
    engine->arm_command(&command);
    VideoDevice *device = new VideoDevice;
    engine->video = device;
    device->open_output(graph.edl.session->playback_config->video_config, 25, W, H, canvas.get(),
                        1);
    EXPECT_TRUE(VDeviceX11::opengl_output(device));
    VFrame *output = nullptr;
    device->new_output_buffer(&output, GX_RGBA8888);
    // Armed only once the device is open and has handed out its buffer, so that the loop ends
    // during process_buffer and not during the preparation.
    if (arm) arm->armed = true;
    engine->video_thread()->process_buffer(output, 0, 0);
    // Kept for the tests, since a matching picture alone would not show which path composed it.
    used_opengl = ((VirtualVConsole *)engine->video_thread()->vconsole)->use_opengl;
    device->close_all();
    return canvas->refresh_frame;
  }
  // ffmpeg's composite of INPUTS through GRAPH, as RGBA.
  std::vector<uint8_t> reference(const std::vector<std::string> &inputs, const std::string &g) {
    std::string args;
    // The order of the inputs sets ffmpeg's labels: the first is [0], the second [1]. The cases
    // list the lower track first.
    for (const std::string &name : inputs)
      args +=
          "-f rawvideo -pix_fmt rgba -s 64x48 -i " + shell_quote(dir.file(name) + ".rgba") + " ";
    std::string out = dir.file("reference.rgba");
    std::vector<uint8_t> data;
    // A failure here does not stop the test; the caller's check of the size does.
    if (!ffmpeg(args + "-filter_complex " + shell_quote(g) +
                " -frames:v 1 -f rawvideo -pix_fmt rgba " + shell_quote(out)) ||
        !read_file(out, data))
      ADD_FAILURE() << "ffmpeg failed on " << g;
    return data;
  }
  // The cast is unchecked, so the slot must be one that holds float keyframes.
  static void set_float(Track *track, int slot, float value) {
    ((FloatAuto *)track->automation->autos[slot]->default_keyframe)->value = value;
  }
  static void set_int(Track *track, int slot, int value) {
    ((IntAuto *)track->automation->autos[slot]->default_keyframe)->value = value;
  }
  static void set_mask(Track *track, float x1, float y1, float x2, float y2) {
    MaskAuto *mask = (MaskAuto *)track->automation->autos[AUTOMATION_MASK]->default_keyframe;
    mask->mode = MASK_MODE_MULTIPLY;
    mask->value = 100;
    mask->feather = 0;
    // Corners run around the outline; another order would make the sides cross. For 16, 12, 48, 36
    // the rectangle is 32 by 24 at 16,12, which is the reference's crop.
    float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (auto &corner : corners) {
      MaskPoint *point = new MaskPoint;
      point->x = corner[0];
      point->y = corner[1];
      mask->get_submask(0)->points.append(point);
    }
  }

  EngineProject graph;
  Preferences preferences;
  Media media;
  MediaCache cache{&media};
  TempDir dir;
  std::map<std::string, Asset *> assets;
  MediaEngine *engine = nullptr;
  int used_opengl = 0;
};

TEST_F(OpenGLRender, TwoTracksMatchFfmpegComposites) {
  // Accepts the pixels on both sides of an edge: for 16 these are 15 and 16, for 48 they are 47
  // and 48. Pixel 17 is compared again.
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
    // Left empty, it means that every pixel is compared.
    std::function<bool(int, int)> skip;
  } cases[] = {
      {"upper Normal over the lower, which replaces",
       "bars",
       "card",
       [](Track *, Track *) {},
       {"card", "bars"},
       "[0][1]overlay=format=rgb"},
      // The canvas holds what is shown, translucent tracks composed onto
      // black, so the lower track here is an opaque one.
      {"upper Addition",
       "bars",
       "card",
       [](Track *top, Track *) { set_int(top, AUTOMATION_MODE, TRANSFER_ADDITION); },
       {"card", "bars"},
       "[1]premultiply=inplace=1[t];[0][t]blend=all_mode=addition"},
      {"upper faded to 50",
       "bars",
       "card",
       [](Track *top, Track *) { set_float(top, AUTOMATION_FADE, 50); },
       {"card", "bars"},
       "[1]colorchannelmixer=aa=0.5[t];[0][t]overlay=format=rgb"},
      {"lower camera zoom 2, upper projector zoom 0.5",
       "veil",
       "ramp",
       [](Track *top, Track *bottom) {
         // Zoom 2 shows the middle half of the source, 64/2 by 48/2 from (64-32)/2, (48-24)/2: the
         // reference's crop=32:24:16:12, scaled back up. The projector's 0.5 shrinks the upper
         // picture to 32x24, centred at the same 16,12.
         set_float(bottom, AUTOMATION_CAMERA_Z, 2);
         set_float(top, AUTOMATION_PROJECTOR_Z, 0.5);
       },
       {"ramp", "veil"},
       "[0]crop=32:24:16:12,scale=64:48:flags=bilinear[b];"
       "[1]scale=32:24:flags=bilinear[t];[b][t]overlay=16:12:format=rgb"},
      {"upper masked to a rectangle",
       "bars",
       "card",
       [](Track *top, Track *) { set_mask(top, 16, 12, 48, 36); },
       {"card", "bars"},
       "[1]crop=32:24:16:12[t];[0][t]overlay=16:12:format=rgb",
       on_outline},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh tracks keep one case's automation out of the next.
    graph.edl.tracks->delete_all_tracks();
    Track *top = add_track(c.top);
    Track *bottom = add_track(c.bottom);
    c.setup(top, bottom);
    VFrame *picture = render();
    EXPECT_EQ(1, used_opengl);
    ASSERT_TRUE(picture);
    ASSERT_EQ(GX_RGB888, picture->get_color_model());
    std::vector<uint8_t> ref = reference(c.inputs, c.graph);
    ASSERT_EQ(ref.size(), (size_t)W * H * 4);
    int worst = 0;
    std::string where;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        for (int ch = 0; ch < 3; ch++) {
          if (c.skip && c.skip(x, y)) continue;
          // The picture has three bytes a pixel and the reference four, whose alpha is left out.
          // At x=10, y=2, channel 1 this compares byte 31 of row 2 with reference byte
          // (2*64+10)*4+1 = 553.
          int d = abs(picture->get_rows()[y][x * 3 + ch] - ref[(y * W + x) * 4 + ch]);
          if (d > worst) {
            worst = d;
            where = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(ch);
          }
        }
    // Two steps of 255 leave room for rounding differences between the two composers.
    EXPECT_LE(worst, 2) << where;
    delete engine;
    engine = nullptr;
  }
}

// The loop ends while the frame's output is cleared, as at quit: the steps
// after it (fade, mask, projector) find no OpenGL output and leave the
// frame alone.
TEST_F(OpenGLRender, AFrameUnderWayWhenTheLoopEndsFinishesWithoutIt) {
  // Has to come before render(), which opens the device on the fixture's current canvas.
  gltest::LoopEndingCanvas *ending = use_loop_ending_canvas();
  graph.edl.tracks->delete_all_tracks();
  Track *track = add_track("bars");
  set_float(track, AUTOMATION_FADE, 50);
  set_mask(track, 16, 12, 48, 36);
  set_float(track, AUTOMATION_PROJECTOR_Z, 0.5);
  render(ending);
  // The canvas drops the flag when it ends the loop, so a flag still set means the frame ran
  // undisturbed and proved nothing.
  EXPECT_FALSE(ending->armed) << "the frame never asked for the window";
  EXPECT_EQ(1, used_opengl);
  EXPECT_EQ(nullptr, Zoririvi3D::running());
}

}  // namespace
