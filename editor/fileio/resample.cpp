#include "editor/fileio/resample.h"

#include <math.h>
#include <string.h>

#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define VZ_RESAMPLE_X86 1
#endif

#include "editor/fileio/file.h"
#include "editor/model/asset.h"

namespace {

// The sum of one filter row times the input under it, LAST + 1 taps. The
// plain form adds the products in tap order; the vector forms add them in
// lanes and then across, which rounds differently by at most a few units
// in the last place of the largest product sum.
struct PlainDot {
  static const bool aligned = false;
  template <int LAST, class Sample>
  static inline Sample dot(const Sample *row, const Sample *taps) {
    Sample sum = 0;
    for (int j = 0; j <= LAST; j++) sum += row[j] * taps[j];
    return sum;
  }
  template <int LAST, class Sample>
  static inline void dot4(const Sample *const *rows, const Sample *const *taps,
                          double *out) {
    for (int k = 0; k < 4; k++) out[k] = (double)dot<LAST>(rows[k], taps[k]);
  }
};

// X, computed before it takes part in any further arithmetic.
template <class T>
inline T apart(T x) {
#ifdef VZ_RESAMPLE_X86
  __asm__("" : "+x"(x));
#endif
  return x;
}

// The aligned copy of the table that the vector forms read: rows start on
// 32 bytes, so that no load of a row straddles two cache lines; 20 taps of
// double fill five such lanes, else a row takes RESAMPLE_LANES samples.
// In double precision the rows of even phases come first, then those of
// odd ones: outputs at 48000 Hz from 44100 Hz, the commonest conversion,
// fall on phases of one parity only, and then read half the table, which
// so stays in the first level cache (in single precision the whole table
// does).
constexpr int lane_stride(int last, size_t sample_size) {
  return sample_size == 8 && last == 19 ? 20 : RESAMPLE_LANES;
}
const int kEvenPhases = (RESAMPLE_PHASES + 1) / 2;
inline int lane_row(int phase, size_t sample_size) {
  return sample_size == 8 ? (phase >> 1) + (phase & 1) * kEvenPhases : phase;
}
template <int LAST, class Sample>
inline const Sample *lane(const Sample *lanes, int phase) {
  return lanes +
         lane_row(phase, sizeof(Sample)) * lane_stride(LAST, sizeof(Sample));
}

#ifdef VZ_RESAMPLE_X86
struct Sse2Dot {
  static const bool aligned = true;
  template <int LAST>
  static inline double dot(const double *row, const double *taps) {
    __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
    int j = 0;
    for (; j + 4 <= LAST + 1; j += 4) {
      a = _mm_add_pd(a,
                     _mm_mul_pd(_mm_loadu_pd(row + j), _mm_loadu_pd(taps + j)));
      b = _mm_add_pd(
          b, _mm_mul_pd(_mm_loadu_pd(row + j + 2), _mm_loadu_pd(taps + j + 2)));
    }
    a = _mm_add_pd(a, b);
    double sum = _mm_cvtsd_f64(_mm_add_sd(a, _mm_unpackhi_pd(a, a)));
    for (; j <= LAST; j++) sum += row[j] * taps[j];
    return sum;
  }
  template <int LAST>
  static inline float dot(const float *row, const float *taps) {
    __m128 a = _mm_setzero_ps();
    int j = 0;
    for (; j + 4 <= LAST + 1; j += 4)
      a = _mm_add_ps(a,
                     _mm_mul_ps(_mm_loadu_ps(row + j), _mm_loadu_ps(taps + j)));
    a = _mm_add_ps(a, _mm_movehl_ps(a, a));
    float sum = _mm_cvtss_f32(_mm_add_ss(a, _mm_shuffle_ps(a, a, 1)));
    for (; j <= LAST; j++) sum += row[j] * taps[j];
    return sum;
  }
  template <int LAST, class Sample>
  static inline void dot4(const Sample *const *rows, const Sample *const *taps,
                          double *out) {
    for (int k = 0; k < 4; k++) out[k] = (double)dot<LAST>(rows[k], taps[k]);
  }
};

#define VZ_AVX2 __attribute__((target("avx2,fma")))
struct Avx2Dot {
  static const bool aligned = true;
  template <int LAST>
  VZ_AVX2 static inline double dot(const double *row, const double *taps) {
    __m256d a = _mm256_setzero_pd();
    int j = 0;
    for (; j + 4 <= LAST + 1; j += 4)
      a = _mm256_fmadd_pd(_mm256_loadu_pd(row + j), _mm256_loadu_pd(taps + j),
                          a);
    __m128d h =
        _mm_add_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
    double sum = _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
    for (; j <= LAST; j++) sum += row[j] * taps[j];
    return sum;
  }
  template <int LAST>
  VZ_AVX2 static inline float dot(const float *row, const float *taps) {
    __m256 a = _mm256_setzero_ps();
    int j = 0;
    for (; j + 8 <= LAST + 1; j += 8)
      a = _mm256_fmadd_ps(_mm256_loadu_ps(row + j), _mm256_loadu_ps(taps + j),
                          a);
    __m128 h =
        _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    for (; j + 4 <= LAST + 1; j += 4)
      h = _mm_fmadd_ps(_mm_loadu_ps(row + j), _mm_loadu_ps(taps + j), h);
    h = _mm_add_ps(h, _mm_movehl_ps(h, h));
    float sum = _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
    for (; j <= LAST; j++) sum += row[j] * taps[j];
    return sum;
  }
  // Four outputs, their sums reduced together.
  template <int LAST>
  VZ_AVX2 static inline void dot4(const double *const *rows,
                                  const double *const *taps, double *out) {
    static_assert(LAST >= 19, "taps past the lanes are added one by one");
    __m256d a[4];
    for (int k = 0; k < 4; k++) {
      a[k] = _mm256_mul_pd(_mm256_loadu_pd(rows[k]), _mm256_loadu_pd(taps[k]));
      for (int j = 4; j < 20; j += 4)
        a[k] = _mm256_fmadd_pd(_mm256_loadu_pd(rows[k] + j),
                               _mm256_loadu_pd(taps[k] + j), a[k]);
    }
    // Pairs of neighbouring lanes are added as a horizontal add would, by
    // unpacking and adding, which takes fewer steps.
    __m256d h01 = _mm256_add_pd(_mm256_unpacklo_pd(a[0], a[1]),
                                _mm256_unpackhi_pd(a[0], a[1]));
    __m256d h23 = _mm256_add_pd(_mm256_unpacklo_pd(a[2], a[3]),
                                _mm256_unpackhi_pd(a[2], a[3]));
    __m256d sum = _mm256_add_pd(_mm256_permute2f128_pd(h01, h23, 0x20),
                                _mm256_permute2f128_pd(h01, h23, 0x31));
    if (LAST >= 20) {
      double t[4];
      _mm256_storeu_pd(t, sum);
      for (int k = 0; k < 4; k++)
        for (int j = 20; j <= LAST; j++) t[k] += rows[k][j] * taps[k][j];
      sum = _mm256_loadu_pd(t);
    }
    _mm256_storeu_pd(out, sum);
  }
  template <int LAST>
  VZ_AVX2 static inline void dot4(const float *const *rows,
                                  const float *const *taps, double *out) {
    static_assert(LAST >= 19, "taps past the lanes are added one by one");
    __m256 a[4];
    for (int k = 0; k < 4; k++) {
      __m256 v =
          _mm256_mul_ps(_mm256_loadu_ps(rows[k]), _mm256_loadu_ps(taps[k]));
      v = _mm256_fmadd_ps(_mm256_loadu_ps(rows[k] + 8),
                          _mm256_loadu_ps(taps[k] + 8), v);
      __m128 t =
          _mm_mul_ps(_mm_loadu_ps(rows[k] + 16), _mm_loadu_ps(taps[k] + 16));
      a[k] = _mm256_add_ps(v, _mm256_zextps128_ps256(t));
    }
    // Lanes two apart are added first, then pairs of those, by unpacking:
    // h holds each output's sum of its lower and of its upper four lanes.
    __m256 u01 = _mm256_add_ps(_mm256_unpacklo_ps(a[0], a[1]),
                               _mm256_unpackhi_ps(a[0], a[1]));
    __m256 u23 = _mm256_add_ps(_mm256_unpacklo_ps(a[2], a[3]),
                               _mm256_unpackhi_ps(a[2], a[3]));
    __m256d d01 = _mm256_castps_pd(u01), d23 = _mm256_castps_pd(u23);
    __m256 h = _mm256_add_ps(_mm256_castpd_ps(_mm256_unpacklo_pd(d01, d23)),
                             _mm256_castpd_ps(_mm256_unpackhi_pd(d01, d23)));
    __m128 sum =
        _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
    if (LAST >= 20) {
      float t[4];
      _mm_storeu_ps(t, sum);
      for (int k = 0; k < 4; k++)
        for (int j = 20; j <= LAST; j++) t[k] += rows[k][j] * taps[k][j];
      sum = _mm_loadu_ps(t);
    }
    _mm256_storeu_pd(out, _mm256_cvtps_pd(sum));
  }
};

// The same for four doubles, in the instruction set that holds them (one
// compiler checks a register's width against the function's own target).
VZ_AVX2 inline __m256d apart(__m256d x) {
  __asm__("" : "+x"(x));
  return x;
}

// Places four outputs at a time as the converter's place() does, in lanes.
// Integral values in doubles are taken out of their bits by adding
// 1.5 * 2^52, which puts the value in the low bits of the mantissa, and
// floors are taken in double precision: both cost less than converting to
// integers and back. Times never fall below -11 samples, so every floor is
// of a positive number.
template <int LAST, class Sample>
struct Place4 {
  static constexpr double kMagic = 6755399441055744.0;
  __m256d index, ratio, itime;

  VZ_AVX2 Place4(int64_t u, double ratio, double itime)
      : index(_mm256_add_pd(_mm256_set1_pd((double)u),
                            _mm256_setr_pd(0, 1, 2, 3))),
        ratio(_mm256_set1_pd(ratio)),
        itime(_mm256_set1_pd(itime)) {}

  // The phase of each offset, as the plain form computes it in the
  // converter's precision.
  VZ_AVX2 static __m256d phases(__m256d offset, double) {
    __m256d scaled = apart(_mm256_mul_pd(offset, _mm256_set1_pd(320)));
    return _mm256_min_pd(
        _mm256_floor_pd(_mm256_add_pd(scaled, _mm256_set1_pd(160.5))),
        _mm256_set1_pd(RESAMPLE_PHASES - 1));
  }
  VZ_AVX2 static __m256d phases(__m256d offset, float) {
    __m128 scaled =
        apart(_mm_mul_ps(_mm256_cvtpd_ps(offset), _mm_set1_ps(320)));
    return _mm256_cvtps_pd(
        _mm_min_ps(_mm_floor_ps(_mm_add_ps(scaled, _mm_set1_ps(160.5f))),
                   _mm_set1_ps(RESAMPLE_PHASES - 1)));
  }
  // Where the row of each phase lies in the aligned copy, in bytes, as
  // lane() places it, with kMagic added. In double precision the row of
  // phase p is p / 2 for even p and kEvenPhases + (p - 1) / 2 for odd p,
  // which is kEvenPhases * p - RESAMPLE_PHASES * floor(p / 2).
  VZ_AVX2 static __m256d row_bytes(__m256d offset, __m256d magic) {
    const double size = lane_stride(LAST, sizeof(Sample)) * sizeof(Sample);
    __m256d phase = phases(offset, Sample());
    if (sizeof(Sample) != 8)
      return _mm256_add_pd(_mm256_mul_pd(phase, _mm256_set1_pd(size)), magic);
    __m256d half = _mm256_floor_pd(_mm256_mul_pd(phase, _mm256_set1_pd(0.5)));
    __m256d odd_first =
        _mm256_fmadd_pd(half, _mm256_set1_pd(-RESAMPLE_PHASES * size), magic);
    return _mm256_fmadd_pd(phase, _mm256_set1_pd(kEvenPhases * size),
                           odd_first);
  }

  // The next four outputs: in each 64-bit lane, the offset in bytes of its
  // row in the aligned copy in the low half and that of its first input
  // sample from the chunk's start in the high half, signed. Two offsets to
  // a lane halve what has to be moved out of vector registers.
  VZ_AVX2 inline __m256i next() {
    __m256d v = _mm256_sub_pd(apart(_mm256_mul_pd(index, ratio)), itime);
    index = _mm256_add_pd(index, _mm256_set1_pd(4));
    __m256d centre, offset;
    if (LAST == 20) {
      // The nearest input sample.
      centre =
          _mm256_sub_pd(_mm256_floor_pd(_mm256_add_pd(v, _mm256_set1_pd(64.5))),
                        _mm256_set1_pd(64));
      offset = _mm256_sub_pd(v, centre);
    } else {
      // The input sample at or before the time.
      centre =
          _mm256_sub_pd(_mm256_floor_pd(_mm256_add_pd(v, _mm256_set1_pd(64.0))),
                        _mm256_set1_pd(64));
      offset = _mm256_sub_pd(_mm256_sub_pd(v, centre), _mm256_set1_pd(0.5));
    }
    __m256d first = _mm256_sub_pd(centre, _mm256_set1_pd(LAST / 2));
    const __m256d magic = _mm256_set1_pd(kMagic);
    __m256i row = _mm256_castpd_si256(row_bytes(offset, magic));
    __m256i tap = _mm256_castpd_si256(_mm256_add_pd(
        _mm256_mul_pd(first, _mm256_set1_pd(sizeof(Sample))), magic));
    return _mm256_blend_epi32(row, _mm256_slli_epi64(tap, 32), 0xaa);
  }
};

// The row and the first input sample of the output in lane K of WHERE.
template <int K, class Sample>
VZ_AVX2 inline void unpack(__m256i where, const Sample *lanes,
                           const Sample *input, const Sample *&row,
                           const Sample *&tap) {
  int64_t w = _mm256_extract_epi64(where, K);
  row = (const Sample *)((const char *)lanes + (uint32_t)w);
  tap = (const Sample *)((const char *)input + (int32_t)(w >> 32));
}
#endif

// The fastest form the processor has, chosen once; VZ_PLAIN_RESAMPLE in
// the environment keeps the plain one, to compare the two in a running
// program.
int choose_kind() {
#ifdef VZ_RESAMPLE_X86
  __builtin_cpu_init();
  if (getenv("VZ_PLAIN_RESAMPLE")) return RESAMPLE_PLAIN;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return RESAMPLE_AVX2;
  return RESAMPLE_SSE2;
#else
  return RESAMPLE_PLAIN;
#endif
}

int resample_kind = choose_kind();

}  // namespace

int resample_filter_kind() { return resample_kind; }

int resample_set_filter_kind(int kind) {
#ifdef VZ_RESAMPLE_X86
  __builtin_cpu_init();
  bool available = kind == RESAMPLE_PLAIN || kind == RESAMPLE_SSE2 ||
                   (kind == RESAMPLE_AVX2 && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("fma"));
#else
  bool available = kind == RESAMPLE_PLAIN;
#endif
  if (available) resample_kind = kind;
  return available;
}

// The work of both converters, in the precision of SAMPLE. Output buffers
// are doubles in both.
template <class Converter, class Sample>
struct ResampleImpl {
  // Chunks of converters gone, kept for the next ones: a chunk in double
  // precision is half a megabyte, which the allocator maps afresh for each
  // converter and the system then clears page by page as it is first
  // written, a fault a page, when files are opened and read one after
  // another. New and kept chunks alike start cleared, so whatever a file
  // leaves unwritten in a chunk reads as silence.
  enum { KEPT_CHUNKS = 8 };
  static std::mutex &kept_lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<Sample *> &kept_chunks() {
    static std::vector<Sample *> *kept = new std::vector<Sample *>;
    return *kept;
  }

  // The table built last, for any converter: a table takes thousands of
  // sines and cosines, and files opened one after another mostly convert
  // at one ratio. Guarded by the chunks' lock.
  struct Table {
    double ratio = 0;
    Sample table[RESAMPLE_PHASES][RESAMPLE_TAPS];
    Sample lanes[RESAMPLE_PHASES * RESAMPLE_LANES];
  };
  static Table &last_table() {
    static Table *built = new Table;
    return *built;
  }

  static Sample *new_chunk() {
    Sample *chunk = nullptr;
    {
      std::lock_guard<std::mutex> guard(kept_lock());
      std::vector<Sample *> &kept = kept_chunks();
      if (!kept.empty()) {
        chunk = kept.back();
        kept.pop_back();
      }
    }
    if (!chunk) return new Sample[RESAMPLE_HISTORY + RESAMPLE_CHUNK]();
    memset(chunk, 0, sizeof(Sample) * (RESAMPLE_HISTORY + RESAMPLE_CHUNK));
    return chunk;
  }

  static void delete_chunk(Sample *chunk) {
    if (!chunk) return;
    {
      std::lock_guard<std::mutex> guard(kept_lock());
      std::vector<Sample *> &kept = kept_chunks();
      if (kept.size() < KEPT_CHUNKS) {
        kept.push_back(chunk);
        return;
      }
    }
    delete[] chunk;
  }

  static void construct(Converter &c, File *file, int channels) {
    if (channels < 1) channels = 1;
    c.file = file;
    c.channels = channels;
    c.history = new Sample *[channels];
    c.chunk = new Sample *[channels];
    for (int i = 0; i < channels; i++) {
      c.history[i] = new Sample[RESAMPLE_HISTORY]();
      c.chunk[i] = nullptr;
    }
    c.itime = new Sample[channels]();
    c.chunk_len = new int64_t[channels]();
    c.chunk_outputs = new int64_t[channels]();
    c.next_output = new int64_t[channels]();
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
    size_t lanes = sizeof(Sample) * RESAMPLE_PHASES * RESAMPLE_LANES;
    c.lanes = (Sample *)aligned_alloc(32, (lanes + 31) / 32 * 32);
    memset(c.lanes, 0, lanes);
  }

  static void destroy(Converter &c) {
    for (int i = 0; i < c.channels; i++) {
      delete[] c.history[i];
      delete_chunk(c.chunk[i]);
    }
    delete[] c.history;
    delete[] c.chunk;
    delete[] c.itime;
    delete[] c.chunk_len;
    delete[] c.chunk_outputs;
    delete[] c.next_output;
    delete[] c.input_position;
    delete[] c.initialized;
    delete[] c.last_out_end;
    delete[] c.channel_ratio;
    delete[] c.start_time;
    free(c.lanes);
  }

  static void reset(Converter &c, int channel) {
    for (int i = 0; i < c.channels; i++) {
      if (channel >= 0 && i != channel) continue;
      c.initialized[i] = 0;
      c.chunk_len[i] = 0;
      c.chunk_outputs[i] = 0;
      c.next_output[i] = 0;
      c.last_out_end[i] = 0;
      c.input_position[i] = 0;
      c.start_time[i] = 0;
    }
  }

  // Filters outputs FROM to FROM + N - 1 of CHANNEL's open chunk into OUT.
  static int64_t filter_range(Converter &c, int channel, int64_t from,
                              int64_t n, double *out) {
    const Sample *input = c.chunk[channel] + RESAMPLE_HISTORY;
    int64_t len = c.chunk_len[channel];
    double ratio = c.channel_ratio[channel], itime = c.itime[channel];
    return last_tap(ratio) == 20 ? filter<20>(c.table, c.lanes, input, len,
                                              ratio, itime, from, n, out)
                                 : filter<19>(c.table, c.lanes, input, len,
                                              ratio, itime, from, n, out);
  }

  // Filters the next SIZE outputs of CHANNEL's open chunk, at most as many
  // as it still gives, into OUTPUT. A vector form sums four outputs from a
  // multiple of four on together, which rounds otherwise than one by one:
  // each output is summed as it would be were the chunk filtered whole, so
  // however requests cut a chunk its outputs are the same. The outputs of
  // a group of four that a request cuts are filtered into a scratch.
  static void read_output(Converter &c, double *output, int channel, int size) {
    if (channel < 0 || channel >= c.channels) return;
    int64_t total = c.chunk_outputs[channel];
    int64_t from = c.next_output[channel];
    int64_t end = from + std::min<int64_t>(size, total - from);
    while (from < end) {
      int64_t group = from & ~(int64_t)3;
      int64_t whole = std::min<int64_t>(end, total) & ~(int64_t)3;
      if (from == group && (whole > from || end == total)) {
        // Whole groups, and at the chunk's end the rest after them.
        int64_t n = end == total ? end - from : whole - from;
        from += filter_range(c, channel, from, n, output);
        output += n;
        continue;
      }
      double scratch[4];
      int64_t n = std::min<int64_t>(4, total - group);
      filter_range(c, channel, group, n, scratch);
      int64_t take = std::min<int64_t>(group + n, end) - from;
      memcpy(output, scratch + (from - group), sizeof(double) * take);
      output += take;
      from += take;
    }
    c.next_output[channel] = end;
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

  // The last tap of the filter for RATIO: 21 taps for integral ratios, 20
  // otherwise.
  static int last_tap(double ratio) {
    return fabs(ratio - floor(ratio + 0.5)) < 0.0001 ? 20 : 19;
  }

  // Where output U of a chunk is filtered from: the first input sample
  // under the filter and the row of the table. False when the taps would
  // run past the chunk's LEN samples. Products are kept apart from the
  // sums after them, so that a vector form compiled with fused
  // multiply-adds places every output exactly where the plain form does.
  template <int LAST>
  __attribute__((always_inline)) static inline bool place(
      int64_t u, double ratio, double itime, int64_t len, int64_t &first,
      int &phase) {
    double v = apart((double)u * ratio) - itime;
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
    if (first + LAST >= len) return false;
    phase = std::min(RESAMPLE_PHASES - 1,
                     (int)(apart(320 * offset) + (Sample)160.5));
    return true;
  }

  // Outputs FROM to FROM + COUNT - 1 of one chunk with a filter of LAST + 1
  // taps into OUT, until the taps would run past the chunk; gives their
  // number. Four outputs at a time, which a vector form sums together. Times
  // are kept in double precision in both converters: in single precision they
  // would lose the fraction of a sample within a chunk. Times never fall below
  // -11 samples, so adding 64 before truncating floors them.
  template <int LAST, class Dot>
  __attribute__((always_inline)) static inline int64_t filter_loop(
      const Sample (*table)[RESAMPLE_TAPS], const Sample *lanes,
      const Sample *input, int64_t len, double ratio, double itime,
      int64_t from, int64_t count, double *out) {
    // Places a block of outputs first, then filters them: the rows' and
    // taps' addresses are then known before their loads, and many outputs
    // are summed at once. The double converter runs faster with blocks of
    // 32 than with longer ones, the single one as fast.
    enum { BLOCK = 32 };
    int64_t first[BLOCK];
    const Sample *rows[BLOCK];
    out -= from;
    for (int64_t u = from;; u += BLOCK) {
      int block = (int)std::min<int64_t>(BLOCK, from + count - u);
      if (block <= 0) return count;
      int k = 0;
      for (; k < block; k++) {
        int phase;
        if (!place<LAST>(u + k, ratio, itime, len, first[k], phase)) break;
        // The vector forms read the rows of the aligned copy.
        rows[k] = Dot::aligned ? lane<LAST>(lanes, phase) : table[phase];
      }
      int i = 0;
      for (; i + 4 <= k; i += 4) {
        const Sample *taps[4] = {input + first[i], input + first[i + 1],
                                 input + first[i + 2], input + first[i + 3]};
        Dot::template dot4<LAST>(rows + i, taps, out + u + i);
      }
      for (; i < k; i++)
        out[u + i] = (double)Dot::template dot<LAST>(rows[i], input + first[i]);
      if (k < block) return u + k - from;
    }
  }

  template <int LAST>
  static int64_t filter_plain(const Sample (*table)[RESAMPLE_TAPS],
                              const Sample *lanes, const Sample *input,
                              int64_t len, double ratio, double itime,
                              int64_t from, int64_t count, double *out) {
    return filter_loop<LAST, PlainDot>(table, lanes, input, len, ratio, itime,
                                       from, count, out);
  }
#ifdef VZ_RESAMPLE_X86
  template <int LAST>
  static int64_t filter_sse2(const Sample (*table)[RESAMPLE_TAPS],
                             const Sample *lanes, const Sample *input,
                             int64_t len, double ratio, double itime,
                             int64_t from, int64_t count, double *out) {
    return filter_loop<LAST, Sse2Dot>(table, lanes, input, len, ratio, itime,
                                      from, count, out);
  }
  // The AVX2 form places four outputs while the four placed before them
  // are summed, so that the placing's long chain of dependent steps runs
  // beside the sums and their loads instead of before them. Places past
  // the last output are computed but not used.
  template <int LAST>
  VZ_AVX2 static int64_t filter_avx2(const Sample (*table)[RESAMPLE_TAPS],
                                     const Sample *lanes, const Sample *input,
                                     int64_t len, double ratio, double itime,
                                     int64_t from, int64_t count, double *out) {
    // Outputs are placed only further on as they go, so all fit when the
    // last does; else the loop that places them one by one finds where they
    // stop, summing them as this one does.
    int64_t first;
    int phase;
    if (count <= 0) return 0;
    if (!place<LAST>(from + count - 1, ratio, itime, len, first, phase))
      return filter_loop<LAST, Avx2Dot>(table, lanes, input, len, ratio, itime,
                                        from, count, out);
    // Placing four outputs takes longer than summing four, step after
    // step: the groups are placed three ahead of the one summed, so that
    // its places are known by the time its loads can start.
    int64_t groups = count / 4;
    Place4<LAST, Sample> placer(from, ratio, itime);
    __m256i where = placer.next(), next = placer.next(), after = placer.next();
    for (int64_t g = 0; g < groups; g++) {
      const Sample *row[4], *tap[4];
      unpack<0>(where, lanes, input, row[0], tap[0]);
      unpack<1>(where, lanes, input, row[1], tap[1]);
      unpack<2>(where, lanes, input, row[2], tap[2]);
      unpack<3>(where, lanes, input, row[3], tap[3]);
      where = next;
      next = after;
      after = placer.next();
      Avx2Dot::dot4<LAST>(row, tap, out + 4 * g);
    }
    for (int64_t i = groups * 4; i < count; i++) {
      place<LAST>(from + i, ratio, itime, len, first, phase);
      out[i] =
          (double)Avx2Dot::dot<LAST>(lane<LAST>(lanes, phase), input + first);
    }
    return count;
  }
#endif

  template <int LAST>
  static int64_t filter(const Sample (*table)[RESAMPLE_TAPS],
                        const Sample *lanes, const Sample *input, int64_t len,
                        double ratio, double itime, int64_t from, int64_t count,
                        double *out) {
#ifdef VZ_RESAMPLE_X86
    if (resample_kind == RESAMPLE_AVX2)
      return filter_avx2<LAST>(table, lanes, input, len, ratio, itime, from,
                               count, out);
    if (resample_kind == RESAMPLE_SSE2)
      return filter_sse2<LAST>(table, lanes, input, len, ratio, itime, from,
                               count, out);
#endif
    return filter_plain<LAST>(table, lanes, input, len, ratio, itime, from,
                              count, out);
  }

  // The number of outputs a chunk of LEN samples gives from time ITIME at
  // RATIO: those whose taps stay inside it. Where an output is placed only
  // grows with it, so the count is found from an estimate by stepping.
  template <int LAST>
  static int64_t count_outputs(int64_t len, double ratio, double itime) {
    int64_t first;
    int phase;
    int64_t u = std::max<int64_t>(
        0, (int64_t)(((double)len - LAST + 9 + itime) / ratio) - 2);
    while (u > 0 && !place<LAST>(u - 1, ratio, itime, len, first, phase)) u--;
    while (place<LAST>(u, ratio, itime, len, first, phase)) u++;
    return u;
  }

  // Ends CHANNEL's open chunk: the time origin of the next chunk is the
  // sample after this one, which is where the next chunk is read from, so
  // consecutive chunks join without a gap or an overlap, and its last
  // samples become the history of the next.
  static void close_chunk(Converter &c, int channel) {
    int64_t len = c.chunk_len[channel];
    if (!len) return;
    double ratio = c.channel_ratio[channel];
    double itime = c.itime[channel];
    c.itime[channel] = (Sample)(itime + (double)len -
                                (double)c.chunk_outputs[channel] * ratio);
    // The history lies before the chunk: the last samples of the two,
    // which for a chunk shorter than the history end with the old one.
    memcpy(c.history[channel], c.chunk[channel] + len,
           sizeof(Sample) * RESAMPLE_HISTORY);
    c.chunk_len[channel] = 0;
    c.chunk_outputs[channel] = 0;
    c.next_output[channel] = 0;
  }

  // Makes the LEN samples just read into CHANNEL's chunk its open chunk,
  // with the channel's history in front of it; its outputs are filtered as
  // they are asked for.
  static void open_chunk(Converter &c, int64_t len, int in_rate, int out_rate,
                         int channel) {
    double ratio = (double)in_rate / out_rate;
    int last = last_tap(ratio);
    double cutoff = std::min(0.9 / ratio, 0.9);

    if (!c.initialized[channel] || ratio != c.channel_ratio[channel]) {
      c.initialized[channel] = 1;
      c.channel_ratio[channel] = ratio;
      c.itime[channel] = (Sample)-c.start_time[channel];
      c.start_time[channel] = 0;
      std::fill(c.history[channel], c.history[channel] + RESAMPLE_HISTORY,
                (Sample)0);
      // The table serves every channel at one ratio: the chunks other
      // channels have open at another ratio end with it.
      if (ratio != c.table_ratio) {
        for (int i = 0; i < c.channels; i++)
          if (i != channel && c.chunk_len[i] && c.channel_ratio[i] != ratio)
            reset(c, i);
        std::lock_guard<std::mutex> guard(kept_lock());
        Table &built = last_table();
        if (built.ratio != ratio) {
          for (int p = 0; p < RESAMPLE_PHASES; p++)
            for (int j = 0; j < RESAMPLE_TAPS; j++)
              built.table[p][j] = j <= last
                                      ? blackman(j, (Sample)(p - 160) / 320,
                                                 (Sample)cutoff, last)
                                      : 0;
          // The copy the vector forms read.
          int stride = lane_stride(last, sizeof(Sample));
          std::fill(built.lanes, built.lanes + RESAMPLE_PHASES * RESAMPLE_LANES,
                    (Sample)0);
          for (int p = 0; p < RESAMPLE_PHASES; p++)
            std::copy(built.table[p], built.table[p] + last + 1,
                      built.lanes + lane_row(p, sizeof(Sample)) * stride);
          built.ratio = ratio;
        }
        memcpy(c.table, built.table, sizeof(c.table));
        memcpy(c.lanes, built.lanes, sizeof(built.lanes));
        c.table_ratio = ratio;
      }
    }

    memcpy(c.chunk[channel], c.history[channel],
           sizeof(Sample) * RESAMPLE_HISTORY);
    double itime = c.itime[channel];
    c.chunk_len[channel] = len;
    c.next_output[channel] = 0;
    c.chunk_outputs[channel] = last == 20
                                   ? count_outputs<20>(len, ratio, itime)
                                   : count_outputs<19>(len, ratio, itime);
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
    if (!c.chunk[channel]) c.chunk[channel] = new_chunk();
    int64_t done = 0, read = 0;
    int iteration = 0;
    while (done < output_len) {
      int64_t waiting = c.chunk_outputs[channel] - c.next_output[channel];
      if (waiting > 0) {
        int64_t count = std::min<int64_t>(waiting, output_len - done);
        read_output(c, output + done, channel, (int)count);
        done += count;
        continue;
      }
      close_chunk(c, channel);
      // A file that cannot be read, or a ratio so large that a chunk makes
      // no output, ends the request in silence.
      Sample *input = c.chunk[channel] + RESAMPLE_HISTORY;
      if (c.read_chunk(input, c.input_size, reset_flag, iteration++)) break;
      read += c.input_size;
      open_chunk(c, c.input_size, in_rate, out_rate, channel);
      if (!c.chunk_outputs[channel]) break;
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
  int result =
      file->read_samples(doubles, len, file->asset->sample_rate, floats);
  position = file->current_sample;
  return result;
}

int Resample::read_chunk(double *input, int64_t len, int &reset,
                         int iteration) {
  return read_file_chunk(file, input_position[reading_channel], input, nullptr,
                         len, reset, iteration);
}

void Resample::reset(int channel) { DoubleImpl::reset(*this, channel); }

int Resample::get_output_size(int channel) {
  return channel >= 0 && channel < channels
             ? (int)(chunk_outputs[channel] - next_output[channel])
             : 0;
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
  return read_file_chunk(file, input_position[reading_channel], nullptr, input,
                         len, reset, iteration);
}

void Resample_float::reset(int channel) { FloatImpl::reset(*this, channel); }

int Resample_float::get_output_size(int channel) {
  return channel >= 0 && channel < channels
             ? (int)(chunk_outputs[channel] - next_output[channel])
             : 0;
}

void Resample_float::read_output(double *output, int channel, int size) {
  FloatImpl::read_output(*this, output, channel, size);
}

float Resample_float::blackman(int i, float offset, float fcn, int l) {
  return FloatImpl::blackman(i, offset, fcn, l);
}
