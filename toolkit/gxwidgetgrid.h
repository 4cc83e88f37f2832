// A table of 25 rows and 10 columns that lays out widgets: each column as
// wide as its widest widget, each row as tall as its tallest, widgets
// aligned inside their cells. The grid moves its widgets but never owns
// them; a window owns its grids.
#ifndef TOOLKIT_GXWIDGETGRID_H
#define TOOLKIT_GXWIDGETGRID_H

#include "toolkit/gxrelocatablewidget.h"

#define WIDGETGRID_ROWS 25
#define WIDGETGRID_COLUMNS 10

#define VALIGN_TOP 0
#define VALIGN_CENTER 1
#define VALIGN_BOTTOM 2
#define HALIGN_LEFT 0
#define HALIGN_CENTER 1
#define HALIGN_RIGHT 2

class GX_WidgetGrid : public GX_RelocatableWidget {
 public:
  GX_WidgetGrid(int x_l, int y_t, int x_r, int y_b, int colgaps, int rowgaps);
  virtual ~GX_WidgetGrid() {}

  // Moves the grid's top left corner; the size is not used.
  int reposition_widget(int x, int y, int w = -1, int h = -1) override;
  int get_w() override;
  int get_h() override;

  GX_RelocatableWidget *add(GX_RelocatableWidget *widget, int row, int column);
  void clear_widget(int row, int column);
  void set_align(int row, int column, int valign, int halign);
  void set_crspan(int row, int column, int colspan, int rowspan);
  void set_minw(int column, int w);
  void set_minh(int row, int h);

  int getw_w(int row, int column);
  int getw_h(int row, int column);
  void calculate_maxs();
  int get_w_wm();
  int get_h_wm();
  int guess_x(int column);
  int guess_y(int row);
  void move_widgets();
  void print();

  int widget_types[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  int valign[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  int halign[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  int colspan[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  int rowspan[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  GX_RelocatableWidget *widgets[WIDGETGRID_ROWS][WIDGETGRID_COLUMNS];
  int rowgaps;
  int colgaps;
  int maxw[WIDGETGRID_COLUMNS];
  int maxh[WIDGETGRID_ROWS];
  int minw[WIDGETGRID_COLUMNS];
  int minh[WIDGETGRID_ROWS];
  int x_l, x_r, y_t, y_b;

 private:
  static int cell_valid(int row, int column);
};

#endif
