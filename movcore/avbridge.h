/* The libavcodec decoding bridge of the inter-coded video codecs: one
 * decoder per stream (two for the codecs whose even and odd frames form two
 * streams), seeking back to the right keyframe when the position jumps and
 * delivering the picture in the caller's colour model and window. */
#ifndef MOVCORE_AVBRIDGE_H
#define MOVCORE_AVBRIDGE_H

#include <pthread.h>

#include "movcore/quicktime.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Held while libavcodec contexts are opened and closed, and by the MPEG-4
 * encoders for their whole encode step. */
extern pthread_mutex_t ffmpeg_lock;
/* Set under ffmpeg_lock by the first bridge or encoder of the process. */
extern int ffmpeg_initialized;

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVBufferRef;

/* The picture a stream delivers: the decoder's own planes while the stream
 * holds its last decoded frame, planes owned by the bridge when that frame
 * was copied out (for the cache, or for a chroma layout the converters do
 * not take), or after a cache hit the track's cache's; LINE bytes a luma
 * row and chroma rows LINE over the chroma factor. */
typedef struct {
  unsigned char *y, *u, *v;
  int line;
  int width, height;
  int pix_fmt;
} quicktime_avpicture_t;

typedef struct {
  const struct AVCodec *decoder[2];
  struct AVCodecContext *decoder_context[2];
  quicktime_avpicture_t picture[2];
  int64_t last_frame[2];
  int width_q, height_q;
  int width, height;
  int fields;
  /* The stored frame being decoded, in a buffer libavcodec takes a
   * reference to instead of copying it; reused while no decoder holds it. */
  struct AVBufferRef *packet;
  struct AVPacket *av_packet;
  int codec_id;
  /* What each stream's decoder decodes into, held until its next frame
   * while the stream's picture points into it, and the bridge's own copy of
   * each stream's picture with chroma rows laid out as the cache keeps
   * them. */
  struct AVFrame *frame[2];
  unsigned char *planes[2];
  int64_t planes_allocated[2];
  unsigned char **rows;
  int rows_allocated;
  /* Set once a stream's decoder is seen to hold pictures back (B-frames):
   * it then gives its pictures in presentation order, stored frames late,
   * and they are numbered as they come out from the keyframe it started
   * at. */
  int delayed[2];
  /* For such a stream: the next stored frame to feed its decoder (-1 when
   * it must start again from a keyframe), the presentation number of the
   * last picture it gave (the stream's picture until the next), and
   * whether it was told the track has ended. */
  int64_t next_packet[2];
  int64_t last_picture[2];
  int draining[2];
  /* What a delayed decoder's next picture comes into, so that the stream
   * keeps its last one when there is none yet. */
  struct AVFrame *received;
} quicktime_ffmpeg_t;

/* Registers libavcodec once per process; the caller holds ffmpeg_lock. */
void quicktime_init_avcodec(void);

/* CODEC_ID is libavcodec's; DESC the track's first sample description,
 * whose esds or avcC becomes the decoders' set-up data. NULL when there is
 * no decoder or it does not open. */
quicktime_ffmpeg_t *quicktime_new_ffmpeg(int cpus, int fields, int codec_id,
                                         int width, int height,
                                         quicktime_stsd_table_t *desc);
void quicktime_delete_ffmpeg(quicktime_ffmpeg_t *bridge);
/* Decodes the frame at the track's position into ROW_POINTERS: 0 when it
 * was delivered, 1 when the decoder produced no picture, -1 when the
 * stored frame could not be read. */
int quicktime_ffmpeg_decode(quicktime_ffmpeg_t *bridge, quicktime_t *file,
                            unsigned char **row_pointers, int track);
/* The stored frames sent to decoders by every bridge of the process so
 * far: what decoding a stretch of a track cost, for diagnostics. */
int64_t quicktime_ffmpeg_packets_sent(void);

#ifdef __cplusplus
}
#endif

#endif
