// Arbitrary bytes as a stored Motion JPEG frame: the second-field searches,
// decoding in one- and two-field engines into planes and through the
// conversion, marker insertion on a copy, and the same bytes as a DV frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colormodels/colormodels.h"
#include "movcore/dv.h"
#include "movcore/mjpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<uint8_t> frame(data, data + size);
  int n = int(size), dominance = 0, w = 0, h = 0;
  mjpeg_get_field2(frame.data(), n);
  mjpeg_get_quicktime_field2(frame.data(), n);
  int avi_field2 = mjpeg_get_avi_field2(frame.data(), n, &dominance);
  mjpeg_video_size(frame.data(), n, &w, &h);

  const int kW = 48, kH = 32;
  std::vector<uint8_t> y(kW * kH), u(kW * kH), v(kW * kH), rgb(kW * kH * 3);
  std::vector<uint8_t *> rows(kH);
  for (int i = 0; i < kH; i++) rows[i] = rgb.data() + i * kW * 3;
  // The first frame of an engine is decoded on the calling thread alone;
  // the second, with two processors, hands a two-field frame's first field
  // to a worker thread.
  for (int fields = 1; fields <= 2; fields++) {
    mjpeg_t *m = mjpeg_new(kW, kH, fields);
    mjpeg_decompress(m, frame.data(), n, avi_field2, nullptr, y.data(), u.data(), v.data(),
                     fields == 2 ? GX_YUV422P : GX_YUV420P, 1);
    mjpeg_decompress(m, frame.data(), n, avi_field2, rows.data(), nullptr, nullptr, nullptr,
                     GX_RGB888, 2);
    mjpeg_delete(m);
  }

  for (int kind = 0; kind < 2 && n > 0; kind++) {
    int copy_size = n, allocated = n, field2 = 0;
    auto *copy = static_cast<unsigned char *>(malloc(n));
    memcpy(copy, frame.data(), n);
    if (kind)
      mjpeg_insert_quicktime_markers(&copy, &copy_size, &allocated, 2, &field2);
    else
      mjpeg_insert_avi_markers(&copy, &copy_size, &allocated, 2, &field2);
    free(copy);
  }

  // The DV buffers are a megabyte: made once, the frame cleared for each
  // input, rather than allocated, zeroed and released every time.
  static std::vector<uint8_t> dv_frame(DV_PAL_SIZE), picture(720 * 576 * 2);
  static std::vector<uint8_t *> dv_rows;
  static std::vector<int16_t> audio(2048 * 4);
  if (dv_rows.empty())
    for (int i = 0; i < 576; i++) dv_rows.push_back(picture.data() + i * 1440);
  size_t copied = size < dv_frame.size() ? size : dv_frame.size();
  if (size) memcpy(dv_frame.data(), data, copied);
  memset(dv_frame.data() + copied, 0, dv_frame.size() - copied);
  int dv_size = size <= DV_NTSC_SIZE ? DV_NTSC_SIZE : DV_PAL_SIZE;
  dv_t *dv = dv_new();
  dv_read_video(dv, dv_rows.data(), dv_frame.data(), dv_size, GX_YUV422);
  dv_read_audio(dv, audio.data(), dv_frame.data(), dv_size, 2, 16);
  dv_delete(dv);
  return 0;
}
