/* Codec records of the track maps and the registry that finds a codec by a
 * track's four-character code (and, for AVI audio, by WAV format id). The
 * registry lists each codec's initialiser once; a new codec is one line in
 * a table below. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

#include "movcore/codecsetup.h"

/* Search order of the video codecs. */
static const quicktime_vcodec_init_t video_registry[] = {
    quicktime_init_codec_raw,  quicktime_init_codec_h264,
    quicktime_init_codec_kt64, quicktime_init_codec_divx,
    quicktime_init_codec_kt60, quicktime_init_codec_div5,
    quicktime_init_codec_div3, quicktime_init_codec_div3lower,
    quicktime_init_codec_mp4v, quicktime_init_codec_xvid,
    quicktime_init_codec_svq1, quicktime_init_codec_svq3,
    quicktime_init_codec_h263, quicktime_init_codec_dv,
    quicktime_init_codec_dvsd, quicktime_init_codec_dvcp,
    quicktime_init_codec_jpeg, quicktime_init_codec_mjpa,
    quicktime_init_codec_mjpg, quicktime_init_codec_png,
    quicktime_init_codec_rle,  quicktime_init_codec_yuv2,
    quicktime_init_codec_2vuy, quicktime_init_codec_yuv4,
    quicktime_init_codec_yv12, quicktime_init_codec_v410,
    quicktime_init_codec_v308, quicktime_init_codec_v408,
};

/* Search order of the audio codecs; two WMA versions share one code and
 * are told apart by their WAV format id. */
static const quicktime_acodec_init_t audio_registry[] = {
    quicktime_init_codec_twos,   quicktime_init_codec_rawaudio,
    quicktime_init_codec_ima4,   quicktime_init_codec_mp4a,
    quicktime_init_codec_qdm2,   quicktime_init_codec_ulaw,
    quicktime_init_codec_vorbis, quicktime_init_codec_mp3,
    quicktime_init_codec_wmx2,   quicktime_init_codec_wmav1,
    quicktime_init_codec_wmav2,
};

/* Works only on a real array whose definition is in view; a pointer would give its own size
   divided by the element size. The cast matches the int loop counters. */
#define REGISTRY_SIZE(table) ((int)(sizeof(table) / sizeof((table)[0])))

/* Hands out the static table itself, not a copy, so a caller must not free it. The return value is
   its length. */
int quicktime_video_registry(const quicktime_vcodec_init_t **table) {
  *table = video_registry;
  return REGISTRY_SIZE(video_registry);
}

int quicktime_audio_registry(const quicktime_acodec_init_t **table) {
  *table = audio_registry;
  return REGISTRY_SIZE(audio_registry);
}

/* ----- default slots ----- */

static int delete_vcodec_stub(quicktime_video_map_t *vtrack) {
  printf("delete_vcodec_stub called\n");
  return 0;
}

static int delete_acodec_stub(quicktime_audio_map_t *atrack) {
  printf("delete_acodec_stub called\n");
  return 0;
}

/* The coding stubs return 1, the value the dispatch functions also give for a track without a
   codec, while the delete stubs return 0. */
static int decode_video_stub(quicktime_t *file, unsigned char **row_pointers,
                             int track) {
  printf("decode_video_stub called\n");
  return 1;
}

static int encode_video_stub(quicktime_t *file, unsigned char **row_pointers,
                             int track) {
  printf("encode_video_stub called\n");
  return 1;
}

static int decode_audio_stub(quicktime_t *file, int16_t *output_i,
                             float *output_f, long samples, int track,
                             int channel) {
  printf("decode_audio_stub called\n");
  return 1;
}

static int encode_audio_stub(quicktime_t *file, int16_t **input_i,
                             float **input_f, int track, long samples) {
  printf("encode_audio_stub called\n");
  return 1;
}

/* Without an answer from the codec itself, colour model 9 gives 1 and every other number gives 0. */
static int reads_colormodel_stub(quicktime_t *file, int colormodel, int track) {
  return colormodel == 9;
}

static int writes_colormodel_stub(quicktime_t *file, int colormodel,
                                  int track) {
  return colormodel == 9;
}

/* Prints nothing, unlike the coding stubs: flush is called on every codec without a NULL test, and
   having nothing to flush is normal. */
static int flush_stub(quicktime_t *file, int track) { return 0; }

/* Must run before an initialiser, because the setup functions leave a slot alone when the codec
   has no function for it. The memset also drops priv without freeing it, so the state of an
   earlier codec has to be deleted first. set_parameter stays NULL, which is why
   quicktime_set_parameter tests it. */
void quicktime_codec_defaults(quicktime_codec_t *codec) {
  memset(codec, 0, sizeof(*codec));
  codec->delete_vcodec = delete_vcodec_stub;
  codec->delete_acodec = delete_acodec_stub;
  codec->decode_video = decode_video_stub;
  codec->encode_video = encode_video_stub;
  codec->decode_audio = decode_audio_stub;
  codec->encode_audio = encode_audio_stub;
  codec->reads_colormodel = reads_colormodel_stub;
  codec->writes_colormodel = writes_colormodel_stub;
  codec->flush = flush_stub;
}

/* ----- filling a record from a codec's setup ----- */

static int delete_nothing_vcodec(quicktime_video_map_t *vtrack) { return 0; }

/* Stands in for a missing delete function, so the registry search can call the slot without a test
   and, unlike the stub, without a message. */
static int delete_nothing_acodec(quicktime_audio_map_t *atrack) { return 0; }

/* Relies on locals named setup and record in the calling function. */
#define SETUP_SLOT(slot) \
  if (setup->slot) record->slot = setup->slot

/* The setup is read only during this call and may be a local variable, but its strings are kept as
   pointers and must live as long as the record. */
void *quicktime_video_setup(quicktime_video_map_t *vtrack,
                            const quicktime_vcodec_setup_t *setup, void *priv) {
  quicktime_codec_t *record = vtrack->codec;
  record->fourcc = setup->fourcc;
  record->title = setup->title;
  record->desc = setup->desc ? setup->desc : setup->title;
  record->delete_vcodec =
      setup->delete_vcodec ? setup->delete_vcodec : delete_nothing_vcodec;
  SETUP_SLOT(decode_video);
  SETUP_SLOT(encode_video);
  SETUP_SLOT(reads_colormodel);
  SETUP_SLOT(writes_colormodel);
  SETUP_SLOT(set_parameter);
  SETUP_SLOT(flush);
  /* Replaces the stubs set by quicktime_codec_defaults. The audio dispatch functions take their
     codec from the audio maps, so they do not reach these slots of a video record. */
  record->decode_audio = NULL;
  record->encode_audio = NULL;
  /* A codec that needs its delete function run when the track is deleted must pass a non-NULL
     priv, because quicktime_delete_vcodec tests priv before calling it. */
  record->priv = priv;
  return priv;
}

void *quicktime_audio_setup(quicktime_audio_map_t *atrack,
                            const quicktime_acodec_setup_t *setup, void *priv) {
  quicktime_codec_t *record = atrack->codec;
  record->fourcc = setup->fourcc;
  record->title = setup->title;
  record->desc = setup->desc ? setup->desc : setup->title;
  /* An id of 0 keeps the codec out of the match by WAV format id in quicktime_find_acodec, leaving
     only its four-character code. */
  record->wav_id = setup->wav_id;
  record->delete_acodec =
      setup->delete_acodec ? setup->delete_acodec : delete_nothing_acodec;
  SETUP_SLOT(decode_audio);
  SETUP_SLOT(encode_audio);
  SETUP_SLOT(set_parameter);
  SETUP_SLOT(flush);
  record->decode_video = NULL;
  record->encode_video = NULL;
  record->priv = priv;
  return priv;
}

#undef SETUP_SLOT

/* The result points into the sample description table, or to a four-byte literal when the table
   has no entries, so callers can read format[0] to format[3] without a test. */
static const char *first_format(quicktime_trak_t *trak) {
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  return stsd->total_entries ? stsd->table[0].format : "\0\0\0\0";
}

/* ----- registry search ----- */

int quicktime_find_vcodec(quicktime_video_map_t *vtrack) {
  const char *format = first_format(vtrack->track);
  int i;
  for (i = 0; i < REGISTRY_SIZE(video_registry); i++) {
    /* Each candidate is really initialised on the track's own record until one matches, so the
       first match in table order wins. Resetting the record every time keeps functions of a
       rejected codec from showing through in slots the next one leaves unset. */
    quicktime_codec_defaults(vtrack->codec);
    video_registry[i](vtrack);
    if (vtrack->codec->fourcc &&
        quicktime_match_32(vtrack->codec->fourcc, format))
      return 0;
    /* Has to come before the next reset, which would wipe priv and lose the rejected candidate's
       state. Clearing priv afterwards leaves no stale pointer in the record when the search fails. */
    vtrack->codec->delete_vcodec(vtrack);
    vtrack->codec->priv = NULL;
  }
  return -1;
}

/* Returns 0 with the record filled, or -1. A track without a sample description fails at once,
   since there is neither a code to compare nor an entry to rewrite. */
int quicktime_find_acodec(quicktime_audio_map_t *atrack) {
  quicktime_stsd_t *stsd = &atrack->track->mdia.minf.stbl.stsd;
  /* Not const, unlike in the video search, because a match by WAV id writes the codec's code back
     into the table. */
  char *format = stsd->total_entries ? stsd->table[0].format : NULL;
  int compression_id = stsd->total_entries ? stsd->table[0].compression_id : 0;
  int i;
  if (!format) return -1;
  for (i = 0; i < REGISTRY_SIZE(audio_registry); i++) {
    quicktime_codec_t *codec = atrack->codec;
    /* The four format bytes read as a little-endian number. Bytes 0x61 0x01 0 0 give 97 + 256 =
       353, which matches a codec only if its wav_id and the track's compression_id are both 353.
       Bytes 85 0 0 0 give 85, which is below 0x100, so compression_id alone is compared with
       wav_id. The casts to unsigned char keep bytes of 0x80 and above from being sign-extended. */
    uint32_t code_le;
    quicktime_codec_defaults(codec);
    audio_registry[i](atrack);
    /* Both tests are made for one candidate before the next is tried, so an earlier codec matching
       by WAV id wins over a later one matching by code. */
    if (codec->fourcc && quicktime_match_32(codec->fourcc, format)) return 0;
    /* AVI audio is named by its WAV format tag. */
    code_le = (unsigned char)format[0] | ((unsigned char)format[1] << 8) |
              ((unsigned char)format[2] << 16) |
              ((uint32_t)(unsigned char)format[3] << 24);
    /* A handler that is no four-character code (writers put 0 or 1 there)
     * leaves the format tag alone to name the codec. */
    if (((format[0] == 0 || code_le < 0x100) && codec->wav_id &&
         codec->wav_id == compression_id) ||
        (format[0] != 0 && (uint32_t)codec->wav_id == code_le &&
         (uint32_t)compression_id == code_le)) {
      /* From here on the track carries a proper four-character code, so a later search can find
         the codec by code alone. */
      if (codec->fourcc) quicktime_copy_char32(format, codec->fourcc);
      return 0;
    }
    /* As in the video search, the candidate's state must go before the next pass resets the
       record. */
    codec->delete_acodec(atrack);
    codec->priv = NULL;
  }
  return -1;
}

/* ----- records of the maps ----- */

int quicktime_init_vcodec(quicktime_video_map_t *vtrack) {
  /* On success the new record belongs to the map until quicktime_delete_vcodec. On failure the
     codec pointer is NULL, which the dispatch functions treat as an unsupported track. An old
     record is not released here, so it has to be deleted before this is called again. */
  const char *format = first_format(vtrack->track);
  vtrack->codec = calloc(1, sizeof(quicktime_codec_t));
  quicktime_codec_defaults(vtrack->codec);
  if (quicktime_find_vcodec(vtrack)) {
    fprintf(stderr, "new_vcodec: couldn't find codec for \"%c%c%c%c\"\n",
            format[0], format[1], format[2], format[3]);
    /* A plain free is enough, because the search has already deleted the state of every candidate
       it rejected. */
    free(vtrack->codec);
    vtrack->codec = NULL;
    return 1;
  }
  return 0;
}

int quicktime_init_acodec(quicktime_audio_map_t *atrack) {
  const char *format = first_format(atrack->track);
  atrack->codec = calloc(1, sizeof(quicktime_codec_t));
  quicktime_codec_defaults(atrack->codec);
  if (quicktime_find_acodec(atrack)) {
    /* The search changes the format bytes only when it succeeds, so this shows the code as the
       track had it. */
    fprintf(stderr, "new_acodec: couldn't find codec for \"%c%c%c%c\"\n",
            format[0], format[1], format[2], format[3]);
    free(atrack->codec);
    atrack->codec = NULL;
    return 1;
  }
  return 0;
}

int quicktime_delete_vcodec(quicktime_video_map_t *vtrack) {
  if (vtrack->codec) {
    /* The private state goes first, since the delete function finds it through the record that is
       freed next. */
    if (vtrack->codec->priv) vtrack->codec->delete_vcodec(vtrack);
    free(vtrack->codec);
  }
  /* A second call then finds NULL and does nothing, and the track counts as unsupported. */
  vtrack->codec = NULL;
  return 0;
}

int quicktime_delete_acodec(quicktime_audio_map_t *atrack) {
  if (atrack->codec) {
    if (atrack->codec->priv) atrack->codec->delete_acodec(atrack);
    free(atrack->codec);
  }
  atrack->codec = NULL;
  return 0;
}

/* Does nothing unless the file is open for writing. Audio tracks are flushed before video tracks,
   and the codecs' results are dropped, so the return value is 0 in every case. */
int quicktime_codecs_flush(quicktime_t *file) {
  int i;
  if (!file->wr) return 0;
  for (i = 0; i < file->total_atracks; i++)
    if (file->atracks[i].codec) file->atracks[i].codec->flush(file, i);
  for (i = 0; i < file->total_vtracks; i++)
    if (file->vtracks[i].codec) file->vtracks[i].codec->flush(file, i);
  return 0;
}

int new_vcodec(quicktime_video_map_t *vtrack) {
  return quicktime_init_vcodec(vtrack);
}
int new_acodec(quicktime_audio_map_t *atrack) {
  return quicktime_init_acodec(atrack);
}

/* ----- dispatch ----- */

static quicktime_codec_t *video_codec(quicktime_t *file, int track) {
  /* An index out of range and a track without a codec both come back as NULL, so callers need one
     test. With two tracks, 0 and 1 are valid. */
  if (track < 0 || track >= file->total_vtracks) return NULL;
  return file->vtracks[track].codec;
}

static quicktime_codec_t *audio_codec(quicktime_t *file, int track) {
  if (track < 0 || track >= file->total_atracks) return NULL;
  return file->atracks[track].codec;
}

int quicktime_decode_video(quicktime_t *file, unsigned char **row_pointers,
                           int track) {
  quicktime_codec_t *codec;
  int result;

  /* Checked here as well as in video_codec so that a wrong track number is reported, whereas a
     missing codec returns 1 without a message. */
  if (track < 0 || track >= file->total_vtracks) {
    fprintf(stderr, "quicktime_decode_video: track %d out of range %d - %d\n",
            track, 0, file->total_vtracks);
    return 1;
  }
  codec = video_codec(file, track);
  if (!codec) return 1;
  /* Without scaling, the input window is reset to the whole frame and the output to the same size,
     so values left from an earlier scaled call or another track do not carry over. With do_scaling
     set, the caller's window stands. */
  if (!file->do_scaling) {
    file->in_x = 0;
    file->in_y = 0;
    file->in_w = file->out_w = quicktime_video_width(file, track);
    file->in_h = file->out_h = quicktime_video_height(file, track);
  }
  result = codec->decode_video(file, row_pointers, track);
  /* Moves on even when the codec reports failure, so the next call goes to the following frame
     instead of repeating this one. */
  file->vtracks[track].current_position++;
  return result;
}

int quicktime_encode_video(quicktime_t *file, unsigned char **row_pointers,
                           int track) {
  quicktime_codec_t *codec = video_codec(file, track);
  int result;
  if (!codec) return 1;
  result = codec->encode_video(file, row_pointers, track);
  /* Advanced only after the codec has run, so during the call current_position is still the number
     of the frame being coded. */
  file->vtracks[track].current_position++;
  return result;
}

int quicktime_decode_audio(quicktime_t *file, int16_t *output_i,
                           float *output_f, long samples, int channel) {
  int track, track_channel, result;
  quicktime_codec_t *codec;

  /* The caller's channel number is turned into a track and a channel within that track, which is
     what the codec expects. */
  quicktime_channel_location(file, &track, &track_channel, channel);
  codec = audio_codec(file, track);
  if (!codec) return 1;
  result = codec->decode_audio(file, output_i, output_f, samples, track,
                               track_channel);
  /* The track has one position for all its channels, so each call moves it by samples, whichever
     channel was read and whatever the codec returned. */
  file->atracks[track].current_position += samples;
  return result;
}

int quicktime_encode_audio(quicktime_t *file, int16_t **input_i,
                           float **input_f, long samples) {
  /* Only the first audio track is encoded; the caller has no way to choose another. */
  quicktime_codec_t *codec = audio_codec(file, 0);
  int result;
  if (!codec) return 1;
  result = codec->encode_audio(file, input_i, input_f, 0, samples);
  file->atracks[0].current_position += samples;
  return result;
}

/* The result is 0 both when the codec refuses the colour model and when the track has no codec. */
int quicktime_reads_cmodel(quicktime_t *file, int colormodel, int track) {
  quicktime_codec_t *codec = video_codec(file, track);
  return codec ? codec->reads_colormodel(file, colormodel, track) : 0;
}

int quicktime_writes_cmodel(quicktime_t *file, int colormodel, int track) {
  quicktime_codec_t *codec = video_codec(file, track);
  return codec ? codec->writes_colormodel(file, colormodel, track) : 0;
}

/* Each key is offered to the codecs of all tracks, so a codec must ignore keys it does not know.
   The value carries no type; the key alone has to tell the codec how to read it. The index passed
   on counts video tracks in the first loop and audio tracks in the second. */
void quicktime_set_parameter(quicktime_t *file, const char *key,
                             const void *value) {
  int i;
  for (i = 0; i < file->total_vtracks; i++) {
    quicktime_codec_t *codec = file->vtracks[i].codec;
    if (codec && codec->set_parameter)
      codec->set_parameter(file, i, key, value);
  }
  for (i = 0; i < file->total_atracks; i++) {
    quicktime_codec_t *codec = file->atracks[i].codec;
    if (codec && codec->set_parameter)
      codec->set_parameter(file, i, key, value);
  }
}

int quicktime_flush_vcodec(quicktime_t *file, int track) {
  quicktime_codec_t *codec = video_codec(file, track);
  return codec ? codec->flush(file, track) : 0;
}

/* Drops the codec's result and returns 0, whereas quicktime_flush_vcodec passes it on. */
int quicktime_flush_acodec(quicktime_t *file, int track) {
  quicktime_codec_t *codec = audio_codec(file, track);
  if (codec) codec->flush(file, track);
  return 0;
}

/* Relies on quicktime_init_vcodec leaving the pointer NULL when no codec was found. */
int quicktime_supported_video(quicktime_t *file, int track) {
  return video_codec(file, track) != NULL;
}

int quicktime_supported_audio(quicktime_t *file, int track) {
  return audio_codec(file, track) != NULL;
}

/* ----- titles and WAV ids ----- */

/* Runs each initialiser on a scratch record and keeps the title of the
 * first that handles FOURCC; the scratch maps have no track. */
const char *quicktime_vcodec_title(const char *fourcc) {
  quicktime_video_map_t map;
  quicktime_codec_t codec;
  const char *title = NULL;
  int i;
  for (i = 0; i < REGISTRY_SIZE(video_registry); i++) {
    int match;
    /* Both scratch objects are rebuilt for each candidate. As map.track is NULL here, an
       initialiser or delete function in the registry must not depend on having a track. */
    memset(&map, 0, sizeof(map));
    quicktime_codec_defaults(&codec);
    map.codec = &codec;
    video_registry[i](&map);
    match = codec.fourcc && quicktime_match_32(codec.fourcc, fourcc);
    /* Taken before the delete call, which is handed the record and may change it. */
    if (match) title = codec.title;
    /* Run for a match and a mismatch alike and without testing priv, so a delete function must
       also cope with a NULL priv. */
    codec.delete_vcodec(&map);
    if (match) return title ? title : fourcc;
  }
  /* An unknown code comes back as the caller's own pointer, so the result is never NULL for a
     non-NULL argument but may live only as long as that argument. */
  return fourcc;
}

/* Compares four-character codes only, so of several codecs sharing a code the one earliest in the
   table supplies the title. */
const char *quicktime_acodec_title(const char *fourcc) {
  quicktime_audio_map_t map;
  quicktime_codec_t codec;
  const char *title = NULL;
  int i;
  for (i = 0; i < REGISTRY_SIZE(audio_registry); i++) {
    int match;
    memset(&map, 0, sizeof(map));
    quicktime_codec_defaults(&codec);
    map.codec = &codec;
    audio_registry[i](&map);
    match = codec.fourcc && quicktime_match_32(codec.fourcc, fourcc);
    if (match) title = codec.title;
    codec.delete_acodec(&map);
    if (match) return title ? title : fourcc;
  }
  return fourcc;
}

/* The audio codes that AVI files name by WAV format id. */
static const struct {
  const char *fourcc;
  int id;
} wav_ids[] = {
    {QUICKTIME_MP3, 85},
    {QUICKTIME_WMA, 353},
};

/* Returns 0 for a code not in the table, a value no entry uses: QUICKTIME_MP3 gives 85, an
   unlisted code 0 and a message. */
int quicktime_codec_to_id(const char *codec) {
  int i;
  for (i = 0; i < REGISTRY_SIZE(wav_ids); i++)
    if (quicktime_match_32(codec, wav_ids[i].fourcc)) return wav_ids[i].id;
  printf("quicktime_codec_to_id: unknown codec %c%c%c%c\n", codec[0], codec[1],
         codec[2], codec[3]);
  return 0;
}

/* Writes exactly four bytes and no terminating zero. For an unknown id the result is left
   untouched, so the caller should fill it beforehand. */
void quicktime_id_to_codec(char *result, int id) {
  int i;
  for (i = 0; i < REGISTRY_SIZE(wav_ids); i++) {
    if (wav_ids[i].id == id) {
      memcpy(result, wav_ids[i].fourcc, 4);
      return;
    }
  }
  /* Going through intptr_t widens the int to pointer size before the cast that %p needs. */
  printf("quicktime_id_to_codec: unknown audio id: %p\n", (void *)(intptr_t)id);
}

/* ----- fixed-point colour and scaling tables ----- */

void quicktime_init_yuv(quicktime_yuv_t *yuv_table) {
  int i;
  for (i = 0; i < 256; i++) {
    /* Every entry is a weight times the sample, scaled by 65536 and cut toward zero, so a
       conversion can add three entries and then drop 16 bits. For i = 255 this one is 4996792,
       about 76.24 * 65536. */
    yuv_table->rtoy_tab[i] = (long)(0.2990 * 65536 * i);
    yuv_table->rtou_tab[i] = (long)(-0.1687 * 65536 * i);
    yuv_table->rtov_tab[i] = (long)(0.5000 * 65536 * i);
    yuv_table->gtoy_tab[i] = (long)(0.5870 * 65536 * i);
    yuv_table->gtou_tab[i] = (long)(-0.3320 * 65536 * i);
    yuv_table->gtov_tab[i] = (long)(-0.4187 * 65536 * i);
    yuv_table->btoy_tab[i] = (long)(0.1140 * 65536 * i);
    yuv_table->btou_tab[i] = (long)(0.5000 * 65536 * i);
    yuv_table->btov_tab[i] = (long)(-0.0813 * 65536 * i);
  }
  /* Chroma is indexed from -128 to 127, so these pointers aim at the middle of their tables:
     vtor[-128] is vtor_tab[0] and vtor[127] is vtor_tab[255]. They point into this very structure,
     so a copied structure would still refer to the tables of the first. The loop below needs them
     set. */
  yuv_table->vtor = &yuv_table->vtor_tab[128];
  yuv_table->vtog = &yuv_table->vtog_tab[128];
  yuv_table->utog = &yuv_table->utog_tab[128];
  yuv_table->utob = &yuv_table->utob_tab[128];
  for (i = -128; i < 128; i++) {
    /* For example vtor[100] is 9188147, about 140.2 * 65536. */
    yuv_table->vtor[i] = (long)(1.4020 * 65536 * i);
    yuv_table->vtog[i] = (long)(-0.7141 * 65536 * i);
    yuv_table->utog[i] = (long)(-0.3441 * 65536 * i);
    yuv_table->utob[i] = (long)(1.7720 * 65536 * i);
  }
}

/* The initialiser allocates nothing, so there is nothing to release. */
void quicktime_delete_yuv(quicktime_yuv_t *yuv_table) {}

/* Returns NULL for a size of zero or less, which also keeps the divisions below from dividing by
   zero, and when memory runs out. The caller owns the result and frees it with
   quicktime_delete_scaletable. */
quicktime_scaletable_t *quicktime_new_scaletable(int input_w, int input_h,
                                                 int output_w, int output_h) {
  quicktime_scaletable_t *result;
  int i;

  if (input_w <= 0 || input_h <= 0 || output_w <= 0 || output_h <= 0)
    return NULL;
  result = calloc(1, sizeof(quicktime_scaletable_t));
  if (!result) return NULL;
  result->input_x = calloc(output_w, sizeof(int));
  result->input_y = calloc(output_h, sizeof(int));
  if (!result->input_x || !result->input_y) {
    /* Works on a half-built table, because calloc left the missing pointer NULL and free ignores
       NULL. */
    quicktime_delete_scaletable(result);
    return NULL;
  }
  /* Each output column and row reads the input at the size ratio. */
  for (i = 0; i < output_w; i++)
    result->input_x[i] = (int)((float)input_w / output_w * i);
  /* Going from 480 rows to 240 the ratio is 2, so row 239 reads input row 478. From 240 to 480 it
     is 0.5, and rows 0 and 1 both read input row 0. */
  for (i = 0; i < output_h; i++)
    result->input_y[i] = (int)((float)input_h / output_h * i);
  result->in_w = input_w;
  result->in_h = input_h;
  result->out_w = output_w;
  result->out_h = output_h;
  return result;
}

void quicktime_delete_scaletable(quicktime_scaletable_t *scaletable) {
  if (!scaletable) return;
  free(scaletable->input_x);
  free(scaletable->input_y);
  free(scaletable);
}

/* Returns 0 when the table fits the four sizes and 1 when any differs, so a true result means
   another table is needed. The table must not be NULL. */
int quicktime_compare_scaletable(quicktime_scaletable_t *scaletable, int in_w,
                                 int in_h, int out_w, int out_h) {
  return scaletable->in_w != in_w || scaletable->in_h != in_h ||
         scaletable->out_w != out_w || scaletable->out_h != out_h;
}

/* Here 1 means equal sizes, the opposite sense to the comparison above. */
int quicktime_identity_scaletable(quicktime_scaletable_t *scaletable) {
  return scaletable->in_w == scaletable->out_w &&
         scaletable->in_h == scaletable->out_h;
}
