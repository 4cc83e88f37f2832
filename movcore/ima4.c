/* IMA ADPCM audio in the QuickTime layout: 34-byte blocks of 64 samples of
 * one channel, each block opening with its predictor (bits 15-7) and step
 * index. The encoder holds back input until it makes whole blocks and pads
 * the rest with silence when the movie is closed. */
#include "movcore/adpcm.h"
#include "movcore/codecsetup.h"

#include <stdlib.h>
#include <string.h>

#define BLOCK_SAMPLES 64
#define BLOCK_BYTES 34

static const int ima4_index[16] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                   -1, -1, -1, -1, 2, 4, 6, 8};

static int clamp_index(int index) {
  return index < 0 ? 0 : index > 88 ? 88 : index;
}

static const int ima4_step[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,
    19,    21,    23,    25,    28,    31,    34,    37,    41,    45,
    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,
    337,   371,   408,   449,   494,   544,   598,   658,   724,   796,
    876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,
    5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

static int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

/* The step of a step index, limited to the table. */
int ima4_step_size(int index) { return ima4_step[clamp_index(index)]; }

/* ----- the coding of one sample ----- */

int ima4_decode_sample(int *predictor, int *nibble, int *index, int *step) {
  int code = *nibble & 15, difference;

  *index = clamp(*index + ima4_index[code], 0, 88);
  difference = *step >> 3;
  if (code & 4) difference += *step;
  if (code & 2) difference += *step >> 1;
  if (code & 1) difference += *step >> 2;
  *predictor =
      clamp(code & 8 ? *predictor - difference : *predictor + difference,
            -32768, 32767);
  *step = ima4_step[*index];
  *nibble = code & 7;
  return *step;
}

void ima4_encode_sample(int *last_sample, int *last_index, int *nibble,
                        int next_sample) {
  int step = ima4_step[*last_index], difference = next_sample - *last_sample,
      code = 0;
  int change = step >> 3, bit;

  if (difference < 0) {
    code = 8;
    difference = -difference;
  }
  for (bit = 4; bit; bit >>= 1) {
    if (difference >= step) {
      code |= bit;
      difference -= step;
      change += step;
    }
    step >>= 1;
  }
  /* -32768 is left out so that a full-scale negative input cannot push the
   * predictor outside what the block header can state. */
  *last_sample = clamp(code & 8 ? *last_sample - change : *last_sample + change,
                       -32767, 32767);
  *last_index = clamp(*last_index + ima4_index[code], 0, 88);
  *nibble = code;
}

/* ----- blocks ----- */

/* Decodes one block. The header states the predictor only to bits 15-7,
 * so a decoder that has just decoded the channel's previous block keeps
 * its own exact state when the header agrees with it (the same step index,
 * a predictor within 127): it then follows the encoder, which carries its
 * unrounded state from block to block. Otherwise the block starts from its
 * header. */
static void decode_block_from(int16_t *output, const unsigned char *input,
                              int *state_predictor, int *state_index,
                              int have_state) {
  int predictor = (int16_t)(input[0] << 8 | (input[1] & 0x80));
  int index = input[1] & 0x7f, step, i;

  if (have_state && index == *state_index &&
      abs(predictor - *state_predictor) <= 0x7f) {
    predictor = *state_predictor;
  } else if (index > 88) {
    index = 88;
  }
  step = ima4_step[index];
  for (i = 0; i < BLOCK_SAMPLES; i++) {
    int nibble = i & 1 ? input[2 + i / 2] >> 4 : input[2 + i / 2] & 15;
    ima4_decode_sample(&predictor, &nibble, &index, &step);
    output[i] = (int16_t)predictor;
  }
  *state_predictor = predictor;
  *state_index = index;
}

void ima4_decode_block(quicktime_audio_map_t *atrack, int16_t *output,
                       unsigned char *input) {
  int predictor = 0, index = 0;
  decode_block_from(output, input, &predictor, &index, 0);
}

void ima4_encode_block(quicktime_audio_map_t *atrack, unsigned char *output,
                       int16_t *input, int step, int channel) {
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int *predictor = &codec->last_samples[channel],
      *index = &codec->last_indexes[channel];
  int header = *predictor, i;

  /* The header keeps bits 15-7: round to the nearest multiple of 128 it
   * can hold. */
  if (header <= 32703) header += 64;
  output[0] = (unsigned char)((unsigned)header >> 8);
  output[1] = (unsigned char)((header & 0x80) | (*index & 0x7f));
  for (i = 0; i < BLOCK_SAMPLES; i++) {
    int nibble;
    ima4_encode_sample(predictor, index, &nibble, input[i * step]);
    if (i & 1)
      output[2 + i / 2] |= (unsigned char)(nibble << 4);
    else
      output[2 + i / 2] = (unsigned char)nibble;
  }
}

int64_t ima4_samples_to_bytes(int64_t samples, int channels) {
  return (int64_t)channels * (samples / BLOCK_SAMPLES) * BLOCK_BYTES;
}

/* ----- decoding ----- */

static int chain_ready(quicktime_adpcm_codec_t *codec, int channels) {
  if (!codec->chain_chunk) {
    codec->chain_chunk = calloc(channels, sizeof(int64_t));
    codec->chain_start_predictor = calloc(channels, sizeof(int));
    codec->chain_start_index = calloc(channels, sizeof(int));
    codec->chain_start_known = calloc(channels, sizeof(int));
    codec->chain_predictor = calloc(channels, sizeof(int));
    codec->chain_index = calloc(channels, sizeof(int));
  }
  return codec->chain_chunk && codec->chain_start_predictor &&
         codec->chain_start_index && codec->chain_start_known &&
         codec->chain_predictor && codec->chain_index;
}

static void decode_chunk_channel(quicktime_audio_map_t *atrack, int64_t chunk,
                                 int channel, int64_t n) {
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int64_t groups = n / BLOCK_SAMPLES, g;
  int predictor = 0, index = 0, have_state = 0,
      chained = chain_ready(codec, atrack->channels);

  if (chained) {
    /* The first chunk follows a decoder that starts at 0; a later one the
     * state the previous chunk left, when that chunk was the last decoded,
     * or the state it started from before, when it is decoded again. */
    if (chunk == 1) {
      have_state = 1;
    } else if (codec->chain_chunk[channel] == chunk - 1) {
      predictor = codec->chain_predictor[channel];
      index = codec->chain_index[channel];
      have_state = 1;
    } else if (codec->chain_chunk[channel] == chunk &&
               codec->chain_start_known[channel]) {
      predictor = codec->chain_start_predictor[channel];
      index = codec->chain_start_index[channel];
      have_state = 1;
    }
    codec->chain_start_predictor[channel] = predictor;
    codec->chain_start_index[channel] = index;
    codec->chain_start_known[channel] = have_state;
  }
  for (g = 0; g < groups; g++) {
    decode_block_from(
        codec->work_buffer + g * BLOCK_SAMPLES,
        codec->read_buffer + (g * atrack->channels + channel) * BLOCK_BYTES,
        &predictor, &index, have_state);
    have_state = 1;
  }
  if (chained) {
    codec->chain_chunk[channel] = groups ? chunk : 0;
    codec->chain_predictor[channel] = predictor;
    codec->chain_index[channel] = index;
  }
  /* A chunk that is not whole blocks leaves its tail silent. */
  memset(codec->work_buffer + groups * BLOCK_SAMPLES, 0,
         sizeof(int16_t) * (size_t)(n - groups * BLOCK_SAMPLES));
}

static int64_t chunk_bytes(int64_t n, int channels) {
  return ima4_samples_to_bytes(n, channels);
}

int ima4_decode_chunk(quicktime_t *file, int track, int64_t chunk,
                      int channel) {
  return quicktime_adpcm_load_chunk(file, track, chunk, channel, chunk_bytes,
                                    decode_chunk_channel);
}

static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  return quicktime_adpcm_decode(file, output_i, output_f, samples, track,
                                channel, chunk_bytes, decode_chunk_channel);
}

/* ----- encoding ----- */

static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels, pending = codec->work_overflow, c, ok = 1;
  int64_t total = (int64_t)samples + pending, groups, g, i, bytes, needed;

  if (channels <= 0 || samples < 0 || (samples > 0 && !input_i && !input_f))
    return 1;
  groups = total / BLOCK_SAMPLES;
  bytes = ima4_samples_to_bytes(total, channels);
  needed = (total + 1) * channels;
  if (needed > INT32_MAX || bytes > INT32_MAX) return 1;

  if (!codec->work_buffer) {
    int64_t size = total * channels > BLOCK_SAMPLES * channels
                       ? total * channels
                       : BLOCK_SAMPLES * channels;
    codec->work_buffer = malloc(sizeof(int16_t) * size);
    if (!codec->work_buffer) return 1;
    codec->work_size = (int)size;
  } else if (codec->work_size < needed) {
    int16_t *grown = malloc(sizeof(int16_t) * needed);
    if (!grown) return 1;
    memcpy(grown, codec->work_buffer, sizeof(int16_t) * pending * channels);
    free(codec->work_buffer);
    codec->work_buffer = grown;
    codec->work_size = (int)needed;
  }
  if (quicktime_adpcm_read_buffer(codec, bytes)) return 1;
  if (quicktime_adpcm_state(codec, channels)) return 1;

  for (c = 0; c < channels; c++)
    for (i = 0; i < samples; i++)
      codec->work_buffer[(pending + i) * channels + c] =
          quicktime_adpcm_input(input_i, input_f, c, i);

  for (g = 0; g < groups; g++)
    for (c = 0; c < channels; c++)
      ima4_encode_block(
          atrack, codec->read_buffer + (g * channels + c) * BLOCK_BYTES,
          codec->work_buffer + g * BLOCK_SAMPLES * channels + c, channels, c);

  if (groups) {
    quicktime_atom_t chunk_atom;
    quicktime_write_chunk_header(file, atrack->track, &chunk_atom);
    ok = quicktime_write_data(file, (char *)codec->read_buffer, (int)bytes);
    quicktime_write_chunk_footer(file, atrack->track, atrack->current_chunk,
                                 &chunk_atom, (int)(groups * BLOCK_SAMPLES));
    atrack->current_chunk++;
  }

  codec->work_overflow = (int)(total % BLOCK_SAMPLES);
  memmove(codec->work_buffer,
          codec->work_buffer + groups * BLOCK_SAMPLES * channels,
          sizeof(int16_t) * codec->work_overflow * channels);
  return !ok;
}

/* Codes the frames still held back, padded with silence to one block, as
 * the track's last chunk. Exported under this name for callers that finish
 * a track themselves. */
int flush(quicktime_t *file, int track);
int flush(quicktime_t *file, int track) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels;

  if (!codec || codec->work_overflow <= 0 || !codec->work_buffer) return 0;
  memset(codec->work_buffer + codec->work_overflow * channels, 0,
         sizeof(int16_t) * (BLOCK_SAMPLES - codec->work_overflow) * channels);
  codec->work_overflow = BLOCK_SAMPLES;
  return encode(file, NULL, NULL, track, 0);
}

void *quicktime_init_codec_ima4(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {
      .fourcc = QUICKTIME_IMA4,
      .title = "IMA 4",
      .wav_id = 17,
      .delete_acodec = quicktime_adpcm_delete,
      .decode_audio = decode,
      .encode_audio = encode,
      .flush = flush};
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_adpcm_codec_t)));
}
