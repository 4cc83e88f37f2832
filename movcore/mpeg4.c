/* The MPEG-4 part 2 family: MPEG-4, MS-MPEG-4, H.263 and Sorenson video.
 * Every member decodes through the libavcodec bridge and encodes through
 * libavcodec, except "DIVX", which is coded by the built-in MPEG-4
 * encoder. "KT60" carries two independent MPEG-4 streams, the even frames
 * forming one and the odd frames the other. */
#include <libavcodec/avcodec.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "colormodels/colormodels.h"
#include "movcore/avbridge.h"
#include "movcore/codecsetup.h"
#include "movcore/mpeg4enc/encore.h"
#include "movcore/mpeg4vol.h"
#include "movcore/videoframe.h"

/* State of one track, kept in the codec's priv. The two-element arrays hold one entry per coded
   stream, indexed by frame position modulo fields, so a track with fields 1 uses entry 0 alone.
   The decoder bridge and the encoders are both created on first use, so a track that is only read
   never opens an encoder and one that is only written never gets a bridge. */
typedef struct {
  quicktime_ffmpeg_t *bridge;
  /* Set as soon as creating a stream's encoder is attempted, whether or not that succeeds. It
     keeps the attempt from being repeated for each frame and tells delete_codec which streams have
     something to release. */
  int initialised[2];
  int codec_id;
  /* Nonzero selects encore_encode, zero the libavcodec path. delete_codec relies on it too, so it
     must not change once a stream has been initialised. */
  int use_encore;
  const AVCodec *encoder[2];
  AVCodecContext *encoder_context[2];
  AVFrame *picture[2];
  int encore_handle[2];
  encore_param encore_param[2];
  int key_count[2];
  /* Why a stream has no encoder, said again for each of its frames. */
  const char *failure[2];

  /* Settings of the built-in encoder tracks. */
  int bitrate;
  int rc_period;
  int rc_reaction_ratio;
  int rc_reaction_period;
  int max_key_interval;
  int max_quantizer;
  int min_quantizer;
  int quantizer;
  int quality;
  /* Nonzero means the bit rate governs and the quantizer is not imposed; zero means each frame is
     coded with the quantizer setting. */
  int fix_bitrate;
  int use_deblocking;
  /* Settings of the libavcodec tracks. */
  int bitrate_tolerance;
  int interlaced;
  int gop_size;

  /* Number of interleaved streams. It serves as a modulus, a divisor and the bound on the stream
     index, so it has to be 1 or 2. */
  int fields;
  /* Scratch picture shared by planar_frame and contiguous_frame. Its contents last until the next
     frame is prepared, whichever stream that frame belongs to. */
  unsigned char *temp_frame;
  int64_t temp_allocated;
  AVPacket *packet;
  /* Coded frames of the built-in encoder, sized for its largest frame. */
  unsigned char *encore_buffer;
  long encore_buffer_size;
} quicktime_mpeg4_codec_t;

/* Handles of the built-in encoder streams, used under ffmpeg_lock. */
static int next_encore_handle;

/* ----- headers ----- */

/* Bits written most significant first, whole bytes as they fill. */
typedef struct {
  unsigned char *data;
  int bytes;
  /* Bits already written out are not cleared from here; they stay above the pending ones and drop
     off in the cast to a byte. */
  uint64_t accumulator;
  int bits;
} bitwriter_t;

/* Takes a count of 1 to 32. At most 7 bits are pending on entry, so no more than 39 of the
   accumulator's 64 are live. The data buffer is not bounds-checked and must have room for every
   byte produced. */
static void put_bits(bitwriter_t *w, int count, uint32_t value) {
  /* The mask drops value bits beyond count so they cannot disturb bits already queued. A count of
     32 has its own case because shifting a 32-bit value by 32 is undefined in C. */
  w->accumulator = (w->accumulator << count) |
                   (value & (count == 32 ? 0xffffffffu : (1u << count) - 1));
  w->bits += count;
  while (w->bits >= 8) {
    w->bits -= 8;
    w->data[w->bytes++] = (unsigned char)(w->accumulator >> w->bits);
  }
}

/* Writes the header to data and returns its length in bytes. The fields outside the time increment
   take 147 bits, so a resolution of 60000, which needs 16 more, gives 163 bits, padded to 21
   bytes. The caller provides the space. */
int quicktime_mpeg4_write_vol(unsigned char *data, int width, int height,
                              int time_increment_resolution,
                              double frame_rate) {
  bitwriter_t w = {data, 0, 0, 0};
  /* Width of the time increment field: the smallest count whose power of two reaches the
     resolution, capped at 16. For 60000 that is 16, since 2 to the 15th is only 32768. */
  int bits = 1;
  width = quicktime_quantize16(width);
  height = quicktime_quantize16(height);
  while ((1 << bits) < time_increment_resolution && bits < 16) bits++;

  put_bits(&w, 32, 0x00000100); /* video object */
  put_bits(&w, 32, 0x00000120); /* video object layer */
  put_bits(&w, 1, 0);           /* random accessible VOL */
  put_bits(&w, 8, 1);           /* simple object type */
  put_bits(&w, 1, 1);           /* is object layer identifier */
  put_bits(&w, 4, 2);           /* verid */
  put_bits(&w, 3, 1);           /* priority */
  put_bits(&w, 4, 1);           /* square pixels */
  put_bits(&w, 1, 0);           /* no VOL control parameters */
  put_bits(&w, 2, 0);           /* rectangular */
  put_bits(&w, 1, 1);
  put_bits(&w, 16, time_increment_resolution);
  put_bits(&w, 1, 1);
  put_bits(&w, 1, 1); /* fixed VOP rate */
  /* Ticks per frame: 60000 at 29.97 frames a second is about 2002. The added 0.1 keeps a quotient
     that lands just below a whole number, such as 2001.9999, from being truncated to 2001. A rate
     of zero or less is written as 1 tick, which also avoids the division. */
  put_bits(&w, bits,
           frame_rate > 0
               ? (uint32_t)(time_increment_resolution / frame_rate + 0.1)
               : 1);
  put_bits(&w, 1, 1);
  /* The dimensions have 13 bits each, so 8191 is the largest value that fits; put_bits cuts off
     higher bits without notice. */
  put_bits(&w, 13, width);
  put_bits(&w, 1, 1);
  put_bits(&w, 13, height);
  put_bits(&w, 1, 1);
  put_bits(&w, 1, 0); /* progressive */
  put_bits(&w, 1, 1); /* OBMC disabled */
  put_bits(&w, 2, 0); /* no sprites */
  put_bits(&w, 1, 0); /* 8 bits */
  put_bits(&w, 1, 0); /* H.263 quantisation */
  put_bits(&w, 1, 0); /* no quarter pel */
  put_bits(&w, 1, 1); /* complexity estimation disabled */
  put_bits(&w, 1, 1); /* resync markers disabled */
  put_bits(&w, 1, 0); /* no data partitioning */
  put_bits(&w, 1, 0);
  /* Fills the last byte with zero bits. Without this the pending bits would never reach data,
     because put_bits stores whole bytes only. */
  if (w.bits) put_bits(&w, 8 - w.bits, 0);
  return w.bytes;
}

/* Tests only the very start of the data, for the two start codes that quicktime_mpeg4_write_vol
   begins with. No length is passed, so at least 8 bytes must be readable. */
int quicktime_mpeg4_has_vol(const unsigned char *data) {
  static const unsigned char vol[8] = {0, 0, 1, 0, 0, 0, 1, 0x20};
  return !memcmp(data, vol, sizeof(vol));
}

/* Finds the first VOP start code and judges the frame by it alone. Formats other than the three
   listed give 0 whatever the data holds, and so does data without such a start code. */
int quicktime_mpeg4_is_key(const unsigned char *data, long size,
                           const char *codec_id) {
  long i;
  if (!quicktime_match_32(codec_id, "DIVX") &&
      !quicktime_match_32(codec_id, "mp4v") &&
      !quicktime_match_32(codec_id, "KT60"))
    return 0;
  /* The bound keeps data[i + 4] inside the buffer. With a size of 5 or less the loop does not run. */
  for (i = 0; i < size - 5; i++) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 &&
        data[i + 3] == 0xb6)
      return (data[i + 4] & 0xc0) == 0;
  }
  return 0;
}

/* ----- settings ----- */

static quicktime_stsd_table_t *first_description(quicktime_trak_t *trak) {
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  return stsd->total_entries ? &stsd->table[0] : NULL;
}

/* The list must end in NULL, which is what stops the loop. */
static int format_is(const quicktime_stsd_table_t *desc,
                     const char *const *list) {
  for (; *list; list++)
    if (quicktime_match_32(desc->format, *list)) return 1;
  return 0;
}

/* Routes a key by the format in the track's sample description, not by the coder in use: DX50,
   MP42, MPG4 and KT60 are coded by libavcodec yet answer to the divx_ names. Keys that are
   unknown, or meant for the other group, are ignored, and the result is 0 in every case. Most
   settings are read when a stream's encoder is created, so they should be set before its first
   frame. */
static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  static const char *const builtin[] = {"DIVX", "MP42", "MPG4",
                                        "DX50", "KT60", NULL};
  static const char *const lavc[] = {"DIV3", "mp4v", NULL};
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_mpeg4_codec_t *codec = map->codec->priv;
  quicktime_stsd_table_t *desc = first_description(map->track);
  /* Read before the key is looked at, so value must point to an int even for a key that will be
     ignored. */
  int v = *(const int *)value;
  if (!desc) return 0;
  if (format_is(desc, builtin)) {
    /* Built on each call because it holds the addresses of this track's own fields. Both tables
       lead to the same bitrate, quantizer and fix_bitrate fields. */
    const struct {
      const char *key;
      int *setting;
    } keys[] = {
        {"divx_bitrate", &codec->bitrate},
        {"divx_rc_period", &codec->rc_period},
        {"divx_rc_reaction_ratio", &codec->rc_reaction_ratio},
        {"divx_rc_reaction_period", &codec->rc_reaction_period},
        {"divx_max_key_interval", &codec->max_key_interval},
        {"divx_max_quantizer", &codec->max_quantizer},
        {"divx_min_quantizer", &codec->min_quantizer},
        {"divx_quantizer", &codec->quantizer},
        {"divx_quality", &codec->quality},
        {"divx_fix_bitrate", &codec->fix_bitrate},
        {"divx_use_deblocking", &codec->use_deblocking},
    };
    size_t i;
    for (i = 0; i < sizeof(keys) / sizeof(keys[0]); i++)
      if (!strcasecmp(key, keys[i].key)) *keys[i].setting = v;
  } else if (format_is(desc, lavc)) {
    const struct {
      const char *key;
      int *setting;
    } keys[] = {
        {"ffmpeg_bitrate", &codec->bitrate},
        {"ffmpeg_bitrate_tolerance", &codec->bitrate_tolerance},
        {"ffmpeg_interlaced", &codec->interlaced},
        {"ffmpeg_gop_size", &codec->gop_size},
        {"ffmpeg_quantizer", &codec->quantizer},
        {"ffmpeg_fix_bitrate", &codec->fix_bitrate},
    };
    size_t i;
    for (i = 0; i < sizeof(keys) / sizeof(keys[0]); i++)
      if (!strcasecmp(key, keys[i].key)) *keys[i].setting = v;
  }
  return 0;
}

/* ----- decoding ----- */

static int reads_colormodel(quicktime_t *file, int colormodel, int track) {
  /* SVQ1 reports no directly readable colour model at all; the other members report planar 4:2:0
     alone. */
  quicktime_codec_t *record = file->vtracks[track].codec;
  if (quicktime_match_32(record->fourcc, "SVQ1")) return 0;
  return colormodel == GX_YUV420P;
}

static int writes_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_YUV420P;
}

/* Creates the bridge at the first decoded frame and keeps it until delete_codec. When creation
   fails the pointer stays NULL, so the next call tries again. */
static int decode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_mpeg4_codec_t *codec = map->codec->priv;
  if (!codec->bridge) {
    codec->bridge = quicktime_new_ffmpeg(
        file->cpus, codec->fields, codec->codec_id,
        quicktime_video_width(file, track), quicktime_video_height(file, track),
        first_description(map->track));
    /* The caller's frame is left as it was, and that is a failure. */
    if (!codec->bridge) return 1;
  }
  return quicktime_ffmpeg_decode(codec->bridge, file, row_pointers, track);
}

/* ----- encoding ----- */

/* Codes one frame of stream S with the built-in MPEG-4 encoder, creating
 * the stream's encoder at its first frame: the coded frame goes to *CODED
 * and *SIZE, the key flag to *KEY. 1 when the stream has no encoder. */
static int encore_encode(quicktime_t *file, int track,
                         quicktime_mpeg4_codec_t *codec, int s,
                         unsigned char *image, int width_q, int height_q,
                         const unsigned char **coded, int *size, int *key) {
  encore_frame frame;
  encore_result result = {0};
  /* Worst-case size of a coded frame, so the buffer is large enough before the encoder writes to
     it. */
  long needed = encore_max_frame_bytes(width_q, height_q);
  if (!codec->initialised[s]) {
    encore_param *param = &codec->encore_param[s];
    /* Marked before ENCORE_CREATE, whose outcome is not examined here. Later frames skip this
       block, and a refusal shows in the frame length checked below. */
    codec->initialised[s] = 1;
    /* The counter is shared by all tracks of the process, so each stream gets its own handle. The
       caller must hold ffmpeg_lock here. */
    codec->encore_handle[s] = next_encore_handle++;
    param->width = width_q;
    param->height = height_q;
    /* Rate and bit rate are divided among the streams: with two of them, a 30 frame a second track
       would give each 15 frames and half the bits. */
    param->framerate =
        (float)(quicktime_frame_rate(file, track) / codec->fields);
    param->bitrate = codec->bitrate / codec->fields;
    param->rc_period = codec->rc_period;
    param->rc_reaction_period = codec->rc_reaction_period;
    param->rc_reaction_ratio = codec->rc_reaction_ratio;
    param->max_key_interval = codec->max_key_interval;
    param->max_quantizer = codec->max_quantizer;
    param->min_quantizer = codec->min_quantizer;
    /* The search range is three times the quality, capped at 15: quality 3 gives 9, while the
       default 5 gives 15 and higher values change nothing. */
    param->search_range = codec->quality * 3 > 15 ? 15 : codec->quality * 3;
    encore(codec->encore_handle[s], ENCORE_CREATE, param, NULL);
  }
  if (codec->encore_buffer_size < needed) {
    /* The result goes to a local first, so on failure the codec still owns its old buffer and
       delete_codec can free it. */
    unsigned char *buffer = realloc(codec->encore_buffer, needed);
    if (!buffer) {
      printf("encode: out of memory.\n");
      return 1;
    }
    codec->encore_buffer = buffer;
    codec->encore_buffer_size = needed;
  }
  frame.image = image;
  frame.bitstream = codec->encore_buffer;
  /* Cleared first so that a call which produces nothing leaves 0 behind, which the check after the
     call treats as a refusal. */
  frame.length = 0;
  frame.quantizer = codec->fix_bitrate ? 0 : codec->quantizer;
  encore(codec->encore_handle[s], 0, &frame, &result);
  if (frame.length <= 0) {
    /* The encoder refused the stream's settings when it was created. */
    printf("encode: the built-in MPEG-4 encoder refused the settings.\n");
    return 1;
  }
  *coded = codec->encore_buffer;
  *size = frame.length;
  *key = result.is_key_frame;
  return 0;
}

/* Opens stream S's libavcodec encoder; 1 when there is none or it does
 * not open (the stream then fails every frame). */
static int open_encoder(quicktime_t *file, int track,
                        quicktime_mpeg4_codec_t *codec, int s, int width_q,
                        int height_q) {
  AVCodecContext *context;
  /* Set before anything can fail, so opening is tried once per stream. encode then recognises a
     failed stream by its NULL context and prints the stored reason. */
  codec->initialised[s] = 1;
  if (!ffmpeg_initialized) quicktime_init_avcodec();
  codec->encoder[s] = avcodec_find_encoder(codec->codec_id);
  if (!codec->encoder[s]) {
    codec->failure[s] = "encode: avcodec_find_encoder returned NULL.\n";
    return 1;
  }
  context = codec->encoder_context[s] =
      avcodec_alloc_context3(codec->encoder[s]);
  codec->picture[s] = av_frame_alloc();
  if (!context || !codec->picture[s]) {
    codec->failure[s] = "encode: out of memory.\n";
    /* This also sets the pointer to NULL, which is the mark of failure encode looks for. The
       picture, if it was allocated, is left for delete_codec. */
    avcodec_free_context(&codec->encoder_context[s]);
    return 1;
  }
  context->width = width_q;
  context->height = height_q;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->gop_size = codec->gop_size;
  /* Bit rates are in bits per second. */
  context->bit_rate = codec->bitrate / codec->fields;
  context->bit_rate_tolerance = codec->bitrate_tolerance;
  /* The time base is the length of one track frame, the rate turned upside down: 30000/1001 frames
     a second gives 1001/30000. It is not divided by fields, because timestamps are track
     positions; the second KT60 stream gets 1, 3, 5 and so on. */
  context->time_base.num = quicktime_frame_rate_d(file, track);
  context->time_base.den = quicktime_frame_rate_n(file, track);
  context->framerate.num = context->time_base.den;
  context->framerate.den = context->time_base.num;
  if (!codec->fix_bitrate) {
    /* Equal limits pin the quantizer for every frame. libavcodec expects global_quality in lambda
       units, hence the factor; encode later copies that value into each picture. */
    context->qmin = context->qmax = codec->quantizer;
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = codec->quantizer * FF_QP2LAMBDA;
  }
  /* Four motion vectors a macroblock and AC prediction belong to MPEG-4;
   * the other encoders refuse them. */
  if (codec->codec_id == AV_CODEC_ID_MPEG4) {
    context->flags |= AV_CODEC_FLAG_4MV | AV_CODEC_FLAG_AC_PRED;
    if (codec->interlaced)
      context->flags |=
          AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  }
  context->thread_count = file->cpus > 1 ? file->cpus : 1;
  /* Slice threads split the work inside one picture. Frame threads would hold packets back by
     several frames, while encode expects a packet straight after sending its picture. */
  context->thread_type = FF_THREAD_SLICE;
  if (avcodec_open2(context, codec->encoder[s], NULL) < 0) {
    codec->failure[s] = "encode: avcodec_open failed.\n";
    avcodec_free_context(&codec->encoder_context[s]);
    return 1;
  }
  return 0;
}

/* The frame as planar 4:2:0 of WIDTH_Q x HEIGHT_Q: the caller's planes
 * when they are that already, else a conversion into the temporary frame.
 * NULL when the memory cannot be had. */
static unsigned char *planar_frame(quicktime_t *file, int track,
                                   quicktime_mpeg4_codec_t *codec,
                                   unsigned char **rows, int width_q,
                                   int height_q, unsigned char *planes[3]) {
  int width = quicktime_video_width(file, track);
  int height = quicktime_video_height(file, track);
  /* Widened before multiplying so that large dimensions do not overflow an int. */
  int64_t luma = (int64_t)width_q * height_q;
  /* The caller's planes are used directly only when no padding is needed. Their rows must then be
     packed, as encode sets the line sizes from width_q. */
  if (width == width_q && height == height_q &&
      file->color_model == GX_YUV420P) {
    planes[0] = rows[0];
    planes[1] = rows[1];
    planes[2] = rows[2];
    return rows[0];
  }
  if (quicktime_grow_frame(&codec->temp_frame, &codec->temp_allocated,
                           luma * 3 / 2))
    return NULL;
  /* Layout for 640 x 480: Y at 0, Cb at 307200, Cr at 384000, and 460800 bytes in all. */
  planes[0] = codec->temp_frame;
  planes[1] = planes[0] + luma;
  planes[2] = planes[1] + luma / 4;
  /* Copies at the true size without scaling. Only the row strides differ, width on the input and
     width_q on the output, which places each row correctly in the larger frame. */
  cmodel_transfer(planes, rows, planes[0], planes[1], planes[2], rows[0],
                  quicktime_plane(rows, 1, file->color_model),
                  quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                  height, 0, 0, width, height, file->color_model, GX_YUV420P, 0,
                  width, width_q);
  return planes[0];
}

/* The frame as one run of planar 4:2:0 bytes (Y, Cb, Cr), as the built-in
 * encoder takes it: the caller's planes when they already lie that way,
 * else a copy in the temporary frame. NULL when the memory cannot be had. */
static unsigned char *contiguous_frame(quicktime_t *file, int track,
                                       quicktime_mpeg4_codec_t *codec,
                                       unsigned char **rows, int width_q,
                                       int height_q) {
  int64_t luma = (int64_t)width_q * height_q;
  unsigned char *planes[3];
  if (!planar_frame(file, track, codec, rows, width_q, height_q, planes))
    return NULL;
  /* A frame converted by planar_frame always passes this test, so what follows deals solely with
     planes owned by the caller. Growing the temporary frame therefore cannot move the memory that
     planes points to. */
  if (planes[1] == planes[0] + luma && planes[2] == planes[1] + luma / 4)
    return planes[0];
  /* Separate planes of the caller's: gathered in the temporary frame. */
  if (quicktime_grow_frame(&codec->temp_frame, &codec->temp_allocated,
                           luma * 3 / 2))
    return NULL;
  memmove(codec->temp_frame, planes[0], luma);
  memmove(codec->temp_frame + luma, planes[1], luma / 4);
  memmove(codec->temp_frame + luma + luma / 4, planes[2], luma / 4);
  return codec->temp_frame;
}

/* An MPEG-4 stream's header: the bytes of its first frame before the first
 * group-of-VOP start code. */
static void take_mpeg4_header(quicktime_stsd_table_t *desc,
                              const unsigned char *data, int size) {
  int i;
  /* Looks at no more than the first 1024 positions. The offset of the start code is also the
     header's length. If none is found the description is left alone, so encode tries again with
     the next frame and flush can still supply a header. */
  for (i = 0; i < size - 4 && i < 1024; i++) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 &&
        data[i + 3] == 0xb3) {
      quicktime_set_mpeg4_header(desc, data, i);
      desc->version = 0;
      return;
    }
  }
}

/* Prepares the picture and codes it under ffmpeg_lock, then writes the result to the file after
   releasing it. Every early return inside the locked part has to unlock first. */
static int encode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_mpeg4_codec_t *codec = map->codec->priv;
  quicktime_stsd_table_t *desc = first_description(map->track);
  int64_t p = map->current_position;
  /* With two fields, frames 0, 2, 4 go to stream 0 and frames 1, 3, 5 to stream 1, so each encoder
     predicts only from frames of its own stream. */
  int s = (int)(p % codec->fields);
  int width_q = quicktime_quantize16(quicktime_video_width(file, track));
  int height_q = quicktime_quantize16(quicktime_video_height(file, track));
  unsigned char *planes[3];
  const unsigned char *coded = NULL;
  int size = 0, key = 0, result;

  pthread_mutex_lock(&ffmpeg_lock);
  if (codec->codec_id == AV_CODEC_ID_MPEG4 && codec->use_encore) {
    unsigned char *image =
        contiguous_frame(file, track, codec, row_pointers, width_q, height_q);
    if (!image || encore_encode(file, track, codec, s, image, width_q, height_q,
                                &coded, &size, &key)) {
      pthread_mutex_unlock(&ffmpeg_lock);
      return 1;
    }
  } else {
    AVCodecContext *context;
    AVFrame *picture;
    /* The return value is not needed, since a failure leaves the context NULL and is caught just
       below, for this frame and for later ones. */
    if (!codec->initialised[s])
      open_encoder(file, track, codec, s, width_q, height_q);
    context = codec->encoder_context[s];
    picture = codec->picture[s];
    if (!context) {
      if (codec->failure[s]) printf("%s", codec->failure[s]);
      pthread_mutex_unlock(&ffmpeg_lock);
      return 1;
    }
    if (!planar_frame(file, track, codec, row_pointers, width_q, height_q,
                      planes)) {
      pthread_mutex_unlock(&ffmpeg_lock);
      return 1;
    }
    if (!codec->packet) codec->packet = av_packet_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width_q;
    picture->height = height_q;
    /* The planes are borrowed from the caller or from temp_frame. The picture holds no buffer
       references for them, so freeing it later does not free them. */
    picture->data[0] = planes[0];
    picture->data[1] = planes[1];
    picture->data[2] = planes[2];
    picture->linesize[0] = width_q;
    picture->linesize[1] = picture->linesize[2] = width_q / 2;
    /* Leaves the choice of picture type to the encoder. The picture is reused, so this and the
       fields around it are set again for every frame. */
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    picture->key_frame = 0;
    picture->quality = codec->fix_bitrate ? 0 : context->global_quality;
    picture->pts = p;
    av_packet_unref(codec->packet);
    if (codec->packet && avcodec_send_frame(context, picture) >= 0 &&
        avcodec_receive_packet(context, codec->packet) >= 0) {
      /* These bytes belong to the packet, which is not released before the next frame, so they
         remain valid for the write after the unlock. */
      coded = codec->packet->data;
      size = codec->packet->size;
      key = !!(codec->packet->flags & AV_PKT_FLAG_KEY);
    }
    /* Only mp4v tracks keep the stream header in the sample description, and it is taken once: a
       nonzero header size ends the search. */
    if (quicktime_match_32(map->codec->fourcc, "mp4v") && desc &&
        !desc->esds.mpeg4_header_size && coded)
      take_mpeg4_header(desc, coded, size);
  }
  if (codec->max_key_interval > 0)
    codec->key_count[s] = (codec->key_count[s] + 1) % codec->max_key_interval;
  pthread_mutex_unlock(&ffmpeg_lock);

  result = quicktime_write_video_frame(file, track, coded, size);
  /* Frame 0 is entered as a key frame even if the encoder did not flag it. The position was saved
     before the write, so the entry names the frame just coded. */
  if (key || p == 0) quicktime_insert_keyframe(file, p, track);
  return result;
}

/* Supplies a generated header to an mp4v track whose coded frames yielded none. An existing header
   is never replaced, and the info string is set for every member of the family. */
static int flush(quicktime_t *file, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_stsd_table_t *desc = first_description(map->track);
  if (desc && !desc->esds.mpeg4_header_size &&
      quicktime_match_32(map->codec->fourcc, "mp4v")) {
    static const unsigned char vos[11] = {0, 0, 1,    0xb0, 0x01, 0,
                                          0, 1, 0xb5, 0x89, 0x13};
    /* Holds the 11 fixed bytes and the 21 that quicktime_mpeg4_write_vol produces at this
       resolution, 32 in total. Fields added to that function count against this size. */
    unsigned char header[64];
    int size;
    memcpy(header, vos, sizeof(vos));
    size = sizeof(vos) +
           quicktime_mpeg4_write_vol(
               header + sizeof(vos),
               quicktime_quantize16(quicktime_video_width(file, track)),
               quicktime_quantize16(quicktime_video_height(file, track)), 60000,
               quicktime_frame_rate(file, track));
    quicktime_set_mpeg4_header(desc, header, size);
  }
  quicktime_set_info(file, "QuickTime 6.0 or greater");
  return 0;
}

/* Releases streams that were started, then what they share. Clearing priv at the end makes a
   second call return at the NULL check. */
static int delete_codec(quicktime_video_map_t *vtrack) {
  quicktime_mpeg4_codec_t *codec = vtrack->codec->priv;
  int s;
  if (!codec) return 0;
  for (s = 0; s < 2; s++) {
    /* A stream that never coded a frame has no encoder, context or picture to release. */
    if (!codec->initialised[s]) continue;
    pthread_mutex_lock(&ffmpeg_lock);
    if (codec->use_encore)
      encore(codec->encore_handle[s], ENCORE_DESTROY, NULL, NULL);
    /* On a built-in encoder track, or after a failed open, the context is already NULL and this
       does nothing. */
    avcodec_free_context(&codec->encoder_context[s]);
    pthread_mutex_unlock(&ffmpeg_lock);
    av_frame_free(&codec->picture[s]);
  }
  av_packet_free(&codec->packet);
  free(codec->encore_buffer);
  free(codec->temp_frame);
  quicktime_delete_ffmpeg(codec->bridge);
  free(codec);
  vtrack->codec->priv = NULL;
  return 0;
}

/* ----- the family ----- */

static void *init_member(quicktime_video_map_t *vtrack, const char *fourcc,
                         const char *title, const char *desc, int codec_id,
                         int use_encore, int fields) {
  quicktime_vcodec_setup_t setup = {.fourcc = fourcc,
                                    .title = title,
                                    .desc = desc,
                                    .delete_vcodec = delete_codec,
                                    .decode_video = decode,
                                    .encode_video = encode,
                                    .reads_colormodel = reads_colormodel,
                                    .writes_colormodel = writes_colormodel,
                                    .set_parameter = set_parameter,
                                    .flush = flush};
  /* Zeroed memory is relied on: NULL pointers and clear initialised flags mean that nothing has
     been created yet. */
  quicktime_mpeg4_codec_t *codec = calloc(1, sizeof(*codec));
  if (!codec) return NULL;
  codec->codec_id = codec_id;
  codec->use_encore = use_encore;
  codec->fields = fields;
  codec->bitrate = 1000000;
  codec->rc_period = 50;
  codec->rc_reaction_ratio = 45;
  codec->rc_reaction_period = 10;
  codec->max_key_interval = 45;
  codec->max_quantizer = 31;
  codec->min_quantizer = 1;
  codec->quantizer = 10;
  codec->quality = 5;
  /* Bit rate control is the default, so the quantizer of 10 set above takes effect only once
     fix_bitrate is turned off. */
  codec->fix_bitrate = 1;
  codec->bitrate_tolerance = 1000000;
  return quicktime_video_setup(vtrack, &setup, codec);
}

/* The one member that sets use_encore, so its frames go through contiguous_frame and
   encore_encode. Decoding still uses the bridge. */
void *quicktime_init_codec_divx(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "DIVX", "MPEG-4", "Generic MPEG Four",
                     AV_CODEC_ID_MPEG4, 1, 1);
}

/* The one member with two fields. The bridge receives the same count, so that decoding can follow
   the alternation used by encode. */
void *quicktime_init_codec_kt60(quicktime_video_map_t *vtrack) {
  return init_member(
      vtrack, "KT60", "Dual MPEG-4",
      "MPEG 4 with alternating streams every other frame.  (Not standardized)",
      AV_CODEC_ID_MPEG4, 0, 2);
}

/* Shares its format code and coder with quicktime_init_codec_dx50; just the title and description
   differ. */
void *quicktime_init_codec_div5(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "DX50", "DIVX", "MPEG-4 Version 5",
                     AV_CODEC_ID_MPEG4, 0, 1);
}

void *quicktime_init_codec_div3(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "DIV3", "DIVX", "MS-MPEG-4 Version 3",
                     AV_CODEC_ID_MSMPEG4V3, 0, 1);
}

void *quicktime_init_codec_div3lower(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "div3", "DIVX", "MS-MPEG-4 Version 3",
                     AV_CODEC_ID_MSMPEG4V3, 0, 1);
}

void *quicktime_init_codec_mp4v(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "mp4v", "MPEG4", "Generic MPEG Four",
                     AV_CODEC_ID_MPEG4, 0, 1);
}

void *quicktime_init_codec_xvid(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "XVID", "XVID", "FFmpeg MPEG-4", AV_CODEC_ID_MPEG4,
                     0, 1);
}

void *quicktime_init_codec_svq1(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "SVQ1", "Sorenson Version 1",
                     "From the chearch of codecs of yesterday's sights",
                     AV_CODEC_ID_SVQ1, 0, 1);
}

/* libavcodec can decode this format but has no encoder for it, so every frame given to encode
   fails with the message stored by open_encoder. */
void *quicktime_init_codec_svq3(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "SVQ3", "Sorenson Version 3",
                     "From the chearch of codecs of yesterday's sights",
                     AV_CODEC_ID_SVQ3, 0, 1);
}

/* libavcodec's encoder for this id accepts only the standard H.263 picture sizes, such as 176 x
   144 and 352 x 288. With other sizes avcodec_open2 fails and so does every frame of the stream. */
void *quicktime_init_codec_h263(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "h263", "H.263", "H.263", AV_CODEC_ID_H263, 0, 1);
}

void *quicktime_init_codec_div3v2(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "MP42", "MP42", "MS-MPEG-4 Version 2",
                     AV_CODEC_ID_MSMPEG4V2, 0, 1);
}

void *quicktime_init_codec_dx50(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "DX50", "MPEG-4", "FFMPEG (mpeg4)",
                     AV_CODEC_ID_MPEG4, 0, 1);
}

void *quicktime_init_codec_mpg4(quicktime_video_map_t *vtrack) {
  return init_member(vtrack, "MPG4", "MPEG-4", "FFMPEG (msmpeg4)",
                     AV_CODEC_ID_MSMPEG4V1, 0, 1);
}
