/* Track header ("tkhd"). */
#include "movcore/quicktime.h"

#include <string.h>

/* Fills, reads, writes and prints the track header held inside a track. A new header starts from
   quicktime_tkhd_init, which clears the whole struct, so the video set-up has to follow it.
   Reading takes the 32-bit and the 64-bit layout into the same fields, and writing puts out the
   32-bit one, so a header read in the long form is written back shorter. The read and write
   functions work at the file's current position and rely on the same field order. */
void quicktime_tkhd_init(quicktime_tkhd_t *tkhd) {
  memset(tkhd, 0, sizeof(*tkhd));
  tkhd->flags = 15;
  tkhd->creation_time = quicktime_current_time();
  tkhd->modification_time = quicktime_current_time();
  tkhd->volume = 0.996094;
  quicktime_matrix_init(&tkhd->matrix);
}

/* Sets just the size and the volume; the rest keeps what quicktime_tkhd_init stored. A picture
   track has no sound, so its volume drops to 0, while an audio track keeps the initial value. */
void quicktime_tkhd_init_video(quicktime_t *file, quicktime_tkhd_t *tkhd,
                               int frame_w, int frame_h) {
  tkhd->track_width = frame_w;
  tkhd->track_height = frame_h;
  tkhd->volume = 0;
}

void quicktime_tkhd_delete(quicktime_tkhd_t *tkhd) {}

void quicktime_read_tkhd(quicktime_t *file, quicktime_tkhd_t *tkhd) {
  tkhd->version = quicktime_read_char(file);
  tkhd->flags = quicktime_read_int24(file);
  if (tkhd->version == 1) {
    /* Long movies: 64-bit times and duration. */
    tkhd->creation_time = (uint32_t)quicktime_read_int64(file);
    /* The cast keeps the low 32 bits, so a stored 0x100000005 becomes 5; the duration goes through
       quicktime_clamp_duration instead. */
    tkhd->modification_time = (uint32_t)quicktime_read_int64(file);
    tkhd->track_id = quicktime_read_int32(file);
    tkhd->reserved1 = quicktime_read_int32(file);
    tkhd->duration = quicktime_clamp_duration(quicktime_read_int64(file));
  } else {
    tkhd->creation_time = quicktime_read_uint32(file);
    tkhd->modification_time = quicktime_read_uint32(file);
    tkhd->track_id = quicktime_read_int32(file);
    tkhd->reserved1 = quicktime_read_int32(file);
    tkhd->duration = quicktime_read_int32(file);
  }
  /* From here on both versions have the same layout. The reserved bytes are kept so that
     quicktime_write_tkhd can put them back. */
  quicktime_read_data(file, tkhd->reserved2, 8);
  tkhd->layer = quicktime_read_int16(file);
  tkhd->alternate_group = quicktime_read_int16(file);
  tkhd->volume = quicktime_read_fixed16(file);
  tkhd->reserved3 = quicktime_read_int16(file);
  quicktime_read_matrix(file, &tkhd->matrix);
  tkhd->track_width = quicktime_read_fixed32(file);
  tkhd->track_height = quicktime_read_fixed32(file);
}

void quicktime_write_tkhd(quicktime_t *file, quicktime_tkhd_t *tkhd) {
  quicktime_atom_t atom;
  /* The atom is filled here and handed to the footer call at the end, so the fields have to be
     written between the two. */
  quicktime_atom_write_header(file, &atom, "tkhd");
  /* Durations are kept in 32 bits and written in the 32-bit form. */
  tkhd->version = 0;
  quicktime_write_char(file, tkhd->version);
  quicktime_write_int24(file, tkhd->flags);
  quicktime_write_int32(file, tkhd->creation_time);
  quicktime_write_int32(file, tkhd->modification_time);
  quicktime_write_int32(file, tkhd->track_id);
  quicktime_write_int32(file, tkhd->reserved1);
  quicktime_write_int32(file, tkhd->duration);
  quicktime_write_data(file, tkhd->reserved2, 8);
  quicktime_write_int16(file, tkhd->layer);
  quicktime_write_int16(file, tkhd->alternate_group);
  quicktime_write_fixed16(file, tkhd->volume);
  quicktime_write_int16(file, tkhd->reserved3);
  quicktime_write_matrix(file, &tkhd->matrix);
  quicktime_write_fixed32(file, tkhd->track_width);
  quicktime_write_fixed32(file, tkhd->track_height);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_tkhd_dump(quicktime_tkhd_t *tkhd) {
  printf("  track header\n");
  printf("   version %d\n", tkhd->version);
  printf("   flags %d\n", tkhd->flags);
  printf("   creation_time %u\n", tkhd->creation_time);
  printf("   modification_time %u\n", tkhd->modification_time);
  printf("   track_id %d\n", tkhd->track_id);
  printf("   reserved1 %d\n", tkhd->reserved1);
  printf("   duration %d\n", tkhd->duration);
  quicktime_print_chars("   reserved2 ", tkhd->reserved2, 8);
  printf("   layer %d\n", tkhd->layer);
  printf("   alternate_group %d\n", tkhd->alternate_group);
  printf("   volume %f\n", tkhd->volume);
  printf("   reserved3 %d\n", tkhd->reserved3);
  quicktime_matrix_dump(&tkhd->matrix);
  printf("   track_width %f\n", tkhd->track_width);
  printf("   track_height %f\n", tkhd->track_height);
}
