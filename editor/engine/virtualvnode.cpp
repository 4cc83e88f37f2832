/*
 * Renders one video track by pulling a frame through its chain of nodes. A module node has its
 * last child fill the working frame, or reads the media itself when it has no children, then
 * applies fade and mask in place and lets the projector composite the result into the thread's
 * output unless the track is muted. A plug-in node has its attachment point process the frame,
 * with read_data supplying the input. Each drawing step has an OpenGL and an in-memory form,
 * chosen by the use_opengl flag passed down the calls.
 */
#include "base/vframe.h"
#include "editor/compositing/fadeengine.h"
#include "editor/compositing/maskengine.h"
#include "editor/compositing/overlayframe.h"
#include "editor/compositing/transfermodes.h"
#include "editor/devices/vdevicex11.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualnode.h"
#include "editor/engine/virtualvconsole.h"
#include "editor/engine/vrender.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/maskautos.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"

// Yields at least 1, also without a render engine or preferences, since nodes may be constructed
// with a null engine.
static int processors_of(RenderEngine *renderengine) {
  int cpus = renderengine && renderengine->preferences
                 ? renderengine->preferences->processors
                 : 1;
  return cpus > 0 ? cpus : 1;
}

// Plug-in nodes get engines too, although only module nodes fade and mask. The node owns both and
// deletes them.
VirtualVNode::VirtualVNode(RenderEngine *renderengine, VirtualConsole *vconsole,
                           Module *module, Plugin *plugin, Track *track,
                           VirtualNode *parent)
    : VirtualNode(renderengine, vconsole, module, plugin, track, parent) {
  fader = new FadeEngine(processors_of(renderengine));
  masker = new MaskEngine(processors_of(renderengine));
}

// A node outside any graph has no engines; its read_data just clears the frame.
VirtualVNode::VirtualVNode() : fader(nullptr), masker(nullptr) {}

// The base is constructed first, so renderengine is already the copied pointer when the engines
// are made. Sharing the source's engines instead would have both destructors delete them.
VirtualVNode::VirtualVNode(const VirtualVNode &that)
    : VirtualNode(that),
      fader(that.fader ? new FadeEngine(processors_of(renderengine)) : nullptr),
      masker(that.masker ? new MaskEngine(processors_of(renderengine))
                         : nullptr) {}

VirtualVNode::~VirtualVNode() {
  delete fader;
  delete masker;
}

// The new node takes the shared track as its own and this node as parent, which keeps it out of
// the exit nodes. A plug-in node made below keeps this node's track.
VirtualNode *VirtualVNode::create_module(Plugin *plugin, Module *module,
                                         Track *track) {
  return new VirtualVNode(renderengine, vconsole, module, nullptr, track, this);
}

VirtualNode *VirtualVNode::create_plugin(Plugin *plugin) {
  return new VirtualVNode(renderengine, vconsole, nullptr, plugin, track, this);
}

VirtualVConsole *VirtualVNode::get_vconsole() {
  return (VirtualVConsole *)vconsole;
}

// For a module node the frame passed in is the working frame, not the final picture; that one is
// taken from the render thread.
int VirtualVNode::render(VFrame *video_out, int64_t start_position,
                         double frame_rate, int use_opengl) {
  if (module)
    render_as_module(get_vconsole()->vrender->video_out, video_out,
                     start_position, frame_rate, use_opengl);
  else if (plugin)
    render_as_plugin(video_out, start_position, frame_rate, use_opengl);
  return 0;
}

void VirtualVNode::render_as_plugin(VFrame *output_temp, int64_t start_position,
                                    double frame_rate, int use_opengl) {
  // An effect without a plug-in to run passes its input on, so a missing
  // or broken plug-in never blanks the track.
  if (!attachment || !plugin || !plugin->on ||
      !attachment->server_open(channel_index)) {
    read_data(output_temp, start_position, frame_rate, use_opengl);
    return;
  }
  ((VAttachmentPoint *)attachment)
      ->render(output_temp, channel_index, start_position, frame_rate, 0,
               use_opengl);
}

// Input is sought in order: the previous child of the same parent, the parent, then the node's own
// module. With effects A, B and C the module node renders C, whose input request renders B, which
// in turn renders A; A has no predecessor and gets the media through the parent.
int VirtualVNode::read_data(VFrame *output_temp, int64_t start_position,
                            double frame_rate, int use_opengl) {
  // Outside a graph there is nothing to read.
  if (!renderengine || !vconsole) {
    output_temp->clear_frame();
    return 0;
  }
  int direction = renderengine->command->get_direction();
  Edit *parent_edit = nullptr;
  if (parent && parent->track) {
    double session_rate = renderengine->edl->session->frame_rate;
    // Rounds to the nearest project frame: position 3 at 25 frames per second in a 30 frame
    // project is 3.6, which becomes 4 here, while the plain casts elsewhere give 3.
    int64_t project_position =
        (int64_t)(start_position * session_rate / frame_rate + 0.5);
    parent_edit = parent->track->edits->editof(project_position, direction, 0);
  }
  VirtualVNode *previous =
      parent ? (VirtualVNode *)parent->get_previous_plugin(this) : nullptr;
  if (previous)
    return previous->render(output_temp, start_position, frame_rate,
                            use_opengl);
  // A plug-in node has no media of its own, so it asks the parent even over a gap. A nested module
  // node takes the parent's media only where the parent's track has an edit, and otherwise falls
  // through to its own module.
  if (parent && (parent_edit || !module))
    return ((VirtualVNode *)parent)
        ->read_data(output_temp, start_position, frame_rate, use_opengl);
  if (module)
    return ((VModule *)module)
        ->render(output_temp, start_position, direction, frame_rate, 0, 0,
                 use_opengl);
  return 0;
}

int VirtualVNode::render_as_module(VFrame *video_out, VFrame *output_temp,
                                   int64_t start_position, double frame_rate,
                                   int use_opengl) {
  int direction = renderengine->command->get_direction();
  double session_rate = renderengine->edl->session->frame_rate;
  int64_t project_position =
      (int64_t)(start_position * session_rate / frame_rate);
  // In reverse a position stands for the frame before it, so 10 means frame 9. Only the mask needs
  // the shift made here, because its keyframe search runs forward whatever the direction; fade,
  // mute and projector are given the direction instead.
  if (direction == PLAY_REVERSE) project_position--;

  output_temp->push_next_effect("VirtualVNode::render_as_module");
  if (subnodes.total)
    ((VirtualVNode *)subnodes.values[subnodes.total - 1])
        ->render(output_temp, start_position, frame_rate, use_opengl);
  else
    read_data(output_temp, start_position, frame_rate, use_opengl);
  output_temp->pop_next_effect();

  Automation *automation = track->automation;
  render_fade(output_temp, start_position, frame_rate,
              (FloatAutos *)automation->autos[AUTOMATION_FADE], direction,
              use_opengl);
  render_mask(output_temp, project_position, frame_rate, use_opengl);

  // One frame is asked about, so the length cannot usefully shrink. The nudge flag is 0 because
  // the console has already added the track's nudge to the position. Mute is looked up after the
  // effects have run, so a muted track is still processed but not composited.
  int mute_constant = 0;
  int fragment_len = 1;
  get_mute_fragment(start_position, mute_constant, fragment_len,
                    automation->autos[AUTOMATION_MUTE], direction, 0);
  if (!mute_constant)
    render_projector(output_temp, video_out, start_position, frame_rate,
                     use_opengl);
  output_temp->push_prev_effect("VirtualVNode::render_as_module");
  return 0;
}

// The fade is a percentage: 50 gives an intensity of 0.5, and anything below 0 counts as 0. Values
// above 100, or within about a tenth of a percent of 100, leave the frame untouched and save the
// pass.
void VirtualVNode::render_fade(VFrame *output, int64_t start_position,
                               double frame_rate, FloatAutos *autos,
                               int direction, int use_opengl) {
  double session_rate = renderengine->edl->session->frame_rate;
  FloatAuto *previous = nullptr, *next = nullptr;
  float value =
      autos->get_value((int64_t)(start_position * session_rate / frame_rate),
                       direction, previous, next);
  float intensity;
  if (value < 0)
    intensity = 0;
  else if (value > 100)
    return;
  else
    intensity = value / 100;
  if (intensity > 1 - 0.001 && intensity < 1 + 0.001) return;
  // The OpenGL driver is asked for again: the OpenGL loop may have ended
  // since the frame began (at quit), and then the step has nothing to do.
  if (use_opengl) {
    if (VDeviceX11 *gl = VDeviceX11::opengl_output(renderengine->video))
      gl->do_fade(output, intensity);
  } else {
    fader->do_fade(output, output, intensity);
  }
}

void VirtualVNode::render_mask(VFrame *output_temp, int64_t start_position,
                               double frame_rate, int use_opengl) {
  MaskAutos *keyframes = (MaskAutos *)track->automation->autos[AUTOMATION_MASK];
  MaskAuto *default_auto = (MaskAuto *)keyframes->default_keyframe;
  Auto *hint = nullptr;
  MaskAuto *keyframe = (MaskAuto *)keyframes->get_prev_auto(
      start_position, PLAY_FORWARD, hint, 1);
  if (!keyframe) return;
  // Masks with a single point are not counted, and more than two points are needed in total. A
  // triangle passes with 3, a lone two-point line does not. This return comes before the test of
  // the mask's value, so a track without a usable mask keeps its picture even in multiply mode.
  int total_points = 0;
  for (int i = 0; i < keyframe->masks.total; i++) {
    int points = keyframe->masks.values[i]->points.total;
    if (points > 1) total_points += points;
  }
  if (total_points <= 2) return;
  if (use_opengl) {
    // Without effects on this path, masks before and after them are one;
    // the module left both to this step.
    if (VDeviceX11 *gl = VDeviceX11::opengl_output(renderengine->video))
      gl->do_mask(output_temp, start_position, keyframes, keyframe,
                  default_auto);
    return;
  }
  // At value 0 multiply mode leaves nothing of the picture, while the other modes leave it whole.
  // The mode is read from the default keyframe, the value from the current one.
  if (keyframe->value == 0) {
    if (default_auto && default_auto->mode == MASK_MODE_MULTIPLY)
      output_temp->clear_frame();
    return;
  }
  masker->do_mask(output_temp, start_position, frame_rate,
                  renderengine->edl->session->frame_rate, keyframes,
                  renderengine->command->get_direction(), 0);
}

void VirtualVNode::render_projector(VFrame *input, VFrame *output,
                                    int64_t start_position, double frame_rate,
                                    int use_opengl) {
  if (!output) return;
  double session_rate = renderengine->edl->session->frame_rate;
  int64_t project_position =
      (int64_t)(start_position * session_rate / frame_rate);
  int direction = renderengine->command->get_direction();
  float in_x, in_y, in_w, in_h, out_x, out_y, out_w, out_h;
  ((VTrack *)track)
      ->calculate_output_transfer(project_position, direction, &in_x, &in_y,
                                  &in_w, &in_h, &out_x, &out_y, &out_w, &out_h);
  // Written as a negated conjunction so that a NaN coordinate, which fails every comparison, is
  // turned away along with empty or inverted rectangles.
  if (!(in_x + in_w > in_x && in_y + in_h > in_y && out_x + out_w > out_x &&
        out_y + out_h > out_y))
    return;

  Auto *hint = nullptr;
  IntAuto *mode_keyframe =
      (IntAuto *)track->automation->autos[AUTOMATION_MODE]->get_prev_auto(
          project_position, direction, hint, 1);
  // The console counts its exit nodes down, so with three entry nodes index 2 is drawn first. Only
  // normal mode is changed to replace; a first track with another mode keeps it and blends with
  // the cleared output.
  int mode = mode_keyframe ? mode_keyframe->value : TRANSFER_NORMAL;
  // The first track composited replaces the cleared output.
  if (mode == TRANSFER_NORMAL &&
      vconsole->current_exit_node == vconsole->total_entry_nodes - 1)
    mode = TRANSFER_REPLACE;

  if (use_opengl) {
    if (VDeviceX11 *gl = VDeviceX11::opengl_output(renderengine->video))
      gl->overlay(output, input, in_x, in_y, in_x + in_w, in_y + in_h, out_x,
                  out_y, out_x + out_w, out_y + out_h, 1.0, mode,
                  renderengine->edl);
    return;
  }
  get_vconsole()->vrender->overlayer->overlay(
      output, input, in_x, in_y, in_x + in_w, in_y + in_h, out_x, out_y,
      out_x + out_w, out_y + out_h, 1.0, mode,
      renderengine->edl->session->interpolation_type);
}
