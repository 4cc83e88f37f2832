// Text: the three fonts through Xft (the faces fontconfig's fc-match names),
// core fonts and font sets, metrics, shadows, line feeds and the clock font
// drawn from its glyph images.
#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Serves both as the window's background and as the value that ink() takes for an empty pixel, so
// the two cannot drift apart.
const int kBg = 0xffffff;

// Switches the rendering of the resources for one test.
class RenderSwitches {
 public:
  // The switches belong to resources shared by the process, so the old values are saved here and
  // put back by the destructor, even when an ASSERT leaves the test early. Windows made under the
  // switches should be gone by then.
  RenderSwitches(int use_xft, int use_fontset) {
    GX_Resources *r = GX_WindowBase::get_resources();
    xft_ = r->use_xft;
    fontset_ = r->use_fontset;
    r->use_xft = use_xft;
    r->use_fontset = use_fontset;
  }
  ~RenderSwitches() {
    GX_Resources *r = GX_WindowBase::get_resources();
    r->use_xft = xft_;
    r->use_fontset = fontset_;
  }

 private:
  int xft_, fontset_;
};

class TextTest : public ::testing::Test {
 protected:
  // Each test calls this first. The switches are set before the window is made, so that the window
  // is built under them.
  void start(int use_xft, int use_fontset) {
    switches_.reset(new RenderSwitches(use_xft, use_fontset));
    VZ_START_SERVER(server_, 320, 240, 24);
    window_.reset(new GX_Window("Text", 0, 0, 200, 80, -1, -1, 0, 0, 0, kBg,
                                server_.display().c_str(), 0));
    clear();
  }
  // The window goes first, while its server still runs and its switches still hold.
  void TearDown() override {
    window_.reset();
    switches_.reset();
  }
  // Leaves the drawing colour at the background, so a test has to set its own colour again before
  // it draws.
  void clear() {
    window_->set_color(kBg);
    window_->draw_box(0, 0, 200, 80);
  }
  // Reads the back pixmap and not the screen, so the result does not depend on what is visible.
  // The sync makes sure the drawing is done first.
  Image back() {
    window_->sync_display();
    return read_drawable(window_->get_display(), window_->pixmap->opaque_pixmap,
                         0, 0, 200, 80);
  }
  // Bounding box of the pixels that are not background.
  struct Box {
    // Starts inside out, so the first pixel found sets all four edges. Without ink, count stays 0
    // and the edges mean nothing.
    int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1, count = 0;
  };
  // The edges are inclusive: ink at (10, 31) and (14, 28) gives x1 10, y1 28, x2 14, y2 31 and
  // count 2.
  static Box ink(const Image &image) {
    Box box;
    for (int y = 0; y < image.h; y++)
      for (int x = 0; x < image.w; x++)
        if (image.at(x, y) != kBg) {
          box.count++;
          box.x1 = std::min(box.x1, x);
          box.y1 = std::min(box.y1, y);
          box.x2 = std::max(box.x2, x);
          box.y2 = std::max(box.y2, y);
        }
    return box;
  }
  // Text in FONT at (10, 40) lies around its baseline within its metrics.
  void expect_text_in_font(int font) {
    SCOPED_TRACE("font " + std::to_string(font));
    // Called for several fonts in a row on one window, so the text of the font before has to go.
    clear();
    window_->set_font(font);
    window_->set_color(0x000000);
    window_->draw_text(10, 40, "Hg");
    int ascent = window_->get_text_ascent(font);
    int descent = window_->get_text_descent(font);
    int width = window_->get_text_width(font, "Hg");
    EXPECT_GT(ascent, 0);
    EXPECT_GT(descent, 0);
    EXPECT_GT(width, 0);
    Box box = ink(back());
    // Fatal, because an empty box has x1 and y1 at 1 << 20 and x2 and y2 at -1, which would pass
    // the four bounds below.
    ASSERT_GT(box.count, 0) << "nothing drawn";
    // One pixel of slack on each side leaves room for smoothed glyph edges. With an ascent of 12
    // the ink may start at row 27, and with a width of 18 it may reach column 29.
    EXPECT_GE(box.x1, 9);
    EXPECT_LE(box.x2, 10 + width + 1);
    EXPECT_GE(box.y1, 40 - ascent - 1);
    EXPECT_LE(box.y2, 40 + descent + 1);
    // Glyphs reach above and below the baseline.
    EXPECT_LT(box.y1, 40);
    EXPECT_GE(box.y2, 40);
  }

  // Members are destroyed in reverse order: the window, then the server, then the switches. Keep
  // the window declared after the server it is connected to.
  std::unique_ptr<RenderSwitches> switches_;
  ToolkitServer server_;
  std::unique_ptr<GX_Window> window_;
};

// The format, such as %{file}, has no newline, so the output can be compared as it is. Both
// arguments are quoted because the command goes through a shell.
std::string fc_match(const std::string &pattern, const std::string &what) {
  std::string out;
  run_command("fc-match -f " + shell_quote("%{" + what + "}") + " " +
                  shell_quote(pattern),
              &out);
  return out;
}

}  // namespace

TEST_F(TextTest, XftFontsAreTheFacesFontconfigMatches) {
  VZ_REQUIRE_PROGRAM("fc-match");
  start(1, 0);
  struct Case {
    int font;
    const char *name;
    XftFont *opened;
  } cases[] = {
      {LARGEFONT, GX_Resources::large_font_xft, window_->largefont_xft},
      {SMALLFONT, GX_Resources::small_font_xft, window_->smallfont_xft},
      {MEDIUMFONT, GX_Resources::medium_font_xft, window_->mediumfont_xft},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(window_->get_xft_struct(c.font), c.opened);
    // SHADOW_FONT is a flag added to a font number; it must not change which face is found.
    EXPECT_EQ(window_->get_xft_struct(c.font | SHADOW_FONT), c.opened);
    FcChar8 *file = nullptr;
    // The string belongs to the font's pattern and must not be freed here.
    ASSERT_EQ(FcPatternGetString(c.opened->pattern, FC_FILE, 0, &file),
              FcResultMatch);
    EXPECT_EQ(std::string((char *)file), fc_match(c.name, "file"));
    expect_text_in_font(c.font);
  }
  // The large font is taller than the medium, the medium than the small.
  EXPECT_GT(window_->get_text_ascent(LARGEFONT),
            window_->get_text_ascent(MEDIUMFONT));
  EXPECT_GT(window_->get_text_ascent(MEDIUMFONT),
            window_->get_text_ascent(SMALLFONT));
}

TEST_F(TextTest, CoreFontsDrawWithoutXft) {
  start(0, 0);
  for (int font : {LARGEFONT, SMALLFONT, MEDIUMFONT}) {
    XFontStruct *core = window_->get_font_struct(font);
    ASSERT_TRUE(core);
    // Without Xft the metrics must be those of the X font itself, so they are compared with the
    // XFontStruct and XTextWidth.
    EXPECT_EQ(window_->get_text_ascent(font), core->ascent);
    EXPECT_EQ(window_->get_text_descent(font), core->descent);
    EXPECT_EQ(window_->get_text_width(font, "Hg"), XTextWidth(core, "Hg", 2));
    expect_text_in_font(font);
  }
}

TEST_F(TextTest, FontSetsDrawWhenSwitchedOn) {
  start(0, 1);
  // Read back after the window was made: the test stops here unless the switch is still on, before
  // it uses the font sets.
  ASSERT_EQ(GX_WindowBase::get_resources()->use_fontset, 1)
      << "font sets could not be made";
  EXPECT_EQ(window_->get_curr_fontset(), window_->mediumfontset);
  window_->set_font(LARGEFONT);
  EXPECT_EQ(window_->get_curr_fontset(), window_->largefontset);
  XFontSetExtents *extents = XExtentsOfFontSet(window_->smallfontset);
  // Xlib measures the extent from the baseline with y downwards, so the top is negative: a y of
  // -11 is an ascent of 11.
  EXPECT_EQ(window_->get_text_ascent(SMALLFONT),
            -extents->max_logical_extent.y);
  for (int font : {LARGEFONT, SMALLFONT, MEDIUMFONT}) expect_text_in_font(font);
}

TEST_F(TextTest, UnknownFontNumbersHaveNoMetrics) {
  start(1, 0);
  EXPECT_EQ(window_->get_text_ascent(3), 0);
  EXPECT_EQ(window_->get_text_descent(3), 0);
  EXPECT_EQ(window_->get_text_width(3, "abc"), 0);
  EXPECT_EQ(window_->get_font_struct(3), nullptr);
}

TEST_F(TextTest, MetricsOfSeveralLinesAndOfPrefixes) {
  start(1, 0);
  const char *two = "ab\nabcdefgh";
  // The width of several lines is that of the widest one, here the second, while the height counts
  // both.
  EXPECT_EQ(window_->get_text_width(MEDIUMFONT, two),
            window_->get_text_width(MEDIUMFONT, "abcdefgh"));
  EXPECT_EQ(window_->get_text_height(MEDIUMFONT, two),
            2 * (window_->get_text_ascent(MEDIUMFONT) +
                 window_->get_text_descent(MEDIUMFONT)));
  // A length of 5 measures just the prefix abcde and ignores the rest of the string.
  EXPECT_EQ(window_->get_text_width(MEDIUMFONT, "abcdefghijk", 5),
            window_->get_single_text_width(MEDIUMFONT, "abcde", 5));
  EXPECT_LT(window_->get_text_width(MEDIUMFONT, "abcdefghijk", 5),
            window_->get_text_width(MEDIUMFONT, "abcdefghijk"));
}

TEST_F(TextTest, ShadowIsABlackCopyOnePixelRightAndDown) {
  start(1, 0);
  window_->set_color(0xff0000);
  window_->set_font(MEDIUMFONT | SHADOW_FONT);
  window_->draw_text(10, 30, "Shadow");
  // The shadow is drawn in black, but the colour the caller set must be back afterwards.
  EXPECT_EQ(window_->get_color(), 0xff0000);
  Image with_shadow = back();

  clear();
  window_->set_font(MEDIUMFONT);
  window_->set_color(0x000000);
  // The shadow comes first and the text over it. The other way round, black would cover red where
  // the two overlap.
  window_->draw_text(11, 31, "Shadow");
  window_->set_color(0xff0000);
  window_->draw_text(10, 30, "Shadow");
  Image by_hand = back();
  EXPECT_EQ(with_shadow.pixels, by_hand.pixels);
  // Two empty images would be equal as well, so some ink is required.
  EXPECT_GT(ink(with_shadow).count, 0);
}

TEST_F(TextTest, LinesAdvanceByTheMediumFontHeight) {
  start(1, 0);
  window_->set_color(0x000000);
  window_->set_font(SMALLFONT);
  window_->draw_text(10, 20, "Ab\nCd");
  Image two_lines = back();

  clear();
  int step = window_->get_text_height(MEDIUMFONT);
  // The small font is in use but lines advance by the medium one. Were both heights equal, the
  // test could not tell which was taken.
  ASSERT_NE(step, window_->get_text_height(SMALLFONT));
  window_->set_color(0x000000);
  window_->draw_text(10, 20, "Ab");
  window_->draw_text(10, 20 + step, "Cd");
  Image by_hand = back();
  EXPECT_EQ(two_lines.pixels, by_hand.pixels);
  EXPECT_GT(ink(by_hand).count, 0);
}

TEST_F(TextTest, ClockFontDrawsGlyphImages) {
  start(1, 0);
  VFrame **glyphs = GX_WindowBase::get_resources()->medium_7segment;
  ASSERT_TRUE(glyphs);
  window_->set_font(CLOCKFONT);
  const char *text = "12:5q";
  // The first four glyphs advance 11 + 11 + 11 + 10 = 43, which leaves 12 of the 55 for the blank.
  EXPECT_EQ(window_->get_text_width(CLOCKFONT, text), 55);
  EXPECT_EQ(window_->get_text_ascent(CLOCKFONT), 16);
  window_->draw_text(10, 30, text);
  Image image = back();
  // Glyphs at x, x + 11, x + 22, x + 33 and x + 43 (five is 10 wide); the
  // letter q is the blank glyph.
  struct Placed {
    // Digits are found at their own value, the colon at 10 and the blank at 18.
    int glyph, x;
  } placed[] = {{1, 10}, {2, 21}, {10, 32}, {5, 43}, {18, 53}};
  for (const Placed &p : placed) {
    VFrame *g = glyphs[p.glyph];
    for (int y = 0; y < g->get_h(); y++)
      for (int x = 0; x < g->get_w(); x++) {
        // Four bytes per pixel, of which the first three are red, green and blue. The fourth is
        // not compared.
        unsigned char *s = g->get_rows()[y] + x * 4;
        int want = s[0] << 16 | s[1] << 8 | s[2];
        // The baseline is at 30 and the ascent 16, so the top row of each glyph is 30 - 16 = 14.
        ASSERT_EQ(hex(image.at(p.x + x, 14 + y)), hex(want))
            << "glyph " << p.glyph << " at " << x << "," << y;
      }
  }
  // The text covers columns 10 to 64 (10 + 55 - 1), and its last column stays background.
  EXPECT_EQ(image.at(64, 20), kBg);
}

// Two windows, each on its own thread and display connection, measure and
// draw text at once: the faces they share must not be loaded from both at
// the same time (AddressSanitizer caught glyphs freed under the other
// thread).
TEST(XftThreads, TwoWindowThreadsMeasureAndDrawTextAtOnce) {
  // Declared before the threads start and destroyed after both are joined, so the shared switches
  // do not change while either window lives.
  RenderSwitches switches(1, 0);
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  auto run = [&](int first) {
    GX_Window window("Threads", 0, 0, 200, 80, -1, -1, 0, 0, 0, kBg,
                     server.display().c_str(), 0);
    window.lock_window("XftThreads");
    int total = 0;
    // Every glyph is new to this window's fonts, so each one is loaded.
    for (int code = 0x21; code < 0x600; code++) {
      char text[8] = {};
      // One thread counts up from 0x21 to 0x5ff and the other down from 0x5ff to 0x21. Both see
      // the same characters, mostly at different moments, so their totals must agree.
      int c = first ? code : 0x620 - code;
      if (c < 0x80) {
        text[0] = (char)c;
      } else {
        // Two-byte UTF-8, enough up to 0x7ff: 0xe9 becomes 0xc3 0xa9. The zeroed array ends the
        // string.
        text[0] = (char)(0xc0 | (c >> 6));
        text[1] = (char)(0x80 | (c & 0x3f));
      }
      for (int font : {MEDIUMFONT, LARGEFONT, SMALLFONT}) {
        window.set_font(font);
        total += window.get_text_width(font, text);
        window.draw_text(10, 40, text);
      }
    }
    window.unlock_window();
    return total;
  };
  // Each thread writes only its own total, and both are read after the joins, so they need no
  // lock.
  int a = 0, b = 0;
  std::thread one([&] { a = run(1); });
  std::thread two([&] { b = run(0); });
  one.join();
  two.join();
  EXPECT_GT(a, 0);
  EXPECT_EQ(a, b);
}
