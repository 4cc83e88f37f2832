// Time formats, rounding rules, decibel and frequency tables.
#include "base/units.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fields stand in the order in which totext takes its arguments after the buffer, with the
// expected text last. frame_rate matters only to rows that count frames, and frames_per_foot only
// to the feet rows.
struct PrintCase {
  double seconds;
  int format;
  int sample_rate;
  float frame_rate;
  float frames_per_foot;
  const char *text;
};

// The clock formats drop the sign, so -1.5 s prints as 0:00:01.500, while a sample count keeps it
// inside its nine places: -00048000. Feet and frames split the frame count: 2.5 s at 24 fps is 60
// frames, which is 3 feet of 16 and 12 left over, hence 00003-12. TIME_SECONDS cuts after the
// third decimal, so 12.3456 ends in .345 and not .346.
const PrintCase print_cases[] = {
    {3661.5, TIME_HMS, 48000, 30, 16, "1:01:01.500"},
    {3661.5, TIME_H_MM_SS, 48000, 30, 16, "1:01:01"},
    {3661.5, TIME_HH_MM_SS, 48000, 30, 16, "01:01:01"},
    {-1.5, TIME_HMS, 48000, 30, 16, "0:00:01.500"},
    {0, TIME_HMS, 48000, 30, 16, "0:00:00.000"},
    {1.5, TIME_HMSF, 48000, 30, 16, "0:00:01:15"},
    {-1.5, TIME_HMSF, 48000, 30, 16, "0:00:01:15"},
    {1, TIME_SAMPLES, 48000, 30, 16, "000048000"},
    {-1, TIME_SAMPLES, 48000, 30, 16, "-00048000"},
    {1, TIME_SAMPLES_HEX, 48000, 30, 16, "0000bb80"},
    {2, TIME_FRAMES, 48000, 30, 16, "000060"},
    {2, TIME_FEET_FRAMES, 48000, 24, 16, "00003-00"},
    {2.5, TIME_FEET_FRAMES, 48000, 24, 16, "00003-12"},
    {12.3456, TIME_SECONDS, 48000, 30, 16, "0012.345"},
    // 64-bit counts print in full rather than wrapping at 32 bits.
    {100000, TIME_SAMPLES, 48000, 30, 16, "4800000000"},
    // 36 hours: formats with hours keep counting past a day.
    {129600, TIME_HH_MM_SS, 48000, 30, 16, "36:00:00"},
    // The nudge keeps 0.1 s at 30 fps (2.9999999 frames) on frame 3.
    {0.1, TIME_FRAMES, 48000, 30, 16, "000003"},
};

TEST(UnitsTimeFormats, PrintsEachFormat) {
  for (const PrintCase &c : print_cases) {
    // Starts empty, so a format that wrote nothing would fail the comparison instead of showing
    // the previous row's text.
    char text[64] = "";
    Units::totext(text, c.seconds, c.format, c.sample_rate, c.frame_rate, c.frames_per_foot);
    EXPECT_STREQ(c.text, text) << c.seconds << " s in format " << c.format;
  }
}

// The cast selects the overload that takes a sample position; a plain int would convert equally
// well to double and to long long. 72000 samples at 48000 Hz are 1.5 s.
TEST(UnitsTimeFormats, PrintsSamplePositionsThroughSeconds) {
  char text[64];
  // Note the sample rate comes before the format in this form.
  EXPECT_STREQ("0:00:01.500", Units::totext(text, (long long)72000, 48000, TIME_HMS, 30, 16));
  EXPECT_STREQ("000072000", Units::totext(text, (long long)72000, 48000, TIME_SAMPLES, 30, 16));
}

TEST(UnitsTimeFormats, UnknownFormatPrintsNothing) {
  // 9 is the first number past TIME_SECONDS. The buffer must come back whole, so not even a
  // terminating zero may be written for an unknown format.
  for (int format : {9, -1, 100}) {
    char text[16] = "keep";
    Units::totext(text, 1.0, format, 48000, 30, 16);
    EXPECT_STREQ("keep", text) << format;
  }
}

struct ParseCase {
  const char *text;
  int format;
  int sample_rate;
  float frame_rate;
  float frames_per_foot;
  // In samples at the row's sample_rate, whatever unit the text uses.
  long long position;
};

// Worked rows: 1:00:00:12 at 24 fps is 3600.5 s, times 48000 gives 172824000. 00003-08 is 3 * 16 +
// 8 = 56 frames, or 2.333 s at 24 fps, which is 112000 samples. The twelve digits split into
// 0000000001 and 30, so they read as 1 hour 30 minutes: 5400 s at 1000 Hz. Text without digits and
// unknown formats both give 0, so a caller can't tell them from a real position 0.
const ParseCase parse_cases[] = {
    {"0:01:30.5", TIME_HMS, 48000, 30, 16, 4344000},
    {"1:00:00:12", TIME_HMSF, 48000, 24, 16, 172824000},
    {"00003-08", TIME_FEET_FRAMES, 48000, 24, 16, 112000},
    // A leading separator leaves the hours field empty.
    {":01:30", TIME_HMS, 48000, 30, 16, 90 * 48000},
    // Any text between fields is passed over.
    {"1h 2m 3s", TIME_H_MM_SS, 1000, 30, 16, 3723000},
    {"01:02:03", TIME_HH_MM_SS, 1000, 30, 16, 3723000},
    // Fields missing at the end are 0.
    {"2", TIME_HMS, 1000, 30, 16, 7200000},
    // A field ends after 10 digits; the rest begins the next field.
    {"000000000130", TIME_HMS, 1000, 30, 16, 5400000},
    // Hours beyond 32-bit products stay exact.
    {"1000000:00:00", TIME_HMS, 48000, 30, 16, 172800000000000LL},
    {"000048000", TIME_SAMPLES, 48000, 30, 16, 48000},
    {"  -123xyz", TIME_SAMPLES, 48000, 30, 16, -123},
    {"0000bb80", TIME_SAMPLES_HEX, 48000, 30, 16, 48000},
    {"ffffffff", TIME_SAMPLES_HEX, 48000, 30, 16, 0xffffffffLL},
    {"zz", TIME_SAMPLES_HEX, 48000, 30, 16, 0},
    {"000060", TIME_FRAMES, 48000, 30, 16, 96000},
    {"0012.5", TIME_SECONDS, 48000, 30, 16, 600000},
    {"no digits", TIME_HMS, 48000, 30, 16, 0},
    {"no digits", TIME_HMSF, 48000, 30, 16, 0},
    {"no digits", TIME_FEET_FRAMES, 48000, 24, 16, 0},
    {"no digits", TIME_SECONDS, 48000, 30, 16, 0},
    {"1:00:00.000", 9, 48000, 30, 16, 0},
    {"1:00:00.000", -1, 48000, 30, 16, 0},
};

TEST(UnitsTimeFormats, ParsesEachFormat) {
  for (const ParseCase &c : parse_cases) {
    std::string text = c.text;
    // fromtext takes the sample rate before the format, the reverse of the row's field order. Both
    // are integers, so swapping them would still compile.
    EXPECT_EQ(c.position,
              Units::fromtext(&text[0], c.sample_rate, c.format, c.frame_rate, c.frames_per_foot))
        << "\"" << c.text << "\" in format " << c.format;
  }
}

TEST(UnitsTimeFormats, PrintedTimesParseBack) {
  // A position printed in a format with full resolution reads back exactly.
  const int formats[] = {TIME_HMS, TIME_SAMPLES, TIME_SAMPLES_HEX, TIME_SECONDS};
  for (int format : formats) {
    // The positions are 0, 1, 90.5 and 3600.5 s. Each falls on a whole millisecond, so the three
    // decimals of TIME_HMS and TIME_SECONDS lose nothing.
    for (long long position : {0LL, 48000LL, 4344000LL, 172824000LL}) {
      char text[64];
      Units::totext(text, position, 48000, format, 30, 16);
      EXPECT_EQ(position, Units::fromtext(text, 48000, format, 30, 16))
          << text << " in format " << format;
    }
  }
  char text[] = "0:01:30.5";
  // The same parser result in seconds, before any scaling to samples: 1 * 60 + 30.5.
  EXPECT_DOUBLE_EQ(90.5, Units::text_to_seconds(text, 48000, TIME_HMS, 30, 16));
}

TEST(UnitsTimeFormats, NamesAndMasks) {
  const struct {
    // Written as plain numbers, which pins the value of each format as well as its strings.
    int format;
    const char *display;  // null: the buffer is left as it was
    const char *type;
    const char *mask;
  } cases[] = {
      {0, "Hours:Minutes:Seconds.xxx", "h:mm:ss.sss", "0:00:00.000"},
      {1, "Hours:Minutes:Seconds:Frames", "h:mm:ss:ff", "0:00:00:00"},
      {2, "Samples", "audio samples", 0},
      {3, "Hex Samples", "audio samples (hex)", 0},
      {4, "Frames", "video frames", 0},
      {5, "Feet-frames", "video frames (feet)", "00000-00"},
      {6, 0, "h:mm:ss", "0:00:00"},
      {7, 0, "hh:mm:ss", "00:00:00"},
      {8, "Seconds", "ssss.sss", "0000.000"},
  };
  for (const auto &c : cases) {
    char text[64] = "untouched";
    Units::print_time_format(c.format, text);
    EXPECT_STREQ(c.display ? c.display : "untouched", text) << c.format;
    std::string type = c.type;
    // The type string leads back to its format for all nine rows, including 6 and 7, which have no
    // display name.
    EXPECT_EQ(c.format, Units::timeformat_totype(&type[0]));
    if (c.mask)
      EXPECT_STREQ(c.mask, Units::format_to_separators(c.format));
    else
      EXPECT_EQ(nullptr, Units::format_to_separators(c.format));
  }
  char text[64] = "untouched";
  // The returned pointer is compared, so the call must hand back the caller's text even when it
  // writes nothing.
  EXPECT_STREQ("untouched", Units::print_time_format(9, text));
  EXPECT_EQ(nullptr, Units::format_to_separators(9));
  EXPECT_EQ(nullptr, Units::format_to_separators(-1));
  // Lookup needs the whole string in the same case: neither a capital letter nor the start of
  // "video frames" matches, and both give -1.
  char capital[] = "Video frames";
  char partial[] = "video";
  EXPECT_EQ(-1, Units::timeformat_totype(capital));
  EXPECT_EQ(-1, Units::timeformat_totype(partial));
}

// Rates a little below 24, 30 and 60 snap to the exact 1001 fractions. The edge lies between 29.5,
// which stays, and 29.6, which becomes 30000/1001. Whole rates stay as they are, though 30 is
// nearer to 29.97 than 29.6 is.
TEST(UnitsNumbers, FrameRates) {
  const struct {
    double in, out;
  } cases[] = {
      {29.97, 30000.0 / 1001},
      {29.6, 30000.0 / 1001},
      {59.94, 60000.0 / 1001},
      {23.976, 24000.0 / 1001},
      {30, 30},
      {25, 25},
      {24, 24},
      {60, 60},
      {29.5, 29.5},
      {23.5, 23.5},
  };
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(c.out, Units::fix_framerate(c.in)) << c.in;
  char text[] = "29.97";
  char none[] = "abc";
  EXPECT_DOUBLE_EQ(30000.0 / 1001, Units::atoframerate(text));
  // Text without a number gives rate 0, so callers that divide by the result must check it.
  EXPECT_EQ(0, Units::atoframerate(none));
}

TEST(UnitsNumbers, RoundingRules) {
  // Halves round away from zero on both sides.
  EXPECT_EQ(-3, Units::round(-2.5));
  EXPECT_EQ(3, Units::round(2.5));
  EXPECT_EQ(2, Units::round(2.49));
  EXPECT_EQ(-2, Units::round(-2.49));
  // to_int64 is not round: it cuts off the fraction after a small nudge away from zero. 2.996
  // reaches 3 but 2.994 stays 2, so only values within about 0.005 of the next whole number move
  // up.
  EXPECT_EQ(3, Units::to_int64(2.996));
  EXPECT_EQ(2, Units::to_int64(2.994));
  EXPECT_EQ(-3, Units::to_int64(-2.996));
  EXPECT_EQ(1LL << 40, Units::round((double)(1LL << 40)));

  // A fraction of a sample counts as a whole one: 44100 / 29.97 is 1471.47 and gives 1472, where
  // rounding to nearest would give 1471. An exact quotient such as 48000 / 30 stays at 1600.
  EXPECT_EQ(1472, Units::tosamples(1, 44100, 29.97f));
  EXPECT_EQ(1600, Units::tosamples(1, 48000, 30));
  EXPECT_EQ(0, Units::tosamples(0, 48000, 30));
  EXPECT_DOUBLE_EQ(1.5, Units::toframes(72000, 48000, 30) / 30);
  EXPECT_EQ(2, Units::toframes_round(3000, 48000, 30));  // 1.875 frames
  EXPECT_EQ(1, Units::toframes_round(2000, 48000, 30));  // 1.25 frames

  EXPECT_FLOAT_EQ(1.3f, Units::quantize10(1.26f));
  EXPECT_FLOAT_EQ(1.2f, Units::quantize10(1.24f));
  // Rounds to the nearest multiple of the step: 1.3 / 0.5 is 2.6, so 3 steps or 1.5, while 1.2 /
  // 0.5 is 2.4, so 2 steps or 1.0.
  EXPECT_FLOAT_EQ(1.5f, Units::quantize(1.3f, 0.5f));
  EXPECT_FLOAT_EQ(1.0f, Units::quantize(1.2f, 0.5f));
}

// Times and counts from project files and user input can be anything: NaN
// and numbers beyond 64 bits give bounded results, never an undefined
// conversion (the checked build stops on one).
TEST(UnitsNumbers, WildNumbersSaturate) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  EXPECT_EQ(0, Units::saturate(nan));
  EXPECT_EQ(LLONG_MAX, Units::saturate(inf));
  EXPECT_EQ(LLONG_MIN, Units::saturate(-inf));
  EXPECT_EQ(LLONG_MAX, Units::saturate(1e300));
  // In range, saturate cuts toward zero and doesn't round.
  EXPECT_EQ(-7, Units::saturate(-7.9));
  EXPECT_EQ(LLONG_MAX, Units::round(1e19));
  EXPECT_EQ(LLONG_MIN, Units::to_int64(-1e19));
  EXPECT_EQ(0, Units::round(nan));
  EXPECT_EQ(LLONG_MAX, Units::tosamples(1e30f, 48000, 30));
  EXPECT_FLOAT_EQ(0, Units::quantize10(std::nanf("")));

  // 9.3e18 lies just above the 64-bit limit of about 9.22e18. 1e17 fits as seconds but overflows
  // once multiplied by 48000, so the product needs the bound as well as the input.
  const double wild[] = {nan, inf, -inf, 1e300, -1e300, 9.3e18, 1e17};
  for (int format = 0; format <= TIME_SECONDS; format++) {
    for (double seconds : wild) {
      char text[256];
      Units::totext(text, seconds, format, 48000, 30, 16);
      EXPECT_LT(strlen(text), 100u) << format << " " << seconds;
      // An infinite frame rate with zero frames per foot; no text is expected, the call only has
      // to return without an undefined conversion.
      Units::totext(text, seconds, format, 48000, (float)inf, 0);
    }
  }
  for (const char *text : {"1e300", "nan", "-inf", "99999999999999999999:00:00:00"}) {
    // Results are not compared here; parsing only has to finish within defined arithmetic.
    for (int format = 0; format <= TIME_SECONDS; format++)
      Units::fromtext(text, 48000, format, 30, 16);
  }

  int x = 1, y = 1;
  // A NaN angle acts as angle 0, which puts the point at (radius, 0).
  Units::polar_to_xy((float)nan, 10, x, y);
  EXPECT_EQ(10, x);
  EXPECT_EQ(0, y);
  Units::polar_to_xy((float)-inf, 10, x, y);  // returns instead of looping
  EXPECT_EQ(10, x);
  Units::polar_to_xy(-1e9f, 10, x, y);
}

TEST(UnitsNumbers, PointersRoundTrip) {
  int x;
  void *p = &x;
  long long n = Units::ptr_to_int64(p);
  // Going through uintptr_t widens the address without sign extension where pointers are narrower
  // than 64 bits.
  EXPECT_EQ((long long)(uintptr_t)p, n);
  EXPECT_EQ(p, Units::int64_to_ptr((unsigned long long)n));
}

// Commas are placed by counting characters in threes from the right, and a minus sign counts as
// one, so "-123" becomes "-,123".
TEST(UnitsNumbers, Punctuate) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"1000000", "1,000,000"}, {"1234", "1,234"}, {"123", "123"}, {"", ""},
      {"12345", "12,345"},      {"-123", "-,123"}, {"1", "1"},     {"123456", "123,456"},
  };
  for (const auto &c : cases) {
    // punctuate grows the text in place, so the buffer needs room for the commas: seven digits
    // become nine characters plus the terminator.
    char text[32];
    strcpy(text, c.in);
    Units::punctuate(text);
    EXPECT_STREQ(c.out, text) << c.in;
  }
}

// Angles are in degrees from 0 up to 360, counterclockwise on a screen where y grows downward: (0,
// -5) is straight up and gives 90. The origin has no direction and gives 0.
TEST(UnitsNumbers, Angles) {
  const struct {
    int x, y;
    float angle;
  } cases[] = {
      {1, -1, 45}, {-1, -1, 135}, {-1, 1, 225}, {0, 5, 270},  {0, 0, 0},
      {0, -5, 90}, {1, 1, 315},   {5, 0, 0},    {-5, 0, 180},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(c.angle, Units::xy_to_polar(c.x, c.y), 1e-4) << c.x << "," << c.y;

  // Start values that no result equals, so an output left unwritten shows up.
  int x = 99, y = 99;
  Units::polar_to_xy(90, 10, x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(-10, y);
  Units::polar_to_xy(-90, 10, x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(10, y);
  Units::polar_to_xy(180, 10, x, y);
  EXPECT_EQ(-10, x);
  EXPECT_EQ(0, y);
}

TEST(UnitsDB, PinnedValues) {
  DB db(-40);
  EXPECT_EQ(0, db.db);
  // infinity_db is the object's own silence level: fromdb_table gives gain 0 at or below it. The
  // static todb has a fixed floor of -100 instead.
  EXPECT_EQ(-40, db.infinity_db);
  EXPECT_EQ(-100, DB::todb(0));
  EXPECT_NEAR(-6.0206, DB::todb(0.5), 1e-4);
  EXPECT_EQ(-100, DB::todb(1e-6f));  // -120 dB is raised to -100
  EXPECT_NEAR(0.501187, DB::fromdb(-6), 1e-6);
  db.db = -6;
  EXPECT_NEAR(0.501187, db.fromdb(), 1e-6);

  EXPECT_EQ(0, db.fromdb_table(-40));
  EXPECT_EQ(0, db.fromdb_table(-100));
  EXPECT_EQ(0, db.fromdb_table(NAN));
  // The table ends at 50 dB, a gain of 10^(50/20) = 316.2278. Higher levels take that last entry
  // and never index past it.
  EXPECT_NEAR(316.2278, db.fromdb_table(50), 1e-3);
  EXPECT_NEAR(316.2278, db.fromdb_table(60), 1e-3);
  EXPECT_NEAR(316.2278, db.fromdb_table(1e9f), 1e-3);
  EXPECT_FLOAT_EQ(1.0f, db.fromdb_table(0));
  EXPECT_NEAR(0.501187, db.fromdb_table(-6), 1e-6);
  // 0.1 dB resolution: -39.9 dB is the lowest audible entry.
  EXPECT_NEAR(pow(10, -39.9 / 20), db.fromdb_table(-39.9f), 1e-7);

  // The member form stores the gain it returns.
  db.db = -6;
  // The call overwrites the decibels in db.db with the gain, so a second call would read 0.501 as
  // a level. That is why db.db is set again before the next one.
  float gain = db.fromdb_table();
  EXPECT_NEAR(0.501187, gain, 1e-6);
  EXPECT_EQ(gain, db.db);
  db.db = 70;
  EXPECT_NEAR(316.2278, db.fromdb_table(), 1e-3);

  // Shared table: 901 entries, 0 dB at index 400.
  EXPECT_EQ(DB::allocated + 400, DB::topower);
  EXPECT_EQ(0, DB::topower[-400]);
  EXPECT_FLOAT_EQ((float)pow(10, 0.1 / 20), DB::topower[1]);
}

TEST(UnitsFreq, TableAndSearch) {
  // An octave spans 105 entries: 55, 110, 220 and 440 Hz sit at 106, 211, 316 and 421.
  const struct {
    int index, hz;
  } pinned[] = {{0, 0},     {1, 28},    {106, 55},  {107, 56},
                {211, 110}, {316, 220}, {421, 440}, {1024, 24539}};
  for (const auto &c : pinned) EXPECT_EQ(c.hz, Freq::tofreq(c.index)) << c.index;
  int *table = Freq::init_table();
  // Neighbours may be equal: at the low end the steps are finer than the whole hertz stored, with
  // 105 steps between 28 and 55 Hz.
  for (int i = 2; i <= 1024; i++) ASSERT_GE(table[i], table[i - 1]) << i;

  EXPECT_EQ(421, Freq::fromfreq(440));
  EXPECT_EQ(0, Freq::fromfreq(0));
  EXPECT_EQ(1024, Freq::fromfreq(30000));
  // 24539 itself is only at 1024, which the search does not visit.
  EXPECT_EQ(1024, Freq::fromfreq(24539));

  Freq f;
  EXPECT_EQ(0, f.freq);
  // Assigning an int stores it as it is. Here freq holds hertz, and the member fromfreq returns
  // its table index without being given one.
  f = 440;
  EXPECT_EQ(421, f.fromfreq());
}

TEST(UnitsFreq, StepsStayInRange) {
  Freq f;
  // The step operators treat freq as a table index and stop at 0 and 1024, the ends of the table,
  // so tofreq stays within bounds.
  --f;
  EXPECT_EQ(0, f.freq);
  f = 1023;
  ++f;
  EXPECT_EQ(1024, f.freq);
  ++f;
  EXPECT_EQ(1024, f.freq);

  Freq g(f);
  EXPECT_TRUE(g == f);
  EXPECT_FALSE(g != f);
  EXPECT_TRUE(g == 1024);
  --g;
  EXPECT_TRUE(g < f);
  EXPECT_TRUE(f > g);
  g = f;
  EXPECT_EQ(1024, g.freq);
}

TEST(UnitsFreq, TablesBuiltOnceUnderConcurrentFirstUse) {
  // Every thread must see complete tables, whichever builds them.
  std::vector<std::thread> threads;
  // Each thread writes its own element. vector<int> keeps these apart in memory, whereas
  // vector<bool> packs flags into shared words and the writes would race.
  std::vector<int> hz(8), gain_ok(8);
  for (int i = 0; i < 8; i++)
    threads.emplace_back([i, &hz, &gain_ok] {
      DB db(-40);
      gain_ok[i] = db.fromdb_table(0) == 1.0f;
      hz[i] = Freq::tofreq(421);
    });
  // Joining first makes the threads' writes visible to the checks below.
  for (auto &t : threads) t.join();
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(440, hz[i]);
    EXPECT_TRUE(gain_ok[i]);
  }
}

TEST(UnitsWorkarounds, ClampAndHelpers) {
  int i = -5;
  Workarounds::clamp(i, 0, 10);
  EXPECT_EQ(0, i);
  i = 15;
  Workarounds::clamp(i, 0, 10);
  EXPECT_EQ(10, i);
  long long l = 1LL << 40;
  // Both value and limit lie beyond 32 bits, so a clamp that narrowed to int would fail here.
  Workarounds::clamp(l, 0LL, 1LL << 33);
  EXPECT_EQ(1LL << 33, l);
  float f = 2.5f;
  Workarounds::clamp(f, 0.0f, 1.0f);
  EXPECT_EQ(1.0f, f);
  double d = -1;
  Workarounds::clamp(d, 0.0, 1.0);
  EXPECT_EQ(0.0, d);
  int a = 0, b = 7;
  Workarounds::copy_int(a, b);
  EXPECT_EQ(7, a);
  Workarounds::copy_double(&d, 3.5);
  EXPECT_EQ(3.5, d);
  // The integers are divided as doubles; integer division would give 2.
  EXPECT_EQ(2.5, Workarounds::divide_double(5, 2));
  EXPECT_FLOAT_EQ(8.0f, Workarounds::pow(2, 3));
}

}  // namespace
