/*
 * Keeps a record of widget, alignment and spans for each cell and turns these into positions.
 * Callers fill cells with add and tune them with the set methods; calculate_maxs then derives
 * column widths and row heights into maxw and maxh, and move_widgets places the widgets from
 * those. The size and guess methods only read maxw and maxh, so after a change they give old
 * values until calculate_maxs, move_widgets or print has run.
 */
#include "toolkit/gxwidgetgrid.h"

#include <stdio.h>

GX_WidgetGrid::GX_WidgetGrid(int x_l, int y_t, int x_r, int y_b, int colgaps,
                             int rowgaps) {
  this->x_l = x_l;
  this->y_t = y_t;
  this->x_r = x_r;
  this->y_b = y_b;
  this->colgaps = colgaps;
  this->rowgaps = rowgaps;
  for (int r = 0; r < WIDGETGRID_ROWS; r++) {
    for (int c = 0; c < WIDGETGRID_COLUMNS; c++) {
      // Zero marks an empty cell. The widgets entry is read only where this flag is set, so a
      // filled cell needs a non-null pointer.
      widget_types[r][c] = 0;
      valign[r][c] = VALIGN_CENTER;
      halign[r][c] = HALIGN_LEFT;
      colspan[r][c] = 1;
      rowspan[r][c] = 1;
      widgets[r][c] = 0;
    }
    minh[r] = 0;
    maxh[r] = 0;
  }
  for (int c = 0; c < WIDGETGRID_COLUMNS; c++) {
    minw[c] = 0;
    maxw[c] = 0;
  }
}

// Cells outside the table are ignored rather than written past it.
int GX_WidgetGrid::cell_valid(int row, int column) {
  return row >= 0 && row < WIDGETGRID_ROWS && column >= 0 &&
         column < WIDGETGRID_COLUMNS;
}

GX_RelocatableWidget *GX_WidgetGrid::add(GX_RelocatableWidget *widget, int row,
                                         int column) {
  if (!cell_valid(row, column)) return widget;
  widget_types[row][column] = 1;
  widgets[row][column] = widget;
  return widget;
}

void GX_WidgetGrid::clear_widget(int row, int column) {
  // Spans and alignment stay behind, so a widget added here later takes them over.
  if (cell_valid(row, column)) widget_types[row][column] = 0;
}

void GX_WidgetGrid::set_align(int row, int column, int valign, int halign) {
  if (!cell_valid(row, column)) return;
  this->valign[row][column] = valign;
  this->halign[row][column] = halign;
}

void GX_WidgetGrid::set_crspan(int row, int column, int colspan, int rowspan) {
  if (!cell_valid(row, column)) return;
  this->colspan[row][column] = colspan;
  this->rowspan[row][column] = rowspan;
}

void GX_WidgetGrid::set_minw(int column, int w) {
  if (column >= 0 && column < WIDGETGRID_COLUMNS) minw[column] = w;
}

void GX_WidgetGrid::set_minh(int row, int h) {
  if (row >= 0 && row < WIDGETGRID_ROWS) minh[row] = h;
}

int GX_WidgetGrid::getw_w(int row, int column) {
  if (!cell_valid(row, column) || !widget_types[row][column]) return 0;
  return widgets[row][column]->get_w();
}

int GX_WidgetGrid::getw_h(int row, int column) {
  if (!cell_valid(row, column) || !widget_types[row][column]) return 0;
  return widgets[row][column]->get_h();
}

void GX_WidgetGrid::calculate_maxs() {
  for (int r = 0; r < WIDGETGRID_ROWS; r++) {
    // Starting from the minimum, not the last result, lets a row shrink again. A widget spanning
    // only columns still counts for its row's height here; only the spanned direction waits for
    // the second pass.
    maxh[r] = minh[r];
    for (int c = 0; c < WIDGETGRID_COLUMNS; c++)
      if (rowspan[r][c] == 1 && getw_h(r, c) > maxh[r]) maxh[r] = getw_h(r, c);
  }
  for (int c = 0; c < WIDGETGRID_COLUMNS; c++) {
    maxw[c] = minw[c];
    for (int r = 0; r < WIDGETGRID_ROWS; r++)
      if (colspan[r][c] == 1 && getw_w(r, c) > maxw[c]) maxw[c] = getw_w(r, c);
  }

  // Spanning widgets widen or heighten the cells they cover evenly.
  for (int c = 0; c < WIDGETGRID_COLUMNS; c++) {
    for (int r = 0; r < WIDGETGRID_ROWS; r++) {
      int n = colspan[r][c];
      if (n > 1) {
        // Clips a span at the table edge: 4 columns starting at column 8 become 2.
        if (n > WIDGETGRID_COLUMNS - c) n = WIDGETGRID_COLUMNS - c;
        int sum = 0;
        for (int i = c; i < c + n; i++) sum += maxw[i];
        int width = getw_w(r, c);
        // Gaps are not counted in sum. A widget 100 wide over columns of 30 and 40 adds 15 to
        // each, giving 45 and 55.
        if (width > sum)
          for (int i = c; i < c + n; i++) maxw[i] += (width - sum) / n;
      }
      int m = rowspan[r][c];
      if (m > 1) {
        if (m > WIDGETGRID_ROWS - r) m = WIDGETGRID_ROWS - r;
        int sum = 0;
        for (int i = r; i < r + m; i++) sum += maxh[i];
        int height = getw_h(r, c);
        if (height > sum)
          for (int i = r; i < r + m; i++) maxh[i] += (height - sum) / m;
      }
    }
  }
}

// A column of zero width adds no gap, while the last used one keeps its own: widths 50 and 30 with
// colgaps 5 give 90.
int GX_WidgetGrid::get_w() {
  int result = 0;
  for (int c = 0; c < WIDGETGRID_COLUMNS; c++)
    if (maxw[c] > 0) result += maxw[c] + colgaps;
  return result;
}

int GX_WidgetGrid::get_h() {
  int result = 0;
  for (int r = 0; r < WIDGETGRID_ROWS; r++)
    if (maxh[r] > 0) result += maxh[r] + rowgaps;
  return result;
}

// x_l is both left border and grid position, so reposition_widget changes this result too.
int GX_WidgetGrid::get_w_wm() { return x_l + x_r + get_w(); }
int GX_WidgetGrid::get_h_wm() { return y_t + y_b + get_h(); }

// Advances as move_widgets does, with a gap even after an empty column: x_l 10, widths 50 and 0
// and colgaps 5 put column 2 at 70.
int GX_WidgetGrid::guess_x(int column) {
  int result = x_l;
  for (int c = 0; c < column && c < WIDGETGRID_COLUMNS; c++)
    result += maxw[c] + colgaps;
  return result;
}

int GX_WidgetGrid::guess_y(int row) {
  int result = y_t;
  for (int r = 0; r < row && r < WIDGETGRID_ROWS; r++)
    result += maxh[r] + rowgaps;
  return result;
}

void GX_WidgetGrid::move_widgets() {
  calculate_maxs();
  int y = y_t;
  for (int r = 0; r < WIDGETGRID_ROWS; r++) {
    int x = x_l;
    for (int c = 0; c < WIDGETGRID_COLUMNS; c++) {
      if (widget_types[r][c]) {
        int widget_y = y;
        int widget_x = x;
        // VALIGN_TOP has no case and keeps the row's top. Centred, a widget 20 tall in a row of 40
        // moves down 10.
        switch (valign[r][c]) {
          case VALIGN_CENTER:
            widget_y = y + (maxh[r] - getw_h(r, c)) / 2;
            break;
          case VALIGN_BOTTOM:
            widget_y = y + maxh[r] - getw_h(r, c);
            break;
        }
        switch (halign[r][c]) {
          case HALIGN_CENTER:
            widget_x = x + (maxw[c] - getw_w(r, c)) / 2;
            break;
          case HALIGN_RIGHT:
            widget_x = x + maxw[c] - getw_w(r, c);
            break;
        }
        // A nested grid lays out its own cells during this call, but was measured before it from
        // its stored sizes, so calculate the inner grid first.
        widgets[r][c]->reposition_widget(widget_x, widget_y, -1, -1);
      }
      x += maxw[c] + colgaps;
    }
    y += maxh[r] + rowgaps;
  }
}

int GX_WidgetGrid::reposition_widget(int x, int y, int w, int h) {
  x_l = x;
  y_t = y;
  move_widgets();
  return 0;
}

void GX_WidgetGrid::print() {
  printf("\nWidget Grid: Widths: x_l=%d y_t=%d x_r=%d y_b=%d\n", x_l, y_t, x_r,
         y_b);
  calculate_maxs();
  for (int r = 0; r < WIDGETGRID_ROWS; r++) {
    for (int c = 0; c < WIDGETGRID_COLUMNS; c++)
      printf("%d,%d\t", getw_w(r, c), getw_h(r, c));
    printf("MAX: %d\n", maxh[r]);
  }
  printf("---------------------------------------------\n");
  for (int c = 0; c < WIDGETGRID_COLUMNS; c++) printf("%d\t", maxw[c]);
  printf("\n\n");
}
