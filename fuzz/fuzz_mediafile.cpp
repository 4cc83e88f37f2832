// A media file of arbitrary bytes opened through the file layer's probe,
// then read: a frame scaled and converted, samples of the first channels.
// TGA has no signature, so its reader also gets every input directly.
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "fuzz/fuzzfile.h"

static const int64_t kMaxPixels = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!Garbage::garbage) Garbage::garbage = new Garbage;
  if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
  std::string path = fuzz_input_file("mediafile", data, size);
  if (path.empty()) return 0;

  delete FileTGA::read(path.c_str());

  Asset *asset = new Asset(path.c_str());
  File file;
  if (!file.open_file(nullptr, asset, 1, 0)) {
    // A frame is decoded at the picture's own size before it is scaled:
    // one that claims a huge picture is opened (its first picture decoded
    // there) but not read, so that it costs no more than a short file.
    if (asset->video_data && (int64_t)asset->width * asset->height <= kMaxPixels) {
      VFrame frame(nullptr, 8, 6, GX_RGB888, -1);
      for (int64_t n : {(int64_t)0, asset->video_length - 1}) {
        file.set_video_position(n, asset->frame_rate);
        file.read_frame(&frame);
      }
    }
    if (asset->audio_data) {
      std::vector<double> samples(512);
      for (int c = 0; c < std::min(asset->channels, 4); c++) {
        file.set_channel(c);
        file.set_audio_position(0, asset->sample_rate);
        file.read_samples(samples.data(), 512, 48000);
      }
    }
    file.close_file();
  }
  Garbage::delete_object(asset);
  return 0;
}
