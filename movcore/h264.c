/* H.264 video, single and two alternating streams. */
#include "movcore/codecident.h"

void *quicktime_init_codec_h264(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "avc1", "H.264", "H.264");
}

void *quicktime_init_codec_kt64(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "KT64", "Dual H.264",
                                  "H.264 with two streams alternating every "
                                  "other frame.  (Not standardized)");
}
