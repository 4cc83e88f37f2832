#include "editor/engine/virtualvconsole.h"

#include "base/vframe.h"
#include "editor/devices/vdevicex11.h"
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

// The OpenGL path draws every step on the graphics card. It serves tracks
// without effects whose frames, like the output, have sides that are
// multiples of 4 (the pixel buffers need it); any other picture is
// composited in memory and only shown through OpenGL.
int VirtualVConsole::opengl_possible() {
  EDLSession *session = renderengine->edl->session;
  if (session->output_w % 4 || session->output_h % 4) return 0;
  for (int i = 0; i < exit_nodes.total; i++) {
    VirtualNode *node = exit_nodes.values[i];
    if (node->subnodes.total) return 0;
    if (node->track->track_w % 4 || node->track->track_h % 4) return 0;
  }
  return 1;
}

int VirtualVConsole::process_buffer(int64_t input_position) {
  EDLSession *session = renderengine->edl->session;
  VDeviceX11 *gl = VDeviceX11::opengl_output(renderengine->video);
  use_opengl = gl && opengl_possible();
  VFrame *video_out = vrender->video_out;
  if (use_opengl) {
    // The output stands for the canvas window, or for a single frame its
    // own buffer, where the tracks are drawn.
    gl->clear_output();
    if (video_out) video_out->set_opengl_state(VFrame::SCREEN);
  } else if (video_out) {
    video_out->clear_frame();
  }
  reset_attachments();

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
