// The video device front: which driver numbers make a driver, capture
// without a driver, the keepalive watchdog of a blocked capture read, the
// assets of compressed capture, and the X11 driver showing frames in a
// canvas.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <memory>
#include <thread>

#include "base/condition.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/vdevicebase.h"
#include "editor/devices/vdevicex11.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/windows/canvas.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxwindow.h"

namespace {

// Polls DONE on the calling thread about every 5 ms: the default 5000 allows 1000 tries. The
// sleeps may overrun, so the limit is a minimum wait, not an exact one.
bool wait_for(const std::function<bool()> &done, int milliseconds = 5000) {
  for (int i = 0; i < milliseconds / 5; i++) {
    if (done()) return true;
    usleep(5000);
  }
  // One last look catches a condition that came true during the final sleep, and is the only look
  // when milliseconds is below 5.
  return done();
}

TEST(VideoDevice, OnlyTheX11AndBuzNumbersMakeAnOutputDriver) {
  struct Case {
    int driver;
    int result;
  } cases[] = {{PLAYBACK_X11, 0},
               {PLAYBACK_X11_XV, 0},
               {PLAYBACK_X11_GL, 0},
               {PLAYBACK_LML, 1},
               {PLAYBACK_BUZ, 0},
               {PLAYBACK_1394, 1},
               {18, 1},
               {0, 1}};
  for (const Case &c : cases) {
    VideoDevice device;
    VideoOutConfig config;
    config.driver = c.driver;
    EXPECT_EQ(device.open_output(&config, 25, 64, 48, nullptr, 0), c.result)
        << c.driver;
    // The result and the driver must agree: 0 comes with a driver, 1 leaves none. The canvas is
    // null throughout, so opening must not depend on having one.
    EXPECT_EQ(device.get_output_base() != nullptr, c.result == 0) << c.driver;
    // Without a driver nothing is shown, but the renderer still gets a
    // frame of the output size to draw into.
    if (c.result) EXPECT_EQ(device.write_buffer(nullptr, nullptr), 1);
    VFrame *frame = nullptr;
    device.new_output_buffer(&frame, GX_RGB888);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->get_w(), 64);
    EXPECT_EQ(frame->get_h(), 48);
    EXPECT_EQ(device.close_all(), 0);
    // A second close must be harmless and also return 0, whether or not a driver was made.
    EXPECT_EQ(device.close_all(), 0);
    EXPECT_FALSE(device.get_output_base());
  }
}

TEST(VideoDevice, CaptureWithoutADriverDeliversNothing) {
  for (int driver : {CAPTURE_V4L2, CAPTURE_V4L2JPEG, CAPTURE_LML, 9}) {
    VideoDevice device;
    VideoInConfig config;
    config.driver = driver;
    EXPECT_EQ(device.open_input(&config, 0, 0, 1, 25), 0);
    EXPECT_TRUE(device.capture_open);
    VFrame frame(nullptr, 8, 8, GX_RGB888, -1);
    // The value 77 marks the frame, so a read that wrote to its first byte would show. Both
    // open_input and read_buffer return 0 here, so a 0 from read_buffer does not by itself prove
    // that a picture arrived.
    memset(frame.get_data(), 77, frame.get_data_size());
    EXPECT_EQ(device.read_buffer(&frame), 0);
    EXPECT_EQ(frame.get_data()[0], 77) << driver;
    EXPECT_EQ(device.get_failed(), 0);
    device.close_all();
    EXPECT_FALSE(device.capture_open);
  }
}

// A capture driver whose reads block until the test lets them go.
class BlockingDriver : public VDeviceBase {
 public:
  // The condition is borrowed: it belongs to the WatchedDevice that creates this driver and must
  // outlive any read in progress.
  BlockingDriver(VideoDevice *device, Condition *go)
      : VDeviceBase(device), go(go) {}
  int open_input() override { return 0; }
  int close_all() override { return 0; }
  int read_buffer(VFrame *frame) override {
    // The condition starts at 0, so the reading thread stops here until the test unlocks it. The
    // frame is left untouched, since only the timing matters.
    go->lock("BlockingDriver::read_buffer");
    return 0;
  }
  Condition *go;
};

// Puts the blocking driver in place of a real one, whatever driver number the configuration names.
// As a member of the derived class, go is destroyed before the VideoDevice part, so the device
// should be closed while go still exists.
class WatchedDevice : public VideoDevice {
 public:
  Condition go{0, "WatchedDevice::go"};

 protected:
  VDeviceBase *new_device_base(int driver) override {
    return new BlockingDriver(this, &go);
  }
};

TEST(VideoDevice, KeepaliveCountsAReadBlockedForAWholePeriod) {
  WatchedDevice device;
  // Set before open_input, which brings the keepalive into being. The short period keeps both
  // waits below well inside their five seconds.
  device.keepalive_period = 20;
  VideoInConfig config;
  config.driver = CAPTURE_V4L;
  device.open_input(&config, 0, 0, 1, 25);
  ASSERT_TRUE(device.keepalive);
  ASSERT_TRUE(device.capture_open);
  EXPECT_EQ(device.get_failed(), 0);
  VFrame frame(nullptr, 8, 8, GX_RGB888, -1);
  // The read blocks, so it needs its own thread while this one polls get_failed. The checks before
  // the join are EXPECT and not ASSERT: an early return would destroy a joinable std::thread,
  // which terminates the program.
  std::thread reader([&] { device.read_buffer(&frame); });
  // Blocked through a whole period: failed.
  EXPECT_TRUE(wait_for([&] { return device.get_failed() == 1; }));
  // The unlock has to precede the join, or the reader would never return and the join would hang.
  device.go.unlock();
  reader.join();
  // A completed read brings it back at the next check.
  EXPECT_TRUE(wait_for([&] { return device.get_failed() == 0; }));
  device.close_all();
  EXPECT_FALSE(device.keepalive);
}

TEST(VideoDevice, CompressedCaptureSetsTheAssetsCodec) {
  struct Case {
    int driver, format_in, format_out;
    const char *codec;
  } cases[] = {
      {CAPTURE_BUZ, FILE_AVI, FILE_AVI, "mjpa"},
      {CAPTURE_BUZ, FILE_PNG, FILE_MOV, "mjpa"},
      {CAPTURE_LML, FILE_MOV, FILE_MOV, "mjpa"},
      {CAPTURE_DV1394, FILE_PNG, FILE_MOV, "dvsd"},
      {CAPTURE_IEC61883, FILE_AVI, FILE_AVI, "dvsd"},
      {CAPTURE_V4L, FILE_PNG, FILE_PNG, ""},
  };
  for (const Case &c : cases) {
    VideoDevice device;
    Asset *asset = new Asset("/tmp/capture");
    asset->format = c.format_in;
    // Cleared first, so a codec found afterwards can only have come from fix_asset. The table
    // shows that AVI and MOV are kept for the compressed drivers while PNG becomes MOV, and that
    // CAPTURE_V4L leaves PNG alone.
    asset->vcodec[0] = 0;
    device.fix_asset(asset, c.driver);
    EXPECT_EQ(asset->format, c.format_out) << c.driver;
    EXPECT_STREQ(asset->vcodec, c.codec) << c.driver;
    Garbage::delete_object(asset);
  }
  // The mjpeg argument decides the answer for CAPTURE_BUZ, which is tried both ways: 0 gives 0 and
  // 1 gives 1. CAPTURE_LML and the two DV drivers are compressed even with 0, while CAPTURE_V4L
  // and CAPTURE_SCREEN are not even with 1.
  struct Compressed {
    int driver, mjpeg, result;
  } compressed[] = {{CAPTURE_LML, 0, 1},      {CAPTURE_DV1394, 0, 1},
                    {CAPTURE_IEC61883, 0, 1}, {CAPTURE_BUZ, 0, 0},
                    {CAPTURE_BUZ, 1, 1},      {CAPTURE_V4L2JPEG, 1, 1},
                    {CAPTURE_V4L, 1, 0},      {CAPTURE_SCREEN, 1, 0}};
  for (const Compressed &c : compressed)
    EXPECT_EQ(VideoDevice::is_compressed(c.driver, 0, c.mjpeg), c.result)
        << c.driver;
}

// A fit-mode canvas on a shown window of the test's X server.
class X11Output : public testing::Test {
 protected:
  // The order matters: the server must run before a window can open, and the session's sizes are
  // set before create_objects receives the EDL. The window stays locked while the canvas is built
  // in it. The test then opens its own connection, so pixels are read from the server and not from
  // the toolkit's state.
  void SetUp() override {
    VZ_START_SERVER(server, 640, 480);
    project.edl.session->output_w = 64;
    project.edl.session->output_h = 48;
    project.edl.session->aspect_w = 4;
    project.edl.session->aspect_h = 3;
    window.reset(new GX_Window("output", 0, 0, 200, 150, -1, -1, 0, 0, 0));
    window->lock_window("test");
    canvas.reset(
        new Canvas(nullptr, window.get(), 0, 0, 128, 96, 0, 0, 0, 0, 0, 0));
    canvas->create_objects(&project.edl);
    window->flash();
    window->unlock_window();
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    // The canvas was built on the window's pointer, so it goes first.
    canvas.reset();
    window.reset();
  }
  // The canvas window's pixel at (X, Y) as 0xRRGGBB.
  unsigned long pixel(int x, int y) {
    // XSync waits only for requests made on this connection. Drawing sent over the toolkit's
    // connection may still be on its way, which is why callers poll for a new colour with
    // wait_for.
    XSync(display, False);
    XImage *image = XGetImage(display, canvas->get_canvas()->win, x, y, 1, 1,
                              AllPlanes, ZPixmap);
    // All bits set can never equal a value masked to 24 bits, so a failed fetch matches no colour.
    if (!image) return ~0ul;
    unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
  }
  // Writes three bytes a pixel, so it suits GX_RGB888 frames only.
  void fill(VFrame *frame, int r, int g, int b) {
    for (int y = 0; y < frame->get_h(); y++)
      for (int x = 0; x < frame->get_w(); x++) {
        unsigned char *p = frame->get_rows()[y] + x * 3;
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
  }

  // Members are destroyed in reverse order, so the server, declared first, outlasts the window and
  // canvas that are its clients.
  vztest::ToolkitServer server;
  vztest::TopEDL project;
  std::unique_ptr<GX_Window> window;
  std::unique_ptr<Canvas> canvas;
  Display *display = nullptr;
};

TEST_F(X11Output, PlayedFramesReachTheCanvasWindowScaled) {
  // The OpenGL number shows frames the same way until OpenGL output exists.
  for (int number : {PLAYBACK_X11, PLAYBACK_X11_GL}) {
    SCOPED_TRACE(number);
    VideoDevice device;
    VideoOutConfig config;
    config.driver = number;
    ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
    EXPECT_EQ(device.start_playback(), 0);
    EXPECT_TRUE(canvas->get_canvas()->get_video_on());
    EXPECT_TRUE(device.output_visible());
    // Two different colours, so the second round cannot pass on what the first left in the window.
    // 0x20c040 unpacks to red 0x20, green 0xc0 and blue 0x40.
    for (int color : {0x20c040, 0xe01080}) {
      VFrame *frame = nullptr;
      device.new_output_buffer(&frame, GX_RGB888);
      ASSERT_TRUE(frame);
      ASSERT_EQ(frame->get_w(), 64);
      fill(frame, color >> 16, (color >> 8) & 0xff, color & 0xff);
      EXPECT_EQ(device.write_buffer(frame, &project.edl), 0);
      // The 64 x 48 frame fills the 128 x 96 window.
      EXPECT_TRUE(wait_for([&] {
        return pixel(100, 80) == (unsigned long)color;
      })) << std::hex
          << pixel(100, 80);
      EXPECT_EQ(pixel(1, 1), (unsigned long)color);
    }
    VDeviceX11 *driver = (VDeviceX11 *)device.get_output_base();
    // The separate bitmap has the canvas's width, 128, while the renderer's frame is 64 wide, so
    // the driver scales between the two.
    EXPECT_EQ(driver->bitmap_mode, BITMAP_SEPARATE);
    EXPECT_EQ(driver->bitmap->get_w(), 128);
    // The last frame stays for redrawing once playback ends.
    device.stop_playback();
    device.close_all();
    EXPECT_FALSE(canvas->get_canvas()->get_video_on());
    ASSERT_TRUE(canvas->refresh_frame);
    // 0xe0 is the red of the second colour, 0xe01080; the first would have left 0x20.
    EXPECT_EQ(canvas->refresh_frame->get_rows()[10][0], 0xe0);
  }
}

TEST_F(X11Output, AResizedCanvasGetsANewBitmapOfItsSize) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11;
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  VDeviceX11 *driver = (VDeviceX11 *)device.get_output_base();
  EXPECT_EQ(driver->bitmap->get_w(), 128);
  // The test changes the toolkit's window here, so it holds the window lock, and gives it up
  // before calling the device again.
  window->lock_window("test");
  canvas->reposition_window(&project.edl, 0, 0, 192, 144);
  window->unlock_window();
  // The driver takes up the new size when the next output buffer is requested. The frame pointer
  // is passed in again and the later drawing uses what comes back.
  device.new_output_buffer(&frame, GX_RGB888);
  EXPECT_EQ(driver->bitmap->get_w(), 192);
  EXPECT_EQ(driver->bitmap->get_h(), 144);
  fill(frame, 0, 0, 255);
  device.write_buffer(frame, &project.edl);
  // The point (180, 130) lies outside the old 128 x 96 area, so it turns blue only if the picture
  // fills the enlarged canvas.
  EXPECT_TRUE(wait_for([&] { return pixel(180, 130) == 0x0000ff; }))
      << std::hex << pixel(180, 130);
  device.close_all();
}

TEST_F(X11Output, ASingleFrameIsShownFromTheRefreshFrameAtTheEnd) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11;
  // The last argument asks for a single frame: the canvas is marked as processing from the open
  // until the close.
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 1), 0);
  EXPECT_EQ(canvas->is_processing, 1);
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  fill(frame, 10, 200, 30);
  EXPECT_EQ(device.write_buffer(frame, &project.edl), 0);
  device.close_all();
  EXPECT_EQ(canvas->is_processing, 0);
  ASSERT_TRUE(canvas->refresh_frame);
  EXPECT_EQ(canvas->refresh_frame->get_w(), 64);
  // Row 47, column 63 is the last pixel of the 64 x 48 frame, so a copy that stopped short would
  // show. This is the program's own memory, not the window, so no polling is needed.
  unsigned char *p = canvas->refresh_frame->get_rows()[47] + 63 * 3;
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 200);
  EXPECT_EQ(p[2], 30);
}

TEST_F(X11Output, XvFallsBackToTheWindowsModelWithoutAPort) {
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11_XV;
  ASSERT_EQ(device.open_output(&config, 25, 64, 48, canvas.get(), 0), 0);
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_YUV420P);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->get_color_model(), GX_YUV420P);
  VDeviceX11 *driver = (VDeviceX11 *)device.get_output_base();
  window->lock_window("test");
  // Whether the X server offers a port varies with the machine, so the test asks and checks the
  // matching branch. The frame's model was checked before this, because it must be the requested
  // GX_YUV420P either way.
  int port = canvas->get_canvas()->accel_available(GX_YUV420P, 0);
  window->unlock_window();
  if (port) {
    // The renderer draws straight into the server's shared memory.
    EXPECT_EQ(driver->bitmap_mode, BITMAP_SHARED);
    // Equal plane addresses prove that the frame is a view of the bitmap and not a copy to be
    // transferred later.
    EXPECT_EQ(frame->get_y(), driver->bitmap->get_y_plane());
  } else {
    // Without a port the bitmap is separate and as wide as the canvas, although the renderer still
    // fills a GX_YUV420P frame.
    EXPECT_EQ(driver->bitmap_mode, BITMAP_SEPARATE);
    EXPECT_EQ(driver->bitmap->get_w(), 128);
  }
  device.close_all();
}

}  // namespace
