// Playing a two-track project into the compositor: every frame read back
// from the canvas window while it plays is the engine's composite of a
// frame within one of the playback clock's, scaled as the canvas gives;
// and the quit's stop of that playback while another window's thread
// still reaches the compositor.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/cicache.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/atrack.h"
#include "editor/model/floatautos.h"
#include "editor/windows/cplayback.h"
#include "tests/editor/windows/compositor_fixture.h"

namespace {

const int W = 1280, H = 720, RATE = 25, FRAMES = 50;

class CompositorPlayback : public vztest::Compositor {
 protected:
  // A moving test picture under a half-transparent second one.
  void make_project() {
    EDLSession *s = project.edl.session;
    s->output_w = W;
    s->output_h = H;
    s->aspect_w = 16;
    s->aspect_h = 9;
    s->frame_rate = RATE;
    s->cwindow_scrollbars = 0;
    const char *sources[] = {"testsrc=size=1280x720:rate=25", "smptehdbars=size=1280x720:rate=25"};
    Track *tracks[2] = {video(), project.edl.tracks->add_video_track(0, nullptr)};
    for (int i = 0; i < 2; i++) {
      std::string path = dir.file("source" + std::to_string(i) + ".mov");
      ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -f lavfi -i " +
                                       std::string(sources[i]) + " -t 2 -c:v mjpeg -q:v 3 " +
                                       vztest::shell_quote(path)));
      Asset *asset = project.edl.assets->update(path.c_str());
      File probe;
      ASSERT_EQ(probe.open_file(&preferences, asset, 1, 0), 0) << path;
      probe.close_file();
      tracks[i]->track_w = W;
      tracks[i]->track_h = H;
      tracks[i]->insert_asset(asset, 2.0, 0.0, 0);
      tracks[i]->optimize();
    }
    // The track on top lets half of the one under it through.
    for (Track *t : tracks) {
      FloatAutos *fade = (FloatAutos *)t->automation->autos[AUTOMATION_FADE];
      ((FloatAuto *)fade->default_keyframe)->value = t == tracks[1] ? 50 : 100;
    }
  }
  // The engine's composite of FRAME, scaled to CW x CH as the driver does.
  std::vector<uint8_t> reference(RenderEngine &engine, int64_t frame, int cw, int ch) {
    int model = project.edl.session->color_model;
    VFrame output(nullptr, W, H, model, -1);
    ((VRender *)engine.vrender)->process_buffer(&output, frame, 0);
    VFrame scaled(nullptr, cw, ch, GX_RGB888, -1);
    cmodel_transfer(scaled.get_rows(), output.get_rows(), 0, 0, 0, output.get_y(), output.get_u(),
                    output.get_v(), 0, 0, W, H, 0, 0, cw, ch, model, GX_RGB888, 0, W, cw);
    return std::vector<uint8_t>(scaled.get_data(), scaled.get_data() + cw * ch * 3);
  }
  vztest::TempDir dir;
};

double mean_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double total = 0;
  for (size_t i = 0; i < a.size(); i++) total += abs((int)a[i] - (int)b[i]);
  return total / a.size();
}

TEST_F(CompositorPlayback, ShownFramesAreTheEnginesCompositeAtTheClock) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  make_project();
  if (HasFatalFailure()) return;
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  cgui->lock_window("test");
  canvas->update_zoom(0, 0, 1);
  canvas->reposition_window(&project.edl, canvas->x, canvas->y, canvas->w, canvas->h);
  float ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2;
  canvas->get_transfers(&project.edl, ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2, -1, -1);
  Window win = canvas->get_canvas()->win;
  cgui->unlock_window();
  int cw = (int)(cx2 - cx1), ch = (int)(cy2 - cy1);
  ASSERT_GT(cw, 100);

  PlaybackEngine *engine = mwindow.cwindow->playback_engine;
  engine->que->send_command(TRANSPORT_PLAY, CHANGE_ALL, &project.edl, 1, 0, 0);
  // Reads the picture back now and then while it plays, each with the
  // clock's frame at that moment; the window's lock keeps the driver out
  // meanwhile.
  struct Grab {
    int64_t clock_frame;
    std::vector<uint8_t> rgb;
  };
  std::vector<Grab> grabs;
  ASSERT_TRUE(vztest::wait_until([&] { return engine->get_playing_back() != 0; }, 10000));
  while (engine->get_playing_back() && grabs.size() < 8) {
    usleep(150000);
    cgui->lock_window("test grab");
    XSync(cgui->display, False);
    double position = engine->get_tracking_position();
    XImage *image = XGetImage(display, win, (int)cx1, (int)cy1, cw, ch, AllPlanes, ZPixmap);
    cgui->unlock_window();
    if (!image) continue;
    Grab grab;
    grab.clock_frame = (int64_t)floor(position * RATE);
    for (int y = 0; y < ch; y++)
      for (int x = 0; x < cw; x++) {
        unsigned long p = XGetPixel(image, x, y);
        grab.rgb.push_back((p >> 16) & 0xff);
        grab.rgb.push_back((p >> 8) & 0xff);
        grab.rgb.push_back(p & 0xff);
      }
    XDestroyImage(image);
    if (grab.clock_frame >= 1 && grab.clock_frame < FRAMES - 1) grabs.push_back(grab);
  }
  // The tracking moves the compositor's slider and the timeline's
  // insertion point with playback, at least as far as the last read-back.
  double reached = grabs.empty() ? 0.04 : grabs.back().clock_frame / (double)RATE;
  EXPECT_TRUE(vztest::wait_until(
      [&] {
        cgui->lock_window("test slider");
        float slider = cgui->slider->get_value();
        cgui->unlock_window();
        double cursor = locked([&] { return project.edl.local_session->get_selectionstart(1); });
        return slider >= reached - 0.05 && cursor >= reached - 0.05;
      },
      10000))
      << reached;
  engine->que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 1, 0, 0);
  engine->interrupt_playback(1);
  XCloseDisplay(display);
  ASSERT_GE(grabs.size(), 3u);

  CICache files(&preferences);
  TransportCommand command;
  command.get_edl()->copy_all(&project.edl);
  command.command = TRANSPORT_PLAY;
  command.realtime = 0;
  command.set_playback_range(command.get_edl(), 0);
  RenderEngine plain(nullptr, &preferences, &command, nullptr, nullptr, nullptr);
  plain.set_vcache(&files);
  plain.arm_command(&command);
  ASSERT_TRUE(dynamic_cast<VRender *>(plain.vrender));
  for (const Grab &grab : grabs) {
    int64_t best = -1;
    double best_difference = 1e9;
    for (int64_t f = grab.clock_frame - 3; f <= grab.clock_frame + 3; f++) {
      if (f < 0 || f >= FRAMES) continue;
      double d = mean_difference(grab.rgb, reference(plain, f, cw, ch));
      if (d < best_difference) {
        best_difference = d;
        best = f;
      }
    }
    printf("clock frame %ld shows frame %ld, mean difference %.3f\n", (long)grab.clock_frame,
           (long)best, best_difference);
    EXPECT_LE(llabs(best - grab.clock_frame), 1) << "clock frame " << grab.clock_frame;
    EXPECT_LT(best_difference, 1.0) << "clock frame " << grab.clock_frame;
  }
}

// The quit's end stops the compositor's playback while a plug-in window's
// thread goes on sending it parameter changes and taking its window's
// lock: the engine ends its thread and lets go of its render engine, and
// the compositor and its engine stay for that thread, which keeps running
// after the quit has passed.
TEST_F(CompositorPlayback, TheQuitStopsPlaybackAndLeavesTheCompositorToTheOtherWindows) {
  CWindow *cwindow = mwindow.cwindow;
  PlaybackEngine *engine = mwindow.compositor_engine;
  ASSERT_TRUE(engine);
  std::atomic<int> before{0}, after{0};
  std::atomic<bool> quitting{false};
  std::thread plugin([&] {
    while (after < 100) {
      mwindow.sync_parameters(CHANGE_PARAMS);
      if (CWindow *compositor = mwindow.cwindow) {
        compositor->gui->lock_window("plug-in window");
        compositor->gui->unlock_window();
      }
      if (quitting)
        after++;
      else
        before++;
    }
  });
  while (before < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  quitting = true;
  mwindow.stop_playback_for_quit();
  plugin.join();
  EXPECT_EQ(mwindow.cwindow, cwindow);
  EXPECT_EQ(mwindow.compositor_engine, engine);
  EXPECT_EQ(cwindow->playback_engine, engine);
  EXPECT_EQ(engine->get_playing_back(), 0);
  // The render engine holds the audio device while it is there.
  engine->render_engine_lock->lock("test");
  EXPECT_FALSE(engine->render_engine);
  engine->render_engine_lock->unlock();
}

}  // namespace
