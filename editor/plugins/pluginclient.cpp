/*
 * Gives a plug-in its default behaviour and links it to the server that loaded it. The virtual
 * stubs mostly answer zero or null, so a plug-in overrides just what it supports.
 * plugin_start_loop and plugin_init_realtime store the buffer counts and sizes that
 * get_total_buffers and get_buffer_size hand back, so these return the constructor's zeros until
 * one of the two has run. Project rates, keyframes, camera and window state are not kept here but
 * asked from the server at each call. Parameter changes go the other way: send_configure_change
 * writes them to a keyframe and then tells the server.
 */
#include "editor/plugins/pluginclient.h"

#include <stdio.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/plugins/pluginserver.h"

// Keeps the server pointer without checking it, and later calls use it directly, so it must not be
// null and must outlive the client.
PluginClient::PluginClient(PluginServer *server)
    : show_initially(0),
      gui_visible(0),
      start(0),
      end(0),
      interactive(0),
      total_out_buffers(0),
      total_in_buffers(0),
      in_buffer_size(0),
      out_buffer_size(0),
      direction(0),
      realtime_priority(0),
      source_position(0),
      source_start(0),
      total_len(0),
      project_smp(0),
      server(server) {
  // Terminating the first byte is enough to make the title a valid empty string; the rest of the
  // array stays unset.
  gui_string[0] = 0;
}

PluginClient::~PluginClient() {}

int PluginClient::is_realtime() { return 0; }
int PluginClient::is_audio() { return 0; }
int PluginClient::is_video() { return 0; }
int PluginClient::is_fileio() { return 0; }
int PluginClient::is_theme() { return 0; }
// Unlike the other yes/no defaults this one answers 1, so a plug-in without a window has to
// override it.
int PluginClient::uses_gui() { return 1; }
int PluginClient::is_multichannel() { return 0; }
int PluginClient::is_synthesis() { return 0; }
int PluginClient::is_transition() { return 0; }
const char *PluginClient::plugin_title() { return "Untitled"; }
VFrame *PluginClient::new_picon() { return nullptr; }
Theme *PluginClient::new_theme() { return nullptr; }
// Narrows the project's 64-bit rate to int.
int PluginClient::get_samplerate() { return (int)get_project_samplerate(); }
double PluginClient::get_framerate() { return get_project_framerate(); }
int PluginClient::delete_nonrealtime_parameters() { return 0; }

int PluginClient::start_plugin() {
  printf("No processing defined for this plugin.\n");
  return 0;
}

int PluginClient::get_parameters() { return 0; }
// Accepts the size the host proposes; an override can return another one.
int64_t PluginClient::get_in_buffers(int64_t recommended_size) {
  return recommended_size;
}
int64_t PluginClient::get_out_buffers(int64_t recommended_size) {
  return recommended_size;
}
int PluginClient::start_loop() { return 0; }
int PluginClient::process_loop() { return 0; }
int PluginClient::stop_loop() { return 0; }
int PluginClient::set_string() { return 0; }
int PluginClient::show_gui() { return 0; }
void PluginClient::raise_window() {}
void PluginClient::update_gui() {}
void PluginClient::save_data(KeyFrame *keyframe) {}
void PluginClient::read_data(KeyFrame *keyframe) {}
void PluginClient::plugin_render_gui(void *data) {}
void PluginClient::plugin_render_gui(void *data, int size) {}
// Both overloads return 1 and leave write_length as the caller set it, so an override has to store
// the length it produced.
int PluginClient::plugin_process_loop(VFrame **buffers, int64_t &write_length) {
  return 1;
}
int PluginClient::plugin_process_loop(double **buffers, int64_t &write_length) {
  return 1;
}
int PluginClient::init_realtime_parameters() { return 0; }
void PluginClient::render_stop() {}
// The two conversions return the position unchanged, which is right for a plug-in running at the
// project's rate. One with its own rate must override both as a pair, since the keyframe lookups
// below go through local_to_edl.
int64_t PluginClient::local_to_edl(int64_t position) { return position; }
int64_t PluginClient::edl_to_local(int64_t position) { return position; }
int PluginClient::open_file() { return 0; }
int PluginClient::get_audio_parameters() { return 0; }
int PluginClient::get_video_parameters() { return 0; }
int PluginClient::check_header(char *path) { return 0; }
// Answers 1 where the version without arguments answers 0.
int PluginClient::open_file(char *path, int wr, int rd) { return 1; }
int PluginClient::close_file() { return 0; }
int PluginClient::load_defaults() { return 0; }
int PluginClient::save_defaults() { return 0; }

// Prepares a run over a selection. With start 48000 and end 144000, total_len becomes 96000, so
// end itself lies outside the range.
int PluginClient::plugin_start_loop(int64_t start, int64_t end,
                                    int64_t buffer_size, int total_buffers) {
  source_start = this->start = start;
  this->end = end;
  total_len = end - start;
  total_in_buffers = total_out_buffers = total_buffers;
  in_buffer_size = out_buffer_size = buffer_size;
  // Runs last, so that an override of start_loop can already read the range, buffer count and
  // buffer size through the getters.
  start_loop();
  return 0;
}

int PluginClient::plugin_get_parameters() { return get_parameters(); }
void PluginClient::plugin_command_derived(int plugin_command) {}
int PluginClient::delete_buffer_ptrs() { return 0; }

// Prepares playback use; unlike plugin_start_loop it leaves start, end and total_len alone.
int PluginClient::plugin_init_realtime(int realtime_priority,
                                       int total_in_buffers, int buffer_size) {
  show_initially = server->get_gui_status();
  // Called before the counts, sizes, priority and project_smp are stored, so an override sees
  // their earlier values, which are zero on the first call.
  init_realtime_parameters();
  // One less than the processor count: 4 processors give 3, and a single one gives 0. Without
  // preferences the earlier value stays.
  if (server->preferences) project_smp = server->preferences->processors - 1;
  this->total_in_buffers = this->total_out_buffers = total_in_buffers;
  this->realtime_priority = realtime_priority;
  in_buffer_size = out_buffer_size = buffer_size;
  return 0;
}

int PluginClient::plugin_stop_loop() { return stop_loop(); }

char *PluginClient::get_gui_string() { return gui_string; }

// A null string becomes an empty title, and one longer than 2047 characters is cut to fit the
// array with its terminator. set_string follows the copy because the plug-in reads the new text
// from gui_string.
void PluginClient::set_string_client(const char *string) {
  snprintf(gui_string, sizeof(gui_string), "%s", string ? string : "");
  set_string();
}

void PluginClient::update_display_title() {
  server->generate_display_title(gui_string);
  set_string();
}

// Hands out the server's own path rather than a copy, so writing to it changes the server.
char *PluginClient::get_path() { return server->path; }

// GX_Hash expands the tilde when a plug-in names its settings file on it.
const char *PluginClient::get_defaultdir() { return "~/.razoz/"; }

// The local session of the main window's project, else of the server's.
static LocalSession *local_session(PluginServer *server) {
  // The main window's project wins when both exist. A server running without a main window falls
  // through to its own project, and with neither the result is null.
  if (server->mwindow && server->mwindow->edl &&
      server->mwindow->edl->local_session)
    return server->mwindow->edl->local_session;
  if (server->edl && server->edl->local_session)
    return server->edl->local_session;
  return nullptr;
}

// The three colour getters read the project's current colour from the session and return 0,
// together black, when there is no session.
float PluginClient::get_red() {
  LocalSession *session = local_session(server);
  return session ? session->red : 0;
}

float PluginClient::get_green() {
  LocalSession *session = local_session(server);
  return session ? session->green : 0;
}

float PluginClient::get_blue() {
  LocalSession *session = local_session(server);
  return session ? session->blue : 0;
}

int64_t PluginClient::get_source_position() { return source_position; }
int64_t PluginClient::get_source_start() { return source_start; }
int64_t PluginClient::get_total_len() { return total_len; }
int PluginClient::get_direction() { return direction; }
// The input count serves for both directions, since both start methods set the input and output
// counts to the same number.
int PluginClient::get_total_buffers() { return total_in_buffers; }
int64_t PluginClient::get_buffer_size() { return out_buffer_size; }
int PluginClient::get_project_smp() { return project_smp; }
// Looks at the server's project alone, without the main window's that the colours prefer, and
// returns null when there is none, so callers must check.
EDLSession *PluginClient::get_edlsession() {
  return server->edl ? server->edl->session : nullptr;
}
double PluginClient::get_project_framerate() {
  return server->get_project_framerate();
}
int64_t PluginClient::get_project_samplerate() {
  return server->get_project_samplerate();
}
int PluginClient::get_interpolation_type() {
  return server->get_interpolation_type();
}

// The client's own direction goes along with the position, so the server looks up the camera for
// the way playback is moving.
void PluginClient::get_camera(float *x, float *y, float *z, int64_t position) {
  server->get_camera(x, y, z, position, direction);
}

void PluginClient::get_projector(float *x, float *y, float *z,
                                 int64_t position) {
  server->get_projector(x, y, z, position, direction);
}

// Only the position passed in is converted. The keyframe comes back as the server holds it, so its
// own position is still in project units.
KeyFrame *PluginClient::get_prev_keyframe(int64_t position, int is_local) {
  if (is_local) position = local_to_edl(position);
  return server->get_prev_keyframe(position);
}

KeyFrame *PluginClient::get_next_keyframe(int64_t position, int is_local) {
  if (is_local) position = local_to_edl(position);
  return server->get_next_keyframe(position);
}

// The parameters have to be in the keyframe before the undo step and the sync, as both come after
// the change they report. With no keyframe nothing is saved, but the other two still happen.
int PluginClient::send_configure_change() {
  KeyFrame *keyframe = server->get_keyframe();
  if (keyframe) save_data(keyframe);
  // One step for a run of changes from this window.
  if (server->mwindow && server->mwindow->undo)
    server->mwindow->undo->update_undo("tweek", LOAD_PLUGINS, this);
  server->sync_parameters();
  return 0;
}

int PluginClient::get_use_opengl() { return server->get_use_opengl(); }
int PluginClient::gui_open() { return server->gui_open(); }
int PluginClient::get_gui_status() { return server->get_gui_status(); }
Theme *PluginClient::get_theme() { return server->get_theme(); }

MainProgressBar *PluginClient::start_progress(const char *string,
                                              int64_t length) {
  return server->start_progress(string, length);
}

void PluginClient::client_side_close() { server->client_side_close(); }

int PluginClient::set_interactive() {
  interactive = 1;
  return 0;
}

// Only the flag falls here; nothing is sent to the server.
int PluginClient::send_hide_gui() {
  gui_visible = 0;
  return 0;
}

int PluginClient::stop_gui_client() {
  gui_visible = 0;
  return 0;
}
