/* Uncompressed RGB, run-length and PNG video. */
#include "movcore/codecident.h"

void *quicktime_init_codec_raw(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "raw ", "RGB uncompressed",
                                  "RGB uncompressed");
}

void *quicktime_init_codec_png(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "png ", "PNG",
                                  "Lossless RGB compression");
}

void *quicktime_init_codec_rle(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "rle ", "RLE", "Run length encoding");
}
