// Frames kept from one recording take's write buffers for the next: a new
// ring of the same picture size and colour model (or of compressed frames,
// which keep the room their data grew to) takes them instead of new
// memory, which the kernel would first have to give pages to while the
// capture runs. Used from one thread at a time; the pool deletes what it
// holds.
#ifndef EDITOR_FILEIO_VIDEOFRAMEPOOL_H
#define EDITOR_FILEIO_VIDEOFRAMEPOOL_H

#include <vector>

class VFrame;

class VideoFramePool {
 public:
  VideoFramePool() = default;
  ~VideoFramePool();
  VideoFramePool(const VideoFramePool &) = delete;
  VideoFramePool &operator=(const VideoFramePool &) = delete;

  // A kept frame of W x H in COLOR_MODEL (any size for compressed
  // frames), or null; the caller owns it.
  VFrame *take(int w, int h, int color_model);
  // Keeps FRAME for a later take.
  void give(VFrame *frame);
  // Deletes the kept frames.
  void clear();
  int size() const { return (int)frames.size(); }

 private:
  std::vector<VFrame *> frames;
};

#endif
