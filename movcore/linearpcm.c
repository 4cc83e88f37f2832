/* Linear PCM audio: "twos" (two's complement, big-endian, little-endian in
 * AVI files) and "raw " (offset binary, big-endian in every container).
 * Samples are interleaved by frame; 8, 16 and 24 bits are converted. Each
 * decode call reads one channel of a span afresh; each encode call writes
 * one chunk. */
#include "movcore/codecsetup.h"
#include "movcore/pcmcommon.h"
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Converts interleaved PCM between file bytes and 16-bit integers or floats, for two codecs that
   share one decoder and one encoder. A pcm_format_t holds a codec's four sample converters, and
   thin entry points pass it in. The converters work on big-endian bytes, so little-endian AVI data
   is swapped as a whole buffer, after reading and before writing. Both directions use the codec's
   work_buffer, so a call overwrites what the previous one left there. The width check has to come
   before any conversion, because the converters' default cases take whatever width is left. */
static int supported_bits(int bits) {
  return bits == 8 || bits == 16 || bits == 24;
}

/* ----- one sample of each width, decoded ----- */

static int16_t twos_to_int16(const unsigned char *in, int bits, int avi) {
  /* The default case serves 16 and 24 bits alike: the first two bytes are the sample's high 16
     bits, so a 24-bit 12 34 56 becomes 0x1234 and the last byte is dropped. */
  switch (bits) {
    case 8:
      return avi ? (int16_t)(in[0] * 256 - 32767)
                 : (int16_t)((int8_t)in[0] * 256);
    default:
      return (int16_t)(in[0] << 8 | in[1]);
  }
}

static float twos_to_float(const unsigned char *in, int bits, int avi) {
  switch (bits) {
    case 8:
      return avi ? (in[0] - 127) / 127.0f : (int8_t)in[0] / 127.0f;
    case 16:
      return (int16_t)(in[0] << 8 | in[1]) / 32767.0f;
    default: {
      /* The three bytes go to the top of a 32-bit word so that the shift back down carries the
         sign with it: FF FF FE becomes 0xFFFFFE00 and then -2. */
      int32_t value = (int32_t)((uint32_t)in[0] << 24 | (uint32_t)in[1] << 16 |
                                (uint32_t)in[2] << 8) >>
                      8;
      return value / 8388607.0f;
    }
  }
}

static int16_t raw_to_int16(const unsigned char *in, int bits, int avi) {
  if (bits == 8) return (int16_t)(in[0] * 256 - 32768);
  /* Zero level sits at mid-scale in offset binary: 80 00 reads as 32768 and gives 0, while 00 00
     gives -32768. A 24-bit sample loses its low byte here too. */
  return (int16_t)((in[0] << 8 | in[1]) - 32768);
}

static float raw_to_float(const unsigned char *in, int bits, int avi) {
  switch (bits) {
    case 8:
      /* The divisor is the largest positive value, so FF gives exactly 1.0 while 00 gives
         -128/127, slightly below -1.0. The wider cases have the same asymmetry. */
      return (in[0] - 128) / 127.0f;
    case 16:
      return ((in[0] << 8 | in[1]) - 32768) / 32767.0f;
    default:
      return ((in[0] << 16 | in[1] << 8 | in[2]) - 8388608) / 8388607.0f;
  }
}

/* ----- one sample of each width, encoded ----- */

static void put_be(unsigned char *out, int32_t value, int bytes) {
  int i;
  /* Filling from the last byte backwards lets each shift bring down the next higher byte, and bits
     above the requested width are dropped. With two bytes, -2 is stored as FF FE. */
  for (i = bytes - 1; i >= 0; i--, value >>= 8) out[i] = (unsigned char)value;
}

static void twos_from_int16(unsigned char *out, int16_t v, int bits, int avi) {
  switch (bits) {
    case 8:
      /* Only the high byte of the sample survives: 0x1234 is stored as 0x12, or as 0x92 in an AVI
         file, where 8-bit samples are offset by 128. */
      out[0] = (unsigned char)((v >> 8) + (avi ? 128 : 0));
      break;
    case 16:
      put_be(out, v, 2);
      break;
    default:
      /* The 16 bits fill the two high bytes and the low byte is zero, which keeps the level
         unchanged: 0x1234 is stored as 12 34 00. */
      put_be(out, v, 2);
      out[2] = 0;
      break;
  }
}

static void twos_from_float(unsigned char *out, float x, int bits, int avi) {
  switch (bits) {
    case 8:
      out[0] =
          (unsigned char)(quicktime_pcm_round(x, 127, 127) + (avi ? 128 : 0));
      break;
    case 16:
      put_be(out, quicktime_pcm_round(x, 32767, 32767), 2);
      break;
    default:
      put_be(out, quicktime_pcm_round(x, 8388607, 8388607), 3);
      break;
  }
}

static void raw_from_int16(unsigned char *out, int16_t v, int bits, int avi) {
  switch (bits) {
    case 8:
      out[0] = (unsigned char)((v >> 8) + 128);
      break;
    case 16:
      /* The sum is computed as an int, so it cannot wrap in 16 bits: -32768 is stored as 00 00 and
         32767 as FF FF. */
      put_be(out, v + 32768, 2);
      break;
    default:
      put_be(out, v + 32768, 2);
      out[2] = 0;
      break;
  }
}

static void raw_from_float(unsigned char *out, float x, int bits, int avi) {
  switch (bits) {
    case 8:
      out[0] = (unsigned char)(quicktime_pcm_round(x, 127, 127) + 128);
      break;
    case 16:
      put_be(out, quicktime_pcm_round(x, 32767, 32767) + 32768, 2);
      break;
    default:
      /* The offset is added after rounding, so a rounded value of 0 is stored as 80 00 00. */
      put_be(out, quicktime_pcm_round(x, 8388607, 8388607) + 8388608, 3);
      break;
  }
}

/* The two codecs differ in their conversions and in whether AVI files
 * store them little-endian. */
typedef struct {
  /* The input pointer addresses a single channel's sample within a frame, not the start of the
     frame. */
  int16_t (*to_int16)(const unsigned char *in, int bits, int avi);
  float (*to_float)(const unsigned char *in, int bits, int avi);
  void (*from_int16)(unsigned char *out, int16_t v, int bits, int avi);
  void (*from_float)(unsigned char *out, float x, int bits, int avi);
  /* Controls the buffer swap for AVI files. It is separate from the converters' avi argument,
     which changes results only for 8-bit twos. */
  int avi_little_endian;
} pcm_format_t;

static const pcm_format_t twos_format = {twos_to_int16, twos_to_float,
                                         twos_from_int16, twos_from_float, 1};
static const pcm_format_t raw_format = {raw_to_int16, raw_to_float,
                                        raw_from_int16, raw_from_float, 0};

/* ----- the shared decode and encode ----- */

static int pcm_decode(const pcm_format_t *format, quicktime_t *file,
                      int16_t *output_i, float *output_f, long samples,
                      int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_pcm_codec_t *codec = atrack->codec->priv;
  int bits = quicktime_audio_bits(file, track);
  int channels = atrack->channels, avi = file->use_avi;
  /* The cast makes the size arithmetic 64-bit. Two channels of 24 bits give 6 bytes per frame, so
     1000 samples take 6000 bytes. */
  int64_t frame_bytes = (int64_t)channels * bits / 8,
          bytes = frame_bytes * samples, i;
  const unsigned char *in;
  long got;

  /* An empty span succeeds without touching the output or the file position. */
  if (samples <= 0) return 0;
  /* The channel range test also rejects a track with no channels, since no index is below zero
     channels. */
  if (!supported_bits(bits) || channel < 0 || channel >= channels ||
      (!output_i && !output_f))
    return 1;
  /* The reader fills what the sample arithmetic counts for the span. */
  if (quicktime_samples_to_bytes(atrack->track, samples) != bytes) return 1;
  if (quicktime_pcm_buffer(codec, bytes)) return 1;

  got = quicktime_read_audio(file, (char *)codec->work_buffer, samples, track);
  /* All channels of the span were read but only one is returned, so the position steps back for
     the next channel's call. This happens before the result is tested, so a failed read takes the
     step too. */
  atrack->current_position -= samples;
  if (!got) return 1;
  if (avi && format->avi_little_endian)
    quicktime_pcm_swap(codec->work_buffer, bytes, bits);

  in = codec->work_buffer + channel * bits / 8;
  /* If the caller passes both outputs, only the integer one is filled. The pointer starts at the
     channel's own sample and advances by whole frames, so channel 1 of 24-bit stereo is taken from
     bytes 3, 9, 15 and so on. */
  if (output_i)
    for (i = 0; i < samples; i++, in += frame_bytes)
      output_i[i] = format->to_int16(in, bits, avi);
  else
    for (i = 0; i < samples; i++, in += frame_bytes)
      output_f[i] = format->to_float(in, bits, avi);
  return 0;
}

static int pcm_encode(const pcm_format_t *format, quicktime_t *file,
                      int16_t **input_i, float **input_f, int track,
                      long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_pcm_codec_t *codec = atrack->codec->priv;
  int bits = quicktime_audio_bits(file, track);
  int channels = atrack->channels, avi = file->use_avi, c;
  int64_t frame_bytes = (int64_t)channels * bits / 8,
          bytes = frame_bytes * samples, i;

  if (samples <= 0) return 0;
  /* There is no channel argument to range-check here, so the channel count is tested directly. */
  if (!supported_bits(bits) || channels <= 0 || (!input_i && !input_f))
    return 1;
  if (quicktime_pcm_buffer(codec, bytes)) return 1;

  /* Each channel has its own input array. One pass per channel fills every channels-th sample
     slot, and the buffer is complete only after the last pass. */
  for (c = 0; c < channels; c++) {
    unsigned char *out = codec->work_buffer + c * bits / 8;
    if (input_i)
      for (i = 0; i < samples; i++, out += frame_bytes)
        format->from_int16(out, input_i[c][i], bits, avi);
    else
      for (i = 0; i < samples; i++, out += frame_bytes)
        format->from_float(out, input_f[c][i], bits, avi);
  }
  /* Swapping has to wait until all channels are in place, because the converters write big-endian
     bytes. */
  if (avi && format->avi_little_endian)
    quicktime_pcm_swap(codec->work_buffer, bytes, bits);
  return quicktime_write_audio(file, (char *)codec->work_buffer, samples,
                               track);
}

/* Frees the state that the init functions allocated. A missing state is accepted, and clearing
   priv keeps a second call from freeing it again. */
static int pcm_delete(quicktime_audio_map_t *atrack) {
  quicktime_pcm_codec_t *codec = atrack->codec->priv;
  if (codec) free(codec->work_buffer);
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* ----- twos ----- */

static int twos_decode(quicktime_t *file, int16_t *output_i, float *output_f,
                       long samples, int track, int channel) {
  return pcm_decode(&twos_format, file, output_i, output_f, samples, track,
                    channel);
}

static int twos_encode(quicktime_t *file, int16_t **input_i, float **input_f,
                       int track, long samples) {
  return pcm_encode(&twos_format, file, input_i, input_f, track, samples);
}

void *quicktime_init_codec_twos(quicktime_audio_map_t *atrack) {
  /* Static storage keeps the setup valid after this function returns. */
  static const quicktime_acodec_setup_t setup = {.fourcc = QUICKTIME_TWOS,
                                                 .title = "Twos complement",
                                                 .wav_id = 1,
                                                 .delete_acodec = pcm_delete,
                                                 .decode_audio = twos_decode,
                                                 .encode_audio = twos_encode};
  /* The state is zeroed, so work_buffer starts out null and pcm_delete can free it even if nothing
     was ever decoded or encoded. */
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_pcm_codec_t)));
}

/* ----- raw ----- */

static int raw_decode(quicktime_t *file, int16_t *output_i, float *output_f,
                      long samples, int track, int channel) {
  return pcm_decode(&raw_format, file, output_i, output_f, samples, track,
                    channel);
}

static int raw_encode(quicktime_t *file, int16_t **input_i, float **input_f,
                      int track, long samples) {
  return pcm_encode(&raw_format, file, input_i, input_f, track, samples);
}

void *quicktime_init_codec_rawaudio(quicktime_audio_map_t *atrack) {
  /* The title speaks of 8 bits, but the converters behind this codec take 16 and 24 as well. */
  static const quicktime_acodec_setup_t setup = {
      .fourcc = QUICKTIME_RAW,
      .title = "8 bit unsigned",
      .desc = "8 bit unsigned for video",
      .wav_id = 1,
      .delete_acodec = pcm_delete,
      .decode_audio = raw_decode,
      .encode_audio = raw_encode};
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_pcm_codec_t)));
}

/* ----- byte order helpers for callers ----- */

int rawaudio_byte_order(void) {
  /* Returns 1 on a little-endian machine, where the low byte of the probe comes first in memory,
     and 0 on a big-endian one. */
  const uint16_t probe = 1;
  return *(const unsigned char *)&probe == 1;
}

/* Swaps within the caller's buffer. Single-byte samples have no byte order, so 8 bits, any other
   width and an empty buffer are left alone, and the result is 0 in every case. */
int rawaudio_swap_bytes(char *buffer, long samples, int channels, int bits) {
  if (samples > 0 && (bits == 16 || bits == 24))
    quicktime_pcm_swap((unsigned char *)buffer, (int64_t)samples * bits / 8,
                       bits);
  return 0;
}
