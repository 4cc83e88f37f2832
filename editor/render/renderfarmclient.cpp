#include "editor/render/renderfarmclient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/gxhash.h"
#include "base/gxsignals.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/model/preferences.h"
#include "editor/render/renderfarmclientthread.h"
#include "editor/render/renderfarmwire.h"

// The folder of the local socket SOCKET_PATH, and whether it is one nobody
// but this user may enter or write: in a shared one another user could
// connect, or put his own socket at the name first.
static bool private_socket_folder(const std::string &socket_path,
                                  std::string &folder) {
  size_t slash = socket_path.rfind('/');
  folder = slash == std::string::npos ? "."
           : slash == 0               ? "/"
                                      : socket_path.substr(0, slash);
  struct stat st;
  return !lstat(folder.c_str(), &st) && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid() && !(st.st_mode & (S_IRWXG | S_IRWXO));
}

RenderFarmClient::RenderFarmClient(int port, const char *socket_path,
                                   int nice_value, const char *config_path)
    : max_connections(-1),
      port(port),
      socket_path(socket_path ? socket_path : ""),
      bind_address(RENDERFARM_BIND_DEFAULT),
      connection_limit(RENDERFARM_MAX_CONNECTIONS_DEFAULT),
      defaults(nullptr),
      preferences(new Preferences),
      sighandler(new SigHandler),
      plugin_scan(new MWindow),
      bound_port(0) {
  // The background node outlives no editor: should the editor die without
  // ending it, the node is told and its signal handler removes the socket
  // and the private folder (when nothing else is in it). The paths are
  // known to the handler before it is put in, and the signal is taken the
  // moment it is, before the slow plug-in scan and the bind: an editor
  // killed meanwhile would else end the node with the kill it was started
  // with, which leaves both behind.
  std::string folder;
  int watch = !this->socket_path.empty() &&
              private_socket_folder(this->socket_path, folder);
  if (watch) {
    GX_Signals::set_temp(this->socket_path.c_str());
    if (folder != "." && folder != "/") GX_Signals::set_temp(folder.c_str());
  }
  // Each connection is served by a fork of this process, which then starts
  // threads: the node keeps to one thread itself.
  sighandler->initialize(0);
  if (watch) {
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent || parent <= 1) kill(getpid(), SIGTERM);
  }
  if (nice_value) setpriority(PRIO_PROCESS, 0, nice_value);
  MWindow::init_defaults(defaults, config_path);
  load_defaults(defaults);
  preferences->load_defaults(defaults);
  plugin_scan->preferences = preferences;
  plugin_scan->init_plugins();
}

RenderFarmClient::~RenderFarmClient() {
  // The reaping threads use this object until their process is gone.
  wait_connections();
  plugin_scan->preferences = nullptr;
  delete plugin_scan;
  delete preferences;
  delete defaults;
  // The signal handler stays installed for the rest of the process.
}

void RenderFarmClient::load_defaults(GX_Hash *defaults) {
  char text[GX_HASH_VALUE_SIZE];
  snprintf(text, sizeof(text), "%s", RENDERFARM_BIND_DEFAULT);
  bind_address = defaults->get("RENDERFARM_BIND_ADDRESS", text);
  text[0] = 0;
  std::string list = defaults->get("RENDERFARM_ALLOWED_MASTERS", text);
  allowed_masters.clear();
  size_t begin = 0;
  while (begin < list.size()) {
    size_t end = list.find_first_of(", ", begin);
    if (end == std::string::npos) end = list.size();
    if (end > begin) allowed_masters.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  if (allowed_masters.empty() && bind_address == RENDERFARM_BIND_DEFAULT)
    allowed_masters.push_back(RENDERFARM_BIND_DEFAULT);
  connection_limit = defaults->get("RENDERFARM_MAX_CONNECTIONS",
                                   RENDERFARM_MAX_CONNECTIONS_DEFAULT);
  if (connection_limit < 1) connection_limit = 1;
}

bool RenderFarmClient::master_allowed(const std::string &address) const {
  for (const std::string &allowed : allowed_masters)
    if (allowed == address) return true;
  return false;
}

// The threads of this process, from the kernel's status of it; 0 when it
// cannot be read.
static int threads_of_this_process() {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  int threads = 0;
  while (fgets(line, sizeof(line), status))
    if (sscanf(line, "Threads: %d", &threads) == 1) break;
  fclose(status);
  return threads;
}

void RenderFarmClient::watch_connection(pid_t pid) {
  int fd = (int)syscall(SYS_pidfd_open, pid, 0);
  connections.push_back({pid, fd < 0 ? -1 : fd});
}

int RenderFarmClient::running_connections() {
  for (size_t i = 0; i < connections.size();) {
    if (waitpid(connections[i].pid, nullptr, WNOHANG) != 0) {
      if (connections[i].fd >= 0) close(connections[i].fd);
      connections.erase(connections.begin() + i);
    } else {
      i++;
    }
  }
  return (int)connections.size();
}

void RenderFarmClient::wait_connections() {
  while (running_connections() > 0) wait_once(-1);
}

int RenderFarmClient::wait_once(int fd) {
  std::vector<struct pollfd> fds;
  if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  // The node keeps to one thread, so a signal from outside is reported from
  // here, outside its handler.
  int report = GX_Signals::report_fd();
  if (report >= 0) fds.push_back({report, POLLIN, 0});
  int unwatched = 0;
  for (const Connection &c : connections) {
    if (c.fd >= 0)
      fds.push_back({c.fd, POLLIN, 0});
    else
      unwatched = 1;
  }
  // A connection process without a descriptor is looked at every second.
  int ready = poll(fds.data(), fds.size(), unwatched ? 1000 : -1);
  GX_Signals::report_pending();
  if (ready < 0 && errno != EINTR) return 1;
  running_connections();
  return fd >= 0 && ready > 0 && fds[0].revents;
}

void RenderFarmClient::wait_for_master(int fd) {
  while (!wait_once(fd)) {
  }
}

int RenderFarmClient::main_loop() {
  // A signal from outside during the plug-in scan is reported now.
  GX_Signals::report_pending();
  int fd;
  if (!socket_path.empty()) {
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof(addr.sun_path)) {
      fprintf(stderr, "RenderFarmClient::main_loop: socket path too long: %s\n",
              socket_path.c_str());
      return 1;
    }
    memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // The socket lives only in a folder nobody else may enter or write.
    std::string folder;
    if (!private_socket_folder(socket_path, folder)) {
      fprintf(stderr,
              "RenderFarmClient::main_loop: %s is not a private folder of "
              "this user\n",
              folder.c_str());
      return 1;
    }
    fd = socket(PF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
      perror("RenderFarmClient::main_loop: socket");
      return 1;
    }
    if (bind(fd, (struct sockaddr *)&addr, sizeof(addr)) < 0) {
      fprintf(stderr, "RenderFarmClient::main_loop: bind socket %s: %s\n",
              socket_path.c_str(), strerror(errno));
      close(fd);
      return 1;
    }
  } else {
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, bind_address.c_str(), &addr.sin_addr) != 1) {
      fprintf(stderr, "RenderFarmClient::main_loop: bad bind address %s\n",
              bind_address.c_str());
      return 1;
    }
    fd = socket(PF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
      perror("RenderFarmClient::main_loop: socket");
      return 1;
    }
    int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    if (bind(fd, (struct sockaddr *)&addr, sizeof(addr)) < 0) {
      fprintf(stderr, "RenderFarmClient::main_loop: bind %s port %d: %s\n",
              bind_address.c_str(), port, strerror(errno));
      close(fd);
      return 1;
    }
  }
  if (listen(fd, 256) < 0) {
    perror("RenderFarmClient::main_loop: listen");
    close(fd);
    return 1;
  }
  if (socket_path.empty()) {
    // Known once masters can connect.
    struct sockaddr_in addr = {};
    socklen_t len = sizeof(addr);
    getsockname(fd, (struct sockaddr *)&addr, &len);
    bound_port = ntohs(addr.sin_port);
  }
  printf("RenderFarmClient::main_loop: client started\n");
  fflush(stdout);
  for (int served = 0; max_connections < 0 || served < max_connections;
       served++) {
    struct sockaddr_storage peer = {};
    socklen_t len = sizeof(peer);
    wait_for_master(fd);
    int connection = accept(fd, (struct sockaddr *)&peer, &len);
    if (connection < 0) {
      perror("RenderFarmClient::main_loop: accept");
      close(fd);
      wait_connections();
      return 1;
    }
    std::string refused;
    if (peer.ss_family == AF_UNIX &&
        !FarmWire::peer_is_same_user(connection, refused)) {
      fprintf(stderr, "RenderFarmClient::main_loop: master refused: %s\n",
              refused.c_str());
      close(connection);
      continue;
    }
    char master[INET_ADDRSTRLEN] = "local";
    if (peer.ss_family == AF_INET) {
      inet_ntop(AF_INET, &((struct sockaddr_in *)&peer)->sin_addr, master,
                sizeof(master));
      if (!master_allowed(master)) {
        fprintf(stderr,
                "RenderFarmClient::main_loop: master %s is not allowed\n",
                master);
        close(connection);
        continue;
      }
      // On a loopback address every local process could be a master: only
      // this user's may send jobs, as for the local socket.
      if (!FarmWire::loopback_peer_is_same_user(connection, refused)) {
        fprintf(stderr, "RenderFarmClient::main_loop: master %s refused: %s\n",
                master, refused.c_str());
        close(connection);
        continue;
      }
      FarmWire::send_at_once(connection);
    }
    if (running_connections() >= connection_limit) {
      fprintf(stderr,
              "RenderFarmClient::main_loop: master %s refused: %d connections "
              "are served already\n",
              master, connection_limit);
      close(connection);
      continue;
    }
    // Each connection is served in a process of its own, so a job shares
    // no memory with this one or with another job.
    fflush(stdout);
    fflush(stderr);
    // The connection process of a node that runs alone (the program's
    // node keeps to one thread) starts threads anyway: it reports signals
    // from outside on a reporting thread of its own. Until that thread
    // runs they wait blocked, so none is noted for this process's loop. A
    // fork of a process with more threads (a node run inside another
    // program) may start none, and keeps reporting where a signal lands.
    int alone = threads_of_this_process() == 1;
    sigset_t outside, previous;
    sigemptyset(&outside);
    for (int signum : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
      sigaddset(&outside, signum);
    sigprocmask(SIG_BLOCK, &outside, &previous);
    pid_t pid = fork();
    if (pid == 0) {
      // The background node's connections end with the node.
      if (!socket_path.empty()) prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The socket and its folder are the node's: a connection process that
      // dies leaves them to it.
      GX_Signals::unset_temp(socket_path.c_str());
      std::string folder;
      if (!socket_path.empty() && private_socket_folder(socket_path, folder))
        GX_Signals::unset_temp(folder.c_str());
      if (alone) GX_Signals::initialize2(1);
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      close(fd);
      for (const Connection &c : connections)
        if (c.fd >= 0) close(c.fd);
      int failed;
      {
        RenderFarmClientThread thread(plugin_scan->plugindb, connection);
        failed = thread.serve();
      }
      fflush(stdout);
      fflush(stderr);
      _exit(failed);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) perror("RenderFarmClient::main_loop: fork");
    close(connection);
    if (pid > 0) watch_connection(pid);
  }
  close(fd);
  wait_connections();
  // A signal that came after the last wait is reported before the node
  // ends, so its socket goes as it would have.
  GX_Signals::report_pending();
  return 0;
}
