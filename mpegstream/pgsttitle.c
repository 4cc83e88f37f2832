/* Titles and cells, and the mapping of program bytes to title files. */
#include "mpegstream/pgsttitle.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

/* Bytes of a stream scanned for its streams when opened without a table of
 * contents. */
#define PGST_SCAN_BYTES 0x1000000

/* Maps positions in a program, a continuous run of bytes, to places in one or more title files.
   Each title owns its file handle and a table of cells, and each cell ties a range of program
   bytes to a range of its file. A demultiplexer's titles are either copied from another one or
   built as a single title covering the whole file. After that, pgst_seek_phys uses program_byte,
   current_program and the direction to pick the title and cell, opens the title if needed and
   seeks in it. At most one title of a demultiplexer is current, and current_title is -1 when none
   is open. */
pgst_title_t *pgst_new_title(pgst_t *file, const char *path) {
  pgst_title_t *t = (pgst_title_t *)calloc(1, sizeof(pgst_title_t));
  if (!t) return NULL;
  t->file = file;
  t->fs = pgst_new_fs(path);
  if (!t->fs) {
    free(t);
    return NULL;
  }
  return t;
}

/* Accepts NULL, which pgst_create_title relies on when the title could not be made. */
int pgst_delete_title(pgst_title_t *title) {
  if (!title) return 0;
  pgst_delete_fs(title->fs);
  free(title->cell_table);
  free(title);
  return 0;
}

/* The dst title must already have its own file handle, as pgst_new_title provides. On failure dst
   keeps the copied sizes but has an empty cell table. */
int pgst_copy_title(pgst_title_t *dst, pgst_title_t *src) {
  pgst_copy_fs(dst->fs, src->fs);
  dst->total_bytes = src->total_bytes;
  dst->start_byte = src->start_byte;
  dst->end_byte = src->end_byte;
  free(dst->cell_table);
  dst->cell_table = NULL;
  dst->cell_table_size = dst->cell_table_allocation = 0;
  if (src->cell_table_size > 0) {
    dst->cell_table = (pgst_cell_t *)calloc((size_t)src->cell_table_allocation,
                                            sizeof(pgst_cell_t));
    if (!dst->cell_table) return 1;
    memcpy(dst->cell_table, src->cell_table,
           sizeof(pgst_cell_t) * (size_t)src->cell_table_size);
    dst->cell_table_allocation = src->cell_table_allocation;
    dst->cell_table_size = src->cell_table_size;
  }
  return 0;
}

/* Cells are searched in the order they are added, so they should be added in rising program order.
   Growing the table may move it, which makes earlier pointers to its cells stale. Returns 1, with
   the table unchanged, when memory runs out. */
int pgst_new_cell(pgst_title_t *title, int64_t program_start,
                  int64_t program_end, int64_t title_start, int64_t title_end,
                  int program) {
  if (title->cell_table_size >= title->cell_table_allocation) {
    /* The table is full here, so its size equals its allocation and capacities run 64, 128, 256. */
    int n = title->cell_table_allocation ? title->cell_table_size * 2 : 64;
    pgst_cell_t *t = (pgst_cell_t *)realloc(title->cell_table,
                                            sizeof(pgst_cell_t) * (size_t)n);
    if (!t) return 1;
    title->cell_table = t;
    title->cell_table_allocation = n;
  }
  pgst_cell_t *c = &title->cell_table[title->cell_table_size++];
  c->program_start = program_start;
  c->program_end = program_end;
  c->title_start = title_start;
  c->title_end = title_end;
  c->program = program;
  return 0;
}

/* Appends a title to a demultiplexer's list. */
static int add_title(pgst_demuxer_t *d, pgst_title_t *title) {
  if (d->total_titles >= PGST_MAX_TITLES) return 1;
  if (d->total_titles >= d->titles_allocated) {
    int n = d->titles_allocated ? d->titles_allocated * 2 : 16;
    pgst_title_t **t =
        (pgst_title_t **)realloc(d->titles, sizeof(pgst_title_t *) * (size_t)n);
    if (!t) return 1;
    d->titles = t;
    d->titles_allocated = n;
  }
  d->titles[d->total_titles++] = title;
  return 0;
}

int pgst_append_title(pgst_demuxer_t *d, pgst_title_t *title) {
  return add_title(d, title);
}

/* Returns error_flag, which a successful open does not clear, so an earlier failure still shows.
   To learn whether this title was opened, compare current_title with the number. A number out of
   range leaves the current title open. */
int pgstdemux_open_title(pgst_demuxer_t *d, int number) {
  if (number < 0 || number >= d->total_titles) {
    fprintf(stderr, "pgstdemux_open_title title_number = %d\n", number);
    return d->error_flag;
  }
  if (pgstdemux_current_title(d))
    pgstio_close_file(pgstdemux_current_title(d)->fs);
  /* Cleared before the open, so that a failure does not leave a closed title marked as current. */
  d->current_title = -1;
  pgst_title_t *title = d->titles[number];
  if (pgstio_open_file(title->fs)) {
    d->error_flag = 1;
    fprintf(stderr, "pgstdemux_open_title %s: %s", title->fs->path,
            strerror(errno));
  } else {
    d->current_title = number;
  }
  return d->error_flag;
}

/* Adds copies of the titles of src to those dst already has, each with its own file handle. On
   failure the titles added so far remain in dst. The reading position is not carried over: the
   cell restarts at 0. */
int pgstdemux_copy_titles(pgst_demuxer_t *dst, pgst_demuxer_t *src) {
  int32_t *const from[2] = {src->astream_table, src->vstream_table};
  int32_t **to[2] = {&dst->astream_table, &dst->vstream_table};
  for (int i = 0; i < 2; i++) {
    if (!from[i]) {
      /* A table missing in src counts as all zero, so an existing one in dst is cleared rather
         than left with old entries. */
      if (*to[i]) memset(*to[i], 0, sizeof(int32_t) * PGST_MAX_STREAMS);
      continue;
    }
    if (!*to[i]) {
      *to[i] = (int32_t *)malloc(sizeof(int32_t) * PGST_MAX_STREAMS);
      if (!*to[i]) return 1;
    }
    memcpy(*to[i], from[i], sizeof(int32_t) * PGST_MAX_STREAMS);
  }
  for (int i = 0; i < src->total_titles; i++) {
    pgst_title_t *t = pgst_new_title(dst->file, src->titles[i]->fs->path);
    if (!t) return 1;
    if (pgst_copy_title(t, src->titles[i]) || add_title(dst, t)) {
      /* Either step failing means the title never reached the list, so freeing it here cannot
         leave a dangling entry. */
      pgst_delete_title(t);
      return 1;
    }
  }
  if (src->current_title >= 0) pgstdemux_open_title(dst, src->current_title);
  dst->title_cell = 0;
  return 0;
}

/* Sets up a stream that is described by nothing but its own file. Returns 1 only when the first
   title cannot be created or added. */
int pgst_create_title(pgst_demuxer_t *d, int full_scan) {
  pgst_t *file = d->file;
  d->error_flag = 0;
  /* Set for the length of the scan; both ways out of the function put it back to 0. */
  d->read_all = 1;
  if (d->total_titles == 0) {
    pgst_title_t *t = pgst_new_title(file, file->fs->path);
    if (!t || add_title(d, t)) {
      pgst_delete_title(t);
      d->read_all = 0;
      return 1;
    }
    pgstdemux_open_title(d, 0);
  }
  pgst_title_t *title = d->titles[0];
  title->total_bytes = pgstio_path_total_bytes(title->fs->path);
  title->start_byte = 0;
  title->end_byte = title->total_bytes;
  /* One cell maps the file onto program 0 byte for byte, so program and file positions are equal. */
  pgst_new_cell(title, 0, title->total_bytes, 0, title->total_bytes, 0);

  if (file->is_transport_stream || file->is_program_stream) {
    d->program_byte = 0;
    while (!pgst_read_next_packet(d)) {
      /* Without full_scan the reading stops once the file position passes 16 MiB; otherwise it
         runs until no packet can be read. */
      if (!full_scan && title->fs->current_byte > PGST_SCAN_BYTES) break;
    }
  }
  /* The scan moved the file position and program_byte, so both go back to the start. The check is
     needed because the open may have failed. */
  if (d->current_title >= 0) pgstio_seek(d->titles[d->current_title]->fs, 0);
  d->program_byte = 0;
  d->read_all = 0;
  return 0;
}

/* Turns program_byte into a title, a cell and a file position. Returns 0 after seeking, and 1 at
   either end of the program or when no title or cell can be used. It may change program_byte, so
   callers must read it again afterwards. */
int pgst_seek_phys(pgst_demuxer_t *d) {
  pgst_title_t *title = pgstdemux_current_title(d);
  if (!title) {
    printf(
        "pgst_seek_phys demuxer=%p read_all=%d do_audio=%d do_video=%d "
        "demuxer->current_title=%d\n",
        (void *)d, d->read_all, d->do_audio, d->do_video, d->current_title);
    return 1;
  }
  if (!title->cell_table || title->cell_table_size <= 0) return 1;
  if (d->title_cell < 0 || d->title_cell >= title->cell_table_size)
    d->title_cell = 0;
  pgst_cell_t *c = &title->cell_table[d->title_cell];
  int found_title = -1, found_cell = -1;

  if (!d->reverse) {
    if (d->stream_end > 0 && d->program_byte >= d->stream_end) return 1;
    /* Most bytes lie in the current cell, which is tried before the search. Going forward the
       range includes its start but not its end, as the byte at program_end belongs to what
       follows. */
    if (c->program == d->current_program &&
        d->program_byte >= c->program_start &&
        d->program_byte < c->program_end) {
      found_title = d->current_title;
      found_cell = d->title_cell;
    } else {
      for (int i = 0; i < d->total_titles && found_title < 0; i++) {
        pgst_title_t *t = d->titles[i];
        for (int j = 0; j < t->cell_table_size; j++) {
          pgst_cell_t *cell = &t->cell_table[j];
          if (cell->program == d->current_program &&
              cell->program_end > d->program_byte) {
            /* A byte in a gap moves to the next cell: with cells 0-1000 and 5000-6000, byte 3000
               becomes 5000. */
            if (d->program_byte < cell->program_start)
              d->program_byte = cell->program_start;
            found_title = i;
            found_cell = j;
            break;
          }
        }
      }
      if (found_title < 0) {
        /* Nothing lies ahead, so the demultiplexer is parked on the last cell of the last title
           and the end is reported. */
        int last = d->total_titles - 1;
        if (d->current_title != last) pgstdemux_open_title(d, last);
        pgst_title_t *t = d->titles[last];
        d->title_cell = t->cell_table_size > 0 ? t->cell_table_size - 1 : 0;
        return 1;
      }
    }
  } else {
    /* In reverse the next byte read lies before the position, so the range excludes its start and
       includes its end. */
    if (c->program == d->current_program &&
        d->program_byte > c->program_start &&
        d->program_byte <= c->program_end) {
      found_title = d->current_title;
      found_cell = d->title_cell;
    } else {
      for (int i = d->total_titles - 1; i >= 0 && found_title < 0; i--) {
        pgst_title_t *t = d->titles[i];
        for (int j = t->cell_table_size - 1; j >= 0; j--) {
          pgst_cell_t *cell = &t->cell_table[j];
          if (cell->program == d->current_program &&
              cell->program_start < d->program_byte) {
            /* The mirror of the forward case: with cells 0-1000 and 5000-6000, byte 3000 falls
               back to 1000. */
            if (d->program_byte > cell->program_end)
              d->program_byte = cell->program_end;
            found_title = i;
            found_cell = j;
            break;
          }
        }
      }
      if (found_title < 0) {
        if (d->current_title != 0) pgstdemux_open_title(d, 0);
        d->title_cell = 0;
        return 1;
      }
    }
  }

  d->title_cell = found_cell;
  if (found_title != d->current_title) {
    pgstdemux_open_title(d, found_title);
    /* Checks current_title, since error_flag may still be set from an earlier open. */
    if (d->current_title != found_title) return 1;
  }
  pgst_cell_t *cell = &d->titles[found_title]->cell_table[found_cell];
  /* The distance into the cell is carried over to the file. For a cell with program_start 5000 and
     title_start 200, byte 5300 seeks to 500. */
  pgstio_seek(d->titles[found_title]->fs,
              d->program_byte - cell->program_start + cell->title_start);
  return 0;
}

/* Adds up the cells of the current program and keeps the sum in stream_size. Zero there means not
   yet counted, so it has to be set back to 0 when the program or the cells change. */
int64_t pgstdemux_movie_size(pgst_demuxer_t *d) {
  if (d->stream_size == 0) {
    int64_t total = 0;
    for (int i = 0; i < d->total_titles; i++) {
      pgst_title_t *t = d->titles[i];
      for (int j = 0; j < t->cell_table_size; j++)
        if (t->cell_table[j].program == d->current_program)
          total +=
              t->cell_table[j].program_end - t->cell_table[j].program_start;
    }
    d->stream_size = total;
  }
  return d->stream_size;
}

/* Returns 0 when there is no current title or cell, which cannot be told apart from program 0. */
int pgstdemux_tell_program(pgst_demuxer_t *d) {
  if (d->current_title < 0 || d->current_title >= d->total_titles) return 0;
  pgst_title_t *t = d->titles[d->current_title];
  if (t->cell_table_size <= 0 || d->title_cell >= t->cell_table_size) return 0;
  return t->cell_table[d->title_cell].program;
}

/* The reverse of the sum in pgst_seek_phys: with start_byte 0, title_start 200 and program_start
   5000, byte 500 gives 5300. It uses the current cell without searching, so the byte must lie in
   that cell. With no current title the byte comes back unchanged. */
int64_t pgst_absolute_to_program(pgst_demuxer_t *d, int64_t byte) {
  if (d->current_title < 0 || d->current_title >= d->total_titles) return byte;
  pgst_title_t *t = d->titles[d->current_title];
  if (t->cell_table_size <= 0) return byte - t->start_byte;
  pgst_cell_t *c = &t->cell_table[d->title_cell];
  return byte - t->start_byte - c->title_start + c->program_start;
}

int64_t pgstdemuxer_title_bytes(pgst_demuxer_t *d) {
  if (d->current_title < 0 || d->current_title >= d->total_titles) return 0;
  return d->titles[d->current_title]->total_bytes;
}

int64_t pgst_total_bytes_gcc(pgst_title_t *title) { return title->total_bytes; }

/* The string belongs to the title and lasts no longer than it does, so callers must not free it. */
const char *pgst_title_path(pgst_t *file, int number) {
  pgst_demuxer_t *d = file->demuxer;
  if (number < 0 || number >= d->total_titles) return NULL;
  return d->titles[number]->fs->path;
}

/* Prints in hexadecimal with the file range before the program range; pgstdemux_print_cells uses
   decimal and the opposite order. */
void pgst_dump_title(pgst_title_t *title) {
  printf("pgst_dump_title path %s %llx-%llx cell_table_size %d\n",
         title->fs->path, (unsigned long long)title->start_byte,
         (unsigned long long)title->end_byte, title->cell_table_size);
  for (int i = 0; i < title->cell_table_size; i++) {
    pgst_cell_t *c = &title->cell_table[i];
    printf("%llx-%llx %llx-%llx %x\n", (unsigned long long)c->title_start,
           (unsigned long long)c->title_end,
           (unsigned long long)c->program_start,
           (unsigned long long)c->program_end, c->program);
  }
}

void pgstdemux_print_cells(pgst_title_t *title, FILE *output) {
  for (int i = 0; i < title->cell_table_size; i++) {
    pgst_cell_t *c = &title->cell_table[i];
    fprintf(output, "REGION: %lld-%lld %lld-%lld %d\n",
            (long long)c->program_start, (long long)c->program_end,
            (long long)c->title_start, (long long)c->title_end, c->program);
  }
}
