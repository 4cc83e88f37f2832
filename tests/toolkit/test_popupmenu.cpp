// The popup menu button: its size, the wheel stepping through the items,
// choosing an item by click and the context menu opened at the pointer,
// driven by xdotool; the face and triangle in a screenshot.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxresources.h"

using namespace vztest;

namespace {

const int face_colors[3] = {0xc0c000, 0xe0e000, 0x808000};

class CountingItem : public GX_MenuItem {
 public:
  CountingItem(const char *text, int result = 0)
      : GX_MenuItem(text), result(result) {}
  int handle_event() override {
    calls++;
    return result;
  }
  int calls = 0;
  int result;
};

class CountingPopupMenu : public GX_PopupMenu {
 public:
  using GX_PopupMenu::GX_PopupMenu;
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

struct ButtonFixture {
  ColorSet images{{face_colors[0], face_colors[1], face_colors[2]}, 30, 20};
  WidgetWindow window;
  CountingPopupMenu *button;
  CountingItem *items[3];
  explicit ButtonFixture(ToolkitServer &server, const char *text = "Beta",
                         int use_title = 1)
      : window(server.display(), 500, 400) {
    button = new CountingPopupMenu(50, 50, 100, text, use_title, images.data());
    window.add_subwindow(button);
    const char *texts[3] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; i++) {
      items[i] = new CountingItem(texts[i]);
      button->add_item(items[i]);
    }
  }
  std::string text() {
    return window.locked([&] { return std::string(button->get_text()); });
  }
  int item_calls() {
    return window.locked(
        [&] { return items[0]->calls + items[1]->calls + items[2]->calls; });
  }
};

}  // namespace

TEST(PopupMenu, Size) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  // The width given is the room for the text: margin and triangle add 20.
  GX_PopupMenu *given = new GX_PopupMenu(0, 0, 100, "Text");
  window.add_subwindow(given);
  EXPECT_EQ(120, given->get_w());
  EXPECT_EQ(GX_PopupMenu::calculate_h(), given->get_h());
  GX_PopupMenu *fitted =
      new GX_PopupMenu(0, 40, 0, "Some longer text", 1, 0, 4);
  window.add_subwindow(fitted);
  EXPECT_EQ(window.get_text_width(MEDIUMFONT, "Some longer text") + 4 + 10,
            fitted->get_w());
  GX_PopupMenu *anchor = new GX_PopupMenu(0, 0, 0, "", 0);
  window.add_subwindow(anchor);
  EXPECT_EQ(-10, anchor->get_x());
  EXPECT_EQ(10, anchor->get_w());
}

// Wheel steps stay at the ends and always run the handlers; a text that
// matches no item selects the first.
TEST(PopupMenu, WheelStepsThroughTheItems) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *what;
    const char *start;
    const char *clicks;
    const char *text;
    int button_calls;
  } cases[] = {
      {"down", "Beta", "click 5", "Gamma", 1},
      {"down at the last item stays", "Gamma", "click 5", "Gamma", 1},
      {"up twice stops at the first", "Beta", "click 4 click 4", "Alpha", 2},
      {"no match: the first item", "Other", "click 5", "Alpha", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ButtonFixture f(server, c.start);
    LoopRunner loop(&f.window);
    ASSERT_EQ(0, server.run(xdotool_move(f.window, f.button, 10, 10) + " " +
                            c.clicks));
    ASSERT_TRUE(f.window.settle_server());
    EXPECT_EQ(c.text, f.text());
    EXPECT_EQ(c.button_calls, f.window.locked([&] { return f.button->calls; }));
    EXPECT_EQ(c.button_calls, f.item_calls());
    EXPECT_EQ(0, f.window.locked([&] { return f.button->popup_down; }));
  }
}

TEST(PopupMenu, ChooseByClick) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ButtonFixture f(server);
  f.items[2]->result = 1;  // Gamma does all the work itself
  LoopRunner loop(&f.window);
  ASSERT_TRUE(f.window.settle_server());
  Image face = xwd_window(server, f.button);
  ASSERT_EQ(120, face.w);
  EXPECT_EQ(hex(face_colors[0]), hex(face.at(2, 2)));
  // The triangle: 10 wide at x 100, its top row at y 5.
  EXPECT_EQ(hex(0), hex(face.at(105, 6)));

  ASSERT_EQ(0, server.run(xdotool_move(f.window, f.button, 10, 10)));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(hex(face_colors[1]), hex(widget_pixel(server, f.button, 2, 2)));
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  GX_MenuPopup *menu = f.button->menu_popup;
  ASSERT_EQ(1, f.window.locked([&] { return f.button->popup_down; }));
  auto below = screen_point(f.window, f.button, 0, f.button->get_h());
  EXPECT_EQ(below.first, menu->x);
  EXPECT_EQ(below.second, menu->y);

  // A second click on the button closes the menu.
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(0, f.window.locked([&] { return f.button->popup_down; }));

  struct Choice {
    int item;
    const char *text;
    int button_calls;
  } choices[] = {
      {0, "Alpha", 1},  // the item returns 0: the button takes its text
      {2, "Alpha", 1},  // the item returns 1: nothing more
  };
  for (const Choice &c : choices) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(
        0, server.run(xdotool_move(f.window, f.button, 10, 10) + " click 1"));
    ASSERT_TRUE(f.window.settle_server());
    ASSERT_EQ(1, f.window.locked([&] { return f.button->popup_down; }));
    GX_MenuItem *item = f.items[c.item];
    ASSERT_EQ(0, server.run(xdotool_move(f.window, menu->get_popup(), 20,
                                         item->y + item->h / 2)));
    ASSERT_TRUE(f.window.settle_server());
    ASSERT_EQ(0, server.run("xdotool click 1"));
    ASSERT_TRUE(f.window.settle_server());
    EXPECT_EQ(1, f.window.locked([&] { return f.items[c.item]->calls; }));
    EXPECT_EQ(c.text, f.text());
    EXPECT_EQ(c.button_calls, f.window.locked([&] { return f.button->calls; }));
    EXPECT_EQ(0, f.window.locked([&] { return f.button->popup_down; }));
  }

  // A click outside the button and the menu closes it without a choice.
  ASSERT_EQ(0,
            server.run(xdotool_move(f.window, f.button, 10, 10) + " click 1"));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run(xdotool_move(f.window, f.button, 300, 250)));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(0, f.window.locked([&] { return f.button->popup_down; }));
  EXPECT_EQ(2, f.item_calls());
}

// Opened by the program at the pointer: the top-left corner 10 pixels left
// of it, moved inwards at the screen's edges.
TEST(PopupMenu, ContextMenuAtThePointer) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ButtonFixture f(server, "", 0);
  LoopRunner loop(&f.window);
  GX_MenuPopup *menu = f.button->menu_popup;
  int mw = 0, mh = 0;
  f.window.locked([&] {
    menu->get_dimensions();
    mw = menu->get_w();
    mh = menu->get_h();
    return 0;
  });
  struct Case {
    const char *what;
    int px, py;
    int x, y;
  } cases[] = {
      {"inside the screen", 200, 150, 190, 150},
      {"at the right edge", 635, 150, 640 - mw, 150},
      {"at the bottom: above the pointer", 200, 475, 190, 465 - mh},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(c.px) + " " +
                            std::to_string(c.py)));
    f.window.locked([&] { return f.button->activate_menu(); });
    EXPECT_EQ(c.x, menu->x);
    EXPECT_EQ(c.y, menu->y);
    f.window.locked([&] { return f.button->deactivate(); });
  }

  // Chosen from the menu: the item runs, the anchor keeps no text.
  ASSERT_EQ(0, server.run("xdotool mousemove 200 150"));
  f.window.locked([&] { return f.button->activate_menu(); });
  GX_MenuItem *item = f.items[1];
  ASSERT_EQ(0, server.run(xdotool_move(f.window, menu->get_popup(), 20,
                                       item->y + item->h / 2)));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return f.items[1]->calls; }));
  EXPECT_EQ(1, f.window.locked([&] { return f.button->calls; }));
  EXPECT_EQ("", f.text());
  EXPECT_EQ(0, f.window.locked([&] { return f.button->popup_down; }));
}
