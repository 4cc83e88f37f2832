// Screen capture against xwd's picture of the root window, with and
// without MIT-SHM, and the clamping of the capture position.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxcapture.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Writes an RGB888 frame as a binary PPM.
bool write_ppm(const std::string &path, VFrame *frame) {
  // Rows are appended one at a time, three bytes per pixel, so padding at a row's end would not
  // get into the file.
  std::string data = "P6\n" + std::to_string(frame->get_w()) + " " +
                     std::to_string(frame->get_h()) + "\n255\n";
  for (int y = 0; y < frame->get_h(); y++)
    data.append((const char *)frame->get_rows()[y], frame->get_w() * 3);
  return write_file(path, data);
}

}  // namespace

TEST(CaptureTest, RegionEqualsTheRootWindowAsXwdSeesIt) {
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("compare");
  for (const char *args : {"", "-extension MIT-SHM"}) {
    SCOPED_TRACE(args);
    ToolkitServer server;
    VZ_START_SERVER(server, 320, 240, 24, args);
    GX_Window window("Capture", 0, 0, 200, 150, -1, -1, 0, 0, 0, 0x000000,
                     server.display().c_str(), 0);
    for (int y = 0; y < 150; y += 5)
      for (int x = 0; x < 200; x += 5) {
        // The colour depends on the position, cut to 24 bits: the tile at (5,5) is 0x00b3a6. A
        // capture from the wrong place would therefore differ.
        window.set_color((x * 1279 + y * 7919) & 0xffffff);
        window.draw_box(x, y, 5, 5);
      }
    // The capture opens a connection of its own, and the server keeps no order between
    // connections. The drawing must be finished before it starts.
    window.flash(1);
    window.sync_display();

    GX_Capture capture(64, 48, server.display().c_str());
    EXPECT_EQ(capture.use_shm, args[0] ? 0 : 1);
    VFrame frame(0, 64, 48, GX_RGB888, -1);
    // Variables and not constants, because capture_frame() writes the clamped position back. The
    // crop offsets in the command below must stay equal to them.
    int x = 13, y = 21;
    ASSERT_EQ(capture.capture_frame(&frame, x, y), 0);

    TempDir dir;
    ASSERT_TRUE(write_ppm(dir.file("capture.ppm"), &frame));
    std::string cmd =
        "xwd -silent -root | convert xwd:- -crop 64x48+13+21 "
        "+repage " +
        shell_quote(dir.file("root.png"));
    ASSERT_EQ(server.run("sh -c " + shell_quote(cmd)), 0);
    std::string out;
    // compare prints the number of differing pixels on its error output, hence the redirection;
    // whatever follows the first number is cut off.
    run_command("compare -metric AE " + shell_quote(dir.file("capture.ppm")) +
                    " " + shell_quote(dir.file("root.png")) + " null: 2>&1",
                &out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.substr(0, out.find_first_of(" \n")), "0") << out;
  }
}

TEST(CaptureTest, PositionIsClampedToTheScreen) {
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768, 24);
  GX_Capture capture(320, 240, server.display().c_str());
  EXPECT_EQ(capture.get_top_w(), 1024);
  EXPECT_EQ(capture.get_top_h(), 768);
  VFrame frame(0, 32, 24, GX_BGR8888, -1);
  // The limits are 1024 - 320 = 704 and 768 - 240 = 528. They follow from the capture size, not
  // from the smaller frame, and 704 itself is still allowed.
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {{-5, 10, 0, 10}, {900, 600, 704, 528}, {704, -1, 704, 0}};
  for (const Case &c : cases) {
    int x = c.x, y = c.y;
    EXPECT_EQ(capture.capture_frame(&frame, x, y), 0);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
  }
}
