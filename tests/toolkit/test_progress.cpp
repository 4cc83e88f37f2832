// The progress bar's fill and percentage, read back by screenshot, and the
// progress box cancelled from the keyboard and the pointer while a worker
// updates it.
#include <gtest/gtest.h>

#include <string>

#include "base/vframe.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

using namespace vztest;

TEST(ProgressBar, FillAndPercentage) {
  struct Case {
    int w;
    int64_t position, length;
    int fill, percent;
  } cases[] = {
      {200, 500, 1000, 100, 50},
      {200, 0, 1000, 0, 0},
      {200, 1000, 1000, 200, 100},
      {200, 999, 1000, 199, 99},
      {10, 59, 100, 5, 59},
      {3, 1, 3, 1, 33},  // 3 x (1/3 in single precision) is 1
      // Empty and inverted ranges divide by nothing.
      {200, 0, 0, 0, 0},
      {200, 5, 0, 0, 0},
      {200, 5, -10, 0, 0},
      // Out of range positions keep the fill inside the bar.
      {200, 2000, 1000, 200, 200},
      {200, -5, 1000, 0, 0},
      {200, INT64_MAX, INT64_MAX, 200, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.length));
    EXPECT_EQ(c.fill, GX_ProgressBar::fill_pixels(c.w, c.position, c.length));
    EXPECT_EQ(c.percent, GX_ProgressBar::percentage(c.w, c.position, c.length));
  }
}

TEST(ProgressBar, DrawsTheFill) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_ProgressBar *bar = new GX_ProgressBar(20, 20, 200, 1000, 0);
  window.add_subwindow(bar);
  VFrame **images = GX_WindowBase::get_resources()->progress_images;
  EXPECT_EQ(images[0]->get_h(), bar->get_h());
  bar->update(500);
  window.sync_display();
  // The middle rows of the built-in images: the filled part and the rest.
  int y = bar->get_h() / 2;
  unsigned char *filled = images[1]->get_rows()[y] + 25 * 4;
  unsigned char *empty = images[0]->get_rows()[y] + 25 * 4;
  int filled_color = (filled[0] << 16) | (filled[1] << 8) | filled[2];
  int empty_color = (empty[0] << 16) | (empty[1] << 8) | empty[2];
  ASSERT_NE(filled_color, empty_color);
  Image image = xwd_window(server, bar);
  EXPECT_EQ(filled_color, image.at(50, y));
  EXPECT_EQ(filled_color, image.at(98, y));
  EXPECT_EQ(empty_color, image.at(102, y));
  EXPECT_EQ(empty_color, image.at(150, y));

  // A length 0 shows an empty bar.
  bar->update_length(0);
  EXPECT_EQ(0, bar->get_position());
  bar->update(10);
  window.sync_display();
  EXPECT_EQ(empty_color, widget_pixel(server, bar, 50, y));
}

// An update that moves the fill by less than a pixel draws nothing, even
// when the percentage would change.
TEST(ProgressBar, SubPixelUpdateDrawsNothing) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_ProgressBar *bar = new GX_ProgressBar(20, 20, 50, 1000, 1);
  window.add_subwindow(bar);
  bar->update(500);
  window.sync_display();
  Image before = xwd_window(server, bar);
  bar->update(519);  // 51%, but still 25 pixels
  window.sync_display();
  EXPECT_EQ(before.pixels, xwd_window(server, bar).pixels);
  bar->update(520);
  window.sync_display();
  EXPECT_NE(before.pixels, xwd_window(server, bar).pixels);
  // The percentage is on the bar in its colour.
  Image image = xwd_window(server, bar);
  int text = 0;
  for (int p : image.pixels)
    text += p == GX_WindowBase::get_resources()->progress_text;
  EXPECT_GT(text, 5);
}

TEST(ProgressWindow, WidensForLongText) {
  ToolkitServer server;
  VZ_START_SERVER(server, 800, 600);
  struct Case {
    int repeat;  // copies of the words
    int screen_wide;
  } cases[] = {{1, 0}, {6, 0}, {60, 1}};
  for (const Case &c : cases) {
    std::string text;
    for (int i = 0; i < c.repeat; i++) text += "Rendering the file ";
    SCOPED_TRACE(c.repeat);
    GX_ProgressWindow window(0, 0);
    int wanted = window.get_text_width(MEDIUMFONT, text.c_str()) + 20;
    window.create_objects(text.c_str(), 100);
    int expected = wanted > 340 ? wanted : 340;
    if (c.screen_wide) expected = window.get_root_w(1);
    EXPECT_EQ(expected, window.get_w());
    EXPECT_EQ(window.get_w() - 20, window.bar->get_w());
    EXPECT_EQ(window.title->get_h() + 30, window.bar->get_y());
  }
}

// Escape or the Cancel button end the box's loop; the worker's next update
// then returns 1 without touching the bar.
TEST(ProgressBox, CancelStopsTheWorker) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  for (int click : {0, 1}) {
    SCOPED_TRACE(click ? "Cancel button" : "Escape");
    GX_ProgressBox box(0, 0, "Working", 1000);
    box.start();
    EXPECT_EQ(0, box.update(100, 1));
    EXPECT_EQ(0, box.update_title("Still working", 1));
    GX_WindowBase *cancel = box.pwindow->subwindows->values[2];
    std::string at = "xdotool mousemove " +
                     std::to_string(cancel->get_x() + 3) + " " +
                     std::to_string(cancel->get_y() + 3);
    ASSERT_EQ(0, server.run(at + (click ? " click 1" : " key Escape")));
    ASSERT_TRUE(wait_until([&] { return box.is_cancelled() != 0; }));
    EXPECT_EQ(1, box.update(500, 1));
    EXPECT_EQ(100, box.pwindow->bar->get_position());
    EXPECT_EQ(1, box.get_result());
    box.stop_progress();
  }
}

// The worker ends the box itself; a box deleted while it still runs is
// stopped first.
TEST(ProgressBox, StoppedByTheWorker) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  {
    GX_ProgressBox box(-1, -1, "Working", 0);
    box.start();
    for (int64_t i = 0; i < 50; i++) EXPECT_EQ(0, box.update(i, 1));
    EXPECT_EQ(0, box.update_length(10, 1));
    EXPECT_EQ(0, box.pwindow->bar->get_position());
    box.stop_progress();
    EXPECT_EQ(0, box.is_cancelled());
    EXPECT_EQ(0, box.get_result());
  }
  GX_ProgressBox *running = new GX_ProgressBox(0, 0, 0, 100);
  running->start();
  running->update(50, 1);
  delete running;
}
