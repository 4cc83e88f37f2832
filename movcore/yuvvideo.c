/* Component Y'CbCr video. */
#include "movcore/codecident.h"

void *quicktime_init_codec_yuv2(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(
      vtrack, "yuv2", "Component Y'CbCr 8-bit 4:2:2 (yuv2)", "YUV 4:2:2");
}

void *quicktime_init_codec_2vuy(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(
      vtrack, "2vuy", "Component Y'CbCr 8-bit 4:2:2 (2vuy)", "YUV 4:2:2");
}

void *quicktime_init_codec_yuv4(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "yuv4", "YUV 4:2:0 packed",
                                  "YUV 4:2:0 packed (Not standardized)");
}

void *quicktime_init_codec_yv12(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "yv12", "YUV 4:2:0 Planar",
                                  "YUV 4:2:0 Planar");
}

void *quicktime_init_codec_v410(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "v410",
                                  "Component Y'CbCr 10-bit 4:4:4",
                                  "Component Y'CbCr 10-bit 4:4:4");
}

void *quicktime_init_codec_v308(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "v308",
                                  "Component Y'CbCr 8-bit 4:4:4",
                                  "Component Y'CbCr 8-bit 4:4:4");
}

void *quicktime_init_codec_v408(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "v408",
                                  "Component Y'CbCrA 8-bit 4:4:4:4",
                                  "Component Y'CbCrA 8-bit 4:4:4:4");
}
