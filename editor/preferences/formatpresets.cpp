/*
 * Holds a fixed table of formats and moves them into and out of a session. create_objects() makes
 * a "User Defined" row and then one row per table entry, each with an EDL of its own; choosing a
 * row copies that EDL's session into the working project, and get_preset_text() goes the other
 * way, comparing a session with the presets to find a title. The virtual get_edl() and
 * handle_event() tie this to a dialog, which supplies the project and redraws itself.
 */
#include "editor/preferences/formatpresets.h"

#include <libintl.h>

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

namespace {

// Rates are compared with ==, so a session must hold the very same double to match: 30000.0 / 1001
// is about 29.97003, which 29.97 does not equal.
const double NTSC_RATE = 30000.0 / 1001;
const double NTSC_DOUBLE_RATE = 60000.0 / 1001;

// Interlace modes: 2 bottom fields first, 3 not interlaced.
const FormatPreset preset_table[] = {
    {"NTSC", NTSC_RATE, 2, 2, 48000, 1, 1, 720, 480, 4, 3, 2},
    {"NTSC Half", NTSC_RATE, 2, 2, 48000, 1, 1, 360, 240, 4, 3, 3},
    {"NTSC Progressive", NTSC_DOUBLE_RATE, 2, 2, 48000, 1, 1, 720, 480, 4, 3, 3},
    {"PAL", 25, 2, 2, 48000, 1, 1, 720, 576, 4, 3, 2},
    {"PAL Half", 25, 2, 2, 48000, 1, 1, 360, 288, 4, 3, 3},
    {"PAL Progressive", 50, 2, 2, 48000, 1, 1, 720, 576, 4, 3, 3},
    {"1080P/60", NTSC_DOUBLE_RATE, 2, 2, 48000, 1, 1, 1920, 1080, 16, 9, 3},
    {"1080P/24", 24, 2, 2, 48000, 1, 1, 1920, 1080, 16, 9, 3},
    {"1080I", NTSC_RATE, 2, 2, 48000, 1, 1, 1920, 1080, 16, 9, 2},
    {"720P/60", NTSC_DOUBLE_RATE, 2, 2, 48000, 1, 1, 1280, 720, 16, 9, 3},
    {"Internet", 15, 1, 1, 22050, 1, 1, 320, 240, 4, 3, 3},
    {"CD Audio", NTSC_RATE, 2, 2, 44100, 0, 1, 720, 480, 4, 3, 3},
    {"DAT Audio", NTSC_RATE, 2, 2, 48000, 0, 1, 720, 480, 4, 3, 3},
};

// Video channels and the colour model take no part.
bool matches(const FormatPreset &p, EDLSession *s) {
  // One differing field is enough to fail. "CD Audio" and "DAT Audio", for instance, are told
  // apart by the sample rate alone, 44100 against 48000.
  return s->audio_tracks == p.audio_tracks && s->audio_channels == p.audio_channels &&
         s->sample_rate == p.sample_rate && s->video_tracks == p.video_tracks &&
         s->frame_rate == p.frame_rate && s->output_w == p.output_w && s->output_h == p.output_h &&
         s->aspect_w == p.aspect_w && s->aspect_h == p.aspect_h &&
         s->interlace_mode == p.interlace_mode;
}

}  // namespace

const FormatPreset *FormatPresets::table(int &count) {
  count = sizeof(preset_table) / sizeof(*preset_table);
  return preset_table;
}

// A preset has no colour model, so the session keeps the one it had.
void FormatPresets::apply(const FormatPreset *p, EDLSession *s) {
  s->frame_rate = p->frame_rate;
  s->audio_tracks = p->audio_tracks;
  s->audio_channels = p->audio_channels;
  s->sample_rate = p->sample_rate;
  s->video_tracks = p->video_tracks;
  s->video_channels = p->video_channels;
  s->output_w = p->output_w;
  s->output_h = p->output_h;
  s->aspect_w = p->aspect_w;
  s->aspect_h = p->aspect_h;
  s->interlace_mode = p->interlace_mode;
}

const char *FormatPresets::match(EDLSession *session) {
  for (const FormatPreset &p : preset_table)
    if (matches(p, session)) return p.title;
  return nullptr;
}

// A null preset makes the "User Defined" row. It keeps the copied session unchanged, so choosing
// it later brings back the settings the dialog had when the rows were built.
FormatPresetItem::FormatPresetItem(FormatPresets *gui, const FormatPreset *preset)
    : GX_ListBoxItem(preset ? _(preset->title) : _("User Defined")), gui(gui) {
  // Only the session is used: the item copies the working project's
  // session, not its tracks.
  edl = new EDL(nullptr);
  edl->create_objects();
  edl->copy_session(gui->get_edl(), 0);
  // The preset goes on top of the copied session, so that settings without a field in FormatPreset
  // keep the project's values.
  if (preset) FormatPresets::apply(preset, edl->session);
}

FormatPresetItem::~FormatPresetItem() { delete edl; }

// The opening text is looked up through gui, whose get_edl() must already return a project.
FormatPresetsText::FormatPresetsText(FormatPresets *gui, int x, int y)
    : GX_TextBox(x, y, 200, 1, gui->get_preset_text(gui->get_edl())), gui(gui) {}

// Text typed here selects no preset; the event is merely taken as handled.
int FormatPresetsText::handle_event() { return 1; }

FormatPresetsPulldown::FormatPresetsPulldown(FormatPresets *gui, int x, int y)
    : GX_ListBox(x, y, 200, 250, LISTBOX_TEXT, &gui->presets, 0, 0, 1, 0, 1), gui(gui) {}

int FormatPresetsPulldown::handle_event() {
  gui->choose(get_selection_number(0, 0));
  return 1;
}

// Either window may be the parent; new_gui wins when it is given, and format_gui is used when it
// is null.
FormatPresets::FormatPresets(MWindow *mwindow, NewWindow *new_gui, SetFormatWindow *format_gui,
                             int x, int y)
    : mwindow(mwindow),
      gui_base(new_gui ? (GX_WindowBase *)new_gui : (GX_WindowBase *)format_gui),
      x(x),
      y(y) {}

// The pulldown was built on a pointer to presets, so it goes before the rows do.
FormatPresets::~FormatPresets() {
  delete pulldown;
  delete text;
  presets.remove_all_objects();
}

void FormatPresets::create_objects() {
  // This row has to be number 0, because find_preset() starts at 1 to pass over it. The rows also
  // call the virtual get_edl(), which would still be the base version returning null inside the
  // constructor; hence this separate step.
  presets.append(new FormatPresetItem(this, nullptr));
  for (const FormatPreset &p : preset_table) presets.append(new FormatPresetItem(this, &p));
  gui_base->add_subwindow(new GX_Title(x, y, _("Presets:")));
  gui_base->add_subwindow(text = new FormatPresetsText(this, x, y + 20));
  gui_base->add_subwindow(pulldown = new FormatPresetsPulldown(this, x + text->get_w(), y + 20));
  // Leaves y at the row of the text box, for the owner to place its own widgets from: a start of
  // 30 ends as 50.
  y += 20;
}

FormatPresetItem *FormatPresets::find_preset(EDL *edl) {
  // Row 0 holds the project's session as first seen and would match it under the wrong title, so
  // the search leaves it out.
  for (int i = 1; i < presets.total; i++) {
    FormatPresetItem *item = (FormatPresetItem *)presets.values[i];
    EDLSession *p = item->edl->session, *s = edl->session;
    if (s->audio_tracks == p->audio_tracks && s->audio_channels == p->audio_channels &&
        s->sample_rate == p->sample_rate && s->video_tracks == p->video_tracks &&
        s->frame_rate == p->frame_rate && s->output_w == p->output_w &&
        s->output_h == p->output_h && s->aspect_w == p->aspect_w && s->aspect_h == p->aspect_h &&
        s->interlace_mode == p->interlace_mode)
      return item;
  }
  return nullptr;
}

const char *FormatPresets::get_preset_text(EDL *edl) {
  // With the rows built, their sessions are searched; before that, the plain table serves, so a
  // name can be had without any widgets.
  if (presets.total > 1) {
    FormatPresetItem *item = find_preset(edl);
    return item ? item->get_text() : _("User Defined");
  }
  const char *title = match(edl->session);
  return title ? _(title) : _("User Defined");
}

void FormatPresets::choose(int number) {
  // A number outside the rows, such as -1, changes nothing and calls no hook.
  if (number < 0 || number >= presets.total) return;
  FormatPresetItem *item = (FormatPresetItem *)presets.values[number];
  // The hook runs on both sides of the copy. For a dialog that redraws from its session, this call
  // still shows the old values and the one after the copy shows the new ones.
  handle_event();
  get_edl()->copy_session(item->edl, 1);
  if (text) text->update(item->get_text());
  handle_event();
}

int FormatPresets::handle_event() { return 0; }

// The rows and choose() use the result without a null test, so a subclass has to return a real
// project before create_objects() is called.
EDL *FormatPresets::get_edl() { return nullptr; }
