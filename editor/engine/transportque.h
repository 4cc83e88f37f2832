// Transport commands and the one-slot queue through which windows ask a
// playback engine to play, stop, step or redraw. A command carries its own
// copy of the project, so an engine never reads a project that a window is
// editing.
#ifndef EDITOR_ENGINE_TRANSPORTQUE_H
#define EDITOR_ENGINE_TRANSPORTQUE_H

class Condition;
class EDL;

// Transport codes, stored in commands and compared by every engine part.
#define TRANSPORT_CHANGE 0
#define TRANSPORT_FRAME_PLAY 1
#define TRANSPORT_PLAY 2
#define TRANSPORT_FAST_PLAY 3
#define TRANSPORT_FRAME_REVERSE 4
#define TRANSPORT_REVERSE 5
#define TRANSPORT_FAST_REVERSE 6
#define TRANSPORT_STOP 7
#define TRANSPORT_PAUSE 8
#define TRANSPORT_SLOW_PLAY 9
#define TRANSPORT_SLOW_REVERSE 10
#define TRANSPORT_REWIND 11
#define TRANSPORT_END 12
#define TRANSPORT_CURRENT_FRAME 13

// What a change of the project asks the playback engines to rebuild before
// they act. Senders combine their changes with a bitwise or: the edit bits
// include the parameter bit, and every bit is in CHANGE_ALL.
#define CHANGE_NONE 0
#define CHANGE_PARAMS 1
#define CHANGE_EDL 17
#define CHANGE_ALL -1

class TransportCommand {
 public:
  TransportCommand();
  ~TransportCommand();
  TransportCommand(const TransportCommand &) = delete;

  // Copies everything, the project whole.
  TransportCommand &operator=(TransportCommand &command);
  void copy_from(TransportCommand *command);
  // Empties the command. A stop applies no change, so the change gathered
  // before it stays for the next command.
  void reset();

  EDL *get_edl();
  void new_edl();
  void delete_edl();

  int single_frame();
  // 1 for the reverse codes.
  int get_direction();
  // The speed factor of the code; not a number for codes that do not play.
  float get_speed();

  // The range of the code from EDL's stored selection (this command's
  // project when EDL is null); with USE_INOUT the valid in and out points
  // take the place of the ends.
  void set_playback_range(EDL *edl = nullptr, int use_inout = 0);
  // 0 to the end of the longest playable track.
  void playback_range_project();
  // The in point or 0 to the out point or the end.
  void playback_range_inout();
  // As playback_range_inout, when an in or out point is set.
  void playback_range_adjust_inout();

  int command;
  int change_type;
  double start_position;
  double end_position;
  // Where playback begins: the end of the range for reverse codes.
  double playback_start;
  int realtime;
  int resume;

 private:
  EDL *edl;
};

class TransportQue {
 public:
  TransportQue();
  ~TransportQue();
  TransportQue(const TransportQue &) = delete;
  TransportQue &operator=(const TransportQue &) = delete;

  // Fills the slot and wakes the engine. EDL is the sender's project: with
  // CHANGE_PARAMS its parameters go into the slot's copy; it is copied
  // whole with CHANGE_EDL or CHANGE_ALL, or when the change gathered in the
  // slot asks for a rebuild. Returns 0.
  int send_command(int command, int change_type, EDL *new_edl = nullptr,
                   int realtime = 1, int resume = 0, int use_inout = 0);
  // Adds a change to the slot without waking the engine.
  void update_change_type(int change_type);

  TransportCommand command;
  // Guards the slot.
  Condition *input_lock;
  // Two-state: several sends before one take wake the engine once.
  Condition *output_lock;
};

#endif
