#include "editor/engine/virtualvconsole.h"

#include "base/vframe.h"
#include "editor/engine/module.h"
#include "editor/engine/playabletracks.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/virtualnode.h"
#include "editor/engine/vrender.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"

VirtualVConsole::VirtualVConsole(RenderEngine *renderengine, VRender *vrender)
    : VirtualConsole(renderengine, vrender, TRACK_VIDEO),
      track_frame(nullptr),
      vrender(vrender),
      use_opengl(0) {}

VirtualVConsole::~VirtualVConsole() { delete track_frame; }

void VirtualVConsole::get_playable_tracks() {
  if (!playable_tracks)
    playable_tracks = new PlayableTracks(
        renderengine, commonrender->current_position, TRACK_VIDEO, 1);
}

VirtualNode *VirtualVConsole::new_entry_node(Track *track, Module *module,
                                             int track_number) {
  return new VirtualVNode(renderengine, this, module, nullptr, track, nullptr);
}

int VirtualVConsole::process_buffer(int64_t input_position) {
  // Frames are composited in memory: no OpenGL output driver is built.
  use_opengl = 0;
  VFrame *video_out = vrender->video_out;
  if (video_out) video_out->clear_frame();
  reset_attachments();

  EDLSession *session = renderengine->edl->session;
  int result = 0;
  for (current_exit_node = exit_nodes.total - 1; current_exit_node >= 0;
       current_exit_node--) {
    VirtualVNode *node = (VirtualVNode *)exit_nodes.values[current_exit_node];
    Track *track = node->track;
    if (!track_frame || track_frame->get_w() != track->track_w ||
        track_frame->get_h() != track->track_h ||
        track_frame->get_color_model() != session->color_model) {
      delete track_frame;
      track_frame = new VFrame(nullptr, track->track_w, track->track_h,
                               session->color_model, -1);
    }
    track_frame->clear_stacks();
    result |= node->render(track_frame, input_position + track->nudge,
                           session->frame_rate, use_opengl);
  }
  return result;
}
