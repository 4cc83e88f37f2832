// Theme image archives written by a small writer here, with PNG images made
// by ImageMagick, read back through the theme; image sets and overlays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxtheme.h"

using namespace vztest;

namespace {

// Builds small image archives in memory, hands them to a theme and checks what comes back. The
// archive writer and the PNG helper feed both the shared fixture, whose five entries most tests
// load, and the tests of malformed archives, which patch or cut a good archive byte by byte. Tests
// then ask the theme for images, sets, buttons and toggles by title and compare pointers, pixels
// and captured messages. Blend results are computed from the alpha that was really decoded, so
// they don't depend on how the converter rounds it.
typedef std::vector<unsigned char> Bytes;

// Writes the archive: table size, entries (name, 0, offset into the data
// area), then every image as a big-endian length and its PNG bytes.
Bytes write_archive(const std::vector<std::pair<std::string, Bytes>> &images) {
  // The two parts grow side by side, which works because offsets count from the start of the data
  // area and so don't depend on the final table size.
  Bytes table, data;
  for (const auto &image : images) {
    table.insert(table.end(), image.first.begin(), image.first.end());
    table.push_back(0);
    // Taken before the length is appended, so it points at the length field and not at the PNG
    // bytes. The first image gets 0, the second 4 plus the size of the first PNG.
    uint32_t offset = data.size();
    // Lowest byte first, unlike the image length below; push_back keeps just the low eight bits of
    // each shifted value.
    for (int i = 0; i < 4; i++) table.push_back(offset >> (8 * i));
    uint32_t length = image.second.size();
    for (int i = 3; i >= 0; i--) data.push_back(length >> (8 * i));
    data.insert(data.end(), image.second.begin(), image.second.end());
  }
  // The size counts its own four bytes, so it is also the position of the data area. Entries a.png
  // and b.png take 5 + 1 + 4 = 10 bytes each, which gives 24.
  uint32_t n = table.size() + 4;
  Bytes archive;
  for (int i = 0; i < 4; i++) archive.push_back(n >> (8 * i));
  archive.insert(archive.end(), table.begin(), table.end());
  archive.insert(archive.end(), data.begin(), data.end());
  return archive;
}

// A PNG of one colour made by ImageMagick; PNG32 keeps the alpha channel.
Bytes make_png(const TempDir &dir, const std::string &colour, int w, int h,
               bool alpha) {
  // Each call with the same directory overwrites this file, so the bytes have to be read back
  // before the next call.
  std::string path = dir.file("image.png");
  std::string cmd = "convert -size " + std::to_string(w) + "x" +
                    std::to_string(h) + " " + shell_quote("xc:" + colour) +
                    (alpha ? " PNG32:" : " PNG24:") + path;
  // An ASSERT can't be used here because the function returns a value; a failed conversion is
  // recorded and the function goes on.
  EXPECT_EQ(0, run_command(cmd + " 2>/dev/null"));
  Bytes png;
  read_file(path, png);
  return png;
}

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("convert");
    // Elements of a braced list are evaluated in order, so each PNG is in memory before the next
    // one replaces the file. The order also fixes the indices: Up.png is 0, hi.png is 1.
    archive = write_archive({
        {"Up.png", make_png(dir, "rgb(200,100,50)", 6, 4, false)},
        {"hi.png", make_png(dir, "rgb(10,20,30)", 6, 4, false)},
        {"dn.png", make_png(dir, "rgb(0,0,0)", 6, 4, false)},
        {"overlay.png", make_png(dir, "rgba(255,255,255,0.4)", 6, 4, true)},
        {"big.png", make_png(dir, "rgb(1,2,3)", 9, 7, false)},
    });
    theme.set_data(archive.data(), archive.size());
  }
  TempDir dir;
  // Declared before the theme and therefore destroyed after it, so the pointer given to set_data
  // stays valid as long as the theme exists.
  Bytes archive;
  GX_Theme theme;
};

// Reads one channel of a pixel, for models with one byte per channel. In RGB888, x = 5 and c = 1
// select byte 5 * 3 + 1 = 16 of the row.
int pixel(VFrame *frame, int x, int y, int c) {
  return frame->get_rows()[y][x * frame->get_bytes_per_pixel() + c];
}

TEST_F(ThemeTest, EntriesAreFoundIgnoringCaseAndDecoded) {
  ASSERT_EQ(5, theme.image_names.total);
  unsigned char *blob = theme.get_image_data("up.PNG");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob, theme.get_image_data("UP.png"));
  // The flags run parallel to the archive's entries: both lookups hit entry 0, and entry 1 was not
  // asked for.
  EXPECT_EQ(1, theme.used.values[0]);
  EXPECT_EQ(0, theme.used.values[1]);

  VFrame *up = theme.new_image("up", "UP.PNG");
  ASSERT_EQ(6, up->get_w());
  ASSERT_EQ(4, up->get_h());
  EXPECT_EQ(GX_RGB888, up->get_color_model());
  // The bottom right pixel shows that decoding reached the end of the last row.
  EXPECT_EQ(200, pixel(up, 5, 3, 0));
  EXPECT_EQ(100, pixel(up, 5, 3, 1));
  EXPECT_EQ(50, pixel(up, 5, 3, 2));
  VFrame *big = theme.new_image("big.png");
  EXPECT_EQ(9, big->get_w());
  EXPECT_EQ(7, big->get_h());
}

TEST_F(ThemeTest, MissingEntryAndMissingArchiveAreReported) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, theme.get_image_data("none.png"));
  // A missing entry still yields a frame, one of width 0, whereas the raw data lookup above yields
  // null.
  VFrame *frame = theme.new_image("none.png");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            err.find("Theme::get_image: none.png not found.\n"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(0, frame->get_w());

  GX_Theme empty;
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, empty.get_image_data("Up.png"));
  EXPECT_EQ("GX_Theme::get_image_data: no data set\n",
            testing::internal::GetCapturedStderr());
}

TEST_F(ThemeTest, TitledImagesAreMadeOnceAnonymousOnesEveryTime) {
  VFrame *a = theme.new_image("", "hi.png");
  VFrame *b = theme.new_image("", "hi.png");
  EXPECT_NE(a, b);
  VFrame *c = theme.new_image("hi", "hi.png");
  // The title decides: the second call names another file but gets the existing frame, and no
  // further set is registered.
  EXPECT_EQ(c, theme.new_image("hi", "dn.png"));
  EXPECT_EQ(3, theme.image_sets.total);
  // Titles match exactly; a missing image falls back to the first set's.
  EXPECT_EQ(c, theme.get_image("hi", 0));
  // A second argument of 0 turns the fallback off, so a title in the wrong case gives null.
  EXPECT_EQ(nullptr, theme.get_image("HI", 0));
  testing::internal::CaptureStdout();
  EXPECT_EQ(a, theme.get_image("HI"));
  EXPECT_EQ("GX_Theme::get_image: image \"HI\" not found.\n",
            testing::internal::GetCapturedStdout());
  GX_Theme empty;
  testing::internal::CaptureStdout();
  // With no sets at all there is nothing to fall back to, even with the fallback left on.
  EXPECT_EQ(nullptr, empty.get_image("any"));
  EXPECT_EQ(nullptr, empty.get_image_set("any"));
  testing::internal::GetCapturedStdout();
}

TEST_F(ThemeTest, MissingSetFallsBackToTheFirstLargest) {
  theme.new_image_set("three", 3, "Up.png", "hi.png", "dn.png");
  VFrame **five_a = theme.new_image_set("five_a", 5, "Up.png", "hi.png",
                                        "dn.png", "Up.png", "hi.png");
  theme.new_image_set("five_b", 5, "Up.png", "hi.png", "dn.png", "Up.png",
                      "hi.png");
  // A title already in use returns its set unchanged, whatever count and images are passed.
  EXPECT_EQ(five_a, theme.new_image_set("five_a", 1, "dn.png"));
  EXPECT_EQ(nullptr, theme.get_image_set("nothing", 0));
  testing::internal::CaptureStdout();
  // Neither the first set, which has three images, nor five_b, which ties at five but comes later,
  // is chosen.
  EXPECT_EQ(five_a, theme.get_image_set("nothing", 1));
  EXPECT_EQ("GX_Theme::get_image_set: image set \"nothing\" not found.\n",
            testing::internal::GetCapturedStdout());

  // A set made of given frames replaces the set of that title.
  VFrame *mine = new VFrame(0, 2, 2, GX_RGB888, -1);
  VFrame **replaced = theme.new_image_set_images("three", 1, mine);
  // The set holds the very frame passed in, not a copy of it.
  EXPECT_EQ(mine, replaced[0]);
  EXPECT_EQ(mine, theme.get_image("three", 0));
}

TEST_F(ThemeTest, OverlayBlendsByAlphaAndShiftKeepsTopRowAndLeftColumn) {
  VFrame *overlay = theme.new_image("overlay.png");
  ASSERT_EQ(GX_RGBA8888, overlay->get_color_model());
  int a = pixel(overlay, 0, 0, 3);
  // Both bounds matter: alpha 0 would leave the destination as it was and 255 would replace it,
  // and neither would exercise the mix.
  ASSERT_GT(a, 0);
  ASSERT_LT(a, 255);

  struct Case {
    int shift;
  } cases[] = {{0}, {1}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.shift);
    VFrame dst(0, 6, 4, GX_RGB888, -1);
    memset(dst.get_data(), 100, 6 * 4 * 3);
    theme.overlay(&dst, overlay, -1, -1, test.shift);
    // An alpha of 102, for example, gives (100 * 153 + 255 * 102) / 255 = 162, well apart from the
    // untouched 100.
    int blended = (100 * (255 - a) + 255 * a) / 255;
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 6; x++) {
        bool kept = test.shift && (x == 0 || y == 0);
        EXPECT_EQ(kept ? 100 : blended, pixel(&dst, x, y, 0)) << x << "," << y;
      }
  }

  // An RGBA destination keeps the larger alpha; other models are left alone.
  VFrame rgba(0, 2, 2, GX_RGBA8888, -1);
  memset(rgba.get_data(), 0, 2 * 2 * 4);
  // The destination is 2 by 2 and the overlay 6 by 4, so this also covers an overlay larger than
  // its target.
  theme.overlay(&rgba, overlay);
  EXPECT_EQ(a, pixel(&rgba, 1, 1, 3));
  VFrame yuv(0, 2, 2, GX_YUV888, -1);
  memset(yuv.get_data(), 7, 2 * 2 * 3);
  theme.overlay(&yuv, overlay);
  EXPECT_EQ(7, pixel(&yuv, 1, 1, 0));
}

TEST_F(ThemeTest, ButtonShiftsTheOverlayOnTheDownImageOnly) {
  VFrame **button =
      theme.new_button("overlay.png", "Up.png", "hi.png", "dn.png", "button");
  EXPECT_EQ(button, theme.get_image_set("button", 0));
  EXPECT_EQ(3, theme.get_image_set_object("button")->total);
  int a = pixel(theme.new_image("overlay.png"), 0, 0, 3);
  // Up and hi are blended everywhere, down keeps row 0 and column 0.
  EXPECT_EQ((200 * (255 - a) + 255 * a) / 255, pixel(button[0], 0, 0, 0));
  EXPECT_EQ((10 * (255 - a) + 255 * a) / 255, pixel(button[1], 0, 0, 0));
  EXPECT_EQ(0, pixel(button[2], 0, 0, 0));
  EXPECT_EQ((0 * (255 - a) + 255 * a) / 255, pixel(button[2], 1, 1, 0));

  // Without a title the set is not registered; toggles shift the fourth.
  int sets = theme.image_sets.total;
  VFrame **toggle = theme.new_toggle("overlay.png", "Up.png", "hi.png",
                                     "Up.png", "dn.png", "hi.png", 0);
  ASSERT_TRUE(toggle);
  EXPECT_EQ(0, pixel(toggle[3], 0, 0, 0));
  EXPECT_NE(0, pixel(toggle[3], 1, 1, 0));
  EXPECT_EQ(sets + 5, theme.image_sets.total);  // only its own image sets
}

// Broken archives: every case must parse without reading outside the
// archive, drop what does not fit and say so.
TEST(ThemeArchive, BrokenArchivesAreRefusedSafely) {
  VZ_REQUIRE_PROGRAM("convert");
  TempDir dir;
  Bytes good = write_archive({{"a.png", make_png(dir, "red", 2, 2, false)},
                              {"b.png", make_png(dir, "blue", 2, 2, false)}});
  // Two bytes are enough because the table of this archive is just 24 bytes long.
  uint32_t n = good[0] | (good[1] << 8);

  struct Case {
    const char *name;
    Bytes archive;
    int entries;
    const char *message;
  };
  Bytes huge_n = good;
  // The fourth byte stays 0, so the size reads 0x00ffffff, far more than the archive holds.
  huge_n[0] = 0xff;
  huge_n[1] = 0xff;
  huge_n[2] = 0xff;
  Bytes bad_offset = good;
  // Skips the size field, the whole a.png entry and the name b.png with its zero, then picks the
  // last offset byte, which is the most significant one.
  bad_offset[4 + 10 + 6 + 3] = 0x7f;  // b.png offset: far past the end
  // The size of 12 covers the whole archive, and no zero byte follows to end the name.
  Bytes unterminated = {12, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Leaves the length and 16 bytes of a.png. That entry still counts, while the offset of b.png
  // now points past the end, hence one entry.
  Bytes truncated(good.begin(), good.begin() + n + 20);  // PNG cut short
  std::vector<Case> cases = {
      {"table size past the end", huge_n, 0, "table size"},
      {"tiny", {1, 0}, 0, "has no table"},
      {"offset past the end", bad_offset, 1, "b.png lies outside"},
      {"unterminated name", unterminated, 0, "unterminated name"},
      {"truncated image", truncated, 1, "cannot be decoded"},
  };
  for (Case &test : cases) {
    SCOPED_TRACE(test.name);
    GX_Theme theme;
    testing::internal::CaptureStdout();
    theme.set_data(test.archive.data(), test.archive.size());
    // Loading happens inside the capture, so messages from parsing and from decoding are searched
    // together. A frame is expected even when decoding fails.
    for (int i = 0; i < theme.image_names.total; i++) {
      VFrame *frame = theme.new_image(theme.image_names.values[i]);
      ASSERT_TRUE(frame);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test.entries, theme.image_names.total);
    EXPECT_NE(std::string::npos, out.find(test.message)) << out;
  }

  // A table that ends before an entry's offset: the entry's image is taken
  // at the data area, which holds the first image here.
  Bytes short_table = {9, 0, 0, 0, 'x', 0, 1, 2, 3};
  Bytes png = make_png(dir, "lime", 3, 1, false);
  for (int i = 3; i >= 0; i--) short_table.push_back(png.size() >> (8 * i));
  short_table.insert(short_table.end(), png.begin(), png.end());
  GX_Theme theme;
  theme.set_data(short_table.data(), short_table.size());
  ASSERT_EQ(1, theme.image_names.total);
  EXPECT_STREQ("x", theme.image_names.values[0]);
  VFrame *frame = theme.new_image("x");
  // The width of 3 identifies the lime image, so the leftover bytes 1, 2, 3 were not used as an
  // offset.
  EXPECT_EQ(3, frame->get_w());
}

}  // namespace
