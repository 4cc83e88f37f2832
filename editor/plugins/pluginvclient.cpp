/*
 * Supplies video plug-ins with default processing, frame access and conversion between project and
 * plug-in frame positions. A realtime call enters process_buffer, which fills the frames through
 * the server and passes them on to process_realtime as both input and output; a run over a
 * selection enters plugin_process_loop, which advances one frame a step. Position conversion rests
 * on two rates: project_frame_rate comes from the session, and frame_rate is set back to it when a
 * loop starts or parameters are fetched. Reading, OpenGL work and messages to the window are
 * forwarded to the server.
 */
#include "editor/plugins/pluginvclient.h"

#include <string.h>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/plugins/pluginserver.h"

// Null when the server, its EDL or the session is absent, so callers test one pointer.
static EDLSession *server_session(PluginServer *server) {
  return server && server->edl ? server->edl->session : nullptr;
}

// Without a session the project rate starts at 1.0, which keeps it usable as a divisor. frame_rate
// copies project_frame_rate, so the class must go on declaring project_frame_rate first.
PluginVClient::PluginVClient(PluginServer *server)
    : PluginClient(server),
      input(nullptr),
      output(nullptr),
      project_frame_rate(
          server_session(server) ? server_session(server)->frame_rate : 1.0),
      frame_rate(project_frame_rate),
      project_color_model(0),
      aspect_w(1),
      aspect_h(1),
      temp(nullptr) {}

PluginVClient::~PluginVClient() { delete temp; }

int PluginVClient::is_video() { return 1; }

double PluginVClient::get_framerate() { return frame_rate; }

// Without a session the earlier values stay. frame_rate is not touched here; it follows at the
// next plugin_start_loop or plugin_get_parameters.
int PluginVClient::init_realtime_parameters() {
  EDLSession *session = server_session(server);
  if (session) {
    project_frame_rate = session->frame_rate;
    project_color_model = session->color_model;
    aspect_w = session->aspect_w;
    aspect_h = session->aspect_h;
  }
  return 0;
}

void PluginVClient::plugin_render_gui(void *data) { render_gui(data); }

// A multichannel plug-in gets the whole array, others the first frame alone. The length is one
// frame whatever process_loop returns.
int PluginVClient::plugin_process_loop(VFrame **buffers,
                                       int64_t &write_length) {
  int result =
      server->multichannel ? process_loop(buffers) : process_loop(buffers[0]);
  write_length = 1;
  return result;
}

static int64_t convert_rate(int64_t position, double to, double from) {
  // Negative positions pass through unchanged, and so does any position when the source rate could
  // not be divided by. Otherwise position 100 at 25 frames per second becomes 100 * 30 / 25 = 120
  // at 30.
  if (position < 0 || from <= 0) return position;
  return Units::round((double)position * to / from);
}

int64_t PluginVClient::local_to_edl(int64_t position) {
  return convert_rate(position, project_frame_rate, frame_rate);
}

int64_t PluginVClient::edl_to_local(int64_t position) {
  return convert_rate(position, frame_rate, project_frame_rate);
}

int PluginVClient::plugin_start_loop(int64_t start, int64_t end,
                                     int64_t buffer_size, int total_buffers) {
  // Reset before the base class runs, so that anything it calls already converts positions at the
  // project rate.
  frame_rate = project_frame_rate;
  return PluginClient::plugin_start_loop(start, end, buffer_size,
                                         total_buffers);
}

int PluginVClient::plugin_get_parameters() {
  frame_rate = project_frame_rate;
  return PluginClient::plugin_get_parameters();
}

int PluginVClient::process_realtime(VFrame **input, VFrame **output) {
  return 0;
}

int PluginVClient::process_realtime(VFrame *input, VFrame *output) { return 0; }

int PluginVClient::process_buffer(VFrame **frame, int64_t start_position,
                                  double frame_rate) {
  // All inputs are read before processing begins, since a multichannel effect may combine them.
  // The frame_rate used here is the parameter, which hides the member.
  for (int i = 0; i < total_in_buffers; i++)
    read_frame(frame[i], i, start_position, frame_rate, 0);
  if (server->multichannel) process_realtime(frame, frame);
  return 0;
}

int PluginVClient::process_buffer(VFrame *frame, int64_t start_position,
                                  double frame_rate) {
  read_frame(frame, 0, start_position, frame_rate, 0);
  process_realtime(frame, frame);
  return 0;
}

void PluginVClient::render_gui(void *data) {}

// The defaults report the run as finished, so a plug-in that overrides neither form stops at its
// first step.
int PluginVClient::process_loop(VFrame **buffers) { return 1; }

int PluginVClient::process_loop(VFrame *buffer) { return 1; }

int PluginVClient::handle_opengl() { return 0; }

// The frames of the current call: as many as the instance has channels.
static VFrame *frame_of(VFrame **frames, int channel, int channels) {
  // A channel count of zero or less is taken as one, which leaves channel 0 reachable. Missing
  // frames or a channel out of range give null, so callers must check.
  if (!frames || channel < 0 || channel >= (channels > 0 ? channels : 1))
    return nullptr;
  return frames[channel];
}

VFrame *PluginVClient::get_input(int channel) {
  return frame_of(input, channel, server->total_in_buffers);
}

VFrame *PluginVClient::get_output(int channel) {
  return frame_of(output, channel, server->total_in_buffers);
}

double PluginVClient::get_project_framerate() { return project_frame_rate; }

int PluginVClient::read_frame(VFrame *buffer, int channel,
                              int64_t start_position, double frame_rate,
                              int use_opengl) {
  return server->read_frame(buffer, channel, start_position, frame_rate,
                            use_opengl);
}

int PluginVClient::read_frame(VFrame *buffer, int channel,
                              int64_t start_position) {
  return server->read_frame(buffer, channel, start_position);
}

int PluginVClient::read_frame(VFrame *buffer, int64_t start_position) {
  return server->read_frame(buffer, 0, start_position);
}

VFrame *PluginVClient::new_temp(int w, int h, int color_model) {
  // A matching frame is returned with its old contents, not cleared. Otherwise the old frame is
  // deleted, and pointers kept from an earlier call become invalid. The client owns the frame in
  // both cases.
  if (temp && temp->get_w() == w && temp->get_h() == h &&
      temp->get_color_model() == color_model)
    return temp;
  delete temp;
  temp = new VFrame(nullptr, w, h, color_model, -1);
  return temp;
}

VFrame *PluginVClient::get_temp() { return temp; }

void PluginVClient::age_temp() {
  // Both limits must be exceeded: 1920x1080 is kept because of its width, while 3840x2160 is
  // released.
  if (temp && temp->get_w() > PLUGINVCLIENT_TEMP_MAX_W &&
      temp->get_h() > PLUGINVCLIENT_TEMP_MAX_H) {
    delete temp;
    // Cleared so that new_temp and the destructor do not touch the deleted frame.
    temp = nullptr;
  }
}

// Looks at the first frame only and compares whole titles, case included. Missing frames and a
// null title both count as empty text.
static int top_is(VFrame **frames, const char *title, int prev) {
  const char *top = "";
  if (frames && frames[0])
    top = prev ? frames[0]->get_prev_effect(0) : frames[0]->get_next_effect(0);
  return !strcmp(top, title ? title : "");
}

int PluginVClient::prev_effect_is(const char *title) {
  return top_is(output, title, 1);
}

int PluginVClient::next_effect_is(const char *title) {
  return top_is(output, title, 0);
}

int PluginVClient::run_opengl() {
  server->run_opengl(this);
  return 0;
}

void PluginVClient::send_render_gui(void *data) {
  server->send_render_gui(data);
}
