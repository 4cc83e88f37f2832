/*
 * Builds the row of editing buttons shared by several windows and carries out what they do. The
 * flags given to EditPanel choose the buttons, which are placed from left to right with x1 as the
 * running position. A click or a key reaches a button's handler, which calls the panel or the main
 * controller directly. Locking depends on is_mwindow: in the main window the caller already holds
 * its lock, while other windows must take it around calls that need it. The buttons keep pointers
 * to the panel, so it must outlive their use.
 */
#include "editor/mainwindow/editpanel.h"

#include <libintl.h>
#include <stdio.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/manualgoto.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/playtransport.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

EditPanelButton::EditPanelButton(MWindow *mwindow, EditPanel *panel, int x,
                                 int y, VFrame **data, const char *tooltip)
    : GX_Button(x, y, data), mwindow(mwindow), panel(panel) {
  // Shared by the push buttons of the panel, which differ in their images, tooltip and handlers.
  set_tooltip(tooltip);
}

// ---- Toggles ----

ArrowButton::ArrowButton(MWindow *mwindow, EditPanel *panel, int x, int y)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("arrow"),
                mwindow->edl->session->editing_mode == 0),
      mwindow(mwindow),
      panel(panel) {
  set_tooltip(_("Drag and drop editing mode"));
}

int ArrowButton::handle_event() {
  // The arrow and the I-beam act as a pair of which one is on. Setting this one to 1 keeps a
  // second click from switching it off.
  update(1);
  // Updates the picture alone; the mode itself is changed by the call below.
  if (panel->ibeam) panel->ibeam->update(0);
  mwindow->set_editing_mode(0);
  return 1;
}

IBeamButton::IBeamButton(MWindow *mwindow, EditPanel *panel, int x, int y)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("ibeam"),
                mwindow->edl->session->editing_mode == 1),
      mwindow(mwindow),
      panel(panel) {
  set_tooltip(_("Cut and paste editing mode"));
}

int IBeamButton::handle_event() {
  // Mirrors ArrowButton: this toggle is forced on, the other off, and the mode becomes 1.
  update(1);
  if (panel->arrow) panel->arrow->update(0);
  mwindow->set_editing_mode(1);
  return 1;
}

KeyFrameButton::KeyFrameButton(MWindow *mwindow, int x, int y)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("autokeyframe"),
                mwindow->edl->session->auto_keyframes),
      mwindow(mwindow) {
  set_tooltip(_("Generate keyframes while tweeking"));
}

int KeyFrameButton::handle_event() {
  // The toggle has already flipped when the event arrives, so its value is the new setting.
  mwindow->set_auto_keyframes(get_value());
  return 1;
}

LockLabelsButton::LockLabelsButton(MWindow *mwindow, int x, int y)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("locklabels"),
                mwindow->edl->session->labels_follow_edits),
      mwindow(mwindow) {
  set_tooltip(_("Lock labels from moving"));
}

int LockLabelsButton::handle_event() {
  // As with the keyframe toggle, the value read here is the state after the click.
  mwindow->set_labels_follow_edits(get_value());
  return 1;
}

// ---- Buttons ----

namespace {

// The key a button answers: a character, or a toolkit key with modifiers.
bool plain_key(GX_WindowBase *window, int key) {
  // Case matters, since shift changes the character: "z" undoes and "Z" redoes. Ctrl and alt are
  // not looked at, so a handler that cares must test them itself.
  return window->get_keypress() == key;
}

// The label jumps and cut and paste from another window take the main
// window's lock around the controller's call.
struct MainLock {
  // In the main window's own panel nothing is locked, because the event handler is already running
  // under that lock. The location is passed on to name the place that took the lock.
  MainLock(EditPanel *panel, const char *location) : panel(panel) {
    if (!panel->is_mwindow && panel->mwindow->gui)
      panel->mwindow->gui->lock_window(location);
  }
  ~MainLock() {
    // Tests the same condition as the constructor, so is_mwindow and gui must not change while the
    // object lives, or locks and unlocks would no longer pair up.
    if (!panel->is_mwindow && panel->mwindow->gui)
      panel->mwindow->gui->unlock_window();
  }
  EditPanel *panel;
};

}  // namespace

// Defines the constructor of a button whose images are looked up in the theme by name. Splice and
// overwrite use image arrays the theme keeps as members, and manual goto has a member to build, so
// those three are written out by hand.
#define EDIT_BUTTON(Class, images, tooltip)                      \
  Class::Class(MWindow *mwindow, EditPanel *panel, int x, int y) \
      : EditPanelButton(mwindow, panel, x, y,                    \
                        mwindow->theme->get_image_set(images), _(tooltip)) {}

EDIT_BUTTON(EditInPoint, "inbutton", "In point ( [ )")
int EditInPoint::handle_event() {
  panel->set_inpoint();
  return 1;
}
int EditInPoint::keypress_event() {
  // Returning 0 says that the key was not used here; 1 says it was handled.
  if (!plain_key(this, '[')) return 0;
  panel->set_inpoint();
  return 1;
}

EDIT_BUTTON(EditOutPoint, "outbutton", "Out point ( ] )")
int EditOutPoint::handle_event() {
  panel->set_outpoint();
  return 1;
}
int EditOutPoint::keypress_event() {
  if (!plain_key(this, ']')) return 0;
  panel->set_outpoint();
  return 1;
}

EditSplice::EditSplice(MWindow *mwindow, EditPanel *panel, int x, int y)
    : EditPanelButton(mwindow, panel, x, y, mwindow->theme->splice_data,
                      _("Splice ( v )")) {}
int EditSplice::handle_event() {
  panel->splice_selection();
  return 1;
}
int EditSplice::keypress_event() {
  // EditPaste answers the same key, so a caller choosing both buttons for one panel has to bear in
  // mind that they share it.
  return plain_key(this, 'v') ? handle_event() : 0;
}

EditOverwrite::EditOverwrite(MWindow *mwindow, EditPanel *panel, int x, int y)
    : EditPanelButton(mwindow, panel, x, y, mwindow->theme->overwrite_data,
                      _("Overwrite ( b )")) {}
int EditOverwrite::handle_event() {
  panel->overwrite_selection();
  return 1;
}
int EditOverwrite::keypress_event() {
  return plain_key(this, 'b') ? handle_event() : 0;
}

EDIT_BUTTON(EditToClip, "toclip", "To clip ( i )")
int EditToClip::handle_event() {
  panel->to_clip();
  return 1;
}
int EditToClip::keypress_event() {
  return plain_key(this, 'i') ? handle_event() : 0;
}

EDIT_BUTTON(EditCut, "cut", "Cut ( x )")
int EditCut::handle_event() {
  // Held until the function returns, so the whole cut runs under the main window's lock.
  MainLock lock(panel, "EditCut::handle_event");
  mwindow->cut();
  return 1;
}
int EditCut::keypress_event() {
  return plain_key(this, 'x') ? handle_event() : 0;
}

EDIT_BUTTON(EditCopy, "copy", "Copy ( c )")
int EditCopy::handle_event() {
  panel->copy_selection();
  return 1;
}
int EditCopy::keypress_event() {
  return plain_key(this, 'c') ? handle_event() : 0;
}

EDIT_BUTTON(EditPaste, "paste", "Paste ( v )")
int EditPaste::handle_event() {
  // Pasting changes the project as cutting does and takes the lock in the same way.
  MainLock lock(panel, "EditPaste::handle_event");
  mwindow->paste();
  return 1;
}
int EditPaste::keypress_event() {
  return plain_key(this, 'v') ? handle_event() : 0;
}

EDIT_BUTTON(EditLabelbutton, "labelbutton",
            "Toggle label at current position ( l )")
int EditLabelbutton::handle_event() {
  panel->toggle_label();
  return 1;
}
int EditLabelbutton::keypress_event() {
  return plain_key(this, 'l') ? handle_event() : 0;
}

EDIT_BUTTON(EditPrevLabel, "prevlabel", "Previous label ( ctrl <- )")
int EditPrevLabel::handle_event() {
  panel->prev_label();
  return 1;
}
int EditPrevLabel::keypress_event() {
  // Without ctrl the arrow key is not consumed and remains free for other uses in the window.
  return get_keypress() == LEFT && ctrl_down() ? handle_event() : 0;
}

EDIT_BUTTON(EditNextLabel, "nextlabel", "Next label ( ctrl -> )")
int EditNextLabel::handle_event() {
  panel->next_label();
  return 1;
}
int EditNextLabel::keypress_event() {
  return get_keypress() == RIGHT && ctrl_down() ? handle_event() : 0;
}

EDIT_BUTTON(EditFit, "fit", "Fit selection to display ( f )")
int EditFit::handle_event() {
  mwindow->fit_selection();
  return 1;
}
int EditFit::keypress_event() {
  // Alt is excluded because alt and f together belong to EditFitAutos; the two tests never both
  // accept one key press.
  return plain_key(this, 'f') && !alt_down() ? handle_event() : 0;
}

EDIT_BUTTON(EditFitAutos, "fitautos", "Fit all autos to display ( Alt + f )")
int EditFitAutos::handle_event() {
  // A click fits all groups; the narrower fit can be reached only from the keyboard.
  mwindow->fit_autos(1);
  return 1;
}
int EditFitAutos::keypress_event() {
  if (!plain_key(this, 'f') || !alt_down()) return 0;
  // Ctrl narrows the fit to the group the zoom bar shows.
  mwindow->fit_autos(ctrl_down() ? 0 : 1);
  return 1;
}

EDIT_BUTTON(EditUndo, "undo", "Undo ( z )")
int EditUndo::handle_event() {
  // Passes on the window that holds the panel, since undo can be started from windows other than
  // the main one.
  mwindow->undo_entry(panel->subwindow);
  return 1;
}
int EditUndo::keypress_event() {
  return plain_key(this, 'z') ? handle_event() : 0;
}

EDIT_BUTTON(EditRedo, "redo", "Redo ( shift Z )")
int EditRedo::handle_event() {
  mwindow->redo_entry(panel->subwindow);
  return 1;
}
int EditRedo::keypress_event() {
  // The upper-case letter already implies shift, so no modifier is tested.
  return plain_key(this, 'Z') ? handle_event() : 0;
}

#undef EDIT_BUTTON

EditManualGoto::EditManualGoto(MWindow *mwindow, EditPanel *panel, int x, int y)
    : EditPanelButton(mwindow, panel, x, y,
                      mwindow->theme->get_image_set("goto"),
                      _("Manual goto ( g )")),
      mangoto(new ManualGoto(mwindow, panel->subwindow)) {}

// The button made this object in its constructor and is its sole owner here.
EditManualGoto::~EditManualGoto() { delete mangoto; }

int EditManualGoto::handle_event() {
  // The button keeps one ManualGoto for its whole life and asks it to open on each click.
  mangoto->open_window();
  return 1;
}

int EditManualGoto::keypress_event() {
  return plain_key(this, 'g') ? handle_event() : 0;
}

// ---- The panel ----

EditPanel::EditPanel(MWindow *mwindow, GX_WindowBase *subwindow, int x, int y,
                     int editing_mode, int use_editing_mode, int use_keyframe,
                     int use_splice, int use_overwrite, int use_lift,
                     int use_extract, int use_copy, int use_paste, int use_undo,
                     int use_fit, int use_locklabels, int use_labels,
                     int use_toclip, int use_meters, int is_mwindow,
                     int use_cut)
    : mwindow(mwindow),
      subwindow(subwindow),
      x(x),
      y(y),
      x1(x),
      editing_mode(editing_mode),
      use_editing_mode(use_editing_mode),
      use_keyframe(use_keyframe),
      use_splice(use_splice),
      use_overwrite(use_overwrite),
      use_lift(use_lift),
      use_extract(use_extract),
      use_copy(use_copy),
      use_paste(use_paste),
      use_undo(use_undo),
      use_fit(use_fit),
      use_locklabels(use_locklabels),
      use_labels(use_labels),
      use_toclip(use_toclip),
      use_meters(use_meters),
      is_mwindow(is_mwindow),
      use_cut(use_cut) {}

// The buttons belong to the parent window, which deletes them.
EditPanel::~EditPanel() {}

// Creates the chosen buttons in the order they appear. Call it once, with the theme loaded and, if
// the meter toggle is wanted, with meters already set.
int EditPanel::create_objects() {
  x1 = x;
  // Adds a widget to the window, moves x1 past it and returns it with its own type, so it can be
  // stored in a typed member. From x 10, three buttons 30 wide land at 10, 40 and 70 and leave x1
  // at 100.
  auto add = [&](auto *widget) {
    subwindow->add_subwindow(widget);
    x1 += widget->get_w();
    return widget;
  };
  int margin = mwindow->theme->toggle_margin;
  if (use_editing_mode) {
    arrow = add(new ArrowButton(mwindow, this, x1, y));
    ibeam = add(new IBeamButton(mwindow, this, x1, y));
    // A gap sets the mode toggles apart from what follows. The same gap is added in layout, and
    // the two must agree.
    x1 += margin;
  }
  if (use_keyframe) keyframe = add(new KeyFrameButton(mwindow, x1, y));
  if (use_locklabels) locklabels = add(new LockLabelsButton(mwindow, x1, y));
  // One gap follows the pair, whether one or both toggles are present.
  if (use_keyframe || use_locklabels) x1 += margin;

  // The in and out points, like manual goto at the end, are made whatever the flags say.
  inpoint = add(new EditInPoint(mwindow, this, x1, y));
  outpoint = add(new EditOutPoint(mwindow, this, x1, y));
  if (use_splice) splice = add(new EditSplice(mwindow, this, x1, y));
  if (use_overwrite) overwrite = add(new EditOverwrite(mwindow, this, x1, y));
  // Lift and extract are accepted for the callers' sake; there are no
  // such buttons.
  if (use_toclip) clip = add(new EditToClip(mwindow, this, x1, y));
  if (use_cut) cut = add(new EditCut(mwindow, this, x1, y));
  if (use_copy) copy = add(new EditCopy(mwindow, this, x1, y));
  if (use_paste) paste = add(new EditPaste(mwindow, this, x1, y));
  if (use_meters) {
    // A missing meter panel is not fatal: the toggle is left out, a message is printed and the
    // later buttons close up.
    if (meters)
      meters_toggle = add(new MeterShow(mwindow, meters, x1, y));
    else
      printf("EditPanel::create_objects: meter_panel == 0\n");
  }
  if (use_labels) {
    labelbutton = add(new EditLabelbutton(mwindow, this, x1, y));
    prevlabel = add(new EditPrevLabel(mwindow, this, x1, y));
    nextlabel = add(new EditNextLabel(mwindow, this, x1, y));
  }
  if (use_fit) {
    fit = add(new EditFit(mwindow, this, x1, y));
    fit_autos = add(new EditFitAutos(mwindow, this, x1, y));
  }
  if (use_undo) {
    undo = add(new EditUndo(mwindow, this, x1, y));
    redo = add(new EditRedo(mwindow, this, x1, y));
  }
  mangoto = add(new EditManualGoto(mwindow, this, x1, y));
  return 0;
}

// Places existing buttons again from a new origin. It repeats the order and gaps of
// create_objects, so a button added there needs an entry at the matching place here, or it will
// stay behind when the window is resized.
void EditPanel::layout(int x, int y) {
  x1 = x;
  auto place = [&](GX_WindowBase *widget) {
    // Buttons the flags left out are null and take no room.
    if (!widget) return;
    widget->reposition_window(x1, y);
    x1 += widget->get_w();
  };
  int margin = mwindow->theme->toggle_margin;
  place(arrow);
  place(ibeam);
  // Tests the widgets instead of the flags, with the same outcome, as both come from the same
  // choice.
  if (arrow || ibeam) x1 += margin;
  place(keyframe);
  place(locklabels);
  if (keyframe || locklabels) x1 += margin;
  // The remaining buttons follow each other without gaps, so a plain list in display order is
  // enough.
  GX_WindowBase *rest[] = {
      inpoint, outpoint,  splice,        overwrite,   clip,      cut,
      copy,    paste,     meters_toggle, labelbutton, prevlabel, nextlabel,
      fit,     fit_autos, undo,          redo,        mangoto};
  for (GX_WindowBase *widget : rest) place(widget);
}

void EditPanel::reposition_buttons(int x, int y) {
  // The origin has to be stored along with the move, because get_w measures from it.
  this->x = x;
  this->y = y;
  layout(x, y);
}

// Width taken by the row, known once the buttons have been created or laid out; before that x1
// equals x and the result is 0. In the example of three buttons from x 10 it is 100 - 10 = 90.
int EditPanel::get_w() { return x1 - x; }

// Brings the toggles in line with the session after a setting was changed elsewhere, for example
// in another window's panel. It only redraws them and calls none of their handlers.
void EditPanel::update() {
  EDLSession *session = mwindow->edl->session;
  if (arrow) arrow->update(session->editing_mode == 0);
  if (ibeam) ibeam->update(session->editing_mode == 1);
  if (keyframe) keyframe->update(session->auto_keyframes);
  if (locklabels) locklabels->update(session->labels_follow_edits);
  subwindow->flush();
}

void EditPanel::copy_selection() { mwindow->copy(); }
void EditPanel::splice_selection() {}
void EditPanel::overwrite_selection() {}
void EditPanel::set_inpoint() { mwindow->set_inpoint(1); }
void EditPanel::set_outpoint() { mwindow->set_outpoint(1); }
void EditPanel::clear_inpoint() { mwindow->delete_inpoint(); }
void EditPanel::clear_outpoint() { mwindow->delete_outpoint(); }
void EditPanel::to_clip() { mwindow->to_clip(); }
// Tells the controller whether the request came from the main window's panel.
void EditPanel::toggle_label() { mwindow->toggle_label(is_mwindow); }

namespace {

// Stops the compositor's playback with every window lock released, since
// stopping waits for the tracking thread, which locks the windows; then
// takes the locks again and moves to the label.
void label_jump(EditPanel *panel, int next, const char *location1,
                const char *location2) {
  MWindow *mwindow = panel->mwindow;
  // Read before any lock is released, so that it reflects the key press that started the jump.
  int shift_down = panel->subwindow->shift_down();
  // Releases the one lock the caller holds: the main window's for its own panel, otherwise that of
  // the panel's window.
  if (panel->is_mwindow)
    mwindow->gui->unlock_window();
  else
    panel->subwindow->unlock_window();
  MWindowGUI *gui = mwindow->gui;
  // Parts of the main window may not be there; then there is no transport to stop and the jump
  // goes ahead.
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->handle_transport(TRANSPORT_STOP, 1, 0, 0);
  // The panel's window is locked before the main one, the same order as when MainLock is used from
  // a handler. Taking them the other way round could deadlock with such a handler.
  if (!panel->is_mwindow) panel->subwindow->lock_window(location1);
  mwindow->gui->lock_window(location2);
  if (next)
    mwindow->next_label(shift_down);
  else
    mwindow->prev_label(shift_down);
  // The main window's own panel returns with the lock its caller holds.
  if (!panel->is_mwindow) mwindow->gui->unlock_window();
}

}  // namespace

// Must be called with the lock of the panel's window held, since label_jump starts by releasing
// it. The same lock is held again on return, but other threads may have run in between.
void EditPanel::prev_label() {
  label_jump(this, 0, "EditPanel::prev_label 1", "EditPanel::prev_label 2");
}

// Differs from prev_label in the direction flag and in the names given to the locks.
void EditPanel::next_label() {
  label_jump(this, 1, "EditPanel::next_label 1", "EditPanel::next_label 2");
}
