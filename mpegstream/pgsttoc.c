/* Reading a table of contents into a handle: the type, the stream tables,
 * the titles and cells, the offset tables of every track, the subtitle
 * offsets, the palette and the audio peak index. Every count is checked
 * against the bytes the file still holds before it sizes a table. */
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "mpegstream/libpgst.h"

/* Turns the bytes of a table of contents back into the tables of a handle. The whole file is
   loaded into memory and walked as a chain of tagged records, each handed to a helper that takes
   its fields in the order in which write_toc puts them. Damage and other errors travel apart: a
   bad field sets the reader's FAILED flag, while a helper's nonzero result means a lack of memory
   or a source that can't be opened. Tables filled before a failure stay attached to the handle.
   The small functions at the end answer queries on the peak indexes and check their bounds. */
#define TOC_VERSION 0xFA
#define PATH_FIELD 1024
/* Bit (tag - 9) of each record the writer always writes: audio 9, video 10,
 * subtitles 11, palette 13, source 14. */
#define REQUIRED_RECORDS ((1 << 0) | (1 << 1) | (1 << 2) | (1 << 4) | (1 << 5))

/* A bounded reader over the file's bytes; reading past the end sets
 * FAILED and gives zeros. */
typedef struct {
  /* Borrowed from the caller, which frees it after the walk; whatever must outlive the walk is
     copied out. */
  const unsigned char *data;
  int64_t size;
  /* Stays between 0 and SIZE, because every advance follows a check of the bytes left. The
     subtraction in has() relies on this. */
  int64_t position;
  /* Sticky: nothing clears it, so a caller may read several fields in a row and test it once
     before using them. */
  int failed;
} toc_reader_t;

/* Compares with the bytes left instead of adding to the position, so that a huge request can't
   overflow the sum. It doesn't advance; the caller does so after a result of 1. */
static int has(toc_reader_t *r, int64_t bytes) {
  if (bytes < 0 || r->size - r->position < bytes) {
    r->failed = 1;
    return 0;
  }
  return 1;
}

/* Big-endian whatever the host. The casts come before the shifts because a byte promoted to int
   could overflow when shifted by 24. */
static uint32_t get32(toc_reader_t *r) {
  if (!has(r, 4)) return 0;
  const unsigned char *p = r->data + r->position;
  r->position += 4;
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) |
         ((uint32_t)p[2] << 8) | p[3];
}

/* Two separate statements fix the order of the reads, which a single expression would leave to the
   compiler; the high word comes first in the file. */
static int64_t get64(toc_reader_t *r) {
  uint64_t high = get32(r);
  uint64_t low = get32(r);
  return (int64_t)((high << 32) | low);
}

/* A count that needs at least PER bytes an entry of what is left. */
static int32_t get_count(toc_reader_t *r, int64_t per) {
  /* With 100 bytes left and 36 bytes an entry, a count of 2 passes and 3 fails, since 100 / 36 is
     2. A value with the top bit set becomes negative and is refused too. */
  int32_t n = (int32_t)get32(r);
  if (r->failed || n < 0 || (per > 0 && n > (r->size - r->position) / per)) {
    r->failed = 1;
    return 0;
  }
  return n;
}

/* The field has a fixed width, so the position moves by all of it however short the path is. The
   last byte is replaced by a terminator, which bounds the string even when the stored field is
   full. On failure OUT is an empty string. */
static void get_path(toc_reader_t *r, char *out) {
  out[0] = 0;
  if (!has(r, PATH_FIELD)) return;
  memcpy(out, r->data + r->position, PATH_FIELD - 1);
  out[PATH_FIELD - 1] = 0;
  r->position += PATH_FIELD;
}

/* The directory of the table of contents joined with a relative path; the
 * directory ends at the last "/" of the TOC's path. 1 when it has none. */
static int beside_toc(const char *toc_path, const char *path, char *out) {
  const char *slash = strrchr(toc_path, '/');
  if (!slash) return 1;
  size_t dir = (size_t)(slash - toc_path) + 1;
  /* For "/a/b.toc" and "c.vob" the directory part is "/a/", 3 bytes with its slash; 3 + 5 must
     stay below PGST_PATH_MAX to leave room for the terminator. */
  if (dir + strlen(path) >= PGST_PATH_MAX) return 1;
  memcpy(out, toc_path, dir);
  strcpy(out + dir, path);
  return 0;
}

static int can_open(const char *path) { return access(path, R_OK) == 0; }

/* Reads one title with its cells and appends it to the demultiplexer. A result of 1 stops the walk
   as an error; damaged data gives 0 with FAILED set, which the caller tests as well. START_BYTE
   carries the running sum of title sizes from one call to the next, so titles must be read in
   their stored order. */
static int read_title(pgst_t *file, toc_reader_t *r, int vfs,
                      int64_t *start_byte) {
  char stored[PATH_FIELD], path[PGST_PATH_MAX];
  get_path(r, stored);
  int64_t total = get64(r);
  if (r->failed) return 0;
  size_t prefix = vfs ? 6 : 0;
  if (strlen(stored) + prefix >= sizeof(path)) {
    r->failed = 1;
    return 0;
  }
  memcpy(path, "vfs://", prefix);
  strcpy(path + prefix, stored);
  const char *ext = strrchr(path, '.');
  if (ext && (!strncasecmp(ext, ".m2ts", 5) || !strncasecmp(ext, ".mts", 4)))
    file->is_bd = 1;
  /* The stored path is tried first as it is. Only a relative one gets a second chance beside the
     table of contents, which lets both be moved together. */
  if (!can_open(path)) {
    const char *toc_path = file->fs->path;
    char other[PGST_PATH_MAX];
    if (stored[0] == '/') {
      fprintf(stderr, "read_toc: failed to open %s\n", path);
      return 1;
    }
    if (beside_toc(toc_path, stored, other)) {
      fprintf(stderr, "read_toc: failed to open %s\n", path);
      return 1;
    }
    if (!can_open(other)) {
      fprintf(stderr, "read_toc: failed to open %s or %s\n", path, other);
      return 1;
    }
    snprintf(path, sizeof(path), "%s", other);
  }
  if (total < 0) {
    r->failed = 1;
    return 0;
  }
  /* A cell takes 36 bytes: four offsets of 8 and a program number of 4. */
  int32_t cells = get_count(r, 36);
  if (r->failed) return 0;
  pgst_title_t *title = pgst_new_title(file, path);
  if (!title) return 1;
  title->total_bytes = total;
  /* Titles lie end to end: with sizes of 1000 and 500 the second one gets the range 1000 to 1500,
     its end exclusive. */
  title->start_byte = *start_byte;
  title->end_byte = *start_byte + total;
  *start_byte = title->end_byte;
  if (cells > 0) {
    title->cell_table =
        (pgst_cell_t *)calloc((size_t)cells, sizeof(pgst_cell_t));
    if (!title->cell_table) {
      pgst_delete_title(title);
      return 1;
    }
    title->cell_table_allocation = cells;
  }
  for (int i = 0; i < cells; i++) {
    pgst_cell_t *c = &title->cell_table[i];
    c->title_start = get64(r);
    c->title_end = get64(r);
    c->program_start = get64(r);
    c->program_end = get64(r);
    c->program = (int32_t)get32(r);
    /* a cell must lie in its title and keep its length in the program */
    if (c->title_start < 0 || c->title_end < c->title_start ||
        c->title_end > total || c->program_start < 0 ||
        c->program_end < c->program_start ||
        c->program_end - c->program_start != c->title_end - c->title_start)
      r->failed = 1;
    title->cell_table_size = i + 1;
  }
  /* The demultiplexer owns the title only after a successful append. On damage the append is
     skipped, and in both failing cases the title is still ours to delete. */
  if (r->failed || pgst_append_title(file->demuxer, title)) {
    pgst_delete_title(title);
    return r->failed ? 0 : 1;
  }
  return 0;
}

/* The tables are sized for N tracks at once; zero-filled so that a record
 * cut short leaves them consistent for freeing. */
static int alloc_audio(pgst_t *file, int n) {
  /* At least one element even for no tracks, so that the pointers are not null: the test for a
     second record and pgst_has_toc both depend on that. */
  size_t k = n > 0 ? (size_t)n : 1;
  file->audio_eof = (int64_t *)calloc(k, sizeof(int64_t));
  file->channel_counts = (int32_t *)calloc(k, sizeof(int32_t));
  file->total_sample_offsets = (int32_t *)calloc(k, sizeof(int32_t));
  file->total_samples = (int64_t *)calloc(k, sizeof(int64_t));
  file->sample_offsets = (int64_t **)calloc(k, sizeof(int64_t *));
  file->indexes = (pgst_index_t **)calloc(k, sizeof(pgst_index_t *));
  return !file->audio_eof || !file->channel_counts ||
         !file->total_sample_offsets || !file->total_samples ||
         !file->sample_offsets || !file->indexes;
}

/* Fills the audio tables and the peak index of each track. ATRACKS is written only when the whole
   record was sound. */
static int read_audio(pgst_t *file, toc_reader_t *r, int *atracks) {
  if (file->indexes || file->sample_offsets) {
    r->failed = 1; /* a second audio record */
    return 0;
  }
  int32_t n = get_count(r, 28);
  if (r->failed || n > PGST_MAX_STREAMS) {
    r->failed = 1;
    return 0;
  }
  if (alloc_audio(file, n)) return 1;
  file->toc_atracks = n;
  for (int i = 0; i < n && !r->failed; i++) {
    file->audio_eof[i] = get64(r);
    int32_t channels = (int32_t)get32(r);
    if (channels < 0 || channels > 64) r->failed = 1;
    int32_t count = get_count(r, 8 + 8);
    int64_t samples = get64(r);
    if (r->failed) break;
    file->channel_counts[i] = channels;
    /* A stored length of zero or less becomes 1, so a track read here has a positive length. */
    file->total_samples[i] = samples <= 0 ? 1 : samples;
    file->sample_offsets[i] =
        (int64_t *)malloc(sizeof(int64_t) * (size_t)(count > 0 ? count : 1));
    if (!file->sample_offsets[i]) return 1;
    for (int j = 0; j < count; j++) file->sample_offsets[i][j] = get64(r);
    file->total_sample_offsets[i] = count;
    pgst_index_t *index = pgst_new_index();
    if (!index) return 1;
    file->indexes[i] = index;
    /* Counted as soon as the index is stored, so that a failure further down leaves it within the
       range that total_indexes covers. */
    file->total_indexes = i + 1;
    int32_t size = (int32_t)get32(r);
    int32_t zoom = (int32_t)get32(r);
    /* An entry is a maximum and a minimum, two floats or 8 bytes, for every channel. With 1600
       bytes left and 2 channels at most 100 entries fit; dividing in steps avoids a product that
       could overflow. */
    if (r->failed || size < 0 || zoom < 1 ||
        (channels > 0 && size > (r->size - r->position) / 8 / channels)) {
      r->failed = 1;
      break;
    }
    index->index_size = size;
    index->index_zoom = zoom;
    if (channels > 0) {
      index->index_data = (float **)calloc((size_t)channels, sizeof(float *));
      if (!index->index_data) return 1;
      /* Set before the channels are allocated: the pointers start as null, which pgst_delete_index
         can pass to free if a later allocation fails. */
      index->index_channels = channels;
      index->index_allocated = size;
      for (int c = 0; c < channels; c++) {
        index->index_data[c] =
            (float *)malloc(sizeof(float) * 2 * (size_t)(size > 0 ? size : 1));
        if (!index->index_data[c]) return 1;
        /* The peaks are copied in the host's own float layout, as write_toc stores them, unlike
           the big-endian integers around them. The size check above has already covered these
           bytes for all channels. */
        memcpy(index->index_data[c], r->data + r->position,
               sizeof(float) * 2 * (size_t)size);
        r->position += 8 * (int64_t)size;
      }
    }
  }
  if (!r->failed) *atracks = n;
  return 0;
}

static int read_video(pgst_t *file, toc_reader_t *r, int *vtracks) {
  if (file->frame_offsets) {
    r->failed = 1;
    return 0;
  }
  /* The smallest track is 16 bytes: its end offset and two counts of zero. */
  int32_t n = get_count(r, 16);
  if (r->failed || n > PGST_MAX_STREAMS) {
    r->failed = 1;
    return 0;
  }
  size_t k = n > 0 ? (size_t)n : 1;
  file->video_eof = (int64_t *)calloc(k, sizeof(int64_t));
  file->total_frame_offsets = (int32_t *)calloc(k, sizeof(int32_t));
  file->frame_offsets = (int64_t **)calloc(k, sizeof(int64_t *));
  file->total_keyframe_numbers = (int32_t *)calloc(k, sizeof(int32_t));
  file->keyframe_numbers = (int64_t **)calloc(k, sizeof(int64_t *));
  if (!file->video_eof || !file->total_frame_offsets || !file->frame_offsets ||
      !file->total_keyframe_numbers || !file->keyframe_numbers)
    return 1;
  file->toc_vtracks = n;
  for (int i = 0; i < n && !r->failed; i++) {
    file->video_eof[i] = get64(r);
    int32_t frames = get_count(r, 8);
    if (r->failed) break;
    file->frame_offsets[i] =
        (int64_t *)malloc(sizeof(int64_t) * (size_t)(frames > 0 ? frames : 1));
    if (!file->frame_offsets[i]) return 1;
    for (int j = 0; j < frames; j++) file->frame_offsets[i][j] = get64(r);
    file->total_frame_offsets[i] = frames;
    int32_t keys = get_count(r, 8);
    if (r->failed) break;
    file->keyframe_numbers[i] =
        (int64_t *)malloc(sizeof(int64_t) * (size_t)(keys > 0 ? keys : 1));
    if (!file->keyframe_numbers[i]) return 1;
    /* Starts below any valid key, so the first one, which may be 0, passes the order test. */
    int64_t last = -1;
    for (int j = 0; j < keys; j++) {
      int64_t key = get64(r);
      /* keyframes name frames of the table, in ascending order */
      if (key < last || key < 0 || key >= frames) r->failed = 1;
      file->keyframe_numbers[i][j] = last = key;
    }
    file->total_keyframe_numbers[i] = keys;
  }
  if (!r->failed) *vtracks = n;
  return 0;
}

/* Reads the offsets of each subtitle track. They are read even when no track could be made for the
   id, because the next track begins right after them. */
static int read_subtitles(pgst_t *file, toc_reader_t *r) {
  int32_t n = get_count(r, 8);
  for (int i = 0; i < n && !r->failed; i++) {
    int32_t id = (int32_t)get32(r);
    int32_t count = get_count(r, 8);
    if (r->failed) break;
    pgst_strack_t *s = pgst_create_strack(file, id);
    for (int j = 0; j < count; j++) {
      int64_t offset = get64(r);
      if (s) pgst_append_subtitle_offset(s, offset);
    }
  }
  return 0;
}

/* Returns 0 on success, 2 for an unknown version, 3 when the source's date differs from the stored
   one, and 1 for other failures. The track counts are left alone unless their records were read
   whole. */
int pgst_read_toc(pgst_t *file, int *atracks_return, int *vtracks_return) {
  pgst_fs_t *fs = file->fs;
  int vfs = !strncmp(fs->path, "vfs://", 6);
  int64_t size = fs->total_bytes;
  if (size < 8 || size > INT32_MAX) {
    fprintf(stderr, "pgst_read_toc: %s: truncated table of contents\n",
            fs->path);
    return 1;
  }
  unsigned char *data = (unsigned char *)malloc((size_t)size);
  if (!data) return 1;
  pgstio_seek(fs, 0);
  if (pgstio_read_data(data, size, fs)) {
    free(data);
    return 1;
  }
  /* Starts at byte 4, past the "TOC " mark, which is not compared here. The size test above
     guarantees that the version after it is present. */
  toc_reader_t r = {data, size, 4, 0};
  uint32_t version = get32(&r);
  if (version != TOC_VERSION) {
    fprintf(stderr, "pgst_read_toc: invalid TOC version %x\n", version);
    free(data);
    return 2;
  }

  pgst_demuxer_t *d = file->demuxer;
  int64_t start_byte = 0;
  int result = 0;
  /* records every table of contents holds: a file cut short at a record's
   * boundary lacks one of them */
  int seen = 0;
  /* Goes on while at least 4 bytes, one tag, remain. */
  while (!result && !r.failed && r.position < r.size - 3) {
    uint32_t tag = get32(&r);
    if (tag == 9 || tag == 10 || tag == 11 || tag == 13 || tag == 14)
      seen |= 1 << (tag - 9);
    /* Each case must consume the whole body of its record, since the next tag is read right where
       it stops. The default case takes nothing beyond the tag. */
    switch (tag) {
      case 0:
        file->is_program_stream = 1;
        break;
      case 1:
        file->is_transport_stream = 1;
        break;
      case 2:
        file->is_audio_stream = 1;
        break;
      case 3:
        file->is_video_stream = 1;
        break;
      case 4:
      case 5: {
        uint32_t number = get32(&r);
        uint32_t value = get32(&r);
        /* This break leaves the switch only; the loop condition then sees FAILED. */
        if (r.failed || number >= PGST_MAX_STREAMS) break;
        if (pgstdemux_set_stream(d, tag == 5, (int)number, (int32_t)value))
          r.failed = 1;
        break;
      }
      case 14: {
        char stored[PATH_FIELD], path[PGST_PATH_MAX];
        get_path(&r, stored);
        int64_t date = get64(&r);
        if (r.failed) break;
        /* A relative source path is looked up beside the table of contents; an absolute one, or
           one that can't be joined, is used as stored. */
        if (stored[0] != '/' && !beside_toc(fs->path, stored, path))
          ;
        else
          snprintf(path, sizeof(path), "%s", stored);
        file->source_date = date;
        /* A source that can't be examined has date 0, so it also counts as a mismatch unless 0 was
           stored. */
        if (date != pgst_calculate_source_date(path)) {
          fprintf(stderr, "read_toc: date mismatch\n");
          result = 3;
        }
        break;
      }
      case 12:
        result = read_title(file, &r, vfs, &start_byte);
        break;
      case 9:
        result = read_audio(file, &r, atracks_return);
        break;
      case 10:
        result = read_video(file, &r, vtracks_return);
        break;
      case 11:
        result = read_subtitles(file, &r);
        break;
      case 13:
        if (has(&r, 64)) {
          memcpy(file->palette, r.data + r.position, 64);
          r.position += 64;
          file->have_palette = 1;
        }
        break;
      default:
        break;
    }
  }
  free(data);
  if (result) return result;
  /* For the five required tags SEEN must be 1 + 2 + 4 + 16 + 32 = 55. Titles, tag 12, are left out
     of the mask because the count of titles is tested next. */
  if (r.failed || seen != REQUIRED_RECORDS) {
    fprintf(stderr,
            "pgst_read_toc: %s: truncated or damaged table of contents\n",
            fs->path);
    return 1;
  }
  if (d->total_titles == 0) {
    fprintf(stderr, "pgst_read_toc: %s: no titles\n", fs->path);
    return 1;
  }
  pgstdemux_open_title(d, 0);
  return 0;
}

/* Tests the pointers and not the counts, so a table of contents without tracks is still
   recognised. */
int pgst_has_toc(pgst_t *file) {
  return file->frame_offsets || file->sample_offsets ? 1 : 0;
}

int pgst_index_tracks(pgst_t *file) { return file->total_indexes; }

/* Gives null for a track out of range or when no index exists; the queries below turn that into 0
   or null. */
static pgst_index_t *index_of(pgst_t *file, int track) {
  if (!file->indexes || track < 0 || track >= file->total_indexes) return NULL;
  return file->indexes[track];
}

int pgst_index_channels(pgst_t *file, int track) {
  pgst_index_t *index = index_of(file, track);
  return index ? index->index_channels : 0;
}

/* Track 0 speaks for the whole file: pgst_stop_toc brings the non-empty indexes to a common zoom
   before they are written. */
int pgst_index_zoom(pgst_t *file) {
  pgst_index_t *index = index_of(file, 0);
  return index ? index->index_zoom : 0;
}

int pgst_index_size(pgst_t *file, int track) {
  pgst_index_t *index = index_of(file, track);
  return index ? index->index_size : 0;
}

/* The result points into the index, which keeps ownership. It holds pairs of maximum and minimum,
   so entry i is at 2 * i and 2 * i + 1. */
float *pgst_index_data(pgst_t *file, int track, int channel) {
  pgst_index_t *index = index_of(file, track);
  if (!index || channel < 0 || channel >= index->index_channels) return NULL;
  return index->index_data[channel];
}
