// The fields of the per-user preferences, in the order of the defaults
// file. The render-farm nodes follow them there as numbered keys.
#ifndef EDITOR_MODEL_PREFERENCESFIELDS_H
#define EDITOR_MODEL_PREFERENCESFIELDS_H

#include "editor/model/asset.h"
#include "editor/model/preferences.h"
#include "editor/model/settingsfields.h"

// Lists each setting once, and the walker passed in decides whether the walk loads, saves or
// copies it. List order is the order in which keys are saved, and copying pairs members by their
// place here, so no line may depend on the object's values.
template <class V>
void preferences_fields(Preferences *p, V &v) {
  // Fields without a default keep their value when the key is missing, so the object needs
  // sensible values before a load.
  v.item(SettingsField("USE_TIPWINDOW"), p->use_tipwindow);
  v.item(SettingsField("CACHE_SIZE"), p->cache_size);
  v.item(SettingsField("INDEX_DIRECTORY"), p->index_directory);
  v.item(SettingsField("INDEX_SIZE"), p->index_size);
  v.item(SettingsField("INDEX_COUNT"), p->index_count);
  v.item(SettingsField("USE_THUMBNAILS"), p->use_thumbnails);
  v.item(SettingsField("THEME"), p->theme, "Z.I.Z.");
  // The layouts are each user's own: a copy keeps those it has.
  for (int c = 1; c <= MAX_CHANNELS; c++)
    v.list(SettingsField(SettingsKey("CHANNEL_POSITIONS%d", c - 1)).own(),
           p->channel_positions[c - 1], c);
  // A missing key resets this to 0, even if the object held 1.
  v.item(SettingsField("FORCE_UNIPROCESSOR"), p->force_uniprocessor, 0);
  // The asset must exist before the walk, since the part is not made fresh. The index group
  // affects only copies; loading and saving ignore it.
  v.part(
      SettingsField::part("BRENDER_")
          .group(ASSET_FORMAT_PART | ASSET_COMPRESSION_PART | ASSET_PATH_PART | ASSET_INDEX_PART),
      p->brender_asset);
  v.item(SettingsField("USE_BRENDER"), p->use_brender);
  v.item(SettingsField("BRENDER_FRAGMENT"), p->brender_fragment);
  v.item(SettingsField("USE_RENDERFARM"), p->use_renderfarm);
  v.item(SettingsField("LOCAL_RATE"), p->local_rate);
  v.item(SettingsField("RENDERFARM_PORT"), p->renderfarm_port);
  v.item(SettingsField("RENDERFARM_PREROLL"), p->renderfarm_preroll);
  v.item(SettingsField("BRENDER_PREROLL"), p->brender_preroll);
  v.item(SettingsField("RENDERFARM_MOUNTPOINT"), p->renderfarm_mountpoint);
  v.item(SettingsField("RENDERFARM_JOBS_COUNT"), p->renderfarm_job_count);
  v.item(SettingsField("RENDERFARM_CONSOLIDATE"), p->renderfarm_consolidate);
  // Found on this machine, not kept.
  v.item(SettingsField::copied(), p->global_plugin_dir);
  // With no key or flags, loaders and savers skip this, while copying still takes it.
  v.item(SettingsField::copied(), p->processors);
  v.item(SettingsField::copied(), p->real_processors);
  v.item(SettingsField::copied(), p->renderfarm_vfs);
}

// One render-farm node's keys.
template <class V, size_t N>
void preferences_node_fields(V &v, int i, char (&hostname)[N], int &port, int &enabled,
                             float &rate) {
  // Callers must set all four variables before loading each node, or a missing key leaves the
  // previous node's value.
  v.item(SettingsField(SettingsKey("RENDERFARM_NODE%d", i)), hostname);
  v.item(SettingsField(SettingsKey("RENDERFARM_PORT%d", i)), port);
  v.item(SettingsField(SettingsKey("RENDERFARM_ENABLED%d", i)), enabled);
  v.item(SettingsField(SettingsKey("RENDERFARM_RATE%d", i)), rate);
}

#endif
