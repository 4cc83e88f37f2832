/*
 * Supplies the host-facing defaults of an audio effect: it keeps two sample rates, converts
 * positions between them and routes processing to the overloads a subclass replaces. In realtime
 * use, process_buffer pulls input through the server and hands the same buffers to
 * process_realtime. For a run over a selection, plugin_start_loop sets sample_rate to the
 * project's, and plugin_process_loop then calls the process_loop that fits the channel layout.
 */
#include "editor/plugins/pluginaclient.h"

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/plugins/pluginserver.h"

// The project's sample rate from the server's EDL, or 1 without one.
static int project_rate(PluginServer *server) {
  if (server && server->edl && server->edl->session)
    return (int)server->edl->session->sample_rate;
  return 1;
}

PluginAClient::PluginAClient(PluginServer *server)
    : PluginClient(server), project_sample_rate(project_rate(server)) {
  sample_rate = project_sample_rate;
}

PluginAClient::~PluginAClient() {}

int PluginAClient::is_audio() { return 1; }

int PluginAClient::get_samplerate() { return sample_rate; }

int PluginAClient::init_realtime_parameters() {
  if (server->edl && server->edl->session)
    project_sample_rate = (int)server->edl->session->sample_rate;
  return 0;
}

// POSITION * TO / FROM without overflowing on long positions.
static int64_t convert_rate(int64_t position, int to, int from) {
  // The 128-bit product holds a 64-bit position times a 32-bit rate, and the division truncates:
  // position 1001 going from 48000 to 24000 gives 500. A negative position or a FROM of zero or
  // less returns the position unchanged.
  if (position < 0 || from <= 0) return position;
  return (int64_t)((__int128)position * to / from);
}

int64_t PluginAClient::local_to_edl(int64_t position) {
  return convert_rate(position, project_sample_rate, sample_rate);
}

int64_t PluginAClient::edl_to_local(int64_t position) {
  return convert_rate(position, sample_rate, project_sample_rate);
}

int PluginAClient::plugin_start_loop(int64_t start, int64_t end,
                                     int64_t buffer_size, int total_buffers) {
  // A run over a selection works at the project rate, so a sample_rate left from other use is
  // replaced before the base class starts the loop.
  sample_rate = project_sample_rate;
  return PluginClient::plugin_start_loop(start, end, buffer_size,
                                         total_buffers);
}

int PluginAClient::plugin_get_parameters() {
  sample_rate = project_sample_rate;
  return PluginClient::plugin_get_parameters();
}

void PluginAClient::plugin_render_gui(void *data, int size) {
  render_gui(data, size);
}

int PluginAClient::plugin_process_loop(double **buffers,
                                       int64_t &write_length) {
  // Zeroed first, so a process_loop that returns without setting it reports no samples written.
  write_length = 0;
  if (server->multichannel) return process_loop(buffers, write_length);
  return process_loop(buffers[0], write_length);
}

// Leaves the buffers alone; since process_buffer passes the same buffers as input and output, the
// input then goes through unchanged.
int PluginAClient::process_realtime(int64_t size, double **input_ptr,
                                    double **output_ptr) {
  return 0;
}

int PluginAClient::process_realtime(int64_t size, double *input_ptr,
                                    double *output_ptr) {
  return 0;
}

// The sample_rate argument hides the member of that name, so input is read at the rate the caller
// asks for.
int PluginAClient::process_buffer(int64_t size, double **buffer,
                                  int64_t start_position, int sample_rate) {
  for (int i = 0; i < total_in_buffers; i++)
    read_samples(buffer[i], i, sample_rate, source_position, size);
  process_realtime(size, buffer, buffer);
  return 0;
}

int PluginAClient::process_buffer(int64_t size, double *buffer,
                                  int64_t start_position, int sample_rate) {
  read_samples(buffer, 0, sample_rate, source_position, size);
  process_realtime(size, buffer, buffer);
  return 0;
}

// A nonzero result ends the run, so a subclass that does not override this finishes at its first
// step.
int PluginAClient::process_loop(double *buffer, int64_t &write_length) {
  return 1;
}

int PluginAClient::process_loop(double **buffers, int64_t &write_length) {
  return 1;
}

void PluginAClient::render_gui(void *data, int size) {}

int64_t PluginAClient::get_project_samplerate() { return project_sample_rate; }

int PluginAClient::read_samples(double *buffer, int channel, int sample_rate,
                                int64_t start_position, int64_t len) {
  return server->read_samples(buffer, channel, sample_rate, start_position,
                              len);
}

int PluginAClient::read_samples(double *buffer, int channel,
                                int64_t start_position, int64_t len) {
  return server->read_samples(buffer, channel, start_position, len);
}

int PluginAClient::read_samples(double *buffer, int64_t start_position,
                                int64_t len) {
  return server->read_samples(buffer, 0, start_position, len);
}

void PluginAClient::send_render_gui(void *data, int size) {
  server->send_render_gui(data, size);
}
