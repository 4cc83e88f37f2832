/* Subtitle tracks: DVD subpicture units collected by the demultiplexer, one
 * track per substream id, kept sorted by id. */
#ifndef PGST_PGSTSTRACK_H
#define PGST_PGSTSTRACK_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Units kept queued on a track; older ones are dropped. */
#define PGST_MAX_QUEUED_SUBTITLES 256

struct pgst_subtitle_s {
  unsigned char *data; /* the unit from its first byte */
  int32_t size;        /* total size, from its first two bytes */
  int32_t received;
  int32_t id;
  int32_t complete;
  int64_t offset; /* program byte where the unit began */
  unsigned char *image_y, *image_u, *image_v, *image_a;
  int32_t x1, x2, y1, y2;
  int32_t width, height;
  int32_t forced;
  int32_t start, stop;
  int32_t palette[4];
  int32_t alpha[4];
  int32_t active;
  int32_t data_allocated;
};

struct pgst_strack_s {
  int32_t id;
  int64_t *offsets;
  int32_t total_offsets;
  int32_t allocated_offsets;
  pgst_subtitle_t **subtitles;
  int32_t total_subtitles;
  int32_t allocated_subtitles;
};

int pgst_subtitle_tracks(pgst_t *file);
int pgst_show_subtitle(pgst_t *file, int track);
pgst_strack_t *pgst_get_strack(pgst_t *file, int index);
pgst_strack_t *pgst_get_strack_id(pgst_t *file, int id);
pgst_strack_t *pgst_create_strack(pgst_t *file, int id);
pgst_strack_t *pgst_new_strack(int id);
void pgst_delete_strack(pgst_strack_t *track);
void pgst_copy_strack(pgst_strack_t *dst, pgst_strack_t *src);
void pgst_append_subtitle(pgst_strack_t *track, pgst_subtitle_t *subtitle);
void pgst_append_subtitle_offset(pgst_strack_t *track, int64_t offset);
pgst_subtitle_t *pgst_get_subtitle(pgst_strack_t *track);
void pgst_pop_subtitle(pgst_strack_t *track, int number, int delete_it);
void pgst_pop_all_subtitles(pgst_strack_t *track);
void pgst_reset_subtitles(pgst_t *file);
void pgst_delete_subtitle(pgst_subtitle_t *subtitle);

/* Decoding and display: parses a unit into its planes (1 when it is cut
 * short), blends it over the video decoder's output, and the step run after
 * every decoded picture. */
int decompress_subtitle(pgst_t *file, pgst_subtitle_t *subtitle);
void overlay_subtitle(pgstvideo_t *video, pgst_subtitle_t *subtitle);
int pgst_decode_subtitle(pgstvideo_t *video);

#ifdef __cplusplus
}
#endif

#endif
