// Background rendering without a window: the frame map and where a run
// restarts after an edit, the private folder and the peer checks of the
// node's socket, the frame files that are never opened through a link or
// when they belong to someone else, and a whole run against the real node
// program: every frame written and equal to ffmpeg's decode of the source,
// an edit keeping the frames before it, and nothing left once it ends.
#include "editor/render/brender.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/tracks.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/renderfarmwire.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// The user the tests hand foreign files and sockets to (running as root).
const uid_t OTHER_UID = 65534;

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// ffmpeg's decode of frame N of PATH (a frame file without a name
// extension is probed by its content) as RGB bytes.
std::vector<uint8_t> decode_frame(const std::string &path, int n) {
  return mediatest::decode(path, "-vf 'select=eq(n\\," + std::to_string(n) +
                                     ")' -frames:v 1 -f rawvideo -pix_fmt rgb24");
}

// Processes of the process group GROUP, from /proc.
int processes_in_group(pid_t group) {
  int count = 0;
  DIR *dir = opendir("/proc");
  if (!dir) return 0;
  while (struct dirent *entry = readdir(dir)) {
    std::string stat;
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    if (!vztest::read_file(std::string("/proc/") + entry->d_name + "/stat", stat)) continue;
    // pid (comm) state ppid pgrp ...
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0, pgrp = 0;
    char state = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
        state != 'Z')
      count++;
  }
  closedir(dir);
  return count;
}

TEST(BRenderMap, AnEditKeepsTheFramesBeforeItAndClearsTheRest) {
  BRender brender(nullptr);
  brender.allocate_map(0, 0, 800);
  for (int64_t frame = 0; frame < 800; frame++)
    brender.set_video_map(frame, BRENDER_SCANNED_RENDERED);
  EXPECT_EQ(brender.get_last_contiguous(0), 800);
  EXPECT_NE(brender.map_complete(), 0);

  // An edit at frame 500: the run restarts there.
  brender.allocate_map(0, 500, 800);
  for (int64_t frame : {0, 250, 499}) {
    EXPECT_EQ(brender.frame_state(frame), BRENDER_SCANNED_RENDERED) << frame;
    EXPECT_TRUE(brender.frame_rendered(frame)) << frame;
  }
  for (int64_t frame : {500, 650, 799}) {
    EXPECT_EQ(brender.frame_state(frame), BRENDER_NOT_SCANNED) << frame;
    EXPECT_FALSE(brender.frame_rendered(frame)) << frame;
  }
  EXPECT_EQ(brender.get_last_contiguous(0), 500);
  EXPECT_EQ(brender.map_complete(), 0);

  // A longer project keeps the start of the old map; frames before the
  // background-render start are cleared.
  brender.allocate_map(100, 500, 1000);
  EXPECT_EQ(brender.frame_state(99), BRENDER_NOT_SCANNED);
  EXPECT_EQ(brender.frame_state(100), BRENDER_SCANNED_RENDERED);
  EXPECT_EQ(brender.frame_state(999), BRENDER_NOT_SCANNED);
}

TEST(BRenderMap, TheContiguousRangeGrowsOverFramesFinishedInAnyOrder) {
  BRender brender(nullptr);
  brender.allocate_map(0, 10, 20);
  int redraws = 0;
  brender.progress_changed = [&]() { redraws++; };
  struct Step {
    int64_t frame;
    int state;
    int64_t contiguous;
  } steps[] = {
      {12, BRENDER_SCANNED_RENDERED, 10},
      {11, BRENDER_SCANNED_DIRECT, 10},
      // The first missing frame arrives: the range runs over 11 and 12.
      {10, BRENDER_SCANNED_RENDERED, 13},
      // Beyond the map, and states that mean nothing, are ignored.
      {20, BRENDER_SCANNED_RENDERED, 13},
      {4000000000LL, BRENDER_SCANNED_RENDERED, 13},
      {13, 7, 13},
      {13, -1, 13},
  };
  for (const Step &step : steps) {
    brender.set_video_map(step.frame, step.state);
    EXPECT_EQ(brender.get_last_contiguous(0), step.contiguous) << step.frame;
  }
  // A copied frame counts as finished but has no file to play.
  EXPECT_EQ(brender.frame_state(11), BRENDER_SCANNED_DIRECT);
  EXPECT_FALSE(brender.frame_rendered(11));
  EXPECT_TRUE(brender.frame_rendered(12));
  EXPECT_EQ(brender.frame_state(13), BRENDER_NOT_SCANNED);
  for (int64_t frame = 13; frame < 20; frame++)
    brender.set_video_map(frame, BRENDER_SCANNED_RENDERED);
  EXPECT_EQ(brender.get_last_contiguous(0), 20);
  // Complete: the time bar is told at once.
  EXPECT_GE(redraws, 1);
  EXPECT_NE(brender.map_complete(), 0);
}

TEST(BRenderMap, TheRunRestartsAtTheEarlierOfTheChangeAndTheFinishedRange) {
  struct Case {
    double first_change;
    int64_t contiguous, brender_start, restart;
  } cases[] = {
      // An edit at 20 s of a project finished to frame 800.
      {20.0, 800, 0, 500},
      // Equivalent projects: on from where the last run got to.
      {-1, 600, 0, 600},
      // A change after the finished range does not skip the frames between.
      {40.0, 600, 0, 600},
      // The background-render start after the finished range.
      {-1, 600, 750, 750},
      {0, 600, 25, 25},
  };
  for (const Case &c : cases)
    EXPECT_EQ(BRender::restart_frame(c.first_change, 25, c.contiguous, c.brender_start), c.restart)
        << c.first_change << " " << c.contiguous << " " << c.brender_start;
}

TEST(BRenderFolder, PrivateFoldersAreTheUsersAloneAndFreshEachTime) {
  vztest::TempDir dir;
  std::string error;
  std::string a = BRender::make_private_folder(dir.path(), error);
  std::string b = BRender::make_private_folder(dir.path(), error);
  ASSERT_FALSE(a.empty()) << error;
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_NE(a, b);
  struct stat st;
  ASSERT_EQ(0, lstat(a.c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(a.compare(0, dir.path().size() + 9, dir.path() + "/vizavuv."), 0) << a;
  EXPECT_EQ(a.size(), dir.path().size() + 9 + 36);

  struct Case {
    const char *name;
    int kind;  // 0 folder, 1 link to a private folder, 2 file
    mode_t mode;
    bool other_owner;
    int is_private;
  } cases[] = {
      {"own0700", 0, 0700, false, 1}, {"own0755", 0, 0755, false, 1}, {"shared", 0, 0777, false, 0},
      {"sticky", 0, 01777, false, 0}, {"group", 0, 0770, false, 0},   {"link", 1, 0700, false, 0},
      {"file", 2, 0600, false, 0},    {"others", 0, 0700, true, 0},
  };
  for (const Case &c : cases) {
    std::string path = dir.file(c.name);
    if (c.kind == 0) {
      ASSERT_EQ(0, mkdir(path.c_str(), 0700));
      ASSERT_EQ(0, chmod(path.c_str(), c.mode));
    } else if (c.kind == 1) {
      ASSERT_EQ(0, symlink(a.c_str(), path.c_str()));
    } else {
      vztest::write_file(path, "x", 1);
    }
    if (c.other_owner) {
      if (geteuid() != 0) continue;
      ASSERT_EQ(0, chown(path.c_str(), OTHER_UID, OTHER_UID));
    }
    EXPECT_EQ(BRender::folder_is_private(path), c.is_private) << c.name;
  }
}

// A stream socket listening at PATH in a child running as OTHER_UID, or
// connecting to PATH from it; the child's pid.
pid_t as_other_user(const std::string &path, bool listen_there, int ready_pipe) {
  pid_t pid = fork();
  if (pid) return pid;
  if (setgid(OTHER_UID) || setuid(OTHER_UID)) _exit(2);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (listen_there) {
    if (bind(fd, (struct sockaddr *)&addr, sizeof(addr)) || listen(fd, 4)) _exit(3);
    if (write(ready_pipe, "r", 1) != 1) _exit(4);
    int client = accept(fd, nullptr, nullptr);
    char byte;
    if (client >= 0)
      while (read(client, &byte, 1) > 0) {
      }
    _exit(0);
  }
  if (connect(fd, (struct sockaddr *)&addr, sizeof(addr))) _exit(3);
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
  _exit(0);
}

// Waits up to 20 s for FD to be readable.
bool readable(int fd) {
  struct pollfd wait = {fd, POLLIN, 0};
  return poll(&wait, 1, 20000) == 1;
}

TEST(BRenderFolder, BothEndsOfALocalSocketRefuseAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Under /tmp itself, open to all, so the other user can reach the socket
  // (the run's own temporary folder is closed to others).
  char pattern[] = "/tmp/vz-peer-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string dir = pattern;
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));

  // A node another user started: the master does not hand it a project.
  {
    std::string path = dir + "/foreign";
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t pid = as_other_user(path, true, ready[1]);
    close(ready[1]);
    char byte = 0;
    bool listening = readable(ready[0]) && read(ready[0], &byte, 1) == 1;
    EXPECT_TRUE(listening) << "the other user's socket did not come up";
    if (listening) {
      EXPECT_EQ(RenderFarmServerThread::open_client(path.c_str(), 0), -1);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
  }
  // A master of another user reaching a listening socket of ours.
  {
    std::string path = dir + "/ours";
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(0, bind(fd, (struct sockaddr *)&addr, sizeof(addr)));
    ASSERT_EQ(0, chmod(path.c_str(), 0777));
    ASSERT_EQ(0, listen(fd, 4));
    pid_t pid = as_other_user(path, false, -1);
    EXPECT_TRUE(readable(fd)) << "the other user did not connect";
    int client = readable(fd) ? accept(fd, nullptr, nullptr) : -1;
    if (client >= 0) {
      std::string error;
      EXPECT_EQ(FarmWire::peer_is_same_user(client, error), 0);
      EXPECT_NE(error.find(std::to_string(OTHER_UID)), std::string::npos) << error;
      close(client);
    }
    // Our own peer passes.
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    std::string error;
    EXPECT_EQ(FarmWire::peer_is_same_user(pair[0], error), 1) << error;
    close(pair[0]);
    close(pair[1]);
    close(fd);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  unlink((dir + "/foreign").c_str());
  unlink((dir + "/ours").c_str());
  rmdir(dir.c_str());
}

TEST(BRenderFolder, TheNodeServesOnlyFromAPrivateFolder) {
  vztest::TempDir dir;
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
  std::string out;
  int status = vztest::run_command(std::string("HOME=") + vztest::shell_quote(dir.path()) + " " +
                                       VIZAVUV_PROGRAM + " -b " + dir.file("node") + " 2>&1",
                                   &out);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("is not a private folder"), std::string::npos) << out;
  EXPECT_FALSE(exists(dir.file("node")));
}

// A numbered JPEG sequence at PREFIX, as background rendering writes it.
struct Sequence {
  Preferences preferences;
  Asset *asset;
  explicit Sequence(const std::string &prefix) : asset(new Asset) {
    snprintf(asset->path, sizeof(asset->path), "%s", prefix.c_str());
    asset->format = FILE_JPEG_LIST;
    asset->use_header = 0;
    asset->video_data = 1;
    asset->audio_data = 0;
    asset->width = 16;
    asset->height = 8;
    asset->frame_rate = 25;
    asset->jpeg_quality = 80;
  }
  ~Sequence() { Garbage::delete_object(asset); }
  int write(int64_t number) {
    File file;
    if (file.open_file(&preferences, asset, 0, 1, 48000, 25)) return 1;
    VFrame frame(nullptr, 16, 8, GX_RGB888, -1);
    memset(frame.get_data(), 0x80, 16 * 8 * 3);
    frame.set_number(number);
    VFrame *frames[1] = {&frame};
    VFrame **layers[1] = {frames};
    int result = file.write_frames(layers, 1);
    file.close_file();
    return result;
  }
  int read(int64_t number) {
    File file;
    if (file.open_file(&preferences, asset, 1, 0, 48000, 25)) return 1;
    VFrame frame(nullptr, 16, 8, GX_RGB888, -1);
    file.set_video_position(number, 25);
    int result = file.read_frame(&frame);
    file.close_file();
    return result;
  }
};

TEST(BRenderFrames, FramesAreNeverOpenedThroughALinkOrWhenSomeoneElseOwnsThem) {
  vztest::TempDir dir;
  std::string prefix = dir.file("brender");
  std::string victim = dir.file("victim");
  vztest::write_file(victim, "keep", 4);
  Sequence sequence(prefix);
  struct Case {
    const char *what;
    int number;
    std::function<bool(const std::string &)> make;
    int refused;
  } cases[] = {
      {"nothing there", 1, [](const std::string &) { return true; }, 0},
      {"a link to another file", 2,
       [&](const std::string &path) { return symlink(victim.c_str(), path.c_str()) == 0; }, 1},
      {"a dangling link", 3,
       [&](const std::string &path) {
         return symlink(dir.file("nowhere").c_str(), path.c_str()) == 0;
       },
       1},
      {"a pipe", 4, [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }, 1},
      {"a folder", 5, [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; }, 1},
      {"a file of another user", 6,
       [](const std::string &path) {
         vztest::write_file(path, "theirs", 6);
         return geteuid() != 0 || chown(path.c_str(), OTHER_UID, OTHER_UID) == 0;
       },
       geteuid() == 0 ? 1 : 0},
  };
  for (const Case &c : cases) {
    char name[32];
    snprintf(name, sizeof(name), "%06d", c.number);
    std::string path = prefix + name;
    ASSERT_TRUE(c.make(path)) << c.what;
    EXPECT_EQ(sequence.write(c.number), c.refused) << c.what;
    // What is refused for writing is refused for playback too.
    EXPECT_EQ(sequence.read(c.number), c.refused) << c.what;
  }
  std::string kept;
  vztest::read_file(victim, kept);
  EXPECT_EQ(kept, "keep");
  EXPECT_FALSE(exists(dir.file("nowhere")));
  // A frame not rendered yet is simply not there.
  EXPECT_EQ(sequence.read(99), 1);
}

// The node and the map against a real project: the 10 s test pattern.
TEST(BRenderRun, TheNodeRendersEveryFrameAndAnEditKeepsTheFramesBeforeIt) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  static renderjob::Sources sources;
  ASSERT_TRUE(sources.ok);
  renderjob::Project project;
  ASSERT_TRUE(project.add_track(1, sources.base));
  vztest::TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("frames").c_str(), 0700));
  std::string prefix = dir.file("frames/brender");
  snprintf(project.preferences.brender_asset->path, sizeof(project.preferences.brender_asset->path),
           "%s", prefix.c_str());
  project.preferences.use_brender = 1;

  const int frames = renderjob::FRAMES;
  auto frame_file = [&](int n) {
    char name[32];
    snprintf(name, sizeof(name), "%06d", n);
    return prefix + name;
  };
  auto wait_complete = [&](BRender &brender, int64_t run, int64_t end) {
    for (int i = 0; i < 1200; i++) {
      if (brender.runs() >= run && brender.map_complete() && brender.get_last_contiguous(0) >= end)
        return true;
      usleep(50000);
    }
    return false;
  };

  std::string folder, socket;
  pid_t node = -1;
  {
    BRender brender(nullptr, &project.preferences, nullptr);
    ASSERT_EQ(0, brender.initialize(VIZAVUV_PROGRAM));
    folder = brender.folder();
    socket = brender.socket();
    EXPECT_EQ(brender.frame_prefix(), prefix);
    brender.restart(&project.edl);
    ASSERT_TRUE(wait_complete(brender, 1, frames)) << brender.get_last_contiguous(0);
    node = brender.node_pid();
    EXPECT_GT(node, 0);
    EXPECT_TRUE(exists(socket));

    for (int n = 0; n < frames; n++) {
      EXPECT_TRUE(exists(frame_file(n))) << n;
      EXPECT_TRUE(brender.frame_rendered(n)) << n;
    }
    EXPECT_FALSE(exists(frame_file(frames)));
    // A frame is the source's frame (JPEG at quality 80).
    std::vector<uint8_t> ours = decode_frame(frame_file(100), 0);
    std::vector<uint8_t> theirs = decode_frame(sources.base, 100);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_FALSE(ours.empty());
    EXPECT_GT(mediatest::psnr(ours.data(), theirs.data(), ours.size()), 25);
    // and not one of the next second.
    std::vector<uint8_t> next = decode_frame(sources.base, 125);
    ASSERT_EQ(next.size(), ours.size());
    EXPECT_LT(mediatest::psnr(ours.data(), next.data(), ours.size()),
              mediatest::psnr(ours.data(), theirs.data(), ours.size()) - 3);

    // An edit at 4 s (frame 100): a second of the track is cut out.
    EDL edited;
    edited.create_objects();
    edited.copy_all(&project.edl);
    edited.clear(4.0, 5.0, 1, 1);
    ASSERT_NEAR(edited.tracks->total_video_length(), 9.0, 1e-6);
    ASSERT_NEAR(edited.equivalent_output(&project.edl), 4.0, 1e-6);
    // Every finished frame gets a mark only a new render takes away.
    for (int n = 0; n < frames; n++) vztest::write_file(frame_file(n), "old", 3);
    brender.restart(&edited);
    ASSERT_TRUE(wait_complete(brender, 2, frames - 25)) << brender.get_last_contiguous(0);
    for (int n = 0; n < frames; n++) {
      std::string text;
      vztest::read_file(frame_file(n), text);
      if (n < 100) {
        EXPECT_EQ(text, "old") << "frame " << n << " before the edit was rendered again";
      } else if (n < frames - 25) {
        EXPECT_NE(text, "old") << "frame " << n << " after the edit was kept";
      }
    }
    // The frame at the edit shows what followed the cut.
    std::vector<uint8_t> after = decode_frame(frame_file(100), 0);
    std::vector<uint8_t> source = decode_frame(sources.base, 125);
    ASSERT_EQ(after.size(), source.size());
    EXPECT_GT(mediatest::psnr(after.data(), source.data(), after.size()), 25);
  }
  // Ending it kills the node and its connection processes and removes the
  // socket and the private folder; the frames outside it stay.
  EXPECT_TRUE(kill(node, 0) == -1 && errno == ESRCH);
  EXPECT_EQ(processes_in_group(node), 0);
  EXPECT_FALSE(exists(socket));
  EXPECT_FALSE(exists(folder));
  EXPECT_TRUE(exists(frame_file(0)));
}

TEST(BRenderRun, FramesGoIntoThePrivateFolderWhenThePathIsShared) {
  vztest::TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("shared").c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.file("shared").c_str(), 01777));
  Preferences preferences;
  snprintf(preferences.brender_asset->path, sizeof(preferences.brender_asset->path), "%s",
           dir.file("shared/brender").c_str());
  std::string folder;
  {
    BRender brender(nullptr, &preferences, nullptr);
    // No node: only the folder and the names matter here.
    ASSERT_EQ(0, brender.initialize("/nonexistent/program"));
    folder = brender.folder();
    EXPECT_TRUE(BRender::folder_is_private(folder));
    EXPECT_EQ(brender.frame_prefix(), folder + "/brender");
    EXPECT_EQ(brender.socket(), folder + "/node");
    vztest::write_file(brender.frame_prefix() + "000000", "x", 1);
  }
  EXPECT_FALSE(exists(folder));
}

}  // namespace
