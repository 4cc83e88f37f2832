// The render farm over the loopback address: the render controller as the
// master of real node processes (`vizavuv -f PORT`), nodes that are lost or
// fall silent in the middle of a package, the bytes a node sends and takes,
// and the master's answers to a node, byte for byte.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/mutex.h"
#include "editor/model/filexml.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/renderfarmwire.h"
#include "tests/editor/render/renderjob_fixture.h"

namespace {

using namespace renderjob;

// A free high port of the loopback address.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, (struct sockaddr *)&addr, sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, (struct sockaddr *)&addr, &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A node process on a free port with a home of its own; killed and reaped
// when it goes.
struct Node {
  vztest::TempDir home;
  std::string log;
  int port = 0;
  pid_t pid = -1;

  bool start() {
    log = home.file("node.log");
    for (int attempt = 0; attempt < 5; attempt++) {
      port = free_port();
      pid = fork();
      if (pid == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", home.path().c_str(), 1);
        std::string text = std::to_string(port);
        execl(VIZAVUV_PROGRAM, VIZAVUV_PROGRAM, "-f", text.c_str(), (char *)nullptr);
        _exit(127);
      }
      // Serving once it says so; gone when the port was taken meanwhile.
      for (int i = 0; i < 600; i++) {
        if (printed().find("client started") != std::string::npos) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        usleep(50000);
      }
      stop();
    }
    return false;
  }
  std::string printed() const {
    std::string text;
    vztest::read_file(log, text);
    return text;
  }
  // The connection processes it forked.
  std::vector<pid_t> children() const {
    std::string text;
    vztest::read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                          "/children",
                      text);
    std::vector<pid_t> list;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) list.push_back(atoi(text.substr(at, end - at).c_str()));
      at = end + 1;
    }
    return list;
  }
  void stop() {
    if (pid <= 0) return;
    for (pid_t child : children()) kill(child, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Node() { stop(); }
};

// True when process PID has a file under DIR open.
bool writes_into(pid_t pid, const std::string &dir) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR *list = opendir(fds.c_str());
  if (!list) return false;
  bool found = false;
  while (struct dirent *entry = readdir(list)) {
    char target[4096];
    ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof(target) - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target).compare(0, dir.size(), dir) == 0) found = true;
  }
  closedir(list);
  return found;
}

// The frames of the files in DIR one after the other, through ffmpeg's
// concat demuxer, as raw RGB.
std::vector<uint8_t> concat_frames(const std::string &dir, const std::string &skip) {
  std::string names;
  vztest::run_command("ls " + q(dir), &names);
  std::string list;
  size_t at = 0;
  while (at < names.size()) {
    size_t end = names.find('\n', at);
    std::string name = names.substr(at, end - at);
    at = end == std::string::npos ? names.size() : end + 1;
    if (name.empty() || name == skip || name == "list.txt") continue;
    list += "file '" + dir + "/" + name + "'\n";
  }
  vztest::write_file(dir + "/list.txt", list.data(), list.size());
  vztest::TempDir tmp;
  std::string raw = tmp.file("v.raw");
  std::vector<uint8_t> got;
  if (vztest::run_command("ffmpeg -nostdin -y -v error -f concat -safe 0 -i " +
                          q(dir + "/list.txt") + " -map 0:v -f rawvideo -pix_fmt rgb24 " +
                          q(raw)) == 0)
    vztest::read_file(raw, got);
  return got;
}

Asset *raw_asset(const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  asset->format = FILE_MOV;
  asset->video_data = 1;
  asset->audio_data = 1;
  asset->bits = 16;
  asset->byte_order = 0;
  asset->is_signed = 1;
  snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", "raw ");
  snprintf(asset->acodec, sizeof(asset->acodec), "%s", "twos");
  return asset;
}

class RenderFarm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) return;
    sources = new Sources;
    if (!sources->ok) return;
    // The single-machine render every farm render is measured against.
    Project project;
    make_project(project);
    Asset *asset = raw_asset(single.file("single.mov"));
    Render render(nullptr);
    render.set_environment(&project.preferences, nullptr);
    if (render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT) == 0) {
      std::vector<uint8_t> got;
      reference = concat_frames(single.path(), "");
    }
    Garbage::delete_object(asset);
  }
  static void TearDownTestSuite() {
    delete sources;
    sources = nullptr;
  }
  void SetUp() override {
    if (!sources) GTEST_SKIP() << "needs ffmpeg";
    ASSERT_TRUE(sources->ok);
    ASSERT_EQ(reference.size(), (size_t)W * H * 3 * FRAMES) << "no single-machine render";
  }
  static void make_project(Project &project) {
    Track *top = project.add_track(1, sources->top);
    ASSERT_TRUE(top);
    Project::set_fade(top, 50);
    ASSERT_TRUE(project.add_track(1, sources->base));
    ASSERT_TRUE(project.add_track(0, sources->tone1));
    ASSERT_TRUE(project.add_track(0, sources->tone2));
  }
  // Every frame of the packages in DIR against the single-machine render.
  static void expect_whole_range(const std::string &dir) {
    std::vector<uint8_t> got = concat_frames(dir, "");
    size_t frame = (size_t)W * H * 3;
    ASSERT_EQ(got.size() / frame, (size_t)FRAMES) << "frames lost or duplicated";
    double worst = 99;
    for (int f = 0; f < FRAMES; f++)
      worst = std::min(worst, mediatest::psnr(&reference[f * frame], &got[f * frame], frame));
    EXPECT_GE(worst, 40.0);
  }

  static Sources *sources;
  static vztest::TempDir single;
  static std::vector<uint8_t> reference;
};

Sources *RenderFarm::sources = nullptr;
vztest::TempDir RenderFarm::single;
std::vector<uint8_t> RenderFarm::reference;

// A master and two nodes share the one-file plan: the packages joined by
// ffmpeg hold the range, frame for frame as this machine renders it alone.
// A node killed while it writes a package loses nothing: its package is
// rendered again elsewhere.
TEST_F(RenderFarm, NodesRenderTheRangeAndALostNodesPackageIsRenderedAgain) {
  for (int kill_one = 0; kill_one < 2; kill_one++) {
    SCOPED_TRACE(kill_one ? "a node killed mid-package" : "two nodes");
    Node nodes[2];
    for (Node &node : nodes) ASSERT_TRUE(node.start()) << node.printed();
    vztest::TempDir dir;
    Project project;
    make_project(project);
    project.preferences.use_renderfarm = 1;
    project.preferences.renderfarm_job_count = 4;
    for (Node &node : nodes) project.preferences.add_node("127.0.0.1", node.port, 1, 0);
    Asset *asset = raw_asset(dir.file("farm.mov"));
    Render render(nullptr);
    render.set_environment(&project.preferences, nullptr);
    std::atomic<int> result(-1);
    std::thread master([&] {
      result = render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT);
    });
    int killed = 0;
    if (kill_one) {
      // The first node's connection process, once it writes a package file.
      for (int i = 0; i < 2000 && result < 0 && !killed; i++) {
        for (pid_t child : nodes[0].children())
          if (writes_into(child, dir.path())) {
            kill(child, SIGKILL);
            killed = 1;
          }
        if (!killed) usleep(5000);
      }
    }
    master.join();
    Garbage::delete_object(asset);
    EXPECT_EQ(result, 0);
    expect_whole_range(dir.path());
    if (kill_one) {
      ASSERT_TRUE(killed) << "the node never wrote a package";
      EXPECT_GE(render.packages_rendered_again, 1);
    } else {
      EXPECT_EQ(render.packages_rendered_again, 0);
      // Both nodes took part.
      for (Node &node : nodes)
        EXPECT_NE(node.printed().find("Session finished"), std::string::npos) << node.printed();
    }
  }
}

// A stand-in node on the loopback address: it takes the job and one
// package, then says nothing until the master drops it.
struct SilentNode {
  int listener = -1;
  int port = 0;
  std::thread thread;
  std::atomic<int> dropped{0};

  SilentNode() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, (struct sockaddr *)&addr, sizeof(addr));
    listen(listener, 1);
    socklen_t len = sizeof(addr);
    getsockname(listener, (struct sockaddr *)&addr, &len);
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { serve(); });
  }
  void serve() {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    uint8_t command[8];
    FarmWire::read_full(fd, command, 8, 30000);
    std::string text, error;
    int present;
    const uint8_t asks[][5] = {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}};
    const int strings[] = {1, 2, 1};
    for (int i = 0; i < 3; i++) {
      FarmWire::write_full(fd, asks[i], 5);
      for (int s = 0; s < strings[i]; s++)
        FarmWire::read_string(fd, 30000, FARM_MAX_STRING, text, present, error);
    }
    const uint8_t package[] = {4, 0, 0, 0, 4, 0, 0, 0, 0};
    FarmWire::write_full(fd, package, sizeof(package));
    // The master closes the connection after its deadline.
    uint8_t byte;
    while (FarmWire::read_full(fd, &byte, 1, 60000) == 1) {
    }
    dropped = 1;
    close(fd);
  }
  ~SilentNode() {
    shutdown(listener, SHUT_RDWR);
    close(listener);
    thread.join();
  }
};

// A node that stops talking in the middle of its package is dropped after
// the deadline, and its package is rendered by the others.
TEST_F(RenderFarm, ASilentNodeIsDroppedAndItsPackageRenderedElsewhere) {
  SilentNode silent;
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.preferences.use_renderfarm = 1;
  project.preferences.renderfarm_job_count = 4;
  project.preferences.add_node("127.0.0.1", silent.port, 1, 0);
  project.preferences.add_node("127.0.0.1", node.port, 1, 0);
  Asset *asset = raw_asset(dir.file("farm.mov"));
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_EQ(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  EXPECT_TRUE(silent.dropped);
  EXPECT_EQ(render.packages_rendered_again, 1);
  expect_whole_range(dir.path());
}

// An unreachable node: the farm does not start and nothing is rendered.
TEST_F(RenderFarm, AnUnreachableNodeFailsTheStart) {
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.preferences.use_renderfarm = 1;
  project.preferences.add_node("127.0.0.1", free_port(), 1, 0);
  Asset *asset = raw_asset(dir.file("farm.mov"));
  Render render(nullptr);
  render.set_environment(&project.preferences, nullptr);
  EXPECT_NE(render.render(1, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT), 0);
  Garbage::delete_object(asset);
  std::string listed;
  vztest::run_command("ls " + q(dir.path()), &listed);
  EXPECT_EQ(listed, "");
}

}  // namespace
