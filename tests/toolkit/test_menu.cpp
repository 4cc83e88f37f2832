// Menu bars, their pulldowns and items: title places, popup sizes and
// placement at the screen edges, then clicks, slides, releases and
// shortcut keys driven by xdotool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxmenu.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"

using namespace vztest;

namespace {

class CountingItem : public GX_MenuItem {
 public:
  CountingItem(const char *text, const char *hotkey_text = 0, int hotkey = 0)
      : GX_MenuItem(text, hotkey_text, hotkey) {}
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

// A window with a bar of three menus, File (Open, -, Quit), Edit (Undo)
// and Help (About), on a private server.
struct MenuFixture {
  ToolkitServer &server;
  WidgetWindow window;
  GX_MenuBar *bar;
  GX_Menu *menus[3];
  CountingItem *open, *separator, *quit, *undo, *about;

  explicit MenuFixture(ToolkitServer &server)
      : server(server), window(server.display(), 400, 300) {
    bar = new GX_MenuBar(0, 0, 400);
    window.add_menubar(bar);
    const char *titles[3] = {"File", "Edit", "Help"};
    for (int i = 0; i < 3; i++) {
      menus[i] = new GX_Menu(titles[i]);
      bar->add_menu(menus[i]);
    }
    menus[0]->add_item(open = new CountingItem("Open...", "o", 'o'));
    menus[0]->add_item(separator = new CountingItem("-"));
    menus[0]->add_item(quit = new CountingItem("Quit", "Q", 'Q'));
    quit->set_shift(1);
    menus[1]->add_item(undo = new CountingItem("Undo", "z", 'z'));
    menus[2]->add_item(about = new CountingItem("About"));
  }
  // The centre of menu N's title and of item I of an open menu.
  std::string over_title(int n) {
    GX_Menu *menu = menus[n];
    return xdotool_move(window, bar, menu->x + menu->w / 2,
                        menu->y + menu->h / 2);
  }
  std::string over_item(GX_Menu *menu, GX_MenuItem *item) {
    GX_Popup *popup = menu->menu_popup->get_popup();
    return xdotool_move(window, popup, 20, item->y + item->h / 2);
  }
  int open_menu() {
    return window.locked([&] {
      for (int i = 0; i < 3; i++)
        if (menus[i]->active) return i;
      return -1;
    });
  }
};

}  // namespace

TEST(Menu, TitlesAndPopupSize) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuFixture f(server);
  GX_WindowBase &w = f.window;
  int t1 = w.get_text_width(MEDIUMFONT, "File");
  int t2 = w.get_text_width(MEDIUMFONT, "Edit");
  int t3 = w.get_text_width(MEDIUMFONT, "Help");
  EXPECT_EQ(2, f.menus[0]->x);
  EXPECT_EQ(22 + t1, f.menus[1]->x);
  EXPECT_EQ(42 + t1 + t2, f.menus[2]->x);
  EXPECT_EQ(t3 + 20, f.menus[2]->w);
  int text_h = w.get_text_height(MEDIUMFONT);
  EXPECT_EQ(text_h + 8, f.bar->get_h());
  EXPECT_EQ(text_h + 4, f.menus[0]->h);

  // A plain item with a shortcut, a separator and a checked item.
  GX_MenuPopup popup;
  popup.initialize(&w, 0, 0, 0, 0);
  GX_MenuItem *plain = new GX_MenuItem("Plain", "Ctrl+P", 'p');
  GX_MenuItem *line = new GX_MenuItem("-");
  GX_MenuItem *checked = new GX_MenuItem("Checked");
  checked->set_checked(1);
  popup.add_item(plain);
  popup.add_item(line);
  popup.add_item(checked);
  popup.get_dimensions();
  EXPECT_EQ(4 + 2 * (text_h + 4) + 5, popup.get_h());
  EXPECT_EQ(2, plain->y);
  EXPECT_EQ(2 + text_h + 4, line->y);
  EXPECT_EQ(5, line->h);
  EXPECT_EQ(2 + text_h + 4 + 5, checked->y);
  int widest = std::max(w.get_text_width(MEDIUMFONT, "Plain") + 10,
                        w.get_text_width(MEDIUMFONT, "Checked") + 30);
  EXPECT_EQ(widest + 5, popup.get_key_x());
  EXPECT_EQ(w.get_text_width(MEDIUMFONT, "Ctrl+P") + 10 + widest + 10,
            popup.get_w());

  GX_MenuPopup empty;
  empty.initialize(&w, 0, 0, 0, 0);
  empty.get_dimensions();
  EXPECT_EQ(30, empty.get_w());
  EXPECT_EQ(4, empty.get_h());
  EXPECT_EQ(15, empty.get_key_x());

  // Deleting an item takes it out; deleting the popup deletes the rest.
  delete line;
  EXPECT_EQ(2, popup.total_menuitems());
  popup.remove_item();
  EXPECT_EQ(1, popup.total_menuitems());
  EXPECT_EQ(plain, popup.menu_items.values[0]);
}

// Below a rectangle, or beside it for submenus, kept on a 640 x 480 screen.
TEST(Menu, PlacementAtTheScreenEdges) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_MenuPopup popup;
  popup.initialize(&window, 0, 0, 0, 0);
  popup.add_item(new GX_MenuItem("First item"));
  popup.add_item(new GX_MenuItem("Second item"));
  int pw = 0, ph = 0;
  window.locked([&] {
    popup.get_dimensions();
    pw = popup.get_w();
    ph = popup.get_h();
    return 0;
  });
  struct Case {
    const char *what;
    int x, y, w, h, below;
    int px, py;
  } cases[] = {
      {"below", 100, 50, 40, 20, 1, 100, 70},
      {"near the bottom: above", 100, 470, 40, 10, 1, 100, 470 - ph},
      {"near the right edge: pushed left", 630, 50, 10, 20, 1, 640 - pw, 70},
      {"beside", 100, 50, 40, 20, 0, 140, 50},
      {"beside at the right edge: to the left", 600, 50, 40, 20, 0, 600 - pw,
       50},
      {"beside at the bottom: raised", 100, 470, 40, 10, 0, 140, 480 - ph},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    window.locked(
        [&] { return popup.activate_menu(c.x, c.y, c.w, c.h, 0, c.below); });
    EXPECT_EQ(c.px, popup.x);
    EXPECT_EQ(c.py, popup.y);
    ASSERT_NE(nullptr, popup.get_popup());
    EXPECT_EQ(pw, popup.get_popup()->get_w());
    window.locked([&] { return popup.deactivate_menu(); });
    EXPECT_EQ(nullptr, popup.get_popup());
  }
}

TEST(Menu, ClicksSlidesAndReleases) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuFixture f(server);
  LoopRunner loop(&f.window);
  GX_Resources *resources = GX_WindowBase::get_resources();
  auto title_pixel = [&](int n) {
    return widget_pixel(server, f.bar, f.menus[n]->x + 3, f.menus[n]->y + 3);
  };

  ASSERT_EQ(0, server.run(f.over_title(0)));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(hex(resources->menu_highlighted), hex(title_pixel(0)));

  // A click opens the menu below its title; a second click closes it and
  // leaves the title highlighted.
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(0, f.open_menu());
  GX_MenuPopup *pulldown = f.menus[0]->menu_popup;
  auto below = screen_point(f.window, f.bar, f.menus[0]->x,
                            f.menus[0]->y + f.menus[0]->h);
  EXPECT_EQ(below.first, pulldown->x);
  EXPECT_EQ(below.second, pulldown->y);
  EXPECT_EQ(hex(resources->menu_down), hex(title_pixel(0)));
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(-1, f.open_menu());
  EXPECT_EQ(1, f.window.locked([&] { return f.menus[0]->highlighted; }));
  EXPECT_EQ(nullptr,
            f.window.locked([&] { return f.bar->top_level->active_menubar; }));

  // Open, then slide to the next title: it opens in place of the first.
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run(f.over_title(1)));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.open_menu());
  EXPECT_EQ(nullptr, f.window.locked([&] { return pulldown->get_popup(); }));

  // A release over the empty part of the bar closes it.
  ASSERT_EQ(0, server.run(xdotool_move(f.window, f.bar, 350, 5) + " click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(-1, f.open_menu());

  // Press on a title, drag onto an item and release there: it fires and
  // the menu closes. A release on the separator does nothing.
  ASSERT_EQ(0, server.run(f.over_title(0) + " mousedown 1"));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, f.open_menu());
  // A release takes the place of the last motion handled: let the move
  // arrive first.
  ASSERT_EQ(0, server.run(f.over_item(f.menus[0], f.separator)));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(0, f.window.locked([&] { return f.separator->calls; }));
  EXPECT_EQ(-1, f.open_menu()) << "a release on no item closes the menu";
  ASSERT_EQ(0, server.run(f.over_title(0) + " click 1"));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, f.open_menu());
  ASSERT_EQ(0, server.run(f.over_item(f.menus[0], f.open)));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return f.open->highlighted; }));
  EXPECT_EQ(hex(resources->menu_highlighted),
            hex(widget_pixel(server, pulldown->get_popup(), 4, f.open->y + 2)));
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return f.open->calls; }));
  EXPECT_EQ(-1, f.open_menu());
  EXPECT_EQ(0, f.window.locked([&] { return f.quit->calls + f.undo->calls; }));
}

// Shortcuts fire with every menu closed; the key code is the character, so
// Shift+q arrives as Q. A text box taking the keys keeps them.
TEST(Menu, ShortcutKeys) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuFixture f(server);
  GX_TextBox *box = new GX_TextBox(10, 100, 200, 1, "");
  f.window.add_subwindow(box);
  CountingItem *lower_q = new CountingItem("quiet", "q", 'q');
  f.menus[2]->add_item(lower_q);
  LoopRunner loop(&f.window);
  ASSERT_EQ(0, server.run(xdotool_move(f.window, f.bar, 350, 150)));
  struct Case {
    const char *keys;
    int open, undo, quit, lower_q;
  } cases[] = {
      {"o", 1, 0, 0, 0},     {"z", 1, 1, 0, 0},       {"shift+q", 1, 1, 1, 0},
      {"q", 1, 1, 1, 1},     {"shift+z", 1, 1, 1, 1},  // Z is no one's shortcut
      {"alt+o", 1, 1, 1, 1},                           // Alt must match too
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_EQ(0, server.run(std::string("xdotool key ") + c.keys));
    ASSERT_TRUE(f.window.settle_server());
    EXPECT_EQ(c.open, f.window.locked([&] { return f.open->calls; }));
    EXPECT_EQ(c.undo, f.window.locked([&] { return f.undo->calls; }));
    EXPECT_EQ(c.quit, f.window.locked([&] { return f.quit->calls; }));
    EXPECT_EQ(c.lower_q, f.window.locked([&] { return lower_q->calls; }));
  }
  EXPECT_EQ(-1, f.open_menu()) << "shortcuts open no menu";

  f.window.locked([&] { return box->activate(); });
  ASSERT_EQ(0, server.run("xdotool key z"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return f.undo->calls; }));
  EXPECT_STREQ(
      "z",
      f.window.locked([&] { return std::string(box->get_text()); }).c_str());
  // The bar itself refuses keys while a text-taking widget is active,
  // whether or not that widget used the key.
  f.window.locked([&] {
    f.window.key_pressed = 'z';
    f.window.shift_mask = f.window.alt_mask = 0;
    EXPECT_EQ(0, f.bar->keypress_event());
    f.window.deactivate();
    EXPECT_EQ(1, f.bar->keypress_event());
    return 0;
  });
  EXPECT_EQ(2, f.undo->calls);
}

// Titles longer than their buffers are cut before a whole character.
TEST(Menu, LongTitlesAreCut) {
  std::string long_text;
  for (int i = 0; i < 1500; i++) long_text += "\xc3\xa9";  // 3000 bytes
  GX_Menu menu(long_text.c_str());
  EXPECT_EQ(1022u, strlen(menu.text)) << "1023 would split a character";
  GX_PopupMenu button(0, 0, 0, long_text.c_str());
  EXPECT_EQ(2046u, strlen(button.get_text()));
  GX_MenuItem item(long_text.c_str());
  EXPECT_EQ(long_text, item.get_text()) << "items keep their whole text";
}

// Hovering an item with a submenu opens it beside the item, overlapping
// by 5 pixels; its items fire like the others.
TEST(Menu, Submenus) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuFixture f(server);
  GX_MenuItem *recent = new GX_MenuItem("Recent");
  f.menus[0]->add_item(recent);
  GX_SubMenu *submenu = new GX_SubMenu;
  recent->add_submenu(submenu);
  CountingItem *first = new CountingItem("first.xml");
  submenu->add_submenuitem(first);
  LoopRunner loop(&f.window);
  ASSERT_EQ(0, server.run(f.over_title(0) + " click 1"));
  ASSERT_TRUE(f.window.settle_server());
  ASSERT_EQ(0, server.run(f.over_item(f.menus[0], recent)));
  ASSERT_TRUE(f.window.settle_server());
  GX_MenuPopup *pulldown = f.menus[0]->menu_popup;
  ASSERT_NE(nullptr, f.window.locked([&] { return submenu->get_popup(); }));
  EXPECT_EQ(pulldown->x + pulldown->get_w() - 5, submenu->x);
  auto item_top = screen_point(f.window, pulldown->get_popup(), 0, recent->y);
  EXPECT_EQ(item_top.second, submenu->y);
  ASSERT_EQ(0, server.run(xdotool_move(f.window, submenu->get_popup(), 20,
                                       first->y + first->h / 2)));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return recent->highlighted; }))
      << "the item of an open submenu stays highlighted";
  ASSERT_EQ(0, server.run("xdotool click 1"));
  ASSERT_TRUE(f.window.settle_server());
  EXPECT_EQ(1, f.window.locked([&] { return first->calls; }));
  EXPECT_EQ(-1, f.open_menu());
  EXPECT_EQ(nullptr, f.window.locked([&] { return submenu->get_popup(); }));
}
