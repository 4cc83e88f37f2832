/*
 * Turns the program's arguments into a mode, its options and a list of files, and builds the
 * banner and usage texts. Parsing walks the arguments once, each option taking the values that
 * follow it, and anything unrecognised becomes a file name. File names are made absolute on the
 * way. Errors are collected as text for the caller to print.
 */
#include "editor/mainwindow/commandline.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#define _(text) gettext(text)

CommandLine::CommandLine()
    : mode(COMMANDLINE_GUI), nice_value(20), port(RENDERFARM_DEFAULT_PORT) {}

// FORMAT with each "%s" replaced by the next of ARGS.
static std::string fill(const char *format,
                        std::initializer_list<const char *> args) {
  // The search resumes after the inserted text, so a "%s" inside an argument is left as it is.
  // Arguments beyond the last "%s" are dropped.
  std::string text = format;
  size_t at = 0;
  for (const char *arg : args) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, arg);
    at += strlen(arg);
  }
  return text;
}

// A decimal port: the whole argument a number above 0.
static bool parse_port(const char *text, int &port) {
  char *end = nullptr;
  long value = strtol(text, &end, 10);
  // Refuses "400x", "0" and "70000" alike, and leaves port unchanged.
  if (end == text || *end || value <= 0 || value > 65535) return false;
  port = (int)value;
  return true;
}

int CommandLine::parse(int argc, const char *const *argv, std::string &errors) {
  const char *program = argc > 0 && argv[0] ? argv[0] : "vizavuv";
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    bool has_next = i + 1 < argc;
    if (!strcmp(arg, "-h")) {
      // Parsing goes on, so a later mode option replaces this one.
      mode = COMMANDLINE_USAGE;
    } else if (!strcmp(arg, "-c")) {
      if (!has_next) {
        errors += fill(_("%s: -c needs a filename.\n"), {program});
        // Ends the loop, but the result is still -1: the message is printed and the program goes
        // on with what was read so far.
        break;
      }
      config_path = argv[++i];
    } else if (!strcmp(arg, "-d") || !strcmp(arg, "-f")) {
      mode = arg[1] == 'd' ? COMMANDLINE_NODE_BACKGROUND
                           : COMMANDLINE_NODE_FOREGROUND;
      // The next argument is consumed only if it is a valid port. In "-d 500" it is; in "-d movie"
      // the word stays and is read as a file name.
      if (has_next && parse_port(argv[i + 1], port)) i++;
    } else if (!strcmp(arg, "-n")) {
      if (!has_next) break;
      nice_value = atoi(argv[++i]);
    } else if (!strcmp(arg, "-r")) {
      mode = COMMANDLINE_BATCH;
      // An argument starting with "-" is taken as the next option, which leaves batch_path empty.
      if (has_next && argv[i + 1][0] != '-') batch_path = argv[++i];
    } else if (!strcmp(arg, "-b")) {
      mode = COMMANDLINE_INTERNAL_NODE;
      if (!has_next) {
        errors += _("-b may not be used by the user.\n");
        return 1;
      }
      socket_path = argv[++i];
    } else {
      filenames.push_back(complete_path(arg));
    }
  }
  return -1;
}

std::string CommandLine::banner() {
  return std::string("Vizavuv 1.0\nCompiled on ") + __DATE__ + " " + __TIME__ +
         "\n\n";
}

std::string CommandLine::usage(const char *program) {
  std::string text = _("\nUsage:\n");
  text += fill(_("%s [-f] [-c configuration] [-d port] [-n nice] [-r batch "
                 "file] [filenames]\n\n"),
               {program});
  text +=
      _("-d = Run in the background as renderfarm client.  The port (400) "
        "is optional.\n");
  text +=
      _("-f = Run in the foreground as renderfarm client.  Substitute for "
        "-d.\n");
  text += _("-n = Nice value if running as renderfarm client. (20)\n");
  // The names go in after translation, so the text looked up in the catalogue stays constant.
  text += fill(_("-c = Configuration file to use instead of %s%s.\n"),
               {VIZAVUV_SETTINGS_DIR, VIZAVUV_DEFAULTS_FILE});
  text += fill(_("-r = batch render the contents of the batch file (%s%s) with "
                 "no GUI.  batch file is optional.\n"),
               {VIZAVUV_SETTINGS_DIR, VIZAVUV_BATCH_FILE});
  text += _("filenames = files to load\n\n\n");
  return text;
}

std::string CommandLine::complete_path(const std::string &path) {
  if (path.empty()) return path;
  if (path[0] == '~') {
    const char *home = getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
  }
  if (path[0] == '/') return path;
  std::string cwd;
  // getcwd fails when the buffer is too small, so it is doubled from 256 bytes up to 2 MiB before
  // giving up.
  for (size_t size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    if (getcwd(buffer.data(), size)) {
      cwd = buffer.data();
      break;
    }
    if (size > (1 << 20)) break;
  }
  // In the root folder the path already ends in a slash, and a second one is not added.
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + path;
}
