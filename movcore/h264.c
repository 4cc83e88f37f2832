/* H.264 video: "avc1", one stream, and "KT64", two independent streams in
 * one track (even frames one, odd frames the other). x264 encodes, one
 * encoder per stream, with no frame delay so that every frame gives its
 * own chunk; frames are stored as NAL units behind 4-byte big-endian
 * lengths and the track's avcC is built from the first SPS and PPS. The
 * libavcodec bridge decodes. */
#include <libavcodec/avcodec.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <x264.h>

#include "colormodels/colormodels.h"
#include "movcore/avbridge.h"
#include "movcore/mpeg4vol.h"
#include "movcore/videoframe.h"

/* Encodes and decodes H.264 frames for a track through a private record. Encoding picks a stream
   by frame position, opens its x264 encoder at first use, gathers the NAL units in a work buffer
   and writes them as one video frame, noting keyframes. The first SPS and PPS seen are stored as
   the track's avcC; if there is none when the track is flushed, a blank frame is coded just to
   obtain them. Decoding hands the work to a bridge made at the first frame. Parameters have to be
   set before a stream's first frame, since its encoder is opened with them. */
typedef struct {
  /* One slot per stream; with a single stream the second slot stays empty. */
  x264_t *encoder[2];
  x264_picture_t picture[2];
  /* Shared by both streams. set_parameter edits it and open_stream completes it; x264 takes its
     own copy when an encoder opens. */
  x264_param_t param;
  /* Says that opening was tried, not that it worked; the encoder pointer tells that. */
  int initialised[2];
  unsigned char *work_buffer;
  /* The room in work_buffer, while buffer_size is how much of it the current frame fills. */
  int64_t buffer_allocated;
  int64_t buffer_size;
  /* The number of streams, 1 or 2, and the divisor that assigns frames to them. */
  int fields;
  int flushing;
  quicktime_ffmpeg_t *bridge;
} quicktime_h264_codec_t;

/* x264 keeps no state between encoders that is safe to share; every
 * encoder is created, used and destroyed under this lock. */
static pthread_mutex_t h264_lock = PTHREAD_MUTEX_INITIALIZER;

int quicktime_h264_is_key(const unsigned char *data, long size,
                          const char *codec_id) {
  return 0;
}

/* NULL when the track has no sample description; encode and flush test for this. */
static quicktime_stsd_table_t *first_description(quicktime_trak_t *trak) {
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  return stsd->total_entries ? &stsd->table[0] : NULL;
}

/* VALUE must point to an int. Settings for a track with another compressor, and unknown names, are
   ignored with a result of 0. */
static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_h264_codec_t *codec = map->codec->priv;
  char *compressor = quicktime_video_compressor(file, track);
  int v = *(const int *)value;
  if (!compressor || (!quicktime_match_32(compressor, "avc1") &&
                      !quicktime_match_32(compressor, "KT64")))
    return 0;
  if (!strcasecmp(key, "h264_bitrate")) {
    /* Bits per second; x264 counts in thousands. */
    codec->param.rc.i_bitrate =
        (quicktime_match_32(compressor, "avc1") ? v : v / 2) / 1000;
  } else if (!strcasecmp(key, "h264_quantizer")) {
    /* Setting all three alike holds the quantiser at V. A value of 0 or less does not survive
       open_stream, which puts its default in place. */
    codec->param.rc.i_qp_constant = v;
    codec->param.rc.i_qp_min = v;
    codec->param.rc.i_qp_max = v;
  } else if (!strcasecmp(key, "h264_fix_bitrate")) {
    codec->param.rc.i_qp_constant = v / 1000;
  }
  return 0;
}

/* Serves both directions; planar 4:2:0 is also the layout of the x264 input pictures. */
static int reads_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_YUV420P;
}

static int decode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_h264_codec_t *codec = map->codec->priv;
  /* The bridge is made once and then kept, so the size and sample description it is given are
     those at the first decoded frame. A failed attempt is tried again at the next frame. */
  if (!codec->bridge) {
    codec->bridge = quicktime_new_ffmpeg(
        file->cpus, codec->fields, AV_CODEC_ID_H264,
        quicktime_video_width(file, track), quicktime_video_height(file, track),
        first_description(map->track));
    if (!codec->bridge) return 1;
  }
  return quicktime_ffmpeg_decode(codec->bridge, file, row_pointers, track);
}

/* Grows the coded-frame buffer to hold SIZE bytes; 1 when it cannot. */
static int grow_buffer(quicktime_h264_codec_t *codec, int64_t size) {
  /* Doubling keeps reallocations rare: from nothing, 10 000 bytes lead through 4096 and 8192 to 16
     384. */
  int64_t allocated = codec->buffer_allocated;
  if (size <= allocated) return 0;
  while (allocated < size) allocated = allocated ? allocated * 2 : 4096;
  return quicktime_grow_frame(&codec->work_buffer, &codec->buffer_allocated,
                              allocated);
}

/* The avcC of the first SPS and PPS: version, the SPS's profile,
 * compatibility and level bytes, 4-byte NAL lengths, one SPS and one
 * PPS. */
static void store_avcc(quicktime_stsd_table_t *desc, const unsigned char *sps,
                       int sps_size, const unsigned char *pps, int pps_size) {
  /* Six fixed bytes, a 2-byte length and the SPS, then a count byte, a 2-byte length and the PPS.
     An SPS of 24 bytes and a PPS of 4 give 39. */
  int64_t size = 6 + 2 + (int64_t)sps_size + 1 + 2 + pps_size;
  unsigned char *avcc;
  /* Bytes 1 to 3 of the SPS are copied below and both lengths have 16 bits. Returning here leaves
     the track without an avcC, so encode tries again with the next SPS and PPS it gets. */
  if (sps_size < 4 || sps_size > 0xffff || pps_size > 0xffff) return;
  avcc = malloc(size);
  if (!avcc) return;
  avcc[0] = 0x01;
  avcc[1] = sps[1];
  avcc[2] = sps[2];
  avcc[3] = sps[3];
  /* The low two bits hold the NAL length size less one, so 3 stands for 4 bytes; in the next byte
     the low five bits count one SPS. */
  avcc[4] = 0xff;
  avcc[5] = 0xe1;
  avcc[6] = (unsigned char)(sps_size >> 8);
  avcc[7] = (unsigned char)sps_size;
  memcpy(avcc + 8, sps, sps_size);
  avcc[8 + sps_size] = 0x01;
  avcc[9 + sps_size] = (unsigned char)(pps_size >> 8);
  avcc[10 + sps_size] = (unsigned char)pps_size;
  memcpy(avcc + 11 + sps_size, pps, pps_size);
  /* The setter makes its own padded copy, so the local block can be freed straight after. */
  quicktime_set_avcc_header(&desc->avcc, avcc, (int)size);
  free(avcc);
}

static int open_stream(quicktime_t *file, int track,
                       quicktime_h264_codec_t *codec, int s, int width_q,
                       int height_q) {
  x264_param_t defaults;
  x264_param_t *param = &codec->param;
  /* Set before anything can fail, so a stream that does not open is not tried again and its
     message is printed once. Later frames of that stream fail at encode's check of the encoder. */
  codec->initialised[s] = 1;
  x264_param_default(&defaults);
  param->i_width = width_q;
  param->i_height = height_q;
  param->i_fps_num = quicktime_frame_rate_n(file, track);
  param->i_fps_den = quicktime_frame_rate_d(file, track);
  /* With a constant quantiser, i_qp_constant decides the quality, which is why it must have a
     usable value below. */
  param->rc.i_rc_method = X264_RC_CQP;
  /* Without a quantiser of its own (0 would code losslessly, and x264's
   * defaults name none) the track takes x264's usual one. */
  if (param->rc.i_qp_constant <= 0) {
    /* This goes into the shared parameters, so a second stream opened later finds 23 already set
       and keeps it. */
    param->rc.i_qp_constant = 23;
    param->rc.i_qp_min = defaults.rc.i_qp_min;
    param->rc.i_qp_max = defaults.rc.i_qp_max;
  }
  /* No frame may stay inside the encoder: slice threads only, no
   * B-frames, no look-ahead. */
  param->i_threads = file->cpus > 1 ? file->cpus : 1;
  param->b_sliced_threads = 1;
  param->i_bframe = 0;
  param->rc.i_lookahead = 0;
  param->i_sync_lookahead = 0;
  param->rc.b_mb_tree = 0;
  param->b_vfr_input = 0;
  /* Selects length prefixes instead of start codes. encode counts on this when it reads the NAL
     type at byte 4 and stores the bytes unchanged. */
  param->b_annexb = 0;
  param->i_csp = X264_CSP_I420;
  /* The pictures come from the colour models' conversion, which uses the
   * full 0-255 range; the stream says so, or other decoders stretch it. */
  param->vui.b_fullrange = 1;
  param->i_log_level = X264_LOG_ERROR;
  /* Applied after the other settings so that it can hold them to what the profile allows. */
  x264_param_apply_profile(param, "main");
  codec->encoder[s] = x264_encoder_open(param);
  if (!codec->encoder[s]) return 1;
  if (x264_picture_alloc(&codec->picture[s], X264_CSP_I420, width_q,
                         height_q)) {
    /* An encoder without its picture is closed again, so a non-NULL encoder means that both exist.
       delete_codec relies on this. */
    x264_encoder_close(codec->encoder[s]);
    codec->encoder[s] = NULL;
    return 1;
  }
  return 0;
}

/* Fills stream S's input picture from the caller's frame (zero when
 * flushing). */
static void fill_picture(quicktime_t *file, int track,
                         quicktime_h264_codec_t *codec, int s,
                         unsigned char **rows, int width_q, int height_q) {
  x264_image_t *img = &codec->picture[s].img;
  int width = quicktime_video_width(file, track);
  int height = quicktime_video_height(file, track);
  int i;
  if (codec->flushing || !rows) {
    /* The two chroma planes have half the rows of the luma plane, and whole strides are cleared. */
    for (i = 0; i < 3; i++)
      memset(img->plane[i], 0,
             (size_t)img->i_stride[i] * (i ? height_q / 2 : height_q));
    return;
  }
  /* The caller's own width and height are transferred without scaling, though the planes were
     allocated at the quantised size. */
  cmodel_transfer(rows, rows, img->plane[0], img->plane[1], img->plane[2],
                  rows[0], quicktime_plane(rows, 1, file->color_model),
                  quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                  height, 0, 0, width, height, file->color_model, GX_YUV420P, 0,
                  width, img->i_stride[0]);
}

static int encode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_h264_codec_t *codec = map->codec->priv;
  quicktime_stsd_table_t *desc = first_description(map->track);
  int64_t p = map->current_position, total = 0, sps_at = -1, pps_at = -1;
  /* With two streams, positions 0, 2, 4 go to stream 0 and 1, 3, 5 to stream 1; with one stream
     the result is 0 for each frame. */
  int s = (int)(p % codec->fields);
  int width_q = quicktime_quantize16(quicktime_video_width(file, track));
  int height_q = quicktime_quantize16(quicktime_video_height(file, track));
  x264_picture_t out;
  x264_nal_t *nals = NULL;
  int nal_count = 0, i, result = 0, sps_size = 0, pps_size = 0;

  pthread_mutex_lock(&h264_lock);
  if (!codec->initialised[s] &&
      open_stream(file, track, codec, s, width_q, height_q))
    fprintf(stderr, "qth264: the H.264 encoder does not open\n");
  /* Catches both an open that failed just now and one that failed at an earlier frame. A
     description is needed because the avcC is stored in it. */
  if (!codec->encoder[s] || !desc) {
    pthread_mutex_unlock(&h264_lock);
    return 1;
  }
  /* Leaves the frame type and quantiser to the encoder. The time stamp is the track position, so
     within one of two streams it goes up in steps of two. */
  codec->picture[s].i_type = X264_TYPE_AUTO;
  codec->picture[s].i_qpplus1 = 0;
  codec->picture[s].i_pts = p;
  fill_picture(file, track, codec, s, row_pointers, width_q, height_q);
  /* Runs once for a normal frame. When flushing, it feeds the blank picture again until some NAL
     units come out. */
  do {
    if (x264_encoder_encode(codec->encoder[s], &nals, &nal_count,
                            &codec->picture[s], &out) < 0) {
      pthread_mutex_unlock(&h264_lock);
      return 1;
    }
  } while (codec->flushing && nal_count <= 0);

  /* Stops at the first NAL with nothing behind its 4-byte prefix, just as the copying loop does,
     so the buffer has room for what that loop copies. */
  for (i = 0; i < nal_count && nals[i].i_payload > 4; i++)
    total += nals[i].i_payload;
  if (grow_buffer(codec, total)) {
    pthread_mutex_unlock(&h264_lock);
    return 1;
  }
  codec->buffer_size = 0;
  for (i = 0; i < nal_count; i++) {
    const unsigned char *nal = nals[i].p_payload;
    int size = nals[i].i_payload, type;
    if (size <= 4) break;
    /* x264 writes each NAL behind its 4-byte big-endian length. */
    memcpy(codec->work_buffer + codec->buffer_size, nal, size);
    /* The type is the low five bits of the first byte after the prefix: 0x67 gives 7, an SPS, and
       0x68 gives 8, a PPS. Their places are kept without the prefix, which the avcC does not use,
       and later ones in the frame are ignored. */
    type = nal[4] & 0x1f;
    if (type == 7 && sps_at < 0) {
      sps_at = codec->buffer_size + 4;
      sps_size = size - 4;
    } else if (type == 8 && pps_at < 0) {
      pps_at = codec->buffer_size + 4;
      pps_size = size - 4;
    }
    codec->buffer_size += size;
  }
  /* Done once per track. With two streams, the one that first delivers both sets supplies the avcC
     for the two of them. */
  if (!desc->avcc.data_size && sps_at >= 0 && pps_at >= 0)
    store_avcc(desc, codec->work_buffer + sps_at, sps_size,
               codec->work_buffer + pps_at, pps_size);
  pthread_mutex_unlock(&h264_lock);
  /* The blank frame served to obtain the parameter sets and must not reach the file. */
  if (codec->flushing) return 0;

  if (codec->buffer_size) {
    result = quicktime_write_video_frame(file, track, codec->work_buffer,
                                         codec->buffer_size);
  }
  if (out.i_type == X264_TYPE_IDR || out.i_type == X264_TYPE_I ||
      out.b_keyframe)
    quicktime_insert_keyframe(file, p, track);
  return result;
}

static int flush(quicktime_t *file, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_h264_codec_t *codec = map->codec->priv;
  quicktime_stsd_table_t *desc = first_description(map->track);
  if (!desc) return 0;
  if (desc->avcc.data_size) return desc->avcc.data_size;
  /* The flag makes encode use a blank picture and return before writing. It is cleared again so
     that later frames are stored normally. */
  codec->flushing = 1;
  encode(file, NULL, track);
  codec->flushing = 0;
  return 0;
}

static int delete_codec(quicktime_video_map_t *vtrack) {
  quicktime_h264_codec_t *codec = vtrack->codec->priv;
  int s;
  if (!codec) return 0;
  for (s = 0; s < 2; s++) {
    /* A stream that was not used, or did not open, has neither encoder nor picture to release. */
    if (!codec->encoder[s]) continue;
    pthread_mutex_lock(&h264_lock);
    x264_picture_clean(&codec->picture[s]);
    x264_encoder_close(codec->encoder[s]);
    pthread_mutex_unlock(&h264_lock);
  }
  free(codec->work_buffer);
  quicktime_delete_ffmpeg(codec->bridge);
  free(codec);
  /* With the pointer cleared, a second call returns at the test above. */
  vtrack->codec->priv = NULL;
  return 0;
}

static void *init_h264(quicktime_video_map_t *vtrack, const char *fourcc,
                       const char *title, const char *desc, int fields) {
  quicktime_codec_t *record = vtrack->codec;
  quicktime_h264_codec_t *codec = calloc(1, sizeof(*codec));
  if (!codec) return NULL;
  /* Filled in here and not at opening, so that set_parameter can change the values before the
     first frame. */
  x264_param_default(&codec->param);
  codec->fields = fields;
  record->priv = codec;
  record->delete_vcodec = delete_codec;
  record->decode_video = decode;
  record->encode_video = encode;
  record->flush = flush;
  record->set_parameter = set_parameter;
  record->reads_colormodel = reads_colormodel;
  record->writes_colormodel = reads_colormodel;
  /* The strings are kept by pointer, not copied, so they must outlive the record; both callers
     pass literals. */
  record->fourcc = fourcc;
  record->title = title;
  record->desc = desc;
  return codec;
}

void *quicktime_init_codec_h264(quicktime_video_map_t *vtrack) {
  return init_h264(vtrack, "avc1", "H.264", "H.264", 1);
}

/* Differs from the single-stream codec in its names and the 2, which makes encode alternate
   between two encoders. */
void *quicktime_init_codec_kt64(quicktime_video_map_t *vtrack) {
  return init_h264(vtrack, "KT64", "Dual H.264",
                   "H.264 with two streams alternating every other frame.  "
                   "(Not standardized)",
                   2);
}
