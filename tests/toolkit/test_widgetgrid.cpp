// Layout of widgets in a grid of cells.
#include <gtest/gtest.h>

#include "toolkit/gxwidgetgrid.h"

namespace {

// A widget of fixed size that records where it was put.
class Box : public GX_RelocatableWidget {
 public:
  Box(int w, int h) : w(w), h(h) {}
  int reposition_widget(int x, int y, int w, int h) override {
    this->x = x;
    this->y = y;
    moves++;
    return 0;
  }
  int get_w() override { return w; }
  int get_h() override { return h; }
  int w, h;
  int x = -1, y = -1, moves = 0;
};

TEST(WidgetGrid, OneWidgetWithMarginsAndGaps) {
  GX_WidgetGrid grid(10, 10, 10, 10, 5, 5);
  Box box(50, 20);
  EXPECT_EQ(&box, grid.add(&box, 0, 0));
  grid.move_widgets();
  EXPECT_EQ(55, grid.get_w());
  EXPECT_EQ(25, grid.get_h());
  EXPECT_EQ(75, grid.get_w_wm());
  EXPECT_EQ(45, grid.get_h_wm());
  EXPECT_EQ(10, box.x);
  EXPECT_EQ(10, box.y);
}

TEST(WidgetGrid, AlignmentInsideTheCell) {
  struct Case {
    int valign, halign, x, y;
  } cases[] = {
      {VALIGN_TOP, HALIGN_LEFT, 0, 0},
      {VALIGN_CENTER, HALIGN_CENTER, 10, 5},
      {VALIGN_BOTTOM, HALIGN_RIGHT, 20, 11},
      {VALIGN_CENTER, HALIGN_LEFT, 0, 5},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(testing::Message() << test.valign << " " << test.halign);
    GX_WidgetGrid grid(0, 0, 0, 0, 0, 0);
    Box wide(50, 21), narrow(30, 10);
    grid.add(&wide, 0, 1);
    grid.add(&narrow, 1, 0);
    Box tall(4, 21);
    grid.add(&tall, 1, 1);
    Box under(50, 1);
    grid.add(&under, 2, 0);
    grid.set_align(1, 0, test.valign, test.halign);
    grid.move_widgets();
    // Column 0 is 50 wide (under), row 1 is 21 high (tall).
    EXPECT_EQ(test.x, narrow.x);
    EXPECT_EQ(21 + test.y, narrow.y);
  }
}

TEST(WidgetGrid, EmptyRowsAndColumnsKeepTheirGap) {
  GX_WidgetGrid grid(3, 4, 0, 0, 7, 2);
  Box a(10, 10), b(10, 10);
  grid.add(&a, 0, 0);
  grid.add(&b, 2, 2);
  grid.set_align(2, 2, VALIGN_TOP, HALIGN_LEFT);
  grid.set_minh(3, 40);
  grid.move_widgets();
  // Row 1 and column 1 are empty: 0 plus the gap.
  EXPECT_EQ(3 + 10 + 7 + 0 + 7, b.x);
  EXPECT_EQ(4 + 10 + 2 + 0 + 2, b.y);
  EXPECT_EQ(b.x, grid.guess_x(2));
  EXPECT_EQ(b.y, grid.guess_y(2));
  // The minimum height counts though row 3 is empty.
  EXPECT_EQ((10 + 2) * 2 + 40 + 2, grid.get_h());
  EXPECT_EQ((10 + 7) * 2, grid.get_w());
}

TEST(WidgetGrid, SpanningWidgetsWidenTheCellsTheyCover) {
  GX_WidgetGrid grid(0, 0, 0, 0, 0, 0);
  Box left(30, 5), right(30, 5), spanning(100, 5);
  grid.add(&left, 0, 0);
  grid.add(&right, 0, 1);
  grid.add(&spanning, 1, 0);
  grid.set_crspan(1, 0, 2, 1);
  Box tall(5, 90), top(5, 10);
  grid.add(&tall, 0, 5);
  grid.set_crspan(0, 5, 1, 3);
  grid.add(&top, 2, 4);
  grid.calculate_maxs();
  EXPECT_EQ(50, grid.maxw[0]);
  EXPECT_EQ(50, grid.maxw[1]);
  // Rows 0-2 sum 5 + 5 + 10 = 20; the 90-high widget adds 70 / 3 each.
  EXPECT_EQ(5 + 23, grid.maxh[0]);
  EXPECT_EQ(5 + 23, grid.maxh[1]);
  EXPECT_EQ(10 + 23, grid.maxh[2]);

  // A span past the last column is cut to the columns that exist.
  GX_WidgetGrid edge(0, 0, 0, 0, 0, 0);
  Box last(40, 5);
  edge.add(&last, 0, 9);
  edge.set_crspan(0, 9, 5, 1);
  edge.calculate_maxs();
  EXPECT_EQ(40, edge.maxw[9]);
}

TEST(WidgetGrid, ClearedCellLeavesTheLayoutAndTheWidget) {
  GX_WidgetGrid grid(0, 0, 0, 0, 0, 0);
  Box a(10, 10), b(20, 20);
  grid.add(&a, 0, 0);
  grid.add(&b, 0, 1);
  grid.move_widgets();
  int moves = b.moves;
  grid.clear_widget(0, 1);
  EXPECT_EQ(0, grid.getw_w(0, 1));
  grid.reposition_widget(100, 200);
  EXPECT_EQ(moves, b.moves);
  EXPECT_EQ(100, a.x);
  EXPECT_EQ(200, a.y);
  EXPECT_EQ(10, grid.get_w());
  // Cells outside the table are ignored.
  grid.add(&b, 25, 0);
  grid.add(&b, 0, -1);
  grid.set_crspan(30, 30, 2, 2);
  grid.calculate_maxs();
  EXPECT_EQ(10, grid.get_w());
}

}  // namespace
