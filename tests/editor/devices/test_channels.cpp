// Channels and their files: the frequency plans, the channel file's text
// and what a hand-edited or damaged file does, the picture settings, the
// video device's own channel copy, and the picker's stepping.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/channeledit.h"
#include "editor/devices/channelpicker.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/filexml.h"
#include "editor/preferences/prefschannelpicker.h"
#include "editor/preferences/vdeviceprefs.h"
#include "tests/editor/devices/channel_fixture.h"

namespace {

using chantest::ChannelHome;
using chantest::reports;

// ---- Frequency plans ----

struct PlanCase {
  // This number indexes chanlists directly and is what a channel's freqtable field holds.
  int table;
  // Two separate spellings are pinned for each plan: freqtable_text must return this one, while
  // chanlists[table].name must equal list_name.
  const char *text;
  const char *list_name;
  // The exact number of entries, so valid entries run from 0 to count - 1.
  int count;
  // Spot checks: a channel name and its carrier in kHz.
  std::vector<std::pair<const char *, int>> carriers;
  // The name at entry count - 1. It ties the count to the end of the list: the 133 entries of
  // NTSC_CABLE end at T14, not at 125.
  const char *last_name;
};

// Carriers are looked up by name because neither position nor frequency identifies a channel. In
// NTSC_CABLE, channel 95 at 91250 lies below channel 14 at 121250, and in PAL_ITALY channels 9 and
// 10 share 210250.
const PlanCase plan_cases[] = {
    {NTSC_BCAST,
     "NTSC_BCAST",
     "ntsc-bcast",
     82,
     {{"2", 55250},
      {"4", 67250},
      {"5", 77250},
      {"6", 83250},
      {"7", 175250},
      {"13", 211250},
      {"14", 471250},
      {"83", 885250}},
     "83"},
    {NTSC_CABLE,
     "NTSC_CABLE",
     "ntsc-cable",
     133,
     {{"1", 73250},
      {"2", 55250},
      {"14", 121250},
      {"23", 217250},
      {"95", 91250},
      {"100", 649250},
      {"125", 799250},
      {"T7", 8250},
      {"T14", 50250}},
     "T14"},
    {NTSC_HRC,
     "NTSC_HRC",
     "ntsc-cable-hrc",
     133,
     {{"1", 72000},
      {"2", 54000},
      {"5", 78000},
      {"7", 174000},
      {"94", 642000},
      {"T7", 7000}},
     "T14"},
    {NTSC_BCAST_JP,
     "NTSC_BCAST_JP",
     "ntsc-bcast-jp",
     62,
     {{"1", 91250}, {"4", 171250}, {"8", 193250}, {"13", 471250}},
     "62"},
    {NTSC_CABLE_JP,
     "NTSC_CABLE_JP",
     "ntsc-cable-jp",
     51,
     {{"13", 109250},
      {"22", 165250},
      {"23", 223250},
      {"24", 231250},
      {"28", 253250}},
     "63"},
    {PAL_EUROPE,
     "PAL_EUROPE",
     "pal-europe",
     104,
     {{"E2", 48250},
      {"S01", 69250},
      {"S03", 83250},
      {"E5", 175250},
      {"E12", 224250},
      {"SE1", 105250},
      {"SE11", 231250},
      {"S21", 303250},
      {"S41", 463250},
      {"21", 471250},
      {"69", 855250}},
     "69"},
    {PAL_E_EUROPE,
     "PAL_E_EUROPE",
     "pal-europe-east",
     99,
     {{"R1", 49750},
      {"R2", 59250},
      {"R5", 93250},
      {"R6", 175250},
      {"SR1", 111250},
      {"SR11", 231250},
      {"S21", 303250},
      {"21", 471250}},
     "69"},
    {PAL_ITALY,
     "PAL_ITALY",
     "pal-italy",
     11,
     {{"2", 53750},
      {"5", 175250},
      {"7", 192250},
      {"8", 201250},
      {"9", 210250},
      {"10", 210250},
      {"12", 224250}},
     "12"},
    {PAL_NEWZEALAND,
     "PAL_NEWZEALAND",
     "pal-newzealand",
     11,
     {{"1", 45250},
      {"5", 182250},
      {"5A", 138250},
      {"6", 189250},
      {"10", 217250}},
     "10"},
    {PAL_AUSTRALIA,
     "PAL_AUSTRALIA",
     "pal-australia",
     51,
     {{"0", 46250},
      {"5", 102250},
      {"9", 196250},
      {"11", 216250},
      {"28", 527250},
      {"39", 604250},
      {"69", 814250}},
     "69"},
    {PAL_IRELAND,
     "PAL_IRELAND",
     "pal-ireland",
     58,
     {{"0", 45750}, {"2", 61750}, {"3", 175250}, {"21", 471250}},
     "69"},
};

TEST(ChannelTables, EveryPlanHasItsChannelsAndCarriers) {
  for (const PlanCase &c : plan_cases) {
    SCOPED_TRACE(c.text);
    // This has to be an ASSERT: the code below dereferences entries up to c.count - 1, and a
    // shorter table would hand it null.
    ASSERT_EQ(chanlist_count(c.table), c.count);
    EXPECT_STREQ(chanlists[c.table].name, c.list_name);
    EXPECT_STREQ(freqtable_text(c.table), c.text);
    EXPECT_STREQ(chanlist_entry(c.table, c.count - 1)->name, c.last_name);
    for (auto &[name, freq] : c.carriers) {
      // The value -1 means not found. The loop condition tests it too, so the search stops at the
      // first match.
      int found = -1;
      for (int i = 0; i < c.count && found < 0; i++)
        if (!strcmp(chanlist_entry(c.table, i)->name, name)) found = i;
      // Stops before a failed search passes entry -1 to chanlist_entry, which returns null for it.
      ASSERT_GE(found, 0) << name;
      EXPECT_EQ(chanlist_entry(c.table, found)->freq, freq) << name;
    }
    // Names are unique within a plan.
    for (int i = 0; i < c.count; i++)
      for (int j = i + 1; j < c.count; j++)
        EXPECT_STRNE(chanlist_entry(c.table, i)->name,
                     chanlist_entry(c.table, j)->name);
  }
}

TEST(ChannelTables, MenuOrderNormsAndOutOfRangeLookups) {
  // Position i of the menu shows table order[i], so position 5 shows table 9 and position 9 shows
  // table 10. The menu can be rearranged this way without renumbering the tables, whose numbers
  // are stored in channel files.
  const int order[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 10, 8};
  // The bound comes from the tables, not from the array above, so adding a table needs another
  // number in order, or order[i] reads past its end.
  for (int i = 0; i < CHANLIST_TOTAL; i++)
    EXPECT_EQ(freqtable_menu_order[i], order[i]) << i;
  EXPECT_STREQ(norm_text(NTSC), "NTSC");
  EXPECT_STREQ(norm_text(PAL), "PAL");
  EXPECT_STREQ(norm_text(SECAM), "SECAM");
  // Numbers a hand-edited file may hold find nothing rather than reading
  // past the tables.
  struct {
    // The pairs sit just outside each edge: table -1 and 11, entry -1, and an entry equal to the
    // count, as 82 is for 82 channels numbered 0 to 81. The value 1 << 30 catches a lookup that
    // does arithmetic on the table number before checking it.
    int table, entry;
  } outside[] = {{-1, 0}, {11, 0}, {0, -1}, {0, 82}, {7, 11}, {1 << 30, 0}};
  for (auto &o : outside)
    EXPECT_EQ(chanlist_entry(o.table, o.entry), nullptr)
        << o.table << " " << o.entry;
  EXPECT_EQ(chanlist_count(11), 0);
  EXPECT_EQ(norm_text(3), nullptr);
  EXPECT_EQ(freqtable_text(-1), nullptr);
  // Unlike freqtable_text, which gives null for an unknown table, this lookup gives an empty
  // string.
  EXPECT_STREQ(ChannelEditThread::value_to_freqtable(12), "");
  Channel past;
  past.freqtable = PAL_ITALY;
  // Entry 40 is past the 11 channels of PAL_ITALY, so the picker falls back to a name from the
  // same plan. Table 99 has no plan to fall back on, and the result is an empty string. Neither
  // case returns null.
  past.entry = 40;
  EXPECT_STREQ(ChannelPicker::get_source_name(&past), "2");
  past.freqtable = 99;
  EXPECT_STREQ(ChannelPicker::get_source_name(&past), "");
}

// ---- Channel files ----

using ChannelFile = ChannelHome;

// One channel leaves most fields at their reset values and the other changes nearly all of them,
// so both the written defaults and the restored values are covered.
TEST_F(ChannelFile, RoundTripKeepsSettingsTitlesAndPropertyOrder) {
  ChannelDB db;
  Channel *e12 = new Channel;
  snprintf(e12->title, sizeof(e12->title), "E12");
  e12->entry = 13;
  e12->freqtable = PAL_EUROPE;
  e12->norm = PAL;
  // The list holds the pointer it is given, not a copy, which is why odd can still be read for the
  // comparison after the save.
  db.append(e12);
  Channel *odd = new Channel;
  // The title holds the characters that would otherwise read as markup. The file text is checked
  // for the escaped angle brackets and ampersand, and the comparison after loading covers the
  // quotes as well.
  snprintf(odd->title, sizeof(odd->title), "News <&> \"Sport\" & more");
  odd->entry = 3;
  odd->fine_tune = -42;
  odd->input = 2;
  odd->device_index = 5;
  odd->tuner = 6;
  odd->audio_pid = 700;
  odd->video_pid = 800;
  // These flags are set only to show, after loading, that saving left them out.
  odd->use_freq = odd->has_scanning = 1;
  db.append(odd);
  ASSERT_EQ(db.save("channels_v4l"), 0);

  std::string text = read("channels_v4l");
  // The element is matched as one string, so the order of the properties is fixed as well as their
  // values. Properties left at their defaults are written too: e12 never sets its identifiers, yet
  // 20 and 17 appear.
  EXPECT_NE(text.find("<CHANNEL ENTRY=\"13\" FREQTABLE=\"5\" FINE_TUNE=\"0\" "
                      "INPUT=\"0\" NORM=\"1\" DEVICE_INDEX=\"0\" TUNER=\"0\" "
                      "AUDIO_PID=\"20\" VIDEO_PID=\"17\">E12</CHANNEL>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("News &lt;&amp;&gt;"), std::string::npos) << text;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);

  ChannelDB back;
  // A second list is used so that nothing held by the first can pass for loaded data.
  ASSERT_EQ(back.load("channels_v4l"), 0);
  ASSERT_EQ(back.size(), 2);
  EXPECT_STREQ(back.get(0)->title, "E12");
  EXPECT_EQ(back.get(0)->entry, 13);
  EXPECT_EQ(back.get(0)->norm, PAL);
  Channel *b = back.get(1);
  EXPECT_STREQ(b->title, odd->title);
  EXPECT_EQ(b->fine_tune, -42);
  EXPECT_EQ(b->input, 2);
  EXPECT_EQ(b->device_index, 5);
  EXPECT_EQ(b->tuner, 6);
  EXPECT_EQ(b->audio_pid, 700);
  EXPECT_EQ(b->video_pid, 800);
  // Usage is the driver's, never the file's.
  EXPECT_EQ(b->use_freq + b->has_scanning, 0);
  // A successful save and load must add no message.
  EXPECT_TRUE(reports().empty());
}

// Property values need no quotes when read. A last element that is cut off costs only itself and
// the load still returns 0, whereas a bad value, tested further down, rejects the whole file.
TEST_F(ChannelFile, MissingPropertiesEmptyListsAndUnfinishedElements) {
  // Absent properties keep the reset values: DVB identifiers 20 and 17.
  write("channels_dvb",
        "<?xml version=\"1.0\"?>\n"
        "<CHANNEL ENTRY=4 FREQTABLE=1>Four</CHANNEL>\n"
        "<CHANNEL ENTRY=5>Cut");
  ChannelDB db;
  ASSERT_EQ(db.load("channels_dvb"), 0);
  ASSERT_EQ(db.size(), 1) << "the element without its end is not added";
  EXPECT_EQ(db.get(0)->audio_pid, 20);
  EXPECT_EQ(db.get(0)->video_pid, 17);
  EXPECT_EQ(db.get(0)->freqtable, 1);

  // Saving an empty list leaves the file, so the channels come back.
  std::string before = read("channels_dvb");
  ChannelDB empty;
  // The result is 0 although nothing was written, so a caller cannot learn from it that the file
  // still holds the old channels.
  EXPECT_EQ(empty.save("channels_dvb"), 0);
  EXPECT_EQ(read("channels_dvb"), before);

  // Missing and empty files are quiet empty lists.
  EXPECT_EQ(db.load("channels_none"), 0);
  EXPECT_EQ(db.size(), 0);
  write("channels_v4l", "");
  EXPECT_EQ(db.load("channels_v4l"), 0);
  EXPECT_EQ(db.size(), 0);
  EXPECT_TRUE(reports().empty());

  // copy_from gives settings only.
  Channel *flagged = new Channel;
  flagged->use_freq = flagged->use_input = 1;
  flagged->entry = 9;
  // The last load left db empty, so this channel becomes entry 0 and the only one copied.
  db.append(flagged);
  ChannelDB copy;
  copy.copy_from(&db);
  ASSERT_EQ(copy.size(), 1);
  EXPECT_EQ(copy.get(0)->entry, 9);
  EXPECT_EQ(copy.get(0)->use_freq + copy.get(0)->use_input, 0);
}

// A value out of range is never clamped or skipped. One bad property fails the load, empties the
// list and gives exactly one message that names the channel and the property or value.
TEST_F(ChannelFile, BrokenFilesAreReportedAndLoadNothing) {
  // A good channel stands on each side of the bad one, which makes the bad one channel 2, counted
  // from 1. It also shows that neither the channel before it nor the one after it is kept.
  const std::string good = "<CHANNEL ENTRY=1 FREQTABLE=0>Fine</CHANNEL>\n";
  struct {
    const char *what;
    std::string channel;
    // A piece of text the message must contain. A value that parses but is out of range is quoted
    // with its number, while one that does not parse as an int is reported by its property name.
    // Parsing must use up the whole value, so 12x is refused rather than read as 12.
    const char *reason;
  } cases[] = {
      {"table past the last", "<CHANNEL FREQTABLE=11>X</CHANNEL>",
       "frequency table 11"},
      {"negative table", "<CHANNEL FREQTABLE=-1>X</CHANNEL>",
       "frequency table -1"},
      {"entry past its table", "<CHANNEL ENTRY=82 FREQTABLE=0>X</CHANNEL>",
       "entry 82"},
      {"entry of a short table", "<CHANNEL ENTRY=11 FREQTABLE=7>X</CHANNEL>",
       "entry 11"},
      {"negative entry", "<CHANNEL ENTRY=-3>X</CHANNEL>", "entry -3"},
      {"norm past SECAM", "<CHANNEL NORM=3>X</CHANNEL>", "norm 3"},
      {"negative input", "<CHANNEL INPUT=-1>X</CHANNEL>", "input -1"},
      {"not a number", "<CHANNEL ENTRY=abc>X</CHANNEL>", "ENTRY"},
      {"trailing letters", "<CHANNEL TUNER=12x>X</CHANNEL>", "TUNER"},
      {"too large for an int", "<CHANNEL AUDIO_PID=99999999999999>X</CHANNEL>",
       "AUDIO_PID"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Messages pile up across loads, and the check below expects exactly one for each case.
    reports().clear();
    write("channels_v4l",
          "<?xml version=\"1.0\"?>\n" + good + c.channel + "\n" + good);
    ChannelDB db;
    // A channel already in the list shows that a failed load clears the old contents too, rather
    // than leaving them in place.
    Channel *stale = new Channel;
    db.append(stale);
    EXPECT_EQ(db.load("channels_v4l"), 1);
    EXPECT_EQ(db.size(), 0) << "a broken file loads nothing";
    // ASSERT, because the next checks index the first message.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find("channel 2"), std::string::npos)
        << reports()[0];
    EXPECT_NE(reports()[0].find(c.reason), std::string::npos) << reports()[0];
  }
}

TEST_F(ChannelFile, OversizedFilesAndTitlesAreBounded) {
  // A file far larger than any channel list is refused before it is read.
  {
    std::ofstream out(razoz("channels_buz"), std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n";
    std::string pad(1 << 16, ' ');
    // Each pad is 65536 bytes. The shift gives the whole pads within the limit and the extra one
    // passes it whatever the remainder: a limit of 100000 would give 1 + 1 pads, or 131072 bytes.
    for (int i = 0; i < (CHANNELDB_MAX_FILE >> 16) + 1; i++) out << pad;
  }
  ChannelDB db;
  EXPECT_EQ(db.load("channels_buz"), 1);
  EXPECT_EQ(db.size(), 0);
  ASSERT_EQ(reports().size(), 1u);
  // The wording tells a refusal by size from a parsing error, which would also return 1.
  EXPECT_NE(reports()[0].find("too large"), std::string::npos);

  // A title longer than the field is cut to it.
  std::string title(5000, 'T');
  // The text has no XML declaration and the element no properties, and both are accepted.
  write("channels_v4l", "<CHANNEL>" + title + "</CHANNEL>\n");
  ASSERT_EQ(db.load("channels_v4l"), 0);
  ASSERT_EQ(db.size(), 1);
  // One byte of the field is kept for the terminating zero.
  EXPECT_EQ(strlen(db.get(0)->title), (size_t)CHANNEL_TEXT_SIZE - 1);

  // More channels than any list holds is a broken file, found while
  // reading rather than after sizing anything by it.
  std::string many;
  // The <= makes one channel more than the limit, the smallest list that must fail.
  for (int i = 0; i <= CHANNELDB_MAX_CHANNELS; i++)
    many += "<CHANNEL>c</CHANNEL>\n";
  reports().clear();
  // Text in memory gets the same treatment as a file. The channel left from the long title is
  // cleared along with those read before the limit was hit, and the reader stops with one message
  // instead of one for each extra channel.
  EXPECT_EQ(db.load_text(many.c_str(), (int64_t)many.size(), "test"), 1);
  EXPECT_EQ(db.size(), 0);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(ChannelFile, DriversPickTheirFiles) {
  struct {
    int driver;
    // Null marks a driver that has no channel file. The number 42 matches no driver in this table
    // and must behave the same way.
    const char *file;
  } cases[] = {{CAPTURE_V4L, "channels_v4l"},
               {CAPTURE_V4L2, "channels_v4l2"},
               {CAPTURE_V4L2JPEG, "channels_v4l2jpeg"},
               {CAPTURE_BUZ, "channels_buz"},
               {CAPTURE_DVB, "channels_dvb"},
               {CAPTURE_SCREEN, nullptr},
               {CAPTURE_LML, nullptr},
               {CAPTURE_DV1394, nullptr},
               {CAPTURE_IEC61883, nullptr},
               {42, nullptr}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.driver);
    VideoInConfig config;
    config.driver = c.driver;
    const char *name = VideoDevice::channeldb_name(&config);
    if (!c.file) {
      EXPECT_EQ(name, nullptr);
      ChannelDB db;
      db.append(new Channel);
      // Without a file the load still succeeds and still empties the list, so the channels of one
      // driver are not left behind when another is chosen.
      EXPECT_EQ(VideoDevice::load_channeldb(&db, &config), 0);
      EXPECT_EQ(db.size(), 0);
      continue;
    }
    ASSERT_STREQ(name, c.file);
    ChannelDB db;
    Channel *channel = new Channel;
    // The file's own name serves as the title, so a load that went to another driver's file would
    // show a different one.
    snprintf(channel->title, sizeof(channel->title), "%s", c.file);
    db.append(channel);
    ASSERT_EQ(VideoDevice::save_channeldb(&db, &config), 0);
    ChannelDB back;
    ASSERT_EQ(VideoDevice::load_channeldb(&back, &config), 0);
    ASSERT_EQ(back.size(), 1);
    EXPECT_STREQ(back.get(0)->title, c.file);
  }
}

TEST(ChannelRecord, ScanDefaultsCopiesAndListEdits) {
  // With no path given, the table is used purely in memory here.
  GX_Hash defaults;
  Channel scan;
  scan.freqtable = 3;
  scan.norm = 2;
  scan.input = 1;
  Channel kept;
  kept.freqtable = 7;
  // The table is still empty, so load_defaults must leave the 7 alone. The same call after scan
  // has saved overwrites it with 3.
  kept.load_defaults(&defaults);
  EXPECT_EQ(kept.freqtable, 7) << "a missing key keeps the value";
  scan.save_defaults(&defaults);
  kept.load_defaults(&defaults);
  EXPECT_EQ(kept.freqtable, 3);
  EXPECT_EQ(kept.norm, 2);
  EXPECT_EQ(kept.input, 1);
  // Assignment is refused.
  Channel other;
  other.entry = 5;
  kept = other;
  EXPECT_NE(kept.entry, 5);

  ChannelDB db;
  Channel *a = new Channel, *b = new Channel;
  db.append(a);
  db.append(b);
  EXPECT_EQ(db.get(-1), nullptr);
  // With two channels, index 2 is the first one outside. Both ends give null.
  EXPECT_EQ(db.get(2), nullptr);
  // A number outside the list is ignored.
  db.remove_number(5);
  EXPECT_EQ(db.size(), 2);
  db.remove_number(0);
  ASSERT_EQ(db.size(), 1);
  // Later channels move down, so b, which was number 1, is now number 0. Numbers held elsewhere
  // have to be adjusted after a removal.
  EXPECT_EQ(db.get(0), b);
  // remove_number only takes the pointer out of the list, and freeing the channel is left to the
  // caller.
  delete a;
}

TEST(ChannelSort, NumbersByValueOtherwiseTextIgnoringCase) {
  struct {
    // The result wanted is 1 when a must be placed after b, and 0 otherwise. Equal titles give 0
    // either way round, as 007 and 7 do, so a sort that swaps on 1 leaves them alone. Values are
    // compared only if both titles are numbers: 10 follows 9, but 10 against 9a goes by text,
    // where 1 precedes 9.
    const char *a, *b;
    int after;
  } cases[] = {
      {"10", "9", 1},    {"9", "10", 0},  {"10", "9a", 0}, {"9a", "10", 1},
      {"b", "A", 1},     {"a", "B", 0},   {"", "5", 0},    {"5", "", 1},
      {"E12", "e12", 0}, {"007", "7", 0},
  };
  for (auto &c : cases)
    EXPECT_EQ(channel_title_after(c.a, c.b), c.after) << c.a << " " << c.b;
}

// ---- Picture settings ----

TEST(PictureSettings, DefaultsCopiesAndItems) {
  GX_Hash defaults;
  PictureConfig picture(&defaults);
  // A new object holds -1 until load_defaults runs, which keeps never loaded apart from a real
  // setting of 0.
  EXPECT_EQ(picture.brightness, -1);
  picture.load_defaults();
  EXPECT_EQ(picture.brightness + picture.hue + picture.color +
                picture.contrast + picture.whiteness,
            0)
      << "never saved reads as 0, not -1";

  // Without a defaults table this object can still carry usage flags and items.
  PictureConfig device(nullptr);
  device.use_contrast = device.use_hue = 1;
  PictureItem *gain = device.new_item("gain");
  gain->device_id = 7;
  gain->min = -5;
  gain->max = 5;
  gain->value = 3;
  // A second request for a name returns the existing item, so its settings survive and pointers to
  // it remain good.
  EXPECT_EQ(device.new_item("gain"), gain) << "one item per name";
  picture.copy_usage(&device);
  // The call is repeated to show that copying usage twice does not append the item again.
  picture.copy_usage(&device);
  EXPECT_EQ(picture.use_contrast + picture.use_hue, 2);
  ASSERT_EQ(picture.controls.total, 1) << "no duplicate items";

  PictureConfig fresh(&defaults);
  fresh.copy_settings(&device);
  ASSERT_EQ(fresh.controls.total, 1) << "a missing item is appended";
  EXPECT_EQ(fresh.controls.values[0]->max, 5);
  EXPECT_EQ(fresh.get_item("gain", 7), fresh.controls.values[0]);
  // Both the name and the device id must match, so the right name with another id finds nothing.
  EXPECT_EQ(fresh.get_item("gain", 8), nullptr);
  // set_item looks the item up by device id alone. No item has id 99, so the value stays at 3.
  fresh.set_item(99, 1);
  EXPECT_EQ(fresh.controls.values[0]->value, 3);
  fresh.set_item(7, -4);
  EXPECT_EQ(fresh.controls.values[0]->value, -4);

  fresh.brightness = 12;
  fresh.save_defaults();
  EXPECT_EQ(defaults.get("VIDEO_BRIGHTNESS", 0), 12);
  // Items are stored under a key built from their name in capitals: gain becomes VIDEO_GAIN_VALUE.
  EXPECT_EQ(defaults.get("VIDEO_GAIN_VALUE", 0), -4);
  // Clearing the value first proves that the -4 read next comes from the table.
  fresh.controls.values[0]->value = 0;
  fresh.load_defaults();
  EXPECT_EQ(fresh.controls.values[0]->value, -4);

  // Without defaults nothing changes.
  device.brightness = 9;
  device.load_defaults();
  device.save_defaults();
  EXPECT_EQ(device.brightness, 9);
}

// ---- The video device's copies ----

TEST(ChannelDevice, KeepsItsOwnCopyAndTunesTheDriver) {
  chantest::StandInDevice device;
  Channel request;
  request.freqtable = NTSC_BCAST;
  request.entry = 0;
  // Without a driver the device still keeps the request.
  device.set_channel(&request);
  EXPECT_EQ(device.channel->freqtable, NTSC_BCAST);
  // A null request has to be tolerated, here while no driver is open.
  device.set_channel(nullptr);

  device.open();
  ASSERT_TRUE(device.tuner());
  // The flag was not set by the request. It appears on the device's channel once the driver is
  // open.
  EXPECT_TRUE(device.channel->has_scanning);
  // Entries count from 0 over the names 2, 3, 4, 5, 6, 7, so entry 5 is channel 7, with its
  // carrier at 175250 kHz.
  request.entry = 5;  // channel 7
  device.set_channel(&request);
  EXPECT_EQ(device.tuner()->tuned.load(), 175250);
  EXPECT_TRUE(device.has_signal());
  // Changing the caller's object after the call must not reach the device. The change counts only
  // when set_channel is called again, and this entry has no signal.
  request.entry = 1;
  EXPECT_EQ(device.channel->entry, 5) << "the device keeps a copy";
  device.set_channel(&request);
  EXPECT_FALSE(device.has_signal());

  Channel *composite = device.new_input_source("Composite");
  // Asking for a name again returns the same channel, which is why the total below is 2 after
  // three calls.
  EXPECT_EQ(device.new_input_source("Composite"), composite);
  EXPECT_NE(device.new_input_source("S-Video"), composite);
  EXPECT_EQ(device.get_inputs()->total, 2);
}

// ---- Pickers ----

// A picker whose current number the test sets and whose requests it sees.
class CountingPicker : public ChannelPicker {
 public:
  explicit CountingPicker(ChannelDB *db) : ChannelPicker(db, 0, 0, nullptr) {}
  int get_current_channel_number() override { return current; }
  Channel *get_current_channel_struct() override {
    // Gives null whenever current is outside the list, the case in which the picker has to show
    // its fallback name.
    return channeldb->get(current);
  }
  // The request is recorded but current does not move, so an up followed by a down both start from
  // the same number.
  int set_channel_number(int number) override {
    asked.push_back(number);
    return 0;
  }
  int current = 0;
  std::vector<int> asked;
};

TEST(ChannelPickerSteps, ArrowsStayInsideTheList) {
  ChannelDB db;
  CountingPicker picker(&db);
  picker.channel_up();
  picker.channel_down();
  EXPECT_EQ(picker.asked, (std::vector<int>{0, 0})) << "empty list asks 0";
  EXPECT_STREQ(picker.current_channel_name(), "Channel");
  for (const char *t : {"A", "B", "C"}) {
    Channel *c = new Channel;
    snprintf(c->title, sizeof(c->title), "%s", t);
    db.append(c);
  }
  picker.asked.clear();
  struct {
    // A step is clamped to the list and does not wrap. With three channels, 7 steps to 8 or 6 and
    // both become 2, while -4 steps to -3 or -5 and both become 0.
    int current, up, down;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 2, 1}, {7, 2, 2}, {-4, 0, 0}};
  for (auto &c : cases) {
    picker.current = c.current;
    picker.asked.clear();
    picker.channel_up();
    picker.channel_down();
    // The first element is what the up arrow asked for, the second what the down arrow asked for.
    EXPECT_EQ(picker.asked, (std::vector<int>{c.up, c.down})) << c.current;
  }
  picker.current = 1;
  EXPECT_STREQ(picker.current_channel_name(), "B");
  // Number 3 is one past the last channel, so there is no title to show.
  picker.current = 3;
  EXPECT_STREQ(picker.current_channel_name(), "Channel");
}

TEST(ChannelPickerSteps, PreferencesPickerHoldsTheOutputChannel) {
  VideoOutConfig out;
  VideoInConfig in;
  // The picker reaches out through prefs, so each value it sets can be read directly from out.
  VDevicePrefs prefs(0, 0, nullptr, nullptr, &out, &in, VDEVICE_PLAYBACK);
  ChannelDB db;
  PrefsChannelPicker picker(nullptr, &prefs, &db, 0, 0);
  // The number is limited to the last index, which for an empty list is 0 - 1 = -1, and a lookup
  // with it finds no channel.
  picker.set_channel_number(3);
  EXPECT_EQ(out.buz_out_channel, -1) << "an empty list stores -1";
  EXPECT_EQ(picker.get_current_channel_struct(), nullptr);
  db.append(new Channel);
  db.append(new Channel);
  picker.set_channel_number(9);
  // Of two channels the last is number 1, so 9 becomes 1. The negative number below becomes 0.
  EXPECT_EQ(out.buz_out_channel, 1);
  picker.set_channel_number(-2);
  EXPECT_EQ(out.buz_out_channel, 0);
  // No channel or picture usage: the editor offers titles and inputs only.
  EXPECT_EQ(picker.get_channel_usage(), nullptr);
  EXPECT_EQ(picker.get_picture_usage(), nullptr);
  EXPECT_EQ(picker.use_select(), 0);
  // ASSERT, because the next line reads the second input.
  ASSERT_EQ(picker.get_video_inputs()->total, 2);
  EXPECT_STREQ(picker.get_video_inputs()->values[1]->device_name, "S-Video");
  // Picture values go straight into the output settings and are read back from there.
  picker.set_contrast(33);
  EXPECT_EQ(out.contrast, 33);
  EXPECT_EQ(picker.get_contrast(), 33);
}

}  // namespace
