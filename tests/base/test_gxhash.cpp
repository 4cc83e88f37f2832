// The defaults table and the string file it is read and written through.
#include "base/gxhash.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/stringfile.h"
#include "base/units.h"
#include "tests/support/testsupport.h"

namespace {

std::string saved_text(GX_Hash &table) {
  char *text = 0;
  table.save_string(text);
  std::string result = text;
  delete[] text;
  return result;
}

void load_text(GX_Hash &table, const std::string &text) {
  std::string copy = text;
  table.load_string(&copy[0]);
}

// Names in a folder, to see that a save leaves no temporary files.
std::vector<std::string> folder_names(const std::string &path) {
  std::vector<std::string> names;
  DIR *dir = opendir(path.c_str());
  if (!dir) return names;
  while (struct dirent *e = readdir(dir))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(dir);
  return names;
}

TEST(GXHash, UpdateAppendsOrReplacesInPlace) {
  GX_Hash table;
  char a[] = "A", b[] = "B", one[] = "1", two[] = "2", three[] = "3";
  EXPECT_EQ(1, table.update(a, one));
  EXPECT_EQ(1, table.update(b, two));
  EXPECT_EQ(0, table.update(a, two));
  char value[GX_HASH_VALUE_SIZE] = "default";
  EXPECT_STREQ("2", table.get(a, value));
  EXPECT_STREQ("2", value);
  EXPECT_EQ("A 2\nB 2\n", saved_text(table));

  // A text obtained from get may be passed back to update.
  char *own = table.get(b, value);
  EXPECT_EQ(0, table.update(a, own));
  EXPECT_EQ(0, table.update(b, table.get(b, value)));
  EXPECT_EQ("A 2\nB 2\n", saved_text(table));
  table.update(b, three);
  EXPECT_EQ("A 2\nB 3\n", saved_text(table));

  char absent[] = "C";
  strcpy(value, "default");
  EXPECT_EQ(value, table.get(absent, value));
  EXPECT_STREQ("default", value);
}

TEST(GXHash, TypedUpdatesStoreTheirText) {
  GX_Hash table;
  char key[] = "K";
  char value[GX_HASH_VALUE_SIZE];
  const struct {
    int kind;  // 0 int, 1 64-bit, 2 float, 3 double
    double number;
    const char *text;
  } cases[] = {
      {0, -3, "-3"},
      {0, 0, "0"},
      {0, 7, "7"},
      {0, 2147483647.0, "2147483647"},
      {0, -2147483648.0, "-2147483648"},
      {1, 6000000000.0, "6000000000"},
      {1, -6000000000.0, "-6000000000"},
      {1, 0, "0"},
      {2, 0.5, "5.000000e-01"},
      {3, 0.1, "1.0000000000000001e-01"},
      {3, 0.0, "0.0000000000000000e+00"},
      {3, -0.0, "-0.0000000000000000e+00"},
      {3, 5e-324, "4.9406564584124654e-324"},
      {2, -1e30, "-1.000000e+30"},
  };
  for (const auto &c : cases) {
    switch (c.kind) {
      case 0: table.update(key, (int)c.number); break;
      case 1: table.update(key, (long long)c.number); break;
      case 2: table.update(key, (float)c.number); break;
      case 3: table.update(key, c.number); break;
    }
    EXPECT_STREQ(c.text, table.get(key, value)) << c.number;
  }
  // The ends of the 64-bit range, which no double holds exactly.
  table.update(key, LLONG_MAX);
  EXPECT_STREQ("9223372036854775807", table.get(key, value));
  table.update(key, LLONG_MIN);
  EXPECT_STREQ("-9223372036854775808", table.get(key, value));
  // Huge values do not overflow the number buffers.
  table.update(key, 1e308);
  EXPECT_STREQ("1.0000000000000000e+308", table.get(key, value));
  table.update(key, 3.4e38f);
  EXPECT_EQ(3.4e38f, table.get(key, 0.0f));
}

TEST(GXHash, TypedGetsReadTextsWithDefaults) {
  GX_Hash table;
  load_text(table,
            "I 12abc\nW abc\nN -42\nE \nF 5.000000e-01\nD 1.0000000000000001e-01\n"
            "H 6000000000\nO 99999999999999\n");
  char i[] = "I", w[] = "W", n[] = "N", e[] = "E", f[] = "F", d[] = "D", h[] = "H", o[] = "O",
       x[] = "X";
  EXPECT_EQ(12, table.get(i, 7));
  EXPECT_EQ(0, table.get(w, 7));
  EXPECT_EQ(-42, table.get(n, 7));
  EXPECT_EQ(0, table.get(e, 7));
  EXPECT_EQ(7, table.get(x, 7));
  EXPECT_EQ(2147483647, table.get(o, 7));  // saturates

  EXPECT_EQ(12LL, table.get(i, 5LL));
  EXPECT_EQ(5LL, table.get(w, 5LL));
  EXPECT_EQ(5LL, table.get(e, 5LL));
  EXPECT_EQ(6000000000LL, table.get(h, 5LL));
  EXPECT_EQ(5LL, table.get(x, 5LL));

  EXPECT_EQ(0.5f, table.get(f, 9.0f));
  EXPECT_EQ(0.0f, table.get(w, 9.0f));
  EXPECT_EQ(9.0f, table.get(x, 9.0f));
  EXPECT_EQ(0.1, table.get(d, 9.0));
  EXPECT_EQ(0.0, table.get(w, 9.0));
  EXPECT_EQ(9.0, table.get(x, 9.0));
}

TEST(GXHash, GetIntoCallerBufferIsBounded) {
  GX_Hash table;
  std::string long_value(5000, 'v');
  char key[] = "LONG";
  table.update(key, &long_value[0]);
  // A heap buffer of exactly the documented size: any overrun is caught.
  std::vector<char> buffer(GX_HASH_VALUE_SIZE, 'x');
  char *own = table.get(key, buffer.data());
  EXPECT_EQ(5000u, strlen(own));
  EXPECT_EQ((size_t)GX_HASH_VALUE_SIZE - 1, strlen(buffer.data()));
  EXPECT_EQ(std::string(GX_HASH_VALUE_SIZE - 1, 'v'), buffer.data());
}

TEST(GXHash, ReadsLinesAsThePartsSay) {
  GX_Hash table;
  load_text(table, "A 1\nB  2\n\nC\n  D 4");
  ASSERT_EQ(5, table.total);
  const char *keys[] = {"A", "B", "", "C", "D"};
  const char *values[] = {"1", " 2", "", "", "4"};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(keys[i], table.keys[i]) << i;
    EXPECT_STREQ(values[i], table.values[i]) << i;
  }
  EXPECT_EQ("A 1\nB  2\n \nC \nD 4\n", saved_text(table));

  // A tab is part of the key; trailing blanks and CR stay in the value.
  load_text(table, "\tT x  \r\nK v\r\n");
  ASSERT_EQ(2, table.total);
  EXPECT_STREQ("\tT", table.keys[0]);
  EXPECT_STREQ("x  \r", table.values[0]);
  EXPECT_STREQ("v\r", table.values[1]);

  // The text ends at its first NUL byte.
  std::string with_nul("P 1\nQ 2\n", 8);
  with_nul[5] = 0;
  load_text(table, with_nul);
  EXPECT_EQ(2, table.total);
  EXPECT_STREQ("Q", table.keys[1]);
  EXPECT_STREQ("", table.values[1]);

  GX_Hash empty;
  EXPECT_EQ("", saved_text(empty));
}

TEST(GXHash, RepeatedKeysAreKeptAndOnlyTheFirstIsSeen) {
  GX_Hash table;
  load_text(table, "X 1\nX 2\n");
  char x[] = "X", three[] = "3", value[GX_HASH_VALUE_SIZE];
  EXPECT_EQ(2, table.total);
  EXPECT_STREQ("1", table.get(x, value));
  EXPECT_EQ(0, table.update(x, three));
  EXPECT_EQ("X 3\nX 2\n", saved_text(table));
  // A text read again replaces every pair: the old ones answer no more.
  load_text(table, "Y 5\nX 4\n");
  char y[] = "Y";
  EXPECT_STREQ("4", table.get(x, value));
  EXPECT_STREQ("5", table.get(y, value));
  EXPECT_EQ(1, table.update(three, three));
  EXPECT_EQ("Y 5\nX 4\n3 3\n", saved_text(table));

  // Long tables are looked up through an index, with the same answers: the
  // first of repeated keys, keys appended later, a text read again.
  for (int length : {31, 32, 33, 200}) {
    std::string text;
    for (int i = 0; i < length; i++)
      text += "K" + std::to_string(i) + " " + std::to_string(i) + "\n";
    text += "K0 again\n";
    GX_Hash long_table;
    load_text(long_table, text);
    char k0[] = "K0", last[16], added[] = "ADDED", one[] = "1";
    snprintf(last, sizeof(last), "K%d", length - 1);
    // Looking every key up costs enough passes for the index to be made.
    for (int i = length - 1; i >= 0; i--) {
      char key[16];
      snprintf(key, sizeof(key), "K%d", i);
      EXPECT_EQ(i, long_table.get(key, -1)) << length;
    }
    EXPECT_STREQ("0", long_table.get(k0, value)) << length;
    // Looked up in the order they were written, and the last key's next
    // pair repeats the first key: the first pair still answers.
    for (int i = 0; i < length; i++) {
      char key[16];
      snprintf(key, sizeof(key), "K%d", i);
      EXPECT_EQ(i, long_table.get(key, -1)) << length;
    }
    EXPECT_STREQ("0", long_table.get(k0, value)) << length;
    EXPECT_EQ(length - 1, long_table.get(last, -1)) << length;
    EXPECT_EQ(1, long_table.update(added, one)) << length;
    EXPECT_EQ(0, long_table.update(added, three)) << length;
    EXPECT_EQ(3, long_table.get(added, -1)) << length;
    EXPECT_EQ(0, long_table.update(k0, three)) << length;
    EXPECT_EQ(text.replace(0, 5, "K0 3\n") + "ADDED 3\n", saved_text(long_table)) << length;
    load_text(long_table, "K0 9\n");
    EXPECT_EQ(-1, long_table.get(last, -1)) << length;
    EXPECT_EQ(9, long_table.get(k0, -1)) << length;
  }

  // Enough lookups in an empty table make the index too.
  GX_Hash empty;
  char k[] = "K";
  for (int i = 0; i < 200; i++) EXPECT_EQ(-1, empty.get(k, -1));
  EXPECT_EQ(1, empty.update(k, 7));
  EXPECT_EQ(7, empty.get(k, -1));
}

TEST(GXHash, LongLinesSplitAtTheLimits) {
  GX_Hash table;
  std::string value(2000, 'v');
  for (int i = 0; i < 2000; i++) value[i] = 'a' + i % 26;
  load_text(table, "KEY " + value + "\n");
  ASSERT_EQ(2, table.total);
  EXPECT_STREQ("KEY", table.keys[0]);
  EXPECT_EQ(value.substr(0, 1021), table.values[0]);
  EXPECT_EQ(value.substr(1022), table.keys[1]);
  EXPECT_STREQ("", table.values[1]);

  std::string line(1500, 'k');
  for (int i = 0; i < 1500; i++) line[i] = 'A' + i % 26;
  load_text(table, line);
  ASSERT_EQ(2, table.total);
  EXPECT_EQ(line.substr(0, 1023), table.keys[0]);
  EXPECT_EQ(line.substr(1024, 1), table.values[0]);
  EXPECT_EQ(line.substr(1026), table.keys[1]);
}

// A line of megabytes is taken a piece at a time, and each piece reads no
// further than itself: with the text past the first piece unreadable, the
// first piece is still split; the whole line then loads as pieces of 1,026
// characters (a key of 1,023, one skipped, a value of one, one skipped).
// The exit status says which step went wrong.
int read_long_line() {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE), length = 4u << 20;
  const size_t size = (length + 1 + page - 1) / page * page;
  char *text =
      (char *)mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (text == MAP_FAILED) return 2;
  for (size_t i = 0; i < length; i++) text[i] = 'A' + i % 51;
  text[length] = 0;
  const size_t readable = 2 * page;
  if (mprotect(text + readable, size - readable, PROT_NONE)) return 2;
  size_t pointer = 0, key_length, value_length;
  const char *key, *value;
  StringFile::split_line(text, &pointer, &key, &key_length, &value, &value_length);
  if (pointer != 1026 || key != text || key_length != 1023 || value != text + 1024 ||
      value_length != 1)
    return 3;
  if (mprotect(text, size, PROT_READ)) return 2;
  GX_Hash table;
  table.load_string(text);
  const size_t pieces = (length + 1025) / 1026;
  if ((size_t)table.total != pieces) return 4;
  for (size_t i = 0; i < pieces; i++) {
    const size_t at = i * 1026;
    if (std::string(table.keys[i]) != std::string(text + at, std::min<size_t>(1023, length - at)))
      return 5;
    const std::string value_text = at + 1024 < length ? std::string(1, text[at + 1024]) : "";
    if (value_text != table.values[i]) return 6;
  }
  return 0;
}

TEST(GXHashDeathTest, ALongLineIsReadAPieceAtATime) {
  EXPECT_EXIT(_exit(read_long_line()), ::testing::ExitedWithCode(0), "");
}

// Thousands of pairs share a few blocks of text: every key and value stays
// whole through loads into the same table, replaced values and saves.
TEST(GXHash, TextsOfManyPairsStayWholeThroughReloads) {
  GX_Hash table;
  const std::string longer(1000, 'z');
  for (int round = 0; round < 3; round++) {
    const int pairs = round == 1 ? 300 : 3000;
    std::vector<std::string> keys, values;
    std::string text;
    for (int i = 0; i < pairs; i++) {
      keys.push_back("K" + std::to_string(i) + "-" + std::to_string(round));
      values.push_back(std::string((i * 37 + round) % 1000, 'a' + (i + round) % 26));
      text += keys.back() + " " + values.back() + "\n";
    }
    load_text(table, text);
    ASSERT_EQ(pairs, table.total) << round;
    // Values replaced by longer and shorter ones, and one set back again.
    for (int i = 0; i < pairs; i += 7) {
      values[i] = i % 2 ? longer : "s";
      table.update(keys[i].c_str(), values[i].c_str());
    }
    table.update(keys[0].c_str(), "again");
    values[0] = "again";
    std::string expect;
    for (int i = 0; i < pairs; i++) {
      ASSERT_EQ(keys[i], table.keys[i]) << round << " " << i;
      ASSERT_EQ(values[i], table.values[i]) << round << " " << i;
      expect += keys[i] + " " + values[i] + "\n";
    }
    EXPECT_EQ(expect, saved_text(table)) << round;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define TEST_GXHASH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_GXHASH_ASAN 1
#endif
#endif

// Under AddressSanitizer, reading one byte past a key or a value the table
// holds is reported, as it would be for a text allocated on its own.
TEST(GXHashDeathTest, ReadingPastAStoredTextIsCaught) {
#ifndef TEST_GXHASH_ASAN
  GTEST_SKIP() << "needs AddressSanitizer";
#else
  GX_Hash table;
  load_text(table, "KEY value\nKEY2 12345678\nK3 \n");
  for (int i = 0; i < table.total; i++) {
    for (const char *text : {table.keys[i], table.values[i]}) {
      const volatile char *end = text + strlen(text) + 1;
      EXPECT_DEATH((void)*end, "use-after-poison|heap-buffer-overflow") << i << " " << text;
    }
  }
#endif
}

TEST(GXHash, FileRoundTripsByteForByte) {
  vztest::TempDir dir;
  std::string path = dir.file("Vizavuv_rc");
  // Longest line that is one pair, percent signs, carriage returns, an
  // empty key, repeated keys and blanks inside values.
  std::string text = "KEY " + std::string(1021, 'x') + "\n" +
      "PERCENT %\nFORMAT %d%s%n\nCR value\r\n \nX 1\nX 2\n" +
      "SPACES a  b   \nPATH /home/u/My Movies/clip.mov\n";
  ASSERT_TRUE(vztest::write_file(path, text));

  GX_Hash table(&path[0]);
  EXPECT_STREQ(path.c_str(), table.filename);
  EXPECT_EQ(0, table.load());
  EXPECT_EQ(9, table.total);
  ASSERT_EQ(0, unlink(path.c_str()));
  EXPECT_EQ(0, table.save());
  std::string back;
  ASSERT_TRUE(vztest::read_file(path, back));
  EXPECT_EQ(text, back);
  EXPECT_EQ(std::vector<std::string>{"Vizavuv_rc"}, folder_names(dir.path()));

  // Loading again replaces the whole table.
  ASSERT_TRUE(vztest::write_file(path, "ONLY 1"));
  table.load();
  EXPECT_EQ(1, table.total);
  EXPECT_STREQ("1", table.values[0]);
}

TEST(GXHash, MissingFileLoadsEmpty) {
  vztest::TempDir dir;
  std::string path = dir.file("absent");
  GX_Hash table(&path[0]);
  char key[] = "A";
  table.update(key, 1);
  EXPECT_EQ(0, table.load());
  EXPECT_EQ(0, table.total);
  EXPECT_EQ(5, table.get(key, 5));
}

TEST(GXHash, SaveReportsFailureAndKeepsTheOldFile) {
  vztest::TempDir dir;
  char key[] = "A";

  std::string missing = dir.file("no/such/folder/rc");
  GX_Hash lost(&missing[0]);
  lost.update(key, 1);
  EXPECT_EQ(1, lost.save());

  // A folder in the way of the file: the write cannot complete.
  std::string blocked = dir.file("blocked");
  ASSERT_EQ(0, mkdir(blocked.c_str(), 0700));
  GX_Hash table(&blocked[0]);
  table.update(key, 1);
  EXPECT_EQ(1, table.save());
  EXPECT_EQ(std::vector<std::string>{"blocked"}, folder_names(dir.path()));

  GX_Hash memory;
  memory.update(key, 1);
  EXPECT_EQ(1, memory.save());
}

TEST(GXHash, SaveKeepsPermissionsAndSymbolicLinks) {
  vztest::TempDir dir;
  std::string real = dir.file("real_rc");
  std::string link = dir.file("link_rc");
  ASSERT_TRUE(vztest::write_file(real, "OLD 1\n"));
  ASSERT_EQ(0, chmod(real.c_str(), 0640));
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));

  GX_Hash table(&link[0]);
  table.load();
  char key[] = "NEW";
  table.update(key, 2);
  EXPECT_EQ(0, table.save());

  struct stat info;
  ASSERT_EQ(0, lstat(link.c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(0, stat(real.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  std::string back;
  ASSERT_TRUE(vztest::read_file(real, back));
  EXPECT_EQ("OLD 1\nNEW 2\n", back);
}

TEST(GXHash, TildeInFileNameIsExpanded) {
  const char *old_home = getenv("HOME");
  std::string saved = old_home ? old_home : "";
  setenv("HOME", "/home/u", 1);
  char name[] = "~/.razoz/Vizavuv_rc";
  GX_Hash table(name);
  EXPECT_STREQ("/home/u/.razoz/Vizavuv_rc", table.filename);
  if (old_home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(GXHash, EquivalentAndCopyFrom) {
  const struct {
    const char *a, *b;
    int equivalent;
  } cases[] = {
      {"", "A 1\n", 1},      {"A 1\n", "A 1\nB 2\n", 1},
      {"A 1\n", "A 2\n", 0}, {"A 1\nB 2\n", "B 2\nA 1\n", 0},
      {"A 1\n", "B 1\n", 0}, {"A 1\nB 2\n", "A 1\nB 2\n", 1},
  };
  for (const auto &c : cases) {
    GX_Hash a, b;
    load_text(a, c.a);
    load_text(b, c.b);
    EXPECT_EQ(c.equivalent, a.equivalent(&b)) << c.a << "|" << c.b;
    EXPECT_EQ(c.equivalent, b.equivalent(&a)) << c.b << "|" << c.a;
  }

  GX_Hash target, source;
  load_text(target, "KEEP 1\nA 1\n");
  load_text(source, "A 2\nNEW 3\n");
  target.copy_from(&source);
  EXPECT_EQ("KEEP 1\nA 2\nNEW 3\n", saved_text(target));
}

// Keys appended by update join the index as they come and move with it
// as it grows; the table answers as a list searched in order would, with
// the first of repeated keys read from a text.
TEST(GXHash, UpdatesThroughAGrowingIndexAnswerAsAListWould) {
  struct Case {
    const char *text;  // read first
    int keys;          // then updated, each new
  } cases[] = {
      {"", 40},
      {"", 700},
      {"A 1\nB 2\nA 3\n", 500},
      {"K5 first\nK5 second\n", 300},
  };
  for (const Case &c : cases) {
    GX_Hash table;
    load_text(table, c.text);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string rest = c.text; !rest.empty();) {
      size_t space = rest.find(' '), end = rest.find('\n');
      pairs.push_back({rest.substr(0, space), rest.substr(space + 1, end - space - 1)});
      rest.erase(0, end + 1);
    }
    auto first = [&](const std::string &key) -> std::string * {
      for (auto &pair : pairs)
        if (pair.first == key) return &pair.second;
      return nullptr;
    };
    for (int i = 0; i < c.keys; i++) {
      std::string key = "K" + std::to_string(i), value = std::to_string(i * 3);
      bool added = !first(key);
      EXPECT_EQ(added ? 1 : 0, table.update(key.c_str(), value.c_str())) << key;
      if (added)
        pairs.push_back({key, value});
      else
        *first(key) = value;
      // Earlier keys are replaced now and then between the appends.
      if (i % 7 == 3) {
        std::string old = "K" + std::to_string(i / 2), again = "r" + std::to_string(i);
        EXPECT_EQ(0, table.update(old.c_str(), again.c_str())) << old;
        *first(old) = again;
      }
    }
    std::string expected;
    for (auto &pair : pairs) expected += pair.first + " " + pair.second + "\n";
    EXPECT_EQ(expected, saved_text(table)) << c.text << c.keys;
    for (auto &pair : pairs) {
      char stock[GX_HASH_VALUE_SIZE] = "none";
      EXPECT_STREQ(first(pair.first)->c_str(), table.get(pair.first.c_str(), stock)) << pair.first;
    }
    char missing[GX_HASH_VALUE_SIZE] = "none";
    EXPECT_STREQ("none", table.get("K-1", missing));
  }
}

TEST(GXHash, TableGrowsByDoubling) {
  GX_Hash table;
  std::vector<int> sizes;
  for (int i = 0; i < 16; i++) {
    char key[16];
    snprintf(key, sizeof(key), "K%d", i);
    table.update(key, i);
    if (sizes.empty() || sizes.back() != table.allocated) sizes.push_back(table.allocated);
  }
  EXPECT_EQ((std::vector<int>{2, 6, 14, 30}), sizes);
  table.reallocate_table(10);
  EXPECT_EQ(30, table.allocated);
  char key[] = "K15";
  EXPECT_EQ(15, table.get(key, -1));
}

// ---------------------------------------------------------------- StringFile

// The lines of a defaults text read in place answer every typed get as a
// table read from the same text does, whatever order the keys are asked in
// and however the text repeats, leaves out or misshapes them.
TEST(DefaultsLines, AnswerAsATableReadFromTheSameText) {
  std::string long_key(1500, 'k'), long_value(2000, 'v');
  for (size_t i = 0; i < long_key.size(); i++) long_key[i] = 'A' + i % 26;
  for (size_t i = 0; i < long_value.size(); i++) long_value[i] = 'a' + i % 26;
  std::string many;
  for (int i = 0; i < 40; i++) many += "M" + std::to_string(i) + " " + std::to_string(i * 7) + "\n";
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"in order, a line left out",
       "PATH /x\nA 1\nB -2\nC 3.5\nD text\n",
       {"A", "B", "C", "D", "E"}},
      {"asked out of order", "A 1\nB 2\nC 3\nD 4\n", {"C", "A", "D", "B"}},
      {"a repeat after the lines found", "A 1\nB 2\nA 3\nB 4\nC 5\n", {"A", "B", "C"}},
      {"a repeat among the lines passed over", "X 1\nX 2\nA 3\n", {"A", "X"}},
      {"shapes of lines", "\n  A  1\nB\nC \n\tD x \r\n\nE 5", {"", "A", "B", "C", "\tD", "E"}},
      {"numbers",
       "I 12\nN -0\nS  5\nP +5\nO 99999999999999999999\nE 1e3\nZ \nW abc\n"
       "L 123456789012345678\nM 1234567890123456789\nU -9223372036854775808\n",
       {"I", "N", "S", "P", "O", "E", "Z", "W", "L", "M", "U"}},
      {"long lines cut at the limits",
       "KEY " + long_value + "\n" + long_key + "\nQ 1\n",
       {"KEY", long_value.substr(1022), long_key.substr(0, 1023), long_key.substr(1026), "Q"}},
      // Many names missing, then many lines passed over: the lookups go
      // through an index from then on.
      {"an index after many misses",
       many,
       {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10", "N11", "M39", "M0", "M20"}},
      {"an index after many lines passed over",
       many + "M3 again\n",
       {"M12", "M1", "M3", "M2", "M13", "M30", "M31"}},
      {"empty", "", {"A", ""}},
      // Keys are told apart by their lengths and then their bytes, a word
      // at a time with the last word overlapping: keys alike but for one
      // byte, in each word, at lengths about a word.
      {"keys alike but for one byte",
       "ABCDEFG 1\nABCDEFH 2\nABCDEFGH 3\nABCDEFGI 4\nABCDEFGHI 5\nABCDEFGHJ 6\n"
       "ABCDEFGHIJKLMNOP 7\nABCDEFGHIJKLMNOQ 8\nABCDEFGHIJKLMNOPQ 9\nABCDEFGHZJKLMNOPQ 10\n"
       "XBCDEFGHIJKLMNOPQ 11\nABCDEFGHIJKLMNOPR 12\n",
       {"ABCDEFGHIJKLMNOPR", "ABCDEFGHZJKLMNOPQ", "XBCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOQ",
        "ABCDEFH", "ABCDEFGHJ", "ABCDEFGI", "ABCDEFG", "ABCDEFGHIJKLMNOPS", "ABCDEFGHI", "ABCDEF",
        "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", "ABCDEFGH"}},
  };
  for (const auto &c : cases) {
    GX_Hash table;
    table.load_string(c.text.c_str());
    // Each kind of get walks the names from a fresh load, as a loader does.
    for (int kind = 0; kind < 5; kind++) {
      DefaultsLines lines;
      lines.load(c.text.c_str());
      for (const std::string &name : c.names) {
        char *key = const_cast<char *>(name.c_str());
        SCOPED_TRACE(std::string(c.what) + ": " + name.substr(0, 20) + " kind " +
                     std::to_string(kind));
        switch (kind) {
          case 0: {
            char expected[GX_HASH_VALUE_SIZE] = "default", got[GX_HASH_VALUE_SIZE] = "default";
            table.get(key, expected);
            lines.get(key, got);
            EXPECT_STREQ(expected, got);
            break;
          }
          case 1: EXPECT_EQ(table.get(key, -7), lines.get(key, -7)); break;
          case 2: EXPECT_EQ(table.get(key, -7LL), lines.get(key, -7LL)); break;
          case 3: EXPECT_EQ(table.get(key, -7.5f), lines.get(key, -7.5f)); break;
          case 4: EXPECT_EQ(table.get(key, -7.5), lines.get(key, -7.5)); break;
        }
      }
    }
  }
  // Loading again forgets the last text.
  DefaultsLines lines;
  lines.load("A 1\nB 2\n");
  EXPECT_EQ(2, lines.get("B", 0));
  lines.load("B 3\n");
  EXPECT_EQ(0, lines.get("A", 0));
  EXPECT_EQ(3, lines.get("B", 0));
}

TEST(StringFile, WritesLinesAndGrows) {
  StringFile file((long)10);
  EXPECT_EQ(10, file.available);
  char text[] = "100% %d\n";
  char title[] = "T";
  char value[] = "v";
  for (int i = 0; i < 200; i++) file.writeline(text, 2);
  file.writeline(title, value, 0);
  file.writeline(title, -5, 1);
  file.writeline(title, 1234567890123L, 0);
  file.writeline(title, 0.5f, 0);
  Freq freq;
  freq = 421;
  file.writeline(title, freq, 0);
  std::string long_value(3000, 'z');
  file.writeline(title, &long_value[0], 0);

  std::string expect;
  for (int i = 0; i < 200; i++) expect += "  100% %d\n";
  expect += "T v\n T -5\nT 1234567890123\nT 0.500000\nT 421\nT " + long_value + "\n";
  EXPECT_EQ(expect, file.string);
  EXPECT_EQ((int)expect.size(), file.get_pointer());
  EXPECT_EQ((int)expect.size(), file.get_length());
  EXPECT_GE(file.available, (long)expect.size());
}

TEST(StringFile, ReadsTypedLinesAndBacksUp) {
  StringFile file((long)0);
  EXPECT_EQ(100000, file.available);
  char text[] = "INT -12\nLONG 5000000000\nFLOAT 0.25\nFREQ 421\nKEY value\n";
  file.read_from_string(text);
  char title[1024], value[1024];
  int i = 0;
  long l = 0;
  float f = 0;
  Freq freq;
  file.readline(title, &i);
  EXPECT_STREQ("INT", title);
  EXPECT_EQ(-12, i);
  file.readline(&l);
  EXPECT_STREQ("LONG", file.scratch);
  EXPECT_EQ(5000000000L, l);
  file.readline(title, &f);
  EXPECT_EQ(0.25f, f);
  file.readline(&freq);
  EXPECT_EQ(421, freq.freq);
  file.readline(value);
  EXPECT_STREQ("KEY", file.scratch);
  EXPECT_STREQ("value", value);

  // Back to the start of the last line read, then the one before it.
  file.backupline();
  file.readline(title, value);
  EXPECT_STREQ("KEY", title);
  file.backupline();
  file.backupline();
  file.readline(title, value);
  EXPECT_STREQ("FREQ", title);
  for (int n = 0; n < 10; n++) file.backupline();
  EXPECT_EQ(0, file.get_pointer());
  file.readline();
  file.readline(title, value);
  EXPECT_STREQ("LONG", title);
}

TEST(StringFile, ReadingStopsAtTheEnd) {
  StringFile file((long)0);
  char text[] = "A 1";
  file.read_from_string(text);
  char key[1024], value[1024];
  file.readline(key, value);
  EXPECT_STREQ("1", value);
  EXPECT_GT(file.get_pointer(), file.get_length());
  // Further reads past the end stay inside the text and give nothing.
  for (int i = 0; i < 20; i++) file.readline(key, value);
  EXPECT_STREQ("", key);
  EXPECT_STREQ("", value);
  EXPECT_EQ(4, file.get_pointer());
}

TEST(StringFile, Files) {
  vztest::TempDir dir;
  std::string path = dir.file("text");
  char missing[] = "/nonexistent/folder/file";
  StringFile absent(missing);
  EXPECT_EQ(0, absent.get_length());

  StringFile out((long)0);
  char line[] = "A 1\n";
  out.writeline(line, 0);
  EXPECT_EQ(1, out.write_to_file(missing));
  EXPECT_EQ(0, out.write_to_file(&path[0]));
  StringFile in(&path[0]);
  EXPECT_STREQ("A 1\n", in.string);
  EXPECT_EQ(0, in.get_pointer());
  // A file read in can still have lines appended.
  char more[] = "B 2\n";
  in.pointer = in.get_length();
  in.writeline(more, 0);
  EXPECT_STREQ("A 1\nB 2\n", in.string);
}

}  // namespace
