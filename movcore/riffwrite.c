/* AVI output: RIFF segments, stream tags and the two kinds of index. The
 * segment writer is not in place yet: starting a segment fails, so that
 * quicktime_set_avi leaves the movie a QuickTime movie, and the index
 * updates have nothing to record into. */
#include "movcore/quicktime.h"

int quicktime_init_riff(quicktime_t *file) {
  fprintf(stderr, "quicktime_init_riff: AVI output is not available\n");
  return 1;
}

void quicktime_finalize_riff(quicktime_t *file, quicktime_riff_t *riff) {}

void quicktime_update_idx1table(quicktime_t *file, quicktime_trak_t *trak,
                                int64_t offset, int size) {}

void quicktime_update_ixtable(quicktime_t *file, quicktime_trak_t *trak,
                              int64_t offset, int size) {}

void quicktime_set_idx1_keyframe(quicktime_t *file, quicktime_trak_t *trak,
                                 int new_keyframe) {}

/* The chunk code of a stream: the two digits of (track id - 1), then "dc"
 * for video or "wb" for audio. */
void quicktime_avi_stream_tag(quicktime_t *file, quicktime_trak_t *trak,
                              char *tag) {
  int number = trak->tkhd.track_id - 1;
  if (number < 0) number = 0;
  tag[0] = (char)('0' + number / 10 % 10);
  tag[1] = (char)('0' + number % 10);
  tag[2] = trak->mdia.minf.is_video ? 'd' : 'w';
  tag[3] = trak->mdia.minf.is_video ? 'c' : 'b';
  tag[4] = 0;
}
