/* Codec records of the track maps and the registry that finds a codec by a
 * track's four-character code (and, for AVI audio, by WAV format id). The
 * registry lists each codec's initialiser once; a new codec is one line in
 * a table below. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

typedef void (*quicktime_vcodec_init_t)(quicktime_video_map_t *vtrack);
typedef void (*quicktime_acodec_init_t)(quicktime_audio_map_t *atrack);

/* Search order of the video and audio codecs. */
static const quicktime_vcodec_init_t video_registry[] = {NULL};
static const quicktime_acodec_init_t audio_registry[] = {NULL};

/* ----- default slots ----- */

static int delete_vcodec_stub(quicktime_video_map_t *vtrack)
{
  printf("delete_vcodec_stub called\n");
  return 0;
}

static int delete_acodec_stub(quicktime_audio_map_t *atrack)
{
  printf("delete_acodec_stub called\n");
  return 0;
}

static int decode_video_stub(quicktime_t *file, unsigned char **row_pointers, int track)
{
  printf("decode_video_stub called\n");
  return 1;
}

static int encode_video_stub(quicktime_t *file, unsigned char **row_pointers, int track)
{
  printf("encode_video_stub called\n");
  return 1;
}

static int decode_audio_stub(quicktime_t *file, int16_t *output_i, float *output_f, long samples,
                             int track, int channel)
{
  printf("decode_audio_stub called\n");
  return 1;
}

static int encode_audio_stub(quicktime_t *file, int16_t **input_i, float **input_f, int track,
                             long samples)
{
  printf("encode_audio_stub called\n");
  return 1;
}

static int reads_colormodel_stub(quicktime_t *file, int colormodel, int track)
{
  return colormodel == 9;
}

static int writes_colormodel_stub(quicktime_t *file, int colormodel, int track)
{
  return colormodel == 9;
}

static int flush_stub(quicktime_t *file, int track) { return 0; }

static void codec_defaults(quicktime_codec_t *codec)
{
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

static const char *first_format(quicktime_trak_t *trak)
{
  quicktime_stsd_t *stsd = &trak->mdia.minf.stbl.stsd;
  return stsd->total_entries ? stsd->table[0].format : "\0\0\0\0";
}

/* ----- registry search ----- */

int quicktime_find_vcodec(quicktime_video_map_t *vtrack)
{
  const char *format = first_format(vtrack->track);
  size_t i;
  for(i = 0; i < sizeof(video_registry) / sizeof(video_registry[0]); i++) {
    if(!video_registry[i]) continue;
    codec_defaults(vtrack->codec);
    video_registry[i](vtrack);
    if(vtrack->codec->fourcc && quicktime_match_32(vtrack->codec->fourcc, format)) return 0;
    vtrack->codec->delete_vcodec(vtrack);
    vtrack->codec->priv = NULL;
  }
  return -1;
}

int quicktime_find_acodec(quicktime_audio_map_t *atrack)
{
  quicktime_stsd_t *stsd = &atrack->track->mdia.minf.stbl.stsd;
  char *format = stsd->total_entries ? stsd->table[0].format : NULL;
  int compression_id = stsd->total_entries ? stsd->table[0].compression_id : 0;
  size_t i;
  if(!format) return -1;
  for(i = 0; i < sizeof(audio_registry) / sizeof(audio_registry[0]); i++) {
    quicktime_codec_t *codec = atrack->codec;
    uint32_t code_le;
    if(!audio_registry[i]) continue;
    codec_defaults(codec);
    audio_registry[i](atrack);
    if(codec->fourcc && quicktime_match_32(codec->fourcc, format)) return 0;
    /* AVI audio is named by its WAV format tag. */
    code_le = (unsigned char)format[0] | ((unsigned char)format[1] << 8) |
              ((unsigned char)format[2] << 16) | ((uint32_t)(unsigned char)format[3] << 24);
    if((format[0] == 0 && codec->wav_id && codec->wav_id == compression_id) ||
       (format[0] != 0 && (uint32_t)codec->wav_id == code_le &&
        (uint32_t)compression_id == code_le)) {
      if(codec->fourcc) quicktime_copy_char32(format, codec->fourcc);
      return 0;
    }
    codec->delete_acodec(atrack);
    codec->priv = NULL;
  }
  return -1;
}

/* ----- records of the maps ----- */

int quicktime_init_vcodec(quicktime_video_map_t *vtrack)
{
  const char *format = first_format(vtrack->track);
  vtrack->codec = calloc(1, sizeof(quicktime_codec_t));
  codec_defaults(vtrack->codec);
  if(quicktime_find_vcodec(vtrack)) {
    fprintf(stderr, "new_vcodec: couldn't find codec for \"%c%c%c%c\"\n", format[0], format[1],
            format[2], format[3]);
    free(vtrack->codec);
    vtrack->codec = NULL;
    return 1;
  }
  return 0;
}

int quicktime_init_acodec(quicktime_audio_map_t *atrack)
{
  const char *format = first_format(atrack->track);
  atrack->codec = calloc(1, sizeof(quicktime_codec_t));
  codec_defaults(atrack->codec);
  if(quicktime_find_acodec(atrack)) {
    fprintf(stderr, "new_acodec: couldn't find codec for \"%c%c%c%c\"\n", format[0], format[1],
            format[2], format[3]);
    free(atrack->codec);
    atrack->codec = NULL;
    return 1;
  }
  return 0;
}

int quicktime_delete_vcodec(quicktime_video_map_t *vtrack)
{
  if(vtrack->codec) {
    if(vtrack->codec->priv) vtrack->codec->delete_vcodec(vtrack);
    free(vtrack->codec);
  }
  vtrack->codec = NULL;
  return 0;
}

int quicktime_delete_acodec(quicktime_audio_map_t *atrack)
{
  if(atrack->codec) {
    if(atrack->codec->priv) atrack->codec->delete_acodec(atrack);
    free(atrack->codec);
  }
  atrack->codec = NULL;
  return 0;
}

int quicktime_codecs_flush(quicktime_t *file)
{
  int i;
  if(!file->wr) return 0;
  for(i = 0; i < file->total_atracks; i++)
    if(file->atracks[i].codec) file->atracks[i].codec->flush(file, i);
  for(i = 0; i < file->total_vtracks; i++)
    if(file->vtracks[i].codec) file->vtracks[i].codec->flush(file, i);
  return 0;
}
