// The render farm over the loopback address: the render controller as the
// master of real node processes (`vizavuv -f PORT`), nodes that are lost or
// fall silent in the middle of a package, the bytes a node sends and takes,
// and the master's answers to a node, byte for byte.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "base/mutex.h"
#include "editor/model/filexml.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/renderfarmwire.h"
#include "tests/editor/render/farmnode.h"
#include "tests/editor/render/renderjob_fixture.h"

namespace {

using namespace renderjob;
using farmnode::free_port;
using farmnode::Node;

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

// The output a scripted master gives a node: the project's rates and size.
Asset *node_asset(const std::string &path) {
  Asset *asset = raw_asset(path);
  asset->frame_rate = FPS;
  asset->sample_rate = RATE;
  asset->channels = 2;
  asset->width = W;
  asset->height = H;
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
  for (int kill_one = 0, attempt = 0; kill_one < 2; kill_one++) {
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
    // On a loaded machine this machine's own renderer can take every
    // package before the first node has one to be killed in: the run is
    // made again, a few times at most.
    if (kill_one && !killed && ++attempt < 4) {
      kill_one--;
      continue;
    }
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

// Why a node could not be reached is kept for the error window: the node,
// its port and the reason.
TEST(RenderFarmWire, AnUnreachableNodeIsNamedWithTheReason) {
  const int closed = free_port();
  const struct {
    int port;
    std::string reason;
  } cases[] = {
      {closed, "127.0.0.1 port " + std::to_string(closed) + ": Connection refused"},
      {106500, "127.0.0.1 port 106500: no such port"},
      {0, "127.0.0.1 port 0: no such port"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_EQ(RenderFarmServerThread::open_client("127.0.0.1", c.port, &error), -1);
    EXPECT_EQ(error, c.reason);
  }
}

// One end of a connection driven byte by byte, every read with a deadline.
struct Peer {
  int fd = -1;
  explicit Peer(int fd) : fd(fd) {}
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  static int connect_to(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&addr, sizeof(addr)) < 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  void send(const std::vector<uint8_t> &bytes) {
    ASSERT_EQ(FarmWire::write_full(fd, bytes.data(), bytes.size()), 0);
  }
  std::vector<uint8_t> read(size_t size, int timeout_ms = 60000) {
    std::vector<uint8_t> bytes(size);
    bytes.resize(FarmWire::read_full(fd, bytes.data(), size, timeout_ms));
    return bytes;
  }
  // The peer ended the connection: end of stream within the deadline.
  bool closed() {
    uint8_t byte;
    for (int i = 0; i < 100; i++) {
      struct pollfd wait = {fd, POLLIN, 0};
      if (poll(&wait, 1, 600) == 1) return ::read(fd, &byte, 1) <= 0;
    }
    return false;
  }
};

std::vector<uint8_t> be32(uint32_t value) {
  return {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> wire_string(const std::string &text) {
  std::vector<uint8_t> bytes = be32((uint32_t)text.size() + 1);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

const std::vector<uint8_t> command_packages = {0, 0, 0, 0, 0, 0, 0, 12};

std::string hash_string(GX_Hash &hash) {
  char *text = nullptr;
  hash.save_string(text);
  std::string result = text;
  delete[] text;
  return result;
}

// What a master tells a node about a job, as the model writes it.
struct JobTexts {
  std::string preferences, asset_defaults, asset_xml, edl;
  JobTexts(Project &project, Asset *asset) {
    GX_Hash prefs;
    project.preferences.save_defaults(&prefs);
    preferences = hash_string(prefs);
    GX_Hash defaults;
    asset->save_defaults(&defaults, "", 1, 1, 1, 1, 1);
    asset_defaults = hash_string(defaults);
    FileXML xml;
    asset->write(&xml, 0, "");
    xml.terminate_string();
    asset_xml = xml.buffer;
    FileXML project_xml;
    project.edl.save_xml(nullptr, &project_xml, "", 0, 0);
    project_xml.terminate_string();
    edl = project_xml.buffer;
  }
};

const std::vector<uint8_t> ask_preferences = {1, 0, 0, 0, 0}, ask_asset = {2, 0, 0, 0, 0},
                           ask_edl = {3, 0, 0, 0, 0}, done = {8, 0, 0, 0, 0};

// A master's side up to a node's first package request, which carries the
// unmeasured rate 0: command, preferences, asset and project.
void preface(Peer &master, const JobTexts &job) {
  master.send(command_packages);
  EXPECT_EQ(master.read(5), ask_preferences);
  master.send(wire_string(job.preferences));
  EXPECT_EQ(master.read(5), ask_asset);
  master.send(wire_string(job.asset_defaults) + wire_string(job.asset_xml));
  EXPECT_EQ(master.read(5), ask_edl);
  master.send(wire_string(job.edl));
  EXPECT_EQ(master.read(9), (std::vector<uint8_t>{4, 0, 0, 0, 4, 0, 0, 0, 0}));
}

// The reply giving frames FIRST..END of OUTPUT (and their sound when AUDIO).
std::vector<uint8_t> package_reply(const std::string &output, uint32_t first, uint32_t end,
                                   int audio) {
  std::vector<uint8_t> path(output.begin(), output.end());
  path.push_back(0);
  return be32((uint32_t)output.size() + 29) + path + be32(RATE * first / FPS) +
         be32(RATE * end / FPS) + be32(first) + be32(end) + be32(0) + be32(audio) + be32(1);
}

// A master's script against a real node: the requests come with the codes,
// lengths and big-endian words of the wire format, the package given is
// rendered into its file, the second package request carries the measured
// rate in 16.16, and a master with nothing more gets the done request.
// Scripts that break the format end their connection with a message and
// the node serves the next master.
TEST_F(RenderFarm, ANodeAnswersAByteScriptAndSurvivesBrokenOnes) {
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  vztest::TempDir dir;
  Project project;
  make_project(project);
  std::string output = dir.file("script.mov");
  Asset *asset = node_asset(output);
  JobTexts job(project, asset);
  Garbage::delete_object(asset);
  {
    Peer master(Peer::connect_to(node.port));
    ASSERT_GE(master.fd, 0);
    preface(master, job);
    // Frames 5..9 and their sound; the path, its NUL and seven words.
    std::vector<uint8_t> package = package_reply(output, 5, 10, 1);
    EXPECT_EQ(package.size(), 4 + output.size() + 1 + 28);
    EXPECT_EQ(FarmWire::get32(&package[4 + output.size() + 1]), (uint32_t)RATE / 5);
    master.send(package);
    uint32_t progress = 0, rate = 0;
    for (int requests = 0; requests < 10000; requests++) {
      std::vector<uint8_t> header = master.read(5);
      ASSERT_EQ(header.size(), 5u);
      uint32_t length = FarmWire::get32(&header[1]);
      ASSERT_EQ((int)length, FarmWire::request_length(header[0])) << (int)header[0];
      std::vector<uint8_t> payload = master.read(length);
      ASSERT_EQ(payload.size(), length);
      if (header[0] == FARM_REQUEST_PROGRESS) progress += FarmWire::get32(payload.data());
      if (header[0] == FARM_REQUEST_GET_RESULT) master.send({0});
      if (header[0] == FARM_REQUEST_SET_RESULT) EXPECT_EQ(payload[0], 0);
      if (header[0] == FARM_REQUEST_PACKAGE) {
        rate = FarmWire::get32(payload.data());
        break;
      }
    }
    // Five frames in some time: a rate above 0 and below a million.
    EXPECT_GT(rate, 0u);
    EXPECT_LT(rate, 1000000u << 16);
    EXPECT_GT(progress, 0u);
    master.send(be32(0));
    EXPECT_EQ(master.read(5), done);
    EXPECT_TRUE(master.closed());
  }
  EXPECT_EQ(probe_field(output, "", 0, "nb_read_frames"), "5");
  EXPECT_EQ(probe_field(output, "", 1, "sample_rate"), std::to_string(RATE));

  struct Broken {
    const char *name;
    // Sent after the preface (FULL) or after the preferences request.
    int full;
    std::vector<uint8_t> bytes;
    // Closed for writing after the bytes, or closed whole.
    int half_close, close_now;
    // What the node says, when more than that the connection ends.
    const char *says;
  };
  const Broken broken[] = {
      {"a string without its NUL at the stated length", 0,
       be32(5) + std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}, 0, 0},
      {"a string longer than its NUL", 0, be32(6) + std::vector<uint8_t>{'a', 0, 'c', 'd', 'e', 0},
       0, 0},
      {"a huge length", 0, be32(0xffffffffu), 0, 0},
      // Refused by its length alone, before any of the text is waited for.
      {"preferences longer than any real ones", 0, be32(FARM_MAX_SETTINGS_STRING + 1), 0, 0,
       "more than"},
      {"a short read", 0, be32(100) + std::vector<uint8_t>(10, 'x'), 1, 0},
      {"a closed socket", 0, {}, 0, 1},
      {"a package reply shorter than its layout", 1, be32(10) + std::vector<uint8_t>(10, 0), 0, 0},
      {"a package reply longer than a path can be", 1, be32(29 + 4096), 0, 0},
  };
  for (const Broken &script : broken) {
    SCOPED_TRACE(script.name);
    std::string before = node.printed();
    {
      Peer master(Peer::connect_to(node.port));
      ASSERT_GE(master.fd, 0);
      if (script.full) {
        preface(master, job);
      } else {
        master.send(command_packages);
        EXPECT_EQ(master.read(5), ask_preferences);
      }
      if (script.close_now) continue;
      master.send(script.bytes);
      if (script.half_close) shutdown(master.fd, SHUT_WR);
      EXPECT_TRUE(master.closed());
    }
    // The message, then the next master is served.
    std::string printed;
    for (int i = 0; i < 600; i++) {
      printed = node.printed();
      if (printed.size() > before.size() &&
          printed.find("connection ends", before.size()) != std::string::npos)
        break;
      usleep(20000);
    }
    EXPECT_NE(printed.find("connection ends", before.size()), std::string::npos) << printed;
    if (script.says)
      EXPECT_NE(printed.find(script.says, before.size()), std::string::npos) << printed;
    Peer next(Peer::connect_to(node.port));
    ASSERT_GE(next.fd, 0);
    next.send(command_packages);
    EXPECT_EQ(next.read(5), ask_preferences);
  }
  // Any other command ends the connection at once.
  Peer other(Peer::connect_to(node.port));
  other.send({0, 0, 0, 0, 0, 0, 0, 99});
  EXPECT_TRUE(other.closed());
}

// The node renders on while the master's answer to its result question
// travels: a package of one frame sends its progress before the answer
// comes. A failure in that answer still ends the package: the node reports
// the failed result, asks for nothing more and says it is done.
TEST_F(RenderFarm, ANodeRendersOnWhileItsResultIsAnswered) {
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  vztest::TempDir dir;
  Project project;
  make_project(project);
  std::string output = dir.file("ahead.mov");
  Asset *asset = node_asset(output);
  JobTexts job(project, asset);
  Garbage::delete_object(asset);
  Peer master(Peer::connect_to(node.port));
  ASSERT_GE(master.fd, 0);
  preface(master, job);
  master.send(package_reply(output, 5, 6, 0));
  // The question after the frame, left unanswered; then the pass's
  // progress, one frame of samples. A node that waited for the answer
  // would send nothing and give up after 15 s.
  EXPECT_EQ(master.read(5, 30000), (std::vector<uint8_t>{7, 0, 0, 0, 0}));
  EXPECT_EQ(master.read(9, 30000), (std::vector<uint8_t>{5, 0, 0, 0, 4} + be32(RATE / FPS)));
  master.send({1});
  std::vector<int> codes;
  bool failed_reported = false;
  while (codes.size() < 20) {
    std::vector<uint8_t> header = master.read(5, 30000);
    ASSERT_EQ(header.size(), 5u) << "the node ended without saying it is done";
    std::vector<uint8_t> payload = master.read(FarmWire::get32(&header[1]), 30000);
    codes.push_back(header[0]);
    if (header[0] == FARM_REQUEST_GET_RESULT) master.send({1});
    if (header[0] == FARM_REQUEST_SET_RESULT && payload == std::vector<uint8_t>{1})
      failed_reported = true;
    if (header[0] == FARM_REQUEST_DONE) break;
  }
  EXPECT_TRUE(failed_reported);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), FARM_REQUEST_DONE);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), FARM_REQUEST_PACKAGE), 0);
  EXPECT_TRUE(master.closed());
}

// The master names the file of a package: a symbolic link or a file that
// is not a regular one is not written through. The node reports the failed
// package and says it is done; the link's target and the pipe stay as they
// were.
TEST_F(RenderFarm, ANodeWritesNoOutputThroughALinkOrIntoAnotherKindOfFile) {
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  vztest::TempDir dir;
  Project project;
  make_project(project);
  const std::string settings = dir.file("Vizavuv_rc"), text = "KEY value\n";
  vztest::write_file(settings, text.data(), text.size());
  ASSERT_EQ(symlink(settings.c_str(), dir.file("link.mov").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("missing").c_str(), dir.file("dangling.mov").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.mov").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("folder.mov").c_str(), 0700), 0);
  for (const char *name : {"link.mov", "dangling.mov", "pipe.mov", "folder.mov"}) {
    SCOPED_TRACE(name);
    std::string output = dir.file(name);
    Asset *asset = node_asset(output);
    JobTexts job(project, asset);
    Garbage::delete_object(asset);
    Peer master(Peer::connect_to(node.port));
    ASSERT_GE(master.fd, 0);
    preface(master, job);
    master.send(package_reply(output, 0, 5, 1));
    std::vector<int> codes;
    bool failed_reported = false;
    while (codes.size() < 20) {
      std::vector<uint8_t> header = master.read(5, 30000);
      ASSERT_EQ(header.size(), 5u) << "the node ended without saying it is done";
      std::vector<uint8_t> payload = master.read(FarmWire::get32(&header[1]), 30000);
      codes.push_back(header[0]);
      if (header[0] == FARM_REQUEST_GET_RESULT) master.send({0});
      if (header[0] == FARM_REQUEST_SET_RESULT && payload == std::vector<uint8_t>{1})
        failed_reported = true;
      if (header[0] == FARM_REQUEST_DONE) break;
    }
    EXPECT_TRUE(failed_reported);
    EXPECT_EQ(codes.back(), FARM_REQUEST_DONE);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), FARM_REQUEST_PROGRESS), 0);
    EXPECT_TRUE(master.closed());
  }
  std::string kept;
  vztest::read_file(settings, kept);
  EXPECT_EQ(kept, text);
  struct stat st;
  EXPECT_NE(lstat(dir.file("missing").c_str(), &st), 0) << "made through the dangling link";
  ASSERT_EQ(lstat(dir.file("link.mov").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(dir.file("pipe.mov").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(node.printed().find("link.mov is not written: it is a symbolic link"),
            std::string::npos)
      << node.printed();
}

// The master's side of one node over a socket pair: the command word, the
// strings, the package reply's layout, the 16.16 rate, progress into the
// job's total, results; a request of the wrong length, a huge one or a cut
// header ends the connection and gives the node's package back.
TEST_F(RenderFarm, TheMasterAnswersANodeByteForByte) {
  vztest::TempDir dir;
  Project project;
  make_project(project);
  project.preferences.use_renderfarm = 1;
  Asset *asset = raw_asset(dir.file("master.mov"));
  asset->frame_rate = FPS;
  asset->sample_rate = RATE;
  PackageDispatcher dispatcher;
  ASSERT_EQ(dispatcher.create_packages(nullptr, &project.edl, &project.preferences,
                                       STRATEGY_FARM_ONE_FILE, asset, 0, SECONDS, 0),
            0);
  std::atomic<int> result(0);
  int64_t total = 0;
  Mutex total_lock("test total");
  RenderFarmServer server(nullptr, &dispatcher, &project.preferences, 1, &result, &total,
                          &total_lock, asset, &project.edl, nullptr);
  struct Connection {
    int pair[2];
    RenderFarmServerThread thread;
    std::thread serving;
    Connection(RenderFarmServer *server) : thread(nullptr, server, 0) {
      socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
      thread.name = "test";
      serving = std::thread([this] { thread.serve(pair[1]); });
    }
    ~Connection() {
      serving.join();
      close(pair[0]);
    }
  };
  // Takes one package at 30 fps and checks its layout.
  auto take_package = [&](Peer &node) {
    node.send({4, 0, 0, 0, 4, 0, 0x1e, 0, 0});
    std::vector<uint8_t> length = node.read(4);
    ASSERT_EQ(length.size(), 4u);
    uint32_t l = FarmWire::get32(length.data());
    std::vector<uint8_t> body = node.read(l);
    ASSERT_EQ(body.size(), l);
    std::string path((const char *)body.data());
    ASSERT_EQ(l, path.size() + 29);
    EXPECT_EQ(path.compare(0, dir.path().size(), dir.path()), 0) << path;
    const uint8_t *words = &body[path.size() + 1];
    uint32_t audio_start = FarmWire::get32(words), audio_end = FarmWire::get32(words + 4);
    uint32_t video_start = FarmWire::get32(words + 8), video_end = FarmWire::get32(words + 12);
    EXPECT_LT(audio_start, audio_end);
    EXPECT_LT(video_start, video_end);
    EXPECT_LE(video_end, (uint32_t)FRAMES);
    EXPECT_EQ(FarmWire::get32(words + 16), 0u);
  };
  {
    Connection connection(&server);
    Peer node(connection.pair[0]);
    connection.pair[0] = -1;
    EXPECT_EQ(node.read(8), command_packages);
    node.send({1, 0, 0, 0, 0});
    std::vector<uint8_t> length = node.read(4);
    ASSERT_EQ(length.size(), 4u);
    std::vector<uint8_t> text = node.read(FarmWire::get32(length.data()));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), 0);
    EXPECT_EQ(strlen((const char *)text.data()) + 1, text.size());
    take_package(node);
    EXPECT_DOUBLE_EQ(connection.thread.frames_per_second, 30.0);
    node.send(std::vector<uint8_t>{5, 0, 0, 0, 4} + be32(0x12345));
    // No background renderer: the map entry gets no reply, so the next
    // byte is the result's.
    node.send(std::vector<uint8_t>{9, 0, 0, 0, 8} + be32(3) + be32(1));
    node.send({7, 0, 0, 0, 0});
    EXPECT_EQ(node.read(1), std::vector<uint8_t>{0});
    EXPECT_EQ(total, 0x12345);
    node.send({8, 0, 0, 0, 0});
    EXPECT_TRUE(node.closed());
  }
  EXPECT_EQ(dispatcher.returned_packages(), 0);

  struct Bad {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  const Bad bad[] = {
      {"a package request of the wrong length", {4, 0, 0, 0, 3, 0, 0, 0}},
      {"a huge length", {0x20, 0xff, 0xff, 0xff, 0xff}},
      {"a progress report without its payload", {5, 0, 0, 0, 0}},
      {"a cut header", {7, 0, 0}},
  };
  for (const Bad &request : bad) {
    SCOPED_TRACE(request.name);
    Connection connection(&server);
    Peer node(connection.pair[0]);
    connection.pair[0] = -1;
    EXPECT_EQ(node.read(8), command_packages);
    take_package(node);
    // Progress of the lost package leaves the job's total with it.
    int64_t before = total;
    node.send(std::vector<uint8_t>{5, 0, 0, 0, 4} + be32(1000));
    node.send(request.bytes);
    shutdown(node.fd, SHUT_WR);
    EXPECT_TRUE(node.closed());
    connection.serving.join();
    connection.serving = std::thread([] {});
    // The package held is handed out again.
    EXPECT_EQ(dispatcher.returned_packages(), 1);
    EXPECT_EQ(total, before);
  }

  // A cancelled job fails for the nodes: they stop and get nothing more.
  {
    server.is_cancelled = [] { return 1; };
    Connection connection(&server);
    Peer node(connection.pair[0]);
    connection.pair[0] = -1;
    EXPECT_EQ(node.read(8), command_packages);
    node.send({7, 0, 0, 0, 0});
    EXPECT_EQ(node.read(1), std::vector<uint8_t>{1});
    node.send({4, 0, 0, 0, 4, 0, 0, 0, 0});
    EXPECT_EQ(node.read(4), be32(0));
    node.send({8, 0, 0, 0, 0});
    EXPECT_TRUE(node.closed());
    server.is_cancelled = nullptr;
    EXPECT_EQ(result, 0);
  }
  // A node's failure fails the job, which every node then reads back.
  {
    Connection connection(&server);
    Peer node(connection.pair[0]);
    connection.pair[0] = -1;
    EXPECT_EQ(node.read(8), command_packages);
    node.send({6, 0, 0, 0, 1, 1, 7, 0, 0, 0, 0});
    EXPECT_EQ(node.read(1), std::vector<uint8_t>{1});
    EXPECT_EQ(result, 1);
    // A failed job hands out nothing more.
    node.send({4, 0, 0, 0, 4, 0, 0, 0, 0});
    EXPECT_EQ(node.read(4), be32(0));
    node.send({8, 0, 0, 0, 0});
    EXPECT_TRUE(node.closed());
  }
  Garbage::delete_object(asset);
}

// Positions travel as unsigned 32 bits: one past that refuses the package
// with a message instead of sending a wrapped number.
TEST(RenderFarmWire, PositionsBeyondTheWireAreRefused) {
  struct Case {
    int64_t audio_end;
    int refused;
  } cases[] = {{4294967295LL, 0}, {4294967296LL, 1}, {-1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.audio_end);
    RenderPackage package;
    snprintf(package.path, sizeof(package.path), "/tmp/p.mov");
    package.audio_start = 0;
    package.audio_end = c.audio_end;
    package.video_start = 0;
    package.video_end = 10;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_EQ(FarmWire::encode_package(&package, bytes, error), c.refused);
    if (c.refused) {
      EXPECT_NE(error.find("cannot be sent"), std::string::npos);
    } else {
      RenderPackage back;
      ASSERT_EQ(FarmWire::decode_package(&bytes[4], (uint32_t)bytes.size() - 4, &back, error), 0);
      EXPECT_EQ(back.audio_end, c.audio_end);
      EXPECT_STREQ(back.path, "/tmp/p.mov");
    }
  }
  // 16.16 rates: 30 fps is 00 1e 00 00; what is not a rate is 0.
  EXPECT_EQ(FarmWire::encode_rate(30), 0x1e0000u);
  EXPECT_EQ(FarmWire::encode_rate(0.0005), 0u);
  EXPECT_EQ(FarmWire::encode_rate(NAN), 0u);
  EXPECT_EQ(FarmWire::encode_rate(INFINITY), 0u);
  EXPECT_DOUBLE_EQ(FarmWire::decode_rate(0x1e8000u), 30.5);
}

// A local socket path longer than the address holds is refused, not cut.
TEST(RenderFarmWire, ALocalSocketPathTooLongIsRefused) {
  std::string path = "/tmp/" + std::string(200, 'x');
  EXPECT_EQ(RenderFarmServerThread::open_client(path.c_str(), 0), -1);
}

// A master's TCP connection sends each request and reply at once: one
// written right after another that got no reply must not wait for the
// peer's delayed acknowledgement. Local sockets have no such delay and are
// left as they are.
TEST(RenderFarmWire, TcpConnectionsSendEachWriteAtOnce) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, (struct sockaddr *)&addr, sizeof(addr)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof(addr);
  getsockname(listener, (struct sockaddr *)&addr, &len);
  int fd = RenderFarmServerThread::open_client("127.0.0.1", ntohs(addr.sin_port));
  ASSERT_GE(fd, 0);
  int value = 0;
  len = sizeof(value);
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len), 0);
  EXPECT_NE(value, 0);
  close(fd);
  close(listener);

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  FarmWire::send_at_once(pair[0]);
  const uint8_t byte = 7;
  uint8_t got = 0;
  EXPECT_EQ(FarmWire::write_full(pair[0], &byte, 1), 0);
  EXPECT_EQ(FarmWire::read_full(pair[1], &got, 1, 1000), 1u);
  EXPECT_EQ(got, 7);
  close(pair[0]);
  close(pair[1]);
}

// A master the node's list does not name is turned away at accept, before
// any request; the node listens on its bind address only.
TEST(RenderFarmNode, RefusesMastersNotAllowedAndListensOnlyOnItsAddress) {
  Node node;
  ASSERT_TRUE(node.start({{"RENDERFARM_ALLOWED_MASTERS", "10.0.0.1"}})) << node.printed();
  {
    Peer master(Peer::connect_to(node.port));
    ASSERT_GE(master.fd, 0);
    master.send(command_packages);
    EXPECT_TRUE(master.closed());
    EXPECT_TRUE(master.read(1, 100).empty());
  }
  std::string printed;
  for (int i = 0; i < 600 && printed.find("not allowed") == std::string::npos; i++) {
    usleep(20000);
    printed = node.printed();
  }
  EXPECT_NE(printed.find("master 127.0.0.1 is not allowed"), std::string::npos) << printed;
  // Another loopback address reaches no listener.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(node.port);
  inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
  EXPECT_NE(connect(fd, (struct sockaddr *)&addr, sizeof(addr)), 0);
  close(fd);
}

// The connection processes of the node, each with its state letter.
std::vector<std::pair<pid_t, char>> connection_states(const Node &node) {
  std::vector<std::pair<pid_t, char>> states;
  for (pid_t child : node.children())
    states.push_back({child, vztest::proc_state("/proc/" + std::to_string(child) + "/stat")});
  return states;
}

// True once the node has no connection process left, dead or alive.
bool no_connections_left(const Node &node) {
  for (int i = 0; i < 1500; i++) {
    if (node.children().empty()) return true;
    usleep(20000);
  }
  return false;
}

// Each connection process is reaped when it ends, not when the next master
// comes: none is left defunct after its session, and when the node ends it
// leaves none behind. This process takes in what an ended node leaves, so a
// process left behind would be seen here.
TEST(RenderFarmNode, ReapsEachConnectionProcessAsItEnds) {
  struct Subreaper {
    Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  // A session cut off after the preferences request, then one that ends at
  // its unknown command.
  {
    Peer master(Peer::connect_to(node.port));
    ASSERT_GE(master.fd, 0);
    master.send(command_packages);
    EXPECT_EQ(master.read(5), ask_preferences);
  }
  EXPECT_TRUE(no_connections_left(node)) << ::testing::PrintToString(connection_states(node));
  {
    Peer master(Peer::connect_to(node.port));
    ASSERT_GE(master.fd, 0);
    master.send({0, 0, 0, 0, 0, 0, 0, 99});
    EXPECT_TRUE(master.closed());
  }
  EXPECT_TRUE(no_connections_left(node)) << ::testing::PrintToString(connection_states(node));
  // The node ends as a user ends it.
  pid_t pid = node.pid;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  node.pid = -1;
  pid_t left = waitpid(-1, nullptr, WNOHANG);
  EXPECT_LE(left, 0) << "process " << left << " was left behind";
}

// No more connection processes run at once than the settings allow: the
// next master is refused with a message, and one is served again as soon
// as a connection has ended.
TEST(RenderFarmNode, ServesNoMoreConnectionsAtOnceThanItsSettingsAllow) {
  Node node;
  ASSERT_TRUE(node.start({{"RENDERFARM_MAX_CONNECTIONS", "2"}})) << node.printed();
  std::vector<std::unique_ptr<Peer>> masters;
  for (int i = 0; i < 2; i++) {
    masters.emplace_back(new Peer(Peer::connect_to(node.port)));
    ASSERT_GE(masters.back()->fd, 0);
    masters.back()->send(command_packages);
    EXPECT_EQ(masters.back()->read(5), ask_preferences) << i;
  }
  {
    Peer refused(Peer::connect_to(node.port));
    ASSERT_GE(refused.fd, 0);
    refused.send(command_packages);
    EXPECT_TRUE(refused.closed());
  }
  EXPECT_NE(node.printed().find("master 127.0.0.1 refused: 2 connections are served already"),
            std::string::npos)
      << node.printed();
  masters.erase(masters.begin());
  for (int i = 0; i < 1500 && node.children().size() > 1; i++) usleep(20000);
  ASSERT_EQ(node.children().size(), 1u);
  Peer next(Peer::connect_to(node.port));
  ASSERT_GE(next.fd, 0);
  next.send(command_packages);
  EXPECT_EQ(next.read(5), ask_preferences);
}

// On the loopback address any local process can connect: a master whose
// socket belongs to another user is refused before any request, one of the
// node's own user is served. The other user's master is a shell of user
// nobody; run as root only.
TEST(RenderFarmNode, RefusesALoopbackMasterOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a master as another user";
  VZ_REQUIRE_PROGRAM("runuser");
  VZ_REQUIRE_PROGRAM("od");
  Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  // The command word, then what the node sends back within its deadline.
  const std::string script = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(node.port) +
                             " && printf '\\0\\0\\0\\0\\0\\0\\0\\014' >&3 && "
                             "timeout 30 head -c 5 <&3 2>/dev/null | od -An -tx1";
  struct Case {
    const char *user;
    const char *reply;
  } cases[] = {{"nobody", ""}, {"root", " 01 00 00 00 00\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.user);
    std::string out;
    EXPECT_EQ(vztest::run_command("runuser -u " + std::string(c.user) + " -- bash -c " +
                                      vztest::shell_quote(script),
                                  &out),
              0);
    EXPECT_EQ(out, c.reply);
  }
  std::string printed = node.printed();
  EXPECT_NE(
      printed.find("master 127.0.0.1 refused: its socket belongs to user " + std::to_string(65534)),
      std::string::npos)
      << printed;
}

// The owner of a socket is looked up by both of its ends in the kernel's
// table, IPv4 and IPv6, whichever family the peer's socket has.
TEST(RenderFarmWire, TheOwnerOfATcpSocketIsFoundByItsEnds) {
  auto v4 = [](const char *address, int port) {
    struct sockaddr_storage s = {};
    struct sockaddr_in &in = (struct sockaddr_in &)s;
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    inet_pton(AF_INET, address, &in.sin_addr);
    return s;
  };
  auto v6 = [](const char *address, int port) {
    struct sockaddr_storage s = {};
    struct sockaddr_in6 &in = (struct sockaddr_in6 &)s;
    in.sin6_family = AF_INET6;
    in.sin6_port = htons(port);
    inet_pton(AF_INET6, address, &in.sin6_addr);
    return s;
  };
  // Each word of an address as this machine prints a number.
  auto words = [](const struct sockaddr_storage &s, int six) {
    uint8_t bytes[16] = {};
    if (s.ss_family == AF_INET) {
      bytes[10] = bytes[11] = 0xff;
      memcpy(bytes + 12, &((const struct sockaddr_in &)s).sin_addr, 4);
    } else {
      memcpy(bytes, &((const struct sockaddr_in6 &)s).sin6_addr, 16);
    }
    std::string text;
    for (int i = six ? 0 : 3; i < 4; i++) {
      uint32_t word;
      memcpy(&word, bytes + 4 * i, 4);
      char hex[9];
      snprintf(hex, sizeof(hex), "%08X", word);
      text += hex;
    }
    return text;
  };
  auto end = [&](const struct sockaddr_storage &s, int six) {
    char port[8];
    snprintf(port, sizeof(port), ":%04X", ntohs(((const struct sockaddr_in &)s).sin_port));
    return words(s, six) + port;
  };
  const auto peer = v4("127.0.0.1", 40000), node = v4("127.0.0.1", 4000),
             other = v4("127.0.0.1", 40001);
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n";
  auto line = [&](const struct sockaddr_storage &a, const struct sockaddr_storage &b, int six,
                  const char *state, int uid) {
    return "   0: " + end(a, six) + " " + end(b, six) + " " + state +
           " 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) +
           "        0 12345 1 0000000000000000 20 4 30 10 -1\n";
  };
  struct Case {
    const char *what;
    std::string table;
    int six;
    long owner;
  } cases[] = {
      {"the peer's end among others",
       header + line(node, peer, 0, "01", 0) + line(other, node, 0, "01", 7) +
           line(peer, node, 0, "01", 1000),
       0, 1000},
      {"only the node's own end", header + line(node, peer, 0, "01", 0), 0, -1},
      {"a socket in TIME_WAIT has no owner", header + line(peer, node, 0, "06", 0), 0, -1},
      {"a peer socket of both families", header + line(peer, node, 1, "01", 33), 1, 33},
      {"the IPv6 loopback address", header + line(v6("::1", 40000), v6("::1", 4000), 1, "01", 44),
       1, 44},
      {"a cut line", header + "   0: " + end(peer, 0) + "\n", 0, -1},
  };
  for (const Case &c : cases) {
    bool ipv6 = std::string(c.what).find("IPv6") != std::string::npos;
    EXPECT_EQ(FarmWire::tcp_socket_owner(c.table, c.six, ipv6 ? v6("::1", 40000) : peer,
                                         ipv6 ? v6("::1", 4000) : node),
              c.owner)
        << c.what;
  }
  // A real connection of this process is found as this user's.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, (struct sockaddr *)&addr, sizeof(addr)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof(addr);
  getsockname(listener, (struct sockaddr *)&addr, &length);
  Peer client(Peer::connect_to(ntohs(addr.sin_port)));
  ASSERT_GE(client.fd, 0);
  Peer accepted(accept(listener, nullptr, nullptr));
  std::string error;
  EXPECT_EQ(FarmWire::loopback_peer_is_same_user(accepted.fd, error), 1) << error;
  close(listener);
}

}  // namespace
