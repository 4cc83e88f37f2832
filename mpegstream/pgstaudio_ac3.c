/* AC-3 decoding through liba52: the stream is decoded in its own channel
 * configuration at unit level, without downmix or dynamic range
 * compression, and the channels are put in the order centre first, LFE
 * last. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <a52dec/a52.h>

#include "mpegstream/libpgst.h"

/* Wraps a liba52 decoder state and turns AC-3 frames into one float buffer per channel. Parsing a
   header stores the flags, channel count and frame size that decoding then relies on, so a frame's
   header has to be parsed before the frame is decoded. The sample memory belongs to the liba52
   state and is not freed separately. */
struct pgst_ac3_s {
  pgst_bits_t *stream;
  int samplerate;
  int bitrate;
  int flags;
  int channels;
  a52_state_t *state;
  sample_t *output;
  int framesize;
};

pgst_ac3_t *pgst_new_ac3(void) {
  pgst_ac3_t *a = (pgst_ac3_t *)calloc(1, sizeof(pgst_ac3_t));
  if (!a) return NULL;
  a->stream = pgstbits_new_stream(NULL, NULL);
  a->state = a52_init(0);
  /* The zeroed object lets pgst_delete_ac3 release whichever half was created. */
  if (!a->stream || !a->state) {
    pgst_delete_ac3(a);
    return NULL;
  }
  a->output = a52_samples(a->state);
  return a;
}

int pgst_delete_ac3(pgst_ac3_t *a) {
  if (!a) return 0;
  if (a->stream) pgstbits_delete_stream(a->stream);
  if (a->state) a52_free(a->state);
  free(a);
  return 0;
}

/* Returns 0 for a valid header, 1 otherwise. HEADER needs 8 readable bytes, copied because
   a52_syncinfo takes a non-const pointer. */
int pgst_ac3_check(const unsigned char *header) {
  int flags, rate, bitrate;
  uint8_t copy[8];
  memcpy(copy, header, 8);
  return a52_syncinfo(copy, &flags, &rate, &bitrate) ? 0 : 1;
}

int pgst_ac3_header(pgst_ac3_t *a, const unsigned char *header) {
  uint8_t copy[8];
  memcpy(copy, header, 8);
  a->flags = 0;
  int length = a52_syncinfo(copy, &a->flags, &a->samplerate, &a->bitrate);
  if (!length) return 0;
  a->framesize = length;
  int channels = (a->flags & A52_LFE) ? 1 : 0;
  switch (a->flags & A52_CHANNEL_MASK) {
    /* Dual mono counts as one channel, since pgstaudio_doac3 keeps one programme of it; 3F2R with
       LFE gives 5 + 1 = 6. */
    case A52_CHANNEL:
    case A52_MONO:
      channels += 1;
      break;
    case A52_STEREO:
    case A52_DOLBY:
      channels += 2;
      break;
    case A52_3F:
    case A52_2F1R:
      channels += 3;
      break;
    case A52_3F1R:
    case A52_2F2R:
      channels += 4;
      break;
    case A52_3F2R:
      channels += 5;
      break;
    default:
      printf("pgst_ac3_header: unknown channel code: %p\n",
             (void *)(intptr_t)(a->flags & A52_CHANNEL_MASK));
      break;
  }
  a->channels = channels;
  return length;
}

int pgst_ac3_channels(const pgst_ac3_t *a) { return a->channels; }
int pgst_ac3_samplerate(const pgst_ac3_t *a) { return a->samplerate; }
int pgst_ac3_framesize(const pgst_ac3_t *a) { return a->framesize; }

int pgstaudio_doac3(pgst_ac3_t *a, unsigned char *frame, int frame_size,
                    float **output, int render) {
  /* A copy, because a52_frame writes the configuration it grants back through the pointer. */
  int flags = a->flags;
  sample_t level = 1.0f;
  a52_frame(a->state, frame, &flags, &level, 0);
  /* Has to follow a52_frame, which enables compression again for each frame. */
  a52_dynrng(a->state, NULL, NULL);
  int lfe = (a->flags & A52_LFE) != 0;
  int code = a->flags & A52_CHANNEL_MASK;
  int centre_first = code == A52_3F || code == A52_3F1R || code == A52_3F2R;
  /* the channels liba52 delivers: LFE first when present, then the
   * configuration from left to right; a dual-mono stream keeps its first */
  int delivered = a->channels;
  if (code == A52_CHANNEL) delivered = lfe ? 3 : 2;
  int samples = 0;
  for (int block = 0; block < 6; block++) {
    /* Blocks are decoded even without RENDER, as each advances the bit position and the overlap. A
       failed one adds no samples, so the result can be below 6 * 256 = 1536. */
    if (a52_block(a->state)) continue;
    if (render) {
      for (int j = 0; j < delivered; j++) {
        /* For 3F2R with LFE, j = 0 to 5 ends up, after the swap below, at d = 5, 1, 0, 2, 3, 4. */
        int d = lfe ? (j == 0 ? a->channels - 1 : j - 1) : j;
        if (code == A52_CHANNEL) {
          /* only the first programme is kept */
          int prog = lfe ? j - 1 : j;
          if (prog == 1) continue;
          d = lfe ? (j == 0 ? a->channels - 1 : 0) : 0;
        }
        if (centre_first && d < 2) d = 1 - d;
        if (d >= a->channels) continue;
        memcpy(output[d] + samples, a->output + 256 * j, 256 * sizeof(float));
      }
    }
    samples += 256;
  }
  return samples;
}
