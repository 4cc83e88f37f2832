/* DVD title set information files: the set's .vob files become the titles
 * of a program stream and its cell address table the cells, so that the
 * main program plays in order across the files. The subpicture palette is
 * taken from the first program chain. Every count and offset read from the
 * file is checked against the table that holds it. */
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "mpegstream/libpgst.h"

#define SECTOR 2048
#define HEADER_PGCIT 0xCC /* program chain table */
#define HEADER_C_ADT 0xE0 /* cell address table */
#define PGC_PALETTE 0xA4
/* Bytes of the first title scanned for its audio and subpicture streams. */
#define SCAN_START 0x1000000
#define SCAN_BYTES 0x1000000

typedef struct {
  int64_t start, end;
  int32_t program, vob_id, cell_id;
} ifo_cell_t;

static uint16_t be16(const unsigned char *p) {
  return (uint16_t)(p[0] << 8 | p[1]);
}

/* Reads COUNT bytes at OFFSET of the IFO file; 1 when they are not there. */
static int ifo_read(pgst_fs_t *fs, int64_t offset, unsigned char *out,
                    int64_t count) {
  if (offset < 0 || count < 0 || offset > fs->total_bytes ||
      count > fs->total_bytes - offset)
    return 1;
  if (pgstio_seek(fs, offset)) {
    perror("ifo_read");
    return 1;
  }
  return pgstio_read_data(out, count, fs);
}

/* The table whose start sector stands at header offset AT, with its length
 * word at LENGTH_AT; null when absent or not inside the file. */
static unsigned char *ifo_table(pgst_fs_t *fs, const unsigned char *header,
                                int at, int length_at, int64_t *size) {
  uint32_t sector = pgstio_be32(header + at);
  *size = 0;
  if (!sector) return NULL;
  int64_t offset = (int64_t)sector * SECTOR;
  unsigned char first[SECTOR];
  if (ifo_read(fs, offset, first, 8)) {
    fprintf(stderr, "ifo_table: table beyond the end of the file\n");
    return NULL;
  }
  int64_t length = (int64_t)pgstio_be32(first + length_at) + 1;
  if (length < 8 || length > fs->total_bytes - offset) {
    fprintf(stderr, "ifo_table: table longer than the file\n");
    return NULL;
  }
  unsigned char *table = (unsigned char *)malloc((size_t)length);
  if (!table) return NULL;
  if (ifo_read(fs, offset, table, length)) {
    free(table);
    return NULL;
  }
  *size = length;
  return table;
}

static int compare_titles(const void *a, const void *b) {
  const pgst_title_t *x = *(pgst_title_t *const *)a,
                     *y = *(pgst_title_t *const *)b;
  return strcmp(x->fs->path, y->fs->path);
}

/* The set's .vob files numbered from 1, sorted by path, each with one cell
 * covering it until the cell table replaces them. */
static int add_vob_titles(pgst_t *file) {
  char full[PGST_PATH_MAX], dir[PGST_PATH_MAX], prefix[8];
  pgstio_complete_path(full, file->fs->path);
  const char *slash = strrchr(full, '/');
  if (!slash) return 1;
  size_t dir_len = (size_t)(slash - full);
  memcpy(dir, full, dir_len);
  dir[dir_len] = 0;
  const char *name = slash + 1;
  if (strlen(name) < 6) return 1;
  memcpy(prefix, name, 6);
  prefix[6] = 0;
  DIR *d = opendir(dir_len ? dir : "/");
  if (!d) return 1;
  pgst_demuxer_t *demuxer = file->demuxer;
  struct dirent *e;
  while ((e = readdir(d))) {
    const char *n = e->d_name;
    const char *ext = strrchr(n, '.');
    if (strlen(n) < 8 || strncasecmp(n, prefix, 6) || !ext ||
        strncasecmp(ext, ".vob", 4) || atoi(n + 7) <= 0)
      continue;
    char path[PGST_PATH_MAX];
    if (snprintf(path, sizeof(path), "%s/%s", dir, n) >= (int)sizeof(path))
      continue;
    pgst_title_t *title = pgst_new_title(file, path);
    if (!title) continue;
    title->total_bytes = pgstio_path_total_bytes(path);
    if (title->total_bytes <= 0 || pgst_append_title(demuxer, title))
      pgst_delete_title(title);
  }
  closedir(d);
  if (demuxer->total_titles == 0) return 1;
  qsort(demuxer->titles, (size_t)demuxer->total_titles, sizeof(pgst_title_t *),
        compare_titles);
  int64_t start = 0;
  for (int i = 0; i < demuxer->total_titles; i++) {
    pgst_title_t *t = demuxer->titles[i];
    t->start_byte = start;
    t->end_byte = start + t->total_bytes;
    start = t->end_byte;
    pgst_new_cell(t, t->start_byte, t->end_byte, 0, t->total_bytes, 0);
  }
  return 0;
}

static unsigned char clamp_byte(double x) {
  int v = (int)x;
  return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

/* The colour table of the first program chain, each entry's own three
 * bytes converted to Y, Cb, Cr. */
static void read_palette(pgst_t *file, const unsigned char *pgcit,
                         int64_t size) {
  if (file->have_palette || !pgcit || size < 20 || be16(pgcit) < 1) return;
  int64_t chain = pgstio_be32(pgcit + 12);
  if (chain < 8 || chain > size - PGC_PALETTE - 64) return;
  const unsigned char *table = pgcit + chain + PGC_PALETTE;
  for (int i = 0; i < 16; i++) {
    double r = table[4 * i + 1], g = table[4 * i + 2], b = table[4 * i + 3];
    file->palette[4 * i] = clamp_byte(0.299 * r + 0.587 * g + 0.114 * b);
    file->palette[4 * i + 1] =
        clamp_byte(-0.16874 * r - 0.33126 * g + 0.5 * b + 128);
    file->palette[4 * i + 2] =
        clamp_byte(0.5 * r - 0.41869 * g - 0.08131 * b + 128);
    file->palette[4 * i + 3] = 0;
  }
  file->have_palette = 1;
}

/* Entries of the cell address table in order of their first sector, with
 * their program numbers; null when the table holds none. */
static ifo_cell_t *read_cells(const unsigned char *c_adt, int64_t size,
                              int *count) {
  *count = 0;
  if (!c_adt || size < 8) return NULL;
  int64_t n = pgstio_be32(c_adt + 4) / 12;
  if (n > (size - 8) / 12)
    n = (size - 8) / 12; /* entries past the table do not exist */
  if (n <= 0) return NULL;
  ifo_cell_t *cells = (ifo_cell_t *)calloc((size_t)n, sizeof(ifo_cell_t));
  if (!cells) return NULL;
  for (int64_t i = 0; i < n; i++) {
    const unsigned char *p = c_adt + 8 + 12 * i;
    cells[i].vob_id = be16(p);
    cells[i].cell_id = p[2];
    cells[i].start = pgstio_be32(p + 4);
    cells[i].end = pgstio_be32(p + 8);
  }
  /* stable insertion sort by first sector */
  for (int64_t i = 1; i < n; i++) {
    ifo_cell_t c = cells[i];
    int64_t j = i;
    while (j > 0 && cells[j - 1].start > c.start) {
      cells[j] = cells[j - 1];
      j--;
    }
    cells[j] = c;
  }
  /* angles of interleaved blocks: later VOB ids than the smallest after
   * them get a program number of their own */
  int32_t min_vob = cells[n - 1].vob_id;
  for (int64_t i = n - 1; i >= 0; i--) {
    if (cells[i].vob_id < min_vob) min_vob = cells[i].vob_id;
    if (cells[i].vob_id > min_vob) {
      cells[i].program = cells[i].vob_id - min_vob;
      for (int64_t j = i + 1; j < n; j++)
        if (cells[j].cell_id == cells[i].cell_id &&
            cells[j].vob_id - min_vob <= cells[i].program)
          cells[j].program = cells[j].vob_id - min_vob;
    }
  }
  /* of two entries with the same first sector the later one stays */
  int64_t kept = 0;
  for (int64_t i = 0; i < n; i++) {
    if (i + 1 < n && cells[i].start == cells[i + 1].start) continue;
    cells[kept] = cells[i];
    cells[kept].start = cells[i].start * SECTOR;
    cells[kept].end = cells[i].end * SECTOR + SECTOR;
    kept++;
  }
  *count = (int)kept;
  return cells;
}

/* Lays the cells over the title files in order, splitting those that span
 * two files; program bytes run on per program number. */
static void map_cells(pgst_demuxer_t *d, ifo_cell_t *cells, int count) {
  int32_t max_program = 0;
  for (int i = 0; i < count; i++)
    if (cells[i].program > max_program) max_program = cells[i].program;
  int64_t *running =
      (int64_t *)calloc((size_t)max_program + 1, sizeof(int64_t));
  if (!running) return;
  for (int i = 0; i < d->total_titles; i++) d->titles[i]->cell_table_size = 0;
  int ti = 0;
  int64_t title_offset = 0;
  for (int i = 0; i < count; i++) {
    int64_t start = cells[i].start, end = cells[i].end;
    while (start < end) {
      pgst_title_t *t = d->titles[ti];
      int64_t limit = title_offset + t->total_bytes;
      int64_t piece = (end < limit ? end : limit) - start;
      if (piece > 0 && start >= title_offset) {
        int64_t at = start - title_offset;
        pgst_new_cell(t, running[cells[i].program],
                      running[cells[i].program] + piece, at, at + piece,
                      cells[i].program);
        running[cells[i].program] += piece;
        start += piece;
      } else if (start < title_offset || ti == d->total_titles - 1) {
        fprintf(stderr,
                "read_ifo: cell length and title length don't match! title=%d "
                "cell=%d "
                "cell_start=%llx cell_end=%llx.\n",
                ti, i, (unsigned long long)(start - title_offset),
                (unsigned long long)(end - title_offset));
        break;
      }
      if (start >= limit && ti < d->total_titles - 1) {
        title_offset = limit;
        ti++;
      }
    }
  }
  free(running);
  d->stream_size = 0;
}

/* Fetches packet units of the first title so that the demultiplexer meets
 * its audio and subpicture streams. Small title sets are scanned from their
 * start. */
static void scan_streams(pgst_t *file) {
  pgst_demuxer_t *d = file->demuxer;
  pgstdemux_open_title(d, 0);
  int64_t total = pgstdemux_movie_size(d);
  int64_t start = total > SCAN_START + SCAN_BYTES ? SCAN_START : 0;
  pgstdemux_seek_byte(d, start);
  while (!pgstdemux_eof(d) && pgstdemux_tell_byte(d) < start + SCAN_BYTES)
    if (pgst_read_next_packet(d)) break;
  pgstdemux_seek_byte(d, 0);
  d->stream_size = 0;
}

int pgst_read_ifo(pgst_t *file, int read_cells_flag) {
  pgst_fs_t *fs = file->fs;
  unsigned char header[SECTOR];
  (void)read_cells_flag;
  if (ifo_read(fs, 0, header, SECTOR) || memcmp(header, "DVDVIDEO-VTS", 12)) {
    if (fs->total_bytes < SECTOR)
      fprintf(stderr, "ifo_open: %s\n", strerror(EIO));
    fprintf(stderr, "read_ifo: Error decoding ifo.\n");
    return 1;
  }
  int64_t pgcit_size, c_adt_size;
  unsigned char *pgcit = ifo_table(fs, header, HEADER_PGCIT, 4, &pgcit_size);
  unsigned char *c_adt = ifo_table(fs, header, HEADER_C_ADT, 4, &c_adt_size);
  pgst_demuxer_t *d = file->demuxer;
  d->read_all = 1;
  if (add_vob_titles(file)) {
    fprintf(stderr, "read_ifo: %s: no title files\n", fs->path);
    free(pgcit);
    free(c_adt);
    return 1;
  }
  if (pgstdemux_set_stream(d, 1, 0, 1)) {
    free(pgcit);
    free(c_adt);
    return 1;
  }
  scan_streams(file);
  read_palette(file, pgcit, pgcit_size);
  int count = 0;
  ifo_cell_t *cells = read_cells(c_adt, c_adt_size, &count);
  if (cells) map_cells(d, cells, count);
  free(cells);
  free(pgcit);
  free(c_adt);
  pgstdemux_open_title(d, 0);
  d->title_cell = 0;
  pgstdemux_seek_byte(d, 0);
  return 0;
}
