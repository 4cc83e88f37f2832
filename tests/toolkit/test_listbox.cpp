// The list box: reordering by a drop from a table, and under Xvfb by
// xdotool: click selection with Shift and Ctrl, double clicks, keys,
// type-ahead, the scroll bars a wide list needs, a drag that reorders rows,
// and the popup form opening below or above its button.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxresources.h"

using namespace vztest;

namespace {

// One column of rows named by their texts; the list owns its items.
class Rows {
 public:
  explicit Rows(std::vector<std::string> texts) {
    for (auto &t : texts) list[0].append(new GX_ListBoxItem(t.c_str()));
  }
  explicit Rows(int count) {
    for (int i = 0; i < count; i++)
      list[0].append(new GX_ListBoxItem(std::to_string(i).c_str()));
  }
  ~Rows() { list[0].remove_all_objects(); }
  ArrayList<GX_ListBoxItem *> *data() { return list; }
  std::string order() {
    std::string s;
    for (int i = 0; i < list[0].total; i++)
      s += (i ? "," : "") + std::string(list[0].values[i]->get_text());
    return s;
  }
  std::string selected() {
    std::string s;
    for (int i = 0; i < list[0].total; i++)
      if (list[0].values[i]->selected)
        s +=
            (s.empty() ? "" : ",") + std::string(list[0].values[i]->get_text());
    return s;
  }
  void select(std::initializer_list<int> rows) {
    for (int r : rows) list[0].values[r]->selected = 1;
  }

  ArrayList<GX_ListBoxItem *> list[1];
};

class CountingList : public GX_ListBox {
 public:
  using GX_ListBox::GX_ListBox;
  int handle_event() override { return ++handled; }
  int selection_changed() override { return ++changes; }
  int handled = 0;
  int changes = 0;
};

// An xdotool step moving the pointer to X, Y of WIDGET.
std::string move(WidgetWindow &window, GX_WindowBase *widget, int x, int y) {
  return xdotool_move(window, widget, x, y).substr(strlen("xdotool "));
}

// The step moving the pointer over row ROW of LIST (a list without titles).
std::string over_row(WidgetWindow &window, GX_ListBox *list, int row) {
  int text_h = window.locked([&] { return list->get_text_height(MEDIUMFONT); });
  return move(window, list, 20, 2 + row * text_h + text_h / 2);
}

std::string xdo(const std::string &steps) { return "xdotool " + steps; }

}  // namespace

TEST(ListBox, DropMovesSelectedRowsBeforeTheTarget) {
  struct Case {
    std::initializer_list<int> selected;
    int target;
    const char *order;
  } cases[] = {
      {{1, 2}, 5, "0,3,4,5,6,1,2,7,8,9"},
      {{7, 8}, 2, "0,1,7,8,2,3,4,5,6,9"},
      {{0, 9}, 5, "1,2,3,4,5,0,9,6,7,8"},
      {{3}, -1, "0,1,2,4,5,6,7,8,9,3"},    // no row under the pointer: appended
      {{8, 9}, 8, "0,1,2,3,4,5,6,7,8,9"},  // the row number no longer exists
      {{}, 4, "0,1,2,3,4,5,6,7,8,9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.order);
    Rows rows(10);
    rows.select(c.selected);
    GX_ListBox list(0, 0, 100, 100, LISTBOX_TEXT, rows.data());
    list.move_selection(c.target);
    EXPECT_EQ(c.order, rows.order());
  }
}

TEST(ListBox, DropIntoATreeKeepsEveryColumnTogether) {
  // Two columns; row 1 has two children. Moving the child "b1" and the top
  // row "c" before the top row "a" keeps both columns in step.
  ArrayList<GX_ListBoxItem *> top[2];
  const char *names[] = {"a", "b", "c"};
  for (const char *n : names) {
    top[0].append(new GX_ListBoxItem(n));
    top[1].append(new GX_ListBoxItem((std::string(n) + "'").c_str()));
  }
  ArrayList<GX_ListBoxItem *> *sub = top[0].values[1]->new_sublist(2);
  for (const char *n : {"b0", "b1"}) {
    sub[0].append(new GX_ListBoxItem(n));
    sub[1].append(new GX_ListBoxItem((std::string(n) + "'").c_str()));
  }
  char a[] = "A", b[] = "B";
  char *titles[] = {a, b};
  int widths[] = {50, 50};
  GX_ListBox list(0, 0, 100, 100, LISTBOX_TEXT, top, titles, widths, 2);
  // Rows: 0 a, 1 b, 2 b0, 3 b1, 4 c.
  list.set_selected(top, 3, 1);
  list.set_selected(top, 4, 1);
  EXPECT_EQ(3, list.get_first_selection(top));
  EXPECT_EQ(5, list.get_last_selection(top));
  list.move_selection(0);
  ASSERT_EQ(4, top[0].total);
  ASSERT_EQ(4, top[1].total);
  const char *expect[] = {"b1", "c", "a", "b"};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(expect[i], top[0].values[i]->get_text());
    EXPECT_EQ(std::string(expect[i]) + "'", top[1].values[i]->get_text());
  }
  EXPECT_EQ(1, sub[0].total);
  EXPECT_EQ(1, sub[1].total);
  for (auto &l : top) l.remove_all_objects();
}

TEST(ListBox, MismatchedTitlesGiveOneColumn) {
  char a[] = "A";
  char *titles[] = {a};
  Rows rows(3);
  testing::internal::CaptureStdout();
  GX_ListBox list(0, 0, 100, 100, LISTBOX_TEXT, rows.data(), titles, 0, 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      "GX_ListBox::GX_ListBox either column_titles or column_widths == NULL "
      "but not both.\n"
      "GX_ListBox::set_columns either column_titles or column_width == NULL "
      "but not both.\n",
      out);
  EXPECT_EQ(1, list.columns);
  EXPECT_EQ(nullptr, list.column_titles);
}

// Clicks with modifiers on a multiple-selection list of ten rows.
TEST(ListBox, ClickSelection) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Click {
    int row;
    const char *modifier;  // xdotool key to hold, or ""
  };
  struct Case {
    const char *name;
    std::vector<Click> clicks;
    const char *selected;
  } cases[] = {
      {"plain clicks move the selection", {{2, ""}, {5, ""}}, "5"},
      {"ctrl adds and removes",
       {{2, ""}, {5, "ctrl"}, {7, "ctrl"}, {5, "ctrl"}},
       "2,7"},
      {"shift selects a range", {{2, ""}, {6, "shift"}}, "2,3,4,5,6"},
      {"shift below the middle extends the end",
       {{2, ""}, {6, "shift"}, {8, "shift"}},
       "2,3,4,5,6,7,8"},
      {"shift above the middle extends the start",
       {{4, ""}, {8, "shift"}, {1, "shift"}},
       "1,2,3,4,5,6,7,8"},
      {"a plain click on a selected row keeps the selection",
       {{2, ""}, {4, "shift"}, {3, ""}},
       "2,3,4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(10);
    WidgetWindow window(server.display());
    CountingList *list =
        new CountingList(10, 10, 200, 250, LISTBOX_TEXT, rows.data(), 0, 0, 1,
                         0, 0, LISTBOX_MULTIPLE);
    window.add_subwindow(list);
    LoopRunner loop(&window);
    for (const Click &click : c.clicks) {
      std::string cmd = over_row(window, list, click.row);
      if (*click.modifier)
        cmd += std::string(" keydown ") + click.modifier + " click 1 keyup " +
               click.modifier;
      else
        cmd += " click 1";
      // Apart in time, so that no two clicks make a double click.
      ASSERT_EQ(0, server.run(xdo(cmd + " sleep 0.5")));
      ASSERT_TRUE(window.settle_server());
    }
    EXPECT_EQ(c.selected, window.locked([&] { return rows.selected(); }));
    EXPECT_EQ((int)c.clicks.size(),
              window.locked([&] { return list->changes; }));
    EXPECT_EQ(0, window.locked([&] { return list->handled; }));
  }
}

TEST(ListBox, DoubleClickOnOneRowOnly) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  Rows rows(5);
  WidgetWindow window(server.display());
  CountingList *list =
      new CountingList(10, 10, 200, 200, LISTBOX_TEXT, rows.data());
  window.add_subwindow(list);
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdo(over_row(window, list, 1) + " click 1 " +
                              over_row(window, list, 3) + " click 1")));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return list->handled; }));
  ASSERT_EQ(0, server.run(xdo("sleep 0.5 " + over_row(window, list, 2) +
                              " click --repeat 2 --delay 60 1")));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(1, window.locked([&] { return list->handled; }));
  EXPECT_EQ("2", window.locked([&] { return rows.selected(); }));
}

// Keys after a click that makes the list active; a page is 10 rows.
TEST(ListBox, KeysMoveTheSelection) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *name;
    int click;  // row clicked first; -1: a click on no row
    const char *keys;
    const char *selected;
  } cases[] = {
      {"down moves one row", 3, "Down", "4"},
      {"up on the first row wraps to the last", 0, "Up", "19"},
      {"down on the last row wraps to the first", 0, "Up Down", "0"},
      {"up with nothing selected takes the last row", -1, "Up", "19"},
      {"page down moves a page less one", 2, "Next", "11"},
      {"page up wraps from the top", 2, "Prior", "13"},
      {"page down with nothing selected", -1, "Next", "8"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(20);
    WidgetWindow window(server.display(), 400, 470);
    int text_h =
        window.locked([&] { return window.get_text_height(MEDIUMFONT); });
    // Tall enough for ten rows and the border, and a bar beside it.
    CountingList *list = new CountingList(10, 10, 200, 10 * text_h + 4,
                                          LISTBOX_TEXT, rows.data());
    window.add_subwindow(list);
    LoopRunner loop(&window);
    ASSERT_EQ(10, window.locked([&] { return list->get_view_h() / text_h; }));
    std::string click = c.click >= 0 ? over_row(window, list, c.click)
                                     : move(window, list, 20, 0);
    ASSERT_EQ(0, server.run(xdo(click + " click 1")));
    ASSERT_TRUE(window.settle_server());
    if (c.click < 0)
      window.locked([&] { rows.list[0].values[0]->selected = 0; });
    ASSERT_EQ(0, server.run(std::string("xdotool key ") + c.keys));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(c.selected, window.locked([&] { return rows.selected(); }));
    // The selected row is in view.
    window.locked([&] {
      GX_ListBoxItem *item = list->get_selection(0, 0);
      ASSERT_NE(nullptr, item);
      int y = item->text_y - list->get_yposition();
      EXPECT_GE(y, 0);
      EXPECT_LE(y, list->get_view_h() - text_h);
    });
  }
}

TEST(ListBox, TypeAheadSelectsTheFirstRowAtOrAfterTheQuery) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *keys;
    const char *selected;
  } cases[] = {
      {"b", "banana"}, {"b z", "cherry"}, {"b z BackSpace", "banana"},
      {"c", "cherry"}, {"z", "apple"},  // after every row: the click's
                                        // selection stays
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    Rows rows({"apple", "banana", "cherry"});
    WidgetWindow window(server.display());
    CountingList *list =
        new CountingList(10, 10, 200, 200, LISTBOX_TEXT, rows.data());
    window.add_subwindow(list);
    LoopRunner loop(&window);
    ASSERT_EQ(0, server.run(xdo(over_row(window, list, 0) + " click 1")));
    ASSERT_TRUE(window.settle_server());
    ASSERT_EQ(0, server.run(std::string("xdotool key ") + c.keys));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(c.selected, window.locked([&] { return rows.selected(); }));
  }
}

TEST(ListBox, QueryLongerThanItsBufferKeepsItsText) {
  Rows rows({"a", "b"});
  GX_ListBox list(0, 0, 100, 100, LISTBOX_TEXT, rows.data());
  memset(list.query, 'b', LISTBOX_QUERY - 1);
  list.query[LISTBOX_QUERY - 1] = 0;
  EXPECT_EQ(0, list.query_list());  // "bbb..." sorts after "b"
  rows.list[0].values[1]->set_text(std::string(LISTBOX_QUERY, 'b').c_str());
  EXPECT_EQ(1, list.query_list());
  EXPECT_EQ("bbbb", rows.selected().substr(0, 4));
}

// A row dragged with the pointer and dropped onto another row.
TEST(ListBox, DragReordersRows) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  Rows rows(10);
  WidgetWindow window(server.display(), 400, 470);
  CountingList *list =
      new CountingList(10, 10, 200, 400, LISTBOX_TEXT, rows.data(), 0, 0, 1, 0,
                       0, LISTBOX_MULTIPLE, ICON_LEFT, 1);
  window.add_subwindow(list);
  LoopRunner loop(&window);
  ASSERT_EQ(0,
            server.run(xdo(over_row(window, list, 1) + " click 1 sleep 0.5 " +
                           over_row(window, list, 2) +
                           " keydown shift click 1 keyup shift sleep 0.5")));
  ASSERT_TRUE(window.settle_server());
  ASSERT_EQ("1,2", window.locked([&] { return rows.selected(); }));
  ASSERT_EQ(0, server.run(xdo(over_row(window, list, 1) + " mousedown 1")));
  ASSERT_TRUE(window.settle_server());
  int text_h = window.locked([&] { return list->get_text_height(MEDIUMFONT); });
  for (int step = 1; step <= 4; step++) {
    ASSERT_EQ(
        0, server.run(xdotool_move(window, list, 20,
                                   2 + text_h + text_h / 2 + step * text_h)));
    ASSERT_TRUE(window.settle_server());
  }
  ASSERT_EQ(LISTBOX_DRAG_ITEM,
            window.locked([&] { return list->current_operation; }));
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ("0,3,4,5,6,1,2,7,8,9", window.locked([&] { return rows.order(); }));
  EXPECT_EQ(LISTBOX_NO_OPERATION,
            window.locked([&] { return list->current_operation; }));
}

TEST(ListBox, WideTextBringsBothBars) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  int text_h =
      window.locked([&] { return window.get_text_height(MEDIUMFONT); });
  int bar_h = GX_ScrollBar::get_span(SCROLL_HORIZ);
  // Four rows fit exactly without the horizontal bar, not with it.
  Rows rows({std::string(80, 'w'), "b", "c", "d"});
  GX_ListBox *list =
      new GX_ListBox(10, 10, 150, 4 * text_h + 8, LISTBOX_TEXT, rows.data());
  window.add_subwindow(list);
  window.locked([&] {
    EXPECT_TRUE(list->need_xscroll);
    EXPECT_TRUE(list->need_yscroll);
    ASSERT_NE(nullptr, list->xscrollbar);
    ASSERT_NE(nullptr, list->yscrollbar);
    EXPECT_EQ(4 * text_h + 8 - bar_h - 4, list->get_view_h());
    // The bars sit beside the list in the parent.
    EXPECT_EQ(list->get_parent(), list->yscrollbar->get_parent());
    EXPECT_EQ(10 + 150 - list->yscrollbar->get_w(), list->yscrollbar->get_x());
  });
  // Scrolled to the end, then rows removed: the position comes back.
  window.locked([&] {
    list->set_yposition(1000, 1);
    list->clamp_positions();
    EXPECT_EQ(list->items_h - list->get_view_h(), list->get_yposition());
    rows.list[0].remove_object();
    rows.list[0].remove_object();
    list->update(rows.data(), 0, 0, 1, 0, list->get_yposition(), -1, 1, 1);
    EXPECT_EQ(0, list->get_yposition());
  });
}

// The popup form: the list opens below the button, or above it near the
// bottom of the screen; a press dragged onto a row chooses it, two clicks
// on the button close the list without a choice.
TEST(ListBox, PopupOpensWhereItFitsAndChooses) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);  // 640 x 480
  struct Case {
    int y;
    bool above;
  } cases[] = {{10, false}, {420, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y);
    Rows rows(5);
    WidgetWindow window(server.display(), 600, 470);
    CountingList *list = new CountingList(300, c.y, 150, 200, LISTBOX_TEXT,
                                          rows.data(), 0, 0, 1, 0, 1);
    window.add_subwindow(list);
    LoopRunner loop(&window);
    ASSERT_EQ(0, server.run(xdo(move(window, list, 5, 5) + " mousedown 1")));
    ASSERT_TRUE(window.settle_server());
    GX_WindowBase *gui = window.locked([&] { return list->get_gui(); });
    ASSERT_NE(nullptr, gui);
    auto button = screen_point(window, list, 0, 0);
    auto popup = screen_point(window, gui, 0, 0);
    // Right edges aligned with the 25-pixel button.
    EXPECT_EQ(button.first + 25 - 150, popup.first);
    if (c.above)
      EXPECT_EQ(button.second - 200, popup.second);
    else
      EXPECT_EQ(button.second + 25, popup.second);
    int text_h =
        window.locked([&] { return list->get_text_height(MEDIUMFONT); });
    ASSERT_EQ(0, server.run(xdotool_move(window, gui, 40, 2 + 3 * text_h + 2)));
    ASSERT_TRUE(window.settle_server());
    ASSERT_EQ(0, server.run(xdo(move(window, gui, 40, 2 + 2 * text_h + 2) +
                                " mouseup 1")));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(1, window.locked([&] { return list->handled; }));
    EXPECT_EQ("2", window.locked([&] { return rows.selected(); }));
    EXPECT_EQ(nullptr, window.locked([&] { return list->get_gui(); }));

    // Two clicks on the button: open, then closed, nothing chosen.
    ASSERT_EQ(0, server.run(xdo("sleep 0.5 " + move(window, list, 5, 5) +
                                " click 1")));
    ASSERT_TRUE(window.settle_server());
    EXPECT_NE(nullptr, window.locked([&] { return list->get_gui(); }));
    ASSERT_EQ(0, server.run("xdotool sleep 0.5 click 1"));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(nullptr, window.locked([&] { return list->get_gui(); }));
    EXPECT_EQ(1, window.locked([&] { return list->handled; }));
  }
}

namespace {

class SortingList : public GX_ListBox {
 public:
  using GX_ListBox::GX_ListBox;
  int sort_order_event() override {
    events++;
    return 0;
  }
  int events = 0;
};

}  // namespace

// Title clicks change nothing until the program sets a sort column; then
// the same title flips the order and another title takes the arrow.
TEST(ListBox, TitleClicksSortOnlyOnceSortingIsOn) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ArrayList<GX_ListBoxItem *> lists[2];
  for (int i = 0; i < 3; i++) {
    lists[0].append(new GX_ListBoxItem("n"));
    lists[1].append(new GX_ListBoxItem("s"));
  }
  {
    char a[] = "Name", b[] = "Size";
    char *titles[] = {a, b};
    int widths[] = {100, 100};
    WidgetWindow window(server.display());
    SortingList *list = new SortingList(10, 10, 250, 200, LISTBOX_TEXT, lists,
                                        titles, widths, 2);
    window.add_subwindow(list);
    LoopRunner loop(&window);
    ASSERT_GT(window.locked([&] { return list->get_title_h(); }), 0);
    std::string first = move(window, list, 30, 8);
    std::string second = move(window, list, 150, 8);
    ASSERT_EQ(0, server.run(xdo(first + " click 1 sleep 0.5")));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(-1, window.locked([&] { return list->get_sort_column(); }));
    EXPECT_EQ(0, window.locked([&] { return list->events; }));
    window.locked([&] { list->set_sort_column(0); });
    struct Step {
      const std::string &where;
      int column, order;
    } steps[] = {{first, 0, 1}, {first, 0, 0}, {second, 1, 0}, {second, 1, 1}};
    int events = 0;
    for (const Step &s : steps) {
      ASSERT_EQ(0, server.run(xdo(s.where + " click 1 sleep 0.5")));
      ASSERT_TRUE(window.settle_server());
      EXPECT_EQ(s.column,
                window.locked([&] { return list->get_sort_column(); }));
      EXPECT_EQ(s.order, window.locked([&] { return list->get_sort_order(); }));
      EXPECT_EQ(++events, window.locked([&] { return list->events; }));
    }
  }
  for (auto &l : lists) l.remove_all_objects();
}

// A two-level tree: expanding shows the children collapsed, collapsing and
// expanding again collapses the grandchildren.
TEST(ListBox, ExpandingShowsChildrenCollapsed) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Rows rows({"a", "b"});
  ArrayList<GX_ListBoxItem *> *sub = rows.list[0].values[0]->new_sublist(1);
  sub[0].append(new GX_ListBoxItem("a0"));
  ArrayList<GX_ListBoxItem *> *subsub = sub[0].values[0]->new_sublist(1);
  subsub[0].append(new GX_ListBoxItem("a00"));
  WidgetWindow window(server.display());
  GX_ListBox *list =
      new GX_ListBox(10, 10, 200, 200, LISTBOX_TEXT, rows.data());
  window.add_subwindow(list);
  int text_h = list->get_text_height(MEDIUMFONT);
  GX_ListBoxItem *b = rows.list[0].values[1];
  EXPECT_EQ(text_h, b->text_y);
  EXPECT_EQ(1, list->expanders.total);  // only "a" has children
  list->expand_item(rows.list[0].values[0], 1);
  EXPECT_EQ(2 * text_h, b->text_y);
  EXPECT_EQ(text_h, sub[0].values[0]->text_y);
  EXPECT_EQ(2, list->expanders.total);
  list->expand_item(sub[0].values[0], 1);
  EXPECT_EQ(3 * text_h, b->text_y);
  // Row numbers count collapsed rows too.
  EXPECT_EQ(3, list->item_to_index(rows.data(), b));
  list->expand_item(rows.list[0].values[0], 0);
  EXPECT_EQ(text_h, b->text_y);
  list->expand_item(rows.list[0].values[0], 1);
  EXPECT_EQ(0, sub[0].values[0]->get_expand());
  EXPECT_EQ(2 * text_h, b->text_y);
}

// Icons fill a column from the top until the next would reach the list's
// height, then go on right of the widest so far; a placed icon stays.
TEST(ListBox, IconsFillColumns) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Rows rows({"a", "bbbbbbbb", "c", "d", "e"});
  rows.list[0].values[4]->set_icon_x(300);
  rows.list[0].values[4]->set_icon_y(5);
  WidgetWindow window(server.display());
  int text_h =
      window.locked([&] { return window.get_text_height(MEDIUMFONT); });
  // Without an icon an item is a 2-pixel icon box over a caption box of
  // text height + 2.
  int item_h = text_h + 4;
  int start = 5 + item_h;  // below the fixed icon
  // The third icon would reach the list's height.
  GX_ListBox *list =
      new GX_ListBox(10, 10, 400, start + 2 * item_h + 1, LISTBOX_ICONS,
                     rows.data(), 0, 0, 1, 0, 0, LISTBOX_SINGLE, ICON_TOP);
  window.add_subwindow(list);
  int wide = window.get_text_width(MEDIUMFONT, "bbbbbbbb") + 2;
  struct Expect {
    int row, x, y;
  } expect[] = {{0, 300, start},
                {1, 300, start + item_h},
                {2, 300 + wide, 0},
                {3, 300 + wide, item_h},
                {4, 300, 5}};
  for (const Expect &e : expect) {
    SCOPED_TRACE(e.row);
    GX_ListBoxItem *item = rows.list[0].values[e.row];
    EXPECT_EQ(e.x, item->icon_x);
    EXPECT_EQ(e.y, item->icon_y);
  }
}
