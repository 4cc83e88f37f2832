// One master's connection on a render-farm node, served in the process that
// runs it: the command word, then the job's preferences, output settings and
// project from the master, then packages rendered through the package
// renderer until the master has none left or one fails. Every request and
// the reading of its reply are one step under the connection lock, so the
// keep-alive requests sent every 5 s never cut into the renderer's; only the
// job's result, asked after every frame, is not waited for: its answer is
// read before the next request that has one, so the node renders the next
// frame while the answer travels and learns of a failure a frame later. A reply
// that is malformed, too long or does not come within 15 s ends the
// connection with a message. Background rendering serves its local-socket
// node through the same class.
#ifndef EDITOR_RENDER_RENDERFARMCLIENTTHREAD_H
#define EDITOR_RENDER_RENDERFARMCLIENTTHREAD_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/arraylist.h"
#include "editor/render/packagerenderer.h"
#include "editor/render/renderfarmwire.h"

class PluginServer;
class Preferences;
class RenderFarmClientThread;
class RenderPackage;

class FarmPackageRenderer : public PackageRenderer {
 public:
  explicit FarmPackageRenderer(RenderFarmClientThread *thread);
  int get_result() override;
  void set_result(int value) override;
  void set_progress(int64_t samples) override;
  int set_video_map(int64_t position, int value) override;

  RenderFarmClientThread *thread;
};

class RenderFarmClientThread {
 public:
  // PLUGINDB is the node's own plug-in list; SOCKET the connection, closed
  // by the destructor.
  RenderFarmClientThread(ArrayList<PluginServer *> *plugindb, int socket);
  ~RenderFarmClientThread();
  RenderFarmClientThread(const RenderFarmClientThread &) = delete;
  RenderFarmClientThread &operator=(const RenderFarmClientThread &) = delete;

  // Reads the command and serves it; 0 when the job ended as the master
  // asked, 1 when the connection broke or carried something malformed.
  int serve();
  int do_packages();

  // One request: the header and PAYLOAD; 0 on success, 1 when the
  // connection is gone. A request whose reply is read collects the answer
  // to an earlier result request first. The caller holds the connection
  // lock.
  int send_request(int code, const uint8_t *payload, uint32_t length);
  // Asks for the job's result without waiting: the master's latest answer
  // (0 before any), or 1 when the connection is gone. The caller holds the
  // connection lock.
  int ask_result();
  // The reply's parts, read under the connection lock; 0 on success. A
  // string longer than MAX_LENGTH (its NUL included) ends the connection.
  int read_string(std::string &text, int &present,
                  uint32_t max_length = FARM_MAX_STRING);
  // 0 and PACKAGE (PRESENT 0 when the master has none left).
  int read_package(RenderPackage *package, int &present);
  int read_byte(uint8_t &value);
  // Ends the connection with ERROR on standard error.
  int fail(const std::string &error);

  ArrayList<PluginServer *> *plugindb;
  int socket_fd;
  std::mutex connection_lock;
  // Frames per second of the last package; 0 before the first.
  double frames_per_second;
  // Set once the connection is broken: every later request fails at once.
  int broken;
  // 1 while the answer to a result request is still to be read; the
  // latest answer read.
  int result_pending;
  uint8_t last_result;

 private:
  void keepalive_loop();
  std::thread keepalive;
  std::mutex keepalive_lock;
  std::condition_variable keepalive_wake;
  bool keepalive_done;
};

#endif
