/* QDesign Music 2 and Windows Media Audio decoders. */
#include "movcore/codecident.h"

void *quicktime_init_codec_qdm2(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, "QDM2", "QDesign Music 2",
                                  "QDesign Music 2", 0);
}

void *quicktime_init_codec_wmav1(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, "WMA ", "Win Media Audio 1",
                                  "Win Media Audio 1", 352);
}

void *quicktime_init_codec_wmav2(quicktime_audio_map_t *atrack) {
  return quicktime_audio_identity(atrack, "WMA ", "Win Media Audio 2",
                                  "Win Media Audio 2", 353);
}
