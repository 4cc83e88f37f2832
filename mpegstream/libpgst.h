/* Public interface of libpgst, the MPEG stream library: opening MPEG-1/2
 * program streams, transport streams, DVD title sets and elementary streams,
 * and reading their audio, video and subtitle tracks. */
#ifndef PGST_LIBPGST_H
#define PGST_LIBPGST_H

#include <stdint.h>
#include <stdio.h>

#include "mpegstream/pgstaudio.h"
#include "mpegstream/pgstbits.h"
#include "mpegstream/pgstdemux.h"
#include "mpegstream/pgstfs.h"
#include "mpegstream/pgststrack.h"
#include "mpegstream/pgsttitle.h"
#include "mpegstream/pgsttrack.h"
#include "mpegstream/pgsttypes.h"
#include "mpegstream/pgstvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of pgst_open. */
enum {
  PGST_OPENED = 0,
  PGST_UNREADABLE = 1,
  PGST_TOC_VERSION = 2,
  PGST_TOC_DATE = 3
};

struct pgst_s {
  pgst_fs_t *fs;
  pgst_demuxer_t *demuxer;
  /* the tracks; each table holds up to PGST_MAX_STREAMS, grown as tracks
   * are made (pgst_reserve_track) */
  int32_t total_astreams;
  int32_t atracks_allocated;
  pgst_atrack_t **atrack;
  int32_t total_vstreams;
  int32_t vtracks_allocated;
  pgst_vtrack_t **vtrack;
  int32_t total_stracks;
  int32_t stracks_allocated;
  pgst_strack_t **strack;

  /* tables of contents, indexed by track number */
  int64_t **frame_offsets;
  int64_t **sample_offsets;
  int64_t **keyframe_numbers;
  int64_t *video_eof;
  int64_t *audio_eof;
  int32_t *total_frame_offsets;
  int32_t *total_sample_offsets;
  int64_t *total_samples;
  int32_t *total_keyframe_numbers;
  int32_t *channel_counts;
  pgst_index_t **indexes;
  int32_t total_indexes;
  /* tracks the tables above were allocated for */
  int32_t toc_atracks;
  int32_t toc_vtracks;
  int64_t index_bytes;

  int32_t is_transport_stream;
  int32_t is_program_stream;
  int32_t is_ifo_file;
  int32_t is_audio_stream;
  int32_t is_video_stream;
  int32_t is_bd;
  int32_t packet_size;
  int32_t last_type_read;
  int32_t last_stream_read;
  int32_t subtitle_shown;
  int32_t cpus;
  int32_t seekable;
  FILE *toc_fd;
  int32_t have_palette;
  unsigned char palette[16 * 4];
  int64_t source_date;
  /* path of the table of contents being written */
  char toc_path[PGST_PATH_MAX];
};

pgst_t *pgst_new(const char *path);
int pgst_delete(pgst_t *file);
/* Track table kinds of pgst_reserve_track. */
enum { PGST_AUDIO_TRACKS = 0, PGST_VIDEO_TRACKS = 1, PGST_SUBTITLE_TRACKS = 2 };
/* Makes room in one of FILE's track tables for one more track; 1 when the
 * table holds PGST_MAX_STREAMS tracks already or cannot grow. */
int pgst_reserve_track(pgst_t *file, int kind);
pgst_t *pgst_open(const char *path, int *error);
pgst_t *pgst_open_copy(const char *path, pgst_t *old, int *error);
int pgst_close(pgst_t *file);
int pgst_check_sig(const char *path);
int pgst_get_file_type(pgst_t *file, pgst_t *old, int *toc_atracks,
                       int *toc_vtracks);
pgst_demuxer_t *pgst_get_demuxer(pgst_t *file);
int pgst_major(void);
int pgst_minor(void);
int pgst_release(void);
double pgst_add_double_gcc(double a, double b);
double pgst_divide_double_gcc(double a, double b);

int pgst_has_audio(pgst_t *file);
int pgst_total_astreams(pgst_t *file);
int pgst_audio_channels(pgst_t *file, int stream);
int pgst_sample_rate(pgst_t *file, int stream);
long pgst_get_sample(pgst_t *file, int stream);
long pgst_audio_samples(pgst_t *file, int stream);
const char *pgst_audio_format(pgst_t *file, int stream);
int pgst_has_video(pgst_t *file);
int pgst_total_vstreams(pgst_t *file);
int pgst_video_width(pgst_t *file, int stream);
int pgst_video_height(pgst_t *file, int stream);
double pgst_aspect_ratio(pgst_t *file, int stream);
double pgst_frame_rate(pgst_t *file, int stream);
long pgst_video_frames(pgst_t *file, int stream);
long pgst_get_frame(pgst_t *file, int stream);
int pgst_colormodel(pgst_t *file, int stream);
int pgst_end_of_video(pgst_t *file, int stream);
int pgst_end_of_audio(pgst_t *file, int stream);
int64_t pgst_get_bytes(pgst_t *file);
int64_t pgst_tell_byte(pgst_t *file);
double pgst_get_time(pgst_t *file);
int64_t pgst_memory_usage(pgst_t *file);

int pgst_read_frame(pgst_t *file, unsigned char **output_rows, int in_x,
                    int in_y, int in_w, int in_h, int out_w, int out_h,
                    int color_model, int stream);
int pgst_read_yuvframe(pgst_t *file, char *y_output, char *u_output,
                       char *v_output, int in_x, int in_y, int in_w, int in_h,
                       int stream);
int pgst_read_yuvframe_ptr(pgst_t *file, char **y_output, char **u_output,
                           char **v_output, int stream);
int pgst_drop_frames(pgst_t *file, long frames, int stream);
int pgst_previous_frame(pgst_t *file, int stream);
int pgst_read_video_chunk(pgst_t *file, unsigned char *output, int32_t *size,
                          int32_t max_size, int stream);
int pgst_read_audio(pgst_t *file, float *output_f, int16_t *output_i,
                    int channel, long samples, int stream);
int pgst_reread_audio(pgst_t *file, float *output_f, int16_t *output_i,
                      int channel, long samples, int stream);
int pgst_read_audio_chunk(pgst_t *file, unsigned char *output, int32_t *size,
                          int32_t max_size, int stream);

int pgst_set_frame(pgst_t *file, long frame, int stream);
int pgst_set_sample(pgst_t *file, long sample, int stream);
int pgst_seek_byte(pgst_t *file, int64_t byte);
int pgst_set_cpus(pgst_t *file, int cpus);
/* Set to 1, the video decoder's pixel work (prediction, the inverse
 * transform, adding the residual) takes its plain C form in place of the
 * vector one, and slices' codes are read by the plain readers (a compare
 * per code table) instead of the single-lookup ones; set to 2, the vector forms
 * keep to 128-bit registers where the processor has wider ones. 0, the default,
 * is the fastest. Tests hold the forms against each other: all give the same
 * bytes. Process-wide; takes effect at the next block. */
void pgst_set_plain(int plain);
int pgst_plain(void);
int pgst_set_rowspan(pgst_t *file, int bytes, int stream);
int pgst_set_index_bytes(pgst_t *file, int64_t bytes);
int64_t pgst_get_source_date(pgst_t *file);

/* Peak index of an audio track: per channel, entries of two floats (the
 * maximum, then the minimum, of ZOOM consecutive samples). */
struct pgst_index_s {
  float **index_data;
  int32_t index_allocated;
  int32_t index_channels;
  int32_t index_size;
  int32_t index_zoom;
};

pgst_index_t *pgst_new_index(void);
void pgst_delete_index(pgst_index_t *index);

/* Building a table of contents: start, one packet unit per step until the
 * position reaches the total, then stop, which writes the file and frees
 * the handle. */
pgst_t *pgst_start_toc(const char *path, const char *toc_path,
                       int64_t *total_bytes);
int pgst_do_toc(pgst_t *file, int64_t *bytes_processed);
int pgst_stop_toc(pgst_t *file);
int pgst_update_index(pgst_t *file, int track, int flush);
int64_t pgst_calculate_source_date(const char *path);

/* Readers of tables of contents and DVD IFO files. */
int pgst_read_toc(pgst_t *file, int *atracks_return, int *vtracks_return);
int pgst_read_ifo(pgst_t *file, int read_cells);
int pgst_has_toc(pgst_t *file);
int pgst_index_tracks(pgst_t *file);
int pgst_index_channels(pgst_t *file, int track);
int pgst_index_zoom(pgst_t *file);
int pgst_index_size(pgst_t *file, int track);
float *pgst_index_data(pgst_t *file, int track, int channel);

#ifdef __cplusplus
}
#endif

#endif
