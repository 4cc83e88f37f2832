/*
 * Builds the render dialog, whose widgets work directly on the Render's fields and the Asset given
 * to it. Range choices and loaded profiles pass through RenderWindow, which changes the Render
 * first and then brings the widgets in line. Profiles live in the defaults table under keys that
 * start with RENDER_ and a slot number, and RenderProfile's list mirrors the slots in use. The
 * widgets do not exist until create_objects has run, so code that can be reached earlier tests
 * their pointers.
 */
#include "editor/render/renderwindow.h"

#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/filegui/formattools.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/render/render.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

#define WIDTH 410
#define HEIGHT 455

RenderRangeProject::RenderRangeProject(RenderWindow *rwindow, int value, int x,
                                       int y)
    : GX_Radial(x, y, value, "Project"), rwindow(rwindow) {}
// The radials do not know one another. Each hands its range to update_range_type, which sets all
// three, so that choosing one clears the others.
int RenderRangeProject::handle_event() {
  rwindow->update_range_type(RANGE_WHOLE_PROJECT);
  return 1;
}

RenderRangeSelection::RenderRangeSelection(RenderWindow *rwindow, int value,
                                           int x, int y)
    : GX_Radial(x, y, value, "Selection"), rwindow(rwindow) {}
int RenderRangeSelection::handle_event() {
  rwindow->update_range_type(RANGE_SELECTED);
  return 1;
}

RenderRangeInOut::RenderRangeInOut(RenderWindow *rwindow, int value, int x,
                                   int y)
    : GX_Radial(x, y, value, "In/Out Points"), rwindow(rwindow) {}
int RenderRangeInOut::handle_event() {
  rwindow->update_range_type(RANGE_IN_OUT_POINTS);
  return 1;
}

// The value is the profile's slot number, not its place in the list; the two differ once a profile
// has been deleted.
RenderProfileItem::RenderProfileItem(const char *text, int value)
    : GX_ListBoxItem(text), value(value) {}

RenderProfileListBox::RenderProfileListBox(RenderProfile *profile, int x, int y)
    : GX_ListBox(x, y, 200, 150, LISTBOX_TEXT, &profile->profiles, nullptr,
                 nullptr, 1, 0, 1),
      profile(profile) {}

int RenderProfileListBox::handle_event() {
  RenderProfileItem *item = (RenderProfileItem *)get_selection(0, 0);
  if (item) {
    // The save and delete buttons take the name from the text box, so after this they act on the
    // chosen profile.
    profile->textbox->update(item->get_text());
    if (profile->rwindow) profile->rwindow->load_profile(item->value);
  }
  return 1;
}

SaveRenderProfileButton::SaveRenderProfileButton(RenderProfile *profile, int x,
                                                 int y)
    : GX_GenericButton(x, y, "Save profile"), profile(profile) {}

int SaveRenderProfileButton::handle_event() {
  // Copied while the dialog is still locked, since the text box must not be read once the lock is
  // let go.
  std::string name = profile->typed_name();
  // The error box of a full list runs its own loop: the dialog's lock is
  // let go meanwhile.
  profile->rwindow->unlock_window();
  profile->save_profile(name.c_str());
  profile->rwindow->lock_window("SaveRenderProfileButton::handle_event");
  if (profile->listbox)
    profile->listbox->update(&profile->profiles, nullptr, nullptr, 1, 0, 0, -1,
                             1, 1);
  return 1;
}

DeleteRenderProfileButton::DeleteRenderProfileButton(RenderProfile *profile,
                                                     int x, int y)
    : GX_GenericButton(x, y, "Delete profile"), profile(profile) {}

int DeleteRenderProfileButton::handle_event() {
  // A result of 0 means a profile was removed. For an unknown name the list and the typed text
  // stay as they are.
  if (!profile->delete_profile(profile->typed_name().c_str())) {
    if (profile->listbox)
      profile->listbox->update(&profile->profiles, nullptr, nullptr, 1, 0, 0,
                               -1, 1, 1);
    profile->textbox->update("");
  }
  return 1;
}

RenderProfile::RenderProfile(MWindow *mwindow, RenderWindow *rwindow,
                             Render *render, Asset *asset, int x, int y)
    : mwindow(mwindow),
      rwindow(rwindow),
      render(render),
      asset(asset),
      x(x),
      y(y),
      title(nullptr),
      textbox(nullptr),
      listbox(nullptr),
      save_button(nullptr),
      delete_button(nullptr) {
  GX_Hash *defaults = render->get_defaults();
  // Without a defaults table the list just stays empty.
  if (!defaults) return;
  for (int slot = 1; slot <= RENDER_PROFILE_SLOTS; slot++) {
    // The table copies up to a whole value; a profile keeps 99 characters.
    char key[64], name[GX_HASH_VALUE_SIZE] = "";
    snprintf(key, sizeof(key), "RENDER_%i_PROFILE_NAME", slot);
    defaults->get(key, name);
    name[RENDER_PROFILE_NAME_SIZE - 1] = 0;
    // An empty name marks a free slot, which is also how delete_profile leaves one. Going through
    // the slots in order lists the stored profiles by slot number.
    if (name[0]) profiles.append(new RenderProfileItem(name, slot));
  }
}

// The items are made with new in the constructor and in save_profile, and belong to this list.
RenderProfile::~RenderProfile() { profiles.remove_all_objects(); }

void RenderProfile::create_objects() {
  GX_WindowBase *window = rwindow;
  window->add_subwindow(title = new GX_Title(x, y, "Render profile:"));
  window->add_subwindow(textbox = new GX_TextBox(x, y + 25, 200, 1, ""));
  // The positions are chained through the widths of the widgets made before, so the text box must
  // exist before the list, and the list before the buttons.
  int list_x = x + textbox->get_w();
  window->add_subwindow(listbox =
                            new RenderProfileListBox(this, list_x, y + 25));
  int button_x = list_x + listbox->get_w() + 10;
  window->add_subwindow(save_button =
                            new SaveRenderProfileButton(this, button_x, y));
  window->add_subwindow(
      delete_button = new DeleteRenderProfileButton(this, button_x, y + 25));
}

// Cut to the same length as a stored name, so a typed name of 120 characters finds the profile
// saved under its first 99.
std::string RenderProfile::typed_name() {
  std::string name = textbox ? textbox->get_text() : "";
  if (name.size() >= RENDER_PROFILE_NAME_SIZE)
    name.resize(RENDER_PROFILE_NAME_SIZE - 1);
  return name;
}

// Stores the Render's and the Asset's present settings under the slot's keys, replacing what was
// there. The name decides whether the slot counts as used the next time the profiles are read.
void RenderProfile::save_to_slot(int slot, const char *name) {
  GX_Hash *defaults = render->get_defaults();
  if (!defaults) return;
  char key[64], prefix[32];
  snprintf(key, sizeof(key), "RENDER_%i_PROFILE_NAME", slot);
  defaults->update(key, name);
  snprintf(key, sizeof(key), "RENDER_%i_STRATEGY", slot);
  defaults->update(key, render->strategy);
  snprintf(key, sizeof(key), "RENDER_%i_LOADMODE", slot);
  defaults->update(key, render->load_mode);
  snprintf(key, sizeof(key), "RENDER_%i_RANGE_TYPE", slot);
  defaults->update(key, render->range_type);
  // The asset's keys share the slot's prefix, such as RENDER_3_, which keeps the profiles apart in
  // one table.
  snprintf(prefix, sizeof(prefix), "RENDER_%i_", slot);
  asset->save_defaults(defaults, prefix, 1, 1, 1, 1, 1);
  if (mwindow)
    mwindow->save_defaults();
  else
    defaults->save();
}

// Gives the lowest slot that no item holds: with 1, 2 and 4 in use it returns 3. When all are
// taken it returns -1.
int RenderProfile::get_new_profile_slot() {
  for (int slot = 1; slot <= RENDER_PROFILE_SLOTS; slot++) {
    int used = 0;
    for (int i = 0; i < profiles.total && !used; i++)
      used = ((RenderProfileItem *)profiles.values[i])->value == slot;
    if (!used) return slot;
  }
  return -1;
}

// The comparison is exact, upper and lower case included; -1 when no item has the name.
int RenderProfile::get_profile_slot_by_name(const char *name) {
  for (int i = 0; i < profiles.total; i++) {
    RenderProfileItem *item = (RenderProfileItem *)profiles.values[i];
    if (!strcmp(item->get_text(), name)) return item->value;
  }
  return -1;
}

int RenderProfile::save_profile(const char *name) {
  if (!name || !name[0]) return 1;
  std::string kept(name);
  // Cut before the lookup. A longer name would otherwise never match its stored form, and each
  // save would take another slot.
  if (kept.size() >= RENDER_PROFILE_NAME_SIZE)
    kept.resize(RENDER_PROFILE_NAME_SIZE - 1);
  // A known name keeps its slot and has its settings replaced, so the list gets no second item for
  // it.
  int slot = get_profile_slot_by_name(kept.c_str());
  if (slot < 0) {
    slot = get_new_profile_slot();
    // With the list full nothing has been stored or appended yet. The error box waits for the
    // user, so the caller must not hold the dialog's lock here.
    if (slot < 0) {
      Render::error_box(mwindow, "Maximum number of render profiles reached");
      return 1;
    }
    profiles.append(new RenderProfileItem(kept.c_str(), slot));
  }
  save_to_slot(slot, kept.c_str());
  return 0;
}

int RenderProfile::delete_profile(const char *name) {
  int slot = get_profile_slot_by_name(name);
  if (slot < 0) return 1;
  for (int i = 0; i < profiles.total; i++) {
    if (((RenderProfileItem *)profiles.values[i])->value == slot) {
      // Slots are unique in the list, so the search can stop here, before the shifted positions
      // matter.
      profiles.remove_object_number(i);
      break;
    }
  }
  // The empty name is what frees the slot in the stored table; removing the item alone would let
  // the profile return at the next start.
  save_to_slot(slot, "");
  return 0;
}

static int render_window_x() {
  GX_DisplayInfo info("", 0);
  int w = info.get_root_w();
  // Centres the dialog: a root 1920 wide gives 960 - 205 = 755. When no width is known it goes to
  // the left edge.
  return w ? w / 2 - WIDTH / 2 : 0;
}

static int render_window_y() {
  GX_DisplayInfo info("", 0);
  int h = info.get_root_h();
  return h ? h / 2 - HEIGHT / 2 : 0;
}

RenderWindow::RenderWindow(MWindow *mwindow, Render *render, Asset *asset)
    : GX_Window("Vizavuv: Render", render_window_x(), render_window_y(), WIDTH,
                HEIGHT, -1, -1, 0, 0, 1),
      mwindow(mwindow),
      render(render),
      asset(asset),
      file_title(nullptr),
      format_tools(nullptr),
      rangeproject(nullptr),
      rangeselection(nullptr),
      rangeinout(nullptr),
      renderprofile(nullptr),
      loadmode(nullptr) {}

// Deletes the three helpers that create_objects made without handing them to add_subwindow, under
// the window's lock because they work with its widgets.
RenderWindow::~RenderWindow() {
  lock_window("RenderWindow::~RenderWindow");
  delete format_tools;
  delete loadmode;
  delete renderprofile;
  unlock_window();
}

void RenderWindow::load_profile(int profile_slot) {
  render->load_profile(profile_slot, asset);
  // load_profile has already set the Render's range; passing it through here makes the radials
  // show it.
  update_range_type(render->range_type);
  if (format_tools) format_tools->update(asset, &render->strategy);
  if (loadmode && loadmode->textbox)
    loadmode->textbox->update(loadmode->mode_to_text());
}

// The Render is changed even before the radials exist, so the choice is kept and create_objects
// shows it.
void RenderWindow::update_range_type(int range_type) {
  render->range_type = range_type;
  if (rangeproject) rangeproject->update(range_type == RANGE_WHOLE_PROJECT);
  if (rangeselection) rangeselection->update(range_type == RANGE_SELECTED);
  if (rangeinout) rangeinout->update(range_type == RANGE_IN_OUT_POINTS);
}

void RenderWindow::create_objects() {
  lock_window("RenderWindow::create_objects");
  int x = 5, y = 5;
  // Both strategies that write one file per label ask for the first file's name instead of the
  // single one.
  int labels = render->strategy == STRATEGY_LABEL_FILES ||
               render->strategy == STRATEGY_FARM_LABEL_FILES;
  add_subwindow(file_title =
                    new GX_Title(x, y,
                                 labels ? "Select the first file to render to:"
                                        : "Select a file to render to:"));
  y += 25;
  format_tools = new FormatTools(mwindow, this, asset);
  // The strategy is handed over by address, so the tools work on the Render's own field;
  // load_profile passes the same address when it refreshes them.
  format_tools->create_objects(x, y, 1, 1, 1, 1, 0, 1, nullptr, 0,
                               &render->strategy, 0);

  add_subwindow(new GX_Title(x, y, "Render range:"));
  x += 110;
  add_subwindow(rangeproject = new RenderRangeProject(
                    this, render->range_type == RANGE_WHOLE_PROJECT, x, y));
  y += 20;
  add_subwindow(rangeselection = new RenderRangeSelection(
                    this, render->range_type == RANGE_SELECTED, x, y));
  y += 20;
  add_subwindow(rangeinout = new RenderRangeInOut(
                    this, render->range_type == RANGE_IN_OUT_POINTS, x, y));
  y += 30;

  x = 5;
  renderprofile = new RenderProfile(mwindow, this, render, asset, x, y);
  renderprofile->create_objects();
  y += 70;

  // Takes the address of the Render's load mode, the same field that save_to_slot stores in a
  // profile.
  loadmode = new LoadMode(mwindow, this, x, y, &render->load_mode, 1);
  loadmode->create_objects();

  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  // Shown once all widgets are in place and while the lock is still held, so no event is handled
  // on a half-built dialog.
  show_window(1);
  unlock_window();
}
