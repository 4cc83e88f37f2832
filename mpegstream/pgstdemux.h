/* Demultiplexer: turns the packets of a program stream, a transport stream
 * or the blocks of an elementary stream into the payload of one stream,
 * forward or backward, in program bytes. */
#ifndef PGST_PGSTDEMUX_H
#define PGST_PGSTDEMUX_H

#include <stdint.h>
#include <stdio.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Transport PIDs whose first continuity counter is kept. */
#define PGST_PIDMAX 256

struct pgst_demuxer_s {
  pgst_t *file;
  /* one transport packet or program stream packet, made at the first */
  unsigned char *raw_data;
  int32_t raw_offset;
  int32_t raw_size;
  int32_t raw_allocated;
  /* payload delivered to the reader */
  unsigned char *data_buffer;
  int32_t data_allocated;
  int32_t data_size;
  int32_t data_position;
  int32_t data_start;
  /* payload of every stream while all streams are read */
  unsigned char *audio_buffer;
  int32_t audio_allocated;
  int32_t audio_size;
  int32_t audio_start;
  unsigned char *video_buffer;
  int32_t video_allocated;
  int32_t video_size;
  int32_t video_start;
  /* one subpicture packet */
  unsigned char *subtitle_buffer;
  int32_t subtitle_size;
  int32_t subtitle_allocated;
  /* subpicture units being assembled */
  pgst_subtitle_t **subtitles;
  int32_t total_subtitles;
  int32_t subtitles_allocated;

  int32_t do_audio;
  int32_t do_video;
  int32_t read_all;
  int32_t reverse;
  int32_t error_flag;
  unsigned char next_char;
  int64_t last_packet_start;
  int64_t last_packet_end;

  pgst_title_t **titles;
  int32_t total_titles;
  int32_t titles_allocated;
  int32_t current_title;

  /* format code by audio stream number, 1 by video stream number; each
   * table is made when its first stream is recorded, null while empty */
  int32_t *astream_table;
  int32_t *vstream_table;
  int32_t current_program;
  int32_t title_cell;
  int64_t program_byte;
  int64_t stream_size;
  int64_t stream_end;

  /* transport packet header */
  int32_t transport_error_indicator;
  int32_t payload_unit_start_indicator;
  int32_t pid;
  int32_t stream_id;
  int32_t custom_id;
  int32_t adaptation_field_control;
  int32_t continuity_counter;
  int32_t is_padding;
  int32_t pid_table[PGST_PIDMAX];
  int32_t continuity_counters[PGST_PIDMAX];
  int32_t total_pids;
  int32_t adaptation_fields;

  double time;
  int32_t astream;
  int32_t vstream;
  int32_t got_audio;
  int32_t got_video;
  int32_t got_subtitle;
  int32_t astream_selected;
  int32_t vstream_selected;
  int32_t aformat;

  int32_t pat_packets;
  int32_t table_id;
  int32_t section_length;
  int32_t transport_stream_id;
  int32_t pes_packets;

  double audio_pts;
  double video_pts;
  int32_t trace;
  /* The unit of payload in data_buffer: how many units were delivered, and
   * the time stamp in seconds of the first packet of audio in it, -1 when
   * that packet carries none. A time stamp belongs to the first frame that
   * begins in the packet. */
  int64_t units;
  double unit_pts;
  int32_t unit_fresh; /* no audio delivered yet from the unit being read */
  double pes_pts;     /* time stamp of the transport PES packet begun last */
};

/* The title the demultiplexer reads, or NULL when none is open. */
static inline pgst_title_t *pgstdemux_current_title(pgst_demuxer_t *d) {
  if (d->current_title < 0 || d->current_title >= d->total_titles) return NULL;
  return d->titles[d->current_title];
}

pgst_demuxer_t *pgst_new_demuxer(pgst_t *file, int do_audio, int do_video,
                                 int custom_id);
int pgst_delete_demuxer(pgst_demuxer_t *demuxer);
unsigned int pgstdemux_read_char_packet(pgst_demuxer_t *demuxer);
unsigned int pgstdemux_read_prev_char_packet(pgst_demuxer_t *demuxer);
int pgstdemux_read_data(pgst_demuxer_t *demuxer, unsigned char *output,
                        int size);
int pgst_read_next_packet(pgst_demuxer_t *demuxer);
int pgst_read_prev_packet(pgst_demuxer_t *demuxer);
int pgstdemux_read_program(pgst_demuxer_t *demuxer);
int pgstdemux_read_transport(pgst_demuxer_t *demuxer);
int pgstdemux_eof(pgst_demuxer_t *demuxer);
int pgstdemux_bof(pgst_demuxer_t *demuxer);
void pgstdemux_start_reverse(pgst_demuxer_t *demuxer);
void pgstdemux_start_forward(pgst_demuxer_t *demuxer);
int pgstdemux_seek_byte(pgst_demuxer_t *demuxer, int64_t byte);
int64_t pgstdemux_tell_byte(pgst_demuxer_t *demuxer);
double pgstdemux_get_time(pgst_demuxer_t *demuxer);
double pgstdemux_audio_pts(pgst_demuxer_t *demuxer);
double pgstdemux_video_pts(pgst_demuxer_t *demuxer);
void pgstdemux_reset_pts(pgst_demuxer_t *demuxer);
double pgstdemux_scan_pts(pgst_demuxer_t *demuxer);
int pgstdemux_goto_pts(pgst_demuxer_t *demuxer, double seconds);
int pgstdemux_append_data(pgst_demuxer_t *demuxer, const unsigned char *data,
                          int bytes);
int pgstdemux_shift_data(pgst_demuxer_t *demuxer, int bytes);
int pgst_finished_subtitles(pgst_demuxer_t *demuxer, int id);
void pgstdemux_print_streams(pgst_demuxer_t *demuxer, FILE *output);

/* Makes room for NEED bytes in a payload buffer; 1 when memory runs out. */
int pgstdemux_reserve(unsigned char **buffer, int32_t *allocated, int64_t need);
/* Entry NUMBER (below PGST_MAX_STREAMS) of the audio or, with VIDEO set,
 * the video stream table; 0 while the table is empty. */
int32_t pgstdemux_stream_entry(const pgst_demuxer_t *d, int video, int number);
/* Sets entry NUMBER (below PGST_MAX_STREAMS) of a stream table to VALUE,
 * making the table first; 1 when it cannot be made. */
int pgstdemux_set_stream(pgst_demuxer_t *d, int video, int number,
                         int32_t value);
/* Feeds the bytes of one subpicture packet of substream ID to the units
 * being assembled. */
void pgstdemux_collect_subtitle(pgst_demuxer_t *demuxer, int id,
                                const unsigned char *data, int size,
                                int64_t offset);

#ifdef __cplusplus
}
#endif

#endif
