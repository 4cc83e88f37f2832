/* DV video under its four codes. */
#include "movcore/codecident.h"

void *quicktime_init_codec_dv(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "dvc ", "DV", "DV");
}

void *quicktime_init_codec_dvsd(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "dvsd", "DV", "DV");
}

void *quicktime_init_codec_dvcp(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "dvcp", "DV", "DV");
}

void *quicktime_init_codec_dv25(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "dv25", "DV", "DV");
}
