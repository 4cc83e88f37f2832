/* G.711 mu-law audio: one byte per sample, interleaved by frame. The
 * conversions are table look-ups; each table is built at its first use. */
#include "movcore/quicktime.h"
#include "movcore/codecsetup.h"

#include <stdlib.h>
#include <string.h>

static quicktime_ulaw_codec_t *ulaw_codec(quicktime_t *file, int track) {
  return file->atracks[track].codec->priv;
}

/* Does nothing once the table exists, so decode can call it for each block. Returns 1 only when
   memory runs out. */
int ulaw_init_ulawtofloat(quicktime_t *file, int track) {
  quicktime_ulaw_codec_t *codec = ulaw_codec(file, track);
  int k;
  if (codec->ulawtofloat_table) return 0;
  codec->ulawtofloat_table = malloc(sizeof(float) * 256);
  if (!codec->ulawtofloat_table) return 1;
  codec->ulawtofloat_ptr = codec->ulawtofloat_table;
  for (k = 0; k < 256; k++) {
    /* The stored byte is the complement of sign bit, 3-bit exponent and 4-bit mantissa. Byte 0
       gives u = 255, exponent 7 and mantissa 15, so the magnitude is 15360 + 132 * 127 = 32124 and
       the sample -32124 / 32768. Byte 255 gives 0. */
    int u = 255 - k, exponent = (u >> 4) & 7, mantissa = u & 15;
    int magnitude = (mantissa << (exponent + 3)) + 132 * ((1 << exponent) - 1);
    codec->ulawtofloat_table[k] =
        (u & 0x80 ? -magnitude : magnitude) / 32768.0f;
  }
  return 0;
}

int ulaw_init_ulawtoint16(quicktime_t *file, int track) {
  quicktime_ulaw_codec_t *codec = ulaw_codec(file, track);
  int k;
  /* The float table must come first, since the integers are derived from it. Scaling by 32768, a
     power of two, is exact both ways, so the cast loses nothing. */
  if (ulaw_init_ulawtofloat(file, track)) return 1;
  if (codec->ulawtoint16_table) return 0;
  codec->ulawtoint16_table = malloc(sizeof(int16_t) * 256);
  if (!codec->ulawtoint16_table) return 1;
  codec->ulawtoint16_ptr = codec->ulawtoint16_table;
  for (k = 0; k < 256; k++)
    codec->ulawtoint16_table[k] =
        (int16_t)(codec->ulawtofloat_table[k] * 32768);
  return 0;
}

int ulaw_init_int16toulaw(quicktime_t *file, int track) {
  quicktime_ulaw_codec_t *codec = ulaw_codec(file, track);
  int v;
  if (codec->int16toulaw_table) return 0;
  codec->int16toulaw_table = malloc(65536);
  if (!codec->int16toulaw_table) return 1;
  /* Points at the middle of the table so that a signed sample from -32768 to 32767 is the index
     itself. Only int16toulaw_table may be passed to free. */
  codec->int16toulaw_ptr = codec->int16toulaw_table + 32768;
  for (v = -32768; v < 32768; v++) {
    int sign = v < 0 ? 0x80 : 0, magnitude = v < 0 ? -v : v, biased,
        exponent = 0, mantissa;
    /* 32635 + 132 = 32767, so the clipped value stays within 15 bits and the exponent within 7.
       This also covers -32768, whose magnitude is 32768. */
    if (magnitude > 32635) magnitude = 32635;
    /* The bias guarantees a set bit at position 7 or above, and the exponent is how far the
       highest one lies above 7. For v = 1000, biased is 1132, the exponent 3 and the mantissa 1,
       so the byte is the complement of 0x31, 0xCE, which decodes to 988. */
    biased = magnitude + 132;
    while (exponent < 7 && (biased >> 7) >> (exponent + 1)) exponent++;
    mantissa = (biased >> (exponent + 3)) & 15;
    codec->int16toulaw_ptr[v] =
        (unsigned char)(~(sign | exponent << 4 | mantissa) & 0xff);
  }
  return 0;
}

/* One buffer serves both decode and encode, and its old contents are not kept. read_size counts
   samples per channel, not bytes. The INT32_MAX limit also keeps the byte count that encode casts
   to int in range. */
int ulaw_get_read_buffer(quicktime_t *file, int track, long samples) {
  quicktime_ulaw_codec_t *codec = ulaw_codec(file, track);
  int64_t bytes = (int64_t)samples * file->atracks[track].channels;
  if (bytes <= 0 || bytes > INT32_MAX) return 1;
  if (codec->read_buffer && codec->read_size == samples) return 0;
  free(codec->read_buffer);
  codec->read_buffer = malloc((size_t)bytes);
  codec->read_size = codec->read_buffer ? (int)samples : 0;
  return codec->read_buffer ? 0 : 1;
}

void ulaw_delete_tables(quicktime_audio_map_t *atrack) {
  quicktime_ulaw_codec_t *codec = atrack->codec->priv;
  free(codec->ulawtofloat_table);
  free(codec->ulawtoint16_table);
  free(codec->int16toulaw_table);
  free(codec->read_buffer);
  /* Cleared pointers make the init functions build the tables again at next use. The struct itself
     stays allocated; delete_codec frees it. */
  memset(codec, 0, sizeof(*codec));
}

/* ulaw_init_ulawtoint16 must have succeeded before. The mask lets a byte held in a signed char
   work as well: -1 becomes index 255. */
int16_t ulaw_bytetoint16(quicktime_ulaw_codec_t *codec, int input) {
  return codec->ulawtoint16_ptr[input & 0xff];
}

float ulaw_bytetofloat(quicktime_ulaw_codec_t *codec, int input) {
  return codec->ulawtofloat_ptr[input & 0xff];
}

/* Returns the mu-law code, 0 to 255, as a float, not a sample value. The int16toulaw table must
   already be built. */
float ulaw_int16tobyte(quicktime_ulaw_codec_t *codec, int input) {
  if (input > 32767) input = 32767;
  if (input < -32768) input = -32768;
  return codec->int16toulaw_ptr[input];
}

/* Float input is scaled to the 16-bit range and bounded to the table. */
static int float_index(float input) {
  double value = (double)input * 32768;
  /* Only NaN differs from itself; it becomes silence, as converting it to int would be undefined. */
  if (!(value == value)) return 0;
  if (value >= 32767) return 32767;
  if (value <= -32768) return -32768;
  return (int)value;
}

float ulaw_floattobyte(quicktime_ulaw_codec_t *codec, float input) {
  return codec->int16toulaw_ptr[float_index(input)];
}

/* Extracts one channel from the interleaved data. If both outputs are given, only the float one is
   filled. Returns 0 on success or when no samples are asked for, and 1 on failure. */
static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_ulaw_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels;
  const unsigned char *in;
  long got, i;

  if (samples <= 0) return 0;
  if (channel < 0 || channel >= channels || (!output_i && !output_f)) return 1;
  /* The read buffer is sized at one byte per sample and channel, so a track whose own byte count
     differs is refused before anything is read. */
  if (quicktime_samples_to_bytes(atrack->track, samples) !=
      (int64_t)samples * channels)
    return 1;
  if (ulaw_get_read_buffer(file, track, samples)) return 1;
  if (output_f ? ulaw_init_ulawtofloat(file, track)
               : ulaw_init_ulawtoint16(file, track))
    return 1;

  got = quicktime_read_audio(file, (char *)codec->read_buffer, samples, track);
  /* Done before the result is checked, so the position is set back after a failed read too. */
  atrack->current_position -= samples;
  if (!got) return 1;

  in = codec->read_buffer + channel;
  if (output_f)
    for (i = 0; i < samples; i++, in += channels)
      output_f[i] = codec->ulawtofloat_ptr[*in];
  else
    for (i = 0; i < samples; i++, in += channels)
      output_i[i] = codec->ulawtoint16_ptr[*in];
  return 0;
}

/* Input is one array per channel, with float taking precedence if both are given. The samples are
   interleaved in the shared buffer and written as a single chunk. */
static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_ulaw_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels, c, ok;
  quicktime_atom_t chunk_atom;
  long i;

  if (samples <= 0) return 0;
  if (!input_i && !input_f) return 1;
  if (ulaw_init_int16toulaw(file, track)) return 1;
  if (ulaw_get_read_buffer(file, track, samples)) return 1;

  for (c = 0; c < channels; c++) {
    /* Channel c starts at byte c and steps by the channel count: in stereo, channel 1 fills bytes
       1, 3, 5 and so on. */
    unsigned char *out = codec->read_buffer + c;
    if (input_f)
      for (i = 0; i < samples; i++, out += channels)
        *out = codec->int16toulaw_ptr[float_index(input_f[c][i])];
    else
      for (i = 0; i < samples; i++, out += channels)
        *out = codec->int16toulaw_ptr[input_i[c][i]];
  }

  quicktime_write_chunk_header(file, atrack->track, &chunk_atom);
  ok = quicktime_write_data(file, (char *)codec->read_buffer,
                            (int)(samples * channels));
  /* The footer is written and the chunk number advanced even when the data write failed; the
     failure shows only in the return value. */
  quicktime_write_chunk_footer(file, atrack->track, atrack->current_chunk,
                               &chunk_atom, (int)samples);
  atrack->current_chunk++;
  return !ok;
}

static int delete_codec(quicktime_audio_map_t *atrack) {
  /* The tables go first because their pointers live in priv. Setting priv to NULL afterwards makes
     a repeated call harmless. */
  if (atrack->codec->priv) ulaw_delete_tables(atrack);
  free(atrack->codec->priv);
  atrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_ulaw(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {.fourcc = QUICKTIME_ULAW,
                                                 .title = "uLaw",
                                                 .wav_id = 7,
                                                 .delete_acodec = delete_codec,
                                                 .decode_audio = decode,
                                                 .encode_audio = encode};
  /* calloc matters here: a NULL table pointer is what tells the init functions that a table is not
     built yet. */
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_ulaw_codec_t)));
}
