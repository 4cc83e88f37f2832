/* The movie atom: movie header, user data and the tracks, including a
 * movie header stored zlib-compressed ("cmov"). */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* An inflated movie header is held in memory whole; larger claims are
 * refused rather than allocated. */
#define MAX_CMOV_SIZE (256 << 20)

/* Leaves an empty movie: the count is zero and the slots are NULL. quicktime_moov_delete loops on
   total_tracks, so the count must be valid before that call. */
void quicktime_moov_init(quicktime_moov_t *moov) {
  int i;
  moov->total_tracks = 0;
  for (i = 0; i < MAXTRACKS; i++) moov->trak[i] = NULL;
  quicktime_mvhd_init(&moov->mvhd);
  quicktime_udta_init(&moov->udta);
  quicktime_ctab_init(&moov->ctab);
}

/* The loop relies on quicktime_delete_trak lowering total_tracks with each call; it has no index
   of its own and ends when the count reaches zero. */
void quicktime_moov_delete(quicktime_moov_t *moov) {
  while (moov->total_tracks) quicktime_delete_trak(moov);
  quicktime_mvhd_delete(&moov->mvhd);
  quicktime_udta_delete(&moov->udta);
  quicktime_ctab_delete(&moov->ctab);
}

void quicktime_moov_dump(quicktime_moov_t *moov) {
  int i;
  printf("movie\n");
  quicktime_mvhd_dump(&moov->mvhd);
  quicktime_udta_dump(&moov->udta);
  for (i = 0; i < moov->total_tracks; i++) quicktime_trak_dump(moov->trak[i]);
  quicktime_ctab_dump(&moov->ctab);
}

/* Parses the inflated copy of a compressed movie header as if it stood in
 * the file at the movie atom's position. */
static int read_cmvd(quicktime_t *file, quicktime_moov_t *moov,
                     quicktime_atom_t *moov_atom, quicktime_atom_t *cmvd_atom) {
  /* On entry the position is just past the cmvd atom's header. The first four bytes give the
     inflated size, and what is left up to the atom's end is the zlib stream. */
  int64_t uncompressed_size = quicktime_read_uint32(file);
  int64_t compressed_size = cmvd_atom->end - quicktime_position(file);
  char *compressed;
  unsigned char *inflated;
  z_stream zlib;
  int64_t inflated_size;
  int zresult, result;
  int64_t saved_end, saved_size;

  /* moov_data is set before the inflated header is parsed, so a cmov found inside that header
     stops here and the recursion goes one level deep at most. */
  if (file->moov_data) {
    fprintf(stderr,
            "read_cmov: compressed movie header inside a compressed movie "
            "header\n");
    return 1;
  }
  /* Deflate cannot expand data much beyond 1032 to 1, so a larger claim is refused before any
     allocation: 100 compressed bytes may claim at most 100 * 1032 + 1024 = 104,224. The lower
     bound of 8 is the size of one atom header. */
  if (compressed_size <= 0 || compressed_size > MAX_CMOV_SIZE ||
      uncompressed_size < 8 || uncompressed_size > MAX_CMOV_SIZE ||
      uncompressed_size > compressed_size * 1032 + 1024) {
    fprintf(
        stderr,
        "read_cmov: compressed_size=%lld uncompressed_size=%lld out of range\n",
        (long long)compressed_size, (long long)uncompressed_size);
    return 1;
  }
  if (uncompressed_size < compressed_size)
    fprintf(stderr, "read_cmov: FYI compressed_size=%d uncompressed_size=%d\n",
            (int)compressed_size, (int)uncompressed_size);

  compressed = malloc(compressed_size);
  inflated = calloc(1, uncompressed_size + 1024);
  if (!compressed || !inflated) {
    fprintf(stderr, "read_cmov: out of memory\n");
    free(compressed);
    free(inflated);
    return 1;
  }
  if (!quicktime_read_data(file, compressed, compressed_size)) {
    fprintf(stderr, "read_cmov: compressed movie header cut off\n");
    free(compressed);
    free(inflated);
    return 1;
  }

  /* Zeroed allocator fields make zlib use its default allocation functions. */
  memset(&zlib, 0, sizeof(zlib));
  zresult = inflateInit(&zlib);
  if (zresult == Z_OK) {
    zlib.next_in = (Bytef *)compressed;
    /* The size checks above keep both lengths within MAX_CMOV_SIZE, so these narrowing casts lose
       nothing. */
    zlib.avail_in = (uInt)compressed_size;
    zlib.next_out = inflated;
    zlib.avail_out = (uInt)uncompressed_size;
    /* One call must do, as the whole input and output buffers are given at once. Z_OK without
       Z_STREAM_END is accepted too, so the header may come out shorter than declared; total_out
       gives the real length. */
    zresult = inflate(&zlib, Z_PARTIAL_FLUSH);
    inflated_size = zlib.total_out;
    inflateEnd(&zlib);
  } else {
    inflated_size = 0;
  }
  free(compressed);
  if ((zresult != Z_OK && zresult != Z_STREAM_END) || inflated_size < 8) {
    fprintf(stderr, "read_cmov: inflate failed (%d)\n", zresult);
    free(inflated);
    return 1;
  }
  /* The file structure holds the buffer from here on; it is not freed below, even when parsing
     fails. */
  file->moov_data = inflated;

  /* Only the bytes that came out of zlib are movie header. */
  saved_end = moov_atom->end;
  saved_size = moov_atom->size;
  file->moov_end = saved_end;
  file->moov_size = saved_size;
  file->old_preload_size = file->preload_size;
  file->old_preload_buffer = file->preload_buffer;
  file->old_preload_start = file->preload_start;
  file->old_preload_end = file->preload_end;
  file->old_preload_ptr = file->preload_ptr;

  /* The atom and the preload window now describe the inflated bytes. With the movie atom at 1000
     and 5,000 inflated bytes, both run from 1000 to 6000. */
  moov_atom->size = inflated_size;
  moov_atom->end = moov_atom->start + inflated_size;
  file->preload_size = inflated_size;
  file->preload_buffer = (char *)inflated;
  file->preload_start = moov_atom->start;
  file->preload_end = moov_atom->start + inflated_size;
  file->preload_ptr = 0;
  file->preload_memory = 1;

  /* The inflated data starts with a movie atom header of its own; parsing begins after those 8
     bytes, among the children. */
  quicktime_set_position(file, moov_atom->start + 8);
  result = quicktime_read_moov(file, moov, moov_atom);

  /* The restore runs whether or not parsing succeeded, and before the seek below, which needs the
     atom's end in the real file. Landing there also ends the caller's loop over the movie atom. */
  moov_atom->end = saved_end;
  moov_atom->size = saved_size;
  file->preload_size = file->old_preload_size;
  file->preload_buffer = file->old_preload_buffer;
  file->preload_start = file->old_preload_start;
  file->preload_end = file->old_preload_end;
  file->preload_ptr = file->old_preload_ptr;
  file->preload_memory = 0;
  quicktime_set_position(file, moov_atom->end);
  return result;
}

/* Walks the children of cmov. A cmvd leaf ends the walk with the result of read_cmvd; reaching the
   end without one returns 0 and adds nothing to the movie. */
static int read_cmov(quicktime_t *file, quicktime_moov_t *moov,
                     quicktime_atom_t *moov_atom, quicktime_atom_t *cmov_atom) {
  quicktime_atom_t leaf_atom;
  file->compressed_moov = 1;
  while (quicktime_position(file) < cmov_atom->end) {
    int child =
        quicktime_atom_read_child(file, &leaf_atom, cmov_atom, "read_cmov");
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "dcom")) {
      char data[4];
      quicktime_read_char32(file, data);
      if (!quicktime_match_32(data, "zlib")) {
        fprintf(stderr,
                "read_cmov: compression '%c%c%c%c' not zlib.  Giving up and "
                "going to a movie.\n",
                data[0], data[1], data[2], data[3]);
        return 1;
      }
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "cmvd")) {
      /* The inflated header replaces the rest of the movie atom. */
      return read_cmvd(file, moov, moov_atom, &leaf_atom);
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

/* Expects the position just past the parent's header. A compressed header leads back here through
   read_cmov and read_cmvd, filling the same moov. Returns 1 as soon as a child fails, leaving what
   was already read in place. */
int quicktime_read_moov(quicktime_t *file, quicktime_moov_t *moov,
                        quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;

  while (quicktime_position(file) < parent_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, parent_atom,
                                          "quicktime_read_moov");
    if (child == 1) return 1;
    if (child == 2) break;

    if (quicktime_atom_is(&leaf_atom, "cmov")) {
      if (read_cmov(file, moov, parent_atom, &leaf_atom)) return 1;
      /* read_cmvd leaves the position at the movie atom's end. */
    } else if (quicktime_atom_is(&leaf_atom, "mvhd")) {
      quicktime_read_mvhd(file, &moov->mvhd);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "trak")) {
      quicktime_trak_t *trak;
      /* Checked before the track is added, since trak has MAXTRACKS slots; one track too many
         fails the whole read. */
      if (moov->total_tracks >= MAXTRACKS) {
        fprintf(stderr, "quicktime_read_moov: more than %d tracks\n",
                MAXTRACKS);
        return 1;
      }
      trak = quicktime_add_trak(file);
      if (!trak || quicktime_read_trak(file, trak, &leaf_atom)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "udta")) {
      quicktime_read_udta(file, &moov->udta, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "ctab")) {
      if (quicktime_read_ctab(file, &moov->ctab, &leaf_atom)) return 1;
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

/* Track duration in movie time units, truncated; 0 when the media has no
 * usable time scale. */
static int movie_units(int64_t duration, int time_scale, int movie_time_scale) {
  /* Worked in floating point: 1,001 units at 30,000 per second in a 600-unit movie give 20.02,
     stored as 20. The limits are tested before the cast because converting an out-of-range double
     to int is undefined. */
  double units;
  if (time_scale <= 0) return 0;
  units = (double)duration / time_scale * movie_time_scale;
  if (units >= 2147483647.0) return 2147483647;
  if (units <= 0) return 0;
  return (int)units;
}

int quicktime_write_moov(quicktime_t *file, quicktime_moov_t *moov,
                         int rewind) {
  quicktime_atom_t atom;
  int i;
  int longest = 0;

  /* The movie atom is written at the current position, so the caller must be at the end of the
     media; that point becomes the end of mdat. */
  file->mdat.atom.end = quicktime_position(file);
  if (quicktime_atom_write_header(file, &atom, "moov")) {
    /* Out of space: give up the last MiB of media so the header fits. */
    int64_t position = quicktime_position(file) - QUICKTIME_PRESAVE;
    /* The step back stops 16 bytes past the start of mdat, so short media cannot send the position
       in front of it. */
    if (position < file->mdat.atom.start + 16)
      position = file->mdat.atom.start + 16;
    quicktime_set_position(file, position);
    file->mdat.atom.end = position;
    quicktime_atom_write_header(file, &atom, "moov");
  }

  for (i = 0; i < moov->total_tracks; i++) {
    int64_t duration;
    int time_scale, units;
    /* Counts are fixed before the duration is read. The whole loop precedes the writes because
       mvhd, written first, carries the longest track's duration: tracks of 6,000 and 7,200 units
       give 7,200. */
    quicktime_trak_fix_counts(file, moov->trak[i]);
    quicktime_trak_duration(moov->trak[i], &duration, &time_scale);
    units = movie_units(duration, time_scale, moov->mvhd.time_scale);
    if (units > longest) longest = units;
  }
  moov->mvhd.duration = longest;
  moov->mvhd.selection_duration = longest;

  quicktime_write_mvhd(file, &moov->mvhd);
  quicktime_write_udta(file, &moov->udta);
  for (i = 0; i < moov->total_tracks; i++)
    quicktime_write_trak(file, moov->trak[i], moov->mvhd.time_scale);

  quicktime_atom_write_footer(file, &atom);
  /* With rewind set, the next write lands on top of this movie atom, so media can go on growing
     from where it ended. */
  if (rewind) quicktime_set_position(file, file->mdat.atom.end);
  return 0;
}

/* The one offset is applied to each track in turn; a movie without tracks is left as it is. */
int quicktime_shift_offsets(quicktime_moov_t *moov, int64_t offset) {
  int i;
  for (i = 0; i < moov->total_tracks; i++)
    quicktime_trak_shift_offsets(moov->trak[i], offset);
  return 0;
}

/* Does nothing: quicktime_write_moov works out the movie's durations when it writes the header. */
int quicktime_update_durations(quicktime_moov_t *moov) { return 0; }

/* ----- media data ----- */

void quicktime_read_mdat(quicktime_t *file, quicktime_mdat_t *mdat,
                         quicktime_atom_t *parent_atom) {
  /* Keeps just the atom's place and size; the media itself is skipped, not loaded. */
  mdat->atom.size = parent_atom->size;
  mdat->atom.start = parent_atom->start;
  quicktime_atom_skip(file, parent_atom);
}

/* The media atom's record holds no memory taken by quicktime_read_mdat, so nothing is released. */
void quicktime_mdat_delete(quicktime_mdat_t *mdat) {}
