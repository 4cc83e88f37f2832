/* Reading AVI files: the first RIFF segment's header list, stream lists
 * and legacy index, and the OpenDML super and standard indexes that reach
 * the chunks of later segments. The importer turns every video and audio
 * stream into a track and fills its sample tables from the indexes, so
 * that frames and samples are found as in QuickTime movies. Every size,
 * count and offset read from the file is checked against its chunk and
 * against the file before it is used. */
#include <stdlib.h>
#include <string.h>

#include "movcore/quicktime.h"

/* Reads the header of a child chunk of PARENT. Sizes are unsigned and odd
 * ones padded, as RIFF stores them; a chunk is cut at its parent's end.
 * 1 when no header could be read. */
static int read_child(quicktime_t *file, quicktime_atom_t *atom,
                      quicktime_atom_t *parent) {
  /* The file must be positioned at the child's header. On success it is left at the child's
     contents, and atom->end tells where the next sibling starts. */
  uint32_t size;
  if (parent->end - quicktime_position(file) < 8) return 1;
  if (quicktime_atom_read_header(file, atom)) return 1;
  /* The size is taken back to 32 unsigned bits, so that a chunk of 2 GB or more does not come out
     negative. */
  size = (uint32_t)atom->size;
  atom->size = size;
  /* The pad byte counts towards the end but not the size: a chunk at 100 with size 5 ends at 100 +
     8 + 5 + 1 = 114. */
  atom->end = atom->start + 8 + size + (size & 1);
  /* Just the end is cut. The size keeps the value the file declares, so code that uses it must
     make its own check against the file length. */
  if (atom->end > parent->end) atom->end = parent->end;
  return 0;
}

/* Reads the stream number that starts a media chunk's tag: "01wb" gives 1. Tags without two
   leading digits, such as "rec " or "ix00", give -1, which stream_track turns into no track. */
static int digit_pair(const char *tag) {
  if (tag[0] < '0' || tag[0] > '9' || tag[1] < '0' || tag[1] > '9') return -1;
  return (tag[0] - '0') * 10 + (tag[1] - '0');
}

/* ----- segment ----- */

int quicktime_read_riff(quicktime_t *file, quicktime_atom_t *parent_atom) {
  quicktime_riff_t *riff = quicktime_new_riff(file);
  quicktime_atom_t leaf_atom;
  char form[4];

  if (!riff) return 1;
  /* The segment's end is worked out afresh from the unsigned size and cut to the file, since a
     file that was not finished can declare more than it holds. */
  riff->atom = *parent_atom;
  riff->atom.size = (uint32_t)parent_atom->size;
  riff->atom.end = riff->atom.start + 8 + riff->atom.size;
  if (riff->atom.end > file->file_length) riff->atom.end = file->file_length;
  /* The form type has to be consumed here, as the child chunks begin right behind it. */
  if (!quicktime_read_char32(file, form)) return 1;

  while (quicktime_position(file) < riff->atom.end &&
         !read_child(file, &leaf_atom, &riff->atom)) {
    if (quicktime_atom_is(&leaf_atom, "LIST")) {
      char type[4];
      if (leaf_atom.end - quicktime_position(file) < 4 ||
          !quicktime_read_char32(file, type)) {
        quicktime_atom_skip(file, &leaf_atom);
        break;
      }
      /* The first header list counts and later ones are skipped, so the streams are not entered
         twice. */
      if (quicktime_match_32(type, "hdrl") && !riff->have_hdrl) {
        quicktime_read_hdrl(file, &riff->hdrl, &leaf_atom);
        riff->have_hdrl = 1;
      } else if (quicktime_match_32(type, "movi")) {
        quicktime_read_movi(file, &leaf_atom, &riff->movi);
      }
    } else if (quicktime_atom_is(&leaf_atom, "movi")) {
      quicktime_read_movi(file, &leaf_atom, &riff->movi);
    } else if (quicktime_atom_is(&leaf_atom, "idx1") &&
               !riff->idx1.total_entries) {
      /* The whole index is read once through the read-ahead, which then
       * serves its rows. */
      int64_t start = quicktime_position(file);
      int64_t size = leaf_atom.end - start;
      char *scratch;
      /* The read-ahead is set to at least 1 MB and to the whole index when that is larger. If the
         scratch buffer cannot be had, the rows are still read below. */
      quicktime_set_preload(file, size > 0x100000 ? size : 0x100000);
      scratch = size > 0 ? malloc(size) : NULL;
      if (scratch) {
        quicktime_read_data(file, scratch, size);
        free(scratch);
      }
      /* Goes back to the first row, because the scratch read has moved the position past the
         index. */
      quicktime_set_position(file, start);
      quicktime_read_idx1(file, riff, &leaf_atom);
    }
    /* Moves to the chunk's end however much of it was read, so a list that failed halfway does not
       upset the walk. */
    quicktime_atom_skip(file, &leaf_atom);
  }
  return 0;
}

void quicktime_read_movi(quicktime_t *file, quicktime_atom_t *parent_atom,
                         quicktime_movi_t *movi) {
  movi->atom = *parent_atom;
  /* Start is moved past the 8-byte list header to the "movi" code itself, the point from which
     relative idx1 offsets count. The end stays that of the list. */
  movi->atom.start = parent_atom->start + 8;
}

/* Each row takes 16 bytes: tag, flags, offset and size. The number of rows comes from the chunk's
   length, and an incomplete last row is dropped: 40 bytes give 2 rows. An empty index is not an
   error. */
int quicktime_read_idx1(quicktime_t *file, quicktime_riff_t *riff,
                        quicktime_atom_t *parent_atom) {
  quicktime_idx1_t *idx1 = &riff->idx1;
  int64_t rows = (parent_atom->end - quicktime_position(file)) / 16;
  int64_t i;
  if (rows <= 0) return 0;
  /* Keeps the table's size in bytes, and with it the row count, within an int. */
  if (rows > INT32_MAX / (int64_t)sizeof(quicktime_idx1table_t)) return 1;
  idx1->table = calloc(rows, sizeof(quicktime_idx1table_t));
  if (!idx1->table) return 1;
  for (i = 0; i < rows; i++) {
    quicktime_idx1table_t *row = &idx1->table[i];
    quicktime_read_char32(file, row->tag);
    row->flags = (uint32_t)quicktime_read_int32_le(file);
    row->offset = (uint32_t)quicktime_read_int32_le(file);
    row->size = (uint32_t)quicktime_read_int32_le(file);
  }
  /* The count is set once the table is filled, so after a failed allocation the index still looks
     empty to quicktime_import_avi. */
  idx1->total_entries = idx1->entries_allocated = (int)rows;
  return 0;
}

/* ----- header list and stream lists ----- */

int quicktime_read_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl,
                        quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;
  hdrl->atom = *parent_atom;
  while (quicktime_position(file) < parent_atom->end &&
         !read_child(file, &leaf_atom, parent_atom)) {
    char type[4];
    /* The length test comes before the read, so the list type is not taken from beyond the list. */
    if (quicktime_atom_is(&leaf_atom, "LIST") &&
        leaf_atom.end - quicktime_position(file) >= 4 &&
        quicktime_read_char32(file, type) && quicktime_match_32(type, "strl") &&
        hdrl->total_strl < MAXTRACKS) {
      quicktime_strl_t *strl = quicktime_new_strl();
      if (!strl) return 1;
      /* The entry is stored before it is read, so the header list holds it even if reading fails.
         Its index is the stream number used in chunk tags, so streams that yield no track must
         keep their place too. */
      hdrl->strl[hdrl->total_strl++] = strl;
      quicktime_read_strl(file, strl, &leaf_atom);
    }
    quicktime_atom_skip(file, &leaf_atom);
  }
  return 0;
}

/* What a stream header and format say about a stream. */
typedef struct {
  /* Filled by read_strh and read_strf, then used by setup_video or setup_audio once the whole
     stream list has been read. It starts zeroed, so a missing chunk leaves zeros. */
  char handler[4];
  int scale, rate, sample_size;
  int64_t length;
  int width, height, depth, bottom_up;
  char compression[4];
  /* Set once a usable format has been read. Without it, set-up falls back on the stream header's
     handler code and on default values. */
  int have_format;
  int format_tag, channels, sample_rate, bits, block_align;
  /* The bytes behind the format's size field (cbSize), for codecs that
   * need their set-up data. */
  char *extra;
  int extra_size;
} stream_info_t;

/* Decides whether the stream is video or audio, which read_strf depends on. Other stream types
   return early with neither flag set and get no track. */
static void read_strh(quicktime_t *file, quicktime_strl_t *strl,
                      stream_info_t *info, quicktime_atom_t *atom) {
  char type[4];
  /* The fields read up to and including the length take 36 bytes. */
  if (atom->end - quicktime_position(file) < 36) return;
  quicktime_read_char32(file, type);
  if (quicktime_match_32(type, "vids"))
    strl->is_video = 1;
  else if (quicktime_match_32(type, "auds"))
    strl->is_audio = 1;
  else
    return;
  quicktime_read_char32(file, info->handler);
  /* Passes over flags, priority, language and initial frames, 12 bytes together. */
  quicktime_set_position(file, quicktime_position(file) + 12);
  info->scale = quicktime_read_int32_le(file);
  info->rate = quicktime_read_int32_le(file);
  quicktime_set_position(file, quicktime_position(file) + 4);
  info->length = (uint32_t)quicktime_read_int32_le(file);
  /* The sample size lies behind the buffer size and quality fields. A short header leaves it 0,
     which setup_audio treats as a stream with one block per chunk. */
  if (strl->is_audio && atom->end - quicktime_position(file) >= 12) {
    quicktime_set_position(file, quicktime_position(file) + 8);
    info->sample_size = quicktime_read_int32_le(file);
  }
}

/* The layout follows the stream type, so the stream header must come first; a format met before it
   is passed over. */
static void read_strf(quicktime_t *file, quicktime_strl_t *strl,
                      stream_info_t *info, quicktime_atom_t *atom) {
  int64_t room = atom->end - quicktime_position(file);
  if (strl->is_video && room >= 20) {
    int32_t height;
    quicktime_read_int32_le(file);
    info->width = quicktime_read_int32_le(file);
    height = quicktime_read_int32_le(file);
    quicktime_read_int16_le(file);
    info->depth = quicktime_read_int16_le(file);
    quicktime_read_char32(file, info->compression);
    /* Uncompressed RGB rows are bottom-up unless the height is negative. */
    info->bottom_up = height > 0;
    /* A height of -480 means 480 rows stored top-down. INT32_MIN has no positive counterpart in an
       int and becomes 0. */
    info->height = height == INT32_MIN ? 0 : height < 0 ? -height : height;
    if (info->width < 0) info->width = 0;
    info->have_format = 1;
  } else if (strl->is_audio && room >= 16) {
    info->format_tag = quicktime_read_int16_le(file);
    info->channels = quicktime_read_int16_le(file);
    info->sample_rate = quicktime_read_int32_le(file);
    quicktime_set_position(file, quicktime_position(file) + 4);
    /* Goes through uint16_t so that values from 32768 up stay positive. */
    info->block_align = (uint16_t)quicktime_read_int16_le(file);
    info->bits = quicktime_read_int16_le(file);
    info->have_format = 1;
    if (atom->end - quicktime_position(file) >= 2) {
      int extra = (uint16_t)quicktime_read_int16_le(file);
      /* Only what the atom holds, and padded for the decoders' readers. */
      if (extra > 0 && extra <= atom->end - quicktime_position(file) &&
          (info->extra = calloc(1, (size_t)extra + 64))) {
        /* The size is set after a full read and leaves out the 64 bytes of padding. If the read
           fails it stays 0, and the buffer is freed at the end of quicktime_read_strl. */
        if (quicktime_read_data(file, info->extra, extra))
          info->extra_size = extra;
      }
    }
  }
}

/* Turns the stream's rate and scale into a time scale and a frame duration: rate 30000 and scale
   1001 give about 29.97 frames a second. */
static void setup_video(quicktime_t *file, quicktime_trak_t *trak,
                        stream_info_t *info) {
  quicktime_stsd_table_t *desc;
  char compressor[4];
  double rate;
  int time_scale, duration;

  /* 1000000 / 33333 is slightly over 30, so this pair is taken as exactly 30 frames a second. */
  if (info->scale == 33333 && info->rate == 1000000) {
    time_scale = 30;
    duration = 1;
  } else if (info->scale > 0 && info->rate > 0) {
    time_scale = info->rate;
    duration = info->scale;
  } else {
    /* Without a usable scale the rate counts as whole frames a second. Without a rate both values
       are 0, and the test below avoids dividing by zero. */
    time_scale = info->rate > 0 ? info->rate : 0;
    duration = info->rate > 0 ? 1 : 0;
  }
  rate = duration ? (double)time_scale / duration : 0;
  /* The format's compression code goes before the header's handler. */
  memcpy(compressor, info->have_format ? info->compression : info->handler, 4);
  /* Uncompressed RGB (compression 0) is B, G, R rows. */
  if (!memcmp(compressor, "\0\0\0\0", 4) &&
      (info->depth == 24 || info->depth == 32))
    memcpy(compressor, "raw ", 4);
  quicktime_trak_init_video(file, trak, info->width, info->height, (float)rate,
                            compressor);
  quicktime_mhvd_init_video(file, &file->moov.mvhd, rate);
  trak->mdia.mdhd.time_scale = time_scale;
  trak->mdia.mdhd.duration =
      info->length > INT32_MAX ? INT32_MAX : (int)info->length;
  /* Each frame lasts this many time units. The number of frames is filled in by
     quicktime_import_avi, once the chunks are known. */
  trak->mdia.minf.stbl.stts.table[0].duration = duration;
  desc = &trak->mdia.minf.stbl.stsd.table[0];
  memcpy(desc->format, compressor, 4);
  desc->depth = info->have_format ? info->depth : 24;
  /* These two marks tell the raw decoder to read blue first and, where needed, to take the rows
     from the bottom up. */
  if (info->have_format && !memcmp(info->compression, "\0\0\0\0", 4)) {
    desc->avi_bgr = 1;
    desc->bottom_up = info->bottom_up;
  }
}

/* Without a format the track is set up as 2 channels of 16 bits with a sample rate of 0. The
   stream header's values are kept in strl, as finish_audio needs the rate after the chunks have
   been entered. */
static void setup_audio(quicktime_t *file, quicktime_trak_t *trak,
                        quicktime_strl_t *strl, stream_info_t *info) {
  quicktime_stsd_table_t *desc;
  int channels = info->have_format ? info->channels : 2;
  int bits = info->have_format ? info->bits : 16;
  quicktime_trak_init_audio(file, trak, channels,
                            info->have_format ? info->sample_rate : 0, bits,
                            info->handler);
  desc = &trak->mdia.minf.stbl.stsd.table[0];
  desc->compression_id = info->format_tag;
  desc->block_align = info->block_align;
  /* Ownership of the set-up bytes passes to the sample description. The pointer in info is cleared
     so that quicktime_read_strl does not free them as well. */
  if (info->extra_size) {
    free(desc->frma.data);
    desc->frma.data = info->extra;
    desc->frma.data_size = info->extra_size;
    info->extra = NULL;
  }
  strl->rate = info->rate;
  strl->scale = info->scale;
  strl->length = info->length;
  strl->sample_size = info->sample_size;
  /* A sample size of 0 marks chunks that each hold one block, whose length in samples is the
     scale. With scale 1152 every chunk starts out as 1152 samples, and finish_audio then finds a
     count already present. */
  if (!info->sample_size) {
    quicktime_stsc_t *stsc = &trak->mdia.minf.stbl.stsc;
    quicktime_update_stsc(stsc, 1, info->scale);
  }
}

/* Collects header, format and super index in one pass and creates the track afterwards, because
   set-up needs both header and format. */
int quicktime_read_strl(quicktime_t *file, quicktime_strl_t *strl,
                        quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;
  stream_info_t info;
  quicktime_trak_t *trak;

  memset(&info, 0, sizeof(info));
  while (quicktime_position(file) < parent_atom->end &&
         !read_child(file, &leaf_atom, parent_atom)) {
    if (quicktime_atom_is(&leaf_atom, "strh") && !strl->is_video &&
        !strl->is_audio)
      read_strh(file, strl, &info, &leaf_atom);
    else if (quicktime_atom_is(&leaf_atom, "strf") && !info.have_format)
      read_strf(file, strl, &info, &leaf_atom);
    else if (quicktime_atom_is(&leaf_atom, "indx") && !strl->have_indx) {
      quicktime_read_indx(file, strl, &leaf_atom);
      /* Set even when reading the index failed, so a second one is not read over it. The rows
         entered up to then remain usable. */
      strl->have_indx = 1;
    }
    quicktime_atom_skip(file, &leaf_atom);
  }

  if (!strl->is_video && !strl->is_audio) {
    free(info.extra);
    return 0;
  }
  /* On this path no setup function has taken over the extra bytes, so they are freed here. */
  if (file->moov.total_tracks >= MAXTRACKS ||
      !(trak = quicktime_add_trak(file))) {
    free(info.extra);
    return 1;
  }
  trak->tkhd.track_id = file->moov.mvhd.next_track_id++;
  /* The new track is the last one. The link is needed because streams without a track make stream
     and track numbers differ. */
  strl->track = file->moov.total_tracks - 1;
  if (strl->is_video)
    setup_video(file, trak, &info);
  else
    setup_audio(file, trak, strl, &info);
  free(info.extra);
  return 0;
}

/* ----- OpenDML indexes ----- */

int quicktime_read_indx(quicktime_t *file, quicktime_strl_t *strl,
                        quicktime_atom_t *parent_atom) {
  quicktime_indx_t *indx = &strl->indx;
  /* Takes the segment being read to be the last one in the file's list, so it has to run while
     that segment's header is read. */
  quicktime_hdrl_t *hdrl = &file->riff[file->total_riffs - 1]->hdrl;
  int64_t count, i;

  if (parent_atom->end - quicktime_position(file) < 24) return 1;
  indx->longs_per_entry = quicktime_read_int16_le(file);
  indx->index_subtype = quicktime_read_char(file);
  indx->index_type = quicktime_read_char(file);
  count = (uint32_t)quicktime_read_int32_le(file);
  quicktime_read_char32(file, indx->chunk_id);
  quicktime_set_position(file, quicktime_position(file) + 12);
  /* Each row takes 16 bytes in the file. The count is tested before it sizes the allocation. */
  if (quicktime_atom_check_rows(file, parent_atom, count, 16,
                                "quicktime_read_indx"))
    return 1;
  /* At least one row is allocated, since calloc may return NULL for a size of zero and that would
     look like a failure. */
  indx->table = calloc(count ? count : 1, sizeof(quicktime_indxtable_t));
  if (!indx->table) return 1;
  indx->entries_allocated = (int)(count ? count : 1);
  for (i = 0; i < count; i++) {
    quicktime_indxtable_t *row = &indx->table[i];
    int64_t next;
    row->offset = quicktime_read_int64_le(file);
    row->size = (uint32_t)quicktime_read_int32_le(file);
    row->duration = (uint32_t)quicktime_read_int32_le(file);
    indx->total_entries++;
    /* Reading a standard index jumps elsewhere in the file, so the place of the next row is saved
       first and restored below. */
    next = quicktime_position(file);
    /* A standard index row takes 8 bytes, so length / 8 is more rows than a file can hold. The
       running total stops super index rows that point to the same index again and again from using
       up memory. */
    if (row->offset >= 0 && row->offset < file->file_length &&
        hdrl->index_rows < file->file_length / 8) {
      row->ix = calloc(1, sizeof(quicktime_ix_t));
      if (row->ix) {
        quicktime_set_position(file, row->offset);
        if (quicktime_read_ix(file, row->ix)) {
          /* An index that cannot be read leaves its row with a NULL ix, which import_odml skips.
             The other rows are still used. */
          quicktime_delete_ix(row->ix);
          row->ix = NULL;
        } else {
          hdrl->index_rows += row->ix->total_entries;
        }
      }
    }
    quicktime_set_position(file, next);
  }
  return 0;
}

/* Expects the file to be at the index chunk's header. On failure the caller frees ix along with
   what it holds. */
int quicktime_read_ix(quicktime_t *file, quicktime_ix_t *ix) {
  quicktime_atom_t file_atom;
  int64_t count, i;

  /* The index may lie in any segment, so the whole file stands in as its parent. */
  file_atom.start = 0;
  file_atom.end = file->file_length;
  if (read_child(file, &ix->atom, &file_atom) ||
      ix->atom.end - quicktime_position(file) < 24)
    return 1;
  ix->longs_per_entry = quicktime_read_int16_le(file);
  quicktime_read_char(file);
  ix->index_type = quicktime_read_char(file);
  count = (uint32_t)quicktime_read_int32_le(file);
  quicktime_read_char32(file, ix->chunk_id);
  ix->base_offset = quicktime_read_int64_le(file);
  quicktime_read_int32_le(file);
  if (quicktime_atom_check_rows(file, &ix->atom, count, 8, "quicktime_read_ix"))
    return 1;
  ix->table = calloc(count ? count : 1, sizeof(quicktime_ixtable_t));
  if (!ix->table) return 1;
  for (i = 0; i < count; i++) {
    ix->table[i].offset = (uint32_t)quicktime_read_int32_le(file);
    ix->table[i].size = (uint32_t)quicktime_read_int32_le(file);
  }
  /* Set last, so the count covers rows that have been filled in. */
  ix->total_entries = ix->entries_allocated = (int)count;
  return 0;
}

/* ----- import ----- */

static quicktime_trak_t *stream_track(quicktime_t *file, int stream) {
  /* The streams described in the first segment serve the entire file, later segments included. The
     result is NULL for a bad stream number and for a stream without a track, and callers skip
     those. */
  quicktime_hdrl_t *hdrl = &file->riff[0]->hdrl;
  quicktime_strl_t *strl;
  if (stream < 0 || stream >= hdrl->total_strl) return NULL;
  strl = hdrl->strl[stream];
  if (strl->track < 0 || strl->track >= file->moov.total_tracks) return NULL;
  return file->moov.trak[strl->track];
}

/* Adds a keyframe's sample number, counted from 1. The table doubles when it is full: 2, 4, 8 rows
   and so on. */
static int append_sync(quicktime_stss_t *stss, int64_t sample) {
  if (stss->total_entries >= stss->entries_allocated) {
    int rows = stss->entries_allocated > 0 ? stss->entries_allocated * 2 : 2;
    quicktime_stss_table_t *table;
    if (stss->entries_allocated > INT32_MAX / 2) return 1;
    table = realloc(stss->table, sizeof(*table) * rows);
    if (!table) return 1;
    /* Stored after realloc has succeeded, so a failure keeps the old list intact. */
    stss->table = table;
    stss->entries_allocated = rows;
  }
  stss->table[stss->total_entries++].sample = sample;
  return 0;
}

/* Enters a chunk whose header lies at POSITION into the track's tables. */
static void add_chunk(quicktime_t *file, quicktime_trak_t *trak,
                      quicktime_strl_t *strl, int64_t position, uint32_t size,
                      int keyframe) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  /* Chunks are numbered from 1, so the next one is the count plus 1. */
  int64_t chunk = stbl->stco.total_entries + 1;

  /* Chunks the file does not hold whole are left out. */
  if (position < 0 || position + 8 + (int64_t)size > file->file_length) return;
  if (chunk > INT32_MAX / 2) return;
  quicktime_update_stco(&stbl->stco, chunk, position);
  /* If the offset was not entered, nothing else is, which keeps the size and sync tables in step
     with the chunks. */
  if (stbl->stco.total_entries != chunk) return;
  if (trak->mdia.minf.is_video) {
    /* Each video chunk is one frame. The size table is indexed from 0 while sync samples count
       from 1, hence the + 1 below. */
    int64_t sample = stbl->stsz.total_entries;
    if (keyframe) append_sync(&stbl->stss, sample + 1);
    quicktime_update_stsz(&stbl->stsz, sample, size);
  } else {
    quicktime_stsd_table_t *desc = &stbl->stsd.table[0];
    /* The byte total lets finish_audio work out a duration for streams whose chunks get no sample
       count here. */
    strl->total_bytes += size;
    /* The bits per sample and the channels give the chunk's length: 4096 bytes at 16 bits and 2
       channels are 4096 * 8 / 16 / 2 = 1024 samples. Zero values are excluded, as they would
       divide by zero. */
    if (desc->sample_size > 0 && desc->channels > 0)
      quicktime_update_stsc(
          &stbl->stsc, chunk,
          (int)((int64_t)size * 8 / desc->sample_size / desc->channels));
  }
}

/* Whether idx1 offsets count from the "movi" code or from the file's
 * start: the one that finds the row's tag at its offset. */
static int idx1_is_absolute(quicktime_t *file, quicktime_idx1_t *idx1,
                            int64_t movi) {
  /* Needs at least one row, which import_idx1 makes sure of. With "movi" at 2000, a first chunk
     right behind it has offset 4 if relative and 2004 if absolute. */
  quicktime_idx1table_t *row = &idx1->table[0];
  char tag[4];
  int relative = 0, absolute = 0;
  quicktime_set_position(file, movi + row->offset);
  relative = quicktime_read_char32(file, tag) && !memcmp(tag, row->tag, 4);
  quicktime_set_position(file, row->offset);
  absolute = quicktime_read_char32(file, tag) && !memcmp(tag, row->tag, 4);
  /* One match settles it. If both places match or neither does, the offsets decide: they count as
     absolute when the first two rows both lie past the "movi" code. */
  if (relative != absolute) return absolute;
  return idx1->total_entries >= 2 && idx1->table[0].offset >= movi + 4 &&
         idx1->table[1].offset >= movi + 4;
}

/* Runs before import_odml, which relies on the chunks entered here to know how many index rows to
   pass over. */
static void import_idx1(quicktime_t *file) {
  quicktime_riff_t *riff = file->riff[0];
  quicktime_idx1_t *idx1 = &riff->idx1;
  int64_t movi = riff->movi.atom.start;
  int absolute, i;

  if (!idx1->total_entries) return;
  absolute = idx1_is_absolute(file, idx1, movi);
  for (i = 0; i < idx1->total_entries; i++) {
    quicktime_idx1table_t *row = &idx1->table[i];
    /* Rows that belong to no stream, such as "rec " lists, get -1 and are skipped. */
    int stream = digit_pair(row->tag);
    quicktime_trak_t *trak = stream_track(file, stream);
    if (!trak) continue;
    add_chunk(file, trak, riff->hdrl.strl[stream],
              (int64_t)row->offset + (absolute ? 0 : movi), row->size,
              (row->flags & 0x10) != 0);
  }
}

/* The chunks past those the legacy index listed, from the standard
 * indexes. Bit 31 of a size marks a frame that is not a keyframe. */
static void import_odml(quicktime_t *file) {
  quicktime_hdrl_t *hdrl = &file->riff[0]->hdrl;
  int stream, i, j;

  for (stream = 0; stream < hdrl->total_strl; stream++) {
    quicktime_strl_t *strl = hdrl->strl[stream];
    quicktime_trak_t *trak = stream_track(file, stream);
    int64_t known, seen = 0;
    if (!trak || !strl->have_indx) continue;
    /* Taken before any row is added, since add_chunk raises the same count. */
    known = trak->mdia.minf.stbl.stco.total_entries;
    for (i = 0; i < strl->indx.total_entries; i++) {
      quicktime_ix_t *ix = strl->indx.table[i].ix;
      if (!ix) continue;
      for (j = 0; j < ix->total_entries; j++) {
        uint32_t size = ix->table[j].size;
        /* Both indexes list a stream's chunks from its start. If the legacy index gave 500 and the
           standard indexes hold 1200, the first 500 are passed over and 700 added. */
        if (seen++ < known) continue;
        /* Standard index offsets point at the chunk's data, so 8 is taken off to reach the header
           that add_chunk expects. A size of 0x80000400 is 1024 bytes and not a keyframe. */
        add_chunk(file, trak, strl,
                  ix->base_offset - 8 + (int64_t)ix->table[j].offset,
                  size & 0x7fffffff, !(size & 0x80000000u));
      }
    }
  }
}

/* Files without either index (a writer that stopped early, or one that
 * does not index) have their chunks found by walking the first segment's
 * media list, lists of chunks included. */
static void scan_movi(quicktime_t *file, int64_t start, int64_t end,
                      int depth) {
  quicktime_atom_t parent, leaf_atom;
  parent.start = start;
  parent.end = end;
  /* Positions the file itself, so a nested call can start anywhere. The caller's own place is
     restored when it moves to the end of the list. */
  quicktime_set_position(file, start);
  while (quicktime_position(file) < end &&
         !read_child(file, &leaf_atom, &parent)) {
    int stream = digit_pair(leaf_atom.type);
    quicktime_trak_t *trak = stream_track(file, stream);
    /* The contents start 12 bytes in, behind the tag, size and list type. The depth limit bounds
       the recursion for lists nested within lists. */
    if (quicktime_atom_is(&leaf_atom, "LIST") && depth < 4) {
      scan_movi(file, leaf_atom.start + 12, leaf_atom.end, depth + 1);
    } else if (trak) {
      /* Without an index nothing tells keyframes apart, so every frame is entered as one. */
      add_chunk(file, trak, file->riff[0]->hdrl.strl[stream], leaf_atom.start,
                (uint32_t)leaf_atom.size, 1);
    }
    quicktime_set_position(file, leaf_atom.end);
  }
}

/* One chunk in any track is enough to count as indexed, and the media list is then not walked. */
static int have_chunks(quicktime_t *file) {
  int i;
  for (i = 0; i < file->moov.total_tracks; i++)
    if (file->moov.trak[i]->mdia.minf.stbl.stco.total_entries) return 1;
  return 0;
}

/* Runs once all chunks are in, because it needs their number and the byte total. */
static void finish_audio(quicktime_t *file, quicktime_trak_t *trak,
                         quicktime_strl_t *strl) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  quicktime_stsd_table_t *desc = &stbl->stsd.table[0];
  int64_t chunks = stbl->stco.total_entries, samples = 0;

  if (!stbl->stsc.total_entries) {
    /* Chunks without sample counts of their own share the stream's
     * duration evenly. */
    int64_t per_chunk = 0;
    /* The rate is taken as bytes a second. 160000 bytes at 16000 a second are 10 seconds; at 44100
       Hz over 100 chunks that gives 4410 samples a chunk. */
    if (strl->rate > 0 && chunks > 0)
      per_chunk =
          (int64_t)desc->sample_rate * strl->total_bytes / strl->rate / chunks;
    if (per_chunk > INT32_MAX) per_chunk = INT32_MAX;
    quicktime_update_stsc(&stbl->stsc, 1, (int)per_chunk);
  }
  if (chunks) {
    /* The total is the start of the last chunk plus the samples in it. */
    samples = quicktime_sample_of_chunk(trak, chunks) +
              stbl->stsc.table[stbl->stsc.total_entries - 1].samples;
  }
  if (samples > INT32_MAX) samples = INT32_MAX;
  if (samples < 0) samples = 0;
  /* A fixed size of 1 means the samples need no size table, just their number. The time table gets
     the same count, so the two agree. */
  stbl->stsz.sample_size = 1;
  stbl->stsz.total_entries = (int)samples;
  stbl->stsz.changes++;
  stbl->stts.table[0].count = (int)samples;
}

/* Call it after the segments have been read. The order matters: legacy index, then standard
   indexes for what it lacks, then the walk if neither gave a chunk, and last the totals that
   depend on the chunk counts. */
int quicktime_import_avi(quicktime_t *file) {
  quicktime_hdrl_t *hdrl;
  int stream;

  if (!file->total_riffs) return 1;
  import_idx1(file);
  import_odml(file);
  /* The + 4 steps over the "movi" code to the first chunk. */
  if (!have_chunks(file) && file->riff[0]->movi.atom.start > 0)
    scan_movi(file, file->riff[0]->movi.atom.start + 4,
              file->riff[0]->movi.atom.end, 0);
  hdrl = &file->riff[0]->hdrl;
  for (stream = 0; stream < hdrl->total_strl; stream++) {
    quicktime_trak_t *trak = stream_track(file, stream);
    quicktime_stbl_t *stbl;
    if (!trak) continue;
    stbl = &trak->mdia.minf.stbl;
    if (trak->mdia.minf.is_audio) {
      finish_audio(file, trak, hdrl->strl[stream]);
    } else {
      /* Video keeps one sample-to-chunk row for all chunks, and since a chunk is one frame, the
         frame count equals the chunk count. */
      stbl->stsc.total_entries = 1;
      stbl->stsc.changes++;
      stbl->stts.table[0].count = stbl->stco.total_entries;
    }
  }
  return 0;
}
