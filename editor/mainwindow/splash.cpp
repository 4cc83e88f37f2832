#include "editor/mainwindow/splash.h"

#include <libintl.h>

#include "base/vframe.h"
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

unsigned char *SplashGUI::splash_png() { return vz_picture_splash; }
