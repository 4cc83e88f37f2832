// The video render thread of a render engine. In playback it makes one
// frame per loop, from a background-rendered file when one covers the
// position, by a direct read of a single edit when the frame needs no
// processing, else through its render graph; it hands the frame to the
// video device and keeps the picture in step with the playback clock. A
// late frame is shown at once; one late frame is tolerated, the next makes
// the thread jump past the clock's frame. An early frame waits until the
// clock reaches the start of the frame before it. For rendering to files
// frames are pulled one at a time through process_buffer.
#ifndef EDITOR_ENGINE_VRENDER_H
#define EDITOR_ENGINE_VRENDER_H

#include <stdint.h>

#include <atomic>

#include "base/timer.h"
#include "editor/engine/commonrender.h"

class Edit;
class OverlayFrame;
class VEdit;
class VFrame;

class VRender : public CommonRender {
 public:
  explicit VRender(RenderEngine *renderengine);
  ~VRender() override;

  void run() override;
  int get_total_tracks() override;
  Module *new_module(Track *track) override;
  VirtualConsole *new_vconsole_object() override;
  int get_datatype() override;
  int64_t tounits(double position, int round) override;
  double fromunits(int64_t position) override;

  // Renders the frame at current_position into video_out.
  int process_buffer(int64_t input_position);
  // The file renderer's entry: VIDEO_OUT is the caller's frame.
  int process_buffer(VFrame *video_out, int64_t input_position,
                     int last_buffer);
  void flash_output();
  // Whether the render graph is needed for the frame at POSITION; gives the
  // edit a direct read uses and whether a background render covers it.
  int get_use_vconsole(Edit *&playable_edit, int64_t position,
                       int &use_brender);
  int get_colormodel(Edit *playable_edit, int use_vconsole, int use_brender);

  // The playback clock in samples and the wait of an early frame; virtual
  // so a clock can stand in.
  virtual int64_t clock_position();
  virtual void delay(int64_t milliseconds);
  // Milliseconds since the last frame-rate report.
  virtual int64_t framerate_milliseconds();
  // The direct read of one edit into video_out.
  virtual int read_direct(VEdit *edit, int use_cache, int use_asynchronous);

  VFrame *video_out;
  OverlayFrame *overlayer;
  // Shared by every video module of the thread: the frame a source is read
  // into before the camera scales it, and the incoming edit of a
  // transition.
  VFrame *input_temp;
  VFrame *transition_temp;
  int first_frame;
  int64_t session_frame;
  int64_t framerate_counter;
  // Frames jumped over to catch up with the clock, over the thread's life;
  // read by other threads.
  std::atomic<int64_t> frames_skipped{0};
  Timer framerate_timer;
};

#endif
