/* Polyphase synthesis of MPEG audio: each time slot of 32 subband samples
 * becomes 32 output samples. The matrixing runs as a 32-point DCT, whose
 * 64 values for the slot are kept in a ring of 16 slots per channel; the
 * window then sums 16 products per output sample. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define PGST_AUDIO_X86 1
#endif

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstaudio_lanes.h"
#include "mpegstream/pgstaudio_tables.h"

/* DCT-II by halving: the sums of mirrored inputs give the even outputs, their
 * scaled differences the odd ones. One function per size, so that the
 * compiler flattens the whole transform; each for one slot of floats and for
 * four slots side by side, a slot in each lane. */
#define PGST_INLINE static inline __attribute__((always_inline))

#define DCT_PAIR(name, T)                            \
  PGST_INLINE void name(const T *in, T *out) {       \
    out[0] = in[0] + in[1];                          \
    out[1] = (in[0] - in[1]) * pgst_cos_stage[4][0]; \
  }

#define DCT_HALVING(name, T, n, stage, half)    \
  PGST_INLINE void name(const T *in, T *out) {  \
    T a[n / 2], b[n / 2], ra[n / 2], rb[n / 2]; \
    const float *c = pgst_cos_stage[stage];     \
    for (int k = 0; k < n / 2; k++) {           \
      a[k] = in[k] + in[n - 1 - k];             \
      b[k] = (in[k] - in[n - 1 - k]) * c[k];    \
    }                                           \
    half(a, ra);                                \
    half(b, rb);                                \
    for (int k = 0; k < n / 2 - 1; k++) {       \
      out[2 * k] = ra[k];                       \
      out[2 * k + 1] = rb[k] + rb[k + 1];       \
    }                                           \
    out[n - 2] = ra[n / 2 - 1];                 \
    out[n - 1] = rb[n / 2 - 1];                 \
  }

DCT_PAIR(dct2, float)
DCT_HALVING(dct4, float, 4, 3, dct2)
DCT_HALVING(dct8, float, 8, 2, dct4)
DCT_HALVING(dct16, float, 16, 1, dct8)
DCT_HALVING(dct32, float, 32, 0, dct16)
DCT_PAIR(dct2_lanes, pgst_v4)
DCT_HALVING(dct4_lanes, pgst_v4, 4, 3, dct2_lanes)
DCT_HALVING(dct8_lanes, pgst_v4, 8, 2, dct4_lanes)
DCT_HALVING(dct16_lanes, pgst_v4, 16, 1, dct8_lanes)
DCT_HALVING(dct32_lanes, pgst_v4, 32, 0, dct16_lanes)

/* The 64 matrixed values of four slots of 32 subband samples at once, with
 * the operations of the one-slot transform below in its order. */
PGST_INLINE void dct64_lanes(float (*out)[64], const float (*slots)[32]) {
  pgst_v4 in[32], x[32], v[64];
  for (int k = 0; k < 32; k += 4) {
    for (int s = 0; s < 4; s++) memcpy(&in[k + s], slots[s] + k, 16);
    pgst_transpose4(&in[k], &in[k + 1], &in[k + 2], &in[k + 3]);
  }
  dct32_lanes(in, x);
  for (int i = 0; i < 16; i++) v[i] = x[16 + i];
  v[16] = (pgst_v4){0, 0, 0, 0};
  for (int i = 17; i < 48; i++) v[i] = -x[48 - i];
  for (int i = 48; i < 64; i++) v[i] = -x[i - 48];
  for (int i = 0; i < 64; i += 4) {
    pgst_transpose4(&v[i], &v[i + 1], &v[i + 2], &v[i + 3]);
    for (int s = 0; s < 4; s++) memcpy(out[s] + i, &v[i + s], 16);
  }
}

PGST_INLINE void dct64(float *out, const float *samples) {
  float x[32];
  dct32(samples, x);
  /* V(i) = sum cos((16 + i)(2k + 1) pi / 64) S(k) from the DCT outputs X(n):
   * X(16 + i) for i < 16, 0 at 16, -X(48 - i) up to 47, -X(i - 48) after. */
  for (int i = 0; i < 16; i++) out[i] = x[16 + i];
  out[16] = 0;
  for (int i = 17; i < 48; i++) out[i] = -x[48 - i];
  for (int i = 48; i < 64; i++) out[i] = -x[i - 48];
}

void pgstaudio_dct64(float *out, const float *samples) { dct64(out, samples); }

/* The window over the ring whose newest slot is OFFSET: output j sums, for
 * the eight pairs of slots m, the first half of slot 2m and the second half
 * of slot 2m + 1, each times its stretch of the window. */
static void window_plain(const float *ring, int offset, float *out) {
  float acc[32] = {0};
  for (int m = 0; m < 8; m++) {
    const float *va = ring + ((offset + 2 * m) & 15) * 64;
    const float *vb = ring + ((offset + 2 * m + 1) & 15) * 64 + 32;
    const float *da = pgst_decwin + 64 * m, *db = da + 32;
    for (int j = 0; j < 32; j++) acc[j] += va[j] * da[j] + vb[j] * db[j];
  }
  memcpy(out, acc, sizeof(acc));
}

static void dct64_lanes_sse2(float (*out)[64], const float (*slots)[32]) {
  dct64_lanes(out, slots);
}

#ifdef PGST_AUDIO_X86
/* The same sums in four lanes, in the plain form's order. */
static void window_sse2(const float *ring, int offset, float *out) {
  __m128 acc[8];
  for (int q = 0; q < 8; q++) acc[q] = _mm_setzero_ps();
  for (int m = 0; m < 8; m++) {
    const float *va = ring + ((offset + 2 * m) & 15) * 64;
    const float *vb = ring + ((offset + 2 * m + 1) & 15) * 64 + 32;
    const float *da = pgst_decwin + 64 * m, *db = da + 32;
    for (int q = 0; q < 8; q++) {
      __m128 a = _mm_mul_ps(_mm_loadu_ps(va + 4 * q), _mm_loadu_ps(da + 4 * q));
      __m128 b = _mm_mul_ps(_mm_loadu_ps(vb + 4 * q), _mm_loadu_ps(db + 4 * q));
      acc[q] = _mm_add_ps(acc[q], _mm_add_ps(a, b));
    }
  }
  for (int q = 0; q < 8; q++) _mm_storeu_ps(out + 4 * q, acc[q]);
}

#define PGST_AVX2 __attribute__((target("avx2,fma")))
/* The transform compiled for the wider vectors, and the window in eight
 * lanes with each product fused into its sum. */
PGST_AVX2 static void dct64_avx2(float *out, const float *samples) {
  dct64(out, samples);
}

PGST_AVX2 static void dct64_lanes_avx2(float (*out)[64],
                                       const float (*slots)[32]) {
  dct64_lanes(out, slots);
}

PGST_AVX2 static void window_avx2(const float *ring, int offset, float *out) {
  __m256 acc[4];
  for (int q = 0; q < 4; q++) acc[q] = _mm256_setzero_ps();
  for (int m = 0; m < 8; m++) {
    const float *va = ring + ((offset + 2 * m) & 15) * 64;
    const float *vb = ring + ((offset + 2 * m + 1) & 15) * 64 + 32;
    const float *da = pgst_decwin + 64 * m, *db = da + 32;
    for (int q = 0; q < 4; q++) {
      acc[q] = _mm256_fmadd_ps(_mm256_loadu_ps(va + 8 * q),
                               _mm256_loadu_ps(da + 8 * q), acc[q]);
      acc[q] = _mm256_fmadd_ps(_mm256_loadu_ps(vb + 8 * q),
                               _mm256_loadu_ps(db + 8 * q), acc[q]);
    }
  }
  for (int q = 0; q < 4; q++) _mm256_storeu_ps(out + 8 * q, acc[q]);
}
#endif

static int choose_kind(void) {
#ifdef PGST_AUDIO_X86
  __builtin_cpu_init();
  if (getenv("VZ_PLAIN_MPEGAUDIO")) return PGSTAUDIO_PLAIN;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return PGSTAUDIO_AVX2;
  return PGSTAUDIO_SSE2;
#else
  return PGSTAUDIO_PLAIN;
#endif
}

static int kernel_kind = -1;
static pthread_once_t kind_once = PTHREAD_ONCE_INIT;

static void pick_kind(void) {
  __atomic_store_n(&kernel_kind, choose_kind(), __ATOMIC_RELAXED);
}

int pgstaudio_kernel_kind(void) {
  pthread_once(&kind_once, pick_kind);
  return __atomic_load_n(&kernel_kind, __ATOMIC_RELAXED);
}

int pgstaudio_set_kernel_kind(int kind) {
  pthread_once(&kind_once, pick_kind);
#ifdef PGST_AUDIO_X86
  __builtin_cpu_init();
  int available = kind == PGSTAUDIO_PLAIN || kind == PGSTAUDIO_SSE2 ||
                  (kind == PGSTAUDIO_AVX2 && __builtin_cpu_supports("avx2") &&
                   __builtin_cpu_supports("fma"));
#else
  int available = kind == PGSTAUDIO_PLAIN;
#endif
  if (available) __atomic_store_n(&kernel_kind, kind, __ATOMIC_RELAXED);
  return available;
}

void pgstaudio_synth_stereo(pgst_layer_t *layer, const float *bandptr,
                            int channel, float *out, int *pnt) {
  if (channel == 0) layer->synth_offset = (layer->synth_offset - 1) & 15;
  int offset = layer->synth_offset;
  float *ring = layer->synth_v[channel & 1];
  int kind = __atomic_load_n(&kernel_kind, __ATOMIC_RELAXED);
  if (kind < 0) kind = pgstaudio_kernel_kind();
#ifdef PGST_AUDIO_X86
  if (kind == PGSTAUDIO_AVX2) {
    dct64_avx2(ring + offset * 64, bandptr);
    window_avx2(ring, offset, out + *pnt);
  } else if (kind == PGSTAUDIO_SSE2) {
    dct64(ring + offset * 64, bandptr);
    window_sse2(ring, offset, out + *pnt);
  } else
#endif
  {
    dct64(ring + offset * 64, bandptr);
    window_plain(ring, offset, out + *pnt);
  }
  *pnt += 32;
}

/* The window of one slot by the kernel form KIND. */
static inline void window(int kind, const float *ring, int offset, float *out) {
#ifdef PGST_AUDIO_X86
  if (kind == PGSTAUDIO_AVX2) {
    window_avx2(ring, offset, out);
    return;
  }
  if (kind == PGSTAUDIO_SSE2) {
    window_sse2(ring, offset, out);
    return;
  }
#endif
  window_plain(ring, offset, out);
}

void pgstaudio_synth_slots(pgst_layer_t *layer, const float (*const *bands)[32],
                           int channels, int slots, float **out, int start) {
  int kind = pgstaudio_kernel_kind();
  int t = 0;
  if (kind != PGSTAUDIO_PLAIN) {
    /* the transforms of four slots together, then the window of each slot
     * once its values have entered the ring */
    for (; t + 4 <= slots; t += 4) {
      float v[2][4][64];
      for (int ch = 0; ch < channels; ch++) {
#ifdef PGST_AUDIO_X86
        if (kind == PGSTAUDIO_AVX2)
          dct64_lanes_avx2(v[ch], bands[ch] + t);
        else
#endif
          dct64_lanes_sse2(v[ch], bands[ch] + t);
      }
      for (int s = 0; s < 4; s++) {
        int offset = layer->synth_offset = (layer->synth_offset - 1) & 15;
        for (int ch = 0; ch < channels; ch++) {
          float *ring = layer->synth_v[ch];
          memcpy(ring + offset * 64, v[ch][s], sizeof(v[ch][s]));
          window(kind, ring, offset, out[ch] + start + 32 * (t + s));
        }
      }
    }
  }
  for (; t < slots; t++)
    for (int ch = 0; ch < channels; ch++) {
      int pnt = start + 32 * t;
      pgstaudio_synth_stereo(layer, bands[ch][t], ch, out[ch], &pnt);
    }
}

int pgstaudio_reset_synths(pgst_layer_t *layer) {
  memset(layer->synth_v, 0, sizeof(layer->synth_v));
  memset(layer->scfsi_buf, 0, sizeof(layer->scfsi_buf));
  memset(layer->mp3_block, 0, sizeof(layer->mp3_block));
  return 0;
}

int pgst_new_decode_tables(pgst_layer_t *layer) {
  pgst_build_tables();
  return 0;
}
