/* JPEG photo and Motion JPEG video. */
#include "movcore/codecident.h"

void *quicktime_init_codec_jpeg(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "jpeg", "JPEG Photo", "JPEG Photo");
}

void *quicktime_init_codec_mjpa(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "mjpa", "Motion JPEG A",
                                  "Motion JPEG A");
}

void *quicktime_init_codec_mjpg(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "MJPG", "JPEG Photo", "JPEG Photo");
}
