#include "editor/model/assets.h"

#include <ctype.h>
#include <string.h>

#include <string>
#include <unordered_map>

#include "editor/model/filexml.h"
#include "editor/model/garbage.h"

Assets::Assets(EDL *edl) : List<Asset>() { this->edl = edl; }

// The list gives its assets up through Garbage; the base destructor then
// finds it empty.
Assets::~Assets() { delete_all(); }

Asset *Assets::get_asset(const char *path) {
  for (Asset *current = first; current; current = current->next)
    if (current->test_path(path)) return current;
  return nullptr;
}

Asset *Assets::update(const char *path) {
  Asset *result = get_asset(path);
  if (!result) result = append(new Asset(path));
  return result;
}

Asset *Assets::update(Asset *asset) {
  if (!asset) return nullptr;
  Asset *result = get_asset(asset->path);
  if (!result) result = append(new Asset(*asset));
  return result;
}

void Assets::update_index(Asset *asset) {
  for (Asset *current = first; current; current = current->next)
    if (current->test_path(asset->path)) current->update_index(asset);
}

void Assets::update_old_filename(const char *old_filename, const char *new_filename) {
  for (Asset *current = first; current; current = current->next)
    if (!strcmp(current->path, old_filename)) current->update_path(new_filename);
}

void Assets::remove_asset(Asset *asset) {
  if (asset->owner == this) remove_pointer(asset);
  Garbage::delete_object(asset);
}

void Assets::delete_all() {
  while (first) remove_asset(first);
}

void Assets::copy_from(Assets *assets) {
  if (assets == this) return;
  delete_all();
  for (Asset *current = assets->first; current; current = current->next) {
    Asset *new_asset = append(new Asset);
    new_asset->copy_from(current, 1);
  }
}

Assets &Assets::operator=(Assets &assets) {
  copy_from(&assets);
  return *this;
}

int Assets::number_of(Asset *asset) {
  int i = 0;
  for (Asset *current = first; current && current != asset; current = current->next) i++;
  return i;
}

Asset *Assets::asset_number(int number) {
  int i = 0;
  for (Asset *current = first; current; current = current->next, i++)
    if (i == number) return current;
  return nullptr;
}

void Assets::dump() {
  for (Asset *current = first; current; current = current->next) current->dump();
}

int Assets::save(ArrayList<PluginServer *> *plugindb, FileXML *file, const char *output_path) {
  file->tag.set_title("ASSETS");
  file->append_tag();
  file->append_newline();
  for (Asset *current = first; current; current = current->next)
    current->write(file, 0, output_path);
  file->tag.set_title("/ASSETS");
  file->append_tag();
  file->append_newline();
  file->append_newline();
  return 0;
}

// An asset already listed keeps its description: a paste or an undo never
// rewrites what the project knows of a file.
// Paths compare ignoring case, as Asset::test_path does.
static std::string path_key(const char *path) {
  std::string key(path);
  for (char &c : key) c = (char)tolower((unsigned char)c);
  return key;
}

int Assets::load(ArrayList<PluginServer *> *plugindb, FileXML *file, uint32_t load_flags) {
  // The paths listed so far, kept while the list grows, so that a long list
  // loads in time proportional to its length.
  std::unordered_map<std::string, Asset *> listed;
  for (Asset *current = first; current; current = current->next)
    listed.emplace(path_key(current->path), current);
  while (!file->read_tag()) {
    if (file->tag.title_is("/ASSETS")) break;
    if (file->tag.title_is("ASSET")) {
      char path[ASSET_TEXT_SIZE] = "SILENCE";
      file->tag.get_property("SRC", path);
      Asset *new_asset = new Asset(path);
      new_asset->read(file, 1);
      // A path not listed yet keeps the asset just read; a repeated one
      // leaves the first in place.
      std::string key = path_key(new_asset->path);
      if (!listed.count(key))
        listed.emplace(key, append(new_asset));
      else
        Garbage::delete_object(new_asset);
    }
  }
  return 0;
}
