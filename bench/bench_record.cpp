// The record engine without a window, fed by the capture stand-ins: a
// Motion JPEG 1080p30 source with 48 kHz audio paced to real time, which
// must never fall behind (counters "frames behind" at the end and "most
// behind" at the worst moment of the take); the same source unpaced, its
// sound and pictures handed out as fast as the recorder takes them, which
// must record at 10 times real time or more (counter "x real time"),
// beside ffmpeg copying the same frames and as much sound into a movie and
// syncing it to the disk, as a take is when it ends; and uncompressed
// 1080p frames written as fast as the disk takes them, beside dd writing
// as many bytes to the same folder and syncing them to the disk, as a take
// is when it ends. Every capture setting is the default a user gets.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "bench/benchsupport.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordthread.h"
#include "editor/record/recordvideo.h"
#include "tests/editor/record/standin_video.h"

namespace {

const int kRate = 48000, kW = 1920, kH = 1080;
// The pictures' rate of the sources and of the movies made to compare.
const int kFrameRate = 30;
// The length of the unpaced take and of the copy made to compare with it.
const double kTakeSeconds = 20;
// Unpaced sources run this many times real time.
const double kUnpaced = 50;
// Sources that hand out sound and pictures as fast as the recorder takes
// them: the pipe's room and the recorder's reads are then the only pace.
const double kUnbounded = 1e9;

// One second of the sine, whole cycles of 440 Hz: read in turn, it is the
// sine of every sample, made once instead of at each.
const std::vector<int16_t> &sine_second() {
  static const std::vector<int16_t> sine = [] {
    std::vector<int16_t> table(kRate);
    for (int i = 0; i < kRate; i++) table[i] = (int16_t)(16000 * sin(2 * M_PI * 440.0 * i / kRate));
    return table;
  }();
  return sine;
}

std::string &folder() {
  static std::string dir;
  if (dir.empty()) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    dir = benchsupport::scratch_dir("vz_bench_record");
  }
  return dir;
}

// ALSA's file plug-in reads a pipe that this thread fills with a stereo
// sine at SPEED times real time. One configuration serves the whole
// process: ALSA reads it once.
class AudioFeed {
 public:
  AudioFeed() {
    signal(SIGPIPE, SIG_IGN);
    fifo = folder() + "/feed.fifo";
    mkfifo(fifo.c_str(), 0600);
    std::string config = folder() + "/asound.conf";
    FILE *file = fopen(config.c_str(), "w");
    if (file) {
      fprintf(file,
              "</usr/share/alsa/alsa.conf>\npcm.vz_in { type file slave.pcm \"null\" "
              "file \"/dev/null\" infile \"%s\" format \"raw\" }\n",
              fifo.c_str());
      fclose(file);
    }
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    thread = std::thread([this] { serve(); });
  }
  ~AudioFeed() {
    running = false;
    thread.join();
  }
  std::atomic<double> speed{1};

 private:
  void serve() {
    const std::vector<int16_t> &sine = sine_second();
    std::vector<int16_t> chunk(1024 * 2);
    while (running) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      auto start = std::chrono::steady_clock::now();
      int64_t sent = 0;
      bool open_end = true;
      while (running && open_end) {
        // A fragment goes once the time of its last sample has passed, as
        // a card's input fills: the sound is never ahead of the wall clock,
        // which the picture's source follows.
        int64_t due =
            (int64_t)(std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count() *
                      kRate * speed);
        if (sent + 1024 > due) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        for (int i = 0; i < 1024; i++) chunk[i * 2] = chunk[i * 2 + 1] = sine[(sent + i) % kRate];
        size_t bytes = chunk.size() * 2, done = 0;
        while (running && done < bytes) {
          ssize_t put = write(fd, (char *)chunk.data() + done, bytes - done);
          if (put > 0)
            done += put;
          else if (put < 0 && errno == EAGAIN)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          else {
            open_end = false;
            break;
          }
        }
        sent += 1024;
      }
      close(fd);
    }
  }
  std::string fifo;
  std::atomic<bool> running{true};
  std::thread thread;
};

AudioFeed &feed() {
  static AudioFeed setup;
  return setup;
}

// A project recording QuickTime with VCODEC video of the stand-in's frames
// from DRIVER and the feed's audio.
struct Project {
  Project(int driver, const char *vcodec) {
    folder();
    feed();
    edl = new EDL;
    edl->create_objects();
    GX_Hash empty;
    edl->session->load_defaults(&empty);
    preferences.load_defaults(&empty);
    preferences.processors = benchsupport::start_cpu_count();
    EDLSession *session = edl->session;
    session->sample_rate = kRate;
    session->record_software_position = 1;
    // The frames a write and the rest of the capture settings stay as a
    // user gets them.
    Asset *format = session->recording_format;
    snprintf(format->path, sizeof(format->path), "%s/take1.mov", folder().c_str());
    format->format = FILE_MOV;
    format->audio_data = 1;
    format->video_data = 1;
    format->bits = 16;
    strcpy(format->vcodec, vcodec);
    strcpy(format->acodec, "twos");
    AudioInConfig *in = session->aconfig_in;
    in->driver = AUDIO_ALSA;
    snprintf(in->alsa_in_device, sizeof(in->alsa_in_device), "vz_in");
    in->alsa_in_bits = 16;
    in->in_samplerate = kRate;
    in->in_channels = 2;
    VideoInConfig *vin = session->vconfig_in;
    vin->driver = driver;
    vin->w = kW;
    vin->h = kH;
    vin->in_framerate = kFrameRate;
    mwindow.edl = edl;
    mwindow.defaults = &defaults;
    mwindow.preferences = &preferences;
    mwindow.session = new MainSession(&mwindow);
  }
  ~Project() {
    delete mwindow.session;
    mwindow.session = nullptr;
    mwindow.edl = nullptr;
    mwindow.defaults = nullptr;
    mwindow.preferences = nullptr;
    delete edl;
    unlink((folder() + "/take1.mov").c_str());
  }
  // The process-wide objects the members below need, made first.
  struct Globals {
    Globals() { folder(); }
  } globals;
  GX_Hash defaults;
  Preferences preferences;
  EDL *edl;
  MWindow mwindow;
};

// Records a timed take of SECONDS; the wall time it took, the frames the
// video was behind the clock at its end and the most it ever was.
double record_take(Project &project, const recordtest::VideoStandInSettings &standin,
                   double seconds, int64_t &behind, int64_t &frames, int64_t *most = nullptr) {
  Record record(&project.mwindow, nullptr);
  recordtest::use_video_standin(record, standin);
  record.load_defaults();
  record.configure_batches();
  record.recording_engine = new RecordThread(&record);
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = seconds;
  auto start = std::chrono::steady_clock::now();
  record.start_recording(RECORD_INTERACTIVE);
  while (record.is_recording()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  behind = record.recording_engine->record_video->last_dropped_frames;
  if (most) *most = record.recording_engine->record_video->most_dropped_frames;
  frames = batch->total_frames;
  return wall;
}

const std::string &mjpeg_frame() {
  static std::string data;
  if (data.empty()) {
    std::string path = folder() + "/frame.jpg";
    std::string cmd =
        "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=1920x1080 "
        "-frames:v 1 -c:v mjpeg -q:v 3 " +
        path;
    if (system(cmd.c_str()) != 0) return data;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return data;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) data.append(buffer, got);
    fclose(file);
  }
  return data;
}

void paced_1080p30(benchmark::State &state) {
  double seconds = state.range(0);
  int64_t behind = 0, frames = 0, most = 0;
  if (mjpeg_frame().empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  for (auto _ : state) {
    Project project(CAPTURE_BUZ, "mjpa");
    feed().speed = 1;
    recordtest::VideoStandInSettings standin;
    standin.speed = 1;
    standin.compressed = {mjpeg_frame()};
    state.SetIterationTime(record_take(project, standin, seconds, behind, frames, &most));
  }
  state.counters["frames behind"] = behind;
  state.counters["most behind"] = most;
  state.counters["frames"] = frames;
}

// The least part of the work: waiting out the same span.
void real_time_span(benchmark::State &state) {
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
}

void compressed_unpaced(benchmark::State &state) {
  const double seconds = kTakeSeconds;
  int64_t behind = 0, frames = 0;
  double wall = 1;
  if (mjpeg_frame().empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  for (auto _ : state) {
    Project project(CAPTURE_BUZ, "mjpa");
    feed().speed = kUnbounded;
    recordtest::VideoStandInSettings standin;
    standin.speed = kUnbounded;
    standin.compressed = {mjpeg_frame()};
    wall = record_take(project, standin, seconds, behind, frames);
    state.SetIterationTime(wall);
    feed().speed = 1;
  }
  state.counters["x real time"] = seconds / wall;
  state.counters["frames"] = frames;
}

// The sine the sound stand-in hands out, as many seconds of it as raw
// 16-bit big-endian stereo, the samples a take writes as "twos".
std::string sine_twos(int seconds) {
  const std::vector<int16_t> &sine = sine_second();
  std::string data;
  data.reserve((size_t)seconds * kRate * 4);
  for (int64_t i = 0; i < (int64_t)seconds * kRate; i++) {
    int16_t value = sine[i % kRate];
    char sample[2] = {(char)((uint16_t)value >> 8), (char)value};
    data.append(sample, 2).append(sample, 2);
  }
  return data;
}

// ffmpeg copying as many of the same frames and the take's seconds of
// sound into a movie, which is then synced to the disk as a take is when
// it ends: the same bytes reach the disk as the take's.
void ffmpeg_copy_frames(benchmark::State &state) {
  const int seconds = (int)kTakeSeconds;
  std::string stream = folder() + "/frames.mjpeg", sound = folder() + "/sound.raw";
  std::string movie = folder() + "/copy.mov";
  {
    FILE *file = fopen(stream.c_str(), "wb");
    if (!file || mjpeg_frame().empty()) {
      state.SkipWithError("no ffmpeg");
      if (file) fclose(file);
      return;
    }
    for (int i = 0; i < seconds * kFrameRate; i++)
      fwrite(mjpeg_frame().data(), 1, mjpeg_frame().size(), file);
    fclose(file);
    file = fopen(sound.c_str(), "wb");
    if (!file) {
      state.SkipWithError("no scratch folder");
      return;
    }
    std::string samples = sine_twos(seconds);
    fwrite(samples.data(), 1, samples.size(), file);
    fclose(file);
  }
  std::string cmd = "ffmpeg -nostdin -y -v error -f mjpeg -framerate " +
                    std::to_string(kFrameRate) + " -i " + stream + " -f s16be -ar 48000 -ac 2 -i " +
                    sound + " -map 0:v -map 1:a -c copy -f mov " + movie;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    int fd = open(movie.c_str(), O_WRONLY);
    if (fd < 0 || fdatasync(fd)) state.SkipWithError("no movie to sync");
    if (fd >= 0) close(fd);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Each run writes a new file, as each take does.
    unlink(movie.c_str());
  }
}

const double kWriteSeconds = 10;

void uncompressed_write(benchmark::State &state) {
  int64_t behind = 0, frames = 0, all_frames = 0;
  double wall = 1, all_wall = 0;
  for (auto _ : state) {
    Project project(CAPTURE_V4L, "raw ");
    // The sound at fifty times real time is the clock that unpaces the
    // take. (At that speed its buffers of a few milliseconds overflow
    // whenever the disk holds the writers back, which its input reports.)
    feed().speed = kUnpaced;
    recordtest::VideoStandInSettings standin;
    standin.speed = kUnpaced;
    wall = record_take(project, standin, kWriteSeconds, behind, frames);
    state.SetIterationTime(wall);
    all_frames += frames, all_wall += wall;
    feed().speed = 1;
  }
  // The rate over all iterations, as the time reported is their mean.
  if (all_wall > 0) state.counters["MB/s"] = all_frames * (double)kW * kH * 3 / 1e6 / all_wall;
}

// dd writing the bytes of those frames to the same folder, and syncing
// them to the disk at its end as a take is.
void dd_write(benchmark::State &state) {
  int64_t megabytes = (int64_t)(kWriteSeconds * kFrameRate * kW * kH * 3 / 1048576);
  std::string target = folder() + "/dd.bin";
  std::string cmd = "dd if=/dev/zero of=" + target +
                    " bs=1M conv=fdatasync count=" + std::to_string(megabytes) + " 2>/dev/null";
  double all_wall = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (system(cmd.c_str()) != 0) state.SkipWithError("dd failed");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    all_wall += wall, runs++;
    unlink(target.c_str());
  }
  if (all_wall > 0) state.counters["MB/s"] = runs * megabytes * 1.048576 / all_wall;
}

}  // namespace

BENCHMARK(paced_1080p30)
    ->Arg(10)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(real_time_span)->Arg(10)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

// The long take (VZ_RECORD_LONG_TAKE=600 for ten minutes) is left out of the
// regular run, whose every program should end within minutes.
[[maybe_unused]] const int long_take = [] {
  const char *seconds = getenv("VZ_RECORD_LONG_TAKE");
  if (seconds && atoi(seconds) > 0)
    benchmark::RegisterBenchmark("paced_1080p30", paced_1080p30)
        ->Arg(atoi(seconds))
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return 0;
}();
BENCHMARK(compressed_unpaced)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ffmpeg_copy_frames)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(uncompressed_write)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(dd_write)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
