/*
 * Keeps recently used texts, newest first, under numbered keys in a GX_Hash and offers them in a
 * list box. load_items reads them, add_item puts one in front and writes the list back, and a
 * selection goes into the text box if there is one.
 */
#include "toolkit/gxrecentlist.h"

#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "toolkit/gxtextbox.h"

// A null prefix becomes ANY: type "path" and number 2 give RECENT_ANY_path_2.
static void recent_key(char *out, size_t size, const char *prefix,
                       const char *type, int number) {
  snprintf(out, size, "RECENT_%s_%s_%d", prefix ? prefix : "ANY", type, number);
}

GX_RecentList::GX_RecentList(const char *type, GX_Hash *defaults)
    : GX_ListBox(-1, -1, -1, -1, LISTBOX_TEXT, 0, 0, 0, 1, 0, 1) {
  this->type = type;
  this->defaults = defaults;
  // Without a text box, selections are ignored and load_items fills only the items, not the
  // display.
  textbox = 0;
  data = &items;
}

GX_RecentList::GX_RecentList(const char *type, GX_Hash *defaults,
                             GX_TextBox *textbox)
    : GX_ListBox(textbox->get_x() + textbox->get_w(), textbox->get_y(),
                 textbox->get_w(), 100, LISTBOX_TEXT, 0, 0, 0, 1, 0, 1) {
  this->type = type;
  this->defaults = defaults;
  this->textbox = textbox;
  data = &items;
  set_tooltip("Choose from recently used");
}

GX_RecentList::GX_RecentList(const char *type, GX_Hash *defaults,
                             GX_TextBox *textbox, int entries, int x, int y,
                             int w, int h)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, 0, 0, 0, 1, 0, 1) {
  this->type = type;
  this->defaults = defaults;
  this->textbox = textbox;
  data = &items;
  set_tooltip("Choose from recently used");
}

GX_RecentList::~GX_RecentList() { items.remove_all_objects(); }

int GX_RecentList::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  if (item && textbox) {
    textbox->update(item->get_text());
    // Called explicitly so that a choice from the list also runs the text box's own handler.
    textbox->handle_event();
  }
  return 0;
}

int GX_RecentList::load_items(const char *prefix) {
  items.remove_all_objects();
  for (int i = 0; i < RECENT_MAX_ITEMS; i++) {
    char key[1024];
    char value[GX_HASH_VALUE_SIZE];
    // Cleared so that a key that yields nothing reads as empty, which ends the list.
    value[0] = 0;
    recent_key(key, sizeof(key), prefix, type, i);
    defaults->get(key, value);
    if (!value[0]) break;
    items.append(new GX_ListBoxItem(value));
  }
  if (textbox && top_level) update(&items, 0, 0, 1, 0, 0, -1, 0, 1);
  return items.total;
}

int GX_RecentList::add_item(const char *prefix, const char *text) {
  // Drops earlier copies of the text, from the back so that a removal does not shift entries still
  // to be visited.
  for (int i = items.total - 1; i >= 0; i--)
    if (!strcmp(items.values[i]->get_text(), text))
      items.remove_object_number(i);
  GX_ListBoxItem *item = new GX_ListBoxItem(text);
  items.append(item);
  // The append only makes room; the shift then frees the front. Adding C to A, B goes from A, B, C
  // to A, A, B and finally C, A, B.
  for (int i = items.total - 1; i > 0; i--)
    items.values[i] = items.values[i - 1];
  items.values[0] = item;
  int written = 0;
  // Entries beyond RECENT_MAX_ITEMS stay in memory but are not written.
  for (int i = 0; i < items.total && i < RECENT_MAX_ITEMS; i++) {
    char key[1024];
    recent_key(key, sizeof(key), prefix, type, i);
    defaults->update(key, items.values[i]->get_text());
    written++;
  }
  return written;
}
