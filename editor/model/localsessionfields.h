// The fields of a project's view and selection state, in the order of the
// defaults file. The project keeps most of them as attributes of its
// LOCALSESSION element, in slot order, with times relative to the start
// of what is saved; load flags choose which of them a load takes.
#ifndef EDITOR_MODEL_LOCALSESSIONFIELDS_H
#define EDITOR_MODEL_LOCALSESSIONFIELDS_H

#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/settingsfields.h"

enum { LOCALSESSION_ELEMENT };

// The automation groups: their key stems and the range shown at first.
const struct LocalSessionAutomationGroup {
  const char *min_key;
  const char *max_key;
  float min;
  float max;
} localsession_automation_groups[AUTOGROUPTYPE_COUNT] = {
    {"AUTOGROUPTYPE_AUDIO_FADE_MIN", "AUTOGROUPTYPE_AUDIO_FADE_MAX", -80, 6},
    {"AUTOGROUPTYPE_VIDEO_FADE_MIN", "AUTOGROUPTYPE_VIDEO_FADE_MAX", 0, 100},
    {"AUTOGROUPTYPE_ZOOM_MIN", "AUTOGROUPTYPE_ZOOM_MAX", 0.001f, 4},
    {"AUTOGROUPTYPE_X_MIN", "AUTOGROUPTYPE_X_MAX", -100, 100},
    {"AUTOGROUPTYPE_Y_MIN", "AUTOGROUPTYPE_Y_MAX", -100, 100},
    {"AUTOGROUPTYPE_INT255_MIN", "AUTOGROUPTYPE_INT255_MAX", 0, 255},
};

template <class V>
void localsession_fields(LocalSession *s, V &v) {
  const int L = LOCALSESSION_ELEMENT;
  const unsigned SESSION = LOAD_SESSION, LABELS = LOAD_LABELS;
  v.item(SettingsField::in(L, 7, "CLIP_TITLE").group(SESSION), s->clip_title);
  v.item(SettingsField::in(L, 8, "CLIP_NOTES").group(SESSION), s->clip_notes);
  v.item(SettingsField::in(L, 9, "FOLDER").group(SESSION), s->folder);
  v.item(SettingsField("LOOP_PLAYBACK").xml(L, 1).reset().group(SESSION), s->loop_playback, 0);
  v.item(SettingsField("LOOP_START").xml(L, 2).reset().relative().group(SESSION), s->loop_start, 0);
  v.item(SettingsField("LOOP_END").xml(L, 3).reset().relative().group(SESSION), s->loop_end, 0);
  v.item(SettingsField("SELECTIONSTART")
             .keep()
             .xml(L, 5, "SELECTION_START")
             .reset()
             .relative()
             .group(SESSION | LABELS),
         s->selectionstart, 0);
  v.item(SettingsField("SELECTIONEND")
             .keep()
             .xml(L, 6, "SELECTION_END")
             .reset()
             .relative()
             .group(SESSION | LABELS),
         s->selectionend, 0);
  v.item(SettingsField::in(L, 0, "IN_POINT").reset().relative().group(LABELS), s->inpoint, -1);
  v.item(SettingsField::in(L, 4, "OUT_POINT").reset().relative().group(LABELS), s->outpoint, -1);
  v.item(SettingsField::in(L, 15, "PREVIEW_START").relative(1).group(SESSION), s->preview_start);
  v.item(SettingsField::in(L, 16, "PREVIEW_END").relative(1).group(SESSION), s->preview_end);
  v.item(SettingsField("TRACK_START").unread().xml(L, 10).group(SESSION), s->track_start);
  v.item(SettingsField("VIEW_START").unread().xml(L, 11).group(SESSION), s->view_start);
  v.item(SettingsField("ZOOM_SAMPLE").xml(L, 12).group(SESSION), s->zoom_sample, 16384);
  v.item(SettingsField("ZOOMY").xml(L, 13).group(SESSION), s->zoomy, 64);
  v.item(SettingsField("ZOOM_TRACK").xml(L, 14).group(SESSION), s->zoom_track, 64);
  v.item(SettingsField("RED").xml(L, 17).group(SESSION), s->red, 0);
  v.item(SettingsField("GREEN").xml(L, 18).group(SESSION), s->green, 0);
  v.item(SettingsField("BLUE").xml(L, 19).group(SESSION), s->blue, 0);
  // Groups of a fixed range are only copied.
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    const LocalSessionAutomationGroup &g = localsession_automation_groups[i];
    int fixed = Automation::autogrouptypes_fixedrange[i];
    v.item(fixed ? SettingsField::copied() : SettingsField(g.min_key).xml(L, 20).group(SESSION),
           s->automation_mins[i]);
    v.item(fixed ? SettingsField::copied() : SettingsField(g.max_key).xml(L, 20).group(SESSION),
           s->automation_maxs[i]);
  }
}

#endif
