/*
 * Carries the parts of a render loop that do not depend on the kind of media. arm_command places
 * the position, then either restarts the existing graph or has restart_playback rebuild it over
 * the modules, which stand for the tracks of the thread's data type. get_boundaries shortens a
 * buffer to what the range or loop still holds, and advance_position then moves the position by
 * the length it is given.
 */
#include "editor/engine/commonrender.h"

#include "base/condition.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualconsole.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

CommonRender::CommonRender(RenderEngine *renderengine) : Thread(1, 0, 0) {
  this->renderengine = renderengine;
  vconsole = nullptr;
  current_position = 0;
  start_lock = new Condition(0, "CommonRender::start_lock");
  done = 0;
  interrupt = 0;
  last_playback = 0;
  modules = nullptr;
  total_modules = 0;
  data_type = 0;
  restart_plugins = 0;
}

CommonRender::~CommonRender() {
  // The thread must have ended before the graph and modules it renders from are deleted.
  join();
  delete_vconsole();
  delete_modules();
  delete start_lock;
}

void CommonRender::run() { start_lock->unlock(); }

void CommonRender::start_command() {
  if (!renderengine->command->realtime) return;
  set_realtime(renderengine->edl->session->real_time_playback &&
               data_type == TRACK_AUDIO);
  Thread::start();
  // start_lock begins at 0, so this waits until run unlocks it on the new thread.
  start_lock->lock("CommonRender::start_command");
}

int CommonRender::arm_command() {
  current_position = tounits(renderengine->command->playback_start, 0);
  init_output_buffers();
  last_playback = 0;
  int64_t length = 1;
  // A missing graph or module array counts as needing a rebuild, so vconsole is not null in the
  // other branch.
  if (test_reconfigure(current_position, length))
    restart_playback();
  else
    vconsole->start_playback();
  done = 0;
  interrupt = 0;
  last_playback = 0;
  restart_plugins = 0;
  return 0;
}

int CommonRender::get_total_tracks() { return 0; }

Module *CommonRender::new_module(Track *track) { return nullptr; }

void CommonRender::build_virtual_console() {
  if (vconsole) {
    vconsole->build_virtual_console(1);
    return;
  }
  vconsole = new_vconsole_object();
  if (vconsole) vconsole->create_objects();
}

VirtualConsole *CommonRender::new_vconsole_object() { return nullptr; }

void CommonRender::init_output_buffers() {}

int CommonRender::restart_playback() {
  // The old console goes first, so build_virtual_console makes a new one instead of rebuilding in
  // place, while create_modules keeps the modules it already has.
  delete_vconsole();
  create_modules();
  build_virtual_console();
  // Reads restart_plugins, so the flag is cleared only afterwards.
  start_plugins();
  done = 0;
  interrupt = 0;
  last_playback = 0;
  restart_plugins = 0;
  return 0;
}

void CommonRender::stop_rendering() {}

void CommonRender::wait_device_completion() {}

int CommonRender::process_buffer(int64_t input_len, int64_t input_position) {
  return 0;
}

int CommonRender::get_datatype() { return data_type; }

int64_t CommonRender::tounits(double position, int round) {
  return (int64_t)position;
}

double CommonRender::fromunits(int64_t position) { return (double)position; }

int64_t CommonRender::get_render_length(int64_t current_render_length) {
  return current_render_length;
}

void CommonRender::delete_vconsole() {
  delete vconsole;
  vconsole = nullptr;
}

void CommonRender::create_modules() {
  if (!modules) {
    total_modules = get_total_tracks();
    // At least one zeroed slot is allocated, so the array is not null even with no tracks, and
    // test_reconfigure does not take it for missing.
    modules = new Module *[total_modules > 0 ? total_modules : 1]();
    int module = 0;
    for (Track *track = renderengine->edl->tracks->first;
         track && module < total_modules; track = track->next) {
      // Tracks of other types use no slot: for video, audio, video a video thread fills slots 0
      // and 1.
      if (track->data_type != data_type) continue;
      modules[module] = new_module(track);
      if (modules[module]) modules[module]->create_objects();
      module++;
    }
    return;
  }
  for (int i = 0; i < total_modules; i++)
    if (modules[i]) modules[i]->create_objects();
}

void CommonRender::delete_modules() {
  if (!modules) return;
  for (int i = 0; i < total_modules; i++) delete modules[i];
  delete[] modules;
  modules = nullptr;
  total_modules = 0;
}

int CommonRender::test_reconfigure(int64_t position, int64_t &length) {
  if (!vconsole || !modules) return 1;
  int result = vconsole->test_reconfigure(position, length, last_playback);
  last_playback = 0;
  return result;
}

int CommonRender::looping() {
  return renderengine->edl->local_session->loop_playback;
}

int64_t CommonRender::loop_start() {
  return tounits(renderengine->edl->local_session->loop_start, 0);
}

int64_t CommonRender::loop_end() {
  return tounits(renderengine->edl->local_session->loop_end, 1);
}

void CommonRender::get_boundaries(int64_t &current_input_length) {
  TransportCommand *command = renderengine->command;
  int reverse = command->get_direction();
  int single_frame = command->single_frame();

  if (single_frame || !looping()) {
    int64_t start_position = tounits(command->start_position, 0);
    int64_t end_position = tounits(command->end_position, 1);
    if (!reverse) {
      // An end met exactly also makes this the last buffer: at 900 with the end at 1000, lengths
      // 100 and 200 both give 100 and set last_playback.
      if (current_position + current_input_length >= end_position) {
        current_input_length = end_position - current_position;
        last_playback = 1;
      }
    } else if (current_position - current_input_length <= start_position) {
      current_input_length = current_position - start_position;
      last_playback = 1;
    }
  } else {
    // A loop never ends by itself.
    if (!reverse) {
      if (current_position + current_input_length > loop_end())
        current_input_length = loop_end() - current_position;
    } else if (current_position - current_input_length < loop_start()) {
      current_input_length = current_position - loop_start();
    }
  }

  // A single frame is one unit whatever is left of the range. Otherwise a position already beyond
  // the end gives a negative length, such as 1000 - 1100 = -100, which becomes 0.
  if (single_frame)
    current_input_length = 1;
  else if (current_input_length < 0)
    current_input_length = 0;
}

void CommonRender::advance_position(int64_t current_input_length) {
  int reverse = renderengine->command->get_direction();
  if (reverse)
    current_position -= current_input_length;
  else
    current_position += current_input_length;

  if (!looping()) return;
  // With a loop from 100 to 500, reaching 520 going forward continues at 120, while in reverse
  // reaching 100 or less jumps to exactly 500, dropping any overshoot.
  if (!reverse) {
    // The overshoot carries over into the loop.
    if (current_position >= loop_end())
      current_position += loop_start() - loop_end();
  } else if (current_position <= loop_start()) {
    current_position = loop_end();
  }
}

void CommonRender::start_plugins() {
  // Without the flag the modules are left as they are; stop_plugins has no such condition.
  if (!restart_plugins) return;
  for (int i = 0; i < total_modules; i++)
    if (modules[i]) modules[i]->render_init();
}

void CommonRender::stop_plugins() {
  for (int i = 0; i < total_modules; i++)
    if (modules[i]) modules[i]->render_stop();
}
