// Theme archives from theme plug-ins: any bytes must parse, and every entry
// found must decode or give an empty frame, never read outside the archive.
#include <stdint.h>

#include <vector>

#include "base/vframe.h"
#include "toolkit/gxtheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<unsigned char> archive(data, data + size);
  GX_Theme theme;
  theme.set_data(archive.data(), archive.size());
  for (int i = 0; i < theme.image_names.total && i < 16; i++)
    theme.new_image(theme.image_names.values[i]);
  return 0;
}
