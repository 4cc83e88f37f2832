/* Building a table of contents: one scan of the whole source that records
 * the byte offset of every video frame and of every block of audio samples,
 * the keyframes, the subtitle units and a peak index of the audio, then the
 * file that the reader turns back into a handle. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "mpegstream/libpgst.h"

/* Scans a source packet by packet and writes what it learns as a table of contents. pgst_start_toc
   opens both files, pgst_do_toc is then called until the reported bytes reach the total, and
   pgst_stop_toc drains the decoders, writes the records and frees the handle. In between, each
   packet's payload goes to the buffer of its track together with a mark of the program byte it
   came from, so that pictures and audio blocks found later can be traced back to a packet. Peaks
   are kept in memory and halved in resolution when they outgrow their limit. */
#define TOC_VERSION 0xFA
/* Bytes a video track keeps beyond its scan position, so that the headers
 * of a picture are whole when they are parsed. */
#define VIDEO_MARGIN 4096
/* Samples the audio decoder is asked for at each unit. */
#define AUDIO_REQUEST 0x100000

/* Modification time in seconds, or 0 when the path is null or can't be examined. The reader calls
   it again and compares, so both sides must use the same measure. */
int64_t pgst_calculate_source_date(const char *path) {
  struct stat st;
  if (!path || stat(path, &st)) return 0;
  return (int64_t)st.st_mtime;
}

/* The zoom is the number of samples one entry covers. It starts at 1 and only ever doubles while
   building, so it stays a power of two. */
pgst_index_t *pgst_new_index(void) {
  pgst_index_t *index = (pgst_index_t *)calloc(1, sizeof(pgst_index_t));
  if (index) index->index_zoom = 1;
  return index;
}

/* Accepts null. Frees as many channels as index_channels says, so that field must never exceed the
   pointers that were set. */
void pgst_delete_index(pgst_index_t *index) {
  if (!index) return;
  for (int i = 0; i < index->index_channels; i++) free(index->index_data[i]);
  free(index->index_data);
  free(index);
}

/* Makes the index hold CHANNELS channels of at least ENTRIES entries. */
static int grow_index(pgst_index_t *index, int channels, int64_t entries) {
  if (channels > index->index_channels) {
    float **data = (float **)realloc(index->index_data,
                                     sizeof(float *) * (size_t)channels);
    if (!data) return 1;
    index->index_data = data;
    for (int c = index->index_channels; c < channels; c++) {
      /* A channel that appears late gets zeros for the entries recorded before it. With nothing
         allocated yet it starts as null, and the realloc below makes its first buffer. */
      data[c] = index->index_allocated
                    ? (float *)calloc((size_t)index->index_allocated * 2,
                                      sizeof(float))
                    : NULL;
      if (index->index_allocated && !data[c]) {
        /* Channels before c have valid pointers; counting only those keeps deletion correct. */
        index->index_channels = c;
        return 1;
      }
    }
    index->index_channels = channels;
  }
  if (entries > index->index_allocated) {
    /* Twice what is needed, so that adding small blocks doesn't reallocate each time: a need of
       3000 entries allocates 6000, or 12000 floats a channel. The limit keeps that float count
       within 32 bits. */
    int64_t n = 2 * entries;
    if (n > INT32_MAX / 2) return 1;
    for (int c = 0; c < index->index_channels; c++) {
      float *d =
          (float *)realloc(index->index_data[c], sizeof(float) * 2 * (size_t)n);
      if (!d) return 1;
      index->index_data[c] = d;
    }
    /* Raised after the last channel has grown. If one fails midway, the field still states a size
       that every channel has. */
    index->index_allocated = (int32_t)n;
  }
  return 0;
}

/* Merges neighbouring entries in place: (5, -1) and (3, -4) become (5, -4). Writing at 2 * j never
   overtakes reading at 4 * j, and all four values are loaded before the first store. An odd last
   entry has no partner and is left out by the division. */
static void decimate_index(pgst_index_t *index) {
  for (int c = 0; c < index->index_channels; c++) {
    float *d = index->index_data[c];
    for (int j = 0; j < index->index_size / 2; j++) {
      float max1 = d[4 * j], min1 = d[4 * j + 1], max2 = d[4 * j + 2],
            min2 = d[4 * j + 3];
      d[2 * j] = max1 > max2 ? max1 : max2;
      d[2 * j + 1] = min1 < min2 ? min1 : min2;
    }
  }
  index->index_zoom *= 2;
  index->index_size /= 2;
}

/* Moves decoded samples from the decoder's output into the peak index, block by block, and records
   the byte offset for each next block. Without FLUSH it takes full blocks only and leaves at least
   one sample behind; with FLUSH it empties the output. Returns the number of entries, or 0 when
   the index has just been halved. */
int pgst_update_index(pgst_t *file, int track, int flush) {
  pgst_atrack_t *t = file->atrack[track];
  pgst_index_t *index = file->indexes[track];
  pgstaudio_t *a = t->audio;
  for (;;) {
    int held = a->output_size;
    if (!flush && held <= PGST_AUDIO_CHUNKSIZE) break;
    if (flush && held <= 0) break;
    int block = held < PGST_AUDIO_CHUNKSIZE ? held : PGST_AUDIO_CHUNKSIZE;
    int zoom = index->index_zoom;
    /* A flush rounds up so that the tail is covered: 1000 samples at zoom 256 give 4 entries, the
       last from samples 768 to 999. When the block divides evenly the additional entry has no
       samples and repeats the one before it. */
    int entries = flush ? block / zoom + 1 : block / zoom;
    if (flush && block == PGST_AUDIO_CHUNKSIZE)
      entries = PGST_AUDIO_CHUNKSIZE / zoom + 1;
    /* The decoder's output and the track may differ in channels; only those present in both are
       read. */
    int channels =
        a->output_channels < t->channels ? a->output_channels : t->channels;
    if (channels <= 0 ||
        grow_index(index, channels, (int64_t)index->index_size + entries))
      return index->index_size;
    for (int c = 0; c < channels; c++) {
      const float *in = a->output[c];
      /* Taken after grow_index, which may have moved the buffers. */
      float *out = index->index_data[c] + 2 * (size_t)index->index_size;
      float last_max = 0, last_min = 0;
      /* Looks back one pair into the same channel, which exists only once something has been
         recorded. */
      if (index->index_size > 0) {
        last_max = out[-2];
        last_min = out[-1];
      }
      for (int j = 0; j < entries; j++) {
        int from = j * zoom, to = from + zoom;
        if (to > block) to = block;
        if (from < to) {
          float mx = in[from], mn = in[from];
          for (int k = from + 1; k < to; k++) {
            if (in[k] > mx) mx = in[k];
            if (in[k] < mn) mn = in[k];
          }
          last_max = mx;
          last_min = mn;
        }
        out[2 * j] = last_max;
        out[2 * j + 1] = last_min;
      }
    }
    index->index_size += entries;
    /* The block leaves the output buffer here, after all channels have been read; the loop ends
       because the amount held shrinks. */
    pgst_shift_audio(a, block);
    t->current_position += block;
    /* the next block starts inside the frame that holds its first sample:
     * a seek there starts decoding where that frame starts */
    if (flush)
      pgst_append_samples(t, t->prev_offset);
    else
      pgst_append_samples(
          t, pgstaudio_frame_byte(a, t->current_position, t->prev_offset));
  }
  /* An entry costs 8 bytes a channel: 100000 entries of 2 channels take 1600000 bytes. The product
     is made in 64 bits. An odd size waits for a later call, because halving it would lose an
     entry. */
  if ((int64_t)index->index_size * index->index_channels * 8 >
          file->index_bytes &&
      index->index_size % 2 == 0) {
    decimate_index(index);
    return 0;
  }
  return index->index_size;
}

/* Frees a handle whose table of contents was never written, and removes
 * the empty file. */
static void abandon_toc(pgst_t *file) {
  /* The handle is deleted last, since the path of the file to remove is stored in it. */
  fclose(file->toc_fd);
  file->toc_fd = NULL;
  remove(file->toc_path);
  pgst_delete(file);
}

/* Returns a handle ready for pgst_do_toc, or null with TOTAL_BYTES at 0. An existing file at
   TOC_PATH is emptied as soon as it is opened, before the source has been examined. */
pgst_t *pgst_start_toc(const char *path, const char *toc_path,
                       int64_t *total_bytes) {
  *total_bytes = 0;
  pgst_t *file = pgst_new(path);
  if (!file) return NULL;
  file->toc_fd = fopen(toc_path, "w");
  if (!file->toc_fd) {
    printf("pgst_start_toc: can't open \"%s\".  %s\n", toc_path,
           strerror(errno));
    pgst_delete(file);
    return NULL;
  }
  snprintf(file->toc_path, sizeof(file->toc_path), "%s", toc_path);
  file->source_date = pgst_calculate_source_date(path);
  file->seekable = 0;
  /* without track counts to fill, the type test refuses a table of
   * contents as a source */
  if (pgstio_open_file(file->fs) ||
      pgst_get_file_type(file, NULL, NULL, NULL)) {
    abandon_toc(file);
    return NULL;
  }
  pgst_demuxer_t *d = file->demuxer;
  /* The type test may leave the list of titles empty. The source then becomes a single title with
     one cell that spans it, so that program bytes equal file bytes. */
  if (d->total_titles == 0) {
    pgst_title_t *title = pgst_new_title(file, file->fs->path);
    /* A refused title was not taken over by the demultiplexer and must be deleted here, apart from
       the handle. */
    if (!title || pgst_append_title(d, title)) {
      pgst_delete_title(title);
      abandon_toc(file);
      return NULL;
    }
    title->total_bytes = pgstio_path_total_bytes(title->fs->path);
    title->start_byte = 0;
    title->end_byte = title->total_bytes;
    pgst_new_cell(title, 0, title->total_bytes, 0, title->total_bytes, 0);
    pgstdemux_open_title(d, 0);
  }
  pgstdemux_seek_byte(d, 0);
  d->read_all = 1;
  *total_bytes = pgstdemux_movie_size(d);
  return file;
}

/* Sorting the tracks, with their indexes, by stream number. */
static void sort_tracks(pgst_t *file) {
  for (int i = 1; i < file->total_astreams; i++)
    for (int j = i; j > 0 && file->atrack[j - 1]->pid > file->atrack[j]->pid;
         j--) {
      pgst_atrack_t *t = file->atrack[j];
      file->atrack[j] = file->atrack[j - 1];
      file->atrack[j - 1] = t;
      pgst_index_t *x = file->indexes[j];
      file->indexes[j] = file->indexes[j - 1];
      file->indexes[j - 1] = x;
    }
  for (int i = 1; i < file->total_vstreams; i++)
    for (int j = i; j > 0 && file->vtrack[j - 1]->pid > file->vtrack[j]->pid;
         j--) {
      pgst_vtrack_t *t = file->vtrack[j];
      file->vtrack[j] = file->vtrack[j - 1];
      file->vtrack[j - 1] = t;
    }
}

/* Adds an empty index at the end of the list; returns 1 when memory runs out. */
static int append_index(pgst_t *file) {
  pgst_index_t **indexes = (pgst_index_t **)realloc(
      file->indexes,
      sizeof(pgst_index_t *) * (size_t)(file->total_indexes + 1));
  if (!indexes) return 1;
  /* Stored at once, since realloc may have released the old array. If the new index then fails,
     the larger array with the old count is still valid. */
  file->indexes = indexes;
  pgst_index_t *index = pgst_new_index();
  if (!index) return 1;
  indexes[file->total_indexes++] = index;
  return 0;
}

/* Hands one packet's payload to an audio track and decodes what has become available. BEFORE is
   the program byte at which the reading of this packet began. */
static void feed_audio(pgst_t *file, int track, int64_t before) {
  pgst_demuxer_t *d = file->demuxer;
  pgst_atrack_t *t = file->atrack[track];
  t->eof_offset = d->program_byte;
  /* The demultiplexer's separate audio buffer wins when it holds something; otherwise the payload
     is in the general buffer. */
  const unsigned char *p = d->audio_size > 0 ? d->audio_buffer : d->data_buffer;
  int size = d->audio_size > 0 ? d->audio_size : d->data_size;
  if (size > 0) {
    /* The mark ties the current end of the track's buffer to the packet, so it must be set before
       the append moves that end. */
    pgst_marks_add(&t->marks, t->demuxer->data_size, before);
    pgstdemux_append_data(t->demuxer, p, size);
  }
  pgstaudio_decode_audio(t->audio, NULL, NULL, 0, AUDIO_REQUEST);
  pgst_update_index(file, track, 0);
}

/* Appends the frames of one completed picture, and the frames its repeated
 * fields add. */
static void record_picture(pgst_vtrack_t *t, pgstvideo_t *v) {
  int keyframe = v->pict_type == PGST_I_TYPE || t->got_keyframe;
  pgst_append_frame(t, t->frame_start, keyframe);
  /* Repeats are counted in hundredths of a frame. From a current_repeat of 0, a repeat_count of
     200 gives two entries with the same byte offset, the second from the loop; one of 150 gives
     just the first. */
  v->current_repeat += 100;
  while (v->repeat_count - v->current_repeat >= 100) {
    pgst_append_frame(t, t->frame_start, t->got_keyframe);
    v->current_repeat += 100;
  }
}

/* The marks hold positions in the buffer, so both must move by the same number of bytes or later
   lookups would name the wrong packet. */
static void shift_video(pgst_vtrack_t *t, int32_t bytes) {
  pgst_marks_shift(&t->marks, bytes);
  pgstdemux_shift_data(t->demuxer, bytes);
}

/* Scans the buffered video for pictures while more than MARGIN bytes lie
 * beyond the scan position. */
static void scan_video(pgst_vtrack_t *t, int margin) {
  pgst_demuxer_t *d = t->demuxer;
  pgstvideo_t *v = t->video;
  if (d->data_size - d->data_position < margin) return;
  int after_field = 0;
  /* The second condition matters for a margin of 0: four bytes are read below. */
  while (d->data_size - d->data_position > margin &&
         d->data_size - d->data_position >= 4) {
    const unsigned char *q = d->data_buffer + d->data_position;
    uint32_t code = ((uint32_t)q[0] << 24) | ((uint32_t)q[1] << 16) |
                    ((uint32_t)q[2] << 8) | q[3];
    /* The MPEG start codes of a picture, a sequence header and a group of pictures. Anything else
       moves the scan by one byte, as a start code may begin at any byte. */
    if (code != 0x100 && code != 0x1B3 && code != 0x1B8) {
      d->data_position++;
      continue;
    }
    /* the frame starts in the packet that holds its first header: the
     * scan runs behind the packets fed, so that is not the last one */
    if (t->frame_start == -1)
      t->frame_start =
          pgst_marks_byte_at(&t->marks, d->data_position, t->prev_offset);
    pgstbits_reset(v->vstream);
    /* A header that can't be read ends this scan. frame_start is kept, so a later call still knows
       where the frame began. */
    if (pgstvideo_get_header(v, 0)) break;
    /* the bits the reader took ahead are not consumed */
    d->data_position -= v->vstream->bit_number / 8;
    pgstbits_reset(v->vstream);
    /* Only MPEG-2 has pictures that hold a single field; two of those make up one frame. */
    int field = v->mpeg2 && v->pict_struct != PGST_FRAME_PICTURE;
    /* A full picture, or the second field of a pair, completes a frame. The state is then cleared
       for the next one, and the loop may find more pictures in the same buffer. */
    if (!field || t->got_top) {
      record_picture(t, v);
      shift_video(t, d->data_position);
      t->frame_start = -1;
      t->got_top = 0;
      t->got_keyframe = 0;
    } else {
      /* the first field of a frame, in either field order */
      t->got_top = 1;
      if (v->pict_type == PGST_I_TYPE) t->got_keyframe = 1;
      shift_video(t, d->data_position);
      v->current_repeat += 100;
      after_field = 1;
      break;
    }
  }
  /* Drops what has been scanned, so that the buffer doesn't grow with the source, but keeps the
     four bytes before the scan position: at 1000, 996 bytes go. A scan that ended on a first field
     has already shifted its buffer. */
  if (!after_field && d->data_position >= 4) {
    shift_video(t, d->data_position - 4);
    d->data_position = 0;
  }
}

/* The video counterpart of feed_audio: the mark is set before the append, then the buffer is
   scanned with the margin that leaves the newest bytes for a later call. */
static void feed_video(pgst_t *file, pgst_vtrack_t *t, int64_t before) {
  pgst_demuxer_t *main = file->demuxer;
  t->eof_offset = main->program_byte;
  const unsigned char *p =
      main->video_size > 0 ? main->video_buffer : main->data_buffer;
  int size = main->video_size > 0 ? main->video_size : main->data_size;
  if (size > 0) {
    pgst_marks_add(&t->marks, t->demuxer->data_size, before);
    pgstdemux_append_data(t->demuxer, p, size);
  }
  scan_video(t, VIDEO_MARGIN);
}

/* Handles one packet. BYTES_PROCESSED receives the position reached in program bytes; the return
   value is its low 32 bits only, so a caller with a large source needs the 64-bit one. */
int pgst_do_toc(pgst_t *file, int64_t *bytes_processed) {
  pgst_demuxer_t *d = file->demuxer;
  /* Taken before the read, because the offsets to record are those where a packet starts, not
     where it ends. */
  int64_t before = d->program_byte;
  int failed = pgst_read_next_packet(d);
  *bytes_processed = d->program_byte;
  if (failed) {
    /* nothing more: report the end so that the caller stops */
    *bytes_processed = pgstdemux_movie_size(d);
    return (int)(uint32_t)*bytes_processed;
  }
  /* Packets of other programs count as progress but add nothing to the tables. */
  if (d->current_program != 0) return (int)(uint32_t)*bytes_processed;

  if (d->got_subtitle) {
    /* One packet may complete several units, so the tracks are asked again from the first until
       none has a unit left. The offset is stored before the unit is popped. */
    for (;;) {
      int found = 0;
      for (int i = 0; i < file->total_stracks && !found; i++) {
        pgst_strack_t *s = file->strack[i];
        pgst_subtitle_t *unit = pgst_get_subtitle(s);
        if (!unit) continue;
        pgst_append_subtitle_offset(s, unit->offset);
        for (int k = 0; k < s->total_subtitles; k++)
          if (s->subtitles[k] == unit) pgst_pop_subtitle(s, k, 1);
        found = 1;
      }
      if (!found) break;
    }
  }

  int id = d->custom_id;
  /* In transport and elementary streams the packet is tried as audio even without the flag; the
     stream number then decides whether a track takes it. */
  if (d->got_audio || file->is_transport_stream || file->is_audio_stream) {
    int found = -1;
    for (int i = 0; i < file->total_astreams; i++)
      if (file->atrack[i]->pid == id) found = i;
    if (found >= 0) {
      feed_audio(file, found, before);
      /* Updated after the feed: while the packet is being handled, prev_offset still names the
         packet before it, which pgst_update_index passes on when it looks up a block's offset. */
      file->atrack[found]->prev_offset = before;
    } else if (file->total_astreams < PGST_MAX_STREAMS &&
               ((d->got_audio && id >= 0 && id < PGST_MAX_STREAMS &&
                 pgstdemux_stream_entry(d, 0, id)) ||
                file->is_audio_stream)) {
      int format = file->is_audio_stream ? PGST_AUDIO_UNKNOWN
                                         : pgstdemux_stream_entry(d, 0, id);
      pgst_atrack_t *t =
          pgst_reserve_track(file, PGST_AUDIO_TRACKS)
              ? NULL
              : pgst_new_atrack(file, id, format, d, file->total_astreams);
      /* The index must exist before the track is counted and fed, because feed_audio reaches
         indexes[n] through pgst_update_index. If it can't be made, the track is deleted and the
         count stays. */
      if (t && !append_index(file)) {
        int n = file->total_astreams++;
        file->atrack[n] = t;
        t->prev_offset = before;
        /* The offset of the first block. Later ones are added as each block is completed, so this
           must come before the feed. */
        pgst_append_samples(t, before);
        feed_audio(file, n, before);
        t->prev_offset = before;
      } else if (t) {
        pgst_delete_atrack(file, t);
      }
    }
  }

  if (d->got_video || file->is_transport_stream || file->is_video_stream) {
    int found = -1;
    for (int i = 0; i < file->total_vstreams; i++)
      if (file->vtrack[i]->pid == id) found = i;
    if (found >= 0) {
      feed_video(file, file->vtrack[found], before);
      file->vtrack[found]->prev_offset = before;
    } else if (file->total_vstreams < PGST_MAX_STREAMS &&
               ((d->got_video && id >= 0 && id < PGST_MAX_STREAMS &&
                 pgstdemux_stream_entry(d, 1, id)) ||
                file->is_video_stream)) {
      /* Unlike audio, a video track has no peak index, so it can be counted as soon as it exists. */
      pgst_vtrack_t *t =
          pgst_reserve_track(file, PGST_VIDEO_TRACKS)
              ? NULL
              : pgst_new_vtrack(file, id, d, file->total_vstreams);
      if (t) {
        file->vtrack[file->total_vstreams++] = t;
        t->prev_offset = before;
        feed_video(file, t, before);
        t->prev_offset = before;
      }
    }
  }
  return (int)(uint32_t)*bytes_processed;
}

/* Big-endian writers. */
static void put32(FILE *f, uint32_t x) {
  unsigned char b[4] = {(unsigned char)(x >> 24), (unsigned char)(x >> 16),
                        (unsigned char)(x >> 8), (unsigned char)x};
  fwrite(b, 1, 4, f);
}

/* High word first, as get64 expects: 0x100000002 is written as 1 and then 2. The cast makes the
   shift one of an unsigned value. */
static void put64(FILE *f, int64_t x) {
  put32(f, (uint32_t)((uint64_t)x >> 32));
  put32(f, (uint32_t)x);
}

static void put_path(FILE *f, const char *path) {
  /* The width must equal the reader's PATH_FIELD. Clearing the field first pads short paths with
     zeros; a path of 1024 bytes or more fills it without a terminator, and get_path puts one in. */
  char field[1024];
  memset(field, 0, sizeof(field));
  size_t n = strlen(path);
  if (n > sizeof(field)) n = sizeof(field);
  memcpy(field, path, n);
  fwrite(field, 1, sizeof(field), f);
}

/* Writes the records in a fixed order. Each layout is mirrored field by field in pgsttoc.c, so a
   change here needs the same change there and a new version number. */
static void write_toc(pgst_t *file) {
  FILE *f = file->toc_fd;
  pgst_demuxer_t *d = file->demuxer;
  fwrite("TOC ", 1, 4, f);
  put32(f, TOC_VERSION);
  /* The type tags have no body. At most one is written, the first whose flag is set. */
  if (file->is_program_stream)
    put32(f, 0);
  else if (file->is_transport_stream)
    put32(f, 1);
  else if (file->is_audio_stream)
    put32(f, 2);
  else if (file->is_video_stream)
    put32(f, 3);

  put32(f, 14);
  put_path(f, file->fs->path);
  put64(f, file->source_date);

  for (int i = 0; i < PGST_MAX_STREAMS; i++) {
    int32_t audio = pgstdemux_stream_entry(d, 0, i);
    if (audio) {
      put32(f, 4);
      put32(f, (uint32_t)i);
      put32(f, (uint32_t)audio);
    }
    /* For video only the presence of a stream is kept, as the value 1; for audio the
       demultiplexer's own entry is stored. */
    if (pgstdemux_stream_entry(d, 1, i)) {
      put32(f, 5);
      put32(f, (uint32_t)i);
      put32(f, 1);
    }
  }

  for (int i = 0; i < d->total_titles; i++) {
    pgst_title_t *title = d->titles[i];
    put32(f, 12);
    put_path(f, title->fs->path);
    put64(f, title->total_bytes);
    put32(f, (uint32_t)title->cell_table_size);
    for (int j = 0; j < title->cell_table_size; j++) {
      pgst_cell_t *c = &title->cell_table[j];
      put64(f, c->title_start);
      put64(f, c->title_end);
      put64(f, c->program_start);
      put64(f, c->program_end);
      put32(f, (uint32_t)c->program);
    }
  }

  /* Written even when there are no tracks, as are the video and subtitle records: the reader
     refuses a file that lacks one. */
  put32(f, 9);
  put32(f, (uint32_t)file->total_astreams);
  for (int i = 0; i < file->total_astreams; i++) {
    pgst_atrack_t *t = file->atrack[i];
    pgst_index_t *index = file->indexes[i];
    put64(f, t->eof_offset);
    put32(f, (uint32_t)t->channels);
    put32(f, (uint32_t)t->total_sample_offsets);
    /* The number of samples indexed, which is complete only after the flush in pgst_stop_toc. */
    put64(f, t->current_position);
    for (int j = 0; j < t->total_sample_offsets; j++)
      put64(f, t->sample_offsets[j]);
    /* An index without entries or channels is stored as size 0 with zoom 1, since the reader
       refuses a zoom below 1. */
    int entries = index->index_size > 0 && index->index_channels > 0
                      ? index->index_size
                      : 0;
    put32(f, (uint32_t)entries);
    put32(f, (uint32_t)(entries ? index->index_zoom : 1));
    /* every channel the track has, so that the reader's layout holds */
    for (int c = 0; entries && c < t->channels; c++) {
      if (c < index->index_channels) {
        fwrite(index->index_data[c], sizeof(float), 2 * (size_t)entries, f);
      } else {
        /* The reader expects peaks for t->channels channels. With 6 in the track, 2 in the index
           and 100 entries, the other 4 are filled with 800 zero bytes each. */
        float zero[2] = {0, 0};
        for (int j = 0; j < entries; j++) fwrite(zero, sizeof(float), 2, f);
      }
    }
  }

  put32(f, 10);
  put32(f, (uint32_t)file->total_vstreams);
  for (int i = 0; i < file->total_vstreams; i++) {
    pgst_vtrack_t *t = file->vtrack[i];
    put64(f, t->eof_offset);
    put32(f, (uint32_t)t->total_frame_offsets);
    for (int j = 0; j < t->total_frame_offsets; j++)
      put64(f, t->frame_offsets[j]);
    /* These are positions in the frame table just written, not byte offsets, and the reader checks
       them against its length. */
    put32(f, (uint32_t)t->total_keyframe_numbers);
    for (int j = 0; j < t->total_keyframe_numbers; j++)
      put64(f, t->keyframe_numbers[j]);
  }

  put32(f, 11);
  put32(f, (uint32_t)file->total_stracks);
  for (int i = 0; i < file->total_stracks; i++) {
    pgst_strack_t *s = file->strack[i];
    put32(f, (uint32_t)s->id);
    put32(f, (uint32_t)s->total_offsets);
    for (int j = 0; j < s->total_offsets; j++) put64(f, s->offsets[j]);
  }

  put32(f, 13);
  /* The reader takes exactly 64 bytes here, so the palette's size is part of the format. */
  fwrite(file->palette, 1, sizeof(file->palette), f);
}

/* Ends the scan and always returns 0. The handle is freed here and must not be used afterwards. */
int pgst_stop_toc(pgst_t *file) {
  for (int i = 0; i < file->total_astreams; i++) {
    pgst_atrack_t *t = file->atrack[i];
    /* the last packets of audio wait below the streaming threshold: decode
     * them all, the source has ended */
    t->drain = 1;
    pgstaudio_decode_audio(t->audio, NULL, NULL, 0, AUDIO_REQUEST);
    /* the blocks of this decode record their own offsets; the closing
     * offset comes after them */
    pgst_update_index(file, i, 0);
    pgst_append_samples(t, t->prev_offset);
    /* The flush turns what is left, less than or equal to one block after the call above, into the
       last entries. */
    pgst_update_index(file, i, 1);
  }
  /* the pictures of the last bytes of each video track */
  for (int i = 0; i < file->total_vstreams; i++) scan_video(file->vtrack[i], 0);
  /* Finds the coarsest zoom among the indexes that have entries, then halves the finer ones until
     they match: with zooms of 4 and 1 the second is halved twice. Doubling from 1 always meets the
     target because every zoom is a power of two. */
  int zoom = 1;
  for (int i = 0; i < file->total_indexes; i++)
    if (file->indexes[i]->index_size > 0 && file->indexes[i]->index_zoom > zoom)
      zoom = file->indexes[i]->index_zoom;
  for (int i = 0; i < file->total_indexes; i++)
    while (file->indexes[i]->index_size > 0 &&
           file->indexes[i]->index_zoom < zoom)
      decimate_index(file->indexes[i]);
  /* Comes after all work that uses track positions, and before the writing, which fixes the order
     the reader will see. */
  sort_tracks(file);
  write_toc(file);
  fclose(file->toc_fd);
  file->toc_fd = NULL;
  pgst_delete(file);
  return 0;
}
