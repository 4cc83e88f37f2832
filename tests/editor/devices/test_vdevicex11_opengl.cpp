// The X11 driver's OpenGL output: frames handed to the OpenGL command
// server, the projector drawing straight onto the canvas window through the
// canvas transfer, a single frame composed in the output frame's own buffer
// and read back when the driver closes, the bitmap path taken with one
// message where the display has no GLX pixel buffers, and the steps that
// outlive an OpenGL loop ending while they wait for the canvas.
#include <stdlib.h>

#include <functional>

#include "editor/devices/playbackconfig.h"
#include "editor/devices/vdevicex11.h"
#include "editor/devices/videodevice.h"
#include "editor/plugins/pluginserver.h"
#include "editor/plugins/pluginvclient.h"
#include "tests/editor/compositing/opengl_fixture.h"
#include "tests/editor/compositing/pixels.h"

using namespace gltest;

namespace {

class OpenGLOutput : public OpenGLServer {
 protected:
  void SetUp() override {
    OpenGLServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    unsetenv("VIZAVUV_NO_PBUFFERS");
    OpenGLServer::TearDown();
  }
  // The canvas window's pixel at (X, Y) as 0xRRGGBB.
  unsigned long pixel(int x, int y) {
    XSync(display, False);
    XImage *image = XGetImage(display, canvas->get_canvas()->win, x, y, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
  }
  // Whether the pixel at (X, Y) becomes VALUE within a few seconds.
  bool shows(int x, int y, unsigned long value) {
    for (int i = 0; i < 1000; i++) {
      if (pixel(x, y) == value) return true;
      usleep(5000);
    }
    return false;
  }
  // A track frame of one colour.
  std::unique_ptr<VFrame> track(int w, int h, int r, int g, int b) {
    std::unique_ptr<VFrame> f(new VFrame(0, w, h, GX_RGB888, -1));
    pixels::fill(*f, {(double)r, (double)g, (double)b});
    return f;
  }
  Display *display = nullptr;
};

TEST_F(OpenGLOutput, PlayedFramesAndComposedPicturesReachTheWindow) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11_GL;
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
  device.start_playback();
  VDeviceX11 *driver = VDeviceX11::opengl_output(&device);
  ASSERT_TRUE(driver);

  // A frame read straight into the output is uploaded and drawn, scaled to
  // the 128 x 96 canvas.
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  ASSERT_TRUE(frame);
  EXPECT_EQ(VFrame::RAM, frame->get_opengl_state());
  EXPECT_EQ(nullptr, driver->bitmap);
  pixels::fill(*frame, {0x20, 0xc0, 0x40});
  device.write_buffer(frame, &project.edl);
  EXPECT_TRUE(shows(100, 80, 0x20c040ul)) << std::hex << pixel(100, 80);
  EXPECT_TRUE(shows(2, 2, 0x20c040ul)) << std::hex << pixel(2, 2);

  // A composed picture: the projector puts a 32 x 24 track in the output's
  // top-left quarter, which is the canvas's top-left 64 x 48.
  device.new_output_buffer(&frame, GX_RGB888);
  driver->clear_output();
  frame->set_opengl_state(VFrame::SCREEN);
  std::unique_ptr<VFrame> blue = track(32, 24, 0, 0, 255);
  driver->overlay(frame, blue.get(), 0, 0, 32, 24, 0, 0, 32, 24, 1,
                  TRANSFER_REPLACE, &project.edl);
  // Wholly outside the visible output: nothing is drawn.
  std::unique_ptr<VFrame> red = track(32, 24, 255, 0, 0);
  driver->overlay(frame, red.get(), 0, 0, 32, 24, 70, 0, 102, 24, 1,
                  TRANSFER_REPLACE, &project.edl);
  device.write_buffer(frame, &project.edl);
  EXPECT_TRUE(shows(10, 10, 0x0000fful)) << std::hex << pixel(10, 10);
  EXPECT_TRUE(shows(62, 46, 0x0000fful)) << std::hex << pixel(62, 46);
  EXPECT_TRUE(shows(66, 10, 0ul)) << std::hex << pixel(66, 10);
  EXPECT_TRUE(shows(120, 10, 0ul)) << std::hex << pixel(120, 10);
  EXPECT_TRUE(shows(10, 50, 0ul)) << std::hex << pixel(10, 50);

  // Partly outside: the track is clipped to the output and lands right.
  device.new_output_buffer(&frame, GX_RGB888);
  driver->clear_output();
  frame->set_opengl_state(VFrame::SCREEN);
  driver->overlay(frame, red.get(), 0, 0, 32, 24, 48, 36, 80, 60, 1,
                  TRANSFER_REPLACE, &project.edl);
  device.write_buffer(frame, &project.edl);
  EXPECT_TRUE(shows(100, 80, 0xff0000ul)) << std::hex << pixel(100, 80);
  EXPECT_TRUE(shows(127, 95, 0xff0000ul)) << std::hex << pixel(127, 95);
  EXPECT_TRUE(shows(90, 70, 0ul)) << std::hex << pixel(90, 70);

  device.stop_playback();
  device.close_all();
  EXPECT_FALSE(canvas->get_canvas()->get_video_on());
  // The last picture stays for redrawing, read from the window at the
  // output's size.
  ASSERT_TRUE(canvas->refresh_frame);
  VFrame &refresh = *canvas->refresh_frame;
  EXPECT_EQ(GX_RGB888, refresh.get_color_model());
  EXPECT_EQ(64, refresh.get_w());
  unsigned char *red_part = refresh.get_rows()[40] + 50 * 3;
  EXPECT_EQ(255, red_part[0]);
  EXPECT_EQ(0, red_part[2]);
  EXPECT_EQ(0, refresh.get_rows()[10][10 * 3 + 2]);
  EXPECT_EQ(0, refresh.get_rows()[34][46 * 3]);
}

TEST_F(OpenGLOutput, ASingleFrameIsComposedInItsBufferAndReadBackAtTheEnd) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11_GL;
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 1), 0);
  VDeviceX11 *driver = VDeviceX11::opengl_output(&device);
  ASSERT_TRUE(driver);
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  driver->clear_output();
  frame->set_opengl_state(VFrame::SCREEN);
  std::unique_ptr<VFrame> red = track(32, 24, 250, 10, 20);
  driver->overlay(frame, red.get(), 0, 0, 32, 24, 16, 12, 48, 36, 1,
                  TRANSFER_REPLACE, &project.edl);
  EXPECT_EQ(0, device.write_buffer(frame, &project.edl));
  device.close_all();

  ASSERT_TRUE(canvas->refresh_frame);
  VFrame &refresh = *canvas->refresh_frame;
  EXPECT_EQ(GX_RGB888, refresh.get_color_model());
  EXPECT_EQ(64, refresh.get_w());
  unsigned char *inside = refresh.get_rows()[14] + 18 * 3;
  EXPECT_EQ(250, inside[0]);
  EXPECT_EQ(10, inside[1]);
  EXPECT_EQ(20, inside[2]);
  // The rows come back the way up they were drawn.
  EXPECT_EQ(0, refresh.get_rows()[10][18 * 3]);
  EXPECT_EQ(250, refresh.get_rows()[35][47 * 3]);
  EXPECT_EQ(0, refresh.get_rows()[37][47 * 3]);
}

// A plug-in whose OpenGL handler notes where it ran.
class OpenGLClient : public PluginVClient {
 public:
  OpenGLClient(PluginServer *server, Zoririvi3D *zoririvi3d)
      : PluginVClient(server), zoririvi3d(zoririvi3d) {}
  int handle_opengl() override {
    on_opengl_thread = zoririvi3d->is_opengl_thread();
    with_context = glXGetCurrentContext() != nullptr;
    return 7;
  }
  Zoririvi3D *zoririvi3d;
  int on_opengl_thread = 0;
  bool with_context = false;
};

TEST_F(OpenGLOutput, APluginsOpenGLHandlerRunsOnTheOpenGLThread) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11_GL;
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
  PluginServer server;
  OpenGLClient client(&server, zoririvi3d);
  // Through the plug-in server's relay, as a plug-in asks for it.
  server.set_use_opengl(1, &device);
  client.run_opengl();
  EXPECT_EQ(1, client.on_opengl_thread);
  EXPECT_TRUE(client.with_context);
  // The driver hands back the handler's result.
  client.on_opengl_thread = 0;
  EXPECT_EQ(7, VDeviceX11::opengl_output(&device)->run_plugin(&client));
  EXPECT_EQ(1, client.on_opengl_thread);
  device.close_all();

  // Without an OpenGL output nothing runs.
  client.on_opengl_thread = 0;
  server.set_use_opengl(1, nullptr);
  client.run_opengl();
  EXPECT_EQ(0, client.on_opengl_thread);
}

TEST_F(OpenGLOutput,
       WithoutPixelBuffersTheBitmapPathShowsFramesWithOneMessage) {
  setenv("VIZAVUV_NO_PBUFFERS", "1", 1);
  Zoririvi3D::reset_probe();
  testing::internal::CaptureStderr();
  for (int run = 0; run < 2; run++) {
    VideoDevice device;
    VideoOutConfig config;
    config.driver = PLAYBACK_X11_GL;
    ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
    device.start_playback();
    EXPECT_EQ(nullptr, VDeviceX11::opengl_output(&device));
    VFrame *frame = nullptr;
    device.new_output_buffer(&frame, GX_RGB888);
    VDeviceX11 *driver = (VDeviceX11 *)device.get_output_base();
    EXPECT_TRUE(driver->bitmap);
    pixels::fill(*frame, {0xe0, 0x10, 0x80});
    device.write_buffer(frame, &project.edl);
    EXPECT_TRUE(shows(100, 80, 0xe01080ul)) << std::hex << pixel(100, 80);
    device.stop_playback();
    device.close_all();
  }
  EXPECT_EQ(
      "OpenGL playback needs GLX pbuffers, which this display lacks: frames "
      "are composited "
      "in software and shown through X11.\n",
      testing::internal::GetCapturedStderr());
}

TEST_F(OpenGLOutput, StepsInFlightWhenTheLoopEndsDoNothing) {
  struct Case {
    const char *name;
    int single_frame;
    std::function<void(VDeviceX11 *, VFrame *, VFrame *, EDL *)> step;
  };
  const Case cases[] = {
      {"clear_output", 0,
       [](VDeviceX11 *driver, VFrame *, VFrame *, EDL *) {
         driver->clear_output();
       }},
      {"overlay onto the window", 0,
       [](VDeviceX11 *driver, VFrame *frame, VFrame *track, EDL *edl) {
         driver->overlay(frame, track, 0, 0, 32, 24, 0, 0, 32, 24, 1,
                         TRANSFER_REPLACE, edl);
       }},
      {"overlay into a single frame", 1,
       [](VDeviceX11 *driver, VFrame *frame, VFrame *track, EDL *edl) {
         driver->overlay(frame, track, 0, 0, 32, 24, 0, 0, 32, 24, 1,
                         TRANSFER_REPLACE, edl);
       }},
  };
  std::unique_ptr<VFrame> blue = track(32, 24, 0, 0, 255);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A running loop for each case.
    if (!Zoririvi3D::running()) {
      loop.join();
      zoririvi3d->done = 0;
      zoririvi3d->quitting = 0;
      loop = std::thread([this] { zoririvi3d->start(); });
      while (!Zoririvi3D::running()) usleep(1000);
    }
    gltest::LoopEndingCanvas *ending = use_loop_ending_canvas();

    VideoDevice device;
    VideoOutConfig config;
    config.driver = PLAYBACK_X11_GL;
    ASSERT_EQ(
        device.open_output(&config, 25, 64, 48, canvas.get(), c.single_frame),
        0);
    device.start_playback();
    VDeviceX11 *driver = VDeviceX11::opengl_output(&device);
    ASSERT_TRUE(driver);
    VFrame *frame = nullptr;
    device.new_output_buffer(&frame, GX_RGB888);
    ASSERT_TRUE(frame);
    frame->set_opengl_state(VFrame::SCREEN);
    ending->armed = true;
    c.step(driver, frame, blue.get(), &project.edl);
    EXPECT_FALSE(ending->armed) << "the step never asked for the window";
    EXPECT_EQ(nullptr, Zoririvi3D::running());
    device.stop_playback();
    device.close_all();
  }
}

}  // namespace
