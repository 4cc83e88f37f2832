/*
 * Converts between decibels and gains, knob indexes and Hz, and between sample positions, seconds,
 * frames and typed time. The gain and frequency tables are each built once, through std::call_once
 * when an object or lookup first needs them, and are only read after that. Printing a sample
 * position goes through seconds, and totext then splits those by format; fromtext reads the fields
 * back and multiplies by the sample rate. Conversions from floating point to 64-bit integers go
 * through saturate, directly or by way of round and to_int64, which differ only in the nudge they
 * add first.
 */
#include "base/units.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

// ---------------------------------------------------------------- DB

float *DB::allocated = 0;
float *DB::topower = 0;

// Meters and fades are built on many threads at once; the table is filled
// exactly once and is complete before any of them reads it.
static std::once_flag db_table_once;

// Entry i holds 10^(i/200), the gain of i tenths of a dB: entry 60 (6 dB) is about 1.995. center
// points 400 entries into the block so that negative tenths can index it directly.
static void db_build_table() {
  float *table = new float[901];
  float *center = table + 400;
  for (int i = -400; i <= 500; i++) center[i] = (float)pow(10, (double)i / 200);
  // The bottom of the table stands for silence.
  center[-400] = 0;
  // Set inside the call_once body, so a thread that returns from call_once finds both pointers set
  // and the table filled.
  DB::allocated = table;
  DB::topower = center;
}

DB::DB(float infinity_db) {
  this->infinity_db = infinity_db;
  // The table lookups read topower without a check of their own. They are not static, so an
  // object, and with it the table, exists before they can be called.
  std::call_once(db_table_once, db_build_table);
  db = 0;
}

float DB::fromdb_table() {
  // The level is replaced by its gain, so the call is not repeatable: 20 dB becomes 10, which a
  // second call would read as 10 dB.
  db = fromdb_table(db);
  return db;
}

float DB::fromdb_table(float db) {
  if (db > 50) return topower[500];
  // Written so that a NaN level reads as silence rather than a wild index.
  if (!(db > -40)) return 0;
  // The cast drops the part below a tenth, toward zero: 3.19 dB reads entry 31 and -3.19 dB entry
  // -31. The two tests above keep the index inside the table.
  return topower[(int)(db * 10)];
}

float DB::fromdb() { return (float)pow(10, (double)db / 20); }

// Computes the exact gain, without the 0.1 dB steps and limits of the table, and needs no DB
// object.
float DB::fromdb(float db) { return (float)pow(10, (double)db / 20); }

float DB::todb(float power) {
  // The logarithm of 0 is minus infinity, so silence is answered first. A gain of 0.5 gives about
  // -6.02.
  if (power == 0) return -100;
  float result = (float)(20 * log10((double)power));
  if (result < -100) return -100;
  return result;
}

// ---------------------------------------------------------------- Freq

int *Freq::freqtable = 0;
static std::once_flag freq_table_once;

// Each octave is divided linearly into 105 steps; the top of one octave is
// the first entry of the next, so it is not repeated.
static void freq_build_table() {
  int *table = new int[1025];
  double low = 27.5, high = 55;
  int step = 0;
  table[0] = 0;
  for (int i = 1; i <= 1024; i++) {
    table[i] = (int)(low + (high - low) / 105 * step + 0.5);
    // At i = 106 step is 105 and the entry is 55. The next octave then starts at step 1, with 55 +
    // 55/105, which rounds to 56.
    if (step == 105) {
      low = high;
      high *= 2;
      step = 1;
    } else {
      step++;
    }
  }
  Freq::freqtable = table;
}

Freq::Freq() {
  init_table();
  freq = 0;
}

Freq::Freq(const Freq &oldfreq) { freq = oldfreq.freq; }

int *Freq::init_table() {
  std::call_once(freq_table_once, freq_build_table);
  return freqtable;
}

// The index must lie in 0..1024, the entries of the table.
int Freq::tofreq(int index) { return init_table()[index]; }

int Freq::fromfreq(int frequency) {
  int *table = init_table();
  // Finds the first entry not below the frequency, so a value between two entries goes to the
  // higher one. Rounding makes low entries repeat (1 to 4 are all 28), and 28 Hz gives 1. Zero and
  // negative values give 0, values above entry 1023 give 1024.
  for (int i = 0; i < 1024; i++)
    if (table[i] >= frequency) return i;
  return 1024;
}

// Reads freqtable directly: the default constructor has built it, and a copy needs an existing
// object to start from.
int Freq::fromfreq() {
  for (int i = 0; i < 1024; i++)
    if (freqtable[i] >= freq) return i;
  return 1024;
}

Freq &Freq::operator++() {
  // Stepping stops at 0 and 1024, which keeps a valid index valid. Assignment does not clamp.
  if (freq < 1024) freq++;
  return *this;
}

Freq &Freq::operator--() {
  if (freq > 0) freq--;
  return *this;
}

int Freq::operator=(const int newfreq) {
  freq = newfreq;
  return newfreq;
}

Freq &Freq::operator=(const Freq &newfreq) {
  freq = newfreq.freq;
  return *this;
}

int Freq::operator==(Freq &that) { return freq == that.freq; }
int Freq::operator!=(Freq &that) { return freq != that.freq; }
int Freq::operator<(Freq &that) { return freq < that.freq; }
int Freq::operator>(Freq &that) { return freq > that.freq; }
int Freq::operator==(int that) { return freq == that; }

// ---------------------------------------------------------------- Units

// One line per time format: what the format menus show, the name stored in
// settings, and the template of the time entry widgets.
static const struct {
  // Null for the two formats without a menu name; print_time_format then leaves its string as it
  // was.
  const char *display;
  const char *type;
  // Null for the plain counts, and handed on as null by format_to_separators.
  const char *mask;
} time_formats[] = {
    {"Hours:Minutes:Seconds.xxx", "h:mm:ss.sss", "0:00:00.000"},
    {"Hours:Minutes:Seconds:Frames", "h:mm:ss:ff", "0:00:00:00"},
    {"Samples", "audio samples", 0},
    {"Hex Samples", "audio samples (hex)", 0},
    {"Frames", "video frames", 0},
    {"Feet-frames", "video frames (feet)", "00000-00"},
    {0, "h:mm:ss", "0:00:00"},
    {0, "hh:mm:ss", "00:00:00"},
    {"Seconds", "ssss.sss", "0000.000"},
};
// Rows are found by TIME_ number, so their order must follow those constants.
static const int total_time_formats =
    sizeof(time_formats) / sizeof(time_formats[0]);

char *Units::totext(char *text, double seconds, int time_format,
                    int sample_rate, float frame_rate, float frames_per_foot) {
  // Times beyond a billion years print as that; a NaN prints as 0.
  double a = fabs(seconds);
  if (!(a == a)) a = 0;
  if (a > 3.2e16) a = 3.2e16;
  long long hour, minute, second;

  // The clock and seconds formats print the absolute value a and so drop the sign; the sample,
  // frame and feet formats start from seconds itself. An unknown format leaves text unchanged.
  switch (time_format) {
    case TIME_HMS: {
      // For 3725.5 s: hour 1, minute 62 - 60 = 2, second 3725 - 3600 - 120 = 5 and 500
      // thousandths, printed as 1:02:05.500.
      hour = saturate(a / 3600);
      minute = saturate(a / 60 - hour * 60);
      second = saturate(a) - hour * 3600 - minute * 60;
      long long thousandths = saturate(a * 1000) % 1000;
      sprintf(text, "%lld:%02lld:%02lld.%03lld", hour, minute, second,
              thousandths);
      break;
    }

    case TIME_HMSF: {
      hour = saturate(a / 3600);
      minute = saturate(a / 60 - hour * 60);
      second = saturate(a - hour * 3600 - minute * 60);
      long long whole = hour * 3600 + minute * 60 + second;
      // Counts frames from the start of the current second. At 25 frames per second, 3725.5 s is
      // frame 93137 and second 3725 begins at frame 93125, which leaves 12. The tiny addend keeps
      // a product that lands just under a whole number from losing a frame.
      long long frame = saturate(a * frame_rate + 0.0000001) -
                        saturate(whole * (double)frame_rate + 0.0000001);
      sprintf(text, "%01lld:%02lld:%02lld:%02lld", hour, minute, second, frame);
      break;
    }

    case TIME_SAMPLES:
      // A position that was divided by the rate may come back slightly under its whole number; the
      // nudge in to_int64 corrects that before the fraction is cut.
      sprintf(text, "%09lld", to_int64(seconds * sample_rate));
      break;

    case TIME_SAMPLES_HEX:
      // Only the low 32 bits are printed, so position 2^32 + 1 shows as 00000001.
      sprintf(text, "%08x",
              (unsigned int)(to_int64(seconds * sample_rate) & 0xffffffff));
      break;

    case TIME_FRAMES:
      sprintf(text, "%06lld", to_int64(seconds * frame_rate));
      break;

    case TIME_FEET_FRAMES: {
      long long frames = to_int64(seconds * frame_rate);
      // With 16 frames per foot, frame 100 is 6 feet and 4 frames: 00006-04.
      long long feet = saturate(frames / (double)frames_per_foot);
      long long rest = saturate(frames - feet * (double)frames_per_foot);
      sprintf(text, "%05lld-%02lld", feet, rest);
      break;
    }

    case TIME_H_MM_SS:
    case TIME_HH_MM_SS: {
      double b = (float)a;
      hour = saturate(a / 3600);
      minute = saturate(a / 60 - hour * 60);
      second = saturate(b - hour * 3600 - minute * 60);
      sprintf(text,
              time_format == TIME_H_MM_SS ? "%lld:%02lld:%02lld"
                                          : "%02lld:%02lld:%02lld",
              hour, minute, second);
      break;
    }

    case TIME_SECONDS:
      sprintf(text, "%04lld.%03lld", saturate(a), saturate(a * 1000) % 1000);
      break;
  }
  return text;
}

char *Units::totext(char *text, long long samples, int samplerate,
                    int time_format, float frame_rate, float frames_per_foot) {
  return totext(text, (double)samples / samplerate, time_format, samplerate,
                frame_rate, frames_per_foot);
}

// Reads one number field of a typed time: at most 10 digits (digits and
// '.' for a seconds field), then passes over whatever separates it from the
// next digit. A field that does not start with a digit is empty.
static const char *read_time_field(const char *p, char *field,
                                   int allow_point) {
  int len = 0;
  if (isdigit((unsigned char)*p)) {
    // The limit of 10 keeps the field and its terminator within the caller's 16 bytes. Further
    // digits are not skipped; they start the next field.
    while (len < 10 && *p &&
           (isdigit((unsigned char)*p) || (allow_point && *p == '.')))
      field[len++] = *p++;
  }
  field[len] = 0;
  while (*p && !isdigit((unsigned char)*p)) p++;
  return p;
}

static long long time_field_int(const char *field) {
  return field[0] ? strtoll(field, 0, 10) : 0;
}

long long Units::fromtext(const char *text, int samplerate, int time_format,
                          float frame_rate, float frames_per_foot) {
  char field[4][16];
  const char *p = text;

  switch (time_format) {
    case TIME_HMS:
    case TIME_H_MM_SS:
    case TIME_HH_MM_SS: {
      // Fields fill from the left and missing ones count as 0, so "5:30" is 5 hours 30 minutes.
      // "1:02:05.5" gives whole = 3720 plus 5.5 seconds, which at 48000 Hz is sample 178824000.
      p = read_time_field(p, field[0], 0);
      p = read_time_field(p, field[1], 0);
      p = read_time_field(p, field[2], 1);
      long long whole =
          time_field_int(field[0]) * 3600 + time_field_int(field[1]) * 60;
      double seconds = field[2][0] ? atof(field[2]) : 0;
      return saturate((whole + seconds) * samplerate);
    }

    case TIME_HMSF: {
      for (int i = 0; i < 4; i++) p = read_time_field(p, field[i], 0);
      long long whole = time_field_int(field[0]) * 3600 +
                        time_field_int(field[1]) * 60 +
                        time_field_int(field[2]);
      double frames = (double)time_field_int(field[3]);
      // 0:00:01:12 at 24 frames per second is 1.5 s, or sample 72000 at 48000 Hz.
      return saturate((whole + frames / frame_rate) * samplerate);
    }

    case TIME_SAMPLES:
      return strtoll(text, 0, 10);

    case TIME_SAMPLES_HEX: {
      unsigned int value = 0;
      // Text that does not start with a hex number reads as 0.
      if (sscanf(text, "%x", &value) != 1) value = 0;
      return (long long)value;
    }

    case TIME_FRAMES:
      return saturate(atof(text) / frame_rate * samplerate);

    case TIME_FEET_FRAMES: {
      p = read_time_field(p, field[0], 0);
      p = read_time_field(p, field[1], 0);
      double frames = time_field_int(field[0]) * (double)frames_per_foot +
                      time_field_int(field[1]);
      return saturate(frames / frame_rate * samplerate);
    }

    case TIME_SECONDS:
      return saturate(atof(text) * samplerate);
  }
  return 0;
}

double Units::text_to_seconds(const char *text, int samplerate, int time_format,
                              float frame_rate, float frames_per_foot) {
  // Goes through a sample position, so the result is cut to a whole number of samples.
  return (double)fromtext(text, samplerate, time_format, frame_rate,
                          frames_per_foot) /
         samplerate;
}

char *Units::print_time_format(int time_format, char *string) {
  if (time_format >= 0 && time_format < total_time_formats &&
      time_formats[time_format].display)
    strcpy(string, time_formats[time_format].display);
  return string;
}

int Units::timeformat_totype(const char *tcf) {
  for (int i = 0; i < total_time_formats; i++)
    if (!strcmp(tcf, time_formats[i].type)) return i;
  return -1;
}

const char *Units::format_to_separators(int time_format) {
  if (time_format < 0 || time_format >= total_time_formats) return 0;
  return time_formats[time_format].mask;
}

double Units::fix_framerate(double value) {
  // Short decimals stand for the exact ratios: 29.97 becomes 30000/1001, about 29.97003. The
  // bounds are exclusive, so true 24, 30 and 60 are kept.
  if (value > 29.5 && value < 30)
    value = (double)30000 / 1001;
  else if (value > 59.5 && value < 60)
    value = (double)60000 / 1001;
  else if (value > 23.5 && value < 24)
    value = (double)24000 / 1001;
  return value;
}

double Units::atoframerate(const char *text) {
  return fix_framerate(atof(text));
}

double Units::toframes(long long samples, int sample_rate, float framerate) {
  return (double)samples / sample_rate * framerate;
}

long long Units::toframes_round(long long samples, int sample_rate,
                                float framerate) {
  return saturate(toframes(samples, sample_rate, framerate) + 0.5);
}

long long Units::tosamples(float frames, int sample_rate, float framerate) {
  double result = (double)frames / framerate * sample_rate;
  // A fraction of a sample counts as a whole one: 1 frame at 24 frames per second and 44100 Hz is
  // 1837.5 samples and gives 1838.
  if (result - saturate(result)) result += 1;
  return saturate(result);
}

long long Units::saturate(double value) {
  // NaN is the one value unequal to itself.
  if (!(value == value)) return 0;
  // As a double this literal is 2^63, the first value too large for the result, hence >= rather
  // than >.
  if (value >= 9223372036854775807.0) return LLONG_MAX;
  if (value <= -9223372036854775808.0) return LLONG_MIN;
  return (long long)value;
}

long long Units::round(double result) {
  return saturate(result < 0 ? result - 0.5 : result + 0.5);
}

long long Units::to_int64(double result) {
  // 2.996 becomes 3.001 and gives 3, while 2.99 becomes 2.995 and gives 2.
  return saturate(result < 0 ? result - 0.005 : result + 0.005);
}

float Units::quantize10(float value) {
  long long temp = saturate(value * 10 + 0.5);
  return (float)temp / 10;
}

float Units::quantize(float value, float precision) {
  // With precision 0.25, 1.3 is 5.2 steps, rounded to 5, which gives 1.25.
  long long temp = saturate(value / precision + 0.5);
  return (float)temp * precision;
}

void *Units::int64_to_ptr(unsigned long long value) {
  return (void *)(uintptr_t)value;
}

long long Units::ptr_to_int64(void *ptr) { return (long long)(uintptr_t)ptr; }

void Units::fix_double(double *x) {}

void Units::punctuate(char *string) {
  int len = strlen(string);
  if (!len) return;
  // "1234567" has 7 characters and needs 2 commas, so the result "1,234,567" ends at index 9.
  // Writing stays at or to the right of reading, so no character is overwritten before it is
  // moved.
  int commas = (len - 1) / 3;
  int out = len + commas;
  string[out] = 0;
  // Walk from the right so each character moves only once.
  for (int in = len - 1, count = 0; in >= 0; in--) {
    string[--out] = string[in];
    if (++count % 3 == 0 && in > 0) string[--out] = ',';
  }
}

void Units::polar_to_xy(float angle, int radius, int &x, int &y) {
  if (!isfinite(angle)) angle = 0;
  angle = fmodf(angle, 360);
  // fmodf keeps the sign of its argument: -90 stays -90 and becomes 270 here.
  if (angle < 0) angle += 360;
  x = (int)(cos(angle / 360 * (2 * M_PI)) * radius);
  // The angle is negated because y grows downward: 90 degrees at radius 10 gives x 0 and y -10,
  // straight up.
  y = (int)(sin(-angle / 360 * (2 * M_PI)) * radius);
}

float Units::xy_to_polar(int x, int y) {
  double angle = 0;
  if (x > 0) {
    angle = atan((double)-y / x) / (2 * M_PI) * 360;
    if (y > 0) angle += 360;
  } else if (x < 0) {
    // atan covers only the right half plane, so the left half is measured back from 180: (-1, -1),
    // up and left, gives 180 - 45 = 135. The origin falls to the last branch and keeps 0.
    angle = 180 - atan((double)y / x) / (2 * M_PI) * 360;
  } else {
    if (y < 0)
      angle = 90;
    else if (y > 0)
      angle = 270;
  }
  return (float)angle;
}

// ---------------------------------------------------------------- Workarounds

void Workarounds::clamp(int &x, int y, int z) {
  if (x < y)
    x = y;
  else if (x > z)
    x = z;
}

void Workarounds::clamp(long long &x, long long y, long long z) {
  if (x < y)
    x = y;
  else if (x > z)
    x = z;
}

void Workarounds::clamp(float &x, float y, float z) {
  if (x < y)
    x = y;
  else if (x > z)
    x = z;
}

void Workarounds::clamp(double &x, double y, double z) {
  // A NaN fails both tests and passes through unchanged.
  if (x < y)
    x = y;
  else if (x > z)
    x = z;
}

void Workarounds::copy_int(int &a, int &b) { a = b; }

void Workarounds::copy_double(double *a, double b) { *a = b; }

double Workarounds::divide_double(double a, double b) { return a / b; }

float Workarounds::pow(float x, float y) { return powf(x, y); }
