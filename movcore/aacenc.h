/* A small AAC-LC encoder interface over libavcodec's AAC encoder: opened
 * for a rate and channel count, configured, then fed one frame of
 * interleaved float samples (in 16-bit scale) at a time. Each call gives
 * one raw access unit, or nothing while the encoder fills its start-up
 * delay; calls with no input drain what it still holds. */
#ifndef MOVCORE_AACENC_H
#define MOVCORE_AACENC_H

#ifdef __cplusplus
extern "C" {
#endif

#define AACENC_MPEG4 0
#define AACENC_LOW 2
#define AACENC_RAW 0
#define AACENC_INPUT_FLOAT 4

typedef struct {
  int mpeg_version;
  int object_type;
  int allow_midside;
  int use_tns;
  int output_format;
  int input_format;
  unsigned long bit_rate; /* per channel */
  unsigned long quantqual;
  unsigned int band_width;
} aacenc_config_t;

typedef struct aacenc_s aacenc_t;

/* The input samples per frame for all channels together and the largest
 * access unit are returned through the pointers; NULL on failure. */
aacenc_t *aacenc_open(unsigned long sample_rate, unsigned int channels,
                      unsigned long *input_samples,
                      unsigned long *max_output_bytes);
aacenc_config_t *aacenc_get_configuration(aacenc_t *enc);
/* 1 when the configuration is accepted and the encoder opened, else 0. */
int aacenc_set_configuration(aacenc_t *enc, const aacenc_config_t *config);
/* The AudioSpecificConfig, owned by the encoder; 0 on success. */
int aacenc_decoder_info(aacenc_t *enc, const unsigned char **info,
                        unsigned long *size);
/* Codes SAMPLES values (a whole frame, or 0 to drain); returns the bytes
 * written to OUTPUT, 0 when none are ready, or -1 on an error. */
int aacenc_encode(aacenc_t *enc, const float *input, unsigned int samples,
                  unsigned char *output, unsigned int room);
void aacenc_close(aacenc_t *enc);

#ifdef __cplusplus
}
#endif

#endif
