/* Public operations on the tracks of an open movie: creating the tracks of
 * a new movie, how decoded video is delivered, track properties, read
 * positions, compressed frames and raw audio, keyframes and the movie's
 * text metadata. Tracks are numbered per kind in track-list order. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Answers calls by track number through two arrays, vtracks and atracks, whose maps hold a pointer
   to a track of the moov list plus its current sample and chunk. Set-up adds the track to that
   list, fills its map and raises the total last, so a map counts only once it is filled. Reading
   turns a position into a file offset through the chunk tables, seeks there and moves the position
   on; writing stores one chunk per call. Samples count from 0 and chunks from 1. The tracks share
   one file position, so the reads seek first. */
static quicktime_stsd_table_t *first_description(quicktime_trak_t *trak) {
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  return stsd->total_entries && stsd->table ? &stsd->table[0] : NULL;
}

/* Gives NULL for a track number outside the array, which the queries below pass on as 0 or NULL. */
static quicktime_trak_t *video_trak(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_vtracks) return NULL;
  return file->vtracks[track].track;
}

static quicktime_trak_t *audio_trak(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_atracks) return NULL;
  return file->atracks[track].track;
}

/* The first sample description of a video or audio track, or NULL. */
static quicktime_stsd_table_t *video_description(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak ? first_description(trak) : NULL;
}

static quicktime_stsd_table_t *audio_description(quicktime_t *file, int track) {
  quicktime_trak_t *trak = audio_trak(file, track);
  return trak ? first_description(trak) : NULL;
}

/* ----- set-up of a new movie ----- */

quicktime_trak_t *quicktime_add_track(quicktime_t *file) {
  quicktime_moov_t *moov = &file->moov;
  quicktime_trak_t *trak;
  int i;

  /* The shift below needs a free slot at the end of the list, so a full list is turned away before
     anything is allocated. */
  if (moov->total_tracks >= MAXTRACKS) {
    fprintf(stderr, "quicktime_add_track: a movie holds at most %d tracks\n",
            MAXTRACKS);
    return NULL;
  }
  trak = calloc(1, sizeof(quicktime_trak_t));
  if (!trak) return NULL;
  quicktime_trak_init(trak);
  /* New tracks go first: the editor creates audio before video, so video
   * tracks lead the file. */
  memmove(&moov->trak[1], &moov->trak[0],
          sizeof(moov->trak[0]) * moov->total_tracks);
  moov->trak[0] = trak;
  moov->total_tracks++;
  /* The other tracks have moved up one place, so all ids are given anew: with A and B numbered 1
     and 2, adding C makes C 1, A 2 and B 3. The maps are unaffected, since they hold track
     pointers and not list positions. */
  for (i = 0; i < moov->total_tracks; i++) moov->trak[i]->tkhd.track_id = i + 1;
  moov->mvhd.next_track_id++;
  return trak;
}

/* Adds one audio track and returns 1, or 0 when it fails. quicktime_set_video reports the other
   way round, with 1 for failure. */
int quicktime_set_audio(quicktime_t *file, int channels, long sample_rate,
                        int bits, const char *compressor) {
  quicktime_audio_map_t *maps, *map;
  quicktime_trak_t *trak;

  if (channels <= 0) return 0;
  if (quicktime_match_32(compressor, QUICKTIME_ULAW) ||
      quicktime_match_32(compressor, QUICKTIME_IMA4))
    bits = 16;
  /* The array grows before the track is made, so a failed realloc leaves no track without a map.
     If quicktime_add_track fails afterwards, the extra slot is simply not counted. The array may
     move, so pointers to maps taken earlier must not be used again. */
  maps = realloc(file->atracks,
                 sizeof(quicktime_audio_map_t) * (file->total_atracks + 1));
  if (!maps) return 0;
  file->atracks = maps;
  trak = quicktime_add_track(file);
  if (!trak) return 0;
  quicktime_trak_init_audio(file, trak, channels, (int)sample_rate, bits,
                            compressor);
  map = &file->atracks[file->total_atracks];
  /* realloc leaves the bytes of the new slot undefined, so it is cleared before the map is set up. */
  memset(map, 0, sizeof(*map));
  quicktime_init_audio_map(map, trak);
  map->channels = channels;
  map->current_position = 0;
  map->current_chunk = 1;
  file->total_atracks++;
  return 1;
}

/* Adds the given number of video tracks with the same settings and returns 0, or 1 on failure. A
   count of 0 or less does nothing and also returns 0. If a track cannot be added part-way, the
   ones before it stay in the movie and are counted. */
int quicktime_set_video(quicktime_t *file, int tracks, int frame_w, int frame_h,
                        double frame_rate, const char *compressor) {
  quicktime_video_map_t *maps;
  int i;

  if (tracks <= 0) return 0;
  quicktime_mhvd_init_video(file, &file->moov.mvhd, frame_rate);
  maps = realloc(file->vtracks, sizeof(quicktime_video_map_t) *
                                    (file->total_vtracks + tracks));
  if (!maps) return 1;
  file->vtracks = maps;
  for (i = 0; i < tracks; i++) {
    quicktime_video_map_t *map = &file->vtracks[file->total_vtracks];
    quicktime_trak_t *trak = quicktime_add_track(file);
    if (!trak) return 1;
    quicktime_trak_init_video(file, trak, frame_w, frame_h, (float)frame_rate,
                              compressor);
    memset(map, 0, sizeof(*map));
    quicktime_init_video_map(map, trak);
    file->total_vtracks++;
  }
  return 0;
}

void quicktime_set_framerate(quicktime_t *file, double frame_rate) {
  int i, time_scale, duration;

  if (!file->wr) {
    fprintf(stderr,
            "quicktime_set_framerate shouldn't be called in read mode.\n");
    return;
  }
  /* For 29.97 frames a second the time scale is 30000 and the duration 30000 / 29.97 rounded,
     which is 1001; for 25 they are 600 and 24. Adding 0.5 rounds to the nearest unit, and a rate
     of 0 or less gives duration 0 instead of being divided by. */
  time_scale = quicktime_get_timescale(frame_rate);
  duration = frame_rate > 0 ? (int)(time_scale / frame_rate + 0.5) : 0;
  for (i = 0; i < file->total_vtracks; i++) {
    quicktime_trak_t *trak = file->vtracks[i].track;
    trak->mdia.mdhd.time_scale = time_scale;
    /* The duration goes into the first entry of the time table; a track with an empty table gets
       the time scale alone. */
    if (trak->mdia.minf.stbl.stts.total_entries)
      trak->mdia.minf.stbl.stts.table[0].duration = duration;
  }
}

void quicktime_set_depth(quicktime_t *file, int depth, int track) {
  int i;
  for (i = 0; i < file->total_vtracks; i++) {
    quicktime_stsd_table_t *desc = first_description(file->vtracks[i].track);
    if (desc) desc->depth = depth;
  }
}

/* Chooses between the AVI and the QuickTime layout. The first AVI segment is set up from offset 0,
   so this call belongs before any media is written. Returns 0 on success, otherwise the result of
   quicktime_init_riff. */
int quicktime_set_avi(quicktime_t *file, int use_avi) {
  int64_t position = quicktime_position(file);
  int result;

  file->use_avi = use_avi;
  if (!use_avi) return 0;
  quicktime_set_position(file, 0);
  result = quicktime_init_riff(file);
  if (result) {
    /* Without a first segment the file stays a QuickTime movie, its
     * media-data header intact. */
    file->use_avi = 0;
    quicktime_set_position(file, position);
  }
  return result;
}

void quicktime_set_asf(quicktime_t *file, int use_asf) {
  file->use_asf = use_asf;
}

int quicktime_is_avi(quicktime_t *file) { return file->use_avi; }

/* ----- metadata ----- */

static char *udta_get(char *string, int length) {
  /* A length of 0 gives NULL, so to the caller an empty text and a missing one look the same. */
  return length ? string : NULL;
}

/* A NULL string leaves the stored text as it is and does not clear it; the name and info setters
   below work the same way. */
int quicktime_set_copyright(quicktime_t *file, const char *string) {
  quicktime_udta_t *udta = &file->moov.udta;
  if (string)
    quicktime_set_udta_string(&udta->copyright, &udta->copyright_len, string);
  return 0;
}

int quicktime_set_name(quicktime_t *file, const char *string) {
  quicktime_udta_t *udta = &file->moov.udta;
  if (string) quicktime_set_udta_string(&udta->name, &udta->name_len, string);
  return 0;
}

int quicktime_set_info(quicktime_t *file, const char *string) {
  quicktime_udta_t *udta = &file->moov.udta;
  if (string) quicktime_set_udta_string(&udta->info, &udta->info_len, string);
  return 0;
}

/* The result points to the movie's own string and is no copy, so the caller must not free it. */
char *quicktime_get_copyright(quicktime_t *file) {
  return udta_get(file->moov.udta.copyright, file->moov.udta.copyright_len);
}

char *quicktime_get_name(quicktime_t *file) {
  return udta_get(file->moov.udta.name, file->moov.udta.name_len);
}

char *quicktime_get_info(quicktime_t *file) {
  return udta_get(file->moov.udta.info, file->moov.udta.info_len);
}

/* ----- how decoded video is delivered ----- */

void quicktime_set_cmodel(quicktime_t *file, int colormodel) {
  file->color_model = colormodel;
}

void quicktime_set_row_span(quicktime_t *file, int row_span) {
  file->row_span = row_span;
}

/* Takes the part of the picture to use and the size to deliver it in. A negative origin or an
   empty size turns scaling off and leaves the stored window values untouched. */
void quicktime_set_window(quicktime_t *file, int in_x, int in_y, int in_w,
                          int in_h, int out_w, int out_h) {
  if (in_x < 0 || in_y < 0 || in_w <= 0 || in_h <= 0 || out_w <= 0 ||
      out_h <= 0) {
    file->do_scaling = 0;
    return;
  }
  file->do_scaling = 1;
  file->in_x = in_x;
  file->in_y = in_y;
  file->in_w = in_w;
  file->in_h = in_h;
  file->out_w = out_w;
  file->out_h = out_h;
}

/* ----- queries ----- */

static int count_tracks(quicktime_t *file, int video) {
  /* Goes by the kind flags in the moov track list and not by vtracks and atracks, so the count
     does not depend on the maps. */
  int i, total = 0;
  for (i = 0; i < file->moov.total_tracks; i++) {
    quicktime_minf_t *minf = &file->moov.trak[i]->mdia.minf;
    if (video ? minf->is_video : minf->is_audio) total++;
  }
  return total;
}

int quicktime_video_tracks(quicktime_t *file) { return count_tracks(file, 1); }
int quicktime_audio_tracks(quicktime_t *file) { return count_tracks(file, 0); }
int quicktime_has_video(quicktime_t *file) {
  return quicktime_video_tracks(file) != 0;
}
int quicktime_has_audio(quicktime_t *file) {
  return quicktime_audio_tracks(file) != 0;
}

/* A frame dimension as an int; sizes no int holds count as none. */
static int dimension(float size) {
  /* The test comes before the cast because converting a float outside the int range is undefined
     in C. NaN fails the comparisons and gives 0 too; a fraction is dropped, so 719.5 becomes 719. */
  return size > 0 && size < 2147483520.0f ? (int)size : 0;
}

int quicktime_video_width(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak ? dimension(trak->tkhd.track_width) : 0;
}

int quicktime_video_height(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak ? dimension(trak->tkhd.track_height) : 0;
}

int quicktime_video_depth(quicktime_t *file, int track) {
  quicktime_stsd_table_t *desc = video_description(file, track);
  return desc ? desc->depth : 0;
}

/* The result points into the track's sample description, so it is valid only as long as the track
   is. */
char *quicktime_video_compressor(quicktime_t *file, int track) {
  quicktime_stsd_table_t *desc = video_description(file, track);
  return desc ? desc->format : NULL;
}

/* Divides the time scale by the sample duration: 30000 / 1001 gives about 29.97. An unknown track
   or a duration of 0 gives 0. */
double quicktime_frame_rate(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  int duration;
  if (!trak) return 0;
  duration = quicktime_sample_duration(trak);
  return duration ? (double)trak->mdia.mdhd.time_scale / duration : 0;
}

int quicktime_frame_rate_n(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak ? trak->mdia.mdhd.time_scale : 0;
}

/* Forms a fraction with quicktime_frame_rate_n, such as 30000 over 1001. It comes from the first
   time table entry and is 0 when there is none, so a caller must check it before dividing. */
int quicktime_frame_rate_d(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  quicktime_stts_t *stts = trak ? &trak->mdia.minf.stbl.stts : NULL;
  return stts && stts->total_entries ? stts->table[0].duration : 0;
}

long quicktime_video_length(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak ? quicktime_track_samples(file, trak) : 0;
}

long quicktime_audio_length(quicktime_t *file, int track) {
  quicktime_trak_t *trak = audio_trak(file, track);
  return trak ? quicktime_track_samples(file, trak) : 0;
}

long quicktime_sample_rate(quicktime_t *file, int track) {
  quicktime_stsd_table_t *desc = audio_description(file, track);
  return desc ? (long)desc->sample_rate : 0;
}

int quicktime_audio_bits(quicktime_t *file, int track) {
  quicktime_stsd_table_t *desc = audio_description(file, track);
  return desc ? desc->sample_size : 0;
}

char *quicktime_audio_compressor(quicktime_t *file, int track) {
  quicktime_stsd_table_t *desc = audio_description(file, track);
  return desc ? desc->format : NULL;
}

int quicktime_track_channels(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_atracks) return 0;
  return file->atracks[track].channels;
}

long quicktime_video_position(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_vtracks) return 0;
  return (long)(int32_t)file->vtracks[track].current_position;
}

long quicktime_audio_position(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_atracks) return 0;
  return (long)(int32_t)file->atracks[track].current_position;
}

int64_t quicktime_memory_usage(quicktime_t *file) {
  int64_t total = 0;
  int i;
  for (i = 0; i < file->total_vtracks; i++)
    total += quicktime_cache_usage(file->vtracks[i].frame_cache);
  return total;
}

int quicktime_channel_location(quicktime_t *file, int *quicktime_track,
                               int *quicktime_channel, int channel) {
  int current_channel = 0, i;
  *quicktime_track = 0;
  *quicktime_channel = 0;
  for (i = 0; i < file->total_atracks; i++) {
    /* The last track that starts at or before the channel wins. With tracks of 2 and 1 channels,
       channel 2 first gives track 0, channel 2, and the next round replaces that with track 1,
       channel 0. */
    if (channel >= current_channel) {
      *quicktime_track = i;
      *quicktime_channel = channel - current_channel;
    }
    current_channel += file->atracks[i].channels;
  }
  return 0;
}

/* ----- positions ----- */

int quicktime_set_video_position(quicktime_t *file, int64_t frame, int track) {
  quicktime_video_map_t *map;
  int64_t chunk_sample, chunk;

  /* Without the test for an empty array, the clamp below would turn track 0 into -1 and index in
     front of the array. */
  if (track < 0 || !file->total_vtracks) return 0;
  if (track >= file->total_vtracks) {
    fprintf(stderr,
            "quicktime_set_video_position: frame=%lld track=%d >= "
            "file->total_vtracks %d\n",
            (long long)frame, track, file->total_vtracks);
    track = file->total_vtracks - 1;
  }
  map = &file->vtracks[track];
  /* Position, chunk and file offset are set together, so that a read can start at the frame
     straight away. */
  map->current_position = frame;
  quicktime_chunk_of_sample(&chunk_sample, &chunk, map->track, frame);
  map->current_chunk = chunk;
  quicktime_set_position(file,
                         quicktime_sample_to_offset(file, map->track, frame));
  return 0;
}

int quicktime_set_audio_position(quicktime_t *file, int64_t sample, int track) {
  quicktime_audio_map_t *map;
  int64_t chunk_sample, chunk;

  /* Unlike the video version, a track number past the end is reported and ignored, not replaced by
     the last track. */
  if (track >= file->total_atracks) {
    fprintf(stderr,
            "quicktime_set_audio_position: track >= file->total_atracks\n");
    return 0;
  }
  if (track < 0) return 0;
  map = &file->atracks[track];
  map->current_position = sample;
  quicktime_chunk_of_sample(&chunk_sample, &chunk, map->track, sample);
  map->current_chunk = chunk;
  quicktime_set_position(file,
                         quicktime_sample_to_offset(file, map->track, sample));
  return 0;
}

/* Works back from the file position to a sample and a chunk. The first track of each kind is
   looked up and its result is given to all tracks of that kind. In an AVI file whose media list
   starts at 2000, position 2012 is looked up as 2012 - 2000 - 8 = 4. */
int quicktime_update_positions(quicktime_t *file) {
  /* The offset in the terms the chunk table stores: file offsets in
   * QuickTime movies, offsets behind the media list's code in AVI files. A
   * movie whose media data does not start the file (streamable, or with a
   * file-type atom first) must not be measured from the media atom. */
  int64_t mdat_offset =
      file->use_avi ? quicktime_position(file) - file->mdat.atom.start - 8
                    : quicktime_position(file);
  int64_t chunk_offset, sample;
  int chunk, i;

  if (file->total_atracks) {
    quicktime_trak_t *trak = file->atracks[0].track;
    sample = quicktime_offset_to_sample(trak, mdat_offset);
    chunk = quicktime_offset_to_chunk(&chunk_offset, trak, mdat_offset);
    for (i = 0; i < file->total_atracks; i++) {
      file->atracks[i].current_position = sample;
      file->atracks[i].current_chunk = chunk;
    }
  }
  if (file->total_vtracks) {
    quicktime_trak_t *trak = file->vtracks[0].track;
    sample = quicktime_offset_to_sample(trak, mdat_offset);
    chunk = quicktime_offset_to_chunk(&chunk_offset, trak, mdat_offset);
    for (i = 0; i < file->total_vtracks; i++) {
      file->vtracks[i].current_position = sample;
      file->vtracks[i].current_chunk = chunk;
    }
  }
  return 0;
}

/* Where the media data starts: behind the 16-byte header this library
 * writes, or behind the 8-byte header of the 32-bit form other writers
 * use. */
static int64_t media_data_start(quicktime_t *file) {
  int64_t header = 16;
  /* In the 64-bit form the first four bytes hold 1 and the real size follows the type code, which
     makes the header 16 bytes long; any other value is taken as the sign of the short header. The
     check moves the file position, so the caller has to seek afterwards. */
  if (file->rd && !file->use_avi) {
    quicktime_set_position(file, file->mdat.atom.start);
    if (quicktime_read_int32(file) != 1) header = 8;
  }
  return file->mdat.atom.start + header;
}

int quicktime_seek_start(quicktime_t *file) {
  /* The seek has to come first, since quicktime_update_positions derives the track positions from
     where the file stands. */
  quicktime_set_position(file, media_data_start(file));
  quicktime_update_positions(file);
  return 0;
}

int quicktime_seek_end(quicktime_t *file) {
  /* The media atom's size covers its header: its start plus its size is
   * the end of the media. */
  quicktime_set_position(file, file->mdat.atom.start + file->mdat.atom.size);
  quicktime_update_positions(file);
  return 0;
}

/* ----- compressed frames ----- */

long quicktime_frame_size(quicktime_t *file, int64_t frame, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  quicktime_stsz_t *stsz;
  if (!trak) return 0;
  stsz = &trak->mdia.minf.stbl.stsz;
  /* A nonzero common size holds for all samples, so the table is not consulted. */
  if (stsz->sample_size) return (long)(int32_t)stsz->sample_size;
  if (!stsz->total_entries || !stsz->table) return 0;
  /* A frame past either end takes the size of the nearest one: in a table of 10, frame 12 gives
     the size of frame 9. The empty table has to be ruled out before this, or entry 0 would be read
     where there is none. */
  if (frame >= stsz->total_entries) frame = stsz->total_entries - 1;
  if (frame < 0) frame = 0;
  return (long)(int32_t)stsz->table[frame].size;
}

/* Reads the current frame into video_buffer, which must hold as many bytes as quicktime_frame_size
   gives, and returns that size. 0 means a bad track number, an empty frame or a failed read; in
   the last two cases the position still moves on by one. */
long quicktime_read_frame(quicktime_t *file, unsigned char *video_buffer,
                          int track) {
  quicktime_video_map_t *map;
  long bytes;
  int ok;

  if (track < 0 || track >= file->total_vtracks) return 0;
  map = &file->vtracks[track];
  bytes = quicktime_frame_size(file, map->current_position, track);
  quicktime_set_video_position(file, map->current_position, track);
  ok = bytes > 0 && quicktime_read_data(file, (char *)video_buffer, bytes);
  map->current_position++;
  return ok ? bytes : 0;
}

/* Puts the real stream at the current frame so that the caller can read it directly. A call to
   quicktime_read_frame_end must follow, which picks up the stream's place and moves on to the next
   frame. Both return 1 for a bad track number. */
int quicktime_read_frame_init(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_vtracks) return 1;
  quicktime_set_video_position(file, file->vtracks[track].current_position,
                               track);
  quicktime_fseek(file, quicktime_position(file));
  /* The caller reads from the stream itself until the frame's end. */
  file->stream_position = -1;
  return 0;
}

int quicktime_read_frame_end(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_vtracks) return 1;
  if (file->stream) {
    /* The caller's own reads went past the file's bookkeeping, so the position is taken from the
       stream itself. */
    file->file_position = ftello(file->stream);
    file->ftell_position = file->file_position;
    /* The caller may have read: a write seeks first. */
    file->stream_position = -1;
    file->stream_read = 1;
  }
  file->vtracks[track].current_position++;
  return 0;
}

/* Stores the frame as a chunk of its own, with 1 as the sample count in the footer call. Header,
   data and footer have to come in this order. Returns 0 on success and 1 on failure, unlike
   quicktime_read_frame, which returns a byte count. */
int quicktime_write_frame(quicktime_t *file, unsigned char *video_buffer,
                          int64_t bytes, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_atom_t chunk_atom;
  int ok;

  quicktime_write_chunk_header(file, map->track, &chunk_atom);
  ok = quicktime_write_data(file, (const char *)video_buffer, (int)bytes);
  quicktime_write_chunk_footer(file, map->track, map->current_chunk,
                               &chunk_atom, 1);
  map->current_position++;
  map->current_chunk++;
  return !ok;
}

/* ----- raw audio ----- */

int quicktime_read_chunk(quicktime_t *file, char *output, int track,
                         int64_t chunk, int64_t byte_start, int64_t byte_len) {
  quicktime_trak_t *trak = audio_trak(file, track);
  if (!trak) return 1;
  /* byte_start counts from the start of the chunk. byte_len is not held to the chunk's end, so the
     caller has to pass a range that fits. */
  quicktime_set_position(
      file, quicktime_chunk_to_offset(file, trak, chunk) + byte_start);
  return !quicktime_read_data(file, output, byte_len);
}

int quicktime_write_audio(quicktime_t *file, char *audio_buffer, long samples,
                          int track) {
  quicktime_audio_map_t *map = &file->atracks[track];
  quicktime_atom_t chunk_atom;
  /* The cast makes the product 64 bits wide. For 1024 samples of 16 bits in 2 channels it is 1024
     * 16 / 8 * 2 = 4096 bytes. */
  int64_t bytes =
      (int64_t)samples * quicktime_audio_bits(file, track) / 8 * map->channels;
  int ok;

  quicktime_write_chunk_header(file, map->track, &chunk_atom);
  /* A byte count that no int holds fails here, before the cast could cut it short. */
  ok = bytes <= INT32_MAX &&
       quicktime_write_data(file, audio_buffer, (int)bytes);
  quicktime_write_chunk_footer(file, map->track, map->current_chunk,
                               &chunk_atom, (int)samples);
  map->current_chunk++;
  return !ok;
}

/* Copies samples from the current position on, one chunk at a time, because chunks need not lie
   next to each other in the file. Returns the bytes read, or 0 if a piece fails. audio_buffer must
   have room for all the samples asked for. */
long quicktime_read_audio(quicktime_t *file, char *audio_buffer, long samples,
                          int track) {
  quicktime_audio_map_t *map;
  int64_t position, end, done = 0;
  int ok = 1;

  if (track < 0 || track >= file->total_atracks) return 0;
  map = &file->atracks[track];
  position = map->current_position;
  end = position + samples;
  while (position < end && ok) {
    int64_t chunk_sample, chunk, piece, bytes;
    quicktime_set_audio_position(file, position, track);
    quicktime_chunk_of_sample(&chunk_sample, &chunk, map->track, position);
    /* This is what is left of the chunk from the position on. With chunks of 1000, a read of 1000
       from sample 2500 first takes 2000 + 1000 - 2500 = 500 and then 500 from the next chunk. */
    piece =
        chunk_sample + quicktime_chunk_samples(map->track, chunk) - position;
    /* A chunk that claims no samples (a broken table) would never move
     * the read on. */
    if (piece <= 0) {
      ok = 0;
      break;
    }
    if (piece > end - position) piece = end - position;
    bytes = quicktime_samples_to_bytes(map->track, piece);
    ok = quicktime_read_data(file, audio_buffer + done, bytes);
    done += bytes;
    position += piece;
  }
  /* The seeks in the loop left the position at the start of the last piece, so it is set to the
     end of the request here, also after a failed read. */
  map->current_position = end;
  return ok ? (long)done : 0;
}

/* ----- keyframes ----- */

int quicktime_insert_keyframe(quicktime_t *file, int64_t frame, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  quicktime_stss_t *stss;
  /* The table counts frames from 1, while callers count from 0. */
  int64_t key = frame + 1;
  int i;

  if (!trak) return 0;
  stss = &trak->mdia.minf.stbl.stss;
  /* While an AVI movie has a single segment, the keyframe is also marked in its idx1 index,
     whether or not the table below already lists it. */
  if (file->use_avi && file->total_riffs == 1)
    quicktime_set_idx1_keyframe(file, trak, (int)frame);

  for (i = 0; i < stss->total_entries && stss->table[i].sample < key; i++) {
  }
  /* The loop stopped at the first entry not below the key, which keeps the table in ascending
     order; the two searches below depend on that. A frame already listed is not added again. */
  if (i < stss->total_entries && stss->table[i].sample == key)
    return stss->total_entries;
  if (stss->total_entries >= stss->entries_allocated) {
    /* The capacity goes 2, 4, 8 and so on. If realloc fails, the old table stays in place, the
       keyframe is left out of it and the unchanged count is returned. */
    int rows = stss->entries_allocated > 0 ? stss->entries_allocated * 2 : 2;
    quicktime_stss_table_t *table = realloc(stss->table, sizeof(*table) * rows);
    if (!table) return stss->total_entries;
    stss->table = table;
    stss->entries_allocated = rows;
  }
  memmove(&stss->table[i + 1], &stss->table[i],
          sizeof(*stss->table) * (stss->total_entries - i));
  stss->table[i].sample = key;
  stss->total_entries++;
  return stss->total_entries;
}

int64_t quicktime_get_keyframe_before(quicktime_t *file, int64_t frame,
                                      int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  quicktime_stss_t *stss = trak ? &trak->mdia.minf.stbl.stss : NULL;
  int i;
  if (!stss) return 0;
  /* Searching down from the end makes the first hit the nearest keyframe at or before the frame.
     With entries 1, 13 and 25, frame 20 is compared as 21 and gives 13 - 1 = 12. Without a hit the
     result is 0, the same as for a keyframe at frame 0. */
  for (i = stss->total_entries - 1; i >= 0; i--)
    if (stss->table[i].sample <= frame + 1) return stss->table[i].sample - 1;
  return 0;
}

int64_t quicktime_get_keyframe_after(quicktime_t *file, int64_t frame,
                                     int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  quicktime_stss_t *stss = trak ? &trak->mdia.minf.stbl.stss : NULL;
  int i;
  if (!stss) return 0;
  /* An entry above the 0-based frame number is a keyframe at or after that frame: with entries 1,
     13 and 25, frame 12 gives 12 itself and frame 13 gives 24. Without a hit the result is 0, so a
     result below the frame means there is none. */
  for (i = 0; i < stss->total_entries; i++)
    if (stss->table[i].sample > frame) return stss->table[i].sample - 1;
  return 0;
}

int quicktime_has_keyframes(quicktime_t *file, int track) {
  quicktime_trak_t *trak = video_trak(file, track);
  return trak && trak->mdia.minf.stbl.stss.total_entries > 0;
}
