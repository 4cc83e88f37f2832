// What the editor reads from its background-render node: requests arrive on
// the node's local socket and the farm master answers them, entering the
// frames the node reports into the background renderer's map. Any bytes,
// however cut or claimed, must end the session cleanly, never crash, never
// store a state other than the three the map knows and never write outside
// the map.
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/brender.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/render.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/renderfarmwire.h"

static const int64_t MAP_FRAMES = 100;

namespace {

// Drains the node's side of each session, so the master never waits on a
// full socket. One thread for the whole run: a thread made for every
// input cost more than most sessions.
class Drain {
 public:
  Drain() : worker([this] { run(); }) { worker.detach(); }
  // Reads FD, from now until the other side is closed.
  void start(int fd) {
    std::lock_guard<std::mutex> hold(lock);
    this->fd = fd;
    done = false;
    wake.notify_all();
  }
  // Returns once FD has been read to its end.
  void finish() {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [this] { return done; });
  }

 private:
  void run() {
    uint8_t sink[4096];
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [this] { return fd >= 0; });
      int from = fd;
      hold.unlock();
      while (read(from, sink, sizeof(sink)) > 0) {
      }
      hold.lock();
      fd = -1;
      done = true;
      wake.notify_all();
    }
  }
  std::mutex lock;
  std::condition_variable wake;
  int fd = -1;
  bool done = true;
  std::thread worker;
};

// What no input changes: the project, the preferences with their one node,
// the output asset, and the master with the texts it sends every node,
// made from them once. Each input gets its own packages, map and totals.
struct Job {
  Job() {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    edl->create_objects();
    edl->session->frame_rate = 25;
    edl->session->sample_rate = 48000;
    preferences = new Preferences;
    preferences->add_node("/nowhere/node", 0, 1, 0);
    asset = new Asset;
    asset->format = FILE_JPEG_LIST;
    asset->video_data = 1;
    asset->frame_rate = 25;
    asset->sample_rate = 48000;
    server = new RenderFarmServer(nullptr, nullptr, preferences, 0, nullptr, nullptr, nullptr,
                                  asset, edl, nullptr);
    drain = new Drain;
  }
  EDL *edl;
  Preferences *preferences;
  Asset *asset;
  RenderFarmServer *server;
  Drain *drain;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The fuzzer opens with an empty input whose coverage it does not keep:
  // the job is made on the first input it keeps, so that what making the
  // job reaches counts as reached.
  static Job *job = nullptr;
  if (!job) {
    if (!size) return 0;
    job = new Job;
  }
  if (size > 1 << 16) return 0;

  PackageDispatcher dispatcher;
  dispatcher.create_packages(nullptr, job->edl, job->preferences, STRATEGY_BACKGROUND, job->asset,
                             0, MAP_FRAMES / 25.0, 0);
  BRender brender(nullptr, job->preferences);
  brender.allocate_map(0, 0, MAP_FRAMES);
  std::atomic<int> result(0);
  int64_t total = 0;
  Mutex total_lock("fuzz total");
  RenderFarmServer &server = *job->server;
  server.packages = &dispatcher;
  server.result_return = &result;
  server.total_return = &total;
  server.total_return_lock = &total_lock;
  server.brender = &brender;
  server.given_back = 0;
  {
    RenderFarmServerThread master(nullptr, &server, 0);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) abort();
    int node = pair[1];
    // The node's bytes (at most 64 kB) fit the socket's buffer: they go in
    // before the master reads, and the end of them follows. Should the
    // buffer be full, a thread writes the rest while the master reads.
    size_t sent = 0;
    while (sent < size) {
      ssize_t n = send(node, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += (size_t)n;
    }
    std::thread writer;
    if (sent < size) {
      writer = std::thread([node, data, size, sent] {
        FarmWire::write_full(node, data + sent, size - sent);
        shutdown(node, SHUT_WR);
      });
    } else {
      shutdown(node, SHUT_WR);
    }
    job->drain->start(node);
    // The master closes its side when the session ends.
    master.serve(pair[0]);
    if (writer.joinable()) writer.join();
    job->drain->finish();
    close(node);
  }
  server.packages = nullptr;
  server.brender = nullptr;
  for (int64_t frame = 0; frame < MAP_FRAMES; frame++)
    if (brender.frame_state(frame) > BRENDER_SCANNED_RENDERED) abort();
  if (brender.frame_state(MAP_FRAMES) != BRENDER_NOT_SCANNED) abort();
  int64_t contiguous = brender.get_last_contiguous(0);
  if (contiguous < 0 || contiguous > MAP_FRAMES) abort();
  return 0;
}
