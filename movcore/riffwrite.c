/* AVI output: RIFF segments of at most about 1 GiB, the header list of the
 * first one, and both kinds of index: the legacy "idx1" of the first
 * segment and the OpenDML standard indexes of every segment, listed in a
 * super index per stream whose room is kept in the header list. Stream n
 * is track n of the track list, and its chunks are tagged with the digits
 * of n. */
#include <stdlib.h>
#include <string.h>

#include "movcore/quicktime.h"

/* Room kept for a super index: its header and 256 entries. */
#define INDX_ROOM 4120

/* Writes in pieces of at most 512 bytes from a shared zero block. The 4120 bytes of super index
   room go out as eight pieces of 512 and one of 24. A count of zero or less writes nothing. */
static void write_zeros(quicktime_t *file, int bytes) {
  static const char zeros[512];
  while (bytes > 0) {
    int piece = bytes < (int)sizeof(zeros) ? bytes : (int)sizeof(zeros);
    quicktime_write_data(file, zeros, piece);
    bytes -= piece;
  }
}

/* Doubles a table of ROW-byte rows when it is full; 1 when it cannot. */
static int grow_rows(void **table, int *allocated, int used, size_t row) {
  /* USED is the number of rows filled, so the table grows only when USED has reached the
     allocation. Capacity runs 0, 1, 2, 4, 8 and so on. */
  int rows;
  void *grown;
  if (used < *allocated) return 0;
  /* Beyond this point doubling would overflow the int row count. */
  if (*allocated > INT32_MAX / 2) return 1;
  rows = *allocated ? *allocated * 2 : 1;
  /* The result goes to a separate pointer because a failed realloc leaves the old block allocated.
     The caller's table and its rows stay valid, and only the new row is lost. */
  grown = realloc(*table, row * rows);
  if (!grown) return 1;
  *table = grown;
  *allocated = rows;
  return 0;
}

/* The list position returned here is also the index into movi.ix and hdrl.strl. The stream tag is
   built from the track id instead, so both agree only while ids run 1, 2, 3 in list order. A track
   that is not in the list gives -1, which callers must test before indexing. */
int quicktime_avi_track_number(quicktime_t *file, quicktime_trak_t *trak) {
  int i;
  for (i = 0; i < file->moov.total_tracks; i++)
    if (file->moov.trak[i] == trak) return i;
  return -1;
}

/* The chunk code of a stream: the two digits of (track id - 1), then "dc"
 * for video or "wb" for audio. */
void quicktime_avi_stream_tag(quicktime_t *file, quicktime_trak_t *trak,
                              char *tag) {
  /* Track id 1 gives "00dc" for video, and track id 13 gives "12wb" for audio. TAG needs room for
     five bytes, since a terminating zero follows the four characters. */
  int number = trak->tkhd.track_id - 1;
  if (number < 0) number = 0;
  tag[0] = (char)('0' + number / 10 % 10);
  tag[1] = (char)('0' + number % 10);
  tag[2] = trak->mdia.minf.is_video ? 'd' : 'w';
  tag[3] = trak->mdia.minf.is_video ? 'c' : 'b';
  tag[4] = 0;
}

/* ----- segments ----- */

quicktime_riff_t *quicktime_new_riff(quicktime_t *file) {
  /* The segment is registered in file->riff before it is returned, so code that looks up the first
     or the last segment finds it at once. The zeroed memory matters too: have_hdrl starts at 0 and
     the index tables start empty. */
  quicktime_riff_t *riff;
  if (file->total_riffs >= MAX_RIFFS) {
    fprintf(stderr, "quicktime_new_riff file->total_riffs >= MAX_RIFFS\n");
    return NULL;
  }
  riff = calloc(1, sizeof(quicktime_riff_t));
  if (!riff) return NULL;
  file->riff[file->total_riffs++] = riff;
  return riff;
}

/* Starts a segment at the current position and leaves its RIFF and movi lists open, so that media
   chunks can follow directly. quicktime_finalize_riff closes both. */
int quicktime_init_riff(quicktime_t *file) {
  quicktime_riff_t *riff = quicktime_new_riff(file);
  if (!riff) return 1;
  quicktime_atom_write_header(file, &riff->atom, "RIFF");
  quicktime_write_char32(file, "AVI ");
  /* quicktime_new_riff has already counted this segment, so the first one sees a total of 1. The
     header list must come before quicktime_init_movi because it is written ahead of the media list
     in the file. */
  if (file->total_riffs < 2) {
    quicktime_init_hdrl(file, &riff->hdrl);
    riff->have_hdrl = 1;
  }
  quicktime_init_movi(file, riff);
  return 0;
}

/* The order is fixed by the file position. The media list is closed first, then the header fields
   are patched with the position put back, so that idx1 lands directly behind the media list. The
   RIFF footer comes last because the segment's size covers all of these. */
void quicktime_finalize_riff(quicktime_t *file, quicktime_riff_t *riff) {
  quicktime_finalize_movi(file, riff);
  if (riff->have_hdrl) {
    quicktime_finalize_hdrl(file, &riff->hdrl);
    quicktime_write_idx1(file, &riff->idx1);
  }
  quicktime_atom_write_footer(file, &riff->atom);
}

/* Frees the segment with everything it owns: stream lists, standard indexes and idx1 rows. The
   pointer stays in file->riff, so the caller must not use that entry afterwards. */
void quicktime_delete_riff(quicktime_t *file, quicktime_riff_t *riff) {
  if (!riff) return;
  if (riff->have_hdrl) quicktime_delete_hdrl(file, &riff->hdrl);
  quicktime_delete_movi(file, &riff->movi);
  free(riff->idx1.table);
  free(riff);
}

/* ----- header list ----- */

static quicktime_strl_t *first_strl(quicktime_t *file, int number) {
  /* Stream lists are created only with the first segment, so later segments also come here to find
     the super index they add to. NULL means that no segment exists yet or that the stream has no
     list. */
  quicktime_hdrl_t *hdrl;
  if (!file->total_riffs || number < 0) return NULL;
  hdrl = &file->riff[0]->hdrl;
  return number < hdrl->total_strl ? hdrl->strl[number] : NULL;
}

/* Writes the whole header list once with placeholders, and records the offsets of fields whose
   values are not known yet. The finalize functions later seek to those offsets, so adding or
   moving a field here must keep each recorded offset directly before its own field. */
void quicktime_init_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl) {
  quicktime_atom_t avih;
  int i, width = 0, height = 0;
  double rate = 0;

  /* The first video track supplies the main header's rate and picture size. Without video all
     three stay 0. */
  if (file->total_vtracks) {
    rate = quicktime_frame_rate(file, 0);
    width = quicktime_video_width(file, 0);
    height = quicktime_video_height(file, 0);
  }
  quicktime_atom_write_header(file, &hdrl->atom, "LIST");
  quicktime_write_char32(file, "hdrl");

  quicktime_atom_write_header(file, &avih, "avih");
  /* This is the frame time in microseconds: 25 frames a second gives 1000000 / 25 = 40000. The
     test on rate avoids a division by zero. */
  quicktime_write_int32_le(file, rate > 0 ? (int32_t)(1000000 / rate) : 0);
  hdrl->bitrate_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0x930);
  hdrl->frames_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, file->moov.total_tracks);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, width);
  quicktime_write_int32_le(file, height);
  write_zeros(file, 16);
  quicktime_atom_write_footer(file, &avih);

  for (i = 0; i < file->moov.total_tracks; i++) {
    quicktime_trak_t *trak = file->moov.trak[i];
    quicktime_audio_map_t *atrack = NULL;
    quicktime_video_map_t *vtrack = NULL;
    quicktime_strl_t *strl = quicktime_new_strl();
    int j;
    /* When memory runs out the list ends early. total_strl is then smaller than the track count,
       which is why first_strl and the finalize loops check against it. */
    if (!strl) break;
    /* The codec maps are separate arrays from the track list, so the map belonging to this track
       is found by comparing track pointers. A map that is not found stays NULL. */
    for (j = 0; j < file->total_atracks; j++)
      if (file->atracks[j].track == trak) atrack = &file->atracks[j];
    for (j = 0; j < file->total_vtracks; j++)
      if (file->vtracks[j].track == trak) vtrack = &file->vtracks[j];
    hdrl->strl[hdrl->total_strl++] = strl;
    quicktime_init_strl(file, atrack, vtrack, trak, strl);
  }

  /* The OpenDML list sits inside the header list, so it has to be written before the footer below
     fixes the list's size. */
  quicktime_init_odml(file, hdrl);
  quicktime_atom_write_footer(file, &hdrl->atom);
}

/* Bytes of one sample frame of a PCM track (every channel), which readers
 * time the stream by; 0 for compressed audio, whose frames vary. */
static int pcm_block_bytes(quicktime_audio_map_t *atrack,
                           quicktime_stsd_table_t *desc) {
  int pcm = atrack && atrack->codec && atrack->codec->wav_id == 1;
  /* 16-bit stereo gives 2 * 16 / 8 = 4 bytes. Sample sizes that are not whole bytes, such as 12
     bits, count as having no block. */
  if (!pcm || desc->sample_size <= 0 || desc->sample_size % 8 ||
      desc->channels <= 0)
    return 0;
  return desc->channels * desc->sample_size / 8;
}

/* The stream header's sample size: the block of a PCM track, else the
 * sample size in bits as before. */
static int audio_sample_bytes(quicktime_audio_map_t *atrack,
                              quicktime_stsd_table_t *desc) {
  int block = pcm_block_bytes(atrack, desc);
  return block ? block : desc->sample_size;
}

/* May return NULL; pcm_block_bytes accepts that and reports no block. */
static quicktime_audio_map_t *atrack_of(quicktime_t *file,
                                        quicktime_trak_t *trak) {
  for (int i = 0; i < file->total_atracks; i++)
    if (file->atracks[i].track == trak) return &file->atracks[i];
  return NULL;
}

/* Patches the lengths and rates that are known once the first segment is
 * complete, and the position is restored. */
void quicktime_finalize_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl) {
  /* The patches below seek backwards into the header, while the caller goes on writing at the end
     of the segment. This saved position is restored on the last line. */
  int64_t position = quicktime_position(file);
  int64_t frames = 0;
  double rate = 0;
  int i;

  for (i = 0; i < hdrl->total_strl && i < file->moov.total_tracks; i++) {
    quicktime_trak_t *trak = file->moov.trak[i];
    quicktime_strl_t *strl = hdrl->strl[i];
    int64_t samples = quicktime_track_samples(file, trak);
    if (trak->mdia.minf.is_video) {
      quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
      quicktime_set_position(file, strl->length_offset);
      quicktime_write_int32_le(file, (int32_t)samples);
      frames = samples;
      /* Time scale over duration is the frame rate: 600 / 24 gives 25. Only the first duration
         entry is used, and an empty table or a zero duration gives 0, which skips the main header
         patch below. */
      rate = stts->total_entries && stts->table[0].duration
                 ? (double)trak->mdia.mdhd.time_scale / stts->table[0].duration
                 : 0;
    } else if (trak->mdia.minf.is_audio) {
      quicktime_stsd_table_t *desc = &trak->mdia.minf.stbl.stsd.table[0];
      int64_t average = quicktime_avg_chunk_samples(file, trak);
      quicktime_set_position(file, strl->length_offset);
      quicktime_write_int32_le(file, (int32_t)samples);
      /* Two adjacent fields are written after one seek, the average chunk length and that length
         times the sample rate. Their quotient is the sample rate: with an average of 1000 at 8000
         Hz the fields hold 1000 and 8000000. */
      quicktime_set_position(file, strl->samples_per_chunk_offset);
      quicktime_write_int32_le(file, (int32_t)average);
      quicktime_write_int32_le(file, (int32_t)(average * desc->sample_rate));
      quicktime_set_position(file, strl->sample_size_offset);
      quicktime_write_int32_le(file,
                               audio_sample_bytes(atrack_of(file, trak), desc));
    }
  }
  /* Both values must be nonzero because the playing time, frames / rate, is a divisor below. With
     several video tracks, the last one in the list supplies them. */
  if (frames && rate > 0) {
    /* The larger of the two is taken, so the length is never less than what has been written up to
       the saved position. */
    int64_t length =
        file->file_length > position ? file->file_length : position;
    quicktime_set_position(file, hdrl->bitrate_offset);
    /* Bytes per second: 10000000 bytes holding 250 frames at 25 a second last 10 seconds, which
       gives 1000000. */
    quicktime_write_int32_le(file, (int32_t)(length / (frames / rate)));
    quicktime_set_position(file, hdrl->frames_offset);
    quicktime_write_int32_le(file, (int32_t)frames);
  }
  quicktime_set_position(file, position);
}

/* Setting the count to 0 makes a second call do nothing. */
void quicktime_delete_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl) {
  int i;
  for (i = 0; i < hdrl->total_strl; i++) quicktime_delete_strl(hdrl->strl[i]);
  hdrl->total_strl = 0;
}

/* ----- stream lists ----- */

quicktime_strl_t *quicktime_new_strl(void) {
  quicktime_strl_t *strl = calloc(1, sizeof(quicktime_strl_t));
  if (strl) strl->track = -1;
  return strl;
}

/* The stream list owns the super index's table, which must go first because the index is embedded
   in the structure freed here. */
void quicktime_delete_strl(quicktime_strl_t *strl) {
  if (!strl) return;
  quicktime_delete_indx(&strl->indx);
  free(strl);
}

/* A track dimension as an int; sizes no int holds count as none. */
static int frame_dimension(float size) {
  /* Converting a float that int cannot hold is undefined in C, so the range is tested first. The
     bound is the largest float below 2 to the 31st and is itself refused. A NaN fails the first
     comparison and also gives 0. */
  return size > 0 && size < 2147483520.0f ? (int)size : 0;
}

static void write_video_headers(quicktime_t *file, quicktime_trak_t *trak,
                                quicktime_strl_t *strl) {
  quicktime_stsd_table_t *desc = &trak->mdia.minf.stbl.stsd.table[0];
  quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
  int width = frame_dimension(trak->tkhd.track_width);
  int height = frame_dimension(trak->tkhd.track_height);
  quicktime_atom_t atom;

  quicktime_atom_write_header(file, &atom, "strh");
  quicktime_write_char32(file, "vids");
  quicktime_write_char32(file, desc->format);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int32_le(file, 0);
  /* The duration is the scale and the time scale below is the rate; readers divide rate by scale.
     A time scale of 30000 with a duration of 1001 gives about 29.97 frames a second. */
  quicktime_write_int32_le(file,
                           stts->total_entries ? stts->table[0].duration : 0);
  quicktime_write_int32_le(file, trak->mdia.mdhd.time_scale);
  quicktime_write_int32_le(file, 0);
  /* The length is unknown until the segment is complete; quicktime_finalize_hdrl fills in the
     field that follows. */
  strl->length_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, -1);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int16_le(file, width);
  quicktime_write_int16_le(file, height);
  quicktime_atom_write_footer(file, &atom);

  quicktime_atom_write_header(file, &atom, "strf");
  quicktime_write_int32_le(file, 40);
  quicktime_write_int32_le(file, width);
  quicktime_write_int32_le(file, height);
  quicktime_write_int16_le(file, 1);
  quicktime_write_int16_le(file, desc->depth);
  quicktime_write_char32(file, desc->format);
  /* Whole bytes per pixel times the picture's area: 640 by 480 at depth 24 gives 921600. */
  quicktime_write_int32_le(file, width * height * (desc->depth / 8));
  write_zeros(file, 16);
  quicktime_atom_write_footer(file, &atom);
}

static void write_audio_headers(quicktime_t *file,
                                quicktime_audio_map_t *atrack,
                                quicktime_trak_t *trak,
                                quicktime_strl_t *strl) {
  quicktime_stsd_table_t *desc = &trak->mdia.minf.stbl.stsd.table[0];
  quicktime_atom_t atom;

  quicktime_atom_write_header(file, &atom, "strh");
  quicktime_write_char32(file, "auds");
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int16_le(file, 0);
  quicktime_write_int32_le(file, 0);
  /* Covers this field and the next one, which quicktime_finalize_hdrl writes together. They must
     stay adjacent. */
  strl->samples_per_chunk_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  strl->length_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, 0);
  quicktime_write_int32_le(file, -1);
  strl->sample_size_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  write_zeros(file, 8);
  quicktime_atom_write_footer(file, &atom);

  quicktime_atom_write_header(file, &atom, "strf");
  /* A track with no map or no codec gets format number 0. */
  quicktime_write_int16_le(file,
                           atrack && atrack->codec ? atrack->codec->wav_id : 0);
  quicktime_write_int16_le(file, desc->channels);
  quicktime_write_int32_le(file, (int32_t)desc->sample_rate);
  /* PCM is timed by its byte rate and block; compressed audio keeps the
   * nominal values. */
  int block = pcm_block_bytes(atrack, desc);
  /* 16-bit stereo at 48000 Hz has a block of 4 and therefore a byte rate of 192000. */
  quicktime_write_int32_le(
      file, block ? (int32_t)(desc->sample_rate * block) : 32000);
  quicktime_write_int16_le(file, block ? block : 1);
  quicktime_write_int16_le(file, desc->sample_size);
  quicktime_write_int16_le(file, 0);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_init_strl(quicktime_t *file, quicktime_audio_map_t *atrack,
                         quicktime_video_map_t *vtrack, quicktime_trak_t *trak,
                         quicktime_strl_t *strl) {
  quicktime_atom_t list, junk;

  /* The tag has to be set before quicktime_init_indx below, which copies it into the super index. */
  quicktime_avi_stream_tag(file, trak, strl->tag);
  quicktime_atom_write_header(file, &list, "LIST");
  quicktime_write_char32(file, "strl");
  if (trak->mdia.minf.stbl.stsd.total_entries) {
    if (trak->mdia.minf.is_video)
      write_video_headers(file, trak, strl);
    else if (trak->mdia.minf.is_audio)
      write_audio_headers(file, atrack, trak, strl);
  }
  strl->is_video = trak->mdia.minf.is_video;
  strl->is_audio = trak->mdia.minf.is_audio;

  /* Room for the super index, written over this chunk at close. */
  strl->indx_offset = quicktime_position(file);
  /* The offset above was taken before the JUNK header, so quicktime_finalize_indx replaces the
     code and size as well as the contents. Reusing this same size then keeps the chunks behind it
     in place. */
  strl->padding_size = INDX_ROOM;
  quicktime_atom_write_header(file, &junk, "JUNK");
  write_zeros(file, INDX_ROOM);
  quicktime_atom_write_footer(file, &junk);
  quicktime_init_indx(file, &strl->indx, strl);

  quicktime_atom_write_footer(file, &list);
}

/* ----- OpenDML header ----- */

void quicktime_init_odml(quicktime_t *file, quicktime_hdrl_t *hdrl) {
  quicktime_atom_t list, dmlh;
  quicktime_atom_write_header(file, &list, "LIST");
  quicktime_write_char32(file, "odml");
  quicktime_atom_write_header(file, &dmlh, "dmlh");
  /* quicktime_finalize_odml stores the frame count here once all segments are written. */
  hdrl->total_frames_offset = quicktime_position(file);
  quicktime_write_int32_le(file, 0);
  quicktime_atom_write_footer(file, &dmlh);
  quicktime_atom_write_footer(file, &list);
}

/* Stores the frames of the first video track over all segments. */
void quicktime_finalize_odml(quicktime_t *file, quicktime_hdrl_t *hdrl) {
  int64_t frames = 0;
  /* Without a video track the count stays 0. Unlike quicktime_finalize_hdrl, this function leaves
     the file position behind the patched field, so a caller that wants to append must seek again. */
  if (file->total_vtracks)
    frames = quicktime_track_samples(file, file->vtracks[0].track);
  quicktime_set_position(file, hdrl->total_frames_offset);
  quicktime_write_int32_le(file, (int32_t)frames);
}

/* ----- media list and standard indexes ----- */

void quicktime_init_movi(quicktime_t *file, quicktime_riff_t *riff) {
  /* Each segment gets its own set of standard indexes, one per track. An entry may be NULL when
     memory ran out, and the functions using the array test for that. */
  int i;
  quicktime_atom_write_header(file, &riff->movi.atom, "LIST");
  quicktime_write_char32(file, "movi");
  for (i = 0; i < file->moov.total_tracks && i < MAXTRACKS; i++)
    riff->movi.ix[i] =
        quicktime_new_ix(file, file->moov.trak[i], first_strl(file, i));
}

void quicktime_finalize_movi(quicktime_t *file, quicktime_riff_t *riff) {
  int i;
  /* RIFF chunks are aligned to two bytes, so media data ending on an odd offset gets one padding
     byte before the index chunks begin. */
  if ((quicktime_position(file) - riff->movi.atom.start) % 2)
    write_zeros(file, 1);
  for (i = 0; i < file->moov.total_tracks && i < MAXTRACKS; i++) {
    quicktime_ix_t *ix = riff->movi.ix[i];
    quicktime_strl_t *strl = first_strl(file, i);
    if (!ix) continue;
    /* Writing the index sets its atom's start and end, which quicktime_update_indx reads to record
       where the chunk lies. The two calls cannot be swapped. Both happen before the footer, so the
       index chunks count as part of the media list. */
    quicktime_write_ix(file, ix, i);
    if (strl) quicktime_update_indx(file, &strl->indx, ix);
  }
  quicktime_atom_write_footer(file, &riff->movi.atom);
}

void quicktime_delete_movi(quicktime_t *file, quicktime_movi_t *movi) {
  int i;
  /* Goes over every slot and not just the tracks in use; quicktime_delete_ix ignores the NULL
     ones. */
  for (i = 0; i < MAXTRACKS; i++) {
    quicktime_delete_ix(movi->ix[i]);
    movi->ix[i] = NULL;
  }
}

quicktime_ix_t *quicktime_new_ix(quicktime_t *file, quicktime_trak_t *trak,
                                 quicktime_strl_t *strl) {
  quicktime_ix_t *ix = calloc(1, sizeof(quicktime_ix_t));
  char tag[5];
  if (!ix) return NULL;
  /* Rows store 32-bit distances from this 64-bit position, so an index can describe a segment
     lying far beyond 4 GiB. */
  ix->base_offset = quicktime_position(file);
  quicktime_avi_stream_tag(file, trak, tag);
  /* The index chunk for stream "00dc" is tagged "ix00", while chunk_id keeps the full stream tag
     that its rows refer to. */
  ix->tag[0] = 'i';
  ix->tag[1] = 'x';
  ix->tag[2] = tag[0];
  ix->tag[3] = tag[1];
  memcpy(ix->chunk_id, tag, 5);
  /* Two 32-bit values per row, offset and size. This must match what quicktime_write_ix writes for
     each row. */
  ix->longs_per_entry = 2;
  ix->index_type = 1;
  return ix;
}

void quicktime_delete_ix(quicktime_ix_t *ix) {
  if (!ix) return;
  free(ix->table);
  free(ix);
}

void quicktime_update_ixtable(quicktime_t *file, quicktime_trak_t *trak,
                              int64_t offset, int size) {
  /* Chunks are recorded in the newest segment, so a new segment must be started before its first
     chunk is reported here. */
  quicktime_riff_t *riff =
      file->total_riffs ? file->riff[file->total_riffs - 1] : NULL;
  int number = quicktime_avi_track_number(file, trak);
  quicktime_ix_t *ix;
  if (!riff || number < 0 || number >= MAXTRACKS) return;
  ix = riff->movi.ix[number];
  /* When the track has no index or the table cannot grow, the chunk is left out of the index and
     the caller is not told. */
  if (!ix || grow_rows((void **)&ix->table, &ix->entries_allocated,
                       ix->total_entries, sizeof(*ix->table)))
    return;
  /* With a base of 5000, a chunk at offset 5012 is stored as 12. */
  ix->table[ix->total_entries].offset = (uint32_t)(offset - ix->base_offset);
  ix->table[ix->total_entries].size = (uint32_t)size;
  ix->total_entries++;
}

void quicktime_write_ix(quicktime_t *file, quicktime_ix_t *ix, int track) {
  int i;
  quicktime_atom_write_header(file, &ix->atom, ix->tag);
  quicktime_write_int16_le(file, ix->longs_per_entry);
  quicktime_write_char(file, 0);
  quicktime_write_char(file, (char)ix->index_type);
  quicktime_write_int32_le(file, ix->total_entries);
  quicktime_write_char32(file, ix->chunk_id);
  quicktime_write_int64_le(file, ix->base_offset);
  quicktime_write_int32_le(file, 0);
  for (i = 0; i < ix->total_entries; i++) {
    quicktime_write_int32_le(file, (int32_t)ix->table[i].offset);
    quicktime_write_int32_le(file, (int32_t)ix->table[i].size);
  }
  quicktime_atom_write_footer(file, &ix->atom);
}

/* ----- super indexes ----- */

void quicktime_init_indx(quicktime_t *file, quicktime_indx_t *indx,
                         quicktime_strl_t *strl) {
  /* Four 32-bit values per row: two for the 64-bit offset, one for the size and one for the
     duration. quicktime_finalize_indx writes its rows in this layout. */
  indx->longs_per_entry = 4;
  indx->index_subtype = 0;
  indx->index_type = 0;
  memcpy(indx->chunk_id, strl->tag, 5);
}

void quicktime_update_indx(quicktime_t *file, quicktime_indx_t *indx,
                           quicktime_ix_t *ix) {
  quicktime_indxtable_t *row;
  if (grow_rows((void **)&indx->table, &indx->entries_allocated,
                indx->total_entries, sizeof(*indx->table)))
    return;
  row = &indx->table[indx->total_entries++];
  /* atom.start lies behind the chunk's 8-byte header, so subtracting 8 gives the position of the
     "ix" code itself. */
  row->offset = ix->atom.start - 8;
  row->size = (uint32_t)(ix->atom.end - ix->atom.start);
  row->duration = (uint32_t)ix->total_entries;
  /* The standard index remains owned by its segment's media list. Keeping a pointer here would
     make quicktime_delete_indx free it a second time. */
  row->ix = NULL;
}

/* Writes each stream's super index over the room kept for it; the chunk
 * keeps the room's size, so the rest of it stays zero bytes inside it. */
void quicktime_finalize_indx(quicktime_t *file) {
  quicktime_hdrl_t *hdrl;
  int i, j;
  if (!file->total_riffs) return;
  hdrl = &file->riff[0]->hdrl;
  for (i = 0; i < hdrl->total_strl; i++) {
    quicktime_strl_t *strl = hdrl->strl[i];
    quicktime_indx_t *indx = &strl->indx;
    /* The header takes 24 bytes and each row 16, so 24 + 256 * 16 = 4120 fills the room exactly.
       More rows would overwrite the chunks that follow. */
    int entries = indx->total_entries < 256 ? indx->total_entries : 256;
    /* The position is not restored at the end, so after this call it lies behind the last row of
       the last stream. */
    quicktime_set_position(file, strl->indx_offset);
    quicktime_write_char32(file, "indx");
    quicktime_write_int32_le(file, strl->padding_size);
    quicktime_write_int16_le(file, indx->longs_per_entry);
    quicktime_write_char(file, (char)indx->index_subtype);
    quicktime_write_char(file, (char)indx->index_type);
    quicktime_write_int32_le(file, entries);
    quicktime_write_char32(file, indx->chunk_id);
    write_zeros(file, 12);
    for (j = 0; j < entries; j++) {
      quicktime_write_int64_le(file, indx->table[j].offset);
      quicktime_write_int32_le(file, (int32_t)indx->table[j].size);
      quicktime_write_int32_le(file, (int32_t)indx->table[j].duration);
    }
  }
}

void quicktime_delete_indx(quicktime_indx_t *indx) {
  int i;
  for (i = 0; i < indx->total_entries; i++)
    quicktime_delete_ix(indx->table[i].ix);
  free(indx->table);
  indx->table = NULL;
  indx->total_entries = 0;
  indx->entries_allocated = 0;
}

/* ----- legacy index ----- */

/* The 0-based frame number of the newest row of a track: the rows of its
 * own stream before it. */
static int64_t track_rows(quicktime_idx1_t *idx1, const char *tag) {
  /* Scans all rows on each call, so the cost of adding a row grows with the length of the index. */
  int64_t count = 0;
  int i;
  for (i = 0; i < idx1->total_entries; i++)
    if (!memcmp(idx1->table[i].tag, tag, 4)) count++;
  return count;
}

static int is_sync_sample(quicktime_trak_t *trak, int64_t sample) {
  quicktime_stss_t *stss = &trak->mdia.minf.stbl.stss;
  int i;
  /* Sample numbers in this table count from 1, and callers pass them that way. The search needs no
     sorted order; starting at the end reaches the latest entries first. */
  for (i = stss->total_entries - 1; i >= 0; i--)
    if (stss->table[i].sample == sample) return 1;
  return 0;
}

void quicktime_update_idx1table(quicktime_t *file, quicktime_trak_t *trak,
                                int64_t offset, int size) {
  quicktime_riff_t *riff = file->total_riffs ? file->riff[0] : NULL;
  quicktime_idx1_t *idx1;
  quicktime_idx1table_t *row;
  char tag[5];
  int64_t frame;
  if (!riff) return;
  idx1 = &riff->idx1;
  quicktime_avi_stream_tag(file, trak, tag);
  /* Counted before the new row is appended, or the row would count itself. With two "00dc" rows
     present, the new one is frame 2 and is looked up as sample 3. */
  frame = track_rows(idx1, tag);
  if (grow_rows((void **)&idx1->table, &idx1->entries_allocated,
                idx1->total_entries, sizeof(*idx1->table)))
    return;
  row = &idx1->table[idx1->total_entries++];
  memcpy(row->tag, tag, 5);
  row->flags = is_sync_sample(trak, frame + 1) ? 0x10 : 0;
  /* Offsets count from the "movi" code. With the list's atom.start at 220, a chunk reported at 232
     is stored as 232 - 220 - 8 = 4, just behind that code. */
  row->offset = (uint32_t)(offset - riff->movi.atom.start - 8);
  row->size = (uint32_t)size;
}

/* Sets the key frame flag on a row that is already in the index. NEW_KEYFRAME counts from 0 among
   the rows of this track alone: with rows "00dc", "01wb", "00dc", frame 1 of the video is the
   third row. A number past the track's last row changes nothing. */
void quicktime_set_idx1_keyframe(quicktime_t *file, quicktime_trak_t *trak,
                                 int new_keyframe) {
  quicktime_idx1_t *idx1;
  char tag[5];
  int i, count = 0;
  if (!file->total_riffs) return;
  idx1 = &file->riff[0]->idx1;
  quicktime_avi_stream_tag(file, trak, tag);
  for (i = 0; i < idx1->total_entries; i++) {
    if (memcmp(idx1->table[i].tag, tag, 4)) continue;
    if (count++ == new_keyframe) {
      idx1->table[i].flags |= 0x10;
      return;
    }
  }
}

/* Rows go out in the order they were recorded, 16 bytes each, with the streams interleaved as they
   were added. */
void quicktime_write_idx1(quicktime_t *file, quicktime_idx1_t *idx1) {
  int i;
  quicktime_atom_write_header(file, &idx1->atom, "idx1");
  for (i = 0; i < idx1->total_entries; i++) {
    quicktime_write_char32(file, idx1->table[i].tag);
    quicktime_write_int32_le(file, (int32_t)idx1->table[i].flags);
    quicktime_write_int32_le(file, (int32_t)idx1->table[i].offset);
    quicktime_write_int32_le(file, (int32_t)idx1->table[i].size);
  }
  quicktime_atom_write_footer(file, &idx1->atom);
}
