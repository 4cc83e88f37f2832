/* Video decoder object. It holds the track links, the bit reader on the
 * track's demultiplexer and the frame positions; the MPEG video decoder
 * hangs off it, and until it is there reads deliver no frames. */
#include "mpegstream/pgstvideo.h"

#include <stdlib.h>

#include "mpegstream/libpgst.h"

pgstvideo_t *pgstvideo_new(pgst_t *file, pgst_vtrack_t *track) {
  pgstvideo_t *v = (pgstvideo_t *)calloc(1, sizeof(pgstvideo_t));
  if (!v) return NULL;
  v->file = file;
  v->track = track;
  v->vstream = pgstbits_new_stream(file, track->demuxer);
  v->next_frame = -1;
  v->last_frame_read = -1;
  v->pending_frame = -1;
  v->pending_byte = -1;
  v->chroma_format = 1;
  return v;
}

int pgstvideo_delete(pgstvideo_t *video) {
  if (!video) return 0;
  pgstbits_delete_stream(video->vstream);
  free(video);
  return 0;
}

int pgstvideo_read_frame(pgstvideo_t *video, unsigned char **output_rows, int in_x, int in_y,
                         int in_w, int in_h, int out_w, int out_h, int color_model) {
  return 1;
}

int pgstvideo_read_yuvframe(pgstvideo_t *video, char *y_output, char *u_output, char *v_output,
                            int in_x, int in_y, int in_w, int in_h) {
  return 1;
}

int pgstvideo_read_yuvframe_ptr(pgstvideo_t *video, char **y_output, char **u_output,
                                char **v_output) {
  *y_output = *u_output = *v_output = NULL;
  return 1;
}

int pgstvideo_drop_frames(pgstvideo_t *video, int64_t frames) { return 1; }
int pgstvideo_previous_frame(pgstvideo_t *video) { return 1; }

int pgstvideo_seek_frame(pgstvideo_t *video, int64_t frame) {
  video->pending_frame = (int32_t)frame;
  return 0;
}

int pgstvideo_seek_byte(pgstvideo_t *video, int64_t byte) {
  video->pending_byte = byte;
  return 0;
}

int pgstvideo_set_cpus(pgstvideo_t *video, int cpus) { return 0; }

int pgstvideo_colormodel(pgstvideo_t *video) { return video->chroma_format == 2 ? 13 : 12; }

int pgstvideo_read_raw(pgstvideo_t *video, unsigned char *output, int32_t *size,
                       int32_t max_size) {
  *size = 0;
  return pgstdemux_eof(video->track->demuxer);
}

int64_t pgstvideo_memory_usage(pgstvideo_t *video) { return 0; }
