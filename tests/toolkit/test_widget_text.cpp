// Captions, titles and texts from outside are cut to their buffers at a
// character boundary, never past them.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwidget.h"

namespace {

// Long texts are built by repeating one encoded character, then given to gx_copy_text and to four
// widgets, which have to keep whole characters only. The text grows by whole pieces until it has
// at least the wanted bytes, so it never ends inside a character itself. The piece must not be
// empty, or the loop would not end.
std::string repeat(const std::string &piece, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

}  // namespace

TEST(WidgetText, CopyCutsAtCharacters) {
  struct Case {
    std::string text;
    // The size counts the closing zero. With 2047 bytes left for text, 1023 two-byte letters fill
    // 2046, 682 three-byte letters 2046 and 511 four-byte letters 2044.
    size_t size;
    size_t length;
  } cases[] = {
      {"abc", 8, 3},
      {"abcdefgh", 8, 7},
      {repeat("a", 3000), GX_WIDGET_TEXT, 2047},
      {repeat("\xc3\xa9", 3000), GX_WIDGET_TEXT, 2046},      // 2-byte letters
      {repeat("\xe2\x82\xac", 3000), GX_WIDGET_TEXT, 2046},  // 3-byte letters
      {repeat("\xf0\x9f\x8e\xac", 3000), GX_WIDGET_TEXT, 2044},
      {"a\xe2\x82\xac", 4, 1},
      {"", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + " in " + std::to_string(c.size));
    // Eight more X than the copy may use, so that a write past the size changes a known byte.
    std::string buffer(c.size + 8, 'X');
    EXPECT_EQ(c.length, gx_copy_text(&buffer[0], c.size, c.text.c_str()));
    EXPECT_EQ(c.length, strlen(buffer.c_str()));
    EXPECT_EQ(0, c.text.compare(0, c.length, buffer.c_str()));
    EXPECT_EQ('X', buffer[c.size]) << "nothing written past the buffer";
  }
  char empty[4] = "zz";
  EXPECT_EQ(0u, gx_copy_text(empty, sizeof(empty), nullptr));
  EXPECT_STREQ("", empty);
}

// Widgets keep what fits of captions far longer than their buffers.
TEST(WidgetText, LongCaptionsAreCut) {
  std::string caption = repeat("\xc3\xa9", 5000);
  GX_GenericButton button(0, 0, caption.c_str());
  GX_Toggle toggle(0, 0, gx_widget_images(0, GX_CHECKBOX_IMAGES), 0,
                   caption.c_str());
  GX_Title title(0, 0, caption.c_str());
  GX_TextBox box(0, 0, 100, 1, caption.c_str());
  for (const char *text : {button.get_text(), (const char *)toggle.caption,
                           title.get_text(), box.get_text()})
    EXPECT_EQ(2046u, strlen(text));
}
