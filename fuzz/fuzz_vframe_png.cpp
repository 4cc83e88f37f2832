// Theme archives hand image blobs from outside to the frame decoder: any
// bytes must decode or be refused, leaving an empty frame, never a crash.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<unsigned char> blob(data, data + size);
  VFrame frame(0, 2, 2, GX_RGBA8888, -1);
  if (frame.read_png(blob.data(), blob.size())) {
    if (frame.get_data() || frame.get_w() || frame.get_h()) abort();
    return 0;
  }
  // Touch every decoded byte so a short row would show.
  unsigned sum = 0;
  for (int y = 0; y < frame.get_h(); y++)
    for (int x = 0; x < frame.get_w() * frame.get_bytes_per_pixel(); x++)
      sum += frame.get_rows()[y][x];
  return sum == 0xffffffff;
}
