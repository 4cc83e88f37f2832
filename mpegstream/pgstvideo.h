/* Video decoder object of a video track. The MPEG video decoder plugs into
 * it; until it is present the object only holds its links and positions and
 * reads deliver no frames. */
#ifndef PGST_PGSTVIDEO_H
#define PGST_PGSTVIDEO_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pgstvideo_s {
  pgst_t *file;
  pgst_vtrack_t *track;
  pgst_bits_t *vstream;
  int32_t decoder_ready;
  int32_t row_span;
  int32_t total_frames;
  int64_t pending_byte;
  int32_t pending_frame;
  int32_t next_frame;
  int32_t last_frame_read;
  int32_t chroma_format;
  int32_t cpus;
};

pgstvideo_t *pgstvideo_new(pgst_t *file, pgst_vtrack_t *track);
int pgstvideo_delete(pgstvideo_t *video);
int pgstvideo_read_frame(pgstvideo_t *video, unsigned char **output_rows, int in_x, int in_y,
                         int in_w, int in_h, int out_w, int out_h, int color_model);
int pgstvideo_read_yuvframe(pgstvideo_t *video, char *y_output, char *u_output, char *v_output,
                            int in_x, int in_y, int in_w, int in_h);
int pgstvideo_read_yuvframe_ptr(pgstvideo_t *video, char **y_output, char **u_output,
                                char **v_output);
int pgstvideo_drop_frames(pgstvideo_t *video, int64_t frames);
int pgstvideo_previous_frame(pgstvideo_t *video);
int pgstvideo_seek_frame(pgstvideo_t *video, int64_t frame);
int pgstvideo_seek_byte(pgstvideo_t *video, int64_t byte);
int pgstvideo_set_cpus(pgstvideo_t *video, int cpus);
int pgstvideo_colormodel(pgstvideo_t *video);
int pgstvideo_read_raw(pgstvideo_t *video, unsigned char *output, int32_t *size, int32_t max_size);
int64_t pgstvideo_memory_usage(pgstvideo_t *video);

#ifdef __cplusplus
}
#endif

#endif
