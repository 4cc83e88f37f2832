// Directory listing, filters, sorting and path completion.
#include "base/filesystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

// Sets HOME for the life of the object.
class HomeSetting {
 public:
  // A null home removes HOME altogether, which is a different case from an empty value.
  explicit HomeSetting(const char *home) {
    const char *old = getenv("HOME");
    had_ = old != nullptr;
    // The value is copied because the pointer from getenv may no longer be valid once setenv or
    // unsetenv has changed the variable.
    if (had_) old_ = old;
    if (home)
      setenv("HOME", home, 1);
    else
      unsetenv("HOME");
  }
  // had_ keeps a HOME that was unset apart from one that was empty, so the environment returns to
  // exactly what it was.
  ~HomeSetting() {
    if (had_)
      setenv("HOME", old_.c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  bool had_;
  std::string old_;
};

// The ASSERT macros return from this helper only, so a failure here is recorded but SetUp goes on
// to its next line.
void make_file(const std::string &path, size_t size, time_t mtime) {
  ASSERT_TRUE(vztest::write_file(path, std::string(size, 'x')));
  // The first entry is the access time, the second the modification time. They are set after the
  // write, since writing would move the modification time to now.
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// A folder of files with chosen sizes and times, two folders, a dot file, a
// link to a folder and a dangling link.
class ListingFixture : public ::testing::Test {
 protected:
  // Sizes and times are picked so that each sort field gives another order. a.mov and C.txt share
  // 100 bytes to force a tie, and by date the files run y.tar.gz, b.avi, C.txt, a.mov, x.tar.gz.
  void SetUp() override {
    root = dir.path();
    make_file(dir.file("b.avi"), 300, 1000000000);
    make_file(dir.file("a.mov"), 100, 1200000000);
    make_file(dir.file("C.txt"), 100, 1100000000);
    make_file(dir.file("x.tar.gz"), 50, 1300000000);
    make_file(dir.file("y.tar.gz"), 500, 900000000);
    make_file(dir.file(".profile"), 7, 1000000000);
    ASSERT_EQ(0, mkdir(dir.file("zdir").c_str(), 0700));
    ASSERT_EQ(0, mkdir(dir.file("Adir").c_str(), 0700));
    ASSERT_EQ(0, symlink(dir.file("zdir").c_str(), dir.file("linkdir").c_str()));
    // The target is never created, so following this link fails with "No such file or directory".
    // Tests that expect update to return 0 must unlink it first.
    ASSERT_EQ(0, symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()));
  }

  // Names are copied in listing order, so the result stays valid when the file system object lists
  // another folder.
  std::vector<std::string> names(FileSystem &fs) {
    std::vector<std::string> result;
    for (int i = 0; i < fs.total_files(); i++) result.push_back(fs.get_entry(i)->name);
    return result;
  }

  vztest::TempDir dir;
  std::string root;
};

TEST_F(ListingFixture, ListsDirectoriesFirstWithStatValues) {
  FileSystem fs;
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, fs.update(&root[0]));  // the dangling link cannot be examined
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("FileSystem::update " + dir.file("dangling") + ": No such file or directory\n", out);
  EXPECT_STREQ(root.c_str(), fs.get_current_dir());

  // One failed entry makes update return 1, yet the others are still listed. Case is ignored in
  // the order, as b.avi stands before C.txt, and .profile is left out by default.
  EXPECT_EQ((std::vector<std::string>{"Adir", "linkdir", "zdir", "a.mov", "b.avi", "C.txt",
                                      "x.tar.gz", "y.tar.gz"}),
            names(fs));
  for (int i = 0; i < fs.total_files(); i++) {
    FileItem *item = fs.get_entry(i);
    SCOPED_TRACE(item->name);
    EXPECT_EQ(root + "/" + item->name, item->path);
    struct stat info;
    // stat follows links, so for linkdir the expected values are those of zdir.
    ASSERT_EQ(0, stat(item->path, &info));
    EXPECT_EQ(S_ISDIR(info.st_mode) ? 1 : 0, item->is_dir);
    EXPECT_EQ((long long)info.st_size, item->size);
    EXPECT_EQ((long long)info.st_mtime, item->calendar_time);
    struct tm local;
    time_t t = info.st_mtime;
    localtime_r(&t, &local);
    // struct tm counts months from 0 and years from 1900, while the item holds calendar values:
    // December is 11 in tm_mon and 12 in the item.
    EXPECT_EQ(local.tm_mon + 1, item->month);
    EXPECT_EQ(local.tm_mday, item->day);
    EXPECT_EQ(local.tm_year + 1900, item->year);
    EXPECT_EQ((long long)info.st_size, fs.get_size(item->path));
    EXPECT_EQ((long long)info.st_mtime, fs.get_date(item->path));
  }
  EXPECT_EQ(1, fs.dir_list->values[1]->is_dir);  // linkdir is followed

  // A listing that goes wrong leaves nothing behind.
  std::string missing = dir.file("missing");
  // The eight entries of the listing before are dropped, but the current directory still moves to
  // the path that could not be read.
  EXPECT_EQ(1, fs.update(&missing[0]));
  EXPECT_EQ(0, fs.total_files());
  EXPECT_STREQ(missing.c_str(), fs.get_current_dir());
}

TEST_F(ListingFixture, ShowAllAndWantDirectory) {
  ASSERT_EQ(0, unlink(dir.file("dangling").c_str()));
  FileSystem fs;
  fs.set_show_all();
  EXPECT_EQ(0, fs.update(&root[0]));
  // Show-all adds .profile but not the "." and ".." entries that every folder has.
  EXPECT_EQ((std::vector<std::string>{"Adir", "linkdir", "zdir", ".profile", "a.mov", "b.avi",
                                      "C.txt", "x.tar.gz", "y.tar.gz"}),
            names(fs));

  FileSystem dirs;
  dirs.set_want_directory();
  // The directory can also be set beforehand; update without an argument then lists it.
  dirs.set_current_dir(&root[0]);
  EXPECT_EQ(0, dirs.update());
  EXPECT_EQ((std::vector<std::string>{"Adir", "linkdir", "zdir"}), names(dirs));

  // The filter applies to files only.
  FileSystem filtered;
  // Each bracket group is an alternative: a file stays if one of them matches. The three folders
  // match neither pattern and are listed all the same.
  char filter[] = "[*.gz][*.avi]";
  filtered.set_filter(filter);
  filtered.update(&root[0]);
  EXPECT_EQ((std::vector<std::string>{"Adir", "linkdir", "zdir", "b.avi", "x.tar.gz", "y.tar.gz"}),
            names(filtered));
}

TEST_F(ListingFixture, SortsByEachField) {
  ASSERT_EQ(0, unlink(dir.file("dangling").c_str()));
  // Ties differ by field. Descending by size leaves a.mov before C.txt, while descending by
  // extension turns the whole order round, folders and the two .gz files included. Only the last
  // extension counts, so x.tar.gz sorts as gz, between avi and mov. An empty name marks a folder
  // place that is not compared.
  const struct {
    int field, order;
    std::vector<std::string> names;
  } cases[] = {
      {SORT_NAME,
       SORT_DESCENDING,
       {"zdir", "linkdir", "Adir", "y.tar.gz", "x.tar.gz", "C.txt", "b.avi", "a.mov"}},
      // Equal sizes stay in ascending name order; folders by name always.
      {SORT_SIZE,
       SORT_ASCENDING,
       {"Adir", "linkdir", "zdir", "x.tar.gz", "a.mov", "C.txt", "b.avi", "y.tar.gz"}},
      {SORT_SIZE,
       SORT_DESCENDING,
       {"Adir", "linkdir", "zdir", "y.tar.gz", "b.avi", "a.mov", "C.txt", "x.tar.gz"}},
      {SORT_DATE, SORT_ASCENDING, {"", "", "", "y.tar.gz", "b.avi", "C.txt", "a.mov", "x.tar.gz"}},
      {SORT_DATE, SORT_DESCENDING, {"", "", "", "x.tar.gz", "a.mov", "C.txt", "b.avi", "y.tar.gz"}},
      {SORT_EXTENSION,
       SORT_ASCENDING,
       {"Adir", "linkdir", "zdir", "b.avi", "x.tar.gz", "y.tar.gz", "a.mov", "C.txt"}},
      {SORT_EXTENSION,
       SORT_DESCENDING,
       {"zdir", "linkdir", "Adir", "C.txt", "a.mov", "y.tar.gz", "x.tar.gz", "b.avi"}},
  };
  for (const auto &c : cases) {
    FileSystem fs;
    // Field and order are set before update, because the listing comes out of it already sorted.
    fs.set_sort_field(c.field);
    fs.set_sort_order(c.order);
    fs.update(&root[0]);
    std::vector<std::string> got = names(fs);
    std::vector<std::string> want = c.names;
    // Folder times depend on when the fixture was made; only files count.
    if (c.field == SORT_DATE)
      for (int i = 0; i < 3; i++) got[i] = "";
    EXPECT_EQ(want, got) << "field " << c.field << " order " << c.order;
  }
}

TEST(FileSystemSort, TableSortIsStableAndAlphabetizeUsesSettings) {
  FileSystem fs;
  char n1[] = "b", n2[] = "a", n3[] = "B", p[] = "/p";
  // The items are appended by hand, so the order before sorting is known: b, a, B. A listing read
  // from disk would not give a fixed starting order for the tie.
  fs.dir_list->append(new FileItem(p, n1, 0, 10, 1, 1, 2000, 5));
  fs.dir_list->append(new FileItem(p, n2, 0, 20, 1, 1, 2000, 5));
  fs.dir_list->append(new FileItem(p, n3, 0, 10, 1, 1, 2000, 5));
  fs.set_sort_field(SORT_NAME);
  fs.alphabetize();
  // "b" and "B" compare equal and keep their order.
  EXPECT_STREQ("a", fs.get_entry(0)->name);
  EXPECT_STREQ("b", fs.get_entry(1)->name);
  EXPECT_STREQ("B", fs.get_entry(2)->name);
  // The indexes refer to the sorted list, a at 0, b at 1 and B at 2. A positive result means the
  // first item belongs after the second.
  EXPECT_GT(fs.compare_items(fs.dir_list, 1, 0), 0);
  EXPECT_EQ(0, fs.compare_items(fs.dir_list, 1, 2));
  // 99 is no sort field. The comparison then reports a tie even for b and a, which differ by name.
  fs.set_sort_field(99);
  EXPECT_EQ(0, fs.compare_items(fs.dir_list, 1, 0));
}

TEST(FileSystemListing, RootAndTrailingSlashPaths) {
  FileSystem fs;
  char root[] = "/";
  fs.update(root);
  ASSERT_GT(fs.total_files(), 0);
  // Under the root the name follows the one slash directly, giving "/name" and not "//name".
  EXPECT_EQ(std::string("/") + fs.get_entry(0)->name, fs.get_entry(0)->path);
  EXPECT_EQ(1, fs.is_root_dir(fs.get_current_dir()));

  vztest::TempDir dir;
  ASSERT_TRUE(vztest::write_file(dir.file("f"), "x"));
  std::string slash = dir.path() + "/";
  fs.update(&slash[0]);
  ASSERT_EQ(1, fs.total_files());
  // update takes the directory as it is given and adds its own slash, so a trailing one ends up
  // doubled in the item paths. Only change_dir, below, tidies it first.
  EXPECT_EQ(dir.path() + "//f", fs.get_entry(0)->path);
  EXPECT_EQ(0, fs.is_root_dir(fs.get_current_dir()));

  // change_dir drops the trailing slash, but keeps "/" itself.
  fs.change_dir(&slash[0]);
  EXPECT_STREQ(dir.path().c_str(), fs.get_current_dir());
  EXPECT_EQ(dir.path() + "/f", fs.get_entry(0)->path);
  fs.change_dir(root);
  EXPECT_STREQ("/", fs.get_current_dir());
}

TEST(FileSystemFilter, GroupsAndWildcards) {
  // Text outside the brackets is ignored once there is a group. A star does not try again further
  // on: in a.mov.mov it ends at the first .mov and the rest is left unmatched. Position matters
  // for an empty group: in front it lets everything through, at the end it adds nothing. Matching
  // respects case.
  const struct {
    const char *filter, *name;
    int is_dir;
    int passes;
  } cases[] = {
      {"[*.plugin][*.so]", "echo.so", 0, 1},
      {"[*.plugin][*.so]", "echo.so.1", 0, 0},
      {"[*.plugin][*.so]", "echo.plugin", 0, 1},
      {"[*.plugin][*.so]", "plugins", 1, 1},
      {"*.mov", "a.mov.mov", 0, 0},
      {"*.mov", "a.mov", 0, 1},
      {"*.mov", "a.MOV", 0, 0},
      {"abc*", "abcdef", 0, 1},
      {"abc*", "xabc", 0, 0},
      {"abc", "abc", 0, 1},
      {"abc", "abcd", 0, 0},
      {"[]", "anything", 0, 1},
      {"", "anything", 0, 1},
      {"[*.mov][]", "a.wav", 0, 0},
      {"[][*.mov]", "a.wav", 0, 1},
      {"a**b", "ab", 0, 1},
      {"*", "x", 0, 1},
      {"a*c*e", "abcde", 0, 1},
      {"a*c*e", "abcdef", 0, 0},
      {"ignored[*.idx]ignored", "f.idx", 0, 1},
      {"ignored[*.idx]ignored", "ignored", 0, 0},
      // An unterminated group runs to the end and is the last one tested.
      {"[*.wav][*.mov", "a.mov", 0, 1},
      {"[*.mov", "a.mov", 0, 1},
      {"[*.avi][*.mov", "a.mp4", 0, 0},
      {"*.idx", "", 0, 0},
  };
  for (const auto &c : cases) {
    FileSystem fs;
    std::string filter = c.filter;
    fs.set_filter(&filter[0]);
    char path[] = "/p";
    FileItem item(path, (char *)c.name, c.is_dir, 0, 1, 1, 2000, 0);
    // test_filter returns 0 for an item that passes and 1 for one that is filtered out, the
    // reverse of the table's passes column.
    EXPECT_EQ(c.passes ? 0 : 1, fs.test_filter(&item)) << c.filter << " on " << c.name;
  }
}

TEST(FileSystemPaths, CompletionTable) {
  HomeSetting home("/home/u");
  // Each ".." removes the name before it: /a/b/c/../../d loses c, then b, and becomes /a/d. At the
  // root there is nothing left to remove and the step vanishes. Without a current directory the
  // path stays relative, so a/../../x keeps one step as ../x. An unknown user after the tilde
  // makes it an ordinary relative name.
  const struct {
    const char *current_dir, *in, *out;
    int result;
  } cases[] = {
      {"/tmp", "~", "/home/u", 0},
      {"/tmp", "~/x/y", "/home/u/x/y", 0},
      {"/tmp", "~root/a", "/root/a", 0},
      {"/tmp", "~root", "/root", 0},
      {"/tmp", "~nosuchuser_vz/a", "/tmp/~nosuchuser_vz/a", 0},
      {"/tmp", "clip.mov", "/tmp/clip.mov", 0},
      {"/", "clip.mov", "/clip.mov", 0},
      {"/tmp/", "clip.mov", "/tmp/clip.mov", 0},
      {"", "clip.mov", "clip.mov", 0},
      {"/a/b", "../x", "/a/x", 0},
      {"/a/b", "/a/b/../c", "/a/c", 0},
      {"/a/b", "/a/b/c/../../d", "/a/d", 0},
      {"/a/b", "/a/..", "/", 0},
      {"/a/b", "/..", "/", 0},
      {"/a/b", "/../x", "/x", 0},
      {"/a/b", "/a//../c", "/a/c", 0},
      {"/a/b", "/a/b/../", "/a/", 0},
      // Names that merely contain two dots are names, not parent steps.
      {"/a/b", "/x/file..txt", "/x/file..txt", 0},
      {"/a/b", "/x/..hidden/y", "/x/..hidden/y", 0},
      {"/a/b", "/x/.../y", "/x/.../y", 0},
      {"", "../x", "../x", 0},
      {"", "a/../../x", "../x", 0},
      {"/a/b", "", "", 1},
  };
  for (const auto &c : cases) {
    FileSystem fs;
    fs.set_current_dir((char *)c.current_dir);
    // The completed path is written back over the input and can be longer than it, so the buffer
    // must have room for a full path, not just for the text passed in.
    char path[2048];
    strcpy(path, c.in);
    EXPECT_EQ(c.result, fs.complete_path(path)) << c.in;
    EXPECT_STREQ(c.out, path) << c.current_dir << " + " << c.in;
  }
}

TEST(FileSystemPaths, TildeWithoutHome) {
  HomeSetting home(nullptr);
  FileSystem fs;
  char path[2048] = "~/x";
  // A tilde that cannot be expanded is no error: the path is left alone and the result is 0. Only
  // the empty path gives 1.
  EXPECT_EQ(0, fs.parse_tildas(path));
  EXPECT_STREQ("~/x", path);
  char empty[2048] = "";
  EXPECT_EQ(1, fs.parse_tildas(empty));
}

TEST(FileSystemPaths, OverlongResultsFailInsteadOfOverflowing) {
  // HOME is 2041 characters and the rest of the path adds 11, which makes 2052, beyond the 2047
  // that fit. The call must fail and leave its input as it was.
  std::string long_home = "/" + std::string(2040, 'h');
  HomeSetting home(long_home.c_str());
  FileSystem fs;

  // The buffers are exactly a path long, on the heap, so an overrun shows.
  std::vector<char> path(FILESYSTEM_PATH_MAX + 1);
  strcpy(path.data(), "~/0123456789");
  EXPECT_EQ(1, fs.parse_tildas(path.data()));
  EXPECT_STREQ("~/0123456789", path.data());

  // 2031 characters of directory, a slash and 20 of name make 2052, again too long.
  std::string long_dir = "/" + std::string(2030, 'd');
  fs.set_current_dir(&long_dir[0]);
  strcpy(path.data(), "0123456789abcdefghij");
  EXPECT_EQ(1, fs.parse_directories(path.data()));
  EXPECT_STREQ("0123456789abcdefghij", path.data());

  // Filled with x and without a terminator, so the empty string expected after the failed join can
  // only come from join_names itself.
  std::vector<char> out(FILESYSTEM_PATH_MAX + 1, 'x');
  std::string name(100, 'n');
  EXPECT_EQ(1, fs.join_names(out.data(), &long_dir[0], &name[0]));
  EXPECT_STREQ("", out.data());
  // This name has 2047 - 2031 - 1 = 15 characters, so the joined path is exactly 2047 long: the
  // longest that must still succeed.
  std::string fits(2047 - long_dir.size() - 1, 'n');
  EXPECT_EQ(0, fs.join_names(out.data(), &long_dir[0], &fits[0]));
  EXPECT_EQ(long_dir + "/" + fits, out.data());

  std::vector<char> full(FILESYSTEM_PATH_MAX + 1);
  memset(full.data(), 'f', FILESYSTEM_PATH_MAX);
  full[FILESYSTEM_PATH_MAX] = 0;
  // No room is left for a slash, so the string must keep its length.
  fs.add_end_slash(full.data());
  EXPECT_EQ((size_t)FILESYSTEM_PATH_MAX, strlen(full.data()));
}

TEST(FileSystemPaths, NameHelpers) {
  vztest::TempDir dir;
  FileSystem fs;
  char out[2048];
  const struct {
    const char *dir, *name, *out;
  } joins[] = {
      {".", "file", "./file"},
      {"", "file", "file"},
      {"/tmp/", "file", "/tmp/file"},
      {"/tmp", "file", "/tmp/file"},
  };
  for (const auto &c : joins) {
    EXPECT_EQ(0, fs.join_names(out, (char *)c.dir, (char *)c.name));
    EXPECT_STREQ(c.out, out);
  }

  fs.extract_name(out, "/usr/lib/");
  EXPECT_STREQ("", out);
  fs.extract_name(out, "movie.mov");
  EXPECT_STREQ("movie.mov", out);
  fs.extract_name(out, "/a/b/movie.mov");
  EXPECT_STREQ("movie.mov", out);
  // extract_name looks at the disk: a path that is an existing folder has no file name, even
  // without a trailing slash. Passing 0 as the last argument turns that off and gives the last
  // component.
  fs.extract_name(out, dir.path().c_str());
  EXPECT_STREQ("", out);
  fs.extract_name(out, dir.path().c_str(), 0);
  EXPECT_STREQ(strrchr(dir.path().c_str(), '/') + 1, out);
  fs.extract_name(out, "");
  EXPECT_STREQ("", out);

  fs.extract_dir(out, "/tmp/a.mov");
  EXPECT_STREQ("/tmp/", out);
  // An existing folder comes back whole, without an added slash, whereas the folder part cut from
  // a file path keeps its slash.
  fs.extract_dir(out, dir.path().c_str());
  EXPECT_STREQ(dir.path().c_str(), out);
  // A relative path is completed against the current directory before it is cut. /work is only
  // text here and need not exist.
  char relative[] = "/work";
  fs.set_current_dir(relative);
  fs.extract_dir(out, "sub/a.mov");
  EXPECT_STREQ("/work/sub/", out);

  char slash[2048] = "";
  fs.add_end_slash(slash);
  EXPECT_STREQ("/", slash);
  strcpy(slash, "/tmp");
  fs.add_end_slash(slash);
  EXPECT_STREQ("/tmp/", slash);
  fs.add_end_slash(slash);
  EXPECT_STREQ("/tmp/", slash);

  EXPECT_EQ(1, fs.is_dir(dir.path().c_str()));
  EXPECT_EQ(0, fs.is_dir(""));
  EXPECT_EQ(0, fs.is_dir("/nonexistent/vz"));
  std::string file = dir.file("f");
  ASSERT_TRUE(vztest::write_file(file, "abc"));
  EXPECT_EQ(0, fs.is_dir(file.c_str()));
  EXPECT_EQ(3, fs.get_size(&file[0]));
  char missing[] = "/nonexistent/vz";
  // A missing file reports size 0 and date 0, so callers cannot tell it from an empty file by the
  // size alone.
  EXPECT_EQ(0, fs.get_size(missing));
  EXPECT_EQ(0, fs.get_date(missing));

  char reversed[64];
  // The pieces between dots are put in reverse order, empty ones included: a..b is a, nothing, b
  // and becomes b..a, and .hidden becomes hidden. with the dot last. The length never changes.
  const struct {
    const char *in, *out;
  } dots[] = {{"movie.tar.gz", "gz.tar.movie"},
              {"name", "name"},
              {".hidden", "hidden."},
              {"a..b", "b..a"},
              {"", ""}};
  for (const auto &c : dots) {
    fs.dot_reverse_filename(reversed, c.in);
    EXPECT_STREQ(c.out, reversed) << c.in;
  }
}

TEST(FileSystemPaths, CreateDirIsPrivateAndRelative) {
  vztest::TempDir dir;
  FileSystem fs;
  // The relative name is created under the object's current directory, not under the working
  // directory of the process.
  fs.set_current_dir((char *)dir.path().c_str());
  char name[] = "made";
  EXPECT_EQ(0, fs.create_dir(name));
  struct stat info;
  ASSERT_EQ(0, stat(dir.file("made").c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask 077 covers the group and other bits, none of which may be set.
  EXPECT_EQ(0u, info.st_mode & 077);
  EXPECT_EQ(0, fs.create_dir(name));  // already there: no report
}

TEST(FileSystemPaths, FreshObjectStartsInTheWorkingDirectory) {
  FileSystem fs;
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  EXPECT_STREQ(cwd, fs.get_current_dir());
  EXPECT_EQ(0, fs.show_all);
  EXPECT_EQ(0, fs.want_directory);
  EXPECT_STREQ("", fs.filter);
}

TEST(FileItem, CopiesItsStrings) {
  char path[] = "/p/a", name[] = "a";
  FileItem item(path, name, 0, 5, 2, 3, 2008, 99);
  // The item holds its own copy, so the caller's buffer may change or go away afterwards.
  EXPECT_NE(name, item.name);
  EXPECT_STREQ("a", item.name);
  EXPECT_EQ(2u, sizeof(name));
  EXPECT_EQ(2008, item.year);
  char other[] = "bcd";
  item.set_name(other);
  item.set_path(other);
  EXPECT_STREQ("bcd", item.name);
  EXPECT_STREQ("bcd", item.path);
  // After reset, as in an item built without arguments, the strings are null rather than empty, so
  // code that reads them has to check first.
  item.reset();
  EXPECT_EQ(nullptr, item.name);
  EXPECT_EQ(0, item.size);
  FileItem empty;
  EXPECT_EQ(nullptr, empty.path);
}

}  // namespace
