// List box items: construction defaults, placement setters and copies of
// items with trees of children.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

namespace {

// A row with a two-level tree under it: two columns, two children, the
// first with a grandchild in each column.
GX_ListBoxItem *tree() {
  // The caller owns the returned root and has to delete it.
  GX_ListBoxItem *root = new GX_ListBoxItem("root", 0x112233);
  ArrayList<GX_ListBoxItem *> *children = root->new_sublist(2);
  // Each list is one column and index i in every list is the same row, so row 1 reads "child1" in
  // children[0] and "child1 size" in children[1]. Both lists must grow together.
  for (int i = 0; i < 2; i++) {
    std::string name = "child" + std::to_string(i);
    children[0].append(new GX_ListBoxItem(name.c_str()));
    children[1].append(new GX_ListBoxItem((name + " size").c_str()));
  }
  // The deeper level hangs on the first column's item, so a grandchild is reached through
  // children[0].values[0], not through the "size" item beside it.
  ArrayList<GX_ListBoxItem *> *grand = children[0].values[0]->new_sublist(2);
  grand[0].append(new GX_ListBoxItem("grandchild"));
  grand[1].append(new GX_ListBoxItem("grandchild size"));
  return root;
}

}  // namespace

TEST(ListBoxItem, Defaults) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  // The resources are shared by the whole process, so the theme colour is saved here and put back
  // once the items exist.
  int saved = resources->listbox_text;
  resources->listbox_text = 0x123456;
  GX_ListBoxItem plain;
  GX_ListBoxItem colored("text", -1);
  GX_ListBoxItem given("text", 0xff0000);
  // The cast makes the zero a pixmap pointer, which selects the constructor taking an icon.
  GX_ListBoxItem with_icon("icon", (GX_Pixmap *)0, -1);
  // Restored before the checks: the items must have taken 0x123456 when they were constructed,
  // since a getter that looked up the theme now would see the old colour.
  resources->listbox_text = saved;
  EXPECT_STREQ("", plain.get_text());
  EXPECT_EQ(0x123456, plain.get_color());
  EXPECT_EQ(0x123456, colored.get_color()) << "-1 is the theme's colour";
  EXPECT_EQ(0xff0000, given.get_color());
  EXPECT_EQ(0x123456, with_icon.get_color());
  for (GX_ListBoxItem *item : {&plain, &colored, &given, &with_icon}) {
    EXPECT_EQ(-1, item->get_text_x());
    EXPECT_EQ(-1, item->get_icon_y());
    EXPECT_EQ(1, item->autoplace_text);
    EXPECT_EQ(1, item->autoplace_icon);
    EXPECT_EQ(1, item->get_selectable());
    EXPECT_EQ(1, item->searchable);
    EXPECT_EQ(0, item->selected);
    EXPECT_EQ(nullptr, item->get_sublist());
    EXPECT_EQ(0, item->get_icon_w()) << "no icon, no size";
  }
  GX_ListBoxItem null_text(nullptr);
  EXPECT_STREQ("", null_text.get_text());
  null_text.set_text(nullptr);
  EXPECT_STREQ("", null_text.get_text()) << "never without a text";
}

TEST(ListBoxItem, PlacingKeepsThePlace) {
  struct Case {
    const char *what;
    void (*place)(GX_ListBoxItem &);
    int autoplace_text, autoplace_icon;
  } cases[] = {
      {"text x", [](GX_ListBoxItem &i) { i.set_text_x(7); }, 0, 1},
      {"text y", [](GX_ListBoxItem &i) { i.set_text_y(5); }, 0, 1},
      {"icon x", [](GX_ListBoxItem &i) { i.set_icon_x(7); }, 1, 0},
      {"icon y", [](GX_ListBoxItem &i) { i.set_icon_y(5); }, 1, 0},
  };
  // A new item for each case, so a flag cleared by one setter cannot show up in the next. Setting
  // either coordinate clears the flag for its own pair and leaves the other pair automatic.
  for (const Case &c : cases) {
    GX_ListBoxItem item("x");
    c.place(item);
    EXPECT_EQ(c.autoplace_text, item.autoplace_text) << c.what;
    EXPECT_EQ(c.autoplace_icon, item.autoplace_icon) << c.what;
  }
  GX_ListBoxItem item("x");
  item.set_text_y(5);
  EXPECT_EQ(5, item.get_text_y());
  item.set_autoplace_text(1);
  EXPECT_EQ(1, item.autoplace_text);
}

TEST(ListBoxItem, CopiesAreIndependent) {
  GX_ListBoxItem *source = tree();
  source->set_text_x(10);
  source->set_icon_y(20);
  source->set_selectable(0);
  source->set_selected(1);
  source->set_expand(1);
  source->set_searchable(0);
  source->set_icon((GX_Pixmap *)source);  // any pointer: never touched

  // Constructed first and assigned afterwards, so that the assignment operator runs and not the
  // copy constructor.
  GX_ListBoxItem *copy = new GX_ListBoxItem;
  *copy = *source;
  EXPECT_STREQ("root", copy->get_text());
  EXPECT_EQ(0x112233, copy->get_color());
  EXPECT_EQ(10, copy->get_text_x());
  EXPECT_EQ(20, copy->get_icon_y());
  EXPECT_EQ(0, copy->get_selectable());
  EXPECT_EQ(0, copy->selected) << "a copy is unselected";
  EXPECT_EQ(0, copy->get_expand()) << "collapsed";
  EXPECT_EQ(nullptr, copy->icon) << "without an icon";
  EXPECT_EQ(1, copy->searchable);
  // The source's flag is 0 after set_text_x(10). The copy takes the coordinate 10 but is
  // automatically placed again.
  EXPECT_EQ(1, copy->autoplace_text);
  // Fatal on failure, because the lines below index into the copied lists.
  ASSERT_EQ(2, copy->get_columns());
  ASSERT_NE(source->get_sublist(), copy->get_sublist());
  EXPECT_STREQ("child1 size", copy->get_sublist()[1].values[1]->get_text());
  GX_ListBoxItem *grand = copy->get_sublist()[0].values[0];
  ASSERT_EQ(2, grand->get_columns());
  EXPECT_NE(source->get_sublist()[0].values[0], grand);
  EXPECT_STREQ("grandchild size",
               grand->get_sublist()[1].values[0]->get_text());

  // The copy goes first: if the two trees shared any child, the source would be left pointing at
  // freed items.
  delete copy;
  EXPECT_STREQ("grandchild", source->get_sublist()[0]
                                 .values[0]
                                 ->get_sublist()[0]
                                 .values[0]
                                 ->get_text())
      << "the source's tree outlives the copy";

  // Copying over an item with a wider tree replaces that tree; copying a
  // flat item removes it.
  GX_ListBoxItem wide("wide");
  ArrayList<GX_ListBoxItem *> *lists = wide.new_sublist(5);
  // Column 4 lies outside the two columns that the source has, so this item goes away only if the
  // whole old tree is dropped before copying.
  lists[4].append(new GX_ListBoxItem("last column"));
  wide.copy_from(source);
  EXPECT_EQ(2, wide.get_columns());
  EXPECT_STREQ("child0", wide.get_sublist()[0].values[0]->get_text());
  GX_ListBoxItem flat("flat");
  wide.copy_from(&flat);
  EXPECT_EQ(0, wide.get_columns());
  EXPECT_EQ(nullptr, wide.get_sublist());
  EXPECT_STREQ("flat", wide.get_text());
  // Deleted last, since copy_from above still reads its tree.
  delete source;
}
