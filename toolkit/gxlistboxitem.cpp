#include "toolkit/gxlistboxitem.h"

#include <string.h>

#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

static char *copy_string(const char *text) {
  if (!text) text = "";
  char *copy = new char[strlen(text) + 1];
  strcpy(copy, text);
  return copy;
}

static int resolve_color(int color) {
  return color == -1 ? GX_WindowBase::get_resources()->listbox_text : color;
}

void GX_ListBoxItem::initialize() {
  icon = 0;
  icon_vframe = 0;
  icon_x = icon_y = -1;
  text_x = text_y = -1;
  autoplace_icon = 1;
  autoplace_text = 1;
  text = 0;
  color = resolve_color(-1);
  selected = 0;
  searchable = 1;
  sublist = 0;
  columns = 0;
  expand = 0;
  selectable = 1;
}

GX_ListBoxItem::GX_ListBoxItem() {
  initialize();
  text = copy_string("");
}

GX_ListBoxItem::GX_ListBoxItem(const char *text, int color) {
  initialize();
  this->text = copy_string(text);
  this->color = resolve_color(color);
}

GX_ListBoxItem::GX_ListBoxItem(const char *text, GX_Pixmap *icon, int color) {
  initialize();
  this->text = copy_string(text);
  this->icon = icon;
  this->color = resolve_color(color);
}

GX_ListBoxItem::~GX_ListBoxItem() {
  delete[] text;
  delete_sublist();
}

void GX_ListBoxItem::delete_sublist() {
  if (!sublist) return;
  for (int i = 0; i < columns; i++) {
    sublist[i].array_delete = 0;
    sublist[i].remove_all_objects();
  }
  delete[] sublist;
  sublist = 0;
  columns = 0;
}

int GX_ListBoxItem::copy_from(GX_ListBoxItem *item) {
  if (item == this) return 0;
  if (item->text) set_text(item->text);
  color = item->color;
  text_x = item->text_x;
  text_y = item->text_y;
  icon_x = item->icon_x;
  icon_y = item->icon_y;
  selectable = item->selectable;
  // The old children go first: a sublist of another width would otherwise
  // be freed by the wrong column count.
  delete_sublist();
  columns = item->columns;
  if (item->sublist) {
    new_sublist(item->columns);
    for (int i = 0; i < columns; i++)
      for (int j = 0; j < item->sublist[i].total; j++) {
        GX_ListBoxItem *child = new GX_ListBoxItem;
        child->copy_from(item->sublist[i].values[j]);
        sublist[i].append(child);
      }
  }
  return 0;
}

GX_ListBoxItem &GX_ListBoxItem::operator=(GX_ListBoxItem &item) {
  copy_from(&item);
  return *this;
}

int GX_ListBoxItem::set_text(const char *text) {
  delete[] this->text;
  this->text = copy_string(text);
  return 0;
}

int GX_ListBoxItem::set_color(int color) {
  this->color = color;
  return 0;
}

int GX_ListBoxItem::set_selected(int value) {
  selected = value;
  return 0;
}

int GX_ListBoxItem::set_searchable(int value) {
  searchable = value;
  return 0;
}

int GX_ListBoxItem::set_selectable(int value) {
  selectable = value;
  return 0;
}

int GX_ListBoxItem::set_icon(GX_Pixmap *icon) {
  this->icon = icon;
  return 0;
}

int GX_ListBoxItem::set_icon_vframe(VFrame *icon_vframe) {
  this->icon_vframe = icon_vframe;
  return 0;
}

int GX_ListBoxItem::get_icon_w() { return icon ? icon->get_w() : 0; }
int GX_ListBoxItem::get_icon_h() { return icon ? icon->get_h() : 0; }

int GX_ListBoxItem::set_expand(int value) {
  expand = value;
  return 0;
}

int GX_ListBoxItem::set_icon_x(int x) {
  icon_x = x;
  autoplace_icon = 0;
  return 0;
}

int GX_ListBoxItem::set_icon_y(int y) {
  icon_y = y;
  autoplace_icon = 0;
  return 0;
}

int GX_ListBoxItem::set_text_x(int x) {
  text_x = x;
  autoplace_text = 0;
  return 0;
}

int GX_ListBoxItem::set_text_y(int y) {
  text_y = y;
  autoplace_text = 0;
  return 0;
}

int GX_ListBoxItem::set_autoplace_icon(int value) {
  autoplace_icon = value;
  return 0;
}

int GX_ListBoxItem::set_autoplace_text(int value) {
  autoplace_text = value;
  return 0;
}

ArrayList<GX_ListBoxItem *> *GX_ListBoxItem::new_sublist(int columns) {
  delete_sublist();
  if (columns < 0) columns = 0;
  sublist = new ArrayList<GX_ListBoxItem *>[columns];
  this->columns = columns;
  return sublist;
}
