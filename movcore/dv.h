/* DV frames in and out of pictures and interleaved 16-bit audio, over
 * libdv. Frames are 120 000 bytes (525/60, 480 lines) or 144 000 bytes
 * (625/50, 576 lines); pictures are 720 pixels wide. */
#ifndef MOVCORE_DV_H
#define MOVCORE_DV_H

#include <stdint.h>

#include <libdv/dv.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DV_NTSC_SIZE 120000
#define DV_PAL_SIZE 144000
#define DV_WIDTH 720
#define DV_PAL_HEIGHT 576
#define DV_NTSC_HEIGHT 480
#define DV_AUDIO_BUFFER_BYTES 4096

typedef struct {
  dv_decoder_t *decoder;
  dv_encoder_t *encoder;
  int16_t *audio_buffers[4];
  unsigned char *temp_video;
  int audio_frames;
} dv_t;

/* Private record of a DV video track's codec. */
typedef struct {
  dv_decoder_t *decoder;
  dv_encoder_t *encoder;
  unsigned char *data;
  unsigned char *temp_frame;
  unsigned char **temp_rows;
  int decode_quality;
  int anamorphic16x9;
  int vlc_encode_passes;
  int clamp_luma;
  int clamp_chroma;
  int add_ntsc_setup;
  int rem_ntsc_setup;
  int parameters_changed;
} quicktime_dv_codec_t;

dv_t *dv_new(void);
int dv_delete(dv_t *dv);
/* 0 when the frame was decoded into ROW_POINTERS (720 pixels a row, and
 * contiguous rows for GX_YUV422); 1 when it was rejected. */
int dv_read_video(dv_t *dv, unsigned char **row_pointers, unsigned char *data,
                  int bytes, int color_model);
/* Samples per channel decoded into OUTPUT, interleaved; 0 when rejected.
 * At most 4 channels are filled. */
int dv_read_audio(dv_t *dv, int16_t *samples, unsigned char *data, int size,
                  int channels, int bits);
/* Encodes contiguous GX_RGB888 or GX_YUV422 rows into DATA: 144 000 bytes
 * for norm 1 (625/50), else 120 000. */
void dv_write_video(dv_t *dv, unsigned char *data, unsigned char **row_pointers,
                    int color_model, int norm);
/* Encodes interleaved 16-bit audio into the frame in DATA; returns the
 * samples per channel taken. */
int dv_write_audio(dv_t *dv, unsigned char *data, int16_t *input_samples,
                   int max_samples, int channels, int bits, int rate, int norm);

#ifdef __cplusplus
}
#endif

#endif
