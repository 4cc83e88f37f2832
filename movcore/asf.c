/* ASF files are recognised by their header GUID but never open as
 * movies. */
#include "movcore/quicktime.h"

#include <stdlib.h>

struct quicktime_asf_s {
  int total_streams;
};

int quicktime_read_asf(quicktime_t *file) {
  if (!file->asf) file->asf = calloc(1, sizeof(quicktime_asf_t));
  return 1;
}

void quicktime_delete_asf(quicktime_asf_t *asf) { free(asf); }
