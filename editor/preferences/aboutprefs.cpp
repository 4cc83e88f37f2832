/*
 * Draws the About page in one pass when create_objects runs. Three static functions build the
 * texts from constants, the compiler's build stamp and the version numbers the media libraries
 * report. The layout starts at the theme's position for options and is measured in font heights,
 * with the picture's width deciding how much room the title has.
 */
#include "editor/preferences/aboutprefs.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "mpegstream/libpgst.h"
#include "movcore/quicktime.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

const char *const credits =
    "The Vizavuv developers\n"
    "and everyone who reported a fault.";

const char *const licence =
    "This program is free software; you can redistribute it and/or modify it\n"
    "under the terms of the GNU General Public License as published by the "
    "Free\n"
    "Software Foundation; either version 2 of the License, or (at your "
    "option)\n"
    "any later version.\n";

}  // namespace

AboutPrefs::AboutPrefs(MWindow *mwindow, PreferencesWindow *pwindow)
    : PreferencesDialog(mwindow, pwindow) {}

// The picture stays null when the theme has no image for this page, and deleting null does
// nothing.
AboutPrefs::~AboutPrefs() { delete picture; }

std::string AboutPrefs::title_text() {
  char text[256];
  snprintf(text, sizeof(text), "%s %s %s", _("Vizavuv"), "1.0",
           "(a Morvane mockup with some experiments)");
  return text;
}

// The moment of the build in the date command's form, as "Mon Dec 28
// 13:05:09 UTC 2026"; the compiler gives it as "Dec 28 2026" and
// "13:05:09".
std::string AboutPrefs::build_date() {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Three letters and the terminator; the %3s below keeps to that size.
  char month[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  sscanf(__DATE__, "%3s %d %d", month, &day, &year);
  sscanf(__TIME__, "%d:%d:%d", &hour, &minute, &second);
  // Each name takes three letters, so the offset divided by three is the month counted from zero:
  // "Dec" is found at 33 and gives 11.
  const char *found = strstr(months, month);
  struct tm when = {};
  // struct tm counts years from 1900, so 2026 is stored as 126.
  when.tm_year = year - 1900;
  when.tm_mon = found ? (int)(found - months) / 3 : 0;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies.
  when.tm_isdst = -1;
  // Called for its side effect: it fills in the weekday that %a prints. Without it the weekday
  // would stay 0, a Sunday.
  mktime(&when);
  char text[64];
  strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Z %Y", &when);
  return std::string(_("\nBuild date: ")) + text;
}

std::string AboutPrefs::versions_text() {
  char text[256];
  snprintf(text, sizeof(text), _("Movcore version %d.%d.%d (%s)\nLibpgst version %d.%d.%d\n"),
           quicktime_major(), quicktime_minor(), quicktime_release(), "Internal ffmpeg",
           pgst_major(), pgst_minor(), pgst_release());
  return text;
}

int AboutPrefs::create_objects() {
  Theme *theme = mwindow->theme;
  int x = theme->preferencesoptions_x, y = theme->preferencesoptions_y;
  int large = get_text_height(LARGEFONT), medium = get_text_height(MEDIUMFONT);
  // The picture goes first, so that no text is hidden under it.
  int text_w = get_w() - x - 10;
  if (theme->about_bg) {
    picture = new GX_Pixmap(this, theme->about_bg, PIXMAP_ALPHA);
    int picture_x = get_w() - picture->get_w() - 10;
    draw_pixmap(picture, picture_x, theme->preferencesoptions_y);
    text_w = picture_x - x - 10;
  }
  set_color(get_resources()->default_text_color);

  // The title line is broken where it would reach the picture; the blocks
  // below it move down by the rows it gained.
  set_font(LARGEFONT);
  std::string title = GX_Title::wrap(this, LARGEFONT, title_text().c_str(), text_w);
  // Draws the wrapped title row by row. y moves only between rows, so a title of one row leaves
  // the blocks below in place and one of two rows lowers them by one large line.
  for (size_t begin = 0;;) {
    size_t end = title.find('\n', begin);
    // The length is passed because a row ends at a newline inside the string, not at a terminator.
    draw_text(x, y + large, title.c_str() + begin,
              (int)((end == std::string::npos ? title.size() : end) - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
    y += large;
  }
  set_font(MEDIUMFONT);
  // With a large height of 20 and a medium one of 14, the build date goes to y + 40, the versions
  // to y + 96 and the credits heading to y + 138.
  draw_text(x, y + 2 * large, build_date().c_str());
  draw_text(x, y + 2 * large + 4 * medium, versions_text().c_str());
  set_font(LARGEFONT);
  draw_text(x, y + 2 * large + 7 * medium, "Credits:");
  set_font(MEDIUMFONT);
  draw_text(x, y + 3 * large + 7 * medium, credits);
  set_font(LARGEFONT);
  // Measured from the bottom edge, so extra title rows do not move the licence.
  draw_text(x, get_h() - 135, "License:");
  set_font(MEDIUMFONT);
  draw_text(x, get_h() - 135 + large, licence);

  flash();
  flush();
  return 0;
}
