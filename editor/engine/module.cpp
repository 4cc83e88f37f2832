/*
 * Turns a position on a track into a picture and keeps the effect and transition servers that go
 * with it. create_objects builds a fresh array of attachment points and swaps it in; test_plugins
 * tells whether that has to be done again. For a frame, VModule::render updates the transition
 * server, finds the edit and has import_frame read one edit, or two under a transition, before it
 * draws masks. Files are borrowed from the file cache for the length of one import. Inside a
 * VRender the scratch frames and the scaler are the thread's; elsewhere the module makes its own.
 */
#include "editor/engine/module.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "base/vframe.h"
#include "editor/devices/vdevicex11.h"
#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/compositing/maskengine.h"
#include "editor/compositing/overlayframe.h"
#include "editor/compositing/transfermodes.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/cicache.h"
#include "editor/engine/commonrender.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/maskautos.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/transition.h"
#include "editor/model/vedits.h"
#include "editor/plugins/pluginserver.h"

Module::Module(RenderEngine *renderengine, CommonRender *commonrender,
               PluginArray *plugin_array, Track *track)
    : cache(nullptr),
      edl(nullptr),
      commonrender(commonrender),
      renderengine(renderengine),
      plugin_array(plugin_array),
      track(track),
      data_type(0),
      transition(nullptr),
      transition_server(nullptr),
      attachments(nullptr),
      total_attachments(0),
      new_attachments(nullptr),
      new_total_attachments(0) {}

// With no render engine, get_edl and get_cache fall back on the members edl and cache, which start
// out null and have to be set from outside.
Module::Module(Track *track) : Module(nullptr, nullptr, nullptr, track) {}

// Frees the attachment points and the transition server, which is closed before it is deleted. The
// track, EDL and cache are only borrowed.
Module::~Module() {
  for (int i = 0; i < total_attachments; i++) delete attachments[i];
  delete[] attachments;
  for (int i = 0; i < new_total_attachments; i++) delete new_attachments[i];
  delete[] new_attachments;
  if (transition_server) transition_server->close_plugin();
  delete transition_server;
}

EDL *Module::get_edl() { return renderengine ? renderengine->edl : edl; }

AttachmentPoint *Module::new_attachment(Plugin *plugin) { return nullptr; }

int Module::get_buffer_size() { return 0; }

// Gives null for an empty set, an effect switched off, or a module without a render thread, engine
// or command, so callers need no further checks.
Plugin *Module::active_plugin(int number) {
  if (!commonrender || !renderengine || !renderengine->command) return nullptr;
  Plugin *plugin =
      track->get_current_plugin((double)commonrender->current_position, number,
                                renderengine->command->get_direction(), 0, 1);
  if (plugin && plugin->plugin_type != PLUGIN_TYPE_NONE && plugin->on)
    return plugin;
  return nullptr;
}

// The new array is completed before the old one goes, because the swap compares the two to decide
// what to keep.
int Module::create_objects() {
  create_new_attachments();
  swap_attachments();
  return 0;
}

void Module::create_new_attachments() {
  // Modules of a plug-in array run no effects of their own.
  if (!commonrender || !track) return;
  new_total_attachments = track->plugin_set.total;
  // With no plug-in sets, the swap receives null and 0 and so drops every old attachment point.
  if (!new_total_attachments) {
    new_attachments = nullptr;
    return;
  }
  new_attachments = new AttachmentPoint *[new_total_attachments];
  for (int i = 0; i < new_total_attachments; i++) {
    Plugin *plugin = active_plugin(i);
    // An inactive set keeps a null slot, so an index into the array stays the number of the
    // plug-in set.
    new_attachments[i] = plugin ? new_attachment(plugin) : nullptr;
  }
}

// Compares old and new slot by slot, so an effect that moved to another set number gets a new
// attachment point.
void Module::swap_attachments() {
  // A kept effect keeps its server copies and their state.
  for (int i = 0; i < new_total_attachments && i < total_attachments; i++) {
    if (new_attachments[i] && attachments[i] &&
        new_attachments[i]->identical(attachments[i])) {
      delete new_attachments[i];
      new_attachments[i] = attachments[i];
      // Emptying the old slot keeps the loop below from deleting the point that was just carried
      // over.
      attachments[i] = nullptr;
    }
  }
  for (int i = 0; i < total_attachments; i++) delete attachments[i];
  delete[] attachments;
  attachments = new_attachments;
  total_attachments = new_total_attachments;
  // The array now belongs to attachments; leaving it here too would make the destructor free it
  // twice.
  new_attachments = nullptr;
  new_total_attachments = 0;
}

// Changes nothing itself: it compares the number of sets, then each slot with the effect active at
// the thread's current position. An effect switched on or off shows up as a point without a
// plug-in or the reverse.
int Module::test_plugins() {
  if (!track || total_attachments != track->plugin_set.total) return 1;
  for (int i = 0; i < total_attachments; i++) {
    Plugin *plugin = active_plugin(i);
    AttachmentPoint *point = attachments[i];
    if (plugin && !point) return 1;
    if (!plugin && point) return 1;
    if (plugin && point && point->plugin && !plugin->identical(point->plugin))
      return 1;
  }
  return 0;
}

void Module::update_transition(int64_t position, int direction) {
  transition = track->get_current_transition((double)position, direction, 0, 0);
  // Without a transition the server is kept for the next one.
  if (!transition) return;

  if (transition_server) {
    if (transition_server->title &&
        !strcmp(transition_server->title, transition->title)) {
      // The same kind of transition at another place reuses the open server; just the settings it
      // points to change.
      transition_server->plugin = transition;
      return;
    }
    transition_server->close_plugin();
    delete transition_server;
    transition_server = nullptr;
  }

  // A transition whose plug-in is missing gets no server and is skipped.
  PluginServer *master = nullptr;
  if (renderengine)
    master = renderengine->scan_plugindb(transition->title, data_type);
  if (!master) return;

  // The database entry serves as a template: the module opens and later closes its own copy. A
  // master was found, so renderengine cannot be null from here on.
  transition_server = new PluginServer(*master);
  Preferences *preferences = renderengine->preferences;
  transition_server->open_plugin(0, preferences, get_edl(), transition, -1);
  // Realtime needs both the session's setting and a realtime command; a render with either missing
  // initializes the plug-in with 0.
  int realtime = renderengine->command && renderengine->edl &&
                 renderengine->edl->session->real_time_playback &&
                 renderengine->command->realtime;
  transition_server->init_realtime(realtime, 1, get_buffer_size());
}

void Module::render_init() {
  for (int i = 0; i < total_attachments; i++)
    if (attachments[i]) attachments[i]->render_init();
}

void Module::render_stop() {
  for (int i = 0; i < total_attachments; i++)
    if (attachments[i]) attachments[i]->render_stop();
}

void Module::reset_attachments() {
  for (int i = 0; i < total_attachments; i++)
    if (attachments[i]) attachments[i]->reset_status();
}

// Matches by address, so an equal plug-in from another copy of the EDL is not found.
AttachmentPoint *Module::attachment_of(Plugin *plugin) {
  for (int i = 0; i < total_attachments; i++)
    if (attachments[i] && attachments[i]->plugin == plugin)
      return attachments[i];
  return nullptr;
}

// Null means either a number out of range or a set without an active effect.
AttachmentPoint *Module::get_attachment(int number) {
  if (number < 0 || number >= total_attachments) return nullptr;
  return attachments[number];
}

void Module::dump() {
  printf("  Module title=%s\n", track ? track->title : "");
  printf("   total_attachments=%d\n", total_attachments);
  for (int i = 0; i < total_attachments; i++)
    if (attachments[i]) attachments[i]->dump();
}

VModule::VModule(RenderEngine *renderengine, CommonRender *commonrender,
                 PluginArray *plugin_array, Track *track)
    : Module(renderengine, commonrender, plugin_array, track) {
  init();
}

VModule::VModule(Track *track) : Module(track) { init(); }

// Runs from the constructors' bodies, after the base has stored renderengine, which processors()
// reads.
void VModule::init() {
  data_type = TRACK_VIDEO;
  input_frame = nullptr;
  transition_frame = nullptr;
  overlayer = nullptr;
  masker = new MaskEngine(processors());
}

VModule::~VModule() {
  delete overlayer;
  delete input_frame;
  delete transition_frame;
  delete masker;
}

int VModule::processors() {
  int cpus = renderengine && renderengine->preferences
                 ? renderengine->preferences->processors
                 : 1;
  return cpus > 0 ? cpus : 1;
}

AttachmentPoint *VModule::new_attachment(Plugin *plugin) {
  return new VAttachmentPoint(renderengine, plugin);
}

int VModule::get_buffer_size() { return 1; }

// The result may be null; import_frame then treats the file as one that cannot be opened.
CICache *VModule::get_cache() {
  return renderengine ? renderengine->get_vcache() : cache;
}

// Returns a reference to the pointer, so that when fit_frame replaces the frame its owner, the
// thread or this module, sees the new one.
VFrame *&VModule::shared_input() {
  VRender *vrender = dynamic_cast<VRender *>(commonrender);
  return vrender ? vrender->input_temp : input_frame;
}

VFrame *&VModule::shared_transition() {
  VRender *vrender = dynamic_cast<VRender *>(commonrender);
  return vrender ? vrender->transition_temp : transition_frame;
}

// Remakes FRAME unless it already has the size in the colour model.
static void fit_frame(VFrame *&frame, int w, int h, int color_model) {
  if (frame && frame->get_w() == w && frame->get_h() == h &&
      frame->get_color_model() == color_model)
    return;
  delete frame;
  frame = new VFrame(nullptr, w, h, color_model, -1);
}

int64_t VModule::file_video_length(File *file, double frame_rate) {
  return file->get_video_length((float)frame_rate);
}

int VModule::file_read_frame(File *file, VFrame *frame) {
  return file->read_frame(frame, 0);
}

// Reads the track's picture in memory or, without a transition, possibly through OpenGL, then
// draws the masks that precede the effects. The transition is looked up first because it decides
// whether one or two edits are read.
int VModule::render(VFrame *output, int64_t start_position, int direction,
                    double frame_rate, int use_nudge, int debug_render,
                    int use_opengl) {
  EDL *edl = get_edl();
  // A frame cleared in memory is in memory again, whatever the OpenGL path
  // left in its buffer.
  if (!edl || !track) {
    output->clear_frame();
    output->set_opengl_state(VFrame::RAM);
    return 0;
  }
  double session_rate = edl->session->frame_rate;
  // The nudge counts project frames: 10 of them at a session rate of 30 become 20 at a FRAME_RATE
  // of 60. It is added before the project position is derived, so edit, transition and media shift
  // together.
  if (use_nudge)
    start_position += (int64_t)(track->nudge * frame_rate / session_rate);
  // Rounds to the nearest project frame: frame 3 at 24 fps in a 30 fps session is 3.75, which
  // gives 4.
  int64_t project_position =
      (int64_t)(start_position * session_rate / frame_rate + 0.5);

  update_transition(project_position, direction);
  VEdit *current_edit =
      (VEdit *)track->edits->editof(project_position, direction, 0);
  if (debug_render)
    printf("    VModule::render %d %lld %s\n", use_nudge,
           (long long)start_position, track->title);
  if (!current_edit) {
    output->clear_frame();
    output->set_opengl_state(VFrame::RAM);
    return 0;
  }

  int result = 0;
  if (transition && transition->on && transition_server) {
    // Transitions work in memory: the OpenGL steps after them take the
    // frame from there.
    VFrame *&frame = shared_transition();
    // The incoming edit needs a scratch frame other than shared_input, which import_frame
    // overwrites when it scales.
    fit_frame(frame, track->track_w, track->track_h, edl->session->color_model);
    result = import_frame(frame, current_edit, start_position, frame_rate,
                          direction, 0);
    // The outgoing edit is read at the same track position, past its own end: if it starts at 0 in
    // both source and project and the current edit starts at 100, position 105 takes its file
    // frame 105, or the file's last one.
    VEdit *previous_edit = (VEdit *)current_edit->previous;
    if (previous_edit)
      result |= import_frame(output, previous_edit, start_position, frame_rate,
                             direction, 0);
    else
      output->clear_frame();
    if (renderengine) transition_server->set_use_opengl(0, renderengine->video);
    int64_t transition_position = project_position - current_edit->startproject;
    // Playing in reverse, the position is the end of the frame shown: at 110, with the edit
    // starting at 100, the transition is at frame 9, not 10.
    if (direction == PLAY_REVERSE) transition_position--;
    transition_server->process_transition(frame, output, transition_position,
                                          transition->length);
  } else {
    result = import_frame(output, current_edit, start_position, frame_rate,
                          direction, use_opengl);
  }

  // Masks that act before the effects; the OpenGL path draws every mask
  // after the fade.
  if (use_opengl) return result;
  int64_t mask_position = start_position;
  // Inside a render thread the masks follow the thread's position, which does not include the
  // nudge added above.
  if (renderengine && commonrender)
    mask_position = commonrender->current_position;
  masker->do_mask(output, mask_position, session_rate, session_rate,
                  (MaskAutos *)track->automation->autos[AUTOMATION_MASK],
                  direction, 1);
  return result;
}

// Borrows the edit's file, works out the file frame and the camera's rectangles, then either
// decodes straight into OUTPUT or decodes into a scratch frame and scales that. The local cache
// and edl hide the members of the same names.
int VModule::import_frame(VFrame *output, VEdit *current_edit,
                          int64_t input_position, double frame_rate,
                          int direction, int use_opengl) {
  EDL *edl = get_edl();
  EDLSession *session = edl->session;
  double session_rate = session->frame_rate;
  // The 0.001 makes up for floating-point error: a product of 2.9999999 that stands for 3 would
  // otherwise be cut to 2.
  int64_t project_position =
      (int64_t)(input_position * session_rate / frame_rate + 0.001);
  int64_t source_position = input_position;
  // In reverse, position 10 means the frame that ends there, which is frame 9.
  if (direction == PLAY_REVERSE) {
    project_position--;
    source_position--;
  }
  // Set before the early returns, which clear the picture in memory and leave without touching the
  // state again.
  if (use_opengl) output->set_opengl_state(VFrame::RAM);

  if (!current_edit || !current_edit->asset) {
    output->clear_frame();
    return 0;
  }
  CICache *cache = get_cache();
  File *file = nullptr;
  if (cache) {
    cache->age();
    // A file that was lent must go back: each return after this check has its own check_in, and a
    // new one needs it too.
    file = cache->check_out(current_edit->asset, edl, 1);
  }
  if (!file) {
    output->clear_frame();
    return 1;
  }
  Asset *asset = current_edit->asset;

  int64_t length = file_video_length(file, frame_rate);
  int use_cache = 0;
  TransportCommand *command = renderengine ? renderengine->command : nullptr;
  // A single frame is read without the decode thread and with frame caching on. Background
  // decoding is started only for realtime commands in sessions that have video_asynchronous set.
  if (command && command->single_frame()) {
    use_cache = 1;
    file->stop_video_thread();
  } else if (command && command->realtime && session->video_asynchronous) {
    file->start_video_decode_thread();
  } else {
    file->stop_video_thread();
  }

  // Signed arithmetic and both ends: a position before the file shows its
  // first frame, one past it the last.
  int64_t frame_in_file =
      (int64_t)(current_edit->startsource * frame_rate / session_rate) -
      (int64_t)(current_edit->startproject * frame_rate / session_rate) +
      source_position;
  // At equal rates, an edit that shows source frame 50 at project frame 100 gives 50 - 100 + 110 =
  // 60 for position 110. The upper bound comes first, so a length of 0 gives -1 and then 0; the
  // other order would leave -1.
  if (frame_in_file > length - 1) frame_in_file = length - 1;
  if (frame_in_file < 0) frame_in_file = 0;

  // The read takes just a frame to fill, so position and layer have to be set on the file
  // beforehand.
  file->set_video_position(frame_in_file, (float)frame_rate, 0);
  file->set_layer(current_edit->channel, 0);

  float in_x, in_y, in_w, in_h, out_x, out_y, out_w, out_h;
  ((VTrack *)track)
      ->calculate_input_transfer(asset, project_position, direction, &in_x,
                                 &in_y, &in_w, &in_h, &out_x, &out_y, &out_w,
                                 &out_h);

  // Moves the picture by one line to compensate for field order. This comes before the test for a
  // direct read, since a shifted out_y must send the frame through the scaler.
  switch (ilaceautofixmethod2(session->interlace_mode, asset->interlace_autofix,
                              asset->interlace_mode,
                              asset->interlace_fixmethod)) {
    case GX_ILACEFIX_DO_NOTHING:
      break;
    case GX_ILACEFIX_SHIFT_UPONE:
      out_y -= 1;
      break;
    case GX_ILACEFIX_SHIFT_DOWNONE:
      out_y += 1;
      break;
    default:
      printf(
          "vmodule::importframe WARNING - unknown fix method for interlacing, "
          "no compensation in effect\n");
      break;
  }

  auto near = [](float a, float b) { return a > b - 0.001 && a < b + 0.001; };
  int w = track->track_w, h = track->track_h;
  auto read = [&](VFrame *frame) {
    // Caching is on for this read alone, so the file does not go back to the cache with the
    // setting changed.
    if (use_cache) file->set_cache_frames(1);
    int result = file_read_frame(file, frame);
    if (use_cache) file->set_cache_frames(0);
    return result;
  };

  // The direct read needs input, output, track and file to be the same size with no offset: a
  // 1920x1080 file on a 1920x1080 track with the camera at rest. A 720x480 file on that track has
  // to be scaled.
  if (near(in_x, 0) && near(in_y, 0) && near(in_w, w) && near(in_h, h) &&
      near(out_x, 0) && near(out_y, 0) && near(out_w, w) && near(out_h, h) &&
      near(in_w, asset->width) && near(in_h, asset->height)) {
    int result = read(output);
    output->set_opengl_state(VFrame::RAM);
    cache->check_in(asset);
    return result;
  }

  VFrame *&frame = shared_input();
  fit_frame(frame, asset->width, asset->height, session->color_model);
  // The read sees the output's effect stacks, and the stacks as the read leaves them return to the
  // output after scaling.
  frame->copy_stacks(output);
  read(frame);
  frame->set_opengl_state(VFrame::RAM);

  // Without an OpenGL output the pointer is null and the frame is scaled in memory below, even
  // when OpenGL was asked for.
  if (VDeviceX11 *gl = use_opengl && renderengine
                           ? VDeviceX11::opengl_output(renderengine->video)
                           : nullptr) {
    gl->do_camera(output, frame, in_x, in_y, in_x + in_w, in_y + in_h, out_x,
                  out_y, out_x + out_w, out_y + out_h);
    output->copy_stacks(frame);
    cache->check_in(asset);
    return 1;
  }

  VRender *vrender = dynamic_cast<VRender *>(commonrender);
  OverlayFrame *scaler = vrender ? vrender->overlayer : nullptr;
  if (!scaler) {
    // Made on first use, so a module that never scales, or uses the thread's overlayer, has none
    // of its own.
    if (!overlayer) overlayer = new OverlayFrame(processors());
    scaler = overlayer;
  }
  // The output rectangle may cover just part of the frame; the rest would otherwise keep the
  // previous picture.
  output->clear_frame();
  // Only an interpolated YUV picture is blended with TRANSFER_NORMAL; RGB, and YUV with
  // nearest-neighbour scaling, replace the pixels.
  int mode = session->interpolation_type != INTERPOLATE_NEAREST &&
                     cmodel_is_yuv(output->get_color_model())
                 ? TRANSFER_NORMAL
                 : TRANSFER_REPLACE;
  scaler->overlay(output, frame, in_x, in_y, in_x + in_w, in_y + in_h, out_x,
                  out_y, out_x + out_w, out_y + out_h, 1.0, mode,
                  session->interpolation_type);
  output->copy_stacks(frame);
  cache->check_in(asset);
  return 1;
}
