// What the program asks of an open plug-in and what the plug-in asks back:
// processing, reading input, runs over a selection, keyframes, the window
// and OpenGL. Every relay does nothing, or gives its neutral value, while
// the server is closed.
#include <limits.h>
#include <stdio.h>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/devices/vdevicex11.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/module.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualnode.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginaclient.h"
#include "editor/plugins/pluginserver.h"
#include "editor/plugins/menueffects.h"
#include "editor/plugins/pluginvclient.h"

// The client as the audio or video class, or none when it is not one
// (a plug-in whose answers and class disagree is not run).
static PluginAClient *audio_client(PluginServer *server) {
  return server->plugin_open ? dynamic_cast<PluginAClient *>(server->client)
                             : nullptr;
}

static PluginVClient *video_client(PluginServer *server) {
  return server->plugin_open ? dynamic_cast<PluginVClient *>(server->client)
                             : nullptr;
}

// Gives an empty string for a missing title, so the effect names pushed onto frames are never
// null.
static const char *title_of(PluginServer *server) {
  return server->title ? server->title : "";
}

int PluginServer::init_realtime(int realtime_sched, int total_in_buffers,
                                int buffer_size) {
  if (!plugin_open) return 0;
  // Inputs and outputs are equal in number. The video process_buffer takes its frame count from
  // here, so this must run before a call with more than one frame.
  this->total_in_buffers = this->total_out_buffers = total_in_buffers;
  client->plugin_init_realtime(realtime_sched, total_in_buffers, buffer_size);
  return 0;
}

void PluginServer::process_buffer(double **buffer, int64_t current_position,
                                  int64_t fragment_size, int64_t samplerate,
                                  int64_t total_len, int direction) {
  PluginAClient *aclient = audio_client(this);
  if (!aclient) return;
  aclient->sample_rate = samplerate;
  aclient->total_len = total_len;
  aclient->source_position = current_position;
  aclient->direction = direction;
  // startproject counts samples at the project rate and is rescaled to the rate of this request.
  // An effect starting at sample 48000 of a 48000 Hz project, asked for at 96000 Hz, gets 48000 *
  // 96000 / 48000 = 96000. The test on the project rate also avoids a division by zero.
  if (plugin && aclient->project_sample_rate > 0)
    aclient->source_start =
        plugin->startproject * samplerate / aclient->project_sample_rate;
  // A single-channel client gets just the first buffer; the array may then hold one entry.
  if (multichannel)
    aclient->process_buffer(fragment_size, buffer, current_position,
                            samplerate);
  else
    aclient->process_buffer(fragment_size, buffer[0], current_position,
                            samplerate);
}

void PluginServer::process_buffer(VFrame **frame, int64_t current_position,
                                  double frame_rate, int64_t total_len,
                                  int direction) {
  PluginVClient *vclient = video_client(this);
  if (!vclient) return;
  // Until init_realtime gave the channel count, the call has one frame.
  int channels = total_in_buffers > 0 ? total_in_buffers : 1;
  vclient->total_len = total_len;
  vclient->frame_rate = frame_rate;
  vclient->source_position = current_position;
  vclient->input = new VFrame *[channels];
  vclient->output = new VFrame *[channels];
  // Input and output name the same frames, so the effect works in place and overwrites what it was
  // given.
  for (int i = 0; i < channels; i++)
    vclient->input[i] = vclient->output[i] = frame[i];
  vclient->source_start = 0;
  // The same rescaling as for audio, in frames, with the fraction dropped. Frame 10 of a 25 fps
  // project is 10 * 50 / 25 = 20 at 50 fps, and 11.988, stored as 11, at 29.97 fps.
  if (plugin && vclient->project_frame_rate > 0)
    vclient->source_start = (int64_t)(plugin->startproject * frame_rate /
                                      vclient->project_frame_rate);
  vclient->direction = direction;

  if (multichannel)
    vclient->process_buffer(frame, current_position, frame_rate);
  else
    vclient->process_buffer(frame[0], current_position, frame_rate);

  // Later effects ask the frame which effect ran before them.
  for (int i = 0; i < channels; i++) frame[i]->push_prev_effect(title_of(this));

  // The two arrays live only for this call, but the frames belong to the caller. The pointers are
  // cleared so that nothing reads the freed arrays afterwards.
  delete[] vclient->input;
  delete[] vclient->output;
  vclient->input = vclient->output = nullptr;
  vclient->age_temp();
  // The OpenGL request covers one call only, so set_use_opengl must be called again before the
  // next frame that should use it.
  use_opengl = 0;
}

void PluginServer::process_transition(double *input, double *output,
                                      int64_t current_position,
                                      int64_t fragment_size,
                                      int64_t total_len) {
  PluginAClient *aclient = audio_client(this);
  if (!aclient) return;
  aclient->total_len = total_len;
  aclient->source_position = current_position;
  // A transition's positions are counted from zero, not from an effect's place in the project.
  aclient->source_start = 0;
  aclient->process_realtime(fragment_size, input, output);
}

void PluginServer::process_transition(VFrame *input, VFrame *output,
                                      int64_t current_position,
                                      int64_t total_len) {
  PluginVClient *vclient = video_client(this);
  if (!vclient) return;
  vclient->total_len = total_len;
  vclient->source_position = current_position;
  vclient->source_start = 0;
  // A transition has one frame on each side, and here input and output are separate frames, unlike
  // in process_buffer.
  vclient->input = new VFrame *[1];
  vclient->output = new VFrame *[1];
  vclient->input[0] = input;
  vclient->output[0] = output;
  vclient->process_realtime(input, output);
  vclient->age_temp();
  delete[] vclient->input;
  delete[] vclient->output;
  vclient->input = vclient->output = nullptr;
  use_opengl = 0;
}

void PluginServer::set_use_opengl(int value, VideoDevice *vdevice) {
  // Both values are kept for the processing call that follows: the client can ask for the flag
  // through get_use_opengl, and run_opengl uses the device.
  use_opengl = value;
  this->vdevice = vdevice;
}

int PluginServer::get_use_opengl() { return use_opengl; }

void PluginServer::render_stop() {
  if (plugin_open) client->render_stop();
}

int PluginServer::pick_channel(int channel, const char *message,
                               int search_nodes, VirtualNode **node,
                               Module **module) {
  *node = nullptr;
  *module = nullptr;
  // A single-channel instance has its one input at index 0 whatever channel the plug-in names, so
  // a request for channel 3 reads entry 0.
  if (!multichannel) channel = 0;
  // A channel past the instance's inputs is the plug-in's error: refuse it
  // rather than read outside the lists.
  if (search_nodes && nodes->total) {
    // Once there are nodes the modules are not tried, even for a bad channel. With two nodes,
    // channel 2 of a multichannel instance is refused although a third module may exist.
    if (channel >= 0 && channel < nodes->total) *node = nodes->values[channel];
  } else if (modules->total) {
    if (channel >= 0 && channel < modules->total)
      *module = modules->values[channel];
  }
  // On success exactly one of the two pointers is set, so callers need only test the node to know
  // which they have.
  if (*node || *module) return 1;
  printf(message, channel);
  return 0;
}

#define READ_SAMPLES_MESSAGE \
  "PluginServer::read_samples no object available for channel=%d\n"
#define READ_FRAME_MESSAGE \
  "PluginServer::read_frame no object available for channel=%d\n"

static int render_samples(Module *module, double *buffer,
                          int64_t start_position, int64_t len,
                          int64_t sample_rate) {
  AModule *amodule = dynamic_cast<AModule *>(module);
  // The module's render takes an int length, so a longer request is refused rather than cut:
  // 3000000000 samples exceed INT_MAX, 2147483647, and give -1. A module that is not an audio
  // module gives -1 too.
  if (!amodule || len < 0 || len > INT_MAX) return -1;
  return amodule->render(buffer, start_position, (int)len, PLAY_FORWARD,
                         (int)sample_rate, 0);
}

static int render_frame(Module *module, VFrame *buffer, int64_t start_position,
                        double frame_rate, int use_opengl) {
  VModule *vmodule = dynamic_cast<VModule *>(module);
  // A module of another kind than video cannot fill a frame, so the read fails with -1 and the
  // buffer is left as it was.
  if (!vmodule) return -1;
  return vmodule->render(buffer, start_position, PLAY_FORWARD, frame_rate, 0, 0,
                         use_opengl);
}

int PluginServer::read_samples(double *buffer, int channel, int64_t sample_rate,
                               int64_t start_position, int64_t len) {
  VirtualNode *node;
  Module *module;
  // Nodes are searched first here, so a plug-in in the render graph reads the output of what
  // precedes it.
  if (!pick_channel(channel, READ_SAMPLES_MESSAGE, 1, &node, &module))
    return -1;
  if (!node)
    return render_samples(module, buffer, start_position, len, sample_rate);
  // A node that is not an audio node gives -1, the same answer as a channel without input.
  VirtualANode *anode = dynamic_cast<VirtualANode *>(node);
  return anode ? anode->read_data(buffer, start_position, len, sample_rate)
               : -1;
}

// Runs over a selection read their tracks' modules at the project rate.
int PluginServer::read_samples(double *buffer, int channel,
                               int64_t start_position, int64_t total_samples) {
  VirtualNode *node;
  Module *module;
  if (!pick_channel(channel, READ_SAMPLES_MESSAGE, 0, &node, &module))
    return -1;
  // Passing 0 to pick_channel leaves nodes out of the search, even if some are attached.
  return render_samples(module, buffer, start_position, total_samples,
                        get_project_samplerate());
}

int PluginServer::read_frame(VFrame *buffer, int channel,
                             int64_t start_position, double frame_rate,
                             int use_opengl) {
  VirtualNode *node;
  Module *module;
  // This return comes before the push, so the push and pop below always pair up.
  if (!pick_channel(channel, READ_FRAME_MESSAGE, 1, &node, &module)) return -1;
  // The producer of the input can see which effect will consume it.
  buffer->push_next_effect(title_of(this));
  // The failure value stands when the node found is not a video node.
  int result = -1;
  if (!node) {
    result =
        render_frame(module, buffer, start_position, frame_rate, use_opengl);
  } else {
    VirtualVNode *vnode = dynamic_cast<VirtualVNode *>(node);
    if (vnode)
      result = vnode->read_data(buffer, start_position, frame_rate, use_opengl);
  }
  buffer->pop_next_effect();
  return result;
}

int PluginServer::read_frame(VFrame *buffer, int channel,
                             int64_t start_position) {
  VirtualNode *node;
  Module *module;
  if (!pick_channel(channel, READ_FRAME_MESSAGE, 0, &node, &module)) return -1;
  buffer->push_next_effect(title_of(this));
  int result =
      render_frame(module, buffer, start_position, get_project_framerate(), 0);
  // The title is popped whatever the result, so a failed read does not leave this effect's name on
  // the frame.
  buffer->pop_next_effect();
  return result;
}

int PluginServer::get_parameters(int64_t start, int64_t end, int channels) {
  if (!plugin_open) return 0;
  // The client's fields are filled before it is asked, so its dialog can use the selection. A
  // selection from 1000 to 5000 gives a total_len of 4000.
  client->start = start;
  client->end = end;
  client->source_start = start;
  client->total_len = end - start;
  client->total_in_buffers = channels;
  return client->plugin_get_parameters();
}

int PluginServer::start_loop(int64_t start, int64_t end, int64_t buffer_size,
                             int total_buffers) {
  if (plugin_open)
    client->plugin_start_loop(start, end, buffer_size, total_buffers);
  // The client's own result, if any, is not passed on; the answer is 0 whether or not a loop was
  // started.
  return 0;
}

int PluginServer::process_loop(VFrame **buffers, int64_t &write_length) {
  // A closed server answers 1, not 0, so a loop that runs while the result is 0 ends at once.
  // write_length is then left untouched.
  if (!plugin_open) return 1;
  return client->plugin_process_loop(buffers, write_length);
}

int PluginServer::process_loop(double **buffers, int64_t &write_length) {
  // As for video: 1 when closed, with write_length unchanged.
  if (!plugin_open) return 1;
  return client->plugin_process_loop(buffers, write_length);
}

int PluginServer::stop_loop() {
  return plugin_open ? client->plugin_stop_loop() : 0;
}

int PluginServer::set_interactive() {
  return plugin_open ? client->set_interactive() : 0;
}

KeyFrame *PluginServer::get_keyframe() {
  // A closed server gives null even when set_keyframe stored a keyframe, so callers must check the
  // result.
  if (!plugin_open) return nullptr;
  return plugin ? plugin->get_keyframe() : keyframe;
}

KeyFrame *PluginServer::get_prev_keyframe(int64_t position) {
  if (!plugin_open) return nullptr;
  // The direction is the one held by the client, which process_buffer last stored there. A search
  // made while processing therefore follows the playback direction of the current buffer.
  return plugin ? plugin->get_prev_keyframe(position, client->direction)
                : keyframe;
}

KeyFrame *PluginServer::get_next_keyframe(int64_t position) {
  if (!plugin_open) return nullptr;
  // Without an effect the same single keyframe is both the previous and the next one, so the
  // plug-in sees constant parameters.
  return plugin ? plugin->get_next_keyframe(position, client->direction)
                : keyframe;
}

void PluginServer::save_data(KeyFrame *keyframe) {
  // The keyframe is the one passed in, which hides the member of the same name; null is ignored.
  if (plugin_open && keyframe) client->save_data(keyframe);
}

void PluginServer::sync_parameters() {
  if (!mwindow) return;
  // Background-rendered frames no longer show the effect's parameters.
  if (video) mwindow->restart_brender();
  // Runs for audio and video alike, whereas the background renderer above is restarted only for
  // video.
  mwindow->sync_parameters(CHANGE_PARAMS);
  EDL *project = mwindow->edl;
  if (project && project->session && project->session->auto_conf &&
      project->session->auto_conf->plugins)
    mwindow->draw_overlays();
}

// The span of the effect in project units and the cursor in the plug-in's
// units, for the window.
void PluginServer::write_window_positions() {
  // Uses the client without a check, so callers must have tested plugin_open first.
  if (plugin) {
    client->total_len = plugin->length;
    client->source_start = plugin->startproject;
  }
  // The EDL given to open_plugin comes first, then the effect's own. With neither, the span above
  // is still written but the cursor position keeps its old value.
  EDL *project = edl ? edl : plugin ? plugin->edl : nullptr;
  if (!project || !project->local_session) return;
  double cursor = project->local_session->get_selectionstart(1);
  double rate =
      video ? get_project_framerate() : (double)get_project_samplerate();
  // The cursor is in seconds and is turned into frames for video, otherwise samples: 2.5 s at
  // 48000 Hz becomes 120000.
  client->source_position = Units::to_int64(cursor * rate);
}

void PluginServer::show_gui() {
  if (!plugin_open) return;
  // One processor fewer than the preferences give: 8 processors store 7, and 1 stores 0.
  if (preferences) client->project_smp = preferences->processors - 1;
  // The positions and title are set before the window is shown, so it opens with current values.
  write_window_positions();
  client->update_display_title();
  client->show_gui();
}

void PluginServer::update_gui() {
  // Needs an effect as well as an open client, so a server opened without an effect is not
  // refreshed.
  if (!plugin_open || !plugin) return;
  write_window_positions();
  client->update_gui();
}

void PluginServer::raise_window() {
  if (plugin_open) client->raise_window();
}

void PluginServer::update_title() {
  if (plugin_open) client->update_display_title();
}

void PluginServer::set_string(const char *string) {
  if (plugin_open) client->set_string_client(string);
}

void PluginServer::render_gui(void *data) {
  // Delivers data to this server's own client; send_render_gui is the opposite direction, out
  // through the attachment point.
  if (plugin_open) client->plugin_render_gui(data);
}

void PluginServer::render_gui(void *data, int size) {
  if (plugin_open) client->plugin_render_gui(data, size);
}

void PluginServer::send_render_gui(void *data) {
  // Does not depend on plugin_open. Without an attachment point the data is dropped silently.
  if (attachmentpoint) attachmentpoint->render_gui(data);
}

void PluginServer::send_render_gui(void *data, int size) {
  if (attachmentpoint) attachmentpoint->render_gui(data, size);
}

// The window instance is deleted by the main window here, client and all:
// neither may be touched after this returns. A server without an effect
// is the render-effect command's: closing its window cancels the prompt.
void PluginServer::client_side_close() {
  if (plugin && mwindow)
    mwindow->hide_plugin(plugin, 1);
  else if (prompt) {
    // The prompt's window lock is held around set_done and released straight after.
    prompt->lock_window("PluginServer::client_side_close");
    prompt->set_done(1);
    prompt->unlock_window();
  }
}

MainProgressBar *PluginServer::start_progress(const char *string,
                                              int64_t length) {
  // The result may be null, so a plug-in must test it before using the progress bar.
  if (!mwindow || !mwindow->mainprogress) return nullptr;
  return mwindow->mainprogress->start_progress(string, length);
}

void PluginServer::get_camera(float *x, float *y, float *z, int64_t position,
                              int direction) {
  // The whole chain is tested because a server may have no effect, and an effect may have no
  // track. The three output pointers must be valid in either case.
  if (plugin && plugin->track && plugin->track->automation) {
    plugin->track->automation->get_camera(x, y, z, position, direction);
    return;
  }
  // Without an effect on a track: centred, unscaled.
  *x = *y = 0;
  *z = 1;
}

void PluginServer::get_projector(float *x, float *y, float *z, int64_t position,
                                 int direction) {
  // The same rule as for the camera, with the same neutral values of 0, 0 and 1 when there is no
  // automation to ask.
  if (plugin && plugin->track && plugin->track->automation) {
    plugin->track->automation->get_projector(x, y, z, position, direction);
    return;
  }
  *x = *y = 0;
  *z = 1;
}

int PluginServer::get_interpolation_type() {
  // Here the effect's own EDL is preferred to the one given at opening, the reverse of
  // write_window_positions.
  EDL *project = plugin && plugin->edl ? plugin->edl : edl;
  return project && project->session ? project->session->interpolation_type : 0;
}

// The OpenGL work goes through the output driver of the video device the
// render code set, which runs the client's handler on the OpenGL thread;
// without an OpenGL output nothing runs.
void PluginServer::run_opengl(PluginClient *client) {
  // vdevice is the device from the latest set_use_opengl call; it stays set after processing
  // clears the use_opengl flag. The client run is the argument, not the member of the same name.
  if (VDeviceX11 *driver = VDeviceX11::opengl_output(vdevice))
    driver->run_plugin(client);
}
