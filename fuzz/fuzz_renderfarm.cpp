// The render farm's wire comes from other machines: whatever bytes a master
// sends a node (strings, package replies, result bytes) and whatever a node
// sends its master (request headers and payloads) must be read within the
// lengths checked, end the connection cleanly, and never crash or size
// memory by a length the peer claims.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "editor/render/packagingengine.h"
#include "editor/render/renderfarmclientthread.h"
#include "editor/render/renderfarmwire.h"

// A connection that delivers DATA and then ends. What fits in the socket's
// buffer is written at once; only the rest needs a writer thread.
static int feed(const uint8_t *data, size_t size, std::thread &writer) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) abort();
  int out = pair[1];
  int flags = fcntl(out, F_GETFL);
  fcntl(out, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = size ? write(out, data, size) : 0;
  fcntl(out, F_SETFL, flags);
  size_t done = written > 0 ? (size_t)written : 0;
  if (done == size) {
    close(out);
    return pair[0];
  }
  std::vector<uint8_t> bytes(data + done, data + size);
  writer = std::thread([out, bytes] {
    FarmWire::write_full(out, bytes.data(), bytes.size());
    close(out);
  });
  return pair[0];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  // The node's side: the replies of one session, in their order.
  {
    std::thread writer;
    RenderFarmClientThread node(nullptr, feed(data, size, writer));
    std::string text;
    int present = 0;
    int failed = node.read_string(text, present) || node.read_string(text, present) ||
                 node.read_string(text, present);
    if (!failed && present && text.size() + 1 > FARM_MAX_STRING) abort();
    RenderPackage package;
    for (int i = 0; i < 64 && !failed; i++) {
      failed = node.read_package(&package, present);
      if (!failed && present) {
        if (strnlen(package.path, sizeof(package.path)) >= sizeof(package.path)) abort();
        if (package.audio_end < package.audio_start || package.video_end < package.video_start)
          abort();
        uint8_t result;
        failed = node.read_byte(result);
      }
      if (!present) break;
    }
    if (writer.joinable()) writer.join();
  }
  // The master's side: requests until the stream ends or one is malformed.
  {
    std::thread writer;
    int fd = feed(data, size, writer);
    std::vector<uint8_t> payload;
    std::string error;
    for (int i = 0; i < 4096; i++) {
      int code = 0;
      int status = FarmWire::read_request(fd, 1000, code, payload, error);
      if (status) break;
      if (payload.size() > FARM_MAX_PAYLOAD) abort();
      int wanted = FarmWire::request_length(code);
      if (wanted >= 0 && payload.size() != (size_t)wanted) abort();
    }
    close(fd);
    if (writer.joinable()) writer.join();
  }
  // A package reply's body taken as it stands.
  RenderPackage package;
  std::string error;
  if (size <= UINT32_MAX) FarmWire::decode_package(data, (uint32_t)size, &package, error);
  return 0;
}
