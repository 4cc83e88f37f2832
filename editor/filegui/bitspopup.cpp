/*
 * Fills two lists of the same order in the constructor, format numbers in offered and their names
 * in items. The menu that create_objects makes shows the names, and its handler finds the number
 * again by comparing names from File::bitstostr, then writes it through output. update goes the
 * other way, from the variable to the text. The variable behind output has to outlive the popup,
 * because reads and writes go straight to it.
 */
#include "editor/filegui/bitspopup.h"

#include <string.h>

#include "editor/fileio/file.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxwindowbase.h"

BitsPopupMenu::BitsPopupMenu(BitsPopup *popup, GX_WindowBase *parent_window, int x, int y)
    : GX_PopupTextBox(parent_window, &popup->items, File::bitstostr(*popup->output), x, y, 100,
                      100),
      popup(popup) {}

int BitsPopupMenu::handle_event() {
  // The text, whether picked from the menu or typed, names the format; a
  // text that names none of the offered formats changes nothing.
  const char *text = get_text();
  for (int i = 0; i < popup->offered.total; i++) {
    if (!strcmp(text, File::bitstostr(popup->offered.values[i]))) {
      *popup->output = popup->offered.values[i];
      break;
    }
  }
  return 1;
}

BitsPopup::BitsPopup(GX_WindowBase *parent_window, int x, int y, int *output, int use_ima4,
                     int use_ulaw, int use_adpcm, int use_float, int use_32linear)
    : parent_window(parent_window), x(x), y(y), output(output), menu(nullptr) {
  offered.append(8);
  offered.append(16);
  offered.append(24);
  if (use_32linear) offered.append(32);
  if (use_ima4) offered.append(BITSIMA4);
  if (use_ulaw) offered.append(BITSULAW);
  if (use_adpcm) offered.append(BITSADPCM);
  if (use_float) offered.append(BITSFLOAT);
  for (int i = 0; i < offered.total; i++)
    items.append(new GX_ListBoxItem(File::bitstostr(offered.values[i])));
  items.array_delete = 0;
}

BitsPopup::~BitsPopup() {
  // The menu goes first: it was built with a pointer to items.
  delete menu;
  items.remove_all_objects();
}

int BitsPopup::create_objects() {
  menu = new BitsPopupMenu(this, parent_window, x, y);
  return menu->create_objects();
}

// Before create_objects there is no menu and nothing to refresh.
void BitsPopup::update() {
  if (menu) menu->update(File::bitstostr(*output));
}

int BitsPopup::get_w() { return menu ? menu->get_w() : 0; }

int BitsPopup::get_h() { return menu ? menu->get_h() : 0; }

int BitsPopup::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  return menu ? menu->reposition_window(x, y) : 0;
}
