/* State that the two IMA ADPCM codecs share: one record serves decoding
 * (the remembered chunk of one channel) or encoding (the input waiting to
 * be coded and the coder state per channel). */
#ifndef MOVCORE_ADPCM_H
#define MOVCORE_ADPCM_H

#include "movcore/quicktime.h"

typedef struct {
  int16_t *work_buffer; /* decoded samples of one channel, or input frames */
  unsigned char *read_buffer; /* the compressed chunk */
  int *last_samples;          /* coder predictor per channel */
  int *last_indexes;          /* coder step index per channel */
  int chunk;                  /* the chunk the work buffer holds */
  int buffer_channel;         /* and its channel */
  int work_size;              /* capacity of work_buffer in samples */
  int work_overflow;          /* ima4: input frames held back, 0..63 */
  int read_size;              /* capacity of read_buffer in bytes */
  /* ima4 decoding: per channel, the last chunk decoded and the decoder
   * state it started from and ended with: decoding it again starts the
   * same way, and the next chunk's first block may carry the end state on. */
  int64_t *chain_chunk;
  int *chain_start_predictor;
  int *chain_start_index;
  int *chain_start_known;
  int *chain_predictor;
  int *chain_index;
} quicktime_adpcm_codec_t;

/* One channel's samples decoded from a chunk whose bytes are in the read
 * buffer; N is the chunk's sample count. */
typedef void (*quicktime_adpcm_chunk_decoder_t)(quicktime_audio_map_t *atrack,
                                                int64_t chunk, int channel,
                                                int64_t n);
/* Bytes of a chunk of N samples. */
typedef int64_t (*quicktime_adpcm_chunk_size_t)(int64_t n, int channels);

/* Reads chunk CHUNK (from 1) and decodes CHANNEL of it into the work
 * buffer, unless the buffer holds it already; 1 when it cannot be read. */
int quicktime_adpcm_load_chunk(quicktime_t *file, int track, int64_t chunk,
                               int channel,
                               quicktime_adpcm_chunk_size_t chunk_size,
                               quicktime_adpcm_chunk_decoder_t decode_chunk);
/* Copies SAMPLES samples of CHANNEL from the track's position, chunk by
 * chunk. */
int quicktime_adpcm_decode(quicktime_t *file, int16_t *output_i,
                           float *output_f, long samples, int track,
                           int channel, quicktime_adpcm_chunk_size_t chunk_size,
                           quicktime_adpcm_chunk_decoder_t decode_chunk);
int quicktime_adpcm_state(quicktime_adpcm_codec_t *codec, int channels);
/* Grow the work buffer to SAMPLES samples or the read buffer to BYTES
 * bytes, dropping what they held; 1 when out of memory. */
int quicktime_adpcm_work_buffer(quicktime_adpcm_codec_t *codec,
                                int64_t samples);
int quicktime_adpcm_read_buffer(quicktime_adpcm_codec_t *codec, int64_t bytes);
int quicktime_adpcm_delete(quicktime_audio_map_t *atrack);
/* A 16-bit input sample from either kind of input buffer. */
int16_t quicktime_adpcm_input(int16_t **input_i, float **input_f, int channel,
                              long i);

#endif
