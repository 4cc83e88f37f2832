/*
 * Recycles frames by passing ownership along: give stores a pointer, take removes and returns the
 * newest match, and clear deletes the rest.
 */
#include "editor/fileio/videoframepool.h"

#include "base/vframe.h"
#include "colormodels/colormodels.h"

VideoFramePool::~VideoFramePool() { clear(); }

VFrame *VideoFramePool::take(int w, int h, int color_model) {
  // With three frames i runs 2, 1, 0: the test decrements before the body indexes.
  for (size_t i = frames.size(); i-- > 0;) {
    VFrame *frame = frames[i];
    if (frame->get_color_model() != color_model) continue;
    if (color_model != GX_COMPRESSED &&
        (frame->get_w() != w || frame->get_h() != h))
      continue;
    frames.erase(frames.begin() + i);
    return frame;
  }
  return nullptr;
}

void VideoFramePool::give(VFrame *frame) {
  if (frame) frames.push_back(frame);
}

void VideoFramePool::clear() {
  for (VFrame *frame : frames) delete frame;
  frames.clear();
}
