/* Media header ("mdhd"): the media's time scale and duration. */
#include "movcore/quicktime.h"

/* Sets up, reads, writes and prints the header that gives a track's media its clock. The general
   init leaves the time scale at 0, so the audio or video init has to follow it for a new track.
   Reading accepts 32-bit and 64-bit layouts but stores 32-bit fields, which is why writing uses
   the 32-bit layout. */
void quicktime_mdhd_init(quicktime_mdhd_t *mdhd) {
  mdhd->version = 0;
  mdhd->flags = 0;
  mdhd->creation_time = quicktime_current_time();
  mdhd->modification_time = quicktime_current_time();
  mdhd->time_scale = 0;
  mdhd->duration = 0;
  mdhd->language = 0;
  mdhd->quality = 100;
}

void quicktime_mdhd_init_audio(quicktime_mdhd_t *mdhd, int sample_rate) {
  /* One time unit is one sample: at a rate of 48000, a duration of 96000 lasts two seconds. */
  mdhd->time_scale = sample_rate;
  mdhd->duration = 0;
}

void quicktime_mdhd_init_video(quicktime_t *file, quicktime_mdhd_t *mdhd,
                               float frame_rate) {
  mdhd->time_scale = quicktime_get_timescale(frame_rate);
  mdhd->duration = 0;
}

void quicktime_mdhd_delete(quicktime_mdhd_t *mdhd) {}

void quicktime_read_mdhd(quicktime_t *file, quicktime_mdhd_t *mdhd) {
  mdhd->version = quicktime_read_char(file);
  mdhd->flags = quicktime_read_int24(file);
  /* The version decides the field widths, so it must be read first: the whole body takes 36 bytes
     for version 1 and 24 otherwise. Taking the wrong branch would misplace every later field. */
  if (mdhd->version == 1) {
    /* Only the low 32 bits of the 64-bit times are kept, while the duration goes through a clamp
       instead of a plain cast. */
    mdhd->creation_time = (uint32_t)quicktime_read_int64(file);
    mdhd->modification_time = (uint32_t)quicktime_read_int64(file);
    mdhd->time_scale = quicktime_read_int32(file);
    mdhd->duration = quicktime_clamp_duration(quicktime_read_int64(file));
  } else {
    mdhd->creation_time = quicktime_read_uint32(file);
    mdhd->modification_time = quicktime_read_uint32(file);
    mdhd->time_scale = quicktime_read_int32(file);
    mdhd->duration = quicktime_read_int32(file);
  }
  mdhd->language = quicktime_read_int16(file);
  mdhd->quality = quicktime_read_int16(file);
}

void quicktime_write_mdhd(quicktime_t *file, quicktime_mdhd_t *mdhd) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "mdhd");
  /* The fields below are written 32 bits wide, so the version must say 0. This also changes the
     structure: a header read as version 1 holds version 0 after being written. */
  mdhd->version = 0;
  quicktime_write_char(file, mdhd->version);
  quicktime_write_int24(file, mdhd->flags);
  quicktime_write_int32(file, mdhd->creation_time);
  quicktime_write_int32(file, mdhd->modification_time);
  quicktime_write_int32(file, mdhd->time_scale);
  quicktime_write_int32(file, mdhd->duration);
  quicktime_write_int16(file, mdhd->language);
  quicktime_write_int16(file, mdhd->quality);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_mdhd_dump(quicktime_mdhd_t *mdhd) {
  printf("   media header\n");
  printf("    version %d\n", mdhd->version);
  printf("    flags %d\n", mdhd->flags);
  printf("    creation_time %u\n", mdhd->creation_time);
  printf("    modification_time %u\n", mdhd->modification_time);
  printf("    time_scale %d\n", mdhd->time_scale);
  printf("    duration %d\n", mdhd->duration);
  printf("    language %d\n", mdhd->language);
  printf("    quality %d\n", mdhd->quality);
}
