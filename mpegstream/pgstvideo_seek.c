/* Seek requests of the video decoder, carried out by the next read, frame
 * dropping, and the start code searches they use. */
/* for memrchr */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstcache.h"
#include "mpegstream/pgstvideo.h"

/* Moves the bit reader to BYTE for reading forward. A backward search can
 * leave the demultiplexer turned round; after a seek its buffers are empty,
 * so it can be set forward without losing a unit. */
static int seek_forward(pgstvideo_t *v, int64_t byte) {
  pgstdemux_start_forward(v->vstream->demuxer);
  return pgstbits_seek_byte(v->vstream, byte);
}

int pgst_rewind_video(pgstvideo_t *v) {
  pgst_vtrack_t *t = v->track;
  int64_t start =
      t->frame_offsets && t->total_frame_offsets > 0 ? t->frame_offsets[0] : 0;
  int result = seek_forward(v, start);
  /* A read that failed before the rewind, at the end of the data for one,
   * says nothing of the stream at its start: only the seek's own failure
   * stays. */
  v->vstream->demuxer->error_flag = result;
  return result;
}

int pgstvideo_next_code(pgst_bits_t *stream, uint32_t code) {
  pgst_demuxer_t *d = stream->demuxer;
  for (;;) {
    /* Byte-aligned on the payload buffer, the window slides over its bytes
     * in place, as the byte steps below would move it. */
    if (!stream->input_ptr && stream->bit_number == 24 &&
        d->data_position >= 0 && d->data_position < d->data_size) {
      const unsigned char *b = d->data_buffer;
      const int size = d->data_size;
      int pos = d->data_position;
      uint32_t window = stream->bfr;
      /* the first bytes end windows begun before the buffer */
      const int own = pos + 4 < size ? pos + 4 : size;
      while (pos < own) {
        window = (window << 8) | b[pos++];
        if (window == code) break;
      }
      if (window != code && pos < size && (code >> 8) == 1) {
        /* A start code's window ends one byte after a 01 byte that follows
         * two zeros: the 01 bytes are looked for, in order, from the one a
         * window ending at POS would hold. */
        const unsigned char last = (unsigned char)code;
        int from = pos - 1;
        pos = size;
        for (;;) {
          const unsigned char *one =
              (const unsigned char *)memchr(b + from, 1, (size_t)(size - from));
          if (!one) break;
          int j = (int)(one - b);
          if (j + 1 >= size) break;
          if (b[j + 1] == last && b[j - 1] == 0 && b[j - 2] == 0) {
            pos = j + 2;
            break;
          }
          from = j + 1;
        }
        window = (uint32_t)b[pos - 4] << 24 | (uint32_t)b[pos - 3] << 16 |
                 (uint32_t)b[pos - 2] << 8 | b[pos - 1];
      }
      while (window != code && pos < size) {
        window = (window << 8) | b[pos++];
      }
      d->data_position = pos;
      d->next_char = b[pos - 1];
      stream->bfr = window;
      stream->bfr_size = 32;
      if (window == code) {
        stream->bit_number = 32;
        return 0;
      }
    }
    /* The end of the data, or a read that failed (a stream whose last cell
     * ends before the file does reports no end), ends the search. */
    if (stream->bit_number < 32 && d->data_position >= d->data_size &&
        (pgstdemux_eof(d) || d->error_flag))
      return 1;
    if (pgstbits_showbits(stream, 32) == code) return 0;
    pgstbits_getbits(stream, 8);
  }
}

int pgstvideo_prev_code(pgst_demuxer_t *d, uint32_t code) {
  uint32_t window = 0;
  int count = 0;
  for (;;) {
    /* the bytes before the read position in the payload buffer are taken
     * from it in place, as pgstdemux_read_prev_char_packet gives them */
    if (d->data_position > 0 && d->data_position <= d->data_size) {
      const unsigned char *b = d->data_buffer;
      int pos = d->data_position;
      d->error_flag = 0;
      /* the first bytes start windows that end after the buffer */
      const int own = pos > 4 ? pos - 4 : 0;
      while (pos > own) {
        window = (window >> 8) | ((uint32_t)b[--pos] << 24);
        if (++count >= 4 && window == code) break;
      }
      if (!(count >= 4 && window == code) && pos > 0 && (code >> 8) == 1) {
        /* A start code's window begins two bytes before a 01 byte: the 01
         * bytes are looked for, backward, from the one a window beginning
         * before POS would hold. */
        const unsigned char last = (unsigned char)code;
        int below = pos + 2; /* the search covers b[0] to b[below - 1] */
        pos = 0;
        for (;;) {
          const unsigned char *one =
              (const unsigned char *)memrchr(b, 1, (size_t)below);
          if (!one) break;
          int j = (int)(one - b);
          if (j < 2) break;
          if (b[j + 1] == last && b[j - 1] == 0 && b[j - 2] == 0) {
            pos = j - 2;
            break;
          }
          below = j;
        }
        window = (uint32_t)b[pos] << 24 | (uint32_t)b[pos + 1] << 16 |
                 (uint32_t)b[pos + 2] << 8 | b[pos + 3];
      }
      while (!(count >= 4 && window == code) && pos > 0) {
        window = (window >> 8) | ((uint32_t)b[--pos] << 24);
        ++count;
      }
      d->data_position = pos;
      d->next_char = b[pos];
      if (count >= 4 && window == code) return 0;
      continue;
    }
    unsigned c = pgstdemux_read_prev_char_packet(d);
    if (d->error_flag) return 1;
    window = (window >> 8) | ((uint32_t)c << 24);
    if (++count >= 4 && window == code) return 0;
  }
}

void pgstvideo_toc_error(void) {
  fprintf(stderr,
          "pgstvideo_seek: frame accurate seeking without a table of contents "
          "\nis no longer "
          "supported.  Use pgsttoc <mpeg file> <table of contents>\nto "
          "generate a table of "
          "contents and load the table of contents instead.\n");
}

int pgstvideo_seek_frame(pgstvideo_t *v, int64_t frame) {
  v->pending_frame = (int32_t)frame;
  return 0;
}

int pgstvideo_seek_byte(pgstvideo_t *v, int64_t byte) {
  v->pending_byte = byte;
  seek_forward(v, byte);
  return 0;
}

/* Decodes FRAMES frames without delivering them. With CACHE, the drop
 * follows a jump and each frame goes into the track's cache once it can be
 * trusted: after an I picture and one more anchor picture have been
 * decoded, since before that the output still depends on pictures from
 * before the jump (the anchor shown first, and B pictures of an open group
 * that predict from the anchor before the I picture). */
static int drop_frames(pgstvideo_t *v, int64_t frames, int cache) {
  int64_t target = v->next_frame + frames;
  int anchors = v->anchors_since_jump;
  while (v->next_frame < target) {
    int left = (int)(target - v->next_frame);
    int result = pgstvideo_read_frame_backend(v, cache ? 0 : left);
    if (result) return result;
    if (v->pict_type == PGST_I_TYPE && anchors == 0)
      anchors = 1;
    else if ((v->pict_type == PGST_I_TYPE || v->pict_type == PGST_P_TYPE) &&
             anchors > 0)
      anchors++;
    if (cache && anchors >= 2 && v->output_src[0] && v->track->cache) {
      pgst_cache_put_frame(v->track->cache, v->next_frame - 1, v->output_src[0],
                           v->output_src[1], v->output_src[2],
                           v->coded_width * v->coded_height,
                           v->chroma_width * v->chroma_height,
                           v->chroma_width * v->chroma_height);
    }
  }
  v->anchors_since_jump = anchors;
  return 0;
}

int pgstvideo_drop_frames(pgstvideo_t *v, int64_t frames) {
  if (!v->decoder_ready) return 1;
  return drop_frames(v, frames, 0);
}

static int seek_to_frame(pgstvideo_t *v) {
  pgst_vtrack_t *t = v->track;
  int64_t frame = v->pending_frame;
  v->pending_frame = -1;
  if (!t->frame_offsets) {
    pgstvideo_toc_error();
    return 0;
  }
  if (frame < 0) frame = 0;
  if (frame > v->total_frames) frame = v->total_frames;
  if (t->cache) pgst_reset_cache(t->cache);
  if (frame >= v->next_frame && frame - v->next_frame <= 16) {
    v->repeat_count = 0;
    return drop_frames(v, frame - v->next_frame, 0);
  }
  if (t->total_keyframe_numbers <= 0) return 0;
  int i = t->total_keyframe_numbers - 1;
  while (i >= 0 && t->keyframe_numbers[i] > frame) i--;
  if (i < 0) return 0;
  if (i > 0) i--;
  int64_t k = t->keyframe_numbers[i];
  if (k < 0 || k >= t->total_frame_offsets) return 0;
  seek_forward(v, t->frame_offsets[k]);
  pgstbits_reset(v->vstream);
  v->anchors_since_jump = 0;
  if (i == 0) {
    /* from the first keyframe the decoder is primed as at opening: the
     * first picture is decoded without output and frame 0 comes next */
    v->next_frame = -1;
    v->anchor_pending = 0;
    pgstvideo_get_firstframe(v);
  } else {
    /* Decoding starts with the first picture that begins in the packet at
     * that offset, which small pictures can share with picture k. Each
     * picture decoded outputs the frame before it in coded order, so the
     * first gives the frame before its own number; the frames up to the
     * next anchor are unusable and never reach the cache. */
    int64_t first = k;
    while (first > 0 && t->frame_offsets[first - 1] == t->frame_offsets[k])
      first--;
    v->next_frame = (int32_t)first - 1;
  }
  v->repeat_count = 0;
  return drop_frames(v, frame - v->next_frame, 1);
}

static int seek_to_byte(pgstvideo_t *v) {
  pgst_demuxer_t *d = v->track->demuxer;
  int64_t byte = v->pending_byte;
  v->pending_byte = -1;
  seek_forward(v, byte);
  if (byte > 0) {
    pgstdemux_start_reverse(d);
    uint32_t code = v->has_gop_headers ? 0x1B8 : 0x1B3;
    if (!pgstvideo_prev_code(d, code)) pgstvideo_prev_code(d, code);
  } else {
    v->repeat_count = 0;
    pgstbits_reset(v->vstream);
    pgstvideo_read_frame_backend(v, 0);
    pgst_rewind_video(v);
    v->repeat_count = 0;
  }
  pgstbits_reset(v->vstream);
  v->repeat_count = 0;
  while (!pgstvideo_data_end(v) && pgstdemux_tell_byte(d) < byte) {
    int result = pgstvideo_read_frame_backend(v, 0);
    if (result) return result;
  }
  return 0;
}

int pgstvideo_seek(pgstvideo_t *v) {
  int result = 0;
  if (v->pending_byte >= 0)
    result = seek_to_byte(v);
  else if (v->pending_frame >= 0)
    result = seek_to_frame(v);
  else
    return 0;
  pgstdemux_reset_pts(v->track->demuxer);
  return result;
}

int pgstvideo_previous_frame(pgstvideo_t *v) {
  pgst_demuxer_t *d = v->track->demuxer;
  /* nothing lies before the first frame, though opening has read into it */
  if (!v->decoder_ready || pgstdemux_tell_byte(d) <= 0 || v->next_frame <= 0)
    return 1;
  /* three pictures back is where decoding has to arrive; it starts two
   * groups of pictures before that, so that the references are there */
  pgstdemux_start_reverse(d);
  int found = 0;
  while (found < 3 && !pgstvideo_prev_code(d, 0x100)) found++;
  int64_t target = 0;
  if (found == 3) {
    target = pgstdemux_tell_byte(d);
    uint32_t code = v->has_gop_headers ? 0x1B8 : 0x1B3;
    if (!pgstvideo_prev_code(d, code)) pgstvideo_prev_code(d, code);
  }
  if (found < 3) {
    seek_forward(v, 0);
  } else {
    /* forward reads go on from the unit read last */
    pgstbits_reset(v->vstream);
  }
  pgstbits_reset(v->vstream);
  v->repeat_count = 0;
  while (!pgstvideo_data_end(v) && pgstdemux_tell_byte(d) < target)
    if (pgstvideo_read_frame_backend(v, 0)) break;
  v->repeat_count = 0;
  return 0;
}
