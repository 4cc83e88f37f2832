// The per-project view and selection state.
#include <gtest/gtest.h>

#include <string>

#include "base/gxhash.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "tests/support/testsupport.h"
#include "editor/model/localsessionfields.h"
#include "tests/editor/model/settings_fixture.h"

namespace {

// Writes SESSION at START and reads it into a fresh session with FLAGS.
void round_trip(LocalSession &session, double start, uint32_t flags, LocalSession &out) {
  // A failed ASSERT in here leaves only this helper; the calling test carries on and compares an
  // OUT that was not loaded.
  FileXML xml;
  session.save_xml(&xml, start);
  // save_xml() leaves the position at the end of its text, so go back to the start. The opening
  // tag must then be read before load_xml(), which picks up inside the element.
  xml.rewind();
  ASSERT_EQ(xml.read_tag(), 0);
  ASSERT_TRUE(xml.tag.title_is("LOCALSESSION"));
  out.load_xml(&xml, flags);
}

// A session with every field away from its constructor value.
void fill(LocalSession &s) {
  // The quotes, angle brackets, ampersand and line break in these strings are characters that XML
  // attributes must escape, so a round trip tests the escaping as well.
  strcpy(s.clip_title, "Clip \"one\" <a>");
  strcpy(s.clip_notes, "line 1\nline 2 & more");
  strcpy(s.folder, "My clips");
  s.loop_playback = 1;
  s.loop_start = 1.5;
  s.loop_end = 12.25;
  s.selectionstart = 3;
  s.selectionend = 7.125;
  s.inpoint = 2;
  s.outpoint = 9;
  s.preview_start = 0.5;
  s.preview_end = 20;
  s.track_start = 120;
  // Larger than 32 bits can hold, so a narrowing anywhere on the way through text would show.
  s.view_start = 5000000000LL;
  s.zoom_sample = 2048;
  s.zoomy = 32;
  s.zoom_track = 48;
  s.red = 0.25f;
  s.green = 0.5f;
  s.blue = 1;
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    // Slot 0 gets -1.5 and 10, slot 5 gets -6.5 and 15. A float holds these exactly, so the tests
    // can compare them with plain equality.
    s.automation_mins[i] = -1.5f - i;
    s.automation_maxs[i] = 10 + i;
  }
}

TEST(LocalSession, ConstructorValues) {
  LocalSession s(nullptr);
  EXPECT_STREQ(s.clip_title, "Program");
  EXPECT_STREQ(s.clip_notes, "Hello world");
  EXPECT_STREQ(s.folder, "Clips");
  EXPECT_EQ(s.inpoint, -1);
  EXPECT_EQ(s.outpoint, -1);
  EXPECT_EQ(s.zoom_sample, 16384);
  // One row for each automation group, in the order of the group constants, as minimum and
  // maximum. A new group needs a row here, or its row is zero-filled and compared as 0 to 0.
  const float ranges[AUTOGROUPTYPE_COUNT][2] = {{-80, 6},    {0, 100},    {0.001f, 4},
                                                {-100, 100}, {-100, 100}, {0, 255}};
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    EXPECT_EQ(s.automation_mins[i], ranges[i][0]) << i;
    EXPECT_EQ(s.automation_maxs[i], ranges[i][1]) << i;
  }
}

// With argument 0 the getters apply the in and out points when the selection is empty; with 1 they
// return the stored selection untouched. For the first case, selection 4 to 4 with in point 5
// gives 5 and 5, yet 4 and 4 with argument 1.
TEST(LocalSession, SelectionGivesWayToPoints) {
  struct Case {
    const char *what;
    double start, end, in, out;
    double start0, end0;
  } cases[] = {
      {"empty selection, in point", 4, 4, 5, -1, 5, 5},
      {"only an out point", 0, 0, -1, 8, 8, 8},
      {"both points", 1, 1, 2, 6, 2, 6},
      {"a real selection wins", 1, 3, 2, 6, 1, 3},
      {"no points", 4, 4.0005, -1, -1, 4, 4.0005},
  };
  for (auto &c : cases) {
    LocalSession s(nullptr);
    s.set_selectionstart(c.start);
    s.set_selectionend(c.end);
    s.set_inpoint(c.in);
    s.set_outpoint(c.out);
    EXPECT_EQ(s.get_selectionstart(0), c.start0) << c.what;
    EXPECT_EQ(s.get_selectionend(0), c.end0) << c.what;
    EXPECT_EQ(s.get_selectionstart(1), c.start) << c.what;
    EXPECT_EQ(s.get_selectionend(1), c.end) << c.what;
  }
  LocalSession s(nullptr);
  // Position 0 is a real in point. Only a negative value counts as unset, so validity cannot be
  // tested by comparing with zero.
  s.set_inpoint(0);
  EXPECT_EQ(s.inpoint_valid(), 1);
  s.unset_inpoint();
  EXPECT_EQ(s.inpoint_valid(), 0);
  EXPECT_EQ(s.outpoint_valid(), 0);
  // boundaries() raises a zoom of 0 to 1, the smallest value it lets through here.
  s.zoom_sample = 0;
  s.boundaries();
  EXPECT_EQ(s.zoom_sample, 1);
}

TEST(LocalSession, XmlRoundTripsEveryField) {
  LocalSession s(nullptr);
  fill(s);
  LocalSession back(nullptr);
  // Set beforehand to show that loading resets the clipboard length instead of leaving an old one
  // in place.
  back.clipboard_length = 3;
  round_trip(s, 0, LOAD_ALL, back);
  EXPECT_EQ(back.clipboard_length, 0);
  EXPECT_STREQ(back.clip_title, s.clip_title);
  EXPECT_STREQ(back.clip_notes, s.clip_notes);
  EXPECT_STREQ(back.folder, s.folder);
  EXPECT_EQ(back.loop_playback, 1);
  EXPECT_EQ(back.loop_start, 1.5);
  EXPECT_EQ(back.loop_end, 12.25);
  EXPECT_EQ(back.selectionstart, 3);
  EXPECT_EQ(back.selectionend, 7.125);
  EXPECT_EQ(back.inpoint, 2);
  EXPECT_EQ(back.outpoint, 9);
  EXPECT_EQ(back.preview_start, 0.5);
  EXPECT_EQ(back.preview_end, 20);
  EXPECT_EQ(back.track_start, 120);
  EXPECT_EQ(back.view_start, 5000000000LL);
  EXPECT_EQ(back.zoom_sample, 2048);
  EXPECT_EQ(back.zoomy, 32);
  EXPECT_EQ(back.zoom_track, 48);
  EXPECT_EQ(back.red, 0.25f);
  EXPECT_EQ(back.blue, 1);
  // Stops short of the 0-255 group, the last one, which is checked separately below.
  for (int i = 0; i < AUTOGROUPTYPE_INT255; i++) {
    EXPECT_EQ(back.automation_mins[i], s.automation_mins[i]) << i;
    EXPECT_EQ(back.automation_maxs[i], s.automation_maxs[i]) << i;
  }
  // The 0-255 group has a fixed range: neither written nor read.
  EXPECT_EQ(back.automation_mins[AUTOGROUPTYPE_INT255], 0);
  // fill() had put 15 here; the loaded session still has the constructor's 255.
  EXPECT_EQ(back.automation_maxs[AUTOGROUPTYPE_INT255], 255);
}

TEST(LocalSession, WrittenFormPassesXmllint) {
  LocalSession s(nullptr);
  fill(s);
  FileXML xml;
  s.save_xml(&xml, 0);
  // The length comes from the write position, so the buffer needs no terminator yet. Writing it to
  // a file further down does call terminate_string() first.
  std::string text(xml.buffer, xml.position);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the text begins with this prefix.
  EXPECT_EQ(text.rfind("<LOCALSESSION IN_POINT=\"2\" LOOP_PLAYBACK=\"1\" "
                       "LOOP_START=\"1.5000000000000000e+00\" LOOP_END=",
                       0),
            0u);
  // These 18 characters begin with the bracket that ends the opening tag, which proves the element
  // has no content: everything is an attribute.
  EXPECT_EQ(text.substr(text.size() - 18), "></LOCALSESSION>\n\n");
  EXPECT_EQ(text.find("INT255"), std::string::npos);
  VZ_REQUIRE_PROGRAM("xmllint");
  vztest::TempDir dir;
  xml.terminate_string();
  ASSERT_EQ(xml.write_to_file(dir.file("s.xml").c_str()), 0);
  // An exit status of 0 means the parser accepted the text, including the escaped title and notes.
  EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(dir.file("s.xml"))), 0);
}

// A clipboard copy carries times relative to its start.
TEST(LocalSession, TimesAreRelativeToTheStart) {
  LocalSession s(nullptr);
  s.inpoint = 12;
  s.selectionstart = 11;
  s.selectionend = 15;
  s.preview_start = 4;
  s.preview_end = 14;
  LocalSession back(nullptr);
  // With start 10, the in point 12 is written as 2 and the selection 11 to 15 as 1 to 5. The unset
  // out point becomes -1 - 10 = -11, still negative and therefore still unset. The preview start
  // would be 4 - 10 = -6 and is held at 0.
  round_trip(s, 10, LOAD_ALL, back);
  EXPECT_EQ(back.inpoint, 2);
  EXPECT_EQ(back.outpoint, -11);  // unset stays unset
  EXPECT_EQ(back.outpoint_valid(), 0);
  EXPECT_EQ(back.selectionstart, 1);
  EXPECT_EQ(back.selectionend, 5);
  EXPECT_EQ(back.preview_start, 0);  // negative is written as 0
  EXPECT_EQ(back.preview_end, 4);
}

TEST(LocalSession, LoadFlagsChooseWhatIsRead) {
  LocalSession s(nullptr);
  fill(s);
  // The selection is read when either labels or the session are asked for, the points only with
  // labels, and the zoom and title only with the session.
  struct Case {
    const char *what;
    uint32_t flags;
    bool points, selection, session;
  } cases[] = {
      {"labels only", LOAD_LABELS, true, true, false},
      {"session only", LOAD_SESSION, false, true, true},
      {"edits only", LOAD_EDITS, false, false, false},
  };
  for (auto &c : cases) {
    // A new session for each case, so whatever the flags leave out still shows its constructor
    // value: -1, 0, 16384 or the title "Program".
    LocalSession back(nullptr);
    round_trip(s, 0, c.flags, back);
    EXPECT_EQ(back.inpoint, c.points ? 2 : -1) << c.what;
    EXPECT_EQ(back.selectionend, c.selection ? 7.125 : 0) << c.what;
    EXPECT_EQ(back.zoom_sample, c.session ? 2048 : 16384) << c.what;
    EXPECT_STREQ(back.clip_title, c.session ? s.clip_title : "Program") << c.what;
  }
}

TEST(LocalSession, DefaultsRoundTrip) {
  LocalSession s(nullptr);
  fill(s);
  GX_Hash defaults;
  s.save_defaults(&defaults);
  LocalSession back(nullptr);
  back.load_defaults(&defaults);
  EXPECT_EQ(back.loop_playback, 1);
  EXPECT_EQ(back.loop_end, 12.25);
  EXPECT_EQ(back.selectionend, 7.125);
  EXPECT_EQ(back.zoom_sample, 2048);
  EXPECT_EQ(back.zoomy, 32);
  EXPECT_EQ(back.zoom_track, 48);
  EXPECT_EQ(back.green, 0.5f);
  EXPECT_EQ(back.automation_maxs[AUTOGROUPTYPE_Y], s.automation_maxs[AUTOGROUPTYPE_Y]);
  // Saved, but the scroll positions are not taken back; the points are not kept.
  EXPECT_EQ(back.track_start, 0);
  // The saved value was 5000000000, so 0 shows that loading passes it by.
  EXPECT_EQ(back.view_start, 0);
  EXPECT_EQ(back.inpoint, -1);
  EXPECT_EQ(defaults.get("TRACK_START", (long long)0), 120);
  // The fallback given to get() is also the expected result, which proves that the key was never
  // written.
  EXPECT_EQ(defaults.get("AUTOGROUPTYPE_INT255_MIN", (float)-7), -7);

  // Missing keys: the zoom defaults and the current selection.
  GX_Hash empty;
  LocalSession fresh(nullptr);
  fresh.selectionstart = 5;
  // Zoom keys that are absent fall back to fixed numbers, whereas an absent selection key leaves
  // the 5 set above.
  fresh.load_defaults(&empty);
  EXPECT_EQ(fresh.zoomy, 64);
  EXPECT_EQ(fresh.zoom_track, 64);
  EXPECT_EQ(fresh.zoom_sample, 16384);
  EXPECT_EQ(fresh.selectionstart, 5);
}

TEST(LocalSession, CopiesAndSynchronizes) {
  LocalSession s(nullptr);
  fill(s);
  s.clipboard_length = 9;
  LocalSession copy(nullptr);
  // A full copy takes even the fixed 0-255 range, here -6.5 as set by fill(), but not the
  // clipboard length of 9.
  copy.copy_from(&s);
  EXPECT_STREQ(copy.clip_notes, s.clip_notes);
  EXPECT_EQ(copy.view_start, s.view_start);
  EXPECT_EQ(copy.automation_mins[AUTOGROUPTYPE_INT255], s.automation_mins[AUTOGROUPTYPE_INT255]);
  EXPECT_EQ(copy.clipboard_length, 0);

  LocalSession sync(nullptr);
  // Synchronizing is narrower than copying: loop, preview and color values come across, while the
  // selection and the clip title stay the session's own.
  sync.synchronize_params(&s);
  EXPECT_EQ(sync.loop_end, 12.25);
  EXPECT_EQ(sync.preview_end, 20);
  EXPECT_EQ(sync.blue, 1);
  EXPECT_EQ(sync.selectionend, 0);
  EXPECT_STREQ(sync.clip_title, "Program");
}

// Every key of the view state's field list, in the defaults file and the
// LOCALSESSION element, and every field in a copy.
struct LocalSessionFields {
  using Object = LocalSession;
  static LocalSession *fresh() { return new LocalSession(nullptr); }
  static void destroy(LocalSession *s) { delete s; }
  template <class V>
  static void walk(LocalSession *s, V &v) {
    // The visitor sees the fields through the shared field list, so a field added to that list is
    // covered by the tests below without a change here.
    localsession_fields(s, v);
  }
  static void normalize(LocalSession *) {}
  static std::string prefix() { return ""; }
  static void save_defaults(LocalSession *s, GX_Hash *d) { s->save_defaults(d); }
  static void load_defaults(LocalSession *s, GX_Hash *d) { s->load_defaults(d); }
  // A session is a single element, which is why the index argument is ignored here and in the two
  // functions that follow.
  static std::vector<std::string> titles(LocalSession *, int) { return {"LOCALSESSION"}; }
  // Start 0 keeps times as they are; any other start would shift them and the values read back
  // would differ.
  static void save_element(LocalSession *s, int, FileXML &xml) { s->save_xml(&xml, 0); }
  static void load_element(LocalSession *s, int, FileXML &xml) {
    // As in round_trip(), the opening tag has to be consumed before load_xml().
    ASSERT_EQ(xml.read_tag(), 0);
    s->load_xml(&xml, LOAD_ALL);
  }
  static void copy(LocalSession *to, LocalSession *from) { to->copy_from(from); }
};

TEST(LocalSessionFields, EveryKeyRoundTripsThroughTheDefaultsFile) {
  vztest::expect_defaults_round_trip_every_key<LocalSessionFields>();
}

TEST(LocalSessionFields, EveryAttributeRoundTripsThroughItsElement) {
  vztest::expect_xml_round_trip_every_attribute<LocalSessionFields>();
}

TEST(LocalSessionFields, CopiesTakeEveryField) {
  vztest::expect_copy_takes_every_field<LocalSessionFields>();
}

}  // namespace
