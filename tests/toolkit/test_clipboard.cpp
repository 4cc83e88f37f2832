// The PRIMARY and CLIPBOARD selections, checked against xclip as the other
// client in both directions.
#include <gtest/gtest.h>
#include <X11/Xatom.h>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxclipboard.h"

using namespace vztest;

namespace {

struct Selection {
  int number;
  const char *xclip_name;
};

const Selection selections[] = {{PRIMARY_SELECTION, "primary"},
                                {SECONDARY_SELECTION, "clipboard"}};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_START_SERVER(server);
    VZ_REQUIRE_PROGRAM("xclip");
    clipboard = new GX_Clipboard(server.display().c_str());
    clipboard->start_clipboard();
  }
  void TearDown() override {
    if (clipboard) {
      clipboard->stop_clipboard();
      delete clipboard;
    }
    GX_Clipboard::read_timeout_ms = 3000;
  }
  // What this program reads of the selection, through clipboard_len and
  // from_clipboard as a text box pastes.
  std::string paste(int number) {
    int len = clipboard->clipboard_len(number);
    std::vector<char> buffer(len + 1, 'x');
    clipboard->from_clipboard(buffer.data(), len, number);
    return buffer.data();
  }
  // What xclip reads; empty with a failure status when it gets nothing.
  int xclip_out(const Selection &selection, std::string *out,
                const char *target = "STRING") {
    return server.run(std::string("xclip -o -selection ") +
                          selection.xclip_name + " -t " + target,
                      out);
  }
  void xclip_in(const Selection &selection, const std::string &text) {
    ASSERT_EQ(
        0, server.run("sh -c " + shell_quote("printf %s " + shell_quote(text) +
                                             " | xclip -i -selection " +
                                             selection.xclip_name)));
    // xclip takes the selection in a child after it forked: wait until
    // it answers.
    ASSERT_TRUE(wait_until([&] {
      std::string out;
      xclip_out(selection, &out);
      return out == text;
    }));
  }

  ToolkitServer server;
  GX_Clipboard *clipboard = nullptr;
};

TEST_F(ClipboardTest, CopiedTextIsReadHereAndByXclip) {
  for (const Selection &selection : selections) {
    SCOPED_TRACE(selection.xclip_name);
    clipboard->to_clipboard("abcd", 4, selection.number);
    clipboard->to_clipboard("abcXYZ", 3, selection.number);
    EXPECT_EQ(4, clipboard->clipboard_len(selection.number));
    char text[5];
    clipboard->from_clipboard(text, 4, selection.number);
    EXPECT_STREQ("abc", text);
    std::string out;
    EXPECT_EQ(0, xclip_out(selection, &out));
    EXPECT_EQ("abc", out);
  }
  // Each selection keeps its own text.
  clipboard->to_clipboard("one", 3, PRIMARY_SELECTION);
  clipboard->to_clipboard("two", 3, SECONDARY_SELECTION);
  EXPECT_EQ("one", paste(PRIMARY_SELECTION));
  EXPECT_EQ("two", paste(SECONDARY_SELECTION));
}

TEST_F(ClipboardTest, TextSetByXclipPastesHere) {
  for (const Selection &selection : selections) {
    SCOPED_TRACE(selection.xclip_name);
    xclip_in(selection, std::string("from xclip ") + selection.xclip_name);
    EXPECT_EQ(std::string("from xclip ") + selection.xclip_name,
              paste(selection.number));
  }
}

TEST_F(ClipboardTest, AnswersTargetsAndRefusesOtherTargets) {
  clipboard->to_clipboard("abc", 3, SECONDARY_SELECTION);
  std::string out;
  ASSERT_EQ(0, xclip_out(selections[1], &out, "TARGETS"));
  EXPECT_EQ("TARGETS\nUTF8_STRING\nSTRING\n", out);
  // UTF-8 text, xclip's default target, is the same text.
  out.clear();
  ASSERT_EQ(0, xclip_out(selections[1], &out, "UTF8_STRING"));
  EXPECT_EQ("abc", out);
  // A target it does not speak gets property None: xclip reads nothing.
  out.clear();
  xclip_out(selections[1], &out, "image/png");
  EXPECT_EQ("", out);
}

TEST_F(ClipboardTest, LosingOneSelectionEmptiesBoth) {
  clipboard->to_clipboard("mine", 4, SECONDARY_SELECTION);
  clipboard->to_clipboard("mine too", 8, PRIMARY_SELECTION);
  xclip_in(selections[0], "theirs");
  // The SelectionClear reaches the owner thread asynchronously.
  ASSERT_TRUE(wait_until([&] { return paste(SECONDARY_SELECTION).empty(); }));
  EXPECT_EQ("theirs", paste(PRIMARY_SELECTION));
  // Still owned, answered with the empty text.
  EXPECT_EQ(1, clipboard->clipboard_len(SECONDARY_SELECTION));
}

TEST_F(ClipboardTest, NoOwnerGivesNoTextEvenAfterAnEarlierRead) {
  for (const Selection &selection : selections) {
    SCOPED_TRACE(selection.xclip_name);
    // An earlier read leaves its answer in the reader's property; a later
    // read with no owner must not return it again.
    xclip_in(selection, "old");
    ASSERT_EQ("old", paste(selection.number));
    Display *display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    Atom atom = selection.number == PRIMARY_SELECTION
                    ? XA_PRIMARY
                    : XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, atom, None, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);

    EXPECT_EQ(0, clipboard->clipboard_len(selection.number));
    char text[8];
    strcpy(text, "garbage");
    clipboard->from_clipboard(text, 7, selection.number);
    EXPECT_STREQ("", text);
  }
}

TEST_F(ClipboardTest, CopyStopsAtMaxlenWhenTheSelectionGrew) {
  clipboard->to_clipboard("ab", 2, SECONDARY_SELECTION);
  int len = clipboard->clipboard_len(SECONDARY_SELECTION);
  ASSERT_EQ(3, len);
  clipboard->to_clipboard("abcdefgh", 8, SECONDARY_SELECTION);
  // One guard byte past the buffer the caller allocated.
  char buffer[5] = {'x', 'x', 'x', 'x', '#'};
  clipboard->from_clipboard(buffer, len, SECONDARY_SELECTION);
  EXPECT_STREQ("abc", buffer);
  EXPECT_EQ('#', buffer[4]);
}

TEST_F(ClipboardTest, OwnerThatNeverAnswersDoesNotFreezeTheReader) {
  GX_Clipboard::read_timeout_ms = 300;
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  Window silent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                      1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), silent,
                     CurrentTime);
  XSync(display, False);

  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(0, clipboard->clipboard_len(SECONDARY_SELECTION));
  char text[4] = "xyz";
  clipboard->from_clipboard(text, 3, SECONDARY_SELECTION);
  EXPECT_STREQ("", text);
  auto spent = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(spent, std::chrono::seconds(3));
  XCloseDisplay(display);
}

}  // namespace

// Every main window owns a running clipboard on its own connections and
// stops it with itself.
TEST(WindowClipboard, MainWindowOwnsItsClipboard) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  VZ_REQUIRE_PROGRAM("xclip");
  GX_Window *window = new GX_Window("Clip", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                                    server.display().c_str(), 0);
  GX_Clipboard *clipboard = window->get_clipboard();
  ASSERT_TRUE(clipboard);
  // Reading its own selection works while the window is locked.
  window->lock_window("MainWindowOwnsItsClipboard");
  clipboard->to_clipboard("edl", 3, SECONDARY_SELECTION);
  EXPECT_EQ(4, clipboard->clipboard_len(SECONDARY_SELECTION));
  window->unlock_window();
  std::string out;
  server.run("xclip -o -selection clipboard", &out);
  EXPECT_EQ("edl", out);
  delete window;
}
