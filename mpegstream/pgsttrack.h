/* Audio and video tracks: each owns its demultiplexer, so that every track
 * reads the source at its own position, its decoder and its seek tables. */
#ifndef PGST_PGSTTRACK_H
#define PGST_PGSTTRACK_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Samples between two entries of an audio track's offset table. */
#define PGST_AUDIO_CHUNKSIZE 0x10000

/* Where the payload appended to a track's demultiplexer came from while a
 * table of contents is built: the program byte of each packet by the
 * position of its first byte in the data buffer. */
typedef struct {
  int32_t *positions;
  int64_t *bytes;
  int32_t total;
  int32_t allocated;
} pgst_marks_t;

int pgst_marks_add(pgst_marks_t *marks, int32_t position, int64_t byte);
/* The program byte of the packet that holds buffer position POSITION. */
int64_t pgst_marks_byte_at(const pgst_marks_t *marks, int32_t position,
                           int64_t fallback);
/* The buffer dropped its first BYTES bytes. */
void pgst_marks_shift(pgst_marks_t *marks, int32_t bytes);
void pgst_marks_free(pgst_marks_t *marks);

struct pgst_atrack_s {
  int32_t channels;
  int32_t sample_rate;
  pgst_demuxer_t *demuxer;
  pgstaudio_t *audio;
  int32_t current_position;
  int64_t total_samples;
  int32_t format;
  int32_t pid;
  int64_t *sample_offsets;
  int32_t total_sample_offsets;
  int32_t sample_offsets_allocated;
  int32_t private_offsets;
  int64_t eof_offset;
  int64_t prev_offset;
  /* While a table of contents is built: the program byte of each payload
   * appended to the demultiplexer, by its position in the data buffer, and
   * the first sample and program byte of each decoded frame not yet in the
   * peak index, so that an offset names the packet where its frame starts
   * (the decoded frames are noted by the audio object). */
  pgst_marks_t marks;
  /* decode what is buffered even below the streaming threshold: the
   * source has ended */
  int32_t drain;
};

struct pgst_vtrack_s {
  int32_t width;
  int32_t height;
  double frame_rate;
  float aspect_ratio;
  pgst_demuxer_t *demuxer;
  pgstvideo_t *video;
  pgst_subtitle_t **subtitles;
  int32_t total_subtitles;
  int32_t current_position;
  int32_t total_frames;
  int32_t pid;
  int64_t *frame_offsets;
  int32_t total_frame_offsets;
  int32_t frame_offsets_allocated;
  int64_t *keyframe_numbers;
  int32_t total_keyframe_numbers;
  int32_t keyframe_numbers_allocated;
  int64_t prev_offset;
  int64_t frame_start;
  int64_t eof_offset;
  int32_t got_top;
  int32_t got_keyframe;
  pgst_cache_t *cache;
  int32_t private_offsets;
  pgst_marks_t marks;
};

pgst_atrack_t *pgst_new_atrack(pgst_t *file, int number, int format,
                               pgst_demuxer_t *demuxer, int track);
int pgst_delete_atrack(pgst_t *file, pgst_atrack_t *atrack);
int pgst_append_samples(pgst_atrack_t *atrack, int64_t offset);
pgst_vtrack_t *pgst_new_vtrack(pgst_t *file, int number,
                               pgst_demuxer_t *demuxer, int track);
int pgst_delete_vtrack(pgst_t *file, pgst_vtrack_t *vtrack);
int pgst_append_frame(pgst_vtrack_t *vtrack, int64_t offset, int is_keyframe);

#ifdef __cplusplus
}
#endif

#endif
