// Files being written when the program dies on a fatal signal are closed
// properly, so an outside reader can open them; the list of such files; and
// files removed in the background.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxwindowbase.h"

namespace {

// In a child process: starts writing one second of 8 kHz sound to PATH,
// lists the file when LISTED, and dies of SIGTERM. Returns what the child
// printed; STATUS gets its wait status.
std::string die_while_writing(const std::string &path, bool listed, const std::string &out_path,
                              int &status) {
  fflush(stdout);
  pid_t pid = fork();
  if (!pid) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    GX_Hash empty;
    Preferences preferences;
    preferences.load_defaults(&empty);
    SigHandler *handler = new SigHandler;
    handler->initialize();
    Asset *asset = new Asset(path.c_str());
    asset->format = FILE_WAV;
    asset->audio_data = 1;
    asset->channels = 1;
    asset->sample_rate = 8000;
    asset->bits = 16;
    File *file = new File;
    if (file->open_file(&preferences, asset, 0, 1)) _exit(3);
    if (listed) handler->push_file(file);
    std::vector<double> samples(8000, 0.5);
    double *rows[] = {samples.data()};
    if (file->write_samples(rows, 8000)) _exit(4);
    raise(SIGTERM);
    _exit(5);
  }
  waitpid(pid, &status, 0);
  std::string printed;
  vztest::read_file(out_path, printed);
  return printed;
}

// The length an outside reader finds, in seconds; -1 when it finds none.
double probed_duration(const std::string &path) {
  std::string out;
  if (vztest::run_command("ffprobe -v error -show_entries stream=duration -of "
                          "csv=p=0 " +
                              vztest::shell_quote(path),
                          &out))
    return -1;
  if (out.empty() || out[0] < '0' || out[0] > '9') return -1;
  return atof(out.c_str());
}

// The byte count the WAV header of PATH gives its sound data; -1 without
// one.
int64_t header_data_size(const std::string &path) {
  std::string data;
  if (!vztest::read_file(path, data)) return -1;
  for (size_t at = 12; at + 8 <= data.size();) {
    uint32_t size = (uint8_t)data[at + 4] | (uint8_t)data[at + 5] << 8 |
                    (uint8_t)data[at + 6] << 16 | (uint32_t)(uint8_t)data[at + 7] << 24;
    if (!data.compare(at, 4, "data")) return size;
    at += 8 + size + (size & 1);
  }
  return -1;
}

bool wait_until_gone(const std::string &path) {
  struct stat st;
  for (int i = 0; i < 500; i++) {
    if (stat(path.c_str(), &st)) return true;
    usleep(10000);
  }
  return false;
}

TEST(SigHandler, TerminationClosesTheFilesBeingWritten) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string listed = dir.file("listed.wav");
  int status = 0;
  std::string printed = die_while_writing(listed, true, dir.file("listed.out"), status);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the process ends by its abort";
  EXPECT_NE(printed.find("SigHandler::signal_handler total files=1\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Closing " + listed + "\n"), std::string::npos) << printed;
  EXPECT_NEAR(probed_duration(listed), 1.0, 0.001);
  EXPECT_EQ(header_data_size(listed), 16000);

  // A file nobody listed is left as the dying process had it: its header
  // never learns the length written.
  std::string unlisted = dir.file("unlisted.wav");
  printed = die_while_writing(unlisted, false, dir.file("unlisted.out"), status);
  EXPECT_NE(printed.find("total files=0\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Closing"), std::string::npos) << printed;
  EXPECT_NE(header_data_size(unlisted), 16000);
}

TEST(SigHandler, ListsEachFileOnce) {
  vztest::TempDir dir;
  Asset *asset = new Asset(dir.file("out.wav").c_str());
  File file;
  file.asset = asset;
  File other;
  other.asset = asset;
  SigHandler handler;
  testing::internal::CaptureStdout();
  handler.push_file(&file);
  handler.push_file(&file);
  handler.pull_file(&other);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "SigHandler::push_file: file " + dir.file("out.wav") +
                         " already on table.\nSigHandler::pull_file: file " + dir.file("out.wav") +
                         " not on table.\n");
  ASSERT_EQ(handler.files.total, 1);
  handler.pull_file(&file);
  EXPECT_EQ(handler.files.total, 0);
  file.asset = other.asset = nullptr;
  Garbage::delete_object(asset);
}

TEST(RemoveThread, RenamesAtOnceAndDeletesLater) {
  vztest::TempDir dir;
  std::string path = dir.file("take.mov");
  // A large file: the caller must not wait for its deletion.
  {
    std::string data(8 << 20, 'x');
    ASSERT_TRUE(vztest::write_file(path, data));
  }
  // The thread runs for the rest of the process.
  static RemoveThread *remover = new RemoveThread;
  static bool started = false;
  if (!started) remover->create_objects();
  started = true;
  testing::internal::CaptureStdout();
  remover->remove_file(path.c_str());
  std::string printed = testing::internal::GetCapturedStdout();
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0) << "still under its old name";
  // "path" followed by a 36-character UUID.
  std::string prefix = "RemoveThread::run: renaming " + path + " -> " + path;
  ASSERT_EQ(printed.compare(0, prefix.size(), prefix), 0) << printed;
  std::string new_path = printed.substr(prefix.size() - path.size(), path.size() + 36);
  EXPECT_EQ(new_path[path.size() + 8], '-');
  EXPECT_TRUE(wait_until_gone(new_path));
}

}  // namespace
