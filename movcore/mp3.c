/* MP3 audio. */
#include "movcore/codecident.h"

void *quicktime_init_codec_mp3(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, ".mp3", "MP3", "MP3 for video", 85);
}
