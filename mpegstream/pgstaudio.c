/* Audio decoder object. It keeps the track's format and pending seeks; the
 * MPEG audio, AC-3 and LPCM decoders hang off it, and until they are there a
 * decode yields nothing. */
#include "mpegstream/pgstaudio.h"

#include <stdlib.h>

#include "mpegstream/libpgst.h"

pgstaudio_t *pgstaudio_new(pgst_t *file, pgst_atrack_t *track, int format) {
  pgstaudio_t *a = (pgstaudio_t *)calloc(1, sizeof(pgstaudio_t));
  if (!a) return NULL;
  a->file = file;
  a->track = track;
  a->sample_seek = -1;
  a->byte_seek = -1;
  track->format = format;
  return a;
}

int pgstaudio_delete(pgstaudio_t *audio) {
  if (!audio) return 0;
  if (audio->output) {
    for (int i = 0; i < audio->track->channels; i++) free(audio->output[i]);
    free(audio->output);
  }
  free(audio);
  return 0;
}

int pgstaudio_decode_audio(pgstaudio_t *audio, float *output_f, int16_t *output_i, int channel,
                           int len) {
  return 1;
}

int pgstaudio_seek_byte(pgstaudio_t *audio, int64_t byte) {
  audio->byte_seek = byte;
  return 0;
}

int pgstaudio_seek_sample(pgstaudio_t *audio, int sample) {
  audio->sample_seek = sample < 0 ? 0 : sample;
  return 0;
}

int pgstaudio_read_raw(pgstaudio_t *audio, unsigned char *output, int32_t *size,
                       int32_t max_size) {
  *size = 0;
  return 0;
}
