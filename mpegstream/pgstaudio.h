/* Audio decoder object of an audio track. The MPEG audio, AC-3 and LPCM
 * decoders plug into it; until they are present it holds the track's format
 * and yields no samples. */
#ifndef PGST_PGSTAUDIO_H
#define PGST_PGSTAUDIO_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pgstaudio_s {
  pgst_t *file;
  pgst_atrack_t *track;
  void *ac3;   /* AC-3 decoder, none yet */
  void *layer; /* MPEG audio layer decoder, none yet */
  void *pcm;   /* LPCM decoder, none yet */
  int32_t framesize;
  int64_t start_byte;
  float **output;
  int32_t output_size;
  int32_t output_allocated;
  int32_t output_position;
  int32_t sample_seek;
  int64_t byte_seek;
};

pgstaudio_t *pgstaudio_new(pgst_t *file, pgst_atrack_t *track, int format);
int pgstaudio_delete(pgstaudio_t *audio);
int pgstaudio_decode_audio(pgstaudio_t *audio, float *output_f, int16_t *output_i, int channel,
                           int len);
int pgstaudio_seek_byte(pgstaudio_t *audio, int64_t byte);
int pgstaudio_seek_sample(pgstaudio_t *audio, int sample);
int pgstaudio_read_raw(pgstaudio_t *audio, unsigned char *output, int32_t *size, int32_t max_size);

#ifdef __cplusplus
}
#endif

#endif
