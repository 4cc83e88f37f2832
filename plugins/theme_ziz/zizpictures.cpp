#include "plugins/theme_ziz/zizpictures.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxtheme.h"

namespace {

// The state backgrounds a glyph is laid on: the files of each state, in the
// order the toolkit's widgets number them.
enum Plates { BUTTON, TOGGLE, PATCH, TRANSPORT, WIDE, HANDLE, PLATE_KINDS };

struct PlateSet {
  int states;
  const char *files[5];
};

const PlateSet plate_sets[PLATE_KINDS] = {
    {3, {"plate_up.png", "plate_hi.png", "plate_dn.png"}},
    {5, {"plate_up.png", "plate_hi.png", "plate_on.png", "plate_dn.png",
            "plate_onhi.png"}},
    {5, {"patch_up.png", "patch_hi.png", "patch_on.png", "patch_dn.png",
            "patch_onhi.png"}},
    // Rows of transport buttons are cut from backgrounds three buttons wide.
    {3, {"transport_up.png", "transport_hi.png", "transport_dn.png"}},
    {3, {"wide_up.png", "wide_hi.png", "wide_dn.png"}},
    {3, {"handle_up.png", "handle_hi.png", "handle_dn.png"}},
};

// A set made of a glyph over the state backgrounds, registered under NAME
// or kept in FIELD. REGION places a transport button in its row (0 first,
// 1 middle, 2 last).
struct Composed {
  const char *name;
  VFrame **Theme::*field;
  Plates plates;
  const char *glyph;
  int region;
};

const Composed composed[] = {
    {"rewind", nullptr, TRANSPORT, "g_rewind.png", 0},
    {"fastrev", nullptr, TRANSPORT, "g_fastrev.png", 1},
    {"reverse", nullptr, TRANSPORT, "g_reverse.png", 1},
    {"framerev", nullptr, TRANSPORT, "g_framerev.png", 1},
    {"pause", nullptr, TRANSPORT, "g_pause.png", 1},
    {"stop", nullptr, TRANSPORT, "g_stop.png", 1},
    {"framefwd", nullptr, TRANSPORT, "g_framefwd.png", 1},
    {"play", nullptr, TRANSPORT, "g_play.png", 1},
    {"fastfwd", nullptr, TRANSPORT, "g_fastfwd.png", 1},
    {"end", nullptr, TRANSPORT, "g_end.png", 2},
    {"record", nullptr, TRANSPORT, "g_record.png", 0},
    {"recframe", nullptr, TRANSPORT, "g_recframe.png", 1},
    {"stoprec", nullptr, TRANSPORT, "g_stoprec.png", 2},

    {"arrow", nullptr, TOGGLE, "g_arrow.png", 0},
    {"ibeam", nullptr, TOGGLE, "g_ibeam.png", 0},
    {"autokeyframe", nullptr, TOGGLE, "g_autokeyframe.png", 0},
    {"locklabels", nullptr, TOGGLE, "g_locklabels.png", 0},
    {"meters", nullptr, TOGGLE, "g_meters.png", 0},
    {"protect", nullptr, TOGGLE, "g_protect.png", 0},
    {"magnify", nullptr, TOGGLE, "g_magnify.png", 0},
    {"mask", nullptr, TOGGLE, "g_mask.png", 0},
    {"camera", nullptr, TOGGLE, "g_camera.png", 0},
    {"projector", nullptr, TOGGLE, "g_projector.png", 0},
    {"crop", nullptr, TOGGLE, "g_crop.png", 0},
    {"eyedrop", nullptr, TOGGLE, "g_eyedrop.png", 0},
    {"tool", nullptr, TOGGLE, "g_tool.png", 0},
    {"titlesafe", nullptr, TOGGLE, "g_titlesafe.png", 0},

    {"inbutton", nullptr, BUTTON, "g_inbutton.png", 0},
    {"outbutton", nullptr, BUTTON, "g_outbutton.png", 0},
    {"goto", nullptr, BUTTON, "g_goto.png", 0},
    {"toclip", nullptr, BUTTON, "g_toclip.png", 0},
    {"cut", nullptr, BUTTON, "g_cut.png", 0},
    {"copy", nullptr, BUTTON, "g_copy.png", 0},
    {"paste", nullptr, BUTTON, "g_paste.png", 0},
    {"undo", nullptr, BUTTON, "g_undo.png", 0},
    {"redo", nullptr, BUTTON, "g_redo.png", 0},
    {"labelbutton", nullptr, BUTTON, "g_labelbutton.png", 0},
    {"prevlabel", nullptr, BUTTON, "g_prevlabel.png", 0},
    {"nextlabel", nullptr, BUTTON, "g_nextlabel.png", 0},
    {"fit", nullptr, BUTTON, "g_fit.png", 0},
    {"fitautos", nullptr, BUTTON, "g_fitautos.png", 0},
    {"left_justify", nullptr, BUTTON, "g_left_justify.png", 0},
    {"center_justify", nullptr, BUTTON, "g_center_justify.png", 0},
    {"right_justify", nullptr, BUTTON, "g_right_justify.png", 0},
    {"top_justify", nullptr, BUTTON, "g_top_justify.png", 0},
    {"middle_justify", nullptr, BUTTON, "g_middle_justify.png", 0},
    {"bottom_justify", nullptr, BUTTON, "g_bottom_justify.png", 0},
    {"swap_extents", nullptr, BUTTON, "g_swap_extents.png", 0},
    {"wrench", nullptr, BUTTON, "g_wrench.png", 0},
    {"magnify_button", nullptr, BUTTON, "g_magnify_button.png", 0},
    {"channel", nullptr, BUTTON, "g_channel.png", 0},
    {"close_tip", nullptr, BUTTON, "g_close_tip.png", 0},
    {"prev_tip", nullptr, BUTTON, "g_prev_tip.png", 0},
    {"next_tip", nullptr, BUTTON, "g_next_tip.png", 0},
    {"new_ok_images", nullptr, WIDE, "g_new_ok.png", 0},
    {"new_cancel_images", nullptr, WIDE, "g_new_cancel.png", 0},

    {"playpatch_data", nullptr, PATCH, "g_playpatch.png", 0},
    {"recordpatch_data", nullptr, PATCH, "g_recordpatch.png", 0},
    {"gangpatch_data", nullptr, PATCH, "g_gangpatch.png", 0},
    {"drawpatch_data", nullptr, PATCH, "g_drawpatch.png", 0},
    {"mutepatch_data", nullptr, PATCH, "g_mutepatch.png", 0},
    {"expandpatch_data", nullptr, PATCH, "g_expandpatch.png", 0},
    {"plugin_show", nullptr, PATCH, "g_plugin_show.png", 0},
    {"plugin_on", nullptr, PATCH, "g_plugin_on.png", 0},

    {nullptr, &Theme::statusbar_cancel_data, BUTTON, "g_statusbar_cancel.png",
        0},
    {nullptr, &Theme::append_data, BUTTON, "g_append.png", 0},
    {nullptr, &Theme::insert_data, BUTTON, "g_insert.png", 0},
    {nullptr, &Theme::overwrite_data, BUTTON, "g_overwrite.png", 0},
    {nullptr, &Theme::splice_data, BUTTON, "g_splice.png", 0},
    {nullptr, &Theme::lift_data, BUTTON, "g_lift.png", 0},
    {nullptr, &Theme::extract_data, BUTTON, "g_extract.png", 0},
    {nullptr, &Theme::transition_data, BUTTON, "g_transition.png", 0},
    {nullptr, &Theme::presentation_data, BUTTON, "g_presentation.png", 0},
    {nullptr, &Theme::awindow_append_data, BUTTON, "g_awindow_append.png", 0},
    {nullptr, &Theme::awindow_paste_data, BUTTON, "g_awindow_paste.png", 0},
    {nullptr, &Theme::awindow_view_data, BUTTON, "g_awindow_view.png", 0},
    {nullptr, &Theme::awindow_info_data, BUTTON, "g_awindow_info.png", 0},
    {nullptr, &Theme::awindow_newfolder_data, BUTTON, "g_awindow_newfolder.png",
        0},
    {nullptr, &Theme::awindow_renamefolder_data, BUTTON,
        "g_awindow_renamefolder.png", 0},
    {nullptr, &Theme::awindow_deletefolder_data, BUTTON,
        "g_awindow_deletefolder.png", 0},
    {nullptr, &Theme::awindow_deletedisk_data, BUTTON,
        "g_awindow_deletedisk.png", 0},
    {nullptr, &Theme::awindow_deleteproject_data, BUTTON,
        "g_awindow_deleteproject.png", 0},
    {nullptr, &Theme::awindow_redrawindex_data, BUTTON,
        "g_awindow_redrawindex.png", 0},
    {nullptr, &Theme::reset_data, BUTTON, "g_reset.png", 0},
    {nullptr, &Theme::reset_translation_data, BUTTON, "g_reset_translation.png",
        0},
    {nullptr, &Theme::dc_offset_data, BUTTON, "g_dc_offset.png", 0},
    {nullptr, &Theme::in_point_data, PATCH, "g_in_point.png", 0},
    {nullptr, &Theme::out_point_data, PATCH, "g_out_point.png", 0},
    {nullptr, &Theme::label_toggle_data, PATCH, "g_label_toggle.png", 0},
    {nullptr, &Theme::edithandle_data, HANDLE, "g_edithandle.png", 0},
    {nullptr, &Theme::edithandle2_data, HANDLE, "g_edithandle2.png", 0},
};

// Sets whose every state is a picture of its own: the menu buttons (the
// toolkit draws their text and arrow), the zoom bar's tumbler (up,
// highlighted, bottom half pressed, top half pressed) and the category
// buttons (the toolkit draws their captions).
struct Whole {
  const char *name;
  int states;
  const char *files[5];
};

const Whole whole_sets[] = {
    {"mode_popup", 3, {"menu_up.png", "menu_hi.png", "menu_dn.png"}},
    {"zoombar_menu", 3,
        {"zoommenu_up.png", "zoommenu_hi.png", "zoommenu_dn.png"}},
    {"zoombar_tumbler", 4,
        {"tumbler_up.png", "tumbler_hi.png", "tumbler_bottomdn.png",
            "tumbler_topdn.png"}},
    {"category_button", 3,
        {"category_up.png", "category_hi.png", "category_dn.png"}},
    {"category_button_checked", 3,
        {"category_checked_up.png", "category_checked_hi.png",
            "category_checked_dn.png"}},
};

// Single pictures registered under their file's name.
const char *const single_names[] = {"mwindow_icon", "cwindow_icon",
    "vwindow_icon", "awindow_icon", "record_icon", "cwindow_active",
    "cwindow_inactive", "clip_icon", "title_bg_data", "plugin_bg_data",
    "timebar_brender", "resource32", "resource64", "resource128", "resource256",
    "resource512", "resource1024", "mode_max",
    // The overlay-mode icons in the theme's look, in place of the
    // program's own.
    "mode_normal", "mode_replace", "mode_add", "mode_subtract", "mode_multiply",
    "mode_divide"};

const char *const keyframe_files[6] = {"keyframe.png", "pankeyframe.png",
    "modekeyframe.png", "maskkeyframe.png", "camerakeyframe.png",
    "projectorkeyframe.png"};

// A name or field left for the toolkit's fallback once everything else is
// registered.
struct Missing {
  std::string name;
  VFrame **Theme::*set_field;
  VFrame **picture_field;
  int states;
};

class Loader {
 public:
  Loader(Theme *theme, unsigned char *archive, long size)
      : theme(theme), end(archive + size) {
    theme->set_data(archive, size);
  }

  ~Loader() {
    for (auto &decoded : backgrounds) delete decoded.second;
  }

  void load() {
    // Backgrounds are decoded once however many kinds share them.
    for (int kind = 0; kind < PLATE_KINDS; kind++)
      for (int i = 0; i < plate_sets[kind].states; i++) {
        const char *file = plate_sets[kind].files[i];
        auto decoded = backgrounds.find(file);
        if (decoded == backgrounds.end())
          decoded =
              backgrounds
                  .emplace(file, decode(file, "every picture drawn on it"))
                  .first;
        plates[kind].push_back(decoded->second);
      }
    for (const Composed &c : composed) compose(c);
    for (const Whole &w : whole_sets) whole(w);
    for (const char *name : single_names) single(name, nullptr);
    single(nullptr, &theme->timebar_range_picture, "timebar_range.png");
    single(nullptr, &theme->channel_position_picture, "channel_position.png");
    for (int i = 0; i < 6; i++)
      single(nullptr, &theme->keyframe_pictures[i], keyframe_files[i]);
    fall_back();
  }

 private:
  // The blob of FILE when it decodes (as an RGBA picture for a glyph,
  // which is blended over its backgrounds); otherwise null after one
  // message (the toolkit names a missing file itself).
  unsigned char *checked_blob(
      const char *file, const char *what, bool rgba = false) {
    unsigned char *blob = theme->get_image_data(file);
    if (!blob) return nullptr;
    VFrame probe;
    if (probe.read_png(blob, end - blob) || !probe.get_w() ||
        (rgba && probe.get_color_model() != GX_RGBA8888)) {
      printf(
          "Z.I.Z.: the picture %s cannot be decoded; %s takes the toolkit's "
          "fallback.\n",
          file, what);
      return nullptr;
    }
    return blob;
  }

  // FILE decoded into a frame the caller owns, or null; WHAT names what
  // falls back when it does not decode.
  VFrame *decode(const char *file, const std::string &what) {
    unsigned char *blob = checked_blob(file, what.c_str());
    if (!blob) return nullptr;
    VFrame *frame = new VFrame;
    frame->read_png(blob, end - blob);
    return frame;
  }

  static std::string what(const char *name) {
    return name ? std::string("\"") + name + "\""
                : std::string("its picture field");
  }

  void compose(const Composed &c) {
    const std::vector<VFrame *> &bg = plates[c.plates];
    int states = plate_sets[c.plates].states;
    bool backgrounds = true;
    for (VFrame *frame : bg) backgrounds = backgrounds && frame;
    unsigned char *glyph = checked_blob(c.glyph, what(c.name).c_str(), true);
    if (!glyph || !backgrounds) {
      missing.push_back({c.name ? c.name : "", c.field, nullptr, states});
      return;
    }
    VFrame **data = nullptr;
    switch (c.plates) {
      case TRANSPORT: {
        VFrame *row[3] = {bg[0], bg[1], bg[2]};
        theme->build_transport(c.name, glyph, row, c.region);
        return;
      }
      case TOGGLE:
        theme->build_toggle(data, glyph, bg[0], bg[1], bg[2], bg[3], bg[4]);
        break;
      case PATCH: {
        VFrame *patch[5] = {bg[0], bg[1], bg[2], bg[3], bg[4]};
        theme->build_patches(data, glyph, patch, 0);
        break;
      }
      default:
        theme->build_button(data, glyph, bg[0], bg[1], bg[2]);
    }
    if (c.field)
      theme->*c.field = data;
    else
      name_set(c.name, data, states);
  }

  void whole(const Whole &w) {
    VFrame *frames[5] = {};
    bool complete = true;
    for (int i = 0; i < w.states; i++) {
      frames[i] = decode(w.files[i], what(w.name));
      complete = complete && frames[i];
    }
    if (!complete) {
      for (VFrame *frame : frames) delete frame;
      missing.push_back({w.name, nullptr, nullptr, w.states});
      return;
    }
    if (w.states == 4)
      theme->new_image_set_images(
          w.name, 4, frames[0], frames[1], frames[2], frames[3]);
    else
      theme->new_image_set_images(w.name, 3, frames[0], frames[1], frames[2]);
  }

  // NAME's picture (from NAME.png) or the picture of FIELD (from FILE).
  void single(const char *name, VFrame **field, const char *file = nullptr) {
    std::string path = file ? file : std::string(name) + ".png";
    unsigned char *blob = checked_blob(path.c_str(), what(name).c_str());
    if (!blob) {
      // A picture the program registered itself stays.
      if (!name || !theme->get_image_set_object(name))
        missing.push_back({name ? name : "", nullptr, field, 1});
      return;
    }
    VFrame *frame = new VFrame;
    frame->read_png(blob, end - blob);
    theme->new_image_set_images(name ? name : "", 1, frame);
    if (field) *field = frame;
  }

  // Registers the frames of a set the theme owns already under NAME.
  void name_set(const char *name, VFrame **data, int states) {
    GX_ThemeSet *set = new GX_ThemeSet(name, states, 1);
    for (int i = 0; i < states; i++) set->data[i] = data[i];
    theme->image_sets.append(set);
  }

  // What the toolkit gives for a name it does not know: the set with the
  // most states for a set, the first picture for a single one. A name
  // that failed gets it under its own name, so that it is reported once
  // above and not again at every look-up.
  void fall_back() {
    for (const Missing &m : missing) {
      GX_ThemeSet *largest = nullptr;
      for (int i = 0; i < theme->image_sets.total; i++) {
        GX_ThemeSet *set = theme->image_sets.values[i];
        if (!largest || set->total > largest->total) largest = set;
      }
      GX_ThemeSet *first =
          theme->image_sets.total ? theme->image_sets.values[0] : nullptr;
      if (m.picture_field) {
        *m.picture_field =
            first && first->total ? first->data[0] : blank_set(1)[0];
        continue;
      }
      VFrame **data = largest && largest->total >= m.states
                          ? largest->data
                          : blank_set(m.states);
      if (m.set_field) {
        theme->*m.set_field = data;
      } else if (m.states == 1) {
        name_set(m.name.c_str(),
            first && first->total ? first->data : blank_set(1), 1);
      } else {
        name_set(m.name.c_str(), data, m.states);
      }
    }
  }

  // Transparent frames owned by the theme, for a theme without any set
  // large enough to stand in.
  VFrame **blank_set(int states) {
    VFrame *frames[5];
    for (int i = 0; i < 5; i++) {
      frames[i] = i < states ? new VFrame(0, 16, 16, GX_RGBA8888, -1) : nullptr;
      if (frames[i]) frames[i]->clear_frame();
    }
    return theme->new_image_set_images(
        "", states, frames[0], frames[1], frames[2], frames[3], frames[4]);
  }

  Theme *theme;
  unsigned char *end;
  std::map<std::string, VFrame *> backgrounds;
  std::vector<VFrame *> plates[PLATE_KINDS];
  std::vector<Missing> missing;
};

}  // namespace

extern "C" void ziz_load_pictures(
    Theme *theme, unsigned char *archive, long size) {
  Loader(theme, archive, size).load();
}
