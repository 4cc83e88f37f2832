// Background rendering: while the user edits, the project's video is
// rendered ahead of playback into one image file a frame, so playback can
// show frames too slow to render in real time. The program starts itself a
// second time as a render-farm node ("-b") on a local socket inside a
// folder private to this user and this run, and serves it background
// fragments through the farm master, with the farm's nodes too when the
// render farm is on. A map of one byte a frame records what is finished;
// every edit restarts the rendering from the first frame whose output
// changed, keeping the frames before it.
#ifndef EDITOR_RENDER_BRENDER_H
#define EDITOR_RENDER_BRENDER_H

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/arraylist.h"

class EDL;
class MWindow;
class PackageDispatcher;
class PluginServer;
class Preferences;
class RenderFarmServer;

// Map states, one byte a frame.
#define BRENDER_NOT_SCANNED 0
// The frame needs no file: it is copied straight from its source.
#define BRENDER_SCANNED_DIRECT 1
// The frame's file is written.
#define BRENDER_SCANNED_RENDERED 2

// The name of the node's socket inside the private folder.
#define BRENDER_SOCKET_NAME "node"

class BRender {
 public:
  // MWINDOW gives the preferences, the plug-ins and the time bar; without
  // it (tests, benchmarks) PREFERENCES and PLUGINDB are used and nothing
  // is redrawn.
  explicit BRender(MWindow *mwindow, Preferences *preferences = nullptr,
                   ArrayList<PluginServer *> *plugindb = nullptr);
  // Stops the run, kills the node with its connection processes, and
  // removes the socket, the frames in the private folder and the folder.
  ~BRender();
  BRender(const BRender &) = delete;
  BRender &operator=(const BRender &) = delete;

  // Makes the private folder and starts the node and the run loop. PROGRAM
  // is the executable started as the node (this program when empty). 1
  // with a message when the folder cannot be made; nothing runs then.
  int initialize(const std::string &program = "");
  // Renders EDL from its first frame that differs from the last run's
  // project. Only the newest pending restart is kept.
  void restart(EDL *edl);
  // Stops the run and waits until its node connections ended.
  void stop();

  // Called by the farm master for each frame a node finished.
  int set_video_map(int64_t frame, int state);
  // A map of END frames keeping the states before RESTART; frames before
  // START and from RESTART on are cleared.
  void allocate_map(int64_t start, int64_t restart, int64_t end);
  // The first frame from the run's restart frame on that is not finished,
  // while the map is valid; BRENDER_START otherwise.
  int64_t get_last_contiguous(int64_t brender_start);
  // 1 when playback may read FRAME from its file.
  int frame_rendered(int64_t frame);
  // The state of FRAME, 0 outside the map.
  int frame_state(int64_t frame);
  // Seconds rendered without a gap from the run's restart frame.
  double done_seconds();
  // The time at which every frame of the current run was finished (a
  // steady clock, seconds), 0 while it is not.
  double map_complete();
  // Maps allocated so far: one a run.
  int64_t runs();

  // The private folder, the node's socket in it, and the path the frames
  // are named from (the preferences' path when its folder is the user's
  // own, else the same name inside the private folder).
  const std::string &folder() const { return folder_path; }
  const std::string &socket() const { return socket_path; }
  const std::string &frame_prefix() const { return frames_path; }
  // The node's process id, -1 before it started and after it ended.
  pid_t node_pid() const { return child_pid.load(); }

  // Called (without any lock) when the finished range moved: at most once
  // a second, and when the map is complete.
  std::function<void()> progress_changed;
  // Called once for each frame entered into the map (benchmarks).
  std::function<void(int64_t frame, int state)> frame_done;

  // The frame a run restarts from: the first changed frame (FIRST_CHANGE
  // seconds, negative when nothing changed) but no later than the end of
  // the finished range CONTIGUOUS, and not before BRENDER_START.
  static int64_t restart_frame(double first_change, double frame_rate,
                               int64_t contiguous, int64_t brender_start);
  // Makes a new folder "vizavuv." and a random UUID under PARENT, mode
  // 0700; empty with ERROR when none can be made.
  static std::string make_private_folder(const std::string &parent,
                                         std::string &error);
  // 1 when PATH names a folder owned by this user that nobody else may
  // write into.
  static int folder_is_private(const std::string &path);
  // The folder new private folders are made in: TMPDIR when it is set and
  // short enough for a socket address, else /tmp.
  static std::string temp_parent();

 private:
  friend class BRenderThread;
  void run_node(std::string program);
  void start_run(EDL *edl, double first_change);
  void stop_run();
  void controller_loop();
  void remove_private_files();

  MWindow *mwindow;
  Preferences *main_preferences;
  ArrayList<PluginServer *> *plugindb;

  std::mutex map_lock;
  std::vector<uint8_t> map;
  int map_valid;
  // Set by a restart until its run cleared the frames that changed.
  int stale;
  int64_t last_contiguous;
  double frame_rate;
  double complete_at;
  int64_t allocated;
  int64_t last_redraw_ms;

  std::string folder_path, socket_path, frames_path;
  std::atomic<pid_t> child_pid;
  // Guards the start of the node against the end of the renderer.
  std::mutex node_lock;
  int ending;
  std::thread node_thread;

  // The run loop: one pending command at most, the newest.
  struct Command {
    int code;  // 1 restart, 2 stop
    EDL *edl;
  };
  std::thread controller;
  std::mutex thread_lock;
  std::condition_variable input;
  Command *pending;
  int done;
  // Stops given to the loop and stops it finished.
  int64_t stops_asked, stops_done;
  std::condition_variable stopped;

  // The current run, present while it renders.
  EDL *current_edl;
  RenderFarmServer *farm_server;
  PackageDispatcher *dispatcher;
  Preferences *run_preferences;
  class Asset *run_asset;
  std::atomic<int> run_result;
  int64_t run_total;
  class Mutex *total_lock;
};

#endif
