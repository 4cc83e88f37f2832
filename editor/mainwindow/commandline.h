// The editor program's command line: the mode it runs in and the options
// of that mode, parsed from the arguments; the banner and the usage text.
// Paths and file names are growable strings: nothing is cut.
#ifndef EDITOR_MAINWINDOW_COMMANDLINE_H
#define EDITOR_MAINWINDOW_COMMANDLINE_H

#include <string>
#include <vector>

// The per-user settings folder and the files in it.
#define VIZAVUV_SETTINGS_DIR "~/.razoz/"
#define VIZAVUV_DEFAULTS_FILE "Vizavuv_rc"
#define VIZAVUV_BATCH_FILE "batchrender.rc"
// The render-farm node's port when none is given.
#define RENDERFARM_DEFAULT_PORT 400

enum {
  COMMANDLINE_GUI,
  COMMANDLINE_NODE_BACKGROUND,
  COMMANDLINE_NODE_FOREGROUND,
  COMMANDLINE_INTERNAL_NODE,
  COMMANDLINE_USAGE,
  COMMANDLINE_BATCH,
};

class CommandLine {
 public:
  CommandLine();

  // Reads the arguments after argv[0]. Messages for standard error go to
  // ERRORS. Returns -1 to go on with the chosen mode, or the status the
  // process must end with at once.
  int parse(int argc, const char *const *argv, std::string &errors);

  // "Vizavuv 1.0", the build date and an empty line: written to standard
  // error in every mode but the internal node.
  static std::string banner();
  // The usage text, PROGRAM being the program's own name.
  static std::string usage(const char *program);
  // A leading "~" becomes the home folder; a relative path is joined to
  // the current folder.
  static std::string complete_path(const std::string &path);

  int mode;
  int nice_value;
  int port;
  // Empty means the default of each.
  std::string config_path;
  std::string batch_path;
  std::string socket_path;
  std::vector<std::string> filenames;
};

#endif
