/* Demultiplexer: packet fetching forward and backward, payload byte reads,
 * and program stream packs. */
#include "mpegstream/pgstdemux.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

#define PACK_START_CODE 0x000001BA
#define SYSTEM_START_CODE 0x000001BB
#define PROGRAM_END_CODE 0x000001B9
#define PADDING_STREAM 0xBE
#define PRIVATE_STREAM_1 0xBD
#define PRIVATE_STREAM_2 0xBF
/* Bytes a payload buffer holds before its first packet. */
#define PAYLOAD_BUFFER_START 4096

int pgstdemux_reserve(unsigned char **buffer, int32_t *allocated,
                      int64_t need) {
  if (need <= *allocated) return 0;
  if (need > INT32_MAX / 2) return 1;
  int64_t n = *allocated > 0 ? *allocated : 4096;
  while (n < need) n *= 2;
  unsigned char *b = (unsigned char *)realloc(*buffer, (size_t)n);
  if (!b) return 1;
  *buffer = b;
  *allocated = (int32_t)n;
  return 0;
}

int32_t pgstdemux_stream_entry(const pgst_demuxer_t *d, int video, int number) {
  const int32_t *table = video ? d->vstream_table : d->astream_table;
  return table ? table[number] : 0;
}

int pgstdemux_set_stream(pgst_demuxer_t *d, int video, int number,
                         int32_t value) {
  int32_t **table = video ? &d->vstream_table : &d->astream_table;
  if (!*table) {
    if (!value) return 0;
    *table = (int32_t *)calloc(PGST_MAX_STREAMS, sizeof(int32_t));
    if (!*table) return 1;
  }
  (*table)[number] = value;
  return 0;
}

pgst_demuxer_t *pgst_new_demuxer(pgst_t *file, int do_audio, int do_video,
                                 int custom_id) {
  pgst_demuxer_t *d = (pgst_demuxer_t *)calloc(1, sizeof(pgst_demuxer_t));
  if (!d) return NULL;
  d->file = file;
  /* Every byte of these buffers is written before it is read (each has
   * its own fill count), so they are not cleared: clearing them for every
   * track costs more than opening a small source. The payload buffers
   * start small and grow as packets are delivered into them (most
   * demultiplexers fill one of the three); the packet buffer is made at
   * the first packet read, at its length, the subtitle buffer and the
   * stream tables only by a demultiplexer that meets a subtitle or
   * records a stream. */
  d->data_buffer = (unsigned char *)malloc(PAYLOAD_BUFFER_START);
  d->audio_buffer = (unsigned char *)malloc(PAYLOAD_BUFFER_START);
  d->video_buffer = (unsigned char *)malloc(PAYLOAD_BUFFER_START);
  if (!d->data_buffer || !d->audio_buffer || !d->video_buffer) {
    pgst_delete_demuxer(d);
    return NULL;
  }
  d->data_allocated = d->audio_allocated = d->video_allocated =
      PAYLOAD_BUFFER_START;
  d->raw_size = 0;
  d->do_audio = do_audio;
  d->do_video = do_video;
  d->astream = d->vstream = custom_id;
  d->astream_selected = d->vstream_selected = custom_id;
  d->custom_id = -1;
  d->audio_pts = d->video_pts = -1;
  d->unit_pts = d->pes_pts = -1;
  d->current_title = -1;
  d->stream_end = -1;
  return d;
}

int pgst_delete_demuxer(pgst_demuxer_t *d) {
  if (!d) return 0;
  if (pgstdemux_current_title(d))
    pgstio_close_file(pgstdemux_current_title(d)->fs);
  for (int i = 0; i < d->total_titles; i++) pgst_delete_title(d->titles[i]);
  free(d->titles);
  free(d->raw_data);
  free(d->data_buffer);
  free(d->audio_buffer);
  free(d->video_buffer);
  free(d->subtitle_buffer);
  free(d->astream_table);
  free(d->vstream_table);
  for (int i = 0; i < d->total_subtitles; i++)
    pgst_delete_subtitle(d->subtitles[i]);
  free(d->subtitles);
  free(d);
  return 0;
}

/* A 33-bit time stamp in 5 bytes, of which the low 32 bits are kept. */
static uint32_t read_timestamp(const unsigned char *p) {
  uint64_t v = ((uint64_t)((p[0] >> 1) & 7) << 30) | ((uint64_t)p[1] << 22) |
               ((uint64_t)(p[2] >> 1) << 15) | ((uint64_t)p[3] << 7) |
               (p[4] >> 1);
  return (uint32_t)v;
}

/* Appends one PES payload to the buffer its kind goes to. */
static void deliver(pgst_demuxer_t *d, const unsigned char *p, int size,
                    int audio) {
  if (size <= 0) return;
  unsigned char **buf = &d->data_buffer;
  int32_t *alloc = &d->data_allocated, *used = &d->data_size;
  if (d->read_all) {
    buf = audio ? &d->audio_buffer : &d->video_buffer;
    alloc = audio ? &d->audio_allocated : &d->video_allocated;
    used = audio ? &d->audio_size : &d->video_size;
  }
  if (pgstdemux_reserve(buf, alloc, (int64_t)*used + size)) return;
  memcpy(*buf + *used, p, (size_t)size);
  *used += size;
}

/* DVD LPCM goes to the decoder as a frame with a 20-byte header of its own:
 * magic, sample rate, bits, channels and frame size in host order, the frame
 * size written over the 3-byte private header. A frame that would not fit
 * the audio decoder's frame buffer is not delivered. */
static void deliver_lpcm(pgst_demuxer_t *d, const unsigned char *p, int size) {
  if (size < 3) return;
  int32_t frame_size = size + 17;
  if (frame_size > PGST_AUDIO_FRAME_MAX) return;
  unsigned char **buf = d->read_all ? &d->audio_buffer : &d->data_buffer;
  int32_t *alloc = d->read_all ? &d->audio_allocated : &d->data_allocated;
  int32_t *used = d->read_all ? &d->audio_size : &d->data_size;
  if (pgstdemux_reserve(buf, alloc, (int64_t)*used + frame_size)) return;
  unsigned char *out = *buf + *used;
  static const int32_t bits_by_code[4] = {16, 20, 24, 16};
  int f = p[1];
  int32_t header[4] = {48000, bits_by_code[f >> 6], (f & 7) + 1, frame_size};
  out[0] = 0x7F;
  out[1] = 0x7F;
  out[2] = 0x80;
  out[3] = 0x7F;
  memcpy(out + 4, header, sizeof(header));
  memcpy(out + PGST_LPCM_HEADER, p + 3, (size_t)(size - 3));
  *used += frame_size;
}

/* Audio or video PES payload of stream NUMBER: records the stream and
 * delivers it when this demultiplexer wants it. */
static void route_stream(pgst_demuxer_t *d, int number, int audio, int format,
                         int have_pts, uint32_t pts, const unsigned char *p,
                         int size) {
  d->custom_id = number;
  if (audio) {
    d->got_audio = 1;
    if (d->read_all)
      pgstdemux_set_stream(d, 0, number, format);
    else if (d->astream_selected == -1)
      d->astream_selected = number;
    if (have_pts) d->audio_pts = pts / 90000.0;
    if (number == d->astream_selected && d->do_audio && !d->read_all &&
        d->unit_fresh) {
      d->unit_fresh = 0;
      d->unit_pts = have_pts ? pts / 90000.0 : -1;
      d->units++;
    }
    if ((number == d->astream_selected && d->do_audio) || d->read_all) {
      if (format == PGST_AUDIO_PCM)
        deliver_lpcm(d, p, size);
      else
        deliver(d, p, size, 1);
    }
  } else {
    d->got_video = 1;
    if (d->read_all)
      pgstdemux_set_stream(d, 1, number, 1);
    else if (d->vstream_selected == -1)
      d->vstream_selected = number;
    if (have_pts) d->video_pts = pts / 90000.0;
    if ((number == d->vstream_selected && d->do_video) || d->read_all)
      deliver(d, p, size, 0);
  }
}

/* One PES packet of a pack; the packet is read whole and every header
 * length is checked against it. Returns 1 when the pack read must end. */
static int read_pes_packet(pgst_demuxer_t *d, pgst_fs_t *fs, int id) {
  d->stream_id = id;
  d->data_start = d->data_size;
  d->audio_start = d->audio_size;
  d->video_start = d->video_size;
  int length = (int)pgstio_read_int16(fs);
  if (id == PADDING_STREAM || id == PRIVATE_STREAM_2) {
    pgstio_seek_relative(fs, length);
    return 0;
  }
  int64_t avail = fs->total_bytes - fs->current_byte;
  int n = avail < length ? (int)(avail > 0 ? avail : 0) : length;
  if (pgstdemux_reserve(&d->raw_data, &d->raw_allocated, n > 0 ? n : 1))
    return 1;
  unsigned char *p = d->raw_data;
  if (pgstio_read_data(p, n, fs)) n = 0;

  int pos = 0, have_pts = 0;
  uint32_t pts = 0;
  if (n > 0 && (p[0] >> 6) == 2) {
    if (n < 3) return 0;
    int flags = p[1] >> 6, header = p[2];
    if (3 + header > n) return 0;
    if ((flags == 2 || flags == 3) && header >= 5) {
      pts = read_timestamp(p + 3);
      have_pts = 1;
    }
    if (d->trace) {
      if (flags == 3 && header >= 10)
        fprintf(stderr, "pts=%d dts=%d\n", (int)pts,
                (int)read_timestamp(p + 8));
      else if (have_pts)
        fprintf(stderr, "pts=%d\n", (int)pts);
    }
    pos = 3 + header;
  } else {
    while (pos < n && p[pos] == 0xFF) pos++;
    if (pos < n && (p[pos] & 0x40)) pos += 2;
    if (pos >= n) return 0;
    int c = p[pos];
    if (c > 0x2F) {
      if (pos + 10 > n) return 0;
      pts = read_timestamp(p + pos);
      have_pts = 1;
      pos += 10;
    } else if (c > 0x1F) {
      if (pos + 5 > n) return 0;
      pts = read_timestamp(p + pos);
      have_pts = 1;
      pos += 5;
    } else if (c == 0x0F) {
      pos++;
    } else {
      return 1;
    }
  }

  const unsigned char *payload = p + pos;
  int size = n - pos;
  if (id >= 0xC0 && id <= 0xDF) {
    route_stream(d, id & 0x0F, 1, PGST_AUDIO_MPEG, have_pts, pts, payload,
                 size);
  } else if (id >= 0xE0 && id <= 0xEF) {
    route_stream(d, id & 0x0F, 0, 0, have_pts, pts, payload, size);
  } else if (id == PRIVATE_STREAM_1 && size > 0) {
    int sub = payload[0];
    if (sub >= 0x20 && sub <= 0x2F) {
      d->stream_id = sub;
      d->custom_id = sub;
      /* a payload is shorter than the 16-bit packet length */
      if (!d->subtitle_buffer) {
        d->subtitle_buffer = (unsigned char *)malloc(PGST_PACKET_BUFFER_SIZE);
        if (!d->subtitle_buffer) return 0;
        d->subtitle_allocated = PGST_PACKET_BUFFER_SIZE;
      }
      memcpy(d->subtitle_buffer, payload + 1, (size_t)(size - 1));
      d->subtitle_size = size - 1;
      /* units go to the handle's tracks once: from the demultiplexer of
       * the video, or of a scan of every stream */
      if (d->do_video || d->read_all)
        pgstdemux_collect_subtitle(d, sub, d->subtitle_buffer, d->subtitle_size,
                                   d->program_byte);
    } else if ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xAF)) {
      int format = sub < 0xA0 ? PGST_AUDIO_AC3 : PGST_AUDIO_PCM;
      d->stream_id = sub;
      /* Substream id, frame count and first access unit pointer. */
      int skip = size < 4 ? size : 4;
      int wanted = (sub == d->astream_selected || d->astream_selected == -1) &&
                   d->do_audio;
      if (wanted || d->read_all) d->aformat = format;
      route_stream(d, sub, 1, format, have_pts, pts, payload + skip,
                   size - skip);
    }
  }
  return 0;
}

/* The pack header after its start code: the clock reference sets time. */
static void read_pack_header(pgst_demuxer_t *d, pgst_fs_t *fs) {
  unsigned char h[6];
  unsigned c = pgstio_read_char(fs);
  pgstio_seek_relative(fs, -1);
  if ((c >> 4) == 2) {
    if (pgstio_read_data(h, 5, fs)) return;
    d->time = read_timestamp(h) / 90000.0;
    pgstio_seek_relative(fs, 3);
  } else if (c & 0x40) {
    if (pgstio_read_data(h, 6, fs)) return;
    uint64_t base =
        ((uint64_t)((h[0] >> 3) & 7) << 30) | ((uint64_t)(h[0] & 3) << 28) |
        ((uint64_t)h[1] << 20) | ((uint64_t)(h[2] >> 3) << 15) |
        ((uint64_t)(h[2] & 3) << 13) | ((uint64_t)h[3] << 5) | (h[4] >> 3);
    uint32_t ext = ((uint32_t)(h[4] & 3) << 7) | (h[5] >> 1);
    d->time = ((uint32_t)base + ext / 300) / 90000.0;
    pgstio_seek_relative(fs, 3);
    unsigned stuffing = pgstio_read_char(fs) & 7;
    pgstio_seek_relative(fs, stuffing);
  } else {
    pgstio_seek_relative(fs, 2);
  }
}

int pgstdemux_read_program(pgst_demuxer_t *d) {
  pgst_title_t *title = pgstdemux_current_title(d);
  if (!title) return 1;
  pgst_fs_t *fs = title->fs;
  d->got_audio = d->got_video = d->got_subtitle = 0;
  d->stream_id = 0;
  d->custom_id = -1;
  if (fs->current_byte >= fs->total_bytes) return 1;
  d->unit_fresh = 1;

  int begun = 0;
  for (;;) {
    uint32_t code = pgstio_read_int32(fs);
    if (code == PACK_START_CODE) {
      if (begun) {
        pgstio_seek_relative(fs, -4);
        break;
      }
      d->last_packet_start = fs->current_byte - 4;
      read_pack_header(d, fs);
      begun = 1;
    } else if (begun && code == SYSTEM_START_CODE) {
      pgstio_seek_relative(fs, pgstio_read_int16(fs));
    } else if (begun && (code >> 8) == 1 && code != PROGRAM_END_CODE) {
      if (read_pes_packet(d, fs, code & 0xFF)) break;
    } else {
      /* only a start code prefix can match: go straight to the next one */
      pgstio_seek_relative(fs, -3);
      pgstio_skip_to_prefix(fs);
    }
    if (fs->current_byte >= fs->total_bytes) break;
  }
  if (fs->current_byte > fs->total_bytes) fs->current_byte = fs->total_bytes;
  d->last_packet_end = fs->current_byte;
  if (title->cell_table_size > 0) {
    pgst_cell_t *cell = &title->cell_table[d->title_cell];
    d->program_byte =
        fs->current_byte + cell->program_start - cell->title_start;
  } else {
    d->program_byte = fs->current_byte + title->start_byte;
  }
  return 0;
}

/* One block of an elementary stream. */
static int read_elementary(pgst_demuxer_t *d) {
  pgst_title_t *title = pgstdemux_current_title(d);
  if (!title) return 1;
  pgst_fs_t *fs = title->fs;
  /* A block ends at the end of the file or of the cell being read. */
  int64_t avail = fs->total_bytes - fs->current_byte;
  if (title->cell_table_size > 0 && d->title_cell < title->cell_table_size) {
    int64_t cell_left =
        title->cell_table[d->title_cell].title_end - fs->current_byte;
    if (cell_left < avail) avail = cell_left;
  }
  int n = d->file->packet_size;
  if (avail < n) n = (int)(avail > 0 ? avail : 0);
  if (n <= 0) return 1;
  unsigned char **buf = &d->data_buffer;
  int32_t *alloc = &d->data_allocated, *used = &d->data_size;
  if (d->read_all && d->file->is_audio_stream) {
    buf = &d->audio_buffer;
    alloc = &d->audio_allocated;
    used = &d->audio_size;
  } else if (d->read_all && d->file->is_video_stream) {
    buf = &d->video_buffer;
    alloc = &d->video_allocated;
    used = &d->video_size;
  }
  if (pgstdemux_reserve(buf, alloc, n) || pgstio_read_data(*buf, n, fs))
    return 1;
  *used = n;
  d->program_byte += n;
  return 0;
}

static int read_unit(pgst_demuxer_t *d) {
  if (d->file->is_transport_stream) return pgstdemux_read_transport(d);
  if (d->file->is_program_stream) return pgstdemux_read_program(d);
  return read_elementary(d);
}

static void empty_buffers(pgst_demuxer_t *d) {
  d->data_size = 0;
  d->data_position = 0;
  d->audio_size = 0;
  d->video_size = 0;
}

/* Positions the title files for program_byte by the forward rule, which a
 * unit read from its start needs whatever the direction. */
static int position_forward(pgst_demuxer_t *d) {
  int reverse = d->reverse;
  d->reverse = 0;
  int result = pgst_seek_phys(d);
  d->reverse = reverse;
  return result;
}

/* Reads the byte before program_byte and steps program_byte back. */
static int read_byte_backward(pgst_demuxer_t *d, unsigned *c) {
  if (pgst_seek_phys(d)) return 1;
  pgst_fs_t *fs = pgstdemux_current_title(d)->fs;
  pgstio_seek(fs, fs->current_byte - 1);
  *c = pgstio_read_char(fs);
  d->program_byte--;
  return 0;
}

/* Moves program_byte back to the previous pack start code; 1 when there is
 * none before it. */
static int scan_back_pack(pgst_demuxer_t *d) {
  uint32_t code = 0;
  unsigned char block[4096];
  while (d->program_byte > 0) {
    /* The bytes before program_byte in its cell are one run of its title
     * file: read them a block at a time. */
    if (pgst_seek_phys(d)) return 1;
    pgst_title_t *title = pgstdemux_current_title(d);
    pgst_cell_t *cell = &title->cell_table[d->title_cell];
    int64_t run = d->program_byte - cell->program_start;
    if (run > (int64_t)sizeof(block)) run = (int64_t)sizeof(block);
    if (run <= 0) {
      unsigned c;
      if (read_byte_backward(d, &c)) return 1;
      code = (code >> 8) | ((uint32_t)c << 24);
      if (code == PACK_START_CODE) return 0;
      continue;
    }
    pgst_fs_t *fs = title->fs;
    pgstio_seek(fs, fs->current_byte - run);
    pgstio_read_padded(block, run, fs);
    for (int64_t i = run - 1; i >= 0; i--) {
      code = (code >> 8) | ((uint32_t)block[i] << 24);
      d->program_byte--;
      if (code == PACK_START_CODE) return 0;
    }
  }
  return 1;
}

/* Start of the elementary block that holds the byte before BYTE. */
static int64_t block_before(pgst_demuxer_t *d, int64_t byte) {
  int64_t size = d->file->packet_size > 0 ? d->file->packet_size : 2048;
  return ((byte - 1) / size) * size;
}

/* After reading backward, program_byte is the start of the unit last
 * delivered: move past it so that forward reading goes on after it. */
static int skip_unit_forward(pgst_demuxer_t *d, int unit_size) {
  if (d->file->is_program_stream) {
    uint32_t code = 0xFFFFFFFF;
    d->program_byte++;
    for (;;) {
      if (position_forward(d)) return 1;
      pgst_fs_t *fs = pgstdemux_current_title(d)->fs;
      if (fs->current_byte >= fs->total_bytes &&
          d->current_title == d->total_titles - 1)
        return 1;
      code = (code << 8) | pgstio_read_char(fs);
      d->program_byte++;
      if (code == PACK_START_CODE) {
        d->program_byte -= 4;
        return 0;
      }
    }
  }
  if (d->file->is_transport_stream)
    d->program_byte += d->file->packet_size;
  else
    d->program_byte += unit_size > 0 ? unit_size : d->file->packet_size;
  return 0;
}

int pgst_read_next_packet(pgst_demuxer_t *d) {
  if (!pgstdemux_current_title(d)) return 1;
  int unit_size = d->data_size;
  empty_buffers(d);
  int result = 0;
  if (d->reverse) {
    /* program_byte is the start of the unit read last; when the buffer
     * still held it, go on after it, else (the backward fetch failed at the
     * start) read from there. */
    if (d->program_byte < 0) d->program_byte = 0;
    if (unit_size > 0) result = skip_unit_forward(d, unit_size);
    d->reverse = 0;
    if (result) return result;
  }
  do {
    result = pgst_seek_phys(d);
    if (!result) result = read_unit(d);
  } while (!result && d->data_size == 0 && (d->do_audio || d->do_video));
  return result;
}

int pgst_read_prev_packet(pgst_demuxer_t *d) {
  if (!pgstdemux_current_title(d)) return 1;
  pgst_t *file = d->file;
  int had_unit = d->data_size > 0;
  empty_buffers(d);
  int result = 0;
  if (!d->reverse) {
    /* Reading forward, program_byte is the end of the unit read last. When
     * the buffer still held that unit, step back over it, so that the unit
     * before it comes next; after a failed fetch at the end it is the unit
     * to deliver. */
    d->reverse = 1;
    if (had_unit) {
      if (file->is_program_stream) {
        result = scan_back_pack(d);
      } else if (file->is_transport_stream) {
        d->program_byte -= file->packet_size;
      } else if (d->program_byte > 0) {
        d->program_byte = block_before(d, d->program_byte);
      }
    }
  }
  do {
    if (result) break;
    if (file->is_program_stream) {
      result = scan_back_pack(d);
    } else if (file->is_transport_stream) {
      if (d->trace)
        printf(
            "pgst_read_prev_packet 1 result=%d title=%d tell=%llx "
            "program_byte=%llx\n",
            result, d->current_title,
            (unsigned long long)pgstdemux_current_title(d)->fs->current_byte,
            (unsigned long long)d->program_byte);
      if (d->program_byte - file->packet_size < 0) {
        result = 1;
      } else {
        d->program_byte -= file->packet_size;
        result = position_forward(d);
      }
      if (d->trace)
        printf(
            "pgst_read_prev_packet 100 result=%d title=%d tell=%llx "
            "program_byte=%llx\n",
            result, d->current_title,
            (unsigned long long)pgstdemux_current_title(d)->fs->current_byte,
            (unsigned long long)d->program_byte);
    } else if (d->program_byte <= 0) {
      result = 1;
    } else {
      d->program_byte = block_before(d, d->program_byte);
      result = position_forward(d);
    }
    if (result) break;

    int64_t start = d->program_byte;
    if (file->is_transport_stream) {
      result = pgstdemux_read_transport(d);
      d->program_byte = start;
    } else if (file->is_program_stream) {
      result = position_forward(d);
      if (!result) result = pgstdemux_read_program(d);
      d->program_byte = start;
    } else {
      int read_all = d->read_all;
      d->read_all = 0;
      result = read_elementary(d);
      d->read_all = read_all;
      d->program_byte = start;
    }
    if (!result) pgst_seek_phys(d);
  } while (!result && d->data_size == 0 && (d->do_audio || d->do_video));
  return result;
}

unsigned int pgstdemux_read_char_packet(pgst_demuxer_t *d) {
  d->error_flag = 0;
  d->next_char = 0xFF;
  if (d->data_position >= d->data_size) {
    int result = pgst_read_next_packet(d);
    if (result) {
      d->error_flag = result;
      return d->next_char;
    }
  }
  if (d->data_position < 0 || d->data_position >= d->data_size) {
    d->error_flag = 1;
    return d->next_char;
  }
  d->next_char = d->data_buffer[d->data_position++];
  return d->next_char;
}

unsigned int pgstdemux_read_prev_char_packet(pgst_demuxer_t *d) {
  d->error_flag = 0;
  d->data_position--;
  if (d->data_position < 0) {
    d->error_flag = pgst_read_prev_packet(d);
    d->data_position = d->error_flag ? 0 : d->data_size - 1;
  }
  if (d->error_flag || d->data_position < 0 || d->data_position >= d->data_size)
    return d->next_char;
  d->next_char = d->data_buffer[d->data_position];
  return d->next_char;
}

int pgstdemux_read_data(pgst_demuxer_t *d, unsigned char *output, int size) {
  d->error_flag = 0;
  if (d->data_position < 0) {
    int result = pgst_read_prev_packet(d);
    if (result) {
      d->error_flag = result;
      return result;
    }
    d->data_position += d->data_size;
    if (d->data_position < 0) d->data_position = 0;
  }
  int done = 0;
  while (done < size) {
    int avail = d->data_size - d->data_position;
    if (avail > 0) {
      int n = size - done < avail ? size - done : avail;
      memcpy(output + done, d->data_buffer + d->data_position, (size_t)n);
      d->data_position += n;
      done += n;
    } else {
      int result = pgst_read_next_packet(d);
      if (result) {
        d->error_flag = result;
        return result;
      }
    }
  }
  return 0;
}

/* 1 when no cell of the program being read lies at or after the program
 * byte: the last cell can end before its title file does. Only looked up
 * once the byte has left the current cell. */
static int past_last_cell(pgst_demuxer_t *d, pgst_title_t *title) {
  if (title->cell_table_size <= 0 || d->title_cell < 0 ||
      d->title_cell >= title->cell_table_size)
    return 0;
  if (d->program_byte < title->cell_table[d->title_cell].program_end) return 0;
  for (int i = d->current_title; i < d->total_titles; i++) {
    pgst_title_t *t = d->titles[i];
    for (int j = i == d->current_title ? d->title_cell : 0;
         j < t->cell_table_size; j++) {
      pgst_cell_t *c = &t->cell_table[j];
      if (c->program == d->current_program && c->program_end > d->program_byte)
        return 0;
    }
  }
  return 1;
}

int pgstdemux_eof(pgst_demuxer_t *d) {
  if (!d->file->seekable) return d->data_position >= d->data_size;
  pgst_title_t *title = pgstdemux_current_title(d);
  if (!title) return 1;
  if (title->fs->current_byte >= title->fs->total_bytes &&
      d->current_title >= d->total_titles - 1)
    return 1;
  if (d->stream_end > 0 && d->program_byte >= d->stream_end) return 1;
  if (!d->reverse && past_last_cell(d, title)) return 1;
  return 0;
}

int pgstdemux_bof(pgst_demuxer_t *d) {
  return d->current_title == 0 && d->total_titles > 0 &&
         d->titles[0]->fs->current_byte < 0;
}

void pgstdemux_start_reverse(pgst_demuxer_t *d) { d->reverse = 1; }
void pgstdemux_start_forward(pgst_demuxer_t *d) { d->reverse = 0; }

int pgstdemux_seek_byte(pgst_demuxer_t *d, int64_t byte) {
  empty_buffers(d);
  if (d->file->is_transport_stream && d->file->packet_size > 0)
    byte -= byte % d->file->packet_size;
  d->program_byte = byte;
  /* nothing lies before the start: place it by the forward rule, whatever
   * the direction */
  if (d->reverse && byte <= 0) {
    d->program_byte = 0;
    return position_forward(d);
  }
  return pgst_seek_phys(d);
}

int64_t pgstdemux_tell_byte(pgst_demuxer_t *d) { return d->program_byte; }
double pgstdemux_get_time(pgst_demuxer_t *d) { return d->time; }
double pgstdemux_audio_pts(pgst_demuxer_t *d) { return d->audio_pts; }
double pgstdemux_video_pts(pgst_demuxer_t *d) { return d->video_pts; }

void pgstdemux_reset_pts(pgst_demuxer_t *d) {
  d->audio_pts = -1;
  d->video_pts = -1;
}

double pgstdemux_scan_pts(pgst_demuxer_t *d) {
  int64_t start = d->program_byte;
  pgstdemux_reset_pts(d);
  while (((d->do_audio && d->audio_pts < 0) ||
          (d->do_video && d->video_pts < 0)) &&
         d->program_byte < start + 0x100000) {
    if (pgst_read_next_packet(d)) break;
  }
  pgstdemux_seek_byte(d, start);
  if (d->do_audio) return d->audio_pts;
  if (d->do_video) return d->video_pts;
  return NAN;
}

int pgstdemux_goto_pts(pgst_demuxer_t *d, double seconds) {
  int64_t start = d->program_byte;
  int failed = 0;
  pgstdemux_reset_pts(d);
  while (d->audio_pts <= seconds && d->program_byte < start + 0x100000) {
    if (pgst_read_next_packet(d)) {
      failed = 1;
      break;
    }
  }
  int64_t stop = d->program_byte;
  pgst_read_prev_packet(d);
  if (!failed) {
    while (seconds <= d->audio_pts && d->program_byte > stop - 0x100000) {
      if (pgst_read_prev_packet(d)) break;
    }
  }
  return 0;
}

int pgstdemux_append_data(pgst_demuxer_t *d, const unsigned char *data,
                          int bytes) {
  if (bytes <= 0) return 0;
  int64_t need = (int64_t)bytes + 2 * (int64_t)d->data_size;
  if (need >= d->data_allocated &&
      pgstdemux_reserve(&d->data_buffer, &d->data_allocated, need * 2))
    return 1;
  memcpy(d->data_buffer + d->data_size, data, (size_t)bytes);
  d->data_size += bytes;
  return 0;
}

int pgstdemux_shift_data(pgst_demuxer_t *d, int bytes) {
  if (bytes < 0) return 0;
  if (bytes > d->data_size) bytes = d->data_size;
  memmove(d->data_buffer, d->data_buffer + bytes,
          (size_t)(d->data_size - bytes));
  d->data_size -= bytes;
  d->data_position -= bytes;
  return 0;
}

int pgst_finished_subtitles(pgst_demuxer_t *d, int id) {
  int total = 0;
  for (int i = 0; i < d->total_subtitles; i++)
    if (d->subtitles[i]->complete && (id < 0 || d->subtitles[i]->id == id))
      total++;
  return total;
}

void pgstdemux_print_streams(pgst_demuxer_t *d, FILE *output) {
  for (int i = 0; i < PGST_MAX_STREAMS; i++) {
    int32_t audio = pgstdemux_stream_entry(d, 0, i);
    int32_t video = pgstdemux_stream_entry(d, 1, i);
    if (audio) fprintf(output, "ASTREAM: %d %d\n", i, audio);
    if (video) fprintf(output, "VSTREAM: %d %d\n", i, video);
  }
}
