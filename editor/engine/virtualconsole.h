// The render graph of one render thread: a tree of nodes built from the
// tracks that play at a position and their active effects. Every playable
// track gets an entry node; module nodes without a parent are exit nodes,
// which the console renders and mixes or composites into the output. The
// console also decides, per buffer, whether the graph still holds and how
// far the buffer may reach before something in it changes.
#ifndef EDITOR_ENGINE_VIRTUALCONSOLE_H
#define EDITOR_ENGINE_VIRTUALCONSOLE_H

#include <stdint.h>

#include "base/arraylist.h"

class CommonRender;
class Module;
class PlayableTracks;
class RenderEngine;
class Track;
class VirtualNode;

class VirtualConsole {
 public:
  VirtualConsole(RenderEngine *renderengine, CommonRender *commonrender,
                 int data_type);
  virtual ~VirtualConsole();
  VirtualConsole(const VirtualConsole &) = delete;
  VirtualConsole &operator=(const VirtualConsole &) = delete;

  // Takes the playable tracks and builds the nodes.
  virtual void create_objects();
  virtual void get_playable_tracks();
  virtual void new_input_buffer(int ring_buffer);
  virtual void delete_input_buffer(int ring_buffer);
  virtual VirtualNode *new_entry_node(Track *track, Module *module,
                                      int track_number);
  virtual int init_rendering(int duplicate);
  virtual void stop_rendering(int duplicate);
  virtual void send_last_output_buffer();

  // Builds the nodes unless they exist.
  virtual void build_virtual_console(int persistent_plugins);
  void delete_virtual_console();
  // Readies the existing nodes for a new command.
  virtual void start_playback();
  // 1 when the graph must be rebuilt at the render thread's position; else
  // shortens LENGTH to the next place where it changes.
  virtual int test_reconfigure(int64_t position, int64_t &length,
                               int &last_playback);
  void reset_attachments();
  Module *module_of(Track *track);
  // The module of project track NUMBER (every data type counts); null for
  // a track of the other type.
  Module *module_number(int track_number);
  void append_exit_node(VirtualNode *node);
  void dump();

  RenderEngine *renderengine;
  CommonRender *commonrender;
  int total_entry_nodes;
  int current_exit_node;
  VirtualNode **entry_nodes;
  ArrayList<VirtualNode *> exit_nodes;
  int data_type;
  // Set when the output device was interrupted during a run.
  int interrupt;
  PlayableTracks *playable_tracks;
};

#endif
