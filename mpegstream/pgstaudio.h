/* Audio decoder object of an audio track, and the decoders it drives: MPEG
 * audio layers II and III (also used by the movie library for MP3), AC-3
 * through liba52, and DVD linear PCM. */
#ifndef PGST_PGSTAUDIO_H
#define PGST_PGSTAUDIO_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pgst_layer_s pgst_layer_t;
typedef struct pgst_ac3_s pgst_ac3_t;
typedef struct pgst_pcm_s pgst_pcm_t;

/* Bytes of the frame buffer: the longest frame any header parser accepts. */
#define PGST_AUDIO_FRAME_BUFFER 4096
/* Samples kept decoded between requests, and headroom of a request. */
#define PGST_AUDIO_HISTORY 0x100000
#define PGST_AUDIO_HEADROOM 0x10000

struct pgstaudio_s {
  pgst_t *file;
  pgst_atrack_t *track;
  pgst_ac3_t *ac3;
  pgst_layer_t *layer;
  pgst_pcm_t *pcm;
  int32_t framesize;
  int64_t start_byte;
  float **output;
  int32_t output_channels; /* buffers in output */
  int32_t output_size;
  int32_t output_allocated;
  int32_t output_position;
  int32_t sample_seek;
  int64_t byte_seek;
  unsigned char buffer[PGST_AUDIO_FRAME_BUFFER];
  int32_t buffer_fill;
  /* while a table of contents is built: the first sample and the program
   * byte of the packet where each decoded frame starts, oldest first */
  int64_t *frame_samples;
  int64_t *frame_bytes;
  int32_t total_frames;
  int32_t frames_allocated;
  /* A seek through the table of contents labels the first sample decoded
   * by the entry, though decoding starts with the first frame of the
   * entry's packet, which can lie before it. The time stamp of the first
   * frame that begins in a packet with one then relabels the samples:
   * start_pts is the time stamp of the track's first frame (-1 when it has
   * none), anchor_pending is set from the seek until the relabelling,
   * anchor_limit the highest label it may give, and header_unit is the
   * demultiplexer unit of the last frame header read. */
  double start_pts;
  int32_t anchor_pending;
  int64_t anchor_limit;
  int64_t header_unit;
};

pgstaudio_t *pgstaudio_new(pgst_t *file, pgst_atrack_t *track, int format);
int pgstaudio_delete(pgstaudio_t *audio);
int pgstaudio_decode_audio(pgstaudio_t *audio, float *output_f,
                           int16_t *output_i, int channel, int len);
int pgstaudio_seek_byte(pgstaudio_t *audio, int64_t byte);
int pgstaudio_seek_sample(pgstaudio_t *audio, int sample);
int pgstaudio_read_raw(pgstaudio_t *audio, unsigned char *output, int32_t *size,
                       int32_t max_size);
int pgst_shift_audio(pgstaudio_t *audio, int n);
/* Program byte where the decoded frame holding SAMPLE starts; the frames
 * before it are forgotten. FALLBACK when no frame is known. */
int64_t pgstaudio_frame_byte(pgstaudio_t *audio, int64_t sample,
                             int64_t fallback);
int calculate_format(pgst_t *file, pgst_atrack_t *track);

/* MPEG audio layer decoder. */

/* Lines of a subband, subbands, and the main data bytes kept for the bit
 * reservoir (main_data_begin reaches back at most 511 bytes). */
#define PGST_SSLIMIT 18
#define PGST_SBLIMIT 32
#define PGST_RESERVOIR_MAX 512

struct pgst_layer_s {
  pgst_bits_t *stream;
  int32_t framesize;
  int32_t prev_framesize;
  int32_t channels;
  int32_t samplerate;
  int32_t single;
  int32_t sampling_frequency_code;
  int32_t error_protection;
  int32_t mode;
  int32_t mode_ext;
  int32_t lsf;
  int32_t ssize;
  int32_t mpeg35;
  int32_t padding;
  int32_t extension;
  int32_t copyright;
  int32_t original;
  int32_t emphasis;
  int32_t layer;
  int32_t bitrate;
  int32_t bitrate_index;
  int32_t skip_next;
  /* ID3 tag being skipped: 0 outside, 1 in the header, 2 in the body */
  int32_t id3_state;
  int32_t id3_current;
  int32_t id3_size;
  /* layer II */
  int32_t jsbound;
  int32_t II_sblimit;
  const void *alloc;
  uint8_t scfsi_buf[64];
  /* layer III bit reservoir: main data of the frames before, newest last */
  uint8_t reservoir[PGST_RESERVOIR_MAX];
  int32_t reservoir_size;
  /* polyphase synthesis: the last 16 slots of 64 matrixed values per
   * channel, a ring whose newest slot is synth_offset */
  float synth_v[2][1024];
  int32_t synth_offset;
  /* hybrid filter overlap of the last granule, by channel and time slot:
   * the subbands of a slot side by side */
  float mp3_block[2][PGST_SSLIMIT][PGST_SBLIMIT];
};

pgst_layer_t *pgst_new_layer(void);
int pgst_delete_layer(pgst_layer_t *layer);
int pgst_layer_reset(pgst_layer_t *layer);
int pgst_layer_check(const unsigned char *data);
int pgst_layer_header(pgst_layer_t *layer, const unsigned char *data);
int pgstaudio_dolayer2(pgst_layer_t *layer, const unsigned char *frame,
                       int frame_size, float **output, int render);
int pgstaudio_dolayer3(pgst_layer_t *layer, const unsigned char *frame,
                       int frame_size, float **output, int render);
/* The windowed IMDCTs of one subband: 18 lines in (used as scratch), the
 * stored overlap, the overlap to keep (for the long one it may be the stored
 * overlap itself), the window, and 18 output samples at a stride of 32
 * floats. */
void pgstaudio_dct36(float *in, float *prev, float *next, const float *win,
                     float *out);
void pgstaudio_dct12(float *in, float *prev, float *next, const float *win,
                     float *out);

/* Polyphase synthesis and the shared decode tables. */
void pgstaudio_synth_stereo(pgst_layer_t *layer, const float *bandptr,
                            int channel, float *out, int *pnt);
void pgstaudio_dct64(float *out, const float *samples);
/* SLOTS time slots of 32 subband samples of each of CHANNELS channels,
 * BANDS[ch][t], through the synthesis into OUT[ch] from sample START on, as
 * pgstaudio_synth_stereo of every channel slot by slot would. */
void pgstaudio_synth_slots(pgst_layer_t *layer, const float (*const *bands)[32],
                           int channels, int slots, float **out, int start);
int pgstaudio_reset_synths(pgst_layer_t *layer);
/* The forms of the synthesis kernels: the plain one, and vector ones that
 * add the window's products in another order (equal to the plain form
 * within float rounding). Every decoder uses the fastest the processor has
 * unless VZ_PLAIN_MPEGAUDIO is set in the environment. */
enum { PGSTAUDIO_PLAIN, PGSTAUDIO_SSE2, PGSTAUDIO_AVX2 };
int pgstaudio_kernel_kind(void);
/* Makes every decoder use KIND; zero when the processor lacks it. */
int pgstaudio_set_kernel_kind(int kind);
int pgst_new_decode_tables(pgst_layer_t *layer);

/* AC-3 through liba52. */
pgst_ac3_t *pgst_new_ac3(void);
int pgst_delete_ac3(pgst_ac3_t *ac3);
int pgst_ac3_check(const unsigned char *header);
int pgst_ac3_header(pgst_ac3_t *ac3, const unsigned char *header);
int pgst_ac3_channels(const pgst_ac3_t *ac3);
int pgst_ac3_samplerate(const pgst_ac3_t *ac3);
int pgst_ac3_framesize(const pgst_ac3_t *ac3);
int pgstaudio_doac3(pgst_ac3_t *ac3, unsigned char *frame, int frame_size,
                    float **output, int render);

/* DVD linear PCM frames, as the demultiplexer rewrites them. */
struct pgst_pcm_s {
  int32_t samplerate;
  int32_t bits;
  int32_t channels;
  int32_t framesize;
  /* bytes of a sample group that a packet split: they lead the next one */
  unsigned char carry[48];
  int32_t carry_size;
};

pgst_pcm_t *pgst_new_pcm(void);
int pgst_delete_pcm(pgst_pcm_t *pcm);
int pgst_pcm_check(const unsigned char *header);
int pgst_pcm_header(pgst_pcm_t *pcm, const unsigned char *header);
void pgst_pcm_reset(pgst_pcm_t *pcm);
int pgstaudio_dopcm(pgst_pcm_t *pcm, const unsigned char *frame, int frame_size,
                    float **output, int render);

#ifdef __cplusplus
}
#endif

#endif
