// pngtoraw against ImageMagick's own raw RGBA output, its header, its exit
// statuses, and the way it hands paths to the image tools.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

const std::string kTool = PNGTORAW_PATH;

// Reads a little-endian 32-bit number, so bytes 28 00 00 00 give 40. The cast on the top byte
// keeps its shift out of the sign bit of int. Nothing checks the range: B must hold at least AT +
// 4 bytes, which is why the tests assert the file's size first.
uint32_t get32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// The low word comes first. get32 returns an unsigned value, so a low word with its top bit set
// does not spill into the high half.
int64_t get64(const std::vector<uint8_t> &b, size_t at) {
  return (int64_t)get32(b, at) | ((int64_t)get32(b, at + 4) << 32);
}

// Wall-clock milliseconds since the epoch, cut down rather than rounded, to be compared with the
// stamp in the raw header.
int64_t now_ms() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return (int64_t)now.tv_sec * 1000 + now.tv_usec / 1000;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class PngToRaw : public testing::Test {
 protected:
  void SetUp() override { VZ_REQUIRE_PROGRAM("convert"); }

  // Runs the tool in the temporary folder with ARGS (already quoted);
  // returns its exit status and keeps its standard error.
  int tool(const std::string &args, const std::string &path_prefix = "") {
    // The cd lets tests pass bare relative names. PATH_PREFIX stands after it, directly before the
    // tool, so a changed PATH holds for the tool and what it starts, not for the shell's own
    // commands.
    std::string cmd = "cd " + shell_quote(dir.path()) + " && " + path_prefix + shell_quote(kTool) +
                      " " + args + " 2>" + shell_quote(dir.file("stderr"));
    int status = run_command(cmd);
    vztest::read_file(dir.file("stderr"), errors);
    return status;
  }

  // Replaces "convert" and "identify" with scripts of the test's own.
  std::string fake_tools(const std::string &convert, const std::string &identify) {
    // The folder goes in front of the old PATH, and $PATH stays outside the quotes so that the
    // shell expands it. The result of mkdir is ignored because one test calls this several times:
    // later calls find the folder there and just rewrite the scripts.
    std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    vztest::write_file(bin + "/convert", "#!/bin/sh\n" + convert + "\n");
    vztest::write_file(bin + "/identify", "#!/bin/sh\n" + identify + "\n");
    chmod((bin + "/convert").c_str(), 0755);
    chmod((bin + "/identify").c_str(), 0755);
    return "PATH=" + shell_quote(bin) + ":$PATH ";
  }

  vztest::TempDir dir;
  // Standard error of the latest tool() call; tests look for messages in it and print it when a
  // check fails.
  std::string errors;
};

// Converts four kinds of PNG and compares everything after the 40-byte header with what convert
// itself writes as 8-bit RGBA. Whatever the input kind, the output has four bytes per pixel.
TEST_F(PngToRaw, PixelsEqualTheToolKitsRawRGBA) {
  struct Case {
    const char *kind;
    const char *make;  // ImageMagick arguments that write in.png
  };
  const Case cases[] = {
      {"RGB", "-size 7x5 gradient:red-blue -type TrueColor PNG24:in.png"},
      {"RGBA", "-size 7x5 gradient:red-none -type TrueColorAlpha PNG32:in.png"},
      {"grey", "-size 7x5 gradient:white-black -type Grayscale PNG8:in.png"},
      {"palette", "-size 7x5 plasma:fractal -seed 1 -colors 7 -type Palette PNG8:in.png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(run_command("cd " + shell_quote(dir.path()) + " && convert " + c.make), 0);
    ASSERT_EQ(tool("in.png out.rgba out.raw"), 0) << errors;

    std::string expected;
    ASSERT_EQ(
        run_command("convert " + shell_quote(dir.file("in.png")) + " -depth 8 rgba:-", &expected),
        0);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(vztest::read_file(dir.file("out.raw"), raw));
    // 40 header bytes and 35 pixels of 4 bytes make 180. This has to be an ASSERT, since the
    // slices and get32 calls below would run past the end of a shorter file.
    ASSERT_EQ(raw.size(), 40 + 7 * 5 * 4u);
    EXPECT_EQ(std::string(raw.begin() + 40, raw.end()), expected);
    // The length is given because the text contains zero bytes; without it the string would end
    // after its fourth character.
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 8), std::string("RAWZ\0\0\0\0", 8));
    EXPECT_EQ(get32(raw, 8), 1u);
    EXPECT_EQ(get32(raw, 12), 40u);
    // Width and height differ on purpose, 7 and 5, so that swapped fields would show. The width is
    // expected again at offset 24.
    EXPECT_EQ(get32(raw, 16), 7u);
    EXPECT_EQ(get32(raw, 20), 5u);
    EXPECT_EQ(get32(raw, 24), 7u);
    EXPECT_EQ(get32(raw, 28), 10u);
    // The two files it leaves beside the raw one.
    std::string info;
    ASSERT_TRUE(vztest::read_file(dir.file("out.rgba.info"), info));
    EXPECT_EQ(info, "7 5 ");
    EXPECT_TRUE(exists(dir.file("out.rgba")));
    EXPECT_NE(errors.find("Running command convert "), std::string::npos);
    // One of the two blanks at the end belongs to the format argument, the same blank that ends "7
    // 5 " in the information file.
    EXPECT_NE(errors.find("Running command identify -format %w %h  "), std::string::npos);
  }
}

// Brackets both runs between two clock readings and requires before <= a < b <= after for the
// 64-bit stamp at offset 32.
TEST_F(PngToRaw, TwoRunsDifferOnlyInTheCreationTime) {
  ASSERT_EQ(run_command("convert -size 2x3 xc:orange " + shell_quote(dir.file("in.png"))), 0);
  int64_t before = now_ms();
  ASSERT_EQ(tool("in.png a.rgba a.raw"), 0) << errors;
  // The stamps count milliseconds, so two quick runs could share one; 20 ms apart they must
  // differ.
  usleep(20000);
  ASSERT_EQ(tool("in.png b.rgba b.raw"), 0) << errors;
  int64_t after = now_ms();

  std::vector<uint8_t> a, b;
  ASSERT_TRUE(vztest::read_file(dir.file("a.raw"), a));
  ASSERT_TRUE(vztest::read_file(dir.file("b.raw"), b));
  ASSERT_EQ(a.size(), 64u);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_EQ(get32(a, 16), 2u);
  EXPECT_EQ(get32(a, 24), 2u);
  EXPECT_EQ(get32(a, 20), 3u);
  int64_t time_a = get64(a, 32), time_b = get64(b, 32);
  EXPECT_GE(time_a, before);
  EXPECT_LT(time_a, time_b);
  EXPECT_LE(time_b, after);
  // Skips bytes 32 to 39, the stamp; the other 32 header bytes and the 24 bytes of pixels must be
  // the same.
  for (size_t i = 0; i < a.size(); i++)
    if (i < 32 || i >= 40) {
      EXPECT_EQ(a[i], b[i]) << "byte " << i;
    }
}

TEST_F(PngToRaw, PathsAreAlwaysFileNames) {
  // Blanks, quotes and a semicolon; a leading "-" that would be an option;
  // a "name:" that would choose a format.
  const char *names[] = {"my pic's \"best\";x.png", "-in.png", "gif:in.png"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    // The folder in front keeps this convert call from taking the name as an option or a format
    // prefix; only the tool gets the bare name.
    ASSERT_EQ(run_command("convert -size 3x2 xc:teal " + shell_quote(dir.path() + "/" + name)), 0);
    std::string rgba = std::string(name) + ".rgba";
    // The output name gets a leading "-" too, for example "-gif:in.png.rgba", so written paths are
    // tested as well as read ones.
    ASSERT_EQ(tool(shell_quote(name) + " " + shell_quote("-" + rgba) + " out.raw"), 0) << errors;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(vztest::read_file(dir.file("out.raw"), raw));
    ASSERT_EQ(raw.size(), 40 + 3 * 2 * 4u);
    // Teal is 0, 128, 128 and opaque, hence 00 80 80 ff.
    EXPECT_EQ(raw[40], 0);
    EXPECT_EQ(raw[41], 0x80);
    EXPECT_EQ(raw[42], 0x80);
    EXPECT_EQ(raw[43], 0xff);
    EXPECT_TRUE(exists(dir.file("-" + rgba)));
  }
}

TEST_F(PngToRaw, ExitStatusesOfItsFailures) {
  ASSERT_EQ(run_command("convert -size 2x2 xc:red " + shell_quote(dir.file("in.png"))), 0);
  struct Case {
    const char *name;
    std::string args;
    bool fake;  // tools that write an information file but no pixels
    const char *identify_output;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {"two arguments", "in.png out.rgba", false, "", 255,
       "requires exactly three filenames as arguments!\nUSAGE: "},
      {"four arguments", "in.png a b c", false, "", 255, "<filename_png> <filename_rgba>"},
      {"no information file", "in.png missing/out.rgba out.raw", false, "", 254,
       "Couldn't load infofile \"missing/out.rgba.info\"!\n"},
      {"raw file not writable", "in.png out.rgba missing/out.raw", false, "", 253,
       "Couldn't open rawfile \"missing/out.raw\" for writing!\n"},
      {"no pixels", "in.png none.rgba out.raw", true, "echo '2 2 '", 253,
       "Couldn't open rgbafile \"none.rgba\" for reading!\n"},
      {"an information file without a size", "in.png none.rgba out.raw", true, "echo nothing", 252,
       "Couldn't read the image size from infofile \"none.rgba.info\"!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what an earlier row may have left, so that each row starts without a raw file.
    unlink(dir.file("out.raw").c_str());
    std::string path = c.fake ? fake_tools("exit 1", c.identify_output) : "";
    EXPECT_EQ(tool(c.args, path), c.status);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // A wrong number of arguments must be reported before any image tool is started.
    if (c.status == 255) {
      EXPECT_EQ(errors.find("Running command"), std::string::npos);
    }
  }
  // Without pixels the raw file keeps its header alone.
  std::vector<uint8_t> raw;
  // Repeats the "no pixels" case because the last row of the table removed its raw file. The 40
  // bytes show that the header is written before the pixel file is opened.
  EXPECT_EQ(tool("in.png none.rgba out.raw", fake_tools("exit 1", "echo '2 2 '")), 253);
  ASSERT_TRUE(vztest::read_file(dir.file("out.raw"), raw));
  EXPECT_EQ(raw.size(), 40u);
}

TEST_F(PngToRaw, ToolsStartWithoutAShell) {
  VZ_REQUIRE_PROGRAM("strace");
  // A trial run: strace may be installed and still not be permitted to trace, which should skip
  // the test, not fail it.
  if (run_command("strace -f -e trace=execve -o /dev/null true") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  // A shell would end the command at the semicolon, so the name must arrive as part of a single
  // argument.
  ASSERT_EQ(run_command("convert -size 2x2 xc:red " + shell_quote(dir.file("a;b.png"))), 0);
  std::string trace = dir.file("trace");
  // The leak checker cannot run in a traced process.
  std::string cmd = "cd " + shell_quote(dir.path()) +
                    " && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=execve -o " +
                    shell_quote(trace) + " " + shell_quote(kTool) +
                    " 'a;b.png' out.rgba out.raw 2>/dev/null";
  ASSERT_EQ(run_command(cmd), 0);
  std::string text;
  ASSERT_TRUE(vztest::read_file(trace, text));
  // The search text starts at the end of the program's path, so the folder that convert is
  // installed in does not matter.
  EXPECT_NE(text.find("convert\", [\"convert\", \"png:./a;b.png\""), std::string::npos) << text;
  EXPECT_NE(text.find("identify\", [\"identify\", \"-format\""), std::string::npos) << text;
  EXPECT_EQ(text.find("bin/sh"), std::string::npos) << text;
}

}  // namespace
