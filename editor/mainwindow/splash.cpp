#include "editor/mainwindow/splash.h"

#include <libintl.h>

#include <mutex>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/themeimages.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

SplashGUI::SplashGUI(VFrame *bg, int x, int y)
    : GX_Window(_("Vizavuv: Loading"), x, y, bg->get_w(), bg->get_h(), -1, -1,
                0, 0, 1, -1, "", 0),
      bg(bg),
      progress_bar(nullptr),
      operation(nullptr) {}

SplashGUI::~SplashGUI() {}

void SplashGUI::create_objects() {
  lock_window("SplashGUI::create_objects");
  draw_vframe(bg, 0, 0);
  flash();
  show_window();
  int bar_h = get_resources()->progress_images[0]->get_h();
  int bar_y = get_h() - bar_h - 5;
  add_subwindow(progress_bar = new GX_ProgressBar(5, bar_y, get_w() - 10, 0));
  const char *text = _("Loading...");
  int title_h = GX_Title::calculate_h(this, text, MEDIUMFONT);
  add_subwindow(operation = new GX_Title(5, bar_y - 5 - title_h, text));
  flush();
  unlock_window();
}

unsigned char *SplashGUI::splash_png() {
  static std::vector<unsigned char> blob;
  static std::once_flag made;
  std::call_once(made, [] {
    const int w = 440, h = 200;
    VFrame frame(0, w, h, GX_RGB888, -1);
    // Olive bands brightening towards the top, with a darker rule where
    // the text and the progress bar sit.
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        unsigned char *p = frame.get_rows()[y] + x * 3;
        int shade = 0x40 * y / h;
        bool band = (y / 12) % 2 == 0 && y < h - 60;
        p[0] = 0xc8 - shade - (band ? 8 : 0);
        p[1] = 0xc8 - shade - (band ? 8 : 0);
        p[2] = 0x98 - shade / 2 - (band ? 8 : 0);
        if (y == h - 58) p[0] = p[1] = p[2] = 0x50;
      }
    }
    blob = encode_png_blob(&frame);
  });
  return blob.data();
}
