/*
 * Holds the one pending transport command and works out what stretch of the project it plays. A
 * sender fills the command under input_lock: code, change bits, its own copy of the project, then
 * the range, which depends on the code set before it. Raising output_lock afterwards announces the
 * command. Direction, speed and single-frame play are not stored but looked up from the code
 * whenever they are asked for.
 */
#include "editor/engine/transportque.h"

#include <math.h>

#include "base/condition.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"

// Per code: reverse, speed (0 for none), single frame. Codes outside the
// table play forward at no speed.
struct TransportCode {
  int reverse;
  float speed;
  int single_frame;
};

// Rows are found by position, so their order has to match the numeric values of the codes. Speed
// carries no sign; backward play is told by the reverse field alone.
static const TransportCode transport_codes[] = {
    {0, 0, 0},    // TRANSPORT_CHANGE
    {0, 1.0, 1},  // TRANSPORT_FRAME_PLAY
    {0, 1.0, 0},  // TRANSPORT_PLAY
    {0, 2.0, 0},  // TRANSPORT_FAST_PLAY
    {1, 1.0, 1},  // TRANSPORT_FRAME_REVERSE
    {1, 1.0, 0},  // TRANSPORT_REVERSE
    {1, 2.0, 0},  // TRANSPORT_FAST_REVERSE
    {0, 0, 0},    // TRANSPORT_STOP
    {0, 0, 0},    // TRANSPORT_PAUSE
    {0, 0.5, 0},  // TRANSPORT_SLOW_PLAY
    {1, 0.5, 0},  // TRANSPORT_SLOW_REVERSE
    {0, 0, 0},    // TRANSPORT_REWIND
    {0, 0, 0},    // TRANSPORT_END
    {0, 1.0, 1},  // TRANSPORT_CURRENT_FRAME
};

// With 14 rows, codes 0 to 13 give a row, while -1 or 14 gives null, which callers have to check.
static const TransportCode *transport_code(int command) {
  if (command < 0 ||
      command >= (int)(sizeof(transport_codes) / sizeof(transport_codes[0])))
    return nullptr;
  return &transport_codes[command];
}

TransportCommand::TransportCommand() {
  // new_edl deletes the old pointer, so it has to be null before the first call.
  edl = nullptr;
  new_edl();
  // reset reads the old code, so it needs a value first.
  command = 0;
  change_type = 0;
  reset();
}

TransportCommand::~TransportCommand() { delete_edl(); }

void TransportCommand::new_edl() {
  delete edl;
  edl = new EDL;
  edl->create_objects();
}

void TransportCommand::delete_edl() {
  delete edl;
  edl = nullptr;
}

EDL *TransportCommand::get_edl() { return edl; }

void TransportCommand::reset() {
  start_position = 0;
  end_position = 0;
  playback_start = 0;
  realtime = 0;
  resume = 0;
  // A stop keeps its change bits through a reset, while other codes drop them. The test needs the
  // old code, so it comes before the code is cleared.
  if (command != TRANSPORT_STOP) change_type = 0;
  command = 0;
}

TransportCommand &TransportCommand::operator=(TransportCommand &that) {
  copy_from(&that);
  return *this;
}

// Copies the project's contents into this command's own EDL instead of taking the pointer, since
// each command deletes its EDL. If the source has none, the project held here stays as it was.
void TransportCommand::copy_from(TransportCommand *that) {
  if (that == this) return;
  command = that->command;
  change_type = that->change_type;
  realtime = that->realtime;
  resume = that->resume;
  start_position = that->start_position;
  end_position = that->end_position;
  playback_start = that->playback_start;
  if (!edl) new_edl();
  if (that->edl) edl->copy_all(that->edl);
}

// The code is read atomically: a render thread marks the playback engine's
// command stopped while the tracking reads its speed and direction.
static int load_code(const int &command) {
  return __atomic_load_n(&command, __ATOMIC_ACQUIRE);
}

int TransportCommand::single_frame() {
  const TransportCode *code = transport_code(load_code(command));
  return code ? code->single_frame : 0;
}

int TransportCommand::get_direction() {
  const TransportCode *code = transport_code(load_code(command));
  return code ? code->reverse : 0;
}

// Codes without a speed give NAN, which fails every ordered comparison and equality, so callers
// should test with isnan or !(speed > 0).
float TransportCommand::get_speed() {
  const TransportCode *code = transport_code(load_code(command));
  if (!code || code->speed == 0) return NAN;
  return code->speed;
}

void TransportCommand::set_playback_range(EDL *edl, int use_inout) {
  // The parameter hides the member; null means the command's own project.
  if (!edl) edl = this->edl;
  LocalSession *local = edl->local_session;
  double selection_start = local->get_selectionstart(1);
  double selection_end = local->get_selectionend(1);
  double frame = 1.0 / edl->session->frame_rate;
  // A selection under a millisecond, such as 2.0 to 2.0005, counts as a bare cursor: forward play
  // then runs to the end of the project and reverse play back to 0.
  int empty = fabs(selection_end - selection_start) < 0.001;

  switch (command) {
    case TRANSPORT_FRAME_PLAY:
    case TRANSPORT_CURRENT_FRAME:
      start_position = selection_start;
      end_position = start_position + frame;
      break;
    case TRANSPORT_PLAY:
    case TRANSPORT_FAST_PLAY:
    case TRANSPORT_SLOW_PLAY:
      start_position = selection_start;
      end_position =
          empty ? edl->tracks->total_playable_length() : selection_end;
      // With a loop from 2 to 5 and the cursor at 6, play starts at 2; a cursor at exactly 5 is
      // not moved.
      if (local->loop_playback && start_position > local->loop_end)
        start_position = local->loop_start;
      break;
    case TRANSPORT_FRAME_REVERSE:
      start_position = selection_end;
      end_position = selection_end - frame;
      break;
    case TRANSPORT_REVERSE:
    case TRANSPORT_FAST_REVERSE:
    case TRANSPORT_SLOW_REVERSE:
      end_position = selection_end;
      start_position = empty ? 0 : selection_start;
      if (local->loop_playback && local->loop_start >= start_position)
        start_position = end_position = local->loop_end;
      break;
    // Other codes keep the positions already in the command.
    default:
      break;
  }

  // Each point replaces its end independently, overriding selection and loop, and has to do so
  // before playback_start is picked.
  if (use_inout) {
    if (local->inpoint_valid()) start_position = local->get_inpoint();
    if (local->outpoint_valid()) end_position = local->get_outpoint();
  }

  playback_start = get_direction() ? end_position : start_position;
}

// Sets the two ends only; playback_start keeps its value.
void TransportCommand::playback_range_project() {
  start_position = 0;
  end_position = edl->tracks->total_playable_length();
}

void TransportCommand::playback_range_inout() {
  LocalSession *local = edl->local_session;
  start_position = local->inpoint_valid() ? local->get_inpoint() : 0;
  end_position = local->outpoint_valid() ? local->get_outpoint()
                                         : edl->tracks->total_playable_length();
}

// With neither point set the range stays. With only an in point at 4 in a 60 second project it
// becomes 4 to 60, whatever end it had before.
void TransportCommand::playback_range_adjust_inout() {
  LocalSession *local = edl->local_session;
  if (local->inpoint_valid() || local->outpoint_valid()) playback_range_inout();
}

TransportQue::TransportQue() {
  // Starting at 1 lets the first sender in at once; output_lock starts at 0 because no command is
  // waiting yet.
  input_lock = new Condition(1, "TransportQue::input_lock");
  output_lock = new Condition(0, "TransportQue::output_lock", 1);
}

TransportQue::~TransportQue() {
  delete input_lock;
  delete output_lock;
}

// There is one slot, not a list: a second send before the first is taken replaces its code and
// flags, but the change bits add up.
int TransportQue::send_command(int command, int change_type, EDL *new_edl,
                               int realtime, int resume, int use_inout) {
  input_lock->lock("TransportQue::send_command 1");
  this->command.command = command;
  this->command.change_type |= change_type;
  this->command.realtime = realtime;
  this->command.resume = resume;

  if (new_edl) {
    // The copy is made under the lock so that a taken command never holds a
    // half-copied project. A rebuild gathered earlier without a project (the
    // first command of an engine, or update_change_type) takes this
    // sender's project whole, or the engine would rebuild from an empty or
    // stale copy.
    int gathered = this->command.change_type;
    if (change_type == CHANGE_EDL || change_type == CHANGE_ALL ||
        gathered == CHANGE_EDL || gathered == CHANGE_ALL)
      this->command.get_edl()->copy_all(new_edl);
    else if (change_type == CHANGE_PARAMS)
      this->command.get_edl()->synchronize_params(new_edl);
    // The range comes from the sender's project; without one, the previous positions remain.
    this->command.set_playback_range(new_edl, use_inout);
  }

  // output_lock is raised last, when the command is complete and input_lock is free again.
  input_lock->unlock();
  output_lock->unlock();
  return 0;
}

// Does not raise output_lock, so the bits wait in the slot and travel with the next command sent.
void TransportQue::update_change_type(int change_type) {
  input_lock->lock("TransportQue::update_change_type");
  command.change_type |= change_type;
  input_lock->unlock();
}
