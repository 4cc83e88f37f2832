// The project's list of media files. Paths are unique in it ignoring case;
// every edit's asset points into it. Only the top project owns one.
#ifndef EDITOR_MODEL_ASSETS_H
#define EDITOR_MODEL_ASSETS_H

#include <stdint.h>

#include "base/arraylist.h"
#include "base/linklist.h"
#include "editor/model/asset.h"

class EDL;
class FileXML;
class PluginServer;

class Assets : public List<Asset> {
 public:
  Assets(EDL *edl);
  virtual ~Assets();

  Asset *get_asset(const char *path);
  // The listed asset of that path, or a new one appended.
  Asset *update(const char *path);
  // The listed asset of ASSET's path, or a copy of ASSET appended. The
  // caller keeps its argument.
  Asset *update(Asset *asset);
  void update_index(Asset *asset);
  void update_old_filename(const char *old_filename, const char *new_filename);
  void remove_asset(Asset *asset);
  void delete_all();
  void copy_from(Assets *assets);
  Assets &operator=(Assets &assets);
  int number_of(Asset *asset);
  Asset *asset_number(int number);
  void dump();

  int save(ArrayList<PluginServer *> *plugindb, FileXML *file, const char *output_path);
  int load(ArrayList<PluginServer *> *plugindb, FileXML *file, uint32_t load_flags);

  EDL *edl;
};

#endif
