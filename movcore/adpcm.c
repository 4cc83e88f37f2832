/* Decoding and bookkeeping that the IMA ADPCM codecs share. Both decode a
 * whole chunk of one channel at a time and keep it, so that a caller
 * reading a span call after call for the same channel reads each chunk
 * once. */
#include "movcore/adpcm.h"

#include <stdlib.h>
#include <string.h>

/* Sample frames per sample of the track's tables. Tables written here
 * count sample frames; other writers count packets of 64 frames, and say
 * so with a time-to-sample duration of 64 throughout. */
static int64_t table_unit(quicktime_trak_t *trak) {
  quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
  int i, duration;
  if (!stts->total_entries || !stts->table) return 1;
  duration = stts->table[0].duration;
  for (i = 1; i < stts->total_entries; i++)
    if (stts->table[i].duration != duration) return 1;
  return duration > 1 ? duration : 1;
}

/* Grows the work buffer to hold SAMPLES samples; what it held is not kept. */
int quicktime_adpcm_work_buffer(quicktime_adpcm_codec_t *codec,
                                int64_t samples) {
  if (codec->work_size >= samples) return 0;
  free(codec->work_buffer);
  codec->work_buffer = malloc(sizeof(int16_t) * (size_t)samples);
  codec->work_size = codec->work_buffer ? (int)samples : 0;
  return !codec->work_buffer;
}

/* Grows the read buffer to hold BYTES bytes; what it held is not kept. */
int quicktime_adpcm_read_buffer(quicktime_adpcm_codec_t *codec, int64_t bytes) {
  if (codec->read_size >= bytes) return 0;
  free(codec->read_buffer);
  codec->read_buffer = malloc((size_t)bytes);
  codec->read_size = codec->read_buffer ? (int)bytes : 0;
  return !codec->read_buffer;
}

int quicktime_adpcm_load_chunk(quicktime_t *file, int track, int64_t chunk,
                               int channel,
                               quicktime_adpcm_chunk_size_t chunk_size,
                               quicktime_adpcm_chunk_decoder_t decode_chunk) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int64_t n, bytes;

  if (codec->work_buffer && codec->chunk == chunk &&
      codec->buffer_channel == channel)
    return 0;
  if (__builtin_mul_overflow(
          (int64_t)quicktime_chunk_samples(atrack->track, chunk),
          table_unit(atrack->track), &n))
    return 1;
  if (n <= 0 || chunk > INT32_MAX || channel < 0 || channel >= atrack->channels)
    return 1;
  bytes = chunk_size(n, atrack->channels);
  /* The chunk's sample count comes from the file: a chunk larger than the
   * file is a broken table, not a reason to allocate. */
  if (bytes < 0 || bytes > file->file_length || n > INT32_MAX) {
    fprintf(stderr,
            "quicktime_adpcm_load_chunk: chunk %lld of %lld samples is past "
            "the file\n",
            (long long)chunk, (long long)n);
    return 1;
  }

  if (quicktime_adpcm_work_buffer(codec, n)) return 1;
  if (quicktime_adpcm_read_buffer(codec, bytes)) return 1;
  /* The buffer no longer holds the remembered chunk. */
  codec->chunk = 0;
  if (bytes && quicktime_read_chunk(file, (char *)codec->read_buffer, track,
                                    chunk, 0, bytes))
    return 1;
  decode_chunk(atrack, chunk, channel, n);
  codec->chunk = (int)chunk;
  codec->buffer_channel = channel;
  return 0;
}

int quicktime_adpcm_decode(quicktime_t *file, int16_t *output_i,
                           float *output_f, long samples, int track,
                           int channel, quicktime_adpcm_chunk_size_t chunk_size,
                           quicktime_adpcm_chunk_decoder_t decode_chunk) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int64_t position = atrack->current_position, end = position + samples;
  int64_t unit = table_unit(atrack->track), chunk_sample, chunk, done = 0;

  if (samples <= 0) return 0;
  if (!output_i && !output_f) return 1;
  quicktime_chunk_of_sample(&chunk_sample, &chunk, atrack->track,
                            position / unit);
  if (__builtin_mul_overflow(chunk_sample, unit, &chunk_sample)) return 1;
  while (done < samples) {
    int64_t n, from, to, i;
    if (quicktime_adpcm_load_chunk(file, track, chunk, channel, chunk_size,
                                   decode_chunk))
      return 1;
    n = (int64_t)quicktime_chunk_samples(atrack->track, chunk) * unit;
    from = position > chunk_sample ? position - chunk_sample : 0;
    to = end - chunk_sample < n ? end - chunk_sample : n;
    if (output_i)
      for (i = from; i < to; i++) output_i[done++] = codec->work_buffer[i];
    else
      for (i = from; i < to; i++)
        output_f[done++] = codec->work_buffer[i] / 32767.0f;
    chunk_sample += n;
    chunk++;
  }
  return 0;
}

int quicktime_adpcm_state(quicktime_adpcm_codec_t *codec, int channels) {
  if (!codec->last_samples) codec->last_samples = calloc(channels, sizeof(int));
  if (!codec->last_indexes) codec->last_indexes = calloc(channels, sizeof(int));
  return !codec->last_samples || !codec->last_indexes;
}

int quicktime_adpcm_delete(quicktime_audio_map_t *atrack) {
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  if (codec) {
    free(codec->work_buffer);
    free(codec->read_buffer);
    free(codec->last_samples);
    free(codec->last_indexes);
    free(codec->chain_chunk);
    free(codec->chain_start_predictor);
    free(codec->chain_start_index);
    free(codec->chain_start_known);
    free(codec->chain_predictor);
    free(codec->chain_index);
    memset(codec, 0, sizeof(*codec));
  }
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

int16_t quicktime_adpcm_input(int16_t **input_i, float **input_f, int channel,
                              long i) {
  double value;
  if (input_i) return input_i[channel][i];
  /* Float input is scaled by 32767 and bounded to the 16-bit range. */
  value = (double)input_f[channel][i] * 32767;
  if (!(value == value)) return 0;
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return (int16_t)value;
}
