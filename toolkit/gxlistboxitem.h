// One cell of a list box: the text of one column of one row, or an icon
// with its caption. The list box gets its contents as one list of items
// per column, all of the same length; a tree hangs a sublist (again one
// list per column) on a row's item. Programs subclass the item to attach
// their own data; the list box reads and writes the placement, selection
// and expansion fields directly.
#ifndef TOOLKIT_GXLISTBOXITEM_H
#define TOOLKIT_GXLISTBOXITEM_H

#include "base/arraylist.h"

class GX_Pixmap;
class VFrame;

class GX_ListBoxItem {
 public:
  GX_ListBoxItem();
  GX_ListBoxItem(const char *text, int color = -1);
  GX_ListBoxItem(const char *text, GX_Pixmap *icon, int color = -1);
  virtual ~GX_ListBoxItem();

  // Copies text, colour, positions, selectability and the sublist (as new
  // items, recursively). Icons, selection, searchability, expansion and
  // the autoplace flags are the copy's own.
  int copy_from(GX_ListBoxItem *item);
  GX_ListBoxItem &operator=(GX_ListBoxItem &item);
  GX_ListBoxItem(const GX_ListBoxItem &) = delete;

  const char *get_text() { return text; }
  // A null text leaves the item with an empty one.
  int set_text(const char *text);
  int get_color() { return color; }
  int set_color(int color);
  int set_selected(int value);
  int set_searchable(int value);
  int set_selectable(int value);
  int get_selectable() { return selectable; }
  int set_icon(GX_Pixmap *icon);
  int set_icon_vframe(VFrame *icon_vframe);
  // Size of the icon; 0 without one.
  int get_icon_w();
  int get_icon_h();
  ArrayList<GX_ListBoxItem *> *get_sublist() { return sublist; }
  int get_columns() { return columns; }
  int get_expand() { return expand; }
  int set_expand(int value);
  int get_icon_x() { return icon_x; }
  int get_icon_y() { return icon_y; }
  int get_text_x() { return text_x; }
  int get_text_y() { return text_y; }
  // Placing a coordinate keeps it: the list box no longer places it.
  int set_icon_x(int x);
  int set_icon_y(int y);
  int set_text_x(int x);
  int set_text_y(int y);
  int set_autoplace_icon(int value);
  int set_autoplace_text(int value);
  // COLUMNS empty lists, owned by the item; an old sublist is deleted.
  ArrayList<GX_ListBoxItem *> *new_sublist(int columns);

  GX_Pixmap *icon;
  VFrame *icon_vframe;
  int icon_x, icon_y;
  int text_x, text_y;
  int autoplace_icon;
  int autoplace_text;
  char *text;
  int color;
  int selected;
  int searchable;
  ArrayList<GX_ListBoxItem *> *sublist;
  int columns;
  int expand;
  int selectable;

 private:
  void initialize();
  void delete_sublist();
};

#endif
