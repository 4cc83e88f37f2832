// Directory listing with bracketed wildcard filters and sorting, and the
// path operations used on file names throughout the program: "~" and
// relative completion, folding of "..", splitting and joining.
#ifndef BASE_FILESYSTEM_H
#define BASE_FILESYSTEM_H

#include "base/arraylist.h"

// Paths, filters and directories hold at most this many characters.
#define FILESYSTEM_PATH_MAX 2047

#define SORT_ASCENDING 0
#define SORT_DESCENDING 1

#define SORT_NAME 0
#define SORT_SIZE 1
#define SORT_DATE 2
#define SORT_EXTENSION 3

// One directory entry.
class FileItem {
 public:
  FileItem();
  FileItem(const char *path, const char *name, int is_dir, long long size,
           int month, int day, int year, long long calendar_time);
  ~FileItem();

  int set_path(const char *path);
  int set_name(const char *name);
  int reset();

  char *path;
  char *name;
  int is_dir;
  long long size;
  int month;
  int day;
  int year;
  long long calendar_time;
};

class FileSystem {
 public:
  FileSystem();
  virtual ~FileSystem();

  int reset_parameters();
  int set_filter(const char *new_filter);
  int set_current_dir(const char *new_dir);
  int set_show_all();
  int set_want_directory();
  int set_sort_order(int value);
  int set_sort_field(int field);
  char *get_current_dir();

  int total_files();
  FileItem *get_entry(int entry);

  // Lists NEW_DIR (or current_dir when null) into dir_list: directories
  // first, each part sorted. 1 when the directory or an entry failed.
  int update(const char *new_dir = 0);
  int change_dir(const char *new_dir);
  int delete_directory();
  int alphabetize();

  // The three completion steps in order: "~", relative, "..".
  int complete_path(char *filename);
  int parse_tildas(char *new_dir);
  int parse_directories(char *new_dir);
  int parse_dots(char *new_dir);

  int is_dir(const char *new_dir);
  int is_root_dir(const char *path);
  int extract_name(char *out, const char *in, int test_dir = 1);
  int extract_dir(char *out, const char *in);
  // 1, with an empty output, when the result would not fit a path.
  int join_names(char *out, const char *dir_in, const char *name_in);
  int add_end_slash(char *new_dir);
  int create_dir(const char *new_dir);
  long long get_size(const char *filename);
  long long get_date(const char *filename);

  // 0 when the entry passes the filter.
  int test_filter(FileItem *file);
  int compare_items(ArrayList<FileItem *> *dir_list, int item1, int item2);
  int sort_table(ArrayList<FileItem *> *dir_list);
  int combine(ArrayList<FileItem *> *dir_list,
              ArrayList<FileItem *> *file_list);
  int dot_reverse_filename(char *out, const char *in);

  ArrayList<FileItem *> *dir_list;
  char filter[FILESYSTEM_PATH_MAX + 1];
  int want_directory;
  int show_all;
  char current_dir[FILESYSTEM_PATH_MAX + 1];
  // Working text of test_filter.
  char filter_group[FILESYSTEM_PATH_MAX + 1];
  char filter_fragment[FILESYSTEM_PATH_MAX + 1];
  int sort_order;
  int sort_field;

 private:
  int compare(FileItem *a, FileItem *b);
  int group_matches(const char *name);
};

#endif
