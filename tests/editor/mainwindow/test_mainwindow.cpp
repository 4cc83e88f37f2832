// The error report without a window, and the Undo and Redo captions.
#include <gtest/gtest.h>

#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainmenu.h"

namespace {

// Without a window the message goes to standard output, and a newline is added only where the text
// does not already end in one.
TEST(MainError, PrintsWholeLinesWithoutAWindow) {
  struct Case {
    const char *text;
    const char *printed;
  } cases[] = {{"one", "one\n"}, {"two\n", "two\n"}, {"", "\n"}, {"a\nb", "a\nb\n"}};
  for (auto &c : cases) {
    testing::internal::CaptureStdout();
    MainError::show_error(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text;
  }
}

TEST(MainMenu, UndoAndRedoCaptions) {
  Undo undo;
  Redo redo;
  // The caption is the fixed word and a space followed by the given text, which is why the space
  // stays when nothing follows.
  undo.update_caption("paste");
  redo.update_caption("");
  EXPECT_STREQ(undo.get_text(), "Undo paste");
  EXPECT_STREQ(redo.get_text(), "Redo ");
}

}  // namespace
