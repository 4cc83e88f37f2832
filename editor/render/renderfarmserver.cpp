/*
 * Hands a render job out to the farm's nodes. The constructor turns preferences, output settings
 * and project into texts once; start_clients then connects to the enabled nodes, with a thread for
 * each connection that answers the node's requests until it reports done or is lost. The threads
 * draw packages from one dispatcher and put a lost node's package back there for others to render.
 * They also share the job's result, where the first failure stays, and the progress total, changed
 * under total_return_lock. wait_clients joins the threads and adds up the packages given back.
 */
#include "editor/render/renderfarmserver.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/preferences.h"
#include "editor/render/brender.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/renderfarmwire.h"

// save_string allocates the array it leaves in text; it is copied and freed here. A null text
// becomes an empty string.
static std::string hash_text(GX_Hash &hash) {
  char *text = nullptr;
  hash.save_string(text);
  std::string result = text ? text : "";
  delete[] text;
  return result;
}

static std::string xml_text(FileXML &file) {
  file.terminate_string();
  return file.buffer ? file.buffer : "";
}

RenderFarmServer::RenderFarmServer(
    ArrayList<PluginServer *> *plugindb, PackageDispatcher *packages,
    Preferences *preferences, int use_local_rate,
    std::atomic<int> *result_return, int64_t *total_return,
    Mutex *total_return_lock, Asset *default_asset, EDL *edl, BRender *brender)
    : plugindb(plugindb),
      packages(packages),
      preferences(preferences),
      use_local_rate(use_local_rate),
      result_return(result_return),
      total_return(total_return),
      total_return_lock(total_return_lock),
      default_asset(default_asset),
      edl(edl),
      brender(brender),
      client_lock(new Mutex("RenderFarmServer::client_lock")),
      given_back(0) {
  // The texts are made before a client thread exists and are only read afterwards, so the threads
  // need no lock for them and do not touch the project itself.
  GX_Hash job_preferences;
  preferences->save_defaults(&job_preferences);
  preferences_text = hash_text(job_preferences);
  GX_Hash asset_defaults;
  default_asset->save_defaults(&asset_defaults, "", 1, 1, 1, 1, 1);
  asset_defaults_text = hash_text(asset_defaults);
  FileXML asset_xml;
  default_asset->write(&asset_xml, 0, "");
  asset_xml_text = xml_text(asset_xml);
  FileXML edl_xml;
  edl->save_xml(plugindb, &edl_xml, "", 0, 0);
  edl_text = xml_text(edl_xml);
}

RenderFarmServer::~RenderFarmServer() {
  wait_clients();
  delete client_lock;
}

int RenderFarmServer::start_clients() {
  int result = 0;
  int total = preferences->get_enabled_nodes();
  for (int i = 0; i < total && !result; i++) {
    client_lock->lock("RenderFarmServer::start_clients");
    RenderFarmServerThread *client =
        new RenderFarmServerThread(plugindb, this, i);
    // Listed before it connects, so wait_clients also deletes a client whose start failed. A
    // failure ends the loop, while nodes already started keep running until they are joined.
    clients.push_back(client);
    result = client->start_loop();
    if (result) error = "node " + client->error;
    client_lock->unlock();
  }
  return result;
}

// Joining first makes given_back final, so it is read without a lock. The list is emptied, so a
// second call, such as the destructor's, adds nothing twice.
void RenderFarmServer::wait_clients() {
  for (RenderFarmServerThread *client : clients) {
    client->join();
    given_back += client->given_back;
    delete client;
  }
  clients.clear();
}

// The exchange succeeds only while the result is still 0: if one node reports 1 and another 2
// later, 1 stays. A zero value is ignored, so a success cannot clear a failure.
void RenderFarmServer::set_result(int value) {
  int expected = 0;
  if (value && result_return)
    result_return->compare_exchange_strong(expected, value);
}

// A cancelled job reads as 1 without being stored as a failure. The client threads call this, so
// is_cancelled must stand calls from several threads at once.
int RenderFarmServer::get_result() {
  int result = result_return ? (int)*result_return : 0;
  if (!result && is_cancelled && is_cancelled()) result = 1;
  return result;
}

RenderFarmServerThread::RenderFarmServerThread(
    ArrayList<PluginServer *> *plugindb, RenderFarmServer *server, int number)
    : Thread(1, 0, 0),
      plugindb(plugindb),
      server(server),
      number(number),
      socket_fd(-1),
      current(nullptr),
      frames_per_second(0),
      handed_out(0),
      given_back(0),
      current_progress(0) {}

RenderFarmServerThread::~RenderFarmServerThread() {
  join();
  if (socket_fd >= 0) close(socket_fd);
}

// A name that starts with a slash is a local socket path and PORT is not used; anything else is an
// IPv4 host. Returns a connected descriptor that the caller must close, or -1.
int RenderFarmServerThread::open_client(const char *name, int port,
                                        std::string *error) {
  // Each failure is printed and, for the caller to show, kept in ERROR.
  auto failed = [error](const std::string &text) {
    fprintf(stderr, "RenderFarmServerThread::open_client: %s\n", text.c_str());
    if (error) *error = text;
    return -1;
  };
  int fd = -1;
  if (name[0] == '/') {
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    size_t length = strlen(name);
    // Equal length is refused too, because the NUL must fit: with Linux's 108-byte sun_path, 107
    // characters is the longest path.
    if (length >= sizeof(addr.sun_path))
      return failed(std::string("socket path too long: ") + name);
    memcpy(addr.sun_path, name, length + 1);
    int connected = -1;
    // A node that is still starting is waited for, about 30 s.
    for (int attempt = 0; attempt < 301 && connected < 0; attempt++) {
      // 300 pauses of 0.1 s. Each try makes a new socket, because the state of one whose connect
      // failed is unspecified.
      if (attempt) usleep(100000);
      fd = socket(PF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return failed(std::string("socket: ") + strerror(errno));
      connected = connect(fd, (struct sockaddr *)&addr, sizeof(addr));
      if (connected < 0) {
        // close may overwrite errno, which the message after the loop still needs.
        int code = errno;
        close(fd);
        fd = -1;
        errno = code;
      }
    }
    if (connected < 0)
      return failed(std::string(name) + ": " + strerror(errno));
    // Whoever listens there gets this user's project: it must be this user.
    std::string refused;
    if (!FarmWire::peer_is_same_user(fd, refused)) {
      close(fd);
      return failed(std::string(name) + ": " + refused);
    }
    return fd;
  }

  std::string node = std::string(name) + " port " + std::to_string(port);
  // A settings file may hold any number: only a TCP port is tried.
  if (port < 1 || port > 65535) return failed(node + ": no such port");
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *found = nullptr;
  char service[16];
  snprintf(service, sizeof(service), "%d", port);
  if (getaddrinfo(name, service, &hints, &found) || !found)
    return failed("unknown host " + std::string(name));
  fd = socket(PF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    freeaddrinfo(found);
    return failed(std::string("socket: ") + strerror(errno));
  }
  int connected = connect(fd, found->ai_addr, found->ai_addrlen);
  int code = errno;
  freeaddrinfo(found);
  if (connected < 0) {
    close(fd);
    return failed(node + ": " + strerror(code));
  }
  FarmWire::send_at_once(fd);
  return fd;
}

// Connects in the caller's thread, so start_clients learns of a failure directly and no thread
// starts without a socket.
int RenderFarmServerThread::start_loop() {
  const char *host = server->preferences->get_node_hostname(number);
  int port = server->preferences->get_node_port(number);
  name = std::string(host) + ":" + std::to_string(port);
  socket_fd = open_client(host, port, &error);
  if (socket_fd < 0) return 1;
  start();
  return 0;
}

void RenderFarmServerThread::run() { serve(socket_fd); }

int RenderFarmServerThread::send(const std::vector<uint8_t> &bytes) {
  return FarmWire::write_full(socket_fd, bytes.data(), bytes.size());
}

// Without a package in hand this only reports. The path is printed before the package goes back,
// since another thread may take it at once; clearing current keeps it from going back twice. Had
// it reported 100 and then 50 samples, the total drops by 150.
void RenderFarmServerThread::give_back(const char *why) {
  fprintf(stderr, "RenderFarmServerThread::run: node %s %s\n", name.c_str(),
          why);
  if (!current) return;
  fprintf(
      stderr,
      "RenderFarmServerThread::run: package %s of node %s is rendered again\n",
      current->path, name.c_str());
  server->packages->return_package(current);
  current = nullptr;
  given_back++;
  // Its progress is counted again when the package is rendered again.
  server->total_return_lock->lock("RenderFarmServerThread::give_back");
  *server->total_return -= current_progress;
  server->total_return_lock->unlock();
  current_progress = 0;
}

void RenderFarmServerThread::serve(int socket) {
  socket_fd = socket;
  serve_requests();
  // The node learns at once that its session is over.
  close(socket_fd);
  // Keeps the destructor from closing the same number again, which may belong to another
  // descriptor by then.
  socket_fd = -1;
}

void RenderFarmServerThread::serve_requests() {
  uint8_t command[8];
  FarmWire::put64(command, FARM_COMMAND_PACKAGES);
  if (FarmWire::write_full(socket_fd, command, sizeof(command))) {
    give_back("closed the connection");
    return;
  }
  std::vector<uint8_t> payload, reply;
  while (1) {
    int code = 0;
    std::string error;
    // Nonzero ends the session. A node busy with a long frame stays within the timeout through its
    // keep-alives.
    int status = FarmWire::read_request(socket_fd, FARM_TIMEOUT_MS, code,
                                        payload, error);
    if (status) {
      give_back(("dropped: " + error).c_str());
      return;
    }
    reply.clear();
    switch (code) {
      case FARM_REQUEST_PREFERENCES:
        FarmWire::append_string(reply, server->preferences_text.c_str());
        break;
      case FARM_REQUEST_ASSET:
        FarmWire::append_string(reply, server->asset_defaults_text.c_str());
        FarmWire::append_string(reply, server->asset_xml_text.c_str());
        break;
      case FARM_REQUEST_EDL:
        FarmWire::append_string(reply, server->edl_text.c_str());
        break;
      case FARM_REQUEST_PACKAGE: {
        // Asking again means the last package is finished.
        current = nullptr;
        // Reset without touching the total: the finished package's progress stays counted.
        current_progress = 0;
        frames_per_second =
            FarmWire::decode_rate(FarmWire::get32(payload.data()));
        RenderPackage *package = nullptr;
        // A failed job hands out nothing more.
        if (!server->get_result())
          package = server->packages->get_package(frames_per_second, number,
                                                  server->use_local_rate);
        // The node writes into the background render's map only when the
        // master keeps one.
        RenderPackage sent;
        if (package) {
          // A copy, so setting use_brender leaves the dispatcher's package unchanged.
          sent = *package;
          sent.use_brender = server->brender ? 1 : 0;
        }
        if (package && FarmWire::encode_package(&sent, reply, error)) {
          fprintf(stderr, "RenderFarmServerThread::run: %s\n", error.c_str());
          server->set_result(1);
          server->packages->return_package(package);
          package = nullptr;
        }
        if (package) {
          // Set before the reply is sent, so that a failed send gives this package back.
          current = package;
          handed_out++;
        } else {
          // Drops what a failed encoding may have left; the zero length that follows tells the
          // node there are no more packages.
          reply.clear();
          FarmWire::append32(reply, 0);
        }
        break;
      }
      case FARM_REQUEST_PROGRESS:
        server->total_return_lock->lock("RenderFarmServerThread::set_progress");
        *server->total_return += FarmWire::get32(payload.data());
        server->total_return_lock->unlock();
        current_progress += FarmWire::get32(payload.data());
        break;
      // Clearing current keeps a package that failed to render from being handed out again if the
      // connection drops later.
      case FARM_REQUEST_SET_RESULT:
        // The node's renderer failed: the job fails as it would here.
        if (payload[0]) current = nullptr;
        server->set_result(payload[0]);
        break;
      case FARM_REQUEST_GET_RESULT:
        reply.push_back((uint8_t)server->get_result());
        break;
      case FARM_REQUEST_DONE:
        current = nullptr;
        return;
      case FARM_REQUEST_VIDEO_MAP:
        // Only a background render keeps a map; the other masters ignore it.
        if (server->brender) {
          // The cast restores the sign: a value of -1 travels as 0xffffffff and becomes -1 again.
          // The zero byte is the acknowledgement the node waits for.
          server->brender->set_video_map(
              FarmWire::get32(payload.data()),
              (int32_t)FarmWire::get32(payload.data() + 4));
          reply.push_back(0);
        }
        break;
      case FARM_REQUEST_KEEPALIVE:
        break;
      default:
        fprintf(stderr, "RenderFarmServerThread::run: unknown request %02x\n",
                code);
        break;
    }
    // An empty reply means the request has no answer, as with progress or a keep-alive, so nothing
    // is sent.
    if (!reply.empty() && send(reply)) {
      give_back("closed the connection");
      return;
    }
  }
}
