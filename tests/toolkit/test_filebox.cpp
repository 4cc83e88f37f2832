// The file box in a temporary directory: an empty OK returns the listed
// directory, the history keeps sixteen directories, delete removes only
// files, the new-folder prompt makes "Untitled" and closes when the box is
// submitted while it waits for the box's lock, the recent list's keys, and
// the directory field, which lists what is typed and enters it on Return.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/filesystem.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxfilebox.h"
#include "toolkit/gxrecentlist.h"

using namespace vztest;

namespace {

bool exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The resources' history as a text, slot 0 first, empty slots as "-".
std::string history() {
  std::string s;
  for (int i = 0; i < GX_FILEBOX_HISTORY; i++) {
    const char *slot = GX_WindowBase::get_resources()->filebox_history[i];
    s += (i ? " " : "") + std::string(slot[0] ? slot : "-");
  }
  return s;
}

void set_history(std::initializer_list<std::pair<int, const char *>> slots) {
  GX_Resources *r = GX_WindowBase::get_resources();
  for (int i = 0; i < GX_FILEBOX_HISTORY; i++) r->filebox_history[i][0] = 0;
  for (auto &s : slots) strcpy(r->filebox_history[s.first], s.second);
}

// Runs F on the box's thread as a handler would: with its lock held.
template <class F>
void locked(GX_WindowBase *box, F f) {
  box->lock_window("test");
  f();
  box->unlock_window();
}

}  // namespace

TEST(FileBox, EmptyOkReturnsTheListedDirectory) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  ASSERT_TRUE(write_file(dir.file("a.txt"), "a", 1));
  set_history({});
  GX_FileBox box(0, 0, dir.path().c_str(), "Vizavuv: Load", "Pick a file");
  box.create_objects();
  EXPECT_STREQ("", box.textbox->get_text());
  LoopRunner loop(&box);
  int x = 0, y = 0;
  locked(&box, [&] {
    Window child;
    XTranslateCoordinates(box.display, box.ok_button->win, box.rootwin, 5, 5,
                          &x, &y, &child);
  });
  ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1"));
  EXPECT_EQ(0, loop.join());
  EXPECT_EQ(dir.path(), box.get_submitted_path());
  EXPECT_EQ(dir.path(),
            std::string(GX_WindowBase::get_resources()->filebox_history[15]));
}

// The history fills from slot 15 towards slot 0 (the most recent); a
// known directory moves to the front, a 17th drops the oldest.
TEST(FileBox, HistoryKeepsSixteenDirectories) {
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  std::string dirs[17];
  for (int i = 0; i < 17; i++) {
    dirs[i] = dir.file("d" + std::to_string(i));
    ASSERT_EQ(0, mkdir(dirs[i].c_str(), 0755));
  }
  GX_FileBox box(0, 0, dir.path().c_str(), "Vizavuv: Load", "");
  // Submits a new file in directory I; the box ends with 0.
  auto submit = [&](int i) {
    locked(&box, [&] { box.submit_file((dirs[i] + "/new.txt").c_str()); });
  };
  std::string all;  // the 16 after the 17th: d16 first, d1 last
  for (int i = 16; i >= 1; i--) all += (i < 16 ? " " : "") + dirs[i] + "/";
  set_history({});
  for (int i = 0; i < 16; i++) submit(i);
  EXPECT_EQ(dirs[15] + "/",
            std::string(GX_WindowBase::get_resources()->filebox_history[0]));
  EXPECT_EQ(dirs[0] + "/",
            std::string(GX_WindowBase::get_resources()->filebox_history[15]));
  submit(16);
  EXPECT_EQ(all, history());
  EXPECT_EQ(16, box.recent_dirs.total);

  // A directory already listed moves to the front without a second entry.
  set_history({{13, "/x/"}, {14, "/y/"}, {15, "/z/"}});
  locked(&box, [&] { box.submit_file("/y/f"); });
  EXPECT_EQ("- - - - - - - - - - - - - /y/ /x/ /z/", history());
  locked(&box, [&] { box.submit_file("/y/g"); });  // already the most recent
  EXPECT_EQ("- - - - - - - - - - - - - /y/ /x/ /z/", history());
}

TEST(FileBox, DeleteRemovesOnlyFiles) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  ASSERT_TRUE(write_file(dir.file("a.txt"), "a", 1));
  ASSERT_TRUE(write_file(dir.file("b.txt"), "b", 1));
  ASSERT_TRUE(write_file(dir.file("keep.txt"), "k", 1));
  ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
  GX_FileBox box(0, 0, dir.path().c_str(), "Vizavuv: Load", "", 0, 0, 1);
  box.create_objects();
  LoopRunner loop(&box);
  locked(&box, [&] {
    // Directories first: sub, a.txt, b.txt, keep.txt.
    ASSERT_EQ(4, box.list_column[0].total);
    EXPECT_STREQ("sub", box.list_column[0].values[0]->get_text());
    for (int row : {0, 1, 2})
      box.listbox->set_selected(box.list_column, row, 1);
    EXPECT_EQ(dir.file("b.txt"), std::string(box.get_path(3)));
    EXPECT_EQ(nullptr, box.get_path(4));
  });
  // The delete button opens the confirmation on its own thread.
  int x = 0, y = 0;
  locked(&box, [&] {
    Window child;
    XTranslateCoordinates(box.display, box.delete_button->win, box.rootwin, 3,
                          3, &x, &y, &child);
  });
  ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1"));
  ASSERT_TRUE(
      wait_until([&] { return box.delete_thread->get_gui() != nullptr; }));
  GX_WindowBase *dialog = box.delete_thread->get_gui();
  EXPECT_STREQ("Vizavuv: Delete", dialog->get_title());
  dialog->lock_window("test");
  dialog->set_done(0);
  dialog->unlock_window();
  ASSERT_TRUE(wait_until([&] { return !exists(dir.file("a.txt")); }));
  box.delete_thread->join();
  EXPECT_FALSE(exists(dir.file("b.txt")));
  EXPECT_TRUE(exists(dir.file("sub")));
  EXPECT_TRUE(exists(dir.file("keep.txt")));
  locked(&box, [&] { EXPECT_EQ(2, box.list_column[0].total); });
}

// The prompt makes "Untitled" and the list shows it. Then the box is
// submitted while a second prompt, accepted, waits for the box's lock to
// refresh: the submission closes the prompt instead of waiting for ever.
TEST(FileBox, NewFolderPromptAndSubmittingWhileItWaits) {
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  GX_FileBox box(0, 0, dir.path().c_str(), "Vizavuv: Load", "");
  box.create_objects();
  GX_NewFolderThread *thread = box.newfolder_thread;
  auto prompt = [&] {
    GX_NewFolder *window = 0;
    wait_until([&] {
      thread->change_lock->lock("test");
      window = thread->window;
      thread->change_lock->unlock();
      return window != nullptr;
    });
    return window;
  };
  locked(&box, [&] { thread->start_new_folder(); });
  GX_NewFolder *window = prompt();
  ASSERT_NE(nullptr, window);
  EXPECT_STREQ("Vizavuv: New folder", window->get_title());
  EXPECT_STREQ("Untitled", window->get_text());
  locked(&box, [&] { thread->start_new_folder(); });  // only raises it
  EXPECT_EQ(window, prompt());
  window->lock_window("test");
  window->set_done(0);
  window->unlock_window();
  ASSERT_TRUE(wait_until([&] { return exists(dir.file("Untitled")); }));
  locked(&box, [] {});
  thread->interrupt();
  locked(&box, [&] {
    ASSERT_EQ(1, box.list_column[0].total);
    EXPECT_STREQ("Untitled", box.list_column[0].values[0]->get_text());
  });

  locked(&box, [&] {
    strcpy(box.textbox->text, "");
    thread->start_new_folder();
  });
  window = prompt();
  ASSERT_NE(nullptr, window);
  std::atomic<bool> returned{false};
  std::thread handler([&] {
    // As the box's own thread in its OK handler: holding its lock while the
    // accepted prompt waits for that lock to refresh the list.
    box.lock_window("handler");
    window->lock_window("test");
    strcpy(window->textbox->text, "Second");
    window->set_done(0);
    window->unlock_window();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    box.submit_file("");
    box.unlock_window();
    returned = true;
  });
  bool ended = wait_until([&] { return returned.load(); }, 10000);
  ASSERT_TRUE(ended) << "the submission waited for the prompt for ever";
  handler.join();
  EXPECT_TRUE(exists(dir.file("Second")));
  EXPECT_EQ(dir.path(), box.get_submitted_path());
}

TEST(FileBox, DialogTitles) {
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  struct Case {
    const char *title, *del, *folder;
  } cases[] = {{"Vizavuv: Load", "Vizavuv: Delete", "Vizavuv: New folder"},
               {"Plain", ": Delete", ": New folder"},
               {"A: b: c", "A: Delete", "A: New folder"}};
  for (const Case &c : cases) {
    GX_FileBox box(0, 0, dir.path().c_str(), c.title, "");
    EXPECT_STREQ(c.del, box.get_delete_title());
    EXPECT_STREQ(c.folder, box.get_newfolder_title());
  }
}

TEST(RecentList, KeysFollowTheOrder) {
  GX_Hash defaults;
  GX_RecentList list("PATH", &defaults);
  for (const char *t : {"a", "b", "c"}) list.add_item(0, t);
  auto key = [&](int i) {
    char value[GX_HASH_VALUE_SIZE] = "";
    defaults.get(("RECENT_ANY_PATH_" + std::to_string(i)).c_str(), value);
    return std::string(value);
  };
  EXPECT_EQ("c", key(0));
  EXPECT_EQ("b", key(1));
  EXPECT_EQ("a", key(2));
  // The third entry moves to the front; the keys are rewritten.
  EXPECT_EQ(3, list.add_item(0, "a"));
  EXPECT_EQ("a", key(0));
  EXPECT_EQ("c", key(1));
  EXPECT_EQ("b", key(2));
  EXPECT_EQ(3, list.items.total);
  // Ten keys at most.
  for (int i = 0; i < 12; i++) list.add_item("P", std::to_string(i).c_str());
  char value[GX_HASH_VALUE_SIZE] = "";
  EXPECT_STREQ("11", defaults.get("RECENT_P_PATH_0", value));
  EXPECT_STREQ("", defaults.get("RECENT_P_PATH_10", (value[0] = 0, value)));
  // A gap ends the list.
  GX_Hash gap;
  gap.update("RECENT_ANY_X_0", "zero");
  gap.update("RECENT_ANY_X_1", "one");
  gap.update("RECENT_ANY_X_3", "three");
  GX_RecentList reader("X", &gap);
  EXPECT_EQ(2, reader.load_items(0));
  EXPECT_STREQ("one", reader.items.values[1]->get_text());
}

// Typing in the list jumps to the first file at or after the letters,
// passing over directories; a plain w leaves the box open, Ctrl+W cancels.
TEST(FileBox, TypeAheadSkipsDirectoriesAndCtrlWCancels) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("bdir").c_str(), 0755));
  ASSERT_TRUE(write_file(dir.file("alpha"), "a", 1));
  ASSERT_TRUE(write_file(dir.file("beta"), "b", 1));
  GX_FileBox box(0, 0, dir.path().c_str(), "Vizavuv: Load", "");
  box.create_objects();
  LoopRunner loop(&box);
  ASSERT_EQ(0, server.run("xdotool mousemove 300 300 key b"));
  ASSERT_TRUE(wait_until([&] {
    box.lock_window("test");
    bool typed = !strcmp(box.textbox->get_text(), "beta");
    box.unlock_window();
    return typed;
  }));
  EXPECT_EQ(dir.file("beta"), std::string(box.get_current_path()));
  ASSERT_EQ(0, server.run("xdotool key w sleep 0.3"));
  EXPECT_FALSE(loop.finished());
  ASSERT_EQ(0, server.run("xdotool key ctrl+w"));
  EXPECT_EQ(1, loop.join());
}

// A directory typed into the directory field, one key at a time: the list
// follows it without the field being rewritten under the typing, and
// Return enters it and keeps the box open; OK then submits in it.
TEST(FileBox, DirectoryFieldReturnEntersWithoutSubmitting) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  TempDir dir;
  // A folder named in small letters and digits: xdotool remaps the
  // keyboard for capitals, which leaves stray keys behind.
  std::string base = "/tmp/vzfilebox" + std::to_string(getpid());
  std::string inner = base + "/sub/inner";
  ASSERT_EQ(0, run_command("mkdir -p " + inner));
  set_history({});
  GX_FileBox box(0, 0, (dir.path() + "/").c_str(), "Vizavuv: Load",
                 "Pick a file");
  box.create_objects();
  LoopRunner loop(&box);
  int x = 0, y = 0;
  locked(&box, [&] {
    Window child;
    XTranslateCoordinates(box.display, box.directory_title->win, box.rootwin,
                          box.directory_title->get_w() - 5, 5, &x, &y, &child);
  });
  ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1 key End"));
  // Whatever is on either side of the insertion point goes.
  std::string clear;
  for (size_t i = 0; i < dir.path().size() + 1; i++)
    clear += " BackSpace Delete";
  ASSERT_EQ(0, server.run("xdotool key --delay 5" + clear));
  std::string keys;
  for (char c : inner) keys += c == '/' ? " slash" : std::string(" ") + c;
  // First a key that changes nothing: under the test server the first key
  // of an xdotool call is at times lost.
  ASSERT_EQ(0, server.run("xdotool key End"));
  ASSERT_EQ(0, server.run("xdotool key --delay 30" + keys));
  // Typed as it was, while the list already follows it.
  std::string text;
  EXPECT_TRUE(wait_until(
      [&] {
        locked(&box, [&] { text = box.directory_title->get_text(); });
        return text == inner;
      },
      5000))
      << text;
  ASSERT_EQ(0, server.run("xdotool key Return"));
  // Return shows the directory as listed.
  EXPECT_TRUE(wait_until(
      [&] {
        locked(&box, [&] { text = box.directory_title->get_text(); });
        return text == inner + "/";
      },
      5000))
      << text;
  EXPECT_FALSE(loop.finished()) << "Return submitted the box";
  std::string listed;
  locked(&box, [&] { listed = box.fs->get_current_dir(); });
  EXPECT_EQ(listed, inner);
  // OK with an empty name: the directory entered is the result.
  locked(&box, [&] {
    Window child;
    XTranslateCoordinates(box.display, box.ok_button->win, box.rootwin, 5, 5,
                          &x, &y, &child);
  });
  ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1"));
  EXPECT_EQ(0, loop.join());
  EXPECT_EQ(inner,
            std::string(box.get_submitted_path()).substr(0, inner.size()));
  run_command("rm -rf " + base);
}
