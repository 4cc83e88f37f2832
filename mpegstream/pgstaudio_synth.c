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
#include "mpegstream/pgstaudio_tables.h"

/* DCT-II by halving: the sums of mirrored inputs give the even outputs, their
 * scaled differences the odd ones. One function per size, so that the
 * compiler flattens the whole transform. */
#define PGST_INLINE static inline __attribute__((always_inline))

PGST_INLINE void dct2(const float *in, float *out) {
  out[0] = in[0] + in[1];
  out[1] = (in[0] - in[1]) * pgst_cos_stage[4][0];
}

#define DCT_HALVING(name, n, stage, half)              \
  PGST_INLINE void name(const float *in, float *out) { \
    float a[n / 2], b[n / 2], ra[n / 2], rb[n / 2];    \
    const float *c = pgst_cos_stage[stage];            \
    for (int k = 0; k < n / 2; k++) {                  \
      a[k] = in[k] + in[n - 1 - k];                    \
      b[k] = (in[k] - in[n - 1 - k]) * c[k];           \
    }                                                  \
    half(a, ra);                                       \
    half(b, rb);                                       \
    for (int k = 0; k < n / 2 - 1; k++) {              \
      out[2 * k] = ra[k];                              \
      out[2 * k + 1] = rb[k] + rb[k + 1];              \
    }                                                  \
    out[n - 2] = ra[n / 2 - 1];                        \
    out[n - 1] = rb[n / 2 - 1];                        \
  }

DCT_HALVING(dct4, 4, 3, dct2)
DCT_HALVING(dct8, 8, 2, dct4)
DCT_HALVING(dct16, 16, 1, dct8)
DCT_HALVING(dct32, 32, 0, dct16)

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
