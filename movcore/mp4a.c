/* MPEG-4 AAC audio: one AAC access unit per sample-table entry. Decoding
 * goes through FAAD2 and the track's variable-bit-rate buffer; encoding
 * through the AAC-LC encoder layer, holding back input until it makes a
 * whole frame. */
#include <neaacdec.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "movcore/aacenc.h"
#include "movcore/codecsetup.h"

typedef struct {
  NeAACDecHandle decoder;
  NeAACDecFrameInfo frame_info;
  NeAACDecConfigurationPtr decoder_config;
  int decoder_initialized;

  aacenc_t *encoder;
  aacenc_config_t *encoder_config;
  int samples_per_frame;
  int max_frame_bytes;
  float *input_buffer;
  int input_buffered;
  int input_allocated;
  unsigned char *output_buffer;
  int bitrate;
  int quantizer_quality;
  int encoder_initialized;
} quicktime_mp4a_codec_t;

static int delete_codec(quicktime_audio_map_t *atrack) {
  quicktime_mp4a_codec_t *codec = atrack->codec->priv;
  if (codec->decoder_initialized || codec->decoder)
    NeAACDecClose(codec->decoder);
  if (codec->encoder) aacenc_close(codec->encoder);
  free(codec->input_buffer);
  free(codec->output_buffer);
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* Opens the decoder, from the track's AudioSpecificConfig when the sample
 * description holds one, else from the track's first frame to decode. */
static int init_decoder(quicktime_t *file, quicktime_audio_map_t *atrack,
                        quicktime_mp4a_codec_t *codec, int samples) {
  quicktime_stsd_table_t *desc = &atrack->track->mdia.minf.stbl.stsd.table[0];
  unsigned long rate = 0;
  unsigned char channels = 0;
  long result;

  /* An AAC stream carries at most 48 channels: a track claiming more is
   * refused before it sizes a sample ring for each. */
  if (atrack->channels > 48) return 1;
  quicktime_init_vbr(&atrack->vbr, atrack->channels);
  if (!codec->decoder) {
    codec->decoder = NeAACDecOpen();
    if (!codec->decoder) return 1;
    codec->decoder_config = NeAACDecGetCurrentConfiguration(codec->decoder);
    codec->decoder_config->outputFormat = FAAD_FMT_FLOAT;
    NeAACDecSetConfiguration(codec->decoder, codec->decoder_config);
  }
  if (desc->esds.mpeg4_header && desc->esds.mpeg4_header_size > 0) {
    result = NeAACDecInit2(
        codec->decoder, (unsigned char *)desc->esds.mpeg4_header,
        (unsigned long)desc->esds.mpeg4_header_size, &rate, &channels);
  } else {
    int64_t frame;
    if (quicktime_align_vbr(atrack, samples)) return 1;
    frame = atrack->vbr.next_frame;
    if (quicktime_read_vbr(file, atrack)) {
      result = -1;
    } else {
      result = NeAACDecInit(codec->decoder, quicktime_vbr_input(&atrack->vbr),
                            quicktime_vbr_input_size(&atrack->vbr), &rate,
                            &channels);
    }
    /* The frame is decoded again by the loop that follows. */
    quicktime_shift_vbr(atrack, quicktime_vbr_input_size(&atrack->vbr));
    atrack->vbr.next_frame = frame;
  }
  if (result < 0) return 1;
  codec->decoder_initialized = 1;
  return 0;
}

/* Stores a decoded frame. The decoder may give more channels than the
 * track has (mono streams come out as two channels, in case they carry
 * parametric stereo); each track channel takes its own, or the last the
 * decoder gave. */
static void store_frames(quicktime_audio_map_t *atrack,
                         quicktime_mp4a_codec_t *codec, float *values) {
  int have = codec->frame_info.channels, want = atrack->vbr.channels;
  int frames = (int)(codec->frame_info.samples / have), i, j;
  float *picked;
  if (have == want) {
    quicktime_store_vbr_float(atrack, values, frames);
    return;
  }
  picked = malloc((size_t)frames * want * sizeof(float));
  if (!picked) return;
  for (i = 0; i < frames; i++)
    for (j = 0; j < want; j++)
      picked[i * want + j] = values[i * have + (j < have ? j : have - 1)];
  quicktime_store_vbr_float(atrack, picked, frames);
  free(picked);
}

/* The duration of a frame in the time-to-sample table. */
static int frame_duration(quicktime_audio_map_t *atrack, int64_t frame) {
  quicktime_stts_t *stts = &atrack->track->mdia.minf.stbl.stts;
  int i;
  for (i = 0; i < stts->total_entries; i++) {
    if (frame < stts->table[i].count) return (int)stts->table[i].duration;
    frame -= stts->table[i].count;
  }
  return 0;
}

/* A frame that gives no samples (the decoder holds back its first frame,
 * or the frame is broken) still takes its time: silence keeps every later
 * sample at its place in the track. A duration no frame can have (none,
 * or past 8,192 samples: a damaged time table) counts as one frame of
 * 1,024 samples, so that a read of damaged frames still moves on and ends
 * after as many frames as its samples take. */
static void store_silence(quicktime_audio_map_t *atrack, int frames) {
  float *zeros;
  if (frames <= 0 || frames > 8192) frames = 1024;
  zeros = calloc((size_t)frames * atrack->vbr.channels, sizeof(float));
  if (!zeros) return;
  quicktime_store_vbr_float(atrack, zeros, frames);
  free(zeros);
}

static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp4a_codec_t *codec = atrack->codec->priv;
  quicktime_vbr_t *vbr = &atrack->vbr;
  int64_t end = atrack->current_position + samples;

  if (samples < 0 || samples > QUICKTIME_VBR_RING) {
    fprintf(stderr,
            "quicktime_align_vbr: can't decode more than %p samples at a "
            "time.\n",
            (void *)(intptr_t)QUICKTIME_VBR_RING);
    return 1;
  }
  if (!codec->decoder_initialized &&
      init_decoder(file, atrack, codec, (int)samples))
    return 1;
  if (quicktime_align_vbr(atrack, (int)samples)) return 1;

  while (quicktime_vbr_end(vbr) < end) {
    float *values;
    if (quicktime_read_vbr(file, atrack)) break;
    memset(&codec->frame_info, 0, sizeof(codec->frame_info));
    values =
        NeAACDecDecode(codec->decoder, &codec->frame_info,
                       quicktime_vbr_input(vbr), quicktime_vbr_input_size(vbr));
    quicktime_shift_vbr(atrack, quicktime_vbr_input_size(vbr));
    if (values && !codec->frame_info.error && codec->frame_info.samples &&
        codec->frame_info.channels)
      store_frames(atrack, codec, values);
    else
      store_silence(atrack, frame_duration(atrack, vbr->next_frame - 1));
  }

  if (output_i)
    quicktime_copy_vbr_int16(vbr, atrack->current_position, (int)samples,
                             output_i, channel);
  else if (output_f)
    quicktime_copy_vbr_float(vbr, atrack->current_position, (int)samples,
                             output_f, channel);
  return 0;
}

static int init_encoder(quicktime_t *file, int track,
                        quicktime_mp4a_codec_t *codec) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_stsd_table_t *desc = &atrack->track->mdia.minf.stbl.stsd.table[0];
  unsigned long input_samples = 0, max_bytes = 0, info_size = 0;
  const unsigned char *info = NULL;
  long rate = quicktime_sample_rate(file, track);
  int channels = atrack->channels;

  codec->encoder_initialized = 1;
  codec->encoder = aacenc_open((unsigned long)rate, (unsigned)channels,
                               &input_samples, &max_bytes);
  if (!codec->encoder) {
    fprintf(stderr, "encode: unsupported MPEG-4 Audio configuration!@#!@#\n");
    return 1;
  }
  codec->samples_per_frame = (int)(input_samples / channels);
  codec->max_frame_bytes = (int)max_bytes;
  codec->output_buffer = calloc(1, max_bytes);

  codec->encoder_config = aacenc_get_configuration(codec->encoder);
  codec->encoder_config->mpeg_version = AACENC_MPEG4;
  codec->encoder_config->object_type = AACENC_LOW;
  codec->encoder_config->allow_midside = 1;
  codec->encoder_config->use_tns = 0;
  codec->encoder_config->output_format = AACENC_RAW;
  codec->encoder_config->input_format = AACENC_INPUT_FLOAT;
  codec->encoder_config->bit_rate = (unsigned long)(codec->bitrate / channels);
  codec->encoder_config->quantqual = (unsigned long)codec->quantizer_quality;
  codec->encoder_config->band_width = (unsigned int)(rate / 2);
  if (!aacenc_set_configuration(codec->encoder, codec->encoder_config) ||
      aacenc_decoder_info(codec->encoder, &info, &info_size)) {
    fprintf(stderr, "encode: unsupported MPEG-4 Audio configuration!@#!@#\n");
    aacenc_close(codec->encoder);
    codec->encoder = NULL;
    return 1;
  }
  quicktime_set_mpeg4_header(desc, info, (int)info_size);
  desc->version = 1;
  desc->compression_id = -2;
  return 0;
}

/* Codes one frame from FRAME (interleaved) and writes the access unit the
 * encoder gives back, if any. Returns 1 on an encoder error. */
static int code_frame(quicktime_t *file, int track,
                      quicktime_mp4a_codec_t *codec, const float *frame,
                      unsigned values) {
  int bytes = aacenc_encode(codec->encoder, frame, values, codec->output_buffer,
                            codec->max_frame_bytes);
  if (bytes < 0) return 1;
  if (bytes > 0)
    quicktime_write_vbr_frame(file, track, (char *)codec->output_buffer, bytes,
                              codec->samples_per_frame);
  return 0;
}

static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp4a_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels, start = 0, i, j;
  int per_frame;

  if (!codec->encoder_initialized) {
    if (init_encoder(file, track, codec)) return 1;
  }
  if (!codec->encoder) return 1;
  if (samples <= 0) return 0;
  if (!input_i && !input_f) return 1;
  per_frame = codec->samples_per_frame;

  if (codec->input_buffered + samples > codec->input_allocated) {
    float *grown =
        realloc(codec->input_buffer, (size_t)(codec->input_buffered + samples) *
                                         channels * sizeof(float));
    if (!grown) return 1;
    codec->input_buffer = grown;
    codec->input_allocated = (int)(codec->input_buffered + samples);
  }
  for (j = 0; j < channels; j++) {
    float *out = codec->input_buffer + codec->input_buffered * channels + j;
    for (i = 0; i < samples; i++, out += channels)
      *out = input_f ? input_f[j][i] * 32767 : input_i[j][i];
  }
  codec->input_buffered += (int)samples;

  for (; start + per_frame < codec->input_buffered; start += per_frame)
    if (code_frame(file, track, codec,
                   codec->input_buffer + (size_t)start * channels,
                   (unsigned)(per_frame * channels)))
      return 1;
  memmove(codec->input_buffer, codec->input_buffer + (size_t)start * channels,
          (size_t)(codec->input_buffered - start) * channels * sizeof(float));
  codec->input_buffered -= start;
  return 0;
}

/* Codes what is held back, padded with silence to a whole frame, then
 * drains the access units the encoder still holds for its delay. */
static int flush(quicktime_t *file, int track) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp4a_codec_t *codec = atrack->codec->priv;
  int guard;

  if (!codec->encoder) return 0;
  if (codec->input_buffered > 0 &&
      code_frame(file, track, codec, codec->input_buffer,
                 (unsigned)(codec->input_buffered * atrack->channels)))
    return 1;
  codec->input_buffered = 0;
  for (guard = 0; guard < 64; guard++) {
    int bytes = aacenc_encode(codec->encoder, NULL, 0, codec->output_buffer,
                              codec->max_frame_bytes);
    if (bytes <= 0) return bytes < 0;
    quicktime_write_vbr_frame(file, track, (char *)codec->output_buffer, bytes,
                              codec->samples_per_frame);
  }
  return 0;
}

static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp4a_codec_t *codec = atrack->codec->priv;
  char *compressor = quicktime_compressor(atrack->track);

  if (!compressor || !quicktime_match_32(compressor, QUICKTIME_MP4A)) return 0;
  if (!strcasecmp(key, "mp4a_bitrate"))
    codec->bitrate = *(const int *)value;
  else if (!strcasecmp(key, "mp4a_quantqual"))
    codec->quantizer_quality = *(const int *)value;
  return 0;
}

void *quicktime_init_codec_mp4a(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {
      .fourcc = "mp4a",
      .title = "MPEG4 audio",
      .desc = "Audio section of MPEG4 standard",
      .delete_acodec = delete_codec,
      .decode_audio = decode,
      .encode_audio = encode,
      .set_parameter = set_parameter,
      .flush = flush};
  quicktime_mp4a_codec_t *codec = calloc(1, sizeof(*codec));
  quicktime_audio_setup(atrack, &setup, codec);
  codec->bitrate = 256000;
  codec->quantizer_quality = 100;
  return codec;
}
