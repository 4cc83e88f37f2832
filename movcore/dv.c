/* The DV wrapper: whole DV frames to pictures and audio and back for the
 * capture and playback devices. Decoding takes one process-wide lock. */
#include "movcore/dv.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "colormodels/colormodels.h"

/* Turns single DV frames into pictures or interleaved samples and back through one dv_t, which
   holds libdv's decoder and encoder and the scratch buffers between them. The decoder is made with
   the handle, while the encoder, the picture buffer and the audio buffers are made at first need
   and kept until dv_delete. Both read calls check the frame's size and first byte and let libdv
   parse the header before they decode. Both write calls share one encoder, so either may come
   first. */
#define AUDIO_SAMPLES (DV_AUDIO_BUFFER_BYTES / 2)

static pthread_mutex_t dv_decode_lock = PTHREAD_MUTEX_INITIALIZER;

/* Returns a handle even when libdv gives no decoder; the read calls test for that and the write
   calls do not use it. */
dv_t *dv_new(void) {
  dv_t *dv = calloc(1, sizeof(dv_t));
  if (!dv) return NULL;
  dv->decoder = dv_decoder_new(1, 0, 0);
  if (dv->decoder) {
    dv_set_error_log(dv->decoder, NULL);
    dv->decoder->quality = DV_QUALITY_BEST;
    dv->decoder->prev_frame_decoded = 0;
  }
  return dv;
}

int dv_delete(dv_t *dv) {
  int i;
  if (!dv) return 0;
  if (dv->decoder) dv_decoder_free(dv->decoder);
  free(dv->temp_video);
  for (i = 0; i < 4; i++) free(dv->audio_buffers[i]);
  if (dv->encoder) dv_encoder_free(dv->encoder);
  free(dv);
  return 0;
}

static int valid_frame(const unsigned char *data, int size) {
  return data && (size == DV_NTSC_SIZE || size == DV_PAL_SIZE) &&
         data[0] == 0x1F;
}

int dv_read_video(dv_t *dv, unsigned char **row_pointers, unsigned char *data,
                  int bytes, int color_model) {
  int pitches[3] = {DV_WIDTH * 2, 0, 0};
  int result = 1;

  pthread_mutex_lock(&dv_decode_lock);
  /* The header has to agree with the frame's size, or libdv reads past
   * it. */
  if (dv->decoder && valid_frame(data, bytes) &&
      dv_parse_header(dv->decoder, data) >= 0 &&
      dv->decoder->frame_size <= (size_t)bytes &&
      dv->decoder->height <= DV_PAL_HEIGHT) {
    int height = dv->decoder->height;
    /* libdv takes a base pointer and a pitch, here 720 * 2 = 1440 bytes, so for packed 4:2:2 it is
       the first row pointer that places the picture. Other models are decoded into temp_video and
       converted at the same size. */
    if (color_model == GX_YUV422) {
      dv_decode_full_frame(dv->decoder, data, e_dv_color_yuv, row_pointers,
                           pitches);
    } else {
      unsigned char *rows[DV_PAL_HEIGHT];
      unsigned char *pixels[3];
      int i;
      if (!dv->temp_video)
        dv->temp_video = malloc((size_t)DV_WIDTH * 2 * DV_PAL_HEIGHT);
      for (i = 0; i < DV_PAL_HEIGHT; i++)
        rows[i] = dv->temp_video + (size_t)i * DV_WIDTH * 2;
      pixels[0] = dv->temp_video;
      dv_decode_full_frame(dv->decoder, data, e_dv_color_yuv, pixels, pitches);
      cmodel_transfer(row_pointers, rows, row_pointers[0], row_pointers[1],
                      row_pointers[2], 0, 0, 0, 0, 0, DV_WIDTH, height, 0, 0,
                      DV_WIDTH, height, GX_YUV422, color_model, 0, DV_WIDTH,
                      DV_WIDTH);
    }
    dv->decoder->prev_frame_decoded = 1;
    result = 0;
  }
  pthread_mutex_unlock(&dv_decode_lock);
  return result;
}

static void allocate_audio(dv_t *dv) {
  int i;
  for (i = 0; i < 4; i++)
    if (!dv->audio_buffers[i])
      dv->audio_buffers[i] = calloc(1, DV_AUDIO_BUFFER_BYTES);
}

int dv_read_audio(dv_t *dv, int16_t *samples, unsigned char *data, int size,
                  int channels, int bits) {
  int n, i, c;
  if (!dv->decoder || !valid_frame(data, size)) return 0;
  if (channels > 4) channels = 4;
  if (channels < 1) return 0;
  if (dv_parse_header(dv->decoder, data) < 0 ||
      dv->decoder->frame_size > (size_t)size)
    return 0;
  /* The count comes from the header parsed just above, so the parse has to come first. */
  n = dv_get_num_samples(dv->decoder);
  /* A channel buffer holds 4096 / 2 = 2048 samples; 48 kHz at 25 frames a second needs 1920. */
  if (n <= 0 || n > AUDIO_SAMPLES) return 0;
  /* made for the first frame that has audio, not for every one read */
  allocate_audio(dv);
  if (!dv_decode_full_audio(dv->decoder, data, dv->audio_buffers)) return 0;
  for (i = 0; i < n; i++)
    for (c = 0; c < channels; c++) {
      /* The lowest 16-bit value comes out as silence; other samples pass unchanged. */
      int16_t value = dv->audio_buffers[c][i];
      samples[i * channels + c] = value == -32768 ? 0 : value;
    }
  return n;
}

static void create_encoder(dv_t *dv) {
  if (!dv->encoder) dv->encoder = dv_encoder_new(0, 0, 0);
}

void dv_write_video(dv_t *dv, unsigned char *data, unsigned char **row_pointers,
                    int color_model, int norm) {
  dv_color_space_t space;
  create_encoder(dv);
  if (!dv->encoder) return;
  if (color_model == GX_RGB888)
    space = e_dv_color_rgb;
  else if (color_model == GX_YUV422)
    space = e_dv_color_yuv;
  else
    return;
  /* Norm 1 selects the 144 000-byte layout, so DATA must have room for it. */
  dv->encoder->isPAL = norm == 1;
  dv->encoder->is16x9 = 0;
  dv->encoder->vlc_encode_passes = 3;
  dv->encoder->static_qno = 0;
  dv->encoder->force_dct = DV_DCT_AUTO;
  dv_encode_full_frame(dv->encoder, row_pointers, space, data);
}

int dv_write_audio(dv_t *dv, unsigned char *data, int16_t *input_samples,
                   int max_samples, int channels, int bits, int rate,
                   int norm) {
  int n, i, c;
  create_encoder(dv);
  if (!dv->encoder) return 0;
  dv->encoder->isPAL = norm == 1;
  /* The running frame number lets libdv spread uneven counts: 48 kHz at 29.97 frames a second is
     1601.6 samples a frame, so the count has to vary from frame to frame. */
  n = dv_calculate_samples(dv->encoder, rate, dv->audio_frames);
  dv->audio_frames++;
  allocate_audio(dv);
  if (channels > 4) channels = 4;
  if (n > AUDIO_SAMPLES) n = AUDIO_SAMPLES;
  if (n <= 0 || channels < 1) return 0;
  /* Splits the interleaved input into one buffer per channel, the form libdv encodes from. */
  for (i = 0; i < n; i++)
    for (c = 0; c < channels; c++)
      dv->audio_buffers[c][i] = input_samples[i * channels + c];
  dv_encode_full_audio(dv->encoder, dv->audio_buffers, channels, rate, data);
  return n;
}
