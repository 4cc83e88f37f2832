#include "editor/engine/resample.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"

// The work of both converters, in the precision of SAMPLE. Output buffers
// are doubles in both.
template <class Converter, class Sample>
struct ResampleImpl {
  static void construct(Converter &c, File *file, int channels) {
    if (channels < 1) channels = 1;
    c.file = file;
    c.channels = channels;
    c.history = new Sample *[channels];
    c.output = new double *[channels];
    for (int i = 0; i < channels; i++) {
      c.history[i] = new Sample[RESAMPLE_HISTORY]();
      c.output[i] = nullptr;
    }
    c.itime = new Sample[channels]();
    c.output_size = new int[channels]();
    c.output_allocation = 0;
    c.input_buffer = new Sample[RESAMPLE_HISTORY + RESAMPLE_CHUNK]();
    c.input = c.input_buffer + RESAMPLE_HISTORY;
    c.input_size = RESAMPLE_CHUNK;
    c.input_position = new int64_t[channels]();
    c.initialized = new int[channels]();
    c.last_ratio = 0;
    c.last_out_end = new int64_t[channels]();
    c.channel_ratio = new double[channels]();
    c.start_time = new double[channels]();
    c.table_ratio = 0;
    c.reading_channel = 0;
    memset(c.table, 0, sizeof(c.table));
  }

  static void destroy(Converter &c) {
    for (int i = 0; i < c.channels; i++) {
      delete[] c.history[i];
      delete[] c.output[i];
    }
    delete[] c.history;
    delete[] c.output;
    delete[] c.itime;
    delete[] c.output_size;
    delete[] c.input_buffer;
    delete[] c.input_position;
    delete[] c.initialized;
    delete[] c.last_out_end;
    delete[] c.channel_ratio;
    delete[] c.start_time;
  }

  static void reset(Converter &c, int channel) {
    for (int i = 0; i < c.channels; i++) {
      if (channel >= 0 && i != channel) continue;
      c.initialized[i] = 0;
      c.output_size[i] = 0;
      c.last_out_end[i] = 0;
      c.input_position[i] = 0;
      c.start_time[i] = 0;
    }
  }

  static void read_output(Converter &c, double *output, int channel, int size) {
    if (channel < 0 || channel >= c.channels) return;
    size = std::min(size, c.output_size[channel]);
    if (size <= 0) return;
    double *buffer = c.output[channel];
    memcpy(output, buffer, sizeof(double) * size);
    c.output_size[channel] -= size;
    memmove(buffer, buffer + size, sizeof(double) * c.output_size[channel]);
  }

  static Sample blackman(int i, Sample offset, Sample fcn, int l) {
    const Sample pi = (Sample)M_PI;
    Sample x = (Sample)i - offset;
    if (x < 0) x = 0;
    if (x > (Sample)l) x = (Sample)l;
    Sample window = (Sample)0.42 - (Sample)0.5 * cos(2 * pi * x / l) +
                    (Sample)0.08 * cos(4 * pi * x / l);
    Sample centre = x - (Sample)l / 2;
    if (fabs(centre) < 1e-9) return fcn;
    return sin(pi * fcn * centre) / (pi * centre) * window;
  }

  // Every channel's buffer doubles together, keeping what it holds.
  static void grow_output(Converter &c) {
    int allocation = c.output_allocation ? c.output_allocation * 2 : 16384;
    for (int i = 0; i < c.channels; i++) {
      double *buffer = new double[allocation];
      if (c.output[i]) memcpy(buffer, c.output[i], sizeof(double) * c.output_size[i]);
      delete[] c.output[i];
      c.output[i] = buffer;
    }
    c.output_allocation = allocation;
  }

  // The outputs of one chunk with a filter of LAST + 1 taps, until the
  // taps would run past the chunk; gives their number. Times are kept in
  // double precision in both converters: in single precision they would
  // lose the fraction of a sample within a chunk. Times never fall below
  // -11 samples, so adding 64 before truncating floors them.
  template <int LAST>
  static int64_t filter(const Sample (*table)[RESAMPLE_TAPS], const Sample *input,
                        int64_t len, double ratio, double itime, double *out) {
    int64_t u = 0;
    for (;; u++) {
      double v = (double)u * ratio - itime;
      int64_t first;
      Sample offset;
      if (LAST == 20) {
        // An odd filter is centred on the nearest input sample.
        int64_t centre = (int64_t)(v + 64.5) - 64;
        offset = (Sample)(v - (double)centre);
        first = centre - 10;
      } else {
        // An even one between the two input samples around the time.
        int64_t below = (int64_t)(v + 64.0) - 64;
        offset = (Sample)(v - (double)below - 0.5);
        first = below - 9;
      }
      if (first + LAST >= len) break;
      int phase = std::min(RESAMPLE_PHASES - 1, (int)(320 * offset + (Sample)160.5));
      const Sample *row = table[phase];
      const Sample *taps = input + first;
      Sample sum = 0;
      for (int j = 0; j <= LAST; j++) sum += row[j] * taps[j];
      out[u] = (double)sum;
    }
    return u;
  }

  // Filters the LEN samples in INPUT into the channel's output. The time
  // origin of the next chunk is the sample after this one, which is where
  // the next chunk is read from, so consecutive chunks join without a gap
  // or an overlap.
  static void resample_chunk(Converter &c, int64_t len, int in_rate,
                             int out_rate, int channel) {
    double ratio = (double)in_rate / out_rate;
    int integral = fabs(ratio - floor(ratio + 0.5)) < 0.0001;
    int last_tap = integral ? 20 : 19;
    double cutoff = std::min(0.9 / ratio, 0.9);

    if (!c.initialized[channel] || ratio != c.channel_ratio[channel]) {
      c.initialized[channel] = 1;
      c.channel_ratio[channel] = ratio;
      c.itime[channel] = (Sample)-c.start_time[channel];
      c.start_time[channel] = 0;
      std::fill(c.history[channel], c.history[channel] + RESAMPLE_HISTORY, (Sample)0);
      // The table serves every channel at one ratio.
      if (ratio != c.table_ratio) {
        for (int p = 0; p < RESAMPLE_PHASES; p++)
          for (int j = 0; j < RESAMPLE_TAPS; j++)
            c.table[p][j] =
                j <= last_tap ? blackman(j, (Sample)(p - 160) / 320, (Sample)cutoff,
                                         last_tap)
                              : 0;
        c.table_ratio = ratio;
      }
    }

    Sample *input = c.input;
    memcpy(input - RESAMPLE_HISTORY, c.history[channel],
           sizeof(Sample) * RESAMPLE_HISTORY);
    // Room for every output this chunk can make, so the filter loop writes
    // without checking.
    double itime = c.itime[channel];
    int64_t most = (int64_t)(((double)len + fabs(itime) + 32) / ratio) + 2;
    while ((int64_t)c.output_allocation < c.output_size[channel] + most) grow_output(c);
    double *out = c.output[channel] + c.output_size[channel];
    int64_t u = last_tap == 20 ? filter<20>(c.table, input, len, ratio, itime, out)
                               : filter<19>(c.table, input, len, ratio, itime, out);
    c.output_size[channel] += (int)u;
    c.itime[channel] = (Sample)(itime + (double)len - (double)u * ratio);
    if (len >= RESAMPLE_HISTORY) {
      memcpy(c.history[channel], input + len - RESAMPLE_HISTORY,
             sizeof(Sample) * RESAMPLE_HISTORY);
    } else {
      // A short chunk keeps the end of the old history before it.
      Sample joined[RESAMPLE_HISTORY * 2];
      memcpy(joined, c.history[channel], sizeof(Sample) * RESAMPLE_HISTORY);
      memcpy(joined + RESAMPLE_HISTORY, input, sizeof(Sample) * len);
      memcpy(c.history[channel], joined + len, sizeof(Sample) * RESAMPLE_HISTORY);
    }
    c.last_ratio = ratio;
  }

  static int64_t resample(Converter &c, double *output, int64_t output_len,
                          int in_rate, int out_rate, int channel,
                          int64_t out_position) {
    if (channel < 0 || channel >= c.channels) return 0;
    if (in_rate <= 0 || out_rate <= 0) {
      if (output_len > 0) memset(output, 0, sizeof(double) * output_len);
      return 0;
    }
    int reset_flag = 0;
    int64_t jump = out_position - c.last_out_end[channel];
    if (jump > 1 || jump < -1) {
      // Starting afresh, the channel reads from the file sample at or
      // before the requested time, with the samples before it as the
      // filter's history and the fraction as its time, so a read after a
      // seek gives what a read running through would have given.
      reset(c, channel);
      reset_flag = 1;
      if (out_position > 0) {
        __int128 exact = (__int128)out_position * in_rate;
        int64_t start = (int64_t)(exact / out_rate);
        int64_t pre = std::min<int64_t>(start, RESAMPLE_HISTORY);
        c.input_position[channel] = start - pre;
        c.start_time[channel] =
            (double)pre + (double)(int64_t)(exact % out_rate) / out_rate;
      }
    }
    c.last_out_end[channel] = out_position + output_len;
    if (output_len <= 0) return 0;

    c.reading_channel = channel;
    int64_t done = 0, read = 0;
    int iteration = 0;
    while (done < output_len) {
      int waiting = c.output_size[channel];
      if (waiting > 0) {
        int64_t count = std::min<int64_t>(waiting, output_len - done);
        read_output(c, output + done, channel, (int)count);
        done += count;
        continue;
      }
      // A file that cannot be read, or a ratio so large that a chunk makes
      // no output, ends the request in silence.
      if (c.read_chunk(c.input, c.input_size, reset_flag, iteration++)) break;
      read += c.input_size;
      resample_chunk(c, c.input_size, in_rate, out_rate, channel);
      if (!c.output_size[channel]) break;
    }
    if (done < output_len)
      memset(output + done, 0, sizeof(double) * (output_len - done));
    return read;
  }
};

using DoubleImpl = ResampleImpl<Resample, double>;
using FloatImpl = ResampleImpl<Resample_float, float>;

Resample::Resample(File *file, int channels) {
  DoubleImpl::construct(*this, file, channels);
}

Resample::~Resample() { DoubleImpl::destroy(*this); }

int64_t Resample::resample(double *output, int64_t output_len, int in_rate,
                           int out_rate, int channel, int64_t in_position,
                           int64_t out_position) {
  return DoubleImpl::resample(*this, output, output_len, in_rate, out_rate,
                              channel, out_position);
}

// The file is read at its own rate; its position afterwards is where the
// channel's next chunk starts.
static int read_file_chunk(File *file, int64_t &position, double *doubles,
                           float *floats, int64_t len, int &reset,
                           int iteration) {
  if (!file || !file->asset) return 1;
  float rate = (float)file->asset->sample_rate;
  // A channel starting afresh has its start in POSITION too.
  if (reset || iteration == 0) file->set_audio_position(position, rate);
  reset = 0;
  int result = file->read_samples(doubles, len, file->asset->sample_rate, floats);
  position = file->current_sample;
  return result;
}

int Resample::read_chunk(double *input, int64_t len, int &reset, int iteration) {
  return read_file_chunk(file, input_position[reading_channel], input,
                                 nullptr, len, reset, iteration);
}

void Resample::reset(int channel) { DoubleImpl::reset(*this, channel); }

int Resample::get_output_size(int channel) {
  return channel >= 0 && channel < channels ? output_size[channel] : 0;
}

void Resample::read_output(double *output, int channel, int size) {
  DoubleImpl::read_output(*this, output, channel, size);
}

double Resample::blackman(int i, double offset, double fcn, int l) {
  return DoubleImpl::blackman(i, offset, fcn, l);
}

Resample_float::Resample_float(File *file, int channels) {
  FloatImpl::construct(*this, file, channels);
}

Resample_float::~Resample_float() { FloatImpl::destroy(*this); }

int64_t Resample_float::resample(double *output, int64_t output_len,
                                 int in_rate, int out_rate, int channel,
                                 int64_t in_position, int64_t out_position) {
  return FloatImpl::resample(*this, output, output_len, in_rate, out_rate,
                             channel, out_position);
}

int Resample_float::read_chunk(float *input, int64_t len, int &reset,
                               int iteration) {
  return read_file_chunk(file, input_position[reading_channel], nullptr,
                                input, len, reset, iteration);
}

void Resample_float::reset(int channel) { FloatImpl::reset(*this, channel); }

int Resample_float::get_output_size(int channel) {
  return channel >= 0 && channel < channels ? output_size[channel] : 0;
}

void Resample_float::read_output(double *output, int channel, int size) {
  FloatImpl::read_output(*this, output, channel, size);
}

float Resample_float::blackman(int i, float offset, float fcn, int l) {
  return FloatImpl::blackman(i, offset, fcn, l);
}
