/* Ogg Vorbis audio. */
#include "movcore/codecident.h"

void *quicktime_init_codec_vorbis(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, "OggS", "OGG Vorbis",
                                  "OGG Vorbis for video. (Not standardized)",
                                  0);
}
