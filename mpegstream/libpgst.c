/* Stream handle: recognising a source, opening and closing it, and the
 * queries, reads and seeks of its tracks. */
#include "mpegstream/libpgst.h"
#include "mpegstream/pgstslice.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Builds a handle around a source, picks its kind from the first eight bytes, and routes later
   calls by track number to the matching video or audio decoder. Opening runs in a fixed order:
   signature, then titles and flags (read from the source or copied from an older handle), then
   tracks made from the stream tables of the demultiplexer. Reads leave a note of the track they
   used, and the byte and time queries depend on that note. Deleting works on a half-built handle
   too, so the failure paths of opening share it. */
#define CODE_TOC 0x544F4320u  /* "TOC " */
#define CODE_IFO 0x44564456u  /* "DVDV" */
#define CODE_RIFF 0x52494646u /* "RIFF" */
/* MPEG start codes are the bytes 00 00 01 and a type byte, so they are compared as whole 32-bit
   words, while the sync byte below is matched against the top byte of a word. */
#define PACK_START_CODE 0x000001BAu
#define SEQUENCE_START_CODE 0x000001B3u
#define PICTURE_START_CODE 0x00000100u
#define TS_SYNC 0x47u

pgst_t *pgst_new(const char *path) {
  /* Zeroed memory matters here: the null tables and zero counts let pgst_delete run on the handle
     at any later point. */
  pgst_t *file = (pgst_t *)calloc(1, sizeof(pgst_t));
  if (!file) return NULL;
  file->fs = pgst_new_fs(path);
  file->demuxer = pgst_new_demuxer(file, 0, 0, -1);
  /* Both parts are checked together, since pgst_delete accepts a handle that has one of them, or
     neither. */
  if (!file->fs || !file->demuxer) {
    pgst_delete(file);
    return NULL;
  }
  file->cpus = 1;
  file->seekable = 1;
  file->index_bytes = 0x300000;
  file->subtitle_shown = -1;
  return file;
}

/* TABLE of ITEM-sized entries, holding *ALLOCATED, grown to hold NEED;
 * null when NEED passes PGST_MAX_STREAMS or memory runs out, TABLE kept. */
static void *grow_track_table(void *table, int32_t *allocated, int32_t need,
                              size_t item) {
  /* Callers ask for at least one entry, so a table with enough room cannot be null and a null
     result clearly means failure. */
  if (need <= *allocated) return table;
  if (need > PGST_MAX_STREAMS) return NULL;
  /* Capacity starts at 4 and doubles, so adding tracks one by one seldom reallocates: with 4 held
     and 5 needed, n becomes 8. */
  int32_t n = *allocated > 0 ? *allocated : 4;
  while (n < need) n *= 2;
  /* Doubling may overshoot the limit. NEED was already checked against it, so the clamped size
     still holds NEED entries. */
  if (n > PGST_MAX_STREAMS) n = PGST_MAX_STREAMS;
  /* A failed realloc leaves the old block valid, and *ALLOCATED changes after success alone, so
     table and capacity stay in step. */
  void *t = realloc(table, item * (size_t)n);
  if (t) *allocated = n;
  return t;
}

/* Makes room for one more track of KIND and returns 0, or 1 on failure with the old table still in
   place. It does not raise the total: the caller stores the track at index total and then counts
   it. The table may move, so do not keep a pointer to it across this call. */
int pgst_reserve_track(pgst_t *file, int kind) {
  void *t;
  switch (kind) {
    case PGST_AUDIO_TRACKS:
      t = grow_track_table(file->atrack, &file->atracks_allocated,
                           file->total_astreams + 1, sizeof(*file->atrack));
      if (t) file->atrack = (pgst_atrack_t **)t;
      break;
    case PGST_VIDEO_TRACKS:
      t = grow_track_table(file->vtrack, &file->vtracks_allocated,
                           file->total_vstreams + 1, sizeof(*file->vtrack));
      if (t) file->vtrack = (pgst_vtrack_t **)t;
      break;
    case PGST_SUBTITLE_TRACKS:
      t = grow_track_table(file->strack, &file->stracks_allocated,
                           file->total_stracks + 1, sizeof(*file->strack));
      if (t) file->strack = (pgst_strack_t **)t;
      break;
    default:
      /* An unknown kind is reported like a failed allocation. */
      t = NULL;
  }
  return t ? 0 : 1;
}

/* Frees the per-track arrays and the indexes. The larger of the two counts is used so that entries
   beyond the tracks actually made are released as well. */
static void free_toc_tables(pgst_t *file) {
  /* the tables hold an entry per track of the table of contents, and at
   * least one per track made on them */
  int vtracks = file->toc_vtracks > file->total_vstreams ? file->toc_vtracks
                                                         : file->total_vstreams;
  int atracks = file->toc_atracks > file->total_astreams ? file->toc_atracks
                                                         : file->total_astreams;
  /* The null test protects the loop, which reads the outer table; the plain arrays further down
     need none because free accepts null. */
  if (file->frame_offsets) {
    for (int i = 0; i < vtracks; i++) free(file->frame_offsets[i]);
    free(file->frame_offsets);
  }
  if (file->keyframe_numbers) {
    for (int i = 0; i < vtracks; i++) free(file->keyframe_numbers[i]);
    free(file->keyframe_numbers);
  }
  if (file->sample_offsets) {
    for (int i = 0; i < atracks; i++) free(file->sample_offsets[i]);
    free(file->sample_offsets);
  }
  free(file->total_frame_offsets);
  free(file->total_sample_offsets);
  free(file->total_keyframe_numbers);
  free(file->total_samples);
  free(file->channel_counts);
  free(file->video_eof);
  free(file->audio_eof);
  if (file->indexes) {
    for (int i = 0; i < file->total_indexes; i++)
      pgst_delete_index(file->indexes[i]);
    free(file->indexes);
  }
}

/* Releases the handle and all it owns; null is accepted. Tracks go first, while the tables, the
   demultiplexer and the file object they were created with still exist. The track totals are read
   again by free_toc_tables, so the handle itself is freed last. */
int pgst_delete(pgst_t *file) {
  if (!file) return 0;
  for (int i = 0; i < file->total_vstreams; i++)
    pgst_delete_vtrack(file, file->vtrack[i]);
  for (int i = 0; i < file->total_astreams; i++)
    pgst_delete_atrack(file, file->atrack[i]);
  for (int i = 0; i < file->total_stracks; i++)
    pgst_delete_strack(file->strack[i]);
  free(file->vtrack);
  free(file->atrack);
  free(file->strack);
  if (file->fs) {
    /* This also runs for handles whose file pgst_open_copy has already closed at the end of
       opening. */
    pgstio_close_file(file->fs);
    pgst_delete_fs(file->fs);
  }
  if (file->demuxer) pgst_delete_demuxer(file->demuxer);
  free_toc_tables(file);
  /* Unlike free, fclose must not be given null. */
  if (file->toc_fd) fclose(file->toc_fd);
  free(file);
  return 0;
}

int pgst_close(pgst_t *file) { return pgst_delete(file); }

int pgst_major(void) { return 1; }
int pgst_minor(void) { return 8; }
int pgst_release(void) { return 0; }
double pgst_add_double_gcc(double a, double b) { return a + b; }
double pgst_divide_double_gcc(double a, double b) { return a / b; }

/* Signatures of the sources read. */
static int is_audio_signature(uint32_t bits) {
  /* Accepts twelve set bits of MPEG audio sync (0xFFFB9064 passes), the 0xFFE3 variant, an "ID3"
     tag or a RIFF header. The shifts drop the bytes that vary: 0x49443303 >> 8 leaves 0x494433. */
  return (bits & 0xFFF00000u) == 0xFFF00000u || (bits >> 16) == 0xFFE3u ||
         (bits >> 8) == 0x494433u || bits == CODE_RIFF;
}

/* The two big-endian words at the start of the file that decide its type.
 * They are read by themselves: the demultiplexers read the data through
 * their own files, so a full buffer here would be read for nothing. */
static void read_signature(pgst_fs_t *fs, uint32_t *bits, uint32_t *bits2) {
  unsigned char head[8];
  pgstio_read_head(fs, head, sizeof(head));
  *bits = pgstio_be32(head);
  *bits2 = pgstio_be32(head + 4);
}

/* Sets the type flags and packet size from the signature; FILE->fs must be open. Returns 0 when
   the source is recognised, otherwise a nonzero code. With OLD given, tables of contents and IFO
   data are not read again, because copy_from_old supplies the titles. */
int pgst_get_file_type(pgst_t *file, pgst_t *old, int *toc_atracks,
                       int *toc_vtracks) {
  pgst_fs_t *fs = file->fs;
  uint32_t bits, bits2;
  read_signature(fs, &bits, &bits2);
  /* Copied before the packet size is chosen below, which depends on it for transport streams. */
  if (old) file->is_bd = old->is_bd;

  if (bits == CODE_TOC) {
    if (!old) {
      /* Reading a table of contents reports its track counts through these pointers, so both are
         required. */
      if (!toc_atracks || !toc_vtracks) {
        pgstio_close_file(fs);
        return 1;
      }
      int result = pgst_read_toc(file, toc_atracks, toc_vtracks);
      if (result) {
        pgstio_close_file(fs);
        /* The reader's own code is passed on, and pgst_open_copy hands it to its caller as the
           error. */
        return result;
      }
    }
    pgstio_close_file(fs);
  } else if (bits == CODE_IFO) {
    if (!old) {
      /* Set here for a first opening; when OLD is given, copy_from_old brings the flag over
         instead. */
      file->is_program_stream = 1;
      if (pgst_read_ifo(file, 0)) {
        pgstio_close_file(fs);
        return 1;
      }
    }
    file->is_ifo_file = 1;
    pgstio_close_file(fs);
  } else if ((bits2 >> 24) == TS_SYNC) {
    /* Here a 4-byte prefix precedes the transport packet, so the sync byte is byte 4 of the file,
       the top byte of the second word. That prefix makes the packet 188 + 4 = 192 bytes. */
    file->is_bd = 1;
    file->is_transport_stream = 1;
  } else if ((bits >> 24) == TS_SYNC) {
    /* Without a prefix the sync byte is byte 0 and packets are 188 bytes long. */
    file->is_transport_stream = 1;
  } else if (bits == PACK_START_CODE) {
    file->is_program_stream = 1;
  } else if (is_audio_signature(bits)) {
    file->is_audio_stream = 1;
  } else if (bits == PICTURE_START_CODE || bits == SEQUENCE_START_CODE) {
    file->is_video_stream = 1;
  } else if ((bits >> 16) == 0x0B77u) {
    /* 0x0B77 is the AC3 sync word; it fills 16 bits, so the lower half of the word is ignored. */
    file->is_audio_stream = 1;
  } else {
    fprintf(stderr, "pgst_get_file_type: not a readable stream.\n");
    return 1;
  }

  /* The flags decide the size, not the signature. Packs in a program stream have no fixed length
     and get 0, while bare audio or video is read in pieces of 2048. */
  if (file->is_transport_stream)
    file->packet_size = file->is_bd ? 192 : 188;
  else if (file->is_program_stream)
    file->packet_size = 0;
  else if (file->is_audio_stream || file->is_video_stream)
    file->packet_size = 2048;
  else
    file->packet_size = 0;
  return 0;
}

/* Returns 1 if PATH looks readable, else 0, without building a handle. A table of contents passes
   on its signature alone; other sources also need a known extension, or none at all. */
int pgst_check_sig(const char *path) {
  pgst_fs_t *fs = pgst_new_fs(path);
  if (!fs) return 0;
  if (pgstio_open_file(fs)) {
    pgst_delete_fs(fs);
    return 0;
  }
  uint32_t bits, bits2;
  read_signature(fs, &bits, &bits2);
  /* Null when the path has no dot, which the tests below accept in place of a known extension. */
  const char *ext = strrchr(path, '.');
  int result = 0;

  if (bits == CODE_TOC) {
    result = 1;
  } else if ((bits2 >> 24) == TS_SYNC &&
             (!ext || !strncasecmp(ext, ".m2ts", 5) ||
              !strncasecmp(ext, ".mts", 4))) {
    result = 1;
  } else if ((bits >> 24) == TS_SYNC || bits == PACK_START_CODE ||
             is_audio_signature(bits) || bits == SEQUENCE_START_CODE ||
             bits == PICTURE_START_CODE || (bits >> 16) == 0x0B77u ||
             bits == CODE_IFO) {
    static const char *const extensions[] = {".ifo",  ".mp2", ".mp3", ".m1v",
                                             ".m2v",  ".m2s", ".mpg", ".vob",
                                             ".mpeg", ".ac3"};
    if (!ext) {
      result = 1;
    } else {
      /* Four characters are compared without regard to case, so ".MPEG" matches the entry ".mpeg"
         by its ".mpe" part. */
      for (size_t i = 0;
           i < sizeof(extensions) / sizeof(extensions[0]) && !result; i++)
        if (!strncasecmp(ext, extensions[i], 4)) result = 1;
    }
  }
  pgstio_close_file(fs);
  pgst_delete_fs(fs);
  return result;
}

/* Picks the demultiplexer of the first audio track, or failing that the first video track. Null
   for bare audio or video makes pgst_open_copy create a title instead of copying titles. */
pgst_demuxer_t *pgst_get_demuxer(pgst_t *file) {
  if (!file->is_program_stream && !file->is_transport_stream) return NULL;
  if (file->total_astreams) return file->atrack[0]->demuxer;
  if (file->total_vstreams) return file->vtrack[0]->demuxer;
  return NULL;
}

/* Takes titles, subtitle tracks, palette and type from a handle already
 * open on the same source. */
static void copy_from_old(pgst_t *file, pgst_t *old,
                          pgst_demuxer_t *old_demuxer) {
  pgstdemux_copy_titles(file->demuxer, old_demuxer);
  for (int i = 0; i < old->total_stracks; i++) {
    pgst_strack_t *t = pgst_create_strack(file, old->strack[i]->id);
    /* A subtitle track that could not be created is skipped and the rest are still copied. */
    if (t) pgst_copy_strack(t, old->strack[i]);
  }
  memcpy(file->palette, old->palette, sizeof(file->palette));
  file->have_palette = old->have_palette;
  /* These flags must be in place before create_tracks, which chooses its branch by them; for a
     table of contents opened with OLD, the signature alone sets neither. */
  file->is_program_stream = old->is_program_stream;
  file->is_transport_stream = old->is_transport_stream;
  file->is_bd = old->is_bd;
  file->source_date = old->source_date;
}

/* The first stream number from FROM on with an entry in TABLE, or
 * PGST_MAX_STREAMS; a null table is empty. Nearly all entries are empty,
 * so whole empty runs are passed over by comparing them with zeros. */
#define STREAM_RUN 256
static int next_stream(const int32_t *table, int from) {
  static const int32_t zeros[STREAM_RUN];
  if (!table) return PGST_MAX_STREAMS;
  while (from < PGST_MAX_STREAMS) {
    /* Runs are compared from multiples of 256 and nowhere else. With the next entry at 600, a
       search from 0 jumps to 256 and 512, finds that run not empty, and steps singly to 600. A
       search from 300 steps singly up to 512 first. */
    if (!(from % STREAM_RUN) && !memcmp(table + from, zeros, sizeof(zeros))) {
      from += STREAM_RUN;
      continue;
    }
    if (table[from]) return from;
    from++;
  }
  return PGST_MAX_STREAMS;
}

/* Fills the track tables from the demultiplexer's stream tables, in rising stream number. The two
   limits come from the table of contents; without one they stay at 2147483647 and do not bind. */
static void create_tracks(pgst_t *file, int toc_atracks, int toc_vtracks) {
  pgst_demuxer_t *d = file->demuxer;
  if (file->is_transport_stream || file->is_program_stream) {
    for (int i = next_stream(d->vstream_table, 0);
         i < PGST_MAX_STREAMS && file->total_vstreams < toc_vtracks;
         i = next_stream(d->vstream_table, i + 1)) {
      /* Room is reserved before the track is made, so a finished track has a slot waiting. */
      if (pgst_reserve_track(file, PGST_VIDEO_TRACKS)) break;
      pgst_vtrack_t *t = pgst_new_vtrack(file, i, d, file->total_vstreams);
      /* The total rises after a successful creation, so a failed stream leaves no hole and the
         next one takes its slot. */
      if (t) file->vtrack[file->total_vstreams++] = t;
    }
    for (int i = next_stream(d->astream_table, 0);
         i < PGST_MAX_STREAMS && file->total_astreams < toc_atracks;
         i = next_stream(d->astream_table, i + 1)) {
      if (pgst_reserve_track(file, PGST_AUDIO_TRACKS)) break;
      /* The table entry itself is passed as the audio format; a nonzero entry is also what marks
         the stream as present. */
      pgst_atrack_t *t = pgst_new_atrack(file, i, d->astream_table[i], d,
                                         file->total_astreams);
      if (t) file->atrack[file->total_astreams++] = t;
    }
  } else if (file->is_video_stream) {
    if (pgst_reserve_track(file, PGST_VIDEO_TRACKS)) return;
    /* Bare video has no stream number, hence -1, and yields a single track at index 0. */
    pgst_vtrack_t *t = pgst_new_vtrack(file, -1, d, 0);
    if (t) file->vtrack[file->total_vstreams++] = t;
  } else if (file->is_audio_stream) {
    if (pgst_reserve_track(file, PGST_AUDIO_TRACKS)) return;
    /* No stream table names the format here, so it is passed as unknown. */
    pgst_atrack_t *t = pgst_new_atrack(file, -1, PGST_AUDIO_UNKNOWN, d, 0);
    if (t) file->atrack[file->total_astreams++] = t;
  }
}

/* Opens PATH, reusing what OLD already knows if it is not null. The caller owns the result and
   frees it with pgst_close. ERROR may be null; it is written after the type check, so test the
   returned handle first. */
pgst_t *pgst_open_copy(const char *path, pgst_t *old, int *error) {
  pgst_t *file = pgst_new(path);
  if (!file) return NULL;
  if (pgstio_open_file(file->fs)) {
    pgst_delete(file);
    return NULL;
  }
  /* The largest int means no limit on tracks unless reading a table of contents lowers it. */
  int toc_atracks = 2147483647, toc_vtracks = 2147483647;
  int result = pgst_get_file_type(file, old, &toc_atracks, &toc_vtracks);
  if (error) *error = result;
  if (result) {
    pgst_delete(file);
    return NULL;
  }

  pgst_demuxer_t *old_demuxer = old ? pgst_get_demuxer(old) : NULL;
  if (old_demuxer)
    copy_from_old(file, old, old_demuxer);
  else if (file->demuxer->total_titles == 0)
    pgst_create_title(file->demuxer, 0);

  /* units the opening scans met are not shown: the video reads them again
   * where they stand */
  pgst_reset_subtitles(file);
  /* Tracks come last, because they depend on the type flags and stream tables settled above. */
  create_tracks(file, toc_atracks, toc_vtracks);
  pgstio_close_file(file->fs);
  return file;
}

pgst_t *pgst_open(const char *path, int *error) {
  return pgst_open_copy(path, NULL, error);
}

/* Queries */

int pgst_has_audio(pgst_t *file) { return file->total_astreams > 0; }
int pgst_total_astreams(pgst_t *file) { return file->total_astreams; }

/* STREAM must be a valid track number; -1 answers for a handle without audio. The similar queries
   below follow the same pattern. */
int pgst_audio_channels(pgst_t *file, int stream) {
  return file->total_astreams ? file->atrack[stream]->channels : -1;
}

int pgst_sample_rate(pgst_t *file, int stream) {
  return file->total_astreams ? file->atrack[stream]->sample_rate : -1;
}

long pgst_get_sample(pgst_t *file, int stream) {
  return file->total_astreams ? file->atrack[stream]->current_position : -1;
}

long pgst_audio_samples(pgst_t *file, int stream) {
  /* The count is narrowed to 32 bits before widening to long, so the result lies in the int32_t
     range. */
  return file->total_astreams
             ? (long)(int32_t)file->atrack[stream]->total_samples
             : -1;
}

/* Here the track number is checked: a bad one gives an empty string, while format 0 gives
   "Unknown". */
const char *pgst_audio_format(pgst_t *file, int stream) {
  static const char *const names[] = {"Unknown", "MPEG", "AC3",
                                      "PCM",     "AAC",  "Vorbis"};
  if (stream < 0 || stream >= file->total_astreams) return "";
  int format = file->atrack[stream]->format;
  /* 5 is the last index of names, so a new format needs both a new entry and a higher bound. */
  if (format < 0 || format > 5) return "";
  return names[format];
}

int pgst_has_video(pgst_t *file) { return file->total_vstreams > 0; }
int pgst_total_vstreams(pgst_t *file) { return file->total_vstreams; }

int pgst_video_width(pgst_t *file, int stream) {
  return file->total_vstreams ? file->vtrack[stream]->width : -1;
}

int pgst_video_height(pgst_t *file, int stream) {
  return file->total_vstreams ? file->vtrack[stream]->height : -1;
}

double pgst_aspect_ratio(pgst_t *file, int stream) {
  /* Without video the answer is 0, not -1 as for width, height and frame rate. */
  return file->total_vstreams ? (double)file->vtrack[stream]->aspect_ratio : 0;
}

double pgst_frame_rate(pgst_t *file, int stream) {
  return file->total_vstreams ? file->vtrack[stream]->frame_rate : -1;
}

long pgst_video_frames(pgst_t *file, int stream) {
  return file->total_vstreams ? file->vtrack[stream]->total_frames : -1;
}

long pgst_get_frame(pgst_t *file, int stream) {
  return file->total_vstreams ? file->vtrack[stream]->current_position : -1;
}

int pgst_colormodel(pgst_t *file, int stream) {
  return file->total_vstreams
             ? pgstvideo_colormodel(file->vtrack[stream]->video)
             : 0;
}

int pgst_end_of_video(pgst_t *file, int stream) {
  return pgstdemux_eof(file->vtrack[stream]->demuxer);
}

int pgst_end_of_audio(pgst_t *file, int stream) {
  /* A track with no channels counts as ended without asking its demultiplexer. */
  if (file->atrack[stream]->channels == 0) return 1;
  return pgstdemux_eof(file->atrack[stream]->demuxer);
}

int64_t pgst_get_bytes(pgst_t *file) {
  return pgstdemux_movie_size(file->demuxer);
}

/* The demultiplexer of the track read last, or null before any read. */
static pgst_demuxer_t *last_demuxer(pgst_t *file) {
  /* Type 1 is audio and 2 is video, as stored by note_read. The number is checked here because
     note_read stores it unchecked. */
  int n = file->last_stream_read;
  if (file->last_type_read == 1 && n >= 0 && n < file->total_astreams)
    return file->atrack[n]->demuxer;
  if (file->last_type_read == 2 && n >= 0 && n < file->total_vstreams)
    return file->vtrack[n]->demuxer;
  return NULL;
}

int64_t pgst_tell_byte(pgst_t *file) {
  pgst_demuxer_t *d = last_demuxer(file);
  return d ? pgstdemux_tell_byte(d) : 0;
}

/* Transport and program streams take the time from the track read last. Bare audio or video is
   estimated from how far the first track's byte position has got through the file. */
double pgst_get_time(pgst_t *file) {
  if (file->is_transport_stream || file->is_program_stream) {
    pgst_demuxer_t *d = last_demuxer(file);
    double t = d ? pgstdemux_get_time(d) : 0;
    /* A negative time from the demultiplexer is reported as 0. */
    return t < 0 ? 0 : t;
  }
  int64_t total = pgstdemux_movie_size(file->demuxer);
  double audio_time = 0, video_time = 0;
  /* The size and rate tests keep the divisions below from dividing by zero. */
  if (file->total_astreams && total > 0 && file->atrack[0]->sample_rate > 0) {
    pgst_atrack_t *a = file->atrack[0];
    /* Integer seconds; the product is formed in 128 bits so that long
     * files do not overflow it. */
    __int128 byte = pgstdemux_tell_byte(a->demuxer);
    /* With 8820000 samples at 44100 and byte 500000 of 1000000, the product 4410000000000 becomes
       100000000 and then 100 seconds. Multiplying first keeps the precision that dividing first
       would lose. */
    audio_time =
        (double)(int64_t)(byte * a->total_samples / a->sample_rate / total);
  }
  if (file->total_vstreams && total > 0 && file->vtrack[0]->frame_rate > 0) {
    pgst_vtrack_t *v = file->vtrack[0];
    /* Computed in double, so fractions of a second survive: byte 250000 of 1000000 with 3000
       frames at 25 per second gives 30. */
    video_time = (double)pgstdemux_tell_byte(v->demuxer) * v->total_frames /
                 v->frame_rate / (double)total;
  }
  /* A missing track left its time at 0, so the larger value comes from a track that exists. */
  return audio_time > video_time ? audio_time : video_time;
}

/* Sums the video decoders; audio tracks are not counted. */
int64_t pgst_memory_usage(pgst_t *file) {
  int64_t total = 0;
  for (int i = 0; i < file->total_vstreams; i++)
    total += pgstvideo_memory_usage(file->vtrack[i]->video);
  return total;
}

/* Reads */

static void note_read(pgst_t *file, int type, int stream) {
  /* last_demuxer uses this pair to choose whose position to report. Seeks do not update it, so
     after a seek the byte and time queries still follow the track read last. */
  file->last_type_read = type;
  file->last_stream_read = stream;
}

int pgst_read_frame(pgst_t *file, unsigned char **output_rows, int in_x,
                    int in_y, int in_w, int in_h, int out_w, int out_h,
                    int color_model, int stream) {
  if (!file->total_vstreams) return -1;
  note_read(file, 2, stream);
  pgst_vtrack_t *t = file->vtrack[stream];
  int result = pgstvideo_read_frame(t->video, output_rows, in_x, in_y, in_w,
                                    in_h, out_w, out_h, color_model);
  /* Counts one frame per call whatever the decoder returned; the other two frame readers do the
     same. */
  t->current_position++;
  return result;
}

int pgst_read_yuvframe(pgst_t *file, char *y_output, char *u_output,
                       char *v_output, int in_x, int in_y, int in_w, int in_h,
                       int stream) {
  if (!file->total_vstreams) return -1;
  note_read(file, 2, stream);
  pgst_vtrack_t *t = file->vtrack[stream];
  int result = pgstvideo_read_yuvframe(t->video, y_output, u_output, v_output,
                                       in_x, in_y, in_w, in_h);
  t->current_position++;
  return result;
}

int pgst_read_yuvframe_ptr(pgst_t *file, char **y_output, char **u_output,
                           char **v_output, int stream) {
  if (!file->total_vstreams) return -1;
  note_read(file, 2, stream);
  pgst_vtrack_t *t = file->vtrack[stream];
  int result =
      pgstvideo_read_yuvframe_ptr(t->video, y_output, u_output, v_output);
  t->current_position++;
  return result;
}

int pgst_drop_frames(pgst_t *file, long frames, int stream) {
  if (!file->total_vstreams) return -1;
  note_read(file, 2, stream);
  pgst_vtrack_t *t = file->vtrack[stream];
  int result = pgstvideo_drop_frames(t->video, frames);
  /* Zero or negative counts leave the position as it is. */
  if (frames > 0) t->current_position += (int32_t)frames;
  return result;
}

int pgst_previous_frame(pgst_t *file, int stream) {
  /* Noted even without video; last_demuxer then finds the number out of range and returns null. */
  note_read(file, 2, stream);
  if (!file->total_vstreams) return 0;
  return pgstvideo_previous_frame(file->vtrack[stream]->video);
}

int pgst_read_video_chunk(pgst_t *file, unsigned char *output, int32_t *size,
                          int32_t max_size, int stream) {
  if (!file->total_vstreams) return 0;
  note_read(file, 2, stream);
  /* Raw chunks do not move current_position, which counts decoded frames. */
  return pgstvideo_read_raw(file->vtrack[stream]->video, output, size,
                            max_size);
}

int pgst_read_audio(pgst_t *file, float *output_f, int16_t *output_i,
                    int channel, long samples, int stream) {
  if (!file->total_astreams) return -1;
  note_read(file, 1, stream);
  pgst_atrack_t *t = file->atrack[stream];
  int result = pgstaudio_decode_audio(t->audio, output_f, output_i, channel,
                                      (int)samples);
  /* Advances by the number of samples asked for, not by the result of decoding. */
  t->current_position += (int32_t)samples;
  return result;
}

/* Steps back by SAMPLES and reads again, for instance to get another channel of the same block.
   From position 5000 with 1000 samples it seeks to 4000, and the read brings the position back to
   5000. */
int pgst_reread_audio(pgst_t *file, float *output_f, int16_t *output_i,
                      int channel, long samples, int stream) {
  if (!file->total_astreams) return -1;
  pgst_set_sample(file, file->atrack[stream]->current_position - samples,
                  stream);
  return pgst_read_audio(file, output_f, output_i, channel, samples, stream);
}

int pgst_read_audio_chunk(pgst_t *file, unsigned char *output, int32_t *size,
                          int32_t max_size, int stream) {
  if (!file->total_astreams) return 0;
  note_read(file, 1, stream);
  return pgstaudio_read_raw(file->atrack[stream]->audio, output, size,
                            max_size);
}

/* Seeks and settings */

int pgst_set_frame(pgst_t *file, long frame, int stream) {
  if (!file->total_vstreams) return -1;
  pgst_vtrack_t *t = file->vtrack[stream];
  /* Later reads count on from this number, so it must match the frame the decoder is sent to. */
  t->current_position = (int32_t)frame;
  pgstvideo_seek_frame(t->video, frame);
  return 0;
}

int pgst_set_sample(pgst_t *file, long sample, int stream) {
  if (!file->total_astreams) return -1;
  pgst_atrack_t *t = file->atrack[stream];
  t->current_position = (int32_t)sample;
  pgstaudio_seek_sample(t->audio, (int)sample);
  return 0;
}

/* Moves all video and audio tracks to the same byte offset. The frame or sample number there is
   not worked out, so positions restart at 0 and then count from the new place. */
int pgst_seek_byte(pgst_t *file, int64_t byte) {
  for (int i = 0; i < file->total_vstreams; i++) {
    file->vtrack[i]->current_position = 0;
    pgstvideo_seek_byte(file->vtrack[i]->video, byte);
  }
  for (int i = 0; i < file->total_astreams; i++) {
    file->atrack[i]->current_position = 0;
    pgstaudio_seek_byte(file->atrack[i]->audio, byte);
  }
  return 0;
}

int pgst_set_cpus(pgst_t *file, int cpus) {
  /* Kept in the handle as well as passed to the decoders that already exist. */
  file->cpus = cpus;
  for (int i = 0; i < file->total_vstreams; i++)
    pgstvideo_set_cpus(file->vtrack[i]->video, cpus);
  return 0;
}

/* One setting for the whole process, shared by all handles. */
int pgst_plain_flag;

void pgst_set_plain(int plain) {
  /* Values are clamped to 0 through 2: -5 becomes 0 and 7 becomes 2. The atomic store lets other
     threads read the flag meanwhile; relaxed order means it does not order other memory accesses. */
  __atomic_store_n(&pgst_plain_flag, plain < 0 ? 0 : (plain > 2 ? 2 : plain),
                   __ATOMIC_RELAXED);
}

int pgst_plain(void) {
  return __atomic_load_n(&pgst_plain_flag, __ATOMIC_RELAXED);
}

int pgst_set_rowspan(pgst_t *file, int bytes, int stream) {
  /* Written straight into the decoder of that track; without video the call does nothing and still
     returns 0. */
  if (file->total_vstreams) file->vtrack[stream]->video->row_span = bytes;
  return 0;
}

int pgst_set_index_bytes(pgst_t *file, int64_t bytes) {
  /* Replaces the default of 0x300000 set by pgst_new. */
  file->index_bytes = bytes;
  return 0;
}

/* Zero from allocation until filled; copy_from_old carries it over to a second handle. */
int64_t pgst_get_source_date(pgst_t *file) { return file->source_date; }
