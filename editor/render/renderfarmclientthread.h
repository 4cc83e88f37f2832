// One master's connection on a render-farm node, served in the process that
// runs it: the command word, then the job's preferences, output settings and
// project from the master, then packages rendered through the package
// renderer until the master has none left or one fails. Every request and
// the reading of its reply are one step under the connection lock, so the
// keep-alive requests sent every 5 s never cut into the renderer's. A reply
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
  // connection is gone. The caller holds the connection lock.
  int send_request(int code, const uint8_t *payload, uint32_t length);
  // The reply's parts, read under the connection lock; 0 on success.
  int read_string(std::string &text, int &present);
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

 private:
  void keepalive_loop();
  std::thread keepalive;
  std::mutex keepalive_lock;
  std::condition_variable keepalive_wake;
  bool keepalive_done;
};

#endif
