/* MPEG-4 audio. */
#include "movcore/codecident.h"

void *quicktime_init_codec_mp4a(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, "mp4a", "MPEG4 audio",
                                  "Audio section of MPEG4 standard", 0);
}
