// The sample format chooser of audio settings: a text box showing the
// format and a menu of the linear depths and whichever other formats the
// caller's codec can write. Choosing one stores its number (Asset::bits)
// in the caller's variable.
#ifndef EDITOR_FILEGUI_BITSPOPUP_H
#define EDITOR_FILEGUI_BITSPOPUP_H

#include "base/arraylist.h"
#include "toolkit/gxcompositetextbox.h"

class BitsPopup;
class GX_ListBoxItem;
class GX_WindowBase;

class BitsPopupMenu : public GX_PopupTextBox {
 public:
  BitsPopupMenu(BitsPopup *popup, GX_WindowBase *parent_window, int x, int y);
  int handle_event() override;

  BitsPopup *popup;
};

class BitsPopup {
 public:
  BitsPopup(GX_WindowBase *parent_window, int x, int y, int *output, int use_ima4, int use_ulaw,
            int use_adpcm, int use_float, int use_32linear);
  ~BitsPopup();

  int create_objects();
  // Shows the format in the output variable.
  void update();
  int get_w();
  int get_h();
  int reposition_window(int x, int y);

  // The formats offered, in menu order.
  ArrayList<int> offered;
  ArrayList<GX_ListBoxItem *> items;
  GX_WindowBase *parent_window;
  int x, y;
  int *output;
  BitsPopupMenu *menu;
};

#endif
