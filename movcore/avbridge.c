/* The libavcodec decoding bridge (see avbridge.h). Each stored frame is one
 * packet. A decoder without a reordering delay gives each packet's picture
 * at once: the decoders run with slice threading only, since frame
 * threading delays pictures behind their packets. One with a delay
 * (B-frames) gives its pictures in presentation order, several packets
 * late; they are counted as they come out of a decoder that started at a
 * keyframe. */
#include "movcore/avbridge.h"

#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "colormodels/colormodels.h"
#include "movcore/videoframe.h"

pthread_mutex_t ffmpeg_lock = PTHREAD_MUTEX_INITIALIZER;
int ffmpeg_initialized = 0;

/* Zeroed bytes behind every packet: the decoders read a little past the
 * end of their input. */
#define PACKET_PADDING \
  (AV_INPUT_BUFFER_PADDING_SIZE > 100 ? AV_INPUT_BUFFER_PADDING_SIZE : 100)

void quicktime_init_avcodec(void) {
  /* Today's libavcodec registers its codecs by itself. */
  ffmpeg_initialized = 1;
}

static void close_streams(quicktime_ffmpeg_t *bridge) {
  int s;
  for (s = 0; s < 2; s++) avcodec_free_context(&bridge->decoder_context[s]);
}

/* A copy of the set-up data in libavcodec's own padded memory. */
static int set_extradata(AVCodecContext *context, const char *data, int size) {
  if (!data || size <= 0) return 0;
  context->extradata = av_mallocz((size_t)size + AV_INPUT_BUFFER_PADDING_SIZE);
  if (!context->extradata) return 1;
  memcpy(context->extradata, data, size);
  context->extradata_size = size;
  return 0;
}

quicktime_ffmpeg_t *quicktime_new_ffmpeg(int cpus, int fields, int codec_id,
                                         int width, int height,
                                         quicktime_stsd_table_t *desc) {
  quicktime_ffmpeg_t *bridge = calloc(1, sizeof(*bridge));
  int s;
  if (!bridge) return NULL;
  bridge->fields = fields == 2 ? 2 : 1;
  bridge->codec_id = codec_id;
  bridge->width = width;
  bridge->height = height;
  if (codec_id == AV_CODEC_ID_SVQ1) {
    bridge->width_q = quicktime_quantize32(width);
    bridge->height_q = quicktime_quantize32(height);
  } else {
    bridge->width_q = quicktime_quantize16(width);
    bridge->height_q = quicktime_quantize16(height);
  }

  pthread_mutex_lock(&ffmpeg_lock);
  if (!ffmpeg_initialized) quicktime_init_avcodec();
  for (s = 0; s < bridge->fields; s++) {
    AVCodecContext *context;
    bridge->decoder[s] = avcodec_find_decoder(codec_id);
    if (!bridge->decoder[s]) {
      printf("quicktime_new_ffmpeg: avcodec_find_decoder returned NULL.\n");
      goto fail;
    }
    context = bridge->decoder_context[s] =
        avcodec_alloc_context3(bridge->decoder[s]);
    if (!context) goto fail;
    context->coded_width = bridge->width_q;
    context->coded_height = bridge->height_q;
    /* The avcC replaces an esds when a description holds both. */
    if (desc && desc->avcc.data && desc->avcc.data_size > 0) {
      if (set_extradata(context, desc->avcc.data, desc->avcc.data_size))
        goto fail;
    } else if (desc && desc->esds.mpeg4_header &&
               desc->esds.mpeg4_header_size > 0) {
      if (set_extradata(context, desc->esds.mpeg4_header,
                        desc->esds.mpeg4_header_size))
        goto fail;
    }
    context->thread_count = cpus > 1 ? cpus : 1;
    context->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(context, bridge->decoder[s], NULL) < 0) {
      printf("quicktime_new_ffmpeg: avcodec_open failed.\n");
      goto fail;
    }
    bridge->last_frame[s] = -1;
    bridge->next_packet[s] = -1;
    bridge->last_picture[s] = -1;
  }
  for (s = 0; s < 2; s++) {
    bridge->frame[s] = av_frame_alloc();
    if (!bridge->frame[s]) goto fail;
  }
  bridge->received = av_frame_alloc();
  if (!bridge->received) goto fail;
  bridge->av_packet = av_packet_alloc();
  if (!bridge->av_packet) goto fail;
  pthread_mutex_unlock(&ffmpeg_lock);
  return bridge;

fail:
  close_streams(bridge);
  pthread_mutex_unlock(&ffmpeg_lock);
  for (s = 0; s < 2; s++) av_frame_free(&bridge->frame[s]);
  av_frame_free(&bridge->received);
  av_packet_free(&bridge->av_packet);
  free(bridge);
  return NULL;
}

void quicktime_delete_ffmpeg(quicktime_ffmpeg_t *bridge) {
  int s;
  if (!bridge) return;
  /* The held frames go back to their decoders' pools before the decoders
   * close. */
  for (s = 0; s < 2; s++) av_frame_free(&bridge->frame[s]);
  av_frame_free(&bridge->received);
  av_packet_free(&bridge->av_packet);
  pthread_mutex_lock(&ffmpeg_lock);
  close_streams(bridge);
  pthread_mutex_unlock(&ffmpeg_lock);
  for (s = 0; s < 2; s++) free(bridge->planes[s]);
  free(bridge->rows);
  av_buffer_unref(&bridge->packet);
  free(bridge);
}

/* The colour model of a libavcodec pixel format; 0 for one not handled. */
static int pixel_model(int pix_fmt) {
  switch (pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return GX_YUV420P;
    case AV_PIX_FMT_YUYV422:
      return GX_YUV422;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return GX_YUV422P;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
      return GX_YUV444P;
    case AV_PIX_FMT_YUV410P:
      return GX_YUV9P;
    default:
      return 0;
  }
}

/* Chroma plane shift of a model: how much smaller a chroma row (x) and
 * the plane's rows (y) are. */
static void chroma_shift(int model, int *x, int *y) {
  *x = model == GX_YUV9P ? 2 : model == GX_YUV444P ? 0 : 1;
  *y = model == GX_YUV9P ? 2 : model == GX_YUV420P ? 1 : 0;
}

/* Luma plane size of a picture as the cache keeps it: the coded height of
 * rows of LINE bytes. */
static int64_t luma_size(quicktime_ffmpeg_t *bridge,
                         const quicktime_avpicture_t *picture) {
  int rows =
      bridge->height_q > picture->height ? bridge->height_q : picture->height;
  return (int64_t)rows * picture->line;
}

/* Copies the decoded frame into stream S's own planes: luma rows of the
 * frame's luma line size and chroma rows exactly that size over the chroma
 * factor, so that the cache and the converters can find every row from
 * the luma line size alone. 1 when the frame cannot be kept. */
static int keep_picture(quicktime_ffmpeg_t *bridge, int s, AVFrame *frame) {
  quicktime_avpicture_t *picture = &bridge->picture[s];
  int model = pixel_model(frame->format);
  int64_t y_size, c_size = 0, c_line = 0;
  int sx, sy, rows, c_rows, i, line = frame->linesize[0];
  unsigned char *planes;

  picture->y = picture->u = picture->v = NULL;
  if (!frame->data[0] || line <= 0 || frame->width <= 0 || frame->height <= 0)
    return 1;
  picture->line = line;
  picture->width = frame->width;
  picture->height = frame->height;
  picture->pix_fmt = frame->format;
  rows = bridge->height_q > frame->height ? bridge->height_q : frame->height;
  y_size = (int64_t)rows * line;
  if (y_size > QUICKTIME_MAX_FRAME_BYTES) return 1;
  chroma_shift(model, &sx, &sy);
  if (model && model != GX_YUV422) {
    c_line = line >> sx;
    c_size = y_size >> (sx + sy);
  }
  if (quicktime_grow_frame(&bridge->planes[s], &bridge->planes_allocated[s],
                           y_size + 2 * c_size))
    return 1;
  planes = bridge->planes[s];
  for (i = 0; i < frame->height; i++)
    memcpy(planes + (int64_t)i * line, frame->data[0] + (int64_t)i * line,
           line);
  picture->y = planes;
  if (c_size) {
    int copy = (frame->width + (1 << sx) - 1) >> sx;
    c_rows = (frame->height + (1 << sy) - 1) >> sy;
    if (copy > c_line) copy = (int)c_line;
    if (copy > frame->linesize[1]) copy = frame->linesize[1];
    if (copy > frame->linesize[2]) copy = frame->linesize[2];
    picture->u = planes + y_size;
    picture->v = planes + y_size + c_size;
    for (i = 0; i < c_rows && (int64_t)(i + 1) * c_line <= c_size; i++) {
      memcpy(picture->u + i * c_line,
             frame->data[1] + (int64_t)i * frame->linesize[1], copy);
      memcpy(picture->v + i * c_line,
             frame->data[2] + (int64_t)i * frame->linesize[2], copy);
    }
  }
  return 0;
}

/* Points stream S's picture at the planes of the frame its decoder just
 * gave, which the stream holds until it decodes again: no copy, when the
 * chroma rows are laid out as the converters find them from the luma line
 * size. 1 when they are not and the frame must be copied. */
static int hold_picture(quicktime_ffmpeg_t *bridge, int s, AVFrame *frame) {
  quicktime_avpicture_t *picture = &bridge->picture[s];
  int model = pixel_model(frame->format), sx, sy, line = frame->linesize[0];
  if (!model || !frame->data[0] || line <= 0 || frame->width <= 0 ||
      frame->height <= 0)
    return 1;
  chroma_shift(model, &sx, &sy);
  if (model != GX_YUV422 &&
      (!frame->data[1] || !frame->data[2] || frame->linesize[1] != line >> sx ||
       frame->linesize[2] != line >> sx))
    return 1;
  picture->y = frame->data[0];
  picture->u = model == GX_YUV422 ? NULL : frame->data[1];
  picture->v = model == GX_YUV422 ? NULL : frame->data[2];
  picture->line = line;
  picture->width = frame->width;
  picture->height = frame->height;
  picture->pix_fmt = frame->format;
  return 0;
}

/* Seeks to FRAME, reads it into the packet buffer (behind the MPEG-4
 * header for frame 0) and sends it to stream S's decoder, letting go of
 * RELEASE (when given) just before: the decoder may need its buffer back.
 * 0 when the decoder took the packet, 1 when it did not, -1 when the frame
 * cannot be read. */
static int64_t packets_sent;

int64_t quicktime_ffmpeg_packets_sent(void) {
  return __atomic_load_n(&packets_sent, __ATOMIC_RELAXED);
}

static int send_stored(quicktime_ffmpeg_t *bridge, quicktime_t *file, int track,
                       int64_t frame, int s, AVFrame *release) {
  quicktime_trak_t *trak = file->vtracks[track].track;
  quicktime_stsd_table_t *desc = trak->mdia.minf.stbl.stsd.total_entries
                                     ? &trak->mdia.minf.stbl.stsd.table[0]
                                     : NULL;
  AVCodecContext *context = bridge->decoder_context[s];
  AVPacket *packet = bridge->av_packet;
  int header_size = 0, sent;
  int64_t size, total;
  unsigned char *data;

  quicktime_set_video_position(file, frame, track);
  size = quicktime_frame_size(file, frame, track);
  if (frame == 0 && desc && desc->esds.mpeg4_header &&
      desc->esds.mpeg4_header_size > 0)
    header_size = desc->esds.mpeg4_header_size;
  /* A stored size is trusted only as far as the file reaches: a frame
   * larger than the whole file cannot be read, and its buffer is not made
   * nor cleared. */
  if (size < 0 || size > QUICKTIME_MAX_FRAME_BYTES ||
      (file->file_length > 0 && size > file->file_length))
    return -1;
  total = header_size + size;
  /* The decoder keeps a reference to the packet's buffer instead of copying
   * it; one it still holds is left to it and a new one is made. */
  if (!bridge->packet || !av_buffer_is_writable(bridge->packet) ||
      (int64_t)bridge->packet->size < total + PACKET_PADDING) {
    int64_t grown = total + PACKET_PADDING;
    if (bridge->packet && av_buffer_is_writable(bridge->packet))
      grown += grown / 2;
    av_buffer_unref(&bridge->packet);
    bridge->packet = av_buffer_alloc((size_t)grown);
    if (!bridge->packet) return -1;
  }
  data = bridge->packet->data;
  memset(data + total, 0, PACKET_PADDING);
  if (header_size) memcpy(data, desc->esds.mpeg4_header, header_size);
  if (size && !quicktime_read_data(file, (char *)data + header_size, size))
    return -1;

  context->workaround_bugs = FF_BUG_NO_PADDING;
  if (release) av_frame_unref(release);
  packet->buf = bridge->packet;
  packet->data = data;
  packet->size = (int)total;
  sent = total > 0 && avcodec_send_packet(context, packet) >= 0;
  __atomic_fetch_add(&packets_sent, 1, __ATOMIC_RELAXED);
  /* The packet only lends the buffer; the bridge keeps its own reference. */
  packet->buf = NULL;
  return sent ? 0 : 1;
}

/* Decodes FRAME with stream S, for a decoder that gives each packet's
 * picture at once. The picture is copied into the bridge's planes when
 * KEEP is set (it goes into the cache, which takes whole planes of the
 * coded height), else held in the decoder's frame. 0 when a picture came
 * out, 1 when none did, -1 when the frame cannot be read. A decoder found
 * to hold its picture back marks the stream delayed, and from then on
 * nothing is decoded here. */
static int decode_packet(quicktime_ffmpeg_t *bridge, quicktime_t *file,
                         int track, int64_t frame, int s, int keep) {
  AVCodecContext *context = bridge->decoder_context[s];
  AVFrame *decoded = bridge->frame[s];
  int result = 1, sent, got = AVERROR(EAGAIN);

  if (bridge->delayed[s]) return 1;
  sent = send_stored(bridge, file, track, frame, s, decoded);
  if (sent < 0) return -1;
  if (!sent) got = avcodec_receive_frame(context, decoded);
  if (!sent && (got == AVERROR(EAGAIN) || context->has_b_frames > 0))
    bridge->delayed[s] = 1;
  if (got >= 0 && !bridge->delayed[s]) {
    if (keep || hold_picture(bridge, s, decoded)) {
      result = keep_picture(bridge, s, decoded) ? 1 : 0;
      av_frame_unref(decoded);
    } else {
      result = 0;
    }
  } else {
    /* No picture: the stream's format stays for its cached frames. */
    bridge->picture[s].y = bridge->picture[s].u = bridge->picture[s].v = NULL;
  }
  return result;
}

/* Puts the picture stream S just decoded into the track's cache as frame
 * FRAME. */
static void cache_picture(quicktime_ffmpeg_t *bridge, quicktime_cache_t *cache,
                          int64_t frame, int s) {
  quicktime_avpicture_t *picture = &bridge->picture[s];
  int model = pixel_model(picture->pix_fmt), sx, sy;
  int64_t y_size = luma_size(bridge, picture), c_size = 0;
  /* Only a picture copied into the stream's planes has the rows of the
   * coded height the cache takes; one the decoder holds has its own. */
  if (!cache || !picture->y || picture->y != bridge->planes[s]) return;
  chroma_shift(model, &sx, &sy);
  if (model && model != GX_YUV422) c_size = y_size >> (sx + sy);
  quicktime_put_frame(cache, frame, picture->y, picture->u, picture->v,
                      (int)y_size, (int)c_size, (int)c_size);
}

/* Frames of the track with data of their own: as many as its times
 * count, but no more than it stores sizes for. */
static int64_t stored_frames(quicktime_t *file, int track) {
  quicktime_stsz_t *stsz = &file->vtracks[track].track->mdia.minf.stbl.stsz;
  int64_t n = quicktime_video_length(file, track);
  if (!stsz->sample_size && stsz->total_entries < n) n = stsz->total_entries;
  return n > 0 ? n : 0;
}

/* A decoder holds back at most 16 pictures (H.264's most; B-frames of
 * MPEG-4 one or two), so picture P of a stream has come out once its
 * packets up to P and 16 more are in; the limit leaves twice that. */
#define REORDER_LIMIT 32

/* Decodes presentation frame P with stream S, whose decoder holds pictures
 * back. Its pictures come out in presentation order: from a keyframe K,
 * after a flush, they are frames K, K + fields, ... (closed groups of
 * pictures). Packets are fed until picture P has come out, and once the
 * track's packets are all in the decoder is drained for the last pictures.
 * A read that goes on from the last picture feeds on from the next packet;
 * any other starts again from the keyframe at or before P, keeping the
 * pictures on the way in the cache; a read gives up once picture P is
 * later than any decoder holds a picture back. 0 when picture P came out,
 * 1 when the decoder gave none, -1 when a stored frame on the way cannot
 * be read. */
static int decode_in_order(quicktime_ffmpeg_t *bridge, quicktime_t *file,
                           int track, int64_t p, int s,
                           quicktime_cache_t *cache) {
  AVCodecContext *context = bridge->decoder_context[s];
  quicktime_avpicture_t *picture = &bridge->picture[s];
  int fields = bridge->fields, keep, result = 1;
  int64_t end = stored_frames(file, track), k = p;

  if (p == bridge->last_picture[s] && picture->y) return 0;
  /* Every frame is a keyframe when the track lists none. */
  if (quicktime_has_keyframes(file, track)) {
    k = quicktime_get_keyframe_before(file, p, track);
    while (k > 0 && k % fields != s)
      k = quicktime_get_keyframe_before(file, k - 1, track);
    if (k < 0 || k % fields != s) k = s;
  }
  if (bridge->next_packet[s] >= 0 && bridge->last_picture[s] < p &&
      bridge->last_picture[s] >= k - fields) {
    /* A step to the next picture is not kept; one further on keeps those
     * it passes, as a jump does. */
    keep = cache && p != bridge->last_picture[s] + fields;
  } else {
    if (cache && !quicktime_has_frame(cache, p + 1))
      quicktime_reset_cache(cache);
    avcodec_flush_buffers(context);
    av_frame_unref(bridge->frame[s]);
    picture->y = picture->u = picture->v = NULL;
    bridge->next_packet[s] = k;
    bridge->last_picture[s] = k - fields;
    bridge->draining[s] = 0;
    keep = cache != NULL;
  }

  /* Every turn takes a picture or feeds a packet, and packets run out at
   * the end of the track: a decoder that gives nothing ends the loop
   * there. */
  while (bridge->last_picture[s] < p) {
    int got = avcodec_receive_frame(context, bridge->received);
    if (got >= 0) {
      AVFrame *decoded = bridge->frame[s];
      int64_t t = bridge->last_picture[s] + fields;
      av_frame_unref(decoded);
      av_frame_move_ref(decoded, bridge->received);
      bridge->last_picture[s] = t;
      if (keep || hold_picture(bridge, s, decoded)) {
        keep_picture(bridge, s, decoded);
        av_frame_unref(decoded);
        if (keep && picture->y) cache_picture(bridge, cache, t, s);
      }
      continue;
    }
    if (got == AVERROR_EOF || bridge->draining[s]) break;
    if (bridge->next_packet[s] < end) {
      int64_t t = bridge->next_packet[s];
      /* A picture that has not come out by then never will (damaged
       * packets the decoder gives nothing for): the read
       * gives up there instead of feeding the rest of the track, which
       * the read of every later frame would do again. */
      if (t > p + (int64_t)REORDER_LIMIT * fields) break;
      bridge->next_packet[s] += fields;
      if (send_stored(bridge, file, track, t, s, NULL) < 0) {
        /* The pictures after a missing packet would be counted wrong: the
         * decoder starts again next time. */
        bridge->next_packet[s] = -1;
        result = -1;
        break;
      }
    } else {
      avcodec_send_packet(context, NULL);
      bridge->draining[s] = 1;
    }
  }
  file->vtracks[track].current_position = p;
  if (result < 0) {
    picture->y = picture->u = picture->v = NULL;
    return result;
  }
  return bridge->last_picture[s] == p && picture->y ? 0 : 1;
}

/* The whole picture into the caller's planes when it already is in the
 * caller's 4:2:0 model at an even size: its rows copied straight from the
 * decoder's planes, the bytes the converter would write (chroma rows half
 * the width apart, never past the distance from the U plane to the V
 * plane) without its tables or a table of row pointers. */
static void copy_whole_420(const quicktime_avpicture_t *picture,
                           unsigned char **row_pointers, int width,
                           int height) {
  unsigned char *out_u = row_pointers[1], *out_v = row_pointers[2];
  int64_t plane = out_v - out_u, c_line = width / 2;
  int i;
  for (i = 0; i < height; i++)
    memcpy(row_pointers[0] + (int64_t)i * width,
           picture->y + (int64_t)i * picture->line, width);
  for (i = 0; i < height / 2; i++) {
    int64_t base = i * c_line, n = c_line;
    int64_t in = ((int64_t)i * picture->line) / 2;
    if (plane >= 0 && n > plane - base) n = plane - base > 0 ? plane - base : 0;
    memcpy(out_u + base, picture->u + in, n);
    memcpy(out_v + base, picture->v + in, n);
  }
}

int quicktime_ffmpeg_decode(quicktime_ffmpeg_t *bridge, quicktime_t *file,
                            unsigned char **row_pointers, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_cache_t *cache = map->frame_cache;
  int64_t p = map->current_position;
  int fields = bridge->fields;
  int s = (int)(p % fields);
  quicktime_avpicture_t *picture, cached;
  int result = 0, model, i;
  unsigned char *y, *u, *v;

  if (p < 0) return -1;
  /* A frame past the sizes the track stores has no data of its own (a size
   * looked up there is the last stored one): a track whose times claim
   * more frames than its sizes would otherwise have a read of a late frame
   * decode the last stored frame again for every frame on the way. */
  {
    quicktime_stsz_t *stsz = &map->track->mdia.minf.stbl.stsz;
    if (!stsz->sample_size && stsz->total_entries > 0 &&
        p >= stsz->total_entries)
      return -1;
  }
  picture = &bridge->picture[s];

  if (cache && quicktime_get_frame(cache, p, &y, &u, &v)) {
    /* The cached planes are delivered in the format of the stream's
     * pictures; the stream's own picture stays that of its last decoded
     * frame, which a request for that frame delivers. */
    cached = *picture;
    cached.y = y;
    cached.u = u;
    cached.v = v;
    picture = &cached;
  } else if (bridge->delayed[s]) {
    result = decode_in_order(bridge, file, track, p, s, cache);
  } else {
    if (bridge->last_frame[s] < 0 && bridge->codec_id != AV_CODEC_ID_H264) {
      /* Every MPEG-4 stream is fed its first frame before anything else. */
      decode_packet(bridge, file, track, s, s, 0);
      quicktime_set_video_position(file, p, track);
      bridge->last_frame[s] = s;
    }
    if (!quicktime_has_keyframes(file, track)) {
      if (p != bridge->last_frame[s])
        result = decode_packet(bridge, file, track, p, s, 0);
      bridge->last_frame[s] = p;
    } else if (p == bridge->last_frame[s] + fields) {
      result = decode_packet(bridge, file, track, p, s, 0);
      bridge->last_frame[s] = p;
    } else if (p != bridge->last_frame[s]) {
      int64_t k = p, start, t;
      if (cache && !quicktime_has_frame(cache, p + 1))
        quicktime_reset_cache(cache);
      do {
        k = quicktime_get_keyframe_before(file, k - 1, track);
      } while (k > 0 && k % fields != s);
      /* The search ends at frame 0 whatever the stream; every stream
       * starts at its own first frame. */
      if (k < 0 || k % fields != s) k = s;
      if (k < bridge->last_frame[s] && bridge->last_frame[s] < p) {
        start = bridge->last_frame[s] + fields;
        result = decode_packet(bridge, file, track, start, s, 0);
      } else {
        start = k;
        decode_packet(bridge, file, track, start, s, 0);
        result = decode_packet(bridge, file, track, start, s, 0);
      }
      if (start <= p) {
        for (t = start + fields; t <= p; t += fields) {
          result = decode_packet(bridge, file, track, t, s, cache != NULL);
          /* A frame that could not be read leaves the picture of an
           * earlier one, which is not frame T. */
          if (!result && picture->y) cache_picture(bridge, cache, t, s);
        }
      }
      map->current_position = p;
      bridge->last_frame[s] = p;
    }
    /* A decoder found to hold its pictures back has them counted in the
     * order they come out, from the start. */
    if (bridge->delayed[s])
      result = decode_in_order(bridge, file, track, p, s, cache);
  }

  if (!picture->y) return result;
  model = pixel_model(picture->pix_fmt);
  if (!model) {
    fprintf(stderr, "quicktime_ffmpeg_decode: unrecognized color model %d\n",
            picture->pix_fmt);
    return 1;
  }
  {
    int width = bridge->width < picture->width ? bridge->width : picture->width;
    int height =
        bridge->height < picture->height ? bridge->height : picture->height;
    quicktime_window_t window = quicktime_frame_window(file, width, height);
    if (model == GX_YUV420P && file->color_model == GX_YUV420P &&
        !(width & 1) && !(height & 1) && picture->u && picture->v &&
        quicktime_window_is_whole(&window, width, height)) {
      copy_whole_420(picture, row_pointers, width, height);
      return result;
    }
    if (bridge->rows_allocated < picture->height) {
      unsigned char **grown =
          realloc(bridge->rows, sizeof(*grown) * (size_t)picture->height);
      if (!grown) return 1;
      bridge->rows = grown;
      bridge->rows_allocated = picture->height;
    }
    for (i = 0; i < picture->height; i++)
      bridge->rows[i] = picture->y + (int64_t)i * picture->line;
    cmodel_transfer(row_pointers, bridge->rows, row_pointers[0],
                    quicktime_plane(row_pointers, 1, file->color_model),
                    quicktime_plane(row_pointers, 2, file->color_model),
                    picture->y, picture->u, picture->v, window.in_x,
                    window.in_y, window.in_w, window.in_h, 0, 0, window.out_w,
                    window.out_h, model, file->color_model, 0, picture->line,
                    window.out_w);
  }
  return result;
}
