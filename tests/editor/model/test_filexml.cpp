// The XML reader and writer: written form, number forms, the reader's rules,
// escaping, long tags, text and raw text, files and shared buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/model/errorreport.h"
#include "editor/model/filexml.h"
#include "tests/support/testsupport.h"

namespace {

// The text a FileXML holds after writing, without the terminator.
std::string written(FileXML &xml) { return std::string(xml.buffer, xml.position); }

// Parses TEXT and returns the first tag's title and properties.
struct ParsedTag {
  int result;
  std::string title;
  std::vector<std::pair<std::string, std::string>> properties;
};

ParsedTag parse_one(const std::string &text) {
  FileXML xml;
  xml.read_from_string(text.c_str());
  ParsedTag parsed;
  parsed.result = xml.read_tag();
  parsed.title = xml.tag.get_title();
  for (int i = 0; i < xml.tag.property_count; i++)
    parsed.properties.emplace_back(xml.tag.property_names[i], xml.tag.property_values[i]);
  return parsed;
}

TEST(FileXML, WritesTagsInTheProjectSyntax) {
  FileXML xml;
  xml.tag.set_title("ASSET");
  xml.tag.set_property("SRC", "/media/clip one.mov");
  xml.tag.set_property("CHANNELS", 2);
  xml.append_tag();
  xml.append_newline();
  xml.tag.set_title("/ASSET");
  xml.append_tag();
  xml.append_newline();
  EXPECT_EQ(written(xml), "<ASSET SRC=\"/media/clip one.mov\" CHANNELS=\"2\">\n</ASSET>\n");
  xml.tag.set_title(xml.tag.title);
  EXPECT_STREQ(xml.tag.get_title(), "/ASSET");
  // append_tag leaves the tag empty for the next one.
  EXPECT_EQ(xml.tag.property_count, 0);
  EXPECT_EQ(xml.tag.text_length, 0);
}

TEST(FileXML, NumberForms) {
  struct Case {
    const char *what;
    void (*set)(XMLTag &);
    const char *text;
  } cases[] = {
      {"int", [](XMLTag &t) { t.set_property("V", (int32_t)-42); }, "-42"},
      {"int64 beyond 32 bits", [](XMLTag &t) { t.set_property("V", (int64_t)3000000000LL); },
       "3000000000"},
      {"integral float", [](XMLTag &t) { t.set_property("V", 25.0f); }, "25"},
      {"integral double", [](XMLTag &t) { t.set_property("V", 25.0); }, "25"},
      {"fractional float", [](XMLTag &t) { t.set_property("V", 0.5f); }, "5.000000e-01"},
      {"fractional double", [](XMLTag &t) { t.set_property("V", 0.1); }, "1.0000000000000001e-01"},
      {"negative fraction", [](XMLTag &t) { t.set_property("V", -2.5); },
       "-2.5000000000000000e+00"},
      {"huge double", [](XMLTag &t) { t.set_property("V", 1e30); }, "1.0000000000000000e+30"},
      {"zero", [](XMLTag &t) { t.set_property("V", (int32_t)0); }, "0"},
      {"most negative int", [](XMLTag &t) { t.set_property("V", (int32_t)INT32_MIN); },
       "-2147483648"},
      {"most negative int64", [](XMLTag &t) { t.set_property("V", (int64_t)INT64_MIN); },
       "-9223372036854775808"},
      {"largest int64", [](XMLTag &t) { t.set_property("V", (int64_t)INT64_MAX); },
       "9223372036854775807"},
      {"negative integral double", [](XMLTag &t) { t.set_property("V", -86400.0); }, "-86400"},
      {"negative zero", [](XMLTag &t) { t.set_property("V", -0.0); }, "0"},
  };
  for (auto &c : cases) {
    XMLTag tag;
    c.set(tag);
    ASSERT_EQ(tag.property_count, 1) << c.what;
    EXPECT_STREQ(tag.property_values[0], c.text) << c.what;
  }
}

// Every kind of value survives a write and a read through the same buffer.
TEST(FileXML, TableOfPropertiesRoundTrips) {
  const double ntsc = 30000.0 / 1001.0;
  const std::string long_text(10000, 'x');
  const char *texts[] = {
      "",
      "plain",
      "with blank",
      "quote \" inside",
      "angle <brackets> inside",
      "two\nlines\n",
      "ampersand & alone",
      "looks like a reference &#060; and &#034;",
      "/home/u/Tom & Jerry <cut>.mov",
      long_text.c_str(),
  };
  FileXML xml;
  int i = 0;
  for (const char *text : texts) {
    xml.tag.set_title("T");
    xml.tag.set_property("TEXT", text);
    xml.tag.set_property("INDEX", i++);
    xml.tag.set_property("BIG", (int64_t)0x123456789LL);
    xml.tag.set_property("RATE", ntsc);
    xml.tag.set_property("GAIN", 0.75f);
    xml.append_tag();
    xml.append_newline();
  }
  xml.rewind();

  static char out[20000];
  i = 0;
  for (const char *text : texts) {
    ASSERT_EQ(xml.read_tag(), 0);
    ASSERT_TRUE(xml.tag.title_is("t"));
    strcpy(out, "default");
    xml.tag.get_property("TEXT", out, sizeof(out));
    EXPECT_EQ(std::string(out), text) << "value " << i;
    EXPECT_EQ(xml.tag.get_property("INDEX", (int32_t)-1), i);
    EXPECT_EQ(xml.tag.get_property("BIG", (int64_t)0), 0x123456789LL);
    EXPECT_EQ(xml.tag.get_property("RATE", 0.0), ntsc);
    EXPECT_EQ(xml.tag.get_property("GAIN", 0.0f), 0.75f);
    i++;
  }
  EXPECT_NE(xml.read_tag(), 0);
}

TEST(FileXML, EscapesOnlyWhatCannotStandInAValue) {
  struct Case {
    const char *value;
    const char *stored;
  } cases[] = {
      {"/media/a b/c.mov", "/media/a b/c.mov"},  // untouched: old files stay byte-identical
      {"a & b", "a &#038; b"},
      {"say \"hi\"", "say &#034;hi&#034;"},
      {"<x>", "&#060;x&#062;"},
      {"1\n2", "1&#010;2"},
      {"&#034;", "&#038;#034;"},
      {"", ""},
      {"\"<>\n&", "&#034;&#060;&#062;&#010;&#038;"},
      {"x&", "x&#038;"},
  };
  for (auto &c : cases) {
    XMLTag tag;
    tag.set_property("V", c.value);
    EXPECT_STREQ(tag.get_property("V"), c.stored) << c.value;
  }
  // Values of older files with a raw '&' read as they stand.
  FileXML old;
  old.read_from_string("<T V=\"Tom & Jerry &amp; &#99;\">");
  old.read_tag();
  char text[64];
  EXPECT_STREQ(old.tag.get_property("V", text), "Tom & Jerry &amp; &#99;");

  // The undecoded form is what the one-argument getter gives.
  XMLTag tag;
  tag.set_property("Q", "a\"b");
  EXPECT_STREQ(tag.get_property("Q"), "a&#034;b");
  char out[16] = "";
  EXPECT_STREQ(tag.get_property("Q", out), "a\"b");
}

TEST(FileXML, ReaderRules) {
  using Props = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char *input;
    int result;
    const char *title;
    Props properties;
  } cases[] = {
      {"<TAG A=1 B=\"x y\">", 0, "TAG", {{"A", "1"}, {"B", "x y"}}},
      {"<TAG word>", 0, "TAG", {{"word", ""}}},
      {"<A=1 B=2>", 0, "", {{"A", "1"}, {"B", "2"}}},
      {"<?xml version=\"1.0\"?>", 0, "?xml", {{"version", "1.0"}, {"?", ""}}},
      {"text before <  \n<TAG X=\"1\">", 0, "TAG", {{"X", "1"}}},
      // A newline does not end a title, so the first word runs into the next.
      {"<TAG\nX=\"1\">", 0, "", {{"TAG", "X=\"1\""}}},
      {"<TAG X=\"a>b\">", 0, "TAG", {{"X", "a"}}},
      {"<TAG X=\"unterminated", 0, "TAG", {{"X", "unterminated"}}},
      {"<TAG", 0, "TAG", {}},
      {"no tag at all", 1, "", {}},
      {"<", 1, "", {}},
      {"<>", 1, "", {}},
      // An unquoted value ends at a space, a newline or the close; a quoted
      // one only at its quote, a newline or the close.
      {"<T A=1\nB = =2 C=\"x y\nz\">", 0, "T", {{"A", "1"}, {"B", "2"}, {"C", "x y"}, {"z\"", ""}}},
      {"<<  T A=1>", 0, "T", {{"A", "1"}}},
  };
  for (auto &c : cases) {
    ParsedTag parsed = parse_one(c.input);
    EXPECT_EQ(parsed.result, c.result) << c.input;
    EXPECT_EQ(parsed.title, c.title) << c.input;
    EXPECT_EQ(parsed.properties, c.properties) << c.input;
  }
}

// A tag reuses the buffers of the tag before it: what it holds is its own,
// however long or short the texts before it were, and so is what it writes.
TEST(FileXML, TagAfterTagHoldsOnlyItsOwnTexts) {
  std::string long_value(5000, 'v');
  std::string input = "<FIRST NAME=\"" + long_value + "\" B=2 C=3>" + "<SECOND N=1>" +
                      "<THIRD NAME=\"" + long_value + long_value + "\" LONGER_NAME_THAN_BEFORE=x>";
  FileXML xml;
  xml.read_from_string(input.c_str());
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_EQ(xml.tag.property_count, 3);
  EXPECT_EQ(xml.tag.get_property("NAME"), long_value);
  ASSERT_EQ(xml.read_tag(), 0);
  ASSERT_EQ(xml.tag.property_count, 1);
  EXPECT_STREQ(xml.tag.property_names[0], "N");
  EXPECT_STREQ(xml.tag.property_values[0], "1");
  EXPECT_EQ(xml.tag.get_property("NAME"), nullptr);
  ASSERT_EQ(xml.read_tag(), 0);
  ASSERT_EQ(xml.tag.property_count, 2);
  EXPECT_EQ(xml.tag.get_property("NAME"), long_value + long_value);
  EXPECT_STREQ(xml.tag.property_names[1], "LONGER_NAME_THAN_BEFORE");

  // Written tags reuse the same buffers, the values escaped as ever.
  FileXML out;
  for (int round = 0; round < 3; round++) {
    out.tag.set_title("T");
    if (round == 1) {
      out.tag.set_property("A", "<\"&>");
    } else {
      out.tag.set_property("A", long_value.c_str());
      out.tag.set_property("B", round);
    }
    out.append_tag();
  }
  EXPECT_EQ(written(out), "<T A=\"" + long_value + "\" B=\"0\"><T A=\"&#060;&#034;&#038;&#062;\">" +
                              "<T A=\"" + long_value + "\" B=\"2\">");
}

// The texts of one tag stay where they are while the tag grows past its
// store: a property copied from an earlier one of the same tag, after many
// long ones, reads back whole, and so does everything before it.
TEST(FileXML, TextsOfATagStayPutWhileItGrows) {
  XMLTag tag;
  tag.set_property("FIRST", "<first>");
  const char *first = tag.get_property("FIRST");
  std::vector<std::string> values;
  for (int i = 0; i < 40; i++) {
    values.push_back(std::string(300 + i * 97, (char)('a' + i % 26)));
    tag.set_property(("P" + std::to_string(i)).c_str(), values.back().c_str());
  }
  EXPECT_EQ(tag.get_property("FIRST"), first);
  // The stored (escaped) value and a name of this tag, taken as the texts
  // of new properties.
  tag.set_property(tag.property_names[5], tag.property_values[0]);
  tag.set_property("LAST", tag.get_property("P39"));
  ASSERT_EQ(tag.property_count, 43);
  EXPECT_STREQ(tag.property_values[0], "&#060;first&#062;");
  for (int i = 0; i < 40; i++) EXPECT_EQ(tag.property_values[i + 1], values[i]) << i;
  EXPECT_STREQ(tag.property_names[41], "P4");
  EXPECT_STREQ(tag.property_values[41], "&#038;#060;first&#038;#062;");
  EXPECT_EQ(tag.property_values[42], values[39]);

  // After a reset the next tag starts over in the grown store.
  tag.reset_tag();
  tag.set_property("A", "1");
  ASSERT_EQ(tag.property_count, 1);
  EXPECT_STREQ(tag.get_property("A"), "1");
  EXPECT_EQ(tag.get_property("FIRST"), nullptr);
}

// Other delimiters read by the same rules.
TEST(FileXML, OtherDelimitersReadByTheSameRules) {
  FileXML xml('[', ']');
  xml.read_from_string("x [[ T A=1 B=\"p q]\"]<T2 C=3>[U D=4]");
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_STREQ(xml.tag.get_title(), "T");
  EXPECT_STREQ(xml.tag.get_property("A"), "1");
  EXPECT_STREQ(xml.tag.get_property("B"), "p q");
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_STREQ(xml.tag.get_title(), "U");
  EXPECT_STREQ(xml.tag.get_property("D"), "4");
}

// A tag of many properties is looked up through an index: it answers as a
// search in order would, the first of a name winning whatever its case,
// also for properties added after a look-up and after the tag is reset.
TEST(FileXML, ManyPropertiesAnswerAsASearchInOrder) {
  XMLTag tag;
  std::vector<std::pair<std::string, std::string>> added;
  auto add = [&](const std::string &name, const std::string &value) {
    tag.set_property(name.c_str(), value.c_str());
    added.emplace_back(name, value);
  };
  auto expected = [&](const std::string &name) -> const char * {
    for (auto &p : added)
      if (strcasecmp(p.first.c_str(), name.c_str()) == 0) return p.second.c_str();
    return nullptr;
  };
  auto check = [&](const std::vector<std::string> &names) {
    for (const std::string &name : names) {
      const char *want = expected(name);
      const char *got = tag.get_property(name.c_str());
      if (!want)
        EXPECT_EQ(got, nullptr) << name;
      else
        EXPECT_STREQ(got, want) << name;
    }
  };
  for (int round = 0; round < 2; round++) {
    added.clear();
    tag.reset_tag();
    for (int i = 0; i < 100; i++) add("P" + std::to_string(i), std::to_string(i + round));
    add("Dup", "first");
    add("MiXed", "m");
    check({"P0", "p99", "DUP", "dup", "mixed", "P100", "", "Q"});
    // Added after the index was made, and a second DUP that must not win.
    for (int i = 100; i < 300; i++) add("P" + std::to_string(i), std::to_string(-i));
    add("DUP", "second");
    add("", "empty name");
    check({"P100", "P299", "p150", "dup", "Dup", "", "P300", "MIXED"});
  }
  // Few properties again after many: the index of the tag before is gone.
  tag.reset_tag();
  added.clear();
  add("P1", "one");
  check({"P1", "P2", "P299"});
}

TEST(FileXML, GettersMatchIgnoringCaseAndTakeDefaults) {
  FileXML xml;
  xml.read_from_string(
      "<ASSET SRC=\"a.mov\" EMPTY=\"\" HALF=\"1.5\" BIG=\"8589934592\" F=\"abc\">");
  ASSERT_EQ(xml.read_tag(), 0);
  XMLTag &tag = xml.tag;
  EXPECT_TRUE(tag.title_is("asset"));
  EXPECT_STREQ(tag.get_property("src"), "a.mov");
  EXPECT_EQ(tag.get_property("MISSING"), nullptr);
  EXPECT_EQ(tag.get_property("MISSING", (int32_t)7), 7);
  EXPECT_EQ(tag.get_property("EMPTY", (int32_t)7), 7);
  EXPECT_EQ(tag.get_property("HALF", (int32_t)7), 1);
  EXPECT_EQ(tag.get_property("HALF", 0.0), 1.5);
  EXPECT_EQ(tag.get_property("BIG", (int64_t)0), 8589934592LL);
  EXPECT_EQ(tag.get_property("F", (int32_t)7), 0);
  char out[8] = "keep";
  tag.get_property("MISSING", out);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(tag.test_property("SRC", "A.MOV"), 1);
  EXPECT_EQ(tag.test_property("SRC", "b.mov"), 0);
  EXPECT_STREQ(tag.get_property_text(1), "EMPTY");
  EXPECT_STREQ(tag.get_property_text(99), "");
}

// Whole numbers read as strtol and strtoll read the decoded value, written
// plainly or not: signs, zeros, digits past what 64 bits hold, blanks,
// entities and trailing letters.
TEST(FileXML, WholeNumbersReadAsTheLibraryReadsThem) {
  const char *values[] = {"12",
                          "-0",
                          "0",
                          "007",
                          "-",
                          "+5",
                          " 7",
                          "5x",
                          "",
                          "123456789012345678",
                          "-123456789012345678",
                          "1234567890123456789",
                          "99999999999999999999",
                          "-9223372036854775808",
                          "4294967296",
                          "2147483648",
                          "-2147483649",
                          "&#045;3",
                          "1&#048;",
                          "1.5",
                          "0x10",
                          "123456789012345678901234567890123456789"};
  for (const char *value : values) {
    FileXML xml;
    std::string text = std::string("<T V=\"") + value + "\">";
    xml.read_from_string(text.c_str());
    ASSERT_EQ(xml.read_tag(), 0) << value;
    // What the reader would convert: the decoded value, cut to the tag's
    // number scratch.
    char decoded[XMLTAG_NUMBER_SIZE] = "";
    xml.tag.get_property("V", decoded, sizeof(decoded));
    int32_t expected32 = decoded[0] ? (int32_t)strtol(decoded, nullptr, 10) : -7;
    int64_t expected64 = decoded[0] ? strtoll(decoded, nullptr, 10) : -7;
    EXPECT_EQ(xml.tag.get_property("V", (int32_t)-7), expected32) << value;
    EXPECT_EQ(xml.tag.get_property("v", (int64_t)-7), expected64) << value;
    EXPECT_EQ(xml.tag.get_property("V", (long long)-7), expected64) << value;
    EXPECT_EQ(xml.tag.get_property("W", (int32_t)-7), -7) << value;
  }
}

// Titles match as strcasecmp matches them, whether they differ in case, in
// length or not at all.
TEST(FileXML, TitlesMatchIgnoringCase) {
  const struct {
    const char *title, *asked;
  } cases[] = {
      {"ASSET", "ASSET"},
      {"asset", "ASSET"},
      {"/Asset", "/ASSET"},
      {"ASSETS", "ASSET"},
      {"ASSET", "ASSETS"},
      {"", ""},
      {"", "A"},
      {"A", ""},
      {"AUDIO", "VIDEO"},
      {"VIDEO_OMIT", "video_omit"},
      // The first bytes that differ differ only in case, or are different
      // letters, after bytes that are the same.
      {"/AUdio", "/AUDIO"},
      {"FORMAt", "FORMAT"},
      {"FOLDER", "FORMAT"},
      {"AUDIO_OMIT", "AUDIO_Omit"},
      {"AUDIO_OMIT", "AUDIO_OMIX"},
      {"\xc9T\xc9", "\xe9t\xe9"},
      {"[A]", "{a}"},
  };
  for (const auto &c : cases) {
    XMLTag tag;
    tag.set_title(c.title);
    EXPECT_EQ(tag.title_is(c.asked), !strcasecmp(c.title, c.asked)) << c.title << " " << c.asked;
  }
}

// Values longer than the caller's buffer are cut at the buffer; the
// sanitizer build catches any byte written beyond it.
TEST(FileXML, BoundedGetterNeverWritesPastTheBuffer) {
  XMLTag tag;
  tag.set_property("LONG", std::string(5000, 'y').c_str());
  tag.set_property("NUM", std::string(100, '9').c_str());
  char *small = new char[16];
  tag.get_property("LONG", small, 16);
  EXPECT_EQ(std::string(small), std::string(15, 'y'));
  delete[] small;
  char array[2048];
  tag.get_property("LONG", array);
  EXPECT_EQ(strlen(array), 2047u);
  // The number getters go through the 32-byte scratch.
  EXPECT_EQ(tag.get_property("NUM", (int64_t)0), INT64_MAX);
}

// A tag longer than 4096 bytes keeps its close delimiter and reads back.
TEST(FileXML, LongTagRoundTrips) {
  FileXML xml;
  xml.tag.set_title("LONG");
  for (int i = 0; i < 400; i++) xml.tag.set_property(("P" + std::to_string(i)).c_str(), i);
  std::string value(6000, 'v');
  xml.tag.set_property("VALUE", value.c_str());
  xml.append_tag();
  xml.tag.set_title("NEXT");
  xml.append_tag();
  xml.rewind();
  ASSERT_GT(xml.length, 4096 * 2);
  std::string text(xml.buffer);
  EXPECT_EQ(text.substr(text.size() - 9), "v\"><NEXT>");

  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_TRUE(xml.tag.title_is("LONG"));
  ASSERT_EQ(xml.tag.property_count, 401);
  EXPECT_EQ(xml.tag.get_property("P399", (int32_t)-1), 399);
  EXPECT_EQ(std::string(xml.tag.get_property("VALUE")), value);
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_TRUE(xml.tag.title_is("NEXT"));
}

TEST(FileXML, PropertiesBeyondTheLimitAreDropped) {
  XMLTag tag;
  for (int i = 0; i < XMLTAG_MAX_PROPERTIES + 10; i++) tag.set_property("P", i);
  EXPECT_EQ(tag.property_count, XMLTAG_MAX_PROPERTIES);

  std::string input = "<MANY";
  for (int i = 0; i < XMLTAG_MAX_PROPERTIES + 10; i++) input += " P" + std::to_string(i) + "=1";
  input += "><AFTER>";
  FileXML xml;
  xml.read_from_string(input.c_str());
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_EQ(xml.tag.property_count, XMLTAG_MAX_PROPERTIES);
  // The reader still finds the next tag.
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_TRUE(xml.tag.title_is("AFTER"));
}

TEST(FileXML, OverlongTitleIsCut) {
  std::string input = "<" + std::string(3000, 'T') + " A=1>";
  ParsedTag parsed = parse_one(input);
  EXPECT_EQ(parsed.title, std::string(XMLTAG_TITLE_SIZE - 1, 'T'));
  ASSERT_EQ(parsed.properties.size(), 1u);
  EXPECT_EQ(parsed.properties[0].first, "A");
}

TEST(FileXML, ReadTextDecodesTheThreeEntities) {
  struct Case {
    const char *input;
    const char *text;
  } cases[] = {
      {"<F>\n\nMedia</F>", "Media"},
      {"<F>&lt;a&gt; &amp; b</F>", "<a> & b"},
      {"<F>&#034;kept&quot;</F>", "&#034;kept&quot;"},
      {"<F>line1\nline2\n</F>", "line1\nline2"},
      // every closing newline goes, also after an entity
      {"<F>x\n\n</F>", "x"},
      {"<F>&amp;\n</F>", "&"},
      {"<F>\n</F>", ""},
      {"<F>&amp;lt;</F>", "&lt;"},
      {"<F>&l</F>", "&l"},
      {"<F>tail without close", "tail without close"},
      // entities and bare ampersands next to each other and at the ends
      {"<F>&lt;&gt;&amp;&&amp</F>", "<>&&&amp"},
      {"<F>\n&gt;\nx&</F>", ">\nx&"},
      {"<F>&</F>", "&"},
      {"<F>\n\n\n</F>", ""},
      {"<F>a\n\nb &amp", "a\n\nb &amp"},
  };
  for (auto &c : cases) {
    FileXML xml;
    xml.read_from_string(c.input);
    ASSERT_EQ(xml.read_tag(), 0);
    EXPECT_STREQ(xml.read_text(), c.text) << c.input;
  }
  // One file's texts in turn, each shorter or longer than the one before,
  // hold only their own characters.
  {
    std::string long_text(700, 'L');
    std::string input =
        "<A>" + long_text + "</A><B>&amp;s</B><C></C><D>" + long_text + long_text + "</D><E>e</E>";
    const std::string texts[] = {long_text, "&s", "", long_text + long_text, "e"};
    FileXML xml;
    xml.read_from_string(input.c_str());
    for (const std::string &text : texts) {
      ASSERT_EQ(xml.read_tag(), 0);
      EXPECT_EQ(xml.read_text(), text) << xml.tag.get_title();
      ASSERT_EQ(xml.read_tag(), 0);
    }
  }
  FileXML xml;
  xml.encode_text("<a> & b");
  EXPECT_EQ(written(xml), "&lt;a&gt; &amp; b");
}

TEST(FileXML, ReadTextUntilKeepsNestedDataRaw) {
  const char *data = "<POINT X=\"1\">&lt;raw \"q\"</POINT>\n<KEY/>";
  std::string input = std::string("<KEYFRAME POSITION=\"5\">") + data + "</KEYFRAME><AFTER>";
  FileXML xml;
  xml.read_from_string(input.c_str());
  ASSERT_EQ(xml.read_tag(), 0);
  char out[4096];
  xml.read_text_until("/KEYFRAME", out, sizeof(out));
  EXPECT_STREQ(out, data);
  EXPECT_EQ(xml.buffer[xml.position], '<');
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_TRUE(xml.tag.title_is("/KEYFRAME"));

  // A small buffer is cut but the closing tag is still reached.
  xml.read_from_string(input.c_str());
  xml.read_tag();
  char small[8];
  xml.read_text_until("/KEYFRAME", small, sizeof(small));
  EXPECT_STREQ(small, "<POINT ");
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_TRUE(xml.tag.title_is("/KEYFRAME"));

  // An end text cut short by the end of the buffer counts as found.
  xml.read_from_string("<T>abc</KEY");
  xml.read_tag();
  xml.read_text_until("/KEYFRAME", out, sizeof(out));
  EXPECT_STREQ(out, "abc");
  // An empty end text stops at the first tag.
  xml.read_from_string("<T>abc<X>");
  xml.read_tag();
  xml.read_text_until("", out, sizeof(out));
  EXPECT_STREQ(out, "abc");
}

TEST(FileXML, RewindReadsWhatWasWritten) {
  FileXML xml;
  for (int i = 0; i < 100; i++) {
    xml.tag.set_title("ITEM");
    xml.tag.set_property("N", i);
    xml.append_tag();
    xml.append_text("text");
    xml.tag.set_title("/ITEM");
    xml.append_tag();
    xml.append_newline();
  }
  xml.rewind();
  EXPECT_EQ(xml.position, 0);
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(xml.read_tag(), 0);
    ASSERT_TRUE(xml.tag.title_is("ITEM"));
    EXPECT_EQ(xml.tag.get_property("N", (int32_t)-1), i);
    EXPECT_STREQ(xml.read_text(), "text");
    ASSERT_EQ(xml.read_tag(), 0);
    ASSERT_TRUE(xml.tag.title_is("/ITEM"));
  }
  EXPECT_NE(xml.read_tag(), 0);
}

TEST(FileXML, FilesPassXmllintAndReadBack) {
  VZ_REQUIRE_PROGRAM("xmllint");
  vztest::TempDir dir;
  std::string path = dir.file("table.xml");
  FileXML xml;
  xml.tag.set_title("TABLE");
  xml.append_tag();
  xml.append_newline();
  const char *values[] = {"plain", "q\"uote", "<angle>", "new\nline", "&#060;"};
  for (const char *v : values) {
    xml.tag.set_title("ROW");
    xml.tag.set_property("TEXT", v);
    xml.tag.set_property("RATE", 29.97);
    xml.tag.set_property("LENGTH", (int64_t)5000000000LL);
    xml.append_tag();
    xml.encode_text("a<b>&c");
    xml.tag.set_title("/ROW");
    xml.append_tag();
    xml.append_newline();
  }
  xml.tag.set_title("/TABLE");
  xml.append_tag();
  xml.append_newline();
  xml.terminate_string();
  ASSERT_EQ(xml.write_to_file(path.c_str()), 0);
  EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(path) + " 2>&1"), 0);

  std::string data;
  ASSERT_TRUE(vztest::read_file(path, data));
  EXPECT_EQ(data.substr(0, 30), "<?xml version=\"1.0\"?>\n<TABLE>\n");

  FileXML in;
  ASSERT_EQ(in.read_from_file(path.c_str()), 0);
  EXPECT_STREQ(in.filename, path.c_str());
  // Read again by the name it remembers.
  ASSERT_EQ(in.read_from_file(in.filename), 0);
  EXPECT_STREQ(in.filename, path.c_str());
  EXPECT_EQ(in.length, (long)data.size());
  ASSERT_EQ(in.read_tag(), 0);
  EXPECT_TRUE(in.tag.title_is("?xml"));
  ASSERT_EQ(in.read_tag(), 0);
  EXPECT_TRUE(in.tag.title_is("TABLE"));
  for (const char *v : values) {
    ASSERT_EQ(in.read_tag(), 0);
    char out[64] = "";
    EXPECT_STREQ(in.tag.get_property("TEXT", out), v);
    EXPECT_EQ(in.tag.get_property("RATE", 0.0), 29.97);
    EXPECT_STREQ(in.read_text(), "a<b>&c");
    in.read_tag();
  }
}

TEST(FileXML, FileErrorsAreReported) {
  vztest::TempDir dir;
  std::string missing = dir.file("missing.xml");
  FileXML xml;

  testing::internal::CaptureStdout();
  EXPECT_EQ(xml.read_from_file(missing.c_str(), 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  EXPECT_EQ(xml.read_from_file(missing.c_str(), 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "int FileXML::read_from_file(char*, int): Error while opening \"" + missing +
                "\" for reading. \nNo such file or directory\n");

  std::string unwritable = dir.file("no/such/dir.xml");
  testing::internal::CaptureStdout();
  EXPECT_EQ(xml.write_to_file(unwritable.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "int FileXML::write_to_file(char*): Error while opening \"" + unwritable +
                "\" for writing. \nNo such file or directory\n");

  if (access("/dev/full", W_OK) == 0) {
    xml.append_text("something");
    xml.terminate_string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(xml.write_to_file("/dev/full"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "int FileXML::write_to_file(char*): Error while writing to \"/dev/full\": No space "
              "left on device\n");
  }
}

TEST(FileXML, WriteToStreamLeavesItOpen) {
  vztest::TempDir dir;
  std::string path = dir.file("stream.xml");
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  FileXML xml;
  strcpy(xml.filename, "old");
  xml.tag.set_title("X");
  xml.append_tag();
  xml.terminate_string();
  EXPECT_EQ(xml.write_to_file(f), 0);
  EXPECT_STREQ(xml.filename, "");
  EXPECT_GE(fputs("tail", f), 0);  // still open
  fclose(f);
  std::string data;
  vztest::read_file(path, data);
  EXPECT_EQ(data, "<?xml version=\"1.0\"?>\n<X>tail");
}

// Plug-ins write keyframe data in place into a buffer of their own, which
// never grows; the sanitizer build catches any byte written beyond it.
TEST(FileXML, SharedBufferIsNeverOverrun) {
  const long size = 32;
  char *data = new char[size];
  memset(data, 'z', size);
  {
    FileXML xml;
    xml.set_shared_string(data, size);
    EXPECT_EQ(xml.shared, 1);
    xml.set_shared_string(nullptr, 0);  // a second call changes nothing
    EXPECT_EQ(xml.buffer, data);
    for (int i = 0; i < 10; i++) {
      xml.tag.set_title("KEYFRAME_DATA");
      xml.tag.set_property("VALUE", i);
      xml.append_tag();
    }
    xml.terminate_string();
    EXPECT_EQ(data[size - 1], 0);
    EXPECT_EQ(std::string(data), std::string("<KEYFRAME_DATA VALUE=\"0\"><KEYFR"));
  }
  // The FileXML did not free the caller's buffer.
  data[0] = 'a';
  delete[] data;

  // Reading a shared buffer in place.
  char text[] = "<PARAM GAIN=\"0.5\">";
  FileXML xml;
  xml.set_shared_string(text, strlen(text));
  ASSERT_EQ(xml.read_tag(), 0);
  EXPECT_EQ(xml.tag.get_property("GAIN", 0.0), 0.5);
}

}  // namespace

namespace {
std::vector<std::string> xml_reports;
void keep_xml_report(const char *text) { xml_reports.push_back(text); }
}  // namespace

// A folder (an empty name in a file dialog gives one), a pipe and a device
// are refused before they are opened, each with an error at once: a folder
// claims a size of its own, a pipe's opening waits for a writer, a device
// may never end.
TEST(FileXML, OnlyRegularFilesAreRead) {
  vztest::TempDir dir;
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  set_error_report(keep_xml_report);
  for (std::string path : {dir.path(), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    xml_reports.clear();
    FileXML in;
    EXPECT_EQ(in.read_from_file(path.c_str()), 1);
    ASSERT_EQ(xml_reports.size(), 1u);
    EXPECT_NE(xml_reports[0].find("Not a regular file"), std::string::npos) << xml_reports[0];
    // Asked to stay quiet, it still refuses.
    xml_reports.clear();
    EXPECT_EQ(in.read_from_file(path.c_str(), 1), 1);
    EXPECT_TRUE(xml_reports.empty());
  }
  set_error_report(nullptr);
}

// A file larger than any document is refused with an error before its size
// sizes a buffer, whatever it claims (sparse files here, holding nothing);
// one just within the limit is still read.
TEST(FileXML, AFileTooLargeToHoldIsAnError) {
  vztest::TempDir dir;
  set_error_report(keep_xml_report);
  const struct {
    long long size;
    int refused;
  } cases[] = {{FILEXML_MAX_FILE + 1, 1}, {64LL << 30, 1}, {FILEXML_MAX_FILE, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    std::string path = dir.file("big.xml");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "<EDL>", 5), 5);
    ASSERT_EQ(ftruncate(fd, c.size), 0);
    close(fd);
    xml_reports.clear();
    FileXML in;
    EXPECT_EQ(in.read_from_file(path.c_str()), c.refused);
    if (c.refused) {
      ASSERT_EQ(xml_reports.size(), 1u);
      EXPECT_NE(xml_reports[0].find("too large"), std::string::npos) << xml_reports[0];
    } else {
      EXPECT_TRUE(xml_reports.empty());
      EXPECT_EQ(in.length, c.size);
      EXPECT_EQ(in.read_tag(), 0);
      EXPECT_TRUE(in.tag.title_is("EDL"));
    }
  }
  set_error_report(nullptr);
}
