/* Transport stream packets: header, adaptation field with PCR, PES header,
 * and routing of the payload by PID. */
#include <stdio.h>
#include <string.h>

#include "mpegstream/libpgst.h"

#define SYNC_BYTE 0x47
#define PADDING_PID 0x1FFF

static uint32_t timestamp(const unsigned char *p) {
  uint64_t v = ((uint64_t)((p[0] >> 1) & 7) << 30) | ((uint64_t)p[1] << 22) |
               ((uint64_t)(p[2] >> 1) << 15) | ((uint64_t)p[3] << 7) |
               (p[4] >> 1);
  return (uint32_t)v;
}

/* Appends the rest of the packet to the buffer of its kind. */
static void copy_payload(pgst_demuxer_t *d, int kind) {
  int size = d->raw_size - d->raw_offset;
  if (size < 0) {
    fprintf(stderr, "get_transport_payload: got negative payload size!\n");
    return;
  }
  unsigned char **buf = &d->data_buffer;
  int32_t *alloc = &d->data_allocated, *used = &d->data_size;
  if (d->read_all && kind == 1) {
    buf = &d->audio_buffer;
    alloc = &d->audio_allocated;
    used = &d->audio_size;
  } else if (d->read_all && kind == 2) {
    buf = &d->video_buffer;
    alloc = &d->video_allocated;
    used = &d->video_size;
  }
  if (pgstdemux_reserve(buf, alloc, (int64_t)*used + size)) return;
  memcpy(*buf + *used, d->raw_data + d->raw_offset, (size_t)size);
  *used += size;
  d->raw_offset += size;
}

/* Each transport packet of audio is a unit of its own: only one that begins
 * a PES packet can carry a time stamp. */
static void note_audio_unit(pgst_demuxer_t *d, double pts) {
  if (!d->do_audio || d->read_all) return;
  d->unit_pts = pts;
  d->units++;
}

static void deliver_audio(pgst_demuxer_t *d) {
  note_audio_unit(d, d->pes_pts);
  d->audio_pts = d->time;
  d->astream = d->pid;
  copy_payload(d, 1);
}

static void deliver_video(pgst_demuxer_t *d) {
  d->video_pts = d->time;
  d->vstream = d->pid;
  copy_payload(d, 2);
}

static void route_audio(pgst_demuxer_t *d, int format) {
  d->got_audio = 1;
  if (d->read_all) pgstdemux_set_stream(d, 0, d->pid, format);
  if (d->astream_selected == -1) d->astream_selected = d->pid;
  if ((d->pid == d->astream_selected && d->do_audio) || d->read_all)
    deliver_audio(d);
}

/* A packet that begins a PES packet. Every header length is checked against
 * the packet; a header that runs past it is dropped. */
static void read_pes_start(pgst_demuxer_t *d) {
  const unsigned char *p = d->raw_data;
  int end = d->raw_size, at = d->raw_offset;
  if (at + 6 > end || p[at] != 0 || p[at + 1] != 0 || p[at + 2] != 1) return;
  d->pes_packets++;
  d->stream_id = p[at + 3];
  at += 6;
  if (d->stream_id == 0xBF) {
    fprintf(stderr, "stream_id == PGST_PRIVATE_STREAM_2\n");
    return;
  }
  if (d->stream_id == 0xBE) return;
  if (at + 3 > end) return;
  int flags = p[at + 1] >> 6, header = p[at + 2];
  at += 3;
  if (at + header > end) return;
  double pts = 0;
  d->pes_pts = -1;
  if ((flags == 2 || flags == 3) && header >= 5) {
    pts = timestamp(p + at);
    d->pes_pts = pts / 90000.0;
  }
  d->time = pts / 90000.0;
  d->raw_offset = at + header;

  int id = d->stream_id;
  if (id == 0xBD || id == 0xFD) {
    d->stream_id = 0;
    route_audio(d, PGST_AUDIO_AC3);
  } else if (id >= 0xC0 && id <= 0xDF) {
    route_audio(d, PGST_AUDIO_MPEG);
  } else if (id >= 0xE0 && id <= 0xEF) {
    d->got_video = 1;
    if (d->read_all)
      pgstdemux_set_stream(d, 1, d->pid, 1);
    else if (d->vstream_selected == -1)
      d->vstream_selected = d->pid;
    if ((d->pid == d->vstream_selected && d->do_video) || d->read_all)
      deliver_video(d);
  }
}

/* A packet that continues the PES packet of its PID. */
static void read_continuation(pgst_demuxer_t *d) {
  /* A track's demultiplexer starts with both PIDs set to its stream number,
   * so the kind it delivers decides which match counts. */
  if (d->pid == d->astream && (d->do_audio || d->read_all)) {
    if (d->do_audio) d->got_audio = 1;
    note_audio_unit(d, -1);
    copy_payload(d, 1);
  } else if (d->pid == d->vstream && (d->do_video || d->read_all)) {
    if (d->do_video) d->got_video = 1;
    copy_payload(d, 2);
  } else if (d->read_all) {
    copy_payload(d, 0);
  }
}

static void note_pid(pgst_demuxer_t *d) {
  for (int i = 0; i < d->total_pids; i++)
    if (d->pid_table[i] == d->pid) return;
  if (d->total_pids < PGST_PIDMAX) {
    d->pid_table[d->total_pids] = d->pid;
    d->continuity_counters[d->total_pids] = d->continuity_counter;
    d->total_pids++;
  }
}

int pgstdemux_read_transport(pgst_demuxer_t *d) {
  pgst_t *file = d->file;
  pgst_title_t *title = pgstdemux_current_title(d);
  if (!title) return 1;
  pgst_fs_t *fs = title->fs;

  d->trace = 0;
  d->raw_offset = 0;
  d->stream_id = 0;
  d->got_audio = d->got_video = 0;
  d->custom_id = -1;
  d->raw_size = file->packet_size;
  if (d->raw_size < 188 || d->raw_size > 192) return 1;

  if (file->is_bd) pgstio_seek_relative(fs, 4);
  if (pgstdemux_reserve(&d->raw_data, &d->raw_allocated, d->raw_size)) return 1;
  if (file->is_bd) d->raw_size -= 4;
  /* In a clean stream the packet starts right here and lies in the buffer:
   * it is taken in one copy. */
  pgstio_sync(fs);
  if (fs->buffer_offset >= 0 &&
      fs->buffer_offset + d->raw_size <= fs->buffer_size &&
      fs->buffer[fs->buffer_offset] == SYNC_BYTE) {
    memcpy(d->raw_data, fs->buffer + fs->buffer_offset, (size_t)d->raw_size);
    fs->buffer_offset += d->raw_size;
    fs->current_byte += d->raw_size;
  } else {
    /* the byte after the next sync byte; a sync byte that ends the file
     * starts no packet */
    if (pgstio_skip_past_byte(fs, SYNC_BYTE)) return 1;
    d->raw_data[0] = SYNC_BYTE;
    if (pgstio_read_data(d->raw_data + 1, d->raw_size - 1, fs)) return 1;
  }

  const unsigned char *p = d->raw_data;
  d->transport_error_indicator = p[1] >> 7;
  d->payload_unit_start_indicator = (p[1] >> 6) & 1;
  d->pid = ((p[1] & 0x1F) << 8) | p[2];
  d->adaptation_field_control = (p[3] >> 4) & 3;
  d->continuity_counter = p[3] & 0x0F;
  d->custom_id = d->pid;
  d->raw_offset = 4;

  if (!d->transport_error_indicator) {
    d->is_padding = d->pid == PADDING_PID;
    note_pid(d);
    if (!d->is_padding) {
      if (d->adaptation_field_control & 2) {
        d->adaptation_fields++;
        int length = p[4];
        if (length > 0 && 6 <= d->raw_size) {
          int flags = p[5];
          if ((flags & 0x10) && length >= 7 && 12 <= d->raw_size) {
            const unsigned char *pcr = p + 6;
            if (!(pcr[0] & 0x80)) {
              uint64_t base = ((uint64_t)pcr[0] << 25) |
                              ((uint64_t)pcr[1] << 17) |
                              ((uint64_t)pcr[2] << 9) |
                              ((uint64_t)pcr[3] << 1) | (pcr[4] >> 7);
              uint32_t ext = ((uint32_t)(pcr[4] & 1) << 8) | pcr[5];
              d->time = (double)(base + ext / 300) / 90000.0;
            } else {
              d->time = 0;
            }
          }
        }
        d->raw_offset = 4 + length + 1;
      }
      if ((d->adaptation_field_control & 1) && d->raw_offset <= d->raw_size) {
        if (d->payload_unit_start_indicator && d->pid == 0) {
          d->pat_packets++;
          int at = d->raw_offset + 1 + p[d->raw_offset];
          if (d->raw_offset < d->raw_size && at + 5 <= d->raw_size) {
            d->table_id = p[at];
            d->section_length = ((p[at + 1] & 0x0F) << 8) | p[at + 2];
            d->transport_stream_id = (p[at + 3] << 8) | p[at + 4];
          }
        } else if (d->payload_unit_start_indicator) {
          read_pes_start(d);
        } else {
          read_continuation(d);
        }
      } else if (d->adaptation_field_control & 1) {
        fprintf(stderr, "get_transport_payload: got negative payload size!\n");
      }
    }
  }
  d->program_byte = title->start_byte + fs->current_byte;
  return 0;
}
