/* Titles and cells: a stream may be spread over several files (titles), of
 * which only some byte ranges (cells) belong to the program being read. The
 * demultiplexer works in program bytes, the concatenation of the cells of
 * program 0 over all titles. */
#ifndef PGST_PGSTTITLE_H
#define PGST_PGSTTITLE_H

#include <stdint.h>
#include <stdio.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pgst_cell_s {
  int64_t title_start;   /* first byte of the cell in the title's file */
  int64_t title_end;     /* exclusive */
  int64_t program_start; /* program byte of title_start */
  int64_t program_end;   /* exclusive */
  int32_t program;
};

struct pgst_title_s {
  pgst_t *file;
  pgst_fs_t *fs;
  int64_t total_bytes;
  int64_t
      start_byte; /* offset of the title in the concatenation of all titles */
  int64_t end_byte;
  pgst_cell_t *cell_table;
  int32_t cell_table_size;
  int32_t cell_table_allocation;
};

pgst_title_t *pgst_new_title(pgst_t *file, const char *path);
int pgst_delete_title(pgst_title_t *title);
int pgst_copy_title(pgst_title_t *dst, pgst_title_t *src);
int pgst_new_cell(pgst_title_t *title, int64_t program_start,
                  int64_t program_end, int64_t title_start, int64_t title_end,
                  int program);
/* Appends TITLE to the demultiplexer, which then owns it; 1 when full. */
int pgst_append_title(pgst_demuxer_t *demuxer, pgst_title_t *title);
int pgstdemux_open_title(pgst_demuxer_t *demuxer, int number);
int pgstdemux_copy_titles(pgst_demuxer_t *dst, pgst_demuxer_t *src);
int pgst_create_title(pgst_demuxer_t *demuxer, int full_scan);
int pgst_seek_phys(pgst_demuxer_t *demuxer);
int64_t pgstdemux_movie_size(pgst_demuxer_t *demuxer);
int pgstdemux_tell_program(pgst_demuxer_t *demuxer);
int64_t pgst_absolute_to_program(pgst_demuxer_t *demuxer, int64_t byte);
int64_t pgstdemuxer_title_bytes(pgst_demuxer_t *demuxer);
int64_t pgst_total_bytes_gcc(pgst_title_t *title);
const char *pgst_title_path(pgst_t *file, int number);
void pgst_dump_title(pgst_title_t *title);
void pgstdemux_print_cells(pgst_title_t *title, FILE *output);

#ifdef __cplusplus
}
#endif

#endif
