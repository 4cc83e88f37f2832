// The text box: editing keys from a table of cases, typing, masks, mouse
// selection and the clipboard driven by xdotool and checked with xclip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"

using namespace vztest;

namespace {

class CountingTextBox : public GX_TextBox {
 public:
  using GX_TextBox::GX_TextBox;
  int handle_event() override {
    calls++;
    return 0;
  }
  int calls = 0;
};

// A key as the event loop leaves it in the top level before it offers the
// key to the widgets.
struct Key {
  int code;
  int shift = 0;
  int ctrl = 0;
};

int press(GX_TextBox *box, const Key &key) {
  GX_WindowBase *top = box->top_level;
  top->key_pressed = key.code;
  top->shift_mask = key.shift;
  top->ctrl_mask = key.ctrl;
  memset(top->key_text, 0, sizeof(top->key_text));
  if (key.code < 256 && key.code > 30) top->key_text[0] = (char)key.code;
  return box->keypress_event();
}

bool valid_utf8(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    size_t n = c < 0x80         ? 1
               : (c >> 5) == 6  ? 2
               : (c >> 4) == 14 ? 3
               : (c >> 3) == 30 ? 4
                                : 0;
    if (!n || i + n > text.size()) return false;
    for (size_t k = 1; k < n; k++)
      if (((unsigned char)text[i + k] & 0xc0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

// A text with its cursor "|" and, when not empty, its selection "[...]";
// an empty selection away from the cursor is "[]".
struct Marked {
  std::string text;
  int start = -1, end = -1, cursor = 0;
};

Marked parse(const std::string &marked) {
  Marked m;
  for (char c : marked) {
    int at = (int)m.text.size();
    if (c == '[')
      m.start = at;
    else if (c == ']')
      m.end = at;
    else if (c == '|')
      m.cursor = at;
    else
      m.text += c;
  }
  if (m.start < 0) m.start = m.end = m.cursor;
  return m;
}

// Keys by name, "S-" for Shift and "C-" for Ctrl; a single character is
// typed; "#5" is the code 5.
std::vector<Key> keys_of(const std::string &names) {
  static const struct {
    const char *name;
    int code;
  } table[] = {{"Left", LEFT},  {"Right", RIGHT}, {"Up", UP},
               {"Down", DOWN},  {"PgUp", PGUP},   {"PgDn", PGDN},
               {"Home", HOME},  {"End", END},     {"BS", BACKSPACE},
               {"Del", DELETE}, {"Ret", RETURN},  {"Esc", ESC}};
  std::vector<Key> keys;
  size_t pos = 0;
  while (pos < names.size()) {
    size_t space = names.find(' ', pos);
    if (space == std::string::npos) space = names.size();
    std::string name = names.substr(pos, space - pos);
    pos = space + 1;
    Key key{0};
    if (name.size() > 2 && name[1] == '-') {
      (name[0] == 'S' ? key.shift : key.ctrl) = 1;
      name = name.substr(2);
    }
    if (name.size() == 1)
      key.code = name[0];
    else if (name[0] == '#')
      key.code = atoi(name.c_str() + 1);
    for (auto &entry : table)
      if (name == entry.name) key.code = entry.code;
    keys.push_back(key);
  }
  return keys;
}

TEST(TextBox, EditingKeys) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display(), 600, 400);
  const char *time_code = "00:00:00";
  struct Case {
    const char *before;
    const char *keys;
    const char *after;
    int calls;  // handle_event calls
    int rows;
    const char *mask;
  } cases[] = {
      // Moves, at the ends and by words and rows.
      {"|abc", "Left", "|abc", 0, 1},
      {"abc|", "Right", "abc|", 0, 1},
      {"one tw|o", "C-Left", "one |two", 0, 1},
      {"|one two", "C-Right", "one |two", 0, 1},
      {"ab\ncd|ef", "Home", "ab\n|cdef", 0, 2},
      {"|ab\ncdef", "End", "ab|\ncdef", 0, 2},
      {"ab|c", "Up", "|abc", 0, 1},
      {"a|bc", "Down", "abc|", 0, 1},
      {"|abc", "PgDn", "abc|", 0, 1},
      {"a[bcd|]ef", "Left", "abc|def", 0, 1},
      // Selections made with Shift; the moved end may pass the other.
      {"abc|def\nabcdef", "S-Down", "abc[def\nabc|]def", 0, 2},
      {"abc|def\nabcdef", "S-Down S-Up", "abc|def\nabcdef", 0, 2},
      {"abc|def", "S-Left S-Left", "a[|bc]def", 0, 1},
      {"abc|def", "S-Left S-Right S-Right", "abc[d|]ef", 0, 1},
      // Edits report even when they change nothing.
      {"a[bcd|]ef", "BS", "a|ef", 1, 1},
      {"|abc", "BS", "|abc", 1, 1},
      {"a|bc", "Del", "a|c", 1, 1},
      {"abc|", "Del", "abc|", 1, 1},
      // The cursor follows the text back over what BackSpace deletes, never
      // leaves the text however many keys pass its start, and what is typed
      // next goes in where it stands.
      {"abc|", "BS", "ab|", 1, 1},
      {"|2", "End BS BS 6", "[]6|", 3, 1},
      {"abc|", "BS BS BS BS BS Home End x", "[]x|", 6, 1},
      {"abc|", "End BS Home BS X", "[]X|ab", 3, 1},
      {"ab|cd", "Del BS Left X", "[]X|ad", 3, 1},
      {"|abc", "BS BS Right X", "a[]X|bc", 3, 1},
      {"ab\ncd|", "BS BS BS X", "ab[]X|", 4, 2},
      {"ab\ncd|", "BS Home BS Y", "ab[]Y|c", 3, 2},
      // Typing leaves an empty selection where the insertion began.
      {"a[bcd|]ef", "X", "a[]X|ef", 1, 1},
      {"[a|]bc", "#5", "|bc", 1, 1},
      {"a|b", "Ret", "a[]\n|b", 1, 3},
      {"[abc|]def", "C-x", "|def", 1, 1},
      {"a|bc", "C-q", "a|bc", 0, 1},
      // A time code mask: digits push the rest right, deletions pull it
      // back and refill from the mask, separators stay.
      {"|00:00:00", "1", "[]1|0:00:00", 1, 1, time_code},
      {"|00:00:00", "1 BS", "|00:00:00", 2, 1, time_code},
      {"12:|34:56", "9", "12:[]9|3:45", 1, 1, time_code},
      {"12|:34:56", "-", "12|:34:56", 1, 1, time_code},
      {"12:34:56|", "BS", "12:34:5|0", 1, 1, time_code},
      {"12:34:56|", "BS BS 7", "12:34:[]7|0", 3, 1, time_code},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.before) + " + " + c.keys);
    Marked before = parse(c.before), after = parse(c.after);
    CountingTextBox *box =
        new CountingTextBox(10, 10, 200, c.rows, before.text.c_str());
    window.add_subwindow(box);
    box->set_separators(c.mask);
    box->activate();
    box->set_selection(before.start, before.end, before.cursor);
    for (const Key &key : keys_of(c.keys)) press(box, key);
    EXPECT_EQ(after.text, box->get_text());
    EXPECT_EQ(after.start, box->selection_start);
    EXPECT_EQ(after.end, box->selection_end);
    EXPECT_EQ(after.cursor, box->get_ibeam_letter());
    EXPECT_EQ(c.calls, box->calls);
    window.deactivate();
    delete box;
  }
}

// Return leaves a one-row box, reports the change and is not consumed, so
// the dialog's OK button still ends the loop; Escape leaves the box only.
TEST(TextBox, ReturnAndEscape) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountingTextBox *box = new CountingTextBox(10, 10, 200, 1, "value");
  window.add_subwindow(box);
  box->activate();
  EXPECT_EQ(0, press(box, {RETURN}));
  EXPECT_EQ(0, box->active);
  EXPECT_EQ(1, box->calls);
  EXPECT_EQ(nullptr, window.active_subwindow);
  box->activate();
  EXPECT_EQ(0, press(box, {ESC}));
  EXPECT_EQ(0, box->active);
  EXPECT_EQ(1, box->calls);
  EXPECT_EQ(0, press(box, {'a'})) << "an inactive box takes no keys";
  EXPECT_STREQ("value", box->get_text());
}

TEST(TextBox, ReturnReachesTheOKButton) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountingTextBox *box = new CountingTextBox(10, 10, 200, 1, "");
  window.add_subwindow(box);
  window.add_subwindow(new GX_OKButton(&window));
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, box, 20, 5) + " click 1"));
  ASSERT_TRUE(window.settle_server());
  ASSERT_EQ(0, server.run("xdotool type --delay 20 'typed text'"));
  ASSERT_EQ(0, server.run("xdotool key Return"));
  EXPECT_EQ(0, loop.join());
  EXPECT_STREQ("typed text", box->get_text());
  EXPECT_GE(box->calls, 11) << "every letter and the Return are reported";
}

TEST(TextBox, TimeCodeMaskTyped) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountingTextBox *box = new CountingTextBox(10, 10, 200, 1, "00:00:00");
  box->set_separators("00:00:00");
  window.add_subwindow(box);
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, box, 20, 5) + " click 1"));
  ASSERT_EQ(0, server.run("xdotool key --delay 20 Home 1 2 3"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_STREQ(
      "12:30:00",
      window.locked([&] { return std::string(box->get_text()); }).c_str());
  EXPECT_EQ(4, window.locked([&] { return box->get_ibeam_letter(); }));
  ASSERT_EQ(
      0, server.run(
             "xdotool key --delay 20 BackSpace BackSpace BackSpace BackSpace"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_STREQ(
      "00:00:00",
      window.locked([&] { return std::string(box->get_text()); }).c_str());
}

TEST(TextBox, HitTestingAndWords) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *box = new GX_TextBox(10, 10, 300, 3, "\nabc");
  window.add_subwindow(box);
  box->set_text_row(0);
  int left = box->text_x, top = box->text_y, row = box->text_height;
  int a_w = window.get_text_width(MEDIUMFONT, "a");
  struct Point {
    int x, y, letter;
  } points[] = {
      {left + 1, top + row + 1, 1},        // second row's first letter
      {left + a_w + 1, top + row + 1, 2},  // past the first letter
      {left - 1, top + row + 1, 0},        // left of the text: the newline
      {left + 1, top + 1, 0},              // the empty first row
      {left + 1, top + 5 * row, 4},        // below the last row
      {left + 1, top - 1, 0},              // above the first row
      {left + 500, top + row + 1, 4},      // right of the row
  };
  for (const Point &p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(p.letter, box->get_cursor_letter(p.x, p.y));
  }

  box->update("one, two three");
  struct Word {
    int letter, start, end;
  } words[] = {
      {6, 5, 9},     // "two " with the space after it
      {1, 0, 3},     // "one": a comma follows, not a space
      {3, 3, 3},     // the comma: empty, before it
      {4, 5, 5},     // a space: empty, after it
      {14, 14, 14},  // the end of the text
  };
  for (const Word &w : words) {
    SCOPED_TRACE(w.letter);
    int start = -1, end = -1;
    box->select_word(start, end, w.letter);
    EXPECT_EQ(w.start, start);
    EXPECT_EQ(w.end, end);
  }
}

TEST(TextBox, UpdateAndNumbers) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *box = new GX_TextBox(10, 10, 200, 1, "long enough text");
  window.add_subwindow(box);
  box->set_selection(5, 16, 16);
  box->update("short");
  EXPECT_EQ(5, box->get_ibeam_letter());
  EXPECT_EQ(5, box->selection_start);
  EXPECT_EQ(5, box->selection_end);

  GX_TextBox *number = new GX_TextBox(10, 40, 200, 1, 1.5f, 1, MEDIUMFONT, 2);
  window.add_subwindow(number);
  EXPECT_STREQ("1.50", number->get_text());
  number->update(2.125f);
  EXPECT_STREQ("2.12", number->get_text());
  number->update((int64_t)-9000000000LL);
  EXPECT_STREQ("-9000000000", number->get_text());
  GX_TextBox *integer = new GX_TextBox(10, 70, 200, 1, 42);
  window.add_subwindow(integer);
  EXPECT_STREQ("42", integer->get_text());

  GX_TextBox *three = new GX_TextBox(10, 100, 200, 3, "");
  window.add_subwindow(three);
  EXPECT_EQ(GX_TextBox::calculate_h(&window, MEDIUMFONT, 1, 3), three->get_h());
  EXPECT_EQ(3, GX_TextBox::pixels_to_rows(&window, MEDIUMFONT, three->get_h()));
}

// Ctrl+C puts the selection where another client reads the CLIPBOARD,
// Ctrl+V pastes what another client put there, a double click copies the
// word to PRIMARY, and a paste larger than the box is cut at a character.
class TextBoxClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_REQUIRE_PROGRAM("xclip");
    VZ_START_SERVER(server);
    window.reset(new WidgetWindow(server.display(), 500, 200));
    box = new CountingTextBox(10, 10, 400, 1, "one two three");
    window->add_subwindow(box);
    loop.reset(new LoopRunner(window.get()));
  }
  void TearDown() override {
    loop.reset();
    window.reset();
  }
  std::string xclip_out(const char *selection) {
    std::string out;
    server.run(std::string("xclip -o -selection ") + selection, &out);
    return out;
  }
  void xclip_in(const char *selection, const std::string &text) {
    ToolkitServer &s = server;
    s.run("sh -c " + shell_quote("printf %s " + shell_quote(text) +
                                 " | xclip -i -selection " + selection));
    wait_until([&] { return xclip_out(selection) == text; });
  }
  std::string text() {
    return window->locked([&] { return std::string(box->get_text()); });
  }
  // The pointer over letter N of the first row.
  std::string at_letter(int n) {
    int x = window->locked([&] {
      return box->text_x +
             window->get_text_width(MEDIUMFONT, box->get_text(), n) + 2;
    });
    return xdotool_move(*window, box, x, box->get_h() / 2);
  }

  ToolkitServer server;
  std::unique_ptr<WidgetWindow> window;
  CountingTextBox *box = nullptr;
  std::unique_ptr<LoopRunner> loop;
};

TEST_F(TextBoxClipboard, CopyAndPaste) {
  ASSERT_EQ(0, server.run(at_letter(4) + " click 1"));
  ASSERT_TRUE(window->settle_server());
  ASSERT_EQ(
      0, server.run("xdotool key shift+Right shift+Right shift+Right ctrl+c"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ("two", xclip_out("clipboard"));

  xclip_in("clipboard", "pasted ");
  ASSERT_EQ(0, server.run("xdotool key Home ctrl+v"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ("pasted one two three", text());

  // Without a selection Ctrl+C changes nothing.
  xclip_in("clipboard", "keep");
  ASSERT_EQ(0, server.run("xdotool key End ctrl+c"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ("keep", xclip_out("clipboard"));
}

TEST_F(TextBoxClipboard, DoubleClickAndDragSelectWords) {
  // Click, then click and hold within the double-click time, then drag.
  ASSERT_EQ(0, server.run(at_letter(5) + " click 1 sleep 0.05 mousedown 1"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ("two ", xclip_out("primary"));
  ASSERT_EQ(0, server.run(at_letter(1)));
  ASSERT_TRUE(window->settle_server());
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ("one two ", xclip_out("primary"));
  EXPECT_EQ(0, window->locked([&] { return box->get_ibeam_letter(); }));
  EXPECT_EQ(0, window->locked([&] { return box->calls; }))
      << "selecting is no edit";
}

TEST_F(TextBoxClipboard, OversizedPasteIsCut) {
  std::string big;
  while (big.size() < 5000) big += "\xc3\xa9";  // é
  window->locked([&] { return box->update(""); });
  xclip_in("clipboard", big);
  ASSERT_EQ(0, server.run(at_letter(0) + " click 1"));
  ASSERT_EQ(0, server.run("xdotool key ctrl+v"));
  ASSERT_TRUE(window->settle_server());
  std::string got = text();
  EXPECT_EQ(2046u, got.size()) << "2047 bytes less the half character";
  EXPECT_TRUE(valid_utf8(got));
  // A full box takes no more.
  ASSERT_EQ(0, server.run("xdotool key ctrl+v a"));
  ASSERT_TRUE(window->settle_server());
  EXPECT_EQ(got.size() + 1, text().size());
}

// Tab and Shift-Tab move the keyboard between the boxes of a window,
// wrapping around; a click outside the box takes it away.
TEST(TextBox, TabTravelAndClickOutside) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *boxes[3];
  for (int i = 0; i < 3; i++) {
    boxes[i] = new GX_TextBox(10, 10 + 40 * i, 200, 1, "");
    window.add_subwindow(boxes[i]);
  }
  LoopRunner loop(&window);
  auto active = [&] {
    window.settle_server();
    return window.locked([&] {
      int which = -1, count = 0;
      for (int i = 0; i < 3; i++)
        if (boxes[i]->active) which = i, count++;
      return count > 1 ? -2 : which;
    });
  };
  ASSERT_EQ(0, server.run(xdotool_move(window, boxes[0], 20, 5) + " click 1"));
  EXPECT_EQ(0, active());
  struct Step {
    const char *key;
    int box;
  } steps[] = {{"Tab", 1},
               {"shift+Tab", 0},
               {"Tab Tab", 2},
               {"Tab", 0},
               {"shift+Tab", 2}};
  for (const Step &s : steps) {
    ASSERT_EQ(0, server.run(std::string("xdotool key ") + s.key));
    EXPECT_EQ(s.box, active()) << s.key;
  }
  ASSERT_EQ(0, server.run("xdotool mousemove 300 250 click 1"));
  EXPECT_EQ(-1, active());
  EXPECT_EQ(nullptr, window.locked([&] { return window.active_subwindow; }));
}

// The cursor of an active box in a focused window blinks; an inactive box
// shows none.
TEST(TextBox, CursorBlinks) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *box = new GX_TextBox(10, 10, 200, 1, "");
  window.add_subwindow(box);
  LoopRunner loop(&window);
  int x = box->text_x, y = box->text_y + box->text_height / 2;
  int background = GX_WindowBase::get_resources()->text_background;
  EXPECT_EQ(background, widget_pixel(server, box, x, y));
  ASSERT_EQ(0, server.run(xdotool_move(window, box, 100, 5) + " click 1"));
  ASSERT_EQ(0,
            server.run("xdotool windowfocus --sync " + window_id(window.win)));
  ASSERT_TRUE(window.settle_server());
  int on = 0, off = 0;
  for (int i = 0; i < 12; i++) {
    int pixel = widget_pixel(server, box, x, y);
    if (pixel == background) off++;
    if (pixel == (background ^ 0xffffff)) on++;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  EXPECT_GT(on, 0);
  EXPECT_GT(off, 0);
}
