/* Video media header ("vmhd"). */
#include "movcore/quicktime.h"

void quicktime_vmhd_init(quicktime_vmhd_t *vmhd) {
  vmhd->version = 0;
  vmhd->flags = 1;
  vmhd->graphics_mode = 64;
  vmhd->opcolor[0] = vmhd->opcolor[1] = vmhd->opcolor[2] = 32768;
}

/* Does nothing with its arguments, so the header keeps the values it already has. */
void quicktime_vmhd_init_video(quicktime_t *file, quicktime_vmhd_t *vmhd,
                               int frame_w, int frame_h, float frame_rate) {}

/* The fields used here are plain values, so there is no memory to release. */
void quicktime_vmhd_delete(quicktime_vmhd_t *vmhd) {}

/* Expects the file to stand just behind the atom header. It takes 12 bytes (1 + 3 + 2 + 3 * 2) in
   the order quicktime_write_vmhd() puts them out, so the two must change together. */
void quicktime_read_vmhd(quicktime_t *file, quicktime_vmhd_t *vmhd) {
  int i;
  vmhd->version = quicktime_read_char(file);
  vmhd->flags = quicktime_read_int24(file);
  vmhd->graphics_mode = quicktime_read_int16(file);
  for (i = 0; i < 3; i++) vmhd->opcolor[i] = quicktime_read_int16(file);
}

void quicktime_write_vmhd(quicktime_t *file, quicktime_vmhd_t *vmhd) {
  quicktime_atom_t atom;
  int i;
  /* The header fills in ATOM, which the footer needs to close the same atom after the fields. */
  quicktime_atom_write_header(file, &atom, "vmhd");
  quicktime_write_char(file, vmhd->version);
  quicktime_write_int24(file, vmhd->flags);
  quicktime_write_int16(file, vmhd->graphics_mode);
  for (i = 0; i < 3; i++) quicktime_write_int16(file, vmhd->opcolor[i]);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_vmhd_dump(quicktime_vmhd_t *vmhd) {
  printf("    video media header\n");
  printf("     version %d\n", vmhd->version);
  printf("     flags %d\n", vmhd->flags);
  printf("     graphics_mode %d\n", vmhd->graphics_mode);
  printf("     opcolor %d %d %d\n", vmhd->opcolor[0], vmhd->opcolor[1],
         vmhd->opcolor[2]);
}
