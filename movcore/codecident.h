/* Filling the identity of a codec record: the codes and texts the
 * registry matches and shows. Codecs whose coding is not in place yet
 * carry only this, so their tracks are recognised and titled, and decode
 * and encode calls reach the record's default stubs. */
#ifndef MOVCORE_CODECIDENT_H
#define MOVCORE_CODECIDENT_H

#include "movcore/quicktime.h"

static inline int quicktime_identity_delete_vcodec(
    quicktime_video_map_t *vtrack) {
  return 0;
}
static inline int quicktime_identity_delete_acodec(
    quicktime_audio_map_t *atrack) {
  return 0;
}

static inline void *quicktime_video_identity(quicktime_video_map_t *vtrack,
                                             const char *fourcc,
                                             const char *title,
                                             const char *desc) {
  quicktime_codec_t *codec = vtrack->codec;
  codec->delete_vcodec = quicktime_identity_delete_vcodec;
  codec->fourcc = fourcc;
  codec->title = title;
  codec->desc = desc;
  return codec->priv;
}

/* The functions of a video codec that codes frames itself: deleting its
 * record, decoding, encoding and the colour models it reads; it codes no
 * audio. */
static inline void quicktime_video_coding(
    quicktime_video_map_t *vtrack,
    int (*delete_vcodec)(quicktime_video_map_t *),
    int (*decode_video)(quicktime_t *, unsigned char **, int),
    int (*encode_video)(quicktime_t *, unsigned char **, int),
    int (*reads_colormodel)(quicktime_t *, int, int)) {
  quicktime_codec_t *codec = vtrack->codec;
  codec->delete_vcodec = delete_vcodec;
  codec->decode_video = decode_video;
  codec->encode_video = encode_video;
  codec->decode_audio = NULL;
  codec->encode_audio = NULL;
  codec->reads_colormodel = reads_colormodel;
}

static inline void *quicktime_audio_identity(quicktime_audio_map_t *atrack,
                                             const char *fourcc,
                                             const char *title,
                                             const char *desc, int wav_id) {
  quicktime_codec_t *codec = atrack->codec;
  codec->delete_acodec = quicktime_identity_delete_acodec;
  codec->fourcc = fourcc;
  codec->title = title;
  codec->desc = desc;
  codec->wav_id = wav_id;
  return codec->priv;
}

#endif
