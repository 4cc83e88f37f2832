/*
 * Lists a directory into dir_list, which owns its FileItem objects, and edits path texts in
 * buffers of FILESYSTEM_PATH_MAX + 1 characters. update reads the entries, lets test_filter judge
 * them and sorts directories and files apart through compare, then combine appends both to
 * dir_list. The filter, sort and show settings are members read during the listing, so they must
 * be set before update; alphabetize sorts an existing list again. Relative paths are completed
 * against current_dir, which update replaces when given a directory. test_filter works in member
 * buffers, so two threads must not list with one FileSystem at once.
 */
#include "base/filesystem.h"

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// Null becomes an empty text, so an item built from null still has a name that compare can read.
// The copy comes from new[], matching the delete[] in reset and the setters.
static char *copy_text(const char *text) {
  if (!text) text = "";
  size_t len = strlen(text);
  char *result = new char[len + 1];
  memcpy(result, text, len + 1);
  return result;
}

// Copies at most FILESYSTEM_PATH_MAX characters into a path buffer.
static void copy_path(char *out, const char *in) {
  size_t len = strnlen(in, FILESYSTEM_PATH_MAX);
  // memmove, because IN may lie inside OUT, as when update is given the pointer that
  // get_current_dir returned.
  memmove(out, in, len);
  out[len] = 0;
}

// Stores TEXT in a path buffer; 1, leaving it alone, when it does not fit.
static int store_path(char *out, const std::string &text) {
  // The size leaves out the terminator, so 2047 characters just fit the 2048 of the buffer.
  if (text.size() > FILESYSTEM_PATH_MAX) return 1;
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// Letter case is ignored for ASCII letters only, whatever the locale.
static int ascii_casecmp(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    // Folding to lower case also places the characters between 'Z' and 'a': '_' (95) sorts before
    // any letter, since 'B' counts as 'b' (98).
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb || !ca) return ca - cb;
  }
}

// ---------------------------------------------------------------- FileItem

FileItem::FileItem() {
  // reset deletes both pointers, so they must be null before its first call.
  path = 0;
  name = 0;
  reset();
}

FileItem::FileItem(const char *path, const char *name, int is_dir,
                   long long size, int month, int day, int year,
                   long long calendar_time) {
  this->path = copy_text(path);
  this->name = copy_text(name);
  this->is_dir = is_dir;
  this->size = size;
  this->month = month;
  this->day = day;
  this->year = year;
  this->calendar_time = calendar_time;
}

FileItem::~FileItem() { reset(); }

int FileItem::set_path(const char *path) {
  // Copied before the old text is deleted, so the argument may be the item's own path.
  char *copy = copy_text(path);
  delete[] this->path;
  this->path = copy;
  return 0;
}

int FileItem::set_name(const char *name) {
  char *copy = copy_text(name);
  delete[] this->name;
  this->name = copy;
  return 0;
}

int FileItem::reset() {
  delete[] path;
  delete[] name;
  path = 0;
  name = 0;
  is_dir = 0;
  size = 0;
  month = 0;
  day = 0;
  year = 0;
  calendar_time = 0;
  return 0;
}

// ---------------------------------------------------------------- FileSystem

FileSystem::FileSystem() {
  dir_list = new ArrayList<FileItem *>;
  filter_group[0] = 0;
  filter_fragment[0] = 0;
  reset_parameters();
  // This has to follow reset_parameters, which empties current_dir. If the working directory
  // cannot be read, current_dir stays empty and parse_directories leaves relative paths as they
  // are.
  if (!getcwd(current_dir, sizeof(current_dir))) current_dir[0] = 0;
}

FileSystem::~FileSystem() {
  // The array's destructor frees only its storage, so the items have to go first.
  delete_directory();
  delete dir_list;
}

int FileSystem::reset_parameters() {
  show_all = 0;
  want_directory = 0;
  filter[0] = 0;
  sort_order = SORT_ASCENDING;
  sort_field = SORT_NAME;
  current_dir[0] = 0;
  return 0;
}

int FileSystem::set_filter(const char *new_filter) {
  copy_path(filter, new_filter);
  return 0;
}

int FileSystem::set_current_dir(const char *new_dir) {
  copy_path(current_dir, new_dir);
  return 0;
}

int FileSystem::set_show_all() {
  show_all = 1;
  return 0;
}

int FileSystem::set_want_directory() {
  want_directory = 1;
  return 0;
}

int FileSystem::set_sort_order(int value) {
  sort_order = value;
  return 0;
}

int FileSystem::set_sort_field(int field) {
  sort_field = field;
  return 0;
}

char *FileSystem::get_current_dir() { return current_dir; }

int FileSystem::total_files() { return dir_list->total; }

// ENTRY must lie between 0 and total_files() - 1. The item still belongs to dir_list and lives
// until the next update or delete_directory.
FileItem *FileSystem::get_entry(int entry) { return dir_list->values[entry]; }

int FileSystem::delete_directory() {
  dir_list->remove_all_objects();
  return 0;
}

int FileSystem::update(const char *new_dir) {
  int result = 0;
  // The old items go before NEW_DIR is read, so NEW_DIR must not point into one of them. When the
  // directory cannot be opened, the list stays empty and current_dir already names the new
  // directory.
  delete_directory();
  if (new_dir) copy_path(current_dir, new_dir);

  DIR *dir = opendir(current_dir);
  if (!dir) return 1;

  // These two hold pointers only for the length of the call. Their destructors leave the items
  // alone, so ownership passes to dir_list in combine.
  ArrayList<FileItem *> directories;
  ArrayList<FileItem *> files;
  std::string prefix = current_dir;
  if (strcmp(current_dir, "/")) prefix += "/";

  struct dirent *entry;
  while ((entry = readdir(dir))) {
    const char *name = entry->d_name;
    if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
    if (name[0] == '.' && !show_all) continue;

    std::string path = prefix + name;
    struct stat info;
    // stat follows symbolic links, so a link to a directory is listed as one. A link whose target
    // is gone fails here: it is left out and makes the result 1, but the listing goes on.
    if (stat(path.c_str(), &info)) {
      printf("FileSystem::update %s: %s\n", path.c_str(), strerror(errno));
      result = 1;
      continue;
    }

    struct tm local;
    time_t mtime = info.st_mtime;
    memset(&local, 0, sizeof(local));
    localtime_r(&mtime, &local);
    FileItem *item =
        new FileItem(path.c_str(), name, S_ISDIR(info.st_mode) ? 1 : 0,
                     (long long)info.st_size, local.tm_mon + 1, local.tm_mday,
                     local.tm_year + 1900, (long long)info.st_mtime);

    if (test_filter(item))
      delete item;
    else if (item->is_dir)
      directories.append(item);
    else if (want_directory)
      delete item;
    else
      files.append(item);
  }
  closedir(dir);

  combine(&directories, &files);
  return result;
}

int FileSystem::change_dir(const char *new_dir) {
  char path[FILESYSTEM_PATH_MAX + 1];
  copy_path(path, new_dir);
  // Completed against the old current_dir, which update replaces only afterwards. The final slash
  // is then dropped, "/media/" becoming "/media", while "/" itself is kept.
  complete_path(path);
  int len = strlen(path);
  if (len > 1 && path[len - 1] == '/') path[len - 1] = 0;
  update(path);
  return 0;
}

int FileSystem::alphabetize() { return sort_table(dir_list); }

// ---------------------------------------------------------------- filter

// One group of the filter against a name: fragments between '*' found in
// order, each at its first occurrence after the previous one.
int FileSystem::group_matches(const char *name) {
  const char *group = filter_group;
  const char *rest = name;
  int first = 1;

  while (1) {
    const char *star = strchr(group, '*');
    size_t len = star ? (size_t)(star - group) : strlen(group);
    memcpy(filter_fragment, group, len);
    filter_fragment[len] = 0;

    if (first) {
      // The first fragment is tied to the start of the name. With "*.wav" it is empty and matches
      // at once; ".wav" is then searched for in "a.wav", and the group matches because nothing of
      // the name is left over.
      if (strncmp(rest, filter_fragment, len)) return 0;
      rest += len;
      first = 0;
    } else if (len) {
      const char *found = strstr(rest, filter_fragment);
      if (!found) return 0;
      rest = found + len;
    }

    if (!star) {
      // An empty last fragment (the group ends with '*') takes any rest.
      return !len && group != filter_group ? 1 : !*rest;
    }
    group = star + 1;
  }
}

int FileSystem::test_filter(FileItem *file) {
  if (file->is_dir) return 0;
  if (!file->name || !file->name[0]) return 1;

  int passes = 1;
  const char *p = filter;

  // Without a bracket the whole filter is one group, and an empty filter passes every named file.
  if (!strchr(filter, '[')) {
    copy_path(filter_group, filter);
    if (filter_group[0]) passes = group_matches(file->name);
    return !passes;
  }

  while ((p = strchr(p, '['))) {
    p++;
    const char *end = strchr(p, ']');
    // A group without its ']' runs to the end of the filter and is the last one tried. In
    // "[*.wav][*.aif]" the name "b.aif" fails the first group and passes the second; one match is
    // enough.
    size_t len = end ? (size_t)(end - p) : strlen(p);
    memcpy(filter_group, p, len);
    filter_group[len] = 0;
    // An empty group leaves passes as it was: 1 when it comes first, so "[]" lets the file
    // through, but 0 after a group that failed.
    if (filter_group[0]) passes = group_matches(file->name);
    if (passes || !end) break;
    p = end + 1;
  }
  return !passes;
}

// ---------------------------------------------------------------- sorting

int FileSystem::dot_reverse_filename(char *out, const char *in) {
  // Puts the parts between dots in reverse order, "take.2.wav" becoming "wav.2.take", so that a
  // plain text comparison sorts by extension first. The result is as long as IN, so OUT needs
  // strlen(in) + 1 bytes.
  std::vector<std::string> parts;
  const char *start = in;
  while (1) {
    const char *dot = strchr(start, '.');
    if (!dot) {
      parts.push_back(start);
      break;
    }
    parts.push_back(std::string(start, dot - start));
    start = dot + 1;
  }
  std::string result;
  for (size_t i = parts.size(); i-- > 0;) {
    result += parts[i];
    if (i) result += '.';
  }
  memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

// Above 0 when A, the earlier entry, belongs after B.
int FileSystem::compare(FileItem *a, FileItem *b) {
  switch (sort_field) {
    case SORT_NAME:
      return sort_order == SORT_ASCENDING ? ascii_casecmp(a->name, b->name)
                                          : ascii_casecmp(b->name, a->name);
    case SORT_SIZE:
      // Directories and files of equal size go by name instead, ascending even when the sizes
      // descend.
      if (a->size != b->size && !a->is_dir) {
        if (sort_order == SORT_ASCENDING) return a->size > b->size;
        return a->size < b->size;
      }
      return ascii_casecmp(a->name, b->name);
    case SORT_DATE:
      if (a->calendar_time != b->calendar_time) {
        if (sort_order == SORT_ASCENDING)
          return a->calendar_time > b->calendar_time;
        return a->calendar_time < b->calendar_time;
      }
      return ascii_casecmp(a->name, b->name);
    case SORT_EXTENSION: {
      std::vector<char> ra(strlen(a->name) + 1), rb(strlen(b->name) + 1);
      dot_reverse_filename(ra.data(), a->name);
      dot_reverse_filename(rb.data(), b->name);
      return sort_order == SORT_ASCENDING ? ascii_casecmp(ra.data(), rb.data())
                                          : ascii_casecmp(rb.data(), ra.data());
    }
  }
  return 0;
}

int FileSystem::compare_items(ArrayList<FileItem *> *dir_list, int item1,
                              int item2) {
  return compare(dir_list->values[item1], dir_list->values[item2]);
}

// The order of repeated neighbour swaps until none is needed: a stable sort
// in which B goes before A exactly when compare(A, B) is above 0.
int FileSystem::sort_table(ArrayList<FileItem *> *dir_list) {
  std::stable_sort(
      dir_list->values, dir_list->values + dir_list->total,
      [this](FileItem *a, FileItem *b) { return compare(b, a) > 0; });
  return 0;
}

int FileSystem::combine(ArrayList<FileItem *> *dir_list,
                        ArrayList<FileItem *> *file_list) {
  sort_table(dir_list);
  // The parameter hides the member of the same name, hence this->dir_list for the list being
  // filled.
  for (int i = 0; i < dir_list->total; i++)
    this->dir_list->append(dir_list->values[i]);
  sort_table(file_list);
  for (int i = 0; i < file_list->total; i++)
    this->dir_list->append(file_list->values[i]);
  return 0;
}

// ---------------------------------------------------------------- paths

// The home directory of USER from the password database, safe to call from
// any thread.
static int home_of_user(const std::string &user, std::string &home) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size. The buffer then starts at 16384 bytes and
  // doubles on each ERANGE, up to 1 MiB.
  if (size <= 0) size = 16384;
  while (size <= 1 << 20) {
    std::vector<char> buffer(size);
    struct passwd entry, *found = 0;
    int error = getpwnam_r(user.c_str(), &entry, buffer.data(), size, &found);
    if (error == ERANGE) {
      size *= 2;
      continue;
    }
    if (error || !found) return 1;
    home = found->pw_dir;
    return 0;
  }
  return 1;
}

int FileSystem::parse_tildas(char *new_dir) {
  if (!new_dir[0]) return 1;
  if (new_dir[0] != '~') return 0;

  std::string home;
  const char *rest;
  if (!new_dir[1] || new_dir[1] == '/') {
    const char *env = getenv("HOME");
    if (!env) return 0;
    home = env;
    rest = new_dir + 1;
  } else {
    const char *slash = strchr(new_dir, '/');
    // REST keeps its leading slash, so "~user/clips" becomes that user's home followed by
    // "/clips". An unknown user leaves the text as it was.
    rest = slash ? slash : new_dir + strlen(new_dir);
    std::string user(new_dir + 1, rest - (new_dir + 1));
    if (home_of_user(user, home)) return 0;
  }
  // A home directory that would overflow the path leaves it unexpanded.
  return store_path(new_dir, home + rest);
}

int FileSystem::parse_directories(char *new_dir) {
  // An absolute path needs no completion. Otherwise "a.wav" under "/media" becomes "/media/a.wav".
  if (new_dir[0] == '/' || !current_dir[0]) return 0;
  std::string path = current_dir;
  if (path.back() != '/') path += '/';
  path += new_dir;
  return store_path(new_dir, path);
}

// Folds every component named ".." together with the component before it.
// Other names that merely contain two dots are ordinary names.
int FileSystem::parse_dots(char *new_dir) {
  std::vector<std::string> parts;
  int absolute = new_dir[0] == '/';
  int folded = 0;
  const char *p = new_dir + absolute;

  while (1) {
    const char *slash = strchr(p, '/');
    std::string part = slash ? std::string(p, slash - p) : std::string(p);
    if (part == "..") {
      folded = 1;
      // A ".." takes away the component before it, so "/a/b/../c" becomes "/a/c". At the top of an
      // absolute path it is dropped, and "/../a" gives "/a". A relative path keeps its leading
      // ".." components, which later ones must not fold away.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        // Nothing above a relative path's start to fold into.
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    if (!slash) break;
    p = slash + 1;
  }
  // Without a ".." the text is not rebuilt, so doubled and final slashes stay as they were.
  if (!folded) return 0;

  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); i++) {
    if (i) result += '/';
    result += parts[i];
  }
  if (result.empty()) result = "/";
  return store_path(new_dir, result);
}

int FileSystem::complete_path(char *filename) {
  if (!filename[0]) return 1;
  // The order matters: "~" must be expanded before the current directory could be put in front of
  // it, and ".." is folded last so that it can reach into the directory just added.
  parse_tildas(filename);
  parse_directories(filename);
  parse_dots(filename);
  return 0;
}

int FileSystem::is_dir(const char *new_dir) {
  // An overlong path is refused here because copy_path would cut it, and the shortened text might
  // name some other directory.
  if (!new_dir[0] || strlen(new_dir) > FILESYSTEM_PATH_MAX) return 0;
  char path[FILESYSTEM_PATH_MAX + 1];
  copy_path(path, new_dir);
  complete_path(path);
  struct stat info;
  if (stat(path, &info)) return 0;
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

int FileSystem::is_root_dir(const char *path) {
  return !strcmp(current_dir, "/");
}

int FileSystem::extract_name(char *out, const char *in, int test_dir) {
  // With TEST_DIR set, a path that is an existing directory has no file name, so "/media/clips"
  // gives an empty text; otherwise it gives "clips".
  if (test_dir && is_dir(in)) {
    out[0] = 0;
    return 0;
  }
  const char *slash = strrchr(in, '/');
  copy_path(out, slash ? slash + 1 : in);
  return 0;
}

int FileSystem::extract_dir(char *out, const char *in) {
  // An existing directory is returned as it was written. Any other path is completed first and cut
  // after its last slash: "clips/a.wav" under "/media" gives "/media/clips/".
  if (is_dir(in)) {
    copy_path(out, in);
    return 0;
  }
  char path[FILESYSTEM_PATH_MAX + 1];
  copy_path(path, in);
  complete_path(path);
  char *slash = strrchr(path, '/');
  if (slash)
    slash[1] = 0;
  else
    path[0] = 0;
  copy_path(out, path);
  return 0;
}

int FileSystem::join_names(char *out, const char *dir_in, const char *name_in) {
  // Built apart from OUT, so OUT may be the same buffer as either input. An empty directory adds
  // no slash and the result is just the name.
  std::string result = dir_in;
  if (!result.empty() && result.back() != '/') result += '/';
  result += name_in;
  if (store_path(out, result)) {
    out[0] = 0;
    return 1;
  }
  return 0;
}

int FileSystem::add_end_slash(char *new_dir) {
  int len = strlen(new_dir);
  // An empty text becomes "/". A text of 2047 characters is left alone, since the slash would push
  // the terminator out of the buffer.
  if ((!len || new_dir[len - 1] != '/') && len < FILESYSTEM_PATH_MAX) {
    new_dir[len] = '/';
    new_dir[len + 1] = 0;
  }
  return 0;
}

int FileSystem::create_dir(const char *new_dir) {
  char path[FILESYSTEM_PATH_MAX + 1];
  copy_path(path, new_dir);
  complete_path(path);
  // Makes the last component only, so its parents must already exist; at most the owner gets
  // access.
  mkdir(path, S_IRWXU);
  return 0;
}

long long FileSystem::get_size(const char *filename) {
  struct stat info;
  // A failed stat gives 0, which a caller cannot tell from an empty file.
  if (stat(filename, &info)) return 0;
  return (long long)info.st_size;
}

long long FileSystem::get_date(const char *filename) {
  struct stat info;
  if (stat(filename, &info)) return 0;
  return (long long)info.st_mtime;
}
