/*
 * Turns a time in seconds into text in the project's time format and shows it as a title.
 */
#include "editor/mainwindow/mainclock.h"

#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxwindowbase.h"

MainClock::MainClock(MWindow *mwindow, int x, int y, int w)
    : GX_Title(x, y, "", CLOCKFONT, 0, 0, w), mwindow(mwindow) {}

void MainClock::text(MWindow *mwindow, double position, double offset,
                     char *string) {
  // Read at each call, so a changed format shows at the next update.
  EDLSession *session = mwindow->edl->session;
  Units::totext(string, position + offset, session->time_format,
                (int)session->sample_rate, (float)session->frame_rate,
                session->frames_per_foot);
}

void MainClock::update(double position) {
  char string[1024];
  text(mwindow, position, frame_offset, string);
  // Qualified, since the update taking a double hides the base's.
  GX_Title::update(string);
}
