/* Audio and video track objects. */
#include "mpegstream/pgsttrack.h"

#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstcache.h"

/* Grows an int64 table by the rule of the offset tables: to twice the
 * entries used, at least 1024. */
static int grow_table(int64_t **table, int32_t *allocated, int32_t used) {
  /* Nothing moves while a slot is free. A full table of 1024 entries goes to 2048, and an empty
     one starts at 1024. */
  if (used < *allocated) return 0;
  int64_t n = 2 * (int64_t)used;
  if (n < 1024) n = 1024;
  /* The product is formed in 64 bits, so a size that would not fit the 32-bit count is refused
     here. On either failure the old table and its count stay as they were. */
  if (n > INT32_MAX) return 1;
  int64_t *t = (int64_t *)realloc(*table, sizeof(int64_t) * (size_t)n);
  if (!t) return 1;
  *table = t;
  *allocated = (int32_t)n;
  return 0;
}

/* NUMBER is the stream's pid, while TRACK is the index into the per-track tables of FILE. Returns
   NULL with everything released when a part cannot be made. */
pgst_atrack_t *pgst_new_atrack(pgst_t *file, int number, int format,
                               pgst_demuxer_t *demuxer, int track) {
  pgst_atrack_t *t = (pgst_atrack_t *)calloc(1, sizeof(pgst_atrack_t));
  if (!t) return NULL;
  if (file->channel_counts) t->channels = file->channel_counts[track];
  t->demuxer = pgst_new_demuxer(file, 1, 0, number);
  if (!t->demuxer) {
    free(t);
    return NULL;
  }
  if (file->seekable && demuxer) pgstdemux_copy_titles(t->demuxer, demuxer);
  t->current_position = 0;
  t->pid = number;
  /* These tables are borrowed from the file: private_offsets stays 0, so deleting the track leaves
     them alone. */
  if (file->sample_offsets) {
    t->sample_offsets = file->sample_offsets[track];
    t->total_sample_offsets = file->total_sample_offsets[track];
    t->total_samples = file->total_samples[track];
    t->demuxer->stream_end = file->audio_eof[track];
  }
  t->audio = pgstaudio_new(file, t, format);
  if (!t->audio) {
    /* The struct came zeroed from calloc, so the delete function can take a half-built track. */
    pgst_delete_atrack(file, t);
    return NULL;
  }
  return t;
}

int pgst_delete_atrack(pgst_t *file, pgst_atrack_t *t) {
  if (!t) return 0;
  if (t->audio) pgstaudio_delete(t->audio);
  if (t->demuxer) pgst_delete_demuxer(t->demuxer);
  if (t->private_offsets) free(t->sample_offsets);
  pgst_marks_free(&t->marks);
  free(t);
  return 0;
}

int pgst_append_samples(pgst_atrack_t *t, int64_t offset) {
  /* A table without private_offsets belongs to the file and must not be reallocated. A new track
     has neither, so its first append passes and makes the table the track's own. */
  if (!t->private_offsets && t->sample_offsets)
    return 1; /* the tables of a TOC stay fixed */
  if (grow_table(&t->sample_offsets, &t->sample_offsets_allocated,
                 t->total_sample_offsets))
    return 1;
  t->sample_offsets[t->total_sample_offsets++] = offset;
  t->private_offsets = 1;
  return 0;
}

/* Makes room for one more entry in a pair of parallel arrays. */
static int grow_pair(void **a, size_t a_size, void **b, size_t b_size,
                     int32_t *allocated, int32_t used) {
  if (used < *allocated) return 0;
  int64_t n = *allocated ? 2 * (int64_t)*allocated : 64;
  if (n > INT32_MAX / 2) return 1;
  void *na = realloc(*a, a_size * (size_t)n);
  if (!na) return 1;
  *a = na;
  /* If this second realloc fails, the first array is already larger but the shared count is still
     the old one, which both arrays satisfy. */
  void *nb = realloc(*b, b_size * (size_t)n);
  if (!nb) return 1;
  *b = nb;
  *allocated = (int32_t)n;
  return 0;
}

/* Positions must be added in ascending order, because the lookup and the shift both stop at the
   first one that is too large. */
int pgst_marks_add(pgst_marks_t *m, int32_t position, int64_t byte) {
  if (grow_pair((void **)&m->positions, sizeof(int32_t), (void **)&m->bytes,
                sizeof(int64_t), &m->allocated, m->total))
    return 1;
  m->positions[m->total] = position;
  m->bytes[m->total] = byte;
  m->total++;
  return 0;
}

int64_t pgst_marks_byte_at(const pgst_marks_t *m, int32_t position,
                           int64_t fallback) {
  /* With marks at 0, 2000 and 4000, position 2500 yields the byte of mark 2000. The fallback
     remains when there are no marks or the first lies beyond the position. */
  int64_t byte = fallback;
  for (int i = 0; i < m->total && m->positions[i] <= position; i++)
    byte = m->bytes[i];
  return byte;
}

void pgst_marks_shift(pgst_marks_t *m, int32_t bytes) {
  if (bytes <= 0) return;
  /* Marks at 0, 2000 and 4000 shifted by 2500 become -2500, -500 and 1500. The first is dropped,
     and -500 stays because its packet reaches into the buffer. */
  for (int i = 0; i < m->total; i++) m->positions[i] -= bytes;
  /* keep the last mark at or before the buffer's start: it names the
   * packet of the bytes there */
  int first = 0;
  while (first + 1 < m->total && m->positions[first + 1] <= 0) first++;
  if (first > 0) {
    memmove(m->positions, m->positions + first,
            sizeof(int32_t) * (size_t)(m->total - first));
    memmove(m->bytes, m->bytes + first,
            sizeof(int64_t) * (size_t)(m->total - first));
    m->total -= first;
  }
}

void pgst_marks_free(pgst_marks_t *m) {
  free(m->positions);
  free(m->bytes);
  /* Clearing the counts with the pointers lets the same marks be filled again or freed twice. */
  memset(m, 0, sizeof(*m));
}

pgst_vtrack_t *pgst_new_vtrack(pgst_t *file, int number,
                               pgst_demuxer_t *demuxer, int track) {
  pgst_vtrack_t *t = (pgst_vtrack_t *)calloc(1, sizeof(pgst_vtrack_t));
  if (!t) return NULL;
  t->demuxer = pgst_new_demuxer(file, 0, 1, number);
  if (!t->demuxer) {
    free(t);
    return NULL;
  }
  t->cache = pgst_new_cache();
  if (!t->cache) {
    pgst_delete_demuxer(t->demuxer);
    /* Until the cache exists the parts are freed by hand, since pgst_delete_vtrack hands over the
       cache without a null test. */
    free(t);
    return NULL;
  }
  if (file->seekable && demuxer) pgstdemux_copy_titles(t->demuxer, demuxer);
  t->current_position = 0;
  t->pid = number;
  t->frame_start = -1;
  if (file->frame_offsets) {
    t->frame_offsets = file->frame_offsets[track];
    t->total_frame_offsets = file->total_frame_offsets[track];
    t->keyframe_numbers = file->keyframe_numbers[track];
    t->total_keyframe_numbers = file->total_keyframe_numbers[track];
    t->demuxer->stream_end = file->video_eof[track];
  }
  /* This comes last because, in a seekable file, it reads through the demultiplexer, takes the
     frame total from the offset table and fills in the track's size and rate. A stream it cannot
     decode still gives a track. */
  t->video = pgstvideo_new(file, t);
  if (!t->video) {
    pgst_delete_vtrack(file, t);
    return NULL;
  }
  return t;
}

int pgst_delete_vtrack(pgst_t *file, pgst_vtrack_t *t) {
  if (!t) return 0;
  /* The decoder's bit stream was made on the track's demultiplexer, so the decoder goes first. */
  if (t->video) pgstvideo_delete(t->video);
  if (t->demuxer) pgst_delete_demuxer(t->demuxer);
  pgst_delete_cache(t->cache);
  if (t->private_offsets) {
    free(t->frame_offsets);
    free(t->keyframe_numbers);
  }
  pgst_marks_free(&t->marks);
  for (int i = 0; i < t->total_subtitles; i++)
    pgst_delete_subtitle(t->subtitles[i]);
  free(t->subtitles);
  free(t);
  return 0;
}

int pgst_append_frame(pgst_vtrack_t *t, int64_t offset, int is_keyframe) {
  if (!t->private_offsets && t->frame_offsets) return 1;
  if (grow_table(&t->frame_offsets, &t->frame_offsets_allocated,
                 t->total_frame_offsets))
    return 1;
  t->frame_offsets[t->total_frame_offsets++] = offset;
  if (is_keyframe) {
    if (grow_table(&t->keyframe_numbers, &t->keyframe_numbers_allocated,
                   t->total_keyframe_numbers))
      return 1;
    /* The total already counts the new frame, so its own index is total - 1 and the number stored
       is one lower: the 13th frame, index 12, is entered as 11. The first frame would give -1 and
       is held at 0. */
    int64_t number = t->total_frame_offsets - 2;
    t->keyframe_numbers[t->total_keyframe_numbers++] = number > 0 ? number : 0;
  }
  t->private_offsets = 1;
  return 0;
}
