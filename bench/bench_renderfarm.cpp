// A node's package request answered by the master's connection thread over
// a local stream socket, beside the least such an exchange can cost: a
// thread echoing five bytes back over the same kind of socket. And a
// two-track project rendered by a farm of N renderers of one core each
// (this machine as the master and N - 1 loopback nodes), beside N ffmpeg
// processes of one core each rendering equal -ss/-t slices of the same work.
// And that farm with one node slowed to half speed, beside the time a split
// in exact proportion to the renderers' speeds would take, from runs of the
// farm at full speed alternating with the slowed ones. And a master's
// preferences text of one long line read by a node, at lengths that double:
// its time grows with the length, not with its square.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <atomic>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "bench/benchsupport.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/floatautos.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/render.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/renderfarmwire.h"

namespace {

void package_request(benchmark::State &state) {
  if (!Garbage::garbage) Garbage::garbage = new Garbage;
  if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
  GX_Hash empty;
  EDL edl;
  edl.create_objects();
  edl.session->load_defaults(&empty);
  Preferences preferences;
  preferences.load_defaults(&empty);
  preferences.use_renderfarm = 1;
  // More packages than the run asks for: every reply carries one.
  preferences.renderfarm_job_count = 1000000;
  Asset *asset = new Asset("/tmp/vz_bench_farm.mov");
  asset->video_data = 1;
  asset->frame_rate = 25;
  asset->sample_rate = 48000;
  PackageDispatcher dispatcher;
  dispatcher.create_packages(nullptr, &edl, &preferences, STRATEGY_FARM_LABEL_FILES, asset, 0,
                             36000, 0);
  std::atomic<int> result(0);
  int64_t total = 0;
  Mutex total_lock("bench total");
  RenderFarmServer server(nullptr, &dispatcher, &preferences, 1, &result, &total, &total_lock,
                          asset, &edl, nullptr);
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  RenderFarmServerThread thread(nullptr, &server, 0);
  thread.name = "bench";
  std::thread serving([&] { thread.serve(pair[1]); });
  uint8_t command[8];
  FarmWire::read_full(pair[0], command, 8, -1);
  const uint8_t request[] = {4, 0, 0, 0, 4, 0, 0x19, 0, 0};
  std::vector<uint8_t> reply(4096);
  for (auto _ : state) {
    FarmWire::write_full(pair[0], request, sizeof(request));
    FarmWire::read_full(pair[0], reply.data(), 4, -1);
    uint32_t length = FarmWire::get32(reply.data());
    if (length > reply.size()) {
      state.SkipWithError("reply too long");
      break;
    }
    FarmWire::read_full(pair[0], reply.data(), length, -1);
  }
  const uint8_t done[] = {8, 0, 0, 0, 0};
  FarmWire::write_full(pair[0], done, sizeof(done));
  serving.join();
  close(pair[0]);
  Garbage::delete_object(asset);
}
BENCHMARK(package_request);

void echo_five_bytes(benchmark::State &state) {
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  std::thread echo([&] {
    uint8_t bytes[5];
    while (FarmWire::read_full(pair[1], bytes, 5, -1) == 5) FarmWire::write_full(pair[1], bytes, 5);
    close(pair[1]);
  });
  uint8_t bytes[5] = {4, 0, 0, 0, 4};
  for (auto _ : state) {
    FarmWire::write_full(pair[0], bytes, 5);
    FarmWire::read_full(pair[0], bytes, 5, -1);
  }
  shutdown(pair[0], SHUT_WR);
  echo.join();
  close(pair[0]);
}
BENCHMARK(echo_five_bytes);

void settings_long_line(benchmark::State &state) {
  std::string text(state.range(0), 'v');
  GX_Hash table;
  for (auto _ : state) {
    table.load_string(text.c_str());
    benchmark::DoNotOptimize(table.total);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(settings_long_line)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond);

const int kW = 640, kH = 360, kFps = 25, kFrames = 250;

std::string &folder() {
  static std::string dir;
  if (dir.empty()) {
    if (!Garbage::garbage) Garbage::garbage = new Garbage;
    if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
    std::string name = benchsupport::scratch_dir("vz_bench_renderfarm");
    if (name.empty()) return dir;
    const char *graphs[] = {"testsrc", "smptebars"};
    const char *files[] = {"base.mov", "top.mov"};
    for (int i = 0; i < 2; i++) {
      std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i " + std::string(graphs[i]) +
                        "=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                        ":rate=25 -frames:v " + std::to_string(kFrames) +
                        " -c:v mjpeg -q:v 3 -f mov " + name + "/" + files[i];
      if (system(cmd.c_str()) != 0) return dir;
    }
    dir = name;
  }
  return dir;
}

// A node process pinned to CORE on a free loopback port.
struct BenchNode {
  pid_t pid = -1;
  int port = 0;
  std::string home, log;
  bool start(int core, int number) {
    home = folder() + "/node" + std::to_string(number);
    mkdir(home.c_str(), 0755);
    log = home + "/log";
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (struct sockaddr *)&addr, sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, (struct sockaddr *)&addr, &len);
    close(fd);
    port = ntohs(addr.sin_port);
    // A log left by an earlier node of this number must not say it started.
    unlink(log.c_str());
    pid = fork();
    if (pid == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      setenv("HOME", home.c_str(), 1);
      std::string text = std::to_string(port), cpu = std::to_string(benchsupport::start_cpu(core));
      execlp("taskset", "taskset", "-c", cpu.c_str(), VIZAVUV_PROGRAM, "-n", "0", "-f",
             text.c_str(), (char *)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 600; i++) {
      FILE *file = fopen(log.c_str(), "r");
      char line[256];
      bool started = false;
      while (file && fgets(line, sizeof(line), file))
        if (strstr(line, "client started")) started = true;
      if (file) fclose(file);
      if (started) return true;
      usleep(50000);
    }
    return false;
  }
  ~BenchNode() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

Asset *probe(Preferences *preferences, const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(preferences, asset, 1, 0)) {
    Garbage::delete_object(asset);
    return nullptr;
  }
  file.close_file();
  return asset;
}

double seconds_since(const timeval &start) {
  timeval end;
  gettimeofday(&end, nullptr);
  return (end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6;
}

// A process that only burns processor time on CORE, so that a renderer
// pinned there gets about half of it; gone with its object.
struct Spinner {
  pid_t pid = -1;
  explicit Spinner(int core) {
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(benchsupport::start_cpu(core), &one);
      sched_setaffinity(0, sizeof(one), &one);
      volatile uint64_t spin = 0;
      for (;;) spin = spin + 1;
    }
  }
  ~Spinner() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// The two-track project of the sources, rendered by this machine on the
// first processor the benchmark was given (with RENDERERS - 1 loopback
// nodes on the next ones when FARM is set).
struct FarmJob {
  // First: the sources and the model's globals exist before the project.
  bool sources = !folder().empty();
  GX_Hash empty;
  EDL edl;
  Preferences preferences;
  std::vector<Asset *> assets;
  std::vector<BenchNode> nodes;
  cpu_set_t before;
  bool ready = false;

  FarmJob(int renderers, bool farm) : nodes(farm ? renderers - 1 : 0) {
    sched_getaffinity(0, sizeof(before), &before);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(benchsupport::start_cpu(0), &one);
    sched_setaffinity(0, sizeof(one), &one);
    edl.create_objects();
    edl.session->load_defaults(&empty);
    edl.session->frame_rate = kFps;
    edl.session->output_w = kW;
    edl.session->output_h = kH;
    preferences.load_defaults(&empty);
    preferences.processors = 1;
    preferences.renderfarm_preroll = 0;
    preferences.use_renderfarm = farm;
    const char *names[] = {"top.mov", "base.mov"};
    const double fades[] = {50, 100};
    for (int i = 0; i < 2; i++) {
      Asset *asset = probe(&preferences, folder() + "/" + names[i]);
      if (!asset) break;
      assets.push_back(asset);
      Asset *shared = edl.assets->update(asset);
      Track *track = (Track *)edl.tracks->add_video_track(0, nullptr);
      track->track_w = kW;
      track->track_h = kH;
      track->insert_asset(shared, (double)shared->video_length / kFps, 0, 0);
      Autos *autos = track->automation->autos[AUTOMATION_FADE];
      FloatAuto *keyframe = (FloatAuto *)(autos->first ? autos->first : autos->insert_auto(0));
      keyframe->value = fades[i];
    }
    ready = sources && assets.size() == 2;
    for (size_t i = 0; i < nodes.size() && ready; i++) {
      ready = nodes[i].start((int)i + 1, (int)i);
      preferences.add_node("127.0.0.1", nodes[i].port, 1, 0);
    }
  }
  ~FarmJob() {
    for (Asset *asset : assets) Garbage::delete_object(asset);
    sched_setaffinity(0, sizeof(before), &before);
  }
  // Seconds the whole render took; negative when it failed. LOCAL gets the
  // frames this machine rendered itself.
  double render(int64_t *local = nullptr) {
    std::string out = folder() + "/farm.mov";
    Asset *asset = new Asset(out.c_str());
    asset->format = FILE_MOV;
    asset->video_data = 1;
    asset->audio_data = 0;
    asset->jpeg_quality = 90;
    snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", "mjpa");
    Render render(nullptr);
    render.set_environment(&preferences, nullptr);
    timeval start;
    gettimeofday(&start, nullptr);
    int result = render.render(0, asset, &edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT);
    double seconds = seconds_since(start);
    if (local) *local = render.frames_rendered + render.frames_copied;
    Garbage::delete_object(asset);
    return result ? -1 : seconds;
  }
};

bool enough_processors(benchmark::State &state, int renderers) {
  if (folder().empty() || benchsupport::start_cpu_count() < renderers) {
    state.SkipWithError("no sources or too few processors");
    return false;
  }
  return true;
}

void farm_render(benchmark::State &state) {
  int renderers = (int)state.range(0);
  if (!enough_processors(state, renderers)) return;
  FarmJob job(renderers, true);
  if (!job.ready) state.SkipWithError("the project or a node did not start");
  for (auto _ : state) {
    if (!job.ready) break;
    double seconds = job.render();
    if (seconds < 0) {
      state.SkipWithError("the render failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
// The speed of a renderer whose core is shared with a spinner, against one
// that has its core to itself: this machine alone renders with and without
// a spinner on its core, alternating (one package each, so the overhead of
// packages does not count). 0 when a render failed.
double slowed_speed() {
  FarmJob single(1, false);
  if (!single.ready || single.render() < 0) return 0;
  double alone = 0, slowed = 0;
  for (int i = 0; i < 2; i++) {
    alone += single.render();
    Spinner spinner(0);
    slowed += single.render();
  }
  return alone > 0 && slowed > 0 ? alone / slowed : 0;
}

// What each run of farm_half_speed would have taken with a split in exact
// proportion to the renderers' speeds, by number of renderers, for
// farm_ideal_split to report.
std::vector<double> &ideal_times(int renderers) {
  static std::vector<double> times[8];
  return times[renderers & 7];
}

// The farm with its last node sharing its core with a spinner, so that node
// renders at about half speed. Each run follows one of the same farm at full
// speed: with a split in proportion to the speeds, the slowed job would take
// the full one's time with the throughput lowered by what the slowed node
// loses (farm_ideal_split reports those times). local_frames: the frames
// this machine rendered itself, beside its share in that ideal split
// (local_ideal); with two renderers they are the whole split.
void farm_half_speed(benchmark::State &state) {
  int renderers = (int)state.range(0);
  if (!enough_processors(state, renderers)) return;
  double speed = slowed_speed();
  FarmJob job(renderers, true);
  if (!job.ready || speed <= 0) state.SkipWithError("the project or a node did not start");
  int64_t local_frames = 0;
  for (auto _ : state) {
    if (!job.ready || speed <= 0) break;
    double full = job.render();
    Spinner spinner(renderers - 1);
    int64_t local = 0;
    double seconds = job.render(&local);
    if (full < 0 || seconds < 0) {
      state.SkipWithError("the render failed");
      break;
    }
    local_frames += local;
    state.SetIterationTime(seconds);
    ideal_times(renderers).push_back(full * renderers / (renderers - 1 + speed));
  }
  state.counters["local_frames"] =
      benchmark::Counter((double)local_frames, benchmark::Counter::kAvgIterations);
  state.counters["local_ideal"] = kFrames / (renderers - 1 + speed);
  state.counters["slowed_speed"] = speed;
}
BENCHMARK(farm_half_speed)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The ideal split's times of the farm_half_speed runs before it, in order.
void farm_ideal_split(benchmark::State &state) {
  std::vector<double> &times = ideal_times((int)state.range(0));
  for (auto _ : state) {
    if (times.empty()) {
      state.SkipWithError("farm_half_speed of as many renderers did not run before");
      break;
    }
    state.SetIterationTime(times.front());
    times.erase(times.begin());
  }
}
BENCHMARK(farm_ideal_split)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void ffmpeg_slices(benchmark::State &state) {
  int slices = (int)state.range(0);
  if (folder().empty() || benchsupport::start_cpu_count() < slices) {
    state.SkipWithError("no sources or too few processors");
    return;
  }
  double length = (double)kFrames / kFps / slices;
  std::string cmd;
  for (int i = 0; i < slices; i++) {
    std::string ss = " -ss " + std::to_string(i * length) + " -t " + std::to_string(length);
    cmd += "taskset -c " + std::to_string(benchsupport::start_cpu(i)) +
           " ffmpeg -nostdin -y -v error -threads 1 -filter_threads 1" + ss + " -i " + folder() +
           "/base.mov" + ss + " -i " + folder() +
           "/top.mov -filter_complex "
           "'[1]format=rgba,colorchannelmixer=aa=0.5[o];[0][o]overlay' -c:v mjpeg -q:v 3 " +
           folder() + "/slice" + std::to_string(i) + ".mov & ";
  }
  cmd += "wait";
  for (auto _ : state) {
    timeval start;
    gettimeofday(&start, nullptr);
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
// Ours and ffmpeg's of each size one after the other, so that the machine's
// load drifts as little as can be between the two.
#define FARM_AND_SLICES(renderers)     \
  BENCHMARK(farm_render)               \
      ->Arg(renderers)                 \
      ->UseManualTime()                \
      ->Iterations(2)                  \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK(ffmpeg_slices)             \
      ->Arg(renderers)                 \
      ->UseManualTime()                \
      ->Iterations(2)                  \
      ->Unit(benchmark::kMillisecond)
FARM_AND_SLICES(1);
FARM_AND_SLICES(2);
FARM_AND_SLICES(4);

}  // namespace
