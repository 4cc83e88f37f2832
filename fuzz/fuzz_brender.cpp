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

#include <thread>
#include <vector>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool set_up = false;
  if (!set_up) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    set_up = true;
  }
  if (size > 1 << 16) return 0;

  EDL edl;
  edl.create_objects();
  edl.session->frame_rate = 25;
  edl.session->sample_rate = 48000;
  Preferences preferences;
  preferences.add_node("/nowhere/node", 0, 1, 0);
  Asset *asset = new Asset;
  asset->format = FILE_JPEG_LIST;
  asset->video_data = 1;
  asset->frame_rate = 25;
  asset->sample_rate = 48000;
  PackageDispatcher dispatcher;
  dispatcher.create_packages(nullptr, &edl, &preferences, STRATEGY_BACKGROUND, asset, 0,
                             MAP_FRAMES / 25.0, 0);
  BRender brender(nullptr, &preferences);
  brender.allocate_map(0, 0, MAP_FRAMES);
  std::atomic<int> result(0);
  int64_t total = 0;
  Mutex total_lock("fuzz total");
  {
    RenderFarmServer server(nullptr, &dispatcher, &preferences, 0, &result, &total, &total_lock,
                            asset, &edl, &brender);
    RenderFarmServerThread master(nullptr, &server, 0);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) abort();
    std::vector<uint8_t> bytes(data, data + size);
    int node = pair[1];
    // The node's bytes go in while its replies are drained, so neither
    // side waits on a full socket.
    std::thread writer([node, &bytes] {
      FarmWire::write_full(node, bytes.data(), bytes.size());
      shutdown(node, SHUT_WR);
    });
    std::thread reader([node] {
      uint8_t sink[4096];
      while (read(node, sink, sizeof(sink)) > 0) {
      }
    });
    master.serve(pair[0]);
    writer.join();
    shutdown(node, SHUT_RD);
    reader.join();
    close(node);
  }
  for (int64_t frame = 0; frame < MAP_FRAMES; frame++)
    if (brender.frame_state(frame) > BRENDER_SCANNED_RENDERED) abort();
  if (brender.frame_state(MAP_FRAMES) != BRENDER_NOT_SCANNED) abort();
  int64_t contiguous = brender.get_last_contiguous(0);
  if (contiguous < 0 || contiguous > MAP_FRAMES) abort();
  Garbage::delete_object(asset);
  return 0;
}
