// The batch render list: an ordered list of render jobs, each a project
// file, an output asset and a render strategy, kept in "batchrender.rc" in
// the settings folder and saved to or loaded from other files. The render
// controller renders the enabled jobs in order, from the batch render
// dialog or, with "-r", without any window.
#ifndef EDITOR_RENDER_BATCHRENDER_H
#define EDITOR_RENDER_BATCHRENDER_H

#include <atomic>
#include <string>
#include <vector>

#include "base/arraylist.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxmenuitem.h"

class Asset;
class BatchRenderGUI;
class FileXML;
class GX_Hash;
class MWindow;
class PluginServer;
class Preferences;

// Room for a project path, terminating NUL included.
#define BATCH_EDL_PATH_SIZE 2048
// The most jobs a batch list holds: a file with more is cut there, with a
// message, so its length does not decide how much memory the list takes.
#define BATCH_MAX_JOBS 1000

class BatchRenderJob {
 public:
  explicit BatchRenderJob(Preferences *preferences);
  ~BatchRenderJob();
  BatchRenderJob(const BatchRenderJob &) = delete;
  BatchRenderJob &operator=(const BatchRenderJob &) = delete;

  // Settings, path, strategy and switch of JOB; the new copy has no time.
  void copy_from(BatchRenderJob *job);
  // Reads the job whose "JOB" tag FILE has just read: its attributes, then
  // the "ASSET" element and the codec settings after it. 1 when the tag
  // read in place of the asset is the next job's.
  int load(FileXML *file);
  void save(FileXML *file);
  // The strategy fitted to the preferences' render-farm switch.
  void fix_strategy();
  // Reads the job's project into FILE: from the disk the first time in a
  // run, from the text kept then afterwards, so that a run checks and
  // renders what it read once. 1 when the file cannot be read.
  int read_project(FileXML *file, int ignore_error);
  // Drops the kept text: the next read goes to the disk.
  void forget_project();

  char edl_path[BATCH_EDL_PATH_SIZE];
  Asset *asset;
  int strategy;
  int enabled;
  // Seconds the last successful run took; 0 unknown.
  double elapsed;
  Preferences *preferences;

 private:
  std::string project_text;
  int project_kept = 0;
};

// One job of a list that may not run: why, for the user.
struct BatchRefusal {
  int job;
  std::string reason;
};

class BatchRenderThread : public GX_DialogThread {
 public:
  // For the command line.
  BatchRenderThread();
  // For the dialog of the main window.
  explicit BatchRenderThread(MWindow *mwindow);
  ~BatchRenderThread() override;

  void handle_close_event(int result) override;
  GX_WindowBase *new_gui() override;

  // PATH (BATCH_EDL_PATH_SIZE bytes) = the default batch file.
  static void create_path(char *path);
  // Writes the list to PATH, or to the default file when PATH is empty
  // (which then holds the default path). The file is replaced whole or not
  // at all. 0 on success.
  int save_jobs(char *path);
  // Replaces the list with the jobs of PATH (the default file when empty).
  // The number of jobs read, or -1 when the file could not be read (the
  // list is then empty).
  int load_jobs(char *path, Preferences *preferences);
  // Replaces the list with the jobs of the text FILE holds; their number.
  int read_jobs(FileXML *file, Preferences *preferences);
  void load_defaults(GX_Hash *defaults);
  void save_defaults(GX_Hash *defaults);

  // The list operations of the dialog, called with its window locked.
  void new_job();
  void delete_job();
  void move_batch(int src, int dst);
  void start_rendering();
  int stop_rendering();
  // From the render controller's thread.
  void update_active(int number);
  void update_done(int number, int create_list, double elapsed_time);

  // The command-line run: CONFIG_PATH and BATCH_PATH may be empty for the
  // defaults. 0 when every enabled job rendered.
  int start_rendering(const char *config_path, const char *batch_path);

  // 1 with the message shown when an enabled job's project cannot be
  // opened.
  int test_edl_files();
  // Appends every output file the enabled jobs will write.
  void calculate_dest_paths(ArrayList<char *> *paths, Preferences *preferences,
                            ArrayList<PluginServer *> *plugindb);
  // Enabled jobs whose output would overwrite their own project, another
  // enabled job's project or the batch file BATCH_PATH. DEST_PATHS, when
  // given, gets every output file the enabled jobs will write, as
  // calculate_dest_paths gives them, from the same reading of each project.
  std::vector<BatchRefusal> test_self_overwrite(
      const char *batch_path, Preferences *preferences,
      ArrayList<PluginServer *> *plugindb,
      ArrayList<char *> *dest_paths = nullptr);

  BatchRenderJob *get_current_job();
  Asset *get_current_asset();
  char *get_current_edl();

  MWindow *mwindow;
  BatchRenderJob *default_job;
  ArrayList<BatchRenderJob *> jobs;
  int column_width[4];
  int current_job;
  // Set by the render thread as it goes and by Stop from the dialog's
  // thread with the dialog unlocked.
  std::atomic<int> rendering_job;
  std::atomic<int> is_rendering;

 private:
  // Shows or prints TEXT as an error.
  void report_error(const char *text);
  // New and Delete of the dialog, when it is open.
  void enable_editing(int enabled);
};

class BatchRenderMenuItem : public GX_MenuItem {
 public:
  explicit BatchRenderMenuItem(MWindow *mwindow);
  int handle_event() override;
  MWindow *mwindow;
};

#endif
