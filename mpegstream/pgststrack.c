/* Subtitle tracks and their queues of subpicture units. */
#include "mpegstream/pgststrack.h"

#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

/* Keeps the table of subtitle tracks in file->strack and a growing queue of unit pointers on each
   track. Creating a track finds it by id or inserts it in id order. Appended units belong to their
   track until popped, and a pop either frees the unit or leaves it to the caller. Deleting a track
   frees its units with their image planes, while a reset empties the queues but keeps the tracks. */
int pgst_subtitle_tracks(pgst_t *file) { return file->total_stracks; }

/* The value is an index into the sorted table, not an id. It is stored unchecked;
   pgst_decode_subtitle draws nothing when it is out of range. */
int pgst_show_subtitle(pgst_t *file, int track) {
  file->subtitle_shown = track;
  return 0;
}

pgst_strack_t *pgst_get_strack(pgst_t *file, int index) {
  if (index < 0 || index >= file->total_stracks) return NULL;
  return file->strack[index];
}

pgst_strack_t *pgst_get_strack_id(pgst_t *file, int id) {
  for (int i = 0; i < file->total_stracks; i++)
    if (file->strack[i]->id == id) return file->strack[i];
  return NULL;
}

pgst_strack_t *pgst_new_strack(int id) {
  pgst_strack_t *t = (pgst_strack_t *)calloc(1, sizeof(pgst_strack_t));
  if (t) t->id = id;
  return t;
}

pgst_strack_t *pgst_create_strack(pgst_t *file, int id) {
  pgst_strack_t *t = pgst_get_strack_id(file, id);
  if (t) return t;
  if (pgst_reserve_track(file, PGST_SUBTITLE_TRACKS)) return NULL;
  t = pgst_new_strack(id);
  if (!t) return NULL;
  int at = 0;
  while (at < file->total_stracks && file->strack[at]->id < id) at++;
  /* Makes room in id order: with ids 32 and 34, adding 33 gives at = 1 and moves one pointer. The
     moved tracks change index, so only the id identifies a track lastingly. */
  memmove(file->strack + at + 1, file->strack + at,
          sizeof(pgst_strack_t *) * (size_t)(file->total_stracks - at));
  file->strack[at] = t;
  file->total_stracks++;
  return t;
}

void pgst_delete_subtitle(pgst_subtitle_t *s) {
  if (!s) return;
  free(s->data);
  free(s->image_y);
  free(s->image_u);
  free(s->image_v);
  free(s->image_a);
  free(s);
}

void pgst_pop_all_subtitles(pgst_strack_t *track) {
  for (int i = 0; i < track->total_subtitles; i++)
    pgst_delete_subtitle(track->subtitles[i]);
  track->total_subtitles = 0;
}

void pgst_delete_strack(pgst_strack_t *track) {
  if (!track) return;
  pgst_pop_all_subtitles(track);
  free(track->subtitles);
  free(track->offsets);
  free(track);
}

/* Copies the id and the offsets but no queued units; dst keeps its own queue. If memory runs out,
   dst is left with an empty offset table. */
void pgst_copy_strack(pgst_strack_t *dst, pgst_strack_t *src) {
  dst->id = src->id;
  free(dst->offsets);
  dst->offsets = NULL;
  dst->total_offsets = dst->allocated_offsets = 0;
  if (src->allocated_offsets > 0) {
    dst->offsets =
        (int64_t *)calloc((size_t)src->allocated_offsets, sizeof(int64_t));
    if (!dst->offsets) return;
    memcpy(dst->offsets, src->offsets,
           sizeof(int64_t) * (size_t)src->total_offsets);
    dst->allocated_offsets = src->allocated_offsets;
    dst->total_offsets = src->total_offsets;
  }
}

/* Takes ownership of the unit in every case: when the array cannot grow, the unit is freed here. */
void pgst_append_subtitle(pgst_strack_t *track, pgst_subtitle_t *subtitle) {
  if (track->total_subtitles + 1 >= track->allocated_subtitles) {
    int n = track->allocated_subtitles * 2;
    /* Doubling zero gives zero, so this sets the first size; capacities then run 1, 2, 4, 8. */
    if (n < track->total_subtitles + 1) n = track->total_subtitles + 1;
    pgst_subtitle_t **a = (pgst_subtitle_t **)realloc(
        track->subtitles, sizeof(pgst_subtitle_t *) * (size_t)n);
    if (!a) {
      pgst_delete_subtitle(subtitle);
      return;
    }
    track->subtitles = a;
    track->allocated_subtitles = n;
  }
  track->subtitles[track->total_subtitles++] = subtitle;
  /* The 257th unit pushes out the one at index 0, the oldest. */
  while (track->total_subtitles > PGST_MAX_QUEUED_SUBTITLES)
    pgst_pop_subtitle(track, 0, 1);
}

void pgst_append_subtitle_offset(pgst_strack_t *track, int64_t offset) {
  if (track->total_offsets + 1 >= track->allocated_offsets) {
    int n = track->allocated_offsets * 2;
    if (n < track->total_offsets + 1) n = track->total_offsets + 1;
    int64_t *a =
        (int64_t *)realloc(track->offsets, sizeof(int64_t) * (size_t)n);
    if (!a) return;
    track->offsets = a;
    track->allocated_offsets = n;
  }
  track->offsets[track->total_offsets++] = offset;
}

/* Returns the first unit not yet taken up for display; it stays on the queue, which still owns it. */
pgst_subtitle_t *pgst_get_subtitle(pgst_strack_t *track) {
  for (int i = 0; i < track->total_subtitles; i++)
    if (!track->subtitles[i]->active) return track->subtitles[i];
  return NULL;
}

/* With delete_it 0 the caller must already hold the pointer, since it is dropped from the queue
   unfreed. */
void pgst_pop_subtitle(pgst_strack_t *track, int number, int delete_it) {
  if (number < 0 || number >= track->total_subtitles) return;
  if (delete_it) pgst_delete_subtitle(track->subtitles[number]);
  memmove(track->subtitles + number, track->subtitles + number + 1,
          sizeof(pgst_subtitle_t *) *
              (size_t)(track->total_subtitles - number - 1));
  track->total_subtitles--;
}

void pgst_reset_subtitles(pgst_t *file) {
  for (int i = 0; i < file->total_stracks; i++)
    pgst_pop_all_subtitles(file->strack[i]);
}
