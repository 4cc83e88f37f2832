// The text boxes with a companion: the scroll bar following the rows of a
// scroll text box, a combo box's choice, the wheel and precision of a tumble
// text box, and each set deleted once whichever side goes first.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxcompositetextbox.h"

using namespace vztest;

namespace {

// Drives the scroll, popup and tumble text boxes with xdotool on a test server and checks the
// state their companion widgets end in. A LoopRunner handles the window's events while the test
// waits in settle_server, then reads the widgets inside window.locked. The Counted subclasses add
// to the shared counter in their destructors and to their own calls in handle_event, which makes
// deletions and user events visible. A test that counts deletions sets the counter to 0 just
// before them.
int destroyed = 0;

class CountedScroll : public GX_ScrollTextBox {
 public:
  using GX_ScrollTextBox::GX_ScrollTextBox;
  ~CountedScroll() override { destroyed++; }
  int handle_event() override { return ++calls; }
  int calls = 0;
};

class CountedPopup : public GX_PopupTextBox {
 public:
  using GX_PopupTextBox::GX_PopupTextBox;
  ~CountedPopup() override { destroyed++; }
  int handle_event() override { return ++calls; }
  int calls = 0;
};

class CountedTumble : public GX_TumbleTextBox {
 public:
  using GX_TumbleTextBox::GX_TumbleTextBox;
  ~CountedTumble() override { destroyed++; }
  int handle_event() override { return ++calls; }
  int calls = 0;
};

std::string xdo(const std::string &steps) { return "xdotool " + steps; }
// Cuts the leading "xdotool " off the command so that more steps can follow in one call; xdo puts
// a single prefix back in front of the whole chain.
std::string move(WidgetWindow &window, GX_WindowBase *widget, int x, int y) {
  return xdotool_move(window, widget, x, y).substr(strlen("xdotool "));
}

}  // namespace

TEST(CompositeTextBox, ScrollBarFollowsTheRows) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountedScroll *box = new CountedScroll(&window, 10, 10, 200, 3, "");
  box->create_objects();
  // The bar ends at the box's right edge, 10 + 200 = 210, and the text fills the rest up to the
  // bar without a gap.
  EXPECT_EQ(10 + 200 - box->yscroll->get_w(), box->yscroll->get_x());
  EXPECT_EQ(box->yscroll->get_x(), box->text->get_x() + box->text->get_w());
  LoopRunner loop(&window);
  ASSERT_EQ(
      0,
      server.run(xdo(move(window, box->text, 20, 5) +
                     " click 1 key --delay 20 a Return b Return c Return d")));
  ASSERT_TRUE(window.settle_server());
  window.locked([&] {
    EXPECT_STREQ("a\nb\nc\nd", box->get_text());
    // Four rows in a box three rows high: the bar's length is 4, its handle 3, and showing the
    // last row leaves 4 - 3 = 1 as the position.
    EXPECT_EQ(4, box->yscroll->get_length());
    EXPECT_EQ(3, box->yscroll->get_handlelength());
    EXPECT_EQ(1, box->yscroll->get_position());  // rows 2 to 4 shown
    // One event for each key, four letters and three Returns; the click that puts the pointer in
    // the text adds none.
    EXPECT_EQ(7, box->calls);
  });
  // The bar's handle dragged to the top shows rows 1 to 3.
  window.locked([&] {
    box->yscroll->update_value(0);
    // Called by hand in place of a real drag, under the window's lock because the loop is still
    // running.
    box->yscroll->handle_event();
    EXPECT_EQ(0, box->text->get_text_row());
  });
}

TEST(CompositeTextBox, ComboChoosesAnItem) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  // Declared outside the window's scope because the combo is given a pointer to this list, which
  // must outlive it.
  ArrayList<GX_ListBoxItem *> items;
  for (const char *t : {"first", "second", "third"})
    items.append(new GX_ListBoxItem(t));
  {
    WidgetWindow window(server.display(), 400, 400);
    CountedPopup *combo =
        new CountedPopup(&window, &items, "none", 10, 10, 120, 150);
    combo->create_objects();
    EXPECT_EQ(combo->textbox->get_w() + LISTBOX_POPUP_SIZE, combo->get_w());
    // Declared after the window, so it is destroyed before the window it points to.
    LoopRunner loop(&window);
    GX_ListBox *list = combo->listbox;
    ASSERT_EQ(0, server.run(xdo(move(window, list, 5, 5) + " click 1")));
    ASSERT_TRUE(window.settle_server());
    GX_WindowBase *gui = window.locked([&] { return list->get_gui(); });
    ASSERT_NE(nullptr, gui);
    int text_h =
        window.locked([&] { return list->get_text_height(MEDIUMFONT); });
    // Aims at the middle of the second row: with a text height of 16, y is 2 + 16 + 8 = 26, inside
    // the row from 18 to 34.
    ASSERT_EQ(0, server.run(xdo("sleep 0.5 " +
                                move(window, gui, 30, 2 + text_h + text_h / 2) +
                                " click 1")));
    ASSERT_TRUE(window.settle_server());
    window.locked([&] {
      EXPECT_STREQ("second", combo->get_text());
      // Items are numbered from 0, so the second is 1. Opening the list reports no event; only the
      // choice does, and it closes the popup.
      EXPECT_EQ(1, combo->get_number());
      EXPECT_EQ(1, combo->calls);
      EXPECT_EQ(nullptr, list->get_gui());
    });
    // Reset as the last step in the scope, so that the count checked below comes from the window's
    // destructor alone.
    destroyed = 0;
  }
  EXPECT_EQ(1, destroyed);  // the window deleted the set once
  items.remove_all_objects();
}

TEST(CompositeTextBox, TumbleWheelAndPrecision) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  CountedTumble *ibox = new CountedTumble(&window, 5LL, 0LL, 7LL, 10, 10, 80);
  ibox->create_objects();
  CountedTumble *fbox = new CountedTumble(&window, 1.5f, 0.f, 10.f, 10, 60, 80);
  // Set before create_objects, so the first text already has two decimals: 1.5 shows as 1.50.
  fbox->set_precision(2);
  fbox->create_objects();
  EXPECT_STREQ("5", ibox->get_text());
  EXPECT_STREQ("1.50", fbox->get_text());
  EXPECT_EQ(ibox->textbox->get_w() + ibox->tumbler->get_w(), ibox->get_w());
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdo(move(window, ibox->textbox, 10, 5) +
                              " click 4 click 4 click 4 click 5")));
  ASSERT_TRUE(window.settle_server());
  window.locked([&] {
    EXPECT_STREQ("6", ibox->get_text());  // 5 + 1 + 1, held at 7, - 1
    // The third click up changes nothing at the limit of 7 but still reports an event, hence 4
    // calls for three changes.
    EXPECT_EQ(4, ibox->calls);
  });
  ASSERT_EQ(0,
            server.run(xdo(move(window, fbox->textbox, 10, 5) + " click 5")));
  ASSERT_TRUE(window.settle_server());
  window.locked([&] { EXPECT_STREQ("0.50", fbox->get_text()); });
}

// Whichever side goes first, the owner goes exactly once and takes the
// rest with it (the sanitizer sees a second deletion).
TEST(CompositeTextBox, OwnerAndTextBoxDeleteEachOther) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  ArrayList<GX_ListBoxItem *> items;
  items.append(new GX_ListBoxItem("x"));
  for (int owner_first = 0; owner_first < 2; owner_first++) {
    SCOPED_TRACE(owner_first ? "owner first" : "text box first");
    WidgetWindow window(server.display());
    int before = window.subwindows->total;
    CountedScroll *s = new CountedScroll(&window, 0, 0, 100, 2, "t");
    s->create_objects();
    CountedPopup *p = new CountedPopup(&window, &items, "", 0, 60, 80, 100);
    p->create_objects();
    CountedTumble *t = new CountedTumble(&window, 1, 0, 5, 0, 120, 60);
    t->create_objects();
    // Three sets of two subwindows each: the text box and its scroll bar, list box or tumbler. The
    // owners themselves add no entry.
    EXPECT_EQ(before + 6, window.subwindows->total);
    destroyed = 0;
    if (owner_first) {
      delete s;
      delete p;
      delete t;
    } else {
      delete s->text;
      delete p->textbox;
      delete t->textbox;
    }
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(before, window.subwindows->total);
  }
  // Both passes share these items, so they go only after the last window and its combo are gone.
  items.remove_all_objects();
}
