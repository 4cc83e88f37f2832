/* The movie handle: opening a file as a QuickTime, AVI or ASF movie,
 * building the track maps, and finishing and freeing it at close. */
#include "movcore/quicktime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>
#include <string.h>

/* A movie header is parsed from memory: it is read whole into the
 * read-ahead buffer first, up to this size. Larger ones are parsed from
 * the file through a buffer of the smallest size. */
#define MAX_MOOV_PRELOAD (64 << 20)

/* ASF Header Object GUID 75B22630-668E-11CF-A6D9-00AA0062CE6C as stored. */
static const unsigned char asf_header_guid[16] = {
    0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
    0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c};

int quicktime_major(void) { return 2; }
int quicktime_minor(void) { return 3; }
int quicktime_release(void) { return 0; }

int quicktime_init(quicktime_t *file) {
  memset(file, 0, sizeof(*file));
  quicktime_moov_init(&file->moov);
  file->cpus = 1;
  file->color_model = 9;
  return 0;
}

int quicktime_delete(quicktime_t *file) {
  int i;
  if (file->total_atracks) {
    for (i = 0; i < file->total_atracks; i++)
      quicktime_delete_audio_map(&file->atracks[i]);
  }
  free(file->atracks);
  file->atracks = NULL;
  if (file->total_vtracks) {
    for (i = 0; i < file->total_vtracks; i++)
      quicktime_delete_video_map(&file->vtracks[i]);
  }
  free(file->vtracks);
  file->vtracks = NULL;
  file->total_atracks = 0;
  file->total_vtracks = 0;

  if (file->preload_size && file->preload_buffer != (char *)file->moov_data)
    free(file->preload_buffer);
  file->preload_buffer = NULL;
  file->preload_size = 0;
  free(file->moov_data);
  file->moov_data = NULL;
  free(file->presave_buffer);
  file->presave_buffer = NULL;

  for (i = 0; i < file->total_riffs; i++)
    quicktime_delete_riff(file, file->riff[i]);
  file->total_riffs = 0;

  quicktime_moov_delete(&file->moov);
  quicktime_mdat_delete(&file->mdat);
  if (file->asf) quicktime_delete_asf(file->asf);
  file->asf = NULL;
  return 0;
}

void quicktime_set_preload(quicktime_t *file, int64_t preload) {
  if (file->preload_size) free(file->preload_buffer);
  file->preload_buffer = NULL;
  /* No read goes past the end of a file that is only read: a short file
   * gets a window of its own size, not a megabyte made and cleared for it. */
  if (!file->wr && preload > file->file_length) preload = file->file_length;
  file->preload_size = preload > 0 ? preload : 0;
  if (file->preload_size) {
    file->preload_buffer = calloc(1, file->preload_size);
    if (!file->preload_buffer) file->preload_size = 0;
  }
  file->preload_start = 0;
  file->preload_end = 0;
  file->preload_ptr = 0;
}

int quicktime_set_cpus(quicktime_t *file, int cpus) {
  if (cpus > 0) file->cpus = cpus;
  return 0;
}

/* ----- track maps ----- */

int quicktime_init_audio_map(quicktime_audio_map_t *atrack,
                             quicktime_trak_t *trak) {
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  atrack->track = trak;
  atrack->channels = stsd->total_entries ? stsd->table[0].channels : 0;
  atrack->current_position = 0;
  atrack->current_chunk = 1;
  quicktime_init_acodec(atrack);
  return 0;
}

int quicktime_init_video_map(quicktime_video_map_t *vtrack,
                             quicktime_trak_t *trak) {
  vtrack->track = trak;
  vtrack->current_position = 0;
  vtrack->current_chunk = 1;
  vtrack->frame_cache = quicktime_new_cache();
  quicktime_init_vcodec(vtrack);
  return 0;
}

int quicktime_delete_audio_map(quicktime_audio_map_t *atrack) {
  quicktime_delete_acodec(atrack);
  quicktime_clear_vbr(&atrack->vbr);
  return 0;
}

int quicktime_delete_video_map(quicktime_video_map_t *vtrack) {
  quicktime_delete_vcodec(vtrack);
  if (vtrack->frame_cache) quicktime_delete_cache(vtrack->frame_cache);
  vtrack->frame_cache = NULL;
  return 0;
}

int quicktime_init_maps(quicktime_t *file) {
  int i, track;
  quicktime_moov_t *moov = &file->moov;

  for (i = 0, file->total_atracks = 0; i < moov->total_tracks; i++)
    if (moov->trak[i]->mdia.minf.is_audio) file->total_atracks++;
  if (file->total_atracks) {
    file->atracks = calloc(file->total_atracks, sizeof(quicktime_audio_map_t));
    for (i = 0, track = 0; i < moov->total_tracks; i++)
      if (moov->trak[i]->mdia.minf.is_audio)
        quicktime_init_audio_map(&file->atracks[track++], moov->trak[i]);
  }

  for (i = 0, file->total_vtracks = 0; i < moov->total_tracks; i++)
    if (moov->trak[i]->mdia.minf.is_video) file->total_vtracks++;
  if (file->total_vtracks) {
    file->vtracks = calloc(file->total_vtracks, sizeof(quicktime_video_map_t));
    for (i = 0, track = 0; i < moov->total_tracks; i++)
      if (moov->trak[i]->mdia.minf.is_video)
        quicktime_init_video_map(&file->vtracks[track++], moov->trak[i]);
  }
  return 0;
}

/* ----- reading the header ----- */

/* Reads the movie atom whose header is LEAF_ATOM from memory. */
static int read_moov_atom(quicktime_t *file, quicktime_atom_t *leaf_atom) {
  int64_t body_start = quicktime_position(file);
  int64_t body_size = leaf_atom->end - body_start;

  if (leaf_atom->end > file->file_length) {
    fprintf(stderr,
            "quicktime_read_info: movie atom at 0x%llx reaches past the end of "
            "the file\n",
            (unsigned long long)leaf_atom->start);
    return 1;
  }
  if (body_size > 0 && body_size <= MAX_MOOV_PRELOAD) {
    char *scratch;
    quicktime_set_preload(
        file, body_size > QUICKTIME_PRELOAD ? body_size : QUICKTIME_PRELOAD);
    scratch = malloc(body_size);
    if (scratch) {
      quicktime_read_data(file, scratch, body_size);
      free(scratch);
    }
    quicktime_set_position(file, body_start);
  } else {
    quicktime_set_preload(file, QUICKTIME_PRELOAD);
  }
  if (quicktime_read_moov(file, &file->moov, leaf_atom)) return 1;
  quicktime_set_position(file, leaf_atom->end);
  return 0;
}

static int read_quicktime_info(quicktime_t *file) {
  quicktime_atom_t leaf_atom;
  int found_moov = 0;

  do {
    if (quicktime_atom_read_header(file, &leaf_atom)) break;
    if (quicktime_atom_is(&leaf_atom, "mdat")) {
      quicktime_read_mdat(file, &file->mdat, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "moov") && !found_moov) {
      /* A second movie atom would add its tracks again; the first one
       * describes the movie. */
      if (read_moov_atom(file, &leaf_atom)) return -1;
      found_moov = 1;
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  } while (quicktime_position(file) < file->file_length);
  return found_moov;
}

int quicktime_read_info(quicktime_t *file) {
  int64_t start_position = quicktime_position(file);
  unsigned char guid[16];
  quicktime_atom_t leaf_atom;
  int found = 0;

  file->use_avi = 0;
  file->use_asf = 0;
  quicktime_set_position(file, 0);
  if (quicktime_read_data(file, (char *)guid, 16) &&
      !memcmp(guid, asf_header_guid, 16)) {
    printf("quicktime_read_info: Got ASF\n");
    file->use_asf = 1;
  } else {
    char form[4];
    quicktime_set_position(file, 0);
    file->use_avi = 1;
    if (quicktime_atom_read_header(file, &leaf_atom) ||
        !quicktime_atom_is(&leaf_atom, "RIFF") ||
        !quicktime_read_data(file, form, 4) ||
        !quicktime_match_32(form, "AVI "))
      file->use_avi = 0;
  }
  quicktime_set_position(file, 0);

  if (file->use_avi) {
    quicktime_atom_read_header(file, &leaf_atom);
    if (!quicktime_read_riff(file, &leaf_atom)) {
      found = 1;
      quicktime_import_avi(file);
    }
  } else if (file->use_asf) {
    quicktime_read_asf(file);
    quicktime_set_preload(file, 0);
    return 1;
  } else {
    found = read_quicktime_info(file);
    /* After a failed movie atom the read-ahead is left to the delete that
     * follows. */
    if (found < 0) return 1;
    quicktime_set_position(file, start_position);
  }

  quicktime_set_preload(file, 0);
  if (!found) return 1;
  quicktime_init_maps(file);
  return 0;
}

/* ----- open and close ----- */

quicktime_t *quicktime_open(const char *path, int rd, int wr) {
  quicktime_t *new_file;

  if (rd && wr) {
    /* Writing would put a new media-data header over the start of the
     * existing movie. */
    fprintf(stderr,
            "quicktime_open: %s: reading and writing the same movie is not "
            "supported\n",
            path);
    return NULL;
  }
  new_file = calloc(1, sizeof(quicktime_t));
  quicktime_init(new_file);
  new_file->rd = rd;
  new_file->wr = wr;
  new_file->mdat.atom.start = 0;

  if (quicktime_file_open(new_file, path, rd, wr)) {
    quicktime_delete(new_file);
    free(new_file);
    return NULL;
  }

  if (rd && quicktime_read_info(new_file)) {
    quicktime_file_close(new_file);
    quicktime_delete(new_file);
    free(new_file);
    fprintf(stderr, "quicktime_open: error in header\n");
    return NULL;
  }

  if (wr) {
    quicktime_set_presave(new_file, 1);
    quicktime_atom_write_header64(new_file, &new_file->mdat.atom, "mdat");
    quicktime_set_presave(new_file, 0);
  }
  return new_file;
}

static int compare_offsets(const void *a, const void *b) {
  int64_t x = *(const int64_t *)a, y = *(const int64_t *)b;
  return x < y ? -1 : x > y;
}

/* The end of the chunk at OFFSET: where the next chunk of any track
 * begins (OFFSETS holds every chunk's start, sorted), or DATA_END after
 * the last chunk. */
static int64_t chunk_end(const int64_t *offsets, int64_t count, int64_t offset,
                         int64_t data_end) {
  int64_t low = 0, high = count;
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    if (offsets[middle] <= offset)
      low = middle + 1;
    else
      high = middle;
  }
  return low < count && offsets[low] < data_end ? offsets[low] : data_end;
}

/* After a failed write (a full disk or a file-size limit) the tables name
 * chunks that never reached the disk, and the movie atom has no room
 * behind the media. Every track keeps only the chunks that lie wholly on
 * disk and end early enough that the movie atom fits in what the disk
 * took, and the media data ends behind the last of them; the file is cut
 * there, so that the atom goes into the freed space and what was written
 * stays readable. */
static void quicktime_drop_unwritten(quicktime_t *file) {
  struct stat info;
  int64_t on_disk, room, data_end = 0, reserve, media_end;
  int64_t entries = 0, chunks = 0;
  int64_t *offsets;
  int i;

  fflush(file->stream);
  clearerr(file->stream);
  file->stream_position = -1;
  if (fstat(fileno(file->stream), &info)) return;
  on_disk = info.st_size;
  for (i = 0; i < file->moov.total_tracks; i++) {
    quicktime_stbl_t *stbl = &file->moov.trak[i]->mdia.minf.stbl;
    entries += stbl->stco.total_entries + stbl->stsz.total_entries +
               stbl->stsc.total_entries + stbl->stss.total_entries;
  }
  /* The movie atom: a few hundred bytes per track and at most 12 bytes
   * per table entry, with room to spare. */
  reserve = 65536 + 4096 * (int64_t)file->moov.total_tracks + 16 * entries;
  room = on_disk - reserve;
  if (room < file->mdat.atom.start + 16) room = file->mdat.atom.start + 16;
  media_end = file->mdat.atom.size > 0 ? file->mdat.atom.size : on_disk;

  for (i = 0; i < file->moov.total_tracks; i++)
    chunks += file->moov.trak[i]->mdia.minf.stbl.stco.total_entries;
  offsets = malloc(sizeof(int64_t) * (chunks > 0 ? chunks : 1));
  if (!offsets) return;
  chunks = 0;
  for (i = 0; i < file->moov.total_tracks; i++) {
    quicktime_stco_t *stco = &file->moov.trak[i]->mdia.minf.stbl.stco;
    int j;
    for (j = 0; j < stco->total_entries; j++)
      offsets[chunks++] = stco->table[j].offset;
  }
  qsort(offsets, chunks, sizeof(int64_t), compare_offsets);

  for (i = 0; i < file->moov.total_tracks; i++) {
    quicktime_trak_t *trak = file->moov.trak[i];
    quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
    int kept = 0, j, samples;
    while (kept < stbl->stco.total_entries &&
           chunk_end(offsets, chunks, stbl->stco.table[kept].offset,
                     media_end) <= room)
      kept++;
    stbl->stco.total_entries = kept;
    /* Chunk runs that start after the last chunk kept go. */
    for (j = 0; j < stbl->stsc.total_entries; j++)
      if (stbl->stsc.table[j].chunk > kept) break;
    stbl->stsc.total_entries = j;
    stbl->stsc.changes++;
    samples = quicktime_track_samples(file, trak);
    if (stbl->stsz.total_entries > samples) {
      stbl->stsz.total_entries = samples;
      stbl->stsz.changes++;
    }
    if (kept) {
      int64_t end = chunk_end(offsets, chunks,
                              stbl->stco.table[kept - 1].offset, media_end);
      if (end > data_end) data_end = end;
    }
  }
  free(offsets);
  if (data_end < file->mdat.atom.start + 16)
    data_end = file->mdat.atom.start + 16;
  if (ftruncate(fileno(file->stream), data_end)) return;
  file->mdat.atom.size = data_end;
  file->presave_size = 0;
  file->use_presave = 0;
  file->file_position = file->presave_position = data_end;
  file->ftell_position = -1;
  if (file->file_length > data_end) file->file_length = data_end;
}

int quicktime_close(quicktime_t *file) {
  int failed;
  if (file->wr) {
    quicktime_codecs_flush(file);
    if (file->write_error && !file->use_avi && file->stream)
      quicktime_drop_unwritten(file);
    quicktime_set_presave(file, 1);
    /* AVI files get their indexes from the AVI writer; QuickTime files the
     * movie atom behind the media and the media-data size. */
    if (file->use_avi && file->total_riffs) {
      quicktime_atom_t junk;
      int64_t position;
      static const char zeros[4120];
      quicktime_finalize_riff(file, file->riff[file->total_riffs - 1]);
      position = quicktime_position(file);
      quicktime_finalize_odml(file, &file->riff[0]->hdrl);
      quicktime_finalize_indx(file);
      quicktime_set_position(file, position);
      quicktime_atom_write_header(file, &junk, "JUNK");
      quicktime_write_data(file, zeros, sizeof(zeros));
      quicktime_atom_write_footer(file, &junk);
    } else if (!file->use_avi && file->stream) {
      quicktime_write_moov(file, &file->moov, 1);
      quicktime_atom_write_footer(file, &file->mdat.atom);
    }
  }
  quicktime_file_close(file);
  failed = file->write_error;
  if (failed)
    fprintf(stderr,
            "quicktime_close: the movie could not be written completely\n");
  quicktime_delete(file);
  free(file);
  return failed ? 1 : 0;
}

/* ----- probe ----- */

int quicktime_check_sig(const char *path) {
  quicktime_t file;
  quicktime_atom_t leaf_atom;
  char header[12];
  int result = 0;

  quicktime_init(&file);
  if (quicktime_file_open(&file, path, 1, 0)) {
    quicktime_delete(&file);
    return 0;
  }
  if (quicktime_read_data(&file, header, 12) &&
      quicktime_match_32(header, "RIFF") &&
      quicktime_match_32(header + 8, "AVI ")) {
    result = 1;
  } else {
    quicktime_set_position(&file, 0);
    do {
      if (quicktime_atom_read_header(&file, &leaf_atom)) break;
      if (quicktime_atom_is(&leaf_atom, "moov")) {
        result = 1;
        break;
      }
      quicktime_atom_skip(&file, &leaf_atom);
    } while (quicktime_position(&file) < file.file_length);
  }
  quicktime_file_close(&file);
  quicktime_delete(&file);
  return result;
}

int quicktime_dump(quicktime_t *file) {
  printf("quicktime_dump\n");
  printf("movie data\n");
  printf(" size %ld\n", (long)file->mdat.atom.size);
  printf(" start %ld\n", (long)file->mdat.atom.start);
  quicktime_moov_dump(&file->moov);
  return 0;
}
