/* Pieces the PCM codecs share: the work buffer of one call and the
 * rounding of float input. */
#ifndef MOVCORE_PCMCOMMON_H
#define MOVCORE_PCMCOMMON_H

#include <stdint.h>
#include <stdlib.h>

/* Work buffer of twos and raw audio, sized by the last call. */
typedef struct {
  unsigned char *work_buffer;
  int32_t buffer_size;
} quicktime_pcm_codec_t;

/* Keeps a buffer of exactly SIZE bytes; 1 when it cannot be had. */
static inline int quicktime_pcm_buffer(quicktime_pcm_codec_t *codec,
                                       int64_t size) {
  if (size <= 0 || size > INT32_MAX) return 1;
  if (codec->work_buffer && codec->buffer_size == size) return 0;
  free(codec->work_buffer);
  codec->work_buffer = malloc((size_t)size);
  codec->buffer_size = codec->work_buffer ? (int32_t)size : 0;
  return codec->work_buffer ? 0 : 1;
}

/* round(x * scale) limited to -limit..limit, halves away from zero. Input
 * outside -1..1 (or not a number) is bounded before it is converted. */
static inline int quicktime_pcm_round(float x, double scale, int limit) {
  double value = (double)x * scale;
  if (!(value == value)) return 0;
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return (int)(value >= 0 ? value + 0.5 : value - 0.5);
}

/* Reverses 16-bit samples and swaps the outer bytes of 24-bit ones, the
 * little-endian order of AVI files. */
static inline void quicktime_pcm_swap(unsigned char *buffer, int64_t bytes,
                                      int bits) {
  int64_t i;
  unsigned char t;
  if (bits == 16) {
    for (i = 0; i + 1 < bytes; i += 2) {
      t = buffer[i];
      buffer[i] = buffer[i + 1];
      buffer[i + 1] = t;
    }
  } else if (bits == 24) {
    for (i = 0; i + 2 < bytes; i += 3) {
      t = buffer[i];
      buffer[i] = buffer[i + 2];
      buffer[i + 2] = t;
    }
  }
}

#endif
