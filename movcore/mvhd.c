/* Movie header ("mvhd") and the transformation matrix. */
#include "movcore/quicktime.h"

#include <string.h>

/* Fills, reads, writes and prints the movie header and the nine-number matrix inside it. A header
   starts from the defaults of the init function or from a file, where reading begins at the
   version byte, after the atom's own size and type. Fields carry no tags on disk, so the reader
   and the writer must keep the same order and widths, and both hand the matrix to its own
   functions at the same place. The matrix starts as an identity, values 0, 4 and 8 being its
   diagonal. */
void quicktime_matrix_init(quicktime_matrix_t *matrix) {
  int i;
  for (i = 0; i < 9; i++) matrix->values[i] = 0;
  matrix->values[0] = matrix->values[4] = 1;
  /* 1.0 in the 2.30 form of the last column, written as 16.16. */
  matrix->values[8] = 16384;
}

void quicktime_matrix_delete(quicktime_matrix_t *matrix) {}

void quicktime_read_matrix(quicktime_t *file, quicktime_matrix_t *matrix) {
  int i;
  for (i = 0; i < 9; i++) matrix->values[i] = quicktime_read_fixed32(file);
}

void quicktime_write_matrix(quicktime_t *file, quicktime_matrix_t *matrix) {
  int i;
  for (i = 0; i < 9; i++) quicktime_write_fixed32(file, matrix->values[i]);
}

void quicktime_matrix_dump(quicktime_matrix_t *matrix) {
  int i;
  printf("   matrix");
  for (i = 0; i < 9; i++) printf(" %f", matrix->values[i]);
  printf("\n");
}

void quicktime_mvhd_init(quicktime_mvhd_t *mvhd) {
  /* Zeroing first gives the flags, duration, reserved bytes and preview, poster and selection
     fields their defaults, so it has to precede the assignments below. */
  memset(mvhd, 0, sizeof(*mvhd));
  mvhd->creation_time = quicktime_current_time();
  mvhd->modification_time = quicktime_current_time();
  mvhd->time_scale = 600;
  mvhd->preferred_rate = 1.0;
  /* About 255/256, the largest value below 1 that a volume with eight fractional bits can hold. */
  mvhd->preferred_volume = 0.996094;
  quicktime_matrix_init(&mvhd->matrix);
  /* Track IDs start at 1 in QuickTime files; 0 is not a valid ID. */
  mvhd->next_track_id = 1;
}

void quicktime_mvhd_delete(quicktime_mvhd_t *mvhd) {}

void quicktime_mhvd_init_video(quicktime_t *file, quicktime_mvhd_t *mvhd,
                               double frame_rate) {
  /* Replaces the default of 600, so this must run after quicktime_mvhd_init, which would reset it. */
  mvhd->time_scale = quicktime_get_timescale(frame_rate);
}

void quicktime_read_mvhd(quicktime_t *file, quicktime_mvhd_t *mvhd) {
  mvhd->version = quicktime_read_char(file);
  mvhd->flags = quicktime_read_int24(file);
  /* Version 1 stores both dates and the duration in 64 bits: 28 bytes up to the duration against
     16 in other versions. A wrong branch would shift every field after it. */
  if (mvhd->version == 1) {
    /* The cast keeps the low 32 bits, so a stored 2^32 + 5 becomes 5. */
    mvhd->creation_time = (uint32_t)quicktime_read_int64(file);
    mvhd->modification_time = (uint32_t)quicktime_read_int64(file);
    mvhd->time_scale = quicktime_read_int32(file);
    /* The duration is limited rather than cut to its low bits, since a wrapped length would look
       like a short movie. */
    mvhd->duration = quicktime_clamp_duration(quicktime_read_int64(file));
  } else {
    mvhd->creation_time = quicktime_read_uint32(file);
    mvhd->modification_time = quicktime_read_uint32(file);
    mvhd->time_scale = quicktime_read_int32(file);
    mvhd->duration = quicktime_read_int32(file);
  }
  mvhd->preferred_rate = quicktime_read_fixed32(file);
  mvhd->preferred_volume = quicktime_read_fixed16(file);
  /* Kept as read, so that writing the header again puts back the same ten bytes. */
  quicktime_read_data(file, mvhd->reserved, 10);
  quicktime_read_matrix(file, &mvhd->matrix);
  mvhd->preview_time = quicktime_read_int32(file);
  mvhd->preview_duration = quicktime_read_int32(file);
  mvhd->poster_time = quicktime_read_int32(file);
  mvhd->selection_time = quicktime_read_int32(file);
  mvhd->selection_duration = quicktime_read_int32(file);
  mvhd->current_time = quicktime_read_int32(file);
  mvhd->next_track_id = quicktime_read_int32(file);
}

void quicktime_write_mvhd(quicktime_t *file, quicktime_mvhd_t *mvhd) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "mvhd");
  /* The fields below are written in their 32-bit form, so a header read as version 1 has to be
     relabelled. This changes the caller's structure too. */
  mvhd->version = 0;
  quicktime_write_char(file, mvhd->version);
  quicktime_write_int24(file, mvhd->flags);
  quicktime_write_int32(file, mvhd->creation_time);
  quicktime_write_int32(file, mvhd->modification_time);
  quicktime_write_int32(file, mvhd->time_scale);
  quicktime_write_int32(file, mvhd->duration);
  quicktime_write_fixed32(file, mvhd->preferred_rate);
  quicktime_write_fixed16(file, mvhd->preferred_volume);
  quicktime_write_data(file, mvhd->reserved, 10);
  quicktime_write_matrix(file, &mvhd->matrix);
  quicktime_write_int32(file, mvhd->preview_time);
  quicktime_write_int32(file, mvhd->preview_duration);
  quicktime_write_int32(file, mvhd->poster_time);
  quicktime_write_int32(file, mvhd->selection_time);
  quicktime_write_int32(file, mvhd->selection_duration);
  quicktime_write_int32(file, mvhd->current_time);
  quicktime_write_int32(file, mvhd->next_track_id);
  /* Needs the atom filled in by the header call and must follow the last field, as it closes the
     atom around what was written between them. */
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_mvhd_dump(quicktime_mvhd_t *mvhd) {
  printf(" movie header\n");
  printf("  version %d\n", mvhd->version);
  printf("  flags %ld\n", (long)mvhd->flags);
  /* Printed unsigned: counted in seconds from 1904, dates after early 1972 exceed 2^31 and would
     show as negative numbers. */
  printf("  creation_time %u\n", mvhd->creation_time);
  printf("  modification_time %u\n", mvhd->modification_time);
  printf("  time_scale %ld\n", (long)mvhd->time_scale);
  printf("  duration %ld\n", (long)mvhd->duration);
  printf("  preferred_rate %f\n", mvhd->preferred_rate);
  printf("  preferred_volume %f\n", mvhd->preferred_volume);
  quicktime_print_chars("  reserved ", mvhd->reserved, 10);
  quicktime_matrix_dump(&mvhd->matrix);
  printf("  preview_time %ld\n", (long)mvhd->preview_time);
  printf("  preview_duration %ld\n", (long)mvhd->preview_duration);
  printf("  poster_time %ld\n", (long)mvhd->poster_time);
  printf("  selection_time %ld\n", (long)mvhd->selection_time);
  printf("  selection_duration %ld\n", (long)mvhd->selection_duration);
  printf("  current_time %ld\n", (long)mvhd->current_time);
  printf("  next_track_id %ld\n", (long)mvhd->next_track_id);
}
