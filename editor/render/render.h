// The render controller: turns a time range of the project into media
// files. It plans packages through the dispatcher by strategy, renders
// them on this machine with the package renderer, shows progress and the
// time left in the main window's status bar (or prints them without one)
// and loads the new files into the project. Its file numbering and
// strategy rules are static, shared by every writer of numbered output
// files (label files, farm packages, background-render fragments, image
// sequences). A controller without a main controller renders headless.
#ifndef EDITOR_RENDER_RENDER_H
#define EDITOR_RENDER_RENDER_H

#include <stdint.h>

#include <atomic>
#include <string>

#include "base/arraylist.h"
#include "base/thread.h"

// How a render job is cut into files.
#define STRATEGY_ONE_FILE 0
#define STRATEGY_LABEL_FILES 1
#define STRATEGY_FARM_ONE_FILE 2
#define STRATEGY_FARM_LABEL_FILES 3
#define STRATEGY_BACKGROUND 4

// Which range of the project a render covers.
#define RANGE_SELECTED_OR_IN_OUT 0
#define RANGE_WHOLE_PROJECT 1
#define RANGE_SELECTED 2
#define RANGE_IN_OUT_POINTS 3

// Room for one output path, terminating NUL included.
#define RENDER_PATH_SIZE 2048

// Render profiles kept in the defaults file.
#define RENDER_PROFILE_SLOTS 15

class Asset;
class BatchRenderJob;
class Condition;
class EDL;
class GX_Hash;
class MainProgressBar;
class Mutex;
class MWindow;
class PackageDispatcher;
class PluginServer;
class Preferences;
class RenderProgress;
class RenderWindow;
class Timer;
class TransportCommand;

class Render : public Thread {
 public:
  // MWINDOW may be null: the controller then renders without a GUI, on the
  // preferences and plug-ins given to set_environment.
  explicit Render(MWindow *mwindow);
  ~Render() override;
  Render(const Render &) = delete;
  Render &operator=(const Render &) = delete;

  // The render dialog, then one render of the current project, on the
  // controller's thread. A second request raises the open dialog, or
  // reports "Already rendering".
  void start_interactive();
  // Cancels a running render and waits for it to end.
  void stop_operation();
  // The batch dialog's list, rendered on the controller's thread; 1 when
  // the controller is busy ("Already rendering" is shown).
  int start_batches(ArrayList<BatchRenderJob *> *jobs);
  // Without a main controller: the list rendered on the caller's thread
  // with the settings, preferences and plug-ins given. 0 when every
  // enabled job rendered.
  int start_batches(ArrayList<BatchRenderJob *> *jobs, GX_Hash *defaults,
                    Preferences *preferences,
                    ArrayList<PluginServer *> *plugindb);
  void run() override;

  // For a controller without a main controller: the caller's preferences
  // and plug-in list, which stay the caller's.
  void set_environment(Preferences *preferences,
                       ArrayList<PluginServer *> *plugindb);

  // Renders RANGE_TYPE of EDL into files shaped by ASSET by STRATEGY, on
  // the caller's thread; 0 on success, nonzero when it failed, was
  // cancelled or was declined. TEST_OVERWRITE asks before existing files
  // are overwritten.
  int render(int test_overwrite, Asset *asset, EDL *edl, int strategy,
             int range_type);

  // Fits ASSET to the project: parts the project or the format cannot
  // carry are switched off, the others get the project's shape. 1 when
  // nothing is left to render.
  static int check_asset(EDL *edl, Asset &asset);

  // The render settings and profiles in the defaults file.
  void load_defaults(Asset *asset);
  void save_defaults(Asset *asset);
  void load_profile(int profile_slot, Asset *asset);
  // The defaults file in use: the main controller's, or the one given.
  GX_Hash *get_defaults();
  GX_Hash *defaults;

  // The progress hooks of the package renderers.
  void add_progress(int64_t samples);
  int is_cancelled();
  // An error box at the pointer with a main window, else a printed line.
  static void error_box(MWindow *mwindow, const char *text);
  // Shows TEXT in the main window's status bar, under its lock.
  void show_status(const char *text, int error);

  // STRATEGY fitted to the render-farm switch: with the farm on, the local
  // strategies become their farm forms; with it off, the reverse.
  static int fix_strategy(int strategy, int use_renderfarm);

  // Finds the number in the last component of PATH: the first '0' there
  // and the digits after it. When that run is shorter than MIN_DIGITS (or
  // there is none) the number is appended instead: CURRENT_NUMBER 1,
  // NUMBER_START the end of the path, TOTAL_DIGITS MIN_DIGITS.
  static void get_starting_number(const char *path, int &current_number,
                                  int &number_start, int &total_digits,
                                  int min_digits = 3);
  // OUTPUT (RENDER_PATH_SIZE bytes) = PATH with CURRENT_NUMBER, zero-padded
  // to TOTAL_DIGITS, in place of the TOTAL_DIGITS characters at
  // NUMBER_START. A number wider than the run widens the path; an output
  // longer than the buffer is cut.
  static void create_filename(char *output, const char *path,
                              int current_number, int total_digits,
                              int number_start);

  MWindow *mwindow;
  // 0 interactive, 1 batch.
  int mode;
  std::atomic<int> batch_cancelled;
  int load_mode;
  std::atomic<int> in_progress;
  // Set once the thread has nothing left but to end: a new request then
  // waits for it instead of being refused.
  std::atomic<int> finishing;
  int strategy;
  int range_type;
  double total_start;
  double total_end;
  // 0 success; a failure anywhere in the job is kept here.
  std::atomic<int> result;
  Asset *asset;
  TransportCommand *command;
  Preferences *preferences;
  // The preferences copy this controller made (with a main controller).
  Preferences *own_preferences;
  ArrayList<PluginServer *> *plugindb;
  PackageDispatcher *dispatcher;
  // Progress units (samples) rendered so far, under counter_lock.
  int64_t total_rendered;
  // Frames per second measured here for the last package; 0 unmeasured.
  double local_rate;
  // Seconds the last render took.
  double elapsed_time;
  int64_t progress_max;
  Timer *progress_timer;
  int64_t last_eta;
  MainProgressBar *progress;
  RenderProgress *render_progress;
  Mutex *counter_lock;
  Condition *completion;
  RenderWindow *render_window;
  // Guards render_window against its deletion.
  Mutex *window_lock;
  // What the last render did, for the caller: frames copied without
  // decoding and frames rendered, over every package.
  int64_t frames_copied;
  int64_t frames_rendered;
  // Packages the render farm's lost nodes gave back, rendered again.
  int packages_rendered_again;
  // The list a batch run renders, the caller's.
  ArrayList<BatchRenderJob *> *batch_jobs = nullptr;

 private:
  void start_progress();
  void stop_progress();
  void run_interactive();
  // Renders batch_jobs in order; 0 when every enabled job rendered.
  int run_batches();
  // The main controller's busy pointer, under the main window's lock.
  void hourglass(int on);
};

#endif
