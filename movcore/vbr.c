/* Variable-bit-rate sample buffer of an audio track: packets read from the
 * file and the samples decoded from them. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

void quicktime_clear_vbr(quicktime_vbr_t *vbr) {
  int i;
  if (vbr->output_buffer) {
    for (i = 0; i < vbr->channels; i++) free(vbr->output_buffer[i]);
    free(vbr->output_buffer);
  }
  free(vbr->input_buffer);
  memset(vbr, 0, sizeof(*vbr));
}
