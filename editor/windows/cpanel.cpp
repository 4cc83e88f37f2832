/*
 * Builds a column of nine toggles and keeps them in step with the session. A click goes to
 * CPanelToggle::handle_event(), which hands an operation to the compositor window or stores a flag
 * in the session. In the other direction, set_operation() reads the session back into the toggles
 * through entry_value().
 */
#include "editor/windows/cpanel.h"

#include <libintl.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/cwindowtool.h"

#define _(text) gettext(text)

namespace {

struct PanelEntry {
  const char *images;
  const char *tooltip;
};

// The order matters: an entry's position is the number compared with the session's
// cwindow_operation, and 7 and 8 are tested by number for the two flags.
const PanelEntry entries[CPANEL_OPERATIONS] = {
    {"protect", "Protect video from changes"},
    {"magnify", "Zoom view"},
    {"mask", "Edit mask"},
    {"camera", "Adjust camera automation"},
    {"projector", "Adjust projector automation"},
    {"crop", "Crop a layer or output"},
    {"eyedrop", "Get color"},
    {"tool", "Show tool info"},
    {"titlesafe", "Show safe regions"},
};

// Entries 0 to 6 exclude one another: with cwindow_operation at 2, entry 2 gives 1 and the other
// six give 0. Entries 7 and 8 show flags of their own, whatever the operation is.
int entry_value(MWindow *mwindow, int index) {
  EDLSession *session = mwindow->edl->session;
  if (index == 7) return session->tool_window;
  if (index == 8) return session->safe_regions;
  return session->cwindow_operation == index;
}

}  // namespace

CPanelToggle::CPanelToggle(MWindow *mwindow, CPanel *panel, int index, int x, int y, int value)
    : GX_Toggle(x, y, mwindow->theme->get_image_set(entries[index].images), value, "", 0,
                MEDIUMFONT, -1),
      mwindow(mwindow),
      panel(panel),
      index(index) {
  set_tooltip(_(entries[index].tooltip));
}

int CPanelToggle::handle_event() {
  EDLSession *session = mwindow->edl->session;
  // The toggle's own value isn't used here: a click on an operation selects it, even when the
  // click turned the toggle off.
  if (index < 7) {
    panel->gui->set_operation(index);
  } else if (index == 7) {
    session->tool_window = get_value();
    if (panel->gui->tool_panel) panel->gui->tool_panel->update_show_window();
  } else {
    session->safe_regions = get_value();
    panel->gui->canvas->draw_refresh();
  }
  return 1;
}

CPanel::CPanel(MWindow *mwindow, CWindowGUI *gui, int x, int y, int w, int h)
    : mwindow(mwindow), gui(gui), x(x), y(y), w(w), h(h) {}

// Each toggle goes below the one before by that toggle's own height, so the images may differ in
// size.
void CPanel::create_objects() {
  int y1 = y;
  for (int i = 0; i < CPANEL_OPERATIONS; i++) {
    gui->add_subwindow(operation[i] =
                           new CPanelToggle(mwindow, this, i, x, y1, entry_value(mwindow, i)));
    y1 += operation[i]->get_h();
  }
}

// Needs create_objects() to have run, since the toggles are used without a test.
void CPanel::reposition_buttons(int x, int y) {
  this->x = x;
  this->y = y;
  int y1 = y;
  for (int i = 0; i < CPANEL_OPERATIONS; i++) {
    operation[i]->reposition_window(x, y1);
    y1 += operation[i]->get_h();
  }
}

// The values come from the session, so it must hold the new operation before this is called.
// Toggles not yet made are passed over.
void CPanel::set_operation(int operation) {
  for (int i = 0; i < CPANEL_OPERATIONS; i++)
    if (this->operation[i]) this->operation[i]->update(entry_value(mwindow, i));
}
