/* IMA ADPCM audio in a layout of this library's own: each encode call is
 * one chunk holding one block per channel, and each block opens with the
 * full 16-bit predictor and the step index, so a chunk decodes on its own
 * whatever its length. */
#include "movcore/adpcm.h"
#include "movcore/codecsetup.h"

#include <stdlib.h>
#include <string.h>

/* Packs each channel's samples as 4-bit codes behind a three-byte header, and unpacks them again
   through callbacks given to the shared ADPCM decoder. block_bytes fixes the layout for both
   directions, so encoder and decoder have to agree on it. The predictor and step index run on from
   chunk to chunk in the codec's state, and each header records them as they stood before the
   chunk's first sample. */
#define HEADER_BYTES 3

/* An odd count leaves half a byte unused: 5 samples take 3 + 3 = 6 bytes, and two channels 12. */
static int64_t block_bytes(int64_t n) { return (n + 1) / 2 + HEADER_BYTES; }

static int64_t chunk_bytes(int64_t n, int channels) {
  return channels * block_bytes(n);
}

/* Writes N samples of one channel to work_buffer. The whole chunk must already be in read_buffer,
   and N must be the chunk's full length, since it also sets where each channel's block starts. */
static void decode_chunk_channel(quicktime_audio_map_t *atrack, int64_t chunk,
                                 int channel, int64_t n) {
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  const unsigned char *block = codec->read_buffer + channel * block_bytes(n);
  /* Big-endian and signed: FF 38 gives -200. */
  int predictor = (int16_t)(block[0] << 8 | block[1]);
  /* The IMA step table ends at index 88, so a damaged header cannot point past it. */
  int index = block[2] > 88 ? 88 : block[2];
  int step = ima4_step_size(index);
  int64_t i;

  for (i = 0; i < n; i++) {
    unsigned char byte = block[HEADER_BYTES + i / 2];
    /* The earlier sample of a pair is in the low half of the byte; encode packs them the same way. */
    int nibble = i & 1 ? byte >> 4 : byte & 15;
    ima4_decode_sample(&predictor, &nibble, &index, &step);
    codec->work_buffer[i] = (int16_t)predictor;
  }
}

static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  return quicktime_adpcm_decode(file, output_i, output_f, samples, track,
                                channel, chunk_bytes, decode_chunk_channel);
}

static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_adpcm_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels, c, ok;
  int64_t frames = (int64_t)samples * channels, bytes, i;
  quicktime_atom_t chunk_atom;

  if (samples <= 0) return 0;
  if (channels <= 0 || (!input_i && !input_f)) return 1;
  bytes = chunk_bytes(samples, channels);
  /* The write call takes an int, so larger sizes are refused before anything is allocated. */
  if (frames > INT32_MAX || bytes > INT32_MAX) return 1;
  if (quicktime_adpcm_work_buffer(codec, frames)) return 1;
  if (quicktime_adpcm_read_buffer(codec, bytes)) return 1;
  if (quicktime_adpcm_state(codec, channels)) return 1;

  for (c = 0; c < channels; c++)
    for (i = 0; i < samples; i++)
      codec->work_buffer[i * channels + c] =
          quicktime_adpcm_input(input_i, input_f, c, i);

  /* The codes are combined into the bytes with OR, so old contents would spoil them. */
  memset(codec->read_buffer, 0, (size_t)bytes);
  for (c = 0; c < channels; c++) {
    unsigned char *block = codec->read_buffer + c * block_bytes(samples);
    int *predictor = &codec->last_samples[c], *index = &codec->last_indexes[c];
    /* Stored before the loop below changes the state, so that the decoder starts from the same
       values. */
    block[0] = (unsigned char)((unsigned)*predictor >> 8);
    block[1] = (unsigned char)*predictor;
    block[2] = (unsigned char)(*index & 0x7f);
    for (i = 0; i < samples; i++) {
      int nibble;
      ima4_encode_sample(predictor, index, &nibble,
                         codec->work_buffer[i * channels + c]);
      block[HEADER_BYTES + i / 2] |=
          (unsigned char)(i & 1 ? nibble << 4 : nibble);
    }
  }

  quicktime_write_chunk_header(file, atrack->track, &chunk_atom);
  ok = quicktime_write_data(file, (char *)codec->read_buffer, (int)bytes);
  /* The footer is written and the chunk counted even when the data write failed; only the result
     tells of it. */
  quicktime_write_chunk_footer(file, atrack->track, atrack->current_chunk,
                               &chunk_atom, (int)samples);
  atrack->current_chunk++;
  return !ok;
}

void *quicktime_init_codec_wmx2(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {
      .fourcc = QUICKTIME_WMX2,
      .title = "IMA4 on steroids",
      .desc = "IMA4 on steroids. (Not standardized)",
      .wav_id = 17,
      .delete_acodec = quicktime_adpcm_delete,
      .decode_audio = decode,
      .encode_audio = encode};
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_adpcm_codec_t)));
}
