/* Audio decoder object of an audio track: finds the frames of the track's
 * elementary stream, hands them to the decoder of its format and keeps the
 * decoded samples, one float buffer per channel, for the reads and rereads
 * of the caller. */
#include "mpegstream/pgstaudio.h"

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

/* Serialises all AC-3 reading and decoding of the process. */
static pthread_mutex_t ac3_lock = PTHREAD_MUTEX_INITIALIZER;

/* Consecutive frames without samples after which decoding gives up. */
#define EMPTY_FRAMES_MAX 256
/* Frames decoded after a seek through the table of contents while waiting
 * for one with a time stamp. */
#define ANCHOR_FRAMES_MAX 64
/* Streaming mode decodes only with this many bytes waiting. */
#define STREAMING_MIN_BYTES 4096

static int streaming(const pgstaudio_t *a) { return !a->file->seekable; }

/* The track's data is used up: the demultiplexer is at its end and its
 * buffered payload delivered. */
static int track_eof(const pgstaudio_t *a) {
  pgst_demuxer_t *d = a->track->demuxer;
  return d->data_position >= d->data_size && pgstdemux_eof(d);
}

static int read_byte(pgstaudio_t *a, unsigned char *out) {
  pgst_demuxer_t *d = a->track->demuxer;
  if (streaming(a) && d->data_position >= d->data_size) return 1;
  if (d->data_position < d->data_size && d->data_position >= 0) {
    *out = d->data_buffer[d->data_position++];
    return 0;
  }
  return pgstdemux_read_data(d, out, 1);
}

static int read_bytes(pgstaudio_t *a, unsigned char *out, int n) {
  pgst_demuxer_t *d = a->track->demuxer;
  if (n <= 0) return 0;
  if (streaming(a) && d->data_size - d->data_position < n) return 1;
  return pgstdemux_read_data(d, out, n);
}

int calculate_format(pgst_t *file, pgst_atrack_t *track) {
  if (track->format != PGST_AUDIO_UNKNOWN) return 0;
  unsigned char header[8];
  pgstaudio_t *a = track->audio;
  if (a ? read_bytes(a, header, 8)
        : pgstdemux_read_data(track->demuxer, header, 8))
    return 1;
  track->format = pgst_ac3_check(header) ? PGST_AUDIO_MPEG : PGST_AUDIO_AC3;
  if (a) {
    memcpy(a->buffer + 1, header, 8);
    a->buffer_fill = 9;
  }
  return 0;
}

static int create_decoder(pgstaudio_t *a) {
  switch (a->track->format) {
    case PGST_AUDIO_AC3:
      if (!a->ac3) a->ac3 = pgst_new_ac3();
      return a->ac3 == NULL;
    case PGST_AUDIO_PCM:
      if (!a->pcm) a->pcm = pgst_new_pcm();
      return a->pcm == NULL;
    case PGST_AUDIO_MPEG:
      if (!a->layer) a->layer = pgst_new_layer();
      return a->layer == NULL;
    default:
      return 0;
  }
}

static void rewind_track(pgstaudio_t *a) {
  pgst_atrack_t *t = a->track;
  int64_t byte = t->sample_offsets && t->total_sample_offsets > 0
                     ? t->sample_offsets[0]
                     : 0;
  pgstdemux_seek_byte(t->demuxer, byte);
  a->buffer_fill = 0;
  if (a->pcm) pgst_pcm_reset(a->pcm);
}

/* Offers the window of the format at every byte position until its parser
 * accepts one. Slot 0 of the buffer is dropped before every test. Returns 0
 * when a header was accepted. */
static int search_header(pgstaudio_t *a) {
  pgst_atrack_t *t = a->track;
  int format = t->format, window;
  switch (format) {
    case PGST_AUDIO_MPEG:
      window = 4;
      /* a layer I stream yields nothing after its first header */
      if (a->buffer_fill && a->layer->layer == 1) return 1;
      break;
    case PGST_AUDIO_AC3:
      window = 8;
      break;
    case PGST_AUDIO_PCM:
      window = PGST_LPCM_HEADER;
      break;
    default:
      return 1;
  }
  for (int steps = 0; steps < 65536; steps++) {
    if (a->buffer_fill > 0) {
      memmove(a->buffer, a->buffer + 1, (size_t)(a->buffer_fill - 1));
      a->buffer_fill--;
    }
    while (a->buffer_fill < window) {
      if (read_byte(a, a->buffer + a->buffer_fill)) return 1;
      a->buffer_fill++;
    }
    /* A header starts on a sync byte (or, in MPEG, a tag on its first
     * letter): other windows are passed over without asking the parser. */
    if ((format == PGST_AUDIO_MPEG && !a->layer->id3_state &&
         a->buffer[0] != 0xFF && a->buffer[0] != 0x49) ||
        (format == PGST_AUDIO_AC3 && a->buffer[0] != 0x0B))
      continue;
    int size = 0;
    switch (format) {
      case PGST_AUDIO_MPEG:
        size = pgst_layer_header(a->layer, a->buffer);
        /* tags of any length are skipped */
        if (!size && a->layer->id3_state) steps = 0;
        break;
      case PGST_AUDIO_AC3:
        size = pgst_ac3_header(a->ac3, a->buffer);
        break;
      default:
        size = pgst_pcm_header(a->pcm, a->buffer);
        break;
    }
    if (size > 0) return 0;
  }
  return 1;
}

/* The header search with the track's parameters taken from the header. */
static int read_header(pgstaudio_t *a) {
  pgst_atrack_t *t = a->track;
  int result = search_header(a);
  if (t->format == PGST_AUDIO_AC3) {
    if (!result) {
      int ch = pgst_ac3_channels(a->ac3);
      if (ch > t->channels) t->channels = ch;
      t->sample_rate = pgst_ac3_samplerate(a->ac3);
      a->framesize = pgst_ac3_framesize(a->ac3);
    }
    if (t->sample_rate <= 0) t->sample_rate = 48000;
    return result;
  }
  if (result) return result;
  if (t->format == PGST_AUDIO_MPEG) {
    if (a->layer->channels > t->channels) t->channels = a->layer->channels;
    t->sample_rate = a->layer->samplerate;
    a->framesize = a->layer->framesize;
  } else if (t->format == PGST_AUDIO_PCM) {
    if (a->pcm->channels > t->channels) t->channels = a->pcm->channels;
    t->sample_rate = a->pcm->samplerate;
    a->framesize = a->pcm->framesize;
  }
  return 0;
}

/* Makes the channel array hold CHANNELS buffers of at least CAPACITY
 * samples, keeping the samples buffered. Returns 1 when memory runs out. */
static int ensure_buffers(pgstaudio_t *a, int channels, int capacity) {
  if (a->output && channels <= a->output_channels &&
      capacity <= a->output_allocated)
    return 0;
  int have = a->output ? a->output_channels : 0;
  int n = channels > have ? channels : have;
  /* A buffer that grows takes half as much again as it had, so reads that
   * go on a block at a time make it over again only now and then rather
   * than at every read. */
  int cap = a->output_allocated;
  if (capacity > cap) {
    int64_t more = (int64_t)cap + cap / 2;
    cap = more > capacity && more <= INT32_MAX / 2 ? (int)more : capacity;
  }
  float **out = (float **)calloc((size_t)n, sizeof(float *));
  if (!out) return 1;
  for (int c = 0; c < n; c++) {
    out[c] = (float *)calloc((size_t)cap, sizeof(float));
    if (!out[c]) {
      for (int k = 0; k < c; k++) free(out[k]);
      free(out);
      return 1;
    }
    if (c < have && a->output_size > 0)
      memcpy(out[c], a->output[c], sizeof(float) * (size_t)a->output_size);
  }
  for (int c = 0; c < have; c++) free(a->output[c]);
  free(a->output);
  a->output = out;
  a->output_channels = n;
  a->output_allocated = cap;
  return 0;
}

static void note_frame(pgstaudio_t *a, int64_t sample, int64_t byte) {
  if (a->total_frames >= a->frames_allocated) {
    int n = a->frames_allocated ? 2 * a->frames_allocated : 64;
    int64_t *s =
        (int64_t *)realloc(a->frame_samples, sizeof(int64_t) * (size_t)n);
    if (!s) return;
    a->frame_samples = s;
    int64_t *b =
        (int64_t *)realloc(a->frame_bytes, sizeof(int64_t) * (size_t)n);
    if (!b) return;
    a->frame_bytes = b;
    a->frames_allocated = n;
  }
  a->frame_samples[a->total_frames] = sample;
  a->frame_bytes[a->total_frames] = byte;
  a->total_frames++;
}

int64_t pgstaudio_frame_byte(pgstaudio_t *a, int64_t sample, int64_t fallback) {
  int found = -1;
  for (int i = 0; i < a->total_frames && a->frame_samples[i] <= sample; i++)
    found = i;
  if (found < 0) return fallback;
  int64_t byte = a->frame_bytes[found];
  memmove(a->frame_samples, a->frame_samples + found,
          sizeof(int64_t) * (size_t)(a->total_frames - found));
  memmove(a->frame_bytes, a->frame_bytes + found,
          sizeof(int64_t) * (size_t)(a->total_frames - found));
  a->total_frames -= found;
  return byte;
}

/* The time stamp of the frame whose header was just read: that of its
 * packet when the frame is the first to begin there, else -1. */
static double header_pts(pgstaudio_t *a) {
  pgst_demuxer_t *d = a->track->demuxer;
  /* the header's window is the frame's first bytes */
  if (d->data_position - a->buffer_fill < 0) return -1; /* begun before */
  int first = d->units != a->header_unit;
  a->header_unit = d->units;
  return first ? d->unit_pts : -1;
}

/* After a seek through the table of contents: the first frame with a time
 * stamp gives the label of the samples decoded since the seek. A label
 * beyond the entry's, or more than a block before it, is not believed. */
static void anchor_frame(pgstaudio_t *a) {
  double pts = header_pts(a);
  if (pts < 0 || a->track->sample_rate <= 0) return;
  a->anchor_pending = 0;
  int64_t sample = llround((pts - a->start_pts) * a->track->sample_rate);
  int64_t label = sample - a->output_size;
  if (label <= a->anchor_limit &&
      label >= a->anchor_limit - PGST_AUDIO_CHUNKSIZE && label >= 0)
    a->output_position = (int32_t)label;
}

/* Reads and decodes one frame; returns the samples per channel it gave. */
static int read_frame(pgstaudio_t *a, int render) {
  pgst_atrack_t *t = a->track;
  int format = t->format;
  if (format == PGST_AUDIO_AC3) pthread_mutex_lock(&ac3_lock);
  int ok = !read_header(a);
  if (ok && a->anchor_pending) anchor_frame(a);
  int64_t frame_byte = 0;
  if (ok && streaming(a)) {
    /* the header's window is the frame's first bytes */
    int32_t at = t->demuxer->data_position - a->buffer_fill;
    frame_byte = pgst_marks_byte_at(&t->marks, at > 0 ? at : 0, t->prev_offset);
  }
  if (ok) {
    if (a->framesize < a->buffer_fill ||
        a->framesize > PGST_AUDIO_FRAME_BUFFER ||
        read_bytes(a, a->buffer + a->buffer_fill,
                   a->framesize - a->buffer_fill))
      ok = 0;
    a->buffer_fill = 0;
  }
  int samples = 0;
  if (render &&
      ensure_buffers(a, t->channels, a->output_size + PGST_AUDIO_FRAME_BUFFER))
    ok = 0;
  if (ok) {
    float *ptrs[8] = {0};
    float **out = NULL;
    if (render) {
      int n = a->output_channels < 8 ? a->output_channels : 8;
      for (int c = 0; c < n; c++) ptrs[c] = a->output[c] + a->output_size;
      out = ptrs;
    }
    switch (format) {
      case PGST_AUDIO_AC3:
        samples = pgstaudio_doac3(a->ac3, a->buffer, a->framesize, out, render);
        break;
      case PGST_AUDIO_PCM:
        samples = pgstaudio_dopcm(a->pcm, a->buffer, a->framesize, out, render);
        break;
      case PGST_AUDIO_MPEG:
        if (a->layer->layer == 2)
          samples = pgstaudio_dolayer2(a->layer, a->buffer, a->framesize, out,
                                       render);
        else if (a->layer->layer == 3)
          samples = pgstaudio_dolayer3(a->layer, a->buffer, a->framesize, out,
                                       render);
        break;
      default:
        break;
    }
    if (render && samples > 0 && streaming(a))
      note_frame(a, (int64_t)a->output_position + a->output_size, frame_byte);
    if (render) a->output_size += samples;
  }
  if (format == PGST_AUDIO_AC3) pthread_mutex_unlock(&ac3_lock);
  if (streaming(a)) {
    pgst_marks_shift(&t->marks, t->demuxer->data_position);
    pgstdemux_shift_data(t->demuxer, t->demuxer->data_position);
  }
  return samples;
}

static void free_buffers(pgstaudio_t *a) {
  if (a->output) {
    for (int i = 0; i < a->output_channels; i++) free(a->output[i]);
    free(a->output);
  }
  a->output = NULL;
  a->output_channels = 0;
  a->output_allocated = 0;
}

int pgstaudio_delete(pgstaudio_t *audio) {
  if (!audio) return 0;
  free_buffers(audio);
  free(audio->frame_samples);
  free(audio->frame_bytes);
  if (audio->ac3) pgst_delete_ac3(audio->ac3);
  if (audio->layer) pgst_delete_layer(audio->layer);
  if (audio->pcm) pgst_delete_pcm(audio->pcm);
  free(audio);
  return 0;
}

/* Counts the track's samples at creation, as far as it can without a full
 * decode. */
static int64_t count_samples(pgstaudio_t *a) {
  pgst_atrack_t *t = a->track;
  int empty = 0;
  if (t->sample_offsets || !a->file->is_audio_stream) {
    while (!track_eof(a) && empty < EMPTY_FRAMES_MAX) {
      if (read_frame(a, 0) > 0) break;
      empty++;
    }
    return t->sample_offsets ? t->total_samples : 0;
  }
  int64_t samples = 0, bytes = 0;
  while (bytes <= 262143 && !track_eof(a) && empty < EMPTY_FRAMES_MAX) {
    int n = read_frame(a, 0);
    if (n <= 0) {
      /* a stream's first layer III frames can yield nothing */
      if (samples > 0) break;
      empty++;
      continue;
    }
    samples += n;
    bytes += a->framesize;
  }
  if (bytes <= 0) return 0;
  int64_t size = pgstdemux_movie_size(t->demuxer) -
                 (a->start_byte > 0 ? a->start_byte : 0);
  long double total =
      (long double)size / (long double)bytes * (long double)samples + 0.5L;
  return (int64_t)total;
}

pgstaudio_t *pgstaudio_new(pgst_t *file, pgst_atrack_t *track, int format) {
  pgstaudio_t *a = (pgstaudio_t *)calloc(1, sizeof(pgstaudio_t));
  if (!a) return NULL;
  a->file = file;
  a->track = track;
  a->sample_seek = -1;
  a->byte_seek = -1;
  a->start_pts = -1;
  a->header_unit = -1;
  track->format = format;
  if (!file->seekable) return a;
  track->audio = a;
  if (calculate_format(file, track) || create_decoder(a)) goto fail;
  rewind_track(a);
  int result = read_header(a);
  /* the first frame of the track: sample 0 */
  if (!result) a->start_pts = header_pts(a);
  if (file->is_audio_stream)
    a->start_byte = pgstdemux_tell_byte(track->demuxer) - file->packet_size;
  if (result || track->channels <= 0) goto fail;
  if (ensure_buffers(a, track->channels, 4)) goto fail;
  rewind_track(a);
  int64_t total = count_samples(a);
  a->output_size = 0;
  rewind_track(a);
  track->total_samples = total;
  return a;
fail:
  track->audio = NULL;
  pgstaudio_delete(a);
  return NULL;
}

int pgst_shift_audio(pgstaudio_t *a, int n) {
  if (n <= 0) return a->output_size;
  if (n < a->output_size) {
    for (int c = 0; c < a->output_channels; c++)
      memmove(a->output[c], a->output[c] + n,
              sizeof(float) * (size_t)(a->output_size - n));
    a->output_size -= n;
  } else {
    a->output_size = 0;
  }
  a->output_position += n;
  return a->output_size;
}

static void after_seek(pgstaudio_t *a) {
  a->output_size = 0;
  a->buffer_fill = 0;
  pgstdemux_reset_pts(a->track->demuxer);
  if (a->track->format == PGST_AUDIO_MPEG && a->layer)
    pgst_layer_reset(a->layer);
  if (a->pcm) pgst_pcm_reset(a->pcm);
}

static void do_seeks(pgstaudio_t *a) {
  pgst_atrack_t *t = a->track;
  if (a->sample_seek >= 0) {
    int64_t s = a->sample_seek;
    if (s < a->output_position ||
        s > (int64_t)a->output_position + a->output_size) {
      if (t->sample_offsets && t->total_sample_offsets > 0) {
        int64_t index = s >> 16;
        if (index >= t->total_sample_offsets)
          index = t->total_sample_offsets - 1;
        pgstdemux_seek_byte(t->demuxer, t->sample_offsets[index]);
        a->output_position = (int32_t)(index * PGST_AUDIO_CHUNKSIZE);
        after_seek(a);
        a->anchor_pending = a->start_pts >= 0;
        a->anchor_limit = a->output_position;
        a->header_unit = -1;
        /* the decoder starts afresh at an entry, as the table expects */
        if (a->layer) a->layer->skip_next = 0;
      } else if (a->file->is_audio_stream && t->total_samples > 0) {
        int64_t size = pgstdemux_movie_size(t->demuxer);
        int64_t byte = (int64_t)((double)s / (double)t->total_samples *
                                     (double)(size - a->start_byte) +
                                 (double)a->start_byte);
        if (byte < 0) byte = 0;
        pgstdemux_seek_byte(t->demuxer, byte);
        a->output_position = (int32_t)s;
        after_seek(a);
      } else {
        fprintf(stderr,
                "pgstaudio: sample accurate seeking without a table of "
                "contents \nis no longer "
                "supported.  Use pgsttoc <mpeg file> <table of contents>\nto "
                "generate a table "
                "of contents and load the table of contents instead.\n");
        a->output_position = (int32_t)s;
        after_seek(a);
      }
    }
  } else if (a->byte_seek >= 0) {
    pgstdemux_seek_byte(t->demuxer, a->byte_seek);
    a->output_position = 0;
    after_seek(a);
  }
  a->sample_seek = -1;
  a->byte_seek = -1;
}

/* Channel buffers for the request of LEN samples from the track's position
 * and the headroom of a frame; 1 when that cannot be had. */
static int reserve_request(pgstaudio_t *a, int len) {
  pgst_atrack_t *t = a->track;
  int64_t needed = (int64_t)t->current_position + PGST_AUDIO_HEADROOM -
                   a->output_position + len;
  if (needed > INT32_MAX / 2) return 1;
  return t->channels > 0 &&
         ensure_buffers(a, t->channels, (int)(needed > 4 ? needed : 4));
}

int pgstaudio_decode_audio(pgstaudio_t *a, float *output_f, int16_t *output_i,
                           int channel, int len) {
  pgst_atrack_t *t = a->track;
  pgst_demuxer_t *d = t->demuxer;
  if (len < 0) len = 0;
  if (streaming(a) && !t->drain && d->data_size < STREAMING_MIN_BYTES) return 1;
  if (t->format == PGST_AUDIO_UNKNOWN) {
    if (calculate_format(a->file, t)) return 1;
  }
  if (create_decoder(a)) return 1;
  if (!streaming(a)) do_seeks(a);

  if (reserve_request(a, len)) return 1;

  int empty = 0;
  /* decode until the samples since a seek have their true label, so that
   * the request is measured against it */
  for (int frames = 0; a->anchor_pending && frames < ANCHOR_FRAMES_MAX;
       frames++) {
    if (track_eof(a) || empty >= EMPTY_FRAMES_MAX) break;
    int before = a->output_size;
    read_frame(a, 1);
    empty = a->output_size > before ? 0 : empty + 1;
  }
  a->anchor_pending = 0;
  if (reserve_request(a, len)) return 1;
  while ((int64_t)a->output_position + a->output_size <
         (int64_t)t->current_position + len) {
    if (track_eof(a) || empty >= EMPTY_FRAMES_MAX) break;
    if (streaming(a) && !t->drain && d->data_size < STREAMING_MIN_BYTES) break;
    int before = a->output_size;
    read_frame(a, 1);
    empty = a->output_size > before ? 0 : empty + 1;
  }

  if (t->channels > 0 && channel >= t->channels) channel = t->channels - 1;
  if (channel < 0) channel = 0;
  if (output_f || output_i) {
    int64_t offset = (int64_t)t->current_position - a->output_position;
    const float *src =
        a->output && channel < a->output_channels ? a->output[channel] : NULL;
    /* The request's samples the buffer holds are [held, end); the rest are
     * silence. */
    int64_t held = src ? -offset : len,
            end = src ? a->output_size - offset : len;
    held = held < 0 ? 0 : held > len ? len : held;
    end = end < held ? held : end > len ? len : end;
    if (output_f) {
      memset(output_f, 0, sizeof(float) * (size_t)held);
      if (end > held)
        memcpy(output_f + held, src + offset + held,
               sizeof(float) * (size_t)(end - held));
      memset(output_f + end, 0, sizeof(float) * (size_t)(len - end));
    } else {
      memset(output_i, 0, sizeof(int16_t) * (size_t)held);
      for (int64_t i = held; i < end; i++) {
        float s = src[offset + i] * 32767.0f;
        /* A damaged stream can decode to a sample that is not a number,
         * which has no integer: it becomes silence. */
        int x = s >= 32767.0f    ? 32767
                : s <= -32768.0f ? -32768
                : s == s         ? (int)s
                                 : 0;
        output_i[i] = (int16_t)x;
      }
      memset(output_i + end, 0, sizeof(int16_t) * (size_t)(len - end));
    }
  }
  if (a->output_size > PGST_AUDIO_HISTORY)
    pgst_shift_audio(a, a->output_size - PGST_AUDIO_HISTORY);
  return a->output_size <= 0;
}

int pgstaudio_seek_byte(pgstaudio_t *audio, int64_t byte) {
  audio->byte_seek = byte;
  return 0;
}

int pgstaudio_seek_sample(pgstaudio_t *audio, int sample) {
  audio->sample_seek = sample < 0 ? 0 : sample;
  return 0;
}

int pgstaudio_read_raw(pgstaudio_t *a, unsigned char *output, int32_t *size,
                       int32_t max_size) {
  pgst_atrack_t *t = a->track;
  *size = 0;
  switch (t->format) {
    case PGST_AUDIO_MPEG:
    case PGST_AUDIO_AC3: {
      if (max_size < 2048) return 1;
      int result = pgstdemux_read_data(t->demuxer, output, 2048);
      if (t->format == PGST_AUDIO_AC3) {
        *size = 2048;
        return result;
      }
      if (result) return 1;
      *size = 2048;
      return 0;
    }
    case PGST_AUDIO_PCM:
      if (!a->pcm) a->pcm = pgst_new_pcm();
      if (!a->pcm || read_header(a)) return 1;
      if (a->framesize > max_size || a->framesize < a->buffer_fill) return 1;
      memcpy(output, a->buffer, (size_t)a->buffer_fill);
      if (read_bytes(a, output + a->buffer_fill, a->framesize - a->buffer_fill))
        return 1;
      a->buffer_fill = 0;
      *size = a->framesize;
      return 0;
    default:
      return 0;
  }
}
