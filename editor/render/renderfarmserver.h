// The master side of the render farm: one thread per enabled node connects
// to it, tells it to render packages and answers its requests for the
// job's preferences, output settings, project and packages, while adding
// its progress to the job's total and taking its result. A node that
// closes its connection, sends a malformed request or says nothing for
// 15 s is dropped, and the package it held goes back to the dispatcher to
// be rendered by another node or by this machine.
#ifndef EDITOR_RENDER_RENDERFARMSERVER_H
#define EDITOR_RENDER_RENDERFARMSERVER_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/thread.h"

class Asset;
class BRender;
class EDL;
class Mutex;
class PackageDispatcher;
class PluginServer;
class Preferences;
class RenderFarmServerThread;
class RenderPackage;

class RenderFarmServer {
 public:
  RenderFarmServer(ArrayList<PluginServer *> *plugindb,
                   PackageDispatcher *packages, Preferences *preferences,
                   int use_local_rate, std::atomic<int> *result_return,
                   int64_t *total_return, Mutex *total_return_lock,
                   Asset *default_asset, EDL *edl, BRender *brender);
  virtual ~RenderFarmServer();
  RenderFarmServer(const RenderFarmServer &) = delete;
  RenderFarmServer &operator=(const RenderFarmServer &) = delete;

  // Connects to every enabled node; 1 when one cannot be reached (the
  // nodes reached before keep serving until wait_clients), ERROR saying
  // which and why.
  int start_clients();
  // Waits for every node's connection to end.
  void wait_clients();
  // Stores a failure while the job's result is still 0.
  void set_result(int value);
  // The job's result as the nodes see it: a cancelled job has failed.
  int get_result();

  ArrayList<PluginServer *> *plugindb;
  PackageDispatcher *packages;
  Preferences *preferences;
  int use_local_rate;
  std::atomic<int> *result_return;
  int64_t *total_return;
  Mutex *total_return_lock;
  Asset *default_asset;
  EDL *edl;
  BRender *brender;
  // Set by the owner of the job: 1 once the user cancelled it.
  std::function<int()> is_cancelled;
  Mutex *client_lock;
  std::vector<RenderFarmServerThread *> clients;
  // Packages given back by the nodes that ended so far.
  int given_back;
  // Why start_clients failed.
  std::string error;
  // The job's texts, made once for every node.
  std::string preferences_text, asset_defaults_text, asset_xml_text, edl_text;
};

class RenderFarmServerThread : public Thread {
 public:
  RenderFarmServerThread(ArrayList<PluginServer *> *plugindb,
                         RenderFarmServer *server, int number);
  ~RenderFarmServerThread() override;

  // Connects to the node; 1 when it cannot be reached.
  int start_loop();
  void run() override;
  // A connected stream socket to NAME (a local socket path when it begins
  // with '/', tried for about 30 s while the node starts; else a host name
  // and PORT, tried once); -1 with a message when there is none, the
  // message kept in ERROR when given. A path longer than the address can
  // hold is refused, not cut.
  static int open_client(const char *name, int port,
                         std::string *error = nullptr);
  // Serves the node on SOCKET until it is done or dropped. Exposed so a
  // test can run it over a socket pair.
  void serve(int socket);

  ArrayList<PluginServer *> *plugindb;
  RenderFarmServer *server;
  int number;
  int socket_fd;
  std::string name;
  // The package the node is rendering: given back when the node is lost.
  RenderPackage *current;
  // The node's last reported rate, frames per second.
  double frames_per_second;
  // Packages handed to this node and packages given back from it.
  int handed_out;
  int given_back;
  // Progress the node reported for its current package.
  int64_t current_progress;
  // Why start_loop could not reach the node.
  std::string error;

 private:
  void serve_requests();
  int send(const std::vector<uint8_t> &bytes);
  void give_back(const char *why);
};

#endif
