/*
 * Turns the list of playable tracks into an array of entry nodes, expands each node at the render
 * thread's current position, and later tears the array down again. The track list and its count
 * are settled first, because building and deleting both loop over that count. Between builds, a
 * per-buffer check compares the list with the tracks that play now and trims the buffer at the
 * next change. Several virtual methods here are empty or return a neutral value, so a derived
 * console supplies the tracks, nodes and buffers.
 */
#include "editor/engine/virtualconsole.h"

#include <stdio.h>

#include "editor/engine/commonrender.h"
#include "editor/engine/module.h"
#include "editor/engine/playabletracks.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualnode.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

VirtualConsole::VirtualConsole(RenderEngine *renderengine,
                               CommonRender *commonrender, int data_type)
    : renderengine(renderengine),
      commonrender(commonrender),
      total_entry_nodes(0),
      current_exit_node(0),
      entry_nodes(nullptr),
      data_type(data_type),
      interrupt(0),
      playable_tracks(nullptr) {}

VirtualConsole::~VirtualConsole() {
  delete_virtual_console();
  delete playable_tracks;
}

// The order matters: the count is read from the list just taken, and the build indexes that list
// by the count. With no list the count is 0 and the graph is empty.
void VirtualConsole::create_objects() {
  interrupt = 0;
  get_playable_tracks();
  total_entry_nodes = playable_tracks ? playable_tracks->total : 0;
  build_virtual_console(1);
}

void VirtualConsole::get_playable_tracks() {}

void VirtualConsole::new_input_buffer(int ring_buffer) {}

void VirtualConsole::delete_input_buffer(int ring_buffer) {}

VirtualNode *VirtualConsole::new_entry_node(Track *track, Module *module,
                                            int track_number) {
  printf("VirtualConsole::new_entry_node should not be called\n");
  return nullptr;
}

int VirtualConsole::init_rendering(int duplicate) { return 0; }

void VirtualConsole::stop_rendering(int duplicate) {}

void VirtualConsole::send_last_output_buffer() {}

void VirtualConsole::build_virtual_console(int persistent_plugins) {
  // A non-null array marks the graph as built, even for zero tracks, so a repeated call changes
  // nothing and does not request a plugin restart.
  if (entry_nodes) return;
  entry_nodes =
      new VirtualNode *[total_entry_nodes > 0 ? total_entry_nodes : 1]();
  for (int i = 0; i < total_entry_nodes; i++) {
    Track *track = playable_tracks->values[i];
    entry_nodes[i] = new_entry_node(track, module_of(track), i);
    if (entry_nodes[i])
      entry_nodes[i]->expand(persistent_plugins,
                             commonrender->current_position);
  }
  commonrender->restart_plugins = 1;
}

// Relies on total_entry_nodes still being the count the array was built with. Exit nodes are only
// forgotten here, not deleted, since that list does not own them. Nulling entry_nodes lets the
// next build run.
void VirtualConsole::delete_virtual_console() {
  if (entry_nodes) {
    for (int i = 0; i < total_entry_nodes; i++) delete entry_nodes[i];
    delete[] entry_nodes;
  }
  entry_nodes = nullptr;
  exit_nodes.total = 0;
}

void VirtualConsole::start_playback() { interrupt = 0; }

int VirtualConsole::test_reconfigure(int64_t position, int64_t &length,
                                     int &last_playback) {
  int64_t current_position = commonrender->current_position;
  int result = 0;
  if (playable_tracks) {
    for (Track *track = renderengine->edl->tracks->first; track && !result;
         track = track->next) {
      if (track->data_type != data_type) continue;
      int playable = playable_tracks->is_playable(track, current_position, 1);
      int listed = playable_tracks->is_listed(track);
      // A mismatch either way counts: a listed track that stopped playing, or an unlisted one that
      // now plays.
      if (playable != listed) result = 1;
    }
  }
  for (int i = 0; !result && i < commonrender->total_modules; i++)
    if (commonrender->modules[i])
      result = commonrender->modules[i]->test_plugins();

  // A single sample or frame cannot be shortened further, so the searches for edit and plugin
  // changes are skipped.
  if (length == 1) return result;

  int reverse = renderengine->command->get_direction();
  for (Track *track = renderengine->edl->tracks->first; track;
       track = track->next) {
    if (track->data_type != data_type) continue;
    // Each track is asked with the length already cut by earlier ones, so the smallest wins: from
    // 4096, durations of 1000, 4096 and 512 leave 512. Any cut clears last_playback, as the buffer
    // no longer reaches the requested end.
    int64_t lengths[3] = {
        track->edit_change_duration(current_position, length, reverse, 1, 1),
        track->edit_change_duration(current_position, length, reverse, 0, 1),
        track->plugin_change_duration(current_position, length, reverse, 1)};
    for (int64_t l : lengths) {
      if (l < length) {
        length = l;
        last_playback = 0;
      }
    }
  }
  return result;
}

void VirtualConsole::reset_attachments() {
  for (int i = 0; i < commonrender->total_modules; i++)
    if (commonrender->modules[i]) commonrender->modules[i]->reset_attachments();
}

Module *VirtualConsole::module_of(Track *track) {
  for (int i = 0; i < commonrender->total_modules; i++)
    if (commonrender->modules[i] && commonrender->modules[i]->track == track)
      return commonrender->modules[i];
  return nullptr;
}

Module *VirtualConsole::module_number(int track_number) {
  if (track_number < 0) return nullptr;
  Track *track = renderengine->edl->tracks->first;
  // For tracks video, audio, audio, an audio console gets null for 0 and the first audio track's
  // module for 1. A number past the end also gives null.
  for (int i = 0; track && i < track_number; i++) track = track->next;
  if (!track || track->data_type != data_type) return nullptr;
  return module_of(track);
}

void VirtualConsole::append_exit_node(VirtualNode *node) {
  node->exit_node = 1;
  exit_nodes.append(node);
}

void VirtualConsole::dump() {
  printf("VirtualConsole\n");
  for (int i = 0; i < commonrender->total_modules; i++)
    if (commonrender->modules[i]) commonrender->modules[i]->dump();
  for (int i = 0; i < exit_nodes.total; i++) exit_nodes.values[i]->dump(2);
}
