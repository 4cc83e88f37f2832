/* Colour table ("ctab"): a palette of alpha, red, green and blue values. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

int quicktime_ctab_init(quicktime_ctab_t *ctab) {
  memset(ctab, 0, sizeof(*ctab));
  return 0;
}

/* Frees whatever the pointers hold, so the table must have been initialised once. It ends in the
   initial state and can be filled or deleted again. */
int quicktime_ctab_delete(quicktime_ctab_t *ctab) {
  free(ctab->alpha);
  free(ctab->red);
  free(ctab->green);
  free(ctab->blue);
  return quicktime_ctab_init(ctab);
}

int quicktime_read_ctab(quicktime_t *file, quicktime_ctab_t *ctab,
                        quicktime_atom_t *atom) {
  int i, size;
  quicktime_ctab_delete(ctab);
  ctab->seed = quicktime_read_int32(file);
  ctab->flags = quicktime_read_int16(file);
  /* The file stores the number of entries less one: 255 means 256 entries. */
  size = quicktime_read_int16(file) + 1;
  /* An entry takes 8 bytes, four values of 16 bits. The check comes before any allocation, and on
     failure ctab->size is still 0, so the dump prints nothing. */
  if (quicktime_atom_check_rows(file, atom, size, 8, "quicktime_read_ctab"))
    return 1;
  ctab->size = size;
  ctab->alpha = malloc(sizeof(int16_t) * size);
  ctab->red = malloc(sizeof(int16_t) * size);
  ctab->green = malloc(sizeof(int16_t) * size);
  ctab->blue = malloc(sizeof(int16_t) * size);
  for (i = 0; i < size; i++) {
    /* The values are interleaved in the file, so the four reads must keep this order. */
    ctab->alpha[i] = (int16_t)quicktime_read_int16(file);
    ctab->red[i] = (int16_t)quicktime_read_int16(file);
    ctab->green[i] = (int16_t)quicktime_read_int16(file);
    ctab->blue[i] = (int16_t)quicktime_read_int16(file);
  }
  return 0;
}

void quicktime_ctab_dump(quicktime_ctab_t *ctab) {
  int i;
  if (!ctab->size) return;
  printf(" color table\n");
  printf("  seed %d\n", ctab->seed);
  printf("  flags %d\n", ctab->flags);
  printf("  size %d\n", ctab->size);
  for (i = 0; i < ctab->size; i++)
    printf("   %d %d %d %d\n", ctab->alpha[i], ctab->red[i], ctab->green[i],
           ctab->blue[i]);
}
