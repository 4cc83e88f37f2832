/* Filling a codec record. Every codec's initialiser describes itself in
 * one setup: the codes and texts the registry matches and shows and the
 * functions it codes with, handed over with its private state. A function
 * the setup leaves NULL keeps the record's default (the stubs, which say
 * they were called, and no set_parameter); a NULL delete means the codec
 * has nothing of its own to free; a NULL description is the title. The
 * coding slots of the other kind of track are cleared: a video codec
 * codes no audio and an audio codec no video. */
#ifndef MOVCORE_CODECSETUP_H
#define MOVCORE_CODECSETUP_H

#include "movcore/quicktime.h"

typedef struct {
  const char *fourcc;
  const char *title;
  const char *desc;
  int (*delete_vcodec)(quicktime_video_map_t *vtrack);
  int (*decode_video)(quicktime_t *file, unsigned char **row_pointers,
                      int track);
  int (*encode_video)(quicktime_t *file, unsigned char **row_pointers,
                      int track);
  int (*reads_colormodel)(quicktime_t *file, int colormodel, int track);
  int (*writes_colormodel)(quicktime_t *file, int colormodel, int track);
  int (*set_parameter)(quicktime_t *file, int track, const char *key,
                       const void *value);
  int (*flush)(quicktime_t *file, int track);
} quicktime_vcodec_setup_t;

typedef struct {
  const char *fourcc;
  const char *title;
  const char *desc;
  int wav_id;
  int (*delete_acodec)(quicktime_audio_map_t *atrack);
  int (*decode_audio)(quicktime_t *file, int16_t *output_i, float *output_f,
                      long samples, int track, int channel);
  int (*encode_audio)(quicktime_t *file, int16_t **input_i, float **input_f,
                      int track, long samples);
  int (*set_parameter)(quicktime_t *file, int track, const char *key,
                       const void *value);
  int (*flush)(quicktime_t *file, int track);
} quicktime_acodec_setup_t;

/* Fill the track's codec record from SETUP, with PRIV as its private
 * state; return PRIV. */
void *quicktime_video_setup(quicktime_video_map_t *vtrack,
                            const quicktime_vcodec_setup_t *setup, void *priv);
void *quicktime_audio_setup(quicktime_audio_map_t *atrack,
                            const quicktime_acodec_setup_t *setup, void *priv);

#endif
