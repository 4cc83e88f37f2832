// A capture driver for machines without capture hardware: a clock-paced
// source of numbered frames (frame n is due n / (rate * speed) seconds
// after the device opened, and shows n in 16 stripes, bit k of n white
// in stripe k), or of given compressed frames in turn, with injected
// slowness, stuck reads (which an interrupt ends, or not) and failures. The record controller is
// handed a device that makes this driver for any driver number.
#ifndef VZ_TESTS_EDITOR_RECORD_STANDIN_VIDEO_H
#define VZ_TESTS_EDITOR_RECORD_STANDIN_VIDEO_H

#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/vdevicebase.h"
#include "editor/devices/videodevice.h"
#include "editor/record/record.h"

namespace recordtest {

struct VideoStandInSettings {
  double rate = 30;
  // Times real time, as the audio stand-in.
  double speed = 4;
  // Each read takes this much longer than the source's pace.
  int slow_ms = 0;
  // Reads after this many frames block until interrupted; -1 never.
  int stuck_after = -1;
  // A stuck read the interrupt does not end either, as a driver hung in
  // the kernel: only cancelling its thread does.
  bool deaf = false;
  // Reads that have begun to wait stuck, shared by the copies of these
  // settings: a test stops a take once its source is really stuck.
  std::shared_ptr<std::atomic<int>> stuck_reads = std::make_shared<std::atomic<int>>(0);
  // Reads from this frame on fail; -1 never.
  int fail_from = -1;
  // Compressed frames handed over in turn instead of numbered pictures.
  std::vector<std::string> compressed;
  // Called as the device opens, on the opening thread.
  std::function<void()> on_open;
};

const int kStripes = 16;

// Frame N as the stand-in paints it: RGB888 rows.
inline void paint_number(VFrame *frame, int64_t n) {
  int w = frame->get_w(), h = frame->get_h();
  unsigned char **rows = frame->get_rows();
  if (h < 1) return;
  for (int x = 0; x < w; x++) {
    int stripe = x * kStripes / w;
    memset(rows[0] + x * 3, (n >> stripe) & 1 ? 255 : 0, 3);
  }
  for (int y = 1; y < h; y++) memcpy(rows[y], rows[0], (size_t)w * 3);
}

// The number an RGB24 picture of W x H shows.
inline int64_t read_number(const uint8_t *rgb, int w, int h) {
  int64_t n = 0;
  for (int k = 0; k < kStripes; k++) {
    int x = (2 * k + 1) * w / (2 * kStripes);
    if (rgb[((int64_t)h / 2 * w + x) * 3 + 1] > 127) n |= (int64_t)1 << k;
  }
  return n;
}

class VideoStandIn : public VDeviceBase {
 public:
  VideoStandIn(VideoDevice *device, const VideoStandInSettings &settings)
      : VDeviceBase(device), settings(settings) {}

  int open_input() override {
    if (settings.on_open) settings.on_open();
    start = std::chrono::steady_clock::now();
    return 0;
  }
  int close_all() override { return 0; }
  int get_best_colormodel(Asset *) override {
    return settings.compressed.empty() ? GX_RGB888 : GX_COMPRESSED;
  }
  int interrupt_crash() override {
    std::lock_guard<std::mutex> guard(lock);
    interrupted = true;
    wake.notify_all();
    return 0;
  }

  int read_buffer(VFrame *frame) override {
    int64_t n = delivered;
    auto due =
        start + std::chrono::microseconds((int64_t)(n * 1e6 / (settings.rate * settings.speed)) +
                                          (int64_t)settings.slow_ms * 1000 * (n + 1));
    std::unique_lock<std::mutex> guard(lock);
    bool stuck = settings.stuck_after >= 0 && n >= settings.stuck_after;
    bool hung = stuck && settings.deaf;
    bool counted = false;
    while ((hung || !interrupted) && (stuck || std::chrono::steady_clock::now() < due)) {
      if (stuck) {
        // Counted under the lock the interrupt takes: once a test sees
        // the count, an interrupt finds this read waiting.
        if (!counted) ++*settings.stuck_reads, counted = true;
        wake.wait(guard);
      } else {
        wake.wait_until(guard, due);
      }
    }
    if (interrupted) {
      interrupted = false;
      return 1;
    }
    guard.unlock();
    delivered++;
    if (settings.fail_from >= 0 && n >= settings.fail_from) return 1;
    if (settings.compressed.empty()) {
      paint_number(frame, n);
    } else {
      const std::string &data = settings.compressed[n % settings.compressed.size()];
      if (frame->allocate_compressed_data((long)data.size())) return 1;
      memcpy(frame->get_data(), data.data(), data.size());
      frame->set_compressed_size((long)data.size());
    }
    return 0;
  }

  VideoStandInSettings settings;
  std::chrono::steady_clock::time_point start;
  std::atomic<int64_t> delivered{0};
  std::mutex lock;
  std::condition_variable wake;
  bool interrupted = false;
};

class VideoStandInDevice : public VideoDevice {
 public:
  explicit VideoStandInDevice(const VideoStandInSettings &settings) : settings(settings) {}

 protected:
  VDeviceBase *new_device_base(int) override { return new VideoStandIn(this, settings); }

 private:
  VideoStandInSettings settings;
};

// Gives RECORD's captures the stand-in.
inline void use_video_standin(Record &record, const VideoStandInSettings &settings) {
  record.new_video_device = [settings](Record *) -> VideoDevice * {
    return new VideoStandInDevice(settings);
  };
}

}  // namespace recordtest

#endif
