// Sample-rate conversion of one open file's audio to the rate the project
// plays at. Every channel keeps its own filter state; the file is read in
// chunks of 65536 samples at its own rate and filtered with a polyphase
// windowed sinc (Blackman window, 321 phases, 21 taps for integral rate
// ratios, 20 otherwise). A read that does not continue where the previous
// read of the channel ended starts that channel afresh at the requested
// time, with the file samples before it as the filter's history. Resample_float
// does the same work in single precision for sources that deliver floats.
#ifndef EDITOR_FILEIO_RESAMPLE_H
#define EDITOR_FILEIO_RESAMPLE_H

#include <stdint.h>

class File;
template <class Converter, class Sample>
struct ResampleImpl;

// Shared sizes of both converters.
enum {
  RESAMPLE_CHUNK = 65536,
  RESAMPLE_HISTORY = 25,
  RESAMPLE_PHASES = 321,
  RESAMPLE_TAPS = 25,
  // The longest row of the table's aligned copy.
  RESAMPLE_LANES = 24,
};

// The forms of the filter loop: the plain one, and vector ones that add
// the products of a row in another order.
enum {
  RESAMPLE_PLAIN,
  RESAMPLE_SSE2,
  RESAMPLE_AVX2,
};
// The form every converter uses; it is the fastest the processor has
// unless VZ_PLAIN_RESAMPLE is set in the environment.
int resample_filter_kind();
// Makes every converter use KIND; zero when the processor lacks it.
int resample_set_filter_kind(int kind);

class Resample {
 public:
  Resample(File *file, int channels);
  virtual ~Resample();
  Resample(const Resample &) = delete;
  Resample &operator=(const Resample &) = delete;

  // Fills OUTPUT_LEN samples of CHANNEL at OUT_RATE from the file at
  // IN_RATE; OUT_POSITION is where the request starts at OUT_RATE. Returns
  // the number of file samples read by this call.
  int64_t resample(double *output, int64_t output_len, int in_rate,
                   int out_rate, int channel, int64_t in_position,
                   int64_t out_position);
  // Reads LEN samples of the current channel into INPUT: for the first
  // chunk of a request from the channel's input position (RESET tells that
  // the channel starts afresh there), later chunks reading on. Nonzero
  // when the file could not be read.
  virtual int read_chunk(double *input, int64_t len, int &reset, int iteration);
  // Forgets the state of CHANNEL, or of all channels for -1.
  void reset(int channel = -1);
  int get_output_size(int channel);
  void read_output(double *output, int channel, int size);
  // One filter coefficient: tap I of a filter of L + 1 taps whose centre is
  // moved by OFFSET, cut off at FCN of the input's Nyquist frequency.
  static double blackman(int i, double offset, double fcn, int l);

  File *file;
  int channels;
  double **history;
  double *itime;
  int input_size;
  int64_t *input_position;
  int *initialized;
  double last_ratio;
  int64_t *last_out_end;
  double table[RESAMPLE_PHASES][RESAMPLE_TAPS];
  // The channel of the request being served.
  int reading_channel;

 private:
  template <class Converter, class Sample>
  friend struct ResampleImpl;
  // Each channel's last chunk read, its history in front of it: its
  // outputs are filtered from it as requests ask for them, straight into
  // the request's buffer.
  double **chunk;
  // The chunk's length (0: none open), the outputs it gives and the next
  // of them to filter.
  int64_t *chunk_len;
  int64_t *chunk_outputs;
  int64_t *next_output;
  // The table with rows starting on 32 bytes, in the order the vector
  // forms read them.
  double *lanes;
  // The ratio each channel's state was made for, and the table's.
  double *channel_ratio;
  // Where in its first chunk a channel starting afresh begins.
  double *start_time;
  double table_ratio;
};

class Resample_float {
 public:
  Resample_float(File *file, int channels);
  virtual ~Resample_float();
  Resample_float(const Resample_float &) = delete;
  Resample_float &operator=(const Resample_float &) = delete;

  int64_t resample(double *output, int64_t output_len, int in_rate,
                   int out_rate, int channel, int64_t in_position,
                   int64_t out_position);
  virtual int read_chunk(float *input, int64_t len, int &reset, int iteration);
  void reset(int channel = -1);
  int get_output_size(int channel);
  void read_output(double *output, int channel, int size);
  static float blackman(int i, float offset, float fcn, int l);

  File *file;
  int channels;
  float **history;
  float *itime;
  int input_size;
  int64_t *input_position;
  int *initialized;
  double last_ratio;
  int64_t *last_out_end;
  float table[RESAMPLE_PHASES][RESAMPLE_TAPS];
  int reading_channel;

 private:
  template <class Converter, class Sample>
  friend struct ResampleImpl;
  float **chunk;
  int64_t *chunk_len;
  int64_t *chunk_outputs;
  int64_t *next_output;
  float *lanes;
  double *channel_ratio;
  // Where in its first chunk a channel starting afresh begins.
  double *start_time;
  double table_ratio;
};

#endif
