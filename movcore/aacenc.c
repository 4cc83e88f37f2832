/* AAC-LC encoding over libavcodec's AAC encoder, raw access units with
 * the AudioSpecificConfig taken from the codec's global header. */
#include "movcore/aacenc.h"

#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <stdlib.h>
#include <string.h>

/* Samples per channel in one access unit. The encode loop and the timestamps step by it, so
   aacenc_set_configuration refuses a codec with another frame size. */
#define FRAME 1024

/* The three codec pointers stay NULL until a configuration succeeds, and a NULL context makes
   aacenc_encode configure first. The pts counts samples per channel. */
struct aacenc_s {
  aacenc_config_t config;
  unsigned long sample_rate;
  unsigned int channels;
  AVCodecContext *context;
  AVFrame *frame;
  AVPacket *packet;
  int64_t pts;
  int draining;
};

/* Opens no codec yet, so a missing encoder shows only at configuration. The input count covers all
   channels: stereo gives 2048 samples and room for 768 * 2 + 64 = 1600 bytes. */
aacenc_t *aacenc_open(unsigned long sample_rate, unsigned int channels,
                      unsigned long *input_samples,
                      unsigned long *max_output_bytes) {
  aacenc_t *enc;
  if (!sample_rate || channels < 1 || channels > 8) return NULL;
  enc = calloc(1, sizeof(*enc));
  if (!enc) return NULL;
  enc->sample_rate = sample_rate;
  enc->channels = channels;
  enc->config.mpeg_version = AACENC_MPEG4;
  enc->config.object_type = AACENC_LOW;
  enc->config.allow_midside = 1;
  enc->config.output_format = AACENC_RAW;
  enc->config.input_format = AACENC_INPUT_FLOAT;
  enc->config.bit_rate = 64000;
  enc->config.quantqual = 100;
  enc->config.band_width = (unsigned int)(sample_rate / 2);
  *input_samples = (unsigned long)FRAME * channels;
  /* An AAC access unit holds at most 6144 bits per channel. */
  *max_output_bytes = 768ul * channels + 64;
  return enc;
}

/* Points into the encoder itself: edits reach an open codec only through aacenc_set_configuration. */
aacenc_config_t *aacenc_get_configuration(aacenc_t *enc) {
  return &enc->config;
}

/* The libav free calls accept NULL and reset each pointer, so this also serves a half-built or
   already closed context. */
static void close_context(aacenc_t *enc) {
  avcodec_free_context(&enc->context);
  av_frame_free(&enc->frame);
  av_packet_free(&enc->packet);
}

/* Returns 1 on success and 0 on failure, the reverse of aacenc_decoder_info. */
int aacenc_set_configuration(aacenc_t *enc, const aacenc_config_t *config) {
  const AVCodec *codec;
  AVCodecContext *c;

  if (config->mpeg_version != AACENC_MPEG4 ||
      config->object_type != AACENC_LOW ||
      config->output_format != AACENC_RAW ||
      config->input_format != AACENC_INPUT_FLOAT || !config->bit_rate)
    return 0;
  codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return 0;
  /* A configuration refused above leaves the running codec alone; a failure from here on leaves
     none. */
  close_context(enc);
  enc->config = *config;
  c = enc->context = avcodec_alloc_context3(codec);
  enc->frame = av_frame_alloc();
  enc->packet = av_packet_alloc();
  if (!c || !enc->frame || !enc->packet) goto failed;
  c->sample_rate = (int)enc->sample_rate;
  av_channel_layout_default(&c->ch_layout, (int)enc->channels);
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  /* The configured rate is per channel: 64000 becomes 128000 for stereo. */
  c->bit_rate = (int64_t)config->bit_rate * enc->channels;
  c->cutoff = (int)config->band_width;
  c->profile = FF_PROFILE_AAC_LOW;
  /* Puts the AudioSpecificConfig in extradata, where aacenc_decoder_info finds it. */
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c->time_base = (AVRational){1, (int)enc->sample_rate};
  if (avcodec_open2(c, codec, NULL) < 0 || c->frame_size != FRAME) goto failed;
  enc->frame->nb_samples = FRAME;
  enc->frame->format = AV_SAMPLE_FMT_FLTP;
  enc->frame->sample_rate = c->sample_rate;
  if (av_channel_layout_copy(&enc->frame->ch_layout, &c->ch_layout) < 0 ||
      av_frame_get_buffer(enc->frame, 0) < 0)
    goto failed;
  enc->pts = 0;
  enc->draining = 0;
  return 1;
failed:
  close_context(enc);
  return 0;
}

/* The bytes belong to the context and go away when it is reconfigured or closed. */
int aacenc_decoder_info(aacenc_t *enc, const unsigned char **info,
                        unsigned long *size) {
  if (!enc->context || !enc->context->extradata_size) return 1;
  *info = enc->context->extradata;
  *size = (unsigned long)enc->context->extradata_size;
  return 0;
}

/* Returns the packet's bytes, 0 when none is ready, or -1. At the end, call with no samples until
   it returns 0, as each call yields at most one packet. */
int aacenc_encode(aacenc_t *enc, const float *input, unsigned int samples,
                  unsigned char *output, unsigned int room) {
  int result;
  if (!enc->context && !aacenc_set_configuration(enc, &enc->config)) return -1;
  if (samples && !enc->draining) {
    unsigned int frames = samples / enc->channels, i, j;
    if (frames > FRAME) return -1;
    /* The codec may still hold the buffer sent last time. */
    if (av_frame_make_writable(enc->frame) < 0) return -1;
    for (j = 0; j < enc->channels; j++) {
      float *plane = (float *)enc->frame->extended_data[j];
      /* Splits interleaved input into planes, scaling 16384 to 0.5 and filling a short frame with
         silence. */
      for (i = 0; i < FRAME; i++)
        plane[i] = i < frames ? input[i * enc->channels + j] / 32768.0f : 0;
    }
    enc->frame->pts = enc->pts;
    enc->pts += FRAME;
    if (avcodec_send_frame(enc->context, enc->frame) < 0) return -1;
  } else if (!samples && !enc->draining) {
    enc->draining = 1;
    if (avcodec_send_frame(enc->context, NULL) < 0) return -1;
  }
  result = avcodec_receive_packet(enc->context, enc->packet);
  /* The codec either wants more input or is fully drained. */
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
  if (result < 0) return -1;
  if (enc->packet->size > (int)room) {
    av_packet_unref(enc->packet);
    return -1;
  }
  memcpy(output, enc->packet->data, enc->packet->size);
  result = enc->packet->size;
  av_packet_unref(enc->packet);
  return result;
}

void aacenc_close(aacenc_t *enc) {
  if (!enc) return;
  close_context(enc);
  free(enc);
}
