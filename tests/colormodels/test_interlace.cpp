// Interlace vocabulary: texts and keywords both ways, YUV4MPEG2 codes and the
// automatic fix rule.
#include "colormodels/interlacemodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef void (*Writer)(char *, int);
typedef int (*Parser)(const char *, int);

struct Vocabulary {
  const char *name;
  Writer write;
  Parser parse;  // null: no parser for this vocabulary
  int buffer_size;
  std::vector<std::pair<int, const char *>> entries;
};

const Vocabulary kVocabularies[] = {
    {"mode text",
     ilacemode_to_text,
     ilacemode_from_text,
     GX_ILACE_TEXT_SIZE,
     {{0, "Unknown"}, {1, "Top Fields First"}, {2, "Bottom Fields First"}, {3, "Not Interlaced"}}},
    {"mode keyword",
     ilacemode_to_xmltext,
     ilacemode_from_xmltext,
     GX_ILACE_TEXT_SIZE,
     {{0, "UNKNOWN"}, {1, "TOP_FIELD_FIRST"}, {2, "BOTTOM_FIELD_FIRST"}, {3, "NOTINTERLACED"}}},
    {"fix text",
     ilacefixmethod_to_text,
     ilacefixmethod_from_text,
     GX_ILACE_TEXT_SIZE,
     {{0, "Do Nothing"}, {1, "Shift Up 1 pixel"}, {2, "Shift Down 1 pixel"}}},
    {"fix keyword",
     ilacefixmethod_to_xmltext,
     ilacefixmethod_from_xmltext,
     GX_ILACE_TEXT_SIZE,
     {{0, "DO_NOTHING"}, {1, "SHIFT_UPONE"}, {2, "SHIFT_DOWNONE"}}},
    {"autofix text",
     ilaceautofixoption_to_text,
     ilaceautofixoption_from_text,
     GX_ILACE_AUTOFIX_TEXT_SIZE,
     {{0, "Manual compensation using selection"}, {1, "Automatic compensation using modes"}}},
    {"yuv4mpeg text",
     ilace_yuv4mpeg_mode_to_text,
     nullptr,
     GX_ILACE_YUV4MPEG_TEXT_SIZE,
     {{-1, "unknown"},
      {0, "non-interlaced, progressive frame"},
      {1, "interlaced, top-field first"},
      {2, "interlaced, bottom-field first"}}},
};

std::string lower(std::string s) {
  for (char &c : s) c = char(tolower((unsigned char)c));
  return s;
}
std::string mixed(std::string s) {
  for (size_t k = 0; k < s.size(); k++)
    s[k] = char(k % 2 ? tolower((unsigned char)s[k]) : toupper((unsigned char)s[k]));
  return s;
}

// Every value writes its text into a buffer of exactly the documented size
// (the guard byte after it must survive), and every text, in any letter case,
// parses back to its value whatever the default.
TEST(Interlace, TextsRoundTripInAnyLetterCase) {
  for (const Vocabulary &v : kVocabularies) {
    SCOPED_TRACE(v.name);
    size_t longest = 0;
    for (const auto &e : v.entries) {
      char buffer[64];
      memset(buffer, 0x7e, sizeof buffer);
      v.write(buffer, e.first);
      EXPECT_STREQ(buffer, e.second);
      EXPECT_EQ(buffer[v.buffer_size], 0x7e);
      longest = std::max(longest, strlen(e.second));
      if (!v.parse) continue;
      for (const std::string &t : {std::string(e.second), lower(e.second), mixed(e.second)})
        EXPECT_EQ(v.parse(t.c_str(), 77), e.first) << t;
    }
    // The documented buffer holds the longest text of the vocabulary.
    EXPECT_GE(size_t(v.buffer_size), longest + 1);
  }
}

TEST(Interlace, ValuesOutsideTheTablesWriteError) {
  const struct {
    Writer write;
    int value;
  } cases[] = {
      {ilacemode_to_text, 4},           {ilacemode_to_text, -1},
      {ilacemode_to_xmltext, 4},        {ilacefixmethod_to_text, 3},
      {ilacefixmethod_to_xmltext, -1},  {ilaceautofixoption_to_text, 2},
      {ilace_yuv4mpeg_mode_to_text, 3}, {ilace_yuv4mpeg_mode_to_text, -2},
  };
  for (const auto &c : cases) {
    char buffer[64] = "";
    c.write(buffer, c.value);
    EXPECT_STREQ(buffer, "Error!") << c.value;
  }
}

// Parsers compare the whole text: near misses give the default unchanged.
TEST(Interlace, ParsersReturnTheDefaultForAnythingElse) {
  const struct {
    Parser parse;
    const char *text;
    int def;
  } cases[] = {
      {ilacemode_from_xmltext, nullptr, 3},
      {ilacemode_from_xmltext, "TOP FIELD FIRST", 0},
      {ilacemode_from_xmltext, "TOP_FIELD_FIRST ", 2},
      {ilacemode_from_xmltext, "", 2},
      {ilacemode_from_text, "Top Field First", 3},
      {ilacemode_from_text, "Unknow", 2},
      {ilacemode_from_text, "UNKNOWN_", 1},
      {ilacefixmethod_from_text, "Shift Up 1 pixels", 0},
      {ilacefixmethod_from_xmltext, "SHIFT_UP", 2},
      {ilaceautofixoption_from_text, "Automatic", 0},
      {ilaceautofixoption_from_text, "", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.parse(c.text, c.def), c.def) << (c.text ? c.text : "(null)");
  // A default outside the table comes back as it is.
  EXPECT_EQ(ilacemode_from_text("nonsense", -9), -9);
}

TEST(Interlace, Yuv4mpegCodes) {
  const struct {
    int mode, code;
  } pairs[] = {{GX_ILACE_UNKNOWN, -1},
               {GX_ILACE_TOP_FIELD_FIRST, 1},
               {GX_ILACE_BOTTOM_FIELD_FIRST, 2},
               {GX_ILACE_NOTINTERLACED, 0}};
  for (const auto &p : pairs) {
    EXPECT_EQ(ilace_gx_to_yuv4mpeg(p.mode), p.code);
    EXPECT_EQ(ilace_yuv4mpeg_to_gx(p.code), p.mode);
  }
  for (int code : {-2, 3, 7, 1000}) EXPECT_EQ(ilace_yuv4mpeg_to_gx(code), GX_ILACE_UNKNOWN);
}

// The whole 4 x 4 table of the rule: only opposite field orders shift, and
// always up; the manual option keeps the asset's own method.
TEST(Interlace, AutomaticFixMethod) {
  const int expected[4][4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  for (int project = 0; project < 4; project++)
    for (int asset = 0; asset < 4; asset++) {
      EXPECT_EQ(ilaceautofixmethod(project, asset), expected[project][asset])
          << project << " " << asset;
      for (int own = 0; own < 3; own++) {
        EXPECT_EQ(ilaceautofixmethod2(project, GX_ILACEAUTOFIX_AUTOMATIC, asset, own),
                  expected[project][asset]);
        EXPECT_EQ(ilaceautofixmethod2(project, GX_ILACEAUTOFIX_MANUAL, asset, own), own);
        EXPECT_EQ(ilaceautofixmethod2(project, 5, asset, own), own);
      }
    }
}

}  // namespace
