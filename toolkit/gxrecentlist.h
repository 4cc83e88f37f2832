// A drop-down of recently used entries for a text box, kept in the
// defaults under "RECENT_<prefix>_<type>_<n>" for n from 0 to 9, most
// recent first.
#ifndef TOOLKIT_GXRECENTLIST_H
#define TOOLKIT_GXRECENTLIST_H

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"

class GX_Hash;
class GX_TextBox;

#define RECENT_MAX_ITEMS 10

class GX_RecentList : public GX_ListBox {
 public:
  // Without a text box: for storing and loading entries only.
  GX_RecentList(const char *type, GX_Hash *defaults);
  // Right of TEXTBOX, its list as wide as the box and 100 high.
  GX_RecentList(const char *type, GX_Hash *defaults, GX_TextBox *textbox);
  GX_RecentList(const char *type, GX_Hash *defaults, GX_TextBox *textbox,
                int entries, int x, int y, int w, int h);
  virtual ~GX_RecentList();

  int handle_event() override;
  // The entries stored under PREFIX (null: "ANY"); returns their number.
  int load_items(const char *prefix);
  // TEXT becomes the first entry, without a second copy; returns the
  // number of entries written.
  int add_item(const char *prefix, const char *text);

  ArrayList<GX_ListBoxItem *> items;
  GX_TextBox *textbox;
  const char *type;
  GX_Hash *defaults;
};

#endif
