// Time formats and unit conversions shared by the whole program: positions,
// frames and seconds, the nine time formats shown to the user, rounding
// rules, decibel levels and frequency knob indexes.
#ifndef BASE_UNITS_H
#define BASE_UNITS_H

#include <stdint.h>

// Time format numbers, stored in project and defaults files.
#define TIME_HMS 0
#define TIME_HMSF 1
#define TIME_SAMPLES 2
#define TIME_SAMPLES_HEX 3
#define TIME_FRAMES 4
#define TIME_FEET_FRAMES 5
#define TIME_H_MM_SS 6
#define TIME_HH_MM_SS 7
#define TIME_SECONDS 8

// A decibel level with a shared table of gains from -40 to +50 dB in
// 0.1 dB steps, so meters and fades look gains up instead of calling pow.
class DB {
 public:
  DB(float infinity_db);
  virtual ~DB() {}

  // Gain of db from the table; also stores that gain in db.
  float fromdb_table();
  // Gain of a level from the table, clamped to the table's range.
  float fromdb_table(float db);
  float fromdb();
  static float fromdb(float db);
  // Level of a gain; 0 and anything below -100 dB give -100.
  static float todb(float power);

  float db;
  float infinity_db;

  // 901 gains; topower points at the entry of 0 dB (index -400..500).
  static float *allocated;
  static float *topower;
};

// An index into a shared table of 1025 frequencies from 27.5 Hz, 105 steps
// per octave, stepped by frequency knobs.
class Freq {
 public:
  Freq();
  Freq(const Freq &oldfreq);
  virtual ~Freq() {}

  static int *init_table();
  static int tofreq(int index);
  static int fromfreq(int frequency);
  // Index of the frequency held in freq.
  int fromfreq();

  Freq &operator++();
  Freq &operator--();
  int operator=(const int newfreq);
  Freq &operator=(const Freq &newfreq);
  int operator==(Freq &that);
  int operator!=(Freq &that);
  int operator<(Freq &that);
  int operator>(Freq &that);
  int operator==(int that);

  int freq;
  static int *freqtable;
};

class Units {
 public:
  // Prints seconds in a time format; returns text.
  static char *totext(char *text, double seconds, int time_format,
                      int sample_rate, float frame_rate, float frames_per_foot);
  // Prints a sample position (note: sample rate before the format).
  static char *totext(char *text, long long samples, int samplerate,
                      int time_format, float frame_rate, float frames_per_foot);
  // Parses a time typed in a format into a sample position.
  static long long fromtext(const char *text, int samplerate, int time_format,
                            float frame_rate, float frames_per_foot);
  static double text_to_seconds(const char *text, int samplerate,
                                int time_format, float frame_rate,
                                float frames_per_foot);

  static char *print_time_format(int time_format, char *string);
  static int timeformat_totype(const char *tcf);
  static const char *format_to_separators(int time_format);

  static double fix_framerate(double value);
  static double atoframerate(const char *text);

  static double toframes(long long samples, int sample_rate, float framerate);
  static long long toframes_round(long long samples, int sample_rate,
                                  float framerate);
  static long long tosamples(float frames, int sample_rate, float framerate);

  // Halves go away from zero.
  // Truncates toward zero; NaN counts as 0 and values beyond the 64-bit
  // range clamp to it, so no conversion of a wild number is undefined.
  static long long saturate(double value);
  static long long round(double result);
  // Truncates after a nudge of 0.005 away from zero.
  static long long to_int64(double result);
  static float quantize10(float value);
  static float quantize(float value, float precision);

  static void *int64_to_ptr(unsigned long long value);
  static long long ptr_to_int64(void *ptr);
  static void fix_double(double *x);

  // Inserts thousands commas in place; the buffer must have room.
  static void punctuate(char *string);

  // Screen coordinates, y growing downward; angles in degrees.
  static void polar_to_xy(float angle, int radius, int &x, int &y);
  static float xy_to_polar(int x, int y);
};

class Workarounds {
 public:
  static void clamp(int &x, int y, int z);
  static void clamp(long long &x, long long y, long long z);
  static void clamp(float &x, float y, float z);
  static void clamp(double &x, double y, double z);
  static void copy_int(int &a, int &b);
  static void copy_double(double *a, double b);
  static double divide_double(double a, double b);
  static float pow(float x, float y);
};

#endif
