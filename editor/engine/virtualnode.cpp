/*
 * Builds the tree of nodes through which a track is rendered. Expanding a module node adds at most
 * one child per plug-in set, in set order; expanding a plug-in node ties it to its attachment
 * point. Subclasses choose the kind of node through create_module and create_plugin. Parent
 * pointers stop shared tracks from looping during expansion, and the order of the children tells
 * an effect where its input comes from during rendering.
 */
#include "editor/engine/virtualnode.h"

#include <stdio.h>
#include <string.h>

#include "editor/engine/attachmentpoint.h"
#include "editor/engine/commonrender.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualconsole.h"
#include "editor/model/autos.h"
#include "editor/model/intautos.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"

VirtualNode::VirtualNode(RenderEngine *renderengine, VirtualConsole *vconsole,
                         Module *module, Plugin *plugin, Track *track,
                         VirtualNode *parent)
    : attachment(nullptr),
      vconsole(vconsole),
      parent(parent),
      module(module),
      plugin(plugin),
      track(track),
      renderengine(renderengine),
      plugin_type(0),
      channel_index(0),
      exit_node(0) {}

VirtualNode::VirtualNode()
    : VirtualNode(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

VirtualNode::VirtualNode(const VirtualNode &that)
    : VirtualNode(that.renderengine, that.vconsole, that.module, that.plugin,
                  that.track, that.parent) {
  attachment = that.attachment;
  plugin_type = that.plugin_type;
  channel_index = that.channel_index;
  exit_node = that.exit_node;
}

// A copy starts with an empty list, so no child is released by two nodes.
VirtualNode::~VirtualNode() { subnodes.remove_all_objects(); }

void VirtualNode::create_buffer_ptrs() {}

// The base class makes no nodes; the attach methods take null to mean that there is nothing to
// add.
VirtualNode *VirtualNode::create_module(Plugin *plugin, Module *module,
                                        Track *track) {
  return nullptr;
}

VirtualNode *VirtualNode::create_plugin(Plugin *plugin) { return nullptr; }

int VirtualNode::expand(int persistent_plugins, int64_t current_position) {
  if (module) return expand_as_module(persistent_plugins, current_position);
  if (plugin) return expand_as_plugin(persistent_plugins);
  return 0;
}

// The children hold for the given position only, as each set is asked for the plug-in current
// there. A set with none, or with one switched off, adds no child. A shared track refused by
// attach_virtual_module is left out the same way, and the remaining sets still expand.
int VirtualNode::expand_as_module(int persistent_plugins,
                                  int64_t current_position) {
  int direction = renderengine->command->get_direction();
  for (int i = 0; i < track->plugin_set.total; i++) {
    Plugin *effect =
        track->get_current_plugin((double)current_position, i, direction, 0, 1);
    if (!effect || !effect->on || effect == plugin) continue;
    switch (effect->plugin_type) {
      case PLUGIN_TYPE_SHARED_TRACK:
        attach_virtual_module(effect, i, persistent_plugins, current_position);
        break;
      case PLUGIN_TYPE_EFFECT:
      case PLUGIN_TYPE_SHARED_EFFECT:
        attach_virtual_plugin(effect, i, persistent_plugins, current_position);
        break;
      default:
        break;
    }
  }
  // A shared track nested in another chain has a parent, so it is not listed as an exit node of
  // its own.
  if (!parent) vconsole->append_exit_node(this);
  return 0;
}

int VirtualNode::expand_as_plugin(int persistent_plugins) {
  plugin_type = plugin->plugin_type;
  if (plugin_type == PLUGIN_TYPE_SHARED_EFFECT) {
    SharedLocation location = plugin->shared_location;
    Module *shared = vconsole->module_number(location.module);
    // From here the node stands for the effect pointed at, not for the reference in this track.
    // Clearing first means a target that is absent or off leaves the node with no effect and
    // unattached; plugin_type still says it was shared.
    plugin = nullptr;
    if (shared) {
      attachment = shared->get_attachment(location.plugin);
      if (attachment && attachment->plugin && attachment->plugin->on)
        plugin = attachment->plugin;
    }
  } else if (plugin_type == PLUGIN_TYPE_EFFECT) {
    Module *own = vconsole->module_of(track);
    attachment = own ? own->attachment_of(plugin) : nullptr;
  }
  if (plugin && attachment)
    channel_index = attachment->attach_virtual_plugin(this);
  return 0;
}

int VirtualNode::attach_virtual_plugin(Plugin *plugin, int plugin_number,
                                       int persistent_plugins,
                                       int64_t current_position) {
  // The target is tested before a node is made for it, by the same conditions expand_as_plugin
  // uses. A video node left with neither module nor plug-in renders nothing, so as a link in the
  // chain it would cut the track off from its media.
  if (plugin->plugin_type == PLUGIN_TYPE_SHARED_EFFECT) {
    Module *shared = vconsole->module_number(plugin->shared_location.module);
    AttachmentPoint *point =
        shared ? shared->get_attachment(plugin->shared_location.plugin)
               : nullptr;
    if (!point || !point->plugin || !point->plugin->on) return 0;
  }
  VirtualNode *child = create_plugin(plugin);
  if (!child) return 0;
  subnodes.append(child);
  child->expand(persistent_plugins, current_position);
  return 0;
}

int VirtualNode::attach_virtual_module(Plugin *plugin, int plugin_number,
                                       int persistent_plugins,
                                       int64_t current_position) {
  if (!plugin->on) return 0;
  Module *shared = vconsole->module_number(plugin->shared_location.module);
  if (!shared) return 1;
  // A track sharing itself, or a chain of shared tracks leading back to a
  // track already on the path, would expand without end.
  if (on_path(shared->track)) return 1;
  VirtualNode *child = create_module(plugin, shared, shared->track);
  if (!child) return 0;
  subnodes.append(child);
  child->expand(persistent_plugins, current_position);
  return 0;
}

// Walks up the parent pointers, counting module nodes only. If track A shares B and B shares A,
// the node for B finds A above it and the second A is refused.
int VirtualNode::on_path(Track *track) {
  for (VirtualNode *node = this; node; node = node->parent)
    if (node->module && node->track == track) return 1;
  return 0;
}

// Null means either the first child or a node that is not a child here; read_data then turns to
// the parent for input.
VirtualNode *VirtualNode::get_previous_plugin(VirtualNode *current_node) {
  for (int i = 0; i < subnodes.total; i++)
    if (subnodes.values[i] == current_node)
      return i > 0 ? subnodes.values[i - 1] : nullptr;
  return nullptr;
}

// Forward, the keyframe behind the position gives the state: with keyframes at 100 and 500,
// position 400 and a length of 256, the fragment is cut to 100. In reverse the next keyframe is
// the earlier one and gives the state: from 200 down towards 100 the length is again cut to 100.
// With no keyframe the track is not muted. The comparison of the two positions leaves the length
// alone when both searches yield the same keyframe.
void VirtualNode::get_mute_fragment(int64_t input_position, int &mute_constant,
                                    int &fragment_len, Autos *autos,
                                    int direction, int use_nudge) {
  if (use_nudge && track) input_position += track->nudge;
  Auto *hint = nullptr;
  IntAuto *prev =
      (IntAuto *)autos->get_prev_auto(input_position, direction, hint, 1);
  // The second search starts without the hint left by the first.
  hint = nullptr;
  IntAuto *next =
      (IntAuto *)autos->get_next_auto(input_position, direction, hint, 1);
  if (direction == PLAY_FORWARD) {
    mute_constant = prev ? prev->value : 0;
    if (prev && next && next->position > prev->position &&
        input_position + fragment_len > next->position)
      fragment_len = (int)(next->position - input_position);
  } else {
    mute_constant = next ? next->value : 0;
    if (prev && next && next->position < prev->position &&
        input_position - fragment_len < next->position)
      fragment_len = (int)(input_position - next->position);
  }
}

void VirtualNode::dump(int indent) {
  printf("%*sVirtualNode %p title=%s module=%p exit=%d\n", indent, "",
         (void *)this, track ? track->title : "", (void *)module, exit_node);
  for (int i = 0; i < subnodes.total; i++) subnodes.values[i]->dump(indent + 2);
}
