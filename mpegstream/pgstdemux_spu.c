/* Assembly of DVD subpicture units from the packets of their substream. A
 * unit starts with its 16-bit size and must end with 0xFF; a unit that does
 * not is resynchronised by dropping leading bytes. */
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

/* Largest unit: its size field is 16 bits. */
#define UNIT_MAX 0x10000

static pgst_subtitle_t *open_unit(pgst_demuxer_t *d, int id, int64_t offset) {
  for (int i = 0; i < d->total_subtitles; i++)
    if (d->subtitles[i]->id == id && !d->subtitles[i]->complete)
      return d->subtitles[i];
  if (d->total_subtitles >= d->subtitles_allocated) {
    int n = d->subtitles_allocated ? d->subtitles_allocated * 2 : 16;
    pgst_subtitle_t **a = (pgst_subtitle_t **)realloc(
        d->subtitles, sizeof(pgst_subtitle_t *) * (size_t)n);
    if (!a) return NULL;
    d->subtitles = a;
    d->subtitles_allocated = n;
  }
  pgst_subtitle_t *s = (pgst_subtitle_t *)calloc(1, sizeof(pgst_subtitle_t));
  if (!s) return NULL;
  s->data = (unsigned char *)malloc(UNIT_MAX);
  if (!s->data) {
    free(s);
    return NULL;
  }
  s->data_allocated = UNIT_MAX;
  s->id = id;
  s->offset = offset;
  d->subtitles[d->total_subtitles++] = s;
  return s;
}

static void drop_first_byte(pgst_subtitle_t *s) {
  memmove(s->data, s->data + 1, (size_t)(s->received - 1));
  s->received--;
}

/* Brings the unit to a consistent state after bytes were added: returns 1
 * when it is complete, 0 when it waits for more bytes. */
static int settle(pgst_subtitle_t *s) {
  for (;;) {
    if (s->received < 2) return 0;
    s->size = (s->data[0] << 8) | s->data[1];
    if (s->size < 3) {
      /* No unit is this short: slide on by one byte. */
      drop_first_byte(s);
      continue;
    }
    if (s->received < s->size) return 0;
    if (s->data[s->size - 1] == 0xFF) return 1;
    drop_first_byte(s);
  }
}

/* Hands a complete unit to the subtitle track of its id. */
static void finish_unit(pgst_demuxer_t *d, pgst_subtitle_t *s) {
  for (int i = 0; i < d->total_subtitles; i++) {
    if (d->subtitles[i] != s) continue;
    memmove(d->subtitles + i, d->subtitles + i + 1,
            sizeof(pgst_subtitle_t *) * (size_t)(d->total_subtitles - i - 1));
    d->total_subtitles--;
    break;
  }
  s->complete = 1;
  s->received = s->size;
  pgst_strack_t *track = pgst_create_strack(d->file, s->id);
  if (track)
    pgst_append_subtitle(track, s);
  else
    pgst_delete_subtitle(s);
  d->got_subtitle = 1;
}

void pgstdemux_collect_subtitle(pgst_demuxer_t *d, int id,
                                const unsigned char *data, int size,
                                int64_t offset) {
  unsigned char *rest = NULL;
  int i = 0;
  while (i < size) {
    pgst_subtitle_t *s = open_unit(d, id, offset + i);
    if (!s) break;
    int want = s->received < 2 ? 2 - s->received : s->size - s->received;
    if (want > size - i) want = size - i;
    memcpy(s->data + s->received, data + i, (size_t)want);
    s->received += want;
    i += want;
    /* Bytes past a unit's end, left by a resynchronisation, begin the next
     * unit. */
    while (settle(s)) {
      int extra = s->received - s->size;
      if (extra > 0 && !rest) rest = (unsigned char *)malloc(UNIT_MAX);
      if (!rest) extra = 0;
      if (extra > 0) memcpy(rest, s->data + s->size, (size_t)extra);
      finish_unit(d, s);
      if (extra <= 0) break;
      s = open_unit(d, id, offset + i - extra);
      if (!s) break;
      memcpy(s->data, rest, (size_t)extra);
      s->received = extra;
    }
  }
  free(rest);
}
