// A render-farm node: listens for masters on a local socket (the internal
// background-render node) or on a TCP port. The TCP socket is bound to the
// settings' bind address (the loopback address unless set), and a master
// whose address is not in the allowed list is turned away at accept, and so
// is a master on a loopback address whose socket is another user's. Every
// accepted master is served in a child process of its own, reaped the
// moment it ends (the accept waits on the listening socket and on a process
// file descriptor of each child); no more than the settings' number of them
// run at once. The accepting process starts no thread of its own, so what
// it forks starts from one thread.
#ifndef EDITOR_RENDER_RENDERFARMCLIENT_H
#define EDITOR_RENDER_RENDERFARMCLIENT_H

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

class GX_Hash;
class MWindow;
class Preferences;
class SigHandler;

#define RENDERFARM_BIND_DEFAULT "127.0.0.1"
// Connection processes that may run at once unless the settings say.
#define RENDERFARM_MAX_CONNECTIONS_DEFAULT 16

class RenderFarmClient {
 public:
  // An empty or null SOCKET_PATH means a TCP node on PORT. Installs its
  // signal handler, sets the nice value, reads the settings and the
  // preferences and scans the plug-ins.
  RenderFarmClient(int port, const char *socket_path, int nice_value,
                   const char *config_path);
  ~RenderFarmClient();
  RenderFarmClient(const RenderFarmClient &) = delete;
  RenderFarmClient &operator=(const RenderFarmClient &) = delete;

  // Serves masters until socket, bind, listen or accept fails (each
  // reported); returns 1 then.
  int main_loop();
  // Reads RENDERFARM_BIND_ADDRESS, RENDERFARM_ALLOWED_MASTERS (addresses
  // separated by commas or spaces; empty means the bind address only when
  // it is the loopback address, else nobody) and RENDERFARM_MAX_CONNECTIONS
  // (at least 1).
  void load_defaults(GX_Hash *defaults);
  // Counts the connection process PID until it ends and is reaped.
  void watch_connection(pid_t pid);
  // Reaps the connection processes that have ended; the number still
  // running.
  int running_connections();
  // Waits until every connection process has ended and been reaped.
  void wait_connections();
  // True when the numeric address ADDRESS may send jobs.
  bool master_allowed(const std::string &address) const;
  // For tests: stops main_loop after this many accepted connections.
  int max_connections;

  int port;
  std::string socket_path;
  std::string bind_address;
  std::vector<std::string> allowed_masters;
  // The most connection processes that run at once; more masters are
  // refused with a message.
  int connection_limit;
  GX_Hash *defaults;
  Preferences *preferences;
  // Closes the files a job writes when the node dies on a signal.
  SigHandler *sighandler;
  // Holds the plug-ins the scan found.
  MWindow *plugin_scan;
  // The port the TCP socket got (PORT, or the system's choice for 0).
  std::atomic<int> bound_port;

 private:
  // A connection process and the descriptor that becomes readable when it
  // ends (-1 where the system gives none: then it is looked at each wake).
  struct Connection {
    pid_t pid;
    int fd;
  };
  std::vector<Connection> connections;
  // Waits until FD can accept; reaps the connection processes that end
  // meanwhile.
  void wait_for_master(int fd);
  // One wait until FD (when not -1) can accept, a connection process ends
  // or a signal from outside waits for its report (which then ends the
  // process). 1 when FD is ready.
  int wait_once(int fd);
};

#endif
