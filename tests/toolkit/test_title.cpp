// Titles, bars, the pixmap subwindow and the error box.
#include <gtest/gtest.h>

#include <string>

#include "base/vframe.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

using namespace vztest;

TEST(Title, SizeOfText) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  int line_h = window.get_text_height(MEDIUMFONT);
  auto width = [&](const char *text) {
    return window.get_text_width(MEDIUMFONT, text);
  };
  struct Case {
    const char *text;
    int fixed_w;
    int w, h;
  } cases[] = {
      {"a\nbc", 0, width("bc") + 5, 2 * line_h},
      {"", 0, 5, line_h},
      {"one line", 0, width("one line") + 5, line_h},
      {"two\n", 0, width("two") + 5, 2 * line_h},
      {"fixed", 200, 200, line_h},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int w = 0, h = 0;
    GX_Title::get_size(&window, MEDIUMFONT, c.text, c.fixed_w, w, h);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
  }
  GX_Title *fixed = new GX_Title(10, 10, "short", MEDIUMFONT, -1, 0, 200);
  window.add_subwindow(fixed);
  EXPECT_EQ(200, fixed->get_w());
  GX_Title *centred = new GX_Title(200, 10, "middle", MEDIUMFONT, -1, 1);
  window.add_subwindow(centred);
  EXPECT_EQ(200 - centred->get_w() / 2, centred->get_x());
}

// Breaking a text into lines of a width: at the last space that fits,
// inside a word longer than a line, and never at the newlines given.
TEST(Title, WrapBreaksAtSpacesWithinTheWidth) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  auto width = [&](const char *text) {
    return window.get_text_width(MEDIUMFONT, text);
  };
  struct Case {
    const char *text;
    int width;
    const char *lines;
  } cases[] = {
      {"one two three", width("one two three"), "one two three"},
      {"one two three", width("one two"), "one two\nthree"},
      {"one two three", width("one two") - 1, "one\ntwo\nthree"},
      {"first line\nsecond", width("first line"), "first line\nsecond"},
      {"gap   between", width("between"), "gap\nbetween"},
      {"abcdef", width("abc"), "abc\ndef"},
      {"ab", 1, "a\nb"},
      {"", 50, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string lines = GX_Title::wrap(&window, MEDIUMFONT, c.text, c.width);
    EXPECT_EQ(c.lines, lines);
    // No line is wider than asked, unless it is a single letter.
    size_t begin = 0;
    for (;;) {
      size_t end = lines.find('\n', begin);
      std::string line =
          lines.substr(begin, end == std::string::npos ? end : end - begin);
      if (line.size() > 1) EXPECT_LE(width(line.c_str()), c.width) << line;
      if (end == std::string::npos) break;
      begin = end + 1;
    }
  }
}

// A title grows to a longer text and keeps its size for a shorter one.
TEST(Title, UpdateGrowsNeverShrinks) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_Title *title = new GX_Title(10, 10, "medium text", MEDIUMFONT, 0x0000ff);
  window.add_subwindow(title);
  int w = title->get_w(), h = title->get_h();
  title->update("short");
  EXPECT_EQ(w, title->get_w());
  EXPECT_EQ(h, title->get_h());
  title->update("a much longer text than before\nin two lines");
  int new_w, new_h;
  GX_Title::get_size(&window, MEDIUMFONT, title->get_text(), 0, new_w, new_h);
  EXPECT_EQ(new_w, title->get_w());
  EXPECT_EQ(new_h, title->get_h());
  title->update(1.5f);
  EXPECT_STREQ("1.5000", title->get_text());

  // The text is on the screen in its colour, below the first line too.
  window.sync_display();
  title->update("x\nHHHH");
  window.sync_display();
  Image image = xwd_window(server, title);
  int line_h = window.get_text_height(MEDIUMFONT);
  int blue_second_line = 0;
  for (int y = line_h; y < image.h; y++)
    for (int x = 0; x < image.w; x++)
      blue_second_line += image.at(x, y) == 0x0000ff;
  EXPECT_GT(blue_second_line, 10);
}

TEST(Title, BarAndPixmapSubwindow) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_Bar *plain = new GX_Bar(10, 10, 300);
  window.add_subwindow(plain);
  EXPECT_EQ(GX_WindowBase::get_resources()->bar_data->get_h(), plain->get_h());
  EXPECT_EQ(300, plain->get_w());

  ColorSet bar_image({0x00ff00}, 12, 3);
  GX_Bar *bar = new GX_Bar(10, 20, 200, bar_image.data()[0]);
  window.add_subwindow(bar);
  EXPECT_EQ(3, bar->get_h());
  bar->resize_event(800, 600);
  EXPECT_EQ(200, bar->get_w())
      << "the bar keeps its width when the parent resizes";

  ColorSet picture({0xff00ff}, 30, 20);
  GX_Pixmap pixmap(&window, picture.data()[0]);
  GX_PixmapSW *sw = new GX_PixmapSW(50, 50, &pixmap);
  window.add_subwindow(sw);
  EXPECT_EQ(30, sw->get_w());
  EXPECT_EQ(20, sw->get_h());
  window.sync_display();
  EXPECT_EQ(0xff00ff, widget_pixel(server, sw, 15, 10));
  EXPECT_EQ(0x00ff00, widget_pixel(server, bar, 100, 1));
  delete sw;
}

// Return or a click on OK end the error box with 0.
TEST(Title, ErrorBoxEndsWithOK) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  for (int click : {0, 1}) {
    SCOPED_TRACE(click ? "click" : "Return");
    ErrorBox box("Error", 0, 0, 400, 120);
    box.create_objects("Something went wrong.\nSecond line.");
    ASSERT_EQ(2, box.subwindows->total);
    GX_WindowBase *title = box.subwindows->values[0];
    GX_WindowBase *ok = box.subwindows->values[1];
    EXPECT_EQ(200, title->get_x() + title->get_w() / 2);
    EXPECT_EQ(170, ok->get_x());
    EXPECT_EQ(70, ok->get_y());
    LoopRunner loop(&box);
    if (click) {
      // The box's own coordinates: no window manager moves it.
      ASSERT_EQ(
          0, server.run("xdotool mousemove " + std::to_string(ok->get_x() + 5) +
                        " " + std::to_string(ok->get_y() + 5) + " click 1"));
    } else {
      ASSERT_EQ(0, server.run("xdotool mousemove 200 60 key Return"));
    }
    EXPECT_EQ(0, loop.join());
  }
}

// A message wider than the error box is broken into lines inside its
// margins, and the box grows to keep them above its button.
TEST(Title, ErrorBoxFitsALongMessage) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  std::string message;
  for (int i = 0; i < 12; i++) message += "a long message that goes on ";
  ErrorBox box("Error", 0, 0, 400, 120);
  box.create_objects(message.c_str());
  ASSERT_EQ(2, box.subwindows->total);
  GX_WindowBase *title = box.subwindows->values[0];
  GX_WindowBase *ok = box.subwindows->values[1];
  EXPECT_EQ(400, box.get_w());
  // The text (the title less its 5 pixels to spare) within margins of 10.
  EXPECT_LE(title->get_w() - 5, 380);
  EXPECT_GE(title->get_x(), 0);
  EXPECT_LE(title->get_x() + title->get_w(), 400);
  EXPECT_GT(title->get_h(), 2 * box.get_text_height(MEDIUMFONT));
  EXPECT_LE(title->get_y() + title->get_h() + 10, ok->get_y());
  EXPECT_EQ(box.get_h() - 50, ok->get_y());
}
