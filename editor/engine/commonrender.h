// The base of the audio and video render threads of a render engine: the
// thread's position on the timeline, its render graph, and the steps every
// render loop shares: arming for a command, limiting a buffer to the
// playback range or the loop, advancing with loop wrap-around, and
// rebuilding the graph when the playable tracks change.
#ifndef EDITOR_ENGINE_COMMONRENDER_H
#define EDITOR_ENGINE_COMMONRENDER_H

#include <stdint.h>

#include "base/thread.h"

class Condition;
class Module;
class RenderEngine;
class Track;
class VirtualConsole;

class CommonRender : public Thread {
 public:
  CommonRender(RenderEngine *renderengine);
  ~CommonRender() override;
  CommonRender(const CommonRender &) = delete;
  CommonRender &operator=(const CommonRender &) = delete;

  // The render loop of the data type. The base only says it runs.
  void run() override;
  // Places the thread at the command's playback start and readies the
  // graph, rebuilding it when the playable tracks call for it.
  virtual int arm_command();
  virtual int get_total_tracks();
  virtual Module *new_module(Track *track);
  virtual void build_virtual_console();
  virtual VirtualConsole *new_vconsole_object();
  virtual void init_output_buffers();
  virtual int restart_playback();
  virtual void stop_rendering();
  virtual void wait_device_completion();
  virtual int process_buffer(int64_t input_len, int64_t input_position);
  virtual int get_datatype();
  // Seconds to the thread's units: the base truncates.
  virtual int64_t tounits(double position, int round);
  virtual double fromunits(int64_t position);
  virtual int64_t get_render_length(int64_t current_render_length);

  // For realtime commands: starts the thread and returns once it runs.
  void start_command();
  void delete_vconsole();
  void create_modules();
  void delete_modules();
  // 1 when the graph must be built anew for POSITION.
  int test_reconfigure(int64_t position, int64_t &length);
  // Cuts a buffer of CURRENT_INPUT_LENGTH units to the playback range, or
  // to the loop when looping.
  void get_boundaries(int64_t &current_input_length);
  // Moves the position by one buffer, wrapping around the loop.
  void advance_position(int64_t current_input_length);
  void start_plugins();
  void stop_plugins();

  RenderEngine *renderengine;
  VirtualConsole *vconsole;
  int64_t current_position;
  Condition *start_lock;
  int done;
  int interrupt;
  int last_playback;
  Module **modules;
  int total_modules;
  int data_type;
  int restart_plugins;

 private:
  // The loop of the render engine's project, in units.
  int looping();
  int64_t loop_start();
  int64_t loop_end();
};

#endif
