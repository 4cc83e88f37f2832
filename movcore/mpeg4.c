/* The MPEG-4 part 2 family: MPEG-4, MS-MPEG-4, H.263 and Sorenson video. */
#include "movcore/codecident.h"

void *quicktime_init_codec_divx(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "DIVX", "MPEG-4",
                                  "Generic MPEG Four");
}

void *quicktime_init_codec_kt60(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(
      vtrack, "KT60", "Dual MPEG-4",
      "MPEG 4 with alternating streams every other frame.  (Not standardized)");
}

void *quicktime_init_codec_div5(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "DX50", "DIVX", "MPEG-4 Version 5");
}

void *quicktime_init_codec_div3(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "DIV3", "DIVX",
                                  "MS-MPEG-4 Version 3");
}

void *quicktime_init_codec_div3lower(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "div3", "DIVX",
                                  "MS-MPEG-4 Version 3");
}

void *quicktime_init_codec_mp4v(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "mp4v", "MPEG4", "Generic MPEG Four");
}

void *quicktime_init_codec_xvid(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "XVID", "XVID", "FFmpeg MPEG-4");
}

void *quicktime_init_codec_svq1(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(
      vtrack, "SVQ1", "Sorenson Version 1",
      "From the chearch of codecs of yesterday's sights");
}

void *quicktime_init_codec_svq3(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(
      vtrack, "SVQ3", "Sorenson Version 3",
      "From the chearch of codecs of yesterday's sights");
}

void *quicktime_init_codec_h263(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "h263", "H.263", "H.263");
}

void *quicktime_init_codec_div3v2(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "MP42", "MP42",
                                  "MS-MPEG-4 Version 2");
}

void *quicktime_init_codec_dx50(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "DX50", "MPEG-4", "FFMPEG (mpeg4)");
}

void *quicktime_init_codec_mpg4(quicktime_video_map_t *vtrack) {
  return quicktime_video_identity(vtrack, "MPG4", "MPEG-4", "FFMPEG (msmpeg4)");
}
