// The render graph of one render thread: nodes built from the tracks that
// play at a position. For now only what the render thread drives: building,
// the start of playback, the test whether the graph must be rebuilt, and
// the interrupt flag of a device that stopped. The calls are virtual so
// that a graph built elsewhere can stand in.
#ifndef EDITOR_ENGINE_VIRTUALCONSOLE_H
#define EDITOR_ENGINE_VIRTUALCONSOLE_H

#include <stdint.h>

class CommonRender;
class RenderEngine;

class VirtualConsole {
 public:
  VirtualConsole(RenderEngine *renderengine, CommonRender *commonrender,
                 int data_type);
  virtual ~VirtualConsole();
  VirtualConsole(const VirtualConsole &) = delete;
  VirtualConsole &operator=(const VirtualConsole &) = delete;

  // Builds the nodes.
  virtual void create_objects();
  // Builds the nodes again after the playable tracks changed.
  virtual void build_virtual_console(int persistent_plugins);
  // Readies the existing nodes for a new command.
  virtual void start_playback();
  // 1 when the graph must be rebuilt for POSITION; else shortens LENGTH to
  // the next place where it changes and gives 0.
  virtual int test_reconfigure(int64_t position, int64_t &length,
                               int &last_playback);

  RenderEngine *renderengine;
  CommonRender *commonrender;
  int data_type;
  // Set when the output device was interrupted during a run.
  int interrupt;
};

#endif
