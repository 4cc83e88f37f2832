/* Time scale of a new video track for its frame rate. */
#include "movcore/quicktime.h"

int quicktime_get_timescale(double frame_rate) {
  int timescale = 600;
  if (!(frame_rate > 0 && frame_rate < 1000000)) return timescale;
  if (frame_rate - (int)frame_rate != 0)
    timescale = (int)(frame_rate * 1001 + 0.5);
  else if (600 / frame_rate - (int)(600 / frame_rate) != 0)
    timescale = (int)(frame_rate * 100 + 0.5);
  return timescale;
}
