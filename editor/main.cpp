// The editor program: the GUI editor, a render-farm node, the internal
// background-render node, a batch render without GUI, or the usage text,
// chosen on the command line.
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/gxsignals.h"
#include "base/mutex.h"
#include "editor/mainwindow/commandline.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "editor/render/batchrender.h"
#include "editor/render/renderfarmclient.h"

// Run from its build tree, the program finds the plug-ins built beside it
// unless GLOBAL_PLUGIN_DIR names a folder.
static void default_plugin_dir() {
#ifdef VZ_BUILD_PLUGIN_DIR
  if (getenv("GLOBAL_PLUGIN_DIR")) return;
  struct stat st;
  if (!stat(VZ_BUILD_PLUGIN_DIR, &st) && S_ISDIR(st.st_mode))
    setenv("GLOBAL_PLUGIN_DIR", VZ_BUILD_PLUGIN_DIR, 0);
#endif
}

int main(int argc, char *argv[]) {
  srand(time(nullptr));
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  bindtextdomain("vizavuv", "/usr/share/locale");
  textdomain("vizavuv");
  // Numbers stay in the "C" locale: project files and settings always use
  // decimal points.
  setlocale(LC_MESSAGES, "");
  setlocale(LC_CTYPE, "");
  default_plugin_dir();

  CommandLine command_line;
  std::string errors;
  int status = command_line.parse(argc, argv, errors);
  fputs(errors.c_str(), stderr);
  if (status >= 0) return status;

  if (command_line.mode != COMMANDLINE_INTERNAL_NODE) fputs(CommandLine::banner().c_str(), stderr);

  switch (command_line.mode) {
    case COMMANDLINE_USAGE:
      fputs(CommandLine::usage(argv[0]).c_str(), stdout);
      return 0;

    case COMMANDLINE_NODE_BACKGROUND:
      if (fork()) _exit(0);
      // The child goes on as a node in the foreground.
      [[fallthrough]];
    case COMMANDLINE_NODE_FOREGROUND:
    case COMMANDLINE_INTERNAL_NODE: {
      int internal = command_line.mode == COMMANDLINE_INTERNAL_NODE;
      RenderFarmClient *client = new RenderFarmClient(
          internal ? 0 : command_line.port, internal ? command_line.socket_path.c_str() : nullptr,
          internal ? 20 : command_line.nice_value, command_line.config_path.c_str());
      // A node that could not serve says so in its status too.
      int result = client->main_loop();
      delete client;
      return result ? 1 : 0;
    }

    case COMMANDLINE_BATCH: {
      // The list is rendered here, without any window; the status tells
      // whether every enabled job was rendered.
      BatchRenderThread batch;
      int result =
          batch.start_rendering(command_line.config_path.c_str(), command_line.batch_path.c_str());
      fflush(stdout);
      fflush(stderr);
      return result ? 1 : 0;
    }

    default: {
      MWindow *mwindow = new MWindow;
      mwindow->create_objects(1, command_line.filenames.empty(), command_line.config_path.c_str());
      if (!command_line.filenames.empty()) {
        std::vector<std::string> paths;
        for (const std::string &name : command_line.filenames)
          paths.push_back(CommandLine::complete_path(name));
        mwindow->gui->lock_window("main");
        mwindow->load_filenames(paths, LOADMODE_REPLACE, 1);
        if (paths.size() == 1) mwindow->add_recent_load(paths[0].c_str());
        mwindow->gui->unlock_window();
        // What was loaded survives a crash from the start.
        mwindow->save_backup();
      }
      mwindow->start();
      mwindow->save_defaults_locked();
      GX_Signals::disable_memory();
      // Ends the process with status 0.
      delete mwindow;
      return 0;
    }
  }
}
