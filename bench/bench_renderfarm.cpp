// A node's package request answered by the master's connection thread over
// a local stream socket, beside the least such an exchange can cost: a
// thread echoing five bytes back over the same kind of socket.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/asset.h"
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
    while (FarmWire::read_full(pair[1], bytes, 5, -1) == 5)
      FarmWire::write_full(pair[1], bytes, 5);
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

}  // namespace
