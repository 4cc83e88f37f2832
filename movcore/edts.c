/* Edit list: the "edts" container and its "elst" table. */
#include "movcore/quicktime.h"

#include <stdlib.h>

/* Keeps a track's edit list in memory and moves it between the "edts" atom and a table of rows,
   each with a duration, a media time and a rate. The edts calls wrap the elst calls, which in turn
   handle the rows one at a time. A list has to be initialised before it is read, because reading
   first deletes the old rows. A row starts with zero duration and time and a rate of 1. Writing
   replaces the rows' durations with the one the caller gives. */
void quicktime_elst_table_init(quicktime_elst_table_t *table) {
  table->duration = 0;
  table->time = 0;
  table->rate = 1;
}

/* A row holds plain numbers and owns no memory, so there is nothing to release. */
void quicktime_elst_table_delete(quicktime_elst_table_t *table) {}

/* Takes 12 bytes, the row size quicktime_read_elst checks for when the version is not 1. */
void quicktime_read_elst_table(quicktime_t *file,
                               quicktime_elst_table_t *table) {
  table->duration = quicktime_read_int32(file);
  table->time = quicktime_read_int32(file);
  table->rate = quicktime_read_fixed32(file);
}

void quicktime_write_elst_table(quicktime_t *file,
                                quicktime_elst_table_t *table, int duration) {
  /* The new duration is also kept in memory, so a later dump shows what was written. */
  table->duration = duration;
  quicktime_write_int32(file, table->duration);
  quicktime_write_int32(file, table->time);
  quicktime_write_fixed32(file, table->rate);
}

void quicktime_elst_table_dump(quicktime_elst_table_t *table) {
  printf("    edit list table\n");
  printf("     duration %d\n", table->duration);
  printf("     time %d\n", table->time);
  printf("     rate %f\n", table->rate);
}

void quicktime_elst_init(quicktime_elst_t *elst) {
  elst->version = 0;
  elst->flags = 0;
  elst->total_entries = 0;
  elst->table = NULL;
}

/* Gives an empty list one default row; a list that already has rows is left alone. */
void quicktime_elst_init_all(quicktime_elst_t *elst) {
  if (!elst->total_entries) {
    elst->total_entries = 1;
    elst->table = calloc(1, sizeof(quicktime_elst_table_t));
    quicktime_elst_table_init(&elst->table[0]);
  }
}

/* Leaves a valid empty list, so it can be called again or followed by a read. */
void quicktime_elst_delete(quicktime_elst_t *elst) {
  int i;
  for (i = 0; i < elst->total_entries; i++)
    quicktime_elst_table_delete(&elst->table[i]);
  free(elst->table);
  elst->table = NULL;
  elst->total_entries = 0;
}

int quicktime_read_elst(quicktime_t *file, quicktime_elst_t *elst,
                        quicktime_atom_t *atom) {
  int i, count;
  quicktime_elst_delete(elst);
  elst->version = quicktime_read_char(file);
  elst->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  /* A version 1 row is 8 + 8 + 4 = 20 bytes and otherwise 4 + 4 + 4 = 12. The count is checked
     against the atom before it sizes the allocation; a refused list stays empty. */
  if (quicktime_atom_check_rows(file, atom, count, elst->version == 1 ? 20 : 12,
                                "quicktime_read_elst"))
    return 1;
  elst->total_entries = count;
  /* An empty list still asks for one row, since calloc of zero bytes may return NULL. */
  elst->table = calloc(count ? count : 1, sizeof(quicktime_elst_table_t));
  for (i = 0; i < count; i++) {
    quicktime_elst_table_init(&elst->table[i]);
    if (elst->version == 1) {
      /* Long movies: 64-bit duration and media time. */
      elst->table[i].duration =
          quicktime_clamp_duration(quicktime_read_int64(file));
      elst->table[i].time =
          quicktime_clamp_duration(quicktime_read_int64(file));
      elst->table[i].rate = quicktime_read_fixed32(file);
    } else {
      quicktime_read_elst_table(file, &elst->table[i]);
    }
  }
  return 0;
}

void quicktime_write_elst(quicktime_t *file, quicktime_elst_t *elst,
                          int duration) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "elst");
  /* Rows are written with 32-bit fields, so a list read as version 1 has to be labelled version 0
     before the version byte goes out. */
  elst->version = 0;
  quicktime_write_char(file, elst->version);
  quicktime_write_int24(file, elst->flags);
  quicktime_write_int32(file, elst->total_entries);
  for (i = 0; i < elst->total_entries; i++)
    quicktime_write_elst_table(file, &elst->table[i], duration);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_elst_dump(quicktime_elst_t *elst) {
  int i;
  printf("   edit list (elst)\n");
  printf("    version %d\n", elst->version);
  printf("    flags %d\n", elst->flags);
  printf("    total_entries %d\n", elst->total_entries);
  for (i = 0; i < elst->total_entries; i++)
    quicktime_elst_table_dump(&elst->table[i]);
}

void quicktime_edts_init(quicktime_edts_t *edts) {
  quicktime_elst_init(&edts->elst);
}

void quicktime_edts_init_table(quicktime_edts_t *edts) {
  quicktime_elst_init_all(&edts->elst);
}

void quicktime_edts_delete(quicktime_edts_t *edts) {
  quicktime_elst_delete(&edts->elst);
}

int quicktime_read_edts(quicktime_t *file, quicktime_edts_t *edts,
                        quicktime_atom_t *edts_atom) {
  quicktime_atom_t leaf_atom;
  while (quicktime_position(file) < edts_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, edts_atom,
                                          "quicktime_read_edts");
    /* A result of 1 fails the whole read, while 2 ends the loop and keeps what was read so far. */
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "elst")) {
      if (quicktime_read_elst(file, &edts->elst, &leaf_atom)) return 1;
      /* Moves to the end of the atom whatever number of bytes the rows took up. A second "elst"
         would replace the first. */
      quicktime_atom_skip(file, &leaf_atom);
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

void quicktime_write_edts(quicktime_t *file, quicktime_edts_t *edts,
                          int duration) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "edts");
  quicktime_write_elst(file, &edts->elst, duration);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_edts_dump(quicktime_edts_t *edts) {
  printf("  edit atom (edts)\n");
  quicktime_elst_dump(&edts->elst);
}
