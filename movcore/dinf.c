/* Data information ("dinf") and its data references ("dref"): where the
 * media lies. The library writes one "alis" entry meaning "this file". */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Flag 1 marks the media as lying in this same file. The zeroed buffer reads as an empty string,
   so the writer emits an entry of just 12 bytes. */
void quicktime_dref_table_init(quicktime_dref_table_t *table) {
  table->size = 0;
  memcpy(table->type, "alis", 4);
  table->version = 0;
  table->flags = 1;
  table->data = calloc(1, 256);
}

void quicktime_dref_table_delete(quicktime_dref_table_t *table) {
  free(table->data);
  table->data = NULL;
}

/* The table must be initialised beforehand, because its old data is freed here. */
int quicktime_read_dref_table(quicktime_t *file, quicktime_dref_table_t *table,
                              quicktime_atom_t *atom) {
  int64_t size = quicktime_read_uint32(file);
  quicktime_read_char32(file, table->type);
  table->version = quicktime_read_char(file);
  table->flags = quicktime_read_int24(file);
  free(table->data);
  /* If the size check below fails, the entry is left without data, and deleting it later frees
     nothing twice. */
  table->data = NULL;
  table->size = size;
  /* The entry's size counts its own 12 header bytes. */
  if (size < 12 || quicktime_atom_check_rows(file, atom, size - 12, 1,
                                             "quicktime_read_dref_table")) {
    if (size < 12)
      fprintf(stderr, "quicktime_read_dref_table: entry size %lld below 12\n",
              (long long)size);
    return 1;
  }
  /* One byte more than the data, for the terminating zero that lets the writer and the dump treat
     it as a string. An entry of size 20 has 8 data bytes, so 9 are allocated and data[8] is 0. A
     size of 12 gives an empty string. */
  table->data = calloc(1, size - 12 + 1);
  if (size > 12) quicktime_read_data(file, table->data, size - 12);
  table->data[size - 12] = 0;
  return 0;
}

void quicktime_write_dref_table(quicktime_t *file,
                                quicktime_dref_table_t *table) {
  /* The written size is worked out from the string, not taken from table->size: four characters of
     data give 16. */
  int len = table->data ? (int)strlen(table->data) : 0;
  quicktime_write_int32(file, 12 + len);
  quicktime_write_char32(file, table->type);
  quicktime_write_char(file, table->version);
  quicktime_write_int24(file, table->flags);
  if (len) quicktime_write_data(file, table->data, len);
}

void quicktime_dref_table_dump(quicktime_dref_table_t *table) {
  printf("      data reference table (dref)\n");
  printf("       type %.4s\n", table->type);
  printf("       version %d\n", table->version);
  printf("       flags %d\n", table->flags);
  printf("       data %s\n", table->data ? table->data : "");
}

void quicktime_dref_init(quicktime_dref_t *dref) {
  dref->version = 0;
  dref->flags = 0;
  dref->total_entries = 0;
  dref->table = NULL;
}

/* Adds the default entry only when there is none, so references read from a file are kept. */
void quicktime_dref_init_all(quicktime_dref_t *dref) {
  if (!dref->total_entries) {
    dref->total_entries = 1;
    dref->table = calloc(1, sizeof(quicktime_dref_table_t));
    quicktime_dref_table_init(&dref->table[0]);
  }
}

/* The entries' data must go before the array that holds the pointers to it. The reference ends up
   empty and can be filled again. */
void quicktime_dref_delete(quicktime_dref_t *dref) {
  int i;
  if (dref->table) {
    for (i = 0; i < dref->total_entries; i++)
      quicktime_dref_table_delete(&dref->table[i]);
    free(dref->table);
  }
  dref->table = NULL;
  dref->total_entries = 0;
}

int quicktime_read_dref(quicktime_t *file, quicktime_dref_t *dref,
                        quicktime_atom_t *atom) {
  int i, count;
  quicktime_dref_delete(dref);
  dref->version = quicktime_read_char(file);
  dref->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  /* An entry is at least its 12 header bytes, so a count that cannot fit in the atom is refused
     before memory is requested for it. */
  if (quicktime_atom_check_rows(file, atom, count, 12, "quicktime_read_dref"))
    return 1;
  /* At least one element is requested, as calloc may return NULL for zero. */
  dref->table = calloc(count ? count : 1, sizeof(quicktime_dref_table_t));
  /* Set before the loop so that after a failed entry quicktime_dref_delete still covers the whole
     array. Entries not reached are zeroed, and freeing their NULL data does nothing. */
  dref->total_entries = count;
  for (i = 0; i < count; i++) {
    quicktime_dref_table_init(&dref->table[i]);
    if (quicktime_read_dref_table(file, &dref->table[i], atom)) return 1;
  }
  return 0;
}

void quicktime_write_dref(quicktime_t *file, quicktime_dref_t *dref) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "dref");
  quicktime_write_char(file, dref->version);
  quicktime_write_int24(file, dref->flags);
  quicktime_write_int32(file, dref->total_entries);
  for (i = 0; i < dref->total_entries; i++)
    quicktime_write_dref_table(file, &dref->table[i]);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_dref_dump(quicktime_dref_t *dref) {
  int i;
  printf("     data reference (dref)\n");
  printf("      version %d\n", dref->version);
  printf("      flags %d\n", dref->flags);
  for (i = 0; i < dref->total_entries; i++)
    quicktime_dref_table_dump(&dref->table[i]);
}

void quicktime_dinf_init(quicktime_dinf_t *dinf) {
  quicktime_dref_init(&dinf->dref);
}

void quicktime_dinf_init_all(quicktime_dinf_t *dinf) {
  quicktime_dref_init_all(&dinf->dref);
}

void quicktime_dinf_delete(quicktime_dinf_t *dinf) {
  quicktime_dref_delete(&dinf->dref);
}

int quicktime_read_dinf(quicktime_t *file, quicktime_dinf_t *dinf,
                        quicktime_atom_t *dinf_atom) {
  quicktime_atom_t leaf_atom;
  while (quicktime_position(file) < dinf_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, dinf_atom,
                                          "quicktime_read_dinf");
    /* A result of 1 is passed on as an error, while 2 ends the loop and still counts as success. */
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "dref")) {
      /* Reading starts by deleting the old entries, so if there are several such children the last
         one stands. */
      if (quicktime_read_dref(file, &dinf->dref, &leaf_atom)) return 1;
    } else {
      /* Moves past a child of another type, so the next pass starts at the following one. */
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

void quicktime_write_dinf(quicktime_t *file, quicktime_dinf_t *dinf) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "dinf");
  /* Written between header and footer so that it lies inside the outer atom, whose size the footer
     can only settle afterwards. */
  quicktime_write_dref(file, &dinf->dref);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_dinf_dump(quicktime_dinf_t *dinf) {
  printf("    data information (dinf)\n");
  quicktime_dref_dump(&dinf->dref);
}
