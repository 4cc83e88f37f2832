/* Sound media header ("smhd"). */
#include "movcore/quicktime.h"

/* Sets, reads, writes and prints the sound header's four fields. The reader and the writer go
   through them in the same order and widths, one byte, three bytes, then two and two, so a change
   to one needs the same change in the other. */
void quicktime_smhd_init(quicktime_smhd_t *smhd) {
  smhd->version = 0;
  smhd->flags = 0;
  smhd->balance = 0;
  smhd->reserved = 0;
}

/* Frees nothing, since the fields are plain numbers. */
void quicktime_smhd_delete(quicktime_smhd_t *smhd) {}

void quicktime_read_smhd(quicktime_t *file, quicktime_smhd_t *smhd) {
  smhd->version = quicktime_read_char(file);
  smhd->flags = quicktime_read_int24(file);
  smhd->balance = quicktime_read_int16(file);
  smhd->reserved = quicktime_read_int16(file);
}

void quicktime_write_smhd(quicktime_t *file, quicktime_smhd_t *smhd) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "smhd");
  quicktime_write_char(file, smhd->version);
  quicktime_write_int24(file, smhd->flags);
  quicktime_write_int16(file, smhd->balance);
  quicktime_write_int16(file, smhd->reserved);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_smhd_dump(quicktime_smhd_t *smhd) {
  printf("    sound media header\n");
  printf("     version %d\n", smhd->version);
  printf("     flags %d\n", smhd->flags);
  printf("     balance %d\n", smhd->balance);
  printf("     reserved %d\n", smhd->reserved);
}
