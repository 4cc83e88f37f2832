// Saving the project: names given ".xml", a file that xmllint accepts and
// that loads back to the same project, failures that leave the old file
// whole (a full disk too), and the per-user backup.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/mainwindow/load.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/save.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"

namespace {

using vztest::make_asset;
using vztest::read_file;
using vztest::run_command;
using vztest::shell_quote;
using vztest::summary;
using vztest::TempDir;
using vztest::TestMWindow;

// HOME points at a fresh folder while the object lives.
class TempHome {
 public:
  TempHome() {
    const char *home = getenv("HOME");
    if (home) old_ = home;
    had_ = home != nullptr;
    setenv("HOME", dir.path().c_str(), 1);
  }
  ~TempHome() {
    if (had_)
      setenv("HOME", old_.c_str(), 1);
    else
      unsetenv("HOME");
  }
  TempDir dir;

 private:
  std::string old_;
  bool had_;
};

class SavingMWindow : public TestMWindow {
 public:
  void add_recent_load(const char *path) override { recent.push_back(path); }
  std::vector<std::string> recent;
};

void fill(TestMWindow &mw) {
  Asset *a = make_asset("/media/a.mov", 20, 20);
  mw.asset_to_edl(mw.edl, a);
  Garbage::delete_object(a);
  mw.edl->labels->toggle_label(1.0, 1.0);
}

std::string project_xml(EDL *edl) {
  FileXML file;
  edl->save_xml(nullptr, &file, "", 0, 0);
  file.terminate_string();
  return file.buffer;
}

std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  while (dirent *entry = dir ? readdir(dir) : nullptr)
    if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
  if (dir) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveAs, XmlIsAppendedUnlessTheNameEndsSo) {
  struct Case {
    const char *given, *saved;
  } cases[] = {
      {"/p/project", "/p/project.xml"},
      {"/p/PROJECT.XML", "/p/PROJECT.XML"},
      {"/p/a.Xml", "/p/a.Xml"},
      {"a", "a.xml"},
      {".xml", ".xml"},
      {"/p/a.xm", "/p/a.xm.xml"},
      {"/p/x.xml.bak", "/p/x.xml.bak.xml"},
  };
  for (const Case &c : cases) EXPECT_EQ(SaveAs::with_extension(c.given), c.saved) << c.given;
}

TEST(SaveAs, WritesAFileThatReloadsToTheSameProject) {
  VZ_REQUIRE_PROGRAM("xmllint");
  TempDir dir;
  std::string path = dir.file("project.xml");
  const std::string declaration = "<?xml version=\"1.0\"?>\n";
  std::string data;
  {
    SavingMWindow mw;
    fill(mw);
    // As a loaded project is: read from its own text, titled by its path,
    // its last track highlighted.
    FileXML text;
    text.read_from_string(project_xml(mw.edl).c_str());
    mw.edl->load_xml(nullptr, &text, LOAD_ALL);
    snprintf(mw.edl->local_session->clip_title, sizeof(mw.edl->local_session->clip_title), "%s",
             path.c_str());
    mw.edl->session->highlighted_track = 1;
    mw.set_changes_made(1);
    SaveAs saveas(&mw);
    ASSERT_EQ(saveas.save_to(path), 0);
    ASSERT_TRUE(read_file(path, data));
    // The status counts the text's characters, the declaration line not.
    ASSERT_EQ(data.compare(0, declaration.size(), declaration), 0);
    EXPECT_EQ(mw.status_text,
              "\"" + path + "\" " + std::to_string(data.size() - declaration.size()) + "C written");
    EXPECT_EQ(mw.session->filename, path);
    EXPECT_EQ(mw.session->changes_made, 0);
    EXPECT_EQ(mw.undo->session_changed, 0);
    EXPECT_EQ(mw.recent, (std::vector<std::string>{path}));
    EXPECT_EQ(run_command("xmllint --noout " + shell_quote(path)), 0);
  }
  // Loaded as a project file it replaces the project, names it, and saves
  // to the same text.
  SavingMWindow mw;
  mw.load_filenames({path}, LOADMODE_REPLACE);
  EXPECT_EQ(summary(mw.edl), "V: a20 | A: a20");
  EXPECT_EQ(mw.session->filename, path);
  Save save(&mw);
  save.handle_event();
  std::string again;
  ASSERT_TRUE(read_file(path, again));
  EXPECT_EQ(again, data);
}

TEST(SaveAs, FailureClearsTheNameAndKeepsTheChangedFlag) {
  TempDir dir;
  SavingMWindow mw;
  fill(mw);
  mw.set_filename("/old/name.xml");
  mw.set_changes_made(1);
  SaveAs saveas(&mw);
  std::string path = dir.file("no/such/folder.xml");
  testing::internal::CaptureStdout();
  EXPECT_EQ(saveas.save_to(path), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  // The system's reason first, then the error box's text.
  EXPECT_NE(printed.find("No such file or directory"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Couldn't open " + path + ".\n"), std::string::npos) << printed;
  EXPECT_EQ(mw.session->filename, "");
  EXPECT_EQ(mw.session->changes_made, 1);
  EXPECT_TRUE(mw.recent.empty());
}

TEST(SaveAs, LongNamesAreSavedWholeOrRefused) {
  TempDir dir;
  // Folders of 200 characters, deep enough for each length.
  std::string folder = dir.path();
  while (folder.size() < 2200) {
    folder += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  struct Case {
    size_t length;
    int result;
  } cases[] = {{1500, 0}, {2100, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    // The deepest folder that leaves room for a name of a few characters.
    std::string path = folder.substr(0, folder.rfind('/', c.length - 10));
    path += "/" + std::string(c.length - path.size() - 5, 'p') + ".xml";
    ASSERT_EQ(path.size(), c.length);
    SavingMWindow mw;
    fill(mw);
    SaveAs saveas(&mw);
    testing::internal::CaptureStdout();
    EXPECT_EQ(saveas.save_to(path), c.result);
    std::string printed = testing::internal::GetCapturedStdout();
    std::string data;
    EXPECT_EQ(read_file(path, data), c.result == 0);
    if (c.result) {
      EXPECT_NE(printed.find("File name too long"), std::string::npos) << printed;
      EXPECT_EQ(mw.session->filename, "");
    } else {
      EXPECT_EQ(mw.status_text.find("\"" + path + "\" "), 0u);
      EXPECT_EQ(mw.session->filename, path);
    }
  }
}

TEST(Save, WritesTheProjectFileOrReportsIt) {
  TempDir dir;
  SavingMWindow mw;
  fill(mw);
  Save save(&mw);
  std::string path = dir.file("p.xml");
  mw.set_filename(path.c_str());
  mw.set_changes_made(1);
  EXPECT_EQ(save.handle_event(), 1);
  std::string data;
  ASSERT_TRUE(read_file(path, data));
  EXPECT_NE(data.find("<EDL"), std::string::npos);
  EXPECT_EQ(mw.session->changes_made, 0);
  EXPECT_NE(mw.status_text.find("C written"), std::string::npos);

  // Into a folder that is a file: the old project stays flagged changed.
  std::string blocked = dir.file("p.xml/inner.xml");
  mw.set_filename(blocked.c_str());
  mw.set_changes_made(1);
  testing::internal::CaptureStdout();
  save.handle_event();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Couldn't open " + blocked + "\n"), std::string::npos) << printed;
  EXPECT_EQ(mw.session->changes_made, 1);
}

TEST(Save, FullDiskLeavesTheOldProjectWholeAndIsReported) {
  TempDir dir;
  std::string path = dir.file("p.xml");
  const std::string old_project = "<?xml version=\"1.0\"?>\n<EDL VERSION=\"old\"></EDL>\n";
  ASSERT_TRUE(vztest::write_file(path, old_project));
  chmod(path.c_str(), 0640);
  // A child whose files may not grow past 200 bytes: the disk is full for
  // it. It reports whether the save failed with a reason.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {200, 200};
    setrlimit(RLIMIT_FSIZE, &limit);
    TestMWindow mw;
    fill(mw);
    std::string error;
    FILE *quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    int chars = mw.save_project(path.c_str(), path.c_str(), error);
    _exit(chars < 0 && error == strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string data;
  ASSERT_TRUE(read_file(path, data));
  EXPECT_EQ(data, old_project);
  // No half-written file is left beside it.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"p.xml"}));

  // Without the limit the same save replaces it, keeping its permissions.
  TestMWindow mw;
  fill(mw);
  std::string error;
  EXPECT_GT(mw.save_project(path.c_str(), path.c_str(), error), 200) << error;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"p.xml"}));
}

TEST(Save, ALinkedProjectIsReplacedThroughTheLink) {
  TempDir dir;
  std::string target = dir.file("real.xml");
  std::string link = dir.file("link.xml");
  ASSERT_TRUE(vztest::write_file(target, "old"));
  ASSERT_EQ(symlink("real.xml", link.c_str()), 0);
  TestMWindow mw;
  fill(mw);
  std::string error;
  ASSERT_GT(mw.save_project(link.c_str(), link.c_str(), error), 0) << error;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string data;
  ASSERT_TRUE(read_file(target, data));
  EXPECT_NE(data.find("<EDL"), std::string::npos);
}

TEST(Backup, WrittenToTheUserFolderAndLoadedBack) {
  TempHome home;
  std::string backup = home.dir.file(".razoz/backup.xml");
  std::string saved;
  {
    TestMWindow mw;
    fill(mw);
    mw.set_filename("/projects/film.xml");
    SaveBackup item(&mw);
    item.handle_event();
    EXPECT_EQ(mw.status_text, "Saved backup.");
    std::string data;
    ASSERT_TRUE(read_file(backup, data));
    // It names the project it was made from.
    EXPECT_NE(data.find("PROJECT_PATH=\"/projects/film.xml\""), std::string::npos);
    saved = summary(mw.edl);
    // After a change the backup follows it.
    ArrayList<Asset *> assets;
    assets.append(make_asset("/media/b.mov", 5, 0));
    mw.load_assets(&assets, 0, LOADMODE_NEW_TRACKS, nullptr, nullptr, 1, 1, 0);
    Garbage::delete_object(assets.values[0]);
    ASSERT_TRUE(read_file(backup, data));
    EXPECT_NE(data.find("/media/b.mov"), std::string::npos);
  }
  TestMWindow mw;
  LoadBackup load(&mw);
  load.handle_event();
  EXPECT_EQ(summary(mw.edl), saved + " | V: b5");
  EXPECT_EQ(mw.session->filename, "/projects/film.xml");
  EXPECT_STREQ(mw.edl->local_session->clip_title, "");
  EXPECT_EQ(mw.session->changes_made, 1);
  ASSERT_TRUE(mw.undo->undo_stack.last);
  EXPECT_STREQ(mw.undo->undo_stack.last->description, "load backup");
}

TEST(Backup, EditingCommandsRewriteIt) {
  TempHome home;
  std::string backup = home.dir.file(".razoz/backup.xml");
  TestMWindow mw;
  fill(mw);
  std::string data;
  // Each change of the project leaves a backup of the project as it is now.
  for (int tracks = 3; tracks <= 4; tracks++) {
    mw.add_audio_track_entry();
    ASSERT_TRUE(read_file(backup, data));
    int found = 0;
    for (size_t at = data.find("<TRACK "); at != std::string::npos;
         at = data.find("<TRACK ", at + 1))
      found++;
    EXPECT_EQ(found, tracks);
  }
}

TEST(Backup, AnUnwritableFolderIsReportedInTheStatusBar) {
  TempHome home;
  // The settings folder is a file: nothing can be written into it.
  ASSERT_TRUE(vztest::write_file(home.dir.file(".razoz"), "not a folder"));
  TestMWindow mw;
  fill(mw);
  testing::internal::CaptureStdout();
  mw.save_backup();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mw.status_text, "Couldn't open ~/.razoz/backup.xml for writing.");
}

}  // namespace
