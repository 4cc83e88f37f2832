/* QDesign Music 2 and Windows Media Audio decoders over libavcodec. Each
 * keeps a buffer of recent decoded 16-bit frames, so that the channels of
 * one span come from one decoding pass, and re-seeks to the chunk holding
 * a request outside it. Neither encodes. */
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "movcore/codecsetup.h"

/* Opens a libavcodec decoder on the first decode call, feeds it the track's chunks in order and
   answers each request from frames kept in memory. Both codecs share open_decoder, close_decoder
   and decode_packet, but WMA keeps a linear buffer trimmed at the front, while QDM2 fills a ring
   by way of a scratch buffer. A request inside or right behind the held span only decodes forward;
   one elsewhere flushes the decoder and restarts at a chunk boundary. Positions are absolute frame
   numbers in the track, and the state lives in the codec's priv until the delete callback frees
   it. */
#define WINDOW 0x100000
#define QDM2_RING 0x100000

/* Opening and closing libavcodec contexts from several threads at once
 * is kept apart. */
static pthread_mutex_t codec_lock = PTHREAD_MUTEX_INITIALIZER;

/* ----- shared ----- */

/* Opens the decoder CODEC_ID for the track; EXTRA, when given, becomes its
 * set-up data. Returns NULL after printing WHAT failed. */
static AVCodecContext *open_decoder(quicktime_t *file,
                                    quicktime_audio_map_t *atrack,
                                    enum AVCodecID codec_id,
                                    const char *no_decoder, const char *no_open,
                                    int threads) {
  quicktime_stsd_table_t *desc = &atrack->track->mdia.minf.stbl.stsd.table[0];
  const AVCodec *codec;
  AVCodecContext *context;

  /* Each return below has to unlock first, or the next open or close in any thread would block for
     good. */
  pthread_mutex_lock(&codec_lock);
  codec = avcodec_find_decoder(codec_id);
  if (!codec) {
    printf("%s", no_decoder);
    pthread_mutex_unlock(&codec_lock);
    return NULL;
  }
  context = avcodec_alloc_context3(codec);
  if (!context) {
    pthread_mutex_unlock(&codec_lock);
    return NULL;
  }
  /* These go in before avcodec_open2, because a decoder reads rate, layout and block_align while
     it opens. */
  context->sample_rate = (int)desc->sample_rate;
  av_channel_layout_default(&context->ch_layout, atrack->channels);
  context->block_align = desc->block_align;
  /* The context frees extradata itself, so the buffer must come from the av_malloc family.
     Decoders may read past the end of the data, hence the zeroed padding, which extradata_size
     leaves out. */
  if (desc->frma.data && desc->frma.data_size > 0) {
    context->extradata =
        av_mallocz(desc->frma.data_size + AV_INPUT_BUFFER_PADDING_SIZE);
    if (context->extradata) {
      memcpy(context->extradata, desc->frma.data, desc->frma.data_size);
      context->extradata_size = desc->frma.data_size;
    }
  }
  if (threads > 1) context->thread_count = threads;
  if (avcodec_open2(context, codec, NULL) < 0) {
    printf("%s", no_open);
    avcodec_free_context(&context);
    pthread_mutex_unlock(&codec_lock);
    return NULL;
  }
  pthread_mutex_unlock(&codec_lock);
  return context;
}

/* Takes the address of the pointer so that avcodec_free_context can set it to NULL; a second close
   then returns at once. */
static void close_decoder(AVCodecContext **context) {
  if (!*context) return;
  pthread_mutex_lock(&codec_lock);
  avcodec_free_context(context);
  pthread_mutex_unlock(&codec_lock);
}

/* Full scale is 32768: 0.5 gives 16384 and -1.0 gives -32768, but 1.0 gives 32768, which does not
   fit and is held at 32767. The clamp comes before the cast, which would otherwise turn loud peaks
   into the opposite sign. */
static int16_t to_int16(float value) {
  long scaled = lrintf(value * 32768);
  return scaled > 32767 ? 32767 : scaled < -32768 ? -32768 : (int16_t)scaled;
}

/* Hands PACKET (BYTES bytes) to the decoder and appends every frame it
 * gives to OUT as interleaved 16-bit values, CHANNELS wide, at most ROOM
 * frames. Returns the frames appended, or -1 when the decoder refused the
 * packet. */
static int decode_packet(AVCodecContext *context, AVPacket *packet,
                         AVFrame *frame, const unsigned char *bytes, int size,
                         int16_t *out, int channels, int room) {
  int total = 0, result;
  packet->data = (uint8_t *)bytes;
  packet->size = size;
  /* No bytes: the end of the track, where the decoder gives out what it
   * still holds. */
  if (avcodec_send_packet(context, bytes ? packet : NULL) < 0) return -1;
  /* One packet may give no frame or several, so this runs until the decoder wants more input or
     reports the end. It goes on even when OUT is full: n is then 0 and the frame is dropped, which
     leaves the decoder ready for the next packet. */
  while ((result = avcodec_receive_frame(context, frame)) == 0) {
    int have = frame->ch_layout.nb_channels, n = frame->nb_samples, i, j;
    int planar = av_sample_fmt_is_planar(frame->format);
    if (n > room - total) n = room - total;
    for (i = 0; i < n; i++)
      for (j = 0; j < channels; j++) {
        /* The decoded channel count can differ from the track's. A missing channel repeats the
           last decoded one: with one decoded and two wanted, both use c = 0. */
        int c = j < have ? j : have - 1;
        float value;
        switch (frame->format) {
          case AV_SAMPLE_FMT_S16:
          case AV_SAMPLE_FMT_S16P:
            out[(total + i) * channels + j] =
                planar ? ((int16_t *)frame->extended_data[c])[i]
                       : ((int16_t *)frame->data[0])[i * have + c];
            /* The value is already 16-bit, so this goes to the next channel past the float
               conversion below the switch. */
            continue;
          case AV_SAMPLE_FMT_FLT:
          case AV_SAMPLE_FMT_FLTP:
            value = planar ? ((float *)frame->extended_data[c])[i]
                           : ((float *)frame->data[0])[i * have + c];
            break;
          default:
            /* Any other sample format becomes silence of the same length, so later frames keep
               their place in time. */
            value = 0;
        }
        out[(total + i) * channels + j] = to_int16(value);
      }
    total += n;
    av_frame_unref(frame);
  }
  return total;
}

/* ----- WMA ----- */

typedef struct {
  /* Interleaved frames: frame f of the track starts at value (f - output_start) * channels. */
  int16_t *output;
  int64_t output_start;
  /* Counted in frames, as is output_allocated, not in bytes or single values. */
  int output_size;
  int output_allocated;
  unsigned char *chunk_buffer;
  int chunk_allocated;
  /* The chunk to decode next, counted from 1. */
  int64_t current_chunk;
  int codec_id;
  AVCodecContext *context;
  AVPacket *packet;
  AVFrame *frame;
  /* Zero until the first seek. Without it a first request at frame 0 would seem to follow on from
     the empty buffer, and current_chunk would still be 0. */
  int positioned;
  /* The decoder was told the track ended; a re-seek opens it again. */
  int drained;
} quicktime_wma_codec_t;

static int wma_delete(quicktime_audio_map_t *atrack) {
  quicktime_wma_codec_t *codec = atrack->codec->priv;
  close_decoder(&codec->context);
  av_packet_free(&codec->packet);
  av_frame_free(&codec->frame);
  free(codec->output);
  free(codec->chunk_buffer);
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* Runs at the first decode, since it needs the file, which codec set-up is not given. A non-NULL
   context marks the codec as ready, so a failed allocation closes the context again. */
static int wma_init(quicktime_t *file, quicktime_audio_map_t *atrack,
                    quicktime_wma_codec_t *codec) {
  codec->context =
      open_decoder(file, atrack, codec->codec_id,
                   "init_decode: avcodec_find_decoder returned NULL.\n",
                   "init_decode: avcodec_open failed.\n", 1);
  if (!codec->context) return 1;
  codec->packet = av_packet_alloc();
  codec->frame = av_frame_alloc();
  codec->output = calloc((size_t)WINDOW * atrack->channels, sizeof(int16_t));
  if (!codec->packet || !codec->frame || !codec->output) {
    close_decoder(&codec->context);
    return 1;
  }
  codec->output_allocated = WINDOW;
  return 0;
}

/* Decodes the current chunk behind the held frames; 1 when it cannot be
 * read. */
static int wma_decode_chunk(quicktime_t *file, quicktime_audio_map_t *atrack,
                            quicktime_wma_codec_t *codec, int *empty) {
  quicktime_trak_t *trak = atrack->track;
  int channels = atrack->channels, got;
  int64_t offset = 0;
  int bytes;

  /* Past the last chunk the frames still inside the decoder are appended once. The result is 1
     even then, which ends the caller's loop, and drained keeps later calls from sending a second
     end packet. */
  if (codec->current_chunk > trak->mdia.minf.stbl.stco.total_entries) {
    if (!codec->drained) {
      codec->drained = 1;
      pthread_mutex_lock(&codec_lock);
      got =
          decode_packet(codec->context, codec->packet, codec->frame, NULL, 0,
                        codec->output + (size_t)codec->output_size * channels,
                        channels, codec->output_allocated - codec->output_size);
      pthread_mutex_unlock(&codec_lock);
      if (got > 0) codec->output_size += got;
    }
    return 1;
  }
  bytes = quicktime_chunk_bytes(file, &offset, (int)codec->current_chunk, trak);
  /* A chunk that is empty or larger than 16 MiB stops the decoding. current_chunk has not moved,
     so a later request tries the same chunk again. */
  if (bytes <= 0 || bytes > (1 << 24)) return 1;
  if (bytes > codec->chunk_allocated) {
    free(codec->chunk_buffer);
    codec->chunk_buffer =
        calloc(1, (size_t)bytes + AV_INPUT_BUFFER_PADDING_SIZE);
    codec->chunk_allocated = codec->chunk_buffer ? bytes : 0;
    if (!codec->chunk_buffer) return 1;
  }
  /* Makes room for at least 32768 more frames, because decode_packet cuts what does not fit. With
     1048576 allocated and 1020000 held only 28576 are left, so the buffer grows to 1052768. */
  if (codec->output_allocated - codec->output_size < 32768) {
    int frames = codec->output_size + 32768;
    int16_t *grown = calloc((size_t)frames * channels, sizeof(int16_t));
    if (!grown) return 1;
    memcpy(grown, codec->output,
           (size_t)codec->output_size * channels * sizeof(int16_t));
    free(codec->output);
    codec->output = grown;
    codec->output_allocated = frames;
  }
  quicktime_set_position(file, offset);
  if (!quicktime_read_data(file, (char *)codec->chunk_buffer, bytes)) return 1;
  pthread_mutex_lock(&codec_lock);
  got = decode_packet(codec->context, codec->packet, codec->frame,
                      codec->chunk_buffer, bytes,
                      codec->output + (size_t)codec->output_size * channels,
                      channels, codec->output_allocated - codec->output_size);
  pthread_mutex_unlock(&codec_lock);
  if (got > 0) {
    codec->output_size += got;
    *empty = 0;
  } else {
    (*empty)++;
  }
  /* A chunk that was refused or gave no frames is used up as well, so decoding goes on with the
     next one; empty counts how many of them came in a row. */
  codec->current_chunk++;
  return 0;
}

/* Fills one channel from current_position, which is read but not moved here. The order is: seek if
   needed, decode until the span is covered, copy, then trim. */
static int wma_decode(quicktime_t *file, int16_t *output_i, float *output_f,
                      long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_wma_codec_t *codec = atrack->codec->priv;
  int64_t p = atrack->current_position, from;
  int channels = atrack->channels, empty = 0;
  long written = 0;

  if (samples <= 0) return 0;
  /* Cleared first, so that whatever the copy loop does not reach is silence; the call still
     returns 0. */
  if (output_i) memset(output_i, 0, samples * sizeof(int16_t));
  if (output_f) memset(output_f, 0, samples * sizeof(float));
  if (samples > WINDOW)
    printf("decode: can't read more than %d samples at a time.\n", WINDOW);
  if (!codec->context && wma_init(file, atrack, codec)) return 1;
  if (channel < 0 || channel >= channels) return 0;

  /* A request exactly at the end of the held frames is no seek. With 5000 frames held from 0, p =
     5000 decodes on, while p = 5001 starts again at its chunk. */
  if (!codec->positioned || p < codec->output_start ||
      p > codec->output_start + codec->output_size) {
    int64_t chunk_sample = 0, chunk = 1;
    quicktime_chunk_of_sample(&chunk_sample, &chunk, atrack->track,
                              p < 0 ? 0 : p);
    codec->current_chunk = chunk < 1 ? 1 : chunk;
    /* Decoding can only start at a chunk, so the buffer begins at the chunk's first frame and the
       copy loop skips the frames before p. */
    codec->output_start = chunk_sample;
    codec->output_size = 0;
    codec->positioned = 1;
    codec->drained = 0;
    /* Drops what the decoder carries over from the old position and ends its end-of-stream state
       after a drain, so that it takes packets again. */
    avcodec_flush_buffers(codec->context);
  }

  while (codec->output_start + codec->output_size < p + samples && empty < 256)
    if (wma_decode_chunk(file, atrack, codec, &empty)) break;

  /* A negative p leaves from below 0, so nothing is copied and the request stays silent. */
  for (from = p - codec->output_start;
       from >= 0 && from < codec->output_size && written < samples;
       from++, written++) {
    int16_t value = codec->output[from * channels + channel];
    if (output_i)
      output_i[written] = value;
    else if (output_f)
      output_f[written] = value / 32767.0f;
  }

  /* Trimming waits until the copy is done, as the oldest frames may be the ones just asked for.
     With 1050000 frames held, 1424 are dropped and output_start rises by 1424, so it still names
     the first frame held. */
  if (codec->output_size > WINDOW) {
    int drop = codec->output_size - WINDOW;
    memmove(codec->output, codec->output + (size_t)drop * channels,
            (size_t)WINDOW * channels * sizeof(int16_t));
    codec->output_start += drop;
    codec->output_size = WINDOW;
  }
  return 0;
}

static void *init_wma(quicktime_audio_map_t *atrack, const char *title,
                      int wav_id, int codec_id) {
  /* Decoding only: encoding and flushing keep the record's defaults. */
  quicktime_acodec_setup_t setup = {.fourcc = "WMA ",
                                    .title = title,
                                    .wav_id = wav_id,
                                    .delete_acodec = wma_delete,
                                    .decode_audio = wma_decode};
  quicktime_wma_codec_t *codec = calloc(1, sizeof(*codec));
  quicktime_audio_setup(atrack, &setup, codec);
  codec->codec_id = codec_id;
  return codec;
}

/* Both versions run the same code; the id chosen here is kept in codec_id and decides which
   decoder wma_init opens. */
void *quicktime_init_codec_wmav1(quicktime_audio_map_t *atrack) {
  return init_wma(atrack, "Win Media Audio 1", 352, AV_CODEC_ID_WMAV1);
}

void *quicktime_init_codec_wmav2(quicktime_audio_map_t *atrack) {
  return init_wma(atrack, "Win Media Audio 2", 353, AV_CODEC_ID_WMAV2);
}

/* ----- QDM2 ----- */

typedef struct {
  int initialized;
  AVCodecContext *context;
  AVPacket *packet;
  AVFrame *frame;
  /* Interleaved, ring_size frames long. The slot at write takes the frame with track position
     output_end, so an older frame q lies output_end - q slots behind it. */
  int16_t *ring;
  int ring_size;
  int64_t output_end;
  int output_size;
  int write;
  unsigned char *compressed;
  int compressed_size;
  int compressed_allocated;
  /* Holds QDM2_RING single values, not frames, so the room given to decode_packet is divided by
     the channels: 524288 frames for two. */
  int16_t *scratch;
  int64_t current_chunk;
  int drained;
} quicktime_qdm2_codec_t;

/* Only grows. On failure the old buffer and size stay valid and nothing is returned, so a caller
   has to compare compressed_allocated before it writes. */
static void allocate_compressed(quicktime_qdm2_codec_t *codec, int bytes) {
  unsigned char *grown;
  if (codec->compressed_allocated >= bytes) return;
  grown = realloc(codec->compressed, (size_t)bytes);
  if (!grown) return;
  codec->compressed = grown;
  codec->compressed_allocated = bytes;
}

static int qdm2_delete(quicktime_audio_map_t *atrack) {
  quicktime_qdm2_codec_t *codec = atrack->codec->priv;
  close_decoder(&codec->context);
  av_packet_free(&codec->packet);
  av_frame_free(&codec->frame);
  free(codec->ring);
  free(codec->compressed);
  free(codec->scratch);
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* Moves FRAMES decoded frames from the scratch buffer into the ring. */
static void qdm2_store(quicktime_qdm2_codec_t *codec, int channels,
                       int frames) {
  int i;
  /* Goes frame by frame because a run may cross the end of the ring. The -1 of a refused packet
     copies nothing and leaves the positions alone. */
  for (i = 0; i < frames; i++) {
    memcpy(codec->ring + (size_t)codec->write * channels,
           codec->scratch + (size_t)i * channels, channels * sizeof(int16_t));
    if (++codec->write >= codec->ring_size) codec->write = 0;
  }
  if (frames <= 0) return;
  codec->output_end += frames;
  codec->output_size += frames;
  if (codec->output_size > codec->ring_size)
    codec->output_size = codec->ring_size;
}

/* Collects the packets of the current chunk (a 0x82 byte, a big-endian
 * 16-bit length, then the packet) and decodes them into the ring. */
static void qdm2_decode_chunk(quicktime_t *file, quicktime_audio_map_t *atrack,
                              quicktime_qdm2_codec_t *codec) {
  quicktime_trak_t *trak = atrack->track;
  int64_t chunks = trak->mdia.minf.stbl.stco.total_entries;
  int64_t offset = quicktime_chunk_to_offset(file, trak, codec->current_chunk);
  /* The last chunk has no successor, so next equals offset and the position test is off; the loop
     then ends at a failed read or a byte other than 0x82. */
  int64_t next =
      codec->current_chunk < chunks
          ? quicktime_chunk_to_offset(file, trak, codec->current_chunk + 1)
          : offset;
  int channels = atrack->channels, got;

  quicktime_set_position(file, offset);
  codec->compressed_size = 0;
  allocate_compressed(codec, 3);
  for (;;) {
    unsigned char *at;
    int length;
    if (next > offset && quicktime_position(file) >= next) break;
    allocate_compressed(codec, codec->compressed_size + 3);
    if (codec->compressed_allocated < codec->compressed_size + 3) break;
    at = codec->compressed + codec->compressed_size;
    if (!quicktime_read_data(file, (char *)at, 3) || at[0] != 0x82) break;
    /* The bytes 82 01 72 give 256 + 114 = 370. The three header bytes stay in front of the packet
       in the data the decoder gets. */
    length = at[1] << 8 | at[2];
    /* Room for the header, the packet and 1024 spare bytes that serve as input padding. The buffer
       may move, so at is worked out again below. */
    allocate_compressed(codec, codec->compressed_size + length + 1027);
    if (codec->compressed_allocated < codec->compressed_size + length + 1027)
      break;
    at = codec->compressed + codec->compressed_size;
    if (!quicktime_read_data(file, (char *)at + 3, length)) break;
    /* Counted only once it is whole; a packet cut short is left out and wiped by the memset below. */
    codec->compressed_size += length + 3;
  }
  if (codec->compressed_size > 0) {
    memset(codec->compressed + codec->compressed_size, 0,
           codec->compressed_allocated - codec->compressed_size);
    got = decode_packet(codec->context, codec->packet, codec->frame,
                        codec->compressed, codec->compressed_size,
                        codec->scratch, channels, QDM2_RING / channels);
    qdm2_store(codec, channels, got);
  }
  codec->compressed_size = 0;
  /* Moves on even if nothing was decoded, which is what makes the loop in qdm2_decode end. */
  codec->current_chunk++;
}

static int qdm2_decode(quicktime_t *file, int16_t *output_i, float *output_f,
                       long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_qdm2_codec_t *codec = atrack->codec->priv;
  quicktime_trak_t *trak = atrack->track;
  int64_t p = atrack->current_position, index;
  int channels = atrack->channels, i, first = 0;

  if (!codec->initialized) {
    codec->context =
        open_decoder(file, atrack, AV_CODEC_ID_QDM2,
                     "qdm2: decode: no ffmpeg decoder found.\n",
                     "qdm2: decode: avcodec_open failed.\n", file->cpus);
    if (!codec->context) return 1;
    codec->packet = av_packet_alloc();
    codec->frame = av_frame_alloc();
    codec->ring = calloc((size_t)QDM2_RING * channels, sizeof(int16_t));
    codec->scratch = calloc(QDM2_RING, sizeof(int16_t));
    if (!codec->packet || !codec->frame || !codec->ring || !codec->scratch) {
      close_decoder(&codec->context);
      return 1;
    }
    codec->ring_size = QDM2_RING;
    codec->initialized = 1;
    /* The zeroed state looks like an empty span ending at frame 0, so a first request at 0 would
       pass the range test below. This forces the seek that sets current_chunk. */
    first = 1;
  }
  if (samples > QDM2_RING) {
    printf("qdm2: decode: can't decode more than %p samples at a time.\n",
           (void *)(intptr_t)QDM2_RING);
    return 1;
  }
  if (samples <= 0 || channel < 0 || channel >= channels) return 0;

  if (first || p < codec->output_end - codec->output_size ||
      p > codec->output_end) {
    int64_t chunk_sample = 0, chunk = 1;
    quicktime_chunk_of_sample(&chunk_sample, &chunk, trak, p < 0 ? 0 : p);
    codec->current_chunk = chunk < 1 ? 1 : chunk;
    codec->output_end = chunk_sample;
    codec->output_size = 0;
    codec->write = 0;
    codec->drained = 0;
    avcodec_flush_buffers(codec->context);
  }
  while (codec->output_end < p + samples &&
         codec->current_chunk <= trak->mdia.minf.stbl.stco.total_entries)
    qdm2_decode_chunk(file, atrack, codec);
  /* The chunks are used up and the span is still short, so the frames held back in the decoder are
     fetched, once until the next seek. */
  if (codec->output_end < p + samples && !codec->drained) {
    codec->drained = 1;
    qdm2_store(
        codec, channels,
        decode_packet(codec->context, codec->packet, codec->frame, NULL, 0,
                      codec->scratch, channels, QDM2_RING / channels));
  }

  /* Values the track could not give are silence. */
  if (output_i) memset(output_i, 0, samples * sizeof(int16_t));
  if (output_f) memset(output_f, 0, samples * sizeof(float));
  /* The slot of frame p. With write = 100, output_end = 5000 and p = 4800 it is -100, which wraps
     to 1048476. */
  index = codec->write + p - codec->output_end;
  while (index < 0) index += codec->ring_size;
  for (i = 0; i < samples && p + i < codec->output_end; i++) {
    int16_t value = codec->ring[index * channels + channel];
    /* Frames already overwritten in the ring stay silent, but index steps on, so the ones after
       them keep their place. */
    if (p + i >= codec->output_end - codec->output_size) {
      if (output_i)
        output_i[i] = value;
      else if (output_f)
        output_f[i] = value / 32768.0f;
    }
    if (++index >= codec->ring_size) index = 0;
  }
  return 0;
}

void *quicktime_init_codec_qdm2(quicktime_audio_map_t *atrack) {
  /* Encoding and flushing keep the record's defaults: a movie written
   * with a QDM2 track is told the codec cannot encode. */
  static const quicktime_acodec_setup_t setup = {.fourcc = "QDM2",
                                                 .title = "QDesign Music 2",
                                                 .delete_acodec = qdm2_delete,
                                                 .decode_audio = qdm2_decode};
  return quicktime_audio_setup(atrack, &setup,
                               calloc(1, sizeof(quicktime_qdm2_codec_t)));
}
