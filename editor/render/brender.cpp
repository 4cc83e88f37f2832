#include "editor/render/brender.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <chrono>

#include "base/gxsignals.h"
#include "base/mutex.h"
#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/render.h"
#include "editor/render/renderfarmserver.h"

static int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

static int playable_video_tracks(EDL *edl) {
  int result = 0;
  for (Track *track = edl->tracks->first; track; track = track->next)
    if (track->data_type == TRACK_VIDEO && track->play) result++;
  return result;
}

BRender::BRender(MWindow *mwindow, Preferences *preferences,
                 ArrayList<PluginServer *> *plugindb)
    : mwindow(mwindow),
      main_preferences(preferences ? preferences
                       : mwindow   ? mwindow->preferences
                                   : nullptr),
      plugindb(plugindb  ? plugindb
               : mwindow ? mwindow->plugindb
                         : nullptr),
      map_valid(0),
      stale(0),
      last_contiguous(0),
      frame_rate(0),
      complete_at(0),
      allocated(0),
      last_redraw_ms(0),
      child_pid(-1),
      ending(0),
      pending(nullptr),
      done(0),
      stops_asked(0),
      stops_done(0),
      current_edl(nullptr),
      farm_server(nullptr),
      dispatcher(nullptr),
      run_preferences(nullptr),
      run_asset(nullptr),
      run_result(0),
      run_total(0),
      total_lock(new Mutex("BRenderThread::total_frames_lock")) {}

BRender::~BRender() {
  if (controller.joinable()) {
    stop();
    {
      std::lock_guard<std::mutex> hold(thread_lock);
      done = 1;
    }
    input.notify_all();
    controller.join();
  }
  delete pending;
  pending = nullptr;
  delete current_edl;
  current_edl = nullptr;
  // The node leads a process group of its own: its connection processes
  // go with it.
  pid_t pid;
  {
    std::lock_guard<std::mutex> hold(node_lock);
    ending = 1;
    pid = child_pid.load();
  }
  if (pid > 0) kill(-pid, SIGKILL);
  if (pid > 0) kill(pid, SIGKILL);
  if (node_thread.joinable()) node_thread.join();
  remove_private_files();
  delete total_lock;
}

std::string BRender::temp_parent() {
  const char *tmp = getenv("TMPDIR");
  std::string parent = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  // "/vizavuv." + 36 + "/" + the socket's name must fit the address.
  struct sockaddr_un addr;
  size_t room =
      sizeof(addr.sun_path) - 1 - 9 - 36 - 1 - strlen(BRENDER_SOCKET_NAME);
  struct stat st;
  if (parent.size() > room || stat(parent.c_str(), &st) || !S_ISDIR(st.st_mode))
    parent = "/tmp";
  return parent;
}

std::string BRender::make_private_folder(const std::string &parent,
                                         std::string &error) {
  for (int attempt = 0; attempt < 16; attempt++) {
    uuid_t id;
    uuid_generate(id);
    char text[37];
    uuid_unparse_lower(id, text);
    std::string path = parent + "/vizavuv." + text;
    // mkdir never follows or reuses what someone else put at the name: a
    // taken name is simply tried again with another id.
    if (mkdir(path.c_str(), 0700) == 0) {
      // The mode is exactly 0700 whatever the umask.
      if (chmod(path.c_str(), 0700) || !folder_is_private(path)) {
        rmdir(path.c_str());
        error = path + " is not private";
        return "";
      }
      return path;
    }
    if (errno != EEXIST) {
      error = path + ": " + strerror(errno);
      return "";
    }
  }
  error = "no free name for a private folder in " + parent;
  return "";
}

int BRender::folder_is_private(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) || !S_ISDIR(st.st_mode)) return 0;
  return st.st_uid == geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

int BRender::initialize(const std::string &program) {
  std::string error;
  folder_path = make_private_folder(temp_parent(), error);
  if (folder_path.empty()) {
    fprintf(stderr, "BRender::initialize: %s\n", error.c_str());
    return 1;
  }
  socket_path = folder_path + "/" BRENDER_SOCKET_NAME;
  // A fatal signal removes the socket, and the folder when nothing else
  // is in it.
  GX_Signals::set_temp(socket_path.c_str());
  GX_Signals::set_temp(folder_path.c_str());

  // Frames go where the preferences say only when that folder is the
  // user's own: in a shared one anybody could put links or files at the
  // names the frames will have.
  std::string configured =
      main_preferences ? main_preferences->brender_asset->path : "";
  size_t slash = configured.rfind('/');
  std::string parent = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : configured.substr(0, slash);
  std::string name =
      slash == std::string::npos ? configured : configured.substr(slash + 1);
  if (name.empty()) name = "brender";
  if (!configured.empty() && folder_is_private(parent))
    frames_path = configured;
  else
    frames_path = folder_path + "/" + name;

  std::string executable = program;
  if (executable.empty()) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
      perror("BRender::fork_background: can't read /proc/self/exe");
    } else {
      self[length] = 0;
      executable = self;
    }
  }
  if (!executable.empty())
    node_thread = std::thread(&BRender::run_node, this, executable);
  controller = std::thread(&BRender::controller_loop, this);
  return 0;
}

void BRender::run_node(std::string program) {
  std::vector<char *> argv = {(char *)program.c_str(), (char *)"-b",
                              (char *)socket_path.c_str(), nullptr};
  pid_t parent = getpid();
  const char *folder = folder_path.c_str();
  fflush(stdout);
  fflush(stderr);
  // The node is started and its id published in one step, so an ending
  // renderer either prevents the start or sees the id to kill.
  std::unique_lock<std::mutex> hold(node_lock);
  if (ending) return;
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, so the node goes with its connection processes;
    // and it dies with this thread, which lives as long as the program. The
    // node trades the kill for the signal its handler cleans up after as
    // soon as it has put the handler in; a signal it could not yet take,
    // or one ignored, could leave a program that is no node running on.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
      // Gone already: its folder, still empty, goes too.
      rmdir(folder);
      _exit(0);
    }
    execv(argv[0], argv.data());
    perror("BRender::fork_background");
    _exit(0);
  }
  if (pid < 0) {
    perror("BRender::fork_background");
    return;
  }
  setpgid(pid, pid);
  child_pid = pid;
  hold.unlock();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  child_pid = -1;
}

void BRender::remove_private_files() {
  if (folder_path.empty()) return;
  GX_Signals::unset_temp(socket_path.c_str());
  GX_Signals::unset_temp(folder_path.c_str());
  // Only this program writes into the folder: whatever is in it goes.
  if (DIR *dir = opendir(folder_path.c_str())) {
    while (struct dirent *entry = readdir(dir)) {
      if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
  }
  if (rmdir(folder_path.c_str()))
    fprintf(stderr, "BRender: couldn't remove %s: %s\n", folder_path.c_str(),
            strerror(errno));
  folder_path.clear();
}

void BRender::restart(EDL *edl) {
  if (!controller.joinable()) return;
  Command *command = new Command{1, new EDL};
  command->edl->create_objects();
  command->edl->copy_all(edl);
  {
    // Playback stops reading frames until the new run has cleared the
    // changed ones; the map itself still tells where the run restarts.
    std::lock_guard<std::mutex> hold(map_lock);
    stale = 1;
  }
  std::lock_guard<std::mutex> hold(thread_lock);
  if (pending) {
    delete pending->edl;
    delete pending;
  }
  pending = command;
  input.notify_all();
}

void BRender::stop() {
  if (!controller.joinable()) return;
  std::unique_lock<std::mutex> hold(thread_lock);
  if (pending) {
    delete pending->edl;
    delete pending;
  }
  pending = new Command{2, nullptr};
  int64_t wanted = ++stops_asked;
  input.notify_all();
  stopped.wait(hold, [&] { return stops_done >= wanted || done; });
}

void BRender::controller_loop() {
  std::unique_lock<std::mutex> hold(thread_lock);
  while (!done) {
    if (!pending) {
      input.wait(hold);
      continue;
    }
    Command *command = pending;
    pending = nullptr;
    int64_t asked = stops_asked;
    hold.unlock();
    if (command->code == 2) {
      stop_run();
    } else if (command->code == 1) {
      double first_change =
          current_edl ? command->edl->equivalent_output(current_edl) : 0;
      stop_run();
      if (playable_video_tracks(command->edl)) {
        delete current_edl;
        current_edl = command->edl;
        command->edl = nullptr;
        start_run(current_edl, first_change);
      }
    }
    if (command->edl) delete command->edl;
    delete command;
    hold.lock();
    if (stops_done < asked) stops_done = asked;
    stopped.notify_all();
  }
  hold.unlock();
  stop_run();
  hold.lock();
  stops_done = stops_asked;
  stopped.notify_all();
}

int64_t BRender::restart_frame(double first_change, double frame_rate,
                               int64_t contiguous, int64_t brender_start) {
  int64_t restart = (int64_t)(first_change * frame_rate);
  if (first_change < 0)
    restart = contiguous;
  else
    restart = std::min(restart, contiguous);
  return std::max(restart, brender_start);
}

void BRender::start_run(EDL *edl, double first_change) {
  if (farm_server || !main_preferences) return;
  run_result = 0;
  run_total = 0;
  run_preferences = new Preferences;
  run_preferences->copy_from(main_preferences);
  // The node always takes part, and the farm's nodes too when it is on.
  if (!run_preferences->use_renderfarm) {
    run_preferences->use_renderfarm = 1;
    run_preferences->delete_nodes();
  }
  run_preferences->add_node(socket_path.c_str(), 0, 1,
                            run_preferences->local_rate);

  EDLSession *session = edl->session;
  run_asset = run_preferences->brender_asset;
  snprintf(run_asset->path, sizeof(run_asset->path), "%s", frames_path.c_str());
  run_asset->use_header = 0;
  run_asset->video_data = 1;
  run_asset->audio_data = 0;
  run_asset->frame_rate = session->frame_rate;
  run_asset->sample_rate = (int)session->sample_rate;
  run_asset->width = session->output_w;
  run_asset->height = session->output_h;
  run_asset->interlace_mode = session->interlace_mode;

  double rate = session->frame_rate > 0 ? session->frame_rate : 1;
  int64_t brender_start = (int64_t)(session->brender_start * rate);
  int64_t contiguous = get_last_contiguous(brender_start);
  int64_t restart =
      restart_frame(first_change, rate, contiguous, brender_start);
  int64_t end = std::max<int64_t>(
      restart, Units::round(edl->tracks->total_video_length() * rate));
  {
    std::lock_guard<std::mutex> hold(map_lock);
    frame_rate = rate;
  }
  allocate_map(brender_start, restart, end);
  if (progress_changed) progress_changed();

  dispatcher = new PackageDispatcher;
  dispatcher->create_packages(nullptr, edl, run_preferences,
                              STRATEGY_BACKGROUND, run_asset, restart / rate,
                              end / rate, 0);
  farm_server = new RenderFarmServer(plugindb, dispatcher, run_preferences, 0,
                                     &run_result, &run_total, total_lock,
                                     run_asset, edl, this);
  if (farm_server->start_clients()) {
    // The node is not there: the next restart tries again.
    fprintf(stderr, "BRender: the background node could not be reached\n");
    delete farm_server;
    farm_server = nullptr;
    delete dispatcher;
    dispatcher = nullptr;
    delete run_preferences;
    run_preferences = nullptr;
    run_asset = nullptr;
  }
}

void BRender::stop_run() {
  if (!farm_server) return;
  // Every node stops at its next result check.
  run_result = 1;
  farm_server->wait_clients();
  delete farm_server;
  farm_server = nullptr;
  delete dispatcher;
  dispatcher = nullptr;
  delete run_preferences;
  run_preferences = nullptr;
  run_asset = nullptr;
}

void BRender::allocate_map(int64_t start, int64_t restart, int64_t end) {
  std::lock_guard<std::mutex> hold(map_lock);
  if (end < 0) end = 0;
  std::vector<uint8_t> fresh((size_t)end, BRENDER_NOT_SCANNED);
  for (int64_t i = 0; i < restart && i < end && i < (int64_t)map.size(); i++)
    fresh[(size_t)i] = map[(size_t)i];
  for (int64_t i = 0; i < start && i < end; i++) fresh[(size_t)i] = 0;
  map.swap(fresh);
  map_valid = 1;
  stale = 0;
  allocated++;
  last_contiguous = restart;
  complete_at = 0;
  if (last_contiguous >= (int64_t)map.size())
    complete_at = steady_ms() / 1000.0;
}

int BRender::set_video_map(int64_t frame, int state) {
  int redraw = 0;
  {
    std::lock_guard<std::mutex> hold(map_lock);
    if (state == BRENDER_NOT_SCANNED)
      fprintf(stderr, "BRender::set_video_map called to set NOT_SCANNED\n");
    if (state < BRENDER_NOT_SCANNED || state > BRENDER_SCANNED_RENDERED) {
      // Only the states above mean anything: another would let playback
      // read a file that was never written.
      fprintf(stderr, "BRender::set_video_map %lld: unknown state %d.\n",
              (long long)frame, state);
      return 0;
    } else if (frame >= (int64_t)map.size()) {
      fprintf(stderr,
              "BRender::set_video_map %lld: attempt to set beyond end of map "
              "%lld.\n",
              (long long)frame, (long long)map.size());
    } else if (frame >= 0) {
      map[(size_t)frame] = (uint8_t)state;
    }
    if (frame == last_contiguous && frame >= 0) {
      int64_t size = (int64_t)map.size();
      last_contiguous = frame;
      while (last_contiguous < size && map[(size_t)last_contiguous])
        last_contiguous++;
      int complete = last_contiguous >= size;
      if (complete && !complete_at) complete_at = steady_ms() / 1000.0;
      int64_t now = steady_ms();
      if (now - last_redraw_ms > 1000 || complete) {
        last_redraw_ms = now;
        redraw = 1;
      }
    }
  }
  if (frame_done) frame_done(frame, state);
  // The time bar is redrawn by the window's own thread: the map lock is
  // released first, and no window lock is waited for here.
  if (redraw && progress_changed) progress_changed();
  return 0;
}

int64_t BRender::get_last_contiguous(int64_t brender_start) {
  std::lock_guard<std::mutex> hold(map_lock);
  return map_valid ? last_contiguous : brender_start;
}

int BRender::frame_state(int64_t frame) {
  std::lock_guard<std::mutex> hold(map_lock);
  if (frame < 0 || frame >= (int64_t)map.size()) return 0;
  return map[(size_t)frame];
}

int BRender::frame_rendered(int64_t frame) {
  std::lock_guard<std::mutex> hold(map_lock);
  return map_valid && !stale && frame >= 0 && frame < (int64_t)map.size() &&
         map[(size_t)frame] == BRENDER_SCANNED_RENDERED;
}

double BRender::done_seconds() {
  std::lock_guard<std::mutex> hold(map_lock);
  return frame_rate > 0 ? last_contiguous / frame_rate : 0;
}

double BRender::map_complete() {
  std::lock_guard<std::mutex> hold(map_lock);
  return complete_at;
}

int64_t BRender::runs() {
  std::lock_guard<std::mutex> hold(map_lock);
  return allocated;
}
