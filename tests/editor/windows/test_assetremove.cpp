// Removing assets from the disk: the question lists the files of the
// assets picked when it was asked for, and OK deletes exactly those, even
// when the picked list changed meanwhile; a file that cannot be deleted is
// reported and its asset still leaves the project; Cancel changes nothing.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/windows/assetremove.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

int undo_steps(MainUndo *undo) {
  int total = 0;
  for (UndoStackItem *item = undo->undo_stack.first; item; item = item->next) total++;
  return total;
}

TEST(AssetRemoveFiles, DeletesExactlyTheNamedFilesAndReportsTheRest) {
  vztest::TempDir folder;
  std::string a = folder.file("a.mov"), b = folder.file("b.wav"), keep = folder.file("keep.mov");
  std::string busy = folder.file("busy");
  for (const std::string &path : {a, b, keep}) ASSERT_TRUE(vztest::write_file(path, "x"));
  // A folder with a file in it is no file to unlink.
  ASSERT_EQ(mkdir(busy.c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(busy + "/inside", "x"));
  std::vector<std::string> failed =
      AssetRemoveThread::delete_files({a, folder.file("missing.mov"), busy, b});
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(b));
  EXPECT_TRUE(exists(keep));
  EXPECT_TRUE(exists(busy + "/inside"));
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].find(folder.file("missing.mov") + ": "), 0u) << failed[0];
  EXPECT_EQ(failed[1].find(busy + ": "), 0u) << failed[1];
}

// The question under its own X server, on a project with three assets
// whose files are in a temporary folder.
class AssetRemoveQuestion : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    for (const char *name : {"a.mov", "b.mov", "c.mov"}) {
      std::string path = folder.file(name);
      ASSERT_TRUE(vztest::write_file(path, "x"));
      paths.push_back(path);
      assets.push_back(project.edl->assets->update(path.c_str()));
    }
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }
  bool in_project(Asset *asset) {
    for (Asset *a = project.edl->assets->first; a; a = a->next)
      if (a == asset) return true;
    return false;
  }
  // Asks about the first two assets, then changes the picked list as the
  // asset window may while the question is open, and answers with KEY.
  void ask_and_answer(AssetRemoveThread &thread, const char *key) {
    ArrayList<Asset *> picked;
    picked.append(assets[0]);
    picked.append(assets[1]);
    ArrayList<EDL *> clips;
    ASSERT_TRUE(thread.start_removal(&picked, &clips));
    picked.total = 0;
    picked.append(assets[2]);
    Window question = progdriver::find_window(display, "Vizavuv: Remove assets", 30);
    ASSERT_TRUE(question);
    EXPECT_EQ(thread.paths, (std::vector<std::string>{paths[0], paths[1]}));
    // A second request while the question is open keeps the open one.
    EXPECT_FALSE(thread.start_removal(&picked, &clips));
    ASSERT_TRUE(vztest::wait_until(
        [&] {
          XWindowAttributes a;
          return XGetWindowAttributes(display, question, &a) && a.map_state == IsViewable;
        },
        10000));
    // A key that arrives before the window takes the keyboard is sent
    // again, until the question has ended.
    for (int attempt = 0; attempt < 5 && thread.window; attempt++) {
      ASSERT_EQ(0,
                vztest::run_command("DISPLAY=" + server.display() + " xdotool mousemove --window " +
                                    std::to_string(question) + " 50 50 sleep 0.2 key " + key));
      vztest::wait_until([&] { return thread.window == nullptr; }, 3000);
    }
    ASSERT_FALSE(thread.window) << "the question did not end";
    thread.join();
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir folder;
  vztest::EditProject project{0};
  std::vector<std::string> paths;
  std::vector<Asset *> assets;
};

TEST_F(AssetRemoveQuestion, OkDeletesWhatWasShownAndRemovesTheAssets) {
  AssetRemoveThread thread(&project.mwindow);
  int steps = undo_steps(project.mwindow.undo);
  ASSERT_NO_FATAL_FAILURE(ask_and_answer(thread, "Return"));
  EXPECT_FALSE(exists(paths[0]));
  EXPECT_FALSE(exists(paths[1]));
  EXPECT_TRUE(exists(paths[2]));
  EXPECT_FALSE(in_project(assets[0]));
  EXPECT_FALSE(in_project(assets[1]));
  EXPECT_TRUE(in_project(assets[2]));
  EXPECT_EQ(undo_steps(project.mwindow.undo), steps + 1);
  EXPECT_STREQ(((MainUndoStackItem *)project.mwindow.undo->undo_stack.last)->description,
               "remove assets");
  EXPECT_TRUE(project.mwindow.messages.empty());
}

TEST_F(AssetRemoveQuestion, AFileThatStaysIsReportedAndItsAssetLeavesAllTheSame) {
  AssetRemoveThread thread(&project.mwindow);
  ASSERT_EQ(unlink(paths[1].c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(ask_and_answer(thread, "Return"));
  EXPECT_FALSE(exists(paths[0]));
  EXPECT_FALSE(in_project(assets[1]));
  ASSERT_EQ(project.mwindow.messages.size(), 1u);
  EXPECT_NE(project.mwindow.messages[0].find(paths[1]), std::string::npos)
      << project.mwindow.messages[0];
  EXPECT_EQ(project.mwindow.messages[0].find(paths[0]), std::string::npos);
}

TEST_F(AssetRemoveQuestion, CancelChangesNothing) {
  AssetRemoveThread thread(&project.mwindow);
  int steps = undo_steps(project.mwindow.undo);
  ASSERT_NO_FATAL_FAILURE(ask_and_answer(thread, "Escape"));
  for (size_t i = 0; i < paths.size(); i++) {
    EXPECT_TRUE(exists(paths[i]));
    EXPECT_TRUE(in_project(assets[i]));
  }
  EXPECT_EQ(undo_steps(project.mwindow.undo), steps);
  // The snapshot is let go with the question.
  EXPECT_TRUE(thread.paths.empty());
}

}  // namespace
